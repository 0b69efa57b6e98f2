#include "core/base/translate.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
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

TEST_F(TranslateTest, AKeyRowCarriesTheNativeTextAfterItsTranslations)
{
    home.writeFile("TARNWIK5.MLD", "Deutsch\tEnglish\n"
                                   "NROFLOGRECS\t%s QSOs\t%s QSOs im Log\n"
                                   "Sprache\tLanguage\n");
    LoadDictionary(-1);
    EXPECT_EQ(TranslateText("NROFLOGRECS"), "%s QSOs im Log");
    EXPECT_EQ(TranslateText("Sprache"), "Sprache");
    Dictionary()->SetLanguage(0);
    EXPECT_EQ(TranslateText("NROFLOGRECS"), "%s QSOs");
    EXPECT_EQ(TranslateText("Sprache"), "Language");
}

namespace {

// The literals inside every TranslateText(...) call of the program's sources.
QStringList translatedLiterals(const QString &root)
{
    QStringList keys;
    for (const char *folder : {"core", "country", "qso", "logview", "stats", "qsl", "convert", "station",
                               "cluster", "map", "app"}) {
        QDirIterator it(root + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            static const QRegularExpression call(QStringLiteral("\\bTranslateText\\s*\\("));
            for (auto m = call.globalMatch(text); m.hasNext();) {
                qsizetype i = m.next().capturedEnd();
                int depth = 1;
                QString literal;
                while (i < text.size() && depth > 0) {
                    const QChar c = text.at(i++);
                    if (c == u'"') {
                        literal.clear();
                        while (i < text.size() && text.at(i) != u'"') {
                            if (text.at(i) == u'\\')
                                literal += text.at(i++);
                            literal += text.at(i++);
                        }
                        ++i;
                        keys.append(literal);
                    } else if (c == u'(') {
                        ++depth;
                    } else if (c == u')') {
                        --depth;
                    }
                }
            }
        }
    }
    keys.removeDuplicates();
    return keys;
}

// A short identifier rather than a text: one run of letters and digits, in capitals or in CamelCase,
// not a plain word ("Start", "Sprache").
bool keyStyle(const QString &key)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9%]+$"));
    static const QRegularExpression word(QStringLiteral("^[A-Z]?[a-z]+$"));
    return identifier.match(key).hasMatch() && !word.match(key).hasMatch();
}

} // namespace

TEST(DeliveredDictionary, EveryKeyOfTheSourcesHasWordsInGermanAndEnglish)
{
    const QString root = QStringLiteral(TNK_TEST_SOURCE_DIR "/..");
    TTKDictionary dictionary;
    ASSERT_TRUE(dictionary.LoadFromFile(root + QStringLiteral("/data/TARNWIK5.MLD")));
    EXPECT_EQ(dictionary.NativeLanguageName(), "Deutsch");
    EXPECT_EQ(dictionary.LanguageNames(), QStringList{"English"});

    const QStringList keys = translatedLiterals(root);
    ASSERT_TRUE(keys.contains("NROFLOGRECS")); // the scan finds the calls at all
    QStringList missing;
    for (QString key : keys) {
        if (!keyStyle(key))
            continue;
        QStringList variants{key};
        if (key.contains(QLatin1String("%1"))) // filled in before the look-up: the delivered numbers
            variants = {"CKWarn1", "CKWarn2", "CKWarn11", "CKWarn12", "CKWarn13"};
        for (const QString &variant : variants) {
            dictionary.SetLanguage(-1);
            const QString german = dictionary.Translate(variant);
            dictionary.SetLanguage(0);
            const QString english = dictionary.Translate(variant);
            if (variant != QLatin1String("TnkHLPFile") && (german == variant || english == variant))
                missing.append(variant);
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();

    // Misspelt keys stay as the code writes them and get a correct text.
    dictionary.SetLanguage(-1);
    EXPECT_EQ(dictionary.Translate("Die Datenbank %s konnte nicht errstellt werden"),
              "Die Datenbank %s konnte nicht erstellt werden");
    dictionary.SetLanguage(0);
    EXPECT_EQ(dictionary.Translate("Intialization failed"), "Initialization failed");
}
