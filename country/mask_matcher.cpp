/*
 * Compares a call with a mask character by character and reports match, order and how far it got.
 * The string entry points turn both texts into Latin-1 bytes and end in MaskCompareBytes, which
 * runs Match::at from position 1 of both. A table of class bits, built once on first use, decides
 * which characters a wildcard takes. Texts longer than 255 bytes are compared by their first 255.
 */
#include "country/mask_matcher.h"

#include <array>
#include <bitset>

namespace {

constexpr std::size_t MaxLen = 255;

std::array<uint8_t, 256> buildClassTable()
{
    std::array<uint8_t, 256> t{};
    // Every byte ends up with a nonzero class, because Match::at reads 0 as a mismatch.
    t.fill(0x80);
    t[' '] = 0x40;
    for (unsigned char c : std::string_view("\"#$*+<=>?@"))
        t[c] = 1;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = 0x28;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = c <= 'F' ? 0x24 : 4;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = c <= 'f' ? 0x22 : 2;
    for (int c = 0x81; c <= 0x8D; ++c)
        t[c] = 2;
    for (int c = 0x8E; c <= 0x9A; ++c)
        t[c] = 4;
    return t;
}

const std::array<uint8_t, 256> &classTable()
{
    static const std::array<uint8_t, 256> table = buildClassTable();
    return table;
}

// One comparison's state: the strings (1-based positions as in the mask language) and what it reached.
struct Match {
    const unsigned char *call;
    int callLen;
    const unsigned char *mask;
    int maskLen;
    int reach = 0;
    int maskPos = 0;

    unsigned char c(int i) const { return call[i - 1]; }
    unsigned char m(int j) const { return mask[j - 1]; }

    // k starts as the class of the call character and each mask sign narrows it; 0 left over means
    // no match. reach and maskPos hold the last positions tried, not the furthest. After DL* on
    // DL1AB reach is 3, where the star took over, and the prefix scanners rank masks by that
    // number.
    uint8_t at(int i, int j)
    {
        const auto &cls = classTable();
        while (i <= callLen && j <= maskLen) {
            const unsigned char d = c(i);
            unsigned char mc = m(j);
            uint8_t k = cls[d];
            reach = i;
            maskPos = j;
            switch (mc) {
            case '"':
                // A quote makes the next mask character literal; as the last one it stands for
                // itself.
                if (j < maskLen)
                    mc = m(++j);
                if (d != mc)
                    k = 0;
                break;
            case '#':
                k &= 8;
                break;
            case '$':
                k &= 1;
                break;
            case '+':
                k &= 2 | 4 | 8;
                break;
            case '<':
                k &= 2;
                break;
            case '>':
                k &= 4;
                break;
            case '?':
                k &= 0x20;
                break;
            case '@':
                k &= 2 | 4;
                break;
            case '=':
                break;
            case '*':
                if (j == maskLen)
                    return 0;
                // The star first tries to stand for nothing, then swallows one character and tries
                // again. A*B on AXB fails at X against B, then moves on and fits B.
                if (at(i, j + 1) == 0)
                    return 0;
                return at(i + 1, j);
            case '\\':
                if (j == maskLen)
                    return 1;
                // A call may stop at a backslash but not inside what follows it: DL\1A takes DL
                // and DL1A, not DL1.
                return at(i, j + 1);
            case '(': {
                std::bitset<256> set;
                ++j;
                while (j <= maskLen && m(j) != ')') {
                    // The length test keeps the range's end inside the mask. (A..CX) admits A, B,
                    // C and X.
                    if (j <= maskLen - 3 && m(j + 1) == '.' && m(j + 2) == '.') {
                        for (int b = m(j); b <= m(j + 3); ++b)
                            set.set(b);
                        j += 4;
                    } else {
                        set.set(m(j));
                        ++j;
                    }
                }
                // A set without its closing bracket matches nothing.
                if (j > maskLen || !set.test(d))
                    return 2;
                break;
            }
            default:
                if (d != mc)
                    k = 0;
                break;
            }
            if (k == 0)
                return d > mc ? 1 : 2;
            ++i;
            ++j;
            reach = i;
        }
        if (i <= callLen)
            return 2;
        if (j > maskLen)
            return 0;
        // A star may stand for nothing, so DL* also fits DL.
        if (j == maskLen && m(j) == '*')
            return 0;
        if (maskLen - j >= 1 && m(j) == '\\')
            return 0;
        return 2;
    }
};

QByteArray bytesOf(const QString &s)
{
    QByteArray b = s.toLatin1();
    if (b.size() > qsizetype(MaxLen))
        b.truncate(MaxLen);
    return b;
}

} // namespace

uint8_t MaskCharClass(unsigned char byte)
{
    return classTable()[byte];
}

uint8_t MaskCompareBytes(std::string_view call, std::string_view mask, uint16_t &reach, uint16_t &maskPos)
{
    if (call.size() > MaxLen)
        call = call.substr(0, MaxLen);
    if (mask.size() > MaxLen)
        mask = mask.substr(0, MaxLen);
    Match match{reinterpret_cast<const unsigned char *>(call.data()), int(call.size()),
                reinterpret_cast<const unsigned char *>(mask.data()), int(mask.size())};
    const uint8_t result = match.at(1, 1);
    reach = uint16_t(match.reach);
    maskPos = uint16_t(match.maskPos);
    return result;
}

uint8_t MaskCompareEx(const QString &call, const QString &mask, uint16_t &reach, uint16_t &maskPos)
{
    const QByteArray c = bytesOf(call);
    const QByteArray m = bytesOf(mask);
    return MaskCompareBytes(std::string_view(c.constData(), c.size()),
                            std::string_view(m.constData(), m.size()), reach, maskPos);
}

uint8_t MaskCompare(const QString &call, const QString &mask)
{
    uint16_t reach = 0, pos = 0;
    return MaskCompareEx(call, mask, reach, pos);
}

QString LikePatternToMask(const QString &likePattern)
{
    QString mask = likePattern;
    mask.replace(QLatin1Char('%'), QLatin1Char('*'));
    mask.replace(QLatin1Char('_'), QLatin1Char('='));
    return mask;
}
