#include "core/db/file_replace.h"

#include "core/base/logging.h"
#include "core/db/db_catalogue.h"
#include "platform/files/whole_file.h"
#include "platform/jet/jet_types.h"
#include "platform/jet/journal_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <unistd.h>

namespace {

QString RemovalError(const QString &file)
{
    return QStringLiteral("%1 could not be removed").arg(QDir::toNativeSeparators(file));
}

void RemoveAndWarn(const QString &file, const char *what)
{
    if (QFileInfo::exists(file) && !QFile::remove(file))
        qCWarning(lcCoreDb) << what << "not removed:" << file;
}

} // namespace

QString DatabaseBackupName(const QString &database, bool cutAtFirstDot)
{
    const QFileInfo info(database);
    const QString stem = cutAtFirstDot ? info.baseName() : info.completeBaseName();
    return info.path() + u'/' + stem + QStringLiteral("_BAK.MDB");
}

bool CopyDatabaseFile(const QString &from, const QString &to, QString *error)
{
    tnk::jet::settleDatabaseFile(from);
    // Journal files of an earlier copy of that name would be played back into this one.
    for (const QString &journal : tnk::jet::journalFiles(to)) {
        if (QFileInfo::exists(journal) && !QFile::remove(journal)) {
            *error = RemovalError(journal);
            return false;
        }
    }
    return tnk::files::CopyFileWhole(from, to, error);
}

bool RenameOver(const QString &from, const QString &to, QString *error)
{
    return tnk::files::RenameFileOver(from, to, error);
}

bool MoveJournalFiles(const QString &from, const QString &to, QString *error)
{
    const QStringList own = tnk::jet::journalFiles(from);
    const QStringList theirs = tnk::jet::journalFiles(to);
    for (qsizetype i = 0; i < own.size(); ++i) {
        if (QFileInfo::exists(theirs[i]) && !QFile::remove(theirs[i])) {
            *error = RemovalError(theirs[i]);
            return false;
        }
        if (QFileInfo::exists(own[i]) && !RenameOver(own[i], theirs[i], error))
            return false;
    }
    return true;
}

bool MoveDatabaseOver(const QString &from, const QString &to, QString *error)
{
    tnk::jet::settleDatabaseFile(from);
    // The replaced file's journals first: should the program end right after the rename, none of
    // them may stand beside the new file.
    for (const QString &journal : tnk::jet::journalFiles(to)) {
        if (QFileInfo::exists(journal) && !QFile::remove(journal)) {
            *error = RemovalError(journal);
            return false;
        }
    }
    if (!RenameOver(from, to, error))
        return false;
    // Only journals the engine could not take in (the file is damaged or in use elsewhere) are left.
    QString journalError;
    if (!MoveJournalFiles(from, to, &journalError))
        qCWarning(lcCoreDb) << "journal files of" << from << "not moved to" << to << journalError;
    return true;
}

bool LinkFile(const QString &file, const QString &alias)
{
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(alias).constData()) == 0;
}

QString RestoreStagingName(const QString &target)
{
    return target + QStringLiteral(".$rs");
}

void RemoveRestoreLeftovers(const QString &target)
{
    const QString staging = RestoreStagingName(target);
    RemoveAndWarn(staging, "leftover of a restore");
    RemoveAndWarn(staging + QStringLiteral(".part"), "leftover of a restore");
    tnk::files::RemoveUnfinishedFiles(staging);
}

void RemoveBackupLeftovers(const QString &folder)
{
    // Only the names the archive writer gives its unfinished volumes.
    const QDir dir(folder);
    const auto isArchive = [](const QString &name) {
        const QString extension = QFileInfo(name).suffix();
        return extension.compare(QLatin1String("ZIP"), Qt::CaseInsensitive) == 0 ||
               extension.compare(QLatin1String("LZH"), Qt::CaseInsensitive) == 0 ||
               (extension.size() == 3 && std::all_of(extension.begin(), extension.end(),
                                                     [](QChar c) { return c >= u'0' && c <= u'9'; }));
    };
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QString meant;
        if (!tnk::files::IsUnfinishedFile(name, &meant)) {
            if (!name.endsWith(QLatin1String(".part")))
                continue;
            meant = name.chopped(5); // as earlier versions named them
        }
        if (isArchive(meant) && !QFile::remove(dir.filePath(name)))
            qCWarning(lcCoreDb) << "leftover of a backup not removed:" << dir.filePath(name);
    }
}

void RemoveCompactLeftovers(const QString &database)
{
    const QString compacted = TADOXCatalog::CompactTempFileName(database);
    RemoveAndWarn(compacted, "leftover of a compaction");
    for (const QString &journal : tnk::jet::journalFiles(compacted))
        RemoveAndWarn(journal, "leftover of a compaction");
    const QString copy = DatabaseBackupName(database, true);
    RemoveAndWarn(copy + QStringLiteral(".part"), "leftover of a compaction");
    tnk::files::RemoveUnfinishedFiles(copy);
}

void RemoveProgramFolderLeftovers(const QString &folder)
{
    const QDir dir(folder);
    // Listed without a name filter: "$" would be taken for part of a pattern.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        if (tnk::files::IsUnfinishedFile(name)) {
            RemoveAndWarn(path, "unfinished file");
            for (const QString &journal : tnk::jet::journalFiles(path))
                RemoveAndWarn(journal, "unfinished file");
        } else if (name.endsWith(QLatin1String(".$mb"), Qt::CaseInsensitive)) {
            RemoveAndWarn(path, "leftover of a compaction");
            for (const QString &journal : tnk::jet::journalFiles(path))
                RemoveAndWarn(journal, "leftover of a compaction");
        }
    }
}

void CreateDatabaseWhole(const QString &fileName, const std::function<void(const QString &)> &build)
{
    // Named as the start's clean-up knows unfinished files, should the program be killed meanwhile.
    static const QLatin1String letters("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString part;
    do {
        QString random;
        for (int i = 0; i < 6; ++i)
            random += letters[QRandomGenerator::global()->bounded(int(letters.size()))];
        part = fileName + u'.' + random + QStringLiteral(".part");
    } while (QFileInfo::exists(part));
    const auto removePart = [&part] {
        RemoveAndWarn(part, "unfinished database");
        for (const QString &journal : tnk::jet::journalFiles(part))
            RemoveAndWarn(journal, "unfinished database");
    };
    try {
        build(part);
    } catch (...) {
        removePart();
        throw;
    }
    QString error;
    if (!MoveDatabaseOver(part, fileName, &error)) {
        removePart();
        throw tnk::jet::DbError(error);
    }
}
