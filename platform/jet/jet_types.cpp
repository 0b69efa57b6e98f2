/*
 * Maps declared column types to Jet types, converts between Jet day numbers and Qt dates, and
 * writes literals and quoted names for SQL text. A day number counts days from kJetEpoch, with the
 * time of day as a fraction whose sign follows the day. The conversions back all go through
 * splitJetDate, so date and time parts taken separately agree with the combined value. Local times
 * also pass through a cache of UTC offsets per thread, the only state that changes here.
 */
#include "platform/jet/jet_types.h"

#include <QHash>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <string_view>

namespace tnk::jet {

namespace {
// Day 0; earlier dates have negative numbers.
const QDate kJetEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
} // namespace

DbError::DbError(const QString &message, const QString &sql, int code)
    : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql), m_code(code)
{
}

// SQLite's extended result codes keep the primary code in the low byte, so the mask accepts those
// variants too. Any exception other than a DbError gives false.
bool isDiskFull(const std::exception &error)
{
    const auto *db = dynamic_cast<const DbError *>(&error);
    return db && (db->code() & 0xff) == SQLITE_FULL;
}

// Counter counts as a number; DateTime and YesNo do not, although their values can be stored as
// numbers.
bool isNumberType(JetType type)
{
    switch (type) {
    case JetType::Byte:
    case JetType::SmallInt:
    case JetType::Integer:
    case JetType::Counter:
    case JetType::Single:
    case JetType::Double:
    case JetType::Numeric:
    case JetType::Currency:
        return true;
    default:
        return false;
    }
}

namespace {
struct TypeWord {
    std::string_view word;
    JetType type;
};

// Words must be upper case, ASCII and without spaces, because jetTypeOf looks them up in that
// form.
constexpr TypeWord kTypeWords[] = {
    {"TEXT", JetType::Text},
    {"VARCHAR", JetType::Text},
    {"CHAR", JetType::Text},
    {"CHARACTER", JetType::Text},
    {"STRING", JetType::Text},
    {"NVARCHAR", JetType::Text},
    {"NCHAR", JetType::Text},
    {"ALPHANUMERIC", JetType::Text},
    {"MEMO", JetType::Memo},
    {"LONGTEXT", JetType::Memo},
    {"LONGCHAR", JetType::Memo},
    {"NOTE", JetType::Memo},
    {"NTEXT", JetType::Memo},
    {"BYTE", JetType::Byte},
    {"TINYINT", JetType::Byte},
    {"INTEGER1", JetType::Byte},
    {"SMALLINT", JetType::SmallInt},
    {"SHORT", JetType::SmallInt},
    {"INTEGER2", JetType::SmallInt},
    {"INTEGER", JetType::Integer},
    {"INT", JetType::Integer},
    {"LONG", JetType::Integer},
    {"INTEGER4", JetType::Integer},
    {"COUNTER", JetType::Counter},
    {"AUTOINCREMENT", JetType::Counter},
    {"SINGLE", JetType::Single},
    {"REAL", JetType::Single},
    {"FLOAT4", JetType::Single},
    {"IEEESINGLE", JetType::Single},
    {"DOUBLE", JetType::Double},
    {"FLOAT", JetType::Double},
    {"FLOAT8", JetType::Double},
    {"NUMBER", JetType::Double},
    {"IEEEDOUBLE", JetType::Double},
    {"NUMERIC", JetType::Numeric},
    {"DECIMAL", JetType::Numeric},
    {"DEC", JetType::Numeric},
    {"CURRENCY", JetType::Currency},
    {"MONEY", JetType::Currency},
    {"DATETIME", JetType::DateTime},
    {"DATE", JetType::DateTime},
    {"TIME", JetType::DateTime},
    {"TIMESTAMP", JetType::DateTime},
    {"YESNO", JetType::YesNo},
    {"BIT", JetType::YesNo},
    {"LOGICAL", JetType::YesNo},
    {"LOGICAL1", JetType::YesNo},
    {"BOOLEAN", JetType::YesNo},
    {"BINARY", JetType::Binary},
    {"VARBINARY", JetType::Binary},
    {"LONGBINARY", JetType::Binary},
    {"OLEOBJECT", JetType::Binary},
    {"IMAGE", JetType::Binary},
    {"GENERAL", JetType::Binary},
    {"BLOB", JetType::Binary},
    {"GUID", JetType::Guid},
    {"UNIQUEIDENTIFIER", JetType::Guid},
};
// The length of "UNIQUEIDENTIFIER". It sizes the buffer in jetTypeOf, which answers Unknown for
// anything longer, so it must grow with any longer word in the table.
constexpr size_t kLongestTypeWord = 16;

JetType typeOfWord(std::string_view upper)
{
    for (const TypeWord &t : kTypeWords)
        if (t.word == upper)
            return t.type;
    return JetType::Unknown;
}
} // namespace

