#pragma once

// Every window class and embedded form the program can make, each with the way the operator opens it:
// its main-menu item, the chooser in front of it answered as the operator answers it, the button,
// page or menu of the window that holds it. The classes come from the source tree itself, so that a
// window added later without a way to open it here fails the catalogue's own test.
//
// A table test derives from WindowCatalogueTest and walks Catalogue(): OpenFromCatalogue opens an
// entry's window, hands it to the test while it is open (a modal dialog runs only then) and closes what
// the opening opened; an entry can be opened again as often as wanted.

#include "program_fixture.h"

#include <QList>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QDialog;

namespace tnk::test {

// A window class as the sources define it.
struct TWindowClass {
    QString name;      // "TQSOEdit"
    QString file;      // relative to the source root: "qso/ui/qso_edit.h"
    QStringList bases; // its direct bases, without namespaces
};

// The window classes below the source root (tests and build folders aside): every class derived from
// QDialog (the program's form bases among them) or QMainWindow, and every class derived directly from
// QWidget in a folder of windows (a "ui" folder, core/widgets).
QList<TWindowClass> WindowClassesOfTheSources(const QString &root);
// The source root of the program, as the tests were built from it.
QString ProgramSourceRoot();
// A file of the program's own sources: its path from the source root and its text.
struct TSourceFile {
    QString relative;
    QString text;
};
// The program's source files of those name patterns below the root; tests, build and hidden folders are
// left out, and the folders whose paths start as one of leaveOut.
std::vector<TSourceFile> ProgramSources(const QStringList &patterns, const QStringList &leaveOut = {},
                                        const QString &root = ProgramSourceRoot());
// What the last match of head before at captured first: the class a definition at that place is in.
QString LastCaptureBefore(const QRegularExpression &head, const QString &text, qsizetype at);

// The page of every tab widget that holds the widget brought to the front by a click on its tab, as the
// operator does.
void ShowPageOf(QWidget *widget);

// The name of an object's own class, without namespaces: "TGridlayoutDlg" for a tnk::grid::TGridlayoutDlg.
QString ClassNameOf(const QObject *object);

enum class TOpenedAs {
    MdiChild,    // a window in the main window's area, in its frame
    FreeWindow,  // a window of its own on the desktop
    ModalDialog, // a dialog that runs modal: it is open only while the test holds it
    Embedded,    // a form or panel inside another window
};

// A window the catalogue opened, while it is open.
struct TOpenWindow {
    QPointer<QWidget> form;        // the object of the class
    QPointer<QMdiSubWindow> frame; // its frame in the main window, for an MDI child
    QPointer<QWidget> host;        // the window holding an embedded form
    TOpenedAs as = TOpenedAs::FreeWindow;
    bool runsModal = false; // the dialog (or the host dialog of an embedded form) runs modal
    QString how;            // how the operator opened it

    // What the operator moves and sizes: the frame of an MDI child, the window itself else (the host's
    // window for an embedded form).
    QWidget *Placed() const;
};

class WindowCatalogueTest;

// One window class and the way to open it.
struct TCatalogueEntry {
    QString className;
    QString how; // in the operator's words: "Ansicht → Statistik, the set \"Default\" picked"
    // What the operator does to open the window: menu items, keys and clicks in the windows before it.
    std::function<void(WindowCatalogueTest &)> open;
    // What the operator did before, when the window shows only after it (a selection left from an
    // earlier run of a wizard): a window of the class met meanwhile is answered, not handed over.
    std::function<void(WindowCatalogueTest &)> before;
    // What puts the program back as it was after the window closed, for the entries after it.
    std::function<void(WindowCatalogueTest &)> after;
    // How the dialogs met on the way are answered, by their class (the chooser in front of the window,
    // the modal host whose button opens it). Any other dialog is cancelled.
    std::map<QString, std::function<int(QDialog &)>> answers;
    // The item chosen in a pop-up menu met on the way, by the menu's name; any other menu is closed.
    std::map<QString, QString> menuChoices;
};

// A class the catalogue leaves out, with the reason.
struct TSkippedClass {
    QString className;
    QString why;
};

class WindowCatalogueTest : public ProgramOnLogTest {
public:
    void SetUp() override;
    void TearDown() override;
    // The log the windows open on: QSOs with their call-book and QTH rows, a statistic with a report,
    // an own station, a QSO group and a stored report.
    void PrepareLog();
    // The main window in the given language (-1 German, 0 English) on the prepared log.
    void StartProgram(int language);

    static const std::vector<TCatalogueEntry> &Catalogue();
    static const std::vector<TSkippedClass> &SkippedClasses();
    static const TCatalogueEntry *EntryOf(const QString &className);

    // Opens the entry's window as the operator does and calls visit while it is open; then closes every
    // window the opening opened. False, with the reason in failure, when the window did not open.
    bool OpenFromCatalogue(const TCatalogueEntry &entry, const std::function<void(TOpenWindow &)> &visit,
                           QString *failure = nullptr);

    // Steps an opener is made of.
    void Choose(const char *menuItem);
    TMainForm &Main() { return *main; }
    // The open window of the class (in the main window's area or on the desktop), or null.
    QWidget *OpenWindowOf(const QString &className) const;
    // Closes every window but the main window.
    void CloseWindows();

    QStringList BoxTexts() const { return boxTexts(); }
    void AnswerBoxes(TMsgBox::StandardButton answer) { defaultAnswer = answer; }

private:
    std::unique_ptr<QObject> m_ircServer; // the IRC network the operator's server list names
};

} // namespace tnk::test
