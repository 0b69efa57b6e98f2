// Jet's semantics that the statistics, log views, reports and imports rely on: each class a table of Jet
// statements and the answer Jet gives, on the fixture log plus a table of operators with mixed-case and
// German names.

#include "jet_fixture.h"

#include "platform/jet/jet_functions.h"
#include "platform/jet/jet_text.h"
#include "platform/jet/translator.h"
#include "support/test_support.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tnk::jet;
using namespace tnk::jet::test;

namespace {

// GoogleTest makes a new object for each test, so each test gets its own file with fresh tables,
// and rows changed by one test are not seen by the next.
class JetSemantics : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept as a member so that a test can close the database and open the same file again.
        path = home.file(QStringLiteral("LOG.MDB"));
        db.open(path, OpenMode::CreateNew);
        createLogFixture(db);
        // IDs 1 to 11 are taken, so tests add their rows from 20 up. Rows 1 and 2 as well as 8 and
        // 9 have names that are equal without case, while row 3 differs from row 1 by the umlaut
        // only. WORKED stays Null throughout, and OK is given for the first two rows only. The
        // field lengths, such as ten characters for CALL, are limits that the refusal tests run
        // against.
        const char *statements[] = {
            "CREATE TABLE OPS (ID INTEGER NOT NULL, NAME VARCHAR(20), CITY TEXT(30), CALL VARCHAR(10), "
            "QRG INTEGER, BAND SMALLINT, POWER BYTE, WORKED DATETIME, OK YESNO, FEE CURRENCY, "
            "CONSTRAINT OPS_PK PRIMARY KEY (ID))",
            "INSERT INTO OPS (ID, NAME, CITY, CALL, QRG, OK) VALUES (1, \"Müller\", \"München\", \"DL1ABC\", "
            "14025, True)",
            "INSERT INTO OPS (ID, NAME, CITY, CALL, QRG, OK) VALUES (2, \"MÜLLER\", \"Köln\", \"dl2xyz\", "
            "7050, "
            "False)",
            "INSERT INTO OPS (ID, NAME, CITY, CALL, QRG) VALUES (3, \"Muller\", \"Berlin\", \"DK3AA\", 3550)",
            "INSERT INTO OPS (ID, NAME, CITY, CALL) VALUES (4, \"Schäfer\", \"Straße 1\", \"DF4S\")",
            "INSERT INTO OPS (ID, NAME, CITY, CALL) VALUES (5, \"Abel\", \"Zürich\", \"HB9X\")",
            "INSERT INTO OPS (ID, NAME, CITY, CALL) VALUES (6, \"Zander\", \"Aachen\", \"DL6Z\")",
            "INSERT INTO OPS (ID, NAME, CITY, CALL) VALUES (7, \"Öztürk\", \"Essen\", \"TA1A\")",
            "INSERT INTO OPS (ID, NAME, CITY, CALL) VALUES (8, \"Groß\", \"Ulm\", \"DL9ZZ\")",
            "INSERT INTO OPS (ID, NAME, CITY, CALL) VALUES (9, \"GROSS\", \"STRASSE 1\", \"dl9zz\")",
            "INSERT INTO OPS (ID, NAME, CITY, CALL) VALUES (10, \"Übel\", \"Oberursel\", \"DO1U\")",
            "INSERT INTO OPS (ID, NAME, CITY, CALL) VALUES (11, \"Ärmel\", \"Ahlen\", \"DM2A\")",
        };
        for (const char *sql : statements)
            db.execute(QString::fromUtf8(sql));
    }

    // A query and its expected answer in the form rowsText gives: commas between values, slashes
    // between rows.
    struct Case {
        const char *jet;
        const char *rows;
    };

    // The array is taken by reference so that its length is deduced. Each case has its own try
    // block: a query that throws fails with its message, and the remaining cases still run. The
    // translated SQL is printed with a failure, since the fault may lie in the translation or in
    // the evaluation.
    template <size_t N> void expectRows(const Case (&cases)[N])
    {
        for (const Case &c : cases) {
            const QString jet = QString::fromUtf8(c.jet);
            try {
                EXPECT_EQ(rowsText(db, jet).toStdString(), std::string(c.rows))
                    << c.jet << "\n-> " << db.translate(jet).toStdString();
            } catch (const DbError &e) {
                ADD_FAILURE() << c.jet << "\n-> " << e.what() << "\n" << db.translate(jet).toStdString();
            }
        }
    }

    // A statement that changes data, the number of changed rows execute() must return, and a query
    // with the answer it must give afterwards.
    struct ActionCase {
        const char *jet;
        int changes;
        const char *check;
        const char *rows;
    };

    // The cases run in order on one database, so a later case sees the changes of the earlier
    // ones; moving a case can change what others must expect. If the action throws, its check
    // query is skipped.
    template <size_t N> void expectActions(const ActionCase (&cases)[N])
    {
        for (const ActionCase &c : cases) {
            try {
                EXPECT_EQ(db.execute(QString::fromUtf8(c.jet)), c.changes)
                    << c.jet << "\n-> " << db.translate(QString::fromUtf8(c.jet)).toStdString();
                EXPECT_EQ(rowsText(db, QString::fromUtf8(c.check)).toStdString(), std::string(c.rows))
                    << c.jet;
            } catch (const DbError &e) {
                ADD_FAILURE() << c.jet << "\n-> " << e.what() << "\n"
                              << db.translate(QString::fromUtf8(c.jet)).toStdString();
            }
        }
    }

    // Stands before db so that the connection closes before the temporary directory is removed.
    tnk::test::TempHome home;
    QString path;
    Connection db;
};

// 1. "/" divides as floating point whatever its operands; "\" divides integers.
TEST_F(JetSemantics, DivisionIsFloatingPoint)
{
    const Case cases[] = {
        {"SELECT 7 / 2, 7 \\ 2, -7 \\ 2, 10 / 4 * 2, 1 / 3 * 3 FROM VERSION", "3.5,3,-3,5,1"},
        {"SELECT L_QRG / 1000 FROM LOGBOOK WHERE L_QSONR = 1", "14.025"},
        {"SELECT Int(L_QRG / 1000), L_QRG \\ 1000 FROM LOGBOOK WHERE L_QSONR = 1", "14,14"},
        {"SELECT Count(*) FROM LOGBOOK WHERE L_QRG / 1000 > 14", "2"},
        {"SELECT Sum(L_QRG) / Count(*) FROM LOGBOOK", "9273.75"},
        {"SELECT L_QRG / L_QSL_RECEIVED FROM LOGBOOK WHERE L_QSONR = 4", "<null>"},
        {"SELECT 2 ^ 3 / 4 FROM VERSION", "2"},
        {"SELECT (LOW_FREQ + HIGH_FREQ) / 2 FROM BANDS WHERE BANDID = 3", "7050"},
        {"SELECT Format(HIGH_FREQ / 3, \"0.000\") FROM BANDS WHERE BANDID = 3", "2366.667"},
    };
    expectRows(cases);
    // A divisor of zero is an error, unlike the Null divisor above, which gives Null.
    EXPECT_THROW(db.scalar(QStringLiteral("SELECT L_QRG / 0 FROM LOGBOOK")), DbError);
}

