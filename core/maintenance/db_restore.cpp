#include "core/maintenance/db_restore.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/short_strings.h"
#include "core/base/translate.h"
#include "core/db/maintenance_texts.h"
#include "platform/jet/journal_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The volumes of a split archive: its name with any three-digit extension.
QStringList VolumeFiles(const QString &archive)
{
    const QFileInfo info(archive);
    const QDir dir = info.dir();
    const QRegularExpression volume(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(info.completeBaseName()) +
                                            QStringLiteral("\\.[0-9]{3}")),
        QRegularExpression::CaseInsensitiveOption);
    QStringList files;
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (volume.match(name).hasMatch())
            files.append(dir.filePath(name));
    }
    return files;
}

} // namespace

QString BackupListItem(const TBackupRecord &record)
{
    return (PadRight(record.CreateDate, kBackupKeyWidth) + QStringLiteral("DB=") + record.DBName.trimmed() +
            QStringLiteral(" File=") + record.FileName.trimmed())
        .left(100);
}

QStringList BackupArchiveFiles(const QString &archive, bool segmented)
{
    return segmented ? VolumeFiles(archive) : QStringList{archive};
}

bool MoveAsideDatabase(const QString &database, QWidget *parent)
{
    if (!QFileInfo::exists(database))
        return true;
    const QString bak = DatabaseBackupName(database, false);
    if (QFileInfo::exists(bak) &&
        !DeleteOlderCopy(TranslateText(QStringLiteral(
                             "TARNWICK erstellt eine Sicherheitskopie der existierenden Datenbank.")),
                         bak, parent))
        return false;
    QString error;
    if (!MoveDatabaseOver(database, bak, &error)) {
        ShowErrorMessage(FormatWithTexts(TranslateText(QStringLiteral(
                                             "Die Datenbank %s konnte nicht nach %s umbenannt werden")),
                                         {database, bak}) +
                             QStringLiteral(": ") + error,
                         parent);
        return false;
    }
    return true;
}

TRestoreOutcome RestoreDatabaseFile(const QString &archive, bool segmented, const QString &target,
                                    const TArchiveProgress &progress, QWidget *parent)
{
    if (archive.isEmpty() || !QFileInfo::exists(archive)) {
        ShowMessageBox(parent, {TMsgBox::Warning, QString(),
                                FormatWithText(MaintenanceText(QStringLiteral("SEGLHA5")), archive),
                                TMsgBox::Ok, TMsgBox::Ok});
        return TRestoreOutcome::NoArchive;
    }
    RemoveRestoreLeftovers(target);
    const bool replacing = QFileInfo::exists(target);
    const QString bak = DatabaseBackupName(target, false);
    // Asked before the expansion, but nothing is moved until the new file is complete.
    if (replacing && QFileInfo::exists(bak) &&
        !DeleteOlderCopy(TranslateText(QStringLiteral(
                             "TARNWICK erstellt eine Sicherheitskopie der existierenden Datenbank.")),
                         bak, parent)) {
        ShowErrorMessage(TranslateText(QStringLiteral("Operation aborted")), parent);
        return TRestoreOutcome::NotMovedAside;
    }
    bool progressed = false;
    const QStringList volumes = segmented ? ArchiveVolumes(archive) : QStringList{archive};
    const QString staging = RestoreStagingName(target);
    try {
        ExpandFileArchive(volumes, QFileInfo(target).fileName(), staging, [&](int percent) {
            if (progress)
                progress(percent);
            progressed = true;
        });
    } catch (const TArchiveError &error) {
        RemoveRestoreLeftovers(target);
        ShowErrorMessage(FormatWithText(TranslateText(QStringLiteral("Fehler beim expandieren : %s")),
                                        error.Message() + u' '),
                         parent);
        return TRestoreOutcome::Failed;
    }
    // The current file gets its "_BAK" name as a second name first, so that the target's name never
    // stands empty; where the file system has no second names it is renamed, which start-up repairs
    // should the program end right then. Its journal files go with it, after the engine took in what
    // it could: beside the restored file they would be played back into it.
    bool linked = false;
    if (replacing) {
        tnk::jet::settleDatabaseFile(target);
        linked = LinkFile(target, bak);
        QString error;
        const bool moved =
            linked ? MoveJournalFiles(target, bak, &error) : MoveDatabaseOver(target, bak, &error);
        if (!moved) {
            if (linked) {
                QString ignored;
                MoveJournalFiles(bak, target, &ignored);
                QFile::remove(bak);
            }
            RemoveRestoreLeftovers(target);
            ShowErrorMessage(FormatWithTexts(TranslateText(QStringLiteral(
                                                 "Die Datenbank %s konnte nicht nach %s umbenannt werden")),
                                             {target, bak}) +
                                 QStringLiteral(": ") + error,
                             parent);
            return TRestoreOutcome::NotMovedAside;
        }
    }
    QString error;
    if (!MoveDatabaseOver(staging, target, &error)) {
        QString ignored;
        if (replacing && !linked) {
            MoveDatabaseOver(bak, target, &ignored);
        } else if (linked) {
            MoveJournalFiles(bak, target, &ignored);
            QFile::remove(bak);
        }
        RemoveRestoreLeftovers(target);
        ShowErrorMessage(
            FormatWithText(TranslateText(QStringLiteral("Fehler beim expandieren : %s")), error + u' '),
            parent);
        return TRestoreOutcome::Failed;
    }
    if (progressed)
        ShowInfoMessage(FormatWithText(MaintenanceText(QStringLiteral("EXPANDOK")), target), parent);
    return TRestoreOutcome::Restored;
}

void DeleteBackup(const QString &catalogueFile, const TBackupRecord &record, bool segmented)
{
    // Only the archive's own files go.
    for (const QString &file : BackupArchiveFiles(record.FileName, segmented))
        QFile::remove(file);
    TBackupCatalogue(catalogueFile).Remove(record.CreateDate);
}
