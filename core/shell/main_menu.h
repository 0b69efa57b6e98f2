#pragma once

class QMenu;
class TMainForm;

// Builds the main window's menu bar with every command of the program. Each command runs on the main
// thread; an exception ends in the program's exception box and the main window stays usable.
void BuildMainMenu(TMainForm &form);

// The window list of the "Fenster" menu, rebuilt whenever the menu opens.
void FillWindowList(TMainForm &form, QMenu *windowMenu);