// 2. Texts compare without case wherever Jet compares them, not only where a text column is an operand.
TEST_F(JetSemantics, TextComparesWithoutCaseEverywhere)
{
    // The log has DL1ABC and dl1abc, so most answers differ by one if case counts. The test
    // Left(L_CALL, 1) > 'd' is stricter: comparing character codes would put the capitals W and O
    // before d and count none instead of two. The UNION has four rows because the three calls of
    // the log are also in the call book, which adds DJ9MG.
    const Case cases[] = {
        {"SELECT Count(*) FROM LOGBOOK WHERE Left(L_CALL, 2) = 'dl'", "2"},
        {"SELECT Count(*) FROM LOGBOOK WHERE 'dl' = Left(L_CALL, 2)", "2"},
        {"SELECT Count(*) FROM LOGBOOK WHERE Left(L_CALL, 1) > 'd'", "2"},
        {"SELECT Count(*) FROM LOGBOOK WHERE UCase(L_CALL) = \"dl1abc\"", "2"},
        {"SELECT Count(*) FROM LOGBOOK WHERE L_CALL & '' = 'Dl1aBc'", "2"},
        // GROUP BY and ORDER BY of an expression
        {"SELECT Count(*) FROM LOGBOOK GROUP BY Left(L_CALL, 2) ORDER BY Count(*) DESC, 1", "2 / 1 / 1"},
        {"SELECT L_QSONR FROM LOGBOOK ORDER BY Left(L_CALL, 3), L_QSONR", "1 / 4 / 3 / 2"},
        {"SELECT L_QSONR FROM LOGBOOK ORDER BY L_CALL, L_QSONR", "1 / 4 / 3 / 2"},
        // IIf conditions, IN lists
        {"SELECT IIf(Left(L_CALL, 1) = 'w', 'yes', 'no') FROM LOGBOOK ORDER BY L_QSONR",
         "no / yes / no / no"},
        {"SELECT IIf('abc' = 'ABC', 1, 0), IIf(\"Ä\" = \"ä\", 1, 0) FROM VERSION", "1,1"},
        {"SELECT Count(*) FROM LOGBOOK WHERE Left(L_CALL, 2) IN ('dl', 'oh')", "3"},
        {"SELECT Count(*) FROM LOGBOOK WHERE L_CALL IN ('dl1abc', 'w1aw')", "3"},
        // DISTINCT and UNION
        {"SELECT Count(*) FROM (SELECT DISTINCT L_CALL FROM LOGBOOK)", "3"},
        {"SELECT Count(*) FROM (SELECT DISTINCT L_CALL & '' FROM LOGBOOK)", "3"},
        {"SELECT Count(*) FROM (SELECT DISTINCT IIf(L_QSONR > 0, L_CALL, Null) FROM LOGBOOK)", "3"},
        {"SELECT Count(*) FROM (SELECT L_CALL FROM LOGBOOK UNION SELECT C_CALL FROM CALLBOOK)", "4"},
        {"SELECT Count(*) FROM (SELECT UCase(L_CALL) AS C FROM LOGBOOK UNION SELECT LCase(C_CALL) FROM "
         "CALLBOOK)",
         "4"},
        {"SELECT Count(*) FROM (SELECT 'DL' AS P FROM VERSION UNION SELECT 'dl' FROM VERSION)", "1"},
        // joins and aggregates over expressions
        {"SELECT Count(*) FROM LOGBOOK INNER JOIN CALLBOOK ON LCase(LOGBOOK.L_CALL) = CALLBOOK.C_CALL", "4"},
        {"SELECT Count(*) FROM LOGBOOK WHERE Mid(L_CALL, 2) = 'L1ABC'", "2"},
        {"SELECT Count(DISTINCT Left(L_CALL, 2)) FROM LOGBOOK", "3"},
    };
    expectRows(cases);
    // a parameter against a function result
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT Count(*) FROM LOGBOOK WHERE Left(L_CALL, 2) = :p"),
                       {{"p", QStringLiteral("Dl")}}),
              QStringLiteral("2"));
    // The parameter stands on the left here, so neither operand is a plain text column that could
    // lend its collation to the comparison.
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT Count(*) FROM LOGBOOK WHERE :p = Right(L_CALL, 3)"),
                       {{"p", QStringLiteral("AbC")}}),
              QStringLiteral("2"));
}

// 3. Letters beyond ASCII: equality, LIKE, GROUP BY and unique indexes ignore their case; ORDER BY sorts
// Ä with A, Ö with O, Ü with U, ß as ss.
TEST_F(JetSemantics, GermanLettersCompareAndSortAsJetDoes)
{
    // Case and ß against ss make no difference to equality, but an umlaut does: 'müller' finds
    // rows 1 and 2, 'MULLER' only row 3, while the pattern 'm_ller' finds all three. Two pairs of
    // equal names reduce eleven rows to nine distinct ones. With plain character codes Öztürk,
    // Übel and Ärmel would sort behind Zander, and the last case would count three instead of
    // none.
    const Case cases[] = {
        {"SELECT Count(*) FROM OPS WHERE NAME = 'müller'", "2"},
        {"SELECT Count(*) FROM OPS WHERE NAME = 'MULLER'", "1"},
        {"SELECT Count(*) FROM OPS WHERE NAME = 'gross'", "2"},
        {"SELECT Count(*) FROM OPS WHERE NAME LIKE 'MÜ%'", "2"},
        {"SELECT Count(*) FROM OPS WHERE NAME LIKE 'm_ller'", "3"},
        {"SELECT Count(*) FROM OPS WHERE CITY LIKE '%ÜRICH'", "1"},
        {"SELECT Count(*) FROM OPS WHERE UCase(CITY) = 'münchen'", "1"},
        {"SELECT Count(*) FROM OPS WHERE CITY = 'straße 1'", "2"},
        {"SELECT ID FROM OPS WHERE NAME IN ('öztürk', 'ÜBEL') ORDER BY ID", "7 / 10"},
        {"SELECT Count(*) FROM OPS GROUP BY NAME HAVING Count(*) > 1", "2 / 2"},
        {"SELECT Count(*) FROM (SELECT DISTINCT NAME FROM OPS)", "9"},
        {"SELECT NAME FROM OPS ORDER BY NAME, ID",
         "Abel / Ärmel / Groß / GROSS / Muller / Müller / MÜLLER / Öztürk / Schäfer / Übel / Zander"},
        {"SELECT CITY FROM OPS WHERE ID > 4 ORDER BY CITY DESC",
         "Zürich / Ulm / STRASSE 1 / Oberursel / Essen / Ahlen / Aachen"},
        {"SELECT UCase(\"straße\"), LCase(\"ÄÖÜ\") FROM VERSION", "STRASSE,äöü"},
        {"SELECT Count(*) FROM OPS WHERE NAME > 'Zander'", "0"},
    };
    expectRows(cases);

    // a unique index takes "Müller" once in any case
    db.execute(QStringLiteral("CREATE TABLE NAMES (NAME VARCHAR(20))"));
    db.execute(QStringLiteral("CREATE UNIQUE INDEX NAMES_NAME ON NAMES (NAME)"));
    db.execute(QStringLiteral("INSERT INTO NAMES VALUES (\"Müller\")"));
    // Accepted beside "Müller": the two sort next to each other but are not equal, so the unique
    // index has room for both.
    db.execute(QStringLiteral("INSERT INTO NAMES VALUES (\"Muller\")"));
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO NAMES VALUES (\"MÜLLER\")")), DbError);
    db.execute(QStringLiteral("INSERT INTO NAMES VALUES (\"Straße\")"));
    // ß counts as ss in the index as well, so this is the same key as the row before.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO NAMES VALUES (\"STRASSE\")")), DbError);
    // The stored spelling comes back, not the one that was bound.
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT NAME FROM NAMES WHERE NAME = :n"), {{"n", "mÜller"}}),
              QStringLiteral("Müller"));
}

