/*
 * Exercises TADOXCatalog: its connection string, creating and compacting a database file, and
 * creating, replacing, finding and deleting stored queries. The CatalogueDb fixture gives a test a
 * temporary folder with one file, t.mdb, holding an empty table Q, and an open connection c to it.
 * Since an open connection counts as use of the file, tests that need it free close c first.
 * BoxRecorder answers the message boxes and keeps their texts, which tells a failure reported to
 * the user from one that is thrown. Results are mostly read back through c and not through the
 * catalogue.
 */
#include "core/base/dialog_hooks.h"
#include "core/db/db_catalogue.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace {

// Records every message box instead of showing it.
class BoxRecorder {
public:
    BoxRecorder()
        : m_scope([this](const TMessageBoxRequest &request) {
              texts.append(request.text);
              return TMsgBox::Ok;
          })
    {
    }
    // Declared before m_scope, because the hook appends to it: the list exists before the hook is
    // installed and is destroyed only after the hook scope has ended.
    QStringList texts;

private:
    TDialogHookScope m_scope;
};

// The names come sorted and without folders, so comparing them with a list of one name shows that
// a run left no second file behind.
QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

TEST(Catalogue, ConnectionStringPairs)
{
    TADOXCatalog cat;
    // Without a database the Data Source pair is still written, with nothing after the equals
    // sign.
    EXPECT_EQ(cat.ConnectionString(), QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source="));
    cat.SetDatabase(QStringLiteral("C:\\Log\\t.mdb"));
    EXPECT_EQ(cat.Database(), QStringLiteral("C:\\Log\\t.mdb"));

    cat.SetEngineType(TEngineType::Access97);
    EXPECT_TRUE(cat.ConnectionString().endsWith(QStringLiteral(";Jet OLEDB:Engine Type=4")));
    // Auto has no number of its own: the whole pair must vanish from the string, including the one
    // that the Access97 setting added just before.
    cat.SetEngineType(TEngineType::Auto);
    EXPECT_FALSE(cat.ConnectionString().contains(QStringLiteral("Engine Type")));
    cat.SetEngineType(TEngineType::Access2000);
    EXPECT_TRUE(cat.ConnectionString().endsWith(QStringLiteral(";Jet OLEDB:Engine Type=5")));
    EXPECT_EQ(cat.EngineType(), TEngineType::Access2000);

    cat.SetUserID(QStringLiteral("Admin"));
    cat.SetMode(QStringLiteral("Share Deny None"));
    EXPECT_EQ(cat.UserID(), QStringLiteral("Admin"));
    EXPECT_EQ(cat.Mode(), QStringLiteral("Share Deny None"));
}

TEST(Catalogue, CreateDatabaseRefusesAnExistingFileUnlessOverwriting)
{
    tnk::test::TempHome home;
    const QString file = home.file(QStringLiteral("t.mdb"));
    home.writeFile(QStringLiteral("t.mdb"), "keep me");

    TADOXCatalog cat;
    cat.SetDatabase(file);
    try {
        cat.CreateDatabase(false);
        // Reached only when CreateDatabase did not throw; without it a missing error would let the
        // test pass silently.
        FAIL() << "no error for an existing file";
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message(), file + QStringLiteral(" already exists"));
    }
    EXPECT_EQ(home.readFile(QStringLiteral("t.mdb")), QByteArray("keep me"));

    // The old content "keep me" is no database, so the connection can open the file and list its
    // tables only if it was really replaced.
    cat.CreateDatabase(true);
    TZDQ_ADOConnection c;
    c.SetDatabase(file);
    c.Open();
    // The list starts with an entry of its own, so an empty result proves both that the new
    // database has no tables and that GetLocalTableNames clears what it is given.
    QStringList tables{QStringLiteral("x")};
    c.GetLocalTableNames(tables);
    EXPECT_TRUE(tables.isEmpty());
}

class CatalogueDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = home.file(QStringLiteral("t.mdb"));
        tnk::jet::createDatabaseFile(file);
        c.SetDatabase(file);
        c.Open();
        c.Execute(QStringLiteral("CREATE TABLE Q (ID INTEGER NOT NULL, TXT LONGCHAR)"));
    }

    // Stays the first member: destruction runs in reverse order, so the connection c goes before
    // the folder that holds its file.
    tnk::test::TempHome home;
    QString file;
    TZDQ_ADOConnection c;
};

TEST_F(CatalogueDb, CompactMissingFileFailsAndKeepsConnectionString)
{
    TADOXCatalog cat;
    const QString missing = home.file(QStringLiteral("none.mdb"));
    cat.SetDatabase(missing);
    // The string is taken before the call and compared after the exception, so a failed compaction
    // must not leave the catalogue pointing at another file.
    const QString before = cat.ConnectionString();
    try {
        cat.CompactDatabase();
        FAIL() << "no error for a missing file";
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message(), missing + QStringLiteral(" doesn't exist"));
    }
    EXPECT_EQ(cat.ConnectionString(), before);
}

