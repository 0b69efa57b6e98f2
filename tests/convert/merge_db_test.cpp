// Importing the QSOs of another log database: what the log lacks is added first, ids are mapped,
// the selection restricts the rows.
#include "convert_fixture.h"

#include "convert/merge_db.h"
#include "convert/table_converter.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "platform/jet/jet_types.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The tests import a second log file, built afresh for each test in SetUp or copied from a Jet
// file, into the fixture's log and read the result back with SQL. A merge runs in a fixed order: a
// TMergeDB gets the main connection and the log state, OpenSource checks the source and fills
// Selection, the test may narrow Selection, and Import copies the rows. Refusals show as a false
// return together with the text of a message box. Ids in Selection are the source's, while ids
// read back from the log are its own, so rows are mostly compared by name.
class MergeDB : public ConvertTest {
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        // The apostrophe makes this a path that would end a single-quoted SQL literal early if it
        // were pasted into statement text.
        sourceFile = home->file("Bob's log.mdb");
        tnk::test::CreateLogFile(sourceFile);
        tnk::jet::Connection source;
        source.open(sourceFile);
        // The range 9000 to 9100 encloses the 9050 that qso() writes for band 99, so that QSO lies
        // inside its band.
        source.execute(
            "INSERT INTO Bands (BandID, [Band], Low_Freq, High_Freq) VALUES (99, 'Test9m', 9000, 9100)");
        source.execute("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_QTH) VALUES (5, 'HOME_QTH', "
                       "'DL9X', 'Here')");
        source.execute("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_QTH) VALUES (6, 'Portable', "
                       "'DL9X/P', 'Hill')");
        source.execute("INSERT INTO WCONDS (MY_WCONDID, MY_Conditions, MY_POWER) VALUES (3, 'QRP', 5)");
        source.execute("INSERT INTO Events (MY_EVENTID, MY_EVENT) VALUES (4, 'Fieldday')");
        // The 20m and CW rows come with the new file, so their ids are looked up by name; next()
        // has to step onto the row before value() can read it.
        tnk::jet::Query b = source.query("SELECT BandID FROM Bands WHERE [Band] = '20m'");
        b.next();
        sourceBand20 = b.value(0).toInt();
        tnk::jet::Query m = source.query("SELECT ModeID FROM Modes WHERE Mode = 'CW'");
        m.next();
        const int cw = m.value(0).toInt();
        // One number serves as call-book id, QTH id, QSO number and both links in the log row, so
        // L_CALLID meets C_CALLID and L_QTHID meets P_QTHID.
        const auto qso = [&](int nr, const QString &call, int band, int qth, int cond, int event,
                             const QDate &date) {
            source.execute(
                "INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME, C_SP1) VALUES (:id, :call, 'Name', "
                "'special-twelve')",
                {{"id", nr}, {"call", call}});
            source.execute(
                "INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTH, P_QTHLOCATOR) VALUES (:id, :id, 'Town', 'JO31')",
                {{"id", nr}});
            // The time is a fraction of a day, so 0.5 is noon. The note holds a line break to show
            // that the text is not cut at its first line.
            source.execute(
                "INSERT INTO LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_QTHID, L_CONDID, L_DATE, L_TIME, "
                "L_BANDID, L_MODEID, L_QRG, L_RSTS, L_MyQTHID, L_MyCondID, L_MyEventID, L_NOTE) VALUES "
                "(:id, :call, :id, :id, 0, :date, :time, :band, :mode, :qrg, '599', :qth, :cond, :event, "
                ":note)",
                {{"id", nr},
                 {"call", call},
                 {"date", tnk::jet::toJetDate(date)},
                 {"time", 0.5},
                 {"band", band},
                 {"qrg", band == 99 ? 9050 : 14010},
                 {"mode", cw},
                 {"qth", qth},
                 {"cond", cond},
                 {"event", event},
                 {"note", "one\r\ntwo"}});
        };
        // Only DL2B uses the added band, the Portable QTH, the condition and the event. Dates and
        // bands are spread so that each filter drops a different QSO: a start on 2 March loses
        // DL1A, 20m alone loses DL2B.
        qso(1, "DL1A", sourceBand20, 5, 0, 0, QDate(2024, 3, 1));
        qso(2, "DL2B", 99, 6, 3, 4, QDate(2024, 3, 2));
        qso(3, "DL3C", sourceBand20, 5, 0, 0, QDate(2024, 3, 3));
    }

    // Counts every row of the receiving log, so it equals the number imported only while LOGBOOK
    // was empty before the merge.
    int Imported() { return Int("SELECT Count(*) FROM LOGBOOK"); }

    QString sourceFile;
    // The id 20m has in the source file; Selection.Bands is compared with it, and the receiving
    // log may use another.
    int sourceBand20 = 0;
};

