/*
 * Takes the report window, its wizard, the slashed-zero dialog and the printing through whole
 * operator sessions on a small log. A report goes from an .RPT file through a query over LOGBOOK
 * into preview pages, and most checks read the text lines of those pages. A click on ViewBtn
 * returns when the run is over, yet the run handles events and signals PagesChanged on the way,
 * which is where tests cancel, click or close. Modal dialogs land in onModal, whose return value
 * is the dialog's result. Windows are deleted later, so tests send the DeferredDelete events
 * themselves before they check that one is gone.
 */
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/shell/main_window.h"
#include "logview/report_preview.h"
#include "logview/ui/print_zero_dialog.h"
#include "logview/ui/query_dialog.h"
#include "logview/ui/query_params_dialog.h"
#include "logview/ui/report_dialog.h"
#include "logview/ui/report_preview_view.h"
#include "logview/ui/report_window.h"
#include "qso/qso_groups.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tnk::logview;

namespace {

class ReportWindowTest : public tnk::test::DataModuleTest {
protected:
    // Three QSOs are numbered 1 to 3, and the group Contest with id 7 holds only number 2, DL0ABC.
    // A view restricted to that group therefore shows exactly one line.
    void SetUp() override
    {
        DataModuleTest::SetUp();
        QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
        SetScreenPixelsPerInch(96);
        OpenFixtureLog();
        const char *calls[] = {"DL1AA", "DL0ABC", "DK3CC"};
        for (int nr = 1; nr <= 3; ++nr)
            Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID) "
                         "VALUES (%1, '%2', 1, 0, 1, 1)")
                     .arg(nr)
                     .arg(calls[nr - 1]));
        Exec("INSERT INTO GRPNAME (GRPID, NAME) VALUES (7, 'Contest')");
        Exec("INSERT INTO QSOGRP (GQSONR, QGRPID) VALUES (2, 7)");
        QDir().mkpath(ProgramDir() + "Reports");
        // The caption mixes a typed 0 with the call field, so a line reads "0 DL0ABC". The
        // slashed-zero test needs both kinds of zero to show that only the one from the data is
        // changed.
        reportFile = WriteReport("Calls.RPT", "0 [Call]");
    }
    // The shared window goes first, while the log and the hooks are still in place. The program
    // values are process-wide, so off and 216 are put back by hand for the next test.
    void TearDown() override
    {
        if (TTNKReportForm *form = SharedReportForm())
            delete form;
        PreviewPrinter() = {};
        QueryParamsPrompt() = {};
        ProgramValues().PrintSlashedZero = false;
        ProgramValues().SlashedZeroChar = 216;
        ResetScreenPixelsPerInch();
        DataModuleTest::TearDown();
    }

    // A report over LOGBOOK: number (sorted) and call, a page header and one label a QSO.
    QString WriteReport(const QString &name, const QString &detail, int detailHeight = 20,
                        const QString &callCriterion = {})
    {
        TsrwReport r;
        r.Query.Tables = {{"Qso", "LOGBOOK"}};
        TspqQueryValue nr, call;
        // Sorting by number fixes the order of the lines, so tests can compare whole lists of
        // texts.
        nr.ValueAlias = "Nr", nr.TableAlias = "Qso", nr.Expression = "L_QSONR", nr.Sort = "spqSortAscending";
        call.ValueAlias = "Call", call.TableAlias = "Qso", call.Expression = "L_CALL", call.Position = 1;
        // With a criterion such as ":Call" the query gets a parameter; without one it returns all
        // QSOs.
        if (!callCriterion.isEmpty())
            call.Filters = {{1, "spqFilterEqual", callCriterion}};
        r.Query.Values = {nr, call};
        r.AddSection(skPage, seHeader, {}, 30);
        r.AddSection(skDetail, seHeader, {}, detailHeight);
        r.AddLabel("Head", "Calls", 300, 20, 0, 10);
        // The 30 here is the height of the page header, so this label starts at the top of the
        // detail and is repeated for each QSO, while "Calls" appears once a page.
        r.AddLabel("Line", detail, 300, 18, 30, 10);
        const QString file = ProgramDir() + "Reports/" + name;
        EXPECT_TRUE(r.SaveToFile(file));
        return file;
    }
    // QSOs after the first three, up to the number given: a run over them shows many pages.
    static void AddQSOsUpTo(int last)
    {
        // Counts from 4 because the fixture already uses 1 to 3; 3000 thus adds 2,997 rows. One
        // native statement does it, as WITH RECURSIVE is not Jet SQL and thousands of single
        // inserts would be slow.
        MainConnection().Jet().executeNative(
            QString("WITH RECURSIVE n(x) AS (SELECT 4 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                    "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID) "
                    "SELECT x, 'DL' || x || 'X', 1, 0, 1, 1 FROM n")
                .arg(last));
    }
    // A log of 300 QSOs and the report window on the report: a run of several pages.
    TTNKReportForm *OpenOnALongLog()
    {
        for (int nr = 4; nr <= 300; ++nr)
            Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID) "
                         "VALUES (%1, 'DL%1X', 1, 0, 1, 1)")
                     .arg(nr));
        // With no caller and no file the window opens without running anything. SetReportName only
        // names the report, so the test decides when the run starts.
        ShowReportForm(nullptr, QString());
        TTNKReportForm *form = SharedReportForm();
        if (form)
            form->SetReportName(reportFile);
        return form;
    }
    // Pages count from 0 here, whereas the print dialog and the page label count from 1. Records
    // other than text lines are left out.
    static QStringList Texts(const TsrwPreview &preview, int page)
    {
        QStringList texts;
        for (const TPreviewRecord &r : preview.Page(page).Records)
            if (r.Type == TPreviewRecord::TextLine)
                texts << r.Text;
        return texts;
    }
    // click() calls the button's slot directly, so a run or a modal dialog it starts has ended
    // when this returns. A missing button fails the test but leaves only this helper.
    static void Click(QWidget *form, const char *name)
    {
        auto *button = form->findChild<QPushButton *>(name);
        ASSERT_TRUE(button) << name;
        button->click();
    }

    QString reportFile;
};

