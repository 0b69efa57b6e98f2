/*
 * Opens the program's windows one after another from a table of entries and hands each wanted
 * window to a test's visitor. The steps of an entry drive menus, buttons, grids and fields much as
 * an operator would; while they run, zero-interval timers and the modal hook deal with menus and
 * dialogs on the way. Another part reads class declarations out of the sources by regular
 * expression, so that a test can compare them with the table. PrepareLog lays out the database
 * rows and files the steps name, StartProgram makes the main window, and OpenFromCatalogue needs
 * that main window from its first statement on.
 */
#include "window_catalogue_fixture.h"

#include "cluster/agw_link.h"
#include "cluster/packet_controller.h"
#include "cluster/server_fixture.h"
#include "cluster/server_list.h"
#include "cluster/tcp_controller.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/shell/main_window.h"
#include "core/widgets/help_viewer.h"
#include "core/widgets/splash_screen.h"
#include "logview/report.h"
#include "map/globe_map.h"
#include "map/ui/globe_widget.h"
#include "platform/grid/widgets/grid_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace tnk::test {

// ---- the classes of the sources ---------------------------------------------------------------------

QString ProgramSourceRoot()
{
    // The macro and "/.." are adjacent literals, so the macro has to expand to a plain string
    // literal. cleanPath folds the dot-dot away by text alone: a source directory /a/tests gives
    // /a. The paths relative to this root then begin with the top folders, which the prefix tests
    // of ProgramSources count on.
    return QDir::cleanPath(QStringLiteral(TNK_TEST_SOURCE_DIR "/.."));
}

// Collects path and text of the files below root that match the patterns. An entry of leaveOut is
// a prefix of the path relative to root, not a pattern: "map/ui/" drops that folder, while "map"
// would also drop a file named mapping.h at the root. QDirIterator promises no order, so a caller
// that needs one has to sort.
std::vector<TSourceFile> ProgramSources(const QStringList &patterns, const QStringList &leaveOut,
                                        const QString &root)
{
    std::vector<TSourceFile> sources;
    QDirIterator files(root, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // A plain prefix test on the relative path. "build" stands without a slash, so build,
        // build-debug and the like are dropped together, whereas "tests/" takes just that folder.
        // Hidden folders are left out at the root by the leading dot and further down by the "/."
        // in the path.
        const auto left = [&](const QString &folder) { return relative.startsWith(folder); };
        if (left(QStringLiteral("tests/")) || left(QStringLiteral("build")) || relative.startsWith(u'.') ||
            relative.contains(QLatin1String("/.")) || std::any_of(leaveOut.begin(), leaveOut.end(), left))
            continue;
        QFile file(path);
        // An unreadable file ends the scan with an exception instead of being passed over;
        // otherwise a class could drop out of the lists built from these texts and a test
        // comparing them would still pass.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("unreadable source " + relative.toStdString());
        sources.push_back({relative, QString::fromUtf8(file.readAll())});
    }
    return sources;
}

// Finds which declaration a place in the text belongs to by order alone, without following braces:
// it walks the matches of head from the start and keeps group 1 of the last one beginning at or
// before at. With matches at 10, 200 and 500 and at = 300, the result is the name found at 200. An
// empty string means that no match begins that early. The expression must have one capturing group
// at least.
QString LastCaptureBefore(const QRegularExpression &head, const QString &text, qsizetype at)
{
    QString captured;
    for (auto it = head.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > at)
            break;
        captured = m.captured(1);
    }
    return captured;
}

// Works in two passes: it first gathers every declaration that has a base list, then picks the
// windows among them. The second pass can only start when the map is complete, because a class may
// be read before the header that declares its base. The result comes out sorted by name, as the
// map's order is kept.
QList<TWindowClass> WindowClassesOfTheSources(const QString &root)
{
    // "class [EXPORT] Name [final] : public A, private B<...> {"
    static const QRegularExpression declaration(
        QStringLiteral("\\b(?:class|struct)\\s+(?:[A-Z_]+\\s+)?(\\w+)\\s*(?:final\\s*)?:([^{;()]+)\\{"));
    // Keyed by the bare name, without namespace or enclosing class, since the bases below are cut
    // down to bare names too and are looked up here.
    std::map<QString, TWindowClass> classes;
    for (const TSourceFile &file :
         ProgramSources({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, {}, root)) {
        // A class without a base list never matches, and neither does a forward declaration. An
        // enum class with an underlying type does match, with that type as its base, and drops out
        // at the window test further down.
        for (auto it = declaration.globalMatch(file.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            TWindowClass c{m.captured(1), file.relative, {}};
            for (QString base : m.captured(2).split(u',')) {
                base.remove(QRegularExpression(QStringLiteral("<.*>"))); // template arguments
                // The last word drops access and virtual: "public tnk::grid::TView" becomes
                // "tnk::grid::TView", and the split on the next line leaves "TView". The template
                // arguments have to go first, as a space inside them would otherwise make the last
                // word a piece of an argument.
                base = base.trimmed().split(QRegularExpression(QStringLiteral("\\s+"))).last();
                c.bases << base.split(QStringLiteral("::")).last();
            }
            // The first declaration of a name is kept and a later one with the same name is
            // ignored, so two classes that differ only in their namespace count as one here.
            classes.try_emplace(c.name, c);
        }
    }
    // Qt's dialogs the program's classes may derive from.
    static const QSet<QString> qtDialogs{
        QStringLiteral("QDialog"),      QStringLiteral("QFontDialog"),      QStringLiteral("QFileDialog"),
        QStringLiteral("QColorDialog"), QStringLiteral("QInputDialog"),     QStringLiteral("QMessageBox"),
        QStringLiteral("QWizard"),      QStringLiteral("QProgressDialog"),  QStringLiteral("QPrintDialog"),
        QStringLiteral("QMainWindow"),  QStringLiteral("QPageSetupDialog"),
    };
    // Follows the bases upwards until one of Qt's dialogs turns up; a name the sources do not
    // declare ends that branch. The depth limit is needed because bare names can form a circle: a
    // class Foo derived from ns::Foo is recorded as its own base and would recurse without end.
    // More than 20 levels count as no dialog.
    std::function<bool(const QString &, int)> isDialog = [&](const QString &name, int depth) {
        if (qtDialogs.contains(name))
            return true;
        const auto it = classes.find(name);
        if (it == classes.end() || depth > 20)
            return false;
        for (const QString &base : it->second.bases)
            if (isDialog(base, depth + 1))
                return true;
        return false;
    };
    QList<TWindowClass> windows;
    for (const auto &[name, c] : classes) {
        // Plain widgets count as windows just in these folders, and only if QWidget is named as a
        // direct base. A dialog counts wherever it is declared, and also when it reaches Qt's
        // class through several others.
        const bool windowFolder =
            c.file.contains(QLatin1String("/ui/")) || c.file.startsWith(QLatin1String("core/widgets/"));
        if (isDialog(name, 0) || (windowFolder && c.bases.contains(QStringLiteral("QWidget"))))
            windows << c;
    }
    return windows;
}

// Goes by the C++ type of the object and not by Qt's meta-object, which for a class without
// Q_OBJECT would give the name of its base. The namespaces are cut off, so tnk::grid::TGridView
// becomes TGridView, the form in which the catalogue and the source scan write their names. A null
// object gives an empty name.
QString ClassNameOf(const QObject *object)
{
    if (!object)
        return {};
    const char *mangled = typeid(*object).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, which the caller has to release with free; the
    // deleter does that on every way out. When demangling fails the mangled name is used, so the
    // result is not empty for an object.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      &std::free);
    const QString name = QString::fromLatin1(status == 0 && plain ? plain.get() : mangled);
    return name.split(QStringLiteral("::")).last();
}

// Brings a widget into sight by clicking the tabs of the tab widgets around it. The walk goes from
// the widget outwards and stops at its window, so an inner tab row is switched before the one that
// holds it. A page that is current already is not clicked again.
void ShowPageOf(QWidget *widget)
{
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        // Qt puts a page into a stacked widget that belongs to the tab widget, so the tab widget
        // is the page's grandparent and not its parent.
        auto *tabs =
            qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
        // Having a tab widget two levels up does not make w a page: the scroll buttons inside the
        // tab bar have one as well. Only indexOf tells them apart, and its -1 must not reach
        // tabRect below.
        if (!tabs || tabs->indexOf(w) < 0 || tabs->currentWidget() == w)
            continue;
        QTabBar *bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(w)).center());
        QApplication::processEvents();
    }
}

// Tells which widget takes up the place on the screen. For a child of the main window that is its
// frame; for an embedded form it is the frame around its host, or the host's top-level window when
// no frame surrounds it. Otherwise the form stands for itself, as a free window or a modal dialog
// does.
QWidget *TOpenWindow::Placed() const
{
    if (frame)
        return frame;
    if (as == TOpenedAs::Embedded && host) {
        for (QWidget *w = host; w; w = w->parentWidget())
            if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
                return sub;
        return host->window();
    }
    return form;
}

// ---- opening ----------------------------------------------------------------------------------------

namespace {

// The first widget of the class among the given ones and their children.
QWidget *findOfClass(const QList<QWidget *> &roots, const QString &className)
{
    // The roots themselves are compared before any of their children, so an open window of the
    // class wins over one embedded in an earlier root. The roots must not be null. Hidden children
    // are found too, so a caller that needs a visible widget has to check that itself.
    for (QWidget *root : roots) {
        if (ClassNameOf(root) == className)
            return root;
    }
    for (QWidget *root : roots)
        for (QWidget *w : root->findChildren<QWidget *>())
            if (ClassNameOf(w) == className)
                return w;
    return nullptr;
}

// Takes the text by value because remove works in place. "&Eig. QTH" becomes "Eig. QTH", so a key
// matches with or without the mnemonic mark.
QString plain(QString text)
{
    return text.remove(u'&').trimmed();
}

// A control named so, or captioned so in either language (the native caption or its translation).
bool called(const QObject *o, const QString &text, const QString &key)
{
    // An object name has to match exactly, a caption only after plain. The test for an empty
    // caption keeps a control without any text, such as a button with just an icon, from matching
    // by caption; such a control is reached by its object name.
    return o->objectName() == key ||
           (!text.isEmpty() && (plain(text) == plain(key) || plain(text) == plain(TranslateText(key))));
}

// Disabled buttons are passed over, so a null result means either that there is no such button or
// that it cannot be pressed now. Hidden buttons are returned as well; press handles those. With
// several matches the first in the order of findChildren wins.
QAbstractButton *buttonIn(QWidget *window, const QString &key)
{
    if (!window)
        return nullptr;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (called(b, b->text(), key) && b->isEnabled())
            return b;
    return nullptr;
}

// Looks in three places, because an action need not be a child of the window that shows it: the
// actions owned below the window, those added to its widgets and menus, and those added to the
// window itself. An action may be listed twice, which does no harm as the first match is returned.
// Whether it is enabled is left to the caller.
QAction *actionIn(QWidget *window, const QString &key)
{
    if (!window)
        return nullptr;
    QList<QAction *> actions = window->findChildren<QAction *>();
    for (QWidget *w : window->findChildren<QWidget *>())
        actions << w->actions();
    actions << window->actions();
    for (QAction *a : actions)
        if (!a->isSeparator() && called(a, a->text(), key))
            return a;
    return nullptr;
}

// A click of the mouse on the control, as the operator gives it.
void press(QAbstractButton *b)
{
    // A check box or radio button takes the click on its box and caption, not on the room beside them.
    const bool boxed = b->isCheckable() && !qobject_cast<QPushButton *>(b);
    // A hidden button cannot take a mouse event, so click() runs its slots instead. The default
    // QPoint() makes QTest aim at the centre; for a check box 200 wide and 20 high the point is
    // (8, 10), on the box itself, where the centre could lie to the right of a short caption. A
    // checkable push button takes the click on its whole face and so keeps the centre.
    if (b->isVisible())
        QTest::mouseClick(b, Qt::LeftButton, {},
                          boxed ? QPoint(std::min(8, b->width() / 2), b->height() / 2) : QPoint());
    else
        b->click();
    QApplication::processEvents();
}

// The search begins with w itself, so a frame passed in comes back unchanged. Null means that the
// widget lies in no frame, or that w was null.
QMdiSubWindow *frameOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub;
    return nullptr;
}

} // namespace

// Triggers the item directly, without opening the menu it sits in. An item that runs a modal
// dialog returns only once that dialog has closed. An ASSERT leaves just this function: the caller
// goes on, and steps() is what notices the failure between two steps.
void WindowCatalogueTest::Choose(const char *menuItem)
{
    QAction *item = main->MenuAction(QString::fromLatin1(menuItem));
    ASSERT_NE(item, nullptr) << menuItem;
    // Triggering a disabled action does nothing, and the entry would then fail later with a less
    // telling message.
    ASSERT_TRUE(item->isEnabled()) << menuItem;
    item->trigger();
    QApplication::processEvents();
}

