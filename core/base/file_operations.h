#pragma once

#include <QString>

// ---------------------------------------------------------------------------
// File operations ("from" and "to" may each list several names separated by NUL characters).

enum ShellFileOperationKind : int { ShellFoMove = 1, ShellFoCopy = 2, ShellFoDelete = 3, ShellFoRename = 4 };
enum ShellFileOperationFlag : int {
    ShellFofMultiDestFiles = 0x01, // "to" names one target per source
    ShellFofRenameOnCollision = 0x08,
    ShellFofNoConfirmation = 0x10, // an existing target file is replaced
    ShellFofAllowUndo = 0x40,      // deletion moves to the trash
};
// Result codes besides 0 (success).
enum ShellFileOperationError : int {
    ShellErrNoSource = 2,
    ShellErrFailed = 5,
    ShellErrBadArguments = 87,
    ShellErrTargetExists = 183,
};
// Copies, moves, deletes or renames files and folders; stops at the first failure and returns its
// code. An existing target is never replaced without ShellFofNoConfirmation.
int ShellFileOperation(const QString &from, const QString &to, int operation, int flags);
// A copy that never overwrites: an existing target makes the copy "name (2).ext" and so on.
int ShellCopyFile(const QString &from, const QString &to);
// Opens a document, folder or address with the desktop's default program.
bool ShellOpen(const QString &path);
