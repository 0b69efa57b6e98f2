#pragma once

// Backing up a database file into an archive (one file or numbered volumes), and the catalogue of
// backups DBSAVES.INI from which the restore offers them again.

#include "core/db/db_archive.h"
#include "core/db/file_replace.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

class QWidget;
class TSpecialINI;

// Types of a catalogue record.
inline const QString BackupTypeSingle = QStringLiteral("LHARC");
inline const QString BackupTypeSegmented = QStringLiteral("LHASEG");

struct TBackupRecord {
    QString FileName;    // the archive (for a split one its first volume, extension 001)
    QString DBName;      // the database file that was saved
    QString CreateDate;  // the key: "yyyy/mm/dd", or "yyyy/mm/dd / n" for the n-th more that day
    QString Description; // the operator's words
    QString Type;        // BackupTypeSingle or BackupTypeSegmented
};

// The backup catalogue: one section per record, named by its key.
class TBackupCatalogue {
public:
    explicit TBackupCatalogue(const QString &fileName);
    ~TBackupCatalogue();

    // Every record, sorted by key.
    QList<TBackupRecord> Records() const;
    bool Find(const QString &createDate, TBackupRecord *record) const;
    // The key for a new record of that day: the date, else the date + " / n" for the first free n
    // (1 to 998); empty when all are taken.
    QString UniqueKey(const QDate &day) const;
    // Writes the record under its key (each field cut to its length). Throws when the file cannot be
    // written.
    void Add(const TBackupRecord &record);
    void Remove(const QString &createDate);

private:
    std::unique_ptr<TSpecialINI> m_ini;
};

// Before a database gets a new "_BAK" copy, an older one is deleted, if the operator agrees (asked
// with `reason` as the first line). False when not agreed or not deleted.
bool DeleteOlderCopy(const QString &reason, const QString &copy, QWidget *parent);

// The station's own call sign as the log database file holds it: that of its current own station (the
// first of its own stations when that one is gone); empty when the file has none or cannot be read.
QString OwnCallSignOfLog(const QString &databaseFile);

// The path of a new archive name in that folder, without extension: the own call sign and the day,
// then "_n" until no file of that name exists with any extension.
QString UniqueArchiveName(const QString &ownCall, const QString &folder);

// Writes the database into the archive (volumes of segmentSize bytes when above 0) and catalogues it
// in catalogueFile under the day's next key; tells the operator the outcome. False when the database
// is missing or the archive could not be written.
bool BackupDatabaseFile(const QString &database, const QString &archive, qint64 segmentSize,
                        const QString &description, const QString &catalogueFile,
                        const TArchiveProgress &progress = {}, QWidget *parent = nullptr);
