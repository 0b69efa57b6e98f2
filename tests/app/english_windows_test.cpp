// Every window the menu opens, and every window class of the catalogue, read in English: what it shows
// is English, except names and data that both languages write alike. A change of language also reaches
// the windows that are already open.

#include "program_fixture.h"
#include "window_catalogue_fixture.h"

#include "app/program_services.h"
#include "cluster/spot_check.h"
#include "cluster/spot_list.h"
#include "core/base/process_exit.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"
#include "core/db/stat_schema.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/not_available.h"
#include "core/shell/main_window.h"
#include "core/widgets/help_viewer.h"
#include "country/country_fixture.h"
#include "qso/qso_entry_services.h"
#include "stats/in_memory_statistics.h"
#include "stats/stat_check.h"
#include "support/shown_texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Names and data that read the same in German and English.
const QSet<QString> kSameInBothLanguages{
    QStringLiteral("TARNWICK"), QStringLiteral("QSL"),  QStringLiteral("QSO"),  QStringLiteral("QTH"),
    QStringLiteral("DXCC"),     QStringLiteral("LoTW"), QStringLiteral("ADIF"), QStringLiteral("RST"),
};

// A field of the database shown by its name ("MODE", "LOW_FREQ", "QSO.QSODate" of the query builder's
// model) or a table of the log ("BANDPlan"): a name, in both languages.
bool isFieldName(const QString &text)
{
    static const QRegularExpression field(
        QStringLiteral("^[A-Za-z][A-Za-z0-9]*(_[A-Za-z0-9]+)+$|^[A-Z][A-Z0-9]+$|^\\w+\\.\\w+$"));
    static const QRegularExpression word(QStringLiteral("^\\w+$"));
    if (field.match(text).hasMatch())
        return true;
    // A menu item may have closed the log: then no table of it is shown either.
    try {
        return word.match(text).hasMatch() && MainConnection().Jet().tableExists(text);
    } catch (const std::exception &) {
        return false;
    }
}

// A column heading that is a database name, not a caption ("L_RSTSNR", "Rsts_nr", "STATID", "IsQSLMgr").
// The country trace heads a column "DXCC_" and the word for name.
bool isDatabaseName(const QString &heading)
{
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z][A-Za-z0-9]*(_[A-Za-z0-9]+)+$|^[A-Z]{5,}$|^[A-Z][a-z]+[A-Z][A-Za-z]*$"));
    return name.match(heading).hasMatch() && !heading.startsWith(QLatin1String("DXCC_"));
}

// The visible column headings of the window's grids.
QStringList headings(QWidget *window)
{
    QStringList texts;
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        QAbstractItemModel *model = view->model();
        auto *table = qobject_cast<QTableView *>(view);
        auto *tree = qobject_cast<QTreeView *>(view);
        if (!model || (!table && !tree))
            continue;
        const QHeaderView *header = table ? table->horizontalHeader() : tree->header();
        if (header->isHidden())
            continue;
        for (int c = 0; c < model->columnCount(); ++c)
            if (!header->isSectionHidden(c))
                texts << model->headerData(c, Qt::Horizontal).toString();
    }
    return texts;
}

// Title, labels, buttons, group titles, tabs, tool tips, list entries, column headings and actions of a
// window.
QStringList windowTexts(QWidget *window)
{
    QStringList texts = tnk::test::ShownTexts(window);
    // A dialog the window keeps hidden after its use (a file dialog) is none of its texts; a pop-up menu
    // is, hidden until the operator asks for it.
    const auto keptHidden = [window](QWidget *w) {
        return w != window && w->isWindow() && !w->isVisible() && !qobject_cast<QMenu *>(w);
    };
    for (QWidget *child : window->findChildren<QWidget *>())
        if (keptHidden(child))
            for (const QString &text : tnk::test::ShownTexts(child))
                texts.removeOne(text);
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (keptHidden(w->window()))
            continue;
        texts << w->toolTip();
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && !combo->isEditable())
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        if (auto *bar = qobject_cast<QTabBar *>(w); bar && !qobject_cast<QTabWidget *>(bar->parentWidget()))
            for (int i = 0; i < bar->count(); ++i)
                texts << bar->tabText(i);
    }
    texts << headings(window);
    texts.removeAll(QString());
    return texts;
}

