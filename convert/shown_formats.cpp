/*
 * Finds a worksheet format by working back from a text already shown and the value behind it. For
 * a number, the text is parsed with the given separators, compared with the value within the
 * rounding its decimals allow, and turned into a pattern of zeros. For a moment, a depth-first
 * search reads the text as a chain of date parts, time parts and literals, rendering each part
 * from the moment and going back where the text disagrees. Find stores the resulting tokens in
 * m_tokens, which Shows, HasDate, HasTime and WorksheetFormat then read, so Find has to come
 * first. Parsing and checking both go through AppendPart, so a part cannot be recognised in one
 * spelling and shown in another.
 */
#include "convert/shown_formats.h"

#include <cmath>

#include <array>
#include <charconv>

namespace {

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Digits of a number, `width` at least, without a string of their own.
void AppendNumber(QString &out, int value, int width)
{
    // Digits come out lowest first and are written back to front: 7 at width 2 stores "7", pads
    // one zero and gives "07". An int has at most ten digits, so the buffer holds them all.
    char16_t digits[12];
    int n = 0;
    unsigned rest = unsigned(std::abs(value));
    do {
        digits[n++] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest > 0 && n < 11);
    for (int i = n; i < width; ++i)
        out += u'0';
    while (n > 0)
        out += QChar(digits[--n]);
}

// The English names a list's patterns give, made once.
const QString &MonthName(int month, bool longName)
{
    // Short names take slots 0 to 11 and long ones 12 to 23: March in full is 3 - 1 + 12 = 14, the
    // slot filled by m + 11. The month must be 1 to 12, which a valid date ensures. The array is
    // static, so the returned reference stays good.
    static const auto names = [] {
        std::array<QString, 24> all;
        for (int m = 1; m <= 12; ++m) {
            all[size_t(m - 1)] = QLocale::c().monthName(m, QLocale::ShortFormat);
            all[size_t(m + 11)] = QLocale::c().monthName(m, QLocale::LongFormat);
        }
        return all;
    }();
    return names[size_t(month - 1 + (longName ? 12 : 0))];
}

const QString &DayName(int day, bool longName)
{
    // Laid out as the months are: short names in slots 0 to 6, long ones in 7 to 13. Qt counts
    // days from Monday as 1 to Sunday as 7.
    static const auto names = [] {
        std::array<QString, 14> all;
        for (int d = 1; d <= 7; ++d) {
            all[size_t(d - 1)] = QLocale::c().dayName(d, QLocale::ShortFormat);
            all[size_t(d + 6)] = QLocale::c().dayName(d, QLocale::LongFormat);
        }
        return all;
    }();
    return names[size_t(day - 1 + (longName ? 7 : 0))];
}

} // namespace

bool ShownNumberFormat(double value, QStringView shown, const QLocale &locale, QString &format)
{
    // The separators may be temporaries; they live until the call returns, which is as long as the
    // views on them are used.
    return ShownNumberFormat(value, shown, locale.decimalPoint(), locale.groupSeparator(), format);
}

