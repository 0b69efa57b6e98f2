// F1 in the program's windows, and the QSO window's Alt letters, on the program's own registration.

#include "program_fixture.h"

#include "core/base/help_topics.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/logview_seam.h"
#include "core/seams/map_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/stats_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/help_viewer.h"
#include "logview/grid_loading.h"
#include "logview/report.h"
#include "logview/ui/grid_log_window.h"
#include "map/ui/map_config_window.h"
#include "map/ui/map_window.h"
#include "qso/ui/qso_edit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Runs the program on a test log, sends key events to its windows and checks which help page, tab
// or menu answers. In most tests a PageRecorder takes the place of the help window and appends
// each page's URL to the fixture's list, from which F1() makes a path relative to the language's
// help folder. A modal dialog cannot be handed back as a control, so its keys are pressed inside
// the onModal handler or a queued timer. Tests that go through both languages call Start() for
// each and destroy the main window in between.
const QString kHelpRoot = QStringLiteral(TNK_DATA_SOURCE_DIR "/help");

// Handles events in slices of up to 20 ms until the condition holds or the time is up. The
// condition is asked once more at the end, so one that comes true in the last slice still counts.
// It runs at least twice, even if it is true at once, and so must not have side effects.
template <class F> bool waitUntil(F condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A key as the operator presses it: the program's shortcuts see it first.
void Press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // sendEvent() delivers at once and does not take ownership, so the events can live on the
    // stack. The target has to outlive the press, because the release goes to the same widget.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

// Keeps only the URL of each page and opens nothing. It refers to the fixture's list rather than
// owning one, so the viewer that holds the recorder has to be removed before that list is gone.
struct PageRecorder : THtmlHelpViewer::Display {
    explicit PageRecorder(QList<QUrl> &shown) : pages(shown) {}
    void ShowPage(const QUrl &page, const QString &) override { pages << page; }
    void CloseAll() override {}
    QList<QUrl> &pages;
};

// Common ground for the help and key tests: the help viewer with its recorder, the main window in
// a chosen language, and the means to find windows, press F1 in them and close them again.
class ProgramHelp : public tnk::test::ProgramOnLogTest {
protected:
    void SetUp() override
    {
        ProgramOnLogTest::SetUp();
        InstallHtmlHelpViewer()->SetDisplay(std::make_unique<PageRecorder>(shown));
    }
    // The viewer goes first, since its recorder refers to a member of this fixture. The grid
    // loading hooks are global, and the Ctrl+W test leaves a lambda there that refers to its own
    // locals, so they are reset before another test can run into it.
    void TearDown() override
    {
        RemoveHtmlHelpViewer();
        tnk::logview::ResetGridLoadingHooks();
        ProgramOnLogTest::TearDown();
    }
    // The tests pass -1 for German and 0 for English. They read HelpFile() after this call and
    // expect its last folder to be "help" for -1 and "English" for 0.
    void Start(int language)
    {
        OpenMainWindow(language);
        // Qt matches window shortcuts and gives keyboard focus only in the active window, so the
        // main window is made active here instead of waiting for the window system.
        QApplication::setActiveWindow(main.get());
        main->SetHelpFile(false);
    }
    // Looks among the MDI windows first, hidden ones included, then among the visible top-level
    // windows. inherits() compares class names as text and also accepts derived classes, so a
    // window can be found without its header; the first match is taken.
    QWidget *Child(const char *className) const
    {
        for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->inherits(className))
                return sub->widget();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits(className))
                return w;
        return nullptr;
    }
    // F1 pressed on the control: the topic shown, as "page#anchor" inside the language's help folder.
    QString F1(QWidget *control)
    {
        // The list keeps the pages of earlier presses, so only its growth tells what this press
        // did. Anything but one new page comes back as text, such as "0 pages shown", which equals
        // no topic and explains itself in the failure message.
        const qsizetype before = shown.size();
        if (control->isVisible())
            control->setFocus();
        Press(control, Qt::Key_F1);
        if (shown.size() != before + 1)
            return QStringLiteral("%1 pages shown").arg(shown.size() - before);
        const QUrl page = shown.last();
        const QString folder = HtmlHelpViewer()->HelpFile();
        QString topic = QDir(folder).relativeFilePath(page.toLocalFile());
        // A missing file changes the result, so a topic with the right path still fails the
        // comparison when the help folder has no such page.
        if (!QFileInfo(page.toLocalFile()).isFile())
            topic += QStringLiteral(" (no such file)");
        // toLocalFile() leaves the fragment out, so it is put back by hand: a page
        // "Overview/X.htm" opened at "Create" becomes "Overview/X.htm#Create".
        if (page.hasFragment())
            topic += u'#' + page.fragment();
        return topic;
    }
    // Clears the ground for the next case, as Child() would otherwise find a window left over from
    // the last one. Menus are skipped, so a test that opens a popup has to close it itself.
    void CloseWindows()
    {
        main->MdiArea()->closeAllSubWindows();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main.get() && w->isVisible() && !qobject_cast<QMenu *>(w))
                w->close();
        QApplication::processEvents();
    }

    // Filled by the recorder and not cleared during a test; users remember the size before an
    // action and compare it afterwards.
    QList<QUrl> shown;
};

