/*
 * Handles texts of at most 255 characters: turns numbers into text and back, fills picture masks,
 * pads and trims, finds words and fields, and takes file names apart. The routines keep no state
 * between calls and cut long input before working on it. The word routines come in pairs: a
 * WordStart variant gives a 1-based position, or 0 for no such word, and the matching NthWord
 * variant scans on from there to the word's end. The extension routines rest on HasFileExt, except
 * FileNameNoExt, which cuts at the first dot.
 */
#include "core/base/short_strings.h"

#include <QLocale>
#include <cmath>

namespace {

bool inSet(const QString &set, QChar c)
{
    return set.contains(c);
}

// Limits the file name part, and also how far behind a dot a "/" may stand for that dot to belong
// to a folder name.
constexpr int FileNameMax = 64;
constexpr int ExtMax = 3;

bool isPictureChar(QChar c)
{
    switch (c.unicode()) {
    case '#':
    case '@':
    case '*':
    case '$':
    case '-':
    case '+':
    case ',':
    case '.':
        return true;
    default:
        return false;
    }
}

bool isDigitPosition(QChar c)
{
    return c == u'#' || c == u'@' || c == u'*' || c == u'$';
}

// Only the first run of picture characters is filled; the text around it is kept. The number is
// first laid out as plain text of the run's width, then copied into the run from right to left, so
// "###.##" with 3.14159 gives "  3.14".
QString formatPicture(const QString &maskIn, double value, bool integer)
{
    QString mask = CutToShortString(maskIn);
    // An integer gets no decimals: a trailing "." makes the field's decimal point the last position.
    bool appended = false;
    if (integer && !mask.isEmpty() && mask.size() < ShortStringMax) {
        mask += u'.';
        appended = true;
    }
    int fs = 0;
    while (fs < mask.size() && !isPictureChar(mask[fs]))
        ++fs;
    if (fs >= mask.size())
        return CutToShortString(maskIn);
    int fe = fs;
    while (fe < mask.size() && isPictureChar(mask[fe]))
        ++fe;
    const QString field = mask.mid(fs, fe - fs);

    QChar fill = u' ';
    bool floatDollar = false;
    bool hasSign = false;
    int digits = 0;
    int dp = -1;
    // The last "@" or "*" decides the fill, and the last separator is the decimal point, so the
    // comma in "#,###.##" separates thousands.
    for (int i = 0; i < field.size(); ++i) {
        switch (field[i].unicode()) {
        case '#':
            ++digits;
            break;
        case '@':
            ++digits;
            fill = u'0';
            break;
        case '*':
            ++digits;
            fill = u'*';
            break;
        case '$':
            ++digits;
            floatDollar = true;
            break;
        case '+':
        case '-':
            hasSign = true;
            break;
        default:
            dp = i;
            break; // "," or "."
        }
    }
    // Leading zeros leave no blank for a floating "$", whose position then counts as a plain
    // digit.
    if (fill == u'0')
        floatDollar = false;
    int decimals = 0;
    if (dp >= 0)
        for (int i = dp + 1; i < field.size(); ++i)
            if (isDigitPosition(field[i]))
                ++decimals;
    // The separator needs a place only with decimals, because the number text has no dot when
    // decimals is 0.
    const int width = digits + (decimals > 0 ? 1 : 0);

    const bool negative = value < 0;
    // The minus floats in front of the number only if the mask has no sign position and the fill
    // is blank; it then takes up one of the leading blanks.
    const bool floatMinus = negative && !hasSign && fill == u' ';
    const int extra = (floatDollar ? 1 : 0) + (floatMinus ? 1 : 0);

    QString text = QString::number(std::fabs(value), 'f', decimals).rightJustified(width, u' ');
    int lead = 0;
    while (lead < text.size() && text[lead] == u' ')
        ++lead;

    QString out = field;
    const QChar plusSign = negative ? u'-' : u'+';
    const QChar minusSign = negative ? u'-' : u' ';
    // When the number is too long, or its leading blanks cannot hold the floating "$" and "-", the
    // digit positions become asterisks: 123 in "##" gives "**", and -5 in "#" gives "*".
    if (text.size() > width || lead < extra) {
        for (int i = 0; i < out.size(); ++i) {
            if (isDigitPosition(out[i]))
                out[i] = u'*';
            else if (out[i] == u'+')
                out[i] = plusSign;
            else if (out[i] == u'-')
                out[i] = minusSign;
        }
    } else {
        for (int k = 0; k < lead; ++k)
            text[k] = fill;
        // The branch condition ensures lead >= extra, so these indexes cannot go below 0. With -5
        // in "$###" the result is " -$5".
        if (floatDollar)
            text[lead - 1] = u'$';
        if (floatMinus)
            text[floatDollar ? lead - 2 : lead - 1] = u'-';
        // Without decimals the -1 is met only after the digits are used up, where one more step
        // down changes nothing.
        const int textDot = decimals > 0 ? text.size() - 1 - decimals : -1;
        int tp = text.size() - 1;
        for (int i = field.size() - 1; i >= 0; --i) {
            // The number's own dot is skipped because the mask's separator already stands in out;
            // a decimal comma in the mask therefore stays a comma.
            if (tp == textDot)
                --tp;
            const QChar c = field[i];
            bool digitPos = isDigitPosition(c);
            // A separator in the number's leading part takes the fill, "$" or "-" as a digit would.
            if (!digitPos && (c == u',' || c == u'.') && i < dp && tp < lead)
                digitPos = true;
            if (digitPos)
                out[i] = tp >= 0 ? text[tp--] : fill;
            else if (c == u'+')
                out[i] = plusSign;
            else if (c == u'-')
                out[i] = minusSign;
        }
    }
    QString result = mask.left(fs) + out + mask.mid(fe);
    // The added "." is the last character of the result even when other text follows the run, so
    // 42 in "### Hz" gives " 42 Hz".
    if (appended)
        result.chop(1);
    return CutToShortString(result);
}

} // namespace

