/*
 * Gives SQLite the functions and operators of Jet's expression language, registered under jet_
 * names, and converts values the way a typed Jet column takes them in. A call unpacks its
 * sqlite3_value arguments through shared helpers (text, number, dateOf, convertibleNumber),
 * computes in Qt types and hands the result back through resultText, resultNumber or resultDate.
 * Dates travel as plain numbers; a subtype on the value marks them as dates, so a later call can
 * print them as such. Text is turned into dates by parseJetDateText, and jetFormat and
 * jetStoreValue hold the formatting and storing rules that fnFormat and fnPut call. A connection
 * has to pass through registerJetFunctions before its SQL can use these names.
 */
#include "platform/jet/jet_functions.h"

#include "platform/jet/jet_text.h"
#include "platform/jet/jet_types.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tnk::jet {

namespace {

// ---- values -------------------------------------------------------------------------------------------

bool isNull(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// Looks at the storage class alone: the text '12' is not a number here. fnInstr and fnString
// depend on this to tell their argument forms apart.
bool isNumber(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// Declared ahead because text() prints marked dates through dateText(), which is defined much
// further down, beside formatDate().
QString text(sqlite3_value *v);
QString dateText(double jetDate);

// A value that is a date (a date column in a text context, the result of a date function) carries this
// subtype from one function to the next, so that it prints as a date where Jet prints it as text.
constexpr unsigned int kDateSubtype = 'D';

// The subtype alone is not enough: the value must also be stored as a number, or there would be no
// date number to print.
bool isDateValue(sqlite3_value *v)
{
    return sqlite3_value_subtype(v) == kDateSubtype && isNumber(v);
}

// Whole numbers below 1e15 print without point or exponent, so 3.0 gives "3"; the limit also keeps
// the cast to qint64 in range. Other values get 15 significant digits, which hides binary noise:
// 0.1 + 0.2 prints as "0.3".
QString numberToText(double d)
{
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

QString text(sqlite3_value *v)
{
    // Must come before the switch: a marked date is stored as an ordinary number and would
    // otherwise print as its bare date number.
    if (isDateValue(v))
        return dateText(sqlite3_value_double(v));
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberToText(sqlite3_value_double(v));
    case SQLITE_NULL:
        // Null comes back as an empty text, so a caller that has to tell the two apart must test
        // isNull() first. fnConcat uses this to join a Null as nothing.
        return {};
    default:
        // Blobs take this branch too, their bytes being read as UTF-8. The length is passed along,
        // so the text does not end at an embedded zero byte.
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
    }
}

// "&H1F" and "&O17" as Val reads them: up to 16 bits a signed Integer, up to 32 bits a signed Long.
bool radixValue(const QString &s, double &out)
{
    int i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
        ++i;
    // At least the "&" and one letter after it must be there; anything else is left to the decimal
    // reading in valOf().
    if (i + 1 >= s.size() || s[i] != QLatin1Char('&'))
        return false;
    const QChar kind = s[i + 1].toUpper();
    int base = 0;
    if (kind == QLatin1Char('H'))
        base = 16;
    else if (kind == QLatin1Char('O'))
        base = 8;
    else
        return false;
    quint64 value = 0;
    int digits = 0;
    for (int k = i + 2; k < s.size(); ++k) {
        const int d =
            s[k].isDigit() ? s[k].digitValue()
            : (base == 16 && s[k].toUpper() >= QLatin1Char('A') && s[k].toUpper() <= QLatin1Char('F'))
                ? s[k].toUpper().unicode() - 'A' + 10
                : -1;
        // The first character that is no digit of the base ends the number without an error:
        // "&H1FZ" gives 31 and "&O18" gives 1. With no digits at all the value stays 0 and the
        // text still counts as read.
        if (d < 0 || d >= base)
            break;
        value = value * quint64(base) + quint64(d);
        if (++digits > 22)
            break;
    }
    // The size of the value, not the number of digits, picks the signed type it wraps into:
    // "&HFFFF" is 65535 and becomes -1, "&H10000" stays 65536, and "&HFFFFFFFF" becomes -1 again.
    if (value <= 0xFFFF)
        out = double(qint16(quint16(value)));
    else if (value <= 0xFFFFFFFFULL)
        out = double(qint32(quint32(value)));
    else
        out = double(value);
    return true;
}

// Jet's Val(): the leading number of a text, blanks ignored; 0 when none.
double valOf(const QString &s)
{
    // Tried first, because the decimal scan below stops at "&" and would give 0.
    double radix = 0;
    if (radixValue(s, radix))
        return radix;
    QString digits;
    bool seenDigit = false, seenDot = false, seenExp = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Blanks are skipped wherever they stand, so "1 2 3" reads as 123.
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        if (c.isDigit()) {
            digits += c;
            seenDigit = true;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) &&
                   (digits.isEmpty() || digits.endsWith(QLatin1Char('e')))) {
            // A sign is taken only at the very start or straight after the exponent letter. "1-2"
            // therefore stops at the minus and gives 1.
            digits += c;
        } else if (c == QLatin1Char('.') && !seenDot && !seenExp) {
            digits += c;
            seenDot = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && seenDigit && !seenExp) {
            // Stored in lower case whatever was typed, since the sign test above looks for 'e'
            // only. An exponent needs a digit before it, so "e5" gives 0.
            digits += QLatin1Char('e');
            seenExp = true;
        } else {
            break;
        }
    }
    while (!digits.isEmpty() && !digits.back().isDigit() && digits.back() != QLatin1Char('.'))
        digits.chop(1);
    bool ok = false;
    const double d = digits.toDouble(&ok);
    return ok ? d : 0.0;
}

// Strict counterpart of valOf(): apart from outer blanks the whole text must be a number with '.'
// as the decimal point, so "12 apples" and "1,5" fail. Note that out is overwritten on failure as
// well.
bool textToNumber(const QString &s, double &out)
{
    bool ok = false;
    out = s.trimmed().toDouble(&ok);
    return ok;
}

// Lenient reading that cannot report failure. A text is tried as a number, then as a date, and
// last goes to SQLite's own conversion, which takes a leading number ("12 apples" gives 12) or 0.
// Null gives 0 too, so callers check for it beforehand; where bad text must raise an error,
// convertibleNumber() is used instead.
double number(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        double d = 0;
        if (textToNumber(text(v), d))
            return d;
        if (parseJetDateText(text(v), d))
            return d;
    }
    return sqlite3_value_double(v);
}

// Banker's rounding as Jet's CInt/CLng/Round do.
double roundHalfEven(double d)
{
    // 2.5 gives 2 and 3.5 gives 4; only exact ties go to the even neighbour, so 2.51 gives 3.
    const double r = std::nearbyint(d); // default rounding mode: to nearest, ties to even
    return r;
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns; b is a local and gone
    // right after.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// Whole results go back as INTEGER, so 4.0 becomes 4 while 4.5 stays a float. The limit of 9e15
// lies just under 2^53, up to which a double holds each whole number exactly.
void resultNumber(sqlite3_context *ctx, double d)
{
    if (d == std::floor(d) && std::fabs(d) < 9e15)
        sqlite3_result_int64(ctx, qint64(d));
    else
        sqlite3_result_double(ctx, d);
}

void error(sqlite3_context *ctx, const char *message)
{
    sqlite3_result_error(ctx, message, -1);
}

void error(sqlite3_context *ctx, const QString &message)
{
    const QByteArray b = message.toUtf8();
    // SQLite keeps its own copy of the message, so the local buffer may die with this call.
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

void resultDate(sqlite3_context *ctx, double d)
{
    // Value first, mark second: setting a result replaces what was set before, and the mark would
    // be lost in the other order.
    sqlite3_result_double(ctx, d);
    sqlite3_result_subtype(ctx, kDateSubtype);
}

// A value as a Jet date number (numbers stand; texts are parsed); false when no date.
bool dateOf(sqlite3_value *v, double &d)
{
    // Any number is taken as a date number, marked or not. Text has to look like a date: '45000'
    // is refused here although the number 45000 is accepted.
    if (isNumber(v)) {
        d = sqlite3_value_double(v);
        return true;
    }
    if (sqlite3_value_type(v) == SQLITE_TEXT)
        return parseJetDateText(text(v), d);
    // Reached by Null and blobs, with d left as it was. The callers return early on Null, so in
    // practice a blob ends in their type error.
    return false;
}

// Expands to a loop that returns from the function using it, and needs ctx, argc and argv under
// exactly these names. n counts the leading arguments whose Null makes the result Null; optional
// ones are left out of n, so that a Null there can fall back to its default.
#define ANY_NULL_RETURNS_NULL(n)                                                                             \
    for (int k_ = 0; k_ < (n) && k_ < argc; ++k_)                                                            \
        if (isNull(argv[k_])) {                                                                              \
            sqlite3_result_null(ctx);                                                                        \
            return;                                                                                          \
        }

using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);

// ---- logic and texts ----------------------------------------------------------------------------------

bool truthy(sqlite3_value *v)
{
    // A Null condition counts as false, so jet_iif takes its third argument and jet_switch moves
    // on to the next pair.
    if (isNull(v))
        return false;
    return number(v) != 0.0;
}

void fnIif(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // SQLite has worked out both values before the call, so an error in the branch not chosen
    // still fails the statement.
    sqlite3_result_value(ctx, truthy(argv[0]) ? argv[1] : argv[2]);
}

void fnNz(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!isNull(argv[0]))
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

void fnMid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    const QString s = text(argv[0]);
    const qint64 start = qint64(number(argv[1]));
    if (start < 1)
        return error(ctx, "Invalid procedure call or argument");
    // A missing or Null length means "to the end"; the full size is more than can be left, and
    // mid() clips it.
    qint64 len = argc > 2 && !isNull(argv[2]) ? qint64(number(argv[2])) : s.size();
    if (len < 0)
        return error(ctx, "Invalid procedure call or argument");
    // Jet counts from 1 and QString from 0: with "abcdef", start 3 and length 2 this is mid(2, 2),
    // giving "cd". A start past the end gives an empty text.
    resultText(ctx, s.mid(start - 1, len));
}