// Calls the comparison function directly, without a database. SQLite sorts and searches its
// indexes by the collation, so a comparison that contradicts itself would lead to rows that are
// stored but not found.
TEST(JetTextCollation, OrdersAsJetAndIsATotalOrder)
{
    struct Pair {
        const char *a;
        const char *b;
        int sign;
    };
    // The third value is the sign expected for a against b. An umlaut decides only where the base
    // letters are equal: Muller comes before Müller, but Öl before Ozean because l comes before z.
    // Groß comes before Grosz because ss comes before sz.
    const Pair pairs[] = {
        {"Müller", "MÜLLER", 0}, {"Straße", "STRASSE", 0}, {"abc", "ABC", 0},     {"Muller", "Müller", -1},
        {"Äpfel", "Zebra", -1},  {"Abel", "Äpfel", -1},    {"Öl", "Ozean", -1},   {"Übel", "Uhu", -1},
        {"Groß", "Grosz", -1},   {"abc", "ABD", -1},       {"DL1", "dl1abc", -1}, {"", "a", -1},
        {"a_b", "ab", -1},       {"Ærø", "aero", 1},       {"ÉCOLE", "école", 0}, {"z", "Ä", 1},
    };
    for (const Pair &p : pairs) {
        const QString a = QString::fromUtf8(p.a), b = QString::fromUtf8(p.b);
        // Both directions are compared, since swapping the operands must turn the sign around.
        // Only the sign counts, so the checks below reduce each result to -1, 0 or 1.
        const int r = compareJetText(a, b), back = compareJetText(b, a);
        EXPECT_EQ((r > 0) - (r < 0), p.sign) << p.a << " / " << p.b;
        EXPECT_EQ((back > 0) - (back < 0), -p.sign) << p.b << " / " << p.a;
    }
    // transitive over a mixed set: a sort by it is consistent in every order of comparison
    QStringList words = {QStringLiteral("Müller"), QStringLiteral("muller"), QStringLiteral("MÜLLER"),
                         QStringLiteral("Muß"),    QStringLiteral("MUSS"),   QStringLiteral("Mus"),
                         QStringLiteral("mut"),    QStringLiteral("Mü"),     QStringLiteral("M"),
                         QStringLiteral("Ölig"),   QStringLiteral("olig"),   QStringLiteral("ol")};
    // Goes through all 12 x 12 x 12 = 1728 triples, including those that repeat a word. Whenever x
    // is not after y and y not after z, x must not come after z. The list mixes equal spellings,
    // umlauts and short prefixes, where a comparison in several stages is most easily
    // inconsistent.
    for (const QString &x : words)
        for (const QString &y : words)
            for (const QString &z : words)
                if (compareJetText(x, y) <= 0 && compareJetText(y, z) <= 0) {
                    EXPECT_LE(compareJetText(x, z), 0)
                        << x.toStdString() << y.toStdString() << z.toStdString();
                }
}

TEST(JetDeclaredTypes, TheTypeWordDecidesWhateverSurroundsIt)
{
    // The whole type word has to match, so longer words that merely begin with a known type stay
    // Unknown, and so does a declaration without a word before the parenthesis. Leading spaces and
    // small letters make no difference. A tab is accepted between the word and a parenthesis, as
    // in Text\t(50), but not as the only gap before NOT NULL.
    const std::pair<const char *, JetType> cases[] = {
        {"VARCHAR(15)", JetType::Text},
        {"  varchar (15) NOT NULL ", JetType::Text},
        {"Text\t(50)", JetType::Text},
        {"DOUBLE PRECISION", JetType::Double},
        {"datetime", JetType::DateTime},
        {"UniqueIdentifier", JetType::Guid},
        {"INTEGER\tNOT NULL", JetType::Unknown}, // a tab does not end the word
        {"", JetType::Unknown},
        {"(10)", JetType::Unknown},
        {"UNIQUEIDENTIFIERS", JetType::Unknown},
        {"VARCHARACTER", JetType::Unknown},
        {"\xc4\xb1nteger", JetType::Integer}, // a dotless i upper-cases to I
        {"L\xc3\xb6ng", JetType::Unknown},
    };
    for (const auto &[declared, type] : cases)
        EXPECT_EQ(jetTypeOf(QString::fromUtf8(declared)), type) << declared;
}

TEST(JetLikePatterns, ListsRangesAndCase)
{
    struct Case {
        const char *text;
        const char *pattern;
        bool match;
    };
    // A wildcard or an opening bracket within brackets stands for itself, so a[%]b matches only a
    // real percent sign. Ranges ignore case, and Ä falls within a to c. An exclamation mark
    // negates the list, yet ü and u remain different letters: M[!ü]ller matches Muller.
    const Case cases[] = {
        {"DL1ABC", "[a-d]%", true},
        {"OH2XYZ", "[a-d]%", false},
        {"OH2XYZ", "[!d]%", true},
        {"dl1abc", "[!d]%", false},
        {"W1AW", "_1[A-Z]W", true},
        {"Müller", "MÜ%", true},
        {"Müller", "M[ÜU]LLER", true},
        {"Muller", "M[!ü]ller", true},
        {"a%b", "a[%]b", true},
        {"axb", "a[%]b", false},
        {"", "%", true},
        {"abc", "a%c%", true},
        {"abc", "%b", false},
        {"x[y", "x[[]y", true},
        {"Ärmel", "[a-c]%", true},
    };
    for (const Case &c : cases) {
        // Set anew for each case, so that a pattern reported as invalid cannot affect the next
        // one.
        bool valid = true;
        EXPECT_EQ(jetLike(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), valid), c.match)
            << c.text << " LIKE " << c.pattern;
        EXPECT_TRUE(valid);
    }
    // A bracket that is never closed is reported through the third argument; the return value is
    // not looked at here.
    bool valid = true;
    jetLike(QStringLiteral("abc"), QStringLiteral("a[bc"), valid);
    EXPECT_FALSE(valid);
}

