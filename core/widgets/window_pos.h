#pragma once

// Where a window stands and which font it shows, kept in the settings files.

#include "core/base/settings_file.h"

class QPoint;
class QRect;
class QWidget;

// ---------------------------------------------------------------------------
// Window position text: "width,height,top,left,state" of the restored rectangle, state 1
// minimised, 2 normal, 3 maximised.
QString WindowPosString(const QWidget *form);
// The text of a window standing at the rectangle in the state.
QString WindowPosText(const QRect &rect, Qt::WindowStates state);
// A window not yet shown keeps the place until it is shown or joins the MDI area (which takes it with
// TakePendingWindowPos and applies it to its frame).
void ApplyWindowPos(QWidget *form, const QString &text);
QString TakePendingWindowPos(QWidget *form);
// While an MDI frame takes its window in, a place the window restores waits for the frame's sizing;
// once in, the frame's normal place is kept, which Qt does not tell while it is maximised.
void SetJoiningMdiArea(QWidget *frame, bool joining);
// The MDI frame came up maximised because the active window was: a place its window restores later is
// the one it is restored to, and it stays maximised meanwhile.
void SetMaximisedWithTheArea(QWidget *frame);
// How far the main window area holding the MDI frame is scrolled (none for any other window): a place
// is kept as the window stands with the area unscrolled, so that it comes back there at the next opening.
QPoint MdiScrollOffset(const QWidget *frame);
// Whether the window was given a stored place (so that it is not centred over it).
bool HasRestoredPlace(const QWidget *form);
void LoadWindowPos(QWidget *form, const QString &section);
QString SaveWindowPos(QWidget *form, const QString &section);
// The section "<class name>_Default" (the form's meta-object class name, without namespace).
QString DefaultWindowPosSection(const QWidget *form);
void LoadDefaultWindowPos(QWidget *form);
void SaveDefaultWindowPos(QWidget *form);
// Optional panels a window adds to its height while it shows them: its stored place leaves them out,
// so that it comes back at its height without them and grows by those it shows then.
void SetOptionalPanelsHeight(QWidget *form, int height);
// Where the window that carries the form stands on the screen: its MDI frame, or the window itself with
// its frame. A dialog placed from the window that opened it is placed from this.
QRect ScreenRectOf(const QWidget *form);

// The window's position in its default section of the main file ("<class>_Default"); the
// options are accepted and have no effect: size, location and state always go together.
void LoadFormPos(QWidget *form, TWindowPosOptions options = AllWindowPosOptions);
void SaveFormPos(QWidget *form, TWindowPosOptions options = AllWindowPosOptions);

// An open window chosen again: its MDI frame becomes the active one in its area, or a top-level
// window is raised and activated. Only a minimised window is restored; a maximised one stays so.
void BringWindowToFront(QWidget *form);

// A widget's font and text colour as font text (core/base/settings_file.h).
QString FontToString(const QWidget *widget);
void FontFromString(const QString &text, QWidget *widget);