void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The null-check macro needs a name argc, and the parameter is unnamed here. The value is
    // right because the function is registered with two arguments only.
    int argc = 2;
    ANY_NULL_RETURNS_NULL(2);
    const qint64 n = qint64(number(argv[1]));
    if (n < 0)
        return error(ctx, "Invalid procedure call or argument");
    // A count beyond the length gives the whole text, with no error; fnRight behaves alike.
    resultText(ctx, text(argv[0]).left(n));
}

void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Stands in for the unnamed parameter, as in fnLeft.
    int argc = 2;
    ANY_NULL_RETURNS_NULL(2);
    const qint64 n = qint64(number(argv[1]));
    if (n < 0)
        return error(ctx, "Invalid procedure call or argument");
    resultText(ctx, text(argv[0]).right(n));
}

void fnLen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    // Measures the printed form in UTF-16 units: the number 12.0 has length 2, and a marked date
    // has the length of its date text.
    sqlite3_result_int64(ctx, text(argv[0]).size());
}

void fnUcase(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    // Works on Unicode letters, while SQLite's built-in upper() changes ASCII letters only unless
    // extended.
    resultText(ctx, text(argv[0]).toUpper());
}

void fnLcase(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    resultText(ctx, text(argv[0]).toLower());
}

// Strips the blank character alone; tabs and line breaks stay, which is why QString::trimmed() is
// not used. b and e bound the part kept, and "e > b" in the second loop stops a text of nothing
// but blanks from running past its start.
QString trimSpaces(const QString &s, bool left, bool right)
{
    int b = 0, e = int(s.size());
    if (left)
        while (b < e && s[b] == QLatin1Char(' '))
            ++b;
    if (right)
        while (e > b && s[e - 1] == QLatin1Char(' '))
            --e;
    return s.mid(b, e - b);
}

void fnTrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    resultText(ctx, trimSpaces(text(argv[0]), true, true));
}

void fnLtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    resultText(ctx, trimSpaces(text(argv[0]), true, false));
}

void fnRtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    resultText(ctx, trimSpaces(text(argv[0]), false, true));
}

// InStr([start,] s1, s2 [, compare]): 1-based position, 0 when not found; texts compare without case
// unless compare is 0 (binary).
void fnInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    int first = 0;
    qint64 start = 1;
    // With three arguments the call may be (start, s1, s2) or (s1, s2, compare); the storage class
    // of the first one decides. From here on first is the index of s1. A Null start is no number,
    // so it is read as s1 and the result is Null.
    if (argc >= 3 && isNumber(argv[0])) {
        start = qint64(number(argv[0]));
        first = 1;
        if (start < 1)
            return error(ctx, "Invalid procedure call or argument");
    }
    if (isNull(argv[first]) || isNull(argv[first + 1]))
        return sqlite3_result_null(ctx);
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    // Counted from first, so compare is found in either form. A missing, Null or nonzero compare
    // leaves case ignored.
    if (argc > first + 2 && !isNull(argv[first + 2]) && number(argv[first + 2]) == 0)
        cs = Qt::CaseSensitive;
    const QString s1 = text(argv[first]), s2 = text(argv[first + 1]);
    // A start one past the last character is still searched, since an empty s2 can match there;
    // anything further is "not found".
    if (start > s1.size() + 1)
        return sqlite3_result_int(ctx, 0);
    // indexOf() gives -1 for no match, which the + 1 turns into Jet's 0. In "banana", searching
    // "an" from start 3 looks from index 2, finds index 3 and returns 4.
    sqlite3_result_int64(ctx, s1.indexOf(s2, start - 1, cs) + 1);
}

void fnInstrRev(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2);
    const QString s1 = text(argv[0]), s2 = text(argv[1]);
    qint64 start = argc > 2 && !isNull(argv[2]) ? qint64(number(argv[2])) : -1;
    // A match must end at or before start, so the search begins s2's length earlier. For "an" in
    // "banana" with start 4, from is 2, the match at index 1 is found and the result is 2; without
    // a start from is 4 and the result is 4.
    const qint64 from = start < 0 ? s1.size() - s2.size() : start - s2.size();
    // Happens when s2 is longer than the part searched. It must be caught here, because
    // lastIndexOf() takes a negative position as counted from the end.
    if (from < 0)
        return sqlite3_result_int(ctx, 0);
    sqlite3_result_int64(ctx, s1.lastIndexOf(s2, from, Qt::CaseInsensitive) + 1);
}

void fnStr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    const double d = number(argv[0]);
    const QString s = numberToText(d);
    // Zero and positive numbers get a blank where the minus would stand: 5 gives " 5" and -5 gives
    // "-5".
    resultText(ctx, d >= 0 ? QLatin1Char(' ') + s : s);
}

void fnVal(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    // Numbers are handed back untouched, which spares large integers the trip through a double.
    if (isNumber(argv[0]))
        return sqlite3_result_value(ctx, argv[0]);
    resultNumber(ctx, valOf(text(argv[0])));
}

void fnCstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    // All the work is in text(): a marked date prints as a date and 2.0 as "2".
    resultText(ctx, text(argv[0]));
}

// Like number(), but tells the caller when a value has no numeric meaning. Text is tried as a
// plain number, then as True (-1) or False (0), then as a date, which yields its date number. Null
// would fail as an empty text, so callers handle it first.
bool convertibleNumber(sqlite3_value *v, double &d)
{
    if (isNumber(v)) {
        d = sqlite3_value_double(v);
        return true;
    }
    const QString s = text(v);
    if (textToNumber(s, d))
        return true;
    if (s.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        d = -1;
        return true;
    }
    if (s.trimmed().compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        d = 0;
        return true;
    }
    return parseJetDateText(s, d);
}

void integerConversion(sqlite3_context *ctx, int argc, sqlite3_value **argv, double low, double high)
{
    ANY_NULL_RETURNS_NULL(1);
    double d = 0;
    if (!convertibleNumber(argv[0], d))
        return error(ctx, "Data type mismatch in criteria expression.");
    // Rounding comes before the range test, so for jet_cint 32767.4 passes as 32767 while 32767.5
    // rounds to 32768 and overflows. The test in turn has to precede the cast, since casting a
    // double outside the qint64 range is undefined.
    d = roundHalfEven(d);
    if (d < low || d > high)
        return error(ctx, "Overflow");
    sqlite3_result_int64(ctx, qint64(d));
}

void fnCint(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    integerConversion(ctx, argc, argv, -32768, 32767);
}

void fnClng(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    integerConversion(ctx, argc, argv, -2147483648.0, 2147483647.0);
}

void fnCbyte(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    integerConversion(ctx, argc, argv, 0, 255);
}

// Serves jet_csng as well, so that name also returns a double at full precision.
void fnCdbl(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    double d = 0;
    if (!convertibleNumber(argv[0], d))
        return error(ctx, "Data type mismatch in criteria expression.");
    sqlite3_result_double(ctx, d);
}

void fnCcur(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    double d = 0;
    if (!convertibleNumber(argv[0], d))
        return error(ctx, "Data type mismatch in criteria expression.");
    // Keeps four decimals by scaling to ten-thousandths, with ties going to even: 0.03125 becomes
    // 312.5, rounds to 312 and gives 0.0312.
    sqlite3_result_double(ctx, roundHalfEven(d * 10000.0) / 10000.0);
}

void fnCbool(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    double d = 0;
    if (!convertibleNumber(argv[0], d))
        return error(ctx, "Data type mismatch in criteria expression.");
    // Jet's True is -1, so any nonzero number, 1 included, is turned into -1.
    sqlite3_result_int(ctx, d != 0 ? -1 : 0);
}

void fnCdate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    double d = 0;
    // Uses dateOf() and not convertibleNumber(), so a text must have one of the date shapes;
    // numbers and True as text are refused.
    if (!dateOf(argv[0], d))
        return error(ctx, "Data type mismatch in criteria expression.");
    resultDate(ctx, d);
}

void fnInt(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    // Integers have nothing to cut off, and returning them directly avoids losing digits beyond
    // 2^53 in a double.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        return sqlite3_result_value(ctx, argv[0]);
    // Rounds down, away from zero for negatives: -2.5 gives -3, where fnFix gives -2.
    resultNumber(ctx, std::floor(number(argv[0])));
}

void fnFix(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        return sqlite3_result_value(ctx, argv[0]);
    // Cuts towards zero: -2.5 gives -2.
    resultNumber(ctx, std::trunc(number(argv[0])));
}

