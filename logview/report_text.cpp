/*
 * Turns report text into printable lines in two stages. ParseText splits the lines into tokens
 * once, and ExpandText walks those tokens for the current record, asking ShapeOf how a field
 * prints and FunctionValueText what a function yields. The stages share m_columns: parsing marks
 * which totals a column needs, accumulation fills them per group level, and expansion reads them
 * back. PrepareTotals clears those marks, so it has to run before the texts are parsed, and
 * AllocateTotals has to run after them. Errors found while parsing travel as tokens and become
 * visible only as printed text.
 */
#include "logview/report_text.h"

#include "core/base/program_values.h"
#include "logview/object_text.h"
#include "logview/rtf_text.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextLayout>

#include <cmath>

namespace tnk::logview {

namespace {

// One callable name. Code holds the value of the matching TTextTokenKind, so the parser can cast
// it straight to a token kind; a change to that enum has to be repeated in the table.
struct FunctionName {
    const char *Name;
    int Code;
    // True where the name must be followed by a parenthesised column reference. PERCENT is parsed
    // this way too, although IsAggregate leaves it out.
    bool Aggregate;
};

// The order decides which name wins where one could start another.
constexpr FunctionName kFunctions[] = {
    {"ISDATA", 3, false},    {"DATE", 5, false},  {"TIME", 6, false},    {"PAGENO", 7, false},
    {"PAGECOUNT", 8, false}, {"SUM", 9, true},    {"MIN", 11, true},     {"MAX", 12, true},
    {"AVG", 13, true},       {"COUNT", 10, true}, {"PERCENT", 14, true},
};

// Matches by prefix and ignores case, with no check for a word end: in "@Dates" the name DATE
// matches and the "s" stays literal text. Near the end of the line mid() returns a shorter string,
// which simply does not match.
const FunctionName *FunctionAt(const QString &line, int at)
{
    for (const FunctionName &f : kFunctions) {
        const QLatin1String name(f.Name);
        if (line.mid(at, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

// Relies on the sum, count, min, max and average kinds being consecutive, 9 to 13. PERCENT, 14,
// falls outside, so it collects nothing and prints nothing.
bool IsAggregate(int kind)
{
    return kind >= ttSum && kind <= ttAvg;
}

// Chooses which members of TTotalRecord a column uses. Types that end up as None, such as YesNo,
// Memo and Binary, are skipped by AccumulateTotals.
TTotalKind KindOfType(jet::JetType type)
{
    switch (type) {
    case jet::JetType::Text:
        return TTotalKind::Text;
    case jet::JetType::Byte:
    case jet::JetType::SmallInt:
    case jet::JetType::Integer:
        return TTotalKind::Integer;
    case jet::JetType::Single:
    case jet::JetType::Double:
    case jet::JetType::Numeric:
    case jet::JetType::Currency:
        return TTotalKind::Float;
    case jet::JetType::DateTime:
        return TTotalKind::Date;
    default:
        return TTotalKind::None;
    }
}

// Data types of picture fields, and of blobs that hold text.
bool IsPictureDataType(const QString &type)
{
    for (const char *t : {"ftGraphic", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary"})
        if (type.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsTextBlobDataType(const QString &type)
{
    for (const char *t : {"ftMemo", "ftFmtMemo", "ftBlob", "ftWideMemo"})
        if (type.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The text a blob stores: UTF-8 where its bytes are valid UTF-8, else the Windows code page.
QString StoredBytesText(const QByteArray &bytes)
{
    // hasError() reports on the decoding already done, so the result has to be turned into a
    // QString before it is asked.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? DecodeAnsi(bytes) : text;
}

// The configured character is a single byte in the Windows code page, hence the mask and the
// decoding. If nothing comes out, a plain zero is used, which makes the replacement in FieldText
// harmless.
QChar SlashedZero(const TProgramValues &values)
{
    const QString c = DecodeAnsi(QByteArray(1, char(values.SlashedZeroChar & 0xFF)));
    return c.isEmpty() ? QChar(u'0') : c.front();
}

} // namespace

// The numbers are those ParseText passes to its error lambda. Only number 2 uses the reference; an
// unknown number leaves just the "#Error: " prefix.
QString TextErrorMessage(int number, const QString &reference)
{
    const QString bracket = QStringLiteral("field bracket");
    const QString parenthesis = QStringLiteral("parenthesis");
    const QString tilde = QStringLiteral("@IsData delimitor ( ~ )");
    QString text;
    switch (number) {
    case 1:
        text = QStringLiteral("Invalid function name");
        break;
    case 2:
        text = reference + QStringLiteral(" is an invalid field name");
        break;
    case 3:
        text = QStringLiteral("Opening ") + bracket + QStringLiteral(" is missing");
        break;
    case 4:
        text = QStringLiteral("Closing ") + bracket + QStringLiteral(" is missing");
        break;
    case 5:
        text = QStringLiteral("Opening ") + parenthesis + QStringLiteral(" is missing");
        break;
    case 6:
        text = QStringLiteral("Closing ") + parenthesis + QStringLiteral(" is missing");
        break;
    case 7:
        text = QStringLiteral("Opening ") + tilde + QStringLiteral(" is missing");
        break;
    case 8:
        text = QStringLiteral("Closing ") + tilde + QStringLiteral(" is missing");
        break;
    case 9:
        text = QStringLiteral("An @IsData function cannot be used within an @IsData function");
        break;
    default:
        break;
    }
    return QStringLiteral("#Error: ") + text;
}

// ---- formats ---------------------------------------------------------------------------------------

QString FormatFloatText(const QString &format, double value)
{
    // Only the part before the first semicolon is used, so negative and zero values go through the
    // same pattern as positive ones.
    const QString f = format.section(u';', 0, 0);
    const int first = int(f.indexOf(QRegularExpression(QStringLiteral("[0#,.]"))));
    // A format without any placeholder cannot shape a number, so the value falls back to 15
    // significant digits, as with no format at all.
    if (f.isEmpty() || first < 0)
        return QLocale::c().toString(value, 'g', 15);
    const int last = int(f.lastIndexOf(QRegularExpression(QStringLiteral("[0#]"))));
    // Whatever surrounds the placeholders is kept as it stands. "0.0 km" gives the body "0.0" and
    // the suffix " km", so 12.34 prints as "12.3 km".
    const QString prefix = f.left(first);
    const QString suffix = last >= 0 ? f.mid(last + 1) : QString();
    const QString body = f.mid(first, (last >= 0 ? last + 1 : f.size()) - first);
    const int point = int(body.indexOf(u'.'));
    const QString whole = point < 0 ? body : body.left(point);
    const QString fraction = point < 0 ? QString() : body.mid(point + 1);
    const int decimals = int(fraction.count(u'0') + fraction.count(u'#'));
    const int required = int(fraction.count(u'0'));
    // Rounding to all the decimal places comes first, and the sign is left off so that padding and
    // grouping see digits only.
    QString text = QString::number(std::fabs(value), 'f', decimals);
    // Places marked "#" are optional and lose their trailing zeros, those marked "0" stay. With
    // "0.0##" there are 3 decimals and 1 required: 1.25 becomes "1.250" and then "1.25", while 2
    // becomes "2.000" and then "2.0".
    if (decimals > required) {
        while (text.endsWith(u'0') && text.size() - text.indexOf(u'.') - 1 > required)
            text.chop(1);
        // With no required decimals the loop can strip every digit after the point, which would
        // leave the point dangling.
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    QString intPart = text.section(u'.', 0, 0);
    const QString fracPart = text.contains(u'.') ? text.section(u'.', 1) : QString();
    const int minInt = int(whole.count(u'0'));
    // A whole part without a "0" drops a lone zero: "#.00" prints 0.5 as ".50", and "#" prints 0
    // as nothing.
    if (intPart == QLatin1String("0") && minInt == 0)
        intPart.clear();
    while (intPart.size() < minInt)
        intPart.prepend(u'0');
    // A comma anywhere in the whole part turns grouping on. Separators go in from the right so
    // that earlier positions stay valid: 1234567 gets one at 4, then one at 1, giving "1,234,567"
    // in a locale that groups with commas.
    if (whole.contains(u',')) {
        const QChar sep = QLocale().groupSeparator().front();
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, sep);
    }
    QString number = intPart;
    if (!fracPart.isEmpty())
        number += QLocale().decimalPoint() + fracPart;
    // The minus returns only if a nonzero digit survived the rounding, so -0.001 under "0.00"
    // prints "0.00" and not "-0.00".
    if (value < 0 && (number.contains(QRegularExpression(QStringLiteral("[1-9]")))))
        number.prepend(u'-');
    return prefix + number + suffix;
}

// Walks the format in runs of one letter, ignoring case, and writes the Qt equivalent of each run.
// The main trap is "m", which means month or minute depending on what came before it.
QString DelphiDateFormatToQt(const QString &format)
{
    QString out;
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            // A quoted literal without its closing quote runs to the end of the format. Quotes
            // inside the text are doubled, which is how Qt escapes them.
            const int end = int(format.indexOf(c, i + 1));
            const QString literal = format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            out += u'\'' + QString(literal).replace(u'\'', QStringLiteral("''")) + u'\'';
            i = end < 0 ? int(format.size()) : end + 1;
            continue;
        }
        int run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c.toLower())
            ++run;
        const QChar l = c.toLower();
        // Tested before the single letters, since otherwise the "a" would be quoted as an unknown
        // letter and the "m" read as a month. In Qt the AP marker also switches "h" to the 12-hour
        // clock.
        if (l == u'a' && format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QStringLiteral("AP");
            i += 5;
            continue;
        }
        // Run lengths are limited to what Qt understands, and "n" always means minutes. Letters
        // with no mapping are quoted so that Qt prints them instead of reading them as format
        // codes.
        if (l == u'd')
            out += run >= 5 ? QStringLiteral("dd.MM.yyyy") : QString(run, u'd');
        else if (l == u'm')
            out += afterHour ? QString(qMin(run, 2), u'm') : QString(qMin(run, 4), u'M');
        else if (l == u'y')
            out += run >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
        else if (l == u'h')
            out += QString(qMin(run, 2), u'h');
        else if (l == u'n')
            out += QString(qMin(run, 2), u'm');
        else if (l == u's')
            out += QString(qMin(run, 2), u's');
        else if (l == u'z')
            out += QStringLiteral("zzz");
        else if (c.isLetter())
            out += u'\'' + format.mid(i, run) + u'\'';
        else
            out += format.mid(i, run);
        // Only letters change the state, so the colon in "hh:mm" keeps the "m" a minute. In
        // "hh:mm:ss dd.mm" the later letters clear it and the last "mm" becomes the month "MM".
        if (c.isLetter())
            afterHour = l == u'h';
        i += run;
    }
    return out;
}

// ---- fields ----------------------------------------------------------------------------------------

int TReportTexts::FieldIndexByLabel(const QString &name) const
{
    // Without an open data set there are no labels to search, and ParseText reports each reference
    // as an invalid field name. Where labels repeat, the first column wins.
    if (!m_dataSet || !m_dataSet->Active())
        return -1;
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        if (m_dataSet->Field(i).DisplayLabel().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TReportTexts::Format(int field) const
{
    // value() returns an empty string past the end of the list, so a short list of formats is
    // fine.
    return ColumnFormats.value(field);
}

QString TReportTexts::NumberText(double value, int field) const
{
    const QString format = Format(field);
    return format.isEmpty() ? QLocale::c().toString(value, 'g', 15) : FormatFloatText(format, value);
}

QString TReportTexts::DateText(const QDateTime &value, int field) const
{
    if (!value.isValid())
        return {};
    const QString format = Format(field);
    if (!format.isEmpty())
        return value.toString(DelphiDateFormatToQt(format));
    // Without a format a date shows without a time of 0:00 and a time without the base day.
    if (value.time() == QTime(0, 0))
        return value.date().toString(DateFormat);
    // 1899-12-30 is day zero of Delphi dates, so a value on that day carries a time only.
    if (value.date() == QDate(1899, 12, 30))
        return value.time().toString(TimeFormat);
    return value.toString(DateFormat + u' ' + TimeFormat);
}

// Builds the text of the current record's value. Null values, binary data and an index outside the
// columns all give an empty string, so callers need no checks of their own.
QString TReportTexts::FieldText(int field) const
{
    if (!m_dataSet || field < 0 || field >= m_dataSet->FieldCount())
        return {};
    const dataset::TField &f = m_dataSet->Field(field);
    const QVariant v = f.Value();
    if (v.isNull())
        return {};
    QString text;
    switch (f.DataType()) {
    case jet::JetType::Binary:
        return {};
    case jet::JetType::YesNo:
        text = v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case jet::JetType::DateTime:
        text = DateText(f.AsDateTime(), field);
        break;
    default:
        // From here the stored value's own type decides, not the declared one. Integers without a
        // format skip the route through double, which would cut them to 15 significant digits.
        if (v.typeId() == QMetaType::QByteArray)
            return {};
        if (v.typeId() == QMetaType::QDateTime)
            text = DateText(v.toDateTime(), field);
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            text =
                Format(field).isEmpty() ? QString::number(v.toLongLong()) : NumberText(v.toDouble(), field);
        else if (v.typeId() == QMetaType::Double)
            text = NumberText(v.toDouble(), field);
        else
            text = v.toString();
        break;
    }
    // Replaces every zero in the finished text, including those in dates and plain strings, so the
    // result is for display and not for reading back. Totals and page numbers do not pass through
    // here and keep their plain zeros.
    if (m_values->PrintSlashedZero)
        text.replace(u'0', SlashedZero(*m_values));
    return text;
}

TReportTexts::FieldShape TReportTexts::ShapeOf(int field) const
{
    if (!m_dataSet || field < 0 || field >= m_dataSet->FieldCount())
        return FieldShape::Plain;
    // A declared type wins over the content: a column declared as a picture stays one even if its
    // bytes cannot be read, and ExpandText then prints the reader's message.
    const QString declared = ColumnDataTypes.value(field);
    if (IsPictureDataType(declared))
        return FieldShape::Picture;
    const dataset::TField &f = m_dataSet->Field(field);
    if (f.DataType() == jet::JetType::Memo || IsTextBlobDataType(declared))
        return FieldShape::Lines;
    if (f.DataType() != jet::JetType::Binary && f.Value().typeId() != QMetaType::QByteArray)
        return FieldShape::Plain;
    // A blob without a declared kind is a picture when its bytes are one.
    QByteArray bytes = f.Value().toByteArray();
    // The buffer points at the local array and does not copy it, so the array has to outlive it.
    // The answer depends on the current record: a null or empty blob counts as lines, while the
    // next row of the same column may be a picture.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer).isEmpty() ? FieldShape::Lines : FieldShape::Picture;
}

// Expects a data set and a valid index, which ShapeOf has already checked by the time it answers
// Picture. A null value succeeds with a null image, and ExpandText skips that.
bool TReportTexts::FieldPicture(int field, QImage &image, QString &error) const
{
    image = QImage();
    const QVariant v = m_dataSet->Field(field).Value();
    if (v.isNull())
        return true;
    QByteArray bytes = v.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.read(&image))
        return true;
    error = reader.errorString();
    return false;
}

// Decides whether a field keeps an @ISDATA block alive. It judges the printed text, not the value:
// 0 counts as data, unless a format such as "#" prints it as nothing. Memos, blobs and pictures do
// not count.
bool TReportTexts::FieldHasData(int field) const
{
    if (!m_dataSet || field < 0 || field >= m_dataSet->FieldCount())
        return false;
    const dataset::TField &f = m_dataSet->Field(field);
    if (f.IsNull() || f.DataType() == jet::JetType::Binary || f.DataType() == jet::JetType::Memo ||
        ShapeOf(field) != FieldShape::Plain)
        return false;
    return !FieldText(field).trimmed().isEmpty();
}

// ---- parsing ---------------------------------------------------------------------------------------

int TReportTexts::ParseText(const QStringList &lines, TParsedText &text)
{
    text.Lines = lines;
    // Only the count is reset. The vector keeps tokens of earlier parses beyond it, so readers
    // have to stop at Count and not at Tokens.size().
    text.Count = 0;
    auto add = [&](quint8 kind, int line, int start, int length, int field = 0) -> TTextToken & {
        // Growing the vector may move it, so the reference returned by this lambda is good only
        // until the next token is added.
        if (size_t(text.Count) >= text.Tokens.size())
            text.Tokens.resize(size_t(text.Count) + 1);
        TTextToken &t = text.Tokens[size_t(text.Count++)];
        t.Kind = kind;
        t.Line = quint16(line);
        t.Start = start;
        t.Length = length;
        t.Field = field;
        t.LastOfLine = false;
        return t;
    };
    auto error = [&](int number, int line, int start = 0, int length = 0) {
        // The error number travels in Field. Callers return at once, which makes the error token
        // the last one of the text.
        add(ttError, line, start, length, number).LastOfLine = true;
        return text.Count;
    };
    auto collect = [&](int kind, int field) {
        // Marks what the column has to collect. The marks of all parsed texts add up, and an
        // average asks for both sum and count.
        if (field >= int(m_columns.size()))
            m_columns.resize(size_t(field) + 1);
        Column &c = m_columns[size_t(field)];
        c.Sum = c.Sum || kind == ttSum || kind == ttAvg;
        c.Min = c.Min || kind == ttMin;
        c.Max = c.Max || kind == ttMax;
        c.Count = c.Count || kind == ttCount || kind == ttAvg;
    };

    // Declared outside the line loop because an @ISDATA block may span several lines. Brackets and
    // parentheses have to close on the line where they open.
    bool isData = false;
    for (int ln = 0; ln < lines.size(); ++ln) {
        const QString &line = lines[ln];
        const int before = text.Count;
        if (line.isEmpty()) {
            add(ttEmptyLine, ln, 0, 0).LastOfLine = true;
            continue;
        }
        // Start of the literal text not yet emitted. Every branch that adds a token moves it past
        // the consumed characters, or they would print twice.
        int literal = 0;
        int bracket = -1;   // where the open "[" stands
        int aggregate = -1; // the kind of an aggregate waiting for its column
        auto flush = [&](int end) {
            if (end > literal)
                add(ttText, ln, literal, end - literal);
        };
        int i = 0;
        while (i < line.size()) {
            const QChar c = line[i];
            if (bracket >= 0) {
                if (c == u']') {
                    const QString name = line.mid(bracket + 1, i - bracket - 1);
                    // Names longer than 100 characters are not looked up and count as unknown. The
                    // error token covers the brackets as well, so the message can quote the whole
                    // reference.
                    const int field = name.size() <= 100 ? FieldIndexByLabel(name) : -1;
                    if (field < 0)
                        return error(2, ln, bracket, i - bracket + 1);
                    // The parenthesis has to follow the bracket directly. In "@SUM([Freq])" the
                    // bracket opens at 5 and closes at 10, the parenthesis is at 11, and scanning
                    // resumes at 12. The token spans only "[Freq]".
                    if (aggregate >= 0) {
                        if (i + 1 >= line.size() || line[i + 1] != u')')
                            return error(6, ln);
                        add(quint8(aggregate), ln, bracket, i - bracket + 1, field);
                        collect(aggregate, field);
                        aggregate = -1;
                        i += 2;
                    } else {
                        add(ttField, ln, bracket, i - bracket + 1, field);
                        ++i;
                    }
                    bracket = -1;
                    literal = i;
                    continue;
                }
                // A new bracket or a known function inside an open reference means the closing
                // bracket was forgotten. An "@" that starts no function name is accepted as part
                // of the label.
                if (c == u'[' || (c == u'@' && FunctionAt(line, i + 1)))
                    return error(4, ln);
                ++i;
                continue;
            }
            if (aggregate >= 0) {
                // Inside the parentheses anything may come before the column reference.
                if (c == u'[')
                    bracket = i;
                // Characters before the bracket are skipped without being printed, a closing
                // parenthesis included. "@SUM()" therefore reaches the end of the line and gives
                // error 6.
                ++i;
                continue;
            }
            if (c == u'@') {
                // A lone "@" at the end of the line is an error, while one followed by an unknown
                // name stays literal text.
                if (i == line.size() - 1)
                    return error(1, ln);
                const FunctionName *f = FunctionAt(line, i + 1);
                if (!f) {
                    ++i;
                    continue;
                }
                flush(i);
                i += 1 + int(qstrlen(f->Name));
                if (f->Code == ttIsDataStart) {
                    if (isData)
                        return error(9, ln);
                    if (i >= line.size() || line[i] != u'~')
                        return error(7, ln);
                    // For "@ISDATA~" this token sits on the tilde at 7, not on the name. Since the
                    // flag is set here, a later tilde closes the block; outside a block a tilde is
                    // ordinary text.
                    add(ttIsDataStart, ln, i, 1);
                    isData = true;
                    ++i;
                } else if (f->Aggregate) {
                    if (i >= line.size() || line[i] != u'(')
                        return error(5, ln);
                    aggregate = f->Code;
                    ++i;
                } else {
                    // The token has no length because its value is worked out anew at each
                    // expansion.
                    add(quint8(f->Code), ln, i, 0);
                    if (f->Code == ttPageCount)
                        NeedsPageCount = true;
                }
                literal = i;
                continue;
            }
            if (c == u'[') {
                flush(i);
                bracket = i++;
                continue;
            }
            if (c == u']')
                return error(3, ln);
            if (c == u'~' && isData) {
                flush(i);
                add(ttIsDataEnd, ln, i, 1);
                isData = false;
                literal = ++i;
                continue;
            }
            ++i;
        }
        if (bracket >= 0)
            return error(4, ln);
        if (aggregate >= 0)
            return error(6, ln);
        flush(int(line.size()));
        if (text.Count == before)
            add(ttText, ln, 0, 0);
        // Marks where the source line ends, since tokens of all lines share one list and
        // ExpandText breaks lines on this flag.
        text.Tokens[size_t(text.Count - 1)].LastOfLine = true;
    }
    if (isData)
        return error(8, int(lines.size()) - 1);
    return text.Count;
}

// ---- expansion -------------------------------------------------------------------------------------

bool TReportTexts::ExpandText(const TParsedText &text, bool memo, const QFont &font, int width,
                              QStringList &lines)
{
    lines.clear();
    m_pictures.clear();
    bool wrap = memo;
    QString current;
    auto append = [&](const QString &piece) {
        // A piece that would overflow the line starts the next one instead of being lost.
        if (current.size() + piece.size() > kMaxLineLength && !current.isEmpty()) {
            // The limit moves whole pieces and does not cut them: with 250 characters gathered, a
            // piece of 10 starts a new line, but a single piece of 300 stays in one.
            lines << current;
            current = piece;
        } else {
            current += piece;
        }
    };
    for (int i = 0; i < text.Count; ++i) {
        const TTextToken &t = text.Tokens[size_t(i)];
        switch (t.Kind) {
        // These kinds add no text of their own. The break leaves only the switch, so the
        // end-of-line test below still applies to them, whereas a continue would skip it.
        case ttEmptyLine:
        case ttIsDataEnd:
        case ttPercent:
            break;
        case ttText:
            append(text.Lines.value(t.Line).mid(t.Start, t.Length));
            break;
        case ttField:
            switch (ShapeOf(t.Field)) {
            case FieldShape::Lines: {
                // A stored text spills its lines: the first ends the current line.
                const dataset::TField &f = m_dataSet->Field(t.Field);
                const QVariant v = f.Value();
                const QString content =
                    v.typeId() == QMetaType::QByteArray ? StoredBytesText(v.toByteArray()) : f.AsString();
                const QStringList parts = StoredTextLines(content);
                // value(0) yields an empty string if the stored text has no lines, so the text
                // gathered before the field is still written.
                append(parts.value(0));
                lines << current;
                for (int p = 1; p < parts.size(); ++p)
                    lines << parts[p];
                current.clear();
                wrap = true;
                break;
            }
            case FieldShape::Picture: {
                QImage image;
                QString error;
                if (FieldPicture(t.Field, image, error)) {
                    if (!image.isNull())
                        m_pictures.push_back(image);
                } else {
                    // An unreadable picture shows up as text on the line, and the rest of the text
                    // goes on printing.
                    append(QStringLiteral("#Error: ") + error);
                }
                break;
            }
            case FieldShape::Plain:
                append(FieldText(t.Field));
                break;
            }
            break;
        case ttIsDataStart: {
            // Looks ahead for one field with data or one aggregate. Aggregates count without a
            // look at their value; dates, times and page numbers do not count. Once something is
            // found the block needs no special handling, and its tokens expand as usual in the
            // outer loop.
            bool data = false;
            int end = i + 1;
            for (; end < text.Count; ++end) {
                const TTextToken &inner = text.Tokens[size_t(end)];
                if (inner.Kind == ttIsDataEnd || inner.Kind == ttError)
                    break;
                if ((inner.Kind == ttField && FieldHasData(inner.Field)) || IsAggregate(inner.Kind)) {
                    data = true;
                    break;
                }
            }
            if (!data) {
                while (end < text.Count && text.Tokens[size_t(end)].Kind != ttIsDataEnd &&
                       text.Tokens[size_t(end)].Kind != ttError)
                    ++end;
                if (end >= text.Count || text.Tokens[size_t(end)].Kind == ttError) {
                    // Steps back by one so that the loop's increment lands on the error token, or
                    // just past the end.
                    i = end - 1; // the error still prints
                    continue;
                }
                i = end; // on the end token: its line still ends below
                // A line that held nothing but the empty block is dropped.
                if (text.Tokens[size_t(i)].LastOfLine && current.isEmpty())
                    continue;
            }
            break;
        }
        case ttError: {
            QString message = TextErrorMessage(
                t.Field, t.Field == 2 ? text.Lines.value(t.Line).mid(t.Start, t.Length) : QString());
            // The line number is added only when the text has at least two lines, and not for the
            // two tilde errors. Lines count from 0 in the token, so 1 is added.
            if (text.Lines.size() >= 2 && t.Field != 7 && t.Field != 8)
                message += QStringLiteral(" (line ") + QString::number(t.Line + 1) + u')';
            // The message takes the place of what the current line had gathered; lines already
            // finished stay.
            lines << message;
            current.clear();
            i = text.Count; // nothing after an error
            continue;
        }
        default:
            append(FunctionValueText(t.Kind, t.Field));
            break;
        }
        if (t.LastOfLine) {
            lines << current;
            current.clear();
        }
    }
    if (!current.isEmpty())
        lines << current;
    if (!wrap)
        return false;

    const QFontMetrics metrics(font);
    // Kept at 1 or more, so a box narrower than the margin does not hand the layout a zero or
    // negative width.
    const qreal room = qMax(1, width - 6);
    QStringList wrapped;
    for (const QString &line : std::as_const(lines)) {
        if (line.isEmpty()) {
            wrapped << line;
            continue;
        }
        QTextLayout layout(line, font);
        QTextOption option;
        // Breaks between words where it can and inside a word only when the word alone does not
        // fit.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            // The width decides how much text the layout line takes, so it has to be set before
            // the start and length are read. Trimming removes the space left at a break, and
            // indentation at the start of a line with it.
            l.setLineWidth(room);
            wrapped << line.mid(l.textStart(), l.textLength()).trimmed();
        }
        layout.endLayout();
    }
    lines = wrapped;
    return true;
}

// Supplies the text of every function token. Date and time are read at the moment of the call, so
// they can differ between pages of one run.
QString TReportTexts::FunctionValueText(int code, int field) const
{
    switch (code) {
    case ttDate:
        return QDate::currentDate().toString(DateFormat);
    case ttTime:
        return QTime::currentTime().toString(TimeFormat);
    case ttPageNo:
        return QString::number(PageNumber);
    case ttPageCount:
        return QString::number(PageCount);
    default:
        break;
    }
    if (!IsAggregate(code))
        return {};
    const int columns = m_dataSet && m_dataSet->Active() ? m_dataSet->FieldCount() : 0;
    // Reached when the data set has closed or has fewer columns than it had at parse time.
    if (field >= columns)
        return QStringLiteral("#Error: Field #") + QString::number(field) + QStringLiteral(" does not exist");
    // No storage means that AllocateTotals has not served this column, and the aggregate prints as
    // empty.
    if (field >= int(m_columns.size()) || m_columns[size_t(field)].Levels.empty())
        return {};
    const Column &c = m_columns[size_t(field)];
    // The level is forced into 1 to 11, the valid indexes of the 12 allocated records; a ShowLevel
    // of 0 reads the whole-report totals.
    const TTotalRecord &r = c.Levels[size_t(qBound(1, ShowLevel, kLevels))];
    // Answered before the kinds are told apart, so a count ignores the column's display format.
    if (code == ttCount)
        return QString::number(r.Count);
    switch (c.Kind) {
    case TTotalKind::Text:
        // Without a first value the minimum and maximum print as empty. Sum and average have no
        // meaning for text and print as empty too.
        if (code == ttMin)
            return r.HasMin ? r.TextMin : QString();
        if (code == ttMax)
            return r.HasMax ? r.TextMax : QString();
        return {};
    case TTotalKind::Integer:
        if (code == ttSum)
            return NumberText(double(r.IntSum), field);
        if (code == ttMin)
            return r.HasMin ? NumberText(double(r.IntMin), field) : QString();
        if (code == ttMax)
            return r.HasMax ? NumberText(double(r.IntMax), field) : QString();
        // The average is left as the last case. Dividing as double keeps the fraction, so a sum of
        // 7 over 2 values gives 3.5, and a zero count prints as empty instead of dividing.
        return r.Count ? NumberText(double(r.IntSum) / r.Count, field) : QString();
    case TTotalKind::Float:
        if (code == ttSum)
            return NumberText(r.FloatSum, field);
        if (code == ttMin)
            return r.HasMin ? NumberText(r.FloatMin, field) : QString();
        if (code == ttMax)
            return r.HasMax ? NumberText(r.FloatMax, field) : QString();
        return r.Count ? NumberText(r.FloatSum / r.Count, field) : QString();
    case TTotalKind::Date:
        if (code == ttMin)
            return r.HasMin ? DateText(r.DateMin, field) : QString();
        if (code == ttMax)
            return r.HasMax ? DateText(r.DateMax, field) : QString();
        return {};
    default:
        return {};
    }
}

// ---- totals ----------------------------------------------------------------------------------------

void TReportTexts::PrepareTotals()
{
    const int columns = m_dataSet && m_dataSet->Active() ? m_dataSet->FieldCount() : 0;
    m_columns.resize(size_t(columns));
    for (int i = 0; i < columns; ++i) {
        Column &c = m_columns[size_t(i)];
        const dataset::TField &f = m_dataSet->Field(i);
        jet::JetType type = f.DataType();
        // Records filled under another type would be read through the wrong members, so they are
        // dropped.
        if (type != c.Type)
            c.Levels.clear();
        c.Type = type;
        c.Kind = KindOfType(type);
        if (type == jet::JetType::Unknown && m_dataSet->FetchedCount() > 0) {
            // A computed column declares no type: its first value tells.
            const QVariant v = m_dataSet->RowValue(0, i);
            // A null in the first row matches none of these types, and the column then stays out
            // of the totals.
            c.Kind = v.typeId() == QMetaType::LongLong  ? TTotalKind::Integer
                     : v.typeId() == QMetaType::Double  ? TTotalKind::Float
                     : v.typeId() == QMetaType::QString ? TTotalKind::Text
                                                        : TTotalKind::None;
        }
        // Parsing only ever sets these marks, so clearing them here is what makes a column stop
        // collecting once no text asks for it.
        c.Sum = c.Min = c.Max = c.Count = false;
    }
}

// Gives storage to the columns that a parsed text aggregates, which spares the others the work per
// record. Existing records are left as they are.
void TReportTexts::AllocateTotals()
{
    for (Column &c : m_columns)
        if (c.Collects() && c.Levels.empty())
            c.Levels.resize(kLevels + 1);
}

void TReportTexts::ResetTotals(bool includeLevel1, int first, int last)
{
    // Level 1 holds the totals of the whole report and survives unless the caller includes it:
    // (false, 1, 3) clears levels 2 and 3 only. The lower bound also keeps index 0 out of reach.
    first = qMax(first, includeLevel1 ? 1 : 2);
    for (Column &c : m_columns)
        for (int level = first; level <= qMin(last, kLevels) && !c.Levels.empty(); ++level)
            c.Levels[size_t(level)] = TTotalRecord();
}

// Adds the current record to the totals. Nothing here remembers which record was last added, so a
// second call on the same one counts it twice.
void TReportTexts::AccumulateTotals()
{
    if (!Drawing || !m_dataSet)
        return;
    // Both limits are needed, because the column list and the data set's field count can differ if
    // the data set changed after PrepareTotals.
    for (int i = 0; i < int(m_columns.size()) && i < m_dataSet->FieldCount(); ++i) {
        Column &c = m_columns[size_t(i)];
        if (c.Levels.empty() || c.Kind == TTotalKind::None)
            continue;
        const dataset::TField &f = m_dataSet->Field(i);
        const QVariant v = f.Value();
        // Null values are left out entirely, so COUNT gives the number of filled values and the
        // average divides by that number.
        if (v.isNull())
            continue;
        // Every level keeps its own running total. With CollectLevel at 3 the value goes into
        // levels 3, 2 and 1, so an inner group can be reset without disturbing the outer ones.
        for (int level = qBound(1, CollectLevel, kLevels); level >= 1; --level) {
            TTotalRecord &r = c.Levels[size_t(level)];
            ++r.Count;
            switch (c.Kind) {
            case TTotalKind::Text: {
                // Only the first 15 characters are compared and kept, so a printed text minimum or
                // maximum is cut to that length. Comparison is case-sensitive, which puts "Z"
                // before "a".
                const QString t = v.toString().left(15);
                if (!r.HasMin || QString::compare(t, r.TextMin, Qt::CaseSensitive) < 0)
                    r.TextMin = t, r.HasMin = true;
                if (!r.HasMax || QString::compare(t, r.TextMax, Qt::CaseSensitive) > 0)
                    r.TextMax = t, r.HasMax = true;
                break;
            }
            case TTotalKind::Integer: {
                const qint64 n = f.AsInteger();
                r.IntSum += n;
                // The flag, not the initial 0, tells whether a minimum exists; otherwise a column
                // of positive numbers would report 0.
                if (!r.HasMin || n < r.IntMin)
                    r.IntMin = n, r.HasMin = true;
                if (!r.HasMax || n > r.IntMax)
                    r.IntMax = n, r.HasMax = true;
                break;
            }
            case TTotalKind::Float: {
                const double n = f.AsFloat();
                r.FloatSum += n;
                if (!r.HasMin || n < r.FloatMin)
                    r.FloatMin = n, r.HasMin = true;
                if (!r.HasMax || n > r.FloatMax)
                    r.FloatMax = n, r.HasMax = true;
                break;
            }
            case TTotalKind::Date: {
                const QDateTime d = f.AsDateTime();
                if (!r.HasMin || d < r.DateMin)
                    r.DateMin = d, r.HasMin = true;
                if (!r.HasMax || d > r.DateMax)
                    r.DateMax = d, r.HasMax = true;
                break;
            }
            default:
                break;
            }
        }
    }
}

} // namespace tnk::logview
