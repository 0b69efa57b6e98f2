// An upgrade ended by the operating system at any moment must leave a log that the next connect
// upgrades, with every QSO.

#include "core/db/db_upgrade.h"
#include "core/db/stat_schema.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/not_available.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <random>

namespace tnk::test {
namespace {

// The number of QSOs decides how long an upgrade runs, and with it the span in which a kill can
// hit; the expected count and sum are worked out from it too.
constexpr int kQSOs = 20000;

// The oldest version upgraded in place, with own-station rows for the QSOs to point at.
void MakeVersion0460Log(const QString &file)
{
    MakeOldLog(file, QStringLiteral("0460"));
    tnk::jet::Connection db;
    db.open(file);
    // One transaction around all the inserts, as SQLite would otherwise commit each of the 20003
    // rows on its own, which is far slower.
    db.beginTransaction();
    for (int id = 0; id < 3; ++id)
        db.execute(QStringLiteral("INSERT INTO MYCONDSO (MY_CONDID, MY_STATION, MY_CALL, MY_QTH, MY_RIG, "
                                  "MY_POWER) VALUES (:i, :s, \"DL1AB\", \"Bonn\", \"IC-7300\", 100)"),
                   {{QStringLiteral("i"), id}, {QStringLiteral("s"), QStringLiteral("Station %1").arg(id)}});
    // The seed is fixed and braced lists are evaluated from left to right, so each run builds the
    // same dates and note lengths.
    std::mt19937 random(460);
    for (int n = 1; n <= kQSOs; ++n) {
        // n % 3 points at one of the own-station rows 0 to 2 made above, so after the upgrade no
        // QSO may lack its L_MyQTHID.
        db.execute(
            QStringLiteral("INSERT INTO Logbook (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, L_MODEID, "
                           "L_DATE, L_TIME, L_NOTE) VALUES (:n, :call, :n, :c, 5, 3, :d, #12:00:00#, :note)"),
            {{QStringLiteral("n"), n},
             {QStringLiteral("call"), QStringLiteral("DL%1X").arg(n)},
             {QStringLiteral("c"), n % 3},
             {QStringLiteral("d"), QDate(1990, 1, 1).addDays(int(random() % 12000))},
             {QStringLiteral("note"), QString(int(random() % 60), u'x')}});
    }
    db.commit();
}

// Returns true once the child has printed "upgrading", which it does just before it connects, so a
// clock started on return measures the upgrade and not the start of the process. Each wait gives
// up after ten seconds.
bool StartUpgrade(QProcess &child, const QString &log, const QString &stat)
{
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(TNK_UPGRADE_CHILD), {log, stat});
    if (!child.waitForStarted(10000))
        return false;
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(10000))
            return false;
    }
    return child.readLine().trimmed() == "upgrading";
}

class UpgradeKill : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ResetSeams();
        LogDBUpgradeHook() = RunLogDBUpgrade;
        CreateNewStatDatabase(statFile);
        DBForm().MyStatDB->SetDatabase(statFile);
        DBForm().MyStatDB->Open();
    }
    void TearDown() override
    {
        ResetSeams();
        DataModuleTest::TearDown();
    }
};

TEST_F(UpgradeKill, AKilledUpgradeIsDoneByTheNextConnectWithEveryQSO)
{
    const QString prepared = home->file(QStringLiteral("PREPARED.MDB"));
    MakeVersion0460Log(prepared);
    // QFile::copy does not overwrite, so the log of the run before is removed first; the result of
    // the removal does not matter, because there may be no log yet.
    const auto fresh = [&] {
        QFile::remove(logFile);
        return QFile::copy(prepared, logFile);
    };
    qint64 noteLength = 0;
    {
        tnk::jet::Connection db;
        db.open(prepared);
        noteLength = db.scalar(QStringLiteral("SELECT sum(length(L_NOTE)) FROM Logbook")).toLongLong();
    }
    // The sum of the numbers 1 to 20000 is 20000 * 20001 / 2 = 200010000. Together with the row
    // count it reveals a QSO that was lost or doubled, and the summed note lengths do the same for
    // the text.
    const qint64 numberSum = qint64(kQSOs) * (kQSOs + 1) / 2;

    // One whole upgrade first: its length bounds the moments to kill at.
    ASSERT_TRUE(fresh());
    QProcess whole;
    ASSERT_TRUE(StartUpgrade(whole, logFile, statFile));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(whole.waitForFinished(60000));
    const qint64 upgradeNanos = clock.nsecsElapsed();
    ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();

    tnk::test::KillMoments moments(upgradeNanos, 503);
    for (int run = 0; !moments.done(run); ++run) {
        ASSERT_TRUE(fresh());
        QProcess child;
        ASSERT_TRUE(StartUpgrade(child, logFile, statFile)) << "run " << run;
        const tnk::test::KillResult kill = tnk::test::KillAfter(child, moments.next());
        ASSERT_TRUE(kill.finished);
        // A kill counts as a hit only if the child was still running and had not yet printed
        // "upgraded"; otherwise the upgrade was already over.
        moments.report(kill.wasRunning && !child.readAllStandardOutput().contains("upgraded"));

        DBForm().MTNKDB->SetDatabase(logFile);
        // This connect runs in the test's own process, where SetUp installed the same upgrade
        // hook, and it meets whatever state the kill left.
        ASSERT_NO_THROW(DBForm().Connect(SettingsIni())) << "run " << run;
        EXPECT_EQ(Scalar(QStringLiteral("select Info from Version where ID = \"VERSION\"")).toString(),
                  QStringLiteral("0503"))
            << "run " << run;
        EXPECT_EQ(Scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM Logbook")).toLongLong(), kQSOs)
            << "run " << run;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT sum(L_QSONR) FROM Logbook")).toLongLong(), numberSum);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT sum(length(L_NOTE)) FROM Logbook")).toLongLong(), noteLength);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM Logbook WHERE L_MyQTHID IS NULL")).toLongLong(),
                  0);
        // Closed before the next round, since fresh() removes and replaces the log file.
        DBForm().CloseLogDB();
    }
    // Enough kills must have hit a running upgrade, or the test proved nothing.
    EXPECT_GE(moments.hits(), 8);
}

} // namespace
} // namespace tnk::test