void fnAbs(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const qint64 v = sqlite3_value_int64(argv[0]);
        return sqlite3_result_int64(ctx, v < 0 ? -v : v);
    }
    sqlite3_result_double(ctx, std::fabs(number(argv[0])));
}

void fnSgn(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    const double d = number(argv[0]);
    sqlite3_result_int(ctx, d > 0 ? 1 : (d < 0 ? -1 : 0));
}

void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    const int places = argc > 1 && !isNull(argv[1]) ? int(number(argv[1])) : 0;
    const double scale = std::pow(10.0, places);
    // Shifts the wanted decimals in front of the point, rounds with ties to even and shifts back:
    // 0.125 with 2 places becomes 12.5, then 12, then 0.12.
    const double d = roundHalfEven(number(argv[0]) * scale) / scale;
    // Without places the result is whole and may go back as an integer; with places it stays a
    // float, even when it happens to be whole.
    if (places == 0)
        resultNumber(ctx, d);
    else
        sqlite3_result_double(ctx, d);
}

void fnSqr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    const double d = number(argv[0]);
    if (d < 0)
        return error(ctx, "Invalid procedure call or argument");
    sqlite3_result_double(ctx, std::sqrt(d));
}

void fnSpace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    const qint64 n = qint64(number(argv[0]));
    // The upper limit keeps a single call from building a text of more than a million characters.
    // fnString has the same one.
    if (n < 0 || n > 1000000)
        return error(ctx, "Invalid procedure call or argument");
    resultText(ctx, QString(n, QLatin1Char(' ')));
}

void fnString(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2);
    const qint64 n = qint64(number(argv[0]));
    if (n < 0 || n > 1000000)
        return error(ctx, "Invalid procedure call or argument");
    QChar c;
    // A number is taken as a character code, cut to 16 bits; of a text the first character counts.
    // So (3, 65) gives "AAA" and (3, 'ab') gives "aaa".
    if (isNumber(argv[1]))
        c = QChar(int(number(argv[1])) & 0xFFFF);
    else {
        const QString s = text(argv[1]);
        if (s.isEmpty())
            return error(ctx, "Invalid procedure call or argument");
        c = s[0];
    }
    resultText(ctx, QString(n, c));
}

void fnIsNull(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_int(ctx, isNull(argv[0]) ? -1 : 0);
}

void fnIsNumeric(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double d = 0;
    // Text must be a number as a whole, so '12 apples' and '2024-01-05' both give 0. A date that
    // is stored as a number gives -1.
    sqlite3_result_int(ctx,
                       isNumber(argv[0]) || (!isNull(argv[0]) && textToNumber(text(argv[0]), d)) ? -1 : 0);
}

void fnAsc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    const QString s = text(argv[0]);
    if (s.isEmpty())
        return error(ctx, "Invalid procedure call or argument");
    // The UTF-16 code of the first character, which may lie above 255; fnChr accepts the same
    // range and reverses it.
    sqlite3_result_int(ctx, s[0].unicode());
}

void fnChr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    const int code = int(number(argv[0]));
    if (code < 0 || code > 0xFFFF)
        return error(ctx, "Invalid procedure call or argument");
    resultText(ctx, QString(QChar(code)));
}

void fnStrComp(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2);
    const Qt::CaseSensitivity cs =
        argc > 2 && !isNull(argv[2]) && number(argv[2]) == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // QString::compare() promises only the sign of its result, which is why the next line narrows
    // it to -1, 0 or 1.
    const int c = QString::compare(text(argv[0]), text(argv[1]), cs);
    sqlite3_result_int(ctx, c < 0 ? -1 : (c > 0 ? 1 : 0));
}

void fnReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(3);
    QString s = text(argv[0]);
    const QString find = text(argv[1]);
    // An empty search text has to be skipped: QString::replace() would find it between all
    // characters and insert the replacement there. The search heeds case, unlike the default in
    // fnInstr.
    if (!find.isEmpty())
        s.replace(find, text(argv[2]), Qt::CaseSensitive);
    resultText(ctx, s);
}

// Switch(condition1, value1, condition2, value2, ...): the value of the first true condition, else Null.
void fnSwitch(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Registered for any number of arguments, so SQLite does not check the count; an odd one would
    // leave a condition without its value.
    if (argc == 0 || argc % 2 != 0)
        return error(ctx, "Invalid procedure call or argument");
    for (int k = 0; k + 1 < argc; k += 2)
        if (truthy(argv[k]))
            return sqlite3_result_value(ctx, argv[k + 1]);
    sqlite3_result_null(ctx);
}

// Choose(index, value1, value2, ...): the value at the index rounded to a whole number; Null outside.
void fnChoose(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2)
        return error(ctx, "Invalid procedure call or argument");
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    double d = 0;
    if (!convertibleNumber(argv[0], d))
        return error(ctx, "Data type mismatch in criteria expression.");
    // Ties go to the even number, so 1.5 and 2.5 both choose the second value, and 0.5 becomes 0
    // and gives Null.
    const double index = roundHalfEven(d);
    if (index < 1 || index > argc - 1)
        return sqlite3_result_null(ctx);
    // argv[0] is the index itself, so value number n stands at argv[n] without any shift.
    sqlite3_result_value(ctx, argv[int(index)]);
}

// A date column's value in a text context (the translator wraps it): the number, marked as a date.
void fnDt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, argv[0]);
    // Null and text go through unmarked and later print as they are.
    if (isNumber(argv[0]))
        sqlite3_result_subtype(ctx, kDateSubtype);
}

// LIKE where SQLite's own does not give Jet's answer: letters beyond ASCII, character lists.
void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2);
    bool valid = true;
    const bool match = jetLike(text(argv[0]), text(argv[1]), valid);
    if (!valid)
        return error(ctx, "Invalid pattern string");
    // Gives 1 for true as SQLite's own LIKE does, not Jet's -1; fnXor allows for such mixed truth
    // values.
    sqlite3_result_int(ctx, match ? 1 : 0);
}

// Yields the types jetStoreValue() tells apart: qlonglong, double, QString and QByteArray, with an
// invalid QVariant for Null. A date mark is not carried over; the date stays a number.
QVariant variantOf(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return QVariant(text(v));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        return {};
    }
}

// jet_put(value, Jet type, length, column): a value written into a typed column, as Jet converts it
// (see jetStoreValue); the common cases pass straight through.
void fnPut(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const auto type = JetType(sqlite3_value_int(argv[1]));
    const int length = sqlite3_value_int(argv[2]);
    const int vt = sqlite3_value_type(v);
    // Values that already fit leave the function inside this switch; a break means the value needs
    // converting or refusing by jetStoreValue() below.
    switch (type) {
    case JetType::Text:
        // The count is in UTF-8 bytes, which is never below the count of UTF-16 units, so passing
        // it proves that the text fits. "Müller" has 7 bytes but 6 characters: for length 6 it
        // fails here and is then accepted by the exact test in jetStoreValue().
        if (vt == SQLITE_NULL || (vt == SQLITE_TEXT && sqlite3_value_bytes(v) <= length))
            return sqlite3_result_value(ctx, v);
        break;
    case JetType::Byte:
    case JetType::SmallInt:
    case JetType::Integer:
    case JetType::Counter:
        if (vt == SQLITE_NULL)
            return sqlite3_result_null(ctx);
        if (vt == SQLITE_INTEGER) {
            const qint64 i = sqlite3_value_int64(v);
            // Counter shares the 32-bit range of Integer. An integer out of range breaks out of
            // the switch and gets its overflow error below, as floats and texts get their rounding
            // and parsing there.
            const bool fits = type == JetType::Byte       ? i >= 0 && i <= 255
                              : type == JetType::SmallInt ? i >= -32768 && i <= 32767
                                                          : i >= -2147483648LL && i <= 2147483647LL;
            if (fits)
                return sqlite3_result_int64(ctx, i);
        }
        break;
    case JetType::DateTime:
    case JetType::Single:
    case JetType::Double:
    case JetType::Numeric:
        if (vt == SQLITE_NULL || vt == SQLITE_INTEGER || vt == SQLITE_FLOAT)
            return sqlite3_result_value(ctx, v);
        break;
    case JetType::YesNo:
        // Only the two stored forms, 0 and -1, pass. Null becomes 0 and other numbers become -1 in
        // jetStoreValue().
        if (vt == SQLITE_INTEGER && (sqlite3_value_int64(v) == 0 || sqlite3_value_int64(v) == -1))
            return sqlite3_result_value(ctx, v);
        break;
    default:
        return sqlite3_result_value(ctx, v);
    }
    // SQLite calls this function from C code, through which no C++ exception may travel, so a
    // DbError is caught here and reported as an SQL error.
    try {
        const QVariant out = jetStoreValue(variantOf(v), type, length, text(argv[3]));
        switch (out.typeId()) {
        case QMetaType::LongLong:
            return sqlite3_result_int64(ctx, out.toLongLong());
        case QMetaType::Double:
            return sqlite3_result_double(ctx, out.toDouble());
        case QMetaType::QString:
            return resultText(ctx, out.toString());
        default:
            // Null stays Null. Any other type means that jetStoreValue() gave the value back as it
            // was, so the original argument is returned.
            if (out.isNull())
                return sqlite3_result_null(ctx);
            return sqlite3_result_value(ctx, v);
        }
    } catch (const DbError &e) {
        error(ctx, e.message());
    }
}

