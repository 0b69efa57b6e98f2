/*
 * Text lines become records here: the converter fills Fields() value by value and closes each
 * record through the shared TTNKConvUtil, which also holds the assignments, the date and time
 * pictures and the cancel flag. ConvertDevice drives the run, ConvertFixedLine or
 * ConvertDelimitedLine cuts the line, CodeOf turns a column name into a field code, and
 * ConvertRecord stores what lies in Values under that code. Fields() must be cleared before each
 * line, and the parse state and Values renewed before each field, because calls, reports and notes
 * are added to what is already there. A date or time that cannot be read may open the assignment
 * dialog in the middle of a line.
 */
#include "convert/text_converter.h"

#include "convert/conv_util.h"
#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "country/band_list.h"
#include "country/country_info.h"
#include "country/mode_list.h"
#include "platform/jet/jet_types.h"
#include "platform/jet/text_driver.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QTime>

#include <vector>

namespace {

// The leading number of a text ("." as decimal point): digits, then at most one point and digits.
double LeadingNumber(const QString &text, bool *found = nullptr)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    const qsizetype digitsFrom = i;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    if (i < text.size() && text.at(i) == u'.') {
        // The point is taken only with a digit on at least one side: "7." and ".5" keep it, while
        // a lone "." stays outside the number and the result is 0.
        qsizetype j = i + 1;
        while (j < text.size() && text.at(j).isDigit() && text.at(j).unicode() < 128)
            ++j;
        if (j > i + 1 || i > digitsFrom)
            i = j;
    }
    // Only the cut-out piece is parsed, so text behind the number does not matter: "14.074 MHz"
    // gives 14.074, and "14,074" stops at the comma and gives 14.
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    if (found)
        *found = ok && i > digitsFrom;
    return ok ? value : 0;
}

// The whole number a text begins with, after blanks and a sign; what follows the digits is
// ignored. "599 TNX" gives 599 and "A1" gives 0, which ConvertFixedLine uses to tell that a name
// is no column.
int LeadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    // The piece is at most ten characters long, sign included. Ten digits can still exceed the int
    // range, and toInt then returns 0.
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128 && i - start < 10)
        ++i;
    return text.mid(start, i - start).toInt();
}

// The runs of equal picture letters: letter (lower case), start, length.
struct TPictureRun {
    QChar Letter;
    qsizetype Start = 0;
    qsizetype Length = 0;
};

// Runs keep their position in the picture, so they index straight into a value laid out the same
// way: "dd.mm.yyyy" gives d at 0 for 2, m at 3 for 2 and y at 6 for 4. The letter is looked up in
// lower case, but a run ends when the exact character changes, so "Dd" makes two runs.
std::vector<TPictureRun> PictureRuns(const QString &picture, const QString &letters)
{
    std::vector<TPictureRun> runs;
    for (qsizetype i = 0; i < picture.size();) {
        const QChar letter = picture.at(i).toLower();
        if (!letters.contains(letter)) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < picture.size() && picture.at(j) == picture.at(i))
            ++j;
        runs.push_back({letter, i, j - i});
        i = j;
    }
    return runs;
}

// Trimming lets blank-padded numbers such as " 7" pass. An all-blank part or one with any other
// character gives false and leaves value untouched.
bool DigitsOf(const QString &part, int &value)
{
    const QString text = part.trimmed();
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() >= 128)
            return false;
    }
    value = text.toInt();
    return true;
}

int MonthOfName(const QString &part)
{
    const QString text = part.trimmed();
    // Two letters would not be enough to tell months apart: "Ma" would stop at March and never
    // reach May.
    if (text.size() < 3)
        return 0;
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German)}) {
        for (int month = 1; month <= 12; ++month) {
            for (const QString &name : {locale.monthName(month, QLocale::LongFormat),
                                        locale.monthName(month, QLocale::ShortFormat)}) {
                // The test runs both ways, so a shortened name ("Sept") and a name with text
                // behind it ("June5") are both found. The C names are tried before the German
                // ones, which add forms like "Okt".
                if (name.startsWith(text, Qt::CaseInsensitive) || text.startsWith(name, Qt::CaseInsensitive))
                    return month;
            }
        }
    }
    return 0;
}

