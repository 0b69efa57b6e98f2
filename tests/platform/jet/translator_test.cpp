// Jet statements of the forms the program uses, run through the translator on the fixture log: the rows
// must be those Jet gives.

#include "jet_fixture.h"

#include "platform/jet/translator.h"
#include "support/test_support.h"
#include "support/work_time.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace tnk::jet;
using namespace tnk::jet::test;

namespace {

// Each test runs on its own freshly built log, so the action statements can change rows without
// touching what the queries expect. The connection is declared after the folder and is therefore
// destroyed before it.
class JetStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.open(home.file(QStringLiteral("LOG.MDB")), OpenMode::CreateNew);
        createLogFixture(db);
    }
    tnk::test::TempHome home;
    Connection db;
};

// One statement and the rows it must give, in the form of rowsText: values joined by a comma, rows
// by " / ", and Null spelled out.
struct QueryCase {
    const char *jet;
    const char *rows;
};

// The long query near the end builds a sort key from four parts. For log row 1 these are DL padded
// to six characters, the manager rule 1, the group 006 (the length of DL1ABC, filled to three
// digits) and the call. Row 3 goes by way of its manager: rule 2, then 012 for the twelve
// characters of DJ9MG-OH2XYZ. The key is compared as text, so without the zeros 12 would sort
// before 6.
const QueryCase kQueries[] = {
    // texts compare without case, as Jet's do
    {"SELECT L_CALL FROM LOGBOOK WHERE L_CALL = \"DL1ABC\" ORDER BY L_QSONR", "DL1ABC / dl1abc"},
    // a double-quoted text is a text even where a column bears that name
    {"SELECT Count(*) FROM MODES WHERE MODE = \"MODE\"", "0"},
    {"SELECT \"say \"\"hi\"\"\", 'it''s' FROM VERSION", "say \"hi\",it's"},
    // date literals are Jet date numbers
    {"SELECT Count(*) FROM LOGBOOK WHERE L_DATE = #03/15/2001#", "2"},
    {"SELECT L_QSONR FROM LOGBOOK WHERE L_DATE + L_TIME > #03/15/2001 15:00:00# ORDER BY L_QSONR",
     "2 / 3 / 4"},
    {"SELECT L_QSONR FROM LOGBOOK WHERE (LOGBOOK.L_TIME > #12/30/1899 14.30# ) ORDER BY 1", "2 / 4"},
    {"SELECT Count(*) FROM LOGBOOK WHERE TimeValue(L_TIME) < #12:00:00#", "1"},
    {"SELECT L_QSONR FROM LOGBOOK WHERE L_DATE = DateSerial(2001, 3, 15) ORDER BY 1", "1 / 2"},
    {"SELECT TOP 2 L_CALL FROM LOGBOOK ORDER BY L_QSONR DESC", "dl1abc / OH2XYZ"},
    {"SELECT DISTINCTROW C_DXCC FROM CALLBOOK WHERE C_CALLID < 3 ORDER BY C_DXCC", "DL / K"},
    // & treats Null as empty; + on texts propagates Null; + on numbers adds
    {"SELECT L_CALL & \"-\" & L_QSL_MGR FROM LOGBOOK WHERE L_QSONR IN (1,3) ORDER BY L_QSONR",
     "DL1ABC- / OH2XYZ-DJ9MG"},
    {"SELECT L_CALL + \"-\" + L_QSL_MGR FROM LOGBOOK WHERE L_QSONR < 4 ORDER BY L_QSONR",
     "<null> / W1AW- / OH2XYZ-DJ9MG"},
    {"SELECT L_QSONr+10000000* L_LOTW_RECEIVED AS S FROM Logbook ORDER BY 1", "1 / 4 / 10000002 / 10000003"},
    {"SELECT (Max(L_QSONr+10000000* L_LOTW_RECEIVED) mod 10000000) mod 10000000 AS QSONr FROM LOGBOOK", "3"},
    {"SELECT Count(*) FROM LOGBOOK WHERE (L_QSONR mod 2) = 1", "2"},
    {"SELECT Abs(-3), Sgn(-2), 7 mod 3, -7 mod 3, 2 + 3 * 4, 10 \\ 4 FROM VERSION", "3,-1,1,-1,14,2"},
    // True is -1; a comparison with True or False tests for non-zero and zero
    {"SELECT True, False FROM VERSION", "-1,0"},
    {"SELECT L_QSONR FROM LOGBOOK WHERE Exists (SELECT C_CALLID FROM CALLBOOK WHERE C_CALLID = L_CALLID AND "
     "C_DXCC = \"DL\") = True ORDER BY 1",
     "1 / 4"},
    {"SELECT L_QSONR FROM LOGBOOK WHERE ( Exists (select C_CALLID From CALLBOOK where C_CALLID = L_CALLID "
     "And "
     "C_DXCC = \"DL\" )=False) ORDER BY 1",
     "2 / 3"},
    {"SELECT [BAND] FROM BANDS WHERE [LOW_FREQ] >= 7000 ORDER BY [BANDID]", "40m / 20m"},
    {"SELECT LOW_FREQ + HIGH_FREQ FROM BANDS WHERE BANDID = 1", "3810"},
    {"SELECT L_QSONR FROM LOGBOOK WHERE L_CALL Like \"dl%\" ORDER BY 1", "1 / 4"},
    {"SELECT L_QSONR FROM LOGBOOK WHERE L_CALL LIKE '_1AW'", "2"},
    {"SELECT L_CALL FROM LOGBOOK WHERE L_QSONR BETWEEN 2 AND 3 AND NOT L_CALL LIKE \"W%\"", "OH2XYZ"},
    {"SELECT IIf(L_QSL_MGR Is Null Or L_QSL_MGR = \"\", \"direct\", L_QSL_MGR) FROM LOGBOOK ORDER BY L_QSONR",
     "direct / direct / DJ9MG / direct"},
    {"SELECT Nz(L_QSL_RECEIVED, 9), Nz(L_NOTE) & \"!\" FROM LOGBOOK ORDER BY L_QSONR",
     "1,! / 0,nice! / 1,! / 9,!"},
    {"SELECT Mid(L_CALL, 2, 3), Left(L_CALL, 2), Right(L_CALL, 3), Len(L_CALL), Mid(L_CALL, 4) FROM LOGBOOK "
     "WHERE L_QSONR = 3",
     "H2X,OH,XYZ,6,XYZ"},
    {"SELECT UCase(L_CALL), LCase(L_CALL) FROM LOGBOOK WHERE L_QSONR = 4", "DL1ABC,dl1abc"},
    {"SELECT Trim(\"  a b  \") & \"|\", InStr(L_CALL, \"abc\"), Str(5), Val(\"12.5kHz\") FROM LOGBOOK WHERE "
     "L_QSONR = 1",
     "a b|,4, 5,12.5"},
    {"SELECT CInt(2.5), CInt(3.5), CLng(\"42\"), CDbl(\"1.5\"), Int(-2.5), Fix(-2.5), CStr(7) FROM VERSION",
     "2,4,42,1.5,-3,-2,7"},
    {"SELECT Round(2.5), Round(3.14159, 2) FROM VERSION", "2,3.14"},
    {"SELECT Year(L_DATE), Month(L_DATE), Day(L_DATE), Hour(L_TIME), Minute(L_TIME) FROM LOGBOOK WHERE "
     "L_QSONR = 3",
     "2002,4,1,8,5"},
    // a truth value shown as a value is Jet's -1
    {"SELECT ((HOUR(LOGBOOK.L_TIME)  = 14 and Minute(LOGBOOK.L_TIME) = 30)) FROM LOGBOOK WHERE L_QSONR = 1",
     "-1"},
    {"SELECT Format(L_DATE, \"yyyy-mm-dd\"), Format(L_TIME, \"hh:nn\"), Format(L_QRG, \"000000\") FROM "
     "LOGBOOK "
     "WHERE L_QSONR = 2",
     "2001-03-15,18:00,007050"},
    {"SELECT Format(DateValue(DatEadd(\"h\",-P_TIMEDIFF,L_date+L_Time)), \"mm/dd/yyyy\") AS QSODATE, "
     "Format(timeValue(DatEadd(\"h\",-P_TIMEDIFF,L_date+L_Time)), \"hh:nn\") AS QSOTIME from Logbook, PQTH "
     "WHERE L_QTHID = P_QTHID AND L_QSONR IN (1, 2) ORDER BY L_QSONR",
     "03/15/2001,13:30 / 03/15/2001,23:00"},
    {"SELECT Format(DateAdd(\"n\", 2, L_DATE + L_TIME), \"yyyy-mm-dd hh:nn\") FROM LOGBOOK WHERE L_QSONR = 4",
     "2003-01-01 00:01"},
    {"SELECT DateDiff(\"d\", #03/15/2001#, L_DATE), DatePart(\"yyyy\", L_DATE), DateDiff(\"yyyy\", "
     "#12/31/2001#, "
     "#01/01/2002#) FROM LOGBOOK WHERE L_QSONR = 3",
     "382,2002,1"},
    {"SELECT First(L_CALL), Last(L_CALL), Count(*) FROM LOGBOOK WHERE L_CALLID = 1", "DL1ABC,dl1abc,2"},
    {"SELECT L_MODEID, First(L_QSONR) FROM LOGBOOK GROUP BY L_MODEID ORDER BY L_MODEID", "3,1 / 9,2"},
    // with order keys the rows' feeding order does not matter
    {"SELECT First(L_CALL, 0 - L_QSONR), Last(L_CALL, 0 - L_QSONR, L_DATE) FROM LOGBOOK WHERE L_CALLID = 1",
     "dl1abc,DL1ABC"},
    {"SELECT L_CALL, [BAND], MODE FROM (LOGBOOK INNER JOIN BANDS ON LOGBOOK.L_BANDID = BANDS.BANDID) INNER "
     "JOIN "
     "MODES ON LOGBOOK.L_MODEID = MODES.MODEID WHERE L_QSONR = 2",
     "W1AW,40m,SSB"},
    {"SELECT IIf( (P_WAE is Null) Or (P_WAE=''),[P_DXCC],[P_WAE]) AS EUDX, lOGBOOK.L_QSONR AS s_qsonR FROM "
     "lOGBOOK INNER JOIN pQTH ON lOGBOOK.L_QTHID = pQTH.P_QTHID ORDER BY 2",
     "DL,1 / K,2 / OH,3 / DL,4"},
    {"Select L_QSL_CardNr as S_QSL_CardNr,IIF(Count(*)>1,1,0) as MultiQSO from Logbook where L_QSL_CardNr >0 "
     "group by L_QSL_CardNr union Select 0 as L_QSL_CardNr, 0 as MultiQSO from logbook ORDER BY 1",
     "0,0 / 7,1 / 8,0"},
    // Jet's derived table [SELECT ...]. AS x
    {"SELECT SR.L_QSONR, SR.HaveMGR FROM [SELECT IIF((LOGBOOK.L_QSL_MGR is null) or(LOGBOOK.L_QSL_MGR = '') "
     "or "
     "(C_Mgr.C_CALL is Null), 0,1) AS HaveMGR, L_QSONR FROM LOGBOOK LEFT JOIN CALLBOOK AS C_Mgr ON "
     "LOGBOOK.L_QSL_MGR = C_Mgr.C_CALL]. AS SR ORDER BY SR.L_QSONR",
     "1,0 / 2,0 / 3,1 / 4,0"},
    // the QSL card sort order, as the stored query computes it
    {"SELECT * FROM (SELECT IIF(SortDXCC is null,'      ', Left(SortDXCC+'      ',6))+Trim(Str(SortMgr))+ "
     "Right('000000'+Trim(Str(Sortgrup)),3) +Sortcall as QSLSortKey, L_QSONr FROM (SELECT IIF(Rule_QSL is "
     "null,1, "
     "IIF(Rule_QSL=2,Len(Sortcall),SortPrefixNr)) as Sortgrup, IIF(Rule_QSLMgr is null or HaveMGR=0 "
     ",1,Rule_QSLMgr) "
     "as SortMgr, * FROM [SELECT IIF((LOGBOOK.L_QSL_MGR is null) or(LOGBOOK.L_QSL_MGR = '') or (C_Mgr.C_CALL "
     "is "
     "Null), 0,1) AS HaveMGR, IIF((LOGBOOK.L_QSL_MGR is null) or(LOGBOOK.L_QSL_MGR = '') or (C_Mgr.C_CALL is "
     "Null), "
     "CALLBOOK.C_DXCC,C_Mgr.C_DXCC) AS SortDXCC, IIF((LOGBOOK.L_QSL_MGR is null) or(LOGBOOK.L_QSL_MGR = '') "
     "or "
     "(C_Mgr.C_CALL is Null), CALLBOOK.C_CALL,C_Mgr.C_CALL+'-'+CALLBOOK.C_CALL) AS Sortcall, "
     "IIF((LOGBOOK.L_QSL_MGR is null) or(LOGBOOK.L_QSL_MGR = '') or (C_Mgr.C_CALL is Null), "
     "CALLBOOK.C_PrefixNr,C_Mgr.C_PrefixNr) AS SortPrefixNr, L_QSONR FROM (LOGBOOK LEFT JOIN CALLBOOK AS "
     "C_Mgr ON "
     "LOGBOOK.L_QSL_MGR = C_Mgr.C_CALL) INNER JOIN CALLBOOK ON LOGBOOK.L_CALLID = CALLBOOK.C_CALLID]. AS SR "
     "LEFT "
     "JOIN [select Rule_QSL,Rule_QSLMgr,RuleKey from sortrule where RuleType=\"QSL\"]. AS SR1 ON SR.SortDXCC "
     "= "
     "SR1.RuleKey ) ) ORDER BY QSLSortKey, L_QSONr",
     "DL    1006DL1ABC,1 / DL    1006DL1ABC,4 / DL    2012DJ9MG-OH2XYZ,3 / K     1001W1AW,2"},
    {"SELECT D.REPID, (Select Count(*) from REPBAND as R where R.REPID = D.REPID) FROM REPBNAME AS D ORDER "
     "BY 1",
     "1,3 / 2,2"},
    {"select Info from Version where ID = \"VERSION\"", "0503"},
};

