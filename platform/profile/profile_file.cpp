/*
 * Keeps settings files made of sections and key=value lines as lists of raw lines, so that an edit
 * touches only the lines it concerns. A call that reads or writes settings first obtains the
 * shared document, which checks the file on disk and parses it again if needed, then finds its
 * section and key by scanning the lines. Writing calls change the lines in memory and hand the
 * whole list to save, which replaces the file and records its new stamp and bytes. Objects on one
 * absolute path reach the same document through a registry of weak pointers guarded by a mutex.
 */
#include "platform/profile/profile_file.h"

#include "platform/files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace tnk::profile {

namespace {

// Bytes 0x80 to 0x9F of Windows-1252; the rest of the code page equals Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isAscii(const char *p, qsizetype n)
{
    // The cast matters: where char is signed, bytes from 0x80 up are negative and would pass as
    // ASCII.
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const char *s, qsizetype n)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        // The range of the second byte depends on the lead byte. After E0 it starts at A0, since
        // smaller values would encode something below U+0800; after ED it ends at 9F, because ED
        // A0 would begin the surrogates at U+D800. F0 90 starts at U+10000 and F4 8F ends at
        // U+10FFFF.
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            // Stray continuation bytes, the always overlong leads C0 and C1, and leads from F5 up
            // end here.
            return false;
        }
        // A sequence cut off by the end of the line is invalid; this test also keeps the reads
        // below within the n bytes.
        if (i + len > n)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += len;
    }
    return true;
}

// The choice is made line by line, so one file may mix both encodings. The bytes C3 A9 are valid
// UTF-8 and give U+00E9; a lone E9 at the end of a line is a cut-off sequence, falls through to
// Windows-1252 and gives U+00E9 too.
QString decodeLine(const char *p, qsizetype n)
{
    if (isAscii(p, n))
        return QString::fromLatin1(p, n);
    if (isValidUtf8(p, n))
        return QString::fromUtf8(p, n);
    return DecodeWindows1252(QByteArray::fromRawData(p, n));
}

// Identifies one state of the file without reading it. A file renamed over the old one normally
// shows another inode, and the change time moves even when a program sets the modification time
// back. Two stamps of a missing file are equal, so a file that stays missing is not read again and
// again.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    qint64 mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const Stamp &) const = default;
};

Stamp stampOf(const QByteArray &encodedPath)
{
    Stamp s;
    struct stat st;
    if (::stat(encodedPath.constData(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    s.ctimeSec = st.st_ctim.tv_sec;
    s.ctimeNsec = st.st_ctim.tv_nsec;
    return s;
}

QMutex &registryMutex()
{
    static auto *mutex = new QMutex; // outlives every settings object, as the registry does
    return *mutex;
}

} // namespace

struct ProfileFile::Document {
    enum Kind { Other, Section, Entry };
    struct Line {
        // The line's bytes without its line ending; save writes these, never name and value, so an
        // edit must update raw as well.
        QByteArray raw;
        Kind kind = Other;
        QString name; // section name or key
        QString value;
    };

    QByteArray encodedPath;
    Stamp stamp;
    bool loaded = false;
    bool bom = false;
    // The one line ending that save puts after each line.
    QByteArray eol = "\n";
    QList<Line> lines;
    QByteArray content; // the file's bytes as last read or written

    static Line parse(QByteArray raw)
    {
        Line line;
        // Decoded before raw is moved into the line, as the move leaves the parameter without its
        // bytes.
        const QString text = decodeLine(raw.constData(), raw.size());
        line.raw = std::move(raw);
        const QString t = text.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            const qsizetype close = t.indexOf(QLatin1Char(']'));
            line.kind = Section;
            // Text after the bracket is ignored, and a missing bracket is tolerated: "[ Main ] x"
            // and "[Main" both name the section Main.
            line.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        } else if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) {
            line.kind = Other;
        } else {
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            // Only the first "=" divides, so "a = b=c" gives the key "a" and the value "b=c". A
            // line with no "=", or with nothing before it, stays Other: it is kept in the file but
            // never matched.
            if (eq > 0) {
                line.kind = Entry;
                line.name = t.left(eq).trimmed();
                line.value = t.mid(eq + 1).trimmed();
            }
        }
        return line;
    }

    // A file that is missing or cannot be opened reads as no bytes, which parses to a document
    // without lines.
    QByteArray readBytes() const
    {
        QFile file(QFile::decodeName(encodedPath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void parseAll(QByteArray bytes)
    {
        // Taken before the byte order mark is cut off, because document() compares it with the raw
        // bytes on disk.
        content = bytes;
        lines.clear();
        bom = false;
        eol = "\n";
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            bom = true;
            bytes.remove(0, 3);
        }
        // The first line break decides the ending for the whole document; without any, "\n" stays.
        const qsizetype firstNl = bytes.indexOf('\n');
        if (firstNl > 0 && bytes.at(firstNl - 1) == '\r')
            eol = "\r\n";
        qsizetype start = 0;
        // A final line break does not produce an extra empty line: for "a\n" start becomes 2, the
        // size, and the loop ends with one line.
        while (start < bytes.size()) {
            qsizetype nl = bytes.indexOf('\n', start);
            qsizetype end = nl < 0 ? bytes.size() : nl;
            qsizetype stop = end;
            if (stop > start && bytes.at(stop - 1) == '\r')
                --stop;
            lines.append(parse(bytes.mid(start, stop - start)));
            start = end + 1;
        }
        loaded = true;
    }

    bool same(const QString &a, const QString &b) const
    {
        return QString::compare(a, b, Qt::CaseInsensitive) == 0;
    }

    // [first, end) of the first section of that name; first == -1 when there is none.
    std::pair<int, int> sectionRange(const QString &section) const
    {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == Section && same(lines[i].name, section)) {
                int end = i + 1;
                while (end < lines.size() && lines[end].kind != Section)
                    ++end;
                return {i, end};
            }
        }
        return {-1, -1};
    }

    // Takes the result of sectionRange as it is: a missing section (-1) yields -1. The search
    // starts after the header and returns the first match, so later duplicates of a key are never
    // read.
    int findKey(const std::pair<int, int> &range, const QString &key) const
    {
        if (range.first < 0)
            return -1;
        for (int i = range.first + 1; i < range.second; ++i)
            if (lines[i].kind == Entry && same(lines[i].name, key))
                return i;
        return -1;
    }
};

