/*
 * Orders texts for SQLite and matches LIKE patterns, both on characters folded here. A comparison
 * first walks the ASCII prefix, then tries both levels at once through the fold tables, and falls
 * back to compareLevel and finally FoldStream when a character folds to none or several, or lies
 * beyond the tables. These shortcuts must give the same order as the streams, because the
 * collation orders indexes, so a changed fold has to reach every path. LIKE goes its own way:
 * compilePattern turns the pattern into items, and jetLike walks them over text folded one
 * character to one.
 */
#include "platform/jet/jet_text.h"

#include <QChar>

#include <sqlite3.h>

#include <array>
#include <vector>

namespace tnk::jet {

namespace {

// The folded form of one character at one level: up to two characters ("ß" gives "ss").
struct Fold {
    // Only the first n entries count; n is 0 for a character that adds nothing at the level asked
    // for.
    char32_t c[2] = {0, 0};
    quint8 n = 0;
};

Fold one(char32_t c)
{
    Fold f;
    f.c[0] = c;
    f.n = 1;
    return f;
}

Fold two(char32_t a, char32_t b)
{
    Fold f;
    f.c[0] = a;
    f.c[1] = b;
    f.n = 2;
    return f;
}

// Letters without a canonical decomposition that still sort as Latin letters.
bool specialLetter(char32_t c, bool primary, Fold &out)
{
    // These hold at both levels, so "ß" and "ss" compare equal and not merely side by side.
    switch (c) {
    case 0x00DF: // ß
    case 0x1E9E: // ẞ
        out = two(U's', U's');
        return true;
    default:
        break;
    }
    // The letters below are replaced at the first level only: "Æ" sorts with "ae", but the second
    // level still tells the two apart.
    if (!primary)
        return false;
    switch (c) {
    case 0x00C6: // Æ
    case 0x00E6:
        out = two(U'a', U'e');
        return true;
    case 0x0152: // Œ
    case 0x0153:
        out = two(U'o', U'e');
        return true;
    case 0x00D8: // Ø
    case 0x00F8:
        out = one(U'o');
        return true;
    case 0x0141: // Ł
    case 0x0142:
        out = one(U'l');
        return true;
    case 0x0110: // Đ
    case 0x0111:
    case 0x00D0: // Ð
    case 0x00F0:
        out = one(U'd');
        return true;
    case 0x00DE: // Þ
    case 0x00FE:
        out = two(U't', U'h');
        return true;
    case 0x0131: // dotless i
        out = one(U'i');
        return true;
    default:
        return false;
    }
}

// Computes a fold without the tables, which are themselves filled from here. The second level
// folds case alone, so it yields at least one character for any input; only the first level can
// yield none.
Fold computeFold(char32_t c, bool primary)
{
    Fold out;
    if (specialLetter(c, primary, out))
        return out;
    if (primary) {
        if (QChar::category(c) == QChar::Mark_NonSpacing)
            return out; // a combining mark adds nothing at the first level
        // the base letter: follow canonical decompositions to their first character
        for (int depth = 0; depth < 4 && QChar::decompositionTag(c) == QChar::Canonical; ++depth) {
            const QString d = QChar::decomposition(c);
            if (d.isEmpty())
                break;
            const char32_t first = d.at(0).isHighSurrogate() && d.size() > 1
                                       ? QChar::surrogateToUcs4(d.at(0), d.at(1))
                                       : char32_t(d.at(0).unicode());
            c = first;
        }
        // Asked again because stripping a mark can uncover a special letter: U+01FE decomposes to
        // "Ø" with an acute, and "Ø" then gives "o".
        if (specialLetter(c, primary, out))
            return out;
    }
    return one(QChar::toCaseFolded(c));
}

constexpr char32_t kTableSize = 0x250; // Latin-1, Latin Extended-A and B

// Lies above anything decodeUtf8 returns (at most 0x1100FF), so it cannot be mistaken for a fold.
constexpr char32_t kNotSingle = 0xFFFFFFFF;

struct FoldTables {
    std::array<Fold, kTableSize> primary;
    std::array<Fold, kTableSize> secondary;
    // the fold when it is one character, else kNotSingle: the common case without the stream
    std::array<char32_t, kTableSize> primarySingle;
    std::array<char32_t, kTableSize> secondarySingle;
    FoldTables()
    {
        // Calls computeFold and not foldOf, since foldOf reads g_tables, the very object under
        // construction here.
        for (char32_t c = 0; c < kTableSize; ++c) {
            primary[c] = computeFold(c, true);
            secondary[c] = computeFold(c, false);
            primarySingle[c] = primary[c].n == 1 ? primary[c].c[0] : kNotSingle;
            secondarySingle[c] = secondary[c].n == 1 ? secondary[c].c[0] : kNotSingle;
        }
    }
};

const FoldTables g_tables; // built once when the library loads

Fold foldOf(char32_t c, bool primary)
{
    if (c < kTableSize)
        return primary ? g_tables.primary[c] : g_tables.secondary[c];
    return computeFold(c, primary);
}

// Decodes one UTF-8 character; an invalid byte stands for itself (moved out of the way of real
// characters) so that any bytes still compare consistently.
char32_t decodeUtf8(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    int extra = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else {
        // A stray continuation byte or an impossible lead byte. 0x110000 is one past the last
        // Unicode character, so byte 0xFF becomes 0x1100FF and meets no real character.
        return 0x110000 + b;
    }
    const unsigned char *start = p;
    for (int k = 0; k < extra; ++k) {
        if (p >= end || (*p & 0xC0) != 0x80) {
            // Only the lead byte is given up; the bytes after it are decoded afresh. E4 followed
            // by "x" yields 0x1100E4 and then "x", so a broken sequence never swallows a good
            // character.
            p = start;
            return 0x110000 + b;
        }
        c = (c << 6) | (*p++ & 0x3F);
    }
    return c;
}

// The folded characters of a UTF-8 text at one level, one by one.
class FoldStream {
public:
    FoldStream(const unsigned char *p, const unsigned char *end, bool primary)
        : m_p(p), m_end(end), m_primary(primary)
    {
    }
    bool next(char32_t &out)
    {
        // A loop and not an if: a combining mark folds to nothing at the first level, and the next
        // character must then be fetched. The empty initial m_fold makes the first call load a
        // character.
        while (m_pos >= m_fold.n) {
            if (m_p >= m_end)
                return false;
            m_fold = foldOf(decodeUtf8(m_p, m_end), m_primary);
            m_pos = 0;
        }
        out = m_fold.c[m_pos++];
        return true;
    }

private:
    const unsigned char *m_p;
    const unsigned char *m_end;
    bool m_primary;
    Fold m_fold;
    int m_pos = 0;
};

int compareStreams(const unsigned char *a, const unsigned char *aEnd, const unsigned char *b,
                   const unsigned char *bEnd, bool primary)
{
    FoldStream sa(a, aEnd, primary), sb(b, bEnd, primary);
    for (;;) {
        char32_t ca = 0, cb = 0;
        const bool ha = sa.next(ca), hb = sb.next(cb);
        // A text that ends first sorts first; if both end together, they are equal at this level.
        if (!ha || !hb)
            return ha == hb ? 0 : (ha ? 1 : -1);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

inline unsigned char asciiLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// One level: character by character while each folds to one character of the table; the stream of folds
// from the first place where one does not (ß, letters beyond the table, combining marks).
int compareLevel(const unsigned char *a, const unsigned char *aEnd, const unsigned char *b,
                 const unsigned char *bEnd, bool primary)
{
    const char32_t *single = primary ? g_tables.primarySingle.data() : g_tables.secondarySingle.data();
    while (a < aEnd && b < bEnd) {
        // Remembered because decoding moves a and b on, while the stream must start with the very
        // pair that could not be settled here. Everything before that pair folded alike, so both
        // sides are still aligned.
        const unsigned char *a0 = a, *b0 = b;
        const char32_t ca = *a < 0x80 ? *a++ : decodeUtf8(a, aEnd);
        const char32_t cb = *b < 0x80 ? *b++ : decodeUtf8(b, bEnd);
        if (ca == cb)
            continue;
        const char32_t fa = ca < kTableSize ? single[ca] : kNotSingle;
        const char32_t fb = cb < kTableSize ? single[cb] : kNotSingle;
        if (fa == kNotSingle || fb == kNotSingle)
            return compareStreams(a0, aEnd, b0, bEnd, primary);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    if (a >= aEnd && b >= bEnd)
        return 0;
    return compareStreams(a, aEnd, b, bEnd, primary); // what is left may fold to nothing
}

int collationCallback(void *, int aBytes, const void *a, int bBytes, const void *b)
{
    return compareJetText(static_cast<const char *>(a), aBytes, static_cast<const char *>(b), bBytes);
}

// ---- LIKE -------------------------------------------------------------------------------------------

char32_t simpleFold(char32_t c)
{
    // LIKE needs one character out for each one in, so that "_" and positions in the text keep
    // their meaning; "ß" is therefore not expanded here as it is in the collation.
    if (c < 0x80)
        return asciiLower(static_cast<unsigned char>(c));
    return QChar::toCaseFolded(c);
}

// The first character of the first-level fold: "ä" gives "a", "æ" gives "a" too. A combining mark,
// whose fold is empty, stands for itself.
char32_t baseLetter(char32_t c)
{
    const Fold f = foldOf(c, true);
    return f.n > 0 ? f.c[0] : c;
}

struct PatternItem {
    enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
    char32_t ch = 0;                                   // Literal, folded
    std::vector<std::pair<char32_t, char32_t>> ranges; // Set, folded bounds
    bool negate = false;
};

// Joins surrogate pairs, so that "_" or a set takes a character outside the 16-bit range as one. A
// lone surrogate is kept as its own value.
std::vector<char32_t> codePoints(const QString &s)
{
    std::vector<char32_t> out;
    out.reserve(size_t(s.size()));
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, s.at(i + 1)));
            ++i;
        } else {
            out.push_back(c.unicode());
        }
    }
    return out;
}

// Translates the pattern from left to right and returns false only for a "[" without a "]". The
// items may then be incomplete and must not be matched.
bool compilePattern(const std::vector<char32_t> &p, std::vector<PatternItem> &items)
{
    for (size_t i = 0; i < p.size(); ++i) {
        PatternItem item;
        const char32_t c = p[i];
        if (c == U'%') {
            item.kind = PatternItem::AnyRun;
            // "%%" means the same as "%", so one item is enough.
            if (!items.empty() && items.back().kind == PatternItem::AnyRun)
                continue;
        } else if (c == U'_') {
            item.kind = PatternItem::AnyOne;
        } else if (c == U'[') {
            size_t close = i + 1;
            while (close < p.size() && p[close] != U']')
                ++close;
            if (close >= p.size())
                return false;
            size_t k = i + 1;
            // The mark negates only if something follows it: "[!a]" excludes "a", while "[!]" is a
            // set holding just "!". A negated set thus has at least one range.
            if (close - k > 1 && (p[k] == U'!' || p[k] == U'^')) {
                item.negate = true;
                ++k;
            }
            item.kind = PatternItem::Set;
            while (k < close) {
                const char32_t lo = p[k];
                // The "-" makes a range only with a character on either side inside the brackets;
                // in "[a-]" both characters are taken singly. Bounds are reduced to base letters
                // and swapped if reversed, so "[d-a]" equals "[a-d]".
                if (k + 2 < close && p[k + 1] == U'-') {
                    char32_t a = baseLetter(simpleFold(lo)), b = baseLetter(simpleFold(p[k + 2]));
                    if (a > b)
                        std::swap(a, b);
                    item.ranges.emplace_back(a, b);
                    k += 3;
                } else {
                    item.ranges.emplace_back(simpleFold(lo), simpleFold(lo));
                    ++k;
                }
            }
            i = close;
            if (item.ranges.empty() && !item.negate)
                continue; // "[]" matches nothing: Jet's zero-length set
        } else {
            item.ch = simpleFold(c);
        }
        items.push_back(std::move(item));
    }
    return true;
}

// Expects a character already through simpleFold, as the items hold folded values. AnyRun has no
// answer for a single character; jetLike handles it before calling.
bool matchesOne(const PatternItem &item, char32_t folded)
{
    switch (item.kind) {
    case PatternItem::AnyOne:
        return true;
    case PatternItem::Literal:
        return item.ch == folded;
    case PatternItem::Set: {
        // A range also tests the base letter, a single character does not: "ä" is matched by
        // "[a-d]" but not by "[a]".
        const char32_t base = baseLetter(folded);
        bool in = false;
        for (const auto &[lo, hi] : item.ranges) {
            if (lo == hi ? folded == lo : ((folded >= lo && folded <= hi) || (base >= lo && base <= hi))) {
                in = true;
                break;
            }
        }
        return in != item.negate;
    }
    case PatternItem::AnyRun:
        break;
    }
    return false;
}

} // namespace

