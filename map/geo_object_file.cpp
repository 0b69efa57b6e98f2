/*
 * Turns geo objects into "key=value" text lines with a list of points, and such lines back into
 * objects. Angles are whole globe units, written and read either as decimal degrees or through
 * patterns of percent letters that FormatAngle and ParseAngle share. Export runs from
 * GeoObjectLines through PointLine to the file. Import takes three steps: ReadGeoObjectFile yields
 * lines, ParseGeoObjectLines sorts them without decoding the points, and ApplyGeoObjectText
 * decodes the points and changes the object. The caller passes the point format to that last step,
 * which does not consult the parsed Decimal flag.
 */
#include "map/geo_object_file.h"

#include "platform/profile/profile_file.h"
#include "stats/cross_table_sql.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <cstdlib>
#include <stdexcept>

namespace {

// Throws the one exception type that ParsePointLine catches to turn a bad angle into a false
// result.
[[noreturn]] void formatError()
{
    throw std::runtime_error("StrToLL: format error");
}

// What a field letter is worth in globe units.
qint64 fieldUnits(QChar letter)
{
    // 0 marks a letter that is no number field, and both angle functions rely on that. The values
    // for I, S and T appear again as divisors in FormatAngle and must change together with them.
    switch (letter.toUpper().unicode()) {
    case 'D':
        return GU_DEGREE;
    case 'M':
        return GU_MINUTE;
    case 'I':
        return 90;
    case 'S':
        return 1500;
    case 'T':
        return 250;
    case 'H':
        return 15;
    case 'U':
        return 1;
    default:
        return 0;
    }
}

// asprintf writes a point whatever the locale, so the point is exchanged afterwards: 8.5 becomes
// "8.500", or "8,500" where the locale uses a comma.
QString decimalText(double degrees)
{
    QString text = QString::asprintf("%4.3f", degrees);
    const QString point = QLocale().decimalPoint();
    if (point != QStringLiteral("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

// Tries the user's locale first and then plain notation with a point, for text the locale refuses.
// `value` means something only when the result is true.
bool readDecimal(QString text, double &value)
{
    text = text.trimmed();
    bool ok = false;
    value = QLocale().toDouble(text, &ok);
    if (!ok)
        value = text.toDouble(&ok);
    return ok;
}

} // namespace

// Splits the magnitude into fields and shows the sign separately, as a hemisphere letter if the
// pattern has one, otherwise as a minus. Fields are cut off, not rounded. An unknown letter after
// a percent sign is copied without the percent sign.
QString FormatAngle(const QString &pattern, qint64 globeUnits)
{
    const bool negative = globeUnits < 0;
    const qint64 a = std::llabs(globeUnits);
    const bool signLetter = pattern.contains(QStringLiteral("%E"), Qt::CaseInsensitive) ||
                            pattern.contains(QStringLiteral("%N"), Qt::CaseInsensitive);
    // the left-over units are what the finest field of the pattern does not show
    qint64 finest = GU_DEGREE;
    // %U itself is passed over here, as its worth of 1 would make every remainder 0. With %S as
    // the finest field, 3123 units give 2 for %S and leave 3123 % 1500 = 123 for %U.
    for (int i = 0; i + 1 < pattern.size(); ++i)
        if (pattern[i] == QLatin1Char('%') && pattern[i + 1].toUpper() != QLatin1Char('U')) {
            const qint64 f = fieldUnits(pattern[i + 1]);
            if (f > 0)
                finest = std::min(finest, f);
        }
    QString out;
    bool signWritten = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != QLatin1Char('%') || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        const QChar f = pattern[++i].toUpper();
        // The minus goes before the first number field and only once. It cannot come from the
        // number, since an angle of less than one degree shows 0 there and would lose its sign.
        if (negative && !signLetter && !signWritten && fieldUnits(f) > 0) {
            out += QLatin1Char('-');
            signWritten = true;
        }
        switch (f.unicode()) {
        case 'D':
            out += QString::number(a / GU_DEGREE);
            break;
        case 'M':
            out += QStringLiteral("%1").arg((a % GU_DEGREE) / GU_MINUTE, 2, 10, QLatin1Char('0'));
            break;
        case 'S':
            out += QStringLiteral("%1").arg((a % GU_MINUTE) / 1500, 2, 10, QLatin1Char('0'));
            break;
        case 'I':
            // Counts from the full minute, just as %S does, so a pattern should hold one or the
            // other: ParseAngle adds up all fields and would count that part twice.
            out += QStringLiteral("%1").arg((a % GU_MINUTE) / 90, 3, 10, QLatin1Char('0'));
            break;
        case 'T':
            // Counts within the 1500 units of one %S step: 3800 % 1500 = 800, and 800 / 250 gives
            // "03".
            out += QStringLiteral("%1").arg((a % 1500) / 250, 2, 10, QLatin1Char('0'));
            break;
        case 'U':
            out += QStringLiteral("%1").arg(a % finest, 2, 10, QLatin1Char('0'));
            break;
        case 'E':
            out += negative ? QLatin1Char('W') : QLatin1Char('E');
            break;
        case 'N':
            out += negative ? QLatin1Char('S') : QLatin1Char('N');
            break;
        default:
            out += pattern[i];
        }
    }
    return out;
}

// Walks pattern and text side by side and sums digits times field worth. Digits are taken
// greedily, so two number fields need some other character between them. Text left over after the
// pattern is ignored.
qint64 ParseAngle(const QString &pattern, const QString &text)
{
    qint64 total = 0;
    bool negative = false;
    int pos = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != QLatin1Char('%') || i + 1 >= pattern.size()) {
            // Text that ends early or differs from the pattern's plain characters stops the walk
            // without an error, and the sum so far counts: "12" alone is 12 degrees. Only a number
            // field without digits, or an unknown letter, throws.
            if (pos >= text.size() || text[pos] != c)
                break;
            ++pos;
            continue;
        }
        const QChar f = pattern[++i].toUpper();
        if (f == QLatin1Char('E') || f == QLatin1Char('N')) {
            // Any character other than the expected letter makes the angle negative, so with %E
            // both "W" and "w" do. If the text has already ended, the sign stays as it was.
            if (pos < text.size())
                negative = text[pos++].toUpper() != f;
            continue;
        }
        const qint64 units = fieldUnits(f);
        if (units == 0)
            formatError();
        // The minus holds for the whole angle, not for this field alone: -8 degrees 30 minutes is
        // -(8 degrees + 30 minutes).
        if (pos < text.size() && text[pos] == QLatin1Char('-')) {
            negative = true;
            ++pos;
        }
        const int start = pos;
        while (pos < text.size() && text[pos].isDigit())
            ++pos;
        if (pos == start)
            formatError();
        total += text.mid(start, pos - start).toLongLong() * units;
    }
    return negative ? -total : total;
}