// ---- operators ----------------------------------------------------------------------------------------

// Jet's "+": adds numbers, joins texts, Null when either side is Null.
void fnPlus(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    const bool t0 = sqlite3_value_type(argv[0]) == SQLITE_TEXT,
               t1 = sqlite3_value_type(argv[1]) == SQLITE_TEXT;
    // Two texts are joined even when both look like numbers: '1' + '2' is '12'. With a single text
    // the sides are added, so 5 + '3' is 8 and 1 + 'abc' is an error.
    if (t0 && t1)
        return resultText(ctx, text(argv[0]) + text(argv[1]));
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        qint64 r = 0;
        // Integers are added exactly in 64 bits; on overflow the sum is formed again as a double
        // below.
        if (!__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &r))
            return sqlite3_result_int64(ctx, r);
    }
    double a = 0, b = 0;
    if (!convertibleNumber(argv[0], a) || !convertibleNumber(argv[1], b))
        return error(ctx, "Data type mismatch in criteria expression.");
    // Once a text was involved, whole operands give an integer result, 8 and not 8.0. Two numbers
    // of which one is a float stay a float.
    if ((t0 || t1) && a == std::floor(a) && b == std::floor(b))
        return resultNumber(ctx, a + b);
    sqlite3_result_double(ctx, a + b);
}

// Jet's "&": joins the text forms; Null counts as an empty text unless both sides are Null.
void fnConcat(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) && isNull(argv[1]))
        return sqlite3_result_null(ctx);
    resultText(ctx, text(argv[0]) + text(argv[1]));
}

void fnMod(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2);
    // Both operands are rounded to whole numbers first, so 10.6 and 3 are worked as 11 and 3 and
    // give 2. A divisor such as 0.4 rounds to 0 and counts as a division by zero.
    const double a = roundHalfEven(number(argv[0])), b = roundHalfEven(number(argv[1]));
    if (b == 0)
        return error(ctx, "Division by zero");
    // fmod() takes the sign of the dividend: -7 and 3 give -1.
    resultNumber(ctx, std::fmod(a, b));
}

void fnIdiv(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2);
    const double a = roundHalfEven(number(argv[0])), b = roundHalfEven(number(argv[1]));
    if (b == 0)
        return error(ctx, "Division by zero");
    // Operands are rounded before dividing, as in fnMod, and the quotient is cut towards zero: -7
    // by 2 gives -3, not -4.
    resultNumber(ctx, std::trunc(a / b));
}

void fnPow(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2);
    sqlite3_result_double(ctx, std::pow(number(argv[0]), number(argv[1])));
}

// Jet's "/": floating-point division whatever the operands ("7 / 2" is 3.5); "\\" divides integers.
void fnDiv(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2);
    double a = 0, b = 0;
    if (!convertibleNumber(argv[0], a) || !convertibleNumber(argv[1], b))
        return error(ctx, "Data type mismatch in criteria expression.");
    // Must be tested here: SQLite's own "/" would give Null for a zero divisor, and a C++ double
    // division infinity or NaN.
    if (b == 0)
        return error(ctx, "Division by zero");
    sqlite3_result_double(ctx, a / b);
}

// Jet's XOR: bitwise on numbers, so True (-1) XOR False (0) is True. A comparison of the engine gives 1
// for true; where both sides are truth values (-1, 0, 1) and one is Jet's -1, they count as booleans.
void fnXor(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2);
    double a = 0, b = 0;
    if (!convertibleNumber(argv[0], a) || !convertibleNumber(argv[1], b))
        return error(ctx, "Data type mismatch in criteria expression.");
    const qint64 x = qint64(roundHalfEven(a)), y = qint64(roundHalfEven(b));
    const bool truthValues = x >= -1 && x <= 1 && y >= -1 && y <= 1;
    // Bitwise, True as -1 against an engine true of 1 would give -2, which reads as true although
    // both sides are true. Comparing the sides as booleans gives 0.
    if (truthValues && (x == -1 || y == -1))
        return sqlite3_result_int(ctx, (x != 0) != (y != 0) ? -1 : 0);
    // Other numbers combine bit by bit: 5 and 3 give 6.
    sqlite3_result_int64(ctx, x ^ y);
}

// ---- dates --------------------------------------------------------------------------------------------

void dateParts(sqlite3_context *ctx, int argc, sqlite3_value **argv, int part)
{
    ANY_NULL_RETURNS_NULL(1);
    double d = 0;
    if (!dateOf(argv[0], d))
        return error(ctx, "Data type mismatch in criteria expression.");
    // Read as UTC because a Jet date number has no time zone; in local time the hours skipped by
    // daylight saving could shift the result. The other date functions do the same.
    const QDateTime dt = fromJetDate(d, Qt::UTC);
    int v = 0;
    switch (part) {
    case 0:
        v = dt.date().year();
        break;
    case 1:
        v = dt.date().month();
        break;
    case 2:
        v = dt.date().day();
        break;
    case 3:
        v = dt.time().hour();
        break;
    case 4:
        v = dt.time().minute();
        break;
    case 5:
        v = dt.time().second();
        break;
    case 6:
        // Qt counts Monday as 1 to Sunday as 7. The remainder turns Sunday into 0, and adding 1
        // makes Monday 2 and Saturday 7.
        v = dt.date().dayOfWeek() % 7 + 1;
        break; // Sunday = 1
    }
    sqlite3_result_int(ctx, v);
}

void fnYear(sqlite3_context *c, int n, sqlite3_value **v)
{
    dateParts(c, n, v, 0);
}
void fnMonth(sqlite3_context *c, int n, sqlite3_value **v)
{
    dateParts(c, n, v, 1);
}
void fnDay(sqlite3_context *c, int n, sqlite3_value **v)
{
    dateParts(c, n, v, 2);
}
void fnHour(sqlite3_context *c, int n, sqlite3_value **v)
{
    dateParts(c, n, v, 3);
}
void fnMinute(sqlite3_context *c, int n, sqlite3_value **v)
{
    dateParts(c, n, v, 4);
}
void fnSecond(sqlite3_context *c, int n, sqlite3_value **v)
{
    dateParts(c, n, v, 5);
}
void fnWeekday(sqlite3_context *c, int n, sqlite3_value **v)
{
    dateParts(c, n, v, 6);
}

void fnDateValue(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    double d = 0;
    if (!dateOf(argv[0], d))
        return error(ctx, "Data type mismatch in criteria expression.");
    resultDate(ctx, toJetDate(jetDateToDate(d)));
}

void fnTimeValue(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    double d = 0;
    if (!dateOf(argv[0], d))
        return error(ctx, "Data type mismatch in criteria expression.");
    resultDate(ctx, toJetTime(jetDateToTime(d)));
}

void fnDateSerial(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(3);
    int year = int(number(argv[0]));
    // Years of one or two digits fall into 1930 to 2029: 29 becomes 2029 and 30 becomes 1930.
    // parseJetDateText() uses the same split, and the two should stay alike.
    if (year >= 0 && year < 30)
        year += 2000;
    else if (year >= 30 && year < 100)
        year += 1900;
    const int month = int(number(argv[1]));
    const int day = int(number(argv[2]));
    // months and days beyond their range carry over, as in Jet
    QDate date = QDate(year, 1, 1).addMonths(month - 1);
    // Days are added after the months, starting from the 1st, so addMonths() has no month end to
    // clip to. 2024, 14, 1 gives 1 February 2025, and 2024, 3, 0 gives 29 February 2024.
    date = date.addDays(day - 1);
    if (!date.isValid())
        return error(ctx, "Invalid procedure call or argument");
    resultDate(ctx, toJetDate(date));
}

void fnTimeSerial(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(3);
    // Adding everything up in seconds makes overruns carry: 1 hour and 90 minutes are 9000
    // seconds, or 02:30. A total of 24 hours or more gives a number of 1 or above and so runs into
    // the next day.
    const double seconds = number(argv[0]) * 3600 + number(argv[1]) * 60 + number(argv[2]);
    resultDate(ctx, seconds / 86400.0);
}

// Reads the local clock. Like fnDate and fnTime it is registered as not deterministic, so SQLite
// may not treat repeated calls as having one fixed value.
void fnNow(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultDate(ctx, toJetDate(QDateTime::currentDateTime()));
}

void fnDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultDate(ctx, toJetDate(QDate::currentDate()));
}

void fnTime(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultDate(ctx, toJetTime(QTime::currentTime()));
}

// Bad stands for an unknown interval code; the date functions turn it into an argument error.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second, Bad };

// Case and outer blanks do not matter, but the number of letters does: "y" is the day of the year
// and "yyyy" the year, "w" and "ww" differ, and "yy" is unknown. Minutes are "n", because "m"
// means months.
Interval intervalOf(const QString &s)
{
    const QString i = s.trimmed().toLower();
    if (i == QLatin1String("yyyy"))
        return Interval::Year;
    if (i == QLatin1String("q"))
        return Interval::Quarter;
    if (i == QLatin1String("m"))
        return Interval::Month;
    if (i == QLatin1String("y"))
        return Interval::DayOfYear;
    if (i == QLatin1String("d"))
        return Interval::Day;
    if (i == QLatin1String("w"))
        return Interval::Weekday;
    if (i == QLatin1String("ww"))
        return Interval::Week;
    if (i == QLatin1String("h"))
        return Interval::Hour;
    if (i == QLatin1String("n"))
        return Interval::Minute;
    if (i == QLatin1String("s"))
        return Interval::Second;
    return Interval::Bad;
}