// Builds the expected side of the comparison with F1(). The same text serves both languages,
// because F1() makes its path relative to the folder of the language in use.
QString Topic(const char *page, const char *anchor = nullptr)
{
    return anchor ? tnk::help::At(page, anchor) : QString::fromUtf8(page);
}

// Each window shows its own page with F1, the page of a panel or tab where one has its own, and the
// main window's topic where the window names none; in German and in English, each from its help.
TEST_F(ProgramHelp, F1InEachWindowShowsItsPageInEachLanguage)
{
    struct Case {
        const char *window;
        // Opens the window; the control F1 is pressed in, or null when F1 was pressed in a dialog meanwhile.
        std::function<QWidget *()> open;
        QString topic;
    };
    QString inDialog; // the topic of a dialog that runs modal
    // Makes an onModal handler that presses F1 in the named control, or in the dialog itself for
    // null. The name is captured by value because the parameter is gone when the handler runs. A
    // missing control is reported as text, and the dialog is always rejected so that nothing is
    // carried out.
    const auto pressInDialog = [&](const char *control) {
        return [&, control](QDialog &dialog) {
            dialog.show();
            QApplication::processEvents();
            QWidget *target = control ? dialog.findChild<QWidget *>(QString::fromLatin1(control)) : &dialog;
            inDialog = target ? F1(target) : QStringLiteral("no control %1").arg(QLatin1String(control));
            return int(QDialog::Rejected);
        };
    };
    // Passes a missing window on as null instead of failing. The case then has no control and an
    // empty inDialog, so the comparison with its topic fails and names the case.
    const auto named = [](QWidget *window, const char *control) -> QWidget * {
        return window ? window->findChild<QWidget *>(QString::fromLatin1(control)) : nullptr;
    };
    // A dialog the menu item runs modal, F1 pressed in it; a window the menu item opens.
    const auto modal = [&](const char *item) {
        // "no dialog" is set before the item is triggered: if no dialog runs, that text stays and
        // appears in the failure, while a handler that does run overwrites it.
        return [&, item]() -> QWidget * {
            onModal = pressInDialog(nullptr);
            inDialog = QStringLiteral("no dialog");
            MenuItem(item)->trigger();
            return nullptr;
        };
    };
    const auto window = [&](const char *item, const char *className) {
        return [&, item, className]() -> QWidget * {
            MenuItem(item)->trigger();
            return Child(className);
        };
    };
    // The table is built before there is a main window, and the main window is replaced between
    // the languages. The entries therefore look up menu items and windows when open() runs and
    // hold no pointers to them.
    const Case cases[] = {
        {"QSO window",
         [&] {
             MenuItem("QSOaddieren1")->trigger();
             return named(Child("TQSOEdit"), "LCallEdit");
         },
         Topic(tnk::help::QSOEntryWindow)},
        {"QSO window's CW panel",
         [&] {
             MenuItem("QSOaddieren1")->trigger();
             QWidget *panel = named(Child("TQSOEdit"), "CWTypePanel");
             // The panel may be hidden when the window opens. Showing it makes its button visible,
             // and F1() gives focus only to a visible control.
             if (panel)
                 panel->show();
             return named(panel, "CWMacroBtn1");
         },
         Topic(tnk::help::CWType)},
        {"QSO window's options, page QSL rules",
         [&] {
             MenuItem("QSOaddieren1")->trigger();
             // Installed after the QSO window is open, so that it answers the options dialog. It
             // turns to the second page first, because the expected topic belongs to that page and
             // not to the dialog as a whole.
             onModal = [&](QDialog &dialog) {
                 dialog.show();
                 QApplication::processEvents();
                 auto *pages = dialog.findChild<QTabWidget *>(QStringLiteral("PageControl"));
                 if (pages)
                     pages->setCurrentIndex(1);
                 inDialog = pages ? F1(pages->currentWidget()) : QStringLiteral("no pages");
                 return int(QDialog::Rejected);
             };
             MenuItem("WindowOptMnu")->trigger();
             return nullptr;
         },
         Topic(tnk::help::QSOEntryOptions, "QSLRules")},
        {"own station",
         [&] {
             onModal = pressInDialog(nullptr);
             QsoSeam().EditOwnStationConditions();
             return nullptr;
         },
         Topic(tnk::help::OwnStation)},
        {"log view",
         [&] {
             MenuItem("GridWindowMnu")->trigger();
             return Child("TGridLogWindow");
         },
         Topic(tnk::help::LogbookView)},
        {"country table",
         [&] {
             MenuItem("Lnderdatenbank1")->trigger();
             return Child("TCtryTabForm");
         },
         Topic(tnk::help::CountryTable)},
        {"map, with the delivered help's page about it",
         [&] {
             MenuItem("Landkarte1")->trigger();
             return Child("TMapForm");
         },
         Topic(tnk::help::WorldMap)},
        {"call book view, with the delivered help's page about it",
         [&] {
             MenuItem("N52CallbookView1")->trigger();
             return Child("TCallBookViewForm");
         },
         Topic(tnk::help::CallbookDatabase)},
        {"backup of the log",
         [&] {
             onModal = pressInDialog(nullptr);
             MenuItem("Sichern1")->trigger();
             return nullptr;
         },
         Topic(tnk::help::SaveRestoreDatabase)},
        {"ADIF import wizard",
         [&] {
             onModal = pressInDialog("FileEdit");
             MenuItem("mnuADIF")->trigger();
             return nullptr;
         },
         Topic(tnk::help::ImportQSOs)},
        {"QSL manager settings",
         [&] {
             onModal = pressInDialog(nullptr);
             MenuItem("QSLManager1")->trigger();
             return nullptr;
         },
         Topic(tnk::help::QSLManager)},
        {"map's configuration",
         [&] {
             MenuItem("Landkarte1")->trigger();
             auto *map = qobject_cast<TMapForm *>(Child("TMapForm"));
             // The cast gives each return of this lambda the same type; a plain nullptr beside a
             // QWidget pointer would stop the compiler from deducing one.
             if (!map)
                 return static_cast<QWidget *>(nullptr);
             // The configuration runs modal on its own: F1 while it runs, then Cancel.
             QTimer::singleShot(0, [&] {
                 auto *dialog = qobject_cast<TwrldMapConfigForm *>(QApplication::activeModalWidget());
                 inDialog = dialog ? F1(dialog) : QStringLiteral("no modal configuration");
                 if (dialog)
                     dialog->reject();
             });
             // Returns only when the dialog has ended. The timer queued above fires in the
             // dialog's own event loop and rejects it, so it has to be queued before this call.
             map->OpenConfiguration();
             return static_cast<QWidget *>(nullptr);
         },
         Topic(tnk::help::WorldMap, "Configuration")},
        {"propagation, which names no page",
         [&] {
             MenuItem("AusbreitungsVorhersage1")->trigger();
             return Child("TPPChartForm");
         },
         Topic(tnk::help::Introduction)},
        {"date and time simulation",
         [&] {
             MenuItem("Datetimesimulation")->trigger();
             return Child("TDTSimulationForm");
         },
         Topic(tnk::help::DateTimeSimulation)},
        {"information table, create",
         [&] {
             MenuItem("Erstellen1")->trigger();
             return Child("TInfoTableCreate");
         },
         Topic(tnk::help::InformationTable, "Create")},
        {"information table, edit",
         [&] {
             MenuItem("Bearbeiten1")->trigger();
             return Child("TInfoEditDlg");
         },
         Topic(tnk::help::InformationTable, "Edit")},
        {"LoTW, page Files",
         [&] {
             MenuItem("LOTWSynch")->trigger();
             QWidget *lotw = Child("TLOTWConvForm");
             auto *pages = lotw ? lotw->findChild<QTabWidget *>(QStringLiteral("PageControl")) : nullptr;
             if (!pages)
                 return static_cast<QWidget *>(nullptr);
             // A window without its LoTW settings turns to its configuration by itself: F1 is pressed
             // in the list of files.
             pages->setCurrentIndex(2);
             QApplication::processEvents();
             auto *files = pages->widget(2)->findChild<QAbstractItemView *>();
             return files ? static_cast<QWidget *>(files) : pages->widget(2);
         },
         Topic(tnk::help::LOTWDetail, "FilesPage")},
        {"new log database wizard",
         [&] {
             onModal = pressInDialog("ContentPanel");
             MenuItem("NewDBMnu")->trigger();
             return nullptr;
         },
         Topic(tnk::help::CreateLogDatabase)},
        {"telnet control",
         [&] {
             ClusterSeam().OpenTelnetControlWindow();
             return Child("TTelnetServerWnd");
         },
         Topic(tnk::help::TelnetSupport)},
        {"QSO round", window("QSORound1", "TRoundQSO"), Topic(tnk::help::RoundTableQSO)},
        {"QSO window's round panel",
         [&]() -> QWidget * {
             MenuItem("QSOaddieren1")->trigger();
             QWidget *qso = Child("TQSOEdit");
             QWidget *panel = qso ? qso->findChild<QWidget *>(QStringLiteral("RoundQSOPanel")) : nullptr;
             if (panel)
                 panel->show();
             // value(0) gives null for an empty list, so a panel without buttons shows up as a
             // wrong topic instead of an access past the end.
             return panel ? panel->findChildren<QAbstractButton *>().value(0) : nullptr;
         },
         Topic(tnk::help::RoundTableQSO)},
        {"call book look-up", window("CDCallbookMnu", "TCDCallBookform"), Topic(tnk::help::CallbookDatabase)},
        {"call book settings", modal("CallbuchCD1"), Topic(tnk::help::CallbookDatabase, "Configure")},
        {"statistic selection",
         [&]() -> QWidget * {
             onModal = pressInDialog(nullptr);
             inDialog = QStringLiteral("no dialog");
             StatsSeam().ShowStatRepSelection(0);
             return nullptr;
         },
         Topic(tnk::help::StatisticViews)},
        {"cross-table view", window("TestWindow1", "TTestWindowForm"), Topic(tnk::help::PivotTables)},
        {"QSO group definition", modal("QSOGruppedefinieren1"), Topic(tnk::help::QSOGroups, "Create")},
        {"import from another log", window("MnuImpTNKDB", "TMergeDBForm"), Topic(tnk::help::ImportQSOs)},
        {"log view chooser", modal("ShoeLogviewDlg"), Topic(tnk::help::LogbookView)},
    };
    for (int language : {-1, 0}) {
        Start(language);
        const QString folder = HtmlHelpViewer()->HelpFile();
        // The topics are relative and equal in both languages, so they would also match if the
        // wrong language's help were in use. The folder's name is what tells the two runs apart.
        EXPECT_EQ(QFileInfo(folder).fileName(),
                  language < 0 ? QStringLiteral("help") : QStringLiteral("English"));
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.window) + (language < 0 ? " (German)" : " (English)"));
            // Keeps the topic of an earlier dialog from passing for this case when its own dialog
            // does not appear.
            inDialog.clear();
            QWidget *control = c.open();
            QApplication::processEvents();
            const QString topic = control ? F1(control) : inDialog;
            EXPECT_EQ(topic, c.topic) << boxTexts().join(u'|').toStdString();
            // The handler is dropped before the windows close, so a dialog that comes up while
            // closing is not answered with this case's steps.
            onModal = nullptr;
            CloseWindows();
        }
        main.reset();
    }
}