TEST_F(CatalogueDb, CompactKeepsTheDataAndLeavesOnlyTheFile)
{
    // 200 rows of 2000 characters take about 400000 bytes, and the DELETE keeps only IDs 0 to 9.
    // SQLite normally keeps the freed pages in the file, so compaction has space to give back.
    const QString filler(2000, u'x');
    for (int i = 0; i < 200; ++i)
        c.Execute(QStringLiteral("INSERT INTO Q (ID, TXT) VALUES (?, ?)"),
                  tnk::jet::Params::positional({i, filler}));
    c.Execute(QStringLiteral("DELETE FROM Q WHERE ID >= 10"));
    // The connection is closed before the size is read and the catalogue runs, because an open one
    // would make CompactDatabase refuse the file.
    c.Close();
    const qint64 sizeBefore = QFileInfo(file).size();
    // A copy left by an interrupted run does not stop the next one.
    home.writeFile(QStringLiteral("t.$mb"), "stale");

    BoxRecorder boxes;
    TADOXCatalog cat;
    cat.SetDatabase(file);
    const QString before = cat.ConnectionString();
    // Only the extension changes, from .mdb to .$mb, so the temporary copy lies in the same folder
    // as the database. That is the name of the stale copy written above.
    EXPECT_EQ(TADOXCatalog::CompactTempFileName(QStringLiteral("C:\\Log\\t.mdb")),
              QStringLiteral("C:\\Log\\t.$mb"));
    EXPECT_TRUE(cat.CompactDatabase());
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(cat.ConnectionString(), before);
    EXPECT_EQ(FilesIn(home.path()), QStringList{QStringLiteral("t.mdb")});
    EXPECT_LT(QFileInfo(file).size(), sizeBefore);

    c.Open();
    EXPECT_EQ(c.Scalar(QStringLiteral("SELECT COUNT(*) FROM Q")).toInt(), 10);
}

TEST_F(CatalogueDb, CompactThroughOutsideConnectionLeavesItClosed)
{
    c.Execute(QStringLiteral("INSERT INTO Q (ID) VALUES (1)"));
    TADOXCatalog cat;
    cat.SetConnection(&c);
    // The connection is open here, yet the file is not refused as in use, because the catalogue
    // was given this connection and can close it. The caller has to open it again afterwards.
    EXPECT_TRUE(cat.CompactDatabase());
    EXPECT_FALSE(c.Connected());
    c.Open();
    EXPECT_EQ(c.Scalar(QStringLiteral("SELECT COUNT(*) FROM Q")).toInt(), 1);
}

TEST_F(CatalogueDb, FileInUseIsNotCompacted)
{
    c.Execute(QStringLiteral("INSERT INTO Q (ID) VALUES (1)"));
    BoxRecorder boxes;
    TADOXCatalog cat;
    cat.SetDatabase(file);
    // The fixture's connection c still has the file open and the catalogue knows only the file
    // name, so the outcome is false and one message box, not an exception.
    EXPECT_FALSE(cat.CompactDatabase());
    EXPECT_EQ(boxes.texts.size(), 1);
    // The open connection still works on the one file.
    c.Execute(QStringLiteral("INSERT INTO Q (ID) VALUES (2)"));
    // Reopening by path shows that both rows are in the file of that name; had the file been
    // swapped under the open connection, the second row could be missing.
    c.Close();
    c.Open();
    EXPECT_EQ(c.Scalar(QStringLiteral("SELECT COUNT(*) FROM Q")).toInt(), 2);
    EXPECT_EQ(FilesIn(home.path()), QStringList{QStringLiteral("t.mdb")});
}

TEST_F(CatalogueDb, FailedCompactionLeavesTheFileUntouched)
{
    c.Close();
    const QString broken = home.file(QStringLiteral("broken.mdb"));
    home.writeFile(QStringLiteral("broken.mdb"), QByteArray(4096, 'z'));

    BoxRecorder boxes;
    TADOXCatalog cat;
    cat.SetDatabase(broken);
    // A file that exists but cannot be read as a database gives false and a message box, while a
    // missing file throws EFCreateError.
    EXPECT_FALSE(cat.CompactDatabase());
    ASSERT_EQ(boxes.texts.size(), 1);
    // The engine's cause follows on the next line.
    EXPECT_TRUE(
        boxes.texts.first().startsWith(QStringLiteral("Error in compacting database.\nNo changes made.\n")));
    EXPECT_TRUE(boxes.texts.first().contains(QStringLiteral("not a database")))
        << boxes.texts.first().toStdString();
    EXPECT_EQ(home.readFile(QStringLiteral("broken.mdb")), QByteArray(4096, 'z'));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("broken.$mb"))));
}

TEST_F(CatalogueDb, ViewsNeedAnActiveCatalogue)
{
    TADOXCatalog cat;
    cat.SetDatabase(file);
    // SetActive was not called, so there is no target to work on: creating and replacing throw,
    // while a lookup just returns an empty name.
    EXPECT_THROW(cat.CreateView(QStringLiteral("V"), QStringLiteral("SELECT ID FROM Q")), EDatabaseError);
    EXPECT_THROW(cat.ReplaceView(QStringLiteral("V"), QStringLiteral("SELECT ID FROM Q")), EDatabaseError);
    EXPECT_EQ(cat.FindView(QStringLiteral("V")), QString());
    try {
        cat.CreateView(QStringLiteral("V"), QStringLiteral("SELECT ID FROM Q"));
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Need a target database"));
    }
}

