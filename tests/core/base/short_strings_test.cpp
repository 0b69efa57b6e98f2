/*
 * Pins the exact results of the short-string helpers: number text, picture masks, letter case,
 * padding, word splitting and slash-path file names. The tests share no state; the larger ones run
 * a table of literal inputs through one helper, and the rest check calls one by one. Positions
 * that come back from the helpers count from 1, and 0 stands for "not there", so an expected value
 * is one more than a QString index.
 */
#include "core/base/short_strings.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

TEST(ShortStringsNumbers, HexAndDecimalText)
{
    EXPECT_EQ(ByteToHex(10), "0A");
    EXPECT_EQ(ByteToHex(255), "FF");
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int, so negating that literal would yield a wider type.
    EXPECT_EQ(LongToStr(-2147483647 - 1), "-2147483648");
    // The width is a minimum: four characters are filled to 7 with blanks, while the five of
    // "-12.5" below are not cut to 2.
    EXPECT_EQ(RealToStr(3.14159, 7, 2), "   3.14");
    EXPECT_EQ(RealToStr(-12.5, 2, 1), "-12.5");
}

TEST(ShortStringsNumbers, StrToLongCheckedReportsValueOrFailingPosition)
{
    struct Case {
        const char *text;
        bool ok;
        // Holds the number on success and the 1-based position of the failure otherwise. "12x"
        // fails at 3, the empty text at 1, "0x" one past its end at 3, and "2147483648" at 10, the
        // digit that overflows.
        qint32 value;
    };
    // Hexadecimal input is taken as a 32-bit pattern, so eight F digits give -1, whereas decimal
    // input has to stay within the signed range.
    const Case cases[] = {
        {"  42  ", true, 42},
        {"-17", true, -17},
        {"$1F", true, 31},
        {"0x10", true, 16},
        {"0XFFFFFFFF", true, -1},
        {"12x", false, 3},
        {"", false, 1},
        {"- 5", false, 2},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 10},
        {"-2147483648", true, -2147483647 - 1},
        {"0x", false, 3},
    };
    for (const auto &c : cases) {
        // A start value that no row expects, so a call that leaves v untouched is noticed on
        // failure as well as on success.
        qint32 v = -99;
        EXPECT_EQ(StrToLongChecked(QString::fromLatin1(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(ShortStringsPicture, IntegerMasks)
{
    struct Case {
        const char *mask;
        qint32 value;
        const char *expected;
    };
    // The field is as wide as its mask. A number that does not fit turns it into stars: -700 needs
    // four places and "###" has three. A "$" in front moves up to the digits, so 12 in "$#,###"
    // gives "   $12" with the unused comma blanked, while a "+" stays in its first place.
    const Case cases[] = {
        {"@##", 7, "007"},
        {"@##", 1000, "***"},
        {"@##", -5, "005"}, // zero fill without a sign position shows no sign
        {"###", 7, "  7"},
        {"###", -7, " -7"},   // floating minus
        {"###", -700, "***"}, // no room for the floating minus
        {"*##", 7, "**7"},
        {"$#,###", 12, "   $12"},
        {"$#,###", 1234, "$1,234"},
        {"#,###", 234, "  234"},
        {"+###", 5, "+  5"},
        {"+###", -5, "-  5"},
        {"@#######", 14025, "00014025"},
        {"Az: @## deg", 90, "Az: 090 deg"}, // text around the field is copied
        {"no picture", 5, "no picture"},
        {"", 5, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatLongPicture(QString::fromLatin1(c.mask), c.value), QString::fromLatin1(c.expected))
            << c.mask << " " << c.value;
}

TEST(ShortStringsPicture, RealMasks)
{
    struct Case {
        const char *mask;
        double value;
        const char *expected;
    };
    // Digits after the point are rounded, 3.26 in "@@.@" giving "03.3". On overflow the digit
    // places become stars but comma and point stay: 12345 has five digits for the four places of
    // "#,###.##". A leading "-" in the mask keeps its place and shows a blank for positive values.
    const Case cases[] = {
        {"#,###.##", 1234.5, "1,234.50"},
        {"#,###.##", 12, "   12.00"}, // the separator in the leading part
                                      // becomes fill
        {"#,###.##", 12345, "*,***.**"},
        {"-###.#", -2.5, "-  2.5"},
        {"-###.#", 2.5, "   2.5"},
        {"##.##", -1.5, "-1.50"},
        {"@@.@", 3.26, "03.3"},
        {"**.##", 1.5, "*1.50"},
        {"$###.##", 9.99, "  $9.99"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatRealPicture(QString::fromLatin1(c.mask), c.value), QString::fromLatin1(c.expected))
            << c.mask << " " << c.value;
}

TEST(ShortStringsCase, LocaleLettersIncludingAccents)
{
    // The escapes are ä and Ä, so the check does not depend on the encoding of this source, and a
    // mapping limited to ASCII would fail it.
    EXPECT_EQ(UpCaseChar(QChar(u'\u00e4')), QChar(u'\u00c4'));
    EXPECT_EQ(UpperStr(QStringLiteral("dl1abc/p \u00f6")), QStringLiteral("DL1ABC/P \u00d6"));
    EXPECT_EQ(LowerStr(QStringLiteral("DL1ABC")), QStringLiteral("dl1abc"));
}

TEST(ShortStringsPadding, PadTrimAndStrip)
{
    EXPECT_EQ(RepeatChar(u'-', 3), "---");
    EXPECT_EQ(RepeatChar(u'-', 0), "");
    EXPECT_EQ(PadLeftWith("7", u'0', 3), "007");
    EXPECT_EQ(PadLeft("ab", 4), "  ab");
    // Padding does not shorten: six characters against a width of 3 come back whole.
    EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
    EXPECT_EQ(PadRightWith("ab", u'.', 4), "ab..");
    // Blanks alone are trimmed, so trimming stops at the tabs and keeps the blanks inside them.
    EXPECT_EQ(TrimBlanks(QStringLiteral("  \tab c\t  ")), QStringLiteral("\tab c\t"));
    // The set comes first and the text second. Stripping runs back from the end and stops at "b",
    // so the comma between "a" and "b" survives.
    EXPECT_EQ(TrimTrailingSet(QStringLiteral(" ,;"), QStringLiteral("a,b;, ,")), "a,b");
    QString out;
    // The result is the length of what is left, 8 - 3 = 5, not the number of characters removed.
    EXPECT_EQ(StripChars("D-L 1A/B", "- /", out), 5);
    EXPECT_EQ(out, "DL1AB");
}

TEST(ShortStringsPadding, LongInputIsCutTo255)
{
    const QString longText(300, u'x');
    EXPECT_EQ(TrimBlanks(longText).size(), 255);
    // The text has 256 characters. The cut at 255 drops the "b" and leaves a trailing comma, so
    // one word remains.
    EXPECT_EQ(CountWords(QString(254, u'a') + ",b", ","), 1);
}

TEST(ShortStringsWords, RunsOfDelimitersSeparateWords)
{
    const QString t = ",,a,,b,";
    EXPECT_EQ(CountWords(t, ","), 2);
    // Counting from 1, the commas take places 1, 2, 4, 5 and 7, which puts "b" at 6.
    EXPECT_EQ(WordStart(2, t, ","), 6);
    EXPECT_EQ(WordStart(3, t, ","), 0);
    EXPECT_EQ(NthWord(1, t, ","), "a");
    EXPECT_EQ(NthWord(2, t, ","), "b");
    EXPECT_EQ(NthWord(3, t, ","), "");
    // Words are numbered from 1; number 0 gives an empty text just as a number past the last word
    // does.
    EXPECT_EQ(NthWord(0, t, ","), "");
    EXPECT_EQ(NthWord(2, "640,480,10,20,2", ","), "480");
    EXPECT_EQ(NthWord(2, "a b;c", " ;"), "b");
    EXPECT_EQ(CountWords("", ","), 0);
}

TEST(ShortStringsWords, BracketsKeepDelimitersInsideAWord)
{
    EXPECT_EQ(NthWordParen(2, "a,b", ","), "b");
    EXPECT_EQ(NthWordParen(1, "Format(x,'yyyy'),L_CALL", ","), "Format(x,'yyyy')");
    EXPECT_EQ(NthWordParen(2, "Format(x,'yyyy'),L_CALL", ","), "L_CALL");
    // "Format(x,'yyyy')" fills places 1 to 16 and the separating comma is 17.
    EXPECT_EQ(WordStartParen(2, "Format(x,'yyyy'),L_CALL", ","), 18);
    // Nesting is counted: the first ")" closes only the inner pair, so the comma before "d" is
    // still inside the word.
    EXPECT_EQ(NthWordParen(2, "IIf(a,(b,c),d), e", ", "), "e");
    EXPECT_EQ(NthWordParen(3, "a,b", ","), "");
    // An unclosed bracket swallows the rest of the text: no second word.
    EXPECT_EQ(NthWordParen(2, "Left(a,b", ","), "");
}

TEST(ShortStringsWords, QuotedFieldsKeepTheirQuotes)
{
    const QChar q = u'"';
    EXPECT_EQ(NthWordQuoted(1, "\"a;b\";c", ";", q), "\"a;b\"");
    EXPECT_EQ(NthWordQuoted(2, "\"a;b\";c", ";", q), "c");
    // Here each delimiter ends a field, so empty fields count, unlike in NthWord: "a;;b" has "a",
    // an empty field and "b".
    EXPECT_EQ(NthWordQuoted(1, ";c", ";", q), "");
    EXPECT_EQ(NthWordQuoted(2, ";c", ";", q), "c");
    EXPECT_EQ(NthWordQuoted(2, "a;;b", ";", q), "");
    EXPECT_EQ(NthWordQuoted(3, "a;;b", ";", q), "b");
    EXPECT_EQ(WordStartQuoted(3, "a;;b", ";", q), 4);
    EXPECT_EQ(WordStartQuoted(4, "a;;b", ";", q), 0);
    // A quote may also open in the middle of a field and still protects the "&" inside it.
    EXPECT_EQ(NthWordQuoted(2, "x=1&y=\"p&q\"&z", "&", q), "y=\"p&q\"");
}

TEST(ShortStringsFileNames, ExtensionsOfSlashPaths)
{
    int dot = -1;
    EXPECT_FALSE(HasFileExt("/home/op/log.old/data", dot));
    // The position is reported even though the dot belongs to a folder, so only the return value
    // tells whether there is an extension.
    EXPECT_EQ(dot, 13);
    EXPECT_TRUE(HasFileExt("/home/op/log.mdb", dot));
    EXPECT_EQ(dot, 13);
    EXPECT_FALSE(HasFileExt("/home/op/data", dot));
    EXPECT_EQ(dot, 0);
    // A dot more than 64 characters before the next "/" is an extension again.
    EXPECT_TRUE(HasFileExt("/a.b" + QString(70, u'c') + "/d", dot));

    EXPECT_EQ(ForceFileExt("/home/op/log.old/data", "MDB"), "/home/op/log.old/data.MDB");
    // Extensions are cut to three characters, both when set here and when read by FileExtOf below.
    EXPECT_EQ(ForceFileExt("/x/report.txt", "html"), "/x/report.htm");
    EXPECT_EQ(ForceFileExt("", "MDB"), "");
    EXPECT_EQ(DefaultFileExt("/x/log", "MDB"), "/x/log.MDB");
    EXPECT_EQ(DefaultFileExt("/x/log.adi", "MDB"), "/x/log.adi");
    EXPECT_EQ(DefaultFileExt("", "MDB"), "");
    EXPECT_EQ(FileExtOf("/x/page.html"), "htm");
    EXPECT_EQ(FileExtOf("/x.y/page"), "");
    EXPECT_EQ(StripFileExt("/x/log.mdb"), "/x/log");
    EXPECT_EQ(StripFileExt("/x.y/log"), "/x.y/log");
}

TEST(ShortStringsFileNames, NamesAndFolders)
{
    EXPECT_EQ(FileNameOf("/home/op/TARNWIK5.INI"), "TARNWIK5.INI");
    EXPECT_EQ(FileNameOf("TARNWIK5.INI"), "TARNWIK5.INI");
    EXPECT_EQ(FileNameOf("/x/" + QString(80, u'n')).size(), 64);
    // The name ends at its first dot, not at the one before the extension.
    EXPECT_EQ(FileNameNoExt("/x/log.2023.mdb"), "log");
    EXPECT_EQ(FileDirOf("/home/op/x.mdb"), "/home/op");
    EXPECT_EQ(FileDirOf("/x.mdb"), "/");
    EXPECT_EQ(FileDirOf("x.mdb"), "");
    // The separator added is "/". One that is there already is not doubled, and an empty path
    // stays empty instead of turning into the root.
    EXPECT_EQ(AddBackslash("/home/op"), "/home/op/");
    EXPECT_EQ(AddBackslash("/home/op/"), "/home/op/");
    EXPECT_EQ(AddBackslash(""), "");
}

} // namespace