TEST_F(ReportWindowTest, CallerSelectionComesFirstAndAGroupRestrictsViewingButNotEditing)
{
    QWidget caller;
    // The caller's title becomes part of the first entry in the list of data sources.
    caller.setWindowTitle("Log 1");
    ShowReportForm(&caller, QString());
    TTNKReportForm *form = SharedReportForm();
    ASSERT_TRUE(form);
    auto *sources = form->findChild<QListWidget *>("DataSourceList");
    ASSERT_GE(sources->count(), 4);
    QStringList texts;
    QList<int> ids;
    for (int i = 0; i < sources->count(); ++i) {
        texts << sources->item(i)->text();
        ids << sources->item(i)->data(Qt::UserRole).toInt();
    }
    EXPECT_EQ(texts.mid(0, 4), QStringList({"QSO's selected in Window:Log 1", "ALL QSO's (entire Logbook)",
                                            "Contest", "QSO's selected to Print QSL Cards"}));
    // The ids tell the kinds apart: -2 is the caller's selection, 0 the entire log, -3 the QSOs
    // marked for cards, and a positive id is the GRPID of a group, here 7.
    EXPECT_EQ(ids.mid(0, 4), QList<int>({-2, 0, 7, -3}));
    EXPECT_EQ(form->DataSourceId(), -2);

    // Selecting the row does not emit itemClicked, so the signal is added to make this a complete
    // mouse choice.
    sources->setCurrentRow(2);
    emit sources->itemClicked(sources->item(2));
    EXPECT_EQ(form->DataSourceId(), 7);
    EXPECT_EQ(form->findChild<QLabel *>("GroupLabel")->text(), "Contest");

    form->SetReportName(reportFile);
    Click(form, "ViewBtn");
    ASSERT_EQ(form->Preview().PageCount(), 1) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(Texts(form->Preview(), 0), QStringList({"Calls", "0 DL0ABC"}));
    auto *records = form->findChild<QTableView *>("RecordsGrid");
    EXPECT_EQ(records->model()->rowCount(), 1);

    QString shownQuery;
    // The statement is read as soon as the wizard opens, and the wizard is then given up
    // unchanged.
    onModal = [&](QDialog &d) {
        shownQuery = d.findChild<QPlainTextEdit *>("SQLEdit")->toPlainText();
        return int(QDialog::Rejected);
    };
    Click(form, "EditBtn");
    EXPECT_TRUE(shownQuery.contains("LOGBOOK")) << shownQuery.toStdString();
    // The group restricts a view only. If its condition got into the statement offered for
    // editing, saving the report would tie it to that group for good.
    EXPECT_FALSE(shownQuery.contains("QSOGRP", Qt::CaseInsensitive)) << shownQuery.toStdString();

    // Back on all QSOs the next view runs unrestricted.
    sources->setCurrentRow(1);
    emit sources->itemClicked(sources->item(1));
    Click(form, "ViewBtn");
    EXPECT_EQ(Texts(form->Preview(), 0), QStringList({"Calls", "0 DL1AA", "0 DL0ABC", "0 DK3CC"}));

    form->close();
    EXPECT_EQ(SettingsIni().ReadString("COMMON", "LastReport"), reportFile);
    // Closing only schedules the deletion, and no event loop is running here to carry it out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(SharedReportForm());
}

// The list's current row is the data source, moved there by the mouse or the arrow keys alike; the
// label shows it and View runs on it.
TEST_F(ReportWindowTest, ArrowKeysInTheDataSourceListChooseTheDataSource)
{
    QWidget caller;
    caller.setWindowTitle("Log 1");
    ShowReportForm(&caller, QString());
    TTNKReportForm *form = SharedReportForm();
    ASSERT_TRUE(form);
    // Key presses reach the list only in an active window, so the test waits for that before it
    // sends any.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    auto *sources = form->findChild<QListWidget *>("DataSourceList");
    auto *label = form->findChild<QLabel *>("GroupLabel");
    ASSERT_GE(sources->count(), 4);
    // The click on row 1 both chooses the entire log and gives the list the keyboard focus that
    // the steps below rely on.
    QTest::mouseClick(sources->viewport(), Qt::LeftButton, {},
                      sources->visualItemRect(sources->item(1)).center());
    ASSERT_EQ(form->DataSourceId(), 0);
    ASSERT_EQ(label->text(), "ALL QSO's (entire Logbook)");

    // From row 1 the keys lead to rows 2, 3, 2, 0, 1 and 2. The walk ends on Contest, so the view
    // at the end must show DL0ABC alone.
    const struct {
        Qt::Key key;
        qint32 id;
        const char *label;
    } steps[] = {
        {Qt::Key_Down, 7, "Contest"},
        {Qt::Key_Down, -3, "QSO's selected to Print QSL Cards"},
        {Qt::Key_Up, 7, "Contest"},
        {Qt::Key_Home, -2, "QSO's selected in Window:Log 1"},
        {Qt::Key_Down, 0, "ALL QSO's (entire Logbook)"},
        {Qt::Key_Down, 7, "Contest"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.label);
        // Checked before each key: if choosing a source moved the focus, the next key would go
        // elsewhere.
        ASSERT_TRUE(sources->hasFocus());
        QTest::keyClick(sources, step.key);
        EXPECT_EQ(form->DataSourceId(), step.id);
        EXPECT_EQ(label->text(), QString::fromUtf8(step.label));
    }

    form->SetReportName(reportFile);
    QTest::mouseClick(form->findChild<QPushButton *>("ViewBtn"), Qt::LeftButton);
    ASSERT_EQ(form->Preview().PageCount(), 1) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(Texts(form->Preview(), 0), QStringList({"Calls", "0 DL0ABC"}));
}

TEST_F(ReportWindowTest, ARunShowsItsPagesAsTheyComeAndTheOperatorCanStopIt)
{
    TTNKReportForm *form = OpenOnALongLog();
    ASSERT_TRUE(form);
    auto *cancel = form->findChild<QToolButton *>("CancelRunBtn");
    auto *pageLabel = form->findChild<QLabel *>("PageLabel");
    ASSERT_TRUE(cancel && pageLabel);
    EXPECT_TRUE(cancel->isHidden());

    QStringList seen;
    // Called from within the run each time pages are added. It acts once, at the second page, and
    // notes the label and the button before it cancels, as both change when the run ends.
    const QMetaObject::Connection watch = QObject::connect(&form->Preview(), &TsrwPreview::PagesChanged, [&] {
        if (form->Preview().PageCount() == 2 && seen.isEmpty()) {
            seen << pageLabel->text() << (cancel->isHidden() ? "no cancel" : "cancel");
            cancel->click();
        }
    });
    Click(form, "ViewBtn");
    // The window already shows page 1 of the 2 made so far, so the operator need not wait for the
    // end.
    EXPECT_EQ(seen, QStringList({"1 / 2", "cancel"}));
    EXPECT_EQ(form->Preview().PageCount(), 2); // the pages made so far stay
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_EQ(Texts(form->Preview(), 0).value(1), "0 DL1AA");

    // The next run goes to the end.
    QObject::disconnect(watch);
    // The watcher is taken off first so that this run is not observed again.
    Click(form, "ViewBtn");
    // 300 details of 20 pixels need 6,000 pixels. A letter page at 96 pixels per inch is 1,056
    // high, so even without margins there are at least six pages.
    EXPECT_GT(form->Preview().PageCount(), 4);
    EXPECT_EQ(pageLabel->text(), QString("1 / %1").arg(form->Preview().PageCount()));
}

