#pragma once

// Where a window stands and which font it shows, kept in the settings files.

#include "core/base/settings_file.h"

class QWidget;

// ---------------------------------------------------------------------------
// Window position text: "width,height,top,left,state" of the restored rectangle, state 1
// minimised, 2 normal, 3 maximised.
QString WindowPosString(const QWidget *form);
void ApplyWindowPos(QWidget *form, const QString &text);
void LoadWindowPos(QWidget *form, const QString &section);
QString SaveWindowPos(QWidget *form, const QString &section);
// The section "<class name>_Default" (the form's meta-object class name, without namespace).
QString DefaultWindowPosSection(const QWidget *form);
void LoadDefaultWindowPos(QWidget *form);
void SaveDefaultWindowPos(QWidget *form);

// The window's position in its default section of the main file ("<class>_Default"); the
// options are accepted and have no effect: size, location and state always go together.
void LoadFormPos(QWidget *form, TWindowPosOptions options = AllWindowPosOptions);
void SaveFormPos(QWidget *form, TWindowPosOptions options = AllWindowPosOptions);

// A widget's font and text colour as font text (core/base/settings_file.h).
QString FontToString(const QWidget *widget);
void FontFromString(const QString &text, QWidget *widget);