// Copies the text into a plain C number while counting its decimals and checking its groups, then
// lets the value decide whether the text may stand for it. `format` is written only on success.
bool ShownNumberFormat(double value, QStringView shown, QStringView point, QStringView group, QString &format)
{
    const QStringView text = shown.trimmed();
    // The number as C reads it.
    char digits[64];
    // The loops below stop at 40 and 60 characters, so the buffer cannot overflow. A text cut
    // short by these limits leaves `at` before its end and is refused there.
    int length = 0;
    qsizetype at = 0;
    if (text.startsWith(u'-')) {
        digits[length++] = '-';
        at = 1;
    }
    // The whole part: digits, groups of three after the first with the locale's separator.
    int wholeDigits = 0, inGroup = 0;
    bool grouped = false;
    while (at < text.size() && length < 40) {
        if (IsDigit(text[at])) {
            digits[length++] = char(text[at++].unicode());
            ++wholeDigits;
            ++inGroup;
        } else if (!group.isEmpty() && text.sliced(at).startsWith(group) && wholeDigits > 0 &&
                   (grouped ? inGroup == 3 : inGroup <= 3)) {
            // The first group may have one to three digits, each later one exactly three. In
            // "1234,567" the separator comes after four digits, so the loop stops at it.
            at += group.size();
            grouped = true;
            inGroup = 0;
        } else {
            break;
        }
    }
    // The last group has no separator after it to check it, so it is checked here: "12,34" ends
    // with two digits in its group and is refused. A text without whole digits, such as ".5", is
    // refused too.
    if (wholeDigits == 0 || (grouped && inGroup != 3))
        return false;
    // A leading zero is kept only by a pattern of its own width: such a text stays text.
    if (wholeDigits > 1 && digits[digits[0] == '-' ? 1 : 0] == '0')
        return false;
    int decimals = 0;
    if (at < text.size() && !point.isEmpty() && text.sliced(at).startsWith(point)) {
        at += point.size();
        digits[length++] = '.';
        while (at < text.size() && IsDigit(text[at]) && length < 60) {
            digits[length++] = char(text[at++].unicode());
            ++decimals;
        }
        if (decimals == 0)
            return false;
    }
    if (at != text.size())
        return false;
    double number = 0;
    // The text may differ from the value by half a unit of its last decimal: for "2.35" that is
    // 0.005, so 2.346 passes and 2.34 does not. The small relative term allows for binary rounding
    // at exact halves. The test for a finite value is needed because comparisons with NaN are
    // false and would let it through.
    if (std::from_chars(digits, digits + length, number).ec != std::errc() || !std::isfinite(value) ||
        std::fabs(number - value) > 0.5 * std::pow(10.0, -decimals) + 1e-9 * std::fabs(value))
        return false;
    if (!grouped && decimals == 0 && std::fabs(value) < 1e11) {
        format.clear(); // "General" shows a whole number of up to eleven digits as it is
        return true;
    }
    // Comma and point are the format's own notation here, whatever the locale shows: 1234.5 shown
    // as "1.234,50" with those separators also gives "#,##0.00".
    format = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        format += u'.' + QString(decimals, u'0');
    return true;
}

// Needs a valid moment, since month and weekday index the name tables; Find and Shows check this
// before they get here.
void TShownMomentFormat::AppendPart(QString &out, const Token &t, const QDateTime &moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    switch (t.Kind) {
    case Part::Literal:
        out += t.Text;
        break;
    case Part::Year4:
        AppendNumber(out, date.year(), 4);
        break;
    case Part::Year2:
        AppendNumber(out, date.year() % 100, 2);
        break;
    case Part::Month:
    case Part::Month2:
        AppendNumber(out, date.month(), t.Kind == Part::Month2 ? 2 : 1);
        break;
    case Part::MonthShort:
    case Part::MonthLong:
        out += MonthName(date.month(), t.Kind == Part::MonthLong);
        break;
    case Part::Day:
    case Part::Day2:
        AppendNumber(out, date.day(), t.Kind == Part::Day2 ? 2 : 1);
        break;
    case Part::DayShort:
    case Part::DayLong:
        out += DayName(date.dayOfWeek(), t.Kind == Part::DayLong);
        break;
    case Part::Hour:
    case Part::Hour2:
        AppendNumber(out, time.hour(), t.Kind == Part::Hour2 ? 2 : 1);
        break;
    case Part::Hour12:
    case Part::Hour12Two:
        // Hours 0 and 12 both show as 12, and 15 shows as 3.
        AppendNumber(out, time.hour() % 12 == 0 ? 12 : time.hour() % 12, t.Kind == Part::Hour12Two ? 2 : 1);
        break;
    case Part::Minute:
    case Part::Minute2:
        AppendNumber(out, time.minute(), t.Kind == Part::Minute2 ? 2 : 1);
        break;
    case Part::Second:
    case Part::Second2:
        AppendNumber(out, time.second(), t.Kind == Part::Second2 ? 2 : 1);
        break;
    case Part::AmPm:
        out += time.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM");
        break;
    }
}

void TShownMomentFormat::Render(const QDateTime &moment, QString &out) const
{
    out.resize(0); // keeps its room for the next cell
    for (const Token &t : m_tokens)
        AppendPart(out, t, moment);
}

// Although const, this overwrites the shared m_scratch, so one object must not be used from two
// threads at once.
bool TShownMomentFormat::Shows(const QDateTime &moment, QStringView shown) const
{
    if (m_tokens.empty() || !moment.isValid())
        return false;
    Render(moment, m_scratch);
    return m_scratch == shown;
}

