#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tnk::profile {

// A write that the file system refused; the message names the file.
class WriteError : public std::runtime_error {
public:
    WriteError(const QString &fileName, const QString &reason);
    QString FileName() const { return m_fileName; }
    // What the file system said (full disk, no permission ...).
    QString Reason() const { return m_reason; }

private:
    QString m_fileName;
    QString m_reason;
};

// A sectioned settings file with the semantics of the Windows profile functions:
// - "[name]" opens a section; "key=value" lines are its entries; blanks around keys and values
//   do not count; lines starting with ";" or "#" are comments and are never matched;
// - section and key names match without regard to case, and the first occurrence wins;
// - every read sees the file as it is on disk, every write reaches the file at once (a new file
//   renamed over the old one, so that it is never seen half written); comments,
//   blank lines, order and the bytes of untouched lines stay as they were;
// - lines are read as UTF-8, or as Windows-1252 where their bytes are not valid UTF-8; written
//   lines are UTF-8.
// A missing file reads as empty and is created by the first write. The parsed file is shared by
// every object on the same path in this process and re-read only when the file changed on disk.
class ProfileFile {
public:
    explicit ProfileFile(const QString &fileName);
    ~ProfileFile();
    ProfileFile(const ProfileFile &) = delete;
    ProfileFile &operator=(const ProfileFile &) = delete;

    QString FileName() const { return m_fileName; }

    std::optional<QString> Value(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &def = QString()) const;
    // Line breaks in the value become blanks, so that a value cannot add lines to the file.
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Several entries of one section in one write: the file holds all of them or none.
    void WriteEntries(const QString &section, const QList<QPair<QString, QString>> &entries);
    // The section erased and written anew with the entries, in one write: the file holds the old
    // section or the new one, never a part.
    void ReplaceSection(const QString &section, const QList<QPair<QString, QString>> &entries);
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);

    bool SectionExists(const QString &section) const; // true when it holds at least one entry
    QStringList Sections() const;                     // in file order, each name once
    QStringList Keys(const QString &section) const;   // in file order, each key once
    QList<QPair<QString, QString>> Entries(const QString &section) const;

    struct Document;

private:
    std::shared_ptr<Document> document() const;
    void save(Document &doc);
    static void setEntries(Document &doc, const QString &section,
                           const QList<QPair<QString, QString>> &entries);
    static bool eraseSection(Document &doc, const QString &section);

    QString m_fileName;
    std::shared_ptr<Document> m_doc;
};

// Windows-1252 to Unicode, byte by byte (the five undefined bytes map to U+0081 and the like).
QString DecodeWindows1252(const QByteArray &bytes);
// Each line as UTF-8 where it is valid, else as Windows-1252.
QString DecodeSettingsText(const QByteArray &bytes);

} // namespace tnk::profile