// While a run works, Create, Edit and Export wait (the run keeps its report and rows to the end), and
// closing the window stops the run and closes it once the run has stopped.
TEST_F(ReportWindowTest, DuringARunCreateEditAndExportDoNothingAndClosingClosesWhenItStops)
{
    TTNKReportForm *form = OpenOnALongLog();
    ASSERT_TRUE(form);
    // An undisturbed run gives the page count and last page with which the disturbed runs are
    // compared.
    Click(form, "ViewBtn");
    const int pages = form->Preview().PageCount();
    ASSERT_GT(pages, 4);
    const QStringList lastPage = Texts(form->Preview(), pages - 1);
    ASSERT_GT(lastPage.size(), 1);

    int dialogs = 0;
    onModal = [&](QDialog &) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    for (const char *button : {"CreateBtn", "EditBtn", "ExportBtn"}) {
        SCOPED_TRACE(button);
        bool pressed = false;
        // Disconnected at the end of each pass, because the lambda refers to pressed, which lives
        // only that long.
        const QMetaObject::Connection watch =
            QObject::connect(&form->Preview(), &TsrwPreview::PagesChanged, [&] {
                if (form->Preview().PageCount() == 2 && !pressed) {
                    pressed = true;
                    Click(form, button);
                }
            });
        Click(form, "ViewBtn");
        QObject::disconnect(watch);
        EXPECT_TRUE(pressed);
        // The run reached the same number of pages and the same last page, so the click neither
        // stopped it nor changed its rows.
        EXPECT_EQ(form->Preview().PageCount(), pages);
        EXPECT_EQ(Texts(form->Preview(), pages - 1), lastPage);
        EXPECT_EQ(form->Report().FileName.toUpper(), reportFile.toUpper());
        EXPECT_EQ(dialogs, 0);
        EXPECT_TRUE(boxes.empty()) << boxTexts().join('\n').toStdString();
    }

    // Closed during the run: it stops early and the window goes without a second close.
    bool closedAtOnce = true;
    const QMetaObject::Connection watch = QObject::connect(&form->Preview(), &TsrwPreview::PagesChanged, [&] {
        // closedAtOnce starts as true and doubles as the guard: once close() has answered false,
        // later pages do not close again.
        if (form->Preview().PageCount() == 2 && closedAtOnce)
            closedAtOnce = form->close();
    });
    Click(form, "ViewBtn");
    QObject::disconnect(watch);
    EXPECT_FALSE(closedAtOnce);
    // The window still exists here, as it has yet to process the events that remove it, so its
    // preview can be read.
    EXPECT_LT(form->Preview().PageCount(), pages);
    // The close comes once the run has unwound.
    QTRY_VERIFY(!SharedReportForm());
}

// The wizard closed while its preview runs, by its Close button or by its close box: the run stops,
// the wizard closes once it has, and the report window goes on.
TEST_F(ReportWindowTest, TheWizardClosedDuringItsPreviewRunClosesOnceTheRunHasStopped)
{
    // The log has to be long enough for the run to be well short of its end when the close
    // arrives.
    AddQSOsUpTo(3000);
    const QString logbook = QStringLiteral(TNK_DATA_SOURCE_DIR "/Reports/Logbuch.RPT");
    ShowReportForm(nullptr, QString());
    TTNKReportForm *form = SharedReportForm();
    ASSERT_TRUE(form);
    form->SetReportName(logbook);

    enum class Way { CloseButton, CloseBox, Escape };
    for (const Way way : {Way::CloseButton, Way::CloseBox, Way::Escape}) {
        SCOPED_TRACE(way == Way::CloseButton ? "Close" : way == Way::CloseBox ? "close box" : "Escape");
        QString pagesAtClose, pagesAtEnd;
        bool closed = false;
        // Stands in for the wizard's modal loop: it shows the window, starts the preview, and
        // afterwards keeps events going until the wizard has closed or the time is up.
        onModal = [&](QDialog &d) {
            d.show();
            // The wizard must really be on screen: windowHandle() is needed for the close box, and
            // the tabs are clicked by position.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            auto *cancel = d.findChild<QToolButton *>("CancelRunBtn");
            auto *pageLabel = d.findChild<QLabel *>("PageLabel");
            auto *close = d.findChild<QPushButton *>("CloseBtn");
            EXPECT_TRUE(cancel && pageLabel && close);
            if (!cancel || !pageLabel || !close)
                return int(QDialog::Rejected);
            // The operator watches the preview; once its second page shows with "Abbrechen", the wizard
            // is closed.
            QTimer watch;
            // A timer with no delay fires whenever the run lets events through. It acts once, and
            // only while "Abbrechen" is visible and the label ends in " / 2", that is, during the
            // run at its second page.
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (!pagesAtClose.isEmpty() || cancel->isHidden() || !pageLabel->text().endsWith(" / 2"))
                    return;
                pagesAtClose = pageLabel->text();
                if (way == Way::CloseButton) {
                    const QPoint at = close->rect().center();
                    // Posted instead of sent, so that press and release are handled by the run's
                    // own event processing, as real input would be, and not inside this timer's
                    // slot. Qt takes over and deletes posted events.
                    QCoreApplication::postEvent(close, new QMouseEvent(QEvent::MouseButtonPress, at,
                                                                       close->mapToGlobal(at), Qt::LeftButton,
                                                                       Qt::LeftButton, Qt::NoModifier));
                    QCoreApplication::postEvent(close, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                                       close->mapToGlobal(at), Qt::LeftButton,
                                                                       Qt::NoButton, Qt::NoModifier));
                } else if (way == Way::CloseBox) {
                    // A close event to the native window is what its close box produces, and it
                    // takes another path than the Close button.
                    QCoreApplication::postEvent(d.windowHandle(), new QCloseEvent);
                } else {
                    // The key goes to the focused widget, as from a keyboard, and to the wizard
                    // itself if none has the focus.
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d,
                                    Qt::Key_Escape);
                }
            });
            watch.start(0);
            QTabBar *tabs = static_cast<TsrwReportWindow &>(d).Pages()->tabBar();
            // The click on the Preview tab starts the run and returns when it has stopped, so the
            // label read next shows the final page count.
            QTest::mouseClick(tabs, Qt::LeftButton, {},
                              tabs->tabRect(TsrwReportWindow::PreviewPage).center());
            pagesAtEnd = pageLabel->text();
            // Closed, the wizard goes away as a modal window that has finished.
            const QPointer<QDialog> wizard(&d);
            // Twenty seconds is only a limit for a wizard that never closes. Each wait ends after
            // 50 ms at the latest, so the deadline is looked at regularly.
            QDeadlineTimer deadline(20000);
            while (wizard && wizard->isVisible() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            // A deleted wizard counts as closed too; the QPointer is null then, so it is tested
            // before isVisible().
            closed = !wizard || !wizard->isVisible();
            return int(QDialog::Rejected);
        };
        Click(form, "EditBtn");
        EXPECT_FALSE(pagesAtClose.isEmpty()) << "the run never showed its second page";
        EXPECT_TRUE(closed);
        EXPECT_FALSE(form->ReportDialog().IsOpen());
        EXPECT_TRUE(boxes.empty()) << boxTexts().join('\n').toStdString();
        // Stopped soon after the close, long before the end of 3,000 QSOs.
        const int shown = pagesAtEnd.section(" / ", 1).toInt();
        // The part after " / " is the number of pages: "1 / 3" gives 3. At least 2 were there at
        // the close, and fewer than 10 shows that the run did not go on to its end.
        EXPECT_GE(shown, 2);
        EXPECT_LT(shown, 10) << pagesAtEnd.toStdString();
        // Lets pending deletions happen now, so the next pass starts without a window left from
        // this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The report window goes on: it runs the same report to its end.
    onModal = nullptr;
    Click(form, "ViewBtn");
    EXPECT_GT(form->Preview().PageCount(), 20);
    EXPECT_TRUE(form->isVisible());
}