// Longitude comes first. The separator is a semicolon because a decimal number may contain the
// locale's comma.
QString PointLine(const TGlobePoint &point, bool decimal)
{
    const QString lon = decimal ? decimalText(GUToDeg(point.Lon)) : FormatAngle(LongitudePattern, point.Lon);
    const QString lat = decimal ? decimalText(GUToDeg(point.Lat)) : FormatAngle(LatitudePattern, point.Lat);
    return QStringLiteral("  ") + lon + QStringLiteral(";  ") + lat;
}

// `strict` matters only for the pattern form, where it lets the exception through; unreadable
// decimals always give false. On failure Lon may already be overwritten, so callers here parse
// into a local point.
bool ParsePointLine(const QString &line, bool decimal, TGlobePoint &point, bool strict)
{
    const QStringList words = line.split(QLatin1Char(';'));
    // value() yields an empty string for a missing part, so a line without a semicolon needs no
    // check of its own.
    const QString lonText = words.value(0).trimmed();
    const QString latText = words.value(1).trimmed();
    if (decimal) {
        double lon = 0, lat = 0;
        if (!readDecimal(lonText, lon) || !readDecimal(latText, lat))
            return false;
        point = PointFromDegrees(lon, lat);
        return true;
    }
    try {
        point.Lon = qint32(ParseAngle(LongitudePattern, lonText));
        point.Lat = qint32(ParseAngle(LatitudePattern, latText));
        point.Height = 0;
        return true;
    } catch (const std::runtime_error &) {
        if (strict)
            throw;
        return false;
    }
}

// The keys must match those ParseGeoObjectLines searches for. Without the Decimal line a reader
// takes the points to be in pattern form.
QStringList GeoObjectLines(const TGeoDataObject &object, bool decimal, bool withDecimalLine)
{
    const auto yesNo = [](bool b) { return b ? QStringLiteral("Y") : QStringLiteral("N"); };
    QStringList lines{QStringLiteral("Title=") + object.Title,
                      QStringLiteral("Presenter=") + QString::number(object.PresenterID),
                      QStringLiteral("Hidden=") + yesNo(object.Hidden),
                      QStringLiteral("Closed=") + yesNo(object.Closed)};
    if (withDecimalLine)
        lines << (decimal ? QStringLiteral("Decimal=Y") : QStringLiteral("Decimal=N"));
    lines << QStringLiteral("Points:");
    // An object without chains writes its centre as a single point, which ApplyGeoObjectText reads
    // back as a location. Otherwise the first chain alone is written.
    if (!object.HasChains())
        lines << PointLine(object.Centre(), decimal);
    else
        for (const TGlobePoint &p : object.Chains.front())
            lines << PointLine(p, decimal);
    lines << QStringLiteral("End of Points");
    return lines;
}

bool ExportGeoObject(const TGeoDataObject &object, bool decimal, const QString &fileName,
                     const QString &folder, bool withDecimalLine, QString *error)
{
    QString name = fileName.isEmpty() ? QStringLiteral("mygeoobject.txt") : fileName;
    // An absolute file name ignores the folder.
    if (QDir::isRelativePath(name) && !folder.isEmpty())
        name = QDir(folder).filePath(name);
    // the same text file rule as cross-table definitions: a Windows reader of the file sees the same title
    return WriteCrossTableFile(name, GeoObjectLines(object, decimal, withDecimalLine), error);
}