void fnDateAdd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(3);
    const Interval iv = intervalOf(text(argv[0]));
    const double n = number(argv[1]);
    double d = 0;
    if (!dateOf(argv[2], d))
        return error(ctx, "Data type mismatch in criteria expression.");
    QDateTime dt = fromJetDate(d, Qt::UTC);
    // Calendar units cut the count to a whole number, so 1.9 months add one. Hours, minutes and
    // seconds keep the fraction by going through milliseconds: 1.5 hours add 5,400,000.
    switch (iv) {
    case Interval::Year:
        dt = dt.addYears(int(std::trunc(n)));
        break;
    case Interval::Quarter:
        dt = dt.addMonths(int(std::trunc(n)) * 3);
        break;
    case Interval::Month:
        // addMonths() moves to the last valid day where the target month is shorter: 31 January
        // plus one month is the end of February.
        dt = dt.addMonths(int(std::trunc(n)));
        break;
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday:
        // All three codes add plain days; "w" does not skip weekends.
        dt = dt.addDays(qint64(std::trunc(n)));
        break;
    case Interval::Week:
        dt = dt.addDays(qint64(std::trunc(n)) * 7);
        break;
    case Interval::Hour:
        dt = dt.addMSecs(qint64(std::llround(n * 3600000.0)));
        break;
    case Interval::Minute:
        dt = dt.addMSecs(qint64(std::llround(n * 60000.0)));
        break;
    case Interval::Second:
        dt = dt.addMSecs(qint64(std::llround(n * 1000.0)));
        break;
    case Interval::Bad:
        return error(ctx, "Invalid procedure call or argument");
    }
    resultDate(ctx, toJetDate(dt));
}

// DateDiff counts the interval boundaries between the two dates, as Jet does.
void fnDateDiff(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(3);
    const Interval iv = intervalOf(text(argv[0]));
    double a = 0, b = 0;
    if (!dateOf(argv[1], a) || !dateOf(argv[2], b))
        return error(ctx, "Data type mismatch in criteria expression.");
    const QDateTime x = fromJetDate(a, Qt::UTC), y = fromJetDate(b, Qt::UTC);
    const qint64 secX = x.toSecsSinceEpoch(), secY = y.toSecsSinceEpoch();
    // Rounds down for times before 1970 as well, whose seconds are negative. Plain division would
    // put -1 second into hour 0 together with the first hour of 1970; here it gives -1, so the
    // boundary at midnight is counted.
    auto floorDiv = [](qint64 v, qint64 d) { return v >= 0 ? v / d : -((-v + d - 1) / d); };
    qint64 r = 0;
    switch (iv) {
    case Interval::Year:
        // Only the year numbers count: from 31 December to 1 January is 1.
        r = y.date().year() - x.date().year();
        break;
    case Interval::Quarter:
        // Numbers the quarters without a gap across years: November 2023 is 2023 * 4 + 3 = 8095
        // and February 2024 is 8096, so the difference is 1.
        r = (y.date().year() * 4 + (y.date().month() - 1) / 3) -
            (x.date().year() * 4 + (x.date().month() - 1) / 3);
        break;
    case Interval::Month:
        r = (y.date().year() * 12 + y.date().month()) - (x.date().year() * 12 + x.date().month());
        break;
    case Interval::DayOfYear:
    case Interval::Day:
        r = x.date().daysTo(y.date());
        break;
    case Interval::Weekday:
        // Counts full spans of seven days from the first date, so 13 days give 1, whichever
        // weekdays they cover. "ww" below counts Sundays instead.
        r = x.date().daysTo(y.date()) / 7;
        break;
    case Interval::Week: {
        // Sundays crossed
        auto sundayIndex = [](const QDate &d) { return d.toJulianDay() - (d.dayOfWeek() % 7); };
        // The lambda gives the day number of the Sunday on or before a date, so the difference is
        // a multiple of 7. Saturday to the next day gives 1, while Sunday to the Saturday after it
        // gives 0.
        r = (sundayIndex(y.date()) - sundayIndex(x.date())) / 7;
        break;
    }
    case Interval::Hour:
        // Counts full hours passed on the clock, not time elapsed: 10:59 to 11:01 gives 1. Minutes
        // work likewise.
        r = floorDiv(secY, 3600) - floorDiv(secX, 3600);
        break;
    case Interval::Minute:
        r = floorDiv(secY, 60) - floorDiv(secX, 60);
        break;
    case Interval::Second:
        r = secY - secX;
        break;
    case Interval::Bad:
        return error(ctx, "Invalid procedure call or argument");
    }
    sqlite3_result_int64(ctx, r);
}

void fnDatePart(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(2);
    const Interval iv = intervalOf(text(argv[0]));
    double d = 0;
    if (!dateOf(argv[1], d))
        return error(ctx, "Data type mismatch in criteria expression.");
    const QDateTime dt = fromJetDate(d, Qt::UTC);
    int r = 0;
    switch (iv) {
    case Interval::Year:
        r = dt.date().year();
        break;
    case Interval::Quarter:
        // Whole-number division groups the months by three: January to March give 1, and December
        // gives 11 / 3 + 1 = 4.
        r = (dt.date().month() - 1) / 3 + 1;
        break;
    case Interval::Month:
        r = dt.date().month();
        break;
    case Interval::DayOfYear:
        r = dt.date().dayOfYear();
        break;
    case Interval::Day:
        r = dt.date().day();
        break;
    case Interval::Weekday:
        r = dt.date().dayOfWeek() % 7 + 1;
        break;
    case Interval::Week: {
        // week of the year with weeks starting on Sunday, week 1 holding January 1
        const QDate jan1(dt.date().year(), 1, 1);
        // The weekday of 1 January, with Sunday as 0, pads the first week. 2024 began on a Monday,
        // so the padding is 1: 6 January gives (5 + 1) / 7 + 1 = 1, and Sunday 7 January gives (6
        // + 1) / 7 + 1 = 2.
        r = (dt.date().dayOfYear() - 1 + (jan1.dayOfWeek() % 7)) / 7 + 1;
        break;
    }
    case Interval::Hour:
        r = dt.time().hour();
        break;
    case Interval::Minute:
        r = dt.time().minute();
        break;
    case Interval::Second:
        r = dt.time().second();
        break;
    case Interval::Bad:
        return error(ctx, "Invalid procedure call or argument");
    }
    sqlite3_result_int(ctx, r);
}

void fnFormat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ANY_NULL_RETURNS_NULL(1);
    QVariant v;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
        v = qlonglong(sqlite3_value_int64(argv[0]));
        break;
    case SQLITE_FLOAT:
        v = sqlite3_value_double(argv[0]);
        break;
    default:
        v = text(argv[0]);
        break;
    }
    const QString format = argc > 1 && !isNull(argv[1]) ? text(argv[1]) : QString();
    // Has to happen here because the QVariant holds the bare number and not the date mark;
    // jetFormat() would print the date number.
    if (format.isEmpty() && isDateValue(argv[0]))
        return resultText(ctx, dateText(sqlite3_value_double(argv[0])));
    resultText(ctx, jetFormat(v, format));
}

// ---- aggregates ---------------------------------------------------------------------------------------

struct Kept {
    sqlite3_value *value;
};

void firstStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *k = static_cast<Kept *>(sqlite3_aggregate_context(ctx, sizeof(Kept)));
    // The argument is valid only during this call, hence the copy. A Null in the first row is
    // copied as a value too, so later rows do not replace it.
    if (k && !k->value)
        k->value = sqlite3_value_dup(argv[0]);
}

void lastStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *k = static_cast<Kept *>(sqlite3_aggregate_context(ctx, sizeof(Kept)));
    if (!k)
        return;
    // Frees the copy from the row before; on the first row this is a null pointer, which SQLite
    // ignores.
    sqlite3_value_free(k->value);
    k->value = sqlite3_value_dup(argv[0]);
}

void keptFinal(sqlite3_context *ctx)
{
    // Size 0 asks for the existing memory without allocating any, so for a group that had no rows
    // k is null and the result is Null.
    auto *k = static_cast<Kept *>(sqlite3_aggregate_context(ctx, 0));
    if (k && k->value) {
        sqlite3_result_value(ctx, k->value);
        // Freed after sqlite3_result_value() has taken its copy. SQLite releases the struct's
        // memory itself, but not what the struct points to.
        sqlite3_value_free(k->value);
        k->value = nullptr;
    } else {
        sqlite3_result_null(ctx);
    }
}

// First and Last with order keys after the value: the value of the row with the lowest (First) or
// highest (Last) keys, compared in turn as numbers; rows with equal keys keep the order fed. SQLite
// feeds a group's rows in no promised order, so callers that need the log's order name its keys.
struct KeptBy {
    sqlite3_value *value;
    // A pointer, since SQLite supplies zeroed raw memory and runs no constructor or destructor.
    // Being non-null, it also records that a row has been kept; keptByFinal() deletes it.
    std::vector<double> *keys;
};

