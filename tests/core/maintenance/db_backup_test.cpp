/*
 * Tests backing up a log database, the catalogue of backups, and restoring and deleting them, both
 * through the dialogs and by direct calls. A backup packs the log into one archive or several
 * volumes and adds a record to DBSAVES.INI, from which the restore dialog fills its list and
 * fields. A restore unpacks the archive onto the target and keeps a database that was there under
 * a name with _BAK. The fixture fixes the clock and answers message boxes from a queue, so archive
 * names and decisions are known in advance.
 */
#include "core/maintenance/db_backup.h"
#include "core/maintenance/ui/db_backup_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/db_archive.h"
#include "core/db/maintenance_texts.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/maintenance/ui/db_restore_dialog.h"
#include "platform/jet/connection.h"
#include "platform/jet/journal_files.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace tnk::test {
namespace {

void AddQsos(tnk::jet::Connection &db, int first, int count)
{
    // The number serves as both call key and QSO number: first 1 and count 500 give 1 to 500. The
    // note of 300 characters makes the rows large enough to fill many pages.
    for (int n = first; n < first + count; ++n)
        db.execute(QStringLiteral("INSERT INTO Logbook (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, "
                                  "L_MODEID, L_DATE, L_TIME, L_NOTE) VALUES (:n, \"DL1AB\", :n, 0, 5, 3, "
                                  "#01/02/2003#, #12:00:00#, :note)"),
                   {{QStringLiteral("n"), n}, {QStringLiteral("note"), QString(300, u'x')}});
}

QVariant ScalarOf(const QString &file, const char *sql)
{
    tnk::jet::Connection db;
    // OpenExisting is asked for because a check should read the file under test and not bring a
    // new one into being.
    db.open(file, tnk::jet::OpenMode::OpenExisting);
    return db.scalar(QString::fromLatin1(sql));
}

bool AnyJournal(const QString &file)
{
    const QStringList journals = tnk::jet::journalFiles(file);
    return std::any_of(journals.begin(), journals.end(),
                       [](const QString &f) { return QFileInfo::exists(f); });
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsIni();
        // The clock stands still at 1 March 2005, which is why archive names contain 20050301 and
        // why two backups in one test fall on the same day.
        DateTimeSimulation() = {true, QDateTime(QDate(2005, 3, 1), QTime(10, 0))};
        m_hooks = std::make_unique<TDialogHookScope>([this](const TMessageBoxRequest &request) {
            boxes.push_back(request);
            // With no answer queued a box is closed with Ok, so a test queues answers only for
            // questions where the choice matters.
            if (answers.empty())
                return TMsgBox::Ok;
            const TMsgBox::StandardButton answer = answers.front();
            answers.pop_front();
            return answer;
        });
        log = home.file(QStringLiteral("LOG.MDB"));
        CreateLogFile(log, false);
        tnk::jet::Connection db;
        db.open(log);
        // The backup dialog builds the archive name from this call, which gives DL1ABC_20050301.
        db.execute(QStringLiteral("UPDATE MyQTH SET My_Call = 'DL1ABC' WHERE My_QTHID = 1"));
    }
    void TearDown() override
    {
        m_hooks.reset();
        DateTimeSimulation() = {};
        ResetSettingsIni();
    }

    QString Folder() const { return home.path() + u'/'; }
    QList<TBackupRecord> Catalogue() const
    {
        // The catalogue is read from its file on each call, so the tests see what was really
        // written and not what a dialog holds in memory.
        return TBackupCatalogue(Folder() + QStringLiteral("DBSAVES.INI")).Records();
    }
    QString LastBox() const { return boxes.empty() ? QString() : boxes.back().text; }

    // One backup through the dialog; returns the archive name it used.
    QString Backup(bool segmented = false, const QString &segmentSize = QString())
    {
        TSaveDLG dialog;
        dialog.Prepare(log, Folder());
        dialog.DescriptionEdt()->setPlainText(QStringLiteral("before the contest"));
        if (segmented) {
            // The split choice comes before the size, as the size box is hidden while a single
            // archive is selected.
            dialog.SegmentedBtn()->click();
            dialog.SegBox()->setCurrentText(segmentSize);
        }
        dialog.findChild<QPushButton *>(QStringLiteral("SaveBtn"))->click();
        // The name is read after saving, because saving may have settled on another one.
        return dialog.ArchiveName();
    }