// Every object on one path shares one parsed document.
// Never destroyed: a settings object that lives until the process ends still leaves the registry at
// its destruction, whatever order the process tears its objects down in.
static QHash<QString, std::weak_ptr<ProfileFile::Document>> &registry()
{
    static auto *map = new QHash<QString, std::weak_ptr<ProfileFile::Document>>;
    return *map;
}

// The lookup and the insertion happen under one lock, so two threads opening the same path cannot
// end up with two documents. The map holds weak pointers and does not itself keep a document
// alive.
static std::shared_ptr<ProfileFile::Document> acquire(const QString &fileName)
{
    QMutexLocker lock(&registryMutex());
    auto &map = registry();
    if (auto existing = map.value(fileName).lock())
        return existing;
    auto doc = std::make_shared<ProfileFile::Document>();
    doc->encodedPath = QFile::encodeName(fileName);
    map.insert(fileName, doc);
    return doc;
}

// what() names only the file; the reason is carried separately in Reason().
WriteError::WriteError(const QString &fileName, const QString &reason)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(fileName).toStdString()),
      m_fileName(fileName), m_reason(reason)
{
}

// The path is made absolute once, so a later change of the current folder does not move the file.
// m_fileName is declared before m_doc and so is ready when acquire uses it as the registry key.
ProfileFile::ProfileFile(const QString &fileName)
    : m_fileName(QFileInfo(fileName).absoluteFilePath()), m_doc(acquire(m_fileName))
{
}

ProfileFile::~ProfileFile()
{
    // Released before the check, since this object's own reference would keep the weak pointer
    // from expiring and the entry would stay. If another object took the path meanwhile, its
    // pointer is not expired and the entry remains.
    m_doc.reset();
    QMutexLocker lock(&registryMutex());
    if (registry().value(m_fileName).expired())
        registry().remove(m_fileName);
}

std::shared_ptr<ProfileFile::Document> ProfileFile::document() const
{
    const std::shared_ptr<Document> &doc = m_doc;
    const Stamp now = stampOf(doc->encodedPath);
    if (!doc->loaded || !(now == doc->stamp)) {
        // The stamp dates from before the read. If the file changes between the two, the stored
        // stamp is already out of date and the next call reads again; a stamp taken afterwards
        // could hide that change.
        doc->stamp = now;
        doc->parseAll(doc->readBytes());
        return doc;
    }
    // File times are coarse: another program may have written within the same tick and kept
    // the size. While the file is that fresh, compare its bytes (far cheaper than parsing).
    if (now.exists && now.mtimeSec >= qint64(::time(nullptr)) - 2) {
        QByteArray bytes = doc->readBytes();
        if (bytes != doc->content)
            doc->parseAll(std::move(bytes));
    }
    return doc;
}

