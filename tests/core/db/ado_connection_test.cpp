/*
 * Checks TZDQ_ADOConnection in two stages. The first tests open nothing: they write properties
 * such as the database, encryption or ISAM and compare the connection string that results, since
 * these properties are kept as pairs in that string. The AdoConnectionDb tests then open a real
 * database file built by the fixture and check its catalog, linked tables, column types and
 * parameters. What Open depends on, such as the path, the ISAM and the read-only check, has to be
 * set before it is called.
 */
#include "core/db/ado_connection.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

using tnk::jet::DbError;

namespace {

const QString kJet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0");

TEST(AdoConnection, NewConnectionAndDatabaseWrites)
{
    TZDQ_ADOConnection c;
    EXPECT_EQ(c.ConnectionString(), kJet);
    EXPECT_EQ(c.Provider(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    // "(Access)" is what a string without an Extended Properties pair reads as; the string itself
    // does not contain it.
    EXPECT_EQ(c.ISAM(), QStringLiteral("(Access)"));
    EXPECT_FALSE(c.Encrypt());
    EXPECT_FALSE(c.CheckReadOnly());
    EXPECT_EQ(c.Database(), QString());

    c.SetDatabase(QStringLiteral("C:\\Log\\a.mdb"));
    EXPECT_EQ(c.ConnectionString(), kJet + QStringLiteral(";Data Source=C:\\Log\\a.mdb"));
    // A second write replaces the Data Source pair instead of adding another.
    c.SetDatabase(QStringLiteral("C:\\Log\\b.mdb"));
    EXPECT_EQ(c.ConnectionString(), kJet + QStringLiteral(";Data Source=C:\\Log\\b.mdb"));
    EXPECT_EQ(c.Database(), QStringLiteral("C:\\Log\\b.mdb"));

    // The version cannot be changed: the write is accepted and has no effect.
    c.SetVersion(QStringLiteral("other"));
    EXPECT_EQ(c.Version(), QStringLiteral("ZDQ Ver 3.0"));
}

TEST(AdoConnection, EncryptTrueThenFalseRestoresTheString)
{
    TZDQ_ADOConnection c;
    c.SetDatabase(QStringLiteral("/x/a.mdb"));
    const QString before = c.ConnectionString();
    c.SetEncrypt(false); // no pair: nothing changes
    EXPECT_EQ(c.ConnectionString(), before);
    c.SetEncrypt(true);
    EXPECT_EQ(c.ConnectionString(), before + QStringLiteral(";Jet OLEDB:Encrypt Database=True"));
    EXPECT_TRUE(c.Encrypt());
    // Switching encryption off removes the pair rather than writing False, which is why the
    // earlier string comes back exactly.
    c.SetEncrypt(false);
    EXPECT_EQ(c.ConnectionString(), before);

    // Only the exact word counts.
    c.SetConnectionString(kJet + QStringLiteral(";Jet OLEDB:Encrypt Database=true"));
    EXPECT_FALSE(c.Encrypt());
}

TEST(AdoConnection, IsamReadsAccessForEmptyOrQuotedValue)
{
    TZDQ_ADOConnection c;
    // A pair that is missing, empty or holds just two quotes counts as Access. The last row also
    // shows that the pair name is found whatever its case.
    const struct {
        QString text;
        QString isam;
    } cases[] = {
        {kJet + QStringLiteral(";Extended Properties=\"\""), QStringLiteral("(Access)")},
        {kJet + QStringLiteral(";Extended Properties="), QStringLiteral("(Access)")},
        {QString(), QStringLiteral("(Access)")},
        {kJet + QStringLiteral(";extended properties=Text"), QStringLiteral("Text")},
    };
    for (const auto &cs : cases) {
        c.SetConnectionString(cs.text);
        EXPECT_EQ(c.ISAM(), cs.isam) << cs.text.toStdString();
    }
}

TEST(AdoConnection, IsamWriteKeepsJetProviderAndAccessRemovesThePair)
{
    TZDQ_ADOConnection c;
    c.SetProvider(QStringLiteral("Other.Provider"));
    c.SetISAM(QStringLiteral("dBase 5.0"));
    // The string names the Jet provider after the ISAM write, although another provider was set
    // just before.
    EXPECT_EQ(c.ConnectionString(), kJet + QStringLiteral(";Extended Properties=dBase 5.0"));
    // "(Access)" is not stored as a value; it takes the pair out and leaves the provider alone.
    c.SetISAM(QStringLiteral("(Access)"));
    EXPECT_EQ(c.ConnectionString(), kJet);
}

TEST(AdoConnection, DirectlyAssignedStringReachesPairsOnlyAtNextRead)
{
    TZDQ_ADOConnection c;
    c.SetConnectionString(kJet + QStringLiteral("; Data Source=;"));
    // Nothing has read the assigned string yet, so this write starts from the pairs of the new
    // connection, the provider alone. That is why the assigned " Data Source=" leaves no trace in
    // the result.
    c.SetDatabase(QStringLiteral("/logs/a.mdb"));
    EXPECT_EQ(c.ConnectionString(), kJet + QStringLiteral(";Data Source=/logs/a.mdb"));

    // After a read the pairs follow the string, and a write replaces in place.
    c.SetConnectionString(QStringLiteral("Data Source=/old.mdb;Password=pw"));
    // This read is a needed step, not just a check: it takes the assigned string over into the
    // pairs. Without it the next write would start from the older pairs and the password would be
    // lost.
    EXPECT_EQ(c.Password(), QStringLiteral("pw"));
    c.SetDatabase(QStringLiteral("/new.mdb"));
    EXPECT_EQ(c.ConnectionString(), QStringLiteral("Data Source=/new.mdb;Password=pw"));
}

// A small database: local tables of every type word, a view, a procedure and a
// second file to link.
class AdoConnectionDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_log = m_home.file(QStringLiteral("log.mdb"));
        m_source = m_home.file(QStringLiteral("source.mdb"));
        tnk::jet::createDatabaseFile(m_log);
        tnk::jet::createDatabaseFile(m_source);
        {
            // Lives only in this block, so it is gone before c opens the log and before a test
            // links to the source file.
            tnk::jet::Connection src;
            src.open(m_source);
            src.execute(QStringLiteral("CREATE TABLE STD_LIST (ID INTEGER NOT NULL, NAME VARCHAR(20))"));
            // The only row of the source table; the tests on linked tables look for ID 7 and for a
            // count of 1.
            src.execute(QStringLiteral("INSERT INTO STD_LIST (ID, NAME) VALUES (7, \"seven\")"));
        }
        c.SetDatabase(m_log);
        c.Open();
        // ColumnListMapsTypes relies on the order and number of these columns and picks some by
        // index (5 is T, 6 is M, 11 is C1), so a change here has to be made there too.
        c.Execute(QStringLiteral("CREATE TABLE Kinds (AUTO_ID COUNTER, REQ_INT INTEGER NOT NULL, "
                                 "OPT_INT INTEGER,"
                                 " S SMALLINT, B BYTE, T VARCHAR(15), M LONGCHAR, D DATE, F FLOAT,"
                                 " CUR CURRENCY, YN YESNO, C1 CHAR(1), CONSTRAINT K_PK PRIMARY KEY "
                                 "(AUTO_ID))"));
        c.Execute(QStringLiteral("CREATE TABLE Plain (X INTEGER)"));
        c.Jet().createView(QStringLiteral("QSO"), QStringLiteral("SELECT X FROM Plain"));
        c.Jet().createProcedure(QStringLiteral("DelX"),
                                QStringLiteral("PARAMETERS pX Long; DELETE FROM Plain WHERE X = pX"));
    }

    // Members are destroyed in reverse order, so the connection c goes before the folder that
    // holds its files.
    tnk::test::TempHome m_home;
    QString m_log;
    QString m_source;
    TZDQ_ADOConnection c;
};

TEST_F(AdoConnectionDb, SchemaNamesByKind)
{
    TZDQ_ADOConnection closed;
    QStringList untouched{QStringLiteral("keep")};
    // A closed connection neither throws nor clears: the list keeps its entry.
    closed.GetSchemaNames(kSchemaTables, &untouched);
    EXPECT_EQ(untouched, QStringList{QStringLiteral("keep")});

    // The link is made first to show that the local names leave it out. The same list is then
    // reused, so each later call also has to replace the previous names.
    c.CreateLinkedTable(m_source, QStringLiteral("STD_LIST"));
    QStringList names;
    c.GetLocalTableNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Kinds"), QStringLiteral("Plain")}));
    c.GetLinkedTableNames(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("STD_LIST")});
    c.GetSchemaNames(kSchemaViews, &names);
    EXPECT_EQ(names, QStringList{QStringLiteral("QSO")});
    c.GetSchemaNames(kSchemaProcedures, &names);
    EXPECT_EQ(names, QStringList{QStringLiteral("DelX")});
}

