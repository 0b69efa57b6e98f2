#pragma once

// Restoring a database file from a backup archive of the catalogue (or any ZIP or LHA archive), and
// deleting backups with their archive files.

#include "core/maintenance/db_backup.h"

#include <QStringList>

class QWidget;

// The list item of a catalogue record: its key in a column of kBackupKeyWidth, then the files.
inline constexpr int kBackupKeyWidth = 18;
QString BackupListItem(const TBackupRecord &record);

// The archive's own files: for a split one its numbered volumes.
QStringList BackupArchiveFiles(const QString &archive, bool segmented);

// Renames an existing database to its "_BAK" name (asking before an older copy is deleted); false
// when that did not happen.
bool MoveAsideDatabase(const QString &database, QWidget *parent = nullptr);

enum class TRestoreOutcome { NoArchive, NotMovedAside, Failed, Restored };

// Expands the archive (its volumes when segmented) into target, an existing target moved aside
// first; tells the operator the outcome.
TRestoreOutcome RestoreDatabaseFile(const QString &archive, bool segmented, const QString &target,
                                    const TArchiveProgress &progress = {}, QWidget *parent = nullptr);

// Deletes the backup's archive files and its catalogue record.
void DeleteBackup(const QString &catalogueFile, const TBackupRecord &record, bool segmented);