// Builds the complete file in one buffer and then swaps it in. The sum must match the puts below
// byte for byte, as they copy without a bounds check: "[A]" and "x=1" with "\n" need 4 + 4 = 8
// bytes. The last line gets an ending too, even if the file had none there.
void ProfileFile::save(Document &doc)
{
    qsizetype total = doc.bom ? 3 : 0;
    for (const auto &line : doc.lines)
        total += line.raw.size() + doc.eol.size();
    QByteArray bytes(total, Qt::Uninitialized);
    char *out = bytes.data();
    auto put = [&out](const char *p, qsizetype n) {
        std::memcpy(out, p, size_t(n));
        out += n;
    };
    if (doc.bom)
        put("\xEF\xBB\xBF", 3);
    for (const auto &line : doc.lines) {
        put(line.raw.constData(), line.raw.size());
        put(doc.eol.constData(), doc.eol.size());
    }
    // Only a file that was missing at the last look can lack its folder.
    if (!doc.stamp.exists) {
        const QFileInfo info(m_fileName);
        if (!info.absoluteDir().exists())
            QDir().mkpath(info.absolutePath());
    }
    // A full disk or a kill halfway leaves the old file whole.
    QString reason;
    if (!tnk::files::WriteFileWhole(m_fileName, bytes, &reason)) {
        // The edit is already in the shared lines when the write fails; clearing loaded makes the
        // next call parse the disk again and drops that edit for every object on the path.
        doc.loaded = false; // the disk and the document may now differ
        throw WriteError(m_fileName, reason);
    }
    // Recorded so that the next call recognises this write as its own and need not parse the file
    // again.
    doc.content = std::move(bytes);
    doc.stamp = stampOf(doc.encodedPath);
}

std::optional<QString> ProfileFile::Value(const QString &section, const QString &key) const
{
    auto doc = document();
    const int i = doc->findKey(doc->sectionRange(section), key);
    if (i < 0)
        return std::nullopt;
    return doc->lines[i].value;
}

QString ProfileFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    // The default stands in only for a missing key; "key=" yields an empty string.
    return Value(section, key).value_or(def);
}

void ProfileFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    WriteEntries(section, {{key, value}});
}

void ProfileFile::WriteEntries(const QString &section, const QList<QPair<QString, QString>> &entries)
{
    // Fetched first, so that the edit is applied to what other programs have written up to now.
    auto doc = document();
    setEntries(*doc, section, entries);
    save(*doc);
}

void ProfileFile::ReplaceSection(const QString &section, const QList<QPair<QString, QString>> &entries)
{
    auto doc = document();
    // Erasing drops the section's comments as well, and setEntries then appends the section at the
    // end of the file. With no entries the header goes too; if there was nothing to erase either,
    // no write takes place.
    const bool erased = eraseSection(*doc, section);
    setEntries(*doc, section, entries);
    if (erased || !entries.isEmpty())
        save(*doc);
}

// As one entry written after the other would leave the lines, in one pass over the section: a key the
// section holds takes the new value in its line, the others follow its last entry in their order.
void ProfileFile::setEntries(Document &doc, const QString &section,
                             const QList<QPair<QString, QString>> &entries)
{
    if (entries.isEmpty())
        return;
    const auto range = doc.sectionRange(section);
    QHash<QString, int> known; // case-folded key -> its first line in the section
    int insertAt = -1;
    if (range.first >= 0) {
        // New lines go after the last entry, or right after the header when there is none. With
        // the header at 4, entries at 5 and 7 and a blank line at 8, insertAt becomes 8, so the
        // blank line still closes the section.
        insertAt = range.first + 1;
        // from the end, so that the first occurrence of a key is the one kept
        for (int k = range.second - 1; k > range.first; --k) {
            if (doc.lines[k].kind != Document::Entry)
                continue;
            known.insert(doc.lines[k].name.toCaseFolded(), k);
            insertAt = std::max(insertAt, k + 1);
        }
    }
    // New lines are collected apart because inserting them at once would shift the line numbers
    // held in known.
    QList<Document::Line> added;
    QHash<QString, qsizetype> addedAt; // case-folded key -> index in added
    for (const auto &[key, value] : entries) {
        QString v = value;
        v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString folded = key.toCaseFolded();
        Document::Line *line = nullptr;
        if (const auto it = known.constFind(folded); it != known.cend())
            line = &doc.lines[*it];
        else if (const auto at = addedAt.constFind(folded); at != addedAt.cend())
            line = &added[*at];
        if (line) {
            // The key keeps the spelling it has in the file, while blanks around "=" disappear. A
            // key given twice ends here as well: A=1 followed by a=2 adds the single line "A=2".
            line->raw = (line->name + QLatin1Char('=') + v).toUtf8();
            line->value = v.trimmed();
            continue;
        }
        Document::Line entry = Document::parse((key.trimmed() + QLatin1Char('=') + v).toUtf8());
        if (entry.kind == Document::Entry)
            addedAt.insert(entry.name.toCaseFolded(), added.size());
        added.append(std::move(entry));
    }
    if (added.isEmpty())
        return;
    if (insertAt < 0) {
        // A blank line sets the new section off, unless the file is empty or already ends with
        // one.
        if (!doc.lines.isEmpty() && !doc.lines.last().raw.trimmed().isEmpty())
            doc.lines.append(Document::parse(QByteArray()));
        doc.lines.append(Document::parse((QLatin1Char('[') + section.trimmed() + QLatin1Char(']')).toUtf8()));
        doc.lines.append(added);
        return;
    }
    QList<Document::Line> lines;
    lines.reserve(doc.lines.size() + added.size());
    lines.append(doc.lines.mid(0, insertAt));
    lines.append(added);
    lines.append(doc.lines.mid(insertAt));
    doc.lines = std::move(lines);
}