// Several rows pin rules in which Jet differs from plain SQL arithmetic. CInt takes halves to the
// even number, so 2.5 gives 2 and 3.5 gives 4; Int goes down to -3 for -2.5 where Fix cuts to -2.
// First with the key 0 - L_QSONR picks the smallest key, so of the log rows 1 and 4 it takes row 4
// with key -4.
TEST_F(JetStatements, QueriesGiveJetsRows)
{
    // Keeps the loop from passing on a table that was emptied or cut down.
    ASSERT_GE(std::size(kQueries), 30u);
    for (const QueryCase &c : kQueries) {
        const QString jet = QString::fromUtf8(c.jet);
        // The try stands inside the loop so that an engine error in one statement is reported with
        // its text and does not hide the results of the following ones.
        try {
            EXPECT_EQ(rowsText(db, jet), QString::fromUtf8(c.rows))
                << c.jet << "\n-> " << db.translate(jet).toStdString();
        } catch (const DbError &e) {
            ADD_FAILURE() << c.jet << "\n-> " << e.what() << "\n" << db.translate(jet).toStdString();
        }
    }
}

// The statement, the number of rows execute() must report as changed, and a query with its
// expected rows that shows the change really reached the table.
struct ActionCase {
    const char *jet;
    int changes;
    const char *check;
    const char *rows;
};