// The wizard's loop ended while a close held back by its preview run still waits (the loop ended from
// outside: the hook here returns once the preview has run, as the program's loop ends when the main
// window closes its dialogs): the close that waits finds nothing freed, asks nothing, and the report
// window goes on; also when the report window itself closes at once.
TEST_F(ReportWindowTest, TheWizardEndedWhileItsCloseWaitsLeavesNoStepBehind)
{
    // As in the test before, the run must still have far to go when its second page appears.
    AddQSOsUpTo(3000);
    const QString logbook = QStringLiteral(TNK_DATA_SOURCE_DIR "/Reports/Logbuch.RPT");
    for (const bool formClosed : {false, true}) {
        SCOPED_TRACE(formClosed ? "the report window closed at once" : "the report window left open");
        ShowReportForm(nullptr, QString());
        // A QPointer, since in the second pass the window is deleted while the test still holds
        // it.
        QPointer<TTNKReportForm> form = SharedReportForm();
        ASSERT_TRUE(form);
        form->SetReportName(logbook);
        QPointer<QDialog> wizard;
        bool held = false;
        // Unlike the hook in the test before, this one returns as soon as the tab click does and
        // does not wait for the wizard to close. The close that was held back is therefore still
        // outstanding when EditBtn's click goes on.
        onModal = [&](QDialog &d) {
            wizard = &d;
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            auto *pageLabel = d.findChild<QLabel *>("PageLabel");
            EXPECT_TRUE(pageLabel);
            if (!pageLabel)
                return int(QDialog::Rejected);
            // Its close box once the second page shows: held back until the run has stopped.
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (held || !pageLabel->text().endsWith(" / 2"))
                    return;
                held = true;
                QCoreApplication::postEvent(d.windowHandle(), new QCloseEvent);
            });
            watch.start(0);
            QTabBar *tabs = static_cast<TsrwReportWindow &>(d).Pages()->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {},
                              tabs->tabRect(TsrwReportWindow::PreviewPage).center());
            return int(QDialog::Rejected);
        };
        Click(form, "EditBtn");
        // The hook refers to variables of this pass and must not be called after it.
        onModal = nullptr;
        EXPECT_TRUE(held) << "the run never showed its second page";
        EXPECT_FALSE(form->ReportDialog().IsOpen());
        if (formClosed) {
            // The report window is deleted before any waiting event is handled, so the wizard's
            // late close has to manage without it.
            form->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(form);
        }
        // What waited runs now.
        QTRY_VERIFY(!wizard);
        EXPECT_FALSE(wizard);
        EXPECT_TRUE(boxes.empty()) << boxTexts().join('\n').toStdString();
        // This pass has no window left to run a report on.
        if (formClosed)
            continue;
        Click(form, "ViewBtn");
        // The run reaches its end, so the stop asked of the wizard's preview has not carried over
        // to the report window.
        EXPECT_GT(form->Preview().PageCount(), 20);
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ReportWindowTest, PrintingAFailedRunSaysThereIsNothingAndAWorkingOneViewsFirst)
{
    int printed = 0;
    // Takes the place of the real printer and checks what it is asked for: a dialog, and the range
    // from page 1 to the last.
    PreviewPrinter() = [&](TsrwPreview &p, bool dialog, int first, int last) {
        EXPECT_TRUE(dialog);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, p.PageCount());
        ++printed;
        return true;
    };
    ShowReportForm(nullptr, QString());
    TTNKReportForm *form = SharedReportForm();
    // Without a caller there is no selection to offer, so the entire log moves up to the first
    // place.
    EXPECT_EQ(form->findChild<QListWidget *>("DataSourceList")->item(0)->text(),
              "ALL QSO's (entire Logbook)");
    form->SetReportName(ProgramDir() + "Reports/Missing.RPT");
    // Print views the report first. The file does not exist, so there are no pages, and the
    // operator gets a message while the printer is never called.
    Click(form, "PrintBtn");
    EXPECT_TRUE(boxTexts().contains("There are no QSOs to print !")) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(printed, 0);

    form->SetReportName(reportFile);
    Click(form, "PrintBtn");
    EXPECT_EQ(printed, 1);
    // The page exists although ViewBtn was not clicked, so printing made it.
    EXPECT_EQ(form->Preview().PageCount(), 1);

    // A picture of the window with its page.
    form->resize(1000, 640);
    form->show();
    QCoreApplication::processEvents();
    const QImage shot = form->grab().toImage();
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/logview";
    QDir().mkpath(folder);
    ASSERT_TRUE(shot.save(folder + "/report_window.png"));
    QWidget *page = form->findChild<QWidget *>("PreviewPage");
    ASSERT_TRUE(page);
    const QImage paper = page->grab().toImage();
    // Counts dark pixels, below 128 of 255 in grey, in the upper left 200 by 80 of the page. qMin
    // keeps the loop inside a smaller picture, where pixel() would be out of range.
    int ink = 0;
    for (int y = 0; y < qMin(paper.height(), 80); ++y)
        for (int x = 0; x < qMin(paper.width(), 200); ++x)
            ink += qGray(paper.pixel(x, y)) < 128;
    EXPECT_GT(ink, 20); // "Calls" and the first calls
}

TEST_F(ReportWindowTest, AwardWindowRunsOnTheAwardsQSOsWithoutADataSourceChoice)
{
    // Ties QSO 3 to award 4; as DK3CC is number 3, it is the one call the award's report may show.
    Exec("INSERT INTO AWARD_CTRL (A_REPID, A_QSONR, A_STATUS) VALUES (4, 3, 0)");
    // This window is not the shared one that TearDown deletes, so the test owns it.
    std::unique_ptr<TTNKReportForm> form(CreateAwardReportForm(reportFile, "DXCC", "", 4));
    // isVisible() would be false in any case while the window itself is not shown. isVisibleTo
    // asks whether the list would appear together with the window.
    EXPECT_FALSE(form->findChild<QListWidget *>("DataSourceList")->isVisibleTo(form.get()));
    EXPECT_EQ(form->findChild<QLabel *>("GroupLabel")->text(), "QSO selected for Award: DXCC");
    // The pages are there without a click, as creating the window already runs the report.
    ASSERT_EQ(form->Preview().PageCount(), 1) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(Texts(form->Preview(), 0), QStringList({"Calls", "0 DK3CC"}));
}

