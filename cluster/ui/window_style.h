#pragma once

// The cluster windows live in the main window's MDI area by default and can stand alone as windows of
// their own; the switch keeps the window and its contents.

class QAction;
class QKeySequence;
class QWidget;

// Shows the form as a window of its own (standalone) or as an MDI child of the main window (free when
// there is no main window).
void ApplyWindowStyle(QWidget *form, bool standalone);
// The form sits in an MDI area.
bool IsMdiChild(const QWidget *form);
// The form, or the MDI frame around it: what is moved and sized on the screen.
QWidget *WindowFrame(QWidget *form);
// The operator's switch: the form takes the style where it stands on the screen, at its size, and the
// menu item names the other style.
void SwitchWindowStyle(QWidget *form, bool standalone, QAction *menuItem);
// An action of the form, named for the tests, whose shortcut works while the form has the focus.
QAction *AddFormAction(QWidget *form, const char *name, const char *caption, const QKeySequence &shortcut);