// The order matters, because the cases share one database. The first two deletes leave 3 and then
// 2 log rows; the third case sets the KC4 that the fourth one looks for. In that fourth case P_WAE
// takes the value P_DXCC had before the statement, so the check gives KL/KC4 and not KL/KL. The
// last delete counts 2 rows because one of them was inserted by an earlier case.
const ActionCase kActions[] = {
    {"Delete * from LOGBOOK where L_QSONR = 4", 1, "SELECT Count(*) FROM LOGBOOK", "3"},
    {"DELETE LOGBOOK.* FROM LOGBOOK WHERE L_CALL = \"oh2xyz\"", 1, "SELECT Count(*) FROM LOGBOOK", "2"},
    {"UPDATE PQTH SET P_DXCC ='KC4' where  P_DXCC= 'OH'", 1,
     "SELECT P_QTHID FROM PQTH WHERE P_DXCC = \"kc4\"", "3"},
    {"UPDATE PQTH SET PQTH.P_DXCC = 'KL', [pqth].P_WAE = P_DXCC WHERE Pqth.P_DXCC IN(\"KC4\")", 1,
     "SELECT P_DXCC & '/' & P_WAE FROM PQTH WHERE P_QTHID = 3", "KL/KC4"},
    {"Update Version set Info = \"0001\" where ID =\"VERSION\"", 1,
     "select Info from Version where ID = \"VERSION\"", "0001"},
    {"Insert into Version (ID,Info) values(\"COUNTRY\",\"0000\")", 1, "SELECT Count(*) FROM VERSION", "2"},
    {"INSERT INTO GRPNAME (GRPID, NAME, CREATED) VALUES (-2, \"interne Workgroup\", #02/01/1999#)", 1,
     "SELECT Format(CREATED, \"dd.mm.yyyy\") FROM GRPNAME WHERE GRPID = -2", "01.02.1999"},
    {"UPDATE LOGBOOK SET L_Incomplete = True WHERE L_QSONR = 1", 1,
     "SELECT L_Incomplete FROM LOGBOOK WHERE L_QSONR = 1", "-1"},
    {"Delete * from GRPNAME", 2, "SELECT Count(*) FROM GRPNAME", "0"},
};