// 4. A comparison gives -1 for true; True is -1; Yes/No columns hold -1 or 0; XOR.
TEST_F(JetSemantics, TruthValuesAreMinusOne)
{
    // Frequencies above 10000 occur in QSOs 1 and 3, so the sum of the comparisons is -2 and its
    // negative is the count 2. Xor works on bits: 5 Xor 3 is 101 against 011, giving 110 = 6, and
    // with -1 and 0 the same operation acts as a logical one. On Null it gives Null. Ten operators
    // have OK = False because a Yes/No field left out of the insert holds 0, not Null.
    const Case cases[] = {
        {"SELECT L_QRG > 10000 FROM LOGBOOK WHERE L_QSONR = 1", "-1"},
        {"SELECT -Sum(L_QRG > 10000), Sum(L_QRG < 10000) FROM LOGBOOK", "2,-2"},
        {"SELECT True, Not True, 1 = 1, 1 = 2, Not (1 = 2) FROM VERSION", "-1,0,-1,0,-1"},
        {"SELECT (L_CALL Like 'dl%') FROM LOGBOOK ORDER BY L_QSONR", "-1 / 0 / 0 / -1"},
        {"SELECT L_CALL Like 'ü%', L_CALL Like '[d]%' FROM LOGBOOK WHERE L_QSONR = 1", "0,-1"},
        {"SELECT L_QSL_MGR Is Null, L_QSONR In (1, 2), L_QSONR Between 2 And 3 FROM LOGBOOK ORDER BY L_QSONR",
         "-1,-1,0 / 0,-1,-1 / 0,0,-1 / -1,0,0"},
        {"SELECT Exists (SELECT * FROM BANDS WHERE BANDID = L_BANDID) FROM LOGBOOK WHERE L_QSONR = 1", "-1"},
        {"SELECT (L_BANDID = 5) * 10, Abs(L_BANDID = 5) FROM LOGBOOK WHERE L_QSONR = 1", "-10,1"},
        {"SELECT IIf(L_QRG > 10000 And L_MODEID = 3, 'HF CW', 'other') FROM LOGBOOK ORDER BY L_QSONR",
         "HF CW / other / other / other"},
        {"SELECT L_QSONR FROM LOGBOOK WHERE (L_QRG > 10000) = -1 ORDER BY 1", "1 / 3"},
        {"SELECT L_QSONR FROM LOGBOOK WHERE (L_QRG > 10000) = True ORDER BY 1", "1 / 3"},
        {"SELECT True Xor False, True Xor True, False Xor False, 5 Xor 3, Null Xor True FROM VERSION",
         "-1,0,0,6,<null>"},
        {"SELECT L_QSONR FROM LOGBOOK WHERE L_BANDID = 5 Xor L_MODEID = 3 ORDER BY 1", "3 / 4"},
        {"SELECT (L_BANDID = 5 Xor L_MODEID = 3) AS X FROM LOGBOOK ORDER BY L_QSONR", "0 / 0 / -1 / -1"},
        {"SELECT ID, OK FROM OPS WHERE ID < 4 ORDER BY ID", "1,-1 / 2,0 / 3,0"},
        {"SELECT Count(*) FROM OPS WHERE OK = True", "1"},
        {"SELECT Count(*) FROM OPS WHERE OK = False", "10"},
    };
    expectRows(cases);
    // Anything but zero is stored as -1, whether it comes as 1, 7 or "Yes", and Null becomes 0.
    // Row 22 is used three times in order: it starts at 0, is set to -1 by the 7 and goes back to
    // 0 with the Null.
    const ActionCase actions[] = {
        {"INSERT INTO OPS (ID, OK) VALUES (20, 1)", 1, "SELECT OK FROM OPS WHERE ID = 20", "-1"},
        {"INSERT INTO OPS (ID, OK) VALUES (21, \"Yes\")", 1, "SELECT OK FROM OPS WHERE ID = 21", "-1"},
        {"INSERT INTO OPS (ID) VALUES (22)", 1, "SELECT OK FROM OPS WHERE ID = 22", "0"},
        {"UPDATE OPS SET OK = 7 WHERE ID = 22", 1, "SELECT OK FROM OPS WHERE ID = 22", "-1"},
        {"UPDATE OPS SET OK = Null WHERE ID = 22", 1, "SELECT OK FROM OPS WHERE ID = 22", "0"},
        {"UPDATE OPS SET OK = (QRG > 10000) WHERE ID < 4", 3, "SELECT OK FROM OPS WHERE ID < 4 ORDER BY ID",
         "-1 / 0 / 0"},
    };
    expectActions(actions);
    // Row 3 holds 0 after the actions above, so reading -1 proves that the bound true was
    // converted on its way into the column.
    db.execute(QStringLiteral("UPDATE OPS SET OK = :ok WHERE ID = 3"), {{"ok", true}});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT OK FROM OPS WHERE ID = 3")).toInt(), -1);
    db.execute(QStringLiteral("UPDATE OPS SET OK = :ok WHERE ID = 3"), {{"ok", 1}});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT OK FROM OPS WHERE ID = 3")).toInt(), -1);
}

