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

// A grid heads a column by the caption of its name, or of the column an alias of the program's stands
// for; an operator's own caption and an expression's alias stay as they are.
TEST_F(TranslateTest, AColumnIsHeadedByItsCaptionOrThatOfTheColumnBehindIt)
{
    home.writeFile("TARNWIK5.MLD", "Deutsch\tEnglish\n"
                                   "L_DATE\tDate\tDatum\n"
                                   "L_RSTSNR\tNo. sent\tNr. gesendet\n"
                                   "P_REGION\tRegion\tRegion\n"
                                   "REGION\tregion\tRegion\n"
                                   "QSODate\tDate\n"
                                   "RSTS_NR\tNumber sent\n"
                                   "Rufzeichen\tCall\n"
                                   "L_CALL\tCall\tRufzeichen\n");
    LoadDictionary(-1);
    const struct {
        const char *name, *source, *german, *english;
    } cases[] = {
        {"L_DATE", "", "Datum", "Date"},                     // a field by its own name
        {"QSODate", "QSO.L_DATE", "Datum", "Date"},          // an alias with English only
        {"Rsts_nr", "L_RSTSNR", "Nr. gesendet", "No. sent"}, // known in capitals only
        {"Region", "[P_REGION]", "Region", "Region"},        // not the message word "region"
        {"Rufzeichen", "QSO.L_CALL", "Rufzeichen", "Call"},  // a German alias
        {"Heimatruf", "C_CALL", "Heimatruf", "Heimatruf"},   // the operator's own caption
        {"QSODate", "Year(L_DATE)", "QSODate", "Date"},      // an expression has no caption
        {"Rsts_nr", "", "Rsts_nr", "Number sent"},           // no column named
    };
    for (const int language : {-1, 0}) {
        Dictionary()->SetLanguage(language);
        for (const auto &c : cases)
            EXPECT_EQ(ColumnCaption(c.name, c.source), language < 0 ? c.german : c.english)
                << c.name << " " << c.source << " in " << language;
    }
}

namespace {

// The functions that take a dictionary key, and which argument it is; a file (or folder) limits a
// helper with a common name to where it is used.
struct KeyTaker {
    const char *file;
    const char *function;
    int argument;
};
const KeyTaker kKeyTakers[] = {
    {nullptr, "TranslateText", 0},
    {nullptr, "Tr", 0},
    {nullptr, "MaintenanceText", 0},
    {nullptr, "ReportNotAvailable", 0},
    {"core/seams/", "notAvailable", 0},
    {"core/seams/", "notAvailableAnswer", 0},
    {"stats/stat_exchange_file.cpp", "Box", 1},
    {"stats/ui/award_admin_form.cpp", "Warn", 1},
    {"stats/ui/stat_exchange_dialogs.cpp", "Button", 0},
    {"logview/ui/report_preview_view.cpp", "PrinterError", 0},
    {"convert/ui/import_wizards.cpp", "ShowPageError", 1},
    {"cluster/server_connection.cpp", "HandleError", 1},
    {"station/ui/cw_psk_dialogs.cpp", "withProgram", 0},
    {"cluster/ui/dx_announce_dialog.cpp", "warn", 1},
    {"qsl/ui/qsl_print_wizard.cpp", "T", 0},
};

QString unescapeLiteral(const QString &literal)
{
    QString out;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal.at(i) != u'\\' || i + 1 == literal.size()) {
            out += literal.at(i);
            continue;
        }
        const QChar c = literal.at(++i);
        out += c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c == u't' ? QChar(u'\t') : c;
    }
    return out;
}

