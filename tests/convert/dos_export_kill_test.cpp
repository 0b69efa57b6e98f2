// A DOS export ended by the operating system at any moment leaves the file that was there or the whole
// new one, and what it left unfinished goes with the next export of that file.

#include "core/fixtures/log_db_fixture.h"
#include "platform/files/whole_file.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace tnk::test {
namespace {

constexpr int kQSOs = 60000;
constexpr int kKills = 20;

void FillLog(const QString &file)
{
    tnk::jet::Connection db;
    db.open(file);
    db.beginTransaction();
    for (int n = 1; n <= kQSOs; ++n)
        db.execute(
            QStringLiteral("INSERT INTO Logbook (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, L_MODEID, "
                           "L_DATE, L_TIME, L_RSTS, L_NOTE) VALUES (:n, :call, :n, 0, 5, 3, :d, 0.5, '599', "
                           ":note)"),
            {{QStringLiteral("n"), n},
             {QStringLiteral("call"), QStringLiteral("DL%1X").arg(n)},
             {QStringLiteral("d"), QDate(1990, 1, 1).addDays(n % 12000)},
             {QStringLiteral("note"), QString(n % 38, u'x')}});
    db.commit();
}

// Starts the child and waits until it begins to export; false when it did not get there.
bool StartExport(QProcess &child, const QString &log, const QString &target)
{
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(TNK_DOS_EXPORT_CHILD), {log, target});
    if (!child.waitForStarted(10000))
        return false;
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(10000))
            return false;
    }
    return child.readLine().trimmed() == "exporting";
}

QStringList Unfinished(const QString &folder)
{
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (tnk::files::IsUnfinishedFile(name))
            names << name;
    return names;
}

TEST(DosExportKill, AKilledExportLeavesTheOldOrTheWholeNewFile)
{
    TempHome home;
    const QString log = home.file(QStringLiteral("TKLOG.MDB"));
    CreateLogFile(log);
    FillLog(log);
    const QString target = home.file(QStringLiteral("LOG.DAT"));
    const QByteArray old = "the DOS log that was there before";

    // One whole export first: its bytes are the new file, its length bounds the moments to kill at.
    QProcess whole;
    ASSERT_TRUE(StartExport(whole, log, home.file(QStringLiteral("WHOLE.DAT"))));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(whole.waitForFinished(60000));
    const qint64 exportNanos = clock.nsecsElapsed();
    ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();
    const QByteArray complete = home.readFile(QStringLiteral("WHOLE.DAT"));
    ASSERT_EQ(complete.size(), (kQSOs + 1) * 128);

    KillMoments moments(exportNanos, 117);
    int torn = 0;
    for (int run = 0; run < kKills; ++run) {
        home.writeFile(QStringLiteral("LOG.DAT"), old);
        QProcess child;
        ASSERT_TRUE(StartExport(child, log, target)) << "run " << run;
        const KillResult kill = KillAfter(child, moments.next());
        ASSERT_TRUE(kill.finished);
        moments.report(kill.wasRunning && !child.readAllStandardOutput().contains("exported"));
        const QByteArray after = home.readFile(QStringLiteral("LOG.DAT"));
        if (after != old && after != complete)
            ++torn;
    }
    EXPECT_EQ(torn, 0);
    // Enough kills must have hit a running export, or the test proved nothing.
    EXPECT_GE(moments.hits(), 8);

    // The next export of the file takes away what the killed ones left beside it, and only that.
    home.writeFile(QStringLiteral("LOG.DAT.Ab12Cd.part"), "left by a killed export");
    home.writeFile(QStringLiteral("OTHER.DAT.Ab12Cd.part"), "another file's");
    QProcess next;
    ASSERT_TRUE(StartExport(next, log, target));
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_EQ(home.readFile(QStringLiteral("LOG.DAT")), complete);
    EXPECT_EQ(Unfinished(home.path()), QStringList{QStringLiteral("OTHER.DAT.Ab12Cd.part")});
}

} // namespace
} // namespace tnk::test
