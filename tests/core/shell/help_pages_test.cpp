// The delivered help: a page for every topic the program opens, in each language of the delivered
// dictionary, with links that lead somewhere and menu paths that the menu really has.

#include "core/fixtures/shell_fixture.h"

#include "core/base/help_topics.h"
#include "core/base/translate.h"
#include "core/shell/main_window.h"
#include "core/widgets/help_viewer.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

namespace {

const QString kSourceRoot = QStringLiteral(TNK_TEST_SOURCE_DIR "/..");
// Built from kSourceRoot and therefore defined after it: objects of one source file are
// initialized in the order of their definitions.
const QString kHelpRoot = kSourceRoot + QStringLiteral("/data/help");

// A file that cannot be opened gives the same empty string as an empty file. Callers that need the
// page assert that the text is not empty.
QString readText(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Pairs the number given to SetLanguage with the lang attribute expected in the pages, so one loop
// can check the folder and its content together.
struct Language {
    int number;      // in the dictionary; -1 the native one
    QString htmlTag; // what the pages declare
};
const Language kLanguages[] = {{-1, QStringLiteral("de")}, {0, QStringLiteral("en")}};

// The help folder the program shows in that language, chosen as the main window chooses it.
QString helpFolder(int language)
{
    // A dictionary of its own, so asking for a folder does not change the language of the
    // program's shared dictionary. The folder follows from the translation of one key, and -1
    // gives the native language's folder.
    TTKDictionary dictionary;
    EXPECT_TRUE(dictionary.LoadFromFile(kSourceRoot + QStringLiteral("/data/TARNWIK5.MLD")));
    dictionary.SetLanguage(language);
    return LanguageHelpFolder(kHelpRoot, dictionary.Translate(QStringLiteral("TnkHLPFile")));
}

// The program's own source files (not the tests).
QStringList programSources()
{
    QStringList files;
    // The scan covers just these folders and those below them. A new top-level source folder has
    // to be added here, or the help pages it names go unchecked.
    for (const char *folder : {"core", "country", "qso", "logview", "stats", "qsl", "convert", "station",
                               "cluster", "map", "app"}) {
        QDirIterator it(kSourceRoot + u'/' + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    return files;
}

} // namespace

TEST(DeliveredHelp, EveryTopicHasItsOwnPageInEachLanguageWithLinksThatLeadSomewhere)
{
    // Guards the loops below: with an empty or shortened table they would check little or nothing
    // and still pass.
    ASSERT_GE(tnk::help::Pages().size(), 15);
    ASSERT_NE(helpFolder(-1), helpFolder(0)) << "English has a help of its own";
    static const QRegularExpression lang(QStringLiteral("<html[^>]*\\blang=\"([a-z]+)\""));
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
    for (const Language &language : kLanguages) {
        const QString folder = helpFolder(language.number);
        for (const QString &page : tnk::help::Pages()) {
            SCOPED_TRACE((language.htmlTag + u' ' + page).toStdString());
            const QString html = readText(folder + u'/' + page);
            // Fatal, so the first missing or empty page ends the whole test. The trace above names
            // the language and the page.
            ASSERT_FALSE(html.isEmpty());
            EXPECT_EQ(lang.match(html).captured(1), language.htmlTag);
            QTextDocument document;
            // Parsing the page lets the length check below count the text a reader sees and not
            // the markup, with runs of white space reduced to one space.
            document.setHtml(html);
            EXPECT_FALSE(document.metaInformation(QTextDocument::DocumentTitle).trimmed().isEmpty());
            // Written for the window: more than a heading and a back link.
            EXPECT_GE(document.toPlainText().simplified().size(), 400);

            // Links with a scheme, such as https, are passed over. The others are resolved from
            // the page's own folder: in Logbook/Logbook View.htm a link to ../Features/Mapnew.htm
            // leads to the Features folder of the same language.
            for (auto links = href.globalMatch(html); links.hasNext();) {
                const QUrl link(links.next().captured(1));
                if (!link.scheme().isEmpty())
                    continue;
                const QString target =
                    QFileInfo(folder + u'/' + page).dir().absoluteFilePath(link.path());
                EXPECT_TRUE(QFileInfo(target).isFile()) << link.toString().toStdString();
                // cleanPath resolves the .. steps before the comparison, and the slash at the end
                // keeps a neighbouring folder whose name merely begins the same from passing.
                EXPECT_TRUE(QDir::cleanPath(target).startsWith(QDir::cleanPath(folder) + u'/'))
                    << link.toString().toStdString();
                // The anchor is looked up in the target page, which is read again for this link
                // and need not be the page the link stands in.
                if (link.hasFragment()) {
                    QStringList ids;
                    for (auto m = id.globalMatch(readText(target)); m.hasNext();)
                        ids << m.next().captured(1);
                    EXPECT_TRUE(ids.contains(link.fragment())) << link.toString().toStdString();
                }
            }
        }
    }
}

// A window that names its help page outside the table would open a page that nobody delivers.
TEST(DeliveredHelp, TheSourcesNameNoHelpPageOutsideTheTable)
{
    static const QRegularExpression literal(QStringLiteral("\"([^\"\\n]+\\.htm)(#[^\"\\n]*)?\""));
    int found = 0;
    for (const QString &file : programSources()) {
        const QString text = readText(file);
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            QString page = match.captured(1);
            page.replace(u'\\', u'/');
            // lastIndexOf gives -1 on the first line of a source, and the added 1 turns that into
            // position 0. Elsewhere the result is the position just after the line break.
            const qsizetype lineStart = text.lastIndexOf(u'\n', match.capturedStart()) + 1;
            if (text.mid(lineStart, match.capturedStart() - lineStart)
                    .trimmed()
                    .startsWith(QLatin1String("//")) ||
                page.contains(u'*') || page == QLatin1String("needtoInstall.htm")) // a comment, a pattern,
                continue; // or the page the program writes itself
            ++found;
            EXPECT_TRUE(tnk::help::Pages().contains(page))
                << page.toStdString() << " in " << file.toStdString();
        }
    }
    EXPECT_GE(found, tnk::help::Pages().size()); // the scan sees the table itself at least
}

// Every help keyword a window of the program names, with its anchor, as the sources give it: a page
// constant of the table, a constant with an anchor (At), or a page written out.
TEST(DeliveredHelp, EveryHelpKeywordOfTheSourcesHasItsPageAndAnchorInEachLanguage)
{
    // The table is read as text because the sources name a page by its constant. The map built
    // here leads from that constant's name to the page, which the compiled table does not offer.
    const QString table = readText(kSourceRoot + QStringLiteral("/core/base/help_topics.h"));
    // Finds a constant only when it is declared on one line with just this spacing. The size check
    // below notices if declarations in another form are missed.
    static const QRegularExpression constant(QStringLiteral("constexpr char (\\w+)\\[\\] = \"([^\"]+)\";"));
    QHash<QString, QString> pageOf;
    for (auto m = constant.globalMatch(table); m.hasNext();) {
        const auto match = m.next();
        pageOf.insert(match.captured(1), match.captured(2));
    }
    ASSERT_GE(pageOf.size(), tnk::help::Pages().size());

    // Takes At(Name, "anchor") with or without the namespace. White space, line breaks included,
    // may stand before either argument, so a wrapped call is found too.
    static const QRegularExpression withAnchor(
        QStringLiteral("\\bAt\\(\\s*(?:tnk::help::)?(\\w+),\\s*\"([^\"]+)\"\\)"));
    // The look-ahead leaves out names followed by a parenthesis, which are function calls. A
    // constant inside At(...) still matches, so its page is also checked without the anchor.
    static const QRegularExpression named(QStringLiteral("tnk::help::(\\w+)\\b(?!\\s*\\()"));
    static const QRegularExpression written(QStringLiteral("\"([^\"\\n]+\\.htm)(?:#([^\"\\n]*))?\""));
    QSet<QString> keywords; // "page#anchor"
    for (const QString &file : programSources()) {
        // The table holds a literal for its pages. Scanning it would add them as keywords even if
        // no window used them.
        if (file.endsWith(QLatin1String("/help_topics.h")))
            continue;
        const QString text = readText(file);
        for (auto m = withAnchor.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            EXPECT_TRUE(pageOf.contains(match.captured(1))) << match.captured(0).toStdString();
            keywords << pageOf.value(match.captured(1)) + u'#' + match.captured(2);
        }
        for (auto m = named.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            // An unknown constant is not dropped. It goes in as its name with a remark, no file of
            // that name exists, and the page check below then reports it.
            if (name != QLatin1String("At") && name != QLatin1String("Pages"))
                keywords << pageOf.value(name, name + QStringLiteral(" (no such page constant)"));
        }
        for (auto m = written.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const QString page = QString(match.captured(1)).replace(u'\\', u'/');
            if (!page.contains(u'*') && page != QLatin1String("needtoInstall.htm"))
                keywords << (match.captured(2).isEmpty() ? page : page + u'#' + match.captured(2));
        }
    }
    // The windows of the issue that had none: the QSO window, the log view, the map's configuration.
    for (const char *keyword : {"QSO Entry/Frame of QSO Entry Window.htm", "Logbook/Logbook View.htm",
                                "Features/Mapnew.htm#Configuration", "Features/InormationTable.htm#Edit"})
        EXPECT_TRUE(keywords.contains(QString::fromUtf8(keyword))) << keyword;

    static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
    for (const Language &language : kLanguages) {
        const QString folder = helpFolder(language.number);
        for (const QString &keyword : keywords) {
            SCOPED_TRACE((language.htmlTag + u' ' + keyword).toStdString());
            // Features/Mapnew.htm#Configuration splits into the page before the # and the anchor
            // after it. Without a # the anchor is empty and only the page has to exist.
            const QString page = keyword.section(u'#', 0, 0);
            const QString anchor = keyword.section(u'#', 1);
            const QString html = readText(folder + u'/' + page);
            ASSERT_FALSE(html.isEmpty()) << "no page";
            if (anchor.isEmpty())
                continue;
            QStringList ids;
            for (auto m = id.globalMatch(html); m.hasNext();)
                ids << m.next().captured(1);
            EXPECT_TRUE(ids.contains(anchor)) << "no anchor";
        }
    }
}

using HelpPages = ShellTest;

TEST_F(HelpPages, NewInVersion5NamesOnlyMenuItemsThatExistInEachLanguage)
{
    TMainForm main;
    ASSERT_NE(Dictionary(), nullptr);
    // Ties the list of languages above to the dictionary: number 0 is English and there is no
    // further language whose pages would go unchecked.
    ASSERT_EQ(Dictionary()->LanguageNames(), QStringList{QStringLiteral("English")});
    static const QRegularExpression menuPath(QStringLiteral("<b class=\"menu\">(.*?)</b>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    // Turns an action's text into what the menu shows. A doubled & is set aside as a control
    // character, the single ones that mark the access key are removed, and then the & is put back:
    // "Date && Time Simulation" becomes "Date & Time Simulation".
    auto shown = [](QString text) {
        text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
        text.remove(u'&');
        text.replace(u'\x01', u'&');
        return text.simplified();
    };
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.htmlTag.toStdString());
        // Switches the program's shared dictionary, so the menu of the window made above answers
        // in the language of the page about to be read.
        Dictionary()->SetLanguage(language.number);
        const QString html =
            readText(helpFolder(language.number) + u'/' + QString::fromUtf8(tnk::help::NewInVersion5));
        int paths = 0;
        for (auto m = menuPath.globalMatch(html); m.hasNext();) {
            // Reads the path as HTML, so entities such as &amp; and inner tags do not disturb the
            // comparison with the menu.
            const QString path = QTextDocumentFragment::fromHtml(m.next().captured(1)).toPlainText();
            ++paths;
            // Starts at the menu bar, and each step of the path replaces the level by the submenu
            // of the item found. A plain item leaves an empty level, so a step after it fails and
            // a path ending there passes.
            QList<QAction *> level = main.menuBar()->actions();
            for (const QString &step : path.split(QStringLiteral(" › "))) {
                QAction *item = nullptr;
                for (QAction *a : level)
                    if (!a->isSeparator() && shown(a->text()) == step.simplified())
                        item = a;
                ASSERT_NE(item, nullptr)
                    << "no menu item \"" << step.toStdString() << "\" in \"" << path.toStdString() << "\"";
                level = item->menu() ? item->menu()->actions() : QList<QAction *>{};
            }
            EXPECT_TRUE(level.isEmpty()) << path.toStdString() << " ends in a submenu";
        }
        EXPECT_GE(paths, 6);
    }
    // The dictionary outlives this test's window, so the native language is set again.
    Dictionary()->SetLanguage(-1);
}