TEST_F(CatalogueDb, CreateReplaceFindAndDeleteViews)
{
    c.Execute(QStringLiteral("INSERT INTO Q (ID) VALUES (1)"));
    c.Execute(QStringLiteral("INSERT INTO Q (ID) VALUES (2)"));
    TADOXCatalog cat;
    cat.SetDatabase(file); // works on the open connection: its views are seen at once
    cat.SetActive(true);

    EXPECT_TRUE(cat.CreateView(QStringLiteral("QSO"), QStringLiteral("SELECT ID FROM Q WHERE ID = 1")));
    // The lookup ignores case but returns the name as it was stored.
    EXPECT_EQ(cat.FindView(QStringLiteral("qso")), QStringLiteral("QSO"));
    EXPECT_TRUE(cat.ReplaceView(QStringLiteral("qso"), QStringLiteral("SELECT ID FROM Q WHERE ID = 2")));
    EXPECT_FALSE(cat.ReplaceView(QStringLiteral("Nothing"), QStringLiteral("SELECT ID FROM Q")));
    EXPECT_EQ(cat.FindView(QStringLiteral("Nothing")), QString());
    // A failing definition is a false result, not an error.
    EXPECT_FALSE(cat.CreateView(QStringLiteral("Bad"), QStringLiteral("SELECT ID FROM Q WHERE")));

    // A definition with PARAMETERS and a DELETE is stored as a procedure, so FindProcedure finds
    // it. Views and procedures share one set of names, which is why "DELQ" is refused as a view
    // below.
    EXPECT_TRUE(cat.CreateView(QStringLiteral("DelQ"),
                               QStringLiteral("PARAMETERS pID Long; DELETE FROM Q WHERE ID = [pID]")));
    EXPECT_EQ(cat.FindProcedure(QStringLiteral("delq")), QStringLiteral("DelQ"));
    try {
        cat.CreateView(QStringLiteral("DELQ"), QStringLiteral("SELECT ID FROM Q"));
        FAIL() << "a procedure of that name exists";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Query already exists"));
    }
    EXPECT_TRUE(cat.ReplaceView(QStringLiteral("DELQ"),
                                QStringLiteral("PARAMETERS pID Long; DELETE FROM Q WHERE ID <> [pID]")));
    // Deleting a name that does not exist is no error.
    cat.DeleteView(QStringLiteral("NoSuchQuery"));
    cat.SetActive(false);

    EXPECT_EQ(c.Scalar(QStringLiteral("SELECT ID FROM QSO")).toInt(), 2);
    // The replaced text deletes the rows whose ID is not 2, so of 1 and 2 only 2 remains. The
    // first definition would have deleted 2 and left 1, so the checks below tell the two apart.
    c.Jet().runProcedure(QStringLiteral("DelQ"), tnk::jet::Params{{QStringLiteral("pID"), 2}});
    EXPECT_EQ(c.Scalar(QStringLiteral("SELECT COUNT(*) FROM Q")).toInt(), 1);
    EXPECT_EQ(c.Scalar(QStringLiteral("SELECT ID FROM Q")).toInt(), 2);

    cat.SetConnection(&c); // now on the open outside connection
    cat.SetActive(true);
    cat.DeleteView(QStringLiteral("qso"));
    cat.DeleteView(QStringLiteral("delq"));
    EXPECT_FALSE(c.Jet().viewExists(QStringLiteral("QSO")));
    EXPECT_FALSE(c.Jet().procedureExists(QStringLiteral("DelQ")));
    // A connection handed in from outside stays open after the catalogue has worked through it;
    // only compaction closes it.
    EXPECT_TRUE(c.Connected());
}

TEST_F(CatalogueDb, OwnConnectionWhenTheFileIsNotOpen)
{
    c.Close();
    {
        // With c closed the catalogue has to open the file itself. The block ends its life before
        // c opens the file again, so the view must have been stored by then.
        TADOXCatalog cat;
        cat.SetDatabase(file);
        cat.SetActive(true);
        EXPECT_TRUE(cat.CreateView(QStringLiteral("AllQ"), QStringLiteral("SELECT ID FROM Q")));
    }
    c.Open();
    EXPECT_TRUE(c.TableOrViewExists(QStringLiteral("AllQ")));
}

TEST_F(CatalogueDb, ForgetsADestroyedConnection)
{
    TADOXCatalog cat;
    auto outside = std::make_unique<TZDQ_ADOConnection>();
    outside->SetDatabase(file);
    outside->Open();
    cat.SetConnection(outside.get());
    cat.SetActive(true);
    // The connection dies while the active catalogue still refers to it. The pointer must become
    // null by itself, and a later call must fail with the usual database error instead of using a
    // dead object.
    outside.reset();
    EXPECT_EQ(cat.Connection(), nullptr);
    EXPECT_THROW(cat.CreateView(QStringLiteral("V"), QStringLiteral("SELECT ID FROM Q")), EDatabaseError);
}

} // namespace
