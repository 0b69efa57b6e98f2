/*
 * Reads numbers leniently, giving 0 for text that does not convert, and reads or replaces fields
 * in delimited lines. The field routines share two scanners: fieldPos counts separators outside
 * quotes to find a field, and fieldFrom copies a field from a known start and drops its quotes.
 * CsvPutField relies on the zero or negative result of fieldPos to know how many separators a
 * short line still needs.
 */
#include "core/base/text_fields.h"
#include "core/base/short_strings.h"

#include <QLocale>

namespace {

// The generalised CSV scan: position of field n (1-based), or minus the separators of a shorter line.
int fieldPos(int n, const QString &line, const QString &delims, QChar quote)
{
    // For field 3 of a,"b,c",d the comma between the quotes is passed over and the result is 9.
    // Field 3 of "a,b" gives -1, for its one separator.
    if (line.isEmpty())
        return 0;
    int field = 1;
    int separators = 0;
    int pos = 0; // 0-based
    bool quoted = false;
    while (pos < line.size() && field != n) {
        while (pos < line.size() && line[pos] != quote && !delims.contains(line[pos]))
            ++pos;
        if (pos < line.size()) {
            if (line[pos] == quote)
                quoted = !quoted;
            else if (!quoted) {
                ++field;
                ++separators;
            }
        }
        ++pos;
    }
    if (field == n)
        return qMin(pos, int(line.size())) + 1;
    return -separators;
}

// From a 0-based start to the next delimiter outside quotes; quotes removed.
QString fieldFrom(const QString &text, int start, const QString &delims, QChar quote, int &end)
{
    QString out;
    bool quoted = false;
    int i = start;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // The quote is tested before the delimiters and never copied, so a doubled quote inside a
        // field leaves nothing behind.
        if (c == quote)
            quoted = !quoted;
        else if (!quoted && delims.contains(c))
            break;
        else
            out += c;
    }
    end = i;
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Numbers

qint32 StrToIntLoose(const QString &textIn)
{
    const QString text = CutToShortString(textIn);
    int b = 0;
    int e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    int r = b;
    // Signs are collected anywhere in the run, so "5-3" is taken whole and rejected below instead
    // of being read as 5.
    while (r < e && (text[r] == u'+' || text[r] == u'-' || (text[r] >= u'0' && text[r] <= u'9')))
        ++r;
    const QString run = text.mid(b, r - b);
    // A sign may only lead; the rest must be digits.
    int i = 0;
    bool negative = false;
    if (i < run.size() && (run[i] == u'+' || run[i] == u'-')) {
        negative = run[i] == u'-';
        ++i;
    }
    if (i >= run.size())
        return 0;
    qint64 value = 0;
    for (; i < run.size(); ++i) {
        if (run[i] < u'0' || run[i] > u'9')
            return 0;
        value = value * 10 + (run[i].unicode() - '0');
        // The bound lets the magnitude of -2147483648 through and stops long digit runs before
        // they overflow; the positive 2147483648 is rejected after the sign is applied.
        if (value > 2147483648LL)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return 0;
    return static_cast<qint32>(value);
}

void NormalizeDecimalSeparator(QString &text)
{
    const QString dec = QLocale().decimalPoint();
    if (text.contains(dec))
        return;
    const QString other = dec == QStringLiteral(",") ? QStringLiteral(".") : QStringLiteral(",");
    // Only the first one is replaced: with a decimal comma, "3.5" becomes "3,5".
    const int at = text.indexOf(other);
    if (at >= 0)
        text.replace(at, other.size(), dec);
}

double StrToFloatLoose(const QString &textIn)
{
    QString text = textIn.trimmed();
    if (text.isEmpty())
        return 0.0;
    NormalizeDecimalSeparator(text);
    QLocale locale;
    // Group separators make the conversion fail, so with a decimal point "1,234.5" gives 0, while
    // "1,234" has already become "1.234".
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(text, &ok);
    return ok ? v : 0.0;
}

// ---------------------------------------------------------------------------
// CSV and quoted fields

int CsvFieldPos(int n, const QString &line)
{
    return fieldPos(n, CutToShortString(line), QStringLiteral(","), u'"');
}

QString CsvGetField(int n, const QString &lineIn)
{
    const QString line = CutToShortString(lineIn);
    const int p = CsvFieldPos(n, line);
    if (p <= 0)
        return {};
    // The character before the next field's start is the separator, which is dropped below. For
    // field 1 of "a,b" e goes from 2 to 1; for the last field the result is negative and e becomes
    // the line's length.
    int e = CsvFieldPos(n + 1, line) - 1;
    if (e < 0)
        e = line.size();
    if (e >= 1 && e <= line.size() && line[e - 1] == u',')
        --e;
    // For the empty last field of "a," p is 3 and e is 1, so the length must be held at 0.
    QString field = line.mid(p - 1, qMax(0, e - p + 1));
    field.remove(u'"');
    return field;
}

QString CsvPutField(int n, const QString &value, const QString &lineIn)
{
    QString line = CutToShortString(lineIn);
    int p = CsvFieldPos(n, line);
    if (p <= 0) {
        // -p separators are present and n - 1 are needed: field 3 of "a" first makes "a,,".
        for (int separators = -p; separators < n - 1; ++separators)
            line += u',';
        p = line.size() + 1;
    }
    if (p > line.size())
        return CutToShortString(line + value);
    const QString head = line.left(p - 1);
    const int q = CsvFieldPos(n + 1, line);
    if (q <= 0)
        return CutToShortString(head + value);
    // The separator is written again because head ends before the old value and the rest starts
    // after its comma: "X" as field 2 of "a,b,c" gives "a,X,c".
    return CutToShortString(head + value + u',' + line.mid(q - 1));
}

int FieldStartQuoted(int n, const QString &text, const QString &delims, QChar quote)
{
    return fieldPos(n, CutToShortString(text), delims, quote);
}

QString NthFieldQuoted(int n, const QString &textIn, const QString &delims, QChar quote)
{
    const QString text = CutToShortString(textIn);
    const int p = fieldPos(n, text, delims, quote);
    if (p <= 0)
        return {};
    int end = 0;
    return fieldFrom(text, p - 1, delims, quote, end);
}

// To walk a text, pass endPos + 1 as the next start until endPos is beyond the length. A start
// below 1 is read as 1.
QString NextFieldQuoted(const QString &text, int start, const QString &delims, QChar quote, int &endPos)
{
    int end = 0;
    const QString field = fieldFrom(text, qMax(0, start - 1), delims, quote, end);
    endPos = end + 1;
    return field;
}
