/*
 * Drives the record counters and the connect and close steps of the data module against a fixture
 * log. The tests write rows by plain SQL, past the counters, then call ResetCounters or
 * ClearCounters and compare the next ids with hand-worked numbers. Peeking leaves a number in
 * place, while the Next calls for QSOs and bands move on even if no row is stored. The later tests
 * reconnect or close the log and follow the current ids and the compact counter between memory,
 * the Version table and the settings.
 */
#include "core/base/exceptions.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/db/lookup_domain.h"
#include "core/db/stat_schema.h"
#include "core/fixtures/log_db_fixture.h"
#include "platform/jet/connection.h"

#include <sqlite3.h>

#include <functional>
#include <utility>
#include <vector>

using namespace tnk::test;

namespace {

// Gives each test an open fixture log and two writers that bypass the data module's own numbering.
class RecordIdsTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
    }
    TdbformP &db() { return DBForm(); }
    // Replaces the whole BANDS table by the ids from..to, both ends included, leaving out skip.
    // The default -1 lies below the ids used here, so it leaves nothing out; fillBands(1, 255, 17)
    // stores 254 rows. The single arg(id) fills every %1.
    void fillBands(int from, int to, int skip = -1)
    {
        Exec(QStringLiteral("DELETE FROM BANDS"));
        for (int id = from; id <= to; ++id)
            if (id != skip)
                Exec(QStringLiteral("INSERT INTO BANDS (BANDID, [BAND], LOW_FREQ, HIGH_FREQ) VALUES (%1, "
                                    "\"b%1\", %1, %1)")
                         .arg(id));
    }
    // Stores a QSO with the given QSO and sequence numbers. The insert goes straight to the table,
    // so the tests call ResetCounters before they expect the counters to follow it.
    void addQso(int nr, int seq)
    {
        Exec(QStringLiteral(
                 "INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_CONDID, L_BANDID, L_MODEID, L_QSOSeqNR) "
                 "VALUES (1, %1, 0, 1, 1, %2)")
                 .arg(nr)
                 .arg(seq));
    }
};

TEST_F(RecordIdsTest, EmptyLogStartsAtOne)
{
    EXPECT_EQ(db().QSORowCount, 0);
    EXPECT_EQ(db().PeekQSOSeqNr(), 1);
    EXPECT_EQ(db().PeekQSOSeqNr(), 1); // peeking keeps it
    EXPECT_EQ(db().NextQSONr(), 1);
    // No row was stored since the last call, so the 2 comes from the remembered counter and not
    // from the table.
    EXPECT_EQ(db().NextQSONr(), 2);
    EXPECT_EQ(db().NextCallID(), 1);
    EXPECT_EQ(db().NextQTHID(), 1);
    EXPECT_EQ(db().NextAddrID(), 1); // the seed address 0 is there
    EXPECT_EQ(db().NextQSOSeqNr(), 1);
    // The value set counts as the last one used, so the next sequence number is 41 + 1 = 42.
    db().SetQSOSeqNr(41);
    EXPECT_EQ(db().PeekQSOSeqNr(), 42);
}

TEST_F(RecordIdsTest, CountersFollowTheRowsAfterAReset)
{
    addQso(7, 3);
    addQso(12, 9);
    Exec(QStringLiteral("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (30, \"DL1AA\")"));
    db().ResetCounters();
    EXPECT_EQ(db().QSORowCount, 2);
    EXPECT_EQ(db().CallBookRowCount, 1);
    // The ids continue from the highest one stored and not from the number of rows: 12 + 1 = 13
    // with two rows. In the same way sequence 9 leads to 10 and call id 30 to 31.
    EXPECT_EQ(db().NextQSONr(), 13);
    EXPECT_EQ(db().PeekQSOSeqNr(), 10);
    EXPECT_EQ(db().NextCallID(), 31);
    // Own station, condition and event read their maximum every time.
    EXPECT_EQ(db().NextMyQTHID(), 2);
    EXPECT_EQ(db().NextWCondID(), 1);
    Exec(QStringLiteral("INSERT INTO Events (MY_EVENTID, MY_EVENT) VALUES (5, \"Contest\")"));
    // There is no reset between the insert and this call, yet the new event 5 already counts: 5 +
    // 1 = 6.
    EXPECT_EQ(db().NextEventID(), 6);
}