TEST_F(ReportWindowTest, ReportDialogChecksItsTabsEditsACopyAndRunsOnlyReadingSQL)
{
    TsrwReport report;
    // The dialog works on a report bound to a connection and a dataset. These locals are declared
    // before it, so they outlive it.
    TReportRun bound(report, MainConnection().Jet(), ProgramValues());
    tnk::dataset::TDataSet data;
    bound.DataQuery = &data;
    TsrwReportDialog dialog;
    dialog.Report = &bound;
    int opened = 0;
    onModal = [&](QDialog &) { return ++opened, int(QDialog::Rejected); };

    // With no tab to show, Execute refuses with a message before a window is opened, so the
    // counter stays at 0.
    dialog.ShowQuery = dialog.ShowLayout = dialog.ShowCode = dialog.ShowPreview = false;
    EXPECT_FALSE(dialog.Execute(QString()));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(boxTexts().join('\n').contains(
        "Error: At least one of the tabs (Query, Layout, SQL, Preview) must be visible"));
    dialog.ShowQuery = dialog.ShowLayout = dialog.ShowCode = dialog.ShowPreview = true;

    report.Query.Tables = {{"Qso", "LOGBOOK"}};
    TspqQueryValue call;
    call.ValueAlias = "Call", call.TableAlias = "Qso", call.Expression = "L_CALL";
    report.Query.Values = {call};
    QStringList sections;
    bool refused = false;
    int sqlRows = -1;
    onModal = [&](QDialog &d) {
        ++opened;
        auto *tree = d.findChild<QTreeWidget *>("LayoutTree");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            sections << tree->topLevelItem(i)->text(0);
        auto *window = static_cast<TsrwReportWindow *>(&d);
        auto *sql = d.findChild<QPlainTextEdit *>("SQLEdit");
        // RunSQL answers false for a statement that writes. The count of 3 in LOGBOOK further down
        // shows that it was not carried out, and the same window then runs a select.
        sql->setPlainText("delete from LOGBOOK");
        refused = !window->RunSQL();
        sql->setPlainText("select L_CALL from LOGBOOK");
        EXPECT_TRUE(window->RunSQL());
        sqlRows = d.findChild<QTableView *>("SQLGrid")->model()->rowCount();
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(dialog.Execute(QString()));
    EXPECT_EQ(opened, 1);
    // The five default sections appear in the wizard's copy only; the loop below finds none of
    // them active in the bound report.
    EXPECT_EQ(sections,
              QStringList({"Report Header", "Page Header", "Detail", "Report Footer", "Page Footer"}));
    for (int s = 0; s < report.SectionCount(); ++s)
        EXPECT_FALSE(report.Sections(s)->Active) << s; // the bound report is unchanged
    EXPECT_TRUE(report.Query.SQL.isEmpty());
    EXPECT_TRUE(refused);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LOGBOOK").toInt(), 3);
    EXPECT_EQ(sqlRows, 3);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(dialog.WorkingCopy(), nullptr); // freed with the window

    // Maximized, the window has no position or size of its own to keep, and the fields read -1.
    dialog.SetWindowState(Qt::WindowMaximized);
    EXPECT_EQ(dialog.WindowTop, -1);
    EXPECT_EQ(dialog.WindowWidth, -1);
}

TEST_F(ReportWindowTest, SlashedZeroDialogKeepsCharacterAndNumberTogetherAndTheNextRunUsesIt)
{
    ProgramValues().PrintSlashedZero = false;
    ProgramValues().SlashedZeroChar = 216;
    {
        // The inner blocks end each dialog before the next is made, so the second one starts from
        // the program's values and not from the first one's widgets.
        TPrtZeroDlg dialog;
        auto *code = dialog.findChild<QSpinBox *>("ZeroCodeEdit");
        auto *character = dialog.findChild<QLineEdit *>("ZeroCharEdit");
        EXPECT_EQ(code->value(), 216);
        EXPECT_EQ(character->text(), QString(QChar(0xD8)));
        // The two boxes follow each other: "#" is character 35, and 216 is 0xD8, the slashed O.
        // The test changes each side once to see both directions.
        character->setText("#");
        EXPECT_EQ(code->value(), 35);
        code->setValue(216);
        EXPECT_EQ(character->text(), QString(QChar(0xD8)));
        dialog.findChild<QCheckBox *>("ZeroEnabledCheck")->setChecked(true);
        Click(&dialog, "CancelBtn");
    }
    // The box was ticked, but Cancel leaves both the program values and the settings as they were.
    EXPECT_FALSE(ProgramValues().PrintSlashedZero);
    EXPECT_EQ(SettingsIni().ReadString("COMMON", "ZeroPrint"), "");
    {
        TPrtZeroDlg dialog;
        dialog.findChild<QCheckBox *>("ZeroEnabledCheck")->setChecked(true);
        Click(&dialog, "OKBtn");
    }
    EXPECT_TRUE(ProgramValues().PrintSlashedZero);
    EXPECT_EQ(ProgramValues().SlashedZeroChar, 216);
    // Both values go into one entry: 1 for switched on, then the character's number.
    EXPECT_EQ(SettingsIni().ReadString("COMMON", "ZeroPrint"), "1,216");

    // Given a file, the window runs it at once, so no click is needed.
    ShowReportForm(nullptr, reportFile);
    TTNKReportForm *form = SharedReportForm();
    ASSERT_EQ(form->Preview().PageCount(), 1);
    EXPECT_EQ(Texts(form->Preview(), 0).value(2), QString("0 DL") + QChar(0xD8) + "ABC");
}

TEST_F(ReportWindowTest, ViewingAsksTheQueryParametersAndCancelRunsNothing)
{
    QueryParamsPrompt() = AskQueryParams; // as the registration installs it
    const QString file = WriteReport("ByCall.RPT", "[Call]", 20, ":Call");
    QStringList shown;
    onModal = [&](QDialog &d) {
        // The dialog names its edits after the parameters: Param followed by Call.
        auto *edit = d.findChild<QLineEdit *>("ParamCall");
        if (!edit)
            return int(QDialog::Rejected);
        shown << edit->text();
        // The text contains quotes and an "or". It is compared as one value, matches no call and
        // so leaves the detail line empty instead of bringing up every QSO.
        edit->setText("dk3cc' or 'a'='a");
        return int(QDialog::Accepted);
    };
    ShowReportForm(nullptr, QString());
    TTNKReportForm *form = SharedReportForm();
    form->SetReportName(file);
    Click(form, "ViewBtn");
    ASSERT_EQ(form->Preview().PageCount(), 1);
    EXPECT_EQ(Texts(form->Preview(), 0), QStringList({"Calls", ""})); // the value is no SQL

    onModal = [&](QDialog &d) {
        auto *edit = d.findChild<QLineEdit *>("ParamCall");
        shown << edit->text();
        // Lower case finds DK3CC, so the comparison takes no account of case.
        edit->setText("dk3cc");
        return int(QDialog::Accepted);
    };
    Click(form, "ViewBtn");
    EXPECT_EQ(Texts(form->Preview(), 0), QStringList({"Calls", "DK3CC"}));
    EXPECT_EQ(shown, QStringList({"", "dk3cc' or 'a'='a"})); // the last answer is offered again

    // Cancelling the parameters leaves no pages, not even those of the run before, so nothing
    // outdated can be printed.
    onModal = [&](QDialog &) { return int(QDialog::Rejected); };
    Click(form, "ViewBtn");
    EXPECT_EQ(form->Preview().PageCount(), 0);
    Click(form, "PrintBtn"); // views again first, and the operator cancels again
    EXPECT_EQ(form->Preview().PageCount(), 0);
    EXPECT_TRUE(boxTexts().contains("There are no QSOs to print !")) << boxTexts().join('\n').toStdString();
}

TEST_F(ReportWindowTest, PrintButtonPrintsThePagesOnThePrinterTheDialogSetsUp)
{
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    ASSERT_FALSE(pdfinfo.isEmpty() || pdftotext.isEmpty()) << "poppler-utils is installed by scripts/setup";
    // Runs one of the two tools and returns what it prints; the "-" given to pdftotext sends the
    // text there and not to a file.
    auto run = [](const QString &program, const QStringList &args) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    PreviewPrinter() = PrintPreviewPages; // as the registration installs it
    // Details of 400 pixels: two on the first page, the third on the second.
    const QString file = WriteReport("Tall.RPT", "[Call]", 400);
    ShowReportForm(nullptr, file);
    TTNKReportForm *form = SharedReportForm();
    // A letter page has 1,056 pixels at 96 per inch. The header and two details take 30 + 400 +
    // 400 = 830, and a third would need 1,230.
    ASSERT_EQ(form->Preview().PageCount(), 2) << boxTexts().join('\n').toStdString();

    // The operator prints to a PDF file, first everything, then only page 2.
    const QString all = home->file("all.pdf"), second = home->file("second.pdf");
    const QString current = home->file("current.pdf");
    QString target;
    bool onlySecond = false, currentPage = false;
    // Captures by reference, so one hook serves three prints: the target and the two flags are
    // changed between the clicks.
    onModal = [&](QDialog &d) {
        auto *dialog = qobject_cast<QPrintDialog *>(&d);
        EXPECT_TRUE(dialog);
        if (!dialog)
            return int(QDialog::Rejected);
        EXPECT_EQ(dialog->minPage(), 1);
        EXPECT_EQ(dialog->maxPage(), 2);
        QPrinter *printer = dialog->printer();
        // Set on the dialog's own printer, because that is the one the pages are drawn on once the
        // dialog is accepted.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(target);
        EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintCurrentPage)) << "no current page offered";
        if (onlySecond) {
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(2, 2);
        }
        if (currentPage)
            printer->setPrintRange(QPrinter::CurrentPage);
        return int(QDialog::Accepted);
    };
    target = all;
    Click(form, "PrintBtn");
    target = second, onlySecond = true;
    Click(form, "PrintBtn");
    // The current page is the one the operator turned to.
    QTest::mouseClick(form->findChild<QToolButton *>("NextPageBtn"), Qt::LeftButton);
    // The preview has just been turned to page 2, so printing the current page has to give the
    // same text as the range 2 to 2.
    target = current, onlySecond = false, currentPage = true;
    Click(form, "PrintBtn");
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();

    EXPECT_TRUE(run(pdfinfo, {all}).contains(QRegularExpression("Pages:\\s+2\\n")));
    // 612 by 792 points are 8.5 by 11 inches at 72 points an inch.
    EXPECT_TRUE(run(pdfinfo, {all}).contains(QRegularExpression("Page size:\\s+612 x 792 pts")));
    // -f and -l limit the text to page 1, where the first two calls belong and the third does not.
    const QString page1 = run(pdftotext, {"-f", "1", "-l", "1", all, "-"});
    EXPECT_TRUE(page1.contains("DL1AA") && page1.contains("DL0ABC") && !page1.contains("DK3CC"))
        << page1.toStdString();
    EXPECT_TRUE(run(pdfinfo, {second}).contains(QRegularExpression("Pages:\\s+1\\n")));
    const QString only = run(pdftotext, {second, "-"});
    EXPECT_TRUE(only.contains("DK3CC") && !only.contains("DL1AA")) << only.toStdString();
    EXPECT_TRUE(run(pdfinfo, {current}).contains(QRegularExpression("Pages:\\s+1\\n")));
    EXPECT_EQ(run(pdftotext, {current, "-"}), only);

    // Cancelled in the dialog: the operator hears so and nothing is written.
    onModal = [](QDialog &) { return int(QDialog::Rejected); };
    Click(form, "PrintBtn");
    EXPECT_EQ(boxTexts(), QStringList({"Print canceled by User"}));
}