// Looks at the visible children of the main window's area first and then at the visible top-level
// windows, menus excepted. The main window is answered beforehand because it is never among the
// roots. The class may also be that of a widget inside one of those windows. With several windows
// of the class open, the first in the list is returned; null means none is open.
QWidget *WindowCatalogueTest::OpenWindowOf(const QString &className) const
{
    if (className == ClassNameOf(main.get()))
        return main.get();
    QList<QWidget *> roots;
    for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
        if (sub->widget() && sub->isVisible())
            roots << sub->widget();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != main.get() && w->isVisible() && !qobject_cast<QMenu *>(w))
            roots << w;
    return findOfClass(roots, className);
}

void WindowCatalogueTest::CloseWindows()
{
    main->MdiArea()->closeAllSubWindows();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != main.get() && w->isVisible() && !qobject_cast<QMenu *>(w))
            w->close();
    // Windows that delete themselves on closing only post a deferred deletion, and processEvents
    // called outside a running event loop does not deliver those. Sending them here makes the
    // windows really go before the next one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Runs the steps of an entry and calls visit at most once, with the first widget of the wanted
// class. The visit can happen while entry.open is still running, from a timer or from the modal
// hook, so a visitor must not rely on the opening having returned. Afterwards the windows that
// came with the entry are closed and its after step runs. Returns whether the visit took place;
// failure is written only if it did not, and may be null.
bool WindowCatalogueTest::OpenFromCatalogue(const TCatalogueEntry &entry,
                                            const std::function<void(TOpenWindow &)> &visit, QString *failure)
{
    const QList<QMdiSubWindow *> framesBefore = main->MdiArea()->subWindowList();
    // Guarded pointers, so that a window deleted in the meantime turns to null and cannot be taken
    // for a new one created at the same address.
    QList<QPointer<QWidget>> windowsBefore;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            windowsBefore << w;

    // The texts of the message boxes pile up over the whole test; this count lets the failure text
    // quote just those of this entry.
    const qsizetype boxesBefore = boxTexts().size();
    // A step such as boxesAnswered can change the answer given to boxes. The value noted here is
    // put back after the opening, so the entries that follow start with the usual one.
    const TMsgBox::StandardButton boxAnswer = defaultAnswer;
    bool visited = false;
    // While the before step runs, dialogs are answered but nothing is handed over, even if the
    // wanted class shows up. The entry for TWIZQSLPrtForm depends on this, as its preparation goes
    // through the same wizard.
    bool preparing = bool(entry.before);
    QSet<QDialog *> handling; // dialogs answered at the moment, outermost first
    QStringList met;          // the dialogs met on the way, for the failure text
    // Handles both the dialog itself and a form inside it; only the second has a host. visited is
    // set before visit is called, since event loops run inside the visit and would otherwise hand
    // over the same window again.
    const auto visitModal = [&](QDialog &dialog, QWidget *form) {
        visited = true;
        TOpenWindow window;
        window.form = form;
        window.host = form == &dialog ? nullptr : &dialog;
        window.as = form == &dialog ? TOpenedAs::ModalDialog : TOpenedAs::Embedded;
        window.runsModal = true;
        window.how = entry.how;
        visit(window);
    };
    // A dialog met on the way: the window wanted (or its host), a chooser to answer, or anything else,
    // which is cancelled. Returns the dialog's result.
    std::function<int(QDialog &)> answer = [&](QDialog &dialog) -> int {
        // From here until the remove at the end the dialog counts as being answered, and a timer
        // tick that finds it as the active modal widget leaves it alone. Without the entry each
        // tick would start a second answer to the same dialog.
        handling.insert(&dialog);
        const QString name = ClassNameOf(&dialog);
        met << name;
        int result = QDialog::Rejected;
        // The hook may hand over a dialog that is not on the screen yet, and the mouse clicks of
        // the answers need visible controls.
        if (!dialog.isVisible()) {
            dialog.show();
            QApplication::processEvents();
        }
        // The order of the cases matters. The wanted class comes before the scripted answers, so
        // one answer map can serve several entries: in version3 the page TWizardConvOpenSpez has
        // an answer, yet the entry for that page visits it. The search inside a dialog comes last
        // and is reached only where the entry scripts no answer for that dialog. What fits no case
        // is cancelled.
        if (!visited && !preparing && name == entry.className) {
            visitModal(dialog, &dialog);
            // A dialog the visitor left open is cancelled, so the opening goes no further than the
            // window wanted. One the visitor closed keeps the result it closed with.
            result = dialog.isVisible() ? int(QDialog::Rejected) : dialog.result();
        } else if (const auto it = entry.answers.find(name); it != entry.answers.end()) {
            result = it->second(dialog);
        } else if (!visited && !preparing) {
            if (QWidget *inner = findOfClass({&dialog}, entry.className))
                visitModal(dialog, inner);
        }
        handling.remove(&dialog);
        return result;
    };
    // A window not running modal: in the main window's area, on the desktop, or inside another one.
    const auto visitOpen = [&](QWidget *form) {
        // Sorts an open window by where it stands: the widget of a frame in the area is an
        // MdiChild, a top-level widget a FreeWindow, and anything else is embedded.
        visited = true;
        TOpenWindow window;
        window.form = form;
        window.frame = frameOf(form);
        if (window.frame && window.frame->widget() == form)
            window.as = TOpenedAs::MdiChild;
        else if (form->isWindow())
            window.as = TOpenedAs::FreeWindow;
        else {
            // The frame is cleared, so it is set only for a form that fills the frame itself.
            // window() of a widget inside the area would give the main window, which is why the
            // widget of the surrounding frame replaces it as host where there is one.
            window.as = TOpenedAs::Embedded;
            window.frame = nullptr;
            window.host = form->parentWidget() ? form->parentWidget()->window() : nullptr;
            if (QMdiSubWindow *sub = frameOf(form); sub && sub->widget())
                window.host = sub->widget();
        }
        window.how = entry.how;
        visit(window);
    };
    // Dialogs the program runs with their own event loop rather than through the dialog hook.
    // A timer does not fire again while its own handler runs: a dialog that runs with its own loop
    // from inside an answer is watched by a timer of that answer.
    std::function<void()> tick;
    // An interval of 0 lets the timer fire whenever an event loop comes round, including the
    // nested loop of a modal dialog that blocks the step. tick is taken by reference and gets its
    // body only below, so it must be assigned before the first timer starts.
    const auto watching = [&](QTimer &timer) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] { tick(); });
        timer.start();
    };
    // One look at what the program shows, in the order in which it blocks: a pop-up menu first,
    // then a modal dialog, then an ordinary window. After the first two the tick ends, and
    // whatever they opened is left for the next one.
    tick = [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Menus are known by their object name. A menu without a choice in the entry is just
            // closed, so it cannot hold up the steps. The menu is closed before the action is
            // triggered, because the action may run a dialog with a loop of its own while the
            // pop-up would still hold the input.
            const auto choice = entry.menuChoices.find(menu->objectName());
            QAction *chosen = choice == entry.menuChoices.end() ? nullptr : actionIn(menu, choice->second);
            menu->close();
            if (chosen)
                chosen->trigger();
            return;
        }
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            dialog && !handling.contains(dialog)) {
            QTimer inner;
            watching(inner);
            const int result = answer(*dialog);
            // Ends the dialog's own loop with the result of the answer. Had the answer pressed a
            // button that closes it, the dialog is hidden by now and already has its result.
            if (dialog->isVisible())
                dialog->done(result);
            return;
        }
        // A window that shows only while the program works (a progress window): handed over while it
        // is there.
        // Not while a file dialog in front of it chooses what it shows.
        const auto answering = [&](QWidget *form) {
            for (QDialog *d : handling)
                if (qobject_cast<QFileDialog *>(d) && d->isVisible() && !d->isAncestorOf(form))
                    return true;
            return false;
        };
        // Looked for on every tick and not just at the end, because a progress window such as
        // TGaugeForm or TProgressForm can be gone again when entry.open returns. A form inside a
        // dialog being answered is left to that answer.
        if (!visited && !preparing)
            if (QWidget *form = OpenWindowOf(entry.className);
                form && form->isVisible() && !handling.contains(qobject_cast<QDialog *>(form->window())) &&
                !answering(form))
                visitOpen(form);
    };
    QTimer watcher;
    const std::function<int(QDialog &)> previous = onModal;
    // Replaces the hook for the time of the opening. The timer local to the hook keeps watch while
    // the answer runs, so a dialog opened from within the answer, for example by a button it
    // presses, is answered in turn. The dialog is hidden afterwards, as nothing else here closes
    // it.
    onModal = [&](QDialog &dialog) {
        QTimer inner;
        watching(inner);
        const int result = answer(dialog);
        dialog.hide();
        return result;
    };
    watching(watcher);
    // The watcher is running already, so dialogs met in the preparation are answered from the same
    // map as those of the opening. Events are processed before preparing is cleared, so that late
    // windows of the preparation are not handed over.
    if (entry.before) {
        entry.before(*this);
        QApplication::processEvents();
        preparing = false;
    }
    // The extra round of events after the steps gives the timer another chance to see a window
    // that came up last. Once the watcher has stopped, the test below catches a window that simply
    // stayed open.
    entry.open(*this);
    QApplication::processEvents();
    watcher.stop();

    if (!visited)
        if (QWidget *form = OpenWindowOf(entry.className))
            visitOpen(form);
    // The hook refers to local variables of this call, so it must not outlive it. Dialogs that
    // come up while the windows are closed below are therefore answered by the previous hook and
    // not by the entry's answers.
    onModal = previous;
    defaultAnswer = boxAnswer;

    // Whatever the opening opened goes again; a page of a wizard that waits in the main window goes
    // with its Cancel.
    const auto opened = [&] {
        // Compares with the state noted at the start, so windows a test had open before are left
        // standing. It is worked out anew for each round, as closing one window can take others
        // along or bring up new ones.
        QList<QWidget *> windows;
        for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
            if (!framesBefore.contains(sub) && sub->isVisible())
                windows << sub;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main.get() && w->isVisible() && !qobject_cast<QMenu *>(w) && !windowsBefore.contains(w))
                windows << w;
        return windows;
    };
    // The first round closes everything; the second meets only what refused to close or appeared
    // meanwhile, and there presses CancelBtn where the form has one. The windows are held by
    // guarded pointers because closing one may delete the next in the list.
    for (int round = 0; round < 2; ++round) {
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : opened())
            windows << w;
        for (const QPointer<QWidget> &w : windows) {
            if (!w)
                continue;
            auto *sub = qobject_cast<QMdiSubWindow *>(w.data());
            QWidget *form = sub ? sub->widget() : w.data();
            QAbstractButton *cancel =
                round == 1 && form ? buttonIn(form, QStringLiteral("CancelBtn")) : nullptr;
            if (cancel)
                cancel->click();
            else if (w)
                w->close();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }

    // Runs whether or not the window was met, and only when its windows have been asked to close,
    // so what it puts back is not overwritten by a window saving its state on closing.
    if (entry.after) {
        entry.after(*this);
        QApplication::processEvents();
    }
    if (!visited && failure)
        *failure = QStringLiteral("%1 did not open (%2); dialogs met: %3; boxes: %4")
                       .arg(entry.className, entry.how, met.join(QStringLiteral(", ")),
                            boxTexts().mid(boxesBefore).join(QStringLiteral(" | ")));
    return visited;
}

} // namespace tnk::test

