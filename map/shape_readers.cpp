/*
 * Turns shapefiles and MIF/MID text into TGeoDataObject entries that carry a title and a location
 * or chains of points. The shapefile route walks the records through shapelib and takes the titles
 * from the matching table by record number; the MIF route loads both texts and hands them to
 * Parse, which moves two line cursors forward, one per text. Coordinates of both routes pass
 * through fromDegrees. File sizes are checked before the content is read, and points are counted
 * against one limit for the whole file, so crossing it refuses the file and drops the objects
 * already added.
 */
#include "map/shape_readers.h"

#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

#include <algorithm>
#include <cmath>

namespace {

TGlobePoint fromDegrees(double lon, double lat)
{
    // not a number stands at 0
    const auto inRange = [](double v, double limit) {
        // Infinity also becomes 0, since only finite values reach the clamp; a longitude of 200
        // becomes 180 and a latitude of -95 becomes -90.
        return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0;
    };
    return PointFromDegrees(inRange(lon, 180.0), inRange(lat, 90.0));
}

// A count read as a number: false for anything that is not a whole number in 0..limit.
bool countOf(double value, qint64 limit, qint64 &count)
{
    // Written as a negated test so that not-a-number, which fails both comparisons, is refused
    // too. The range has to be settled before the cast below, because converting a double that
    // does not fit into qint64 is undefined.
    if (!(value >= 0 && value <= double(limit)))
        return false;
    count = qint64(value);
    return true;
}

// Judges by the size on disk, so nothing is loaded for a refused file. A missing file has size 0
// and passes here; opening it is what reports the error.
bool tooLarge(const QString &fileName, qint64 limit, QString &error)
{
    const qint64 size = QFileInfo(fileName).size();
    if (size <= limit)
        return false;
    // The shift turns bytes into MB: a limit of 134217728 is shown as 128.
    error = QStringLiteral("%1: larger than %2 MB").arg(fileName).arg(limit >> 20);
    return true;
}

// The first text field of the matching ".dbf", for titles; empty when there is none.
QStringList dbfTitles(const QString &shpName, int count)
{
    QStringList titles;
    // Cuts the four characters of the extension, so the name must end in a dot and three letters.
    const QString base = shpName.left(shpName.size() - 4);
    DBFHandle dbf = DBFOpen(QFile::encodeName(base + ".dbf").constData(), "rb");
    if (!dbf)
        return titles;
    int field = -1;
    // The condition on field ends the search at the first text column; without one it stays -1 and
    // the titles below are empty.
    for (int i = 0; i < DBFGetFieldCount(dbf) && field < 0; ++i) {
        char name[12] = {};
        if (DBFGetFieldInfo(dbf, i, name, nullptr, nullptr) == FTString)
            field = i;
    }
    const int records = DBFGetRecordCount(dbf);
    // Gives one entry per shape even when the table has fewer records, so that an index into the
    // list stays the record number. The text is copied at once because shapelib reuses its buffer
    // on the next read.
    for (int i = 0; i < count; ++i)
        titles << (field >= 0 && i < records
                       ? QString::fromLatin1(DBFReadStringAttribute(dbf, i, field)).trimmed()
                       : QString());
    DBFClose(dbf);
    return titles;
}

} // namespace

