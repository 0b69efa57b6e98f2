#pragma once

// Archives of database backups: one database file packed as ZIP, in one file or split into numbered
// volumes (NAME.001, NAME.002, ...) of a chosen size. Expanding reads ZIP and LHA archives (also
// split ones) and writes one file only, under a name the caller chooses: paths stored in an archive
// never reach the file system.

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// An archive could not be written or read; the message says why.
class TArchiveError : public std::runtime_error {
public:
    explicit TArchiveError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// Progress in percent (0 to 100).
using TArchiveProgress = std::function<void(int percent)>;

// Packs `file` as the only entry (its upper-case name, no folder) into `archive`. With a segment size
// above 0 the archive is split: `archive` names the first volume, whose extension is "001", and every
// volume holds at most that many bytes. An earlier archive of that name (with all its volumes) is
// replaced only when the new one is complete. Throws TArchiveError.
void WriteFileArchive(const QString &file, const QString &archive, qint64 segmentSize,
                      const TArchiveProgress &progress = {});

// The volumes of a split archive in order, starting with `firstVolume` (NAME.001); the files that
// exist, stopping at the first missing number.
QStringList ArchiveVolumes(const QString &firstVolume);

// Expands one regular file of the archive (the volumes are read as one stream) into `target`: the
// entry named like `preferredName` (without folder, any case), else the first file. `target` appears
// only when the whole file was written. Throws TArchiveError (also when the disk lacks the room).
void ExpandFileArchive(const QStringList &volumes, const QString &preferredName, const QString &target,
                       const TArchiveProgress &progress = {});
