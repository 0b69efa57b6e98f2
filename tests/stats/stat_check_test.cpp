/*
 * Checks whether the conditions of a statistic apply to one QSO that is not taken from the log. A
 * TSTCheck holds a row of STCHECK for its lifetime, collects field values through its setters,
 * picks a statistic with FindStatByID and answers with StatApplies. A simple condition is compared
 * with the values in memory; other conditions are run as SQL on the checker's own row, which is
 * written first if a value has changed.
 */
#include "stats/stat_check.h"
#include "stats/stats_fixture.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

using tnk::test::StatDef;

class StatCheck : public tnk::test::StatsTest {};

// The three checkers get rows 1, 2 and 3. There are 255 rows, so one more checker gets id 0 and is
// not ready.
TEST_F(StatCheck, RowsAreTakenLowestFirstAndGivenBack)
{
    std::vector<std::unique_ptr<TSTCheck>> checks;
    for (int i = 0; i < 3; ++i)
        checks.push_back(std::make_unique<TSTCheck>(MainConnection()));
    EXPECT_EQ(checks[0]->GetCheckRowID(), 1);
    EXPECT_TRUE(checks[0]->Ready());
    EXPECT_EQ(Scalar("SELECT count(*) FROM STCHECK WHERE ID = 1").toInt(), 1);
    // The old checker must go first: if the new one were built while row 3 was still held, it
    // would get row 4.
    checks[2].reset();
    checks[2] = std::make_unique<TSTCheck>(MainConnection());
    EXPECT_EQ(checks[2]->GetCheckRowID(), 3);
    while (checks.size() < 255)
        checks.push_back(std::make_unique<TSTCheck>(MainConnection()));
    EXPECT_TRUE(checks.back()->Ready());
    EXPECT_EQ(checks.back()->GetCheckRowID(), 255);
    // It is made while the other 255 still hold their rows.
    TSTCheck extra(MainConnection());
    EXPECT_FALSE(extra.Ready());
    EXPECT_EQ(extra.GetCheckRowID(), 0);
}