bool TGlobeSHPReader::Open(const QString &fileName)
{
    Clear();
    Filename = fileName;
    Name = QFileInfo(fileName).completeBaseName();
    if (tooLarge(fileName, kMaxShapeFileSize, ErrorString))
        return false;
    SHPHandle shp = SHPOpen(QFile::encodeName(fileName).constData(), "rb");
    if (!shp) {
        ErrorString = QStringLiteral("Cannot open %1").arg(fileName);
        return false;
    }
    int count = 0, type = 0;
    SHPGetInfo(shp, &count, &type, nullptr, nullptr);
    if (count > kMaxShapeObjects) {
        SHPClose(shp);
        ErrorString = QStringLiteral("%1: more than %2 objects").arg(fileName).arg(kMaxShapeObjects);
        return false;
    }
    // Without a table the list is empty, and titles.value(i) below then yields an empty title.
    const QStringList titles = dbfTitles(fileName, count);
    qint64 points = 0;
    for (int i = 0; i < count; ++i) {
        SHPObject *s = SHPReadObject(shp, i);
        if (!s)
            continue;
        // Added up across all records and tested before this record's points are converted, so the
        // limit holds for the file and not for one object.
        points += std::max(0, s->nVertices);
        if (points > kMaxShapePoints) {
            SHPDestroyObject(s);
            SHPClose(shp);
            Clear();
            ErrorString = QStringLiteral("%1: more than %2 points").arg(fileName).arg(kMaxShapePoints);
            return false;
        }
        auto object = std::make_unique<TGeoDataObject>();
        object->Title = titles.value(i);
        object->PresenterID = 1;
        const int t = s->nSHPType;
        object->Closed = t == SHPT_POLYGON || t == SHPT_POLYGONZ || t == SHPT_POLYGONM;
        if (t == SHPT_POINT || t == SHPT_POINTZ || t == SHPT_POINTM) {
            if (s->nVertices > 0)
                object->Location = fromDegrees(s->padfX[0], s->padfY[0]);
        } else {
            // Shapes without a part table, such as multipoints, are read as one part over all
            // their vertices.
            const int parts = std::max(1, s->nParts);
            for (int p = 0; p < parts; ++p) {
                const int start = s->nParts > 0 ? s->panPartStart[p] : 0;
                // A part ends where the next begins, the last one at the vertex count: starts 0
                // and 5 with 9 vertices give 0..4 and 5..8.
                const int end = s->nParts > 0 && p + 1 < s->nParts ? s->panPartStart[p + 1] : s->nVertices;
                TGlobeChain chain;
                // The bounds keep v within the vertex arrays whatever the part table holds; a part
                // whose start lies behind its end gives an empty chain, which is dropped.
                for (int v = std::max(0, start); v < std::min(end, s->nVertices); ++v)
                    chain.push_back(fromDegrees(s->padfX[v], s->padfY[v]));
                if (!chain.empty())
                    object->Chains.push_back(std::move(chain));
            }
        }
        // The chains hold converted copies by now, so the shapelib record can go before the object
        // is added.
        SHPDestroyObject(s);
        Add(std::move(object));
    }
    SHPClose(shp);
    return true;
}

bool TGlobeMIFReader::Open(const QString &fileName)
{
    Filename = fileName;
    Name = QFileInfo(fileName).completeBaseName();
    QFile mif(fileName);
    if (!mif.open(QIODevice::ReadOnly)) {
        ErrorString = mif.errorString();
        return false;
    }
    if (tooLarge(fileName, kMaxMIFFileSize, ErrorString))
        return false;
    QByteArray midText;
    // The extension follows the case of the MIF name, which matters where file names are
    // case-sensitive. A MID that cannot be opened is no error: the objects are then read with
    // empty titles.
    QFile mid(fileName.left(fileName.size() - 4) +
              (fileName.endsWith(QLatin1String(".MIF")) ? ".MID" : ".mid"));
    if (mid.open(QIODevice::ReadOnly)) {
        if (tooLarge(mid.fileName(), kMaxMIFFileSize, ErrorString))
            return false;
        midText = mid.readAll();
    }
    if (!Parse(mif.readAll(), midText)) {
        // Parse knows only the texts, so the file name is put in front of its message here.
        ErrorString = fileName + QStringLiteral(": ") + ErrorString;
        return false;
    }
    return true;
}

namespace {

// A line of the MID file split at the delimiter, quotes honoured.
QStringList midColumns(const QString &line, QChar delimiter)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (const QChar c : line) {
        // Quotes only switch the state and are not kept: with a comma as delimiter, "Bonn,
        // Rhein",5 gives the columns Bonn, Rhein and 5.
        if (c == u'"')
            quoted = !quoted;
        else if (c == delimiter && !quoted) {
            out << cur.trimmed();
            cur.clear();
        } else
            cur += c;
    }
    // The last column has no delimiter after it; an empty line therefore still yields one empty
    // column.
    out << cur.trimmed();
    return out;
}

} // namespace