JetType jetTypeOf(const QString &declaredType)
{
    // The word before any "(" or space, trimmed and upper-cased; read in place, as every column of every
    // table a statement names is typed when the statement is translated.
    const QChar *b = declaredType.constData();
    const QChar *e = b + declaredType.size();
    while (b < e && b->isSpace())
        ++b;
    while (e > b && (e - 1)->isSpace())
        --e;
    // Cuts at the first "(" or at a space before it: "TEXT (50)" and "text(50)" both leave the
    // bare word, and "INTEGER NOT NULL" leaves "INTEGER".
    e = std::find(b, std::find(b, e, QLatin1Char('(')), QLatin1Char(' '));
    // Other white space, such as a tab before the "(", is not a cut above and is removed here.
    while (e > b && (e - 1)->isSpace())
        --e;
    char word[kLongestTypeWord];
    size_t n = 0;
    for (const QChar *c = b; c < e; ++c) {
        if (c->unicode() >= 0x80) {
            // A letter outside ASCII may upper-case into one inside it.
            const QString upper = QString(b, e - b).toUpper();
            // Checked after upper-casing, which can change the length, and before the loop below
            // writes into word.
            if (upper.size() > qsizetype(kLongestTypeWord))
                return JetType::Unknown;
            // Starts over, as upper holds the whole word and not just the part still unread. A
            // dotless i becomes "I", so "ınt" is read as "INT".
            n = 0;
            for (const QChar u : upper) {
                if (u.unicode() >= 0x80)
                    return JetType::Unknown;
                word[n++] = char(u.unicode());
            }
            return typeOfWord({word, n});
        }
        if (n == kLongestTypeWord)
            return JetType::Unknown;
        const char a = char(c->unicode());
        word[n++] = a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a;
    }
    return typeOfWord({word, n});
}

// The first number after a "(" wins for any type: "TEXT(50)" gives 50, "DECIMAL(18,4)" gives 18.
// Without one, CHAR and CHARACTER give 1, the other text words 255, and the remaining types 0.
int declaredLength(const QString &declaredType)
{
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = re.match(declaredType);
    if (m.hasMatch())
        return m.captured(1).toInt();
    const QString word = declaredType.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (jetTypeOf(declaredType) == JetType::Text && word != QLatin1String("CHAR") &&
        word != QLatin1String("CHARACTER"))
        return 255;
    if (word == QLatin1String("CHAR") || word == QLatin1String("CHARACTER"))
        return 1;
    return 0;
}