TEST_F(StatCheck, SimpleChecksCompareNumbersAsNumbersAndTheWholeValue)
{
    // Zone 9 must count as below 10; compared as texts, "9" would sort after "10".
    AddStat({1, "Zone", "P_WAZ", "PQTH", "SELECT * FROM STATFLDS WHERE P_WAZ < 10"});
    // The key cut shapes the key, not the value the check compares, as over the whole log.
    StatDef square{2, "Square", "P_QTHLOCATOR", "PQTH",
                   "SELECT * FROM STATFLDS WHERE P_QTHLOCATOR = 'JN47AB'"};
    square.keyStart = 1;
    square.keyLength = 4;
    AddStat(square);
    // The key is cut from the locator but the check reads P_DXCC, so the cut must not touch the
    // compared value.
    StatDef fields{6, "DL fields", "P_QTHLOCATOR", "PQTH", "SELECT * FROM STATFLDS WHERE P_DXCC = 'DL'"};
    fields.keyStart = 3;
    fields.keyLength = 2;
    AddStat(fields);
    AddStat({3, "DL or F", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE P_DXCC IN ('dl','F')"});
    // In LIKE the underscore stands for exactly one character, so the fourth one must be 0: EUX012
    // fits and EU-105 does not.
    AddStat({4, "Islands", "P_IOTA", "PQTH", "SELECT * FROM STATFLDS WHERE P_IOTA LIKE 'EU_0%'"});
    AddStat({5, "Club", "P_DIPL_1", "PQTH", "SELECT * FROM STATFLDS WHERE P_DIPL_1 = 'X'"});

    struct Case {
        qint32 id;
        std::function<void(TSTCheck &)> set;
        bool applies;
    };
    // Upper and lower case do not matter, as f and x show. A locator of JN47 fails although it
    // equals the cut key, because the whole JN47AB is compared.
    const Case cases[] = {
        {1, [](TSTCheck &c) { c.SetWAZ(9); }, true},
        {1, [](TSTCheck &c) { c.SetWAZ(14); }, false},
        {2, [](TSTCheck &c) { c.SetLocator("JN47AB"); }, true},
        {2, [](TSTCheck &c) { c.SetLocator("JN47"); }, false},
        {6, [](TSTCheck &c) { c.SetDXCC("DL"); }, true},
        {6, [](TSTCheck &c) { c.SetDXCC("F"); }, false},
        {3, [](TSTCheck &c) { c.SetDXCC("DL"); }, true},
        {3, [](TSTCheck &c) { c.SetDXCC("f"); }, true},
        {3, [](TSTCheck &c) { c.SetDXCC("OK"); }, false},
        {4, [](TSTCheck &c) { c.SetIOTA("EU-105"); }, false},
        {4, [](TSTCheck &c) { c.SetIOTA("EUX012"); }, true},
        {5, [](TSTCheck &c) { c.SetSpecialField("P_DIPL_1", "x"); }, true},
        {5, [](TSTCheck &c) { c.SetSpecialField("P_DIPL_2", "X"); }, false},
    };
    // Each case gets a new checker, so no value of an earlier case can make a later one apply.
    for (const Case &c : cases) {
        TSTCheck check(MainConnection());
        c.set(check);
        ASSERT_EQ(check.FindStatByID(c.id), c.id);
        // A text here shows that the condition was recognised as a simple one and needs no SQL.
        EXPECT_FALSE(check.StatSimpleCheck().isEmpty());
        EXPECT_EQ(check.StatApplies(), c.applies) << "statistic " << c.id;
    }
}

TEST_F(StatCheck, OtherChecksRunOnTheCheckersOwnRow)
{
    AddStat(
        {1, "Club DL", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE P_DIPL_1 = 'X' AND P_DXCC = 'DL'"});
    AddStat({2, "DL or F", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE P_DXCC = 'DL' OR P_DXCC = 'F'"});
    AddStat({3, "Whole degrees", "P_DXCC", "PQTH",
             "SELECT * FROM STATFLDS WHERE P_LATITUDE = 48 AND P_LONGITUDE = 9"});
    AddStat({4, "Broken", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE P_DXCC = 'DL' AND P_WAZ = 14 +"});
    AddStat({5, "Writes", "P_DXCC", "PQTH",
             "SELECT * FROM STATFLDS WHERE P_DXCC = 'DL' AND P_WAZ = 14; DELETE FROM LOGBOOK"});
    // The own-QTH condition in the middle: the QTH choice of the statistic decides it, the rest is checked.
    AddStat({6, "DL zone 14 here", "P_DXCC", "PQTH",
             "SELECT * FROM STATFLDS WHERE P_DXCC = 'DL' AND L_MYQTHID = 1 AND P_WAZ = 14"});

    // Both checkers live through the whole test, so their two rows are in the table at the same
    // time.
    TSTCheck dl(MainConnection()), other(MainConnection());
    dl.SetDXCC("DL");
    dl.SetWAZ(14);
    other.SetDXCC("OK");
    ASSERT_EQ(dl.FindStatByID(1), 1);
    // Two conditions joined by AND are not simple, so StatApplies has to use the row.
    EXPECT_TRUE(dl.StatSimpleCheck().isEmpty());
    EXPECT_FALSE(dl.StatApplies());
    // The special field's write alone makes the row new.
    dl.SetSpecialField("P_DIPL_1", "X");
    // Setting a value only marks the checker as changed. StatApplies writes the row and clears the
    // mark, so the query always sees the current values.
    EXPECT_TRUE(dl.Changed());
    EXPECT_TRUE(dl.StatApplies());
    EXPECT_FALSE(dl.Changed());
    EXPECT_EQ(Scalar(QString("SELECT P_DIPL_1 FROM STCHECK WHERE ID = %1").arg(dl.GetCheckRowID())), "X");

    // Another checker's row never answers for this one, whatever the check's ORs.
    ASSERT_EQ(other.FindStatByID(2), 2);
    EXPECT_FALSE(other.StatApplies());
    ASSERT_EQ(dl.FindStatByID(2), 2);
    EXPECT_TRUE(dl.StatApplies());

    // Degrees are stored as whole numbers: 47.5 becomes 48 and 9.4 becomes 9, which is what
    // statistic 3 compares.
    dl.SetLatitude(47.5);
    dl.SetLongitude(9.4);
    ASSERT_EQ(dl.FindStatByID(3), 3);
    EXPECT_TRUE(dl.StatApplies());
    EXPECT_EQ(Scalar(QString("SELECT P_LATITUDE FROM STCHECK WHERE ID = %1").arg(dl.GetCheckRowID())).toInt(),
              48);

    // No own QTH was set on either checker, yet the check applies to DL: the L_MYQTHID part is
    // taken out and only country and zone decide.
    ASSERT_EQ(dl.FindStatByID(6), 6);
    EXPECT_TRUE(dl.StatApplies());
    ASSERT_EQ(other.FindStatByID(6), 6);
    EXPECT_FALSE(other.StatApplies());

    // Statistic 4 ends in an incomplete expression and 5 holds a second statement. Both count as
    // not applying, and the rows of the two checkers are still there afterwards.
    for (qint32 id : {4, 5}) {
        ASSERT_EQ(dl.FindStatByID(id), id);
        EXPECT_FALSE(dl.StatApplies()) << id;
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM STCHECK").toInt(), 2);
}

TEST_F(StatCheck, OwnQthAndDateConditionsCountAsOverTheWholeLog)
{
    // The own-QTH conditions are the statistic's QTH choice: what is left of the check decides.
    AddStat({1, "Here", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE L_MYQTHID = 1"});
    AddStat({2, "Bracketed", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE (L_MYQTHID = 1)"});
    AddStat({3, "DL here", "P_DXCC", "PQTH",
             "SELECT * FROM STATFLDS WHERE P_DXCC = 'DL' AND (L_MYQTHID = 1 OR L_MYQTHID = 2)"});
    AddStat({4, "DL here or F", "P_DXCC", "PQTH",
             "SELECT * FROM STATFLDS WHERE P_DXCC = 'DL' AND L_MYQTHID = 1 OR P_DXCC = 'F'"});
    // Without its QTH part the check reads DL or F, so it applies to both and not to OK.
    AddStat({5, "Since 2020", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE L_DATE >= #2020-01-01#"});
    // The second case lies one day before the limit and fails, the third lies on it and passes.
    AddStat({6, "On the day", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE L_DATE = #05/01/2021#"});

    const struct {
        const char *dxcc;
        QDateTime date;
        bool applies[6];
    } cases[] = {
        {"DL", QDateTime(QDate(2021, 5, 1), QTime(10, 30)), {true, true, true, true, true, true}},
        {"F", QDateTime(QDate(2019, 12, 31), QTime(0, 0)), {true, true, false, true, false, false}},
        {"OK", QDateTime(QDate(2020, 1, 1), QTime(23, 59)), {true, true, false, false, true, false}},
    };
    TSTCheck check(MainConnection());
    // Own QTH 7 is named in none of the checks, so they could not apply if their QTH conditions
    // were compared.
    check.SetMyQTHID(7);
    for (const auto &c : cases) {
        check.SetDXCC(c.dxcc);
        check.SetQSODate(c.date);
        // The ids start at 1 and match the order of the expected values, which start at 0.
        for (qint32 id = 1; id <= 6; ++id) {
            ASSERT_EQ(check.FindStatByID(id), id);
            EXPECT_EQ(check.StatApplies(), c.applies[id - 1]) << c.dxcc << " statistic " << id;
        }
    }

    // Another date alone rewrites the row before the next check reads it.
    ASSERT_EQ(check.FindStatByID(5), 5);
    check.SetQSODate(QDateTime(QDate(2024, 2, 3), QTime(8, 0)));
    EXPECT_TRUE(check.Changed());
    EXPECT_TRUE(check.StatApplies());
    check.SetQSODate(QDateTime(QDate(2019, 2, 3), QTime(8, 0)));
    EXPECT_FALSE(check.StatApplies());
}

// Numbers come as texts padded on the left to ten characters with two decimals, so 45 gets five
// leading blanks and -33.25 gets four.
TEST_F(StatCheck, FieldValuesAreUpperCaseTextsWithFixedDecimals)
{
    TSTCheck check(MainConnection());
    check.SetAzimuth(45);
    check.SetLatitude(-33.25);
    check.SetCall("dl1abc/p");
    check.SetSpecialField("P_DIPL_7", "seven");
    check.SetSpecialField("P_DIPL_6", "six");
    check.SetMyQTHID(3);
    EXPECT_EQ(check.FieldValue("L_AZIMUTH"), "     45.00");
    EXPECT_EQ(check.FieldValue("P_LATITUDE"), "    -33.25");
    // The field name is trimmed and its case ignored before the lookup.
    EXPECT_EQ(check.FieldValue(" l_call "), "DL1ABC/P");
    EXPECT_EQ(check.FieldValue("P_DIPL_7"), "SEVEN");
    EXPECT_EQ(check.FieldValue("P_DIPL_6"), "SIX");
    // The own QTH set above is also what L_CONDID returns.
    EXPECT_EQ(check.FieldValue("L_CONDID"), "3");
    EXPECT_EQ(check.FieldValue("S_KEY"), "");
    EXPECT_EQ(check.FieldCode("C_SP15"), 53);
    EXPECT_EQ(check.FieldCode("P_DIPL_6"), 33);
    EXPECT_EQ(check.FieldCode("L_DATE"), 0);
    // Clear empties the values and also takes back the change mark that the setters left. TimeDiff
    // goes to 99, not to 0.
    check.Clear();
    EXPECT_FALSE(check.Changed());
    EXPECT_EQ(check.FieldValue("P_DIPL_7"), "");
    EXPECT_EQ(check.TimeDiff, 99);
}

} // namespace
