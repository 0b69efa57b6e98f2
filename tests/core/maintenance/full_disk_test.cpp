// Backup, restore and compacting onto a disk that runs full: the database and the catalogue stay as
// they were, byte for byte, and the message names the cause.

#include "core/db/db_archive.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/maintenance/db_backup.h"
#include "core/maintenance/db_restore.h"
#include "core/maintenance/log_compact.h"
#include "platform/files/whole_file.h"
#include "support/small_disk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>

namespace tnk::test {
namespace {

constexpr qint64 kDiskSize = 2 * 1024 * 1024;

// Random notes, so that an archive of the log is about as big as the log.
void FillLog(const QString &file, int qsos)
{
    tnk::jet::Connection db;
    db.open(file);
    db.beginTransaction();
    QRandomGenerator random(115);
    for (int n = 1; n <= qsos; ++n) {
        QString note;
        for (int i = 0; i < 200; ++i)
            note += QChar(u'!' + char16_t(random.bounded(90)));
        db.execute(QStringLiteral("INSERT INTO Logbook (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, "
                                  "L_MODEID, L_DATE, L_TIME, L_NOTE) VALUES (:n, \"DL1AB\", :n, 0, 5, 3, "
                                  "#01/02/2003#, #12:00:00#, :note)"),
                   {{QStringLiteral("n"), n}, {QStringLiteral("note"), note}});
    }
    db.commit();
}

QByteArray Digest(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

// A folder on a disk of kDiskSize bytes: a tmpfs where this process may mount one, else every file
// this process writes is limited to that size (the write past it fails as on a full disk).
class FullDisk : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        small = home->file(QStringLiteral("small"));
        ASSERT_TRUE(QDir().mkpath(small));
        disk = std::make_unique<SmallDisk>(small, kDiskSize);
        if (disk->Mounted()) {
            mounted = true;
            cause = QString::fromLocal8Bit(std::strerror(ENOSPC));
        } else {
            cause = QString::fromLocal8Bit(std::strerror(EFBIG));
        }
    }
    void TearDown() override
    {
        LiftFileLimit();
        disk.reset();
        DataModuleTest::TearDown();
    }
    // Without a tmpfs, from here on no file of this process grows past `room` bytes.
    void DiskFillsUp(qint64 room = kDiskSize)
    {
        if (mounted)
            return;
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = rlim_t(room);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        limited = true;
    }
    void LiftFileLimit()
    {
        if (limited)
            setrlimit(RLIMIT_FSIZE, &previous);
        limited = false;
    }
    QString LastBox() const { return boxes.empty() ? QString() : boxes.back().text; }