// Words of the program's native texts that none of its English texts uses: a text shown in English with
// one of them was left German. Some native texts are English already (the dictionary only words them
// better): their words are English too.
class TGermanWords {
public:
    explicit TGermanWords(const QString &dictionaryFile)
    {
        QFile file(dictionaryFile);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QStringList rows = QString::fromUtf8(file.readAll()).split(u'\n');
        QSet<QString> native, english;
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const QStringList cells = rows[i].trimmed().split(u'\t');
            if (cells.size() < 2)
                continue;
            // A row by a short key holds the native text last.
            native += words(cells.size() > 2 ? cells[2] : cells[0]);
            english += words(cells[1]);
        }
        m_german = native - english - englishToo();
        // The sources spell some words without the sharp s ("Strasse").
        for (const QString &word : QSet<QString>(m_german))
            if (word.contains(u'ß'))
                m_german << QString(word).replace(u'ß', QLatin1String("ss"));
    }
    bool Loaded() const { return m_german.size() > 100; }
    // The German words of the text.
    QStringList In(const QString &text) const
    {
        QStringList found;
        for (const QString &word : words(text))
            if (m_german.contains(word))
                found << word;
        return found;
    }

private:
    static QSet<QString> words(const QString &text)
    {
        // Whole words: not the letters of a call ("XX1AB") or a file name's number.
        static const QRegularExpression word(
            QStringLiteral("(?<![A-Za-z0-9ÄÖÜäöüß])[A-Za-zÄÖÜäöüß]{2,}(?![A-Za-z0-9ÄÖÜäöüß])"));
        QSet<QString> found;
        for (auto it = word.globalMatch(text); it.hasNext();)
            found << it.next().captured().toLower();
        return found;
    }
    static QSet<QString> englishToo()
    {
        return {QStringLiteral("alternate"),   QStringLiteral("announce"),
                QStringLiteral("any"),         QStringLiteral("begin"),
                QStringLiteral("callsign"),    QStringLiteral("canceled"),
                QStringLiteral("center"),      QStringLiteral("clubs"),
                QStringLiteral("completion"),  QStringLiteral("consider"),
                QStringLiteral("convert"),     QStringLiteral("debug"),
                QStringLiteral("defined"),     QStringLiteral("displayed"),
                QStringLiteral("encountered"), QStringLiteral("ensure"),
                QStringLiteral("filename"),    QStringLiteral("gray"),
                QStringLiteral("improves"),    QStringLiteral("incorrect"),
                QStringLiteral("inputs"),      QStringLiteral("installing"),
                QStringLiteral("instead"),     QStringLiteral("insure"),
                QStringLiteral("integer"),     QStringLiteral("located"),
                QStringLiteral("login"),       QStringLiteral("logfile"),
                QStringLiteral("logs"),        QStringLiteral("notes"),
                QStringLiteral("null"),        QStringLiteral("ok"),
                QStringLiteral("parameter"),   QStringLiteral("participating"),
                QStringLiteral("partners"),    QStringLiteral("performance"),
                QStringLiteral("positive"),    QStringLiteral("post"),
                QStringLiteral("property"),    QStringLiteral("replicate"),
                QStringLiteral("reply"),       QStringLiteral("restart"),
                QStringLiteral("specified"),   QStringLiteral("standalone"),
                QStringLiteral("true"),        QStringLiteral("re"),
                QStringLiteral("mgr"),         QStringLiteral("qs"),
                QStringLiteral("am"),          QStringLiteral("dbl"),
                QStringLiteral("dxtelnet")};
    }
    QSet<QString> m_german;
};