TEST_F(AdoConnectionDb, LinkedTableIsQueryableButNotLocal)
{
    c.CreateLinkedTable(m_source, QStringLiteral("STD_LIST"));
    EXPECT_TRUE(c.TableOrViewExists(QStringLiteral("std_list")));
    // The row is in source.mdb, so the answer has to come through the link.
    EXPECT_EQ(c.Scalar(QStringLiteral("SELECT NAME FROM STD_LIST WHERE ID = 7")).toString(),
              QStringLiteral("seven"));
    QStringList local;
    c.GetLocalTableNames(local);
    EXPECT_FALSE(local.contains(QStringLiteral("STD_LIST"), Qt::CaseInsensitive));

    // Failures stay silent: an existing name, a missing source table or file.
    c.CreateLinkedTable(m_source, QStringLiteral("STD_LIST"));
    // "Plain" is taken in log.mdb and is also missing from source.mdb, so the call has two reasons
    // to do nothing.
    c.CreateLinkedTable(m_source, QStringLiteral("Plain"));
    c.CreateLinkedTable(m_home.file(QStringLiteral("missing.mdb")), QStringLiteral("Other"));
    QStringList linked;
    c.GetLinkedTableNames(linked);
    EXPECT_EQ(linked, QStringList{QStringLiteral("STD_LIST")});
    EXPECT_FALSE(c.TableOrViewExists(QStringLiteral("Other")));
}

