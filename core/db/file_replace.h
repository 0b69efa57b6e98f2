#pragma once

// Replacing a database file so that a kill, a crash or a full disk at any moment leaves either the
// old file or the new one under its name: the new file is written beside it, flushed, and renamed
// over it in one step.

#include <QString>

class QFile;

// "_BAK" copy beside a database: its folder, the name cut at the first "." (cutAtFirstDot) or
// without its last extension, then "_BAK.MDB".
QString DatabaseBackupName(const QString &database, bool cutAtFirstDot);

// Writes all bytes; a short write is retried, so that a failure carries the system's cause (a full
// disk shows first as a short write that says nothing).
bool WriteAll(QFile &file, const char *data, qint64 length, QString *error);

// Copies `from` to `to` (replacing it) and flushes it to the disk; on failure `to` is gone and
// `error` names the cause.
bool CopyFileDurably(const QString &from, const QString &to, QString *error);

// Renames `from` over `to` in one step and flushes the folder; on failure `error` names the cause.
bool RenameOver(const QString &from, const QString &to, QString *error);

// Makes `alias` a second name of `file` (a hard link); false where the file system has none.
bool LinkFile(const QString &file, const QString &alias);

// The file a restore expands into before it takes the target's place.
QString RestoreStagingName(const QString &target);

// Removes what a killed restore onto `target` left beside it.
void RemoveRestoreLeftovers(const QString &target);

// Removes unfinished archive files (ending in ".part") a killed backup left in `folder`.
void RemoveBackupLeftovers(const QString &folder);
