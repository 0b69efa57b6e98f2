/*
 * Drives the log grid window through what it does with chosen QSOs: deleting, marking QSL cards,
 * switching or filling groups, exporting and changing a column. Each test puts rows into a fixture
 * log, opens a view over the stored query QSO, and checks both the database and the rows shown.
 * Message boxes take their replies from answers and are recorded in boxes, while onModal plays the
 * operator in each dialog, so both must be set before the action that opens them. Most actions
 * work on the grid selection made by Select or by real mouse clicks.
 */
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/convert_seam.h"
#include "core/seams/not_available.h"
#include "core/seams/qsl_seam.h"
#include "core/seams/stats_seam.h"
#include "core/widgets/window_settings.h"
#include "logview/query_model.h"
#include "logview/report_run.h"
#include "logview/ui/grid_log_window.h"
#include "logview/ui/qso_group_dialog.h"
#include "logview/ui/value_pickers.h"
#include "platform/grid/widgets/grid_view.h"
#include "qso/qso_entry_services.h"
#include "qso/qso_groups.h"
#include "qso/ui/delete_progress_form.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tnk::logview;
using tnk::grid::TGridMode;

namespace {

// Owns the window under test and the global hooks around it; tests replace hooks freely because
// TearDown resets them.
class ChosenQSOsWindowTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // Lets the group module work on the fixture's data module.
        QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
        OpenFixtureLog();
        CreateQSOListTables();
        // Open saves its view definition in this folder, so it has to exist.
        QDir().mkpath(ProgramDir() + "Queries");
    }
    void TearDown() override
    {
        // The window goes first, while the hooks, data model and database it was opened with are
        // still there. If it has already closed itself the QPointer is null and the delete does
        // nothing.
        delete window.data();
        ResetGridLoadingHooks();
        ResetSeams();
        ResetQsoEntryServices();
        ResetTNKDataModel();
        ResetQSOGroups();
        ResetProgramValues();
        DataModuleTest::TearDown();
    }

    // Numbers run from 1 to count, and the one arg fills both %1, giving DL1AA, DL2AA and so on.
    // All start with band 1 and QSL not sent, which later checks rely on.
    void AddQSOs(int count)
    {
        for (int nr = 1; nr <= count; ++nr)
            Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, "
                         "L_QSL_SEND) VALUES (%1, 'DL%1AA', 1, 0, 1, 1, 0)")
                     .arg(nr));
    }
    // The name goes into the SQL as it is, so it must not contain a quote.
    void AddGroup(int id, const QString &name)
    {
        Exec(
            QString(
                "INSERT INTO GRPNAME (GRPID, NAME, DESCRIPTION, CREATED) VALUES (%1, '%2', '', #01/02/2020#)")
                .arg(id)
                .arg(name));
    }

    // A view of number and call over the stored query QSO.
    TGridLogWindow *Open(bool withDistance = false)
    {
        // Pass a QStringList for other columns: a bare string literal would convert to bool and
        // end up in this overload.
        return Open(withDistance ? QStringList{"L_DISTANZ"} : QStringList());
    }
    // The view with these columns of the stored query after number and call.
    TGridLogWindow *Open(const QStringList &more)
    {
        // The window is opened the way the program does it, by a settings section: the definition
        // is saved to a file, the file's path is stored under File_Name in section Chosen, and the
        // window is opened by that section name.
        TsrwReport definition;
        definition.Kind = 0;
        definition.Query.Tables = {{"QSO", "QSO"}};
        TspqQueryValue nr, call;
        nr.ValueAlias = "L_QSONR", nr.Expression = "L_QSONR", nr.TableAlias = "QSO";
        call.ValueAlias = "L_CALL", call.Expression = "L_CALL", call.TableAlias = "QSO";
        definition.Query.Values = {nr, call};
        for (const QString &field : more) {
            TspqQueryValue value;
            // Alias and expression are both the field name, so the tests can look the column up by
            // field.
            value.ValueAlias = value.Expression = field, value.TableAlias = "QSO";
            definition.Query.Values.push_back(value);
        }
        const QString file = ProgramDir() + "Queries/Chosen.SPQ";
        EXPECT_TRUE(definition.SaveToFile(file));
        SettingsIni().WriteString("Chosen", "File_Name", file);
        window = OpenGridLogWindow("Chosen");
        // Lets work queued during opening run before a test looks at the window.
        QCoreApplication::processEvents();
        return window;
    }
    void Select(const QList<int> &numbers)
    {
        tnk::grid::TGridModel &g = window->Grid();
        // The grid may hold only part of the rows at first; all are fetched so that each number
        // can be found by its key. The numbers must be in the view.
        window->TabQuery().FetchAll();
        g.ClearSelection();
        for (int nr : numbers)
            g.SetSelected(g.FindNodeByKey(QVariant(qlonglong(nr))), true);
    }
    QList<int> Shown()
    {
        QList<int> out;
        window->TabQuery().FetchAll();
        for (const auto &n : window->Grid().TopNodes())
            out << window->Grid().KeyValue(n.get()).toInt();
        // Sorted so that expected lists do not depend on the order of the view.
        std::sort(out.begin(), out.end());
        return out;
    }

    // A click on the QSO's cell of the column, with the modifier given.
    void ClickCell(int qsoNr, const QString &field, Qt::KeyboardModifiers modifiers = {})
    {
        tnk::grid::TGridView *view = window->GridControl()->View();
        tnk::grid::TGridModel &g = window->Grid();
        // Stays -1 if the QSO is not among the top nodes, which the check below reports.
        int row = -1;
        for (int r = 0; r < int(g.TopNodes().size()); ++r)
            if (g.KeyValue(g.TopNodes()[r].get()).toInt() == qsoNr)
                row = r;
        // Ends only this helper; the calling test goes on after the failure.
        ASSERT_GE(row, 0) << qsoNr;
        const QModelIndex cell = view->model()->index(row, g.FindColumnByField(field));
        // A cell outside the visible part has no place to click, so it is scrolled in before its
        // rectangle is taken.
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(cell).center());
    }
    // The picker shown and active as the operator sees it.
    static void ShowActive(QDialog &d)
    {
        // Keyboard focus exists only in an active window, and the tests type into whatever widget
        // has it.
        d.show();
        QApplication::setActiveWindow(&d);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    }

    QPointer<TGridLogWindow> window;
};