namespace tnk::test {

// ---- the log the windows open on ---------------------------------------------------------------------

void WindowCatalogueTest::PrepareLog()
{
    // Puts in the rows and files that the catalogue's steps refer to by name: the calls, the
    // statistic "My DXCC", the query files, the servers. Renaming one here means renaming it
    // there. The station's position is the centre of its locator: JO31NF spans longitudes 7.083 to
    // 7.167 and latitudes 51.208 to 51.250, hence 7.125 and 51.229. The activation tests call this
    // before StartProgram.
    auto &log = MainConnection();
    // The own station, chosen as the current one.
    log.Execute("UPDATE MYQTH SET MY_CALL = 'DL0TNK', MY_QTHLOCATOR = 'JO31NF', MY_LONGITUDE = 7.125, "
                "MY_LATITUDE = 51.229 WHERE MY_QTHID = 1");
    log.Execute("UPDATE Version SET Info = '1,0,0' WHERE ID = 'DBIDS'");
    // Has to be the MY_QTHID updated above; the QSOs below carry the same number in L_MyQTHID.
    LogDBState().CurrentMyQTHID = 1;
    const struct {
        int nr;
        const char *call;
        int band;
        const char *dxcc;
    } qsos[] = {{1, "DL1ABC", 5, "DL"}, {2, "K1ABC", 3, "K"}, {3, "F5XYZ", 5, "F"}};
    // One number serves as the key of call, QTH and QSO, so each call has exactly one QTH and one
    // QSO. It also sets the minute: 1, 2 and 3 give 12:10, 12:20 and 12:30. A number of 6 or more
    // would make an invalid time, as 10 * 6 is 60.
    for (const auto &q : qsos) {
        log.Execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (:nr, :call)",
                    {{"nr", q.nr}, {"call", QString::fromLatin1(q.call)}});
        log.Execute(
            "INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_DXCC) VALUES (:nr, :nr, 'Home', :dxcc)",
            {{"nr", q.nr}, {"dxcc", QString::fromLatin1(q.dxcc)}});
        log.Execute("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
                    "L_MyQTHID, L_Incomplete, L_QSL_SEND, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED, "
                    "L_DATE, L_TIME) VALUES (:nr, :call, :nr, :nr, 0, :band, 3, 1, 0, 0, 0, 0, 0, "
                    "#05/01/2024#, :time)",
                    {{"nr", q.nr},
                     {"call", QString::fromLatin1(q.call)},
                     {"band", q.band},
                     {"time", QTime(12, 10 * q.nr)}});
    }
    // A QSO of an old log whose call two entities of its day claim.
    log.Execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (4, 'XX1AB')");
    log.Execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_DXCC) VALUES (4, 4, 'Home', 'OTHER')");
    // The entry for TDXCCListDlg clicks the row with XX1AB and refreshes it with DXCC, so both the
    // call and the day of this QSO have to stay as they are.
    log.Execute(
        "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, L_MyQTHID, "
        "L_Incomplete, L_QSL_SEND, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED, L_DATE, L_TIME) "
        "VALUES (4, 'XX1AB', 4, 4, 0, 5, 3, 1, 0, 0, 0, 0, 0, #06/01/1999#, #08:00:00#)");
    // Two log views the operator defined: one asking for a call, one showing the own QTH of each QSO.
    tnk::logview::TsrwReport byCall;
    byCall.Kind = 0;
    // The named parameter :Call is what makes the view ask for a value on opening; the entry for
    // TQueryParamsDlg opens this file for that reason.
    byCall.Query.SQL = {QStringLiteral("SELECT L_QSONR, L_CALL, L_DATE FROM LOGBOOK WHERE L_CALL = :Call")};
    byCall.SaveToFile(ProgramDir() + QStringLiteral("Queries/ByCall.SPQ"));
    tnk::logview::TsrwReport ownQTH;
    ownQTH.Kind = 0;
    ownQTH.Query.Tables = {{QStringLiteral("QSO"), QStringLiteral("LOGBOOK")}};
    // The order of the columns counts: the entry for TTableSelDlg clicks "#2", the third column
    // counted from 0, and expects the own QTH there.
    for (const char *column : {"L_QSONR", "L_CALL", "L_MyQTHID"}) {
        tnk::logview::TspqQueryValue value;
        value.ValueAlias = value.Expression = QString::fromLatin1(column);
        value.TableAlias = QStringLiteral("QSO");
        ownQTH.Query.Values.push_back(value);
    }
    ownQTH.SaveToFile(ProgramDir() + QStringLiteral("Queries/OwnQTH.SPQ"));
    // The card report of the QSL print, as its page chose it.
    SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("QSL_Card_Report"),
                              ProgramDir() + QStringLiteral("Reports/QSO-Karte.RPT"));
    // The operator's servers: a DX cluster and a plain telnet node nobody answers at, and an IRC
    // network (a loopback server) whose script joins its channel.
    auto irc = std::make_unique<TFakePeer>();
    // Welcomes each connection once it named itself, and lets it join any channel.
    irc->onLine = [nicks = std::make_shared<QHash<QTcpSocket *, QByteArray>>()](QTcpSocket *s,
                                                                                const QByteArray &line) {
        // Plays the few lines of IRC the client needs. NICK is only remembered, per connection;
        // USER is answered with the greeting 001; JOIN is answered with the echo of the join, the
        // list of names (353) and its end (366). For the nick me and #dx the echo is ":me!u@h JOIN
        // #dx". The nick has to arrive before USER, or the greeting names nobody. The command is
        // compared in upper case, while its argument keeps its case.
        const QList<QByteArray> words = line.split(' ');
        const QByteArray command = words.value(0).toUpper();
        if (command == "NICK")
            (*nicks)[s] = words.value(1);
        else if (command == "USER")
            s->write(":irc.test 001 " + nicks->value(s) + " :Welcome\r\n");
        else if (command == "JOIN")
            s->write(":" + nicks->value(s) + "!u@h JOIN " + words.value(1) + "\r\n:irc.test 353 " +
                     nicks->value(s) + " = " + words.value(1) + " :" + nicks->value(s) +
                     " @dxs\r\n:irc.test 366 " + nicks->value(s) + " " + words.value(1) + " :End\r\n");
    };
    // The names Node, Telnet and Net are those the catalogue clicks in the server list. The first
    // two get a port on which nobody listens, so their windows open on a connection that fails;
    // only Net reaches the server above.
    TServerList &servers = GetTCPConnectionControler(SettingsIni()).ServerList;
    const struct {
        const char *name, *type;
        quint16 port;
        const char *script;
    } rows[] = {{"Node", "DXC", ClosedPort(), ""},
                {"Telnet", "Std", ClosedPort(), ""},
                {"Net", "IRC", irc->port(), "Join=#dx"}};
    for (const auto &r : rows) {
        // The reference is filled at once and not kept, since another Append may move the rows.
        TServerRow &row = servers.Append();
        row.Name = QString::fromLatin1(r.name);
        row.Host = QStringLiteral("127.0.0.1");
        row.Port = QString::number(r.port);
        row.Type = QString::fromLatin1(r.type);
        row.Script = QString::fromLatin1(r.script);
    }
    // Handed to the fixture so that the server outlives this function and still answers when the
    // window connects. Its port was read for the table above before the pointer moved.
    m_ircServer = std::move(irc);
    // The packet engine's program, as the operator names it in the settings: a script that ends at once.
    home->writeFile(QStringLiteral("agwpe"), "#!/bin/sh\nexit 0\n");
    // Starting the script as a program needs the execute bit, and setPermissions replaces the
    // whole set, so reading and writing are named again beside it.
    QFile::setPermissions(home->file(QStringLiteral("agwpe")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // An award over the delivered statistic of the entities, and a plain report.
    log.Execute("INSERT INTO STATREP (REPID, NAME, DESCRIPTION, BANDS, MODES, MYQTHS, LAYOUT, StatID) VALUES "
                "(1, 'My DXCC', 'mixed', '\"40m\",\"20m\"', '\"CW\"', '', 13, 1000000)");
    log.Execute("INSERT INTO STATREP (REPID, NAME, BANDS, MODES, LAYOUT, StatID) VALUES "
                "(2, 'Plain', '\"20m\",\"40m\"', '\"CW\"', 2, 0)");
    // The reports the installation lays into the program's folder.
    const QString delivered = QStringLiteral(TNK_DATA_SOURCE_DIR "/Reports");
    // Copies the delivered reports with their subfolders, since the steps name a file by its path
    // below Reports, such as the cross table in "Pivot Tables". QFile::copy makes no folders, so
    // mkpath goes first, and it does not overwrite a file that exists already.
    QDirIterator reports(delivered, QDir::Files, QDirIterator::Subdirectories);
    while (reports.hasNext()) {
        const QString file = reports.next();
        const QString copy =
            ProgramDir() + QStringLiteral("Reports/") + QDir(delivered).relativeFilePath(file);
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile::copy(file, copy);
    }
    // Files an operator imports: an ADIF file, a log of version 3 with its TARNSPEZ file.
    home->writeFile(
        QStringLiteral("import.adi"),
        "<EOH>\n<CALL:5>DL2AB <QSO_DATE:8>20240301 <TIME_ON:4>1000 <BAND:3>20m <MODE:2>CW <EOR>\n");
    // In the ADIF record above, the number in each tag is the length of its value, 5 for DL2AB and
    // 8 for 20240301; another value needs another number. The log here gives the fields one after
    // the other without names, parted by semicolons. The import entries type these file names with
    // a leading "~".
    home->writeFile(QStringLiteral("V3LOG.TXT"), "DL2AB;01.03.2024;10:00;20m;CW\r\n");
    home->writeFile(QStringLiteral("TARNSPEZ.DXD"), "\r\n");
    // An information table of the WAE areas, assigned to the QSO window's WAE field.
    log.Execute("CREATE TABLE INF_WAE (WAE Varchar(10), NAME Varchar(40))");
    log.Execute("INSERT INTO INF_WAE VALUES ('IT9', 'Sicily')");
    SettingsIni().WriteString(QStringLiteral("InfoTables"), QStringLiteral("P_WAE"),
                              QStringLiteral("INF_WAE"));
}

void WindowCatalogueTest::SetUp()
{
    ProgramOnLogTest::SetUp();
    // The web pages of the help menu are not opened from a test.
    ExternalLinkOpener() = [](const QUrl &) { return true; };
}

void WindowCatalogueTest::TearDown()
{
    // Undoes things in the reverse sense of their making: the server goes first. The link opener
    // and the help viewer are not members of the fixture and would stay set for the next test, so
    // both are put back before the base class takes down the rest.
    m_ircServer.reset();
    ExternalLinkOpener() = nullptr;
    RemoveHtmlHelpViewer();
    ProgramOnLogTest::TearDown();
}

void WindowCatalogueTest::StartProgram(int language)
{
    // The help viewer as the program's start installs it, on the delivered help.
    InstallHtmlHelpViewer();
    OpenMainWindow(language);
    main->SetHelpFile(false);
    // A fixed and roomy size, because the steps click at positions worked out from the layout; a
    // small window could push a button or a cell out of sight.
    main->resize(1400, 950);
    QApplication::processEvents();
}

} // namespace tnk::test

// ---- the catalogue ---------------------------------------------------------------------------------