// 5. Typed columns: texts longer than the field are refused, dates stored as day numbers, integers round
// half to even and refuse overflow, indexes WITH PRIMARY / DISALLOW NULL refuse Nulls.
TEST_F(JetSemantics, TypedColumnsConvertAndRefuseAsJetDoes)
{
    // Half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, 254.5 gives 254 and -2.5 gives
    // -2; row 34 then goes from -2 to -1.5 and back to -2. Currency keeps four decimals. The three
    // spellings of 31 December 2005 store the same day, but row 31 also has a time, so only rows
    // 30 and 32 equal the plain date.
    const ActionCase actions[] = {
        {"INSERT INTO OPS (ID, WORKED) VALUES (30, '2005-12-31')", 1,
         "SELECT ID FROM OPS WHERE WORKED = #12/31/2005#", "30"},
        {"INSERT INTO OPS (ID, WORKED) VALUES (31, \"12/31/2005 14:30\")", 1,
         "SELECT ID FROM OPS WHERE WORKED = #12/31/2005 14:30:00#", "31"},
        {"INSERT INTO OPS (ID, WORKED) VALUES (32, \"31.12.2005\")", 1,
         "SELECT Count(*) FROM OPS WHERE WORKED = #12/31/2005#", "2"},
        {"UPDATE OPS SET WORKED = '2006-01-02' WHERE ID = 32", 1,
         "SELECT Format(WORKED, \"yyyy-mm-dd\") FROM OPS WHERE ID = 32", "2006-01-02"},
        {"INSERT INTO OPS (ID, QRG, BAND, POWER) VALUES (33, 2.5, 3.5, 254.5)", 1,
         "SELECT QRG, BAND, POWER FROM OPS WHERE ID = 33", "2,4,254"},
        {"INSERT INTO OPS (ID, QRG, BAND) VALUES (34, -2.5, \"-3.5\")", 1,
         "SELECT QRG, BAND FROM OPS WHERE ID = 34", "-2,-4"},
        {"UPDATE OPS SET QRG = QRG + 0.5 WHERE ID = 34", 1, "SELECT QRG FROM OPS WHERE ID = 34", "-2"},
        {"UPDATE OPS SET QRG = \"14025\", FEE = 1.23456 WHERE ID = 34", 1,
         "SELECT QRG + 1, FEE FROM OPS WHERE ID = 34", "14026,1.2346"},
        {"INSERT INTO OPS (ID, NAME, QRG) SELECT L_QSONR + 100, L_CALL, L_QRG / 1000 FROM LOGBOOK", 4,
         "SELECT QRG FROM OPS WHERE ID > 100 ORDER BY ID", "14 / 7 / 14 / 2"},
        {"INSERT INTO OPS (ID, CALL) VALUES (35, \"DL1ABCDEFG\")", 1,
         "SELECT Len(CALL) FROM OPS WHERE ID = 35", "10"},
    };
    expectActions(actions);

    // A statement that must fail, and a word its message must contain, here the name of the field
    // that refused the value.
    struct Refused {
        const char *jet;
        const char *words; // in the message
    };
    // Each value lies just or well outside its field: eleven characters for a CALL of ten, 40000
    // for a SMALLINT that ends at 32767, 256 and -1 for a BYTE from 0 to 255, and 3000000000 for
    // an INTEGER that ends at 2147483647. Computed values are held to the same limits: QRG * 10 is
    // 140250 in row 1.
    const Refused refused[] = {
        {"INSERT INTO OPS (ID, CALL) VALUES (40, \"DL1ABCDEFGH\")", "CALL"},
        {"UPDATE OPS SET CALL = CALL & \"/PORTABLE\" WHERE ID = 1", "CALL"},
        {"INSERT INTO OPS (ID, BAND) VALUES (41, 40000)", "BAND"},
        {"INSERT INTO OPS (ID, POWER) VALUES (42, 256)", "POWER"},
        {"INSERT INTO OPS (ID, POWER) VALUES (43, -1)", "POWER"},
        {"INSERT INTO OPS (ID, QRG) VALUES (44, 3000000000)", "QRG"},
        {"INSERT INTO OPS (ID, QRG) VALUES (45, \"abc\")", "QRG"},
        {"INSERT INTO OPS (ID, WORKED) VALUES (46, \"not a date\")", "WORKED"},
        {"UPDATE OPS SET BAND = QRG * 10 WHERE ID = 1", "BAND"},
        {"INSERT INTO OPS (ID, NAME) SELECT L_QSONR + 200, L_NOTE & \"-----------------------\" FROM LOGBOOK",
         "NAME"},
    };
    for (const Refused &r : refused) {
        // There are two ways to fail: the statement is accepted, or it is refused with a message
        // that does not name the field.
        try {
            db.execute(QString::fromUtf8(r.jet));
            ADD_FAILURE() << "accepted: " << r.jet << "\n-> "
                          << db.translate(QString::fromUtf8(r.jet)).toStdString();
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(r.words))) << r.jet << ": " << e.what();
        }
    }
    // A refused insert must leave no row behind. The upper limit keeps out rows 101 to 104, which
    // the INSERT ... SELECT above added rightly.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM OPS WHERE ID >= 40 AND ID < 100")).toInt(), 0);

    // bound values convert the same way
    db.execute(QStringLiteral("INSERT INTO OPS (ID, WORKED, QRG) VALUES (:id, :worked, :qrg)"),
               {{"id", 50}, {"worked", QStringLiteral("2005-12-31")}, {"qrg", 14.5}});
    // A date and time object at midnight must be stored as the same day number as the text bound
    // for row 50.
    db.execute(QStringLiteral("INSERT INTO OPS (ID, WORKED) VALUES (:id, :worked)"),
               {{"id", 51}, {"worked", QDateTime(QDate(2005, 12, 31), QTime(0, 0))}});
    db.execute(QStringLiteral("INSERT INTO OPS (ID, WORKED) VALUES (?, ?)"),
               Params::positional({52, QStringLiteral("12/31/2005")}));
    // All three ways of binding must lead to the same day. The limit of 50 keeps out rows 30 and
    // 32, which have that date too, and 14.5 has been rounded to the even 14.
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT ID, QRG FROM OPS WHERE WORKED = #12/31/2005# AND ID >= 50 "
                                          "ORDER BY ID")),
              QStringLiteral("50,14 / 51,<null> / 52,<null>"));
    EXPECT_THROW(db.execute(QStringLiteral("UPDATE OPS SET CALL = :c WHERE ID = 1"),
                            {{"c", QStringLiteral("DL1ABC/PORTABLE")}}),
                 DbError);
    EXPECT_THROW(db.execute(QStringLiteral("UPDATE OPS SET BAND = :b WHERE ID = 1"), {{"b", 70000}}),
                 DbError);
    // The refused updates, with a literal and with a bound value, must have left the old call in
    // place.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CALL FROM OPS WHERE ID = 1")).toString(),
              QStringLiteral("DL1ABC"));

    // indexes that refuse Nulls
    db.execute(QStringLiteral("CREATE TABLE T (A INTEGER, B TEXT(5))"));
    // Puts a Null into the table first, so that the next statement has to check the existing rows
    // and not just later ones.
    db.execute(QStringLiteral("INSERT INTO T (A, B) VALUES (Null, \"x\")"));
    EXPECT_THROW(db.execute(QStringLiteral("CREATE INDEX T_A ON T (A) WITH DISALLOW NULL")), DbError)
        << "a Null already there";
    // The failed statement must not leave the index behind, half made.
    EXPECT_FALSE(db.indexNames(QStringLiteral("T")).contains(QStringLiteral("T_A")));
    // Removes the row with the Null; without this the same CREATE INDEX would be refused again.
    db.execute(QStringLiteral("DELETE * FROM T"));
    db.execute(QStringLiteral("CREATE INDEX T_A ON T (A) WITH DISALLOW NULL"));
    db.execute(QStringLiteral("CREATE INDEX T_B ON T (B) WITH PRIMARY"));
    db.execute(QStringLiteral("INSERT INTO T (A, B) VALUES (1, \"x\")"));
    // A field left out of the insert counts as Null: A is missing here, and B in the next
    // statement.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO T (B) VALUES (\"y\")")), DbError);
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO T (A) VALUES (2)")), DbError);
    // The rule has to hold for updates as well as for inserts.
    EXPECT_THROW(db.execute(QStringLiteral("UPDATE T SET A = Null")), DbError);
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO T (A, B) VALUES (3, \"X\")")), DbError)
        << "primary: unique";
    // an ALTER COLUMN keeps the guard; dropping the index drops it
    db.execute(QStringLiteral("ALTER TABLE T ALTER COLUMN B TEXT(10)"));
    // The insert gives no value for B, so it is refused only if the guard has survived the change
    // of the column.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO T (A) VALUES (4)")), DbError);
    db.execute(QStringLiteral("DROP INDEX T_B ON T"));
    // The same insert as before is now accepted, since only the index on B forbade the Null; A
    // still has its own guard and gets a value.
    db.execute(QStringLiteral("INSERT INTO T (A) VALUES (4)"));
    // The two rows are the first one that was accepted and the last; the refused inserts in
    // between added nothing.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM T")).toInt(), 2);
    // a table's primary key refuses Nulls too
    db.execute(
        QStringLiteral("CREATE TABLE K (CODE TEXT(5), NAME TEXT(5), CONSTRAINT K_PK PRIMARY KEY (CODE))"));
    // SQLite by itself lets Nulls into a primary key that is not an INTEGER one, so for a text key
    // the refusal has to be added by the Jet layer.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO K (NAME) VALUES (\"x\")")), DbError);
}

