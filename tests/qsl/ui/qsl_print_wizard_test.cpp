/*
 * Walks the QSL print wizard from its first page to its finish page and checks which QSOs stay
 * selected and which commands reach the group view. RunQSLPrintWizard shows the modal pages
 * through onModal, which answers each with the next button of a script; the print page is not
 * modal, so the tests wait for it and click it themselves. Between the pages the wizard goes on by
 * a message to the main window handle, played by a small widget or by a real main form. The print
 * selection is read back from the table QSLTemp, so the checks rest on stored data.
 */
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/fixtures/shell_fixture.h"
#include "core/seams/logview_seam.h"
#include "core/seams/not_available.h"
#include "core/shell/main_window.h"
#include "core/shell/startup.h"
#include "core/widgets/messages.h"
#include "country/band_list.h"
#include "qsl/qsl_fixture.h"
#include "qsl/ui/qsl_print_wizard.h"
#include "qso/qso_entry_services.h"
#include "qso/qso_groups.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using tnk::test::control;
using tnk::test::QslQso;

// Stands in for the main window: continues the wizard on code 29.
class Resumer : public QWidget {
protected:
    // The wizard's controller travels as a plain pointer in lParam, so it must still exist when
    // the event arrives.
    void customEvent(QEvent *event) override
    {
        if (auto *m = tnk::messages::MessageEvent::from(event))
            if (m->message() == MsgProgramCommand && m->wParam() == 29)
                reinterpret_cast<TAbstractWizardCtrl *>(m->lParam())->ContinueAfterPage();
    }
};

// One call of RunLogViewCommand, with the selection copied at that moment, so that later changes
// to it do not alter the record.
struct Command {
    int command = 0;
    QString report;
    QList<int> qsos; // the print selection when the command ran
};

// Each page takes its buttons from script in order. A page without an entry, or with its entry
// used up, gets CancelBtn, so an unexpected page ends the wizard instead of looping.
class QslPrintWizard : public tnk::test::QslTest {
protected:
    void SetUp() override
    {
        QslTest::SetUp();
        ResetQSOGroups();
        QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
        ProgramValues().MainWindowHandle = &resumer;
        report = home->file("QSLCARD.RPT");
        // The path is set but no file is created, so the first print attempt meets a missing
        // template.
        SettingsIni().WriteString("COMMON", "QSL_Card_Report", report);
        QsoEntryServices().QSLActionNames = [] { return QStringList({"Buro"}); };
        // The wizard gets a bare pointer while views keeps the ownership. Group -3 is the print
        // selection, the same group the tests fill through AddQSO.
        LogviewSeam().CreateNumberedGroupView = [this](int group, bool choice) {
            EXPECT_EQ(group, -3);
            EXPECT_FALSE(choice);
            views.push_back(std::make_unique<QWidget>());
            return views.back().get();
        };
        // Commands have to go to the newest view, also after an earlier one was closed and
        // replaced.
        LogviewSeam().RunLogViewCommand = [this](QWidget *view, int command, const QString &file) {
            EXPECT_EQ(view, views.back().get());
            commands.push_back({command, file, Selected()});
        };
        onModal = [this](QDialog &dialog) {
            pages << dialog.objectName();
            const auto it = script.find(dialog.objectName());
            const char *button = "CancelBtn";
            if (it != script.end() && !it->second.empty()) {
                button = it->second.front();
                it->second.erase(it->second.begin());
            }
            // Mark40m is a step of the script, not a button. The comma makes ticking the band and
            // choosing FwdBtn one statement under the if.
            if (QString(button) == "Mark40m")
                control<QListWidget>(&dialog, "BandList")
                    ->findItems("40m", Qt::MatchExactly)[0]
                    ->setCheckState(Qt::Checked),
                    button = "FwdBtn";
            // Message is a step too: the label is read while the page is open, then ShowBtn is
            // clicked.
            if (QString(button) == "Message") {
                message = control<QLabel>(&dialog, "MessageLabel")->text();
                button = "ShowBtn";
            }
            // click() runs the page's handler before it returns, so the result is set by the time
            // it is handed back.
            control<QPushButton>(&dialog, button)->click();
            return dialog.result();
        };
        // QSOs 2 and 3 share band 3, listed as 40m, so ticking 40m selects these two and leaves
        // out QSO 1.
        AddQso(QslQso(1).Band(5));
        AddQso(QslQso(2).Band(3));
        AddQso(QslQso(3).Band(3));
    }
    void TearDown() override
    {
        // The handle points to a member of the fixture or to a local of a test, so it must not
        // outlive the test.
        ProgramValues().MainWindowHandle = nullptr;
        ResetSeams();
        ResetQsoEntryServices();
        ResetQSOGroups();
        FreeBandList();
        QslTest::TearDown();
    }
    QList<int> Selected()
    {
        QList<int> numbers;
        // Sorted by number, so the expected lists do not depend on the order in which QSOs were
        // selected.
        tnk::jet::Query q = MainConnection().OpenQuery("SELECT GQSONR FROM QSLTemp ORDER BY GQSONR");
        while (q.next())
            numbers << q.value(0).toInt();
        return numbers;
    }
    // The open print page once it has started.
    TWIZQSLPrt2Form *PrintPage()
    {
        TWIZQSLPrt2Form *page = nullptr;
        waitFor([&] {
            // Cleared on each round, so that a page seen earlier and gone since is not returned.
            page = nullptr;
            // All widgets are searched, not just the top-level ones, because inside a main window
            // the page is the child of an MDI frame.
            for (QWidget *w : QApplication::allWidgets())
                if (auto *p = qobject_cast<TWIZQSLPrt2Form *>(w); p && p->isVisible())
                    page = p;
            return page && page->Started();
        });
        return page;
    }
    // Waits until no print page exists at all; a page that is merely hidden still counts as open.
    bool PrintPageClosed()
    {
        return waitFor([] {
            for (QWidget *w : QApplication::allWidgets())
                if (qobject_cast<TWIZQSLPrt2Form *>(w))
                    return false;
            return true;
        });
    }
    QStringList BoxTexts()
    {
        QStringList texts;
        for (const TMessageBoxRequest &b : boxes)
            texts << b.text;
        return texts;
    }

