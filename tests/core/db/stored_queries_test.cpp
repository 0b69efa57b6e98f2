/*
 * Runs the stored queries of a log against a small set of QSOs whose results can be worked out by
 * hand. The fixture writes call-book, QSO and QTH rows that differ in manager, card number and
 * missing partners, and the tests read the queries back as lists of text. In this way they pin
 * down the joins, the row order, the sort keys and the parameters. The last tests replace
 * definitions and country tables by a few rows of their own.
 */
#include "core/db/stored_queries.h"

#include "core/db/data_module.h"
#include "core/db/stat_schema.h"
#include "core/fixtures/log_db_fixture.h"

#include <QDate>

using namespace tnk::test;

namespace {

// A log with three stations: DL1AA (own call-book row, QSL card 7 twice), F5XY whose manager DL9MGR
// has a call-book row, HB9ZZ (a sort rule of its own), and QSOs without call-book or QSL text rows.
class StoredQueriesTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog(true);
        tnk::jet::Connection &jet = MainConnection().Jet();
        // Stat and ALL_STATREP read these delivered tables along with the log's own, so they are
        // linked in before a query needs them.
        jet.createLink(statFile, QStringLiteral("STD_STAT"));
        jet.createLink(statFile, QStringLiteral("STD_STATREP"));
    }

    // The city is built from the call, for example "City of DL1AA", so a result shows which
    // call-book row it was joined with.
    void addCall(int id, const char *call, const char *dxcc, int prefixNr = 1)
    {
        Exec(QStringLiteral("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_DXCC, C_PrefixNR, C_City) "
                            "VALUES (%1, \"%2\", \"%3\", %4, \"City of %2\")")
                 .arg(id)
                 .arg(QLatin1String(call), QLatin1String(dxcc))
                 .arg(prefixNr));
    }
    // Stores a QSO and its QTH row, which uses the QSO number as its id, so each QSO has exactly
    // one. Dates are month first: 01/05/2003 is January 5.
    void addQso(int nr, int callId, const char *call, const char *date, const char *time, int qslr = 0,
                const char *mgr = "", int card = 0)
    {
        // Each arg() fills the lowest marker still left, so the calls must keep the order of the
        // markers. %3 appears twice, as the QSO number and as the QTH id.
        Exec(QStringLiteral(
                 "INSERT INTO LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, L_MODEID, L_QTHID, "
                 "L_DATE, L_TIME, L_QSL_RECEIVED, L_QSL_MGR, L_QSL_CardNr, L_MyQTHID, L_MyCondID, "
                 "L_MyEventID) VALUES (%1, \"%2\", %3, 0, 5, 3, %3, #%4#, #%5#, %6, \"%7\", %8, 1, 0, 0)")
                 .arg(callId)
                 .arg(QLatin1String(call))
                 .arg(nr)
                 .arg(QLatin1String(date), QLatin1String(time))
                 .arg(qslr)
                 .arg(QLatin1String(mgr))
                 .arg(card));
        // Only QSO 2 gets a WAE entity; the others keep NULL there, so a query has to fall back to
        // DXCC.
        Exec(QStringLiteral("INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC, P_WAE) VALUES (%1, %2, \"DL\", %3)")
                 .arg(nr)
                 .arg(callId)
                 .arg(nr == 2 ? QStringLiteral("\"IT9\"") : QStringLiteral("NULL")));
    }
    // The numbers deliberately do not follow the dates: QSO 3 is the oldest and QSO 1 the newest,
    // so sorting by date differs from sorting by number.
    void fillLog()
    {
        addCall(1, "DL1AA", "DL");
        addCall(2, "F5XY", "F");
        addCall(3, "DL9MGR", "DL");
        addCall(4, "HB9ZZ", "HB9");
        addCall(5, "K1ABC", "W");
        addQso(1, 1, "DL1AA", "01/05/2003", "10:00:00", 0, "", 7);
        addQso(2, 2, "F5XY", "01/02/2003", "12:00:00", 1, "DL9MGR", 7);
        addQso(3, 99, "OH2NOB", "01/01/2003", "08:00:00");            // no call-book row
        addQso(4, 4, "HB9ZZ", "01/03/2003", "09:30:00", 5, "", 8);    // no QSL text row for 5
        addQso(5, 5, "K1ABC", "01/03/2003", "09:00:00", 0, "W9NONE"); // manager unknown
    }
    // Collects one column of a result as text, in the order in which the query delivers its rows.
    QStringList column(const QString &sql, int index = 0)
    {
        QStringList values;
        tnk::jet::Query query = MainConnection().OpenQuery(sql);
        while (query.next())
            values.append(query.value(index).toString());
        return values;
    }
};