void keptByStep(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool last)
{
    auto *k = static_cast<KeptBy *>(sqlite3_aggregate_context(ctx, sizeof(KeptBy)));
    if (!k)
        return;
    std::vector<double> keys;
    // A Null key sorts below each finite number, so such a row is preferred by First and passed
    // over by Last.
    for (int i = 1; i < argc; ++i)
        keys.push_back(isNull(argv[i]) ? -std::numeric_limits<double>::infinity() : number(argv[i]));
    // Vectors compare key by key from the left: (1, 2) comes before (1, 3). On equal keys First
    // keeps the row it has and Last takes the newer one, which is what the two different tests are
    // for.
    if (k->keys && (last ? keys < *k->keys : !(keys < *k->keys)))
        return;
    sqlite3_value_free(k->value);
    k->value = sqlite3_value_dup(argv[0]);
    if (!k->keys)
        k->keys = new std::vector<double>;
    *k->keys = std::move(keys);
}

void firstByStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    keptByStep(ctx, argc, argv, false);
}

void lastByStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    keptByStep(ctx, argc, argv, true);
}

void keptByFinal(sqlite3_context *ctx)
{
    auto *k = static_cast<KeptBy *>(sqlite3_aggregate_context(ctx, 0));
    if (k && k->value)
        sqlite3_result_value(ctx, k->value);
    else
        sqlite3_result_null(ctx);
    if (k) {
        // Runs after the result has been copied. Both pointers are released and cleared here, as
        // nothing else cleans up what the group's memory points to.
        sqlite3_value_free(k->value);
        k->value = nullptr;
        delete k->keys;
        k->keys = nullptr;
    }
}

struct Entry {
    const char *name;
    // Number of SQL arguments; -1 accepts any number and leaves the check to the function.
    int args;
    Fn fn;
    // False for functions that read the clock.
    bool deterministic;
};

} // namespace

// ---- Format -------------------------------------------------------------------------------------------

namespace {

// Named formats are matched first, as whole texts. Anything else is read from left to right in
// runs of one repeated letter, where the length of the run picks the form. Quoted text and
// characters after a backslash are copied as they are.
QString formatDate(double d, const QString &fmt)
{
    const QDateTime dt = fromJetDate(d, Qt::UTC);
    const QDate date = dt.date();
    const QTime time = dt.time();
    const QString lower = fmt.trimmed().toLower();
    if (lower == QLatin1String("short date"))
        return date.toString(QStringLiteral("MM/dd/yyyy"));
    if (lower == QLatin1String("medium date"))
        return date.toString(QStringLiteral("dd-MMM-yy"));
    if (lower == QLatin1String("long date"))
        return date.toString(QStringLiteral("dddd, MMMM d, yyyy"));
    if (lower == QLatin1String("short time"))
        return time.toString(QStringLiteral("HH:mm"));
    if (lower == QLatin1String("long time") || lower == QLatin1String("medium time"))
        return time.toString(QStringLiteral("HH:mm:ss"));
    if (lower == QLatin1String("general date")) {
        // Leaves out the part that says nothing: at midnight only the date is printed, and a
        // number whose whole part is 0 prints as a time only. Zero itself passes the first test
        // and prints as a date.
        if (time.msecsSinceStartOfDay() == 0)
            return date.toString(QStringLiteral("MM/dd/yyyy"));
        if (std::trunc(d) == 0)
            return time.toString(QStringLiteral("HH:mm:ss"));
        return dt.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    }
    QString out;
    // Remembers that hours came last, so that a following "m" or "mm" means minutes. Separators
    // and literals leave it alone; year, month, day and seconds fields reset it.
    bool afterHour = false;
    for (int i = 0; i < fmt.size();) {
        const QChar c = fmt[i];
        const QChar lc = c.toLower();
        int run = 1;
        while (i + run < fmt.size() && fmt[i + run].toLower() == lc)
            ++run;
        if (c == QLatin1Char('"')) {
            const int close = int(fmt.indexOf(QLatin1Char('"'), i + 1));
            // With no closing quote the rest of the format is taken as literal text and the loop
            // ends.
            out += fmt.mid(i + 1, close < 0 ? -1 : close - i - 1);
            i = close < 0 ? int(fmt.size()) : close + 1;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < fmt.size()) {
            out += fmt[i + 1];
            i += 2;
            continue;
        }
        // Comes before the single letters, or the two M's would be read as month fields.
        if (fmt.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, QLatin1Char('0')); };
        if (lc == QLatin1Char('y')) {
            // Three or more letters give the four-digit year and two give the last two digits; a
            // single "y" is the day of the year.
            if (run >= 3)
                out += pad(date.year(), 4);
            else if (run == 2)
                out += pad(date.year() % 100, 2);
            else
                out += QString::number(date.dayOfYear());
            afterHour = false;
        } else if (lc == QLatin1Char('m')) {
            // "mm" right after hours means minutes
            bool minutes = afterHour && run <= 2;
            if (!minutes && run <= 2) {
                int k = i + run;
                while (k < fmt.size() && !fmt[k].isLetter())
                    ++k;
                if (k < fmt.size() && fmt[k].toLower() == QLatin1Char('s') && afterHour)
                    minutes = true;
            }
            // "hh:mm" prints minutes but "mm/dd" the month; three or more letters are a month name
            // even after hours. Names come from the C locale, so they are English whatever the
            // user's settings.
            if (minutes)
                out += run == 2 ? pad(time.minute(), 2) : QString::number(time.minute());
            else if (run >= 4)
                out += QLocale::c().monthName(date.month());
            else if (run == 3)
                out += QLocale::c().monthName(date.month(), QLocale::ShortFormat);
            else
                out += run == 2 ? pad(date.month(), 2) : QString::number(date.month());
            // A further "mm" is a month again: in "hh:mm mm" the first is minutes and the second
            // the month.
            afterHour = false;
        } else if (lc == QLatin1Char('d')) {
            if (run >= 4)
                out += QLocale::c().dayName(date.dayOfWeek());
            else if (run == 3)
                out += QLocale::c().dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += run == 2 ? pad(date.day(), 2) : QString::number(date.day());
            afterHour = false;
        } else if (lc == QLatin1Char('h')) {
            out += run >= 2 ? pad(time.hour(), 2) : QString::number(time.hour());
            afterHour = true;
        } else if (lc == QLatin1Char('n')) {
            // Always minutes, wherever it stands, unlike "m".
            out += run >= 2 ? pad(time.minute(), 2) : QString::number(time.minute());
        } else if (lc == QLatin1Char('s')) {
            out += run >= 2 ? pad(time.second(), 2) : QString::number(time.second());
            afterHour = false;
        } else if (lc == QLatin1Char('w') && run == 1) {
            out += QString::number(date.dayOfWeek() % 7 + 1);
        } else if (lc == QLatin1Char('q')) {
            out += QString::number((date.month() - 1) / 3 + 1);
        } else {
            out += fmt.mid(i, run);
        }
        i += run;
    }
    return out;
}

// The text form of a marked date throughout: used by text(), fnFormat and, for date values stored
// into text fields, jetStoreValue().
QString dateText(double jetDate)
{
    return formatDate(jetDate, QStringLiteral("general date"));
}

bool isDateFormat(const QString &fmt)
{
    const QString lower = fmt.trimmed().toLower();
    if (lower.endsWith(QLatin1String(" date")) || lower.endsWith(QLatin1String(" time")))
        return true;
    // Letters inside quotes are literal text and do not make the format a date format, so 0 "d" is
    // not one.
    bool inQuote = false;
    for (const QChar c : fmt) {
        if (c == QLatin1Char('"'))
            inQuote = !inQuote;
        else if (!inQuote && QStringLiteral("ymdhnsqwYMDHNSQW").contains(c))
            return true;
    }
    return false;
}