TEST_F(ChosenQSOsWindowTest, DeleteHandsTheSelectionOverAndRerunsTheView)
{
    AddQSOs(5);
    Open();
    Select({2, 3, 5});
    // Only a higher count is asked for later, not an exact number of runs.
    const int runs = window->QueryRuns();
    // The QSO window asks before it deletes; No keeps every QSO, and the view runs again in any case.
    answers = {TMsgBox::No};
    window->DeleteSelection(false);
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().text.startsWith(TranslateText("UPDELWARN")));
    EXPECT_EQ(Scalar("select count(*) from LOGBOOK").toInt(), 5);
    EXPECT_GT(window->QueryRuns(), runs);

    // Yes: the QSO window deletes exactly the selected QSOs, and the view shows the others.
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (1, 'DL1AA')");
    // The view has run again since the first choice, so the rows are chosen anew.
    Select({2, 3, 5});
    answers = {TMsgBox::Yes};
    onModal = [](QDialog &d) {
        auto *progress = dynamic_cast<TDeleteProgressForm *>(&d);
        // EXPECT with a return instead of ASSERT, because ASSERT returns without a value and this
        // lambda has to return a dialog result.
        EXPECT_NE(progress, nullptr);
        if (!progress)
            return int(QDialog::Rejected);
        // Runs the deletion inside the modal call, so it is finished when DeleteSelection goes on.
        progress->RunDeletion();
        return d.result();
    };
    window->DeleteSelection(false);
    EXPECT_EQ(Scalar("select count(*) from LOGBOOK").toInt(), 2);
    // Together with the total of 2 above, this proves that exactly 2, 3 and 5 are gone.
    EXPECT_EQ(Scalar("select count(*) from LOGBOOK where L_QSONR in (1, 4)").toInt(), 2);
    EXPECT_EQ(Shown(), (QList<int>{1, 4}));
}