    Resumer resumer;
    QString report;
    QString message;
    QStringList pages;
    // Button names by the page's object name, taken from the front as the page comes up.
    std::map<QString, std::vector<const char *>> script;
    // A view closed by a test leaves an empty slot, so the later ones keep their index.
    std::vector<std::unique_ptr<QWidget>> views;
    std::vector<Command> commands;
};

TEST_F(QslPrintWizard, EmptySelectionStartsOnTheSelectionPageAndPrintsThroughTheGroupView)
{
    // Back on the selection page comes back to it; Forward without a condition selects every QSO.
    script["WIZQSLPrt1Form"] = {"BackBtn", "FwdBtn"};
    script["WIZQSLPrt3Form"] = {"KeepBtn"};
    RunQSLPrintWizard();
    // The print page is missing from this list because it does not pass through onModal.
    EXPECT_EQ(pages, QStringList({"WIZQSLPrt1Form", "WIZQSLPrt1Form"}));
    TWIZQSLPrt2Form *page = PrintPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Selected(), QList<int>({1, 2, 3}));
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(waitFor([&] { return views[0]->isVisible(); })); // placed beside the page

    // No template: the message, and nothing runs.
    control<QPushButton>(page, "PrintAllBtn")->click();
    EXPECT_EQ(BoxTexts(), QStringList{"Die Berichts-Vorlage " + report + " existiert nicht"});
    EXPECT_TRUE(commands.empty());

    // An empty file is enough: the template has to exist, its content is not looked at before the
    // command goes out.
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    control<QPushButton>(page, "PrintSelBtn")->click();
    ASSERT_EQ(commands.size(), 1u);
    // Each button has its own command number: PrintSelBtn 26, SentAllBtn 24, SentSelBtn 25 and
    // PrintAllBtn 3.
    EXPECT_EQ(commands[0].command, 26);
    EXPECT_EQ(commands[0].report, report);
    EXPECT_EQ(commands[0].qsos, QList<int>({1, 2, 3}));

    // The operator closed the group view: asked to reopen it; No runs nothing, Yes a new view.
    views[0].reset();
    // The answer must be in place before the click, since the question comes up during it.
    answers = {TMsgBox::No};
    control<QPushButton>(page, "SentAllBtn")->click();
    EXPECT_TRUE(BoxTexts().last().startsWith("Sie haben das Fenster mit den QSO's geschlossen !"));
    EXPECT_EQ(commands.size(), 1u);
    answers = {TMsgBox::Yes};
    control<QPushButton>(page, "SentAllBtn")->click();
    EXPECT_EQ(views.size(), 2u);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].command, 24);
    // With the new view open neither button asks again, so the count goes from 2 to 4 in click
    // order.
    for (const char *button : {"SentSelBtn", "PrintAllBtn"})
        control<QPushButton>(page, button)->click();
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[2].command, 25);
    EXPECT_EQ(commands[3].command, 3);

    // Forward: the finish page; "Beibehalten" keeps the selection, and the group view goes.
    control<QPushButton>(page, "FwdBtn")->click();
    EXPECT_TRUE(PrintPageClosed());
    EXPECT_EQ(pages.last(), "WIZQSLPrt3Form");
    EXPECT_EQ(Selected(), QList<int>({1, 2, 3}));
    // The view is hidden, not deleted; the fixture still owns it and may ask it.
    EXPECT_FALSE(views[1]->isVisible());
}