TEST_F(AdoConnectionDb, LinkSurvivesReopen)
{
    c.CreateLinkedTable(m_source, QStringLiteral("STD_LIST"));
    // Reopening shows that the link is stored in the database file and not just held by the
    // connection.
    c.Close();
    c.Open();
    EXPECT_EQ(c.Scalar(QStringLiteral("SELECT COUNT(*) FROM STD_LIST")).toInt(), 1);
}

TEST_F(AdoConnectionDb, TableOrViewExistsCoversTablesAndViewsOnly)
{
    EXPECT_TRUE(c.TableOrViewExists(QStringLiteral("kinds")));
    EXPECT_TRUE(c.TableOrViewExists(QStringLiteral("qso")));
    // DelX exists, but as a procedure, and those are not counted here.
    EXPECT_FALSE(c.TableOrViewExists(QStringLiteral("DelX")));
    EXPECT_FALSE(c.TableOrViewExists(QStringLiteral("Kinds "))); // compared as passed
}

TEST_F(AdoConnectionDb, DeleteCatalogObject)
{
    // One call serves procedures, views and tables, and finds the name whatever its case.
    EXPECT_TRUE(c.DeleteCatalogObject(QStringLiteral("delx")));
    EXPECT_FALSE(c.Jet().procedureExists(QStringLiteral("DelX")));
    // An unknown name is reported by the result, without an exception.
    EXPECT_FALSE(c.DeleteCatalogObject(QStringLiteral("NoSuchThing")));
    EXPECT_TRUE(c.TableOrViewExists(QStringLiteral("Kinds")));
    // The view goes before Plain, the table it selects from.
    EXPECT_TRUE(c.DeleteCatalogObject(QStringLiteral("QSO")));
    EXPECT_FALSE(c.TableOrViewExists(QStringLiteral("QSO")));
    EXPECT_TRUE(c.DeleteCatalogObject(QStringLiteral("Plain")));
    EXPECT_FALSE(c.TableOrViewExists(QStringLiteral("Plain")));
}

