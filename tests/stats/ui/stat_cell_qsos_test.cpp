/*
 * Checks the two windows that list the QSOs behind a cell: one for a cell of a statistic report,
 * one for an award cell that comes with a ready statement. The Cell helper builds the report list
 * with its SQL, requests the cell and returns the calls listed, so most cases compare a key
 * pattern, mode, bands and modes with a list of calls. A window stays open and is reused by later
 * requests, and several tests rely on this to see what a refused or empty request leaves behind.
 * Message boxes, group dialog and report form are answered by the fixture or by seam functions.
 */
#include "stats/ui/stat_cell_qsos.h"

#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/seams/logview_seam.h"
#include "core/seams/stats_seam.h"
#include "core/widgets/window_settings.h"
#include "platform/grid/widgets/db_grid.h"
#include "qso/qso_groups.h"
#include "qso/ui/qso_edit.h"
#include "stats/report_list.h"
#include "stats/stat_definitions.h"
#include "stats/stat_sql.h"
#include "stats/stats_fixture.h"
#include "stats/ui/stat_calls_sql.h"
#include "stats/ui/stats_services.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using tnk::test::control;
using tnk::test::StatDef;

class StatCellQSOs : public tnk::test::StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        ResetQSOGroups();
        // Points the group functions to the database form of the test, so their changes land in
        // the tables queried here.
        QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
        // The temporary selection's table of the running program.
        Exec("CREATE TABLE GRPTemp (GQSONR INTEGER NOT NULL, CONSTRAINT GRPTemp_PK PRIMARY KEY (GQSONR))");
    }
    void TearDown() override
    {
        // The windows go first, while the connection their queries run on and the seams still
        // exist. A window that was never opened is a null pointer, and deleting that does nothing.
        for (QWidget *w :
             {static_cast<QWidget *>(StatCallsWindow()), static_cast<QWidget *>(StatCellQSOWindow())})
            delete w;
        ResetLogviewSeam();
        ResetStatsSeam();
        ResetQSOGroups();
        StatsTest::TearDown();
    }
    // The base helper has no arguments for the call, the eQSL flag and the date, so these are set
    // by an update afterwards. The number also serves as the day in January 2020, so it has to
    // stay between 1 and 31.
    void AddCallQso(int nr, const QString &call, const QString &dxcc, int band, int card = 0, int lotw = 0,
                    int eqsl = 0)
    {
        AddQso(nr, dxcc, band, 1, 1, 0, card, lotw);
        MainConnection().Execute("UPDATE LOGBOOK SET L_CALL = :call, L_eQSL_RECEIVED = :eqsl, L_DATE = :d "
                                 "WHERE L_QSONR = :nr",
                                 {{"call", call}, {"eqsl", eqsl}, {"d", QDate(2020, 1, nr)}, {"nr", nr}});
    }
    // The report list of a statistic, with its key-count statement.
    TStatReportList &List(qint32 statId)
    {
        // Replaces the list of the call before, so a reference returned earlier is no longer
        // valid. It is held as a member so that a test can still compare its SQL after the window
        // was shown.
        m_list = std::make_unique<TStatReportList>();
        EXPECT_TRUE(m_list->SetStatistic(MainConnection(), statId, QString()));
        EXPECT_TRUE(BuildStatisticSQL(MainConnection(), statId, m_list->SQL));
        return *m_list;
    }
    // The calls the list window shows, in its order.
    static QStringList ListedCalls(TStatQSOListForm *window)
    {
        QStringList calls;
        // No window and a closed query both look like an empty list. Where the difference matters,
        // the test asks for the query's state itself.
        if (!window || !window->Query().Active())
            return calls;
        tnk::dataset::TDataSet &q = window->Query();
        // Leaves the query behind its last row, so tests that act on a current QSO set the current
        // row afterwards.
        for (q.First(); !q.Eof(); q.Next())
            calls << q.FieldByName("L_CALL").AsString();
        return calls;
    }
    // Takes the bands before the modes, the reverse of ShowStatCellQSOs, because bands are given
    // more often here.
    QStringList Cell(const QString &keyTable, qint32 statId, const QString &pattern, int mode,
                     const QString &bands = QString(), const QString &modes = QString())
    {
        ShowStatCellQSOs(keyTable, List(statId), pattern, mode, "title", modes, bands);
        return ListedCalls(StatCallsWindow());
    }
    std::unique_ptr<TStatReportList> m_list;
};

