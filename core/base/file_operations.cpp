#include "core/base/file_operations.h"

#include "platform/files/whole_file.h"
#include "platform/shell/desktop_open.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QStringList splitNames(const QString &names)
{
    return names.split(QChar(u'\0'), Qt::SkipEmptyParts);
}

QString collisionFreeName(const QString &path)
{
    const QFileInfo fi(path);
    const QString dir = fi.path();
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1/%2 (%3)%4").arg(dir, base).arg(n).arg(suffix);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool copyRecursively(const QString &from, const QString &to)
{
    const QFileInfo fi(from);
    // A copy replaces nothing, and one cut short never bears the name.
    if (!fi.isDir())
        return !QFileInfo::exists(to) && tnk::files::CopyFileWhole(from, to);
    if (!QDir().mkpath(to))
        return false;
    const QDir dir(from);
    const auto entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &e : entries)
        if (!copyRecursively(dir.filePath(e), to + QStringLiteral("/") + e))
            return false;
    return true;
}

bool removeRecursively(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.isDir() && !fi.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

// ---------------------------------------------------------------------------
// File operations

int ShellFileOperation(const QString &from, const QString &to, int operation, int flags)
{
    const QStringList sources = splitNames(from);
    const QStringList targets = splitNames(to);
    if (sources.isEmpty() || operation < ShellFoMove || operation > ShellFoRename)
        return ShellErrBadArguments;
    const bool pairwise = (flags & ShellFofMultiDestFiles) || operation == ShellFoRename;
    if (operation != ShellFoDelete && (targets.isEmpty() || (pairwise && targets.size() != sources.size())))
        return ShellErrBadArguments;

    for (int i = 0; i < sources.size(); ++i) {
        const QString src = sources[i];
        const QFileInfo si(src);
        if (!si.exists() && !si.isSymLink())
            return ShellErrNoSource;
        if (operation == ShellFoDelete) {
            const bool ok = (flags & ShellFofAllowUndo) ? QFile::moveToTrash(src) : removeRecursively(src);
            if (!ok)
                return ShellErrFailed;
            continue;
        }
        QString dest = pairwise ? targets[i] : targets[0];
        if (!pairwise && QFileInfo(dest).isDir())
            dest = QDir(dest).filePath(si.fileName());
        // Only a copy may land beside itself, under a new name; nothing replaces its own source.
        if (QFileInfo(dest).absoluteFilePath() == si.absoluteFilePath() &&
            !(operation == ShellFoCopy && (flags & ShellFofRenameOnCollision)))
            return ShellErrTargetExists;
        if (QFileInfo::exists(dest)) {
            if (flags & ShellFofRenameOnCollision)
                dest = collisionFreeName(dest);
            else if ((flags & ShellFofNoConfirmation) && QFileInfo(dest).isFile() &&
                     operation != ShellFoRename)
                QFile::remove(dest);
            else
                return ShellErrTargetExists;
        }
        bool ok = false;
        if (operation == ShellFoCopy)
            ok = copyRecursively(src, dest);
        else {
            ok = QDir().rename(src, dest);
            // Across file systems a move is a copy and a delete.
            if (!ok && operation == ShellFoMove)
                ok = copyRecursively(src, dest) && removeRecursively(src);
        }
        if (!ok)
            return ShellErrFailed;
    }
    return 0;
}

int ShellCopyFile(const QString &from, const QString &to)
{
    return ShellFileOperation(from, to, ShellFoCopy, ShellFofAllowUndo | ShellFofRenameOnCollision);
}

bool ShellOpen(const QString &path)
{
    return tnk::shell::openDocument(path);
}