// True for text made up only of placeholder characters, such as "---" or "$", and for empty text,
// where the loop finds nothing to object to. One other character makes it a real value: "-5" is
// converted.
bool IsIgnoredValue(const QString &value)
{
    for (const QChar c : value) {
        if (c != u' ' && c != u'$' && c != u'*' && c != u'-' && c != u'?' && c != u'_')
            return false;
    }
    return true;
}

} // namespace

QStringList SplitDelimitedLine(const QString &line, QChar delimiter, QChar quote)
{
    QStringList fields;
    QString current;
    bool quoted = false;
    for (const QChar c : line) {
        // The quote test comes before the delimiter test, and a null quote switches quoting off.
        // With comma and double quote, a,"b,c",d gives the three fields a / b,c / d.
        if (!quote.isNull() && c == quote) {
            quoted = !quoted;
        } else if (c == delimiter && !quoted) {
            fields.append(current);
            current.clear();
            if (fields.size() >= MaxDelimitedFields)
                return {};
        } else {
            current.append(c);
        }
    }
    fields.append(current);
    // The last field has no delimiter behind it and is counted here: 98 delimiters make 99 fields
    // and pass, 99 make 100 and give an empty list. An empty line is different, it gives one empty
    // field.
    if (fields.size() >= MaxDelimitedFields)
        return {};
    return fields;
}

qint32 ReadFrequencyKHz(const QString &value)
{
    const double number = LeadingNumber(value);
    // Numbers between 0 and 999 are MHz, and the added 0.5 rounds to the nearest kHz: "14.0746"
    // becomes 14074.6 and then 14075. "14074" is past the limit and stays as it is.
    if (number > 0 && number < 999)
        return qint32(number * 1000 + 0.5);
    // The range is checked before the cast, because converting a double that does not fit into a
    // qint32 is undefined in C++.
    if (number >= 2147483647.0 || number <= -2147483648.0)
        return 0;
    return qint32(number);
}

// Each run of the picture is cut from the same position of the value; the characters between the
// runs are not compared. Day, month and year must all turn up. On false some of the outputs may
// already be overwritten, so callers should pass variables they can throw away.
bool ReadPictureDate(const QString &picture, const QString &value, int &year, int &month, int &day)
{
    if (picture.isEmpty() || value.size() < picture.size())
        return false;
    bool haveYear = false, haveMonth = false, haveDay = false;
    for (const TPictureRun &run : PictureRuns(picture, QStringLiteral("dmyn"))) {
        const QString part = value.mid(run.Start, run.Length);
        int number = 0;
        switch (run.Letter.unicode()) {
        case u'n':
            number = MonthOfName(part);
            if (number == 0)
                return false;
            month = number;
            haveMonth = true;
            break;
        case u'd':
            if (!DigitsOf(part, day))
                return false;
            haveDay = true;
            break;
        case u'm':
            if (!DigitsOf(part, month))
                return false;
            haveMonth = true;
            break;
        default:
            if (!DigitsOf(part, year))
                return false;
            haveYear = true;
            break;
        }
    }
    return haveYear && haveMonth && haveDay;
}

bool ReadPictureTime(const QString &picture, const QString &value, int &hour, int &minute, int &second)
{
    if (picture.isEmpty() || value.size() < picture.size())
        return false;
    // Minutes and seconds start at 0 so that a picture without them still gives a full time; only
    // the hour is required in the end.
    hour = minute = second = 0;
    bool haveHour = false;
    // -1 means the picture has no am/pm run, 0 is am and 1 is pm.
    int afternoon = -1;
    for (const TPictureRun &run : PictureRuns(picture, QStringLiteral("hmst"))) {
        const QString part = value.mid(run.Start, run.Length);
        switch (run.Letter.unicode()) {
        case u'h':
            if (!DigitsOf(part, hour))
                return false;
            haveHour = true;
            break;
        case u'm':
            if (!DigitsOf(part, minute))
                return false;
            break;
        case u's':
            if (!DigitsOf(part, second))
                return false;
            break;
        default:
            if (part.trimmed().startsWith(u'p', Qt::CaseInsensitive))
                afternoon = 1;
            else if (part.trimmed().startsWith(u'a', Qt::CaseInsensitive))
                afternoon = 0;
            else
                return false;
            break;
        }
    }
    // This waits until after the loop because the am/pm run may stand before or behind the hour.
    // The remainder handles twelve: 12 am gives 0, 12 pm gives 12, 3 pm gives 15. An hour outside
    // 1 to 12 is left as read.
    if (afternoon >= 0 && hour >= 1 && hour <= 12)
        hour = hour % 12 + (afternoon == 1 ? 12 : 0);
    return haveHour;
}