// The old pattern is dropped first, so after a failure m_tokens is empty and Shows answers false
// for every text.
bool TShownMomentFormat::Find(const QDateTime &moment, QStringView shown)
{
    m_tokens.clear();
    std::vector<Token> tokens;
    if (!moment.isValid() || shown.isEmpty() || !Search(moment, shown, 0, tokens))
        return false;
    return true;
}

// Reads the text from `at` on as parts of the moment, trying each part that the text shows there; a
// field of the moment is shown once. On success m_tokens holds the pattern.
bool TShownMomentFormat::Search(const QDateTime &moment, QStringView shown, qsizetype at,
                                std::vector<Token> &tokens)
{
    // Field of a part: year, month, day, weekday, hour, minute, second, AM/PM.
    const auto field = [](Part p) {
        // Parts with the same number exclude each other: once Month2 is used, MonthShort is no
        // longer tried. A literal gives -1, which matches neither the hour nor the minute test
        // below.
        switch (p) {
        case Part::Year4:
        case Part::Year2:
            return 0;
        case Part::Month:
        case Part::Month2:
        case Part::MonthShort:
        case Part::MonthLong:
            return 1;
        case Part::Day:
        case Part::Day2:
            return 2;
        case Part::DayShort:
        case Part::DayLong:
            return 3;
        case Part::Hour:
        case Part::Hour2:
        case Part::Hour12:
        case Part::Hour12Two:
            return 4;
        case Part::Minute:
        case Part::Minute2:
            return 5;
        case Part::Second:
        case Part::Second2:
            return 6;
        case Part::AmPm:
            return 7;
        case Part::Literal:
            break;
        }
        return -1;
    };
    const auto used = [&](int f) {
        for (const Token &t : tokens)
            if (field(t.Kind) == f)
                return true;
        return false;
    };
    // Literals are skipped, so the ":" in "15:05" does not hide the hour from the minutes.
    const auto lastPart = [&]() {
        for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
            if (it->Kind != Part::Literal)
                return it->Kind;
        return Part::Literal;
    };
    if (at == shown.size()) {
        // A 12-hour clock needs its AM/PM, and AM/PM its 12-hour clock.
        bool hour12 = false, ampm = false;
        for (const Token &t : tokens) {
            hour12 = hour12 || t.Kind == Part::Hour12 || t.Kind == Part::Hour12Two;
            ampm = ampm || t.Kind == Part::AmPm;
        }
        if (hour12 != ampm || tokens.empty())
            return false;
        // Render works from m_tokens, so the pattern has to be stored before it can be checked
        // against the whole text, and is taken back if it differs.
        m_tokens = tokens;
        Render(moment, m_scratch);
        if (m_scratch != shown) {
            m_tokens.clear();
            return false;
        }
        return true;
    }
    const QChar c = shown[at];
    if (IsDigit(c) || c.isLetter()) {
        // The order settles ambiguous texts, as the first complete reading wins. Day comes before
        // month, so "05.05." on the fifth of May reads as day, then month. Two-digit forms come
        // before the plain ones, so a day 12 becomes "dd"; "May" is taken as the long name.
        static constexpr Part kParts[] = {
            Part::Year4,      Part::Day2,    Part::Day,      Part::Month2,    Part::Month,
            Part::Year2,      Part::Hour2,   Part::Hour,     Part::Hour12Two, Part::Hour12,
            Part::Minute2,    Part::Minute,  Part::Second2,  Part::Second,    Part::MonthLong,
            Part::MonthShort, Part::DayLong, Part::DayShort, Part::AmPm,
        };
        const Part last = lastPart();
        for (const Part p : kParts) {
            if (used(field(p)))
                continue;
            // Minutes right after the hour, seconds right after the minutes: so a worksheet reads them.
            if ((p == Part::Minute || p == Part::Minute2) && field(last) != 4)
                continue;
            // As minutes need an hour before them, seconds do too: a text of minutes and seconds
            // alone is not read as such.
            if ((p == Part::Second || p == Part::Second2) && field(last) != 5)
                continue;
            tokens.push_back({p, {}});
            QString piece;
            AppendPart(piece, tokens.back(), moment);
            // The match is tested before shown[end] is read, which keeps that index in range. For
            // day 20, "20" matches the start of "2024" but a digit follows, so it is not taken.
            // Dates written without separators find no pattern for the same reason.
            const qsizetype end = at + piece.size();
            // A number is a whole run of digits, a name a whole word.
            const bool whole =
                shown.mid(at).startsWith(piece) &&
                (end == shown.size() || (IsDigit(c) ? !IsDigit(shown[end]) : !shown[end].isLetter()));
            if (whole && Search(moment, shown, end, tokens))
                return true;
            // A failed branch must leave `tokens` as it found them, because used() and lastPart()
            // judge the next candidate by them.
            tokens.pop_back();
        }
        // Digits never become a literal: a number that no remaining part explains ends this
        // branch, and the caller tries its next part.
        if (IsDigit(c))
            return false;
        // A word that is no name is shown as it stands.
        qsizetype end = at;
        while (end < shown.size() && shown[end].isLetter())
            ++end;
        tokens.push_back({Part::Literal, shown.mid(at, end - at).toString()});
        if (Search(moment, shown, end, tokens))
            return true;
        tokens.pop_back();
        return false;
    }
    // Blanks and punctuation become literals one character at a time.
    tokens.push_back({Part::Literal, QString(c)});
    if (Search(moment, shown, at + 1, tokens))
        return true;
    tokens.pop_back();
    return false;
}

