#include "platform/jet/text_driver.h"

#include "platform/files/whole_file.h"
#include "platform/profile/profile_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>

namespace tnk::jet {

namespace {

// Code page 850 from 0x80 on.
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

bool isOem(const QString &characterSet)
{
    const QString s = characterSet.trimmed();
    return s.compare(QLatin1String("OEM"), Qt::CaseInsensitive) == 0 || s == QLatin1String("850");
}

QString decodeLine(const QByteArray &bytes, bool oem)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return oem ? decodeCodePage850(bytes) : profile::DecodeWindows1252(bytes);
}

QString fieldText(const QVariant &value, JetType type)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (type) {
    case JetType::DateTime: {
        const QDateTime d = fromJetDate(value.toDouble());
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("yyyy-MM-dd"))
                                       : d.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case JetType::Single:
    case JetType::Double:
    case JetType::Numeric:
    case JetType::Currency:
        return QString::number(value.toDouble(), 'g', 15);
    case JetType::Byte:
    case JetType::SmallInt:
    case JetType::Integer:
    case JetType::Counter:
    case JetType::YesNo:
        return QString::number(value.toLongLong());
    default: {
        QString s = value.toString();
        s.replace(u'"', QStringLiteral("\"\""));
        return u'"' + s + u'"';
    }
    }
}

QString typeWordOf(const ColumnInfo &c)
{
    switch (c.type) {
    case JetType::Text:
        return QStringLiteral("Text");
    case JetType::Memo:
        return QStringLiteral("LongChar");
    case JetType::Byte:
        return QStringLiteral("Byte");
    case JetType::SmallInt:
        return QStringLiteral("Short");
    case JetType::Integer:
    case JetType::Counter:
        return QStringLiteral("Long");
    case JetType::YesNo:
        return QStringLiteral("Bit");
    case JetType::DateTime:
        return QStringLiteral("DateTime");
    case JetType::Currency:
        return QStringLiteral("Currency");
    case JetType::Numeric:
        return QStringLiteral("Decimal");
    case JetType::Single:
        return QStringLiteral("Single");
    default:
        return QStringLiteral("Double");
    }
}

} // namespace

QString textSchemaFile(const QString &dataFile)
{
    return QFileInfo(dataFile).absoluteDir().filePath(QStringLiteral("Schema.ini"));
}

QString textSectionName(const QString &dataFile)
{
    return QFileInfo(dataFile).fileName();
}

std::optional<TextFormat> readTextFormat(const QString &dataFile)
{
    profile::ProfileFile ini(textSchemaFile(dataFile));
    const QFileInfo info(dataFile);
    QString section = info.fileName();
    if (!ini.SectionExists(section) && info.suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0)
        section = info.completeBaseName() + QStringLiteral(".TXT");
    if (!ini.SectionExists(section))
        return std::nullopt;
    return parseTextFormat(ini.Entries(section));
}

QChar delimiterOfFormat(const QString &formatValue)
{
    const QString v = formatValue.trimmed();
    if (v.compare(QLatin1String("TabDelimited"), Qt::CaseInsensitive) == 0)
        return u'\t';
    if (v.startsWith(QLatin1String("Delimited("), Qt::CaseInsensitive) && v.endsWith(u')') && v.size() > 11) {
        const QString inside = v.mid(10, v.size() - 11);
        if (inside.compare(QLatin1String("Tab"), Qt::CaseInsensitive) == 0)
            return u'\t';
        return inside.at(0);
    }
    return u',';
}

QString formatValueOf(QChar delimiter)
{
    if (delimiter == u'\t')
        return QStringLiteral("TabDelimited");
    if (delimiter == u',')
        return QStringLiteral("CSVDelimited");
    return QStringLiteral("Delimited(") + delimiter + u')';
}

TextFormat parseTextFormat(const QList<QPair<QString, QString>> &entries)
{
    TextFormat format;
    std::vector<std::pair<int, TextColumn>> numbered;
    for (const auto &[key, value] : entries) {
        if (key.compare(QLatin1String("ColNameHeader"), Qt::CaseInsensitive) == 0) {
            format.colNameHeader = value.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        } else if (key.compare(QLatin1String("CharacterSet"), Qt::CaseInsensitive) == 0) {
            format.characterSet = value.trimmed();
        } else if (key.compare(QLatin1String("Format"), Qt::CaseInsensitive) == 0) {
            format.delimiter = delimiterOfFormat(value);
        } else if (key.startsWith(QLatin1String("Col"), Qt::CaseInsensitive)) {
            bool ok = false;
            const int n = key.mid(3).toInt(&ok);
            if (!ok || n < 1)
                continue;
            const QStringList words = value.split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            TextColumn column;
            column.name = words.value(0);
            column.type = words.value(1);
            for (int i = 2; i + 1 < words.size(); ++i)
                if (words[i].compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0)
                    column.width = words[i + 1].toInt();
            numbered.emplace_back(n, column);
        }
    }
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[n, column] : numbered)
        format.columns.push_back(std::move(column));
    return format;
}

QList<QPair<QString, QString>> textFormatEntries(const TextFormat &format)
{
    QList<QPair<QString, QString>> entries;
    entries.append({QStringLiteral("ColNameHeader"),
                    format.colNameHeader ? QStringLiteral("True") : QStringLiteral("False")});
    entries.append({QStringLiteral("CharacterSet"), format.characterSet});
    entries.append({QStringLiteral("Format"), formatValueOf(format.delimiter)});
    int n = 0;
    for (const TextColumn &c : format.columns) {
        QString value = c.name + u' ' + c.type;
        if (c.width > 0)
            value += QStringLiteral(" Width ") + QString::number(c.width);
        entries.append({QStringLiteral("Col") + QString::number(++n), value});
    }
    return entries;
}