    TempHome home;
    QString log;
    std::vector<TMessageBoxRequest> boxes;
    std::deque<TMsgBox::StandardButton> answers;

private:
    std::unique_ptr<TDialogHookScope> m_hooks;
};

TEST_F(BackupTest, TwoBackupsOnOneDayGetTheirOwnKeysAndNames)
{
    const QString first = Backup();
    const QString second = Backup();

    EXPECT_EQ(first, Folder() + QStringLiteral("DBSave/DL1ABC_20050301.ZIP"));
    // The first archive's name is taken, so the second gets _1. The date in its record gets " / 1"
    // for the same reason, which keeps the two records apart.
    EXPECT_EQ(second, Folder() + QStringLiteral("DBSave/DL1ABC_20050301_1.ZIP"));
    const QList<TBackupRecord> records = Catalogue();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].CreateDate, QStringLiteral("2005/03/01"));
    EXPECT_EQ(records[1].CreateDate, QStringLiteral("2005/03/01 / 1"));
    EXPECT_EQ(records[1].FileName, second);
    EXPECT_EQ(records[1].DBName, log);
    EXPECT_EQ(records[1].Description, QStringLiteral("before the contest"));
    EXPECT_EQ(records[1].Type, BackupTypeSingle);
    EXPECT_EQ(LastBox(), FormatWithText(MaintenanceText(QStringLiteral("COMPOK")), log));
}

TEST_F(BackupTest, ArchiveSettingsFollowTheChoiceOfSingleOrSplit)
{
    TSaveDLG dialog;
    dialog.Prepare(log, Folder());
    EXPECT_TRUE(dialog.SegBox()->isHidden());
    // This is the size in force before anything has been chosen.
    EXPECT_EQ(dialog.SegmentSize(), 1440000);

    dialog.SegmentedBtn()->click();
    EXPECT_TRUE(dialog.FileNameEdt()->text().endsWith(QLatin1String("DL1ABC_20050301.001")));
    EXPECT_FALSE(dialog.SegBox()->isHidden());

    dialog.SegBox()->setCurrentText(QStringLiteral("720000"));
    dialog.ApplyArchiveSettings();
    // This text is not a number, so applying it must leave the 720000 set before.
    dialog.SegBox()->setCurrentText(QStringLiteral("viel"));
    dialog.ApplyArchiveSettings();
    EXPECT_EQ(dialog.SegmentSize(), 720000);

    dialog.SingleBtn()->click();
    EXPECT_TRUE(dialog.FileNameEdt()->text().endsWith(QLatin1String("DL1ABC_20050301.ZIP")));
    EXPECT_EQ(dialog.ArchiveName(), dialog.FileNameEdt()->text());
}

TEST_F(BackupTest, AnExistingArchiveIsReplacedRenamedOrLeftAsTheOperatorSays)
{
    const QString first = Backup();
    TSaveDLG dialog;
    dialog.Prepare(log, Folder());
    // The name is put back to the existing archive by hand, since the dialog would otherwise offer
    // a free one. That makes saving ask what to do.
    dialog.FileNameEdt()->setText(first);

    // Cancel writes nothing, so the catalogue keeps its single record.
    answers = {TMsgBox::Cancel};
    dialog.SaveClick();
    EXPECT_EQ(Catalogue().size(), 1);

    // No keeps the name and replaces the archive, so two records now point to the same file.
    answers = {TMsgBox::No};
    dialog.SaveClick();
    ASSERT_EQ(Catalogue().size(), 2);
    EXPECT_EQ(Catalogue()[1].FileName, first);

    dialog.FileNameEdt()->setText(first);
    // Yes picks a free name, here the one ending in _1, and leaves the existing archive alone.
    answers = {TMsgBox::Yes};
    dialog.SaveClick();
    ASSERT_EQ(Catalogue().size(), 3);
    EXPECT_EQ(Catalogue()[2].FileName, Folder() + QStringLiteral("DBSave/DL1ABC_20050301_1.ZIP"));
    EXPECT_TRUE(QFileInfo::exists(Catalogue()[2].FileName));
}

TEST_F(BackupTest, AMissingDatabaseIsReportedAndNothingCatalogued)
{
    TSaveDLG dialog;
    // The path lies in the temporary home but no file was created there, so the backup has nothing
    // to read.
    dialog.Prepare(home.file(QStringLiteral("GONE.MDB")), Folder());
    dialog.SaveClick();
    EXPECT_EQ(LastBox(), FormatWithText(MaintenanceText(QStringLiteral("SEGLHA5")),
                                        home.file(QStringLiteral("GONE.MDB"))));
    EXPECT_TRUE(Catalogue().isEmpty());
}

