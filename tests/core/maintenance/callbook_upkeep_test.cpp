/*
 * Checks how call book rows are completed, how QSL managers found in the log get rows of their
 * own, and how the country tables are linked into the log database. The country look-ups are
 * replaced by functions that answer from a small table and count each question, so the tests can
 * prove both the stored values and that needless look-ups are avoided. Each test works on a new
 * log database opened by the fixture.
 */
#include "core/fixtures/log_db_fixture.h"
#include "core/maintenance/callbook_upkeep.h"
#include "core/seams/country_seam.h"
#include "core/seams/not_available.h"
#include "core/widgets/progress_window.h"
#include "platform/jet/connection.h"

#include <QDate>
#include <gtest/gtest.h>

#include <map>

namespace {

// The country look-ups answer from a table and count what they were asked.
class CallbookUpkeep : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        CountrySeam().DXCCAbbrOfCall = [this](const QString &call, const QDate &) {
            // Counted under the spelling as passed in, while the prefix look-up below counts under
            // the upper-case call.
            ++dxccAsked[call];
            // The count check keeps operator[] from adding an empty entry for an unknown call.
            return dxccOf.count(call) ? dxccOf[call] : QString();
        };
        CountrySeam().PrefixDigitsOfCall = [this](const QString &call) {
            ++prefixAsked[call.toUpper()];
            // The answer is the second character, so W1AW gives "1". Calls starting with X give
            // "x", which is not a number and tests that path.
            return call.startsWith("X") ? QString("x") : QString(call.at(1)); // K1ABC: "1"
        };
    }
    void TearDown() override
    {
        // The replaced look-ups hold a pointer to this fixture, so they are reset before it goes.
        ResetSeams();
        DataModuleTest::TearDown();
    }
    void Complete(const QString &call, bool mark, const QString &columns = "*")
    {
        tnk::dataset::TDataSet rows;
        OpenCallbookRows(MainConnection(), rows,
                         QString("SELECT %1 FROM CALLBOOK WHERE C_CALL = :C").arg(columns), {{"C", call}});
        // Completing needs a current row, so a call that is not in the table ends the helper here.
        ASSERT_FALSE(rows.IsEmpty());
        CompleteCallbookRow(MainConnection(), rows, mark);
        // Browse state shows that the edit was finished and no change is left pending in the row.
        EXPECT_EQ(rows.State(), tnk::dataset::DataSetState::Browse);
    }
    QVariant Field(const QString &call, const QString &column)
    {
        return MainConnection().Scalar(QString("SELECT %1 FROM CALLBOOK WHERE C_CALL = :C").arg(column),
                                       {{"C", call}});
    }

    std::map<QString, QString> dxccOf{{"K1ABC", "K"}, {"W1AW", "K"}, {"DL1XY", "DL"}};
    std::map<QString, int> dxccAsked;
    std::map<QString, int> prefixAsked;
};

TEST_F(CallbookUpkeep, CompletingARowTakesTheWorkedQTHBeforeTheEngine)
{
    // DA0XX points to this QTH through C_QTHID 7, so its country can come from the log without
    // asking the engine. The other three calls have no QTH. F5AB already has both values, K1ABC is
    // known to the engine and XZ1Q is not.
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC) VALUES (7, 1, 'DL')");
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_QTHID) VALUES (1, 'DA0XX', 7)");
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_DXCC, C_PrefixNR) VALUES (2, 'F5AB', 'F', 9)");
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (3, 'K1ABC')");
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (4, 'XZ1Q')");
    for (const char *call : {"DA0XX", "F5AB", "K1ABC", "XZ1Q"})
        Complete(call, false);

    EXPECT_EQ(Field("DA0XX", "C_DXCC").toString(), "DL");
    EXPECT_EQ(dxccAsked.count("DA0XX"), 0u);
    EXPECT_EQ(Field("F5AB", "C_DXCC").toString(), "F");
    EXPECT_EQ(dxccAsked.count("F5AB"), 0u);
    EXPECT_EQ(Field("F5AB", "C_PrefixNR").toInt(), 9); // set before: kept
    EXPECT_EQ(prefixAsked.count("F5AB"), 0u);
    EXPECT_EQ(Field("K1ABC", "C_DXCC").toString(), "K");
    EXPECT_EQ(Field("K1ABC", "C_PrefixNR").toInt(), 1);
    // The look-up returned "x" for this call, which ends up as 0.
    EXPECT_EQ(Field("XZ1Q", "C_PrefixNR").toInt(), 0); // no number
    EXPECT_TRUE(Field("XZ1Q", "C_DXCC").isNull());     // the engine knew nothing
    // The row was completed with mark off, so the manager flag is untouched. The next call turns
    // it on.
    EXPECT_TRUE(Field("K1ABC", "C_IsQSLMgr").isNull());

    Complete("K1ABC", true);
    EXPECT_EQ(Field("K1ABC", "C_IsQSLMgr").toString(), "1");

    // A statement without the key writes by the call, and what it does not read stays as it was.
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (5, 'W2XY')");
    // C_CALLID is left out, so the row has to be found by its call. C_DXCC is left out too, so it
    // stays null and the engine is not asked for it.
    Complete("W2XY", true, "C_CALL, C_PrefixNR, C_IsQSLMgr");
    EXPECT_EQ(Field("W2XY", "C_PrefixNR").toInt(), 2);
    EXPECT_EQ(Field("W2XY", "C_IsQSLMgr").toString(), "1");
    EXPECT_TRUE(Field("W2XY", "C_DXCC").isNull());
    EXPECT_EQ(dxccAsked.count("W2XY"), 0u);
}

TEST_F(CallbookUpkeep, AManagerOfManyQSOsIsHandledOnce)
{
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_DXCC, C_PrefixNR) VALUES (1, 'DL1XY', 'DL', 1)");
    // One transaction around the inserts spares a commit for each of the 42 rows.
    MainConnection().Jet().beginTransaction();
    // The four spellings take turns over 40 QSOs, ten each, and must count as one manager.
    const char *spellings[] = {"W1AW", "w1aw", "W1aw", "w1AW"};
    for (int i = 0; i < 40; ++i) {
        Exec(QString("INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_CONDID, L_BANDID, L_MODEID, L_QSL_MGR) "
                     "VALUES (1, %1, 0, 5, 3, '%2')")
                 .arg(i + 1)
                 .arg(spellings[i % 4]));
    }
    // This manager already has a call book row, which must be marked and not doubled. The QSO
    // after it has an empty manager and must not lead to a row.
    Exec("INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_CONDID, L_BANDID, L_MODEID, L_QSL_MGR) "
         "VALUES (1, 41, 0, 5, 3, 'DL1XY')");
    Exec("INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_CONDID, L_BANDID, L_MODEID, L_QSL_MGR) "
         "VALUES (1, 42, 0, 5, 3, '')");
    MainConnection().Jet().commit();

    AddQSLManagerEntries(MainConnection());

    EXPECT_EQ(Scalar("SELECT Count(*) FROM CALLBOOK WHERE C_CALL = 'W1AW'").toInt(), 1);
    // The two rows are DL1XY from the start and the new W1AW.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM CALLBOOK").toInt(), 2);
    // One question for 40 QSOs shows that the work is done per manager and not per QSO.
    EXPECT_EQ(prefixAsked["W1AW"], 1);
    EXPECT_EQ(Field("W1AW", "C_IsQSLMgr").toString(), "1");
    EXPECT_EQ(Field("W1AW", "C_DXCC").toString(), "K");
    EXPECT_EQ(Field("W1AW", "C_PrefixNR").toInt(), 1);
    // The new row needs a key of its own, above the 1 that is already taken.
    EXPECT_GT(Field("W1AW", "C_CALLID").toInt(), 1);
    EXPECT_EQ(DBForm().CallBookRowCount, 2);
    EXPECT_EQ(Field("DL1XY", "C_IsQSLMgr").toString(), "1"); // the existing row is marked
    EXPECT_EQ(GaugeForm(), nullptr);                         // the progress window is gone

    // The whole call book in one run.
    Exec("UPDATE CALLBOOK SET C_DXCC = NULL, C_PrefixNR = NULL");
    // Both values were cleared in every row just before, so what is found afterwards was filled in
    // by this run.
    AddDXCCToCallbook(MainConnection());
    EXPECT_EQ(Field("DL1XY", "C_DXCC").toString(), "DL");
    EXPECT_EQ(Field("W1AW", "C_DXCC").toString(), "K");
    EXPECT_EQ(Field("W1AW", "C_PrefixNR").toInt(), 1);
}

TEST_F(CallbookUpkeep, CountryTablesAreLinkedToTheCurrentCountryDatabase)
{
    // Builds a small country database with the three tables to be linked. The language text
    // differs from file to file and shows later which one a link reads from.
    const auto countryFile = [this](const QString &name, const QString &language) {
        const QString file = home->file(name);
        tnk::jet::createDatabaseFile(file);
        tnk::jet::Connection db;
        db.open(file);
        db.execute("CREATE TABLE DXCC_Tab (DXCCID INTEGER, Abbr VARCHAR(6))");
        db.execute("CREATE TABLE ctry_str_tab (StrID INTEGER, Txt VARCHAR(50))");
        db.execute("CREATE TABLE Language_tab (ID INTEGER, [Language] VARCHAR(30))");
        db.execute("INSERT INTO Language_tab VALUES (1, :L)", {{"L", language}});
        return file;
    };
    const QString oldFile = countryFile("OLDCTRY.MDB", "old");
    const QString newFile = countryFile("NEWCTRY.MDB", "new");
    tnk::jet::Connection &log = MainConnection().Jet();
    // The three tables start out differently: DXCC_Tab is linked to the old file, Language_tab is
    // a local table with its own row, and ctry_str_tab does not exist. All must end as links to
    // the new file.
    log.createLink(oldFile, "DXCC_Tab");
    Exec("CREATE TABLE Language_tab (ID INTEGER, [Language] VARCHAR(30))");
    Exec("INSERT INTO Language_tab VALUES (1, 'local')");

    CountrySeam().CountryDatabaseFile = [&] { return newFile; };
    LinkCountryTables(MainConnection());
    for (const char *table : {"DXCC_Tab", "ctry_str_tab", "Language_tab"})
        EXPECT_EQ(log.linkSource(table), newFile) << table;
    // Reading "new" proves that the local table with its row "local" no longer hides the linked
    // one.
    EXPECT_EQ(Scalar("SELECT [Language] FROM Language_tab WHERE ID = 1").toString(), "new");

    // Again with nothing to do: the links stay as they are.
    LinkCountryTables(MainConnection());
    // Still three links after the second run, so none was added twice.
    EXPECT_EQ(log.linkedTableNames().size(), 3);
}

} // namespace
