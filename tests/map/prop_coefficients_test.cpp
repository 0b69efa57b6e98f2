/*
 * Checks the tables parsed from the coefficient text and the packed pairs some of them hold. The
 * fixture parses the text afresh for each of its tests and keeps the raw lines beside the tables,
 * so that a cell can be compared with the word it came from. The tests go from layout to content:
 * where the number stream starts and ends, that line breaks mean nothing to it, that quoted cells
 * land on their indices, and that unpacked bytes stay in range.
 */
#include "map/prop_coefficients.h"

#include <gtest/gtest.h>

namespace {

class CoefficientText : public ::testing::Test {
protected:
    void SetUp() override
    {
        lines = PropCoefficientLines();
        // The tests index lines up to 154, so 155 are needed. A fatal failure here leaves SetUp,
        // and GoogleTest then skips the test body instead of reading past the end.
        ASSERT_GE(lines.size(), 155);
        lastLine = ParsePropCoefficients(lines, t);
    }
    QStringList lines;
    TPropTables t;
    int lastLine = 0;
};

TEST_F(CoefficientText, StreamStartsOnLineOneAndTablesCrossLineEnds)
{
    EXPECT_TRUE(lines[0].trimmed().isEmpty());
    EXPECT_TRUE(lines[154].trimmed().isEmpty());
    // the first number read is line 1's first word (written with a leading zero)
    EXPECT_EQ(lines[1].split(u' ').first(), "013878");
    // The leading zero must not make the number octal: 013878 is decimal 13878.
    EXPECT_EQ(t.A[1][1][1][1], 13878);
    // table 5 ends with line 142's fourth number; table 6 starts on line 143
    const QStringList l142 = lines[142].split(u' ', Qt::SkipEmptyParts);
    // Fatal on purpose, as last() on an empty list is undefined.
    ASSERT_EQ(l142.size(), 4);
    EXPECT_EQ(l142.last().toInt(), t.E5[10][2]);
    EXPECT_EQ(lines[143].split(u' ', Qt::SkipEmptyParts).first().toInt(), t.F6[1][1][1]);
    EXPECT_EQ(lastLine, 153);
}

TEST_F(CoefficientText, NumbersFormOneStreamWhateverTheLineBreaks)
{
    // every number on a line of its own, with empty lines and extra blanks between: the same tables
    QStringList reflowed{QString()};
    for (int i = 1; i <= 153; ++i)
        for (const QString &w : lines[i].split(u' ', Qt::SkipEmptyParts)) {
            reflowed << QStringLiteral("  ") + w + QStringLiteral("   ") << QString();
        }
    TPropTables other;
    ParsePropCoefficients(reflowed, other);
    // member by member: the struct has padding between its int and double arrays
    auto same = [](const auto &a, const auto &b) { return memcmp(&a, &b, sizeof a) == 0; };
    // The lambda takes the arrays by reference, so sizeof gives the whole array and index 0 is
    // compared too. Passed as a pointer, just the first few bytes would be.
    EXPECT_TRUE(same(t.A, other.A) && same(t.P, other.P) && same(t.C3, other.C3) && same(t.D4, other.D4) &&
                same(t.E5, other.E5) && same(t.F6, other.F6) && same(t.G7, other.G7) &&
                same(t.B8, other.B8) && same(t.T9a, other.T9a) && same(t.T9b, other.T9b) &&
                same(t.Decl, other.Decl));
    // Two tables left equally unfilled would also compare equal; a known value shows that the
    // reflowed text was really read.
    EXPECT_EQ(other.Decl[12], -233);
}

TEST_F(CoefficientText, QuotedRowsLandWhereTheyBelong)
{
    struct Case {
        const char *what;
        // A double holds these int cells exactly, so int and double tables can share one list and
        // be compared with ==.
        double got;
        double want;
    };
    // The array indices often run against the order of the label: F6 is [block][kind][group], E5
    // is [band][anchor], P is [season][level].
    const Case cases[] = {
        {"table 1 hour 24", double(t.A[24][1][1][1]), 15677},
        {"table 1 hour 17", double(t.A[17][1][1][1]), 24672},
        {"polar level 1 season 1", double(t.P[1][1]), 8736},
        {"polar level 1 season 4", double(t.P[4][1]), 8984},
        {"polar level 2 season 1", double(t.P[1][2]), 13109},
        {"polar level 2 season 4", double(t.P[4][2]), 13096},
        {"scaling month 1", double(t.C3[1][1][1]), 21845},
        {"scaling month 10", double(t.C3[10][1][1]), 29555},
        {"M factor hour 1", double(t.D4[1][1][1]), 330},
        {"M factor hour 24", double(t.D4[24][1][1]), 326},
        {"E5 anchor 1 band 1", double(t.E5[1][1]), 5},
        {"E5 anchor 1 band 10", double(t.E5[10][1]), -5},
        {"E5 anchor 2 band 4", double(t.E5[4][2]), 45},
        {"F6 group 1 kind 1 block 4", double(t.F6[4][1][1]), 142},
        {"F6 group 1 kind 2 block 2", double(t.F6[2][2][1]), 111},
        {"F6 group 2 kind 1 block 4", double(t.F6[4][1][2]), 144},
        {"F6 group 3 kind 3 block 2", double(t.F6[2][3][3]), 125},
        {"G7 10 % step 12", double(t.G7[12][1]), 13},
        {"G7 10 % step 26", double(t.G7[26][1]), 6},
        {"G7 90 % step 11", double(t.G7[11][2]), 14},
        {"G7 90 % step 26", double(t.G7[26][2]), 3},
        {"B8 step 20", double(t.B8[20]), 20},
        {"B8 step 21", double(t.B8[21]), 25},
        {"B8 step 26", double(t.B8[26]), 50},
        {"table 9 second array", t.T9b[2], 1.55},
        {"table 9 first array", t.T9a[2], -24},
        {"declination January", double(t.Decl[1]), -212},
        {"declination June", double(t.Decl[6]), 233},
        {"declination December", double(t.Decl[12]), -233},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(PackedPairs, UnpackToTheHemispheresBytes)
{
    struct Case {
        int packed, high, low;
    };
    // A pair is high * 256 + low in a signed 16-bit value: 54 * 256 + 54 = 13878. From a high byte
    // of 128 on it turns negative: 133 * 256 + 118 = 34166, less 65536 is -31370. Unpacking has to
    // give 133 again, not a negative byte.
    const Case cases[] = {{13878, 54, 54}, {-31370, 133, 118}, {8736, 34, 32}, {10284, 40, 44}, {0, 0, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(UnpackHigh(c.packed), c.high) << c.packed;
        EXPECT_EQ(UnpackLow(c.packed), c.low) << c.packed;
    }
}

TEST(PackedPairs, ShippedValuesStayWithinTheirRanges)
{
    TPropTables t;
    ParsePropCoefficients(PropCoefficientLines(), t);
    // foF2 bytes between 1 and 25.5 MHz, the scaling around 100 %, M(3000) between 2 and 4
    for (int h = 1; h <= 24; ++h)
        for (int s = 1; s <= 4; ++s)
            for (int l = 1; l <= 2; ++l)
                for (int b = 1; b <= 4; ++b) {
                    const int v = t.A[h][s][l][b];
                    // The bytes count tenths of a MHz, so 10 is 1.0 MHz; the upper end, 25.5, is
                    // the largest byte, 255, and needs no check.
                    ASSERT_GE(UnpackHigh(v), 10);
                    ASSERT_GE(UnpackLow(v), 10);
                    // For the same hour, season and last index, the high byte at level 2 may equal
                    // that of level 1 but not fall below it.
                    if (l == 2) {
                        ASSERT_GE(UnpackHigh(v), UnpackHigh(t.A[h][s][1][b])) << h << s << b;
                    }
                }
    for (int m = 1; m <= 12; ++m)
        for (int b = 1; b <= 10; ++b)
            for (int l = 1; l <= 2; ++l) {
                ASSERT_GE(UnpackHigh(t.C3[m][b][l]), 70);
                ASSERT_LE(UnpackHigh(t.C3[m][b][l]), 130);
            }
    for (int h = 1; h <= 24; ++h)
        for (int l = 1; l <= 2; ++l)
            for (int a = 1; a <= 2; ++a) {
                // The factor is stored times 100: 330 stands for 3.30.
                ASSERT_GE(t.D4[h][l][a], 200);
                ASSERT_LE(t.D4[h][l][a], 400);
            }
    // The noise tables are read from the same lines by a parser of their own, so a change to the
    // text has to suit both.
    TNoiseTables n;
    ParseNoiseTables(PropCoefficientLines(), n);
    EXPECT_EQ(n.Grade[3][8][7], 84);
    EXPECT_EQ(n.Grade[3][2][5], 32);
    EXPECT_EQ(n.Grade[3][17][20], 28);
    EXPECT_EQ(n.Level[2][1][1], -5);
    EXPECT_EQ(n.Level[2][11][1], 63);
    EXPECT_EQ(n.Level[2][11][12], -14);
    for (int b = 1; b <= 3; ++b)
        for (int r = 1; r <= 18; ++r)
            for (int c = 1; c <= 24; ++c)
                ASSERT_TRUE(n.Grade[b][r][c] >= 20 && n.Grade[b][r][c] <= 100) << b << r << c;
}

} // namespace