// The help menu's pages: Inhalt opens the introduction, "New in Version 5" the read-me of the version,
// each from the help of the language chosen.
TEST_F(ProgramHelp, TheHelpMenuShowsItsPagesInEachLanguage)
{
    for (const int language : {-1, 0}) {
        SCOPED_TRACE(language);
        Start(language);
        for (const auto &[item, page] : {std::pair{"mnuHelpContents", "Overview/Introduction.htm"},
                                         std::pair{"V4Help", "Overview/Readme Text V5.htm"}}) {
            SCOPED_TRACE(item);
            const qsizetype before = shown.size();
            MenuItem(item)->trigger();
            // Has to be an assertion that ends the test, because last() below must not be called
            // on an empty list.
            ASSERT_EQ(shown.size(), before + 1);
            const QString file = shown.last().toLocalFile();
            EXPECT_EQ(QDir(HtmlHelpViewer()->HelpFile()).relativeFilePath(file), QString::fromLatin1(page));
            EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        }
        main.reset();
    }
}

// The Help button of a dialog shows its page, or the main topic where it has none: never nothing.
TEST_F(ProgramHelp, TheHelpButtonOfEachDialogShowsItsPage)
{
    const struct {
        const char *item;
        QString topic;
    } cases[] = {
        {"QSLManager1", Topic(tnk::help::QSLManager)},
        {"HMnuDBComp", Topic(tnk::help::Introduction)},
        {"TransceiverInterface2", Topic(tnk::help::Introduction)},
    };
    Start(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        QString topic = QStringLiteral("no dialog");
        // Leaves one of four results in topic: the page shown, "no dialog" if it does not run, "no
        // Help button" if the button is missing or hidden, or the number of pages if the click did
        // not show exactly one. It refers to this round's topic and so is removed before the round
        // ends.
        onModal = [&](QDialog &dialog) {
            dialog.show();
            QApplication::processEvents();
            auto *help = dialog.findChild<QAbstractButton *>(QStringLiteral("HelpBtn"));
            if (!help || !help->isVisible()) {
                topic = QStringLiteral("no Help button");
                return int(QDialog::Rejected);
            }
            const qsizetype before = shown.size();
            help->click();
            if (shown.size() != before + 1) {
                topic = QStringLiteral("%1 pages shown").arg(shown.size() - before);
                return int(QDialog::Rejected);
            }
            topic = QDir(HtmlHelpViewer()->HelpFile()).relativeFilePath(shown.last().toLocalFile());
            if (shown.last().hasFragment())
                topic += u'#' + shown.last().fragment();
            return int(QDialog::Rejected);
        };
        QAction *item = MenuItem(c.item);
        ASSERT_NE(item, nullptr);
        item->trigger();
        QApplication::processEvents();
        EXPECT_EQ(topic, c.topic);
        onModal = nullptr;
        CloseWindows();
    }
    main.reset();
}

