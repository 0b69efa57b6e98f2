// A window's own keys reach it from any of its fields, the main menu's same key only where the active
// window has none, on the program's own registration with the main menu built.

#include "program_fixture.h"

#include "core/base/settings_file.h"
#include "core/shell/main_window.h"
#include "logview/grid_loading.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Polls by running the event loop in slices of at most 20 ms until the condition holds or ms has
// passed. The condition is evaluated once more for the result, so one that becomes true in the
// last slice still counts. It therefore runs at least twice and must be harmless to repeat.
template <class F> bool keysWait(F condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Runs the main window on a log and gives the tests three steps: Open triggers a menu item and
// waits for the child window, FirstGrid or findChild picks a field in it, and Focus puts the
// keyboard there. The windows of one test stay open between its cases.
class WindowKeys : public tnk::test::ProgramOnLogTest {
protected:
    void SetUp() override
    {
        ProgramOnLogTest::SetUp();
        // Set before the main window opens, so that a dialog or message box raised while it starts
        // is already answered with a refusal rather than left waiting.
        onModal = [](QDialog &) { return int(QDialog::Rejected); };
        defaultAnswer = TMsgBox::Cancel;
        // A log view asks for no definition file: the last one is the standard view.
        tnk::logview::GridLoadingHooks().ChooseDefinitionFile = [](const QString &) { return QString(); };
        OpenMainWindow();
        // Qt gives the keyboard focus to a widget of the active window, so without this the focus
        // checks below could not succeed.
        QApplication::setActiveWindow(main.get());
    }
    void TearDown() override
    {
        tnk::logview::ResetGridLoadingHooks();
        ProgramOnLogTest::TearDown();
    }
    // Looks through the frames of the main window's area and returns the first form of the class,
    // or null. A window made free-standing has no frame there and is not found.
    QWidget *Child(const char *className) const
    {
        for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->inherits(className))
                return sub->widget();
        return nullptr;
    }
    // The window the main menu item opens, or the one already open.
    QWidget *Open(const char *item, const char *className)
    {
        // An open window is reused, so the consecutive cases on one class share a single window
        // instead of triggering the menu item again.
        if (QWidget *open = Child(className))
            return open;
        MenuItem(item)->trigger();
        // A timeout is not reported here: the caller gets null if no such window exists, or a
        // window that is not visible yet, and has to check it.
        keysWait([&] { return Child(className) && Child(className)->isVisible(); });
        return Child(className);
    }
    // The window becomes the active one and the field gets the focus, as a click into it does.
    void Focus(QWidget *window, QWidget *field)
    {
        // The order matters: first the main window, then the frame inside it, then the field,
        // because activating a window can move the focus to another of its widgets. The wait at
        // the end gives no result, so a test that depends on the focus asserts it afterwards.
        QApplication::setActiveWindow(main.get());
        for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
            if (sub->widget() == window)
                main->MdiArea()->setActiveSubWindow(sub);
        field->setFocus(Qt::MouseFocusReason);
        keysWait([&] { return QApplication::focusWidget() == field; });
    }
    static QWidget *FirstGrid(QWidget *window)
    {
        // Hidden views are passed over because they cannot take the focus; the window must
        // therefore be shown before this is called. Null means that it has no visible item view.
        for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>())
            if (view->isVisible())
                return view;
        return nullptr;
    }
    // Finds the widget an action belongs to through the action's parent. The result is null when
    // the action does not exist or its parent is not a widget.
    static QWidget *OwnerOf(QWidget *window, const char *action)
    {
        QAction *a = window->findChild<QAction *>(QString::fromLatin1(action));
        return a ? qobject_cast<QWidget *>(a->parent()) : nullptr;
    }
};

// One key press to try: the window is opened by item, field picks the widget that gets the focus,
// and key is pressed there. With menuAction null, no main menu item is watched.
struct KeyCase {
    const char *what;
    const char *item;      // the main menu item that opens the window
    const char *className; // the window
    std::function<QWidget *(QWidget *)> field;
    QKeyCombination key;
    const char *windowAction; // what the key must do
    const char *menuAction;   // the main menu's item with the same key, which must stay still
};