    QString small;
    std::unique_ptr<SmallDisk> disk;
    bool mounted = false;
    bool limited = false;
    rlimit previous{};
    QString cause;
};

TEST_F(FullDisk, BackupSaysWhyAndCataloguesNothing)
{
    const QString log = home->file(QStringLiteral("BIG.MDB"));
    CreateLogFile(log, false);
    FillLog(log, 16000);
    ASSERT_GT(QFileInfo(log).size(), 2 * kDiskSize);
    const QByteArray before = Digest(log);
    const QString catalogue = home->file(QStringLiteral("DBSAVES.INI"));

    DiskFillsUp();
    EXPECT_FALSE(
        BackupDatabaseFile(log, small + QStringLiteral("/SAVE.ZIP"), 0, QStringLiteral("full"), catalogue));
    LiftFileLimit();
    EXPECT_TRUE(LastBox().contains(cause)) << LastBox().toStdString();
    EXPECT_EQ(Digest(log), before);
    EXPECT_TRUE(TBackupCatalogue(catalogue).Records().isEmpty());
    EXPECT_TRUE(QDir(small).entryList(QDir::Files).isEmpty());
}

TEST_F(FullDisk, RestoreSaysWhyAndKeepsTheLog)
{
    const QString big = home->file(QStringLiteral("BIG.MDB"));
    CreateLogFile(big, false);
    FillLog(big, 16000);
    const QString archive = home->file(QStringLiteral("BIG.ZIP"));
    WriteFileArchive(big, archive, 0);
    const QString target = small + QStringLiteral("/TKLOG.MDB");
    CreateLogFile(target, false);
    const QByteArray before = Digest(target);

    DiskFillsUp();
    EXPECT_EQ(RestoreDatabaseFile(archive, false, target), TRestoreOutcome::Failed);
    LiftFileLimit();
    // A tmpfs shows its free space, so the restore refuses before it writes.
    EXPECT_TRUE(LastBox().contains(cause) || LastBox().contains(QStringLiteral("Not enough free space")))
        << LastBox().toStdString();
    EXPECT_EQ(Digest(target), before);
    EXPECT_EQ(QDir(small).entryList(QDir::Files), QStringList{QStringLiteral("TKLOG.MDB")});
}

TEST_F(FullDisk, CompactingWhoseCopyDoesNotFitSaysItWasNotCopied)
{
    const QString log = small + QStringLiteral("/TKLOG.MDB");
    CreateLogFile(log, false);
    FillLog(log, 4000);
    ASSERT_GT(QFileInfo(log).size(), kDiskSize / 2);
    ASSERT_LT(QFileInfo(log).size(), kDiskSize);
    const QByteArray before = Digest(log);

    DiskFillsUp(QFileInfo(log).size() / 2);
    EXPECT_FALSE(CompactLogDatabaseFile(log));
    LiftFileLimit();
    EXPECT_TRUE(LastBox().contains(QStringLiteral("konnte nicht nach")) &&
                LastBox().contains(QStringLiteral("kopiert werden")) && LastBox().contains(cause))
        << LastBox().toStdString();
    EXPECT_EQ(Digest(log), before);
    EXPECT_EQ(QDir(small).entryList(QDir::Files), QStringList{QStringLiteral("TKLOG.MDB")});
}

// A backup whose archive fits but whose catalogue record does not: the older records stay, byte for
// byte, and the backup is not reported done.
TEST_F(FullDisk, ABackupWhoseCatalogueDoesNotFitIsReportedAndKeepsTheCatalogue)
{
    const QString log = home->file(QStringLiteral("TKLOG.MDB"));
    CreateLogFile(log, false);
    const QString catalogueFile = small + QStringLiteral("/DBSAVES.INI");
    {
        TBackupCatalogue catalogue(catalogueFile);
        for (const char *key : {"2004/12/24", "2005/01/06"})
            catalogue.Add({QStringLiteral("/backups/%1.ZIP").arg(QLatin1String(key).left(4)), log,
                           QString::fromLatin1(key), QStringLiteral("older"), BackupTypeSingle});
    }
    const QByteArray before = Digest(catalogueFile);
    const auto backUp = [&](const QString &archive) {
        EXPECT_FALSE(BackupDatabaseFile(log, archive, 0, QStringLiteral("full"), catalogueFile));
        EXPECT_TRUE(LastBox().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << LastBox().toStdString();
        EXPECT_FALSE(LastBox().contains(QStringLiteral("gesichert"))) << LastBox().toStdString();
        EXPECT_EQ(Digest(catalogueFile), before);
        EXPECT_EQ(TBackupCatalogue(catalogueFile).Records().size(), 2);
    };

    using tnk::files::WriteStep;
    for (const WriteStep step : {WriteStep::Flush, WriteStep::Sync, WriteStep::Rename}) {
        SCOPED_TRACE(int(step));
        tnk::files::InjectedWriteFailure full(step, ENOSPC, QStringLiteral("DBSAVES.INI"));
        backUp(home->file(QStringLiteral("SAVE%1.ZIP").arg(int(step))));
    }
    if (!mounted)
        GTEST_SKIP() << "no small disk here: " << disk->Reason().toStdString();
    disk->Fill();
    backUp(home->file(QStringLiteral("SAVE.ZIP")));
    EXPECT_TRUE(QFileInfo::exists(home->file(QStringLiteral("SAVE.ZIP"))));
}

} // namespace
} // namespace tnk::test