class EnglishWindows : public tnk::test::WindowCatalogueTest {
protected:
    void OpenMainWindow(int language)
    {
        ProgramOnLogTest::OpenMainWindow(language);
        ASSERT_NE(Dictionary(), nullptr);
        ASSERT_EQ(Dictionary()->Language(), language);
    }
    // The texts of the window that are still German: a native text shown although the dictionary has
    // its English, or a German text the dictionary does not know; and columns headed by database names.
    QStringList german(QWidget *window) const
    {
        QStringList found;
        const TTKDictionary &dictionary = *Dictionary();
        for (const QString &text : windowTexts(window)) {
            if (kSameInBothLanguages.contains(QString(text).remove(u'&').trimmed()) || isFieldName(text))
                continue;
            if (dictionary.HasTranslation(text) && dictionary.Translate(text) != text)
                found << QStringLiteral("\"%1\" (English: \"%2\")").arg(text, dictionary.Translate(text));
            else if (tnk::test::LooksGerman(text) && !dictionary.HasTranslation(text))
                found << QStringLiteral("\"%1\" (no English)").arg(text);
            else if (const QStringList words = germanWords ? germanWords->In(text) : QStringList();
                     !words.isEmpty() && !dictionary.HasTranslation(text))
                found << QStringLiteral("\"%1\" (German: %2)").arg(text, words.join(u' '));
        }
        for (const QString &heading : headings(window))
            if (isDatabaseName(heading) && !kSameInBothLanguages.contains(heading))
                found << QStringLiteral("\"%1\" (a database name)").arg(heading);
        found.removeDuplicates();
        return found;
    }
    // The German words of the loaded dictionary; made once the main window loaded it.
    std::unique_ptr<TGermanWords> germanWords;
    void LearnGermanWords()
    {
        germanWords = std::make_unique<TGermanWords>(Dictionary()->FileName());
        ASSERT_TRUE(germanWords->Loaded()) << Dictionary()->FileName().toStdString();
    }
    // What each window of the catalogue shows that is German, read while it is open; the windows
    // that did not open are reported too.
    QStringList readCatalogue(const std::function<void(QWidget *)> &before = {},
                              const std::function<void(QWidget *)> &after = {}, bool modalToo = true)
    {
        QStringList report;
        for (const tnk::test::TCatalogueEntry &e : Catalogue()) {
            QString failure;
            QStringList texts;
            const bool opened = OpenFromCatalogue(
                e,
                [&](tnk::test::TOpenWindow &w) {
                    if (!w.form || (!modalToo && w.as == tnk::test::TOpenedAs::ModalDialog))
                        return;
                    if (before)
                        before(w.form);
                    QApplication::processEvents();
                    texts = german(w.form);
                    if (after)
                        after(w.form);
                },
                &failure);
            if (!opened)
                report << QStringLiteral("not opened: ") + failure;
            else if (!texts.isEmpty())
                report << e.className + QStringLiteral(" (") + e.how + QStringLiteral("): ") +
                              texts.join(QStringLiteral(", "));
        }
        return report;
    }
    // The items of the main menu that open something, in menu order.
    QList<QAction *> menuItems() const
    {
        return MainMenuItems({QStringLiteral("FileExitItem"), QStringLiteral("Language")});
    }
    QList<QWidget *> openWindows() const
    {
        QList<QWidget *> windows;
        for (QMdiSubWindow *sub : main->findChildren<QMdiSubWindow *>())
            if (sub->widget())
                windows << sub->widget();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main.get() && w->isVisible() && !qobject_cast<QMenu *>(w))
                windows << w;
        return windows;
    }
    void closeWindows()
    {
        main->MdiArea()->closeAllSubWindows();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main.get() && w->isVisible() && !qobject_cast<QMenu *>(w))
                w->close();
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(EnglishWindows, EveryWindowOfTheMenuShowsEnglish)
{
    OpenMainWindow(0);
    std::map<QString, QStringList> found; // by window
    auto look = [&](QWidget *window, const QString &item) {
        const QStringList texts = german(window);
        if (!texts.isEmpty())
            found[item + QStringLiteral(" → ") + window->objectName()] += texts;
    };
    QString item;
    int dialogs = 0;
    // A dialog is read as the operator sees it, shown, and then closed without a choice; a wizard is
    // read page by page as far as Forward leads on the empty log.
    int nested = 0, pages = 0;
    onModal = [&](QDialog &dialog) {
        ++dialogs;
        ++nested;
        dialog.show();
        QApplication::processEvents();
        look(&dialog, item);
        auto *forward = dialog.findChild<QPushButton *>(QStringLiteral("FwdBtn"));
        for (int page = 0; nested == 1 && forward && page < 6 && dialog.isVisible(); ++page) {
            if (!forward->isEnabled() || !forward->isVisible())
                break;
            forward->click();
            QApplication::processEvents();
            if (dialog.isVisible()) {
                ++pages;
                look(&dialog, item + QStringLiteral(" (page %1)").arg(page + 2));
            }
        }
        dialog.hide();
        --nested;
        return int(QDialog::Rejected);
    };
    const QList<QAction *> items = menuItems();
    ASSERT_GE(items.size(), 100);
    int windows = 0;
    for (QAction *a : items) {
        if (!a->isEnabled())
            continue;
        item = a->objectName();
        a->trigger();
        QApplication::processEvents();
        for (QWidget *w : openWindows()) {
            ++windows;
            look(w, item);
        }
        closeWindows();
    }
    EXPECT_GE(windows + dialogs, 40);
    EXPECT_GE(pages, 20); // the wizards' later pages were read too
    QStringList report;
    for (const auto &[where, texts] : found)
        report << where + QStringLiteral(": ") + texts.join(QStringLiteral(", "));
    EXPECT_TRUE(report.isEmpty()) << report.join(QStringLiteral("\n")).toStdString();
}