QString ByteToHex(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QChar(u'0')).toUpper();
}

// The text is read in one pass: blanks, sign, base prefix, digits. Since value carries the error
// position on failure ("12x" gives 3), it is a number only when the result is true.
bool StrToLongChecked(const QString &textIn, qint32 &value)
{
    QString s = CutToShortString(textIn);
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    const int len = s.size();
    int i = 0;
    while (i < len && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < len && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < len && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < len && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= len) {
        // No digit is left, so the position is one past the trimmed text: 1 for a blank text, 2
        // for "-".
        value = i + 1;
        return false;
    }
    // A negative decimal may reach 2147483648, one more than a positive one. The limit is tested
    // after every digit, which keeps acc far from overflowing 64 bits.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    quint64 acc = 0;
    for (; i < len; ++i) {
        const int d = s[i].isDigit() && s[i].unicode() < 128
                          ? s[i].unicode() - '0'
                          : (base == 16 && QStringLiteral("abcdefABCDEF").contains(s[i])
                                 ? s[i].toLower().unicode() - 'a' + 10
                                 : -1);
        if (d < 0) {
            value = i + 1;
            return false;
        }
        acc = acc * base + d;
        if (acc > limit) {
            value = i + 1;
            return false;
        }
    }
    // Hexadecimal covers all 32 bits, so FFFFFFFF reads as -1.
    const quint32 bits = static_cast<quint32>(acc);
    // Negating as unsigned avoids signed overflow for -2147483648, whose magnitude does not fit a
    // qint32.
    value = static_cast<qint32>(negative ? 0u - bits : bits);
    return true;
}

QString LongToStr(qint32 value)
{
    return QString::number(value);
}

// The width is a minimum: 3.14159 with width 8 and 2 decimals gives "    3.14", while a longer
// number is not shortened to fit.
QString RealToStr(double value, int width, int decimals)
{
    return CutToShortString(QString::number(value, 'f', qMax(0, decimals)).rightJustified(width, u' '));
}

QString FormatRealPicture(const QString &mask, double value)
{
    return formatPicture(mask, value, false);
}

QString FormatLongPicture(const QString &mask, qint32 value)
{
    return formatPicture(mask, value, true);
}

QChar UpCaseChar(QChar c)
{
    // Upper case can be longer than one character, as "ß" becomes "SS"; such a character is
    // returned unchanged.
    const QString up = QLocale().toUpper(QString(c));
    return up.size() == 1 ? up[0] : c;
}

QString UpperStr(const QString &text)
{
    return QLocale().toUpper(CutToShortString(text));
}

QString LowerStr(const QString &text)
{
    return QLocale().toLower(CutToShortString(text));
}

QString RepeatChar(QChar c, int count)
{
    return count > 0 ? QString(qMin(count, ShortStringMax), c) : QString();
}