// A refusal returns an empty list and fills `error`. An empty file also gives an empty list but
// leaves `error` untouched, so that is how to tell them apart.
QStringList ReadGeoObjectFile(const QString &fileName, QString *error)
{
    const auto refuse = [&](const QString &why) {
        if (error)
            *error = why;
        return QStringList();
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    if (file.size() > kMaxGeoObjectFileSize)
        return refuse(QStringLiteral("%1: larger than %2 MB, not a geo-object file")
                          .arg(fileName)
                          .arg(kMaxGeoObjectFileSize >> 20));
    const QByteArray bytes = file.readAll();
    // Catches binary files, and UTF-16 text too, where plain Latin letters carry a zero byte.
    if (bytes.contains('\0'))
        return refuse(QStringLiteral("%1: not a text file").arg(fileName));
    // UTF-8 is tried first because text in Windows-1252 with accented letters rarely passes as
    // valid UTF-8, while the reverse mistake would go unnoticed.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = tnk::profile::DecodeWindows1252(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The newline that ends the last line leaves one empty string after the split; further blank
    // lines at the end are kept.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

TGeoObjectText ParseGeoObjectLines(const QStringList &lines)
{
    // Finds the first line that contains the key anywhere, in any case, so the order of the lines
    // does not matter.
    const auto find = [&](const QString &key) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(key, Qt::CaseInsensitive))
                return i;
        return -1;
    };
    const auto after = [&](int index) {
        const QString &line = lines[index];
        // Cuts at the first equals sign only: "Title=a=b" gives "a=b".
        return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    };
    const auto flag = [&](const QString &key) {
        const int i = find(key);
        return i >= 0 && after(i).startsWith(QLatin1Char('Y'), Qt::CaseInsensitive);
    };
    TGeoObjectText t;
    if (const int i = find(QStringLiteral("Title=")); i >= 0)
        t.Title = after(i).left(255);
    if (const int i = find(QStringLiteral("Presenter=")); i >= 0) {
        // leading sign and digits; nothing readable gives 0
        const QString v = after(i);
        int end = 0;
        if (end < v.size() && (v[end] == QLatin1Char('-') || v[end] == QLatin1Char('+')))
            ++end;
        while (end < v.size() && v[end].isDigit())
            ++end;
        // toInt rejects a text with anything after the number, hence the cut: "7 red" gives 7.
        t.Presenter = v.left(end).toInt();
    }
    t.Hidden = flag(QStringLiteral("Hidden="));
    t.Closed = flag(QStringLiteral("Closed="));
    t.Decimal = flag(QStringLiteral("Decimal="));
    const int begin = find(QStringLiteral("Points:"));
    int end = find(QStringLiteral("End of Points"));
    if (begin >= 0) {
        // A missing end mark (-1), or one ahead of the start, takes all remaining lines as points.
        if (end < begin)
            end = int(lines.size());
        for (int i = begin + 1; i < end; ++i)
            t.PointLines << lines[i];
    }
    return t;
}

// The four header fields are set before any point is looked at, so they are changed even if the
// points are then refused or the strict parse throws.
void ApplyGeoObjectText(TGeoDataObject &object, const TGeoObjectText &text, bool decimal, bool skipEmptyWords)
{
    object.Title = text.Title;
    object.PresenterID = text.Presenter;
    object.Hidden = text.Hidden;
    object.Closed = text.Closed;
    const auto usable = [&](const QString &line) {
        if (!skipEmptyWords)
            return true;
        const QStringList w = line.split(QLatin1Char(';'));
        return w.size() >= 2 && !w[0].trimmed().isEmpty() && !w[1].trimmed().isEmpty();
    };
    // The number of raw lines, usable or not, decides the shape: one line is a location, two or
    // more make a chain.
    if (text.PointLines.size() < 2) {
        // a file without point lines leaves the position as it is
        if (text.PointLines.isEmpty() || !usable(text.PointLines.front()))
            return;
        TGlobePoint p;
        if (!ParsePointLine(text.PointLines.front(), decimal, p, true))
            return;
        // The chains have to go, since GeoObjectLines prefers them to the location when the object
        // is written again.
        object.Chains.clear();
        object.Location = p;
        return;
    }
    // Replaces all former chains by a single one and leaves Location alone; lines that cannot be
    // used are left out.
    object.Chains.assign(1, TGlobeChain{});
    for (const QString &line : text.PointLines) {
        TGlobePoint p;
        if (usable(line) && ParsePointLine(line, decimal, p))
            object.Chains.front().push_back(p);
    }
}

// Compares whole names, ignoring case, so "dxcc" matches but "DXCC 2" does not.
bool IsProgramLayer(const QString &layerName)
{
    static const QStringList own{QStringLiteral("GridSquare"),
                                 QStringLiteral("DXCC"),
                                 QStringLiteral("Statistic"),
                                 QStringLiteral("Signal Path"),
                                 QStringLiteral("QSO Partner QTH"),
                                 QStringLiteral("worked QSOs"),
                                 QStringLiteral("Announced DX Stations")};
    return own.contains(layerName, Qt::CaseInsensitive);
}
