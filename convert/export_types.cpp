#include "convert/export_types.h"

#include "core/base/translate.h"

#include <QRegularExpression>

#include <cmath>

namespace {

struct TypeRow {
    const char *name;
    const char *extension;
};

const TypeRow kTypes[ExportTypeCount] = {
    {"HTML", "htm"},
    {"Microsoft Word", "doc"},
    {"Microsoft Excel", "xls"},
    {"Text", "txt"},
    {"Rich Text", "rtf"},
    {"Comma-Delimited Text (CSV)", "csv"},
    {"Tab-Delimited Text", "txt"},
    {"Data Interchange Format (DIF)", "dif"},
    {"Amateur Data Interchange Format (ADIF)", "adi"},
    {"SYLK Format", "slk"},
    {"Clipboard", ""},
    {"DOS Version of TARNWICK", "DAT"},
};

const TypeRow &row(TExportType type)
{
    const int i = int(type);
    return kTypes[i >= 0 && i < ExportTypeCount ? i : int(TExportType::xText)];
}

} // namespace

QString ExportTypeName(TExportType type)
{
    return QString::fromLatin1(row(type).name);
}

QString ExportTypeDisplayName(TExportType type)
{
    return TranslateText(ExportTypeName(type));
}

QString ExportTypeExtension(TExportType type)
{
    return QString::fromLatin1(row(type).extension);
}

TExportType ExportTypeOfName(const QString &displayName)
{
    for (int i = 0; i < ExportTypeCount; ++i)
        if (ExportTypeDisplayName(TExportType(i)) == displayName)
            return TExportType(i);
    return TExportType::xText;
}

QString CleanText(const QString &text)
{
    // Most texts hold none: they are kept as they are, without a copy.
    const QChar *at = text.constData();
    const QChar *end = at + text.size();
    while (at != end && at->unicode() >= 32)
        ++at;
    if (at == end)
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 32)
            out += c;
    return out;
}

QStringList DropTrailingBlankLines(QStringList lines)
{
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

QString ExportDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return format;
}

QString ExportTimeFormat(const QLocale &locale, bool seconds)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (seconds && !format.contains(u's')) {
        const qsizetype minutes = format.indexOf(QLatin1String("mm"));
        if (minutes >= 0)
            format.insert(minutes + 2, QStringLiteral(":ss"));
    }
    return format;
}

QString FormatNumberPattern(const QString &pattern, const std::vector<double> &values, const QLocale &locale)
{
    static const QRegularExpression conversion(QStringLiteral("%(%|(-?)(\\d*)(?:\\.(\\d+))?([dufngem]))"));
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString out;
    qsizetype last = 0;
    size_t next = 0;
    for (auto it = conversion.globalMatch(pattern); it.hasNext();) {
        const auto m = it.next();
        out += pattern.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        if (m.captured(1) == QLatin1String("%")) {
            out += u'%';
            continue;
        }
        if (next >= values.size()) {
            out += m.captured(0);
            continue;
        }
        const double value = values[next++];
        const bool hasPrecision = !m.captured(4).isEmpty();
        const int precision = hasPrecision ? m.captured(4).toInt() : 2;
        QString number;
        switch (m.captured(5).front().unicode()) {
        case 'd':
        case 'u':
            number = QString::number(qint64(std::llround(value)));
            break;
        case 'n':
            number = locale.toString(value, 'f', precision);
            break;
        case 'm':
            number = locale.toCurrencyString(value);
            break;
        case 'e':
            number = plain.toString(value, 'e', hasPrecision ? precision : 15);
            break;
        case 'g':
            number = plain.toString(value, 'g', hasPrecision ? precision : 15);
            break;
        default:
            number = plain.toString(value, 'f', precision);
            break;
        }
        const int width = m.captured(3).toInt();
        out += m.captured(2).isEmpty() ? number.rightJustified(width) : number.leftJustified(width);
    }
    return out + pattern.mid(last);
}

bool IsBlankLines(const QStringList &lines)
{
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            return false;
    return true;
}

QString BlockText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return text;
}
