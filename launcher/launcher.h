#pragma once

// docopen: opens the document, folder or web address named by its command line with the desktop's
// default program, and shows a warning when that fails.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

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
// The desktop's default action for that target; false when there is none or its file is missing.
bool openWithDesktop(const QString &target);
// A warning message box without owner window.
void showWarning(const QString &caption, const QString &text);

// Opens the text; on failure shows "Error opening <text>" under the caption "ShellExecute".
// Returns the exit code, always 0.
int run(const QString &commandLine, const Opener &open = openWithDesktop, const Warner &warn = showWarning);

} // namespace tnk::launcher