// Every window class and embedded form of the catalogue, opened as the operator opens it in English,
// shows no German: not its own words, nor those of a dialog or page behind a chooser.
TEST_F(EnglishWindows, EveryWindowOfTheCatalogueShowsEnglish)
{
    PrepareLog();
    StartProgram(0);
    LearnGermanWords();
    const QStringList report = readCatalogue();
    EXPECT_TRUE(report.isEmpty()) << report.join(u'\n').toStdString();
}

// Every window of the catalogue opened in German reads English when English is chosen while it is open
// (its headings and the texts it writes itself included), and German again when German is. A modal
// dialog keeps the operator from the menu meanwhile: it is left out.
TEST_F(EnglishWindows, EveryWindowOfTheCatalogueFollowsAChangeOfLanguageWhileItIsOpen)
{
    PrepareLog();
    StartProgram(-1);
    LearnGermanWords();
    QStringList notBack;
    QString germanTitle;
    const QStringList report = readCatalogue(
        [&](QWidget *form) {
            germanTitle = form->windowTitle();
            Dictionary()->SetLanguage(0);
        },
        [&](QWidget *form) {
            Dictionary()->SetLanguage(-1);
            QApplication::processEvents();
            if (form->windowTitle() != germanTitle)
                notBack << tnk::test::ClassNameOf(form) + QStringLiteral(": \"") + form->windowTitle() +
                               QStringLiteral("\" for \"") + germanTitle + u'"';
        },
        false);
    EXPECT_TRUE(report.isEmpty()) << report.join(u'\n').toStdString();
    EXPECT_TRUE(notBack.isEmpty()) << "not German again: " << notBack.join(", ").toStdString();
}

