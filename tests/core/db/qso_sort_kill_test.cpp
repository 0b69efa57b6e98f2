// A sort ended by the operating system at any moment must leave a sound log with every QSO.

#include "core/fixtures/log_db_fixture.h"

#include <QDate>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

namespace tnk::test {
namespace {

// Has to be large enough that the sort lasts long enough to be hit by a kill.
constexpr int kSortedQSOs = 20000;

// Gives the log random dates and times, so that number order and date order differ. The generator
// has a fixed seed, which makes the same log on every run, and one transaction around the inserts
// keeps 20000 of them fast.
void FillLog(const QString &file)
{
    tnk::jet::Connection db;
    db.open(file);
    db.beginTransaction();
    std::mt19937 random(20000);
    for (int n = 1; n <= kSortedQSOs; ++n) {
        db.execute(
            QStringLiteral("INSERT INTO Logbook (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, L_MODEID, "
                           "L_DATE, L_TIME, L_NOTE) VALUES (:n, :call, :n, 0, 5, 3, :d, :t, :note)"),
            {{QStringLiteral("n"), n},
             {QStringLiteral("call"), QStringLiteral("DL%1X").arg(n)},
             {QStringLiteral("d"), QDate(1990, 1, 1).addDays(int(random() % 12000))},
             {QStringLiteral("t"), QTime(0, 0).addSecs(int(random() % 86400))},
             {QStringLiteral("note"), QString(int(random() % 60), u'x')}});
    }
    db.commit();
}

// The defaults are the bad outcome, so a value that could not be read fails the test.
struct LogState {
    QString integrity;
    qint64 count = 0;
    qint64 numberSum = 0;
    bool copyTableLeft = true;
};

LogState Inspect(const QString &file)
{
    LogState state;
    tnk::jet::Connection db;
    db.open(file);
    sqlite3_stmt *check = nullptr;
    // SQLite answers with the single row "ok" for an intact file and with descriptions of the
    // damage otherwise, so the first row is enough. The text is copied before the statement is
    // finalized, as it belongs to the statement.
    if (sqlite3_prepare_v2(db.handle(), "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW)
        state.integrity = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
    sqlite3_finalize(check);
    state.count = db.scalar(QStringLiteral("SELECT count(*) FROM Logbook")).toLongLong();
    state.numberSum = db.scalar(QStringLiteral("SELECT sum(L_QSONR) FROM Logbook")).toLongLong();
    state.copyTableLeft = db.tableExists(QStringLiteral("LogbookTemp"));
    return state;
}

// Starts the child and waits until it begins to sort; false when it did not get there.
bool StartSort(QProcess &child, const QString &file)
{
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(TNK_SORT_CHILD), {file});
    if (!child.waitForStarted(10000))
        return false;
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(10000))
            return false;
    }
    // Reading this line takes it out of the buffer, so the later look at the output finds only the
    // line about the result.
    return child.readLine().trimmed() == "sorting";
}

TEST(QsoSortKill, AKilledSortLeavesEveryQSOInASoundLog)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("TKLOG.MDB"));
    CreateLogFile(file, false);
    FillLog(file);
    // With 20000 QSOs this is 200010000. The sum shows a row that was exchanged for one with
    // another number, which the count alone would miss.
    const qint64 numberSum = qint64(kSortedQSOs) * (kSortedQSOs + 1) / 2;

    // One whole sort first: its length bounds the moments to kill at.
    QProcess whole;
    ASSERT_TRUE(StartSort(whole, file));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(whole.waitForFinished(60000));
    const qint64 sortNanos = clock.nsecsElapsed();
    ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();

    tnk::test::KillMoments moments(sortNanos, 8);
    for (int run = 0; !moments.done(run); ++run) {
        // Each run uses the same file, which counts as sorted after the first sort. The child
        // sorts it again all the same because it answers each question with Yes.
        QProcess child;
        ASSERT_TRUE(StartSort(child, file)) << "run " << run;
        const tnk::test::KillResult kill = tnk::test::KillAfter(child, moments.next());
        ASSERT_TRUE(kill.finished);
        // A child that has printed its result was hit too late, even if it was still running. "not
        // sorted" contains "sorted" as well, so both results count as a miss.
        moments.report(kill.wasRunning && !child.readAllStandardOutput().contains("sorted"));

        const LogState state = Inspect(file);
        EXPECT_EQ(state.integrity, QStringLiteral("ok")) << "run " << run;
        EXPECT_EQ(state.count, kSortedQSOs) << "run " << run;
        EXPECT_EQ(state.numberSum, numberSum) << "run " << run;
        EXPECT_FALSE(state.copyTableLeft) << "run " << run;
    }
    // Enough kills must have hit a running sort, or the test proved nothing.
    EXPECT_GE(moments.hits(), 8);
}

} // namespace
} // namespace tnk::test