// 6. A date in a text context prints as a date (the short form), not as its day number.
TEST_F(JetSemantics, DatesPrintAsDatesInTexts)
{
    // What prints depends on the value: a day without a time shows the date alone, a time on day
    // zero (12/30/1899) the time alone, and a value with both shows both. The date type must
    // survive DateAdd, Nz and IIf, or the text would contain 36965, the day number of 03/15/2001.
    // Read as a plain value, the column still gives that number.
    const Case cases[] = {
        {"SELECT CStr(L_DATE) FROM LOGBOOK WHERE L_QSONR = 1", "03/15/2001"},
        {"SELECT \"QSO \" & L_DATE FROM LOGBOOK WHERE L_QSONR = 3", "QSO 04/01/2002"},
        {"SELECT L_DATE & \"\", LOGBOOK.L_TIME & \"\" FROM LOGBOOK WHERE L_QSONR = 1", "03/15/2001,14:30:00"},
        {"SELECT CStr(DateAdd(\"d\", 1, L_DATE)), CStr(DateSerial(2003, 2, 1)) FROM LOGBOOK WHERE L_QSONR = "
         "1",
         "03/16/2001,02/01/2003"},
        {"SELECT Len(L_DATE), Left(L_DATE, 2), Format(L_DATE) FROM LOGBOOK WHERE L_QSONR = 1",
         "10,03,03/15/2001"},
        {"SELECT Nz(L_DATE) & \"\", IIf(L_QSONR = 1, L_DATE, Null) & \"\" FROM LOGBOOK WHERE L_QSONR = 1",
         "03/15/2001,03/15/2001"},
        {"SELECT \"on \" & #01/02/2003# FROM VERSION", "on 01/02/2003"},
        {"SELECT \"at \" & CDate(\"2003-01-02 10:20\") FROM VERSION", "at 01/02/2003 10:20:00"},
        {"SELECT L_CALL & \" \" & GRPNAME.CREATED FROM LOGBOOK, GRPNAME WHERE L_QSONR = 2",
         "W1AW 02/01/1999"},
        // values read stay the day numbers; dates compare and compute as numbers
        {"SELECT L_DATE, Year(L_DATE) FROM LOGBOOK WHERE L_QSONR = 1", "36965,2001"},
        {"SELECT Count(*) FROM LOGBOOK WHERE L_DATE & \"\" = \"03/15/2001\"", "2"},
    };
    expectRows(cases);
}

// 7. Statement forms: UPDATE and DELETE over joins, TOP with ties and PERCENT, DISTINCTROW, PARAMETERS
// without brackets, LIKE character lists.
TEST_F(JetSemantics, StatementFormsOverJoinsAndTop)
{
    // QSOs 1 and 2 share a date, so TOP 1 by date gives both; L_QSONR as a further key breaks the
    // tie. Without ORDER BY there are no ties and the count is exact. Percentages are taken of the
    // four rows and rounded up: 10 percent is 0.4 and gives one row, 60 percent is 2.4 and gives
    // three. DISTINCTROW drops repeats only where the fields shown come from one table; with
    // L_QSONR shown too, all four joined rows stay.
    const Case cases[] = {
        // TOP n returns the rows tied with the n-th
        {"SELECT TOP 1 L_QSONR FROM LOGBOOK ORDER BY L_DATE, L_QSONR", "1"},
        {"SELECT TOP 1 L_DATE FROM LOGBOOK ORDER BY L_DATE", "36965 / 36965"},
        {"SELECT TOP 2 L_BANDID FROM LOGBOOK ORDER BY L_BANDID DESC", "5 / 5"},
        {"SELECT TOP 3 L_BANDID FROM LOGBOOK ORDER BY L_BANDID DESC", "5 / 5 / 3"},
        {"SELECT TOP 1 L_CALL, L_DATE FROM LOGBOOK ORDER BY 2, 1", "DL1ABC,36965"},
        {"SELECT Count(*) FROM (SELECT TOP 1 L_CALL, L_DATE FROM LOGBOOK ORDER BY 2)", "2"},
        {"SELECT Count(*) FROM (SELECT TOP 2 L_CALLID, Count(*) AS N FROM LOGBOOK GROUP BY L_CALLID ORDER BY "
         "N DESC)",
         "3"},
        {"SELECT TOP 2 L_CALLID, Count(*) FROM LOGBOOK GROUP BY L_CALLID ORDER BY Count(*) DESC, L_CALLID",
         "1,2 / 2,1"},
        {"SELECT TOP 1 Left(L_CALL, 2) AS P FROM LOGBOOK ORDER BY Left(L_CALL, 2)", "DL / dl"},
        {"SELECT DISTINCT TOP 1 L_DATE FROM LOGBOOK ORDER BY L_DATE", "36965"},
        {"SELECT Count(*) FROM (SELECT TOP 3 L_QSONR FROM LOGBOOK)", "3"},
        {"SELECT L_QSONR FROM LOGBOOK WHERE L_QSONR IN (SELECT TOP 1 L_QSONR FROM LOGBOOK ORDER BY L_DATE) "
         "ORDER BY 1",
         "1 / 2"},
        // TOP n PERCENT (rounded up, ties kept)
        {"SELECT TOP 50 PERCENT L_QSONR FROM LOGBOOK ORDER BY L_QSONR", "1 / 2"},
        {"SELECT TOP 25 PERCENT L_DATE FROM LOGBOOK ORDER BY L_DATE", "36965 / 36965"},
        {"SELECT TOP 10 PERCENT L_QSONR FROM LOGBOOK ORDER BY L_QSONR DESC", "4"},
        {"SELECT Count(*) FROM (SELECT TOP 60 PERCENT L_QSONR FROM LOGBOOK)", "3"},
        // DISTINCTROW over a join: one row per record of the table shown
        {"SELECT DISTINCTROW CALLBOOK.C_CALL FROM CALLBOOK INNER JOIN LOGBOOK ON CALLBOOK.C_CALLID = "
         "LOGBOOK.L_CALLID ORDER BY CALLBOOK.C_CALL",
         "DL1ABC / OH2XYZ / W1AW"},
        {"SELECT C_DXCC FROM CALLBOOK INNER JOIN LOGBOOK ON C_CALLID = L_CALLID ORDER BY C_DXCC",
         "DL / DL / K / OH"},
        {"SELECT DISTINCTROW C_DXCC FROM CALLBOOK INNER JOIN LOGBOOK ON C_CALLID = L_CALLID ORDER BY C_DXCC",
         "DL / K / OH"},
        {"SELECT DISTINCTROW C.C_CALL, L.L_QSONR FROM CALLBOOK AS C INNER JOIN LOGBOOK AS L ON C.C_CALLID = "
         "L.L_CALLID ORDER BY 2",
         "DL1ABC,1 / W1AW,2 / OH2XYZ,3 / DL1ABC,4"},
        // LIKE character lists
        {"SELECT L_QSONR FROM LOGBOOK WHERE L_CALL LIKE '[a-d]%' ORDER BY 1", "1 / 4"},
        {"SELECT L_QSONR FROM LOGBOOK WHERE L_CALL LIKE '[!d]%' ORDER BY 1", "2 / 3"},
        {"SELECT L_QSONR FROM LOGBOOK WHERE L_CALL LIKE '[ow]%' ORDER BY 1", "2 / 3"},
        {"SELECT L_QSONR FROM LOGBOOK WHERE L_CALL LIKE '%[0-9]xyz' ORDER BY 1", "3"},
        {"SELECT L_QSONR FROM LOGBOOK WHERE L_CALL NOT LIKE '[d-p]%' ORDER BY 1", "2"},
        {"SELECT L_QSONR FROM LOGBOOK WHERE L_CALL LIKE 'dl1%' ORDER BY 1", "1 / 4"},
    };
    // These queries have to run before the actions below, which change and delete rows of the same
    // log.
    expectRows(cases);

    // Each case builds on the one before. The first gives QSOs 1 and 4 the manager DL, so in the
    // LEFT JOIN only QSO 3, with DJ9MG, finds a call-book row and the other three are updated; QSO
    // 3 still appears in the check because its flag was already 1. The two deletes then remove QSO
    // 2 and QSOs 1 and 4. The frequencies show that a joined update rounds for its column too:
    // 1820 / 1000 = 1.82 is stored as 2.
    const ActionCase actions[] = {
        {"UPDATE LOGBOOK INNER JOIN CALLBOOK ON LOGBOOK.L_CALLID = CALLBOOK.C_CALLID SET LOGBOOK.L_QSL_MGR = "
         "CALLBOOK.C_DXCC WHERE CALLBOOK.C_DXCC = 'dl'",
         2, "SELECT L_QSONR, L_QSL_MGR FROM LOGBOOK ORDER BY 1", "1,DL / 2, / 3,DJ9MG / 4,DL"},
        {"UPDATE (LOGBOOK AS L INNER JOIN PQTH AS P ON L.L_QTHID = P.P_QTHID) SET L.L_NOTE = P.P_DXCC & '/' "
         "& "
         "L.L_CALL, L.L_QRG = L.L_QRG / 1000 WHERE P.P_TIMEDIFF > 0",
         3, "SELECT L_NOTE, L_QRG FROM LOGBOOK ORDER BY L_QSONR",
         "DL/DL1ABC,14 / nice,7050 / OH/OH2XYZ,14 / DL/dl1abc,2"},
        {"UPDATE LOGBOOK LEFT JOIN CALLBOOK AS M ON LOGBOOK.L_QSL_MGR = M.C_CALL SET LOGBOOK.L_Incomplete = "
         "1 "
         "WHERE M.C_CALL Is Null",
         3, "SELECT L_QSONR FROM LOGBOOK WHERE L_Incomplete = 1 ORDER BY 1", "1 / 2 / 3 / 4"},
        {"UPDATE LOGBOOK, PQTH SET LOGBOOK.L_QSL_CardNr = PQTH.P_TIMEDIFF WHERE LOGBOOK.L_QTHID = "
         "PQTH.P_QTHID "
         "AND PQTH.P_DXCC = 'K'",
         1, "SELECT L_QSL_CardNr FROM LOGBOOK WHERE L_QSONR = 2", "-5"},
        {"DELETE LOGBOOK.* FROM LOGBOOK INNER JOIN PQTH ON LOGBOOK.L_QTHID = PQTH.P_QTHID WHERE PQTH.P_DXCC "
         "= "
         "'k'",
         1, "SELECT L_QSONR FROM LOGBOOK ORDER BY 1", "1 / 3 / 4"},
        {"DELETE DISTINCTROW L.* FROM LOGBOOK AS L INNER JOIN CALLBOOK AS C ON L.L_CALLID = C.C_CALLID WHERE "
         "C.C_DXCC = \"DL\"",
         2, "SELECT L_QSONR FROM LOGBOOK ORDER BY 1", "3"},
    };
    expectActions(actions);
    // one table's fields at a time
    EXPECT_THROW(db.execute(QStringLiteral("UPDATE LOGBOOK INNER JOIN PQTH ON L_QTHID = P_QTHID SET "
                                           "LOGBOOK.L_NOTE = 'x', PQTH.P_WAE = 'y'")),
                 DbError);
}