TEST_F(QslPrintWizard, AKeptSelectionOpensOnPageZeroAndIsReplacedOnlyBySelectingAnew)
{
    // Two QSOs in group -3 before the start make the wizard open on WIZQSLPrtForm instead of the
    // selection page.
    QSOGroups().AddQSO(1, -3);
    QSOGroups().AddQSO(2, -3);
    // "Anzeigen": the print page with the selection as it is.
    script["WIZQSLPrtForm"] = {"Message"};
    RunQSLPrintWizard();
    EXPECT_EQ(pages, QStringList{"WIZQSLPrtForm"});
    EXPECT_TRUE(message.startsWith("Es sind bereits 2 QSOs zum Drucken gewählt\n")) << message.toStdString();
    TWIZQSLPrt2Form *page = PrintPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Selected(), QList<int>({1, 2}));
    control<QPushButton>(page, "CancelBtn")->click();
    EXPECT_TRUE(PrintPageClosed());
    // Cancelling the print page leaves the selection as it was.
    EXPECT_EQ(Selected(), QList<int>({1, 2}));

    // "&Weiter", then Forward on the selection page: selected anew; "&Fertigstellen" empties it.
    pages.clear();
    // The first run used up this page's entry, so it is filled again for the second.
    script["WIZQSLPrtForm"] = {"FwdBtn"};
    script["WIZQSLPrt1Form"] = {"Mark40m"};
    script["WIZQSLPrt3Form"] = {"FinishBtn"};
    RunQSLPrintWizard();
    page = PrintPage();
    ASSERT_NE(page, nullptr);
    // The new choice replaces the old one instead of adding to it: {1, 2} becomes {2, 3}, not {1,
    // 2, 3}.
    EXPECT_EQ(Selected(), QList<int>({2, 3}));
    control<QPushButton>(page, "FwdBtn")->click();
    EXPECT_TRUE(PrintPageClosed());
    EXPECT_EQ(pages, QStringList({"WIZQSLPrtForm", "WIZQSLPrt1Form", "WIZQSLPrt3Form"}));
    EXPECT_TRUE(Selected().isEmpty());
}

} // namespace

namespace {

// With the main window there, the print page is a window of its client area at the area's left edge,
// and the group view stands beside it inside the area, at the page's height.
TEST_F(QslPrintWizard, ThePrintPageIsInTheMainWindowWithTheGroupViewBesideIt)
{
    TMainForm main;
    main.resize(1400, 900);
    main.show();
    // The group views belong to the test: taken out before the main window goes.
    struct TGiveBack {
        std::vector<std::unique_ptr<QWidget>> &views;
        // Declared after main, giveBack is destroyed before it. Otherwise the MDI frames would
        // delete the views as their children and the unique_ptrs would delete them again.
        ~TGiveBack()
        {
            for (auto &view : views)
                view.reset();
            ResetStartupServices();
        }
    } giveBack{views};
    ProgramValues().MainWindowHandle = &main;
    // Takes the part Resumer has in the other tests: with the main form as the target of the
    // message, the wizard goes on through this service.
    StartupServices().ContinueWizard = [](qintptr controller) {
        TAbstractWizardCtrl::ContinueWizard(controller);
    };
    script["WIZQSLPrt1Form"] = {"FwdBtn"};
    script["WIZQSLPrt3Form"] = {"KeepBtn"};
    RunQSLPrintWizard();
    TWIZQSLPrt2Form *page = PrintPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isWindow());
    auto *pageFrame = qobject_cast<QMdiSubWindow *>(page->parentWidget());
    ASSERT_NE(pageFrame, nullptr);
    EXPECT_EQ(pageFrame->mdiArea(), main.MdiArea());
    const QSize room = main.MdiArea()->viewport()->size();
    EXPECT_EQ(pageFrame->pos(), QPoint(0, 1));
    EXPECT_EQ(pageFrame->height(), room.height() - 80);

    ASSERT_EQ(views.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return views[0]->isVisible(); }));
    auto *viewFrame = qobject_cast<QMdiSubWindow *>(views[0]->parentWidget());
    ASSERT_NE(viewFrame, nullptr);
    EXPECT_EQ(viewFrame->mdiArea(), main.MdiArea());
    const QRect beside = viewFrame->geometry();
    // QRect::right() is the last column inside the frame, so the next free one is right() + 1: a
    // frame at 0 with width 500 has right() 499 and the view starts at 500.
    EXPECT_EQ(beside.left(), pageFrame->geometry().right() + 1);
    EXPECT_EQ(beside.top(), pageFrame->geometry().top());
    EXPECT_EQ(beside.height(), pageFrame->height());
    // Ten pixels stay free at the right: an area 1300 wide with a page 500 wide leaves the view
    // 790.
    EXPECT_EQ(beside.width(), room.width() - pageFrame->width() - 10);

    // Moved away and activated again, the page goes back to its place.
    pageFrame->move(200, 150);
    // The view is activated first, so that activating the page is a real change and sets off its
    // repositioning.
    main.MdiArea()->setActiveSubWindow(viewFrame);
    main.MdiArea()->setActiveSubWindow(pageFrame);
    EXPECT_EQ(pageFrame->pos(), QPoint(0, 1));

    control<QPushButton>(page, "FwdBtn")->click();
    EXPECT_TRUE(PrintPageClosed());
    EXPECT_EQ(pages.last(), "WIZQSLPrt3Form");
}

} // namespace