// A text already long enough comes back whole, not cut to length. The target is capped at 255, so
// a larger length pads only up to there.
QString PadRightWith(const QString &text, QChar c, int length)
{
    const QString s = CutToShortString(text);
    return s.size() >= length ? s : s + RepeatChar(c, qMin(length, ShortStringMax) - s.size());
}

QString PadRight(const QString &text, int length)
{
    return PadRightWith(text, u' ', length);
}

QString PadLeftWith(const QString &text, QChar c, int length)
{
    const QString s = CutToShortString(text);
    return s.size() >= length ? s : RepeatChar(c, qMin(length, ShortStringMax) - s.size()) + s;
}

QString PadLeft(const QString &text, int length)
{
    return PadLeftWith(text, u' ', length);
}

QString TrimBlanks(const QString &text)
{
    const QString s = CutToShortString(text);
    int b = 0;
    int e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

QString TrimTrailingSet(const QString &charSet, const QString &text)
{
    QString s = CutToShortString(text);
    while (!s.isEmpty() && inSet(charSet, s.back()))
        s.chop(1);
    return s;
}

// Returns the length of what is left. result is emptied before the input is read, so it must not
// be the same string as text or charSet.
int StripChars(const QString &text, const QString &charSet, QString &result)
{
    result.clear();
    for (QChar c : CutToShortString(text))
        if (!inSet(charSet, c))
            result += c;
    return result.size();
}

// A word is counted when its first character is reached, so leading, trailing and repeated
// delimiters add nothing.
int CountWords(const QString &text, const QString &delims)
{
    const QString s = CutToShortString(text);
    int count = 0;
    int i = 0;
    while (i < s.size()) {
        while (i < s.size() && inSet(delims, s[i]))
            ++i;
        if (i >= s.size())
            break;
        ++count;
        while (i < s.size() && !inSet(delims, s[i]))
            ++i;
    }
    return count;
}

// Walks the words as CountWords does and stops at the start of word n: word 2 of "a, b" with the
// delimiters ", " is at 4. An n below 1 never matches and gives 0.
int WordStart(int n, const QString &text, const QString &delims)
{
    const QString s = CutToShortString(text);
    int count = 0;
    int i = 0;
    while (i < s.size()) {
        while (i < s.size() && inSet(delims, s[i]))
            ++i;
        if (i >= s.size())
            break;
        if (++count == n)
            return i + 1;
        while (i < s.size() && !inSet(delims, s[i]))
            ++i;
    }
    return 0;
}

// start counts from 1 and e from 0, which is why the length is e - start + 1: in "one two" word 2
// has start 5 and e 7, so 3 characters are taken.
QString NthWord(int n, const QString &text, const QString &delims)
{
    const int start = WordStart(n, text, delims);
    if (start == 0)
        return {};
    const QString s = CutToShortString(text);
    int e = start - 1;
    while (e < s.size() && !inSet(delims, s[e]))
        ++e;
    return s.mid(start - 1, e - start + 1);
}

// In "Format(a,b),c" with "," the comma at position 9 is met at depth 1 and passed over, the one
// at 12 ends word 1, and word 2 starts at 13.
int WordStartParen(int n, const QString &text, const QString &delims)
{
    const QString s = CutToShortString(text);
    int count = 0;
    int i = 0;
    while (i < s.size() && count < n) {
        while (i < s.size() && inSet(delims, s[i]))
            ++i;
        if (i >= s.size())
            break;
        if (++count == n)
            return i + 1;
        int depth = 0;
        for (;; ++i) {
            if (i >= s.size())
                return 0; // the text ended inside word count: no word n
            const QChar c = s[i];
            // The delimiter test comes before the bracket count, so a bracket that is itself a
            // delimiter ends a word at depth 0.
            if (depth == 0 && inSet(delims, c))
                break;
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
        }
    }
    return 0;
}

QString NthWordParen(int n, const QString &text, const QString &delims)
{
    const int start = WordStartParen(n, text, delims);
    if (start == 0)
        return {};
    const QString s = CutToShortString(text);
    int depth = 0;
    int e = start - 1;
    for (; e < s.size(); ++e) {
        const QChar c = s[e];
        if (depth <= 0 && inSet(delims, c))
            break;
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
    }
    return s.mid(start - 1, e - start + 1);
}

// Steps over one delimiter per round, so neighbouring delimiters enclose an empty field: in "a,,b"
// field 2 starts at 3 and field 3 at 4. An empty first or last field gives 0, which NthWordQuoted
// turns into an empty text.
int WordStartQuoted(int n, const QString &text, const QString &delims, QChar quote)
{
    const QString s = CutToShortString(text);
    int count = 0;
    int i = 0;
    bool quoted = false;
    while (i < s.size() && count != n) {
        if (inSet(delims, s[i]) && s[i] != quote) {
            if (i == 0)
                ++count; // a leading delimiter closes an empty first field
            ++i;
        }
        if (i < s.size()) {
            if (++count == n)
                return i + 1;
            while (i < s.size()) {
                const QChar c = s[i];
                // The quote is tested first, so it switches the state even when it is also in the
                // delimiter set.
                if (c == quote)
                    quoted = !quoted;
                else if (!quoted && inSet(delims, c))
                    break;
                ++i;
            }
        }
    }
    return 0;
}

QString NthWordQuoted(int n, const QString &text, const QString &delims, QChar quote)
{
    const int start = WordStartQuoted(n, text, delims, quote);
    if (start == 0)
        return {};
    const QString s = CutToShortString(text);
    bool quoted = false;
    int e = start - 1;
    for (; e < s.size(); ++e) {
        const QChar c = s[e];
        if (c == quote)
            quoted = !quoted;
        else if (!quoted && inSet(delims, c))
            break;
    }
    return s.mid(start - 1, e - start + 1);
}

// dotPos is the 1-based place of the last dot, or 0 without one. It is also set when the result is
// false because the dot lies in a folder name, so callers use it only after a true result.
bool HasFileExt(const QString &name, int &dotPos)
{
    const QString s = CutToShortString(name);
    const int dot = s.lastIndexOf(u'.');
    if (dot < 0) {
        dotPos = 0;
        return false;
    }
    dotPos = dot + 1;
    const int slash = s.indexOf(u'/', dot + 1);
    return !(slash >= 0 && slash - dot <= FileNameMax);
}

// An extension already there is kept, and a closing dot counts as one, so "log." stays as it is. A
// new one is cut to three characters.
QString DefaultFileExt(const QString &name, const QString &ext)
{
    const QString s = CutToShortString(name);
    int dot = 0;
    if (s.isEmpty() || HasFileExt(s, dot))
        return s;
    return CutToShortString(s + u'.' + ext.left(ExtMax));
}

QString ForceFileExt(const QString &name, const QString &ext)
{
    const QString s = CutToShortString(name);
    if (s.isEmpty())
        return s;
    int dot = 0;
    // dot counts from 1, so left(dot) keeps the dot itself: "log.txt" yields "log." and then the
    // new extension.
    if (HasFileExt(s, dot))
        return CutToShortString(s.left(dot) + ext.left(ExtMax));
    return CutToShortString(s + u'.' + ext.left(ExtMax));
}

QString FileExtOf(const QString &name)
{
    const QString s = CutToShortString(name);
    int dot = 0;
    return HasFileExt(s, dot) ? s.mid(dot, ExtMax) : QString();
}

QString FileNameOf(const QString &path)
{
    const QString s = CutToShortString(path);
    // Without a "/" lastIndexOf gives -1, and adding 1 makes the whole text the name.
    return s.mid(s.lastIndexOf(u'/') + 1).left(FileNameMax);
}

QString FileNameNoExt(const QString &path)
{
    const QString name = FileNameOf(path);
    // The first dot counts here, so "a.tar.gz" gives "a", while StripFileExt would cut only the
    // last part and give "a.tar".
    const int dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString FileDirOf(const QString &path)
{
    const QString s = CutToShortString(path);
    const int slash = s.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    // For "/x" the text before the slash is empty, which would look like a path without a folder,
    // so the root is returned explicitly.
    if (slash == 0)
        return QStringLiteral("/");
    return s.left(slash);
}

QString AddBackslash(const QString &path)
{
    const QString s = CutToShortString(path);
    if (s.isEmpty() || s.endsWith(u'/'))
        return s;
    return CutToShortString(s + u'/');
}

QString StripFileExt(const QString &name)
{
    const QString s = CutToShortString(name);
    int dot = 0;
    // dotPos counts from 1, so dot - 1 characters leave out the dot too.
    return HasFileExt(s, dot) ? s.left(dot - 1) : s;
}
