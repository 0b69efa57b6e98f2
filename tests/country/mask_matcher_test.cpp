/*
 * Checks how a call is compared with a mask of literal characters, wildcards, sets and optional
 * parts, and the helpers around that comparison. MaskCompare gives 0 for a match and 1 or 2 for
 * the two kinds of mismatch; MaskCompareEx also reports how far the mask reached.
 */
#include "country/mask_matcher.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    const char *mask;
    const char *call;
    int result;
};

TEST(MaskMatcher, MasksAgainstCalls)
{
    // The backslash makes the rest of the mask optional at that point, so W\\# takes W and W1. A
    // quote makes the next character literal. An unclosed set or a falling range such as C..A
    // matches nothing.
    const MaskCase cases[] = {
        {"DL*", "DL", 0},
        {"DL*", "DL1ABC", 0},
        {"DL", "DL", 0},
        {"DL", "DL1", 2},
        {"W\\#", "W", 0},
        {"W\\#", "W1", 0},
        {"W\\#", "W12", 2},
        {"DL\\", "DL", 2},
        {"DL\\", "DL1", 1},
        {"(A..C)L#", "BL7", 0},
        {"(A..C)L#", "DL7", 2},
        {"(C..A)", "B", 2},
        {"(AB", "A", 2},
        {"#@", "AB", 1},
        {"K", "D", 2},
        {"D", "K", 1},
        {"\"*", "*", 0},
        {"\"*", "A", 1},
        {"$", "#", 0},
        {"$", "A", 1},
        {"", "", 0},
        {"", "A", 2},
        {"*", "", 0},
        {"\\AB", "", 0},
        {"D*C", "DABC", 0},
        {"D*C", "DABD", 2},
        {"?", "f", 0},
        {"?", "G", 1},
        {"<>", "aB", 0},
        {"<>", "Ab", 1},
        {"+=+", "A.9", 0},
        {"(AX)", "X", 0},
        {"(0..9A)#", "A7", 0},
        {"D\"", "D\"", 0},
        {"DL#@@@", "DL1ABC", 0},
        {"DL#@@@", "DL1AB", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskCompare(QString::fromLatin1(c.call), QString::fromLatin1(c.mask)), c.result)
            << "mask " << c.mask << " call " << c.call;
}

TEST(MaskMatcher, ReachCountsTheCallCharactersConsumed)
{
    uint16_t reach = 0, pos = 0;
    EXPECT_EQ(MaskCompareEx("DL1ABC", "DL*", reach, pos), 0);
    // DL* stops at 3, while a mask that follows the six characters to their end gives 7, one more
    // than the length. Text behind a star counts to the end too, hence 5 for DABC.
    EXPECT_EQ(reach, 3);
    EXPECT_EQ(MaskCompareEx("DL1ABC", "DL1ABC", reach, pos), 0);
    EXPECT_EQ(reach, 7);
    EXPECT_EQ(MaskCompareEx("DL1ABC", "DL#@@@", reach, pos), 0);
    EXPECT_EQ(reach, 7);
    EXPECT_EQ(MaskCompareEx("DABC", "D*C", reach, pos), 0);
    EXPECT_EQ(reach, 5);
}

TEST(MaskMatcher, LikePatternsBecomeMasks)
{
    EXPECT_EQ(LikePatternToMask("DL%"), "DL*");
    EXPECT_EQ(LikePatternToMask("D_1"), "D=1");
    EXPECT_EQ(MaskCompare("DX1", LikePatternToMask("D_1")), 0);
}

TEST(MaskMatcher, ClassTable)
{
    EXPECT_EQ(MaskCharClass('#'), 1);
    EXPECT_EQ(MaskCharClass('('), 0x80);
    EXPECT_EQ(MaskCharClass('\\'), 0x80);
    EXPECT_EQ(MaskCharClass('C'), 0x24);
    EXPECT_EQ(MaskCharClass('z'), 2);
    EXPECT_EQ(MaskCharClass(0x8E), 4);
    // The counter is an int because a uint8_t would wrap before reaching 256.
    for (int b = 0; b < 256; ++b)
        EXPECT_NE(MaskCharClass(uint8_t(b)), 0) << b;
}

} // namespace