// The help asked for in a dialog that stays on top of everything comes up in front of it.
TEST_F(ProgramHelp, TheHelpOfAStayOnTopModalDialogShowsInFrontOfIt)
{
    Start(-1);
    // The recorder shows no window, so this test swaps in a viewer without one. The folder set by
    // Start() belonged to the viewer just removed, so the new one is given its own.
    RemoveHtmlHelpViewer();
    InstallHtmlHelpViewer()->SetHelpFile(kHelpRoot);
    QDialog dialog(main.get());
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    SetWindowHelpKeyword(&dialog, QString::fromUtf8(tnk::help::CallbookDatabase));
    auto *field = new QLineEdit(&dialog);
    // exec() blocks until the dialog ends, so the key press and the checks are queued to run
    // inside its event loop. The reject() at their end lets exec() return.
    QTimer::singleShot(0, [&] {
        Press(field, Qt::Key_F1);
        QWidget *help = HtmlHelpViewer()->HelpWindow();
        EXPECT_TRUE(help && help->isVisible());
        if (help) {
            // A modal dialog blocks the program's other windows but not its own children, so the
            // parent decides whether the help can be used while the dialog is open.
            EXPECT_EQ(help->parentWidget(), &dialog); // not blocked by the dialog
            EXPECT_TRUE(help->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        }
        dialog.reject();
    });
    dialog.exec();
    // Qt destroys a widget's children with it, so a help window still belonging to the dialog
    // would go when the dialog does. It has to exist here and, as checked next, have no parent.
    ASSERT_TRUE(HtmlHelpViewer()->HelpWindow());
    // Back on its own once the dialog is gone, and no longer above every other window.
    EXPECT_EQ(HtmlHelpViewer()->HelpWindow()->parentWidget(), nullptr);
    EXPECT_FALSE(HtmlHelpViewer()->HelpWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The letter of every tab, button and labelled field of the QSO window, with the buttons of its button
// bar that are to come; none may be given twice in one language.
std::map<QChar, QStringList> QSOWindowLetters(QWidget *window)
{
    std::map<QChar, QStringList> letters;
    const auto add = [&](const QString &text) {
        // mnemonic() turns "&Fenster" into Alt+F and gives an empty sequence for a text without a
        // marked letter. For a letter the key code equals its capital's character code, 0x46 for
        // F, so it converts straight to the map's key 'F'.
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            letters[QChar(int(key[0].key()))] << text;
    };
    // findChildren() also reaches into dialogs that belong to the window, whose letters do not
    // compete with its own. window() gives the surrounding top-level window, which is the main
    // window if the QSO window lies in the MDI area, so both sides are compared through it.
    const auto own = [window](const QWidget *w) { return w->window() == window->window(); };
    QStringList texts;
    for (QTabBar *tabs : window->findChildren<QTabBar *>())
        for (int i = 0; i < tabs->count() && own(tabs); ++i)
            texts << tabs->tabText(i);
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (own(button))
            texts << button->text();
    // Only a label with a buddy moves the focus by its letter; the mark in other labels has no
    // effect on the keyboard.
    for (QLabel *label : window->findChildren<QLabel *>())
        if (own(label) && label->buddy())
            texts << label->text();
    // A caption is added only if no widget bears it yet. Once the window has its own "&Abbruch"
    // button, adding the text again would give A two entries and report a clash of the button with
    // itself.
    for (const char *coming : {"&Abbruch", "&Neu"})
        if (const QString text = TranslateText(QString::fromUtf8(coming)); !texts.contains(text))
            texts << text;
    for (const QString &text : texts)
        add(text);
    return letters;
}

// Adds the opening of the QSO window with the focus in its call field, so that Alt letters are
// pressed from inside the window.
class QSOWindowKeys : public ProgramHelp {
protected:
    TQSOEdit *OpenQSOWindow()
    {
        MenuItem("QSOaddieren1")->trigger();
        auto *window = qobject_cast<TQSOEdit *>(Child("TQSOEdit"));
        if (window) {
            window->findChild<QLineEdit *>(QStringLiteral("LCallEdit"))->setFocus();
            QApplication::processEvents();
        }
        return window;
    }
    static QWidget *Popup() { return QApplication::activePopupWidget(); }
};

TEST_F(QSOWindowKeys, NoLetterIsGivenTwiceInEitherLanguage)
{
    for (int language : {-1, 0}) {
        SCOPED_TRACE(language < 0 ? "German" : "English");
        Start(language);
        TQSOEdit *window = OpenQSOWindow();
        ASSERT_NE(window, nullptr);
        const auto letters = QSOWindowLetters(window);
        // An empty or nearly empty map would pass the loop below without checking anything, for
        // instance if the captions had lost their marks.
        EXPECT_GE(letters.size(), 10u);
        for (const auto &[letter, texts] : letters)
            EXPECT_EQ(texts.size(), 1) << "Alt+" << QString(letter).toStdString() << ": "
                                       << texts.join(QStringLiteral(", ")).toStdString();
        CloseWindows();
        main.reset();
    }
}

// Alt with a page's letter selects the page while the QSO window is active, where the main menu has
// the same letter; the menu keeps the letters the window does not use.
TEST_F(QSOWindowKeys, AltWithAPageLetterSelectsThePageNotTheMenu)
{
    const struct {
        int language;
        Qt::Key key;
        const char *page; // the page's native caption
    } cases[] = {
        {-1, Qt::Key_F, "&Früh. QSO's"},                                 // the menu "&Fenster"
        {-1, Qt::Key_E, "&Eig. QTH"},    {0, Qt::Key_E, "&Früh. QSO's"}, // "&Earlier QSOs", the menu "&Edit"
        {0, Qt::Key_O, "&Eig. QTH"},                                     // "&Own QTH", the menu "&Options"
        {0, Qt::Key_T, "Noti&z"},                                        // "No&te", the menu "&Tools"
    };
    // With an own station, so that its page is shown rather than the question for one.
    MainConnection().Execute("UPDATE MYQTH SET MY_CALL = 'DL0TNK' WHERE MY_QTHID = 1");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.page) + (c.language < 0 ? " (German)" : " (English)"));
        Start(c.language);
        TQSOEdit *window = OpenQSOWindow();
        ASSERT_NE(window, nullptr);
        auto *pages = window->findChild<QTabWidget *>(QStringLiteral("NoteBook"));
        ASSERT_NE(pages, nullptr);
        // Stays -1 if no tab has the translated caption, so the assertion below stops before a
        // wrong page is compared. The table holds the German caption for both languages, and
        // TranslateText() turns it into the one on the tab.
        int wanted = -1;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == TranslateText(QString::fromUtf8(c.page)))
                wanted = i;
        ASSERT_GE(wanted, 0);
        pages->setCurrentIndex(0);
        QWidget *focused = QApplication::focusWidget();
        // Whether the page or the menu gets the letter depends on where the focus is, so a focus
        // outside the QSO window would test something else.
        ASSERT_TRUE(focused && window->isAncestorOf(focused));
        const QString typed =
            qobject_cast<QLineEdit *>(focused) ? qobject_cast<QLineEdit *>(focused)->text() : QString();

        Press(focused, c.key, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(pages->currentIndex(), wanted);
        EXPECT_EQ(Popup(), nullptr) << "a menu opened";
        // Only a line edit has a text to compare; for another focused widget, typed is empty and
        // no check is made.
        if (auto *edit = qobject_cast<QLineEdit *>(focused)) {
            EXPECT_EQ(edit->text(), typed) << "the letter was typed into the field";
        }

        // A letter the window does not use ("&Hilfe", "&Help") opens its menu as before.
        const Qt::Key menuKey = Qt::Key_H;
        QApplication::setActiveWindow(main.get()); // after a dialog the page may have asked in
        Press(QApplication::focusWidget() ? QApplication::focusWidget() : window, menuKey, Qt::AltModifier);
        EXPECT_TRUE(waitUntil([] { return Popup() != nullptr; }, 2000)) << "the menu did not open";
        // CloseWindows() passes over menus, so the popup has to be closed here, or it would still
        // be open when the main window is destroyed.
        if (QWidget *popup = Popup())
            popup->close();
        CloseWindows();
        main.reset();
    }
}