TEST_F(JetStatements, ActionStatementsChangeWhatJetChanges)
{
    // Failures are recorded without leaving the loop, so a case that fails can make later ones
    // fail with it; look at the first message first.
    for (const ActionCase &c : kActions) {
        try {
            EXPECT_EQ(db.execute(QString::fromUtf8(c.jet)), c.changes) << c.jet;
            EXPECT_EQ(rowsText(db, QString::fromUtf8(c.check)), QString::fromUtf8(c.rows)) << c.jet;
        } catch (const DbError &e) {
            ADD_FAILURE() << c.jet << "\n-> " << e.what();
        }
    }
}

TEST_F(JetStatements, DdlKeepsTheJetTypes)
{
    // Uses several names for the same type on purpose: YESNO and BIT, DOUBLE and FLOAT, TEXT, CHAR
    // and VARCHAR must each end up as one JetType.
    db.execute(QStringLiteral(
        "CREATE TABLE T (ID COUNTER, A TEXT(50), B MEMO, C YESNO, D DATETIME, E BYTE, F SHORT, "
        "G LONG, H SINGLE, I DOUBLE, J CURRENCY, K CHAR(1), L AUTOINCREMENT, M BIT, N FLOAT, "
        "O VARCHAR(15) NOT NULL, CONSTRAINT T_PK PRIMARY KEY (ID))"));
    // The length is the declared size for the text columns and 0 for a type that has none, MEMO
    // included.
    struct Expect {
        const char *name;
        JetType type;
        int length;
    };
    // two counters cannot both be SQLite's key: the second stays a plain integer
    const Expect expected[] = {
        {"ID", JetType::Counter, 0}, {"A", JetType::Text, 50},    {"B", JetType::Memo, 0},
        {"C", JetType::YesNo, 0},    {"D", JetType::DateTime, 0}, {"E", JetType::Byte, 0},
        {"F", JetType::SmallInt, 0}, {"G", JetType::Integer, 0},  {"H", JetType::Single, 0},
        {"I", JetType::Double, 0},   {"J", JetType::Currency, 0}, {"K", JetType::Text, 1},
        {"M", JetType::YesNo, 0},    {"N", JetType::Double, 0},   {"O", JetType::Text, 15}};
    // Created as T and looked up as t: table names match without case.
    const auto cols = db.columns(QStringLiteral("t"));
    for (const Expect &e : expected) {
        const auto it =
            std::find_if(cols.begin(), cols.end(), [&](const ColumnInfo &c) { return c.name == e.name; });
        // Has to end the test when the column is missing, since the next lines dereference the
        // iterator.
        ASSERT_NE(it, cols.end()) << e.name;
        EXPECT_EQ(it->type, e.type) << e.name << " " << it->declaredType.toStdString();
        EXPECT_EQ(it->maxLength, e.length) << e.name;
    }
    // Relies on columns() keeping the order of declaration: ID comes first, and O, the NOT NULL
    // column, last.
    EXPECT_TRUE(cols[0].autoIncrement);
    EXPECT_TRUE(cols.back().required);
    // a memo holding digits stays text, and memo texts compare without case
    db.execute(QStringLiteral("INSERT INTO T (A, B, O) VALUES (\"x\", \"00123\", \"y\")"));
    // The insert names no ID, so the counter supplies 1. The leading zeros would be gone if B had
    // been turned into a number, and "X" has to find the stored "x".
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT ID, B FROM T WHERE A = \"X\"")), QStringLiteral("1,00123"));
}