// Uses the date and clock time as they stand in the value, without converting zones. An invalid
// value gives 0.0, the same number as midnight of day 0.
double toJetDate(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    const qint64 days = kJetEpoch.daysTo(dateTime.date());
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before day 0 the fraction is subtracted, so that it moves away from zero: 06:00 on the day
    // before the epoch is -1.25, not -0.75.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

double toJetDate(const QDate &date)
{
    return date.isValid() ? double(kJetEpoch.daysTo(date)) : 0.0;
}

double toJetTime(const QTime &time)
{
    return time.isValid() ? double(time.msecsSinceStartOfDay()) / double(kMsPerDay) : 0.0;
}

namespace {
// Reverses toJetDate: -1.25 splits into day -1 and 0.25, which is 06:00. The number must be
// finite, so callers test that first.
void splitJetDate(double jetDate, QDate &date, QTime &time)
{
    const double whole = std::trunc(jetDate);
    qint64 ms = std::llround(std::fabs(jetDate - whole) * double(kMsPerDay));
    date = kJetEpoch.addDays(qint64(whole));
    // Rounding to milliseconds can fill the day: a fraction of 0.999999999 gives 86400000 ms,
    // which no QTime can hold, so it becomes midnight of the next day.
    if (ms >= kMsPerDay) {
        date = date.addDays(1);
        ms -= kMsPerDay;
    }
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
}

// The C library asks the zone file again for every local time it converts (a third of reading a long
// log). A day has one offset from UTC but on the days the clocks change: each day is asked once per
// thread, a changing day is converted exactly every time.
constexpr int kChangingDay = std::numeric_limits<int>::min();
int localOffsetOfDay(const QDate &date)
{
    thread_local QHash<qint64, int> offsets;
    const auto it = offsets.constFind(date.toJulianDay());
    if (it != offsets.constEnd())
        return *it;
    // Keeps the cache from growing without limit; dropped days are simply worked out again.
    if (offsets.size() > 200000)
        offsets.clear();
    // localtime_r, unlike mktime, does not ask the zone file again.
    const auto offsetAt = [](qint64 instant) {
        const time_t t = time_t(instant);
        struct tm parts {};
        return localtime_r(&t, &parts) ? int(parts.tm_gmtoff) : kChangingDay;
    };
    // The offset of a wall-clock time, or none where the clock jumps over it or passes it twice.
    const auto offsetOfWall = [&](qint64 wall) {
        // Reads the wall time as if it were UTC to get a first offset, then asks again at the
        // instant that offset leads to. Only if both agree is the offset accepted.
        const int guess = offsetAt(wall);
        const int offset = offsetAt(wall - guess);
        return guess != kChangingDay && offset == guess ? offset : kChangingDay;
    };
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    const qint64 midnight = (date.toJulianDay() - kUnixEpochJulianDay) * 86400;
    const int first = offsetOfWall(midnight);
    // Compares the first and last second of the day. If clocks go from UTC+1 to UTC+2 in between,
    // midnight gives 3600 and the end 7200, and the day is marked as changing.
    const bool oneOffset = first != kChangingDay && offsetOfWall(midnight + 86399) == first &&
                           offsetAt(midnight - first) == offsetAt(midnight + 86399 - first);
    return *offsets.insert(date.toJulianDay(), oneOffset ? first : kChangingDay);
}
} // namespace

// On a day with one offset, a local time comes back with the spec OffsetFromUTC, not LocalTime, so
// callers must not test for LocalTime. A number that is not finite gives an invalid QDateTime.
QDateTime fromJetDate(double jetDate, Qt::TimeSpec zone)
{
    if (!std::isfinite(jetDate))
        return {};
    QDate date;
    QTime time;
    splitJetDate(jetDate, date, time);
    if (zone == Qt::LocalTime && date.isValid()) {
        const int offset = localOffsetOfDay(date);
        if (offset != kChangingDay)
            return QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    return QDateTime(date, time, zone);
}

QDate jetDateToDate(double jetDate)
{
    if (!std::isfinite(jetDate))
        return {};
    QDate date;
    QTime time;
    splitJetDate(jetDate, date, time);
    return date;
}

// The sign does not matter to the time: 1.25 and -1.25 both give 06:00.
QTime jetDateToTime(double jetDate)
{
    if (!std::isfinite(jetDate))
        return {};
    QDate date;
    QTime time;
    splitJetDate(jetDate, date, time);
    return time;
}

// Month first, whatever the locale: day 0 becomes #12/30/1899#.
QString jetDateLiteral(const QDate &date)
{
    return QLatin1Char('#') + date.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('#');
}

// Written to the whole second; milliseconds are dropped, so reading the literal back need not give
// the same number.
QString jetDateTimeLiteral(const QDateTime &dateTime)
{
    return QLatin1Char('#') + dateTime.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")) + QLatin1Char('#');
}

// A quote inside the text is doubled so that it does not end the literal: it's becomes 'it''s'.
// Only the character passed as quote is treated so.
QString quoted(const QString &text, QChar quote)
{
    QString result;
    result.reserve(text.size() + 2);
    result += quote;
    for (const QChar c : text) {
        result += c;
        if (c == quote)
            result += quote;
    }
    result += quote;
    return result;
}

// Only the closing bracket would end the name, so it alone is doubled: a]b becomes [a]]b].
QString quotedName(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + inner + QLatin1Char(']');
}

} // namespace tnk::jet
