#pragma once

// The desktop: the set of open windows, each with its own settings section, saved into the
// settings file and re-created from it (at start, around maintenance commands, and by name).

#include <QString>
#include <QStringList>

class TMainForm;

// Saves the open windows into the desktop section that the main window's DesktopIni names.
void SaveDesktop(TMainForm &form);
// Re-creates the windows of that desktop section, then runs the schedule check.
void OpenDesktop(TMainForm &form);
// Removes the sections left over from earlier saves of that desktop section.
void EraseStaleSections(const QString &desktopSection);
// The menu commands: save the desktop under a name, load a named desktop.
void SaveDesktopMnuClick(TMainForm &form);
void loadDeskTopMnuClick(TMainForm &form);
// The class names of the windows a desktop re-creates, as each window names itself.
QStringList DesktopWindowClasses();
// Closes every window of the program except the main window, from the last to the first.
void CloseAllButMainWindow(TMainForm &form);