// Each key must trigger the window's action exactly once and the main menu's not at all. Qt treats
// a key claimed by two shortcuts active at once as ambiguous and triggers neither action, so a
// count of 0 can mean a clash as well as a key that is not bound.
TEST_F(WindowKeys, AWindowsOwnKeysFireFromItsFieldsAndTheMainMenusSameKeyDoesNot)
{
    const auto grid = [](QWidget *w) { return FirstGrid(w); };
    const auto callField = [](QWidget *w) { return w->findChild<QWidget *>(QStringLiteral("LCallEdit")); };
    // The list is reached through the parent of its own print action. Ctrl+Q has two meanings in
    // the QSO window: from LCallEdit it must trigger MnuQSOPrt, from this list MnuQSOPrtPrev, so
    // the focus alone decides between them.
    const auto previousList = [](QWidget *w) { return OwnerOf(w, "MnuQSOPrtPrev"); };
    const auto globe = [](QWidget *w) { return w->findChild<QWidget *>(QStringLiteral("Globe")); };
    const KeyCase cases[] = {
        {"spots: quick information", "DXDEMnu", "TDXDEForm", grid, Qt::CTRL | Qt::Key_V, "Quickact",
         "PasteItem"},
        {"spots: restore frequency", "DXDEMnu", "TDXDEForm", grid, Qt::CTRL | Qt::Key_R, "AcRestoreQRGAct",
         "SQLWindowMnu"},
        {"spots: turn the beam", "DXDEMnu", "TDXDEForm", grid, Qt::CTRL | Qt::Key_B, "TurnBeamact",
         "CDCallbookMnu"},
        {"spots: log the spot", "DXDEMnu", "TDXDEForm", grid, Qt::CTRL | Qt::Key_L, "LogQSOAct",
         "GridWindowMnu"},
        {"spots: copy the cell", "DXDEMnu", "TDXDEForm", grid, Qt::CTRL | Qt::Key_C, "CopyAct", "CopyItem"},
        {"spots: copy the cell (X)", "DXDEMnu", "TDXDEForm", grid, Qt::CTRL | Qt::Key_X, "CopyAct",
         "CutItem"},
        {"spots: tune", "DXDEMnu", "TDXDEForm", grid, Qt::CTRL | Qt::Key_F, "TuneTXAct", nullptr},
        {"map: copy the position", "Landkarte1", "TMapForm", globe, Qt::CTRL | Qt::Key_C, "EditCopy1",
         "CopyItem"},
        {"map: export the object", "Landkarte1", "TMapForm", globe, Qt::CTRL | Qt::Key_X, "ExportAct",
         "CutItem"},
        {"log view: quick information", "GridWindowMnu", "TGridLogWindow", grid, Qt::CTRL | Qt::Key_V,
         "QuickInfoAct", "PasteItem"},
        {"log view: print the chosen QSOs", "GridWindowMnu", "TGridLogWindow", grid, Qt::CTRL | Qt::Key_Q,
         "PrintSelectedMnu", nullptr},
        {"log view: print all QSOs", "GridWindowMnu", "TGridLogWindow", grid, Qt::CTRL | Qt::Key_P,
         "PrintAllMnu", nullptr},
        {"QSO window: print this QSO", "QSOaddieren1", "TQSOEdit", callField, Qt::CTRL | Qt::Key_Q,
         "MnuQSOPrt", nullptr},
        {"QSO window's list: print the chosen QSOs", "QSOaddieren1", "TQSOEdit", previousList,
         Qt::CTRL | Qt::Key_Q, "MnuQSOPrtPrev", nullptr},
        {"QSO window's list: print all QSOs", "QSOaddieren1", "TQSOEdit", previousList, Qt::CTRL | Qt::Key_P,
         "MnuPrtRepPrev", nullptr},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget *window = Open(c.item, c.className);
        ASSERT_NE(window, nullptr) << boxTexts().join(u'|').toStdString();
        QWidget *field = c.field(window);
        ASSERT_NE(field, nullptr);
        auto *own = window->findChild<QAction *>(QString::fromLatin1(c.windowAction));
        ASSERT_NE(own, nullptr);
        // The spies are created anew for each case and after the window is open, so presses of
        // earlier cases on the same window do not count.
        QSignalSpy ownFired(own, &QAction::triggered);
        std::unique_ptr<QSignalSpy> menuFired;
        if (c.menuAction)
            menuFired = std::make_unique<QSignalSpy>(MenuItem(c.menuAction), &QAction::triggered);
        Focus(window, field);
        // Which shortcut applies depends on the active window and the focus, not just on the
        // widget the key is sent to; without the focus in place the counts below would say
        // nothing.
        ASSERT_EQ(QApplication::focusWidget(), field);
        QTest::keyClick(field, c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(ownFired.count(), 1);
        if (menuFired) {
            EXPECT_EQ(menuFired->count(), 0);
        }
        QApplication::processEvents();
    }
}

// The spot window is opened first and stays open behind the map. With the map active, Ctrl+R must
// reach SQLWindowMnu and Ctrl+V PasteItem, while the spot window's actions for the same keys stay
// at 0.
TEST_F(WindowKeys, TheMainMenusKeyWorksWhereTheActiveWindowHasNone)
{
    QWidget *spots = Open("DXDEMnu", "TDXDEForm");
    QWidget *map = Open("Landkarte1", "TMapForm");
    ASSERT_NE(spots, nullptr);
    ASSERT_NE(map, nullptr);
    QSignalSpy reports(MenuItem("SQLWindowMnu"), &QAction::triggered);
    QSignalSpy paste(MenuItem("PasteItem"), &QAction::triggered);
    QSignalSpy spotQuickInfo(spots->findChild<QAction *>(QStringLiteral("Quickact")), &QAction::triggered);
    QSignalSpy spotRestore(spots->findChild<QAction *>(QStringLiteral("AcRestoreQRGAct")),
                           &QAction::triggered);

    // The spot window behind the map has both keys; the map has neither.
    QWidget *globe = map->findChild<QWidget *>(QStringLiteral("Globe"));
    Focus(map, globe);
    QTest::keyClick(globe, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(reports.count(), 1);
    // The focus is set again because the menu item triggered by the first key may have opened
    // something that took it.
    Focus(map, globe);
    QTest::keyClick(globe, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(paste.count(), 1);
    EXPECT_EQ(spotQuickInfo.count(), 0);
    EXPECT_EQ(spotRestore.count(), 0);
}

// The main menu's menu whose title underlines the key's letter.
QMenu *mainMenuOf(QMenuBar *bar, QKeyCombination key)
{
    // The mnemonic of a title such as "&Funktionen" is Alt+F, which is compared with the whole
    // key, modifier included. A title without an ampersand gives an empty sequence and matches no
    // letter.
    for (QAction *a : bar->actions())
        if (a->menu() && QKeySequence::mnemonic(a->text()) == QKeySequence(key))
            return a->menu();
    return nullptr;
}

// The window's own menu (in its own menu bar) titled so.
QMenu *ownMenu(QWidget *window, const QString &title)
{
    // The title is compared with its ampersand, so "Funktionen" would not find "&Funktionen". The
    // search starts at the given window and thus does not reach the main window's menus.
    for (QMenu *m : window->findChildren<QMenu *>())
        if (m->title() == title)
            return m;
    return nullptr;
}

// A window's own Alt+letter (a tab, a menu of its own) pressed in one of its fields wins over the main
// menu's same letter; a letter the window does not underline still opens the main menu's menu.
TEST_F(WindowKeys, AWindowsOwnAltLetterWinsOverTheMainMenus)
{
    const auto field = [](const char *name) {
        return [name](QWidget *w) { return w->findChild<QWidget *>(QString::fromLatin1(name)); };
    };
    // Compares the text of the tab in front, ampersand included, and does so at once: the tab has
    // to have changed by the time the key click returns.
    const auto tabShown = [](const char *tabs, const char *text) {
        return [=](QWidget *w) {
            auto *notebook = w->findChild<QTabWidget *>(QString::fromLatin1(tabs));
            return notebook && notebook->tabText(notebook->currentIndex()) == QString::fromUtf8(text);
        };
    };
    // Unlike the tab check this one waits, up to two seconds, for the menu to show.
    const auto menuShown = [](const char *title) {
        return [=](QWidget *w) {
            QMenu *menu = ownMenu(w, QString::fromUtf8(title));
            return menu && keysWait([&] { return menu->isVisible(); }, 2000);
        };
    };
    // The first three cases press a letter the window underlines itself; the last, with acted left
    // null, presses Alt+B in the merge window and expects the main menu to answer.
    const struct {
        const char *what;
        const char *item;
        const char *className;
        std::function<QWidget *(QWidget *)> field;
        Qt::Key letter;
        std::function<bool(QWidget *)> acted; // null: the main menu's menu opens
    } cases[] = {
        {"merge window: its tab", "MnuImpTNKDB", "TMergeDBForm", field("srcEdit"), Qt::Key_A,
         tabShown("Notebook", "&Auswahl Parameter")},
        {"log view: its menu", "GridWindowMnu", "TGridLogWindow", [](QWidget *w) { return FirstGrid(w); },
         Qt::Key_F, menuShown("&Funktionen")},
        {"country table: its menu", "Lnderdatenbank1", "TCtryTabForm",
         [](QWidget *w) { return FirstGrid(w); }, Qt::Key_F, menuShown("&Funktionen")},
        {"merge window: a letter it does not underline", "MnuImpTNKDB", "TMergeDBForm", field("srcEdit"),
         Qt::Key_B, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QKeyCombination key(Qt::AltModifier, c.letter);
        QMenu *mainMenu = mainMenuOf(main->menuBar(), key);
        // The main window must have a menu under the same letter in each case; otherwise there
        // would be no contest for the window to win and no menu to fall back to.
        ASSERT_NE(mainMenu, nullptr) << "no main menu under this letter";
        QWidget *window = Open(c.item, c.className);
        ASSERT_NE(window, nullptr) << boxTexts().join(u'|').toStdString();
        QWidget *target = c.field(window);
        ASSERT_NE(target, nullptr);
        // Away from the tab the letter chooses first, as a click on the last tab does.
        if (auto *notebook = window->findChild<QTabWidget *>(QStringLiteral("Notebook"))) {
            QTabBar *bar = notebook->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(bar->count() - 1).center());
            // Confirms the starting point, so that the first tab in front later can only come from
            // the key. The merge window is used by two cases, and the second starts from the last
            // tab again as well.
            ASSERT_EQ(notebook->currentIndex(), bar->count() - 1);
        }
        Focus(window, target);
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, c.letter, Qt::AltModifier);
        if (c.acted) {
            EXPECT_TRUE(c.acted(window));
            EXPECT_FALSE(mainMenu->isVisible());
        } else {
            EXPECT_TRUE(keysWait([&] { return mainMenu->isVisible(); }, 2000));
        }
        // An open menu takes the keyboard and mouse input, so whichever menu the case opened is
        // hidden before the next case. The menu bar's active entry is cleared too, which ends its
        // keyboard navigation.
        for (QMenu *open : {mainMenu, ownMenu(window, QStringLiteral("&Funktionen"))})
            if (open)
                open->hide();
        main->menuBar()->setActiveAction(nullptr);
        QApplication::processEvents();
    }
}

// A QLineEdit can itself use Ctrl+U to clear its line on some platforms. The text is therefore
// checked beside the signal: the command must run and "DL1ABC" must remain.
TEST_F(WindowKeys, CtrlUInATextFieldOpensTheQuickViewAndKeepsTheText)
{
    QWidget *window = Open("QSOaddieren1", "TQSOEdit");
    ASSERT_NE(window, nullptr);
    auto *call = window->findChild<QLineEdit *>(QStringLiteral("LCallEdit"));
    ASSERT_NE(call, nullptr);
    QSignalSpy quickView(MenuItem("StatistikQuickView1"), &QAction::triggered);
    Focus(window, call);
    QTest::keyClicks(call, QStringLiteral("DL1ABC"));
    QTest::keyClick(call, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(quickView.count(), 1);
    EXPECT_EQ(call->text(), QStringLiteral("DL1ABC"));
    // The field keeps the keys that edit its text where no command claims them: cut, paste, undo.
    Focus(window, call);
    // After typing, the cursor stands behind the last letter, so Shift+Home selects all six.
    // Cutting leaves an empty field, pasting brings "DL1ABC" back from the clipboard, and undo
    // takes the paste away, which leaves it empty again.
    QTest::keyClick(call, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(call, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(call->text(), QString());
    QTest::keyClick(call, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(call->text(), QStringLiteral("DL1ABC"));
    QTest::keyClick(call, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(call->text(), QString());
}

// Ctrl+A is "QSO eingeben" from anywhere, also from a text field, which would take it as select all.
TEST_F(WindowKeys, CtrlAInATextFieldOfAnyWindowOpensTheQSOWindow)
{
    const struct {
        const char *item;
        const char *className;
        const char *field;
    } cases[] = {
        {"CDCallbookMnu", "TCDCallBookform", "CallEdit"},
        {"MnuImpTNKDB", "TMergeDBForm", "srcEdit"},
        {"TransceiverInterface1", "TTXForm", "QRGEdit"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className);
        if (QPointer<QWidget> entry = Child("TQSOEdit")) {
            // The QSO window opened by the previous case has to go first, or the wait at the end
            // of this case would be met by the old one. The frame is closed, not just the form in
            // it.
            entry->parentWidget()->close();
            ASSERT_TRUE(keysWait([&] {
                // processEvents does not carry out deferred deletions when no event loop is
                // running, as in a test body, so they are sent explicitly until the form is really
                // gone.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return entry.isNull();
            }));
        }
        QWidget *window = Open(c.item, c.className);
        ASSERT_NE(window, nullptr) << boxTexts().join(u'|').toStdString();
        auto *field = window->findChild<QWidget *>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        QSignalSpy entered(MenuItem("QSOaddieren1"), &QAction::triggered);
        Focus(window, field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(entered.count(), 1);
        EXPECT_TRUE(keysWait([&] { return Child("TQSOEdit") && Child("TQSOEdit")->isVisible(); }));
        // The window the key was pressed in must stay open beside the new QSO window.
        EXPECT_TRUE(window->isVisible());
    }
}

// Inside the main window Ctrl+Tab and Ctrl+Shift+Tab move between the child windows and Ctrl+F4 closes
// the active one through its close steps, from a field of it.
TEST_F(WindowKeys, CtrlTabMovesToTheNextChildWindowAndCtrlF4ClosesTheActiveOne)
{
    QWidget *rig = Open("TransceiverInterface1", "TTXForm");
    QWidget *entry = Open("QSOaddieren1", "TQSOEdit");
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(entry, nullptr);
    QMdiArea *area = main->MdiArea();
    // Gives the form inside the active frame, or null when no child window is active, so it can be
    // compared directly with the forms opened above.
    const auto active = [area] {
        return area->activeSubWindow() ? area->activeSubWindow()->widget() : nullptr;
    };
    QWidget *field = rig->findChild<QWidget *>(QStringLiteral("QRGEdit"));
    QWidget *call = entry->findChild<QWidget *>(QStringLiteral("LCallEdit"));
    Focus(rig, field);
    ASSERT_EQ(active(), rig);
    // The key is sent to the native window instead of a widget, so it takes the way of a real key
    // press through Qt to whatever has the focus.
    QTest::keyClick(main->windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(keysWait([&] { return active() == entry; }));
    Focus(entry, call);
    // Qt reports Shift+Tab as Key_Backtab, so this is the press of Ctrl+Shift+Tab. With two
    // windows open, a step in either direction leads to the other one.
    QTest::keyClick(main->windowHandle(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(keysWait([&] { return active() == rig; }));

    // From the QSO window's call field, then from the transceiver's field, whose place is written.
    QPointer<QWidget> closing = entry;
    Focus(entry, call);
    QTest::keyClick(main->windowHandle(), Qt::Key_F4, Qt::ControlModifier);
    // The QPointer turns null when the form is destroyed, so this proves that Ctrl+F4 deleted the
    // window and did not merely hide it. The plain pointer entry must not be used after this
    // point.
    EXPECT_TRUE(keysWait([&] { return closing.isNull(); }));
    // The stored section is emptied before the close, so a WindowPos found afterwards must have
    // been written by the close itself.
    SettingsIni().EraseSection(QStringLiteral("TXControl"));
    closing = rig;
    Focus(rig, field);
    QTest::keyClick(main->windowHandle(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(keysWait([&] { return closing.isNull(); }));
    EXPECT_FALSE(
        SettingsIni().ReadString(QStringLiteral("TXControl"), QStringLiteral("WindowPos")).isEmpty());
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

// Escape in a field of a window inside the main window does what the window gives it, and never just
// hides the window: nothing in the transceiver window, a new QSO in the QSO window.
TEST_F(WindowKeys, EscapeNeverHidesAWindowOfTheMainWindow)
{
    QWidget *rig = Open("TransceiverInterface1", "TTXForm");
    ASSERT_NE(rig, nullptr);
    QWidget *field = rig->findChild<QWidget *>(QStringLiteral("QRGEdit"));
    Focus(rig, field);
    QTest::keyClick(field, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(rig->isVisible());
    // The parent is the frame in the main window's area. Both are checked, because a hidden form
    // would leave an empty frame and a hidden frame would take the form with it.
    EXPECT_TRUE(rig->parentWidget()->isVisible());

    QWidget *entry = Open("QSOaddieren1", "TQSOEdit");
    ASSERT_NE(entry, nullptr);
    auto *call = entry->findChild<QLineEdit *>(QStringLiteral("LCallEdit"));
    Focus(entry, call);
    QTest::keyClicks(call, QStringLiteral("DL1ABC"));
    QTest::keyClick(call, Qt::Key_Escape);
    // The typed call must vanish, which shows that Escape reached the window's own command; that
    // the window is still there is checked separately below.
    EXPECT_TRUE(keysWait([&] { return call->text().isEmpty(); }));
    EXPECT_TRUE(entry->isVisible());
    EXPECT_TRUE(entry->parentWidget()->isVisible());
}

// Opens the menu with a click in the window's own menu bar, then compares it with the pop-up menu
// and looks for known commands in its submenus.
TEST_F(WindowKeys, TheLogViewOffersItsPopupCommandsUnderFunktionen)
{
    QWidget *window = Open("GridWindowMnu", "TGridLogWindow");
    ASSERT_NE(window, nullptr);
    auto *bar = window->findChild<QMenuBar *>(QStringLiteral("MainMenu"));
    ASSERT_NE(bar, nullptr);
    QMenu *functions = bar->findChild<QMenu *>(QStringLiteral("FunctionsMenu"));
    ASSERT_NE(functions, nullptr);
    EXPECT_EQ(functions->title(), QStringLiteral("&Funktionen"));
    Focus(window, FirstGrid(window));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(functions->menuAction()).center());
    ASSERT_TRUE(keysWait([&] { return functions->isVisible(); }));
    auto *popup = window->findChild<QMenu *>(QStringLiteral("PopupMenu"));
    ASSERT_NE(popup, nullptr);
    // Compares the action pointers in order: both menus must hold the very same actions, not
    // copies with equal texts.
    EXPECT_EQ(functions->actions(), popup->actions());
    QStringList offered;
    // Collects the entries one level down. A command placed directly in the menu is not collected,
    // so the names below must each lie in a submenu.
    for (QAction *a : functions->actions())
        if (a->menu())
            for (QAction *sub : a->menu()->actions())
                offered << sub->objectName();
    for (const char *name : {"PrintSelectedMnu", "PrintAllMnu", "DeleteSelectedMnu", "ChangeAllMnu",
                             "QSLSelectedMnu", "RefreshAllMnu", "LogbooksrcMnu"})
        EXPECT_TRUE(offered.contains(QString::fromLatin1(name))) << name;
    functions->hide();
}

// The menus shown now.
QList<QMenu *> ShownMenus()
{
    // A QMenu is a pop-up window and so counts as top-level even when it has a parent; menus of
    // all windows are found this way.
    QList<QMenu *> menus;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
            menus << m;
    return menus;
}

void HideMenus()
{
    // The list is complete before the first menu is hidden, so hiding one does not disturb the
    // loop.
    for (QMenu *m : ShownMenus())
        m->hide();
    QApplication::processEvents();
}

// A window made free-standing keeps its own keys, and the main menu's keys it does not use still work.
TEST_F(WindowKeys, AFreeStandingWindowKeepsTheMainMenusKeys)
{
    QWidget *spots = Open("DXDEMnu", "TDXDEForm");
    ASSERT_NE(spots, nullptr);
    spots->findChild<QAction *>(QStringLiteral("Windowstylemnu"))->trigger();
    // isWindow becomes true once the form has left its frame and stands on the desktop by itself.
    ASSERT_TRUE(keysWait([&] { return spots->isWindow() && spots->isVisible(); }));
    QWidget *grid = FirstGrid(spots);
    QSignalSpy quickInfo(spots->findChild<QAction *>(QStringLiteral("Quickact")), &QAction::triggered);
    QSignalSpy crossTable(MenuItem("Kreuztabelle1"), &QAction::triggered);
    // Focus is not used here: it would make the main window active and look for a frame this
    // window no longer has.
    QApplication::setActiveWindow(spots);
    grid->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(keysWait([&] { return QApplication::focusWidget() == grid; }));
    // Ctrl+V belongs to the spot window and must trigger its Quickact; Ctrl+K must still trigger
    // the main menu's Kreuztabelle1, although the main window is not the active one.
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(quickInfo.count(), 1);
    QTest::keyClick(grid, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(crossTable.count(), 1);
}

// "Optionen für aktives Fenster" opens the pop-up menu of the map as it does that of the spot window.
TEST_F(WindowKeys, OptionsOfTheActiveWindowOpenTheMapsPopup)
{
    for (const auto &[item, className] :
         {std::pair{"DXDEMnu", "TDXDEForm"}, std::pair{"Landkarte1", "TMapForm"}}) {
        SCOPED_TRACE(className);
        QWidget *window = Open(item, className);
        ASSERT_NE(window, nullptr);
        // The spot window offers a visible item view; where there is none, the widget named Globe
        // takes the focus instead.
        Focus(window,
              FirstGrid(window) ? FirstGrid(window) : window->findChild<QWidget *>(QStringLiteral("Globe")));
        // The menu items are brought up to date with the window just activated before the enabled
        // state is read.
        main->UpdateMenuItems();
        QAction *options = MenuItem("WindowOptMnu");
        EXPECT_TRUE(options->isEnabled());
        options->trigger();
        EXPECT_TRUE(keysWait([] { return !ShownMenus().isEmpty(); }, 1500));
        // Any visible menu satisfies the wait above, so the one opened here must be gone before
        // the next window is tried.
        HideMenus();
    }
}

// The QSO window offers "QSO Drucken" under its menu "&Funktionen".
TEST_F(WindowKeys, TheQSOWindowOffersPrintingUnderFunktionen)
{
    QWidget *window = Open("QSOaddieren1", "TQSOEdit");
    ASSERT_NE(window, nullptr);
    QMenuBar *bar = window->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    QMenu *functions = nullptr;
    // The ampersand is removed before comparing, so the test does not depend on which letter of
    // the title is underlined.
    for (QAction *a : bar->actions())
        if (a->menu() && QString(a->text()).remove(u'&') == QStringLiteral("Funktionen"))
            functions = a->menu();
    ASSERT_NE(functions, nullptr);
    // The entry must be the same MnuQSOPrt action that Ctrl+Q triggers from the call field. If the
    // window had no such action, the lookup would give null and the check would fail.
    EXPECT_TRUE(functions->actions().contains(window->findChild<QAction *>(QStringLiteral("MnuQSOPrt"))));
}

} // namespace