// Ctrl+W asks for the definition before any window shows; Cancel leaves none.
TEST_F(ProgramHelp, CtrlWAsksForTheDefinitionFirstAndCancelLeavesNoWindow)
{
    Start(-1);
    int asked = 0;
    // Starts as true so that the check fails if the hook does not run at all.
    bool windowBeforeChoice = true;
    QString answer;
    // Takes the place of the file dialog. It reads answer at the moment it is called, so the same
    // hook plays Cancel for the first key press and returns the chosen path for the second.
    tnk::logview::GridLoadingHooks().ChooseDefinitionFile = [&](const QString &folder) {
        ++asked;
        windowBeforeChoice = Child("TGridLogWindow") != nullptr;
        EXPECT_TRUE(folder.endsWith(QLatin1String("Queries/"))) << folder.toStdString();
        return answer;
    };
    QWidget *mdi = main->MdiArea();
    mdi->setFocus();
    Press(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_W,
          Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(windowBeforeChoice);
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 0);

    // A chosen definition opens the view on it, without asking again.
    answer = ProgramDir() + QStringLiteral("Queries/Calls.SPQ");
    tnk::logview::TsrwReport query;
    // The smallest definition the test needs: one table and one column, tied together by the table
    // name "QSO". It has to be saved before the key press, since the hook hands over only a path.
    query.Kind = 0;
    query.Query.Tables = {{QStringLiteral("QSO"), QStringLiteral("QSO")}};
    tnk::logview::TspqQueryValue call;
    call.ValueAlias = call.Expression = QStringLiteral("L_CALL");
    call.TableAlias = QStringLiteral("QSO");
    query.Query.Values = {call};
    ASSERT_TRUE(query.SaveToFile(answer));
    Press(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_W,
          Qt::ControlModifier);
    auto *view = qobject_cast<TGridLogWindow *>(Child("TGridLogWindow"));
    ASSERT_NE(view, nullptr);
    // The title is awaited with events running, since the view may not have it yet when the key
    // press returns.
    EXPECT_TRUE(waitUntil([&] { return view->windowTitle().contains(QLatin1String("[Calls.SPQ]")); }))
        << view->windowTitle().toStdString();
    // One question for each key press: the cancelled one makes 1, the chosen one 2. A view that
    // asked again while opening would make it 3.
    EXPECT_EQ(asked, 2);
}

} // namespace