namespace {

// The lines of a text one after the other, without keeping them all.
class TLineCursor {
public:
    explicit TLineCursor(const QByteArray &text) : fText(text) {}
    // Greater-or-equal is needed: after a last line without a newline the position is one past the
    // size.
    bool AtEnd() const { return fPos >= fText.size(); }
    QString Next()
    {
        if (AtEnd())
            return {};
        qsizetype end = fText.indexOf('\n', fPos);
        if (end < 0)
            end = fText.size();
        const QString line = QString::fromLatin1(fText.constData() + fPos, end - fPos);
        fPos = end + 1;
        return line;
    }
    // Counts the lines taken through NextCounted and NextBytes; plain Next leaves it unchanged.
    qint64 Number() const { return fLine; }
    QString NextCounted()
    {
        ++fLine;
        return Next();
    }
    // The next line as its bytes, counted, without a copy.
    QByteArrayView NextBytes()
    {
        ++fLine;
        if (AtEnd())
            return {};
        qsizetype end = fText.indexOf('\n', fPos);
        if (end < 0)
            end = fText.size();
        const QByteArrayView line(fText.constData() + fPos, end - fPos);
        fPos = end + 1;
        return line;
    }

private:
    // Held by reference, so the text must outlive the cursor; a temporary must not be passed in.
    const QByteArray &fText;
    qsizetype fPos = 0;
    qint64 fLine = 0;
};

} // namespace