TEST_F(MergeDB, WhatTheLogLacksIsAddedFirstAndUsed)
{
    TMergeDB merge(MainConnection(), LogDBState());
    ASSERT_TRUE(merge.OpenSource(sourceFile)) << boxTexts().join('|').toStdString();
    // SetUp inserts two own QTHs; the third is already in the file that CreateLogFile makes.
    EXPECT_EQ(merge.Selection.OwnQTHs.size(), 3u);
    ASSERT_TRUE(merge.Import());
    ASSERT_EQ(Imported(), 3) << Util().ErrorLines.join('\n').toStdString();

    // The receiving log may give the band an id other than 99, so it is read back by name and then
    // compared with what the QSO points to.
    const int newBand = Int("SELECT BandID FROM Bands WHERE [Band] = 'Test9m'");
    EXPECT_GT(newBand, 0);
    EXPECT_EQ(Int("SELECT L_BANDID FROM LOGBOOK WHERE L_CALL = 'DL2B'"), newBand);
    EXPECT_EQ(Text("SELECT [Band] FROM Bands, LOGBOOK WHERE BandID = L_BANDID AND L_CALL = 'DL1A'"), "20m");
    // The own QTH of the same station name is the log's; the new one is added with its columns.
    EXPECT_EQ(Int("SELECT Count(*) FROM MYQTH WHERE MY_Station = 'HOME_QTH' OR MY_Station = 'Home_QTH'"), 1);
    // The source's id 5 has to become 1, the id of the log's own row; an id copied unmapped would
    // still be 5.
    EXPECT_EQ(Int("SELECT L_MyQTHID FROM LOGBOOK WHERE L_CALL = 'DL1A'"), 1);
    const int portable = Int("SELECT MY_QTHID FROM MYQTH WHERE MY_Station = 'Portable'");
    EXPECT_EQ(Int("SELECT L_MyQTHID FROM LOGBOOK WHERE L_CALL = 'DL2B'"), portable);
    EXPECT_EQ(Text("SELECT MY_QTH FROM MYQTH WHERE MY_Station = 'Portable'"), "Hill");
    EXPECT_EQ(
        Int("SELECT L_MyCondID FROM LOGBOOK, WCONDS WHERE L_MyCondID = MY_WCONDID AND MY_Conditions = 'QRP'"),
        Int("SELECT MY_WCONDID FROM WCONDS WHERE MY_Conditions = 'QRP'"));
    EXPECT_EQ(
        Int("SELECT Count(*) FROM LOGBOOK, Events WHERE L_MyEventID = MY_EVENTID AND MY_EVENT = 'Fieldday'"),
        1);
    // Fields come across whole.
    EXPECT_EQ(Text("SELECT L_NOTE FROM LOGBOOK WHERE L_CALL = 'DL2B'"), "one\r\ntwo");
    EXPECT_EQ(Text("SELECT C_SP1 FROM CALLBOOK WHERE C_CALL = 'DL2B'"), "special-twelve");
    EXPECT_EQ(Text("SELECT P_QTHLOCATOR FROM PQTH, LOGBOOK WHERE P_QTHID = L_QTHID AND L_CALL = 'DL2B'"),
              "JO31");
    EXPECT_EQ(Int("SELECT L_QRG FROM LOGBOOK WHERE L_CALL = 'DL2B'"), 9050);
    // The operator's own ids are those from before.
    EXPECT_EQ(LogDBState().CurrentMyQTHID, 1);
    EXPECT_EQ(LogDBState().CurrentMyWCondID, 2);
    EXPECT_EQ(LogDBState().CurrentMyEventID, 3);
}