namespace tnk::test {
namespace {

using Step = std::function<void(WindowCatalogueTest &)>;
using Answer = std::function<int(QDialog &)>;

// ---- steps

Step menu(const char *item)
{
    // The step keeps the pointer and not a copy of the text, and the catalogue holds its steps
    // until the program ends. Here and in the factories below, a const char pointer therefore has
    // to be a string literal or live as long.
    return [item](WindowCatalogueTest &t) { t.Choose(item); };
}

// A button of the open window of the class.
Step click(const char *className, const char *key)
{
    // The window is looked up when the step runs and not when the catalogue is built, as it is
    // opened by an earlier step. A failed ASSERT ends only this lambda; steps() then leaves out
    // the rest.
    return [=](WindowCatalogueTest &t) {
        QWidget *window = t.OpenWindowOf(QString::fromLatin1(className));
        ASSERT_NE(window, nullptr) << className << " is not open";
        QAbstractButton *b = buttonIn(window, QString::fromUtf8(key));
        ASSERT_NE(b, nullptr) << className << ": no button " << key;
        press(b);
    };
}

// An item of a menu (its own, a pop-up's, a tool button's) of the open window of the class.
Step item(const char *className, const char *key)
{
    // Triggering a disabled action would pass without effect, so the step asks for an enabled one.
    // When the window itself is not open, actionIn gets null and the first ASSERT reports it.
    return [=](WindowCatalogueTest &t) {
        QAction *a = actionIn(t.OpenWindowOf(QString::fromLatin1(className)), QString::fromUtf8(key));
        ASSERT_NE(a, nullptr) << className << ": no menu item " << key;
        ASSERT_TRUE(a->isEnabled()) << className << ": " << key << " disabled";
        a->trigger();
        QApplication::processEvents();
    };
}

// A page of the window's tab row (the first tab row, or the one named), clicked on its tab: the tab
// captioned so, in either language.
Step page(const char *className, const char *tab, const char *tabs = nullptr)
{
    // The tab is found by the object name of its page or by its caption: "AvailableServersPage" is
    // meant as the first, "&Eig. QTH" as the second. The loop does not stop at a match, so of
    // several the last one counts. A row with a hidden tab bar cannot be clicked and is switched
    // by its index.
    return [=](WindowCatalogueTest &t) {
        QWidget *window = t.OpenWindowOf(QString::fromLatin1(className));
        ASSERT_NE(window, nullptr) << className;
        QTabWidget *pages = tabs ? window->findChild<QTabWidget *>(QString::fromLatin1(tabs))
                                 : window->findChild<QTabWidget *>();
        ASSERT_NE(pages, nullptr) << className << ": no pages";
        int index = -1;
        for (int i = 0; i < pages->count(); ++i)
            if (called(pages->widget(i), pages->tabText(i), QString::fromUtf8(tab)))
                index = i;
        ASSERT_GE(index, 0) << className << ": no page " << tab;
        QTabBar *bar = pages->tabBar();
        if (bar->isVisible())
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        else
            pages->setCurrentIndex(index);
        QApplication::processEvents();
    };
}

Step run(std::function<void()> f)
{
    // Fits a plain function into the list of steps; the fixture is passed but not used. Events are
    // processed afterwards as with the other steps, so the next one finds the effects done.
    return [f](WindowCatalogueTest &) {
        f();
        QApplication::processEvents();
    };
}

// Whether a step failed fatally since the test had that many results.
bool failedSince(int parts)
{
    // Looks only at the results added after the count was taken. If 3 results existed before a
    // step and the step adds one, index 3 alone is examined. Only fatal ones count, so a failed
    // EXPECT does not end a sequence.
    const ::testing::TestResult *result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = parts; i < result->total_part_count(); ++i)
        if (result->GetTestPartResult(i).fatally_failed())
            return true;
    return false;
}

Step steps(std::vector<Step> all)
{
    // A failed ASSERT returns from the step that holds it and from nothing else, so the next step
    // would work on a window that never opened. The check between two steps ends the sequence
    // instead. It counts from the start of the step because a test walks many entries: a look at
    // the whole test would let one failed entry cut short every later one after its first step.
    return [all](WindowCatalogueTest &t) {
        for (const Step &s : all) {
            const int parts =
                ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            s(t);
            if (failedSince(parts))
                return;
        }
    };
}

// A cell of a grid of the open window (the grid named so, or the grid inside the control named so),
// clicked (or double-clicked) with the mouse.
Step cell(const char *className, const char *grid, int row, int column, bool twice = false)
{
    // The grid may be named itself or be the view inside a named control, and both are tried. Row
    // and column are those of the model at its top level, counted from 0.
    return [=](WindowCatalogueTest &t) {
        QWidget *window = t.OpenWindowOf(QString::fromLatin1(className));
        QWidget *named = window ? window->findChild<QWidget *>(QString::fromLatin1(grid)) : nullptr;
        auto *view = qobject_cast<QAbstractItemView *>(named);
        if (!view && named)
            view = named->findChild<QAbstractItemView *>();
        ASSERT_NE(view, nullptr) << className << ": no grid " << grid;
        const QModelIndex index = view->model()->index(row, column);
        ASSERT_TRUE(index.isValid()) << className << ": no cell " << row << "," << column;
        // Scrolled first, because visualRect gives the place relative to the viewport and a cell
        // out of sight would put the click outside it. The click goes to the viewport, since that
        // is the widget in which an item view receives the mouse.
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
}

// A field of the open window double-clicked with the mouse.
Step doubleClickIn(const char *className, const char *field)
{
    return [=](WindowCatalogueTest &t) {
        QWidget *window = t.OpenWindowOf(QString::fromLatin1(className));
        QWidget *edit = window ? window->findChild<QWidget *>(QString::fromLatin1(field)) : nullptr;
        ASSERT_NE(edit, nullptr) << className << ": no field " << field;
        // A widget gets the keyboard focus only in the active window; setFocus in an inactive one
        // is merely remembered until that window is activated.
        QApplication::setActiveWindow(edit->window());
        edit->setFocus(Qt::MouseFocusReason);
        QTest::mouseDClick(edit, Qt::LeftButton);
        QApplication::processEvents();
    };
}

// The grid named so (or the grid inside the control named so) of the window.
QAbstractItemView *gridIn(QWidget *root, const char *grid)
{
    // Null comes back for a null root, for a name nobody has, and for a named control without a
    // grid inside; the callers test just this one result.
    QWidget *named = root ? root->findChild<QWidget *>(QString::fromLatin1(grid)) : nullptr;
    auto *view = qobject_cast<QAbstractItemView *>(named);
    return view || !named ? view : named->findChild<QAbstractItemView *>();
}

// The row of the grid that shows the text (in any column, in any branch), clicked (or double-clicked)
// with the mouse on the text, or in the column of that heading (in either language) or number ("#2").
void clickRow(QWidget *root, const char *grid, const char *text, bool twice, const char *heading)
{
    // First settles the column, then searches the model for the text, then clicks. Without a
    // heading the cell that holds the text is clicked; with one, the cell of that column in the
    // same row. So the text "DL1ABC" with the heading "Band" clicks the band of that QSO.
    QAbstractItemView *view = gridIn(root, grid);
    ASSERT_NE(view, nullptr) << ClassNameOf(root).toStdString() << ": no grid " << grid;
    QAbstractItemModel *model = view->model();
    // "#2": the third column, whatever its heading.
    int column = heading && heading[0] == '#' ? QByteArray(heading + 1).toInt() : -1;
    // Skipped when a number was given, since column is then 0 or more: "#2" is 2. It stops at the
    // first heading that fits, in either language.
    for (int c = 0; heading && column < 0 && c < model->columnCount(); ++c)
        if (called(view, model->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(heading)))
            column = c;
    ASSERT_TRUE(!heading || column >= 0) << grid << ": no column " << heading;
    QModelIndex found;
    std::function<void(const QModelIndex &)> look = [&](const QModelIndex &parent) {
        // Depth first: each row is compared cell by cell, and the branch below it is entered from
        // column 0, where tree models hang their children. Once found is valid all levels stop, so
        // the first of several rows with the text is taken. The whole cell has to equal the text,
        // apart from case and outer spaces.
        for (int r = 0; r < model->rowCount(parent) && !found.isValid(); ++r)
            for (int c = 0; c < model->columnCount(parent) && !found.isValid(); ++c) {
                const QModelIndex index = model->index(r, c, parent);
                if (index.data().toString().trimmed().compare(QString::fromUtf8(text), Qt::CaseInsensitive) ==
                    0)
                    found = column < 0 ? index : model->index(r, column, parent);
                else if (c == 0 && model->hasChildren(index))
                    look(index);
            }
    };
    look(QModelIndex());
    ASSERT_TRUE(found.isValid()) << grid << ": no row with " << text;
    view->scrollTo(found);
    const QPoint at = view->visualRect(found).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

// An entry of a tree, found by its text (its branches opened on the way), clicked.
void clickTreeEntry(QWidget *root, const char *tree, const char *text)
{
    auto *view = root ? root->findChild<QTreeWidget *>(QString::fromLatin1(tree)) : nullptr;
    ASSERT_NE(view, nullptr) << ClassNameOf(root).toStdString() << ": no tree " << tree;
    QTreeWidgetItem *found = nullptr;
    std::function<void(QTreeWidgetItem *)> look = [&](QTreeWidgetItem *node) {
        for (int i = 0; i < node->childCount() && !found; ++i) {
            QTreeWidgetItem *child = node->child(i);
            if (child->text(0).compare(QString::fromUtf8(text), Qt::CaseInsensitive) == 0) {
                found = child;
                return;
            }
            // A branch can announce children through its indicator while it has none yet, to fill
            // itself when opened. It is therefore expanded and events are processed before the
            // search goes down into it. Branches opened on a wrong path stay open.
            if (child->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator || child->childCount()) {
                child->setExpanded(true);
                QApplication::processEvents();
                look(child);
            }
        }
    };
    look(view->invisibleRootItem());
    ASSERT_NE(found, nullptr) << tree << ": no entry " << text;
    view->scrollToItem(found);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(found).center());
    QApplication::processEvents();
}

Step rowWith(const char *className, const char *grid, const char *text, bool twice = false,
             const char *heading = nullptr)
{
    return [=](WindowCatalogueTest &t) {
        QWidget *window = t.OpenWindowOf(QString::fromLatin1(className));
        ASSERT_NE(window, nullptr) << className << " is not open";
        clickRow(window, grid, text, twice, heading);
    };
}

Step treeItem(const char *className, const char *tree, const char *text)
{
    return [=](WindowCatalogueTest &t) {
        QWidget *window = t.OpenWindowOf(QString::fromLatin1(className));
        ASSERT_NE(window, nullptr) << className << " is not open";
        clickTreeEntry(window, tree, text);
    };
}

// The filter button of a column heading of the window's grid, clicked.
Step filterButton(const char *className, const char *grid, int column)
{
    return [=](WindowCatalogueTest &t) {
        QWidget *window = t.OpenWindowOf(QString::fromLatin1(className));
        QAbstractItemView *view = gridIn(window, grid);
        auto *gridView = qobject_cast<tnk::grid::TGridView *>(view);
        tnk::grid::TGridHeader *header = gridView ? gridView->GridHeader() : nullptr;
        ASSERT_NE(header, nullptr) << className << ": no heading of " << grid;
        // The column is the position on the screen, and logicalIndex turns it into the model's
        // column, so the step hits the same place after columns were moved. The button's rectangle
        // is in the coordinates of the header's viewport, which takes the click.
        const QRect button = header->FilterButtonRect(header->logicalIndex(column));
        ASSERT_TRUE(button.isValid()) << className << ": no filter button; heading " << header->width() << "x"
                                      << header->height() << ", " << header->count() << " columns";
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button.center());
        QApplication::processEvents();
    };
}

// Text typed into a field of the open window, then Tab.
Step typeIn(const char *className, const char *field, const char *text)
{
    return [=](WindowCatalogueTest &t) {
        QWidget *window = t.OpenWindowOf(QString::fromLatin1(className));
        QWidget *edit = window ? window->findChild<QLineEdit *>(QString::fromLatin1(field)) : nullptr;
        // The name may belong to a line edit or a combo box. In an editable box the typing goes to
        // its inner line edit; in the other kind the box itself takes the keys and picks the
        // matching entry.
        if (auto *box = window ? window->findChild<QComboBox *>(QString::fromLatin1(field)) : nullptr;
            !edit && box)
            edit = box->isEditable() ? static_cast<QWidget *>(box->lineEdit()) : box;
        ASSERT_NE(edit, nullptr) << className << ": no field " << field;
        window->activateWindow();
        QApplication::setActiveWindow(window->window());
        edit->setFocus(Qt::TabFocusReason);
        // With the old content selected, typing replaces it. The entry for TUnsavedQSODialog types
        // DL7AA and then DL8BB into the same field; without the selection the two calls would run
        // together.
        if (auto *line = qobject_cast<QLineEdit *>(edit))
            line->selectAll();
        // The keys go to whatever holds the focus, as a field can pass the focus on to another
        // widget. It is asked again for the Tab, since the typing itself may have moved it.
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : edit,
                         QString::fromUtf8(text));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : edit, Qt::Key_Tab);
        QApplication::processEvents();
    };
}

// The mouse moved over the map to a place where an object of its layers lies (a country).
Step overAnObjectOfTheMap(const char *className)
{
    return [=](WindowCatalogueTest &t) {
        QWidget *window = t.OpenWindowOf(QString::fromLatin1(className));
        auto *globe = window ? window->findChild<TGlobeWidget *>() : nullptr;
        ASSERT_NE(globe, nullptr) << className << ": no map";
        QPoint at(-1, -1);
        // Tries the points of a coarse grid a tenth of the map apart: for a height of 600 the rows
        // are 60, 120 and so on up to 540. The first point with an object under it ends both
        // loops. The map has to be at least 10 pixels wide and high, as a smaller one would give a
        // step of 0.
        for (int y = globe->height() / 10; y < globe->height() && at.x() < 0; y += globe->height() / 10)
            for (int x = globe->width() / 10; x < globe->width() && at.x() < 0; x += globe->width() / 10)
                if (globe->Map().ObjectAt(QPointF(x, y)))
                    at = QPoint(x, y);
        ASSERT_GE(at.x(), 0) << className << ": no object on the map";
        QTest::mouseMove(globe, at);
        // The event is also sent straight to the globe, without buttons, so it learns the position
        // even where moving the cursor produces no event.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(globe->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(globe, &move);
        QApplication::processEvents();
    };
}