// Five QSOs that each differ in one respect: lower-case key, mode 2, band 3, another entity,
// incomplete. Every filter below removes a known one of them.
TEST_F(StatCellQSOs, ACellListsTheQSOsOfItsKeyBandAndMode)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    AddCallQso(1, "DL1A", "dl", 5);
    AddCallQso(2, "DL2B", "DL", 5);
    AddCallQso(3, "DL3C", "DL", 3);
    AddCallQso(4, "F1D", "F", 5);
    AddCallQso(5, "DL5E", "DL", 5);
    Exec("UPDATE LOGBOOK SET L_Incomplete = 1 WHERE L_QSONR = 5");
    Exec("UPDATE LOGBOOK SET L_MODEID = 2 WHERE L_QSONR = 2");

    // Both sides are compared upper-cased; the statistic's own conditions stay (no incomplete QSO).
    EXPECT_EQ(Cell("", 1, "dl", 0), QStringList({"DL1A", "DL2B", "DL3C"}));
    // Band 5 drops DL3C; adding mode 1 in the next line drops DL2B as well.
    EXPECT_EQ(Cell("", 1, "DL", 0, "5"), QStringList({"DL1A", "DL2B"}));
    EXPECT_EQ(Cell("", 1, "DL", 0, "5", "1"), QStringList({"DL1A"}));
    // Lists may contain blanks after the comma, and naming both bands and both modes brings all
    // three QSOs back.
    EXPECT_EQ(Cell("", 1, "DL", 0, "3, 5", "1,2"), QStringList({"DL1A", "DL2B", "DL3C"}));
    TStatCalls *window = StatCallsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "QSOs for : title");
    EXPECT_EQ(window->ReportSQL(), m_list->SQL);
    // Shown under its titles, with the QSO number hidden.
    tnk::grid::TTKDBGrid *grid = control<tnk::grid::TTKDBGrid>(window, "DBGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->ColumnAt(0).Title, "Rufzeichen");
    EXPECT_EQ(grid->ColumnAt(3).Title, "Datum");
    // The field's index is used as the model column, so the check does not depend on where the
    // date stands in the query.
    const int date = window->Query().FieldByName("L_DATE").Index();
    EXPECT_EQ(grid->model()->index(0, date).data().toString(), "01.01.2020");
    EXPECT_FALSE(grid->ColumnAt(grid->PositionOfField("L_QSONR")).Visible);
    // The statement is kept for inspection.
    QFile sql(ProgramDir() + "Statcall.sql");
    ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
    // The file holds the latest statement, which is the one for bands "3, 5".
    EXPECT_TRUE(QString::fromUtf8(sql.readAll()).contains("L_BandID in (3, 5)"));

    // One window serves every call.
    Cell("", 1, "F", 0);
    // The same pointer with new contents: the next cell is loaded into the open window.
    EXPECT_EQ(StatCallsWindow(), window);
    EXPECT_EQ(ListedCalls(window), QStringList({"F1D"}));
}

