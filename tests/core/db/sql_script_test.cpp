/*
 * Checks how an SQL script is cut into statements and run on a database of its own.
 * CleanScriptLine strips comments line by line and tells whether a statement ends there;
 * ExecuteSQLScript runs statements that may span several lines and handles VIEW lines, which
 * define or drop stored queries. A failing statement ends the script and is reported both in the
 * error list and in a message box, while ExecQueryLogged fills the list only.
 */
#include "core/db/data_module.h"
#include "core/db/sql_script.h"

#include "core/db/ado_connection.h"
#include "core/fixtures/log_db_fixture.h"

using namespace tnk::test;

namespace {

// One input line, the text that must remain of it, and whether it ends a statement.
struct CleanCase {
    const char *line;
    const char *cleaned;
    bool ends;
};

TEST(CleanScriptLine, RemovesCommentsAndMarksTheEnd)
{
    const CleanCase cases[] = {
        {"/* note */ DELETE FROM X;", "DELETE FROM X ", true},
        {"  SELECT a / b FROM T  ", "SELECT a / b FROM T", false},
        {"a /", "a /", false},
        {"/* a*b/c still inside */ x;", "x ", true},
        {"x /* **/ y", "x  y", false},
        {";", " ", true},
        {"SELECT 1; -- stays", "SELECT 1; -- stays", false},
    };
    for (const CleanCase &c : cases) {
        QString line = QString::fromLatin1(c.line);
        // State 0 means outside a comment. Every case closes what it opens, so it must be 0 again
        // afterwards.
        int state = 0;
        EXPECT_EQ(CleanScriptLine(line, state), c.ends) << c.line;
        EXPECT_EQ(line, QString::fromLatin1(c.cleaned)) << c.line;
        EXPECT_EQ(state, 0) << c.line;
    }
}

TEST(CleanScriptLine, CarriesAnOpenCommentToTheNextLine)
{
    int state = 0;
    QString first = QStringLiteral("INSERT INTO T /* a * b");
    EXPECT_FALSE(CleanScriptLine(first, state));
    EXPECT_EQ(first, QStringLiteral("INSERT INTO T"));
    QString second = QStringLiteral("/ still */ VALUES (1);");
    EXPECT_TRUE(CleanScriptLine(second, state));
    EXPECT_EQ(second, QStringLiteral("VALUES (1) "));
}

TEST(ScriptWords, KeepsQuotedPartsTogether)
{
    // Several blanks in a row give no empty words, and a quoted name stays one word with its
    // quotes.
    EXPECT_EQ(ScriptWords(QStringLiteral(" VIEW  \"My Query\" rest")),
              (QStringList{QStringLiteral("VIEW"), QStringLiteral("\"My Query\""), QStringLiteral("rest")}));
}

// Runs scripts on a new, empty database file through a separate connection, so the log's tables
// play no part.
class SqlScriptTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // The file has to exist before the connection can open it.
        tnk::jet::createDatabaseFile(home->file(QStringLiteral("script.mdb")));
        connection.SetDatabase(home->file(QStringLiteral("script.mdb")));
        connection.Open();
    }
    void TearDown() override
    {
        // Closes first, so that the file under home is no longer open when the base teardown runs.
        connection.Close();
        DataModuleTest::TearDown();
    }
    int count(const QString &table)
    {
        return connection.Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    TZDQ_ADOConnection connection;
};

