#pragma once

// docopen: opens the document, folder or web address named by its command line with the desktop's
// default program, and shows a warning when that fails.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QFontMetrics;
class QMessageBox;

namespace tnk::launcher {

// Hands the text to the desktop; true when it was opened.
using Opener = std::function<bool(const QString &target)>;
// Shows a warning with an OK button.
using Warner = std::function<void(const QString &caption, const QString &text)>;

// The command-line text: the arguments after the program's name joined with single blanks, as they
// stand (quotes are not removed).
QString commandLineText(const QStringList &argumentsAfterProgram);

// What the desktop is handed for the text: an absolute path or an existing relative name as a file, a
// text with a scheme ("https:", "mailto:") or a "www." or "ftp." host as an address; nothing (invalid)
// for an empty text or a relative name that is no file.
QUrl desktopTarget(const QString &target);
// How the desktop's opener took a target.
enum class OpenerOutcome {
    Opened,       // it ended with exit code 0
    Failed,       // another code, a signal, or it could not be started
    StillRunning, // still at work when the bound ended (it shows the document itself)
};
// Runs the opener program with the one argument and waits at most boundMs for its end.
OpenerOutcome runOpener(const QString &program, const QString &argument, int boundMs);

// How long the opener is waited for.
inline constexpr int OpenerBoundMs = 10000;
// The desktop's default action for that target, through the desktop's opener (xdg-open), whose
// verdict is waited for within boundMs; false when there is none, the opener fails or the file is
// missing.
bool openWithDesktopWithin(const QString &target, int boundMs);
// The same within OpenerBoundMs.
bool openWithDesktop(const QString &target);

// The text broken into lines no wider than width (after a blank where the line has one); the lines
// joined again are the text.
QString wrappedToWidth(const QString &text, const QFontMetrics &metrics, int width);
// The warning message box without owner window, its text shown as it stands and narrow enough for
// the screen.
std::unique_ptr<QMessageBox> warningBox(const QString &caption, const QString &text);
// Shows the warning box.
void showWarning(const QString &caption, const QString &text);

// Opens the text; on failure shows "Error opening <text>" under the caption "ShellExecute".
// Returns the exit code, always 0.
int run(const QString &commandLine, const Opener &open = openWithDesktop, const Warner &warn = showWarning);

} // namespace tnk::launcher