// The statistic's check and the tables the list does not join itself come along.
TEST_F(StatCellQSOs, TheStatisticsCheckAndTablesStayInTheList)
{
    // This statistic counts DL and OK only. An F cell must therefore stay empty although a
    // matching QSO exists, and the incomplete DL4 is left out too.
    AddStat({1, "DL or OK", "P_DXCC", "PQTH",
             "SELECT * FROM STATFLDS WHERE STATFLDS.P_DXCC = 'DL' OR STATFLDS.P_DXCC = 'OK'"});
    AddStat({2, "Manager", "C_QSL_MGR", "CALLBOOK", ""});
    AddCallQso(1, "DL1", "DL", 5);
    AddCallQso(2, "OK2", "OK", 5);
    AddCallQso(3, "F3", "F", 5);
    AddCallQso(4, "DL4", "DL", 5);
    Exec("UPDATE LOGBOOK SET L_Incomplete = 1 WHERE L_QSONR = 4");
    // The callbook ids equal the QSO numbers. The manager is stored once as "W1M" and once as
    // "w1m", and the cell must find both.
    for (const auto &[id, call, manager] :
         {std::tuple<int, const char *, const char *>{1, "DL1", "W1M"}, {2, "OK2", "w1m"}, {3, "F3", "F5M"}})
        MainConnection().Execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_QSL_MGR) VALUES (:id, :c, :m)",
                                 {{"id", id}, {"c", call}, {"m", manager}});

    // Reads the statement last written, to be printed when a comparison fails; an unreadable file
    // gives an empty text.
    const auto statement = [] {
        QFile file(ProgramDir() + "Statcall.sql");
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    EXPECT_EQ(Cell("", 1, "DL", 0), QStringList({"DL1"})) << statement();
    EXPECT_EQ(Cell("", 1, "F", 0), QStringList());
    EXPECT_EQ(Cell("", 2, "W1M", 0), QStringList({"DL1", "OK2"})) << statement();
}

// Mode -1 stands for a needed cell, which has no QSOs to list.
TEST_F(StatCellQSOs, ANeededCellListsNothing)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    AddCallQso(1, "DL1A", "DL", 5);
    // Fills the window first, so that the needed cell has something to clear.
    EXPECT_EQ(Cell("", 1, "DL", 0), QStringList({"DL1A"}));
    EXPECT_TRUE(Cell("", 1, "DL", -1).isEmpty());
    // The title text passed in is dropped together with the rows, and the query is closed instead
    // of run for an empty result.
    EXPECT_EQ(StatCallsWindow()->windowTitle(), "QSOs for :");
    EXPECT_FALSE(StatCallsWindow()->Query().Active());
}

TEST_F(StatCellQSOs, AConfirmedCellListsTheConfirmationsTheStatisticCounts)
{
    StatDef def{1, "DXCC", "P_DXCC", "PQTH", ""};
    // Statistic 1 counts LoTW confirmations besides cards, statistic 2 counts cards only. One QSO
    // is added for each kind of confirmation and one without any.
    def.lotw = 1;
    AddStat(def);
    AddStat({2, "DXCC card", "P_DXCC", "PQTH", ""});
    AddCallQso(1, "PLAIN", "DL", 5);
    AddCallQso(2, "CARD", "DL", 5, 1);
    AddCallQso(3, "LOTW", "DL", 5, 0, 1);
    AddCallQso(4, "EQSL", "DL", 5, 0, 0, 1);
    const struct {
        qint32 stat;
        bool eqsl;
        QStringList calls;
    } cases[] = {
        {2, false, {"CARD"}},
        {1, false, {"CARD", "LOTW"}},
        {1, true, {"CARD", "LOTW", "EQSL"}},
    };
    for (const auto &c : cases) {
        Exec(QString("UPDATE PRIV_STAT SET eQSL = %1 WHERE STATID = 1").arg(c.eqsl ? 1 : 0));
        // Has to follow the update: the loaded statistics are dropped, so the next request works
        // with the new eQSL setting.
        FreeSTCheckStatList();
        // Mode 1 asks for the confirmed QSOs. PLAIN appears in none of the three results.
        EXPECT_EQ(Cell("", c.stat, "DL", 1), c.calls) << c.stat << c.eqsl;
    }
    // Mode 0 takes all QSOs of the key, whether confirmed or not.
    EXPECT_EQ(Cell("", 1, "DL", 0).size(), 4);
}