void ProfileFile::DeleteKey(const QString &section, const QString &key)
{
    auto doc = document();
    const auto range = doc->sectionRange(section);
    if (range.first < 0)
        return;
    bool changed = false;
    // Runs backwards so that a removal does not shift the lines still to be visited. Duplicates go
    // as well, since otherwise the next one would become the key's value.
    for (int i = range.second - 1; i > range.first; --i) {
        if (doc->lines[i].kind == Document::Entry && doc->same(doc->lines[i].name, key)) {
            doc->lines.removeAt(i);
            changed = true;
        }
    }
    if (changed)
        save(*doc);
}

bool ProfileFile::eraseSection(Document &doc, const QString &section)
{
    bool changed = false;
    // The range is looked up anew after each removal, both because the line numbers have shifted
    // and because a second section of the same name would otherwise come to light. Each pass
    // removes at least a header, so the loop ends.
    for (auto range = doc.sectionRange(section); range.first >= 0; range = doc.sectionRange(section)) {
        doc.lines.remove(range.first, range.second - range.first);
        changed = true;
    }
    return changed;
}

void ProfileFile::EraseSection(const QString &section)
{
    auto doc = document();
    if (eraseSection(*doc, section))
        save(*doc);
}

bool ProfileFile::SectionExists(const QString &section) const
{
    auto doc = document();
    const auto range = doc->sectionRange(section);
    if (range.first < 0)
        return false;
    for (int i = range.first + 1; i < range.second; ++i)
        if (doc->lines[i].kind == Document::Entry)
            return true;
    return false;
}

// Also lists sections without entries, for which SectionExists returns false; the spelling is that
// of the first header.
QStringList ProfileFile::Sections() const
{
    auto doc = document();
    QStringList out;
    for (const auto &line : doc->lines)
        if (line.kind == Document::Section && !out.contains(line.name, Qt::CaseInsensitive))
            out.append(line.name);
    return out;
}

QStringList ProfileFile::Keys(const QString &section) const
{
    QStringList out;
    for (const auto &entry : Entries(section))
        out.append(entry.first);
    return out;
}

QList<QPair<QString, QString>> ProfileFile::Entries(const QString &section) const
{
    auto doc = document();
    QList<QPair<QString, QString>> out;
    const auto range = doc->sectionRange(section);
    if (range.first < 0)
        return out;
    QStringList seen;
    for (int i = range.first + 1; i < range.second; ++i) {
        const auto &line = doc->lines[i];
        // Skipping later duplicates keeps the list in step with Value, which finds the first
        // occurrence.
        if (line.kind != Document::Entry || seen.contains(line.name, Qt::CaseInsensitive))
            continue;
        seen.append(line.name);
        out.append({line.name, line.value});
    }
    return out;
}

QString DecodeWindows1252(const QByteArray &bytes)
{
    // Each byte becomes exactly one UTF-16 unit, so the length is known beforehand: 0x80 gives
    // U+20AC, and 0xE9 keeps its number as U+00E9.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        d[i] = (c >= 0x80 && c < 0xA0) ? QChar(kCp1252High[c - 0x80]) : QChar(c);
    }
    return out;
}

QString DecodeSettingsText(const QByteArray &bytes)
{
    QString out;
    qsizetype start = 0;
    // The bound includes the size itself, so empty input and the empty rest after a final line
    // break take one more pass and leave through the break. Carriage returns stay in the text.
    while (start <= bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', start);
        const qsizetype end = nl < 0 ? bytes.size() : nl;
        out += decodeLine(bytes.constData() + start, end - start);
        if (nl < 0)
            break;
        out += QLatin1Char('\n');
        start = nl + 1;
    }
    return out;
}

} // namespace tnk::profile