TEST(JetTranslator, RejectsUnreadableText)
{
    // Four ways to be refused, each by a DbError from the translator alone, with no database open:
    // a text that is never closed, a date with month 13 and day 45, a bracket that is never
    // closed, and a TRANSFORM statement.
    EXPECT_THROW(translateJet(QStringLiteral("SELECT \"open FROM X")), DbError);
    EXPECT_THROW(translateJet(QStringLiteral("SELECT * FROM X WHERE D = #13/45/2001#")), DbError);
    EXPECT_THROW(translateJet(QStringLiteral("SELECT (1 FROM X")), DbError);
    EXPECT_THROW(translateJet(QStringLiteral("TRANSFORM Count(*) SELECT A FROM X GROUP BY A")), DbError);
}

// A long chain of one operator, a long list or a long compound takes time in proportion to its
// length: stored queries are translated at every open of the log.
TEST(JetTranslator, LongChainsAndListsTakeTimeInProportionToTheirLength)
{
    // Work that grows with the square of the length would take 2.5 billion steps at this size,
    // against 50000 for work in proportion to it, so the time bound tells the two apart.
    constexpr int n = 50000;
    // The head already holds the first term, so a count of n gives n operators but n + 1 terms.
    // With a count of 2, the first case reads "SELECT 1+1+1".
    const auto repeat = [](const char *head, const char *unit, int count, const char *tail = "") {
        return QString::fromLatin1(head) + QString::fromLatin1(unit).repeated(count) +
               QString::fromLatin1(tail);
    };
    struct Case {
        const char *name;
        QString jet;
        const char *mark; // what the translation holds once per term
        qsizetype count;
    };
    // The count proves that no term was lost or doubled. Marks that stand for an operator occur n
    // times, such as jet_plus( for a sum of columns; marks that stand for a term occur n + 1
    // times, such as LIKE. The unions use a tenth of the length, giving 5001 selects, and their
    // marks show what the Jet words turn into: TOP 1 becomes LIMIT 1, and DISTINCTROW disappears
    // from the select.
    const Case cases[] = {
        {"a sum of numbers", repeat("SELECT 1", "+1", n), "+", n},
        {"a sum of columns", repeat("SELECT L_QSONR", "+L_QSONR", n), "jet_plus(", n},
        {"a chain of texts", repeat("SELECT L_CALL", " & L_CALL", n), "jet_concat(", n},
        {"a chain of quotients", repeat("SELECT L_QSONR", " / 2", n), "jet_div(", n},
        {"conditions joined by OR", repeat("SELECT * FROM LOGBOOK WHERE L_QSONR = 1", " OR L_QSONR = 1", n),
         " OR ", n},
        {"patterns joined by OR",
         repeat("SELECT * FROM LOGBOOK WHERE L_CALL LIKE 'D*'", " OR L_CALL LIKE 'D*'", n), "LIKE", n + 1},
        {"conditions joined by XOR", repeat("SELECT * FROM LOGBOOK WHERE L_QSONR = 1", " XOR L_QSONR = 1", n),
         "jet_xor(", n},
        {"a select list of truth values", repeat("SELECT True", ", True", n), "-1", n + 1},
        {"assignments naming their table",
         repeat("UPDATE LOGBOOK SET LOGBOOK.L_CALL = 'x'", ", LOGBOOK.L_CALL = 'x'", n), "L_CALL =", n + 1},
        {"a union of TOP selects",
         repeat("SELECT TOP 1 L_CALL FROM LOGBOOK", " UNION SELECT TOP 1 L_CALL FROM LOGBOOK", n / 10),
         "LIMIT 1", n / 10 + 1},
        {"a union of DISTINCTROW selects",
         repeat("SELECT DISTINCTROW L_CALL FROM LOGBOOK", " UNION SELECT DISTINCTROW L_CALL FROM LOGBOOK",
                n / 10),
         "SELECT L_CALL", n / 10 + 1},
    };
    for (const Case &c : cases) {
        // The checks below are shared by all cases, so a failure needs the name of the case added
        // to it.
        SCOPED_TRACE(c.name);
        const qint64 start = tnk::test::threadCpuMs();
        const QString sql = translateJet(c.jet).sql;
        // Read before the marks are counted, so that the search through the long result does not
        // add to the measured time.
        EXPECT_LT(tnk::test::threadCpuMs() - start, tnk::test::boundMs(1000));
        EXPECT_EQ(sql.count(QLatin1String(c.mark)), c.count);
    }
}

