// A statement from a file or the operator runs bounded: after a while a window with Cancel, Cancel
// interrupts it, its temporary storage stops at a bound, and either way it ends with a message saying
// which, leaving no temporary file behind.

#include "platform/jet/bounded_statements.h"
#include "platform/jet/connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

namespace tnk::jet {
namespace {

// Counts without end, each number once: its queue and its set of numbers seen fill temporary storage.
const QString kEndless = QStringLiteral(
    "WITH RECURSIVE r(n, pad) AS (SELECT 1, '' UNION SELECT n + 1, printf('%0200d', n) FROM r) "
    "SELECT Count(*) FROM r");

class BoundedStatementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The engine's temporary files go here, so that the test can see them.
        tempFolder = dir.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(tempFolder));
        previousTemp = sqlite3_temp_directory;
        sqlite3_temp_directory = sqlite3_mprintf("%s", tempFolder.toUtf8().constData());
        db.open(dir.filePath(QStringLiteral("log.mdb")), OpenMode::CreateNew);
        db.execute(QStringLiteral("CREATE TABLE QSOS (NR INTEGER, CALL VARCHAR(15))"));
        db.beginTransaction();
        for (int n = 1; n <= 2000; ++n)
            db.execute(QStringLiteral("INSERT INTO QSOS VALUES (:n, :c)"),
                       {{QStringLiteral("n"), n}, {QStringLiteral("c"), QStringLiteral("DL%1AB").arg(n)}});
        db.commit();
    }
    void TearDown() override
    {
        db.close();
        LongStatementProgress() = {};
        BoundedTempLimit() = limit;
        sqlite3_free(sqlite3_temp_directory);
        sqlite3_temp_directory = previousTemp;
    }
    // Files of the temporary folder this process holds open (the engine removes their names at once).
    int OpenTempFiles() const
    {
        int count = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            count += QFile::symLinkTarget(fds.filePath(fd)).startsWith(tempFolder);
        return count;
    }

    QTemporaryDir dir;
    QString tempFolder;
    char *previousTemp = nullptr;
    const qint64 limit = BoundedTempLimit();
    Connection db;
};

TEST_F(BoundedStatementsTest, CancelInTheWindowEndsTheStatementSoonAndSaysSo)
{
    const struct Case {
        const char *what;
        QString sql;
    } cases[] = {
        {"recursive query", kEndless},
        {"cross join", QStringLiteral("SELECT Count(*) FROM QSOS a, QSOS b, QSOS c WHERE a.CALL <> c.CALL")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer clock, sinceCancel;
        QString caption;
        int begun = 0, ended = 0, ticks = 0, tempWhileRunning = 0;
        std::optional<bool> otherStatement;
        LongStatementProgress().Begin = [&](const QString &text) {
            ++begun;
            caption = text;
            EXPECT_GE(clock.elapsed(), 900);
        };
        LongStatementProgress().Tick = [&] {
            if (++ticks == 2) {
                tempWhileRunning = OpenTempFiles();
                // while the window is up the connection runs nothing else
                try {
                    db.scalar(QStringLiteral("SELECT Count(*) FROM QSOS"));
                    otherStatement = true;
                } catch (const DbError &) {
                    otherStatement = false;
                }
            }
            if (ticks < 4)
                return true;
            if (!sinceCancel.isValid())
                sinceCancel.start();
            return false;
        };
        LongStatementProgress().End = [&] { ++ended; };
        LongStatementProgress().CancelledText = [] { return QStringLiteral("Abgebrochen."); };
        clock.start();
        try {
            BoundedStatements bounded(db, QStringLiteral("Statistik RECIN"));
            Query q = db.query(c.sql);
            q.next();
            FAIL() << "the statement ended by itself";
        } catch (const StatementStopped &e) {
            EXPECT_EQ(e.reason(), StatementStop::Cancelled);
            EXPECT_EQ(e.message(), QStringLiteral("Abgebrochen."));
        }
        ASSERT_TRUE(sinceCancel.isValid());
        EXPECT_LT(sinceCancel.elapsed(), 2000);
        EXPECT_EQ(begun, 1);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(caption, QStringLiteral("Statistik RECIN"));
        EXPECT_EQ(otherStatement, std::optional<bool>(false));
        EXPECT_EQ(OpenTempFiles(), 0);
        if (QString(c.what) == QLatin1String("recursive query")) {
            EXPECT_GT(tempWhileRunning, 0) << "the statement used no temporary file: the test shows nothing";
        }
        // the connection works on as before
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM QSOS")).toInt(), 2000);
    }
}

TEST_F(BoundedStatementsTest, TemporaryStorageStopsAtItsBound)
{
    BoundedTempLimit() = qint64(8) << 20;
    LongStatementProgress().TooLargeText = [](qint64 megabytes) {
        return QStringLiteral("Mehr als %1 MB.").arg(megabytes);
    };
    QElapsedTimer clock;
    clock.start();
    try {
        BoundedStatements bounded(db, QStringLiteral("Bericht"));
        db.scalar(kEndless);
        FAIL() << "the statement ended by itself";
    } catch (const StatementStopped &e) {
        EXPECT_EQ(e.reason(), StatementStop::TempLimit);
        EXPECT_EQ(e.message(), QStringLiteral("Mehr als 8 MB."));
    }
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(OpenTempFiles(), 0);

    // A statement within the bound and one outside any guard are not held to it.
    {
        BoundedStatements bounded(db, QStringLiteral("Bericht"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM (SELECT DISTINCT a.NR, b.NR FROM QSOS a, "
                                           "QSOS b WHERE b.NR < 50)"))
                      .toInt(),
                  2000 * 49);
    }
    BoundedTempLimit() = qint64(1) << 20;
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM (SELECT DISTINCT a.NR, b.NR, printf('%0100d', "
                                       "a.NR) FROM QSOS a, QSOS b WHERE b.NR < 50)"))
                  .toInt(),
              2000 * 49);
}

TEST_F(BoundedStatementsTest, AQuickStatementShowsNoWindow)
{
    int begun = 0;
    LongStatementProgress().Begin = [&](const QString &) { ++begun; };
    LongStatementProgress().Tick = [] { return false; };
    BoundedStatements bounded(db, QStringLiteral("Bericht"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM QSOS a, QSOS b WHERE a.NR = b.NR")).toInt(),
              2000);
    EXPECT_EQ(bounded.stopped(), StatementStop::None);
    EXPECT_EQ(begun, 0);
}

} // namespace
} // namespace tnk::jet