TEST_F(StoredQueriesTest, EveryStoredQueryExists)
{
    // Views and procedures come as two lists and are joined, so it does not matter which one holds
    // a name. The total of 12 equals the number of names checked, so an additional stored query
    // also fails the test.
    TZDQ_ADOConnection &log = MainConnection();
    QStringList all;
    log.GetSchemaNames(kSchemaViews, &all);
    QStringList procedures;
    log.GetSchemaNames(kSchemaProcedures, &procedures);
    all.append(procedures);
    for (const char *name : {"Stat", "STATFLDS", "ALL_STATREP", "QSLCARD", "QSO", "INF_DXCC", "MyConds",
                             "NewQSOs", "V_SPFLDS", "QSLCardSort", "MultiQSOCard", "VersionCheck04"})
        EXPECT_TRUE(all.contains(QLatin1String(name), Qt::CaseInsensitive)) << name;
    EXPECT_EQ(all.size(), 12) << all.join(u',').toStdString();
}

TEST_F(StoredQueriesTest, QsoGivesEveryQsoOnceInDateAndTimeOrder)
{
    fillLog();
    tnk::jet::Query query = MainConnection().OpenQuery(QStringLiteral("SELECT * FROM QSO"));
    EXPECT_EQ(query.columnCount(), 111);
    QStringList calls;
    while (query.next())
        calls.append(query.value(QStringLiteral("L_CALL")).toString());
    // January 1, 2, 3 at 09:00, 3 at 09:30, and 5. OH2NOB is included although its call id 99 has
    // no call-book row, so that row is optional for this query.
    EXPECT_EQ(calls, (QStringList{"OH2NOB", "F5XY", "K1ABC", "HB9ZZ", "DL1AA"}));
    // Joined rows and the renamed columns.
    EXPECT_EQ(
        column(QStringLiteral("SELECT C_CALL, BAND, MODE, MY_CONTEST, MY_Station FROM QSO WHERE L_QSONR = 1"),
               0),
        QStringList{"DL1AA"});
    EXPECT_EQ(
        column(QStringLiteral("SELECT BAND, MODE, MY_CONTEST, MY_Station FROM QSO WHERE L_QSONR = 1"), 1),
        QStringList{"CW"});
    EXPECT_EQ(column(QStringLiteral("SELECT BAND, MY_CONTEST FROM QSO WHERE L_QSONR = 3"), 1),
              QStringList{"No Event"});
}

TEST_F(StoredQueriesTest, QslCardSortKeysFollowManagerAndRules)
{
    fillLog();
    // DL1AA: own entity; F5XY via its manager DL9MGR; HB9: rule 2 sorts by call length; K1ABC's manager is
    // unknown, so the card goes to the station (rule of W, its manager position 1).
    const QStringList keys = column(QStringLiteral("SELECT QSLSortKey FROM QSLCardSort ORDER BY L_QSONr"));
    // The entity is padded to six characters, followed by four digits and the call. HB9ZZ has five
    // characters, hence 1005. F5XY is filed under DL because its card goes to DL9MGR. OH2NOB has
    // no call-book row and gets no key, so five QSOs give four keys.
    EXPECT_EQ(keys, (QStringList{"DL    1001DL1AA", "DL    1001DL9MGR-F5XY", "HB9   1005HB9ZZ",
                                 "W     1001K1ABC"}));
}

TEST_F(StoredQueriesTest, QslCardLeavesOutQsosWithoutCallBookOrQslText)
{
    fillLog();
    tnk::jet::Query query = MainConnection().OpenQuery(QStringLiteral("SELECT * FROM QSLCARD"));
    EXPECT_EQ(query.columnCount(), 72);
    QStringList rows;
    while (query.next())
        rows.append(query.value(QStringLiteral("L_CALL")).toString() + u'/' +
                    query.value(QStringLiteral("QT_Text")).toString() + u'/' +
                    query.value(QStringLiteral("Mgr_CALL")).toString() + u'/' +
                    query.value(QStringLiteral("Station_City")).toString());
    // The text follows the received status: 0 gives "pse QSL" and 1 gives "tnx QSL". OH2NOB drops
    // out for its missing call-book row and HB9ZZ for status 5. An unknown manager does not drop a
    // QSO: K1ABC stays, with an empty manager between the slashes.
    EXPECT_EQ(rows, (QStringList{"DL1AA/pse QSL//City of DL1AA", "F5XY/tnx QSL/DL9MGR/City of F5XY",
                                 "K1ABC/pse QSL//City of K1ABC"}));
}

TEST_F(StoredQueriesTest, MultiQsoCardMarksSharedCards)
{
    // Asked before any QSO exists: an empty log gives no rows at all, not even one for card 0.
    EXPECT_TRUE(column(QStringLiteral("SELECT S_QSL_CardNr FROM MultiQSOCard")).isEmpty());
    fillLog();
    // QSOs 1 and 2 share card 7, so it is marked 1, while card 8 has a single QSO. QSOs 3 and 5
    // both have number 0, but that is not marked as shared.
    EXPECT_EQ(column(QStringLiteral("SELECT S_QSL_CardNr & ':' & MultiQSO FROM MultiQSOCard ORDER BY 1")),
              (QStringList{"0:0", "7:1", "8:0"}));
}