TEST_F(MergeDB, TheSelectionRestrictsTheRows)
{
    TMergeDB merge(MainConnection(), LogDBState());
    ASSERT_TRUE(merge.OpenSource(sourceFile));
    // No band checked: every band.
    for (TMergeItem &band : merge.Selection.Bands)
        band.Checked = false;
    // The start date is inclusive: DL2B on 2 March and DL3C on 3 March pass, DL1A on 1 March does
    // not.
    merge.Selection.From = QDate(2024, 3, 2);
    ASSERT_TRUE(merge.Import());
    EXPECT_EQ(Imported(), 2);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_CALL = 'DL1A'"), 0);

    // Without this the two rows of the first merge would still be counted, and DL3C would meet its
    // own earlier copy.
    Exec("DELETE FROM LOGBOOK");
    // A new object starts with a fresh Selection, so the start date set above does not also limit
    // this merge.
    TMergeDB only20(MainConnection(), LogDBState());
    ASSERT_TRUE(only20.OpenSource(sourceFile));
    for (TMergeItem &band : only20.Selection.Bands)
        band.Checked = band.Id == sourceBand20;
    ASSERT_TRUE(only20.Import());
    EXPECT_EQ(Imported(), 2);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_CALL = 'DL2B'"), 0);
}

TEST_F(MergeDB, ManyCheckedItemsKeepEveryId)
{
    // No source is opened: ConditionText works from Selection alone, which is filled by hand here.
    TMergeDB merge(MainConnection(), LogDBState());
    // The ids run from 1001 to 1040, long enough that none of them can turn up in the text by
    // chance as part of a small number.
    for (int i = 1; i <= 40; ++i)
        merge.Selection.Bands.push_back({QStringLiteral("b%1").arg(i), 1000 + i, true});
    tnk::jet::Params params;
    const QString text = merge.ConditionText(params);
    const QRegularExpression ids(QStringLiteral("L_BandID in \\(([^)]*)\\)"));
    const QRegularExpressionMatch match = ids.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    // The capture is what stands between the parentheses, so splitting it at the commas counts the
    // entries: 40 bands must give 40.
    EXPECT_EQ(match.captured(1).split(',').size(), 40);
    EXPECT_FALSE(text.contains("1040")); // bound, not written into the text
}

TEST_F(MergeDB, AnOlderSourceIsRefused)
{
    {
        // The inner block closes this connection before OpenSource reads the changed file.
        tnk::jet::Connection source;
        source.open(sourceFile);
        source.execute("UPDATE Version SET Info = '0500' WHERE ID = 'VERSION'");
    }
    TMergeDB merge(MainConnection(), LogDBState());
    EXPECT_FALSE(merge.OpenSource(sourceFile));
    EXPECT_FALSE(merge.SourceOpen());
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().back().startsWith("The Database you want to import has an old format!"));
    // After a refusal Import has no source to read; it must return false and leave the log as it
    // was.
    EXPECT_FALSE(merge.Import());
    EXPECT_EQ(Imported(), 0);

    // The same object is tried again with a file this test never creates. No dictionary is loaded
    // here, so the box shows the key NOSRCDB itself.
    EXPECT_FALSE(merge.OpenSource(home->file("not a database.mdb")));
    EXPECT_TRUE(boxTexts().back().startsWith("NOSRCDB")) << boxTexts().back().toStdString();
}