bool TGlobeMIFReader::Parse(const QByteArray &mifBytes, const QByteArray &midBytes)
{
    Clear();
    ErrorString.clear();
    if (mifBytes.size() > kMaxMIFFileSize || midBytes.size() > kMaxMIFFileSize) {
        ErrorString = QStringLiteral("larger than %1 MB").arg(kMaxMIFFileSize >> 20);
        return false;
    }
    TLineCursor lines(mifBytes), midLines(midBytes);
    // Tab applies unless the header names another delimiter.
    QChar delimiter = u'\t';
    // The words of the next line that has any: split at blanks over the file's own bytes, one line
    // after the other (a file at its size limit holds millions of them).
    std::vector<QByteArrayView> words;
    // Skips blank lines and returns the one shared vector, which the next call overwrites; an
    // empty result means the text has ended. A caller that needs the words beyond that call must
    // copy them.
    const auto next = [&]() -> const std::vector<QByteArrayView> & {
        words.clear();
        while (!lines.AtEnd() && words.empty()) {
            const QByteArrayView line = lines.NextBytes();
            const auto blank = [](char c) {
                return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
            };
            qsizetype at = 0, end = line.size();
            // the ends as a Latin-1 text is trimmed: also the next-line and no-break characters
            while (at < end && (blank(line[at]) || uchar(line[at]) == 0x85 || uchar(line[at]) == 0xA0))
                ++at;
            while (end > at &&
                   (blank(line[end - 1]) || uchar(line[end - 1]) == 0x85 || uchar(line[end - 1]) == 0xA0))
                --end;
            while (at < end) {
                qsizetype stop = at;
                while (stop < end && !blank(line[stop]))
                    ++stop;
                words.push_back(line.sliced(at, stop - at));
                at = stop;
                while (at < end && blank(line[at]))
                    ++at;
            }
        }
        return words;
    };
    // Clears ok for a missing word as well as for an unreadable one and then returns 0, so callers
    // have to test ok and not the value.
    const auto number = [](const std::vector<QByteArrayView> &words, int k, bool &ok) {
        ok = k < int(words.size());
        const double v = ok ? words[size_t(k)].toDouble(&ok) : 0.0;
        // "nan" and "inf" are numbers to the conversion, not to a map
        ok = ok && std::isfinite(v);
        return ok ? v : 0.0;
    };
    // the header up to "Data"
    bool data = false;
    while (!lines.AtEnd() && !data) {
        const QString l = lines.NextCounted().trimmed();
        if (l.startsWith(QLatin1String("Delimiter"), Qt::CaseInsensitive)) {
            // The character after the first quote counts: Delimiter "," sets the comma.
            const qsizetype q = l.indexOf(QLatin1Char('"'));
            if (q >= 0 && q + 1 < l.size())
                delimiter = l[q + 1];
        }
        data = l.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0;
    }
    if (!data) {
        ErrorString = QStringLiteral("no Data section");
        return false;
    }
    // Each call uses up one MID line, so it must run exactly once per object added; after the last
    // line it gives an empty title.
    const auto title = [&]() { return midColumns(midLines.Next().trimmed(), delimiter).value(0); };
    qint64 points = 0;
    const auto readPoints = [&](qint64 count, TGlobeChain &chain) {
        for (qint64 k = 0; k < count; ++k) {
            const std::vector<QByteArrayView> &w = next();
            bool ok1 = false, ok2 = false;
            const double x = number(w, 0, ok1), y = number(w, 1, ok2);
            // The point is counted only once both numbers are good. The count runs on across
            // chains and objects, and passing the limit here is what later selects the error text.
            if (!ok1 || !ok2 || ++points > kMaxShapePoints)
                return false;
            chain.push_back(fromDegrees(x, y));
        }
        return true;
    };
    const auto is = [](QByteArrayView word, const char *name) {
        return word.compare(QByteArrayView(name), Qt::CaseInsensitive) == 0;
    };
    while (!lines.AtEnd()) {
        // A copy on purpose: readPoints calls next, which refills the shared vector, while the
        // words of this line are still in use. The views themselves stay valid because they point
        // into mifBytes.
        const std::vector<QByteArrayView> w = next();
        if (w.empty())
            break;
        const QByteArrayView kind = w[0];
        auto object = std::make_unique<TGeoDataObject>();
        object->PresenterID = 1;
        bool ok = true, ok2 = true;
        if (is(kind, "point")) {
            const double x = number(w, 1, ok), y = number(w, 2, ok2);
            ok = ok && ok2;
            object->Location = fromDegrees(x, y);
        } else if (is(kind, "line")) {
            const double x1 = number(w, 1, ok), y1 = number(w, 2, ok2);
            bool ok3 = false, ok4 = false;
            const double x2 = number(w, 3, ok3), y2 = number(w, 4, ok4);
            ok = ok && ok2 && ok3 && ok4;
            object->Chains.push_back({fromDegrees(x1, y1), fromDegrees(x2, y2)});
        } else if (is(kind, "pline") || is(kind, "region")) {
            object->Closed = is(kind, "region");
            qint64 parts = 1;
            const bool multiple = w.size() > 1 && is(w[1], "multiple");
            // The final test of ok is needed because number returns 0 on failure, which countOf
            // would accept as a count.
            if (object->Closed || multiple)
                ok = countOf(number(w, multiple ? 2 : 1, ok), 100000, parts) && ok;
            for (qint64 p = 0; ok && p < parts; ++p) {
                qint64 count = 0;
                bool read = false;
                // A plain "pline 3" has its point count on its own line. "region 2" and "pline
                // multiple 2" give the number of parts there, and each part then starts with a
                // line holding its count.
                const double n = !object->Closed && !multiple ? number(w, 1, read) : number(next(), 0, read);
                ok = read && countOf(n, kMaxShapePoints, count);
                TGlobeChain chain;
                ok = ok && readPoints(count, chain);
                // Also added after a failed read; the whole object is discarded below in that
                // case.
                object->Chains.push_back(std::move(chain));
            }
        } else {
            // styles and other clauses belong to the object before
            continue;
        }
        if (!ok) {
            // Only readPoints raises the total, so a total above the limit means that limit was
            // the cause. A single count above it is refused earlier by countOf and reported as a
            // broken object.
            ErrorString = points > kMaxShapePoints
                              ? QStringLiteral("more than %1 points").arg(kMaxShapePoints)
                              : QStringLiteral("broken object near line %1").arg(lines.Number());
            Clear();
            return false;
        }
        // Tested before adding, so a file with exactly the limit is accepted and the next object
        // refuses it.
        if (Count() >= kMaxShapeObjects) {
            ErrorString = QStringLiteral("more than %1 objects").arg(kMaxShapeObjects);
            Clear();
            return false;
        }
        object->Title = title();
        Add(std::move(object));
    }
    return true;
}