// The string literals of one argument of the call whose "(" ends at `open`; adjacent literals are
// one text, as the compiler joins them.
QStringList argumentLiterals(const QString &text, qsizetype open, int argument)
{
    QStringList literals;
    int depth = 1, index = 0;
    bool joinNext = false;
    for (qsizetype i = open; i < text.size() && depth > 0;) {
        const QChar c = text.at(i++);
        if (c == u'"') {
            QString literal;
            while (i < text.size() && text.at(i) != u'"') {
                if (text.at(i) == u'\\')
                    literal += text.at(i++);
                literal += text.at(i++);
            }
            ++i;
            if (index == argument) {
                if (joinNext && !literals.isEmpty())
                    literals.last() += unescapeLiteral(literal);
                else
                    literals.append(unescapeLiteral(literal));
            }
            joinNext = true;
            continue;
        }
        if (c == u'\'') { // a character literal, perhaps '"'
            while (i < text.size() && text.at(i) != u'\'')
                i += text.at(i) == u'\\' ? 2 : 1;
            ++i;
        } else if (c == u'(' || c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u'}' || c == u']') {
            --depth;
        } else if (c == u',' && depth == 1) {
            ++index;
        }
        if (!c.isSpace() && c != u')')
            joinNext = false;
    }
    return literals;
}

// The keys that the program's sources hand to the dictionary as literals.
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
            const QString path = QDir(root).relativeFilePath(file.fileName());
            const QString text = QString::fromUtf8(file.readAll());
            for (const KeyTaker &taker : kKeyTakers) {
                if (taker.file && !path.startsWith(QLatin1String(taker.file)))
                    continue;
                // A call, not the function's own definition or declaration.
                const QRegularExpression call(QStringLiteral("(?<![\\w.>:])(?:tnk::)?%1(?:<[^;(){}]*>)?\\s*\\(")
                                                  .arg(QLatin1String(taker.function)));
                static const QRegularExpression definition(
                    QStringLiteral("(QString|void|bool|QPushButton \\*|inline|static)\\s*$"));
                for (auto m = call.globalMatch(text); m.hasNext();) {
                    const auto match = m.next();
                    if (definition.match(text.mid(std::max<qsizetype>(0, match.capturedStart() - 40),
                                                  std::min<qsizetype>(40, match.capturedStart())))
                            .hasMatch())
                        continue;
                    for (const QString &key : argumentLiterals(text, match.capturedEnd(), taker.argument))
                        if (!key.trimmed().isEmpty())
                            keys.append(key);
                }
            }
        }
    }
    keys.removeDuplicates();
    return keys;
}

// A short identifier rather than a text: one run of letters and digits, in capitals or in CamelCase,
// not a plain word ("Start", "Sprache") nor an abbreviation that both languages use ("QTH").
bool keyStyle(const QString &key)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9%]+$"));
    static const QRegularExpression word(QStringLiteral("^[A-Z]?[a-z]+$"));
    return key.size() > 4 && identifier.match(key).hasMatch() && !word.match(key).hasMatch();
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
    // The scan finds the calls at all, and the keys of the message helpers too.
    for (const char *key : {"NROFLOGRECS", "SAVEERROR", "ASKDEL", "Eigene Station"})
        ASSERT_TRUE(keys.contains(QString::fromUtf8(key))) << key;
    QStringList missing;
    for (const QString &key : keys) {
        QStringList variants{key};
        if (key.contains(QLatin1String("%1")) && keyStyle(QString(key).remove(QLatin1String("%1"))))
            variants = {"CKWarn1", "CKWarn2", "CKWarn11", "CKWarn12", "CKWarn13"}; // numbered in the code
        for (const QString &variant : variants) {
            // Every text has its English; a short key has words in German too, not itself.
            dictionary.SetLanguage(0);
            const bool english = dictionary.HasTranslation(variant);
            dictionary.SetLanguage(-1);
            const bool german = !keyStyle(variant) || variant == QLatin1String("TnkHLPFile") ||
                                dictionary.Translate(variant) != variant;
            if (!english || !german)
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

// Messages that a file name follows keep the blank before it in the delivered English.
TEST_F(TranslateTest, DeliveredEnglishLeavesABlankBeforeAFileName)
{
    LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    const QString text =
        TranslateText(QStringLiteral("Could not create DOS Version Logfile :")) + "/home/LOG.DAT";
    EXPECT_EQ(text, "Could not create the DOS version log file: /home/LOG.DAT");
}