TEST_F(BackupTest, ARestoreReproducesTheDatabaseByteForByte)
{
    const QByteArray original = home.readFile(QStringLiteral("LOG.MDB"));
    // Volumes of 2000 bytes are far smaller than the database, so the archive has to be split. The
    // next check makes sure it was.
    const QString archive = Backup(true, QStringLiteral("2000"));
    ASSERT_GT(ArchiveVolumes(archive).size(), 1);

    TRestoreDLG dialog;
    dialog.Prepare(Folder());
    ASSERT_EQ(dialog.BackupList()->count(), 1);
    // These fields come from the selected catalogue record, as the test has entered nothing
    // itself.
    EXPECT_TRUE(dialog.SegmentedBtn()->isChecked());
    EXPECT_EQ(dialog.DBNameEdt()->text(), log);
    EXPECT_EQ(dialog.DescriptionEdt()->toPlainText(), QStringLiteral("before the contest"));
    dialog.findChild<QPushButton *>(QStringLiteral("RestoreBtn"))->click();

    EXPECT_EQ(home.readFile(QStringLiteral("LOG.MDB")), original);
    // The log did not change between backup and restore, so the copy made of the replaced file has
    // the same bytes as the restored one.
    EXPECT_EQ(home.readFile(QStringLiteral("LOG_BAK.MDB")), original);
    EXPECT_EQ(LastBox(), FormatWithText(MaintenanceText(QStringLiteral("EXPANDOK")), log));
}

TEST_F(BackupTest, AnExistingCopyAnsweredNoAbortsAndKeepsBothFiles)
{
    const QString archive = Backup();
    // The name for the copy is already taken, which forces the question that is answered with No
    // below.
    home.writeFile(QStringLiteral("LOG_BAK.MDB"), "older copy");
    const QByteArray current = home.readFile(QStringLiteral("LOG.MDB"));

    TRestoreDLG dialog;
    dialog.Prepare(Folder());
    answers = {TMsgBox::No};
    dialog.RestoreClick();

    EXPECT_EQ(LastBox(), QStringLiteral("Operation aborted"));
    EXPECT_EQ(home.readFile(QStringLiteral("LOG_BAK.MDB")), QByteArray("older copy"));
    EXPECT_EQ(home.readFile(QStringLiteral("LOG.MDB")), current);
    // The last box reports the abort, so the question about the existing copy is the one before
    // it.
    EXPECT_TRUE(boxes[boxes.size() - 2].text.contains(home.file(QStringLiteral("LOG_BAK.MDB"))));
}

TEST_F(BackupTest, AnLhaArchiveOfAnotherProgramRestoresOntoANewFile)
{
    TRestoreDLG dialog;
    dialog.Prepare(Folder());
    // No backup was made in this test, so the list is empty and the fields start blank. The
    // archive and target are then typed in by hand.
    EXPECT_EQ(dialog.BackupList()->count(), 0);
    EXPECT_TRUE(dialog.FileNameEdt()->text().isEmpty());
    EXPECT_TRUE(dialog.DBNameEdt()->text().isEmpty());

    dialog.FileNameEdt()->setText(sourceDir() + QStringLiteral("/core/data/old_backup.lzh"));
    dialog.DBNameEdt()->setText(home.file(QStringLiteral("OLD.MDB")));
    dialog.RestoreClick();

    // A copy is made only of a database that is being replaced, and there was none under this
    // name.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("OLD_BAK.MDB"))));
    tnk::jet::Connection restored;
    restored.open(home.file(QStringLiteral("OLD.MDB")));
    EXPECT_EQ(restored.scalar(QStringLiteral("SELECT L_CALL FROM LOGBOOK WHERE L_QSONR = 2")).toString(),
              QStringLiteral("OE3XYZ"));
}