TEST_F(JetSemantics, ParametersDeclaredWithoutBrackets)
{
    // The brackets are needed only for the name with a space. Once declared, pCall and FromDate
    // stand for parameters although they are written like column names.
    const QString jet = QStringLiteral(
        "PARAMETERS pCall Text ( 15 ), [p Band] Short, FromDate DateTime; SELECT L_QSONR FROM LOGBOOK WHERE "
        "L_CALL = pCall AND L_BANDID <> [p Band] AND L_DATE >= FromDate ORDER BY 1");
    // Values are bound under the bare names, without brackets. Both DL1ABC rows pass, since their
    // bands 5 and 1 differ from 3.
    EXPECT_EQ(rowsText(db, jet, {{"pCall", "DL1ABC"}, {"p Band", 3}, {"FromDate", QDate(2001, 1, 1)}}),
              QStringLiteral("1 / 4"));
    db.createProcedure(QStringLiteral("ByCall"), jet);
    // The names come back in the order of their declaration and without brackets.
    EXPECT_EQ(db.procedureParameters(QStringLiteral("ByCall")),
              (QStringList{QStringLiteral("pCall"), QStringLiteral("p Band"), QStringLiteral("FromDate")}));
    // Parameter names match without case: pcall supplies pCall. No row is left, because QSO 1 is
    // older than June 2001 and QSO 4 is on the excluded band 1.
    Query q = db.runProcedure(QStringLiteral("ByCall"),
                              {{"pcall", "dl1abc"}, {"p Band", 1}, {"FromDate", QDate(2001, 6, 1)}});
    EXPECT_EQ(rowsText(q), QStringLiteral(""));
    // With band 5 excluded instead, QSO 4 on band 1 remains.
    Query r = db.runProcedure(QStringLiteral("ByCall"),
                              {{"pcall", "dl1abc"}, {"p Band", 5}, {"FromDate", QDate(2001, 6, 1)}});
    EXPECT_EQ(rowsText(r), QStringLiteral("4"));
    // a declared name stays a column where it is qualified
    EXPECT_EQ(rowsText(db,
                       QStringLiteral("PARAMETERS L_CALL Text; SELECT LOGBOOK.L_CALL FROM LOGBOOK WHERE "
                                      "LOGBOOK.L_QSONR = 2 AND LOGBOOK.L_CALL <> L_CALL"),
                       {{"L_CALL", "x"}}),
              QStringLiteral("W1AW"));
    // an action with PARAMETERS converts the values for their columns
    db.execute(
        QStringLiteral("PARAMETERS pId Long, pWhen DateTime; INSERT INTO OPS (ID, WORKED) VALUES (pId, "
                       "pWhen)"),
        {{"pId", 60}, {"pWhen", QStringLiteral("2005-12-31")}});
    // Finding the row by a date literal shows that the bound text was stored as a date and not as
    // text.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ID FROM OPS WHERE WORKED = #12/31/2005#")).toInt(), 60);
}

// 8. Switch, Choose, Val of hexadecimal and octal texts, Format with ">" and "<".
TEST_F(JetSemantics, SwitchChooseValAndTextFormats)
{
    const Case cases[] = {
        {"SELECT Switch(L_BANDID = 1, '160m', L_BANDID = 3, '40m', True, 'other') FROM LOGBOOK ORDER BY "
         "L_QSONR",
         "other / 40m / other / 160m"},
        {"SELECT Switch(False, 1), Switch(L_CALL = 'dl1abc', 'DL') FROM LOGBOOK WHERE L_QSONR = 1",
         "<null>,DL"},
        {"SELECT Choose(2, 'a', 'b', 'c'), Choose(4, 'a', 'b', 'c'), Choose(0, 'a'), Choose(L_MODEID \\ 3, "
         "'CW', "
         "'x', 'SSB') FROM LOGBOOK WHERE L_QSONR = 2",
         "b,<null>,<null>,SSB"},
        {"SELECT Count(*) FROM LOGBOOK GROUP BY Switch(L_QRG < 10000, 'lf', True, 'HF') ORDER BY 1", "2 / 2"},
        {"SELECT Val(\"&H1F\"), Val(\"&h10\"), Val(\"&O17\"), Val(\"&HFFFF\"), Val(\"&H10000\"), Val(\" 12 "
         "34\") "
         "FROM VERSION",
         "31,16,15,-1,65536,1234"},
        {"SELECT Format(L_CALL, \">\"), Format(L_CALL, \"<\"), Format(\"Straße\", \">\") FROM LOGBOOK WHERE "
         "L_QSONR = 4",
         "DL1ABC,dl1abc,STRASSE"},
        {"SELECT Count(*) FROM LOGBOOK WHERE Format(L_CALL, \">\") = 'DL1ABC'", "2"},
    };
    expectRows(cases);
}