QString formatNumber(double d, const QString &fmt)
{
    const QString lower = fmt.trimmed().toLower();
    if (lower == QLatin1String("general number"))
        return numberToText(d);
    if (lower == QLatin1String("fixed"))
        return QString::number(d, 'f', 2);
    if (lower == QLatin1String("standard"))
        return QLocale::c().toString(d, 'f', 2);
    if (lower == QLatin1String("percent"))
        return QString::number(d * 100, 'f', 2) + QLatin1Char('%');
    if (lower == QLatin1String("yes/no"))
        return d != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    if (lower == QLatin1String("true/false"))
        return d != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (lower == QLatin1String("on/off"))
        return d != 0 ? QStringLiteral("On") : QStringLiteral("Off");
    // digit placeholders: 0 (digit or zero), # (digit or nothing), one '.', ',' for thousands
    const int dot = int(fmt.indexOf(QLatin1Char('.')));
    const QString intPart = dot < 0 ? fmt : fmt.left(dot);
    const QString fracPart = dot < 0 ? QString() : fmt.mid(dot + 1);
    // The zeros give the least number of decimals, and zeros and hashes together the most.
    int fracZeros = 0, fracHashes = 0;
    for (const QChar c : fracPart) {
        if (c == QLatin1Char('0'))
            ++fracZeros;
        else if (c == QLatin1Char('#'))
            ++fracHashes;
    }
    int intZeros = 0;
    bool thousands = false;
    // Characters before the first digit placeholder go in front of the number, and later ones
    // behind it.
    QString prefix, suffix;
    bool seenDigit = false;
    for (const QChar c : intPart) {
        if (c == QLatin1Char('0')) {
            ++intZeros;
            seenDigit = true;
        } else if (c == QLatin1Char('#')) {
            seenDigit = true;
        } else if (c == QLatin1Char(',')) {
            thousands = true;
        } else if (!seenDigit) {
            prefix += c;
        } else {
            suffix += c;
        }
    }
    if (intZeros == 0 && !seenDigit && dot < 0)
        return fmt; // no placeholders: the format text itself
    // Rounded to the most decimals allowed, without the sign, which is put in front of the prefix
    // at the end.
    QString s = QString::number(std::fabs(d), 'f', fracZeros + fracHashes);
    QString ip = s.section(QLatin1Char('.'), 0, 0);
    QString fp = s.section(QLatin1Char('.'), 1);
    // Takes off the optional decimals: 1.5 in "0.0##" starts as "1.500" and ends as "1.5".
    while (fp.size() > fracZeros && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // Without a "0" before the point a zero whole part vanishes: 0.5 in "#.00" gives ".50".
    if (ip == QLatin1String("0") && intZeros == 0)
        ip.clear();
    // Fills up to the number of zeros in the format, so 7 in "000" gives "007"; longer numbers are
    // not cut.
    ip = ip.rightJustified(intZeros, QLatin1Char('0'));
    if (thousands && ip.size() > 3) {
        // Works from the right, so an inserted comma does not move the places still to come:
        // 1234567 gets one at 4 and then one at 1, giving "1,234,567".
        for (int k = int(ip.size()) - 3; k > 0; k -= 3)
            ip.insert(k, QLatin1Char(','));
    }
    QString out = ip;
    // With optional decimals only, the point goes when none are left: 3 in "0.##" gives "3". A
    // format that ends in a bare point, such as "0.", keeps it.
    if (!fp.isEmpty() || (dot >= 0 && fracZeros > 0))
        out += QLatin1Char('.') + fp;
    else if (dot >= 0 && fracZeros == 0 && fracHashes == 0)
        out += QLatin1Char('.');
    for (const QChar c : fracPart)
        if (c != QLatin1Char('0') && c != QLatin1Char('#'))
            suffix += c;
    // No minus when rounding leaves nothing but zeros: -0.001 in "0.00" gives "0.00".
    const bool negative = d < 0 && (out.contains(QRegularExpression(QStringLiteral("[1-9]"))));
    // The sign stands before the prefix, so -5 in "$0.00" gives "-$5.00".
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

} // namespace

QString jetFormat(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid())
        return {};
    const bool numeric = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
                         value.typeId() == QMetaType::Double;
    // Without a format a double goes through numberToText(), to print as it does elsewhere in this
    // code.
    if (format.isEmpty()) {
        if (value.typeId() == QMetaType::Double)
            return numberToText(value.toDouble());
        return value.toString();
    }
    const QString trimmedFormat = format.trimmed();
    if (trimmedFormat == QLatin1String(">") || trimmedFormat == QLatin1String("<")) {
        // text formats: ">" all upper case, "<" all lower case
        const QString s =
            value.typeId() == QMetaType::Double ? numberToText(value.toDouble()) : value.toString();
        return trimmedFormat == QLatin1String(">") ? s.toUpper() : s.toLower();
    }
    double d = 0;
    if (numeric)
        d = value.toDouble();
    else if (!textToNumber(value.toString(), d)) {
        if (isDateFormat(format) && parseJetDateText(value.toString(), d))
            return formatDate(d, format);
        return value.toString();
    }
    // Here the number, stored or read from text, is taken as a Jet date number.
    if (isDateFormat(format))
        return formatDate(d, format);
    return formatNumber(d, format);
}

// Converts a value to what the column stores, or throws DbError when it does not fit. Results are
// qlonglong for whole-number and yes/no types and double for dates and currency; text, memo and
// floating types may give the value back as it came. fnPut picks its SQLite result by the type
// returned here.
QVariant jetStoreValue(const QVariant &value, JetType type, int length, const QString &column)
{
    const bool isNullValue = !value.isValid() || value.isNull();
    // A yes/no field has just the two states, so Null is stored as No; other types keep it.
    if (isNullValue)
        return type == JetType::YesNo ? QVariant(0LL) : QVariant();
    const int vt = value.typeId();
    const bool isDate = vt == QMetaType::QDateTime || vt == QMetaType::QDate || vt == QMetaType::QTime;
    auto dateNumber = [&]() {
        return vt == QMetaType::QDateTime ? toJetDate(value.toDateTime())
               : vt == QMetaType::QDate   ? toJetDate(value.toDate())
                                          : toJetTime(value.toTime());
    };
    // Builds the error without throwing it; the cases below write "throw mismatch()" themselves.
    auto mismatch = [&]() {
        return DbError(QStringLiteral("Data type mismatch: the value '%1' does not fit the field '%2'.")
                           .arg(value.toString(), column));
    };
    // the value as a number: numbers and truth values stand, texts are read as Jet reads them
    auto numeric = [&](double &d) {
        if (vt == QMetaType::Bool) {
            d = value.toBool() ? -1 : 0;
            return true;
        }
        if (isDate) {
            d = dateNumber();
            return true;
        }
        if (vt == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            if (textToNumber(s, d))
                return true;
            if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
                d = -1;
                return true;
            }
            if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
                d = 0;
                return true;
            }
            // Date texts are refused, so '2024-01-05' does not fit a whole-number field, although
            // convertibleNumber() would accept it for jet_cint.
            return false;
        }
        bool ok = false;
        d = value.toDouble(&ok);
        return ok;
    };
    switch (type) {
    case JetType::Text:
    case JetType::Memo: {
        // The form whose length is measured. Only dates and booleans are returned in it; a number
        // is checked by its printed length but given back as a number.
        const QString s = isDate                    ? dateText(dateNumber())
                          : vt == QMetaType::Double ? numberToText(value.toDouble())
                          : vt == QMetaType::Bool   ? QString::number(value.toBool() ? -1 : 0)
                                                    : value.toString();
        // A length of 0 or less means no limit, and memo fields have none. The size is in UTF-16
        // units.
        if (type == JetType::Text && length > 0 && s.size() > length)
            throw DbError(QStringLiteral("The field '%1' is too small to accept the amount of data you "
                                         "attempted to add (%2 characters, %3 allowed).")
                              .arg(column)
                              .arg(s.size())
                              .arg(length));
        if (isDate || vt == QMetaType::Bool)
            return s;
        return value;
    }
    case JetType::DateTime: {
        if (isDate)
            return dateNumber();
        double d = 0;
        if (vt == QMetaType::QString) {
            // A text may be a date or the date number itself, such as "45000.5".
            if (parseJetDateText(value.toString(), d) || textToNumber(value.toString(), d))
                return d;
            throw mismatch();
        }
        if (!numeric(d))
            throw mismatch();
        return d;
    }
    case JetType::Byte:
    case JetType::SmallInt:
    case JetType::Integer:
    case JetType::Counter: {
        double d = 0;
        if (!numeric(d))
            throw mismatch();
        // Rounded before the range test, so 255.4 fits a Byte field as 255, while 255.5 becomes
        // 256 and overflows.
        d = roundHalfEven(d);
        const double low = type == JetType::Byte ? 0 : type == JetType::SmallInt ? -32768 : -2147483648.0;
        const double high = type == JetType::Byte ? 255 : type == JetType::SmallInt ? 32767 : 2147483647.0;
        // Written as "not inside the range" so that NaN, for which each comparison is false, is
        // refused as well.
        if (!(d >= low && d <= high))
            throw DbError(QStringLiteral("Overflow: the value '%1' does not fit the field '%2'.")
                              .arg(value.toString(), column));
        return qlonglong(d);
    }
    case JetType::YesNo: {
        // Only the words that numeric() does not know are handled here; True, False and numbers in
        // text form are left to it.
        if (vt == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            if (s == QLatin1String("yes") || s == QLatin1String("on"))
                return -1LL;
            if (s == QLatin1String("no") || s == QLatin1String("off"))
                return 0LL;
        }
        double d = 0;
        if (!numeric(d))
            throw mismatch();
        return d != 0 ? -1LL : 0LL;
    }
    case JetType::Currency: {
        double d = 0;
        if (!numeric(d))
            throw mismatch();
        return roundHalfEven(d * 10000.0) / 10000.0;
    }
    case JetType::Single:
    case JetType::Double:
    case JetType::Numeric: {
        // Returned as they came, so an integer stays an integer in a floating-point column.
        if (vt == QMetaType::LongLong || vt == QMetaType::Int || vt == QMetaType::Double)
            return value;
        double d = 0;
        if (!numeric(d))
            throw mismatch();
        return d;
    }
    default:
        return value;
    }
}