TEST_F(StatCellQSOs, AKeyPartIsMatchedAsAPattern)
{
    // The key is the first five characters of the call. The pattern text alone decides how it is
    // compared: "DL1AB" finds nothing although the statistic works with key parts.
    StatDef prefix{1, "Prefix", "L_CALL", "LOGBOOK", ""};
    prefix.keyStart = 1;
    prefix.keyLength = 5;
    AddStat(prefix);
    AddCallQso(1, "DL1ABC", "DL", 5);
    AddCallQso(2, "dl1abx", "DL", 5);
    AddCallQso(3, "DL1AC", "DL", 5);
    AddCallQso(4, "XDL1AB", "DL", 5);
    // pattern as the statistics window makes it: KEYSTART - 1 "_", the key part, "%" with KEYLENGTH.
    const struct {
        QString pattern;
        QStringList calls;
    } cases[] = {
        {"DL1AB%", {"DL1ABC", "dl1abx"}},
        {"_DL1A", {"XDL1AB"}}, // a "%" is added
        {"DL1AC", {"DL1AC"}},  // no pattern: equal
        {"DL1AB", {}},         // no pattern: equal, not a prefix
    };
    for (const auto &c : cases)
        EXPECT_EQ(Cell("", 1, c.pattern, 0), c.calls) << c.pattern.toStdString();
}

TEST_F(StatCellQSOs, TheKeyIsBoundNotSpliced)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    // Holds both kinds of quotation mark, so it would end a text literal early if it were written
    // into the statement.
    const QString key = "O'B\"X";
    AddCallQso(1, "QUOTE", key, 5);
    AddCallQso(2, "OTHER", "OB", 5);
    EXPECT_EQ(Cell("", 1, key, 0), QStringList({"QUOTE"}));
    // The whole text is compared as one key value and equals none, so its OR has no effect.
    EXPECT_EQ(Cell("", 1, "x' OR 'a'='a", 0), QStringList());
    // The statement carries a parameter in place of the key.
    EXPECT_FALSE(StatCallsWindow()->Query().SQL().contains("O'B"));
}

TEST_F(StatCellQSOs, NamesAndIdsThatAreNoneAreRefused)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    AddCallQso(1, "DL1A", "DL", 5);
    EXPECT_EQ(Cell("", 1, "DL", 0), QStringList({"DL1A"}));
    // The window keeps what it showed and is not shown again.
    StatCallsWindow()->hide();
    // Bands and modes must be lists of numbers. A table must have a proper name and must also
    // exist: the last case is well formed but names no table.
    for (const auto &[table, bands, modes] : {std::tuple<QString, QString, QString>{"", "5) or (1=1", ""},
                                              {"", "", "1;drop table LOGBOOK"},
                                              {"LOGBOOK;x", "", ""},
                                              {"NO_SUCH_TABLE", "", ""}}) {
        ShowStatCellQSOs(table, List(1), "DL", 0, "t", modes, bands);
        // The window was hidden before the loop, so a request that went through would show it
        // again.
        EXPECT_FALSE(StatCallsWindow()->isVisible()) << table.toStdString() << bands.toStdString();
    }
    // None of the refused texts had any effect on the log.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LOGBOOK").toInt(), 1);

    // A first call that fails leaves no window.
    delete StatCallsWindow();
    ShowStatCellQSOs("", List(1), "DL", 0, "t", "", "x");
    EXPECT_EQ(StatCallsWindow(), nullptr);
}

TEST_F(StatCellQSOs, AVariableStatisticJoinsItsKeyTableOnce)
{
    // The key table appears twice in the request, as the table of the statistic and as the
    // argument. The list may still join it only once, since a second copy would make the field
    // names ambiguous.
    AddStat({1, "Var", "S_Key", "S_VARTEST", "", "V"});
    ASSERT_TRUE(CreateStatKeyTable(MainConnection(), "S_VARTEST", true));
    AddCallQso(1, "ONE", "DL", 5);
    AddCallQso(2, "TWO", "DL", 5);
    AddCallQso(3, "THREE", "DL", 5);
    // S_QSONR ties a key to its QSO. The keys "k1" and "K1" count as the same, so QSOs 1 and 3
    // belong to the cell.
    Exec("INSERT INTO S_VARTEST (S_Key, S_QSONR) VALUES ('k1', 1)");
    Exec("INSERT INTO S_VARTEST (S_Key, S_QSONR) VALUES ('K1', 3)");
    Exec("INSERT INTO S_VARTEST (S_Key, S_QSONR) VALUES ('K2', 2)");
    EXPECT_EQ(Cell("S_VARTEST", 1, "K1", 0), QStringList({"ONE", "THREE"}));
    const QString sql = StatCallsWindow()->Query().SQL().toUpper();
    // Cuts out the part between FROM and WHERE, so that mentions of the table in conditions or
    // columns are not counted.
    const QString tables = sql.mid(sql.indexOf(" FROM "), sql.indexOf(" WHERE ") - sql.indexOf(" FROM "));
    EXPECT_EQ(tables.count("S_VARTEST"), 1) << sql.toStdString();
}

TEST_F(StatCellQSOs, GroupAndPrintActionsTakeTheCurrentOrTheMarkedQSOs)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    for (int nr = 1; nr <= 3; ++nr)
        AddCallQso(nr, QString("DL%1").arg(nr), "DL", 5);
    Exec("INSERT INTO GRPNAME (GRPID, NAME) VALUES (7, 'Seven')");
    Exec("INSERT INTO GRPNAME (GRPID, NAME) VALUES (4, 'Four')");
    int reports = 0;
    // Stands in for the report form: checks which window asks and counts the requests.
    LogviewSeam().ShowReportForm = [&](QWidget *caller, const QString &) {
        EXPECT_EQ(caller, StatCallsWindow());
        ++reports;
    };
    Cell("", 1, "DL", 0);
    TStatCalls *window = StatCallsWindow();
    // Group 1 does not exist: the first group by name.
    auto *combo = control<QComboBox>(window, "GroupCombo");
    EXPECT_EQ(combo->currentText(), "Four");
    EXPECT_EQ(window->GroupId(), 4);
    combo->setCurrentIndex(combo->findText("Seven"));
    // Qt sends activated only for a choice made by the user, so after setCurrentIndex it is
    // emitted by hand.
    emit combo->activated(combo->currentIndex());
    EXPECT_EQ(window->GroupId(), 7);

    const auto groupQsos = [this](int group) {
        return Scalar(QString("SELECT COUNT(*) FROM QSOGRP WHERE QGRPID = %1").arg(group)).toInt();
    };
    const auto tempQsos = [this] { return Scalar("SELECT COUNT(*) FROM GRPTEMP").toInt(); };
    // Row 1 is QSO 2. With no other rows marked, the group and print buttons take this one.
    window->Grid()->setCurrentIndex(window->Grid()->model()->index(1, 0));
    control<QPushButton>(window, "AddToGroupBtn")->click();
    EXPECT_EQ(Scalar("SELECT GQSONR FROM QSOGRP WHERE QGRPID = 7").toInt(), 2);
    control<QPushButton>(window, "PrintBtn")->click();
    EXPECT_EQ(Scalar("SELECT GQSONR FROM GRPTEMP").toInt(), 2);

    QItemSelectionModel *marks = window->Grid()->selectionModel();
    marks->select(window->Grid()->model()->index(0, 0),
                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    marks->select(window->Grid()->model()->index(2, 0),
                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The row that was made current may still count as marked, so it is taken out explicitly. QSOs
    // 1 and 3 remain.
    marks->select(window->Grid()->model()->index(1, 0),
                  QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    control<QPushButton>(window, "AddToGroupBtn")->click();
    // Adding keeps what the group has: QSO 2 from before plus 1 and 3.
    EXPECT_EQ(groupQsos(7), 3);
    control<QAction>(window, "PrintSelectedAction")->trigger();
    // Printing fills the temporary table anew: 1 and 3 are in it and QSO 2 from the print before
    // is gone.
    EXPECT_EQ(tempQsos(), 2);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM GRPTEMP WHERE GQSONR = 2").toInt(), 0);
    control<QAction>(window, "PrintAllAction")->trigger();
    EXPECT_EQ(tempQsos(), 3);
    // One report for each of the three prints; adding to a group asks for none.
    EXPECT_EQ(reports, 3);
}

TEST_F(StatCellQSOs, WithoutGroupsTheGroupActionsDoNothing)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    AddCallQso(1, "DL1", "DL", 5);
    Exec("DELETE FROM GRPNAME");
    int dialogs = 0;
    // Plays a dialog that was left without a choice: empty name and id -1. The window must then
    // stay at group 0.
    LogviewSeam().SelectQSOGroup = [&](QString &name, int &id) {
        ++dialogs;
        EXPECT_EQ(id, 0);
        name.clear();
        id = -1;
    };
    Cell("", 1, "DL", 0);
    TStatCalls *window = StatCallsWindow();
    EXPECT_EQ(window->GroupId(), 0);
    window->Grid()->setCurrentIndex(window->Grid()->model()->index(0, 0));
    control<QPushButton>(window, "AddToGroupBtn")->click();
    control<QPushButton>(window, "ShowGroupBtn")->click();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM QSOGRP").toInt(), 0);
    control<QPushButton>(window, "CreateGroupBtn")->click();
    // Only the create button opens the dialog; adding and showing without a group end before that.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(window->GroupId(), 0);

    // The dialog made a group: the combo lists and selects it.
    LogviewSeam().SelectQSOGroup = [this](QString &name, int &id) {
        // Creates the group in the database as well as naming it, because the combo has to list it
        // from there.
        Exec("INSERT INTO GRPNAME (GRPID, NAME) VALUES (9, 'Nine')");
        name = "Nine";
        id = 9;
    };
    control<QPushButton>(window, "CreateGroupBtn")->click();
    EXPECT_EQ(window->GroupId(), 9);
    EXPECT_EQ(control<QComboBox>(window, "GroupCombo")->currentText(), "Nine");
}

TEST_F(StatCellQSOs, EditAndDeleteTakeTheCurrentQSO)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    AddCallQso(1, "DL1", "DL", 5);
    AddCallQso(2, "DL2", "DL", 5);
    Cell("", 1, "DL", 0);
    TStatCalls *window = StatCallsWindow();
    window->Grid()->setCurrentIndex(window->Grid()->model()->index(1, 0));

    // Gives the second QSO its callbook entry before the editor is opened for it.
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (2, 'DL2')");
    control<QPushButton>(window, "EditBtn")->click();
    TQSOEdit *edit = QSOEditWindow();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->Entry().IsEditMode());
    EXPECT_EQ(control<QLineEdit>(edit, "LCallEdit")->text(), "DL2");
    // The editor is removed before the delete button is tried, so it no longer holds the QSO open.
    delete edit;
    // The next message box is answered with No: the deletion is asked for first, and both QSOs
    // remain.
    answers = {TMsgBox::No};
    control<QPushButton>(window, "DeleteBtn")->click();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LOGBOOK").toInt(), 2);
    answers = {TMsgBox::Yes};
    control<QPushButton>(window, "DeleteBtn")->click();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LOGBOOK WHERE L_QSONR = 2").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LOGBOOK").toInt(), 1);
    // The list is refreshed after the deletion and no longer shows the QSO.
    EXPECT_EQ(ListedCalls(window), QStringList({"DL1"}));
}

TEST_F(StatCellQSOs, EachWindowKeepsItsPositionInItsSection)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    AddCallQso(1, "DL1", "DL", 5);
    Cell("", 1, "DL", 0);
    StatCallsWindow()->close();
    // Closing only schedules the deletion. No event loop runs here, so the deferred deletes are
    // sent by hand before the window counts as gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(StatCallsWindow(), nullptr);
    EXPECT_FALSE(SettingsIni().ReadString("StatCall", "WindowPos").isEmpty());
    // The award window has not been opened yet, so its section must still be empty; a value here
    // would mean that the two share a section.
    EXPECT_TRUE(SettingsIni().ReadString("StatCellQSOs", "WindowPos").isEmpty());

    ShowCellQSOList({"SELECT L_CALL FROM LOGBOOK"}, "t");
    StatCellQSOWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(StatCellQSOWindow(), nullptr);
    EXPECT_FALSE(SettingsIni().ReadString("StatCellQSOs", "WindowPos").isEmpty());
}

// The award window's list: a ready statement of one cell, with the status names of the statistics database.
TEST_F(StatCellQSOs, AnAwardCellListsItsQueryWithStatusNames)
{
    // The status names live in the separate statistics database; the link makes their table
    // available to the statement of this connection.
    MainConnection().Jet().createLink(statFile, "INF_TNKREFT");
    AddCallQso(1, "CARD", "DL", 5, 1);
    AddCallQso(2, "WORKED", "DL", 5);
    AddCallQso(3, "OTHERBAND", "DL", 3, 1);
    // Shaped as the award engine writes a cell: the cell's QSOs with their status in a derived table,
    // the stored query QSO for the columns, the status names joined.
    const QStringList cell = {"SELECT Status_Name as Status, L_CALL, L_DATE , L_TIME, QSO.L_QSONR",
                              "FROM ([SELECT L_QSONR AS L1_QSONR, IIf(L_QSL_RECEIVED > 0, 1, 0) AS S_Status",
                              "  FROM LOGBOOK, PQTH WHERE PQTH.P_QTHID = LOGBOOK.L_QTHID AND P_DXCC = 'DL'",
                              "  AND LOGBOOK.L_BANDID In (5)]. AS q1 ",
                              " INNER JOIN QSO ON Q1.L1_QSONR = QSO.L_QSONR)",
                              " LEFT JOIN [select RKey,RValueshort as Status_name from ",
                              " INF_TNKREFT where INF_TNKREFT.RName=\"STATSTATUS\"].",
                              " AS I1 ON Q1.S_Status = I1.RKey",
                              "ORDER BY QSO.L_QSONR"};
    // Called through the seam, the way another module would reach the window.
    StatsSeam().ShowCellQSOList = ShowCellQSOList;
    StatsSeam().ShowCellQSOList(cell, "DXCC: DL, 20m, CW");
    TStatCellQSOForm *window = StatCellQSOWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "QSOs for : DXCC: DL, 20m, CW");
    EXPECT_TRUE(window->isVisible());
    QStringList rows;
    tnk::dataset::TDataSet &q = window->Query();
    for (q.First(); !q.Eof(); q.Next())
        rows << q.FieldByName("L_CALL").AsString() + u' ' + q.FieldByName("Status").AsString();
    // The statement yields 1 for a QSO with a card and 0 otherwise, which the joined table turns
    // into "C" and "W". These numbers differ from the status numbers of the quick windows.
    // OTHERBAND is on band 3 and falls out.
    EXPECT_EQ(rows, QStringList({"CARD C", "WORKED W"}));
    EXPECT_EQ(window->Grid()->ColumnAt(window->Grid()->PositionOfField("L_DATE")).DisplayFormat,
              "dd.mm.yyyy");
    // The award list only shows.
    EXPECT_FALSE(control<QPushButton>(window, "DeleteBtn")->isEnabled());

    // A failing or writing statement leaves the list as it was.
    ShowCellQSOList({"SELECT nonsense FROM nowhere"}, "broken");
    // A statement that changes data is not carried out: the window keeps its two rows and the log
    // its three QSOs.
    ShowCellQSOList({"DELETE FROM LOGBOOK"}, "broken");
    EXPECT_EQ(StatCellQSOWindow(), window);
    EXPECT_EQ(window->Query().RecordCount(), 2);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LOGBOOK").toInt(), 3);
}

TEST_F(StatCellQSOs, RegistrationFillsBothSeamMembers)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    AddCallQso(1, "DL1", "DL", 5);
    // Other tests call the window functions directly or set a seam member themselves. Here the
    // registration has to supply both members before the seam is used.
    RegisterStatsServices();
    StatsSeam().ShowStatCellQSOs("", List(1), "DL", 0, "t", "", "");
    EXPECT_EQ(ListedCalls(StatCallsWindow()), QStringList({"DL1"}));
    StatsSeam().ShowCellQSOList({"SELECT L_CALL FROM LOGBOOK"}, "t");
    ASSERT_NE(StatCellQSOWindow(), nullptr);
    EXPECT_EQ(StatCellQSOWindow()->Query().RecordCount(), 1);
}

} // namespace