int compareJetText(const char *aIn, int aBytes, const char *bIn, int bBytes)
{
    const auto *a = reinterpret_cast<const unsigned char *>(aIn);
    const auto *b = reinterpret_cast<const unsigned char *>(bIn);
    const int n = aBytes < bBytes ? aBytes : bBytes;
    int i = 0;
    // ASCII runs compare as SQLite's NOCASE does; the first non-ASCII byte leads to the full fold of
    // the rest (the equal ASCII prefix folds alike on both sides).
    for (; i < n; ++i) {
        const unsigned char ca = a[i], cb = b[i];
        if ((ca | cb) & 0x80)
            break;
        // Bytes that differ only in case are passed over. A difference that remains is one of the
        // first level and decides at once, whatever follows.
        if (ca != cb) {
            const unsigned char la = asciiLower(ca), lb = asciiLower(cb);
            if (la != lb)
                return la < lb ? -1 : 1;
        }
    }
    if (i == n) {
        // what is left of the longer text folds to at least one character at the second level
        return aBytes == bBytes ? 0 : (aBytes < bBytes ? -1 : 1);
    }
    // both levels in one walk while every character folds to one (the common case), noting the first
    // difference of the second level
    {
        // Example: "Müller" against "Muller" starts here at the second character. "ü" and "u" both
        // give "u" at the first level, the second level notes 1, the rest is equal, and 1 is
        // returned: "Muller" comes first.
        const unsigned char *pa = a + i, *pb = b + i;
        const unsigned char *const ea = a + aBytes, *const eb = b + bBytes;
        int second = 0;
        bool single = true;
        while (pa < ea && pb < eb) {
            const char32_t ca = *pa < 0x80 ? *pa++ : decodeUtf8(pa, ea);
            const char32_t cb = *pb < 0x80 ? *pb++ : decodeUtf8(pb, eb);
            if (ca == cb)
                continue;
            if (ca >= kTableSize || cb >= kTableSize) {
                single = false;
                break;
            }
            const char32_t fa = g_tables.primarySingle[ca], fb = g_tables.primarySingle[cb];
            if (fa == kNotSingle || fb == kNotSingle) {
                single = false;
                break;
            }
            if (fa != fb)
                return fa < fb ? -1 : 1;
            // Only the earliest second-level difference counts, and it must wait, since a later
            // first-level difference outranks it.
            if (second == 0) {
                const char32_t sa = g_tables.secondarySingle[ca], sb = g_tables.secondarySingle[cb];
                if (sa == kNotSingle || sb == kNotSingle) {
                    single = false;
                    break;
                }
                if (sa != sb)
                    second = sa < sb ? -1 : 1;
            }
        }
        // With text left on one side, or after a break, the noted difference is dropped and both
        // levels run again from i, because the rest may fold to nothing or to several characters.
        if (single && pa >= ea && pb >= eb)
            return second;
    }
    // "Straße" against "Strasse" arrives here: the table has no single fold for "ß", the streams
    // both give "s", "s", "e", and both levels return 0.
    const int first = compareLevel(a + i, a + aBytes, b + i, b + bBytes, true);
    if (first != 0)
        return first;
    return compareLevel(a + i, a + aBytes, b + i, b + bBytes, false);
}