// Every window the menu leaves open in German reads English at once when English is chosen, and German
// again when German is: titles, texts and the columns of the log views.
TEST_F(EnglishWindows, ChoosingALanguageRetitlesEveryOpenWindow)
{
    OpenMainWindow(-1);
    onModal = [](QDialog &) { return int(QDialog::Rejected); };
    // Loading another desktop would close what the items before it opened.
    for (QAction *a : menuItems())
        if (a->isEnabled() && a->objectName() != QLatin1String("NeueOberflcheLaden1"))
            a->trigger();
    // A later item may have closed one of these (the country window goes with a reconnection).
    for (const char *name : {"QSOaddieren1", "GridWindowMnu", "DXDEMnu", "Lnderdatenbank1", "Landkarte1"})
        main->findChild<QAction *>(QString::fromLatin1(name))->trigger();
    QApplication::processEvents();
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : openWindows())
        windows << w;
    ASSERT_GE(windows.size(), 15) << boxTexts().join(QStringLiteral(" | ")).toStdString();
    const auto window = [&](const char *name) -> QWidget * {
        for (const QPointer<QWidget> &w : windows)
            if (w && w->objectName() == QLatin1String(name))
                return w;
        return nullptr;
    };
    for (const char *name : {"TQSOEdit", "TGridLogWindow", "TDXDEForm", "CtryTabForm", "TMapForm"})
        ASSERT_NE(window(name), nullptr) << name;
    std::map<QWidget *, QString> germanTitles;
    for (const QPointer<QWidget> &w : windows)
        germanTitles[w] = w->windowTitle();

    Dictionary()->SetLanguage(0);
    QApplication::processEvents();
    std::map<QString, QStringList> found;
    for (const QPointer<QWidget> &w : windows) {
        if (!w)
            continue;
        if (const QStringList texts = german(w); !texts.isEmpty())
            found[w->objectName()] += texts;
        // A title the same in both languages (a call like "SAMS de RELAYD") has nothing to change.
        if (Dictionary()->HasTranslation(germanTitles[w]) &&
            TranslateText(germanTitles[w]) != germanTitles[w]) {
            EXPECT_NE(w->windowTitle(), germanTitles[w]) << w->objectName().toStdString();
        }
    }
    QStringList report;
    for (const auto &[where, texts] : found)
        report << where + QStringLiteral(": ") + texts.join(QStringLiteral(", "));
    EXPECT_TRUE(report.isEmpty()) << report.join(QStringLiteral("\n")).toStdString();
    for (QMdiSubWindow *sub : main->findChildren<QMdiSubWindow *>()) {
        if (sub->widget()) {
            EXPECT_EQ(sub->windowTitle(), sub->widget()->windowTitle());
        }
    }
    // The log view's columns are headed in English, none cut to a German stump.
    auto *logView = window("TGridLogWindow")->findChild<QTreeView *>();
    ASSERT_NE(logView, nullptr);
    QStringList heads;
    for (int c = 0; c < logView->model()->columnCount(); ++c)
        heads << logView->model()->headerData(c, Qt::Horizontal).toString();
    for (const char *head : {"Time", "Mode", "RST sent"})
        EXPECT_TRUE(heads.contains(QString::fromLatin1(head)))
            << head << ": " << heads.join(", ").toStdString();

    // And back: the windows read German again.
    Dictionary()->SetLanguage(-1);
    QApplication::processEvents();
    for (const QPointer<QWidget> &w : windows) {
        if (w) {
            EXPECT_EQ(w->windowTitle(), germanTitles[w]) << w->objectName().toStdString();
        }
    }
}

namespace {

// The menu walked on the program's own registration: no item may answer "nicht verfügbar", throw, or
// leave a frame without its window.
TEST_F(EnglishWindows, EveryItemOfTheMenuReachesWhatItOpens)
{
    OpenMainWindow(0);
    QString item;
    onModal = [](QDialog &) { return int(QDialog::Rejected); };
    QStringList failures;
    const QList<QAction *> items = menuItems();
    ASSERT_GE(items.size(), 100);
    int triggered = 0;
    for (QAction *a : items) {
        if (!a->isEnabled())
            continue;
        ++triggered;
        item = a->objectName();
        const qsizetype boxesBefore = boxTexts().size();
        try {
            a->trigger();
            QApplication::processEvents();
        } catch (const std::exception &e) {
            failures << item + QStringLiteral(": threw ") + QString::fromUtf8(e.what());
        }
        for (const QString &box : boxTexts().mid(boxesBefore))
            if (box.contains(QStringLiteral("nicht verfügbar")) ||
                box.contains(QStringLiteral("not available")))
                failures << item + QStringLiteral(": ") + box;
        for (QMdiSubWindow *sub : main->findChildren<QMdiSubWindow *>())
            if (sub->isVisible() && (!sub->widget() || !sub->widget()->isVisibleTo(sub)))
                failures << item + QStringLiteral(": an empty frame \"") + sub->windowTitle() + u'"';
        closeWindows();
        // A window closed by its own means takes its frame along.
        for (QMdiSubWindow *sub : main->findChildren<QMdiSubWindow *>())
            if (sub->isVisible())
                failures << item + QStringLiteral(": a frame left after closing \"") + sub->windowTitle() +
                                u'"';
    }
    EXPECT_GE(triggered, 90);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("\n")).toStdString();
}

} // namespace