TEST_F(ReportWindowTest, ReportDialogAsMdiChildPassesItsActivationOn)
{
    // Supplies the MDI area in which a child-style report window opens.
    TMainForm main;
    main.Initialized = true;
    main.show();
    TsrwReport report;
    TReportRun bound(report, MainConnection().Jet(), ProgramValues());
    tnk::dataset::TDataSet data;
    bound.DataQuery = &data;
    TsrwReportDialog dialog;
    dialog.Report = &bound;
    // As a child, Execute returns true with the window still open, so the end is reported by
    // OnAfterExecute and not by the return.
    dialog.WindowStyle = srwStyleChild;
    QStringList events;
    dialog.OnWindowActivate = [&] { events << "activate"; };
    dialog.OnWindowDeactivate = [&] { events << "deactivate"; };
    int closed = 0;
    dialog.OnAfterExecute = [&] { ++closed; };

    ASSERT_TRUE(dialog.Execute(QString()));
    EXPECT_TRUE(dialog.IsOpen()); // a child does not wait for its end
    // The MDI area wraps the report window in a frame, and it is this frame that becomes the
    // active one.
    auto *frame = qobject_cast<QMdiSubWindow *>(dialog.Window()->parentWidget());
    ASSERT_TRUE(frame);
    EXPECT_EQ(main.MdiChildCount(), 1);
    EXPECT_EQ(events, QStringList({"activate"}));

    auto *other = new QWidget;
    // A second child takes the activation away, which the report dialog must pass on as a
    // deactivation.
    main.AddMdiChild(other);
    EXPECT_EQ(events, QStringList({"activate", "deactivate"}));
    main.MdiArea()->setActiveSubWindow(frame);
    EXPECT_EQ(events, QStringList({"activate", "deactivate", "activate"}));

    // Executing again while open brings the same window forward.
    main.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(other->parentWidget()));
    // Another child was activated just above, so it can be seen that the second Execute brings the
    // existing window forward and opens no new one.
    TsrwReportWindow *window = dialog.Window();
    ASSERT_TRUE(dialog.Execute(QString()));
    EXPECT_EQ(dialog.Window(), window);
    EXPECT_EQ(main.MdiArea()->activeSubWindow(), frame);

    // The dialog counts as closed at once and reports it once; the window, its frame and the
    // working copy go with the deferred deletion below.
    window->close();
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(closed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The one that remains is the second child.
    EXPECT_EQ(main.MdiChildCount(), 1); // the frame went with the window
    EXPECT_EQ(dialog.WorkingCopy(), nullptr);
    main.MdiArea()->closeAllSubWindows(); // the main window does not outlive open children
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- the report wizard's pages -------------------------------------------------------------------

QTreeWidgetItem *FindItem(QTreeWidget *tree, const QString &text)
{
    // Searches at all depths, as items lie below their sections. A text that is not found is
    // reported, and value(0) then returns null.
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_FALSE(found.isEmpty()) << text.toStdString();
    return found.value(0);
}

// The wizard keeps its tables and fields in lists found by name. The exact match keeps "Call" from
// also finding longer names.
void Choose(QWidget *window, const char *list, const QString &text)
{
    auto *box = window->findChild<QListWidget *>(list);
    ASSERT_TRUE(box) << list;
    const QList<QListWidgetItem *> found = box->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    box->setCurrentItem(found.front());
}

TEST_F(ReportWindowTest, AReportDesignedOnTheWizardsPagesIsSavedReadBackAndPrinted)
{
    // The refusal below reads in German, the dictionary's native words.
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    ASSERT_FALSE(pdftotext.isEmpty()) << "poppler-utils is installed by scripts/setup";
    // Band ids: 1 160m, 5 20m.
    Exec("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID) "
         "VALUES (4, 'DL4XX', 1, 0, 5, 1)");
    // QSOs 1 and 2 stay on 160m, 3 and 4 are on 20m, so grouping by band gives two groups of two
    // before a call is left out.
    Exec("UPDATE LOGBOOK SET L_BANDID = 5 WHERE L_QSONR = 3");
    Exec("UPDATE LOGBOOK SET L_DATE = #01/10/2020#");
    const QString target = ProgramDir() + "Reports/ByBand";
    // Answers with a name that has no extension; the file is later read as ByBand.RPT, so saving
    // has to add it.
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &, const QString &, bool saving,
                                           const QString &, const QString &folder, const QString &) {
        EXPECT_TRUE(saving);
        EXPECT_EQ(folder, ProgramDir() + "Reports/"); // a new report goes beside the others
        return target;
    };
    ShowReportForm(nullptr, QString());
    TTNKReportForm *form = SharedReportForm();

    QStringList designed;
    QString editedSQL;
    int sqlRows = -1, records = -1;
    onModal = [&](QDialog &d) {
        auto *window = qobject_cast<TsrwReportWindow *>(&d);
        EXPECT_TRUE(window);
        if (!window)
            return int(QDialog::Rejected);
        QTabWidget *pages = window->Pages();
        EXPECT_EQ(pages->currentIndex(), int(TsrwReportWindow::QueryPage));
        // The query: call, date and band of the QSO table, sorted by band.
        Choose(&d, "TablesList", "Qso");
        // The table is added before its fields are chosen, and the three fields are added in the
        // order that gives Band row 2.
        Click(&d, "AddTableBtn");
        for (const char *field : {"Call", "QSODate", "Band"}) {
            Choose(&d, "FieldsList", field);
            Click(&d, "AddFieldBtn");
        }
        // Row 2 is Band. Entry 1 sorts ascending, as the statement ends in plain ORDER BY;
        // activated is emitted by hand because setCurrentIndex does not do it.
        auto *sort = d.findChild<QComboBox *>("SortBox2");
        sort->setCurrentIndex(1);
        emit sort->activated(1);

        // The layout: the fields in the detail, a group on the band with its count, a title.
        pages->setCurrentIndex(TsrwReportWindow::LayoutPage);
        auto *tree = d.findChild<QTreeWidget *>("LayoutTree");
        auto *itemKind = d.findChild<QComboBox *>("ItemKindBox");
        auto *sectionKind = d.findChild<QComboBox *>("SectionKindBox");
        tree->setCurrentItem(FindItem(tree, "Detail"));
        itemKind->setCurrentText("Field");
        Click(&d, "AddItemBtn");
        // The same click again makes a second Call field, which the two lines below turn into the
        // date. The first one keeps its default field.
        Click(&d, "AddItemBtn");
        d.findChild<QComboBox *>("ItemFieldBox")->setCurrentText("QSODate");
        tnk::test::type(d.findChild<QLineEdit *>("ItemFormatEdit"), "yyyy-mm-dd");
        sectionKind->setCurrentText("Group Header");
        d.findChild<QComboBox *>("NewGroupBox")->setCurrentText("Band");
        // The new section becomes the selected one, so the next AddItemBtn puts its field into the
        // group header and not into the detail. The footer below works the same way.
        Click(&d, "AddSectionBtn");
        Click(&d, "AddItemBtn");
        d.findChild<QComboBox *>("ItemFieldBox")->setCurrentText("Band");
        sectionKind->setCurrentText("Group Footer");
        Click(&d, "AddSectionBtn");
        itemKind->setCurrentText("Total");
        // A new total counts the first field, which gives the @COUNT([Call]) expected later.
        Click(&d, "AddItemBtn");
        tree->setCurrentItem(FindItem(tree, "Page Header"));
        itemKind->setCurrentText("Label");
        Click(&d, "AddItemBtn");
        tnk::test::type(d.findChild<QLineEdit *>("ItemCaptionEdit"), "Calls by band");
        d.findChild<QSpinBox *>("ItemWidthEdit")->setValue(250);
        d.findChild<QCheckBox *>("FontBoldCheck")->setChecked(true);
        EXPECT_EQ(tree->currentItem()->text(0), "Label \"Calls by band\"");

        // The statement, edited: a call left out and the calls sorted within their band. A statement
        // that writes is refused and says why.
        pages->setCurrentIndex(TsrwReportWindow::SQLPage);
        auto *sql = d.findChild<QPlainTextEdit *>("SQLEdit");
        // Kept as the base for the edit below, since the refused statement replaces the text in
        // the box.
        const QString built = sql->toPlainText();
        EXPECT_TRUE(built.endsWith("ORDER BY [Qso].[Band]")) << built.toStdString();
        sql->setPlainText("delete from LOGBOOK");
        Click(&d, "RunSQLBtn");
        EXPECT_EQ(boxTexts(),
                  QStringList{"Error: Die Abfrage ist keine reine Auswahlabfrage: delete from LOGBOOK"});
        // A refused statement must not enter the working copy, or it would be saved with the
        // report.
        EXPECT_TRUE(window->Copy().Query.SQL.isEmpty());
        editedSQL =
            QString(built).replace("ORDER BY [Qso].[Band]",
                                   "WHERE [Qso].[L_Call] <> 'DL0ABC'\nORDER BY [Qso].[Band], [Qso].[L_Call]");
        // Leaves out DL0ABC, so three of the four QSOs remain, and adds the call as second sort
        // key while the band stays first, as the group needs it.
        sql->setPlainText(editedSQL);
        Click(&d, "RunSQLBtn");
        sqlRows = d.findChild<QTableView *>("SQLGrid")->model()->rowCount();

        // Changing to this page runs the working copy, and the grid then holds the records it ran
        // on.
        pages->setCurrentIndex(TsrwReportWindow::PreviewPage);
        records = d.findChild<QTableView *>("RecordGrid")->model()->rowCount();
        Click(&d, "SaveAsBtn");
        // Taken while the wizard is open, because its working copy does not outlive it.
        designed = window->Copy().SaveToLines();
        return int(QDialog::Rejected);
    };
    Click(form, "CreateBtn");
    EXPECT_EQ(sqlRows, 3);
    EXPECT_EQ(records, 3); // the preview ran the copy
    ASSERT_FALSE(designed.isEmpty());

    // The report component reads back exactly what was designed.
    TsrwReport back;
    ASSERT_TRUE(back.LoadFromFile(target + ".RPT"));
    EXPECT_EQ(back.SaveToLines(), designed);
    EXPECT_EQ(back.Query.SQL.join('\n'), editedSQL);
    EXPECT_EQ(back.Sections(2)->GroupField, "Band");
    // The only group has its header in section 2 and its footer in section 26.
    EXPECT_TRUE(back.Sections(26)->Active);
    QStringList captions;
    for (int i = 0; i < back.ObjectCount(); ++i)
        captions << back.Objects(i)->Caption;
    // Objects keep the order in which they were added, so the page header's label comes last
    // although it prints first.
    EXPECT_EQ(captions, QStringList({"[Call]", "[QSODate]", "[Band]", "@COUNT([Call])", "Calls by band"}));
    EXPECT_EQ(back.Objects(4)->Width, 250);
    EXPECT_TRUE(back.Objects(4)->Font.Style.contains("fsBold"));

    // The report window views and prints it.
    form->SetReportName(target + ".RPT");
    Click(form, "ViewBtn");
    ASSERT_EQ(form->Preview().PageCount(), 1) << boxTexts().join('\n').toStdString();
    // Each band's header comes before its calls and its count after them: one call remains on 160m
    // without DL0ABC, two on 20m. The ISO dates come from the format typed for the date field.
    EXPECT_EQ(Texts(form->Preview(), 0),
              QStringList({"Calls by band", "160m", "DL1AA", "2020-01-10", "1", "20m", "DK3CC", "2020-01-10",
                           "DL4XX", "2020-01-10", "2"}));
    PreviewPrinter() = PrintPreviewPages;
    const QString pdf = home->file("byband.pdf");
    onModal = [&](QDialog &d) {
        auto *dialog = qobject_cast<QPrintDialog *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    };
    Click(form, "PrintBtn");
    QProcess text;
    // -layout keeps the text where it stands on the page, and "-" writes it to the standard output
    // read below.
    text.start(pdftotext, {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *part : {"Calls by band", "160m", "DL1AA", "20m", "DK3CC", "DL4XX", "2020-01-10"})
        EXPECT_TRUE(printed.contains(part)) << part << "\n" << printed.toStdString();
    EXPECT_FALSE(printed.contains("DL0ABC"));

    // Opened again in the wizard it shows what was designed, and closes without a question.
    boxes.clear();
    QStringList shown;
    onModal = [&](QDialog &d) {
        auto *tree = d.findChild<QTreeWidget *>("LayoutTree");
        for (QTreeWidgetItem *item : tree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive))
            shown << item->text(0);
        auto *window = qobject_cast<TsrwReportWindow *>(&d);
        window->Pages()->setCurrentIndex(TsrwReportWindow::SQLPage);
        shown << d.findChild<QPlainTextEdit *>("SQLEdit")->toPlainText();
        // Nothing was changed since opening, so closing must not bring up the question about
        // saving; boxTexts() is checked for that below.
        window->reject();
        return int(QDialog::Rejected);
    };
    Click(form, "EditBtn");
    EXPECT_EQ(shown,
              QStringList({"Report Header", "Page Header", "Label \"Calls by band\"", "Group Header [Band]",
                           "Field [Band]", "Detail", "Field [Call]", "Field [QSODate]", "Group Footer [Band]",
                           "Total @COUNT([Call])", "Report Footer", "Page Footer", editedSQL}));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
    DialogPresenter().ChooseFileName = nullptr;
}