// Reads a text as a Jet date number. The patterns cover the whole trimmed text, so extra words
// make it fail. On failure jetDate is left as it was.
bool parseJetDateText(const QString &textIn, double &jetDate)
{
    const QString s = textIn.trimmed();
    if (s.isEmpty())
        return false;
    // The separator decides the order of the parts: with dashes year first, with slashes month
    // first, with points day first. So 01/02/2024 is 2 January and 01.02.2024 is 1 February. The
    // expressions are static because they are costly to build and this runs once per value.
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    static const QRegularExpression us(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/"
                       "(\\d{2,4})(?:\\s+(\\d{1,2})[:.](\\d{2})(?:[:.](\\d{2}))?\\s*([AaPp][Mm])?)?$"));
    static const QRegularExpression de(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2,4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression timeOnly(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?$"));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    QString ampm;
    bool hasDate = true;
    QRegularExpressionMatch m;
    auto year = [](const QString &t) {
        int v = t.toInt();
        // One or two digits fall into 1930 to 2029, as in fnDateSerial; three or four digits are
        // taken as written.
        if (t.size() <= 2)
            v += v < 30 ? 2000 : 1900;
        return v;
    };
    if ((m = iso.match(s)).hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
        // Groups that did not take part in the match are empty and convert to 0, so a date without
        // a time means midnight.
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        sec = m.captured(6).toInt();
        // The digits are a decimal fraction, so they are filled up on the right: ".5" is 500
        // milliseconds and ".05" is 50.
        ms = m.captured(7).leftJustified(3, QLatin1Char('0')).toInt();
    } else if ((m = us.match(s)).hasMatch()) {
        mo = m.captured(1).toInt();
        d = m.captured(2).toInt();
        y = year(m.captured(3));
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        sec = m.captured(6).toInt();
        ampm = m.captured(7).toUpper();
    } else if ((m = de.match(s)).hasMatch()) {
        d = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        y = year(m.captured(3));
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        sec = m.captured(6).toInt();
    } else if ((m = timeOnly.match(s)).hasMatch()) {
        hasDate = false;
        h = m.captured(1).toInt();
        mi = m.captured(2).toInt();
        sec = m.captured(3).toInt();
        ampm = m.captured(4).toUpper();
    } else {
        return false;
    }
    // 12 is the special hour: 12 PM stays 12 and 12 AM becomes 0, while 1 PM becomes 13.
    if (ampm == QLatin1String("PM") && h < 12)
        h += 12;
    if (ampm == QLatin1String("AM") && h == 12)
        h = 0;
    // The patterns check only the number of digits; QTime refuses values such as 25:00 here, and
    // QDate below refuses 02/30/2024.
    const QTime time(h, mi, sec, ms);
    if (!time.isValid())
        return false;
    if (!hasDate) {
        // A time alone gives a number with no day in it, which formatDate() then prints as a time
        // only.
        jetDate = toJetTime(time);
        return true;
    }
    const QDate date(y, mo, d);
    if (!date.isValid())
        return false;
    // UTC has to match the fromJetDate() calls above, or the time read back would be off by the
    // local offset.
    jetDate = toJetDate(QDateTime(date, time, Qt::UTC));
    return true;
}

// SQLite keeps functions per connection, so this has to run on each connection before SQL that
// uses the jet_ names is prepared.
void registerJetFunctions(sqlite3 *db)
{
    // SQLite picks a function by name and number of arguments, so a function with optional
    // arguments has one row per count allowed, all pointing to the same code.
    static const Entry entries[] = {
        {"jet_iif", 3, fnIif, true},
        {"jet_nz", 1, fnNz, true},
        {"jet_nz", 2, fnNz, true},
        {"jet_mid", 2, fnMid, true},
        {"jet_mid", 3, fnMid, true},
        {"jet_left", 2, fnLeft, true},
        {"jet_right", 2, fnRight, true},
        {"jet_len", 1, fnLen, true},
        {"jet_ucase", 1, fnUcase, true},
        {"jet_lcase", 1, fnLcase, true},
        {"jet_trim", 1, fnTrim, true},
        {"jet_ltrim", 1, fnLtrim, true},
        {"jet_rtrim", 1, fnRtrim, true},
        {"jet_instr", 2, fnInstr, true},
        {"jet_instr", 3, fnInstr, true},
        {"jet_instr", 4, fnInstr, true},
        {"jet_instrrev", 2, fnInstrRev, true},
        {"jet_instrrev", 3, fnInstrRev, true},
        {"jet_str", 1, fnStr, true},
        {"jet_val", 1, fnVal, true},
        {"jet_cstr", 1, fnCstr, true},
        {"jet_cint", 1, fnCint, true},
        {"jet_clng", 1, fnClng, true},
        {"jet_cbyte", 1, fnCbyte, true},
        {"jet_cdbl", 1, fnCdbl, true},
        {"jet_csng", 1, fnCdbl, true},
        {"jet_ccur", 1, fnCcur, true},
        {"jet_cbool", 1, fnCbool, true},
        {"jet_cdate", 1, fnCdate, true},
        {"jet_int", 1, fnInt, true},
        {"jet_fix", 1, fnFix, true},
        {"jet_abs", 1, fnAbs, true},
        {"jet_sgn", 1, fnSgn, true},
        {"jet_round", 1, fnRound, true},
        {"jet_round", 2, fnRound, true},
        {"jet_sqr", 1, fnSqr, true},
        {"jet_space", 1, fnSpace, true},
        {"jet_string", 2, fnString, true},
        {"jet_isnull", 1, fnIsNull, true},
        {"jet_isnumeric", 1, fnIsNumeric, true},
        {"jet_asc", 1, fnAsc, true},
        {"jet_chr", 1, fnChr, true},
        {"jet_strcomp", 2, fnStrComp, true},
        {"jet_strcomp", 3, fnStrComp, true},
        {"jet_replace", 3, fnReplace, true},
        {"jet_plus", 2, fnPlus, true},
        {"jet_concat", 2, fnConcat, true},
        {"jet_mod", 2, fnMod, true},
        {"jet_idiv", 2, fnIdiv, true},
        {"jet_pow", 2, fnPow, true},
        {"jet_year", 1, fnYear, true},
        {"jet_month", 1, fnMonth, true},
        {"jet_day", 1, fnDay, true},
        {"jet_hour", 1, fnHour, true},
        {"jet_minute", 1, fnMinute, true},
        {"jet_second", 1, fnSecond, true},
        {"jet_weekday", 1, fnWeekday, true},
        {"jet_datevalue", 1, fnDateValue, true},
        {"jet_timevalue", 1, fnTimeValue, true},
        {"jet_dateserial", 3, fnDateSerial, true},
        {"jet_timeserial", 3, fnTimeSerial, true},
        {"jet_now", 0, fnNow, false},
        {"jet_date", 0, fnDate, false},
        {"jet_time", 0, fnTime, false},
        {"jet_dateadd", 3, fnDateAdd, true},
        {"jet_datediff", 3, fnDateDiff, true},
        {"jet_datediff", 4, fnDateDiff, true},
        {"jet_datepart", 2, fnDatePart, true},
        {"jet_datepart", 3, fnDatePart, true},
        {"jet_format", 1, fnFormat, true},
        {"jet_format", 2, fnFormat, true},
        {"jet_div", 2, fnDiv, true},
        {"jet_xor", 2, fnXor, true},
        {"jet_switch", -1, fnSwitch, true},
        {"jet_choose", -1, fnChoose, true},
        {"jet_dt", 1, fnDt, true},
        {"jet_like", 2, fnLike, true},
        {"jet_put", 4, fnPut, true},
    };
#ifdef SQLITE_RESULT_SUBTYPE
    // SQLITE_SUBTYPE declares that a function may read the subtype of its arguments, and
    // SQLITE_RESULT_SUBTYPE that it may set one. Without them the date mark may not survive from
    // call to call. Older SQLite headers lack the second flag, hence the test.
    constexpr int subtypeFlags = SQLITE_SUBTYPE | SQLITE_RESULT_SUBTYPE;
#else
    constexpr int subtypeFlags = SQLITE_SUBTYPE;
#endif
    // SQLITE_DETERMINISTIC lets SQLite compute a call with constant arguments once and use the
    // function in indexes; it must not be set for anything that reads the clock.
    for (const Entry &e : entries)
        sqlite3_create_function_v2(db, e.name, e.args,
                                   SQLITE_UTF8 | subtypeFlags | (e.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   nullptr, e.fn, nullptr, nullptr, nullptr);
    registerJetCollation(db);
    // With one argument the row order is whatever SQLite feeds; the forms with keys below do not
    // depend on it.
    sqlite3_create_function_v2(db, "jet_first", 1, SQLITE_UTF8, nullptr, nullptr, firstStep, keptFinal,
                               nullptr);
    sqlite3_create_function_v2(db, "jet_last", 1, SQLITE_UTF8, nullptr, nullptr, lastStep, keptFinal,
                               nullptr);
    // Adds the forms with one to three order keys, that is two to four arguments. They share the
    // names with the plain forms, and SQLite chooses by the argument count.
    for (int keys = 1; keys <= 3; ++keys) {
        sqlite3_create_function_v2(db, "jet_first", 1 + keys, SQLITE_UTF8, nullptr, nullptr, firstByStep,
                                   keptByFinal, nullptr);
        sqlite3_create_function_v2(db, "jet_last", 1 + keys, SQLITE_UTF8, nullptr, nullptr, lastByStep,
                                   keptByFinal, nullptr);
    }
}

} // namespace tnk::jet
