/*
 * Checks how stored field texts become plain lines: rich text is read for its visible text,
 * anything else is split at its line breaks. The table test goes through StoredTextLines, which
 * tells the two kinds apart, while the damaged documents go straight to RtfToPlainLines.
 */
#include "logview/rtf_text.h"

#include <gtest/gtest.h>

using namespace tnk::logview;

namespace {

// What a rich-edit control writes for two short paragraphs, with its tables and a hidden destination.
const QString kSample =
    QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031"
                   "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil Courier New;}}\r\n"
                   "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                   "{\\stylesheet{\\s0 Normal;}}"
                   "{\\info{\\title Secret title}{\\author OM}}"
                   "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\f0\\fs20 "
                   "Gr\\'fc\\'dfe aus \\b Berlin\\b0\\tab 73\\par\r\n"
                   "QSL via \\{bureau\\}\\line direct \\u8364? 2\\par\r\n"
                   "}\r\n");

struct Case {
    const char *Name;
    QString Text;
    QStringList Expected;
};

TEST(StoredText, RichTextBecomesPlainLinesAndOtherTextSplitsAtItsBreaks)
{
    const std::vector<Case> cases = {
        {"sample", kSample, {"Grüße aus Berlin\t73", "QSL via {bureau}", "direct € 2"}},
        {"code page of the document",
         "{\\rtf1\\ansi\\ansicpg1251 \\'c4\\'e0\\par}",
         {QString::fromUtf8("Да")}},
        {"unicode fallback of two characters skipped, group ends the skipping",
         "{\\rtf1\\uc2 a\\u1044\\'3f\\'3fb{\\u1044}c}",
         {QString::fromUtf8("aДbДc")}},
        {"blank lines kept, only the last break dropped",
         "{\\rtf1 one\\par\\par two\\par}",
         {"one", "", "two"}},
        {"leading blanks before the header", "  {\\rtf1 x}", {"x"}},
        {"plain text with every kind of break", "a\r\nb\rc\nd\r\n", {"a", "b", "c", "d"}},
        {"plain text that only looks rich", "{\\rt not rich}", {"{\\rt not rich}"}},
        {"empty", "", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StoredTextLines(c.Text), c.Expected) << c.Name;
}

TEST(StoredText, UnbalancedOrCutDocumentsEndWithoutLosingTheText)
{
    EXPECT_EQ(RtfToPlainLines("{\\rtf1 abc\\par def"), QStringList({"abc", "def"}));
    EXPECT_EQ(RtfToPlainLines("{\\rtf1 abc}}}\\'"), QStringList({"abc"}));
    // \bin3 skips the three characters {}} as data, so their braces close no group and y still
    // belongs to the text.
    EXPECT_EQ(RtfToPlainLines("{\\rtf1 x\\bin3 {}}y}"), QStringList({"xy"}));
}

} // namespace