// The loop runs until the window of the class is open (a connection made, a channel joined).
Step waitingFor(const char *className)
{
    return [=](WindowCatalogueTest &t) {
        // Waits up to 10 seconds and processes events in slices of about 20 ms, so it goes on soon
        // after the window is there. Running out of time is no failure here: OpenFromCatalogue
        // then finds no window and reports it with the dialogs and boxes met.
        QDeadlineTimer deadline(10000);
        while (!t.OpenWindowOf(QString::fromLatin1(className)) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
}

// A packet engine set up as its settings dialog leaves it: the engine's link over TCP/IP.
Step packetEngineSetUp()
{
    return run([] {
        SettingsIni().WriteString(QStringLiteral("Packet"), QStringLiteral("Packet_Type"),
                                  QStringLiteral("PKTENG"));
        SettingsIni().WriteBool(QStringLiteral("Packet"), QStringLiteral("TCP"), true);
        // The cast gives null for no controller as well as for another kind, and a new one is
        // installed in both cases. One of the right kind is kept, so a second entry that runs this
        // step does not throw away the first one's link. The settings are written first, because
        // the new controller is given them.
        if (!qobject_cast<TPKAGWTCP *>(CurrentPacketController()))
            SetCurrentPacketController(std::make_unique<TPKAGWTCP>(SettingsIni()));
    });
}

// The log view chosen by Ctrl+W is the last one for Ctrl+L from then on: the entries that choose one
// give Ctrl+L its own back, so that the entries after them meet the view they expect.
Step theLastLogViewAsBefore()
{
    return run([] {
        SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("Last_Log_View"), QString());
    });
}

// Message boxes met from here on answered so (a question answered Yes).
Step boxesAnswered(TMsgBox::StandardButton answer)
{
    // Stays in force for the rest of the entry; OpenFromCatalogue puts back the answer it noted at
    // the start. The step has to stand before the one that brings up the question.
    return [=](WindowCatalogueTest &t) { t.AnswerBoxes(answer); };
}

// Text typed into a field, over what it held.
void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    // Deleting the selection first makes an empty text work too: with no keys to type, the old
    // content would otherwise remain.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// ---- answers

// The dialog's result once it closed by itself; Cancel while it stays open.
int resultOf(QDialog &dialog)
{
    // Events go first, so that a close set off by the button just pressed has taken effect. For a
    // dialog that stays open the caller gets Rejected and closes it with that.
    QApplication::processEvents();
    return dialog.isVisible() ? int(QDialog::Rejected) : dialog.result();
}

// A button of the dialog pressed (OK, Forward, a button that opens the window wanted).
Answer pressing(const char *key)
{
    return [key](QDialog &dialog) {
        QAbstractButton *b = buttonIn(&dialog, QString::fromUtf8(key));
        // EXPECT and not ASSERT, here and in the other answers: ASSERT returns without a value and
        // fits only functions returning void. A button not found is therefore reported and the
        // dialog is cancelled, so the opening does not hang on it.
        EXPECT_NE(b, nullptr) << ClassNameOf(&dialog).toStdString() << ": no button " << key;
        if (b)
            press(b);
        return resultOf(dialog);
    };
}

// OK on what the dialog preselects ("Default", the first entry).
Answer ok()
{
    return [](QDialog &dialog) {
        // Tried in this order as object name and as caption. A hidden button is passed over, so a
        // page that keeps its OK out of sight does not count.
        for (const char *key : {"OKBtn", "OK", "&OK", "Ok"})
            if (QAbstractButton *b = buttonIn(&dialog, QString::fromLatin1(key)); b && b->isVisible()) {
                press(b);
                return resultOf(dialog);
            }
        // The button box knows its OK by role, which also serves dialogs whose button bears none
        // of the captions above.
        if (auto *box = dialog.findChild<QDialogButtonBox *>())
            if (QPushButton *b = box->button(QDialogButtonBox::Ok)) {
                press(b);
                return resultOf(dialog);
            }
        ADD_FAILURE() << ClassNameOf(&dialog).toStdString() << ": no OK";
        return int(QDialog::Rejected);
    };
}

// A check box of the dialog set as wanted, with a click where it is not.
Answer checking(const char *box, bool on)
{
    return [=](QDialog &dialog) {
        auto *check = dialog.findChild<QAbstractButton *>(QString::fromLatin1(box));
        EXPECT_NE(check, nullptr) << ClassNameOf(&dialog).toStdString() << ": no check box " << box;
        // The state is tested first, because a click always toggles: a box already as wanted,
        // perhaps from settings an earlier entry saved, would be turned the wrong way.
        if (check && check->isChecked() != on)
            press(check);
        // The dialog is still open, so this value matters only if the answer stands alone or last,
        // and then it cancels. In front of another answer in then() it is dropped.
        return int(QDialog::Rejected);
    };
}

Answer forward()
{
    return pressing("FwdBtn");
}

// The answers one after the other; the last one's result counts.
Answer then(Answer first, Answer second)
{
    // Nested, it makes a longer chain: then(a, then(b, c)) runs a, b and c. The second runs even
    // if the first reported a failure, and it is given the same dialog, so the answer that closes
    // it belongs at the end.
    return [=](QDialog &dialog) {
        first(dialog);
        return second(dialog);
    };
}

// A field of the dialog typed into (a file name: a file of the program's folder).
Answer typing(const char *field, QString text)
{
    return [=](QDialog &dialog) {
        auto *edit = dialog.findChild<QLineEdit *>(QString::fromLatin1(field));
        EXPECT_NE(edit, nullptr) << ClassNameOf(&dialog).toStdString() << ": no field " << field;
        // A leading "~" stands for the program's folder: "~import.adi" becomes ProgramDir()
        // followed by import.adi. The folder is asked for when the answer runs, since the
        // catalogue is built once and kept, whereas the folder belongs to the test. No separator
        // is put between, so ProgramDir() has to end with one.
        if (edit)
            typeInto(edit, text.startsWith(u'~') ? ProgramDir() + text.mid(1) : text);
        return int(QDialog::Rejected);
    };
}

// An entry of a tree of the dialog clicked.
Answer pickingEntry(const char *tree, const char *text)
{
    return [=](QDialog &dialog) {
        // Its ASSERTs are possible because clickTreeEntry returns void; a failure there comes back
        // here and the dialog is cancelled.
        clickTreeEntry(&dialog, tree, text);
        return int(QDialog::Rejected);
    };
}

// A row of a list of the dialog clicked.
Answer pickingListRow(const char *list, int row)
{
    return [=](QDialog &dialog) {
        auto *view = dialog.findChild<QListWidget *>(QString::fromLatin1(list));
        EXPECT_TRUE(view && view->item(row))
            << ClassNameOf(&dialog).toStdString() << ": no row " << row << " in " << list;
        // item gives null for a row beyond the list, so a list that came up too short is reported
        // by the EXPECT above and not clicked.
        if (view && view->item(row)) {
            view->scrollToItem(view->item(row));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualItemRect(view->item(row)).center());
            QApplication::processEvents();
        }
        return int(QDialog::Rejected);
    };
}

// A field of the dialog typed into and left with Tab, as the operator leaves it.
Answer leaving(const char *field, const char *text)
{
    return [=](QDialog &dialog) {
        auto *edit = dialog.findChild<QLineEdit *>(QString::fromLatin1(field));
        EXPECT_NE(edit, nullptr) << ClassNameOf(&dialog).toStdString() << ": no field " << field;
        if (edit) {
            // Unlike typing, this answer makes the field lose the focus, so the check the dialog
            // does on leaving a field takes place. That check may open a further dialog while the
            // Tab is still being handled; the entry for TCOORDErrForm is reached in this way,
            // through the nested watch of OpenFromCatalogue.
            QApplication::setActiveWindow(&dialog);
            edit->setFocus(Qt::TabFocusReason);
            typeInto(edit, QString::fromUtf8(text));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : edit, Qt::Key_Tab);
            QApplication::processEvents();
        }
        return resultOf(dialog);
    };
}

// The print dialog answered with Print, into a PDF file of the program's folder.
Answer printingToFile()
{
    return [](QDialog &dialog) {
        auto *print = qobject_cast<QPrintDialog *>(&dialog);
        EXPECT_NE(print, nullptr) << ClassNameOf(&dialog).toStdString();
        if (!print)
            return int(QDialog::Rejected);
        // Sets up the very printer object the dialog was opened on, so what the program prints
        // after the dialog goes into the file. No button is pressed; the returned Accepted is what
        // stands for Print.
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(ProgramDir() + QStringLiteral("printed.pdf"));
        return int(QDialog::Accepted);
    };
}

// A file chosen in the file dialog: its name typed, then Return.
Answer choosingFile(QString name)
{
    return [=](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        EXPECT_NE(files, nullptr) << ClassNameOf(&dialog).toStdString();
        if (!files)
            return int(QDialog::Rejected);
        const QString path = ProgramDir() + name;
        files->selectFile(path);
        // fileNameEdit is the name field of Qt's own file dialog. The path is typed over what
        // selectFile put there, so the field holds it in full whether or not the file exists, and
        // Return then accepts it as for an operator.
        if (auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
            typeInto(edit, path);
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            // accept is protected in QFileDialog but public in QDialog, so the call goes through
            // the base; being virtual it still runs the file dialog's version.
            static_cast<QDialog *>(files)->accept();
        }
        return resultOf(dialog);
    };
}

TCatalogueEntry entry(const char *className, const char *how, Step open,
                      std::map<QString, Answer> answers = {}, Step before = {},
                      std::map<QString, QString> menuChoices = {})
{
    // The values follow the order of the fields in TCatalogueEntry. The empty braces in the middle
    // are the after step, which entry() has no parameter for; the few entries that need one set it
    // through e.back().
    return {QString::fromLatin1(className),
            QString::fromUtf8(how),
            std::move(open),
            std::move(before),
            {},
            std::move(answers),
            std::move(menuChoices)};
}

} // namespace