// Relies on the order of Part: the date parts must stay together from Year4 to DayLong. For a
// pattern of literals alone, both this and HasTime are false.
bool TShownMomentFormat::HasDate() const
{
    for (const Token &t : m_tokens)
        if (t.Kind >= Part::Year4 && t.Kind <= Part::DayLong)
            return true;
    return false;
}

// Everything from Hour to the end of Part counts as time, so a new date part must not be added
// after it.
bool TShownMomentFormat::HasTime() const
{
    for (const Token &t : m_tokens)
        if (t.Kind >= Part::Hour)
            return true;
    return false;
}

QString TShownMomentFormat::WorksheetFormat() const
{
    QString format;
    // Set by month names, weekday names and AM/PM, not by literal words. "15 Jan 2024" becomes
    // "[$-409]dd mmm yyyy", while a pattern of digits gets no prefix.
    bool names = false;
    for (const Token &t : m_tokens) {
        switch (t.Kind) {
        case Part::Literal:
            // Each character is marked on its own: the word "at" becomes "\a\t", and "15/01/2024"
            // gives "dd\/mm\/yyyy".
            for (const QChar c : t.Text) {
                // Blanks, colons, points and hyphens stand as they are; anything else is marked as text
                // (a "/" would become the locale's date separator, a letter a code).
                if (c != u' ' && c != u':' && c != u'.' && c != u'-')
                    format += u'\\';
                format += c;
            }
            break;
        case Part::Year4:
            format += QLatin1String("yyyy");
            break;
        case Part::Year2:
            format += QLatin1String("yy");
            break;
        case Part::Month:
            format += u'm';
            break;
        case Part::Month2:
            format += QLatin1String("mm");
            break;
        case Part::MonthShort:
            format += QLatin1String("mmm");
            names = true;
            break;
        case Part::MonthLong:
            format += QLatin1String("mmmm");
            names = true;
            break;
        case Part::Day:
            format += u'd';
            break;
        case Part::Day2:
            format += QLatin1String("dd");
            break;
        case Part::DayShort:
            format += QLatin1String("ddd");
            names = true;
            break;
        case Part::DayLong:
            format += QLatin1String("dddd");
            names = true;
            break;
        // Both clocks share the letter; the AM/PM code in the format makes the spreadsheet count
        // to twelve.
        case Part::Hour:
        case Part::Hour12:
            format += u'h';
            break;
        case Part::Hour2:
        case Part::Hour12Two:
            format += QLatin1String("hh");
            break;
        // The same letter as the month. A spreadsheet reads it as minutes after an hour, and
        // Search accepts minutes only where the last part before them is the hour.
        case Part::Minute:
            format += u'm';
            break;
        case Part::Minute2:
            format += QLatin1String("mm");
            break;
        case Part::Second:
            format += u's';
            break;
        case Part::Second2:
            format += QLatin1String("ss");
            break;
        case Part::AmPm:
            format += QLatin1String("AM/PM");
            names = true;
            break;
        }
    }
    // The names in English, as the list shows them, whatever language the spreadsheet speaks.
    return names ? QStringLiteral("[$-409]") + format : format;
}
