/*
 * Reads ADIF data by trusting each field's stated length, counted either in bytes or in code
 * points. The file is first turned into a list of such units, so one parsing loop serves both ways
 * of counting, and slices are turned back into text only when needed. A wrong length is not
 * repaired: it shows up as damaged values or lost fields.
 */
#include "adif_counting_fixture.h"

#include <QList>

namespace {

// The file as the units a reader counts: bytes, or code points.
QList<uint> UnitsOf(const QByteArray &file, TAdifCount count)
{
    // Code points, not QString's UTF-16 units: a character outside the basic plane counts as one.
    // "ü" is one unit here but two in the byte list.
    if (count == TAdifCount::Characters)
        return QString::fromUtf8(file).toUcs4();
    QList<uint> units;
    units.reserve(file.size());
    for (const char c : file)
        units.append(uchar(c));
    return units;
}

// A length past the end gives just what is left. In byte mode a slice that cuts through a
// character decodes to a replacement character.
QString TextOf(const QList<uint> &units, qsizetype from, qsizetype length, TAdifCount count)
{
    const QList<uint> part = units.mid(from, length);
    if (count == TAdifCount::Characters)
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(part.constData()), part.size());
    QByteArray bytes;
    for (const uint b : part)
        bytes.append(char(b));
    return QString::fromUtf8(bytes);
}

qsizetype IndexOf(const QList<uint> &units, uint c, qsizetype from)
{
    for (qsizetype i = from; i < units.size(); ++i)
        if (units[i] == c)
            return i;
    return -1;
}

} // namespace

std::vector<TAdifRecord> ReadCountingAdif(const QByteArray &file, TAdifCount count)
{
    const QList<uint> units = UnitsOf(file, count);
    std::vector<TAdifRecord> records;
    TAdifRecord current;
    qsizetype at = 0;
    // The header ends at the first <EOH>.
    for (;;) {
        const qsizetype open = IndexOf(units, '<', at);
        // Without an <EOH> there are no records at all.
        if (open < 0)
            return records;
        const qsizetype close = IndexOf(units, '>', open);
        if (close < 0)
            return records;
        at = close + 1;
        if (TextOf(units, open + 1, close - open - 1, count).toUpper() == QLatin1String("EOH"))
            break;
    }
    for (;;) {
        const qsizetype open = IndexOf(units, '<', at);
        if (open < 0)
            break;
        const qsizetype close = IndexOf(units, '>', open);
        if (close < 0)
            break;
        const QStringList head = TextOf(units, open + 1, close - open - 1, count).split(u':');
        if (head.size() == 1 && head[0].trimmed().toUpper() == QLatin1String("EOR")) {
            records.push_back(current);
            // Fields not followed by an <EOR> stay in current and are never returned.
            current.clear();
            at = close + 1;
            continue;
        }
        bool ok = false;
        const qsizetype length = head.size() > 1 ? head[1].toLongLong(&ok) : 0;
        // A tag with no length or one that is not a number is skipped, and the search goes on
        // right behind it.
        if (!ok) {
            at = close + 1;
            continue;
        }
        QString value = TextOf(units, close + 1, length, count);
        if (count == TAdifCount::Characters) {
            while (value.endsWith(u' '))
                value.chop(1);
        }
        current.emplace_back(head[0].trimmed().toUpper(), value);
        // Jumps by the stated length, not by the chopped value. Counting characters,
        // "<NAME:7>Müller<QTH:4>Oslo<EOR>" yields "Müller<"; the next "<" found is that of <EOR>,
        // so QTH is lost.
        at = close + 1 + length;
    }
    return records;
}

// If a tag is repeated, the last value wins. The count tells an absent tag (0) from one with an
// empty value.
QString AdifValueOf(const TAdifRecord &record, const QString &tag, int *count)
{
    QString value;
    int n = 0;
    for (const auto &[name, v] : record) {
        if (name.compare(tag, Qt::CaseInsensitive) == 0) {
            value = v;
            ++n;
        }
    }
    if (count)
        *count = n;
    return value;
}
