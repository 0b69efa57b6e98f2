// Faults seen while walking window places: a window chosen again from the menu or a button while it is
// open stays behind the active one; the QSO window left maximised comes back normal; the import window
// opens at the corner whatever place it was left at.

#include "program_fixture.h"
#include "window_catalogue_fixture.h"

#include "convert/adif_reader.h"
#include "convert/ui/import_window.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/shell/main_window.h"
#include "logview/ui/log_view_window.h"
#include "logview/ui/report_window.h"
#include "platform/grid/widgets/grid_view.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace {

using tnk::test::ClassNameOf;
using tnk::test::TCatalogueEntry;
using tnk::test::TOpenedAs;
using tnk::test::TOpenWindow;

class WindowChosenAgain : public tnk::test::WindowCatalogueTest {
protected:
    // The class of the window the operator works in: the window of its own that is active, or else the
    // main window's current frame (a modal dialog just closed leaves no active window here, where a
    // window manager gives the activation back to the main window).
    QString front()
    {
        QWidget *active = QApplication::activeWindow();
        if (active && active != &Main())
            return ClassNameOf(active);
        QMdiSubWindow *sub = Main().MdiArea()->currentSubWindow();
        return sub ? ClassNameOf(sub->widget()) : QString();
    }
    static bool settled(const std::function<bool()> &condition)
    {
        QDeadlineTimer deadline(2000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }
    // Another window of the menu opened over the open one, the main window the active one; then the
    // window chosen again as it was chosen first. What went wrong, if anything.
    QString chooseAgain(const TCatalogueEntry &e)
    {
        const QString name = e.className;
        Choose(name == QLatin1String("TGridLogWindow") ? "QSOaddieren1" : "GridWindowMnu");
        QApplication::setActiveWindow(&Main());
        if (!settled([&] { return front() != name; }))
            return QStringLiteral("still in front with another window opened over it");
        e.open(*this);
        QApplication::processEvents();
        // The same window, or one made anew where choosing it again closes the open one.
        if (!settled([&] { return front() == name; }))
            return QStringLiteral("stays behind %1")
                .arg(front().isEmpty() ? QStringLiteral("nothing") : front());
        return {};
    }
};

// Every window the menu or a button of another window opens and that stays open once opened, gone
// behind another one and chosen again the same way: it is the window the operator works in, in the main
// window or on the desktop. A window that shows only while its opening still runs (a progress, a
// connection made) is no window chosen again.
TEST_F(WindowChosenAgain, EveryWindowChosenAgainWhileBehindComesToTheFront)
{
    PrepareLog();
    StartProgram(-1);
    QStringList faults;
    int chosen = 0;
    // Windows that show again only by what made them show, with the reason.
    const std::map<QString, const char *> notChosenAgain{
        {QStringLiteral("Tsplashscreen"), "shown by the program's start only"},
        {QStringLiteral("TAGWInitMsg"), "the wait for the packet engine's start, which is not started again"},
        {QStringLiteral("TTraceForm"), "its check box shows it and, clicked again, closes it"},
        {QStringLiteral("TWIZQSLPrt2Form"),
         "the menu starts the wizard anew, whose print page opens its QSO group beside it and in front"},
    };
    for (const TCatalogueEntry &e : Catalogue()) {
        if (notChosenAgain.count(e.className))
            continue;
        const auto check = [&] {
            ++chosen;
            if (const QString fault = chooseAgain(e); !fault.isEmpty())
                faults << QStringLiteral("%1 (%2): %3").arg(e.className, e.how, fault);
        };
        // Seen while the opening ran: chosen again once the opening is over, if it is still open then.
        bool opening = false;
        TOpenWindow seen;
        TCatalogueEntry once = e;
        once.open = [&](tnk::test::WindowCatalogueTest &t) {
            opening = true;
            e.open(t);
            opening = false;
            if (seen.form && seen.form->isVisible())
                check();
        };
        QString failure;
        const bool opened = OpenFromCatalogue(
            once,
            [&](TOpenWindow &w) {
                if (!w.form || w.form == &Main() ||
                    (w.as != TOpenedAs::MdiChild && w.as != TOpenedAs::FreeWindow))
                    return;
                if (opening)
                    seen = w;
                else
                    check();
            },
            &failure);
        if (!opened)
            faults << QStringLiteral("not opened: ") + failure;
        CloseWindows();
    }
    EXPECT_GE(chosen, 40);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

class WindowReopenFaults : public tnk::test::ProgramOnLogTest {
protected:
    void Open()
    {
        SettingsIni().WriteString("QSL_Manager", "QSLMGRType", "RACB,");
        ProgramOnLogTest::OpenMainWindow(-1);
        main->resize(1400, 950);
        QApplication::processEvents();
        onModal = [](QDialog &) { return int(QDialog::Rejected); };
    }
    QMdiSubWindow *frameOf(const QString &name) const
    {
        for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
            if (sub->isVisible() && sub->widget() && sub->widget()->objectName() == name)
                return sub;
        return nullptr;
    }
    void choose(const char *item)
    {
        QAction *a = main->MenuAction(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
        QApplication::processEvents();
    }
};

// The report window, gone behind the main window, is filled and comes to the front by Ctrl+R (all QSOs)
// and by Ctrl+Q (the QSOs chosen) pressed in a log view, each time.
TEST_F(WindowReopenFaults, ReportsByCtrlRAndCtrlQFromALogViewComeToTheFront)
{
    for (int nr = 1; nr <= 2; ++nr)
        MainConnection().Execute(
            "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, "
            "L_MyQTHID, L_DATE, L_TIME) VALUES (:nr, :call, 1, 0, 1, 1, 1, #05/01/2024#, "
            "#12:00:00#)",
            {{"nr", nr}, {"call", QStringLiteral("DL%1AA").arg(nr)}});
    Open();
    choose("GridWindowMnu");
    QMdiSubWindow *frame = frameOf(QStringLiteral("TGridLogWindow"));
    ASSERT_NE(frame, nullptr);
    auto *view = qobject_cast<TLogViewWindow *>(frame->widget());
    ASSERT_NE(view, nullptr);
    QAbstractItemView *grid = view->GridControl()->View();
    // The log view's grid with the focus, the main window the active one: the report window behind it.
    const auto inTheLogView = [&] {
        QApplication::setActiveWindow(main.get());
        main->MdiArea()->setActiveSubWindow(frame);
        grid->setFocus(Qt::MouseFocusReason);
        QDeadlineTimer deadline(2000);
        while ((QApplication::activeWindow() != main.get() || QApplication::focusWidget() != grid) &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(QApplication::activeWindow(), main.get());
        ASSERT_EQ(QApplication::focusWidget(), grid);
    };
    const auto frontAfter = [](const std::function<bool()> &shown) {
        QDeadlineTimer deadline(2000);
        while (!shown() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return shown();
    };
    const auto firstSource = [] {
        auto *list = SharedReportForm()->findChild<QListWidget *>("DataSourceList");
        return list && list->count() ? list->item(0)->text() : QString();
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        inTheLogView();
        QTest::keyClick(grid, Qt::Key_R, Qt::ControlModifier);
        ASSERT_NE(SharedReportForm(), nullptr);
        EXPECT_TRUE(frontAfter([] { return QApplication::activeWindow() == SharedReportForm(); }))
            << "Ctrl+R: the report window stays behind";
        EXPECT_EQ(firstSource(), "ALL QSO's (entire Logbook)");

        inTheLogView();
        ASSERT_NE(QApplication::activeWindow(), SharedReportForm());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 1)).center());
        QTest::keyClick(grid, Qt::Key_Q, Qt::ControlModifier);
        ASSERT_NE(SharedReportForm(), nullptr);
        EXPECT_TRUE(frontAfter([] { return QApplication::activeWindow() == SharedReportForm(); }))
            << "Ctrl+Q: the report window stays behind";
        EXPECT_TRUE(firstSource().startsWith("QSO's selected in Window:")) << firstSource().toStdString();
    }
}

TEST_F(WindowReopenFaults, TheQsoWindowLeftMaximisedStaysMaximised)
{
    Open();
    choose("QSOaddieren1");
    QMdiSubWindow *frame = frameOf(QStringLiteral("TQSOEdit"));
    ASSERT_NE(frame, nullptr);
    frame->showMaximized();
    QApplication::processEvents();
    choose("QSOaddieren1");
    EXPECT_TRUE(frame->isMaximized()) << "chosen again while open";
    frame->showMaximized();
    QApplication::processEvents();
    frame->close();
    QApplication::processEvents();
    choose("QSOaddieren1");
    frame = frameOf(QStringLiteral("TQSOEdit"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isMaximized()) << "reopened";
}

TEST_F(WindowReopenFaults, TheImportWindowComesBackWhereItWasLeft)
{
    Open();
    defaultAnswer = TMsgBox::No; // no field assignment to keep
    QFile adif(ProgramDir() + QStringLiteral("one.adi"));
    ASSERT_TRUE(adif.open(QIODevice::WriteOnly));
    adif.write("<EOH>\n<CALL:4>DL1A <QSO_DATE:8>20240301 <TIME_ON:4>1000 <BAND:3>20m <MODE:2>CW <EOR>\n");
    adif.close();
    const auto import = [&] {
        auto reader = std::make_unique<TConvADIF>();
        reader->InputFile = adif.fileName();
        StartImport(std::move(reader));
        QApplication::processEvents();
        return frameOf(QStringLiteral("TNKConvForm"));
    };
    QMdiSubWindow *frame = import();
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(QRect(50, 60, 600, 400));
    QApplication::processEvents();
    const QRect left = frame->geometry();
    frame->close();
    QApplication::processEvents();
    for (int opening = 2; opening <= 3; ++opening) {
        frame = import();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->geometry(), left) << "opening " << opening;
        frame->close();
        QApplication::processEvents();
    }
}

} // namespace
