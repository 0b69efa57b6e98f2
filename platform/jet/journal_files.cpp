#include "platform/jet/journal_files.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace tnk::jet {

QStringList journalFiles(const QString &fileName)
{
    return {fileName + QStringLiteral("-journal"), fileName + QStringLiteral("-wal"),
            fileName + QStringLiteral("-shm")};
}

bool settleDatabaseFile(const QString &fileName)
{
    const QStringList journals = journalFiles(fileName);
    const auto anyLeft = [&journals] {
        return std::any_of(journals.begin(), journals.end(),
                           [](const QString &f) { return QFileInfo::exists(f); });
    };
    if (!anyLeft())
        return true;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(fileName.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 0); // a file in use elsewhere is left as it is
        // Reading the schema rolls a hot journal back; leaving the write-ahead log copies its commits
        // into the file and removes it.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA main.journal_mode = DELETE", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    // An index of a write-ahead log that is gone holds nothing.
    if (!QFileInfo::exists(fileName + QStringLiteral("-wal")))
        QFile::remove(fileName + QStringLiteral("-shm"));
    return !anyLeft();
}

} // namespace tnk::jet