TEST_F(BackupTest, FailuresOfTheRestoreAreReported)
{
    TRestoreDLG dialog;
    dialog.Prepare(Folder());
    dialog.FileNameEdt()->setText(home.file(QStringLiteral("NONE.ZIP")));
    dialog.DBNameEdt()->setText(home.file(QStringLiteral("NEW.MDB")));
    dialog.RestoreClick();
    EXPECT_EQ(LastBox(), FormatWithText(MaintenanceText(QStringLiteral("SEGLHA5")),
                                        home.file(QStringLiteral("NONE.ZIP"))));

    // The text begins with the signature of a ZIP entry and goes on with no valid content, so the
    // failure comes while unpacking and not while looking for the file.
    home.writeFile(QStringLiteral("BROKEN.ZIP"), "PK\x03\x04 not really");
    dialog.FileNameEdt()->setText(home.file(QStringLiteral("BROKEN.ZIP")));
    dialog.RestoreClick();
    EXPECT_TRUE(LastBox().startsWith(QStringLiteral("Fehler beim expandieren : ")));
    // A failed restore must not leave a half-written database at the target.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("NEW.MDB"))));
    EXPECT_FALSE(dialog.Progressed());
}

TEST_F(BackupTest, DeletingABackupRemovesItsVolumesAndRecordOnly)
{
    const QString archive = Backup(true, QStringLiteral("2000"));
    ASSERT_GT(ArchiveVolumes(archive).size(), 1);
    Backup();
    // Removes the four characters of ".001", which leaves the part of the name shared by all the
    // volumes.
    const QString base = archive.left(archive.size() - 4);
    // This file shares the base name but is no volume, so deleting by base name alone would take
    // it along.
    home.writeFile(QStringLiteral("DBSave/") + QFileInfo(base).fileName() + QStringLiteral(".MDB"),
                   "keep me");

    TRestoreDLG dialog;
    dialog.Prepare(Folder());
    ASSERT_EQ(dialog.BackupList()->count(), 2);
    // The first item belongs to the split backup, which was made first. It is the one deleted
    // below.
    EXPECT_EQ(dialog.BackupList()->item(0)->text(), BackupListItem(Catalogue()[0]));
    EXPECT_TRUE(dialog.BackupList()->item(0)->text().startsWith(QStringLiteral("2005/03/01        DB=")));
    answers = {TMsgBox::Yes};
    dialog.DeleteBackupClick();

    EXPECT_TRUE(ArchiveVolumes(archive).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".MDB")));
    ASSERT_EQ(Catalogue().size(), 1);
    // The remaining record keeps its key " / 1" and is not renumbered when the first one goes.
    EXPECT_EQ(Catalogue()[0].CreateDate, QStringLiteral("2005/03/01 / 1"));
    EXPECT_EQ(dialog.BackupList()->count(), 1);
}

TEST_F(BackupTest, BackupRestoreAndDeletionRunWithoutAWindow)
{
    const QByteArray original = home.readFile(QStringLiteral("LOG.MDB"));
    const QString catalogueFile = Folder() + QStringLiteral("DBSAVES.INI");
    // The name comes without an extension, so the caller adds .001 for a split archive or .ZIP for
    // a single file.
    const QString archive = UniqueArchiveName(QStringLiteral("DL1ABC"), Folder() + QStringLiteral("DBSave")) +
                            QStringLiteral(".001");
    EXPECT_EQ(archive, Folder() + QStringLiteral("DBSave/DL1ABC_20050301.001"));
    std::vector<int> written;
    ASSERT_TRUE(BackupDatabaseFile(log, archive, 2000, QStringLiteral("split"), catalogueFile,
                                   [&](int percent) { written.push_back(percent); }));
    EXPECT_FALSE(written.empty());
    ASSERT_GT(ArchiveVolumes(archive).size(), 1);
    // Any extension of the name counts as taken.
    EXPECT_EQ(UniqueArchiveName(QStringLiteral("DL1ABC"), Folder() + QStringLiteral("DBSave")),
              Folder() + QStringLiteral("DBSave/DL1ABC_20050301_1"));
    // Without a call, a fixed text takes its place in the name.
    EXPECT_EQ(UniqueArchiveName(QString(), Folder() + QStringLiteral("DBSave")),
              Folder() + QStringLiteral("DBSave/TARNWICK_20050301"));
    ASSERT_EQ(Catalogue().size(), 1);
    const TBackupRecord record = Catalogue()[0];
    EXPECT_EQ(record.Type, BackupTypeSegmented);
    EXPECT_EQ(record.FileName, archive);

    const QString copy = home.file(QStringLiteral("COPY.MDB"));
    bool expanded = false;
    // The target does not exist yet. The bytes are compared with those read before the backup was
    // made.
    EXPECT_EQ(RestoreDatabaseFile(archive, true, copy, [&](int) { expanded = true; }),
              TRestoreOutcome::Restored);
    EXPECT_TRUE(expanded);
    EXPECT_EQ(home.readFile(QStringLiteral("COPY.MDB")), original);
    EXPECT_EQ(LastBox(), FormatWithText(MaintenanceText(QStringLiteral("EXPANDOK")), copy));
    // The target exists by now, but with no archive to read the outcome is NoArchive, and the copy
    // still has its old bytes at the end.
    EXPECT_EQ(RestoreDatabaseFile(home.file(QStringLiteral("NONE.ZIP")), false, copy),
              TRestoreOutcome::NoArchive);

    // Deleting takes the volumes and the record. The database restored from them is a separate
    // file and stays.
    DeleteBackup(catalogueFile, record, true);
    EXPECT_TRUE(ArchiveVolumes(archive).isEmpty());
    EXPECT_TRUE(Catalogue().isEmpty());
    EXPECT_EQ(home.readFile(QStringLiteral("COPY.MDB")), original);
}