void writeTextFormat(const QString &dataFile, const TextFormat &format)
{
    profile::ProfileFile ini(textSchemaFile(dataFile));
    const QString section = textSectionName(dataFile);
    try {
        ini.EraseSection(section);
        ini.WriteEntries(section, textFormatEntries(format));
    } catch (const profile::WriteError &e) {
        throw DbError(QString::fromUtf8(e.what()));
    }
}

QString decodeCodePage850(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.append(b < 0x80 ? QChar(b) : QChar(kCp850High[b - 0x80]));
    }
    return out;
}

namespace {

// The Windows-1252 byte of a character; -1 when it has none. Exports encode every character of a file.
int windows1252Byte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    static const QHash<char16_t, char> high = [] {
        QHash<char16_t, char> map;
        QByteArray all;
        for (int b = 0x80; b < 0xA0; ++b)
            all.append(char(b));
        const QString decoded = profile::DecodeWindows1252(all);
        for (int i = 0; i < decoded.size(); ++i)
            map.insert(decoded.at(i).unicode(), char(0x80 + i));
        return map;
    }();
    const auto it = high.constFind(u);
    return it == high.constEnd() ? -1 : int(static_cast<unsigned char>(*it));
}

} // namespace

bool fitsWindows1252(const QString &text)
{
    for (const QChar ch : text)
        if (windows1252Byte(ch.unicode()) < 0)
            return false;
    return true;
}

QByteArray encodeWindows1252(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *to = out.data();
    for (const QChar ch : text) {
        const int b = windows1252Byte(ch.unicode());
        *to++ = b < 0 ? '?' : char(b);
    }
    return out;
}

QString decodeTextBytes(const QByteArray &bytes, const QString &characterSet)
{
    QStringDecoder whole(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = whole.decode(bytes);
    if (!whole.hasError())
        return text;
    const bool oem = isOem(characterSet);
    text.clear();
    text.reserve(bytes.size());
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        text += decodeLine(bytes.mid(start, end - start), oem);
        if (end < bytes.size())
            text += u'\n';
        start = end + 1;
    }
    return text;
}

QStringList readTextLines(const QString &fileName, const QString &characterSet)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    QString text = decodeTextBytes(file.readAll(), characterSet);
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList splitTextLine(const QString &line, QChar delimiter)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            if (quoted && i + 1 < n && line.at(i + 1) == u'"') {
                field.append(u'"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == delimiter && !quoted) {
            fields.append(field.trimmed());
            field.clear();
        } else {
            field.append(c);
        }
    }
    fields.append(field.trimmed());
    return fields;
}

int importTextFile(Connection &connection, const QString &table, const QString &dataFile)
{
    const std::vector<ColumnInfo> columns = connection.columns(table);
    if (columns.empty())
        throw DbError(QStringLiteral("The table '%1' does not exist.").arg(table));
    const std::optional<TextFormat> format = readTextFormat(dataFile);
    const TextFormat used = format.value_or(TextFormat{});
    if (!QFileInfo::exists(dataFile))
        throw DbError(QStringLiteral("The file '%1' does not exist.").arg(dataFile));
    const QStringList lines = readTextLines(dataFile, used.characterSet);

    QStringList marks;
    for (size_t i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    const QString sql = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quotedName(table), marks.join(u','));
    int inserted = 0;
    for (qsizetype i = used.colNameHeader ? 1 : 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = splitTextLine(line, used.delimiter);
        QVariantList values;
        values.reserve(qsizetype(columns.size()));
        for (size_t c = 0; c < columns.size(); ++c) {
            const QString f = fields.value(qsizetype(c));
            values.append(f.isEmpty() ? QVariant() : QVariant(f));
        }
        try {
            connection.execute(sql, Params::positional(values));
        } catch (const DbError &e) {
            throw DbError(QStringLiteral("%1 (line %2 of %3)").arg(e.message()).arg(i + 1).arg(dataFile),
                          e.sql(), e.code());
        }
        ++inserted;
    }
    return inserted;
}

int exportTextFile(Connection &connection, const QString &table, const QString &dataFile)
{
    const std::vector<ColumnInfo> columns = connection.columns(table);
    if (columns.empty())
        throw DbError(QStringLiteral("The table '%1' does not exist.").arg(table));
    QString text;
    int rows = 0;
    {
        Query query = connection.query(QStringLiteral("SELECT * FROM ") + quotedName(table));
        while (query.next()) {
            QStringList fields;
            for (int c = 0; c < query.columnCount(); ++c) {
                const JetType type = size_t(c) < columns.size() ? columns[size_t(c)].type : JetType::Text;
                fields.append(fieldText(query.value(c), type));
            }
            text += fields.join(u';');
            text += QStringLiteral("\r\n");
            ++rows;
        }
    }
    TextFormat format;
    format.delimiter = u';';
    const bool latin = fitsWindows1252(text);
    format.characterSet = latin ? QStringLiteral("1252") : QStringLiteral("65001");
    for (const ColumnInfo &c : columns)
        format.columns.push_back({c.name, typeWordOf(c), c.type == JetType::Text ? c.maxLength : 0});

    QString error;
    if (!tnk::files::WriteFileWhole(dataFile, latin ? encodeWindows1252(text) : text.toUtf8(), &error))
        throw DbError(QStringLiteral("Cannot write %1: %2").arg(dataFile, error));
    writeTextFormat(dataFile, format);
    return rows;
}

} // namespace tnk::jet