// A call nests in the one before it: a chain far longer than the stack is deep is still translated.
TEST(JetTranslator, AChainOfAnyLengthIsTranslatedWithoutRecursion)
{
    // The operator groups from the left, so every further term wraps the call built so far: a & b
    // & c becomes a jet_concat call within a jet_concat call, here 300000 deep. The result is only
    // counted and not run. A translator that called itself once per level would risk running out
    // of stack here.
    const QString sql =
        translateJet(QStringLiteral("SELECT L_CALL") + QStringLiteral(" & L_CALL").repeated(300000)).sql;
    EXPECT_EQ(sql.count(QLatin1String("jet_concat(")), 300000);
}

TEST(JetTranslator, RefusesDeepNestingQuickly)
{
    // Builds a number within the given count of bracket pairs: a depth of 2 gives "SELECT ((1)) AS
    // X".
    const auto nested = [](int depth) {
        return QStringLiteral("SELECT ") + QString(depth, QLatin1Char('(')) + QStringLiteral("1") +
               QString(depth, QLatin1Char(')')) + QStringLiteral(" AS X");
    };
    // The limit itself is still allowed; the first text in the loop below, one level deeper, must
    // be refused. Moving the limit by one in either direction breaks one of the two checks.
    EXPECT_EQ(translateJet(nested(kMaxNesting)).kind, StatementKind::Plain);
    // The last text has no closing brackets at all, yet its error must speak of nesting and not of
    // a missing bracket. The depth therefore has to be checked on the way in, before the end of
    // the text is reached.
    for (const QString &text : {nested(kMaxNesting + 1), nested(100000),
                                QStringLiteral("SELECT ") + QString(100000, QLatin1Char('('))}) {
        const qint64 start = tnk::test::threadCpuMs();
        try {
            translateJet(text);
            // Records the failure and carries on, so the time is still checked for a text that was
            // wrongly accepted.
            ADD_FAILURE() << "accepted a nesting of " << text.size() << " characters";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("nested"))) << e.message().toStdString();
        }
        // A refusal must be quick as well: the time covers the throw, so a translator that worked
        // through all 100000 levels slowly before giving up would fail here.
        EXPECT_LT(tnk::test::threadCpuMs() - start, tnk::test::boundMs(1000));
    }
}

} // namespace
