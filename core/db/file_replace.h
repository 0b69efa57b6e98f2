#pragma once

// Replacing a database file so that a kill, a crash or a full disk at any moment leaves either the
// old file or the new one under its name: the new file is written beside it, flushed, and renamed
// over it in one step. The engine's journal files move with the file they belong to: one left beside
// another file would be played back into it.

#include <QString>

#include <functional>

// "_BAK" copy beside a database: its folder, the name cut at the first "." (cutAtFirstDot) or
// without its last extension, then "_BAK.MDB".
QString DatabaseBackupName(const QString &database, bool cutAtFirstDot);

// Copies the (closed) database `from`, with what its journal files hold, to `to` and flushes it to
// the disk; `to` is replaced whole or, on failure, stays as it was, and `error` names the cause.
bool CopyDatabaseFile(const QString &from, const QString &to, QString *error);

// Renames `from` over `to` in one step and flushes the folder; on failure `error` names the cause.
bool RenameOver(const QString &from, const QString &to, QString *error);

// Puts the (closed) database `from` in the place of `to`: journal files of the file it replaces go,
// and any of its own that the engine could not take in go with it. False (with the cause) when the
// database did not move.
bool MoveDatabaseOver(const QString &from, const QString &to, QString *error);

// Gives the journal files of `from` the names that belong to `to` (removing those `to` had); for a
// database that got `to` as a second name before `from` is replaced.
bool MoveJournalFiles(const QString &from, const QString &to, QString *error);

// Makes `alias` a second name of `file` (a hard link); false where the file system has none.
bool LinkFile(const QString &file, const QString &alias);

// The file a restore expands into before it takes the target's place.
QString RestoreStagingName(const QString &target);

// Removes what a killed restore onto `target` left beside it.
void RemoveRestoreLeftovers(const QString &target);

// Removes unfinished archive files a killed backup left in `folder`.
void RemoveBackupLeftovers(const QString &folder);

// Removes what a killed compaction of `database` left: the compacted copy and an unfinished "_BAK"
// copy.
void RemoveCompactLeftovers(const QString &database);

// Removes what killed work left in the program folder: unfinished new files of any kind and the
// copies of killed compactions with their journal files. For the start, before anything writes there.
void RemoveProgramFolderLeftovers(const QString &folder);

// Makes the new database `fileName` whole or not at all: `build` fills a file of its own beside it
// (the name it is given), which takes `fileName` only once it is complete and closed. When `build`
// throws or the file cannot take its name, nothing of it stays and the error goes on to the caller.
void CreateDatabaseWhole(const QString &fileName, const std::function<void(const QString &)> &build);