TEST_F(StoredQueriesTest, NewQsosRunsWithItsDateRange)
{
    fillLog();
    // Both parameters are passed by name and both days belong to the range. January 1 and 5 fall
    // outside, and the rest comes newest first: January 3 at 09:30, 09:00, then January 2.
    tnk::jet::Query query = MainConnection().Jet().runProcedure(
        QStringLiteral("NewQSOs"),
        {{QStringLiteral("Fromdate"), QDate(2003, 1, 2)}, {QStringLiteral("ToDate"), QDate(2003, 1, 3)}});
    QStringList calls;
    while (query.next())
        calls.append(query.value(QStringLiteral("L_CALL")).toString());
    EXPECT_EQ(calls, (QStringList{"HB9ZZ", "K1ABC", "F5XY"}));
}

TEST_F(StoredQueriesTest, SmallerQueries)
{
    fillLog();
    // The WAE entity where there is one, else DXCC.
    EXPECT_EQ(column(QStringLiteral("SELECT EUDX FROM V_SPFLDS ORDER BY s_qsonR")),
              (QStringList{"DL", "IT9", "DL", "DL", "DL"}));
    EXPECT_EQ(column(QStringLiteral("SELECT L_CALL FROM STATFLDS")).size(), 5);
    EXPECT_EQ(column(QStringLiteral("SELECT MY_CONTEST FROM MyConds")), QStringList{"No Event"});
    EXPECT_TRUE(column(QStringLiteral("SELECT ID FROM VersionCheck04")).contains(QStringLiteral("VERSION")));

    // Without the delivered definitions.
    Exec(QStringLiteral("DELETE FROM STD_STAT"));
    Exec(QStringLiteral("DELETE FROM STD_STATREP"));
    // One definition goes to the log's own table and one to the linked table. Stat has to show
    // both, and sorting by STATID puts 1 before 1000001. ALL_STATREP is checked in the same way
    // below.
    Exec(QStringLiteral("INSERT INTO PRIV_STAT (STATID, NAME, FIELD) VALUES (1, \"Mine\", \"P_DXCC\")"));
    Exec(QStringLiteral("INSERT INTO STD_STAT (STATID, NAME, FIELD) VALUES (1000001, \"DXCC\", \"P_DXCC\")"));
    EXPECT_EQ(column(QStringLiteral("SELECT NAME FROM Stat ORDER BY STATID")), (QStringList{"Mine", "DXCC"}));
    Exec(QStringLiteral("INSERT INTO STATREP (REPID, NAME) VALUES (1, \"R1\")"));
    Exec(QStringLiteral("INSERT INTO STD_STATREP (REPID, NAME) VALUES (1000001, \"R2\")"));
    EXPECT_EQ(column(QStringLiteral("SELECT NAME FROM ALL_STATREP ORDER BY REPID")),
              (QStringList{"R1", "R2"}));
}

TEST_F(StoredQueriesTest, InfDxccNamesEntitiesInTheChosenLanguage)
{
    // Stand-ins of the country tables, which the log links at connect.
    Exec(QStringLiteral("CREATE TABLE DXCC_Tab (DXCC_Abbr VARCHAR(6), DXCC_Name INTEGER, deleted SMALLINT)"));
    Exec(QStringLiteral("CREATE TABLE ctry_str_tab (Strid INTEGER, LanguageId INTEGER, Str VARCHAR(80))"));
    Exec(QStringLiteral("CREATE TABLE Language_tab (Id INTEGER, [language] INTEGER)"));
    // DXCC_Name holds the number of a text and not the name itself. F is stored before DL, so the
    // expected order shows that the query sorts by entity.
    Exec(QStringLiteral("INSERT INTO DXCC_Tab VALUES (\"F\", 10, 0)"));
    Exec(QStringLiteral("INSERT INTO DXCC_Tab VALUES (\"DL\", 11, 0)"));
    Exec(QStringLiteral("INSERT INTO ctry_str_tab VALUES (10, 1, \"France\")"));
    Exec(QStringLiteral("INSERT INTO ctry_str_tab VALUES (10, 2, \"Frankreich\")"));
    Exec(QStringLiteral("INSERT INTO ctry_str_tab VALUES (11, 2, \"Deutschland\")"));
    // Selects language 2, so text 10 resolves to "Frankreich" although "France" is stored for
    // language 1.
    Exec(QStringLiteral("INSERT INTO Language_tab VALUES (0, 2)"));
    EXPECT_EQ(column(QStringLiteral("SELECT DXCC & '=' & DXCC_NAME FROM INF_DXCC")),
              (QStringList{"DL=Deutschland", "F=Frankreich"}));
}

} // namespace