// A log kept in a Jet file. No tool here writes a Jet file with a log's tables, so the Access file
// written by Access itself stands in for one: its table of fruits is read as the QSOs, their
// call-book rows and their QTHs, one fruit a station; the tables it lacks come as one row of values.
TEST_F(MergeDB, ALogKeptInAJetFileMergesOnce)
{
    const QString jetFile = home->file("OLDLOG.MDB");
    ASSERT_TRUE(QFile::copy(tnk::test::sourceDir() + "/convert/data/fruit.mdb", jetFile));
    QFile original(jetFile);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Kept to compare with the file byte for byte after both merges.
    const QByteArray bytes = original.readAll();
    original.close();

    // Each entry names the source table, the log columns with the source columns that feed them,
    // fixed values for further columns, and whether the table is a single row made of those values
    // alone.
    TJetLogMapping fruitLog;
    fruitLog["VERSION"] = {{}, {}, {{"ID", "VERSION"}, {"INFO", "0600"}}, true};
    fruitLog["BANDS"] = {
        {}, {}, {{"BANDID", 7}, {"BAND", "20m"}, {"LOW_FREQ", 14000}, {"HIGH_FREQ", 14350}}, true};
    fruitLog["MODES"] = {{}, {}, {{"MODEID", 8}, {"MODE", "SSB"}}, true};
    fruitLog["MYQTH"] = {{}, {}, {{"MY_QTHID", 9}, {"MY_STATION", "Orchard"}, {"MY_CALL", "DL0FR"}}, true};
    // The fruit's "#" column feeds the QSO number and both links, and CALLBOOK and PQTH below take
    // their ids from it too, so the three rows made from one fruit find each other.
    fruitLog["LOGBOOK"] = {
        "Fruit",
        {{"L_QSONR", "#"}, {"L_CALLID", "#"}, {"L_QTHID", "#"}, {"L_CALL", "Fruit"}, {"L_RSTS", "Sugar"}},
        {{"L_CONDID", 0},
         {"L_DATE", tnk::jet::toJetDate(QDate(2001, 5, 6))},
         {"L_TIME", 0.5},
         {"L_BANDID", 7},
         {"L_MODEID", 8},
         {"L_MYQTHID", 9}},
        false};
    fruitLog["CALLBOOK"] = {
        "Fruit", {{"C_CALLID", "#"}, {"C_CALL", "Fruit"}, {"C_OP_NAME", "Vit A"}}, {}, false};
    fruitLog["PQTH"] = {"Fruit", {{"P_QTHID", "#"}, {"P_CALLID", "#"}, {"P_QTH", "Vit C"}}, {}, false};

    const auto counts = [this] {
        return std::vector<int>{Int("SELECT Count(*) FROM LOGBOOK"), Int("SELECT Count(*) FROM CALLBOOK"),
                                Int("SELECT Count(*) FROM PQTH")};
    };
    // CALLBOOK and PQTH may hold rows before the merge, so later counts are measured against this;
    // LOGBOOK must start at 0.
    const std::vector<int> empty = counts();
    ASSERT_EQ(empty[0], 0);

    TMergeDB merge(MainConnection(), LogDBState());
    // The mapping has to be in place before OpenSource, which already reads the version and the
    // own QTHs through it.
    merge.JetMapping = fruitLog;
    QStringList errors;
    merge.OnErrorLine = [&errors](const QString &line) { errors << line; };
    ASSERT_TRUE(merge.OpenSource(jetFile)) << boxTexts().join('|').toStdString();
    ASSERT_EQ(merge.Selection.OwnQTHs.size(), 1u);
    EXPECT_EQ(merge.Selection.OwnQTHs[0].Name, "Orchard , ");
    ASSERT_TRUE(merge.Import()) << boxTexts().join('|').toStdString();
    // Two of the 37 fruits agree in the 15 characters a call holds: the second is the same QSO.
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("DUPCALL: Melon, Red Wate")) << errors[0].toStdString();
    const std::vector<int> once = counts();
    // 37 fruits less the one duplicate leave 36. CALLBOOK and PQTH grow by the same 36, so a
    // refused QSO leaves no call-book or QTH row behind.
    EXPECT_EQ(once[0], 36);
    EXPECT_EQ(once[1], empty[1] + 36);
    EXPECT_EQ(once[2], empty[2] + 36);
    // One fruit is followed into three tables: Sugar 8 in the log row, Vit A 420 in the call book
    // and Vit C 5 in the QTH reached through L_QTHID.
    EXPECT_EQ(Text("SELECT L_RSTS FROM LOGBOOK WHERE L_CALL = 'APRICOT'"), "8");
    EXPECT_EQ(Text("SELECT C_OP_NAME FROM CALLBOOK WHERE C_CALL = 'APRICOT'"), "420");
    EXPECT_EQ(Text("SELECT P_QTH FROM PQTH, LOGBOOK WHERE P_QTHID = L_QTHID AND L_CALL = 'APRICOT'"), "5");
    EXPECT_EQ(Text("SELECT [Band] FROM Bands, LOGBOOK WHERE BandID = L_BANDID AND L_CALL = 'TOMATO'"), "20m");
    EXPECT_EQ(Text("SELECT Mode FROM Modes, LOGBOOK WHERE ModeID = L_MODEID AND L_CALL = 'TOMATO'"), "SSB");
    EXPECT_EQ(Text("SELECT MY_STATION FROM MYQTH, LOGBOOK WHERE MY_QTHID = L_MyQTHID AND L_CALL = 'TOMATO'"),
              "Orchard");

    // The same log again adds nothing: every QSO is there already.
    TMergeDB again(MainConnection(), LogDBState());
    again.JetMapping = fruitLog;
    ASSERT_TRUE(again.OpenSource(jetFile));
    // Import still returns true when every QSO is refused as a duplicate; finding nothing new is
    // not a failure.
    ASSERT_TRUE(again.Import());
    EXPECT_EQ(counts(), once);
    EXPECT_EQ(Int("SELECT Count(*) FROM MYQTH WHERE MY_STATION = 'Orchard'"), 1);

    // The file is only read.
    QFile after(jetFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

// Read by the log's own names, the Access file is no log: it says so and opens nothing.
TEST_F(MergeDB, AJetFileWithoutALogIsRefused)
{
    const QString jetFile = home->file("FRUIT.MDB");
    ASSERT_TRUE(QFile::copy(tnk::test::sourceDir() + "/convert/data/fruit.mdb", jetFile));
    // The texts checked below are German, so the dictionary has to be loaded before OpenSource
    // writes its box. No JetMapping is set, which leaves the log's own table names in force.
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    TMergeDB merge(MainConnection(), LogDBState());
    EXPECT_FALSE(merge.OpenSource(jetFile));
    EXPECT_FALSE(merge.SourceOpen());
    // Not the advice for an old log: the reason it is none.
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(boxTexts().back(),
              "Die Log-Datenbank " + jetFile +
                  " kann nicht gelesen werden: die Datei hält kein Log: ihr fehlt die Tabelle "
                  "VERSION");

    // A damaged one says it is damaged, and why.
    const QString cut = home->file("CUT.MDB");
    // Only the first 210944 bytes are kept, so the file begins like the intact copy but its end is
    // missing.
    home->writeFile("CUT.MDB", home->readFile("FRUIT.MDB").left(210944));
    // Emptied so that the count of one below covers this refusal alone and not the earlier box.
    boxes.clear();
    EXPECT_FALSE(merge.OpenSource(cut));
    ASSERT_EQ(boxTexts().size(), 1);
    // The expected text is built with an empty detail and compared as a beginning only, so
    // whatever reason the reader adds may follow it.
    EXPECT_TRUE(boxTexts().back().startsWith(
        FormatPattern(TranslateText("NOSRCDB"), {cut, DamagedFileMessage(cut, QString())})))
        << boxTexts().back().toStdString();
    // Unloaded only after the expected text above was translated, and so that later tests see bare
    // keys such as NOSRCDB again.
    UnloadDictionary();
}

} // namespace
