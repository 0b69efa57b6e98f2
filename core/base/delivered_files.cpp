#include "core/base/delivered_files.h"

#include "core/base/program_environment.h"
#include "platform/files/whole_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <filesystem>
#include <system_error>

#ifndef TNK_GENERATED_DATA_DIR
#define TNK_GENERATED_DATA_DIR ""
#endif
#ifndef TNK_DATA_SOURCE_DIR
#define TNK_DATA_SOURCE_DIR ""
#endif

QStringList DeliveredDataDirs()
{
    QStringList dirs;
    for (const char *dir : {TNK_GENERATED_DATA_DIR, TNK_DATA_SOURCE_DIR}) {
        const QString path = QString::fromUtf8(dir);
        if (!path.isEmpty() && QFileInfo(path).isDir() && !dirs.contains(path))
            dirs.append(path);
    }
    return dirs;
}

QStringList CopyMissingDeliveredFiles(const QStringList &sourceDirs, QStringList *failed, QStringList *causes)
{
    const QDir target(ProgramDir());
    QStringList copied;
    for (const QString &source : sourceDirs) {
        const QDir root(source);
        QDirIterator it(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString relative = root.relativeFilePath(from);
            // Build files of the data folders are not part of the delivery.
            if (it.fileName() == QLatin1String("CMakeLists.txt") || relative.startsWith(QLatin1Char('.')) ||
                relative.contains(QLatin1String("/.")))
                continue;
            const QString to = target.filePath(relative);
            if (QFileInfo::exists(to))
                continue;
            QDir().mkpath(QFileInfo(to).absolutePath());
            // A copy cut short (a full disk) never bears the file's name.
            QString cause;
            if (tnk::files::CopyFileWhole(from, to, &cause)) {
                // The operator owns the copy, even when the delivered file was read-only.
                QFile::setPermissions(to, QFile::permissions(to) | QFile::ReadOwner | QFile::WriteOwner);
                copied.append(relative);
            } else {
                if (failed)
                    failed->append(relative);
                if (causes)
                    causes->append(cause);
            }
        }
    }
    return copied;
}

bool CopyOlderSettingsFile()
{
    const QString dir = ProgramDir();
    const QString current = dir + QStringLiteral("TARNWIK5.INI");
    const QString older = dir + QStringLiteral("TARNWICK.INI");
    if (QFileInfo::exists(current) || !QFileInfo::exists(older))
        return false;
    return tnk::files::CopyFileWhole(older, current);
}

bool PrepareProgramFolder(QStringList *failed, QStringList *causes)
{
    const QString dir = ProgramDir();
    // Queries are chosen from and saved into their own folder, which nothing delivered makes.
    if (!QDir().mkpath(dir + QStringLiteral("INI")) || !QDir().mkpath(dir + QStringLiteral("Queries")))
        return false;
    CopyOlderSettingsFile();
    CopyMissingDeliveredFiles(DeliveredDataDirs(), failed, causes);
    return true;
}

bool ProgramFolderWritable(QString *reason)
{
    const QString dir = ProgramDir();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(dir.toStdString()), error);
    if (error) {
        if (reason)
            *reason = QString::fromLocal8Bit(error.message());
        return false;
    }
    // Only a real write tells: permissions, a read-only mount and the owner all have their say.
    QFile probe(dir + QStringLiteral(".write-test-") + QUuid::createUuid().toString(QUuid::Id128));
    if (!probe.open(QIODevice::WriteOnly)) {
        if (reason)
            *reason = probe.errorString();
        return false;
    }
    probe.close();
    probe.remove();
    return true;
}
