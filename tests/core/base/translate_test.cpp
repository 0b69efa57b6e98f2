#include "core/base/translate.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using tnk::test::TempHome;

namespace {

const QByteArray kDictionary = "Deutsch\tEnglish\tFrançais\n"
                               "Schedules are due!\t\tTermins!\n"
                               "NEEDMYCONDS\tPlease enter your station first.\tSaisissez votre station.\n"
                               "Zwei Zeilen\tTwo\\nlines\\ttab \\\\ end\n"
                               "NEEDMYCONDS\tshadowed\tshadowed\n";

class TranslateTest : public ::testing::Test {
protected:
    void TearDown() override { UnloadDictionary(); }
    TempHome home;
};

} // namespace

TEST_F(TranslateTest, WithoutADictionaryTheKeyComesBack)
{
    UnloadDictionary();
    EXPECT_EQ(Dictionary(), nullptr);
    EXPECT_EQ(TranslateText("Schedules are due!"), "Schedules are due!");

    // A missing file still gives a dictionary, one that knows nothing.
    TTKDictionary *dictionary = LoadDictionary(0);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->LanguageCount(), 0);
    EXPECT_EQ(TranslateText("NEEDMYCONDS"), "NEEDMYCONDS");
}

TEST_F(TranslateTest, TranslatesIntoTheSelectedLanguage)
{
    home.writeFile("TARNWIK5.MLD", kDictionary);
    TTKDictionary *dictionary = LoadDictionary(0);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->LanguageNames(), (QStringList{"English", QString::fromUtf8("Français")}));
    EXPECT_EQ(dictionary->LanguageName(), "English");
    EXPECT_EQ(TranslateText("NEEDMYCONDS"), "Please enter your station first.");
    EXPECT_EQ(TranslateText("Schedules are due!"), "Schedules are due!"); // empty entry
    EXPECT_EQ(TranslateText("Zwei Zeilen"), "Two\nlines\ttab \\ end");
    EXPECT_EQ(TranslateText("not in the file"), "not in the file");

    int changed = 0;
    QObject::connect(dictionary, &TTKDictionary::LanguageChanged, [&] { ++changed; });
    dictionary->SetLanguage(1);
    dictionary->SetLanguage(1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(TranslateText("Schedules are due!"), "Termins!");
    EXPECT_EQ(TranslateText("NEEDMYCONDS"), "Saisissez votre station.");
    EXPECT_EQ(TranslateText("Zwei Zeilen"), "Zwei Zeilen"); // short row
}

TEST_F(TranslateTest, LanguageNumbersOutsideTheDictionaryMeanTheNativeLanguage)
{
    home.writeFile("TARNWIK5.MLD", kDictionary);
    for (int language : {-1, -5, 2, 99}) {
        TTKDictionary *dictionary = LoadDictionary(language);
        EXPECT_EQ(dictionary->Language(), -1) << language;
        EXPECT_EQ(dictionary->LanguageName(), "Deutsch") << language;
        EXPECT_EQ(TranslateText("NEEDMYCONDS"), "NEEDMYCONDS") << language;
    }
}

TEST_F(TranslateTest, ReadsWindowsLineEndingsAndAByteOrderMark)
{
    QByteArray bytes = "\xEF\xBB\xBF" + kDictionary;
    bytes.replace("\n", "\r\n");
    home.writeFile("other.mld", bytes);
    LoadDictionary(0, home.file("other.mld"));
    EXPECT_EQ(Dictionary()->NativeLanguageName(), "Deutsch");
    EXPECT_EQ(TranslateText("NEEDMYCONDS"), "Please enter your station first.");
}