// Built on the first call and not changed afterwards. EntryOf hands out pointers into the list, so
// it must stay as it is. An entry should not count on windows or dialogs left by the one before
// it, as OpenFromCatalogue closes those; what it writes to settings or database does remain unless
// its after step puts it back.
const std::vector<TCatalogueEntry> &WindowCatalogueTest::Catalogue()
{
    static const std::vector<TCatalogueEntry> entries = [] {
        std::vector<TCatalogueEntry> e;
        // ---- the main menu
        e.push_back(entry("TAboutDlg", "Hilfe → Info...", menu("InfoMnu")));
        e.push_back(entry("TBandModeForm", "Bearbeiten → Band addieren / ändern", menu("BandMnu")));
        e.push_back(entry("TbandplanForm", "Bearbeiten → Bandplan ändern", menu("BandplanMnu")));
        e.push_back(entry("TCtryTabForm", "Bearbeiten → Länderdatenbank", menu("Lnderdatenbank1")));
        e.push_back(entry("TStatEingabe", "Bearbeiten → Statistiken definieren", menu("StatsitikDefMnu")));
        e.push_back(entry("TSortRuleEditForm", "Bearbeiten → Edit Sort Rules", menu("EditSortRules1")));
        e.push_back(entry("TQSLTextForm", "Bearbeiten → Edit QSL Pse/Tnx", menu("EditQSLPseTnx1")));
        e.push_back(entry("TQSOEdit", "Ansicht → QSO eingeben", menu("QSOaddieren1")));
        e.push_back(entry("TRoundQSO", "Ansicht → QSO Round", menu("QSORound1")));
        e.push_back(entry("TGridLogWindow", "Ansicht → Logbuch Ansicht (letzte)", menu("GridWindowMnu")));
        e.push_back(entry("TGroupView", "Ansicht → QSO-Gruppe", menu("QSOGroupMnu")));
        e.push_back(entry("TCDCallBookform", "Ansicht → CD-Callbook", menu("CDCallbookMnu")));
        e.push_back(entry("TSchedWindow", "Ansicht → Termine / Schedules", menu("TermineSchedules1")));
        e.push_back(
            entry("TPPChartForm", "Ansicht → Propagation Prediction", menu("AusbreitungsVorhersage1")));
        e.push_back(entry("TDXDEForm", "Ansicht → DX-Cluster-Meldungen", menu("DXDEMnu")));
        e.push_back(
            entry("TTelnetServerWnd", "Ansicht → Telnet Control Window", menu("elnetControlWindow1")));
        e.push_back(entry("TRotorDisplay", "Ansicht → Rotor-Interface", menu("RotorInterfaceviewmnu")));
        e.push_back(entry("TTXForm", "Ansicht → Transceiver-Interface", menu("TransceiverInterface1")));
        e.push_back(entry("TMapForm", "Ansicht → Landkarte", menu("Landkarte1")));
        e.push_back(entry("TQuickIForm", "Ansicht → Statistik-Quick-Infos", menu("QuickInformationen1")));
        e.push_back(
            entry("TPrtZeroDlg", "Optionen → Durchstrichene 0 drucken...", menu("Durchstrichene0drucken1")));
        e.push_back(entry("TRACBOptiondialog", "Optionen → Callbuch-CD Angaben", menu("CallbuchCD1")));
        e.push_back(entry("TQSLMOptiondialog", "Optionen → QSL-Manager Angaben", menu("QSLManager1")));
        e.push_back(entry("TRotorINIT", "Optionen → Rotor-Interface", menu("RotorInterfacemnu")));
        e.push_back(entry("TTXINIT", "Optionen → Transceiver-Interface", menu("TransceiverInterface2")));
        e.push_back(
            entry("TCWINIT", "Optionen → CW-Interface → CW-Interface (CWGet)", menu("CWInterfaceCWGet1")));
        e.push_back(entry("TPSKSelectDialog", "Optionen → PSK-Interface → HamScope", menu("HamScopeItem")));
        e.push_back(entry("TWINPRInit", "Optionen → Mit Packet-Programm verbinden",
                          menu("MitPacketProgrammverbinden1")));
        e.push_back(
            entry("TWindowselection", "Optionen → Oberfläche speichern...", menu("Oberflchespeichern1")));
        e.push_back(
            entry("TStatisticInactiveDialog", "Optionen → Active Statistics", menu("ActiveStatistics1")));
        e.push_back(entry("TWIZQSLPrt1Form", "Assistenten → QSL-Karten Drucken", menu("QSLKartenDrucken1")));
        e.push_back(entry("TWIZPIVOT1Form", "Assistenten → Kreuztabellen erstellen",
                          menu("Kreuztabellenerstellen1")));
        e.push_back(entry("TQSLEINGANG_New", "Werkzeuge → QSL-Eingang", menu("QSLEingang1")));
        e.push_back(entry("TLOTWConvForm", "Werkzeuge → LOTW Synchronization", menu("LOTWSynch")));
        e.push_back(entry("TInfoTableCreate", "Werkzeuge → Informations-Tabellen → Erstellen / Löschen",
                          menu("Erstellen1")));
        e.push_back(entry("TInfoEditDlg", "Werkzeuge → Informations-Tabellen → Export / Import / Edit",
                          menu("Bearbeiten1")));
        e.push_back(entry("TInfoFldsDlg", "Werkzeuge → Informations-Tabellen → Info-Tabellen zuweisen",
                          menu("InfoTabellenzuweisen1")));
        e.push_back(entry("TUpdtfromInfodlg", "Werkzeuge → Update QSO's for Call Sign based Statistics",
                          menu("UpdateQSOsforCallSignbasedStatistics1")));
        e.push_back(entry("TqsoGrpDLG", "Werkzeuge → QSO-Gruppe definieren", menu("QSOGruppedefinieren1")));
        e.push_back(
            entry("TDTSimulationForm", "Werkzeuge → Date & Time Simulation", menu("Datetimesimulation")));
        e.push_back(
            entry("TDataModelDialog", "Werkzeuge → For Experts only → Data Model", menu("DataModel1")));
        e.push_back(entry("TStatConflicts", "Werkzeuge → Resolve Statistic Field Conflicts",
                          menu("ResolveStatisticFieldConflicts1")));
        e.push_back(
            entry("TStatisticColorDLG", "New Functions → Statistic Colors", menu("estStatisticColor1")));
        e.push_back(entry("TCallBookViewForm", "New Functions → Callbook View", menu("N52CallbookView1")));
        e.push_back(entry("TStatImportDialog", "Datei → Statistik Import / Export → Import Statistik",
                          menu("ImportStatMnu")));
        e.push_back(entry("TStatExportdlg", "Datei → Statistik Import / Export → Export Statistik",
                          menu("ExportStatistik1")));
        e.push_back(entry("TMergeDBForm", "Datei → QSO's Importieren → TARNWICK-DB", menu("MnuImpTNKDB")));
        e.push_back(entry("TWizardCreateDB1", "Datei → Neue Logbuch-DB erstellen", menu("NewDBMnu")));
        e.push_back(entry("TWizardConvOpenFile", "Datei → QSO's Importieren → ADIF Datei", menu("mnuADIF")));
        e.push_back(entry("TStatRepEingabe", "New Functions → Create / Modify Award Definitions",
                          menu("CreateModifyAward1")));
        // Takes the same menu item as the entry above and differs only in the class: the editor is
        // a form inside the window that opens, so it is handed over as embedded, with that window
        // as its host.
        e.push_back(entry("TStatRepDefChildForm",
                          "New Functions → Create / Modify Award Definitions: its editor",
                          menu("CreateModifyAward1")));

        // ---- behind a window's button or menu
        e.push_back(entry("TInfoShowWin",
                          "QSO eingeben, its WAE field double-clicked (an information table assigned)",
                          steps({menu("QSOaddieren1"), doubleClickIn("TQSOEdit", "PWAEEdit")})));
        e.push_back(entry("TEditQSOOptionDlg", "QSO eingeben, its Optionen",
                          steps({menu("QSOaddieren1"), item("TQSOEdit", "OptionMnu")})));
        e.push_back(entry("TGridlayoutDlg", "QSO eingeben, Layout anpassen of its earlier QSOs",
                          steps({menu("QSOaddieren1"), item("TQSOEdit", "MenuItem1")})));
        e.push_back(entry("TMyCondselectForm", "QSO eingeben, page Eig. QTH",
                          steps({menu("QSOaddieren1"), page("TQSOEdit", "&Eig. QTH", "NoteBook")})));
        // The wanted panel is a part of the QSO window, so the steps only have to open that
        // window; the search by class goes into its children.
        e.push_back(entry("TVarStatInfoPanel",
                          "Logbuch Ansicht, Ed on a QSO: the QSO window's statistics panel",
                          steps({menu("GridWindowMnu"), click("TGridLogWindow", "EditBtn")})));
        e.push_back(entry("TQueryDialog", "Logbuch Ansicht, Def",
                          steps({menu("GridWindowMnu"), click("TGridLogWindow", "ChangeDefBtn")})));
        e.push_back(entry("TOpenReportDLG", "Ansicht → Logbuch Ansicht Auswahl", menu("ShoeLogviewDlg")));
        e.push_back(entry("TExportChoiceForm", "Logbuch Ansicht, Exp",
                          steps({menu("GridWindowMnu"), click("TGridLogWindow", "ExportBtn")})));
        e.push_back(entry(
            "TCallBookEditForm", "Callbook View, a call double-clicked",
            steps({menu("N52CallbookView1"), rowWith("TCallBookViewForm", "CallBookGrid", "DL1ABC", true)})));
        e.push_back(entry("TStylesHandlerForm", "Callbook View, Style",
                          steps({menu("N52CallbookView1"), item("TCallBookViewForm", "Style")})));
        e.push_back(entry("TDXCMSGSelection", "DX-Cluster-Meldungen, Band-Auswahl",
                          steps({menu("DXDEMnu"), item("TDXDEForm", "BandAct")})));
        e.push_back(entry("TStatColorDlg", "DX-Cluster-Meldungen, Farben",
                          steps({menu("DXDEMnu"), item("TDXDEForm", "FarbAct")})));
        e.push_back(entry("TStatisticselectionDlg", "DX-Cluster-Meldungen, Select Statistics",
                          steps({menu("DXDEMnu"), item("TDXDEForm", "SelectStatistics1")})));
        // Another part of a window: the step opens the map, and the globe is found inside it and
        // handed over with the map's form as host.
        e.push_back(entry("TGlobeWidget", "DX-Cluster-Meldungen, Show on Map: the map's globe",
                          steps({menu("DXDEMnu"), item("TDXDEForm", "ShowOnMapAct")})));
        e.push_back(entry("TSelectCallDlg", "QSO Round, New",
                          steps({menu("QSORound1"), click("TRoundQSO", "AddCallBtn")})));
        e.push_back(entry("TTelnetEditForm", "Telnet Control Window, Add",
                          steps({menu("elnetControlWindow1"), click("TTelnetServerWnd", "AddBtn")})));
        e.push_back(entry("TWrldMapObjects", "Landkarte, Objects",
                          steps({menu("Landkarte1"), click("TMapForm", "bObjects")})));
        e.push_back(entry("TwrldMapConfigForm", "Landkarte, Configuration",
                          steps({menu("Landkarte1"), click("TMapForm", "bConfiguration")})));
        e.push_back(entry("TPropParameterForm", "Propagation Prediction, Parameters...",
                          steps({menu("AusbreitungsVorhersage1"), click("TPPChartForm", "ParamBtn")})));
        e.push_back(entry("TaddlangForm", "Länderdatenbank, Sprache addieren / ändern",
                          steps({menu("Lnderdatenbank1"), item("TCtryTabForm", "Spracheaddierenndern1")})));
        // The menu item opens TStatisticColorDLG, and its answer presses FontButton. The wanted
        // dialog therefore comes up while that answer is still running and is seen by the nested
        // timer or hook. After the visit it closes, and the outer dialog, still open, is cancelled
        // by resultOf.
        e.push_back(entry("TFontColorDialog", "Statistic Colors, Font", menu("estStatisticColor1"),
                          {{"TStatisticColorDLG", pressing("FontButton")}}));

        // ---- the statistics, each behind the choice of a statistic and report ("My DXCC", the first)
        const std::map<QString, Answer> pickReport{{QStringLiteral("TStatRepEingabe"), ok()}};
        e.push_back(entry("TStatwinForm", "Ansicht → Statistik, \"My DXCC\" picked", menu("SatisticMnu"),
                          pickReport));
        e.push_back(entry("TGroupHeaderBar", "Ansicht → Statistik: its heading bars", menu("SatisticMnu"),
                          pickReport));
        e.push_back(entry("TStatWinOptDlg", "Statistik, Ansicht...",
                          steps({menu("SatisticMnu"), item("TStatwinForm", "AnsichtMnu")}), pickReport));
        e.push_back(entry("TStatCalls",
                          "Statistik, a cell clicked, Alle QSO's für ausgewählte Zelle anzeigen",
                          steps({menu("SatisticMnu"), cell("TStatwinForm", "StatTable", 0, 0),
                                 item("TStatwinForm", "AllQSOMnu")}),
                          pickReport));
        e.push_back(entry("TQuickViewForm", "Ansicht → Statistik-Quick-View, \"My DXCC\" picked",
                          menu("StatistikQuickView1"), pickReport));
        e.push_back(entry("TStatisticWinForm", "New Functions → Statistic, \"My DXCC\" picked",
                          menu("estStatistic1"), pickReport));
        // The row is found by the text DL, and "#2" moves the double click to the third column of
        // that row. The statistic holds such a row because PrepareLog enters DL1ABC with the
        // entity DL.
        e.push_back(
            entry("TStatCellQSOForm", "New Functions → Statistic, the cell of DL double-clicked",
                  steps({menu("estStatistic1"), rowWith("TStatisticWinForm", "StatGrid", "DL", true, "#2")}),
                  pickReport));
        e.push_back(entry("TAwardAdminForm", "New Functions → Award Administration, \"My DXCC\" picked",
                          menu("TestAwardMnu"), pickReport));
        e.push_back(entry("TPrintPresetDialog", "Award Administration, Print Styles",
                          steps({menu("TestAwardMnu"), item("TAwardAdminForm", "actPrintStyles")}),
                          pickReport));
        e.push_back(entry("TPageSetupDialog", "Award Administration, Page Setup",
                          steps({menu("TestAwardMnu"), item("TAwardAdminForm", "actPageSetup")}),
                          pickReport));
        e.push_back(entry("TStyleSheetEditor", "Callbook View, Style, Edit Style Sheet",
                          steps({menu("N52CallbookView1"), item("TCallBookViewForm", "Style")}),
                          {{QStringLiteral("TStylesHandlerForm"), pressing("EditButton")}}));

        // ---- the QSO window and what it opens
        e.push_back(entry("TMyCondForm", "QSO eingeben, page Eig. QTH, Details / neu",
                          steps({menu("QSOaddieren1"), page("TQSOEdit", "&Eig. QTH", "NoteBook"),
                                 click("TMyCondselectForm", "MyCondsNewBtn")})));
        e.push_back(entry(
            "TQSLMgrsCallViewForm", "Callbook View, Edit Callbook Entry, Show Calls",
            steps({menu("N52CallbookView1"), rowWith("TCallBookViewForm", "CallBookGrid", "DL1ABC", true),
                   click("TCallBookEditForm", "ShowCallBtn")})));

        // ---- QSL cards
        e.push_back(
            entry("TQSLManagerform", "Ansicht → QSL Manager, the Internet source chosen in its settings",
                  menu("QSLManagerMnu"),
                  {{QStringLiteral("TQSLMOptiondialog"),
                    then(checking("NoneCheck", false), then(checking("InternetCheck", true), ok()))}}));
        // A selection left from before is chosen anew.
        const std::map<QString, Answer> allQSOs{{QStringLiteral("TWIZQSLPrtForm"), forward()},
                                                {QStringLiteral("TWIZQSLPrt1Form"), forward()}};
        // allQSOs answers both dialogs that may come first: the question about an earlier
        // selection, if there is one, and the first page. An answer for a dialog that does not
        // appear is simply not used.
        e.push_back(entry("TWIZQSLPrt2Form", "Assistenten → QSL-Karten Drucken, Weiter with every QSO",
                          menu("QSLKartenDrucken1"), allQSOs));
        e.push_back(entry("TWIZQSLPrt3Form", "Assistenten → QSL-Karten Drucken, Weiter twice",
                          steps({menu("QSLKartenDrucken1"), click("TWIZQSLPrt2Form", "FwdBtn")}), allQSOs));
        // The before step takes the wizard to its third page, whose KeepBtn leaves the QSOs
        // chosen. During that run TWIZQSLPrtForm is answered with Weiter if it appears. The open
        // step then starts the wizard again; now preparing is over, the dialog comes before its
        // own scripted answer and is visited.
        e.push_back(entry("TWIZQSLPrtForm",
                          "Assistenten → QSL-Karten Drucken again while QSOs are still chosen",
                          menu("QSLKartenDrucken1"),
                          {{QStringLiteral("TWIZQSLPrtForm"), forward()},
                           {QStringLiteral("TWIZQSLPrt1Form"), forward()},
                           {QStringLiteral("TWIZQSLPrt3Form"), pressing("KeepBtn")}},
                          steps({menu("QSLKartenDrucken1"), click("TWIZQSLPrt2Form", "FwdBtn")})));

        // ---- reports
        e.push_back(entry("TTNKReportForm", "Ansicht → Berichte", menu("SQLWindowMnu")));
        e.push_back(entry("TReportPreviewView", "Ansicht → Berichte: its preview", menu("SQLWindowMnu")));
        e.push_back(
            entry("PageWidget", "Berichte, Logbuch.RPT, View Report: a page of the preview",
                  steps({menu("SQLWindowMnu"), treeItem("TTNKReportForm", "ReportTree", "Logbuch.RPT"),
                         click("TTNKReportForm", "ViewBtn")})));
        e.push_back(entry("TsrwReportWindow", "Berichte, Create Report",
                          steps({menu("SQLWindowMnu"), click("TTNKReportForm", "CreateBtn")})));
        e.push_back(entry("TReportDesigner", "Berichte, Create Report: its designer",
                          steps({menu("SQLWindowMnu"), click("TTNKReportForm", "CreateBtn")})));

        // ---- imports
        e.push_back(entry("TWizardConvOpenFld",
                          "Datei → QSO's Importieren → ADIF Datei, a file named, Weiter", menu("mnuADIF"),
                          {{QStringLiteral("TWizardConvOpenFile"),
                            then(typing("FileEdit", QStringLiteral("~import.adi")), forward())}}));
        // The chain runs over three dialogs: the first gets the file name and Weiter, the second
        // its CreateBtn, and that button brings up the wanted one. The entries after it go on from
        // the second page with Weiter and so get further into the import.
        e.push_back(entry("TAssgnFields", "ADIF import, Zuordnungsinformationen: Erstellen", menu("mnuADIF"),
                          {{QStringLiteral("TWizardConvOpenFile"),
                            then(typing("FileEdit", QStringLiteral("~import.adi")), forward())},
                           {QStringLiteral("TWizardConvOpenFld"), pressing("CreateBtn")}}));
        e.push_back(entry("TWizardv3Finish", "ADIF import, Weiter twice", menu("mnuADIF"),
                          {{QStringLiteral("TWizardConvOpenFile"),
                            then(typing("FileEdit", QStringLiteral("~import.adi")), forward())},
                           {QStringLiteral("TWizardConvOpenFld"), forward()}}));
        e.push_back(entry("TTNKConvForm", "ADIF import, Weiter twice, Fertigstellen", menu("mnuADIF"),
                          {{QStringLiteral("TWizardConvOpenFile"),
                            then(typing("FileEdit", QStringLiteral("~import.adi")), forward())},
                           {QStringLiteral("TWizardConvOpenFld"), forward()},
                           {QStringLiteral("TWizardv3Finish"), forward()}}));
        // One map for the three entries of this import. Each entry goes as far as the page it
        // wants, which is visited and then cancelled. TWizardV3ConvOpenOption needs all four
        // answers and has none of its own; for TWizardConvOpenSpez just the first is used.
        const std::map<QString, Answer> version3{
            {QStringLiteral("TWizardConvOpenFile"),
             then(typing("FileEdit", QStringLiteral("~V3LOG.TXT")), forward())},
            {QStringLiteral("TWizardConvOpenSpez"),
             then(typing("FileEdit", QStringLiteral("~TARNSPEZ.DXD")), forward())},
            {QStringLiteral("TWizardV3ConvOpenNote"), forward()},
            {QStringLiteral("TWizardConvOpenFld"), forward()}};
        e.push_back(entry("TWizardConvOpenSpez",
                          "Datei → QSO's Importieren → TARNWICK Version 3 Log, its log named, Weiter",
                          menu("TARNWICKVersion3Log1"), version3));
        e.push_back(entry("TWizardV3ConvOpenNote", "Version 3 import, Weiter twice",
                          menu("TARNWICKVersion3Log1"), version3));
        e.push_back(entry("TWizardV3ConvOpenOption", "Version 3 import, Weiter four times",
                          menu("TARNWICKVersion3Log1"), version3));

        // ---- cross tables
        e.push_back(entry("TPivotWindow", "Ansicht → Kreuztabelle, the delivered definition chosen",
                          menu("Kreuztabelle1"),
                          {{QStringLiteral("QFileDialog"),
                            choosingFile(QStringLiteral("Reports/Pivot Tables/DXCC pro Band.PVT"))}}));
        e.push_back(entry("TTestWindowForm",
                          "Werkzeuge → Test Window (an item the menu keeps hidden), \"Default\"",
                          menu("TestWindow1"), {{QStringLiteral("TWindowselection"), ok()}}));

        // ---- the help
        e.push_back(entry("THelpWindow", "Hilfe → Inhalt", menu("mnuHelpContents")));
        e.push_back(entry("THelpSearchDialog", "Hilfe → Suchen...", menu("Suchen1")));

        // ---- the log database
        e.push_back(entry("TSaveDLG", "Datei → Sichern...", menu("Sichern1")));
        e.push_back(entry("TRestoreDLG", "Datei → Wiederherstellen...", menu("Wiederherstellen1")));
        e.push_back(entry("TWIZComprForm1", "Datei → Datenbank komprimieren", menu("HMnuDBComp")));
        e.push_back(entry("TWizardCreateDB2", "Datei → Neue Logbuch-DB erstellen, a name typed, Weiter",
                          menu("NewDBMnu"),
                          {{QStringLiteral("TWizardCreateDB1"),
                            then(typing("FilenameEdit", QStringLiteral("~SECOND.MDB")), forward())}}));
        e.push_back(entry(
            "TSchedMsgDlg", "Optionen → Neue Oberfläche Laden..., \"Default\", on a day with a schedule",
            menu("NeueOberflcheLaden1"), {{QStringLiteral("TWindowselection"), ok()}}, run([] {
                // Clearing the table first leaves a single schedule, also when the entry runs a
                // second time. It begins today at 23:59 and ends tomorrow at 00:30, so at whatever
                // hour the test runs before that, the schedule belongs to the current day and is
                // not over.
                MainConnection().Execute("DELETE FROM SCHEDULE");
                MainConnection().Execute("INSERT INTO SCHEDULE (S_Call, S_Date, S_EndDate, S_Description) "
                                         "VALUES ('DL1ABC', :from, :to, 'Sked')",
                                         {{"from", QDateTime(QDate::currentDate(), QTime(23, 59))},
                                          {"to", QDateTime(QDate::currentDate().addDays(1), QTime(0, 30))}});
            })));

        // ---- the log views and the QSOs chosen in them
        e.push_back(entry(
            "TNameListDlg", "Logbuch Ansicht, the band of a QSO clicked, Ausgewählte QSO's ändern",
            steps({menu("GridWindowMnu"), rowWith("TGridLogWindow", "GridView", "DL1ABC", false, "Band"),
                   item("TGridLogWindow", "ChangeSelectedMnu")})));
        // The same menu item as in the entry before it; the column clicked decides which dialog
        // asks for the new value. The band leads to TNameListDlg, the date to TCalendarDlg, and
        // the own QTH in the next entry to TTableSelDlg.
        e.push_back(entry(
            "TCalendarDlg", "Logbuch Ansicht, the date of a QSO clicked, Ausgewählte QSO's ändern",
            steps({menu("GridWindowMnu"), rowWith("TGridLogWindow", "GridView", "DL1ABC", false, "Datum"),
                   item("TGridLogWindow", "ChangeSelectedMnu")})));
        // The log view comes from the query file PrepareLog saved. Its columns are number, call
        // and own QTH, so "#2" is the own QTH in the row of DL1ABC.
        e.push_back(entry(
            "TTableSelDlg",
            "Logbuch Ansicht Auswahl: OwnQTH.SPQ, its own QTH clicked, Ausgewählte QSO's ändern",
            steps({menu("ShoeLogviewDlg"), rowWith("TGridLogWindow", "GridView", "DL1ABC", false, "#2"),
                   item("TGridLogWindow", "ChangeSelectedMnu")}),
            {{QStringLiteral("TOpenReportDLG"), then(pickingEntry("ReportList", "OwnQTH.SPQ"), ok())}}));
        // back() is the entry just added, so this line has to follow its push_back directly.
        e.back().after = theLastLogViewAsBefore();
        e.push_back(entry(
            "TQueryParamsDlg", "Logbuch Ansicht Auswahl: ByCall.SPQ, which asks for a call",
            menu("ShoeLogviewDlg"),
            {{QStringLiteral("TOpenReportDLG"), then(pickingEntry("ReportList", "ByCall.SPQ"), ok())}}));
        e.back().after = theLastLogViewAsBefore();
        e.push_back(entry("TSelGroupFieldsDialog", "Logbuch Ansicht, 1st",
                          steps({menu("GridWindowMnu"), click("TGridLogWindow", "FindfirstBtn")})));
        // The filter button opens a pop-up menu, not a dialog. The tick finds it by the name
        // FilterMenu, closes it and triggers the item named here, which opens the wanted dialog.
        // The two empty braces are the answers and the before step.
        e.push_back(entry("TGridCustomFilterDlg", "Logbuch Ansicht, a heading's filter button, (Custom...)",
                          steps({menu("GridWindowMnu"), filterButton("TGridLogWindow", "GridView", 1)}), {},
                          {}, {{QStringLiteral("FilterMenu"), QStringLiteral("(Custom...)")}}));
        e.push_back(entry("TRefreshForm", "Logbuch Ansicht, a QSO clicked, Ausgewählte QSO's nachführen",
                          steps({menu("GridWindowMnu"), rowWith("TGridLogWindow", "GridView", "DL1ABC"),
                                 item("TGridLogWindow", "RefreshSelectedMnu")})));
        // Shared by the two entries below: DXCC is ticked, then the refresh is started. Over all
        // QSOs this shows the progress window, met only while the work goes on; for the QSO with
        // XX1AB it leads to the choice between two entities.
        const Answer refreshDXCC = then(checking("DXCCB", true), pressing("RefreshBtn"));
        e.push_back(entry("TGaugeForm", "Logbuch Ansicht, Alle QSO's nachführen with DXCC: its progress",
                          steps({menu("GridWindowMnu"), item("TGridLogWindow", "RefreshAllMnu")}),
                          {{QStringLiteral("TRefreshForm"), refreshDXCC}}));
        e.push_back(entry("TDXCCListDlg", "Logbuch Ansicht, the QSO with XX1AB nachgeführt with DXCC",
                          steps({menu("GridWindowMnu"), rowWith("TGridLogWindow", "GridView", "XX1AB"),
                                 item("TGridLogWindow", "RefreshSelectedMnu")}),
                          {{QStringLiteral("TRefreshForm"), refreshDXCC}}));
        e.push_back(entry(
            "TDeleteProgressForm",
            "Logbuch Ansicht, a QSO entered just before chosen, Ausgewählte QSO's löschen, Ja",
            steps({menu("GridWindowMnu"), rowWith("TGridLogWindow", "GridView", "DL9DEL"),
                   boxesAnswered(TMsgBox::Yes), item("TGridLogWindow", "DeleteSelectedMnu")}),
            {}, run([] {
                // Number 9 lies outside the 1 to 4 of PrepareLog. The delete in front lets the
                // insert succeed if an earlier run left the QSO behind. The QSO borrows call and
                // QTH number 1, so that no further rows are needed and deleting it leaves the QSOs
                // of the other entries untouched.
                MainConnection().Execute("DELETE FROM LOGBOOK WHERE L_QSONR = 9");
                MainConnection().Execute(
                    "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
                    "L_MyQTHID, L_Incomplete, L_QSL_SEND, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED, "
                    "L_DATE, L_TIME) VALUES (9, 'DL9DEL', 1, 1, 0, 5, 3, 1, 0, 0, 0, 0, 0, #05/02/2024#, "
                    "#10:00:00#)");
            })));
        e.push_back(entry("TListSelDlgForm", "QSL-Karten Drucken, QSL-Send setzen for all",
                          steps({menu("QSLKartenDrucken1"), click("TWIZQSLPrt2Form", "SentAllBtn")}),
                          allQSOs));
        e.push_back(
            entry("TLabelselectDlg", "Berichte, QSL-Etiketten.RPT, View Report",
                  steps({menu("SQLWindowMnu"), treeItem("TTNKReportForm", "ReportTree", "QSL-Etiketten.RPT"),
                         click("TTNKReportForm", "ViewBtn")})));

        // ---- the QSO window
        e.push_back(entry("TUnsavedQSODialog", "QSO eingeben, a call typed, then another",
                          steps({menu("QSOaddieren1"), typeIn("TQSOEdit", "LCallEdit", "DL7AA"),
                                 typeIn("TQSOEdit", "LCallEdit", "DL8BB")})));

        // ---- the country table
        e.push_back(entry("TDXCCSelDlg", "Länderdatenbank, Suchen",
                          steps({menu("Lnderdatenbank1"), click("TCtryTabForm", "DxccSearchBtn")})));
        e.push_back(entry("TStrChDLG", "Länderdatenbank, a designation clicked, Ändern",
                          steps({menu("Lnderdatenbank1"), cell("TCtryTabForm", "strgrid", 0, 0),
                                 click("TCtryTabForm", "SaveStrBtn")})));

        // ---- the map
        e.push_back(
            entry("TEditGeoObjDlg", "Landkarte, Objects, an object clicked, Edit",
                  steps({menu("Landkarte1"), click("TMapForm", "bObjects"),
                         cell("TWrldMapObjects", "lbObjects", 0, 0), click("TWrldMapObjects", "bEdit")})));
        // The answer clicks the first layer and then Button1. The wanted dialog opens from within
        // that answer, so the configuration stays open behind it until the visit is over.
        e.push_back(entry("TfPolygonSetup", "Landkarte, Configuration, a layer clicked, Properties....",
                          steps({menu("Landkarte1"), click("TMapForm", "bConfiguration")}),
                          {{QStringLiteral("TwrldMapConfigForm"),
                            then(pickingListRow("lbLayers", 0), pressing("Button1"))}}));

        // ---- cross tables
        std::map<QString, Answer> pivotPages;
        // The pages of one field take the first field offered.
        for (const char *page : {"TWIZPIVOT1Form", "TWIZPIVOT4Form"})
            pivotPages[QString::fromLatin1(page)] = forward();
        // These two pages get a field moved over with AddBtn before Weiter; the two above go on
        // with what they offer. The finished map serves all four entries below: TWIZPIVOT5Form
        // uses every answer and has none itself, while TWIZPIVOT2Form uses only that of the first
        // page, as the wanted class is tested before the answers.
        for (const char *page : {"TWIZPIVOT2Form", "TWIZPIVOT3Form"})
            pivotPages[QString::fromLatin1(page)] =
                then(pickingListRow("SrcList", 0), then(pressing("AddBtn"), forward()));
        e.push_back(entry("TWIZPIVOT2Form", "Kreuztabellen erstellen, Weiter",
                          menu("Kreuztabellenerstellen1"), pivotPages));
        e.push_back(entry("TWIZPIVOT3Form",
                          "Kreuztabellen erstellen, Weiter twice, a field taken on the second page",
                          menu("Kreuztabellenerstellen1"), pivotPages));
        e.push_back(
            entry("TWIZPIVOT4Form",
                  "Kreuztabellen erstellen, Weiter three times, a field taken on the pages of one field",
                  menu("Kreuztabellenerstellen1"), pivotPages));
        e.push_back(
            entry("TWIZPIVOT5Form",
                  "Kreuztabellen erstellen, Weiter four times, a field taken on the pages of one field",
                  menu("Kreuztabellenerstellen1"), pivotPages));

        // ---- more of the QSO window
        e.push_back(entry(
            "TMemoDlg", "QSO eingeben, a call typed, page Früh. QSO's, Bemerkung (Notize) anzeigen",
            steps({menu("QSOaddieren1"), typeIn("TQSOEdit", "LCallEdit", "DL1ABC"),
                   page("TQSOEdit", "&Früh. QSO's", "NoteBook"), click("TQSOEdit", "PrevQSOShowNoteBtn")})));
        // PrepareLog gives the station the longitude 7.125, so -70.00 is far off its locator. The
        // error dialog comes up on leaving the field, which is why the answer is leaving and not
        // typing.
        e.push_back(
            entry("TCOORDErrForm",
                  "QSO eingeben, Eig. QTH, Details / neu, a longitude typed the locator does not have",
                  steps({menu("QSOaddieren1"), page("TQSOEdit", "&Eig. QTH", "NoteBook"),
                         click("TMyCondselectForm", "MyCondsNewBtn")}),
                  {{QStringLiteral("TMyCondForm"), leaving("MY_LONGITUDE", "-70.00")}}));
        // The packet engine has to be set up before the QSO window opens and its DXAnBtn is
        // pressed, since buttonIn passes over a disabled button.
        e.push_back(entry("TDXAnnouncedlg",
                          "QSO eingeben with a packet engine set up, a call typed, Make a DX-Announcement",
                          steps({packetEngineSetUp(), menu("QSOaddieren1"),
                                 typeIn("TQSOEdit", "LCallEdit", "DL7AA"), click("TQSOEdit", "DXAnBtn")})));

        // ---- the import window
        e.push_back(entry("TMyCondSelectionDLGForm",
                          "ADIF import, Weiter twice, Fertigstellen: the working conditions asked",
                          menu("mnuADIF"),
                          {{QStringLiteral("TWizardConvOpenFile"),
                            then(typing("FileEdit", QStringLiteral("~import.adi")), forward())},
                           {QStringLiteral("TWizardConvOpenFld"), forward()},
                           {QStringLiteral("TWizardv3Finish"), forward()}}));

        // ---- the station's devices
        e.push_back(
            entry("TComPortDialog", "Optionen → Rotor-Interface, a rotor on a serial port, Schnittstelle",
                  menu("RotorInterfacemnu"),
                  {{QStringLiteral("TRotorINIT"), then(pickingListRow("ProgBox", 1), pressing("ComBtn"))}}));
        e.push_back(entry("TTXRELAYD", "Werkzeuge → RELAYD (an item the menu keeps hidden)", menu("RELAYD")));
        e.push_back(
            entry("TTraceForm", "RELAYD, Trace", steps({menu("RELAYD"), click("TTXRELAYD", "TraceCheck")})));

        // ---- the map's pop-up
        e.push_back(entry(
            "TExportGeoObjDlg", "Landkarte, the pop-up over a country, Export",
            steps({menu("Landkarte1"), overAnObjectOfTheMap("TMapForm"), item("TMapForm", "ExportAct")})));
        e.push_back(entry("TMapSizeDlg", "Landkarte, Karte Drucken, Print",
                          steps({menu("Landkarte1"), item("TMapForm", "KarteDrucken")}),
                          {{QStringLiteral("QPrintDialog"), printingToFile()}}));

        // ---- packet and telnet
        e.push_back(entry("TPacketWindow", "Ansicht → Packet Monitor Window with a packet engine set up",
                          steps({packetEngineSetUp(), menu("PacketMonitorWindow1")})));
        // Four actions in one dialog, run from left to right: the third row of progBox, the
        // program's path, the TCP/IP box, then StartBtn. The program is the script from PrepareLog
        // that ends at once, so no real engine is started. StartBtn comes last because it acts on
        // the values set before it.
        e.push_back(entry("TAGWInitMsg",
                          "Mit Packet-Programm verbinden, the packet engine chosen with its program, Start",
                          menu("MitPacketProgrammverbinden1"),
                          {{QStringLiteral("TWINPRInit"),
                            then(pickingListRow("progBox", 2),
                                 then(typing("AGWPCPrgname", QStringLiteral("~agwpe")),
                                      then(checking("TCPIPCheckBox", true), pressing("StartBtn"))))}}));
        // Makes the steps up to a connection for one row of the server list. The name is matched
        // against whole cells, so "Net" does not hit "Telnet". As a Step itself, the result can
        // stand at the head of a longer list, as the entries further down use it.
        const auto server = [](const char *name) {
            return steps(
                {menu("elnetControlWindow1"), page("TTelnetServerWnd", "AvailableServersPage", "ServerTabs"),
                 rowWith("TTelnetServerWnd", "ServerGrid", name), click("TTelnetServerWnd", "ConnectBtn")});
        };
        e.push_back(
            entry("TDXCServerForm", "Telnet Control Window, the DX cluster Node, Connect", server("Node")));
        e.push_back(
            entry("TTelnetServerForm", "Telnet Control Window, the telnet Node, Connect", server("Telnet")));
        e.push_back(
            entry("TIRCServerForm", "Telnet Control Window, the IRC network, Connect", server("Net")));
        // Here the window does not open with the click: the connection, the greeting, the join and
        // its answer have to go back and forth first. Client and fake server both live in this
        // process, so waitingFor has to keep the event loop running for either side to get on.
        e.push_back(entry("TIRCdxChannelForm",
                          "Telnet Control Window, the IRC network, Connect: its channel joined",
                          steps({server("Net"), waitingFor("TIRCdxChannelForm")})));
        e.push_back(entry("TTelnetAnnounceDLG", "DX cluster window, Send ANN",
                          steps({server("Node"), click("TDXCServerForm", "SendANNBtn")})));
        e.push_back(entry("TTelnetBtnDlg", "DX cluster window, Set Privat Command-String",
                          steps({server("Node"), item("TDXCServerForm", "PrivateCmdAct")})));

        // The before step removes the file of an earlier run, so the file dialog has no question
        // about overwriting; removing a file that is not there does no harm. The progress window
        // exists only during the export and is met by the timer while the step still runs.
        e.push_back(entry("TProgressForm", "Logbuch Ansicht, Exp into a file: its progress",
                          steps({menu("GridWindowMnu"), click("TGridLogWindow", "ExportBtn")}),
                          {{QStringLiteral("TExportChoiceForm"), then(pressing("FileRadioButton"), ok())},
                           {QStringLiteral("QFileDialog"), choosingFile(QStringLiteral("export.txt"))}},
                          run([] { QFile::remove(ProgramDir() + QStringLiteral("export.txt")); })));

        // ---- the program itself
        e.push_back(entry("TMainForm", "the program started", run([] {})));
        e.push_back(entry("Tsplashscreen", "the program's start, which shows it before the main window",
                          run([] { ShowSplashScreen(); })));
        // OpenFromCatalogue may close the splash screen but does not give it up; this step does,
        // so that it does not stay for the entries and tests that follow.
        e.back().after = run([] { ReleaseSplashScreen(); });
        return e;
    }();
    return entries;
}