int compareJetText(const QString &a, const QString &b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return compareJetText(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
}

// The callback keeps no state, hence no context pointer and no destructor. SQLite passes it
// lengths in bytes, as compareJetText takes them.
void registerJetCollation(sqlite3 *db)
{
    sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, collationCallback, nullptr);
}

// Walks text and items together and, on a mismatch, goes back only to the latest "%". Earlier runs
// need no second try, because lengthening them could only leave less text for what follows.
bool jetLike(const QString &text, const QString &pattern, bool &valid)
{
    std::vector<PatternItem> items;
    valid = compilePattern(codePoints(pattern), items);
    if (!valid)
        return false;
    std::vector<char32_t> t = codePoints(text);
    for (char32_t &c : t)
        c = simpleFold(c);
    size_t ti = 0, pi = 0, starItem = size_t(-1), starText = 0;
    while (ti < t.size()) {
        if (pi < items.size() && items[pi].kind == PatternItem::AnyRun) {
            // The run starts out empty; its item and the text position are kept so that it can
            // grow later.
            starItem = pi++;
            starText = ti;
        } else if (pi < items.size() && matchesOne(items[pi], t[ti])) {
            ++ti;
            ++pi;
        } else if (starItem != size_t(-1)) {
            // Lets the run take one character more and retries behind it. With "%bd" on "abcbd",
            // the "b" at index 1 fails on "c"; the run grows until the "b" at index 3 and the "d"
            // match.
            pi = starItem + 1;
            ti = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, so only a "%" can still match. An empty pattern therefore matches only
    // an empty text.
    while (pi < items.size() && items[pi].kind == PatternItem::AnyRun)
        ++pi;
    return pi == items.size();
}

bool sqliteLikeSuffices(const QString &pattern)
{
    for (const QChar c : pattern)
        if (c.unicode() >= 0x80 || c == QLatin1Char('['))
            return false;
    return true;
}

} // namespace tnk::jet