namespace {

// The Alt letters of a window's own controls (tabs, buttons, labelled fields, group titles, its own menu
// bar): by letter, the texts that give it. `shownOnly` leaves out what is on pages not shown.
std::map<QChar, QStringList> windowLetters(QWidget *window, bool shownOnly)
{
    std::map<QChar, QStringList> letters;
    QWidget *top = window->window();
    const auto own = [&](QWidget *w) {
        return w->window() == top && (window->isAncestorOf(w) || w == window) &&
               (!shownOnly || w->isVisibleTo(window));
    };
    const auto add = [&](const QString &text) {
        if (const QKeySequence key = QKeySequence::mnemonic(text); !key.isEmpty())
            letters[QChar(int(key[0].key()))] << text;
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!own(w))
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(w);
            button && !qobject_cast<QTabBar *>(w->parent()))
            add(button->text());
        else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy())
            add(label->text());
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            add(group->title());
        else if (auto *tabs = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        else if (auto *bar = qobject_cast<QMenuBar *>(w))
            for (QAction *a : bar->actions())
                add(a->text());
    }
    return letters;
}

} // namespace

// No letter is given twice in a window of the menu (and each page of a wizard as far as Forward leads).
// In English, the dictionary's own words, not at all; in German, where the system's texts may repeat a
// letter on pages of a window that never show together, not among the controls shown at once.
TEST_F(EnglishWindows, NoWindowOfTheMenuGivesALetterTwice)
{
    for (int language : {-1, 0}) {
        SCOPED_TRACE(language < 0 ? "German" : "English");
        OpenMainWindow(language);
        QStringList found;
        QString item;
        const auto report = [&](QWidget *window, const QString &where, bool shownOnly) {
            for (const auto &[letter, texts] : windowLetters(window, shownOnly))
                if (texts.size() > 1)
                    found << QStringLiteral("%1 → %2: Alt+%3: %4")
                                 .arg(where, window->objectName(), QString(letter), texts.join(u", "));
        };
        const auto look = [&](QWidget *window, const QString &where) {
            // Qt's own dialogs speak Qt's words
            if (qobject_cast<QFontDialog *>(window) || qobject_cast<QPrintDialog *>(window) ||
                qobject_cast<QPageSetupDialog *>(window) || qobject_cast<QFileDialog *>(window) ||
                qobject_cast<QColorDialog *>(window))
                return;
            if (language >= 0) {
                report(window, where, false);
                return;
            }
            report(window, where, true);
            for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
                if (tabs->window() != window->window() || !tabs->isVisibleTo(window))
                    continue;
                const int current = tabs->currentIndex();
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    report(window, where, true);
                }
                tabs->setCurrentIndex(current);
            }
        };
        int nested = 0;
        onModal = [&](QDialog &dialog) {
            ++nested;
            dialog.show();
            QApplication::processEvents();
            look(&dialog, item);
            auto *forward = dialog.findChild<QPushButton *>(QStringLiteral("FwdBtn"));
            for (int page = 0; nested == 1 && forward && page < 6 && dialog.isVisible(); ++page) {
                if (!forward->isEnabled() || !forward->isVisible())
                    break;
                forward->click();
                QApplication::processEvents();
                if (dialog.isVisible())
                    look(&dialog, item + QStringLiteral(" (page %1)").arg(page + 2));
            }
            dialog.hide();
            --nested;
            return int(QDialog::Rejected);
        };
        const QList<QAction *> items = menuItems();
        ASSERT_GE(items.size(), 100);
        for (QAction *a : items) {
            if (!a->isEnabled())
                continue;
            item = a->objectName();
            a->trigger();
            QApplication::processEvents();
            for (QWidget *w : openWindows())
                look(w, item);
            closeWindows();
        }
        found.removeDuplicates();
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
        onModal = nullptr;
        closeWindows();
        main.reset();
    }
}
