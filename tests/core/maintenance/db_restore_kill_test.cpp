// A restore ended by the operating system at any moment must leave the log or the restored one:
// under the log's name, or offered back from its "_BAK" copy at the next start.

#include "core/db/db_archive.h"
#include "core/db/file_replace.h"
#include "core/fixtures/log_db_fixture.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <random>

namespace tnk::test {
namespace {

constexpr int kQSOs = 20000;

void FillLog(const QString &file, int first, int last)
{
    tnk::jet::Connection db;
    db.open(file);
    db.beginTransaction();
    std::mt19937 random{quint32(first)};
    for (int n = first; n <= last; ++n) {
        db.execute(
            QStringLiteral("INSERT INTO Logbook (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, L_MODEID, "
                           "L_DATE, L_TIME, L_NOTE) VALUES (:n, :call, :n, 0, 5, 3, :d, #12:00:00#, :note)"),
            {{QStringLiteral("n"), n},
             {QStringLiteral("call"), QStringLiteral("DL%1X").arg(n)},
             {QStringLiteral("d"), QDate(1990, 1, 1).addDays(int(random() % 12000))},
             {QStringLiteral("note"), QString(int(random() % 60), u'x')}});
    }
    db.commit();
}

struct QsoSet {
    qint64 count = 0;
    qint64 numberSum = 0;
    bool operator==(const QsoSet &other) const = default;
};

QsoSet Inspect(const QString &file, QString *integrity)
{
    tnk::jet::Connection db;
    db.open(file, tnk::jet::OpenMode::OpenExisting);
    *integrity = db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    return {db.scalar(QStringLiteral("SELECT count(*) FROM Logbook")).toLongLong(),
            db.scalar(QStringLiteral("SELECT sum(L_QSONR) FROM Logbook")).toLongLong()};
}

bool StartRestore(QProcess &child, const QString &archive, const QString &target)
{
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(TNK_RESTORE_CHILD), {archive, target});
    if (!child.waitForStarted(10000))
        return false;
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(10000))
            return false;
    }
    return child.readLine().trimmed() == "restoring";
}

class RestoreKill : public DataModuleTest {};

TEST_F(RestoreKill, AKilledRestoreLeavesOneOfTheTwoLogsWhole)
{
    // The log in use and the backup to restore hold different QSOs.
    const QString current = home->file(QStringLiteral("CURRENT.MDB"));
    CreateLogFile(current, false);
    FillLog(current, 1, kQSOs);
    const QString saved = home->file(QStringLiteral("SAVED.MDB"));
    CreateLogFile(saved, false);
    FillLog(saved, 1001, kQSOs + 1000);
    const QString archive = home->file(QStringLiteral("SAVED.ZIP"));
    WriteFileArchive(saved, archive, 0);
    QString integrity;
    const QsoSet before = Inspect(current, &integrity);
    const QsoSet restored = Inspect(saved, &integrity);
    const QString bak = DatabaseBackupName(logFile, false);
    const auto fresh = [&] {
        QFile::remove(logFile);
        QFile::remove(bak);
        return QFile::copy(current, logFile);
    };

    ASSERT_TRUE(fresh());
    QProcess whole;
    ASSERT_TRUE(StartRestore(whole, archive, logFile));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(whole.waitForFinished(60000));
    const qint64 restoreNanos = clock.nsecsElapsed();
    ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();
    EXPECT_EQ(Inspect(logFile, &integrity), restored);

    tnk::test::KillMoments moments(restoreNanos, 116);
    defaultAnswer = TMsgBox::Yes; // the start offers a log left only as its "_BAK" copy
    for (int run = 0; !moments.done(run); ++run) {
        ASSERT_TRUE(fresh());
        QProcess child;
        ASSERT_TRUE(StartRestore(child, archive, logFile)) << "run " << run;
        const tnk::test::KillResult kill = tnk::test::KillAfter(child, moments.next());
        ASSERT_TRUE(kill.finished);
        moments.report(kill.wasRunning && !child.readAllStandardOutput().contains("restored"));

        // As at start: the log opens under its name, and what a killed restore left goes.
        ASSERT_TRUE(DBForm().OpenLogDB(SettingsIni(), logFile, false)) << "run " << run;
        DBForm().CloseLogDB();
        EXPECT_FALSE(QFileInfo::exists(RestoreStagingName(logFile))) << "run " << run;
        EXPECT_FALSE(QFileInfo::exists(RestoreStagingName(logFile) + QStringLiteral(".part")))
            << "run " << run;
        const QsoSet state = Inspect(logFile, &integrity);
        EXPECT_EQ(integrity, QStringLiteral("ok")) << "run " << run;
        EXPECT_TRUE(state == before || state == restored) << "run " << run << ": " << state.count;
    }
    EXPECT_GE(moments.hits(), 8);
}

} // namespace
} // namespace tnk::test