TEST_F(ReportWindowTest, NewStartsFromTheDefaultLayoutAndClosingAsksAboutChanges)
{
    const QString target = ProgramDir() + "Reports/Kept.RPT";
    // Answers with the same file each time, so whether that file exists tells if an answer led to
    // saving.
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &, const QString &, bool, const QString &,
                                           const QString &, const QString &) { return target; };
    ShowReportForm(nullptr, reportFile); // viewed: the report window's report holds its query
    TTNKReportForm *form = SharedReportForm();
    ASSERT_EQ(form->Preview().PageCount(), 1);

    struct Case {
        TMsgBox::StandardButton answer;
        bool closes, saved;
    };
    // Yes has to come last: it creates the file, whose absence the two passes before it check.
    const Case cases[] = {
        {TMsgBox::Cancel, false, false}, {TMsgBox::No, true, false}, {TMsgBox::Yes, true, true}};
    for (const Case &c : cases) {
        int values = -1, items = -1, finished = 0;
        onModal = [&](QDialog &d) {
            values = d.findChild<QTableWidget *>("ValuesGrid")->rowCount();
            auto *tree = d.findChild<QTreeWidget *>("LayoutTree");
            items = tree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive).size();
            // Counts how often the wizard really closes within this pass.
            QObject::connect(&d, &QDialog::finished, [&] { ++finished; });
            // Escape in the query page closes the wizard, unchanged at once, and leaves the page be.
            auto *builder = static_cast<TsrwReportWindow &>(d).QueryBuilder();
            // The wizard is unchanged here, so it finishes without a question. The hook still
            // holds the dialog, which lets the test change the layout and close it a second time.
            tnk::test::KeyClick(builder, Qt::Key_Escape);
            EXPECT_EQ(finished, 1);
            EXPECT_FALSE(builder->isHidden());
            EXPECT_TRUE(boxes.empty());
            tree->setCurrentItem(FindItem(tree, "Detail"));
            d.findChild<QComboBox *>("ItemKindBox")->setCurrentText("Label");
            Click(&d, "AddItemBtn");
            // The answer has to be in place before reject(), which brings up the question.
            answers = {c.answer};
            d.reject();
            return int(QDialog::Rejected);
        };
        Click(form, "CreateBtn");
        // A new report starts without a query, although the report window's own report has one.
        EXPECT_EQ(values, 0);
        EXPECT_EQ(items, 5); // the five default sections, no item
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.toStdString(), "The report has been changed. Save the changes?");
        // Escape accounts for the first close. No and Yes add a second, while Cancel keeps the
        // wizard open and the count at 1.
        EXPECT_EQ(finished, c.closes ? 2 : 1);
        EXPECT_EQ(QFileInfo::exists(target), c.saved);
        boxes.clear();
    }
    TsrwReport kept;
    ASSERT_TRUE(kept.LoadFromFile(target));
    ASSERT_EQ(kept.ObjectCount(), 1);
    EXPECT_EQ(kept.Objects(0)->Caption, "Text");
    // The saved file holds the label added last and no query value, so nothing of the viewed
    // report got into the new one.
    EXPECT_TRUE(kept.Query.Values.empty());
    DialogPresenter().ChooseFileName = nullptr;
}

} // namespace