// ---------------------------------------------------------------------------

TConvASCI::TConvASCI()
{
    Texts = {QStringLiteral("CONVOPTITASC"), QStringLiteral("CONVOPFILASC"), QStringLiteral("CONVOPASCTIT")};
    GetConvUtil().RegisterFieldNames();
    // These defaults describe a comma-separated file with double quotes. ReadOptions replaces the
    // two characters only when the settings hold a non-empty text.
    QuoteChar = QStringLiteral("\"");
    DelChar = QStringLiteral(",");
    FixFormat = false;
    TextFormat = true;
}

bool LoadNamedAssignment(const TConvData &converter)
{
    // Naming no file is no failure: the assignments that the shared util already holds stay in
    // force.
    if (converter.AssignmentFile.isEmpty())
        return true;
    try {
        GetConvUtil().LoadAssignment(converter.AssignmentFile);
    } catch (const std::exception &error) {
        ShowErrorMessage(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

// Each array is fed from two separate code ranges that join without a gap: codes 51 to 54 fill
// Special 0 to 3 and 94 to 104 fill 4 to 14; codes 61 to 65 fill Award 0 to 4 and 84 to 93 fill 5
// to 14. A changed range needs its offset changed with it.
bool SetNumberedField(TConvRecord &rec, ConvFieldCode code, const QString &value)
{
    if (code >= 51 && code <= 54)
        TConvRecord::Set(rec.Special[size_t(code - 51)], value, 10);
    else if (code >= 94 && code <= 104)
        TConvRecord::Set(rec.Special[size_t(code - 94 + 4)], value, 10);
    else if (code >= 61 && code <= 65)
        TConvRecord::Set(rec.Award[size_t(code - 61)], value, 20);
    else if (code >= 84 && code <= 93)
        TConvRecord::Set(rec.Award[size_t(code - 84 + 5)], value, 20);
    else
        return false;
    return true;
}

bool TConvASCI::Prepare()
{
    return LoadNamedAssignment(*this);
}

void TConvASCI::WriteOptions(TTNKINI &ini)
{
    TConvData::WriteOptions(ini);
    // A converter with TextFormat off stores the base options alone. ReadOptions has the same
    // guard, and the two must stay in step.
    if (!TextFormat)
        return;
    const QString section = QStringLiteral("Formats");
    ini.WriteString(section, QStringLiteral("DelChar"), DelChar.left(1));
    ini.WriteString(section, QStringLiteral("QuoteChar"), QuoteChar.left(1));
    ini.WriteBool(section, QStringLiteral("FixFormat"), FixFormat);
    ini.WriteBool(section, QStringLiteral("HeaderLine"), HeaderLine);
}

void TConvASCI::ReadOptions(const TTNKINI &ini)
{
    TConvData::ReadOptions(ini);
    if (!TextFormat)
        return;
    const QString section = QStringLiteral("Formats");
    // A blank delimiter is a value of its own: the file keeps it untrimmed only through its length.
    const QString del = ini.ReadString(section, QStringLiteral("DelChar"));
    if (!del.isEmpty())
        DelChar = del.left(1);
    const QString quote = ini.ReadString(section, QStringLiteral("QuoteChar"));
    if (!quote.isEmpty())
        QuoteChar = quote.left(1);
    FixFormat = ini.ReadBool(section, QStringLiteral("FixFormat"));
    HeaderLine = ini.ReadBool(section, QStringLiteral("HeaderLine"));
}

bool TConvASCI::Convert()
{
    QFile file(InputFile);
    // No run has begun at this point, so a file that does not open needs neither rollback nor
    // abort.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return ConvertDevice(file);
}

// False comes only from a fixed-column line that ended the loop. A cancel before the first line or
// during a delimited line still returns true, with the Cancel flag set in the util.
bool TConvASCI::ConvertDevice(QIODevice &input)
{
    TTNKConvUtil &util = GetConvUtil();
    util.BeginRun();
    bool result = true;
    try {
        util.RecordValid = true;
        // Fewer than four assigned fields make no QSO: the operator assigns more or gives up.
        while (util.Fields.size() <= 3 && !util.Cancel) {
            // Without an installed dialog nothing could raise the number of fields and this loop
            // would not end, so a missing hook counts as a cancel.
            if (!FieldAssignmentHook()) {
                util.Cancel = true;
                break;
            }
            ShowFieldAssignment(0);
        }
        if (HeaderLine && !util.Cancel && !input.atEnd())
            input.readLine();
        while (!util.Cancel && !input.atEnd()) {
            QByteArray bytes = input.readLine();
            // CR and LF both go before the line is cut; otherwise the last field would carry them,
            // and the line length that ConvertFixedLine works with would be too large.
            while (bytes.endsWith('\n') || bytes.endsWith('\r'))
                bytes.chop(1);
            const QString line = tnk::jet::decodeTextBytes(bytes, QStringLiteral("ANSI"));
            // Without this a field that is missing or blank in the line would keep the value of
            // the QSO before, and the joined call and report would go on growing.
            Fields().Clear();
            if (FixFormat) {
                if (!ConvertFixedLine(line)) {
                    // Leaving the loop here skips EndRecord, so the half-filled record is not
                    // closed, while FinishRun still ends the run for the lines before it.
                    result = false;
                    break;
                }
            } else {
                ConvertDelimitedLine(line);
            }
            util.EndRecord();
        }
        util.FinishRun();
    } catch (...) {
        // Any exception from a line ends the whole run: the transaction is rolled back, the util
        // drops its run, and the rethrow leaves the reaction to the caller.
        TransactionRollbackHook();
        util.AbortRun();
        throw;
    }
    return result;
}

QStringList ProposeFromHeader(const QString &line, QChar delimiter, QChar quote)
{
    static const QHash<QString, QString> others = {
        {QStringLiteral("CALLSIGN"), QStringLiteral("CALL")},
        {QStringLiteral("DATE"), QStringLiteral("QSO_DATE")},
        {QStringLiteral("TIME"), QStringLiteral("START_TIME")},
        {QStringLiteral("TIME_ON"), QStringLiteral("START_TIME")},
        {QStringLiteral("UTC"), QStringLiteral("START_TIME")},
        {QStringLiteral("TIME_OFF"), QStringLiteral("END_TIME")},
        {QStringLiteral("FREQ"), QStringLiteral("QRG")},
        {QStringLiteral("FREQUENCY"), QStringLiteral("QRG")},
        {QStringLiteral("GRIDSQUARE"), QStringLiteral("QTHLOCATOR")},
        {QStringLiteral("LOCATOR"), QStringLiteral("QTHLOCATOR")},
        {QStringLiteral("COMMENT"), QStringLiteral("L_NOTE")},
        {QStringLiteral("RST_RCV"), QStringLiteral("RST_RCVD")},
        {QStringLiteral("CQZ"), QStringLiteral("WAZ")},
        {QStringLiteral("ITUZ"), QStringLiteral("ITU")},
        {QStringLiteral("CONT"), QStringLiteral("CONTINENT")},
    };
    const QStringList &bases = GetConvUtil().FieldNames;
    const QStringList names = SplitDelimitedLine(line, delimiter, quote);
    QStringList proposed;
    int named = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Upper case and underscores bring a heading into the form of the table keys: "Time on"
        // becomes TIME_ON and so START_TIME. The table is asked only when no base field name
        // matches.
        QString name = names.at(i).trimmed().toUpper();
        name.replace(u' ', u'_');
        QString base;
        for (const QString &candidate : bases)
            if (candidate.compare(name, Qt::CaseInsensitive) == 0)
                base = candidate;
        if (base.isEmpty())
            base = others.value(name);
        if (!base.isEmpty())
            ++named;
        // The numbers count from 1, the same names ConvertDelimitedLine passes to CodeOf. Unknown
        // headings keep their place as "$", so later columns do not shift.
        proposed.append(QString::number(i + 1) + QLatin1Char('=') +
                        (base.isEmpty() ? QStringLiteral("$") : base));
    }
    return named >= 2 ? proposed : QStringList();
}

ConvFieldCode TConvASCI::CodeOf(const QString &inputName)
{
    TTNKConvUtil &util = GetConvUtil();
    // One changed assignment can give any name another code, so a new stamp empties the whole
    // cache. Once 1000 names are kept, further ones are looked up each time.
    if (m_codesStamp != util.AssignmentStamp) {
        m_codes.clear();
        m_codesStamp = util.AssignmentStamp;
    }
    if (const auto known = m_codes.constFind(inputName); known != m_codes.constEnd())
        return *known;
    const ConvFieldCode code = util.FieldCodeOf(inputName);
    // Asking may have changed the assignments: only an answer given without asking is kept.
    if (m_codesStamp == util.AssignmentStamp && m_codes.size() < 1000)
        m_codes.insert(inputName, code);
    return code;
}

bool TConvASCI::ConvertFixedLine(const QString &line)
{
    TTNKConvUtil &util = GetConvUtil();
    // The loop walks its own copy, because CodeOf may ask the operator and so change the
    // assignments in the util.
    const QStringList entries = util.Fields;
    const int length = int(line.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString name = entries.at(i).section(u'=', 0, 0).trimmed();
        const int start = LeadingInteger(name);
        // Columns count from 1, and a field reaches up to the start of the next entry, so the
        // entries must be in ascending order. With starts 1 and 11 on a line of 20 characters the
        // first field takes columns 1 to 10, and the last one, ending at 21, takes 11 to 20.
        int end = length + 1;
        if (i + 1 < entries.size() && start < length)
            end = LeadingInteger(entries.at(i + 1).section(u'=', 0, 0));
        if (start > 0 && start < end && end <= length + 1) {
            const ConvFieldCode code = CodeOf(name);
            if (util.Cancel)
                return false;
            if (code == ConvCode::NotAssigned)
                continue;
            ResetParseState();
            Values.clear();
            const QString value = line.mid(start - 1, end - start).trimmed();
            if (!value.isEmpty())
                Values.append(value);
            ConvertRecord(code);
        } else if (end < length) {
            // The start is no positive number or does not lie before the next start, as with
            // entries out of order. A field that starts behind the end of a short line does not
            // get here and is just left out. The numbers go into the translation's placeholders if
            // it has them, else behind the text.
            const QString text = TranslateText(QStringLiteral("INVFLDPOS"));
            ShowErrorMessage(text.contains(QLatin1String("%1"))
                                 ? text.arg(start).arg(end)
                                 : text + QStringLiteral(" (%1, %2)").arg(start).arg(end));
            return false;
        }
    }
    // ConvertRecord can open the assignment dialog too, so a cancel made there in the last column
    // is caught here.
    return !util.Cancel;
}

void TConvASCI::ConvertDelimitedLine(const QString &line)
{
    const QChar delimiter = DelChar.isEmpty() ? QChar(u',') : DelChar.at(0);
    const QChar quote = QuoteChar.isEmpty() ? QChar() : QuoteChar.at(0);
    const QStringList fields = SplitDelimitedLine(line, delimiter, quote);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // The field number is the input name. For a line with too many fields the list is empty
        // and nothing is converted.
        const ConvFieldCode code = CodeOf(QString::number(i + 1));
        if (code == ConvCode::NotAssigned)
            continue;
        ResetParseState();
        Values.clear();
        if (!fields.at(i).isEmpty())
            Values.append(fields.at(i));
        ConvertRecord(code);
    }
}

// Clears what a typed source may have left, so that the next date or time is parsed from its text.
// Year, Month and Day can stay: with PartsKnown false, TryDate uses them only after the picture
// has replaced all three.
void TConvASCI::ResetParseState()
{
    PartsKnown = false;
    Hour = Minute = Second = MSec = 0;
}

void TConvASCI::ConvertRecord(ConvFieldCode code)
{
    if (code == ConvCode::NotAssigned || Values.isEmpty())
        return;
    // The first line of the value decides whether there is anything to convert, and most codes use
    // nothing else; the notes (6, 12 and 22) take the whole list.
    const QString value = Values.first().trimmed();
    if (IsIgnoredValue(value))
        return;
    TConvFields &fields = Fields();
    TConvRecord &rec = fields.Rec;
    const auto text = [&value](QString &field, int width) { TConvRecord::Set(field, value, width); };
    switch (code) {
    case 6:
        fields.CallbookNote = Values;
        break;
    case 9:
        ConvertBand(value);
        break;
    case 10:
        // A call may come in parts from several columns: "P" and then "LONGCALL" give
        // "LONGCALL/P", and a part with its own slash, such as "/P", gets no second one. At equal
        // length the later part goes first.
        if (rec.Call.isEmpty()) {
            text(rec.Call, 15);
        } else {
            // The shorter part (a prefix or suffix) goes behind the longer one.
            const bool newFirst = value.size() >= rec.Call.size();
            const QString first = newFirst ? value : rec.Call;
            const QString second = newFirst ? rec.Call : value;
            const bool joined = first.endsWith(u'/') || second.startsWith(u'/');
            TConvRecord::Set(rec.Call, first + (joined ? QString() : QStringLiteral("/")) + second, 15);
        }
        break;
    case 11:
        text(rec.SubRegion, 30);
        break;
    case 12:
    case 22:
        fields.QSONote.append(Values);
        break;
    case 13:
        // An unknown abbreviation is dropped and the record stays valid.
        if (GetContinentList().IDOfAbbr(value) > 0)
            text(rec.Continent, 5);
        break;
    case 15:
        rec.WAZ = LeadingInteger(value);
        break;
    case 19:
        rec.ITU = LeadingInteger(value);
        break;
    case 16:
        text(rec.DXCC, 6);
        break;
    case 17:
        rec.QRG = ReadFrequencyKHz(value);
        // The frequency sets the band only while none is known, so a band column read earlier in
        // the line keeps its result.
        if (rec.BandID <= 0 && rec.QRG >= 1) {
            text(rec.BandText, 20);
            rec.BandID = GetBandList().BandIDOfQRG(rec.QRG);
        }
        break;
    case 18:
        text(rec.Locator, 6);
        break;
    case 20:
        text(rec.ModeText, 20);
        rec.ModeID = GetModeList().IDOfName(value);
        // The operator's text is tried against the mode list, then given to AssignMode; only when
        // both yield no id above 0 does the record become invalid.
        if (rec.ModeID <= 0)
            rec.ModeID = GetConvUtil().AssignMode(rec.ModeText);
        if (rec.ModeID <= 0)
            GetConvUtil().InvalidateRecord(QStringLiteral("Invalid Mode"));
        break;
    case 21:
    case 23:
        text(rec.Operator, 30);
        break;
    case 24:
        text(rec.WPX, 6);
        break;
    case 29:
        ConvertQSL(value, true);
        break;
    case 30:
        ConvertQSL(value, false);
        break;
    case 31:
        text(rec.QSLMgr, 15);
        break;
    case 32:
        ConvertDate(value, rec.QSODate);
        break;
    case 33:
        text(rec.QTH, 30);
        break;
    case 34:
        // Reports are appended, so readability, strength and tone in separate columns "5", "9",
        // "9" add up to "599".
        TConvRecord::Set(rec.RSTRcvd, rec.RSTRcvd + value, 8);
        break;
    case 35:
        TConvRecord::Set(rec.RSTSent, rec.RSTSent + value, 8);
        break;
    case 37:
        text(rec.SatMode, 20);
        break;
    case 38:
        text(rec.SatName, 30);
        break;
    case 39:
        rec.RcvdNr = LeadingInteger(value);
        break;
    case 41:
        rec.SentNr = LeadingInteger(value);
        break;
    case 45:
        rec.TxPower = LeadingInteger(value);
        break;
    case 40:
    case 46:
        text(rec.Region, 30);
        break;
    case 43:
        ConvertTime(value, rec.EndTime);
        break;
    case 44:
        ConvertTime(value, rec.StartTime);
        break;
    case 47:
        text(rec.IOTA, 10);
        break;
    case 50:
        text(rec.OpName, 30);
        break;
    case 55:
        text(rec.QSLAction, 10);
        break;
    case 56:
        text(rec.Spez, 20);
        break;
    case 57:
        text(rec.WAE, 8);
        break;
    case 58: {
        // This number is strict, unlike the other numeric fields: "1h" throws, and in a run of
        // ConvertDevice that rolls back and aborts the import.
        bool ok = false;
        const int diff = value.toInt(&ok);
        if (!ok)
            throw TNKException(QStringLiteral("'%1' is not a valid integer value").arg(value));
        rec.TimeDiff = diff;
        break;
    }
    case 59:
        rec.Latitude = LeadingNumber(value);
        break;
    case 60:
        rec.Longitude = LeadingNumber(value);
        break;
    case 69:
        rec.Incomplete = LeadingInteger(value);
        break;
    case 71:
        text(rec.LotwStatus, 10);
        break;
    case 72:
        text(rec.EqslStatus, 10);
        break;
    case 73:
        rec.EqslReceived = LeadingInteger(value);
        break;
    case 74:
        rec.LotwReceived = LeadingInteger(value);
        break;
    case 81:
        rec.QSLCardNr = LeadingInteger(value);
        break;
    case 75:
        ConvertDate(value, rec.QSLSentDate);
        break;
    case 76:
        ConvertDate(value, rec.QSLReceivedDate);
        break;
    case 77:
        ConvertDate(value, rec.LotwSentDate);
        break;
    case 78:
        ConvertDate(value, rec.LotwReceivedDate);
        break;
    case 79:
        ConvertDate(value, rec.EqslSentDate);
        break;
    case 80:
        ConvertDate(value, rec.EqslReceivedDate);
        break;
    default:
        // A code unknown here as well changes nothing, as the false result is not used.
        SetNumberedField(rec, code, value);
        break;
    }
}

void TConvASCI::ConvertBand(const QString &value)
{
    TConvRecord &rec = Fields().Rec;
    TTKBand &bands = GetBandList();
    TConvRecord::Set(rec.BandText, value, 20);
    // The name is tried before the number, because a band name may begin with one: read as a
    // frequency, "20m" would be 20000 kHz. Only an unknown name is taken as a frequency, and
    // AssignBand comes last.
    rec.BandID = bands.BandIDOfName(value);
    if (rec.BandID <= 0) {
        rec.QRG = ReadFrequencyKHz(value);
        rec.BandID = rec.QRG > 0 ? bands.BandIDOfQRG(rec.QRG) : bands.BandIDOfName(value);
        if (rec.BandID <= 0)
            rec.BandID = GetConvUtil().AssignBand(rec.BandText);
        if (rec.BandID <= 0)
            GetConvUtil().InvalidateRecord(QStringLiteral("Invalid Band"));
    }
}

// With QSLActionSend off the comparison is true for the received column (false != true); with it
// on, for the sent column (true != false).
void TConvASCI::ConvertQSL(const QString &value, bool received)
{
    // The action follows the received column, or the sent column when the option says so.
    GetConvUtil().ApplyQSLColumn(Fields().Rec, value, received, QSLActionSend != received);
}

bool TConvASCI::TryTime(const QString &value, double &result, bool &nonZero)
{
    int hour = Hour, minute = Minute, second = Second, msec = MSec;
    bool read = PartsKnown;
    if (!read) {
        QString digits;
        for (const QChar c : value) {
            if (c.isDigit() && c.unicode() < 128)
                digits.append(c);
        }
        // Separators in the value are gone by now and colons are set after two and four digits:
        // "14.30" and "1430" both become 14:30, "143005" becomes 14:30:05.
        QString text = digits;
        if (text.size() > 2)
            text.insert(2, u':');
        if (text.size() > 5)
            text.insert(5, u':');
        const QStringList parts = text.split(u':');
        if (parts.size() >= 2 && !parts.last().isEmpty()) {
            hour = parts.at(0).toInt();
            minute = parts.at(1).toInt();
            second = parts.size() > 2 ? parts.at(2).toInt() : 0;
            msec = 0;
            read = hour < 24 && minute < 60 && second < 60;
        }
        if (!read) {
            // Reached when the digits alone make no time. "930" was split into 93 and 0; with the
            // picture "hhmm" it is padded to "0930" and read as 9:30.
            const QString &picture = GetConvUtil().TimeFormat;
            QString head = value.left(picture.size());
            while (head.size() < picture.size())
                head.prepend(u'0');
            msec = 0;
            read = ReadPictureTime(picture, head, hour, minute, second);
        }
        // Remembers that parts were read and were not all zero, even if the time check below
        // fails. With the picture "hh:mm" this tells "25:00" from text that holds no time at all.
        nonZero = nonZero || (read && (hour != 0 || minute != 0 || second != 0));
    }
    const QTime time(hour, minute, second, msec);
    if (!read || !time.isValid())
        return false;
    result = tnk::jet::toJetTime(time);
    return true;
}

void TConvASCI::ConvertTime(const QString &value, double &target)
{
    TTNKConvUtil &util = GetConvUtil();
    bool nonZero = false;
    if (TryTime(value, target, nonZero))
        return;
    // The operator is asked once for each picture that fails. Without the remembered picture, a
    // file with a wrong one would bring up the message on every line.
    if (!PartsKnown && util.TimeFormat != m_lastTimePicture) {
        ShowErrorMessage(TranslateText(QStringLiteral("INVTIME")) + QStringLiteral(": ") + value +
                         QLatin1Char('\r') + TranslateText(QStringLiteral("PLSPEC")));
        m_lastTimePicture = util.TimeFormat;
        ShowFieldAssignment(1);
        if (TryTime(value, target, nonZero))
            return;
    }
    target = 0;
    // Text that gave no time leaves 0 and a valid record; only a time that was read but is
    // impossible makes it invalid.
    if (nonZero)
        util.InvalidateRecord(CutText(TranslateText(QStringLiteral("INVTIME")), 40));
}

bool TConvASCI::TryDate(const QString &value, double &result)
{
    int year = Year, month = Month, day = Day;
    if (!PartsKnown) {
        const QString &picture = GetConvUtil().DateFormat;
        // The value is cut to the picture's length, so "20231224 1200" still fits "yyyymmdd".
        if (!ReadPictureDate(picture, value.left(picture.size()), year, month, day))
            return false;
        // Two-digit years: 29 to 99 are the last century.
        if (year < 29)
            year += 2000;
        else if (year < 100)
            year += 1900;
    }
    const QDate date(year, month, day);
    if (day <= 0 || month > 12 || !date.isValid())
        return false;
    result = tnk::jet::toJetDate(date);
    return true;
}

void TConvASCI::ConvertDate(const QString &value, double &target)
{
    TTNKConvUtil &util = GetConvUtil();
    if (TryDate(value, target))
        return;
    // As with times, a picture that failed is not asked about again until it changes. Typed parts
    // use no picture, so asking would not help them.
    if (!PartsKnown && util.DateFormat != m_lastDatePicture) {
        ShowErrorMessage(TranslateText(QStringLiteral("INVDATE")) + QStringLiteral(": ") + value +
                         QLatin1Char('\r') + TranslateText(QStringLiteral("PLSPEC")));
        m_lastDatePicture = util.DateFormat;
        ShowFieldAssignment(1);
        if (TryDate(value, target))
            return;
    }
    target = 0;
    // Stricter than for times: any date that stays unreadable makes the record invalid, including
    // the QSL dates. Blank and placeholder values were already filtered out by ConvertRecord.
    util.InvalidateRecord(CutText(TranslateText(QStringLiteral("INVDATE")), 40));
}