TEST_F(SqlScriptTest, RunsStatementsSplitOverLinesAndAfterComments)
{
    // Rows 1, 2 and 3 are inserted and row 1 is deleted, which leaves two. The semicolon inside
    // the comment must not cut the second insert in half, and the last statement runs although no
    // semicolon ends it.
    const QStringList script{
        QStringLiteral("CREATE TABLE X (ID INTEGER,"),
        QStringLiteral("  NAME VARCHAR(20),"),
        QStringLiteral("  CONSTRAINT X_PK PRIMARY KEY (ID));"),
        QStringLiteral(""),
        QStringLiteral(";"), // statements without text do not end the script
        QStringLiteral("/* nothing */ ;"),
        QStringLiteral("/* two rows */ INSERT INTO X (ID, NAME) VALUES (1, \"a\");"),
        QStringLiteral("INSERT INTO X (ID, NAME) /* the second"),
        QStringLiteral("   one; still a comment */ VALUES (2, \"b\");"),
        QStringLiteral("/* note */ DELETE FROM X WHERE ID = 1;"),
        QStringLiteral("INSERT INTO X (ID, NAME) VALUES (3, \"no semicolon\")"), // NAME takes 20
    };
    QStringList errors;
    ASSERT_TRUE(ExecuteSQLScript(LogDBState(), ProgramValues(), script, connection, &errors))
        << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(count(QStringLiteral("X")), 2);
    EXPECT_EQ(connection.Scalar(QStringLiteral("SELECT NAME FROM X WHERE ID = 2")).toString(),
              QStringLiteral("b"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SqlScriptTest, EmptyScriptIsTrue)
{
    EXPECT_TRUE(ExecuteSQLScript(LogDBState(), ProgramValues(), {}, connection));
    EXPECT_TRUE(ExecuteSQLScript(LogDBState(), ProgramValues(),
                                 {QStringLiteral("  "), QStringLiteral("/* only a comment */")}, connection));
}

TEST_F(SqlScriptTest, ViewStatementsCreateReplaceAndDropStoredQueries)
{
    // A VIEW line needs no semicolon: it names the query, further words are ignored, and the next
    // statement is the definition. The second VIEW uses the same name and replaces the first, so A
    // reads 10 from column B and not 1.
    ASSERT_TRUE(
        ExecuteSQLScript(LogDBState(), ProgramValues(),
                         {QStringLiteral("CREATE TABLE T (A INTEGER, B INTEGER);"),
                          QStringLiteral("INSERT INTO T (A, B) VALUES (1, 10);"),
                          QStringLiteral("VIEW \"QSO\" ignored words"), QStringLiteral("SELECT A FROM T;"),
                          QStringLiteral("VIEW QSO"), QStringLiteral("SELECT B AS A FROM T;")},
                         connection));
    ASSERT_TRUE(connection.Jet().viewExists(QStringLiteral("QSO")));
    EXPECT_EQ(connection.Scalar(QStringLiteral("SELECT A FROM QSO")).toInt(), 10); // replaced

    ASSERT_TRUE(
        ExecuteSQLScript(LogDBState(), ProgramValues(), {QStringLiteral("VIEW DROP QSO;")}, connection));
    EXPECT_FALSE(connection.Jet().viewExists(QStringLiteral("QSO")));
}

TEST_F(SqlScriptTest, MissingViewNameIsReportedAndSkipped)
{
    // A VIEW without a name shows a box but does not count as a failure: the script goes on,
    // creates the table and returns true.
    ASSERT_TRUE(ExecuteSQLScript(
        LogDBState(), ProgramValues(),
        {QStringLiteral("VIEW ;"), QStringLiteral("CREATE TABLE AFTER_IT (A INTEGER);")}, connection));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text, QStringLiteral("View-Name fehlt, Querydef konnte nicht erstellt werden"));
    EXPECT_TRUE(connection.Jet().tableExists(QStringLiteral("AFTER_IT")));
}

TEST_F(SqlScriptTest, FirstFailureStopsAndListsTheStatement)
{
    const QStringList script{
        QStringLiteral("CREATE TABLE T (A INTEGER);"),
        QStringLiteral("INSERT INTO NO_SUCH_TABLE"),
        QStringLiteral("  (A) VALUES (1);"),
        QStringLiteral("INSERT INTO T (A) VALUES (2);"),
    };
    QStringList errors;
    EXPECT_FALSE(ExecuteSQLScript(LogDBState(), ProgramValues(), script, connection, &errors));
    // The CREATE ran before the failure and is not undone, so T exists. The INSERT after the
    // failure was not reached, so T is empty.
    EXPECT_EQ(count(QStringLiteral("T")), 0); // the rest did not run, what ran stays
    // Guards the checks below, which read the first entry and the last three.
    ASSERT_GE(errors.size(), 5);
    EXPECT_EQ(errors.first(), QStringLiteral("Fehler: SQL konnte nicht Ausgeführt werden !"));
    EXPECT_TRUE(errors.contains(QStringLiteral("DB-Error:")));
    // The list ends with the failed statement in its cleaned form, one entry per script line:
    // leading blanks are gone and the semicolon has become a blank.
    EXPECT_EQ(errors.mid(errors.size() - 3),
              (QStringList{QStringLiteral("SQL:"), QStringLiteral("INSERT INTO NO_SUCH_TABLE"),
                           QStringLiteral("(A) VALUES (1) ")}));
    // The operator saw the same text.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text, LogDBState().LastDBErrorText);
    EXPECT_TRUE(LogDBState().LastDBErrorText.contains(QStringLiteral("NO_SUCH_TABLE"), Qt::CaseInsensitive));
}

TEST_F(SqlScriptTest, ExecQueryLoggedReportsWithoutABox)
{
    QStringList errors;
    EXPECT_TRUE(ExecQueryLogged(LogDBState(), ProgramValues(), connection,
                                QStringLiteral("CREATE TABLE T (A INTEGER)"), {}, &errors));
    // The value for :a is passed by name apart from the SQL text. This is the only insert that
    // succeeds, hence the count of 1 at the end.
    EXPECT_TRUE(ExecQueryLogged(LogDBState(), ProgramValues(), connection,
                                QStringLiteral("INSERT INTO T (A) VALUES (:a)"), {{QStringLiteral("a"), 7}},
                                &errors));
    // T has no column B, so the statement fails; its text goes to the end of the list and no box
    // appears.
    EXPECT_FALSE(ExecQueryLogged(LogDBState(), ProgramValues(), connection,
                                 QStringLiteral("INSERT INTO T (B) VALUES (1)"), {}, &errors));
    EXPECT_TRUE(boxes.empty());
    ASSERT_GE(errors.size(), 2);
    EXPECT_EQ(errors.mid(errors.size() - 2),
              (QStringList{QStringLiteral("SQL:"), QStringLiteral("INSERT INTO T (B) VALUES (1)")}));
    EXPECT_EQ(count(QStringLiteral("T")), 1);
}

} // namespace