TEST_F(ChosenQSOsWindowTest, QSLSentForAllMarksEveryQSOOfTheView)
{
    AddQSOs(3);
    Open();
    onModal = [](QDialog &d) {
        auto *picker = dynamic_cast<TListSelDlgForm *>(&d);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        // Typed as free text, not picked from the list; it must arrive in L_QSL_ACTION.
        picker->ValueBox->setEditText("D");
        picker->OKBtn->click();
        return d.result();
    };
    // Nothing is selected here: true means all QSOs of the view.
    window->SetQSLSent(true);
    EXPECT_EQ(Scalar("select count(*) from LOGBOOK where L_QSL_SEND = 1 and L_QSL_ACTION = 'D' "
                     "and L_QSL_Send_date is not null")
                  .toInt(),
              3);
}

TEST_F(ChosenQSOsWindowTest, NothingChosenSaysSoAndFillsNothing)
{
    Open();
    // The log is empty, so there is nothing to choose from; the call must fail with a message and
    // leave GRPTemp empty.
    EXPECT_FALSE(window->FillTempGroup(false));
    EXPECT_TRUE(boxTexts().contains(TranslateText("GWnoQSONr")));
    EXPECT_EQ(Scalar("select count(*) from GRPTemp").toInt(), 0);
}

TEST_F(ChosenQSOsWindowTest, GroupSourceShowsTheGroupAndCancelKeepsTheView)
{
    AddQSOs(4);
    AddGroup(7, "SEVEN");
    for (int nr : {2, 4})
        Exec(QString("INSERT INTO QSOGRP (GQSONR, QGRPID) VALUES (%1, 7)").arg(nr));
    Open();
    ASSERT_EQ(Shown(), QList<int>({1, 2, 3, 4}));

    // First pass: the dialog is cancelled, and source, stored setting, rows and caption must all
    // stay.
    onModal = [](QDialog &d) {
        d.reject();
        return d.result();
    };
    const QString caption = window->windowTitle();
    window->HMnuGroupSrcClick();
    EXPECT_EQ(window->SourceGroupID, 0);
    // 99 is the default passed in, so reading it back shows that no value was stored.
    EXPECT_EQ(window->Settings()->ReadInteger("QSOGroup_ID", 99), 99);
    EXPECT_EQ(Shown(), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(window->windowTitle(), caption);

    onModal = [](QDialog &d) {
        auto *dialog = qobject_cast<TqsoGrpDLG *>(&d);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return int(QDialog::Rejected);
        // Puts the dialog on group 7 before OK, since the current row is what it hands back.
        EXPECT_TRUE(dialog->Groups().Locate("GRPID", {7}));
        dialog->OKBtn->click();
        return d.result();
    };
    window->HMnuGroupSrcClick();
    EXPECT_EQ(window->SourceGroupID, 7);
    EXPECT_EQ(window->Settings()->ReadInteger("QSOGroup_ID", 0), 7);
    EXPECT_EQ(Shown(), QList<int>({2, 4}));
    EXPECT_TRUE(window->windowTitle().contains("SEVEN"));

    window->LogbooksrcClick();
    // Going back to the logbook stores a real 0; the default of 99 would show if the key were just
    // absent.
    EXPECT_EQ(window->Settings()->ReadInteger("QSOGroup_ID", 99), 0);
    EXPECT_EQ(Shown(), QList<int>({1, 2, 3, 4}));
}

TEST_F(ChosenQSOsWindowTest, AGroupIdWithoutItsNameRowIsNeitherSourceNorTarget)
{
    AddQSOs(2);
    AddGroup(7, "SEVEN");
    Exec("INSERT INTO QSOGRP (GQSONR, QGRPID) VALUES (2, 7)");
    Open();
    // The dialog hands back group 7, whose name row is gone by then.
    onModal = [this](QDialog &d) {
        auto *dialog = qobject_cast<TqsoGrpDLG *>(&d);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return int(QDialog::Rejected);
        EXPECT_TRUE(dialog->Groups().Locate("GRPID", {7}));
        dialog->OKBtn->click();
        // Deleted after OK but before the dialog returns, so the window receives an id whose name
        // can no longer be found. The QSOGRP row stays, yet the view must not switch to it.
        Exec("DELETE FROM GRPNAME WHERE GRPID = 7");
        return d.result();
    };
    window->HMnuGroupSrcClick();
    EXPECT_EQ(window->SourceGroupID, 0);
    EXPECT_EQ(window->Settings()->ReadInteger("QSOGroup_ID", 99), 99);
    EXPECT_EQ(Shown(), QList<int>({1, 2}));

    // The run above removed the name row; it is needed again for Locate, and the same onModal
    // deletes it once more for the target.
    AddGroup(7, "SEVEN");
    window->ChangeDestGrpClick();
    EXPECT_EQ(window->TargetGroupID, 0);
}

TEST_F(ChosenQSOsWindowTest, AddingToTheTargetGroupTellsOnceAndStopsAtABadEntry)
{
    AddGroup(3, "TARGET");
    Open();
    window->TargetGroupID = 3;
    QObject listener;
    int told = 0;
    // With a listener registered the group module has someone to tell; the sender hook then counts
    // the messages instead of delivering them.
    QSOGroups().AddListener(&listener);
    // Counts messages for group 3 only, as the comparison adds 1 or 0.
    QSOGroupMessageSender() = [&](QObject *, qint32 id) { told += id == 3; };

    QStringList many;
    for (int nr = 1; nr <= 500; ++nr)
        many << QString::number(nr);
    window->AddListToGroup(many);
    // One message for the whole list, not one for each of the 500 entries.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(Scalar("select count(*) from QSOGRP where QGRPID = 3").toInt(), 500);

    Exec("DELETE FROM QSOGRP");
    // 601 and 602 are added, abc stops the run, and 603 after it is not reached, which leaves 2
    // rows.
    window->AddListToGroup({"601", "602", "abc", "603"});
    EXPECT_EQ(Scalar("select count(*) from QSOGRP where QGRPID = 3").toInt(), 2);
    // The listener is a local object and has to be taken off the list before it is destroyed.
    QSOGroups().RemoveListener(&listener);
}

TEST_F(ChosenQSOsWindowTest, ExportLoadsAllRowsWithOnlyTheChosenSelected)
{
    AddQSOs(40);
    Open();
    // The test says something only if the grid starts out partly loaded; otherwise the switch to
    // LoadAll would go unseen.
    ASSERT_EQ(window->Grid().Mode(), TGridMode::Partial);
    Select({3, 17, 30});
    QList<int> exported;
    int rows = 0;
    // Runs during the click, so it sees the grid exactly as an exporter would: all 40 rows loaded
    // and the three chosen ones still selected.
    ConvertSeam().ExportGrid = [&](QWidget *grid) {
        EXPECT_EQ(grid, window->GridControl());
        rows = window->Grid().DataRowCount();
        for (const tnk::grid::TGridNode *node : window->Grid().SelectedNodes())
            exported << window->Grid().KeyValue(node).toInt();
    };
    window->MnuExportClick();
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(exported, QList<int>({3, 17, 30}));
    EXPECT_EQ(window->Grid().Mode(), TGridMode::LoadAll);
    EXPECT_EQ(rows, 40);
}

TEST_F(ChosenQSOsWindowTest, BulkChangeOfTheFocusedColumnLeavesTheViewStale)
{
    AddQSOs(3);
    Open(true);
    const int column = window->Grid().FindColumnByField("L_DISTANZ");
    ASSERT_GE(column, 0);
    // BulkChange takes the column to change from the focus, not from an argument.
    window->Grid().SetFocusedColumn(column);
    Select({1, 2});
    QString title;
    onModal = [&title](QDialog &d) {
        auto *box = d.findChild<QLineEdit *>();
        title = d.windowTitle();
        EXPECT_NE(box, nullptr);
        if (box)
            box->setText("42");
        d.accept();
        return d.result();
    };
    // Confirms the change after the value has been entered.
    answers = {TMsgBox::Yes};
    window->BulkChange(false);
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(Scalar("select count(*) from LOGBOOK where L_DISTANZ = 42").toInt(), 2);
    EXPECT_TRUE(window->RefreshNeeded);
    EXPECT_EQ(window->StatusText(), TranslateText("TQRefresh"));

    // The chosen QSOs were deleted elsewhere: nothing to change, and the view is stale all the same.
    window->Requery(true);
    // Without a fresh view here the last check would pass on the flag left from the first change.
    ASSERT_FALSE(window->RefreshNeeded);
    Exec("DELETE FROM LOGBOOK WHERE L_QSONR IN (1, 2)");
    // The view has not run since the delete, so both rows are still shown and can be selected.
    Select({1, 2});
    // Drops earlier messages, so that the comparison below finds exactly one.
    boxes.clear();
    window->BulkChange(false);
    EXPECT_EQ(boxTexts(), QStringList{TranslateText("UPNOREC")});
    EXPECT_TRUE(window->RefreshNeeded);
}

// Changing the chosen QSOs' column, the pickers take the keyboard from their opening: the QSL-action box
// opens on the focused QSO's action and what is typed at once replaces it; in the band list Down moves
// to a band and Return takes it.
TEST_F(ChosenQSOsWindowTest, PickersOpenWithTheKeyboardInTheirField)
{
    QsoEntryServices().QSLActionNames = [] { return QStringList({"Buro", "Direkt"}); };
    QStringList added;
    // Records what the window hands over for its list of actions, in place of storing it.
    QslSeam().AddQSLAction = [&added](const QString &action) { added << action; };
    AddQSOs(3);
    Exec("UPDATE LOGBOOK SET L_QSL_ACTION = 'Direkt'");
    Open(QStringList{"L_QSL_ACTION", "BAND"});
    window->resize(900, 400);
    // Clicks need a window that is really on screen, with its cells laid out.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->TabQuery().FetchAll();
    QAction *changeChosen = window->findChild<QAction *>("ChangeSelectedMnu");
    ASSERT_NE(changeChosen, nullptr);

    ClickCell(2, "L_QSL_ACTION");
    // Control adds QSO 3 to the selection and moves the focus to it, so two QSOs are changed.
    ClickCell(3, "L_QSL_ACTION", Qt::ControlModifier);
    QString opened;
    onModal = [&](QDialog &d) {
        auto *picker = qobject_cast<TListSelDlgForm *>(&d);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        ShowActive(d);
        // Read before typing, because the typed text replaces it.
        opened = picker->ValueBox->currentText();
        // The keys go to the widget that has the focus, not to ValueBox by name, so a picker that
        // opens with the focus elsewhere fails the test.
        QTest::keyClicks(QApplication::focusWidget(), "VIA MGR");
        QTest::mouseClick(picker->OKBtn, Qt::LeftButton);
        return d.result();
    };
    answers = {TMsgBox::Yes};
    changeChosen->trigger();
    EXPECT_EQ(opened, "Direkt");
    EXPECT_EQ(added, QStringList{"VIA MGR"}); // kept for the next choice
    EXPECT_EQ(
        Scalar("select count(*) from LOGBOOK where L_QSL_ACTION = 'VIA MGR' and L_QSONR in (2, 3)").toInt(),
        2);
    // QSO 1 was not selected and keeps its old action.
    EXPECT_EQ(Scalar("select L_QSL_ACTION from LOGBOOK where L_QSONR = 1").toString(), "Direkt");

    // The change left the view stale; it runs again before the next choice is clicked.
    window->Requery(true);
    window->TabQuery().FetchAll();
    // A click without modifier leaves QSO 2 as the only one chosen.
    ClickCell(2, "BAND");
    QString reached;
    onModal = [&](QDialog &d) {
        auto *picker = qobject_cast<TNameListDlg *>(&d);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        ShowActive(d);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Noted before Return closes the picker, so that the band stored can be compared with the
        // one reached.
        if (QListWidgetItem *item = picker->NameList->currentItem())
            reached = item->text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return d.result();
    };
    answers = {TMsgBox::Yes};
    changeChosen->trigger();
    // An empty name would mean that Down reached no item, and the comparison below would be
    // pointless.
    ASSERT_FALSE(reached.isEmpty());
    EXPECT_EQ(Scalar("select B.BAND from LOGBOOK L, BANDS B where L.L_BANDID = B.BANDID and L.L_QSONR = 2")
                  .toString(),
              reached);
    // QSO 3 belonged to the earlier choice only; its band is still the 1 from AddQSOs.
    EXPECT_EQ(Scalar("select L_BANDID from LOGBOOK where L_QSONR = 3").toInt(), 1);
}

} // namespace