// The other half of the bookkeeping: the activation test reports a class that is neither in the
// catalogue nor named here. The reason beside each name is for the reader and decides nothing in
// the code shown by the activation test, which compares names only.
const std::vector<TSkippedClass> &WindowCatalogueTest::SkippedClasses()
{
    static const std::vector<TSkippedClass> skipped{
        // Bases: only the classes derived from them are made.
        {QStringLiteral("TTNKFormBase"), QStringLiteral("the base of every form")},
        {QStringLiteral("TTNKBaseForm"), QStringLiteral("the base of the sizeable windows")},
        {QStringLiteral("TTNKDialogForm"), QStringLiteral("the base of the dialogs")},
        {QStringLiteral("TBtnBottomDlg"), QStringLiteral("the base of the dialogs with OK, Cancel and Help")},
        {QStringLiteral("TChildForm"), QStringLiteral("the base of the forms embedded in other windows")},
        {QStringLiteral("TWizardForm"), QStringLiteral("the base of the wizard pages")},
        {QStringLiteral("TConvWizardPage"), QStringLiteral("the base of the import wizards' pages")},
        {QStringLiteral("TPivotFieldPage"),
         QStringLiteral("the base of the cross-table wizard's field pages")},
        {QStringLiteral("TPivotOneFieldPage"),
         QStringLiteral("the base of the cross-table wizard's pages of one field")},
        {QStringLiteral("TLogViewWindow"), QStringLiteral("the base of the log views")},
        {QStringLiteral("TStatQSOListForm"), QStringLiteral("the base of the statistics' QSO lists")},
        {QStringLiteral("TTelnetServerBaseForm"),
         QStringLiteral("the base of the telnet and cluster windows")},
        {QStringLiteral("TBandListDlg"),
         QStringLiteral("the base of the spot window's band choice, never made itself")},
        // Not opened here yet: each needs outside data the tests do not serve.
        {QStringLiteral("TLOTWBandForm"),
         QStringLiteral(
             "asked only while a download from LoTW names a band or mode the log does not know; no "
             "LoTW server answers in the tests")},
        {QStringLiteral("TQSLMCreateIXForm"),
         QStringLiteral("shows only while the index of a QSL-manager file of the call-book disc is built; no "
                        "such file is laid out for the tests")},
        // Shown only on what a device reports.
        {QStringLiteral("TQRGBandForm"),
         QStringLiteral(
             "asked only when band and frequency change together, as a transceiver's report changes "
             "them; typed, each field's own check settles the other at once, and no transceiver "
             "simulator reports a frequency here")},
    };
    return skipped;
}

// Compares the bare class name exactly and returns the first entry that has it, so a second entry
// for the same class would never be reached this way. The pointer stays valid until the program
// ends, as the list is static. Null means the class has no entry; the activation test then looks
// into SkippedClasses.
const TCatalogueEntry *WindowCatalogueTest::EntryOf(const QString &className)
{
    for (const TCatalogueEntry &e : Catalogue())
        if (e.className == className)
            return &e;
    return nullptr;
}

} // namespace tnk::test