TEST_F(RecordIdsTest, TheSequenceNumberFollowsItsOwnMaximumAndNeverStartsBelowOne)
{
    struct Case {
        const char *name;
        // The sequence is text because it is pasted into the SQL as it stands, which lets a case
        // write NULL as well as a number.
        std::vector<std::pair<int, const char *>> rows; // QSO number, sequence number
        int nextQso, peekSeq, count;
    };
    // The two maxima are taken apart from each other. In the first case QSO 8 gives 9, while the
    // sequence 20 of QSO 3 gives 21. A highest sequence of -4 would lead to -3, but the result is
    // held at 1, the same as when every sequence is NULL.
    const Case cases[] = {
        {"highest sequence on a lower QSO", {{3, "20"}, {8, "2"}}, 9, 21, 2},
        {"negative sequence", {{5, "-4"}}, 6, 1, 1},
        {"no sequence at all", {{5, "NULL"}, {6, "NULL"}}, 7, 1, 2},
        {"sequence on some rows", {{2, "NULL"}, {4, "6"}}, 5, 7, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must see its own rows only, otherwise the maxima of the case before would
        // carry over.
        Exec(QStringLiteral("DELETE FROM LOGBOOK"));
        for (const auto &[nr, seq] : c.rows)
            Exec(QStringLiteral("INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_CONDID, L_BANDID, L_MODEID, "
                                "L_QSOSeqNR) VALUES (1, %1, 0, 1, 1, %2)")
                     .arg(nr)
                     .arg(QLatin1String(seq)));
        db().ResetCounters();
        EXPECT_EQ(db().QSORowCount, c.count);
        EXPECT_EQ(db().PeekQSOSeqNr(), c.peekSeq);
        EXPECT_EQ(db().NextQSONr(), c.nextQso);
    }
}

TEST_F(RecordIdsTest, ASecondResetReadsWhatChangedSinceTheFirst)
{
    // A reset right after another may answer from the first one's pass only while the log is the same.
    tnk::jet::Connection &jet = MainConnection().Jet();
    // Fetched while the log is open, because one case closes the connection and needs the name to
    // open it again.
    const QString file = jet.fileName();
    // Writes a QSO through a second connection to the same file, which ends with the lambda. The
    // main connection made no change itself, so a check that looks only at its own writes would
    // miss this row.
    const auto otherConnectionAdds = [&file](int nr, int seq) {
        tnk::jet::Connection other;
        other.open(file);
        other.executeNative(QStringLiteral("INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_CONDID, L_BANDID, "
                                           "L_MODEID, L_QSOSeqNR) VALUES (1, %1, 0, 1, 1, %2)")
                                .arg(nr)
                                .arg(seq));
    };
    // The change runs between two resets; the three numbers are what the second reset must lead
    // to.
    struct Case {
        const char *name;
        std::function<void()> change;
        int count, nextQso, peekSeq;
    };
    // All cases start from the QSOs 7/3 and 12/9 (number/sequence), which give count 2, next QSO
    // 13 and next sequence 10. Taking a number stores no row, so the reset goes back to 13. Adding
    // 20/30 gives 3, 21 and 31; deleting QSO 12 leaves 7/3 and so 1, 8 and 4.
    const Case cases[] = {
        {"nothing, a number taken meanwhile", [this] { db().NextQSONr(); }, 2, 13, 10},
        {"a row of this connection", [this] { addQso(20, 30); }, 3, 21, 31},
        {"a row of another connection", [&] { otherConnectionAdds(40, 50); }, 3, 41, 51},
        {"a row taken back", [this] { Exec(QStringLiteral("DELETE FROM LOGBOOK WHERE L_QSONR = 12")); }, 1, 8,
         4},
        {"a row added while the log was closed, read last on a fresh connection",
         [&] {
             // Both this inner reset and the one after the change run on a connection that was
             // only just opened. Whatever is counted per connection may look the same for both,
             // although the file gained the row 60/70 in between.
             jet.close();
             jet.open(file);
             db().ResetCounters();
             jet.close();
             otherConnectionAdds(60, 70);
             jet.open(file);
         },
         3, 61, 71},
        {"a row added and taken back in a transaction, counted inside it",
         [&] {
             // The inner reset counts the uncommitted row and gets 3. The rollback then removes it
             // without any DELETE, and the next reset has to come back to 2 and not repeat the 3.
             jet.beginTransaction();
             addQso(20, 30);
             db().ResetCounters();
             EXPECT_EQ(db().QSORowCount, 3);
             jet.rollback();
         },
         2, 13, 10},
        {"a new table in place of the log's, by this connection",
         [&jet] {
             // Runs on the raw SQLite handle, past the Jet layer. The legacy setting keeps views
             // and triggers that name LOGBOOK from being rewritten to LOGBOOK_OLD by the rename.
             // WHERE 0 copies the columns but no rows, so the count is 0 and both numbers start at
             // 1.
             EXPECT_EQ(sqlite3_exec(jet.handle(),
                                    "PRAGMA legacy_alter_table = ON; "
                                    "ALTER TABLE LOGBOOK RENAME TO LOGBOOK_OLD; "
                                    "CREATE TABLE LOGBOOK AS SELECT * FROM LOGBOOK_OLD WHERE 0; "
                                    "PRAGMA legacy_alter_table = OFF",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK)
                 << sqlite3_errmsg(jet.handle());
         },
         0, 1, 1},
    };
    for (const Case &c : cases) { // the last case leaves another table in place of the log's
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM LOGBOOK"));
        addQso(7, 3);
        addQso(12, 9);
        // This is the first of the two resets, whose result the second one may reuse only if the
        // log stayed the same.
        db().ResetCounters();
        // Stops the test if the starting point is wrong, since the expected numbers of the case
        // would then mean nothing.
        ASSERT_EQ(db().QSORowCount, 2);
        c.change();
        db().ResetCounters();
        EXPECT_EQ(db().QSORowCount, c.count);
        EXPECT_EQ(db().PeekQSOSeqNr(), c.peekSeq);
        EXPECT_EQ(db().NextQSONr(), c.nextQso);
    }
}

TEST_F(RecordIdsTest, BandIdsCountUpThenUseTheGaps)
{
    EXPECT_EQ(db().LastBandID(), 33); // the seeded bands
    EXPECT_EQ(db().NextBandID(), 34);
    // Band 34 was handed out but not stored, so the 35 shows that the counter remembers what it
    // gave.
    EXPECT_EQ(db().NextBandID(), 35);

    // With 255 stored there is no room above the highest id, which leaves the gap at 40 as the
    // only answer.
    fillBands(0, 255, 40); // row 0 "Invalid" as the upgrade adds it
    // The counter still stands at 35 from the calls above. Clearing it makes the next call look at
    // the table again.
    db().ClearCounters();
    EXPECT_EQ(db().NextBandID(), 40);
    Exec(QStringLiteral(
        "INSERT INTO BANDS (BANDID, [BAND], LOW_FREQ, HIGH_FREQ) VALUES (40, \"b40\", 40, 40)"));
    // Uses try and FAIL instead of EXPECT_THROW because the text of the exception is checked too.
    try {
        db().NextBandID();
        FAIL() << "no id left";
    } catch (const TNKException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Zu viele Band-Namen, es sind maximal 255 erlaubt"));
    }
}

TEST_F(RecordIdsTest, AfterAGapTheNextFreeIdFollowsNeverOneInUse)
{
    // The table runs up to 255 with gaps at 17 and 19 only. After 17 the next id must be 19:
    // simply adding one would give 18, which is in use.
    fillBands(1, 255, 17);
    Exec(QStringLiteral("DELETE FROM BANDS WHERE BANDID = 19"));
    db().ClearCounters();
    EXPECT_EQ(db().NextBandID(), 17);
    EXPECT_EQ(db().NextBandID(), 19);
}

TEST_F(RecordIdsTest, ModeIdsStopAt126)
{
    Exec(QStringLiteral("DELETE FROM MODES"));
    // Ids 1 to 125 are taken, which leaves 126 as the last one allowed.
    for (int id = 1; id <= 125; ++id)
        Exec(QStringLiteral("INSERT INTO MODES (MODEID, MODE) VALUES (%1, \"m%1\")").arg(id));
    db().ClearCounters();
    EXPECT_EQ(db().NextModeID(), 126);
    EXPECT_EQ(db().NextModeID(), 126); // not taken yet: handed out again, never 127
    Exec(QStringLiteral("INSERT INTO MODES (MODEID, MODE) VALUES (126, \"m126\")"));
    // Once 126 is stored no id is left, and the call throws instead of going on to 127.
    EXPECT_THROW(db().NextModeID(), TNKException);
}

TEST_F(RecordIdsTest, FreeRepIdFindsTheFirstGapBelow1000)
{
    // The ids 1, 2 and 4 leave 3 as the first gap, and the row at 1000 has no influence on it. A
    // table without rows, such as REPMNAME here, starts at 1.
    for (int id : {1, 2, 4, 1000})
        Exec(QStringLiteral("INSERT INTO REPBNAME (REPID, NAME) VALUES (%1, \"g\")").arg(id));
    EXPECT_EQ(db().FreeRepID(QStringLiteral("REPBNAME")), 3);
    EXPECT_EQ(db().FreeRepID(QStringLiteral("REPMNAME")), 1);

    for (int id = 1; id <= 255; ++id)
        Exec(QStringLiteral("INSERT INTO REPMNAME (REPID, NAME) VALUES (%1, \"g\")").arg(id));
    try {
        db().FreeRepID(QStringLiteral("REPMNAME"));
        FAIL() << "no id left";
    } catch (const TNKException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Zu viele Namen, es sind maximal 255 erlaubt"));
    }
    // The argument is taken as a table name; text with more than a name in it ends in an
    // exception.
    EXPECT_THROW(db().FreeRepID(QStringLiteral("REPBNAME; DROP TABLE LOGBOOK")), TNKException);
}

TEST_F(RecordIdsTest, VersionRowsAreReadAtConnectAndWrittenAtClose)
{
    // The fixture's connect created both rows: DBIDS from the settings (none: 0,0,0).
    EXPECT_EQ(Scalar(QStringLiteral("select Info from Version where ID = 'DBIDS'")).toString(),
              QStringLiteral("0,0,0"));
    EXPECT_EQ(Scalar(QStringLiteral("select Info from Version where ID = 'COMPRESSCNT'")).toString(),
              QStringLiteral("0"));

    // DBIDS holds own station, working condition and event in this order. With only two parts
    // given, the event is read as 0.
    Exec(QStringLiteral("Update Version set Info = '5,2' where ID = 'DBIDS'"));
    db().Connect(SettingsIni());
    EXPECT_EQ(LogDBState().CurrentMyQTHID, 5);
    EXPECT_EQ(LogDBState().CurrentMyWCondID, 2);
    EXPECT_EQ(LogDBState().CurrentMyEventID, 0);

    // Both values change in memory only; CloseLogDB writes them to the Version rows.
    LogDBState().CurrentMyEventID = 9;
    db().CompactCounter = 4;
    db().CloseLogDB();
    EXPECT_FALSE(db().MTNKDB->Connected());
    // Opens the connection directly instead of through Connect, so the rows are seen as the close
    // left them.
    db().MTNKDB->Open();
    EXPECT_EQ(Scalar(QStringLiteral("select Info from Version where ID = 'DBIDS'")).toString(),
              QStringLiteral("5,2,9"));
    EXPECT_EQ(Scalar(QStringLiteral("select Info from Version where ID = 'COMPRESSCNT'")).toInt(), 4);
}

TEST_F(RecordIdsTest, MissingDbidsRowComesFromTheSettings)
{
    // Without this row Connect takes the three ids from the settings and stores them as a new row.
    // The key My_Condition_ID supplies the own station id, here 7.
    Exec(QStringLiteral("DELETE FROM Version WHERE ID = 'DBIDS'"));
    SettingsIni().WriteInteger(QStringLiteral("COMMON"), QStringLiteral("My_Condition_ID"), 7);
    SettingsIni().WriteInteger(QStringLiteral("COMMON"), QStringLiteral("My_working Condition_ID"), 3);
    SettingsIni().WriteInteger(QStringLiteral("COMMON"), QStringLiteral("My_Event_ID"), 4);
    db().Connect(SettingsIni());
    EXPECT_EQ(LogDBState().CurrentMyQTHID, 7);
    EXPECT_EQ(Scalar(QStringLiteral("select Info from Version where ID = 'DBIDS'")).toString(),
              QStringLiteral("7,3,4"));
}

TEST_F(RecordIdsTest, CompactReminderAbove25)
{
    int wizardRuns = 0;
    // Starts as true, so only a wizard run that finds the log disconnected can turn it to false.
    bool connectedDuringWizard = true;
    CompactWizardHook() = [&](TdbformP &module) {
        ++wizardRuns;
        connectedDuringWizard = module.MTNKDB->Connected();
    };
    // 25 is the last value that passes without a question; 26 is the first that asks.
    Exec(QStringLiteral("Update Version set Info = '25' where ID = 'COMPRESSCNT'"));
    db().Connect(SettingsIni());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(db().CompactCounter, 25);

    Exec(QStringLiteral("Update Version set Info = '26' where ID = 'COMPRESSCNT'"));
    // Queues the operator's reply, which has to be in place before Connect shows the box. After No
    // the wizard does not run and the counter stays at 26.
    answers = {TMsgBox::No};
    db().Connect(SettingsIni());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().buttons, TMsgBox::Yes | TMsgBox::No);
    EXPECT_TRUE(boxes.back().text.startsWith(
        QStringLiteral("Sie sollten daran denken, die Datenbank von Zeit zu Zeit zu komprimieren")));
    EXPECT_EQ(wizardRuns, 0);
    EXPECT_EQ(db().CompactCounter, 26);

    // The stored counter is still 26, so this connect asks again. After Yes the wizard runs with
    // the log closed, then the log is open again and the counter is back at 0.
    answers = {TMsgBox::Yes};
    db().Connect(SettingsIni());
    EXPECT_EQ(wizardRuns, 1);
    EXPECT_FALSE(connectedDuringWizard);
    EXPECT_TRUE(db().MTNKDB->Connected());
    EXPECT_EQ(db().CompactCounter, 0);
}

TEST_F(RecordIdsTest, CurrentOwnStationFallsBackToTheFirst)
{
    Exec(QStringLiteral("UPDATE MYQTH SET MY_LATITUDE = 48.5, MY_LONGITUDE = 9.25, MY_QTHLOCATOR = 'JN48QM', "
                        "My_DefaultCondID = 0, My_DefaultEventID = 0"));
    // No station has the id 99, so loading falls back to station 1 and writes that id to the
    // settings as well.
    LogDBState().CurrentMyQTHID = 99; // no longer there
    LogDBState().CurrentMyWCondID = 0;
    LogDBState().CurrentMyEventID = 3;
    ASSERT_TRUE(db().LoadCurrentMyQTH(SettingsIni()));
    EXPECT_EQ(LogDBState().CurrentMyQTHID, 1);
    EXPECT_EQ(LogDBState().MyQTHLocator, QStringLiteral("JN48QM"));
    EXPECT_DOUBLE_EQ(LogDBState().MyLatitude, 48.5);
    EXPECT_DOUBLE_EQ(LogDBState().MyLongitude, 9.25);
    EXPECT_EQ(LogDBState().CurrentMyEventID, 3); // kept: it was set
    EXPECT_EQ(SettingsIni().ReadInteger(QStringLiteral("COMMON"), QStringLiteral("My_Condition_ID"), -1), 1);

    // With no station left there is nothing to fall back to, and the load reports false.
    Exec(QStringLiteral("DELETE FROM MYQTH"));
    EXPECT_FALSE(db().LoadCurrentMyQTH(SettingsIni()));
}

TEST_F(RecordIdsTest, StationAndEventLists)
{
    std::vector<std::pair<QString, qint32>> stations, events;
    ASSERT_TRUE(db().GetStationList(&stations));
    ASSERT_TRUE(db().GetEventList(&events));
    EXPECT_EQ(stations, (std::vector<std::pair<QString, qint32>>{{QStringLiteral("Home_QTH"), 1}}));
    EXPECT_EQ(events, (std::vector<std::pair<QString, qint32>>{{QStringLiteral("No Event"), 0}}));
    EXPECT_FALSE(db().GetStationList(nullptr));
}

TEST_F(RecordIdsTest, ConstantsComeFromTheStatisticsDatabase)
{
    CreateNewStatDatabase(statFile);
    // ReadConstants runs on the log, so the table from the statistics file has to be linked in
    // first.
    MainConnection().Jet().createLink(statFile, QStringLiteral("INF_TNKCONST"));
    QStringList values;
    db().ReadConstants(QStringLiteral("eQSLSTATUS"), values);
    EXPECT_EQ(values, (QStringList{QString(), QStringLiteral("Exported"), QStringLiteral("Uploaded"),
                                   QStringLiteral("Accepted"), QStringLiteral("Confirmed"),
                                   QStringLiteral("Rejected")}));
    db().ReadConstants(QStringLiteral("REPBAND"), values);
    // The list still held six values from the call before. Exactly 22 shows that it is replaced
    // and not appended to.
    EXPECT_EQ(values.size(), 22);
    EXPECT_EQ(values.first(), QStringLiteral("VHF;2m"));
    // The quotes must count as part of the name looked for. Pasted into the condition unescaped,
    // they would make it true for every row, and the list would not be empty.
    db().ReadConstants(QStringLiteral("\" OR 1=1 OR \""), values);
    EXPECT_TRUE(values.isEmpty());
}

} // namespace