TEST_F(BackupTest, ARestoreGivesTheBackupsQsosWhateverJournalTheOldLogLeft)
{
    {
        tnk::jet::Connection db;
        db.open(log);
        db.beginTransaction();
        // The backup holds 500 QSOs, a number that differs from both old logs below, so the count
        // tells which content a file has.
        AddQsos(db, 1, 500);
        db.commit();
    }
    const QString archive = home.file(QStringLiteral("SAVE.ZIP"));
    WriteFileArchive(log, archive, 0);

    struct Case {
        const char *journal;
        int oldQsos; // what the old log holds once its journal is played back
    };
    // A log whose import was killed: its commits only in the write-ahead log, or a transaction half
    // written into the file with the rollback journal beside it.
    for (const Case &c : {Case{"-wal", 3000}, Case{"-journal", 0}}) {
        SCOPED_TRACE(c.journal);
        // The journal's suffix is part of both names, so the two cases do not share files.
        const QString work = home.file(QStringLiteral("WORK%1.MDB").arg(c.journal));
        const QString target = home.file(QStringLiteral("TKLOG%1.MDB").arg(c.journal));
        CreateLogFile(work, false);
        {
            tnk::jet::Connection db;
            db.open(work);
            const bool wal = QByteArray(c.journal) == "-wal";
            // In WAL mode commits go to the -wal file first. In the other case a cache of only ten
            // pages makes SQLite write changed pages into the database before the commit, with the
            // old content kept in the rollback journal.
            db.executeNative(wal ? QStringLiteral("PRAGMA main.journal_mode = WAL")
                                 : QStringLiteral("PRAGMA cache_size = 10"));
            db.beginTransaction();
            AddQsos(db, 1001, 3000);
            if (wal)
                db.commit();
            // Both files are copied while the connection is open, as after a killed program. An
            // orderly end would tidy up: closing normally empties the write-ahead log, and the
            // rollback below clears the rollback journal.
            ASSERT_TRUE(QFile::copy(work + QLatin1String(c.journal), target + QLatin1String(c.journal)));
            ASSERT_TRUE(QFile::copy(work, target));
            if (!wal)
                db.rollback();
        }

        EXPECT_EQ(RestoreDatabaseFile(archive, false, target), TRestoreOutcome::Restored)
            << LastBox().toStdString();
        // A journal left beside the target would be played into the restored file when it is next
        // opened. The count of 500, the integrity check and the absence of journals show that this
        // did not happen.
        EXPECT_EQ(ScalarOf(target, "SELECT Count(*) FROM LOGBOOK").toInt(), 500);
        EXPECT_EQ(ScalarOf(target, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        EXPECT_FALSE(AnyJournal(target));
        // nothing of the old log is lost: its "_BAK" copy holds it as its journal leaves it
        const QString bak = DatabaseBackupName(target, false);
        // The copy needs its journal to be right: playing back the write-ahead log gives the 3000
        // committed QSOs, while the rollback journal takes back the unfinished import and leaves
        // 0.
        EXPECT_EQ(ScalarOf(bak, "SELECT Count(*) FROM LOGBOOK").toInt(), c.oldQsos);
        EXPECT_EQ(ScalarOf(bak, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    }
}

} // namespace
} // namespace tnk::test