TEST_F(AdoConnectionDb, ColumnListMapsTypes)
{
    TADOColumnList list;
    c.GetColumnList(QStringLiteral("Kinds"), &list, nullptr);
    // Has to stop the test on a mismatch, because the loop below uses the list's count to index
    // the expected array of 12.
    ASSERT_EQ(list.Count(), 12);
    // REQ_INT is a plain INTEGER, yet being NOT NULL it is reported as ftAutoInc like the real
    // counter, so DataType alone cannot tell the two apart. BYTE comes back as ftWord, and YESNO
    // has no type of its own here and gives ftUnknown.
    const struct {
        const char *name;
        TFieldType type;
        bool nullable;
    } expected[] = {
        {"AUTO_ID", ftAutoInc, false}, {"REQ_INT", ftAutoInc, false}, {"OPT_INT", ftInteger, true},
        {"S", ftSmallint, true},       {"B", ftWord, true},           {"T", ftString, true},
        {"M", ftMemo, true},           {"D", ftDateTime, true},       {"F", ftFloat, true},
        {"CUR", ftCurrency, true},     {"YN", ftUnknown, true},       {"C1", ftString, true},
    };
    for (int i = 0; i < list.Count(); ++i) {
        const RColInfo *col = list.GetItem(i);
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->ColumnName, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(col->DataType, expected[i].type) << expected[i].name;
        EXPECT_EQ(col->Nullable, expected[i].nullable) << expected[i].name;
    }
    EXPECT_EQ(list.GetItem(5)->MaxLength, 15);
    EXPECT_EQ(list.GetItem(11)->MaxLength, 1);
    // Masked, so that other flags on the memo column do not matter.
    EXPECT_EQ(list.GetItem(6)->Flags & kColumnFlagLong, kColumnFlagLong);
    // Valid indexes run from 0 to 11; on either side the result is null rather than an error.
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.GetItem(12), nullptr);

    // A blank name clears; names only when no column list is given.
    c.GetColumnList(QStringLiteral("  "), &list, nullptr);
    EXPECT_EQ(list.Count(), 0);
    QStringList names{QStringLiteral("stale")};
    c.GetColumnNames(QStringLiteral("Plain"), names);
    EXPECT_EQ(names, QStringList{QStringLiteral("X")});
    EXPECT_TRUE(c.ColumnExists(QStringLiteral("Kinds"), QStringLiteral("cur")));
    // The whole name has to match; "CUR" is not enough for "CURR".
    EXPECT_FALSE(c.ColumnExists(QStringLiteral("Kinds"), QStringLiteral("CURR")));
    EXPECT_FALSE(c.ColumnExists(QStringLiteral("NoTable"), QStringLiteral("X")));
}

TEST_F(AdoConnectionDb, ParametersAreBoundNotSpliced)
{
    // Contains both kinds of quote and a semicolon, so pasting it into the SQL would end the
    // string early. It must come back unchanged, written through a named parameter and found
    // through a positional one.
    const QString hostile = QStringLiteral("O'Brien\"; DROP TABLE Plain; --");
    // a memo: the hostile text is longer than T's 15 characters, which Jet refuses
    c.Execute(QStringLiteral("INSERT INTO Kinds (REQ_INT, M) VALUES (1, :t)"),
              tnk::jet::Params{{QStringLiteral("t"), hostile}});
    EXPECT_EQ(
        c.Scalar(QStringLiteral("SELECT M FROM Kinds WHERE REQ_INT = ?"), tnk::jet::Params::positional({1}))
            .toString(),
        hostile);
    EXPECT_TRUE(c.TableOrViewExists(QStringLiteral("Plain")));
}

TEST_F(AdoConnectionDb, OpenFailures)
{
    TZDQ_ADOConnection missing;
    missing.SetDatabase(m_home.file(QStringLiteral("none.mdb")));
    // A missing file is an error and is not created on the way, as the next check shows.
    EXPECT_THROW(missing.Open(), DbError);
    EXPECT_FALSE(QFile::exists(m_home.file(QStringLiteral("none.mdb"))));

    TZDQ_ADOConnection flat;
    flat.SetDatabase(m_log);
    // The file is there and opens elsewhere in these tests, so it is the foreign ISAM that makes
    // Open fail.
    flat.SetISAM(QStringLiteral("dBase 5.0"));
    EXPECT_THROW(flat.Open(), DbError);

    TZDQ_ADOConnection empty;
    // A new connection names a provider but no Data Source, and that is not enough to open.
    EXPECT_THROW(empty.Open(), DbError);
}

TEST_F(AdoConnectionDb, ReadOnlyFileOpensSharedDenyWrite)
{
    // The fixture's own connection has to let go of the file before its permissions change.
    c.Close();
    QFile::setPermissions(m_log, QFile::ReadOwner | QFile::ReadUser);
    TZDQ_ADOConnection ro;
    // The check is off by default and has to be on before Open.
    ro.SetCheckReadOnly(true);
    ro.SetDatabase(m_log);
    ro.Open();
    // The test sets no mode itself: Open chose it for the read-only file and also added it to the
    // connection string.
    EXPECT_EQ(ro.ConnectMode(), cmShareDenyWrite);
    EXPECT_TRUE(ro.ConnectionString().endsWith(QStringLiteral(";Mode=Share Deny Write")));
    EXPECT_TRUE(ro.TableOrViewExists(QStringLiteral("Kinds")));
    ro.Close();
    // Gives the owner write access again before the fixture is torn down.
    QFile::setPermissions(m_log, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace
