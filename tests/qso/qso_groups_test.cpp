/*
 * Tests the service that sorts QSOs into groups. Named groups are rows of QSOGRP under their group
 * id, while the temporary selection and the QSL print selection have the tables GRPTemp and
 * QSLTemp. A change to a named group is sent to each registered listener, and a recording sender
 * collects those messages in place of real windows. The last test runs a second service on another
 * log to show that a service touches only the module its function returns.
 */
#include "qso_fixture.h"

#include "core/base/program_values.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "qso/qso_groups.h"

#include <QDate>

#include <memory>

using tnk::dataset::TBookmark;
using tnk::dataset::TDataSet;

namespace {

// The fixture registers one listener, window, so one change to a named group gives one entry in
// sent. Tests clear sent just before the step whose messages they check.
class QsoGroups : public QsoTest {
protected:
    void SetUp() override
    {
        QsoTest::SetUp();
        QSOGroupMessageSender() = [this](QObject *listener, qint32 id) { sent.emplace_back(listener, id); };
        // The names are out of alphabetical order on purpose: sorted by name the ids run 1, 3, 2,
        // which tells sorting by name from sorting by id.
        Exec("INSERT INTO GRPNAME (GRPID, NAME) VALUES (1, \"Alpha\")");
        Exec("INSERT INTO GRPNAME (GRPID, NAME) VALUES (2, \"Zulu\")");
        Exec("INSERT INTO GRPNAME (GRPID, NAME) VALUES (3, \"Mitte\")");
        groups().AddListener(&window);
    }

    TQSOGROUP &groups() { return QSOGroups(); }
    int Count(const QString &table, const QString &where = "1 = 1")
    {
        return Int(QString("SELECT count(*) FROM %1 WHERE %2").arg(table, where));
    }
    // Drops the listener and keeps the group ids in sending order, for tests where window is the
    // only receiver.
    std::vector<qint32> SentIds() const
    {
        std::vector<qint32> ids;
        for (const auto &s : sent)
            ids.push_back(s.second);
        return ids;
    }

    QObject window;
    std::vector<std::pair<QObject *, qint32>> sent;
};

TEST_F(QsoGroups, TempSelectionBecomesTheOneQSO)
{
    groups().ImportTempSelection({"5", "6"});
    ASSERT_EQ(Count("GRPTemp"), 2);
    groups().SetTempSelectionToQSO(1234);
    EXPECT_EQ(Count("GRPTemp"), 1);
    EXPECT_EQ(Int("SELECT GQSONR FROM GRPTemp"), 1234);
    EXPECT_FALSE(QFile::exists(home->file("grptmp.txt")));
    EXPECT_TRUE(sent.empty());

    // A list with a number twice goes in as a whole or not at all.
    groups().ImportTempSelection({"7", "8", "7"});
    // The count is still 1, the row from before. Keeping 7 and 8 would give 2, and emptying the
    // table first would give 0.
    EXPECT_EQ(Count("GRPTemp"), 1);
    groups().ImportTempSelection({"7", "x"});
    EXPECT_EQ(Count("GRPTemp"), 1);
}

TEST_F(QsoGroups, FiveHundredBookmarksSendOneMessage)
{
    Exec("CREATE TABLE PICK (NR INTEGER NOT NULL, CONSTRAINT PICK_PK PRIMARY KEY (NR))");
    // One transaction around the 600 inserts spares a commit for every row.
    MainConnection().Jet().beginTransaction();
    for (int nr = 1; nr <= 600; ++nr)
        MainConnection().Execute("INSERT INTO PICK VALUES (:n)", {{"n", nr}});
    MainConnection().Jet().commit();
    TDataSet pick;
    pick.SetConnection(&MainConnection().Jet());
    pick.SetTableName("PICK");
    pick.SetIndexFieldNames("NR");
    pick.Open();
    std::vector<TBookmark> marks;
    // Only 500 of the 600 rows get a bookmark, so adding the bookmarks can be told from adding the
    // whole table.
    for (int nr = 1; nr <= 500; ++nr) {
        ASSERT_TRUE(pick.Locate("NR", {nr}));
        marks.push_back(pick.GetBookmark());
    }

    groups().AddBookmarksToGroup(2, marks, "NR", pick);
    EXPECT_EQ(Count("QSOGRP", "QGRPID = 2"), 500);
    EXPECT_EQ(sent, (std::vector<std::pair<QObject *, qint32>>{{&window, 2}}));

    sent.clear();
    // While notices are suspended the rows are written but the message is held back. Lifting the
    // suspension sends it once for group 3, not once per QSO.
    groups().SetNotifySuspended(true);
    groups().AddBookmarksToGroup(3, marks, "NR", pick);
    EXPECT_EQ(Count("QSOGRP", "QGRPID = 3"), 500);
    EXPECT_TRUE(sent.empty());
    groups().SetNotifySuspended(false);
    EXPECT_EQ(SentIds(), std::vector<qint32>{3});

    sent.clear();
    groups().AddBookmarksToGroup(42, marks, "NR", pick); // no name row: nothing
    EXPECT_EQ(Count("QSOGRP", "QGRPID = 42"), 0);
    EXPECT_TRUE(sent.empty());

    // The marks start at index 0 and NR at 1, so marks[4] is QSO 5 and marks[9] is QSO 10, and
    // their sum is 15.
    groups().SelectBookmarksToTemp({marks[4], marks[9]}, pick, "NR");
    EXPECT_EQ(Int("SELECT sum(GQSONR) FROM GRPTemp"), 15);
    // Selecting all takes the 100 rows without a bookmark too and leaves the dataset at its end.
    groups().SelectAllToTemp(pick, "NR");
    EXPECT_EQ(Count("GRPTemp"), 600);
    EXPECT_TRUE(pick.Eof());
}

TEST_F(QsoGroups, ListenersTakeThirtyTwoSlotsOnce)
{
    std::vector<std::unique_ptr<QObject>> windows;
    groups().AddListener(&window); // registered already
    // The window holds slot 1 and registering it again takes no second one. The 32 new objects
    // then ask for slots 2 to 33: windows[30] gets slot 32, the last, and windows[31] gets none.
    for (int i = 0; i < 32; ++i) {
        windows.push_back(std::make_unique<QObject>());
        groups().AddListener(windows.back().get());
    }
    EXPECT_EQ(groups().ListenerIndex(windows[30].get()), 32);
    EXPECT_EQ(groups().ListenerIndex(windows[31].get()), -1);
    // Looking up null gives the first free slot, counted from 1, or -1 when the list is full.
    EXPECT_EQ(groups().ListenerIndex(nullptr), -1);
    groups().NotifyGroupChanged(1);
    EXPECT_EQ(sent.size(), 32u);

    // A window destroyed without leaving frees its slot and hears nothing.
    windows[3].reset();
    // windows[3] sat in slot 3 + 2 = 5, so that slot is now free and 31 listeners remain.
    EXPECT_EQ(groups().ListenerIndex(nullptr), 5);
    sent.clear();
    groups().NotifyGroupChanged(1);
    EXPECT_EQ(sent.size(), 31u);
    groups().RemoveListener(&window);
    // Slots 1 and 5 are both free now, and the lookup returns the lower.
    EXPECT_EQ(groups().ListenerIndex(nullptr), 1);
}

TEST_F(QsoGroups, ClearingANamedGroupNotifiesAndCountsTheFixedSetsDoNeither)
{
    AddQSO(10);
    groups().AddQSO(10, 1);
    groups().AddQSO(10, GroupIdTempSelection);
    groups().AddQSO(10, GroupIdQSLPrint);
    sent.clear();
    // The counter is compared with its value at this point, so the test does not depend on where
    // it started.
    const qint32 compact = DBForm().CompactCounter;

    groups().ClearGroup(GroupIdTempSelection);
    groups().ClearGroup(GroupIdQSLPrint);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(DBForm().CompactCounter, compact);
    EXPECT_EQ(Count("GRPTemp") + Count("QSLTemp"), 0);

    groups().ClearGroup(1);
    EXPECT_EQ(SentIds(), std::vector<qint32>{1});
    EXPECT_EQ(DBForm().CompactCounter, compact + 1);
    EXPECT_EQ(Count("QSOGRP"), 0);
}

TEST_F(QsoGroups, AddingGoesToTheTableOfItsSetAndAKnownQSOIsSilent)
{
    groups().AddQSO(11, GroupIdQSLPrint);
    groups().AddQSO(12, GroupIdTempSelection);
    EXPECT_EQ(Int("SELECT GQSONR FROM QSLTemp"), 11);
    EXPECT_EQ(Int("SELECT GQSONR FROM GRPTemp"), 12);
    EXPECT_EQ(groups().CountQSOs(GroupIdTempSelection), 1);

    groups().AddQSO(12, 1);
    EXPECT_EQ(SentIds(), std::vector<qint32>{1});
    // QSO 12 is in group 1 already: no second row and no second message.
    groups().AddQSO(12, 1);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(groups().CountQSOs(1), 1);
    // QSO number 0 and group id 0 are both ignored, so the one row from above stays alone.
    groups().AddQSO(0, 1);
    groups().AddQSO(13, 0);
    EXPECT_EQ(Count("QSOGRP"), 1);

    groups().AddQSO(13, 1);
    groups().AddQSO(14, 3);
    // QSO 12 is still in the temporary selection from above. It is cleared first so that only 13
    // is selected and 12 stays in group 1.
    groups().ClearTempSelection();
    groups().ImportTempSelection({"13"});
    groups().RemoveSelectionFromGroup(1);
    EXPECT_EQ(groups().CountQSOs(1), 1);
    sent.clear();
    groups().RemoveQSOFromGroup(12, 1);
    EXPECT_EQ(groups().CountQSOs(1), 0);
    EXPECT_EQ(SentIds(), std::vector<qint32>{1});
    EXPECT_EQ(groups().CountQSOs(3), 1);
}

TEST_F(QsoGroups, ListGroupsPutsTheQSLPrintSelectionWhereItsRowSorts)
{
    // The stale entry shows that the list is replaced, not appended to.
    TGroupList list{{"stale", 9}};
    groups().ListGroups(&list, false);
    EXPECT_EQ(list, (TGroupList{{"Alpha", 1}, {"Mitte", 3}, {"Zulu", 2}}));
    groups().ListGroups(&list, true);
    EXPECT_EQ(list, (TGroupList{{"Alpha", 1},
                                {"Mitte", 3},
                                {"QSO's selected to Print QSL Cards", GroupIdQSLPrint},
                                {"Zulu", 2}}));
    EXPECT_EQ(groups().GetGroupName(3), "Mitte");
    EXPECT_EQ(groups().GetGroupName(77), "");
}

TEST_F(QsoGroups, MarkQSLSentStoresAnActionWithAQuote)
{
    for (int nr : {20, 21, 22})
        AddQSO(nr);
    groups().AddQSO(20, 2);
    groups().AddQSO(21, 2);
    groups().MarkQSLSent(2, "A\"B");
    // The quote has to arrive in the table as part of the action, though it could end a quoted SQL
    // string.
    EXPECT_EQ(Count("LOGBOOK", "L_QSL_SEND = 1 AND L_QSL_ACTION = 'A\"B'"), 2);
    EXPECT_EQ(Count("LOGBOOK", "L_QSONR = 22 AND L_QSL_SEND = 1"), 0);
    // The date comes back as a Jet day number, so it is converted before it is compared with
    // today.
    const double sentDate = Scalar("SELECT L_QSL_Send_Date FROM LOGBOOK WHERE L_QSONR = 20").toDouble();
    EXPECT_EQ(tnk::jet::jetDateToDate(sentDate), QDate::currentDate());

    // With the id of the temporary selection the QSO numbers come from GRPTemp instead of QSOGRP.
    groups().SetTempSelectionToQSO(22);
    groups().MarkQSLSent(GroupIdTempSelection, "Buro");
    EXPECT_EQ(Text("SELECT L_QSL_ACTION FROM LOGBOOK WHERE L_QSONR = 22"), "Buro");
}

TEST_F(QsoGroups, AServiceWorksOnTheLogOfItsOwnModuleAndRefusesWithoutOne)
{
    const QString file = home->file("OTHER.MDB");
    tnk::test::CreateLogFile(file);
    TdbformP other(LogDBState(), ProgramValues());
    other.MTNKDB->SetDatabase(file);
    other.MTNKDB->Open();
    other.MTNKDB->Execute("CREATE TABLE GRPTemp (GQSONR INTEGER NOT NULL PRIMARY KEY)");
    other.MTNKDB->Execute("INSERT INTO GRPNAME (GRPID, NAME) VALUES (5, \"Other\")");
    // The lambda holds a reference to other, which is declared first and so outlives the service.
    TQSOGROUP service([&other]() -> TdbformP & { return other; });
    const qint32 compact = DBForm().CompactCounter;

    service.ImportTempSelection({"41", "42"});
    service.AddQSO(41, 5);
    EXPECT_EQ(service.GetGroupName(5), "Other");
    EXPECT_EQ(service.CountQSOs(GroupIdTempSelection), 2);
    EXPECT_EQ(Count("GRPTemp") + Count("QSOGRP"), 0);
    service.ClearGroup(5);
    EXPECT_EQ(other.MTNKDB->Jet().scalar("SELECT count(*) FROM QSOGRP").toInt(), 0);
    // The new module counts its own cleared group, while the fixture's counter stays as it was.
    EXPECT_EQ(other.CompactCounter, 1);
    EXPECT_EQ(DBForm().CompactCounter, compact);

    // With an empty function there is no module to ask: changes do nothing, counts are 0, names
    // are empty and no listener hears anything.
    TQSOGROUP none({});
    none.AddListener(&window);
    none.AddQSO(41, 1);
    none.ImportTempSelection({"43"});
    EXPECT_EQ(none.CountQSOs(GroupIdTempSelection), 0);
    EXPECT_EQ(none.GetGroupName(1), "");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Count("GRPTemp") + Count("QSOGRP"), 0);
}

} // namespace