// 9. The planner's statistics: after optimize() the duplicate check uses the call index.
TEST_F(JetSemantics, StatisticsLeadTheDuplicateCheckToTheCallIndex)
{
    // Gives the planner a second index to choose from, which would be the poor choice: band values
    // repeat far more often than calls.
    db.execute(QStringLiteral("CREATE INDEX LOGBOOK_L_BANDID ON LOGBOOK (L_BANDID)"));
    db.beginTransaction();
    // Starts at 10 to stay clear of the fixture's QSOs 1 to 4. The 2,990 rows spread over 700
    // calls but only three bands, so a call leads to about four rows and a band to about a
    // thousand.
    for (int i = 10; i < 3000; ++i)
        db.execute(
            QStringLiteral("INSERT INTO LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_BANDID, L_MODEID) VALUES "
                           "(:id, :call, :nr, :band, 3)"),
            {{"id", i % 700}, {"call", QStringLiteral("DL%1X").arg(i % 700)}, {"nr", i}, {"band", i % 3}});
    db.commit();
    const QString check =
        QStringLiteral("select L_QSONr,L_Date,L_Time from Logbook WHERE L_Call = :c and L_BandID = :b");
    // Asks SQLite directly how it would run the query. It goes through the raw handle, which knows
    // no Jet syntax, so the text has to be translated first. Nothing is bound, as the plan is only
    // described and the query itself does not run.
    auto plan = [&]() {
        const QByteArray sql = (QStringLiteral("EXPLAIN QUERY PLAN ") + db.translate(check)).toUtf8();
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
        QString detail;
        // Column 3 of EXPLAIN QUERY PLAN is the readable description of a step, which names the
        // index used; the steps are joined into one text.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            detail += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
        // A statement that is not finalized would keep the connection from closing properly.
        sqlite3_finalize(stmt);
        return detail;
    };
    // Has to come after the inserts and before plan(), so that the choice is made with statistics
    // of the filled table.
    db.optimize();
    EXPECT_TRUE(plan().contains(QLatin1String("LOGBOOK_CALL"))) << plan().toStdString();
    // Rows 705, 1405, 2105 and 2805 have i % 700 = 5, and of these 705 and 2805 divide by 3 and so
    // have band 0. Their dates were never set and print as Null.
    EXPECT_EQ(rowsText(db, check, {{"c", "dl5x"}, {"b", 0}}),
              QStringLiteral("705,<null>,<null> / 2805,<null>,<null>"));

    // a new file gets statistics when created, and a file without any gets them when opened
    auto hasStatistics = [](const QString &file) {
        sqlite3 *raw = nullptr;
        // Opened read-only and without the Connection class, so that looking for statistics can
        // neither create them nor create a missing file.
        sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *stmt = nullptr;
        // sqlite_stat1 is the table in which SQLite's ANALYZE stores its results, so its presence
        // shows that statistics were made.
        sqlite3_prepare_v2(raw, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'", -1, &stmt,
                           nullptr);
        // The statement stays null if it could not be prepared; this then counts as no statistics,
        // and finalizing a null statement does nothing.
        const bool found = stmt && sqlite3_step(stmt) == SQLITE_ROW;
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        return found;
    };
    const QString created = home.file(QStringLiteral("NEW.MDB"));
    createDatabaseFile(created);
    EXPECT_TRUE(hasStatistics(created));
    const QString bare = home.file(QStringLiteral("BARE.MDB"));
    {
        // Made with plain SQLite calls, because a file made through the Jet layer would already
        // have statistics. The index and the row give the later analysis something to describe.
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(bare.toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_exec(raw, "CREATE TABLE X (A INTEGER); CREATE INDEX X_A ON X (A); INSERT INTO X VALUES (1);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    // Checks the starting point: if the file had statistics already, the last check would prove
    // nothing. ASSERT ends the test here.
    ASSERT_FALSE(hasStatistics(bare));
    Connection opened;
    opened.open(bare);
    // The connection is still open while a second one looks into the file, so the statistics must
    // have been committed by open() itself and not only on closing.
    EXPECT_TRUE(hasStatistics(bare));
}

// Files made before the Jet text collation (text columns COLLATE NOCASE) still open and answer; files
// made now name the collation, which every connection registers.
TEST_F(JetSemantics, OlderFilesWithNocaseColumnsStillWork)
{
    // Sent to SQLite as it stands, so that the columns get the NOCASE collation; through execute()
    // the statement would be translated as Jet DDL.
    db.executeNative(
        QStringLiteral("CREATE TABLE OLDLOG (CALL VARCHAR(15) COLLATE NOCASE, NOTE LONGCHAR TEXT COLLATE "
                       "NOCASE)"));
    db.executeNative(QStringLiteral("CREATE UNIQUE INDEX OLDLOG_CALL ON OLDLOG (CALL)"));
    db.execute(QStringLiteral("INSERT INTO OLDLOG (CALL, NOTE) VALUES (\"DL1ABC\", \"x\")"));
    // The unique index was built with NOCASE, so the same call in small letters is refused in such
    // a table too.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO OLDLOG (CALL) VALUES (\"dl1abc\")")), DbError);
    // Closing and opening again makes the connection read the old column definitions from the
    // file, as it would with a log that already exists. The path alone is given, without
    // CreateNew.
    db.close();
    db.open(path);
    // Covers three kinds of comparison on one NOCASE column: the column itself, the result of a
    // function and a LIKE pattern.
    EXPECT_EQ(
        rowsText(db, QStringLiteral("SELECT Count(*) FROM OLDLOG WHERE CALL = 'dl1abc' AND Left(CALL, 2) "
                                    "= 'dl' AND CALL LIKE 'd%'")),
        QStringLiteral("1"));
    // The operators' table in the same file uses the Jet collation. NOCASE folds only ASCII
    // letters and would not match Müller with 'MÜLLER', so the answer 2 shows that the collation
    // is registered again after reopening.
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT Count(*) FROM OPS WHERE NAME = 'MÜLLER'")),
              QStringLiteral("2"));
    // The check reads the indexes with the collation of each column, so it runs on the
    // connection's own handle, where the Jet collation is known.
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "PRAGMA integrity_check", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // SQLite answers with the single row "ok" when it finds nothing wrong; otherwise the first row
    // describes a problem and appears in the failure message.
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "ok");
    sqlite3_finalize(stmt);
}

} // namespace
