#pragma once

#include "core/base/dialog_hooks.h"

#include <QString>

class QDialog;
class QWidget;

// Runs a dialog modally (or asks the installed test hook) and returns its result code.
int ExecModalDialog(QDialog &dialog);

// A file filter as the Qt file dialog reads it: the Windows form "text|pattern|text|pattern" (patterns
// separated by ";") becomes "text (pattern ...);;..."; a Qt filter stays as it is.
QString QtFileFilter(const QString &filter);

// Makes the message boxes, file dialogs, port settings and progress of the whole program real Qt
// windows; called once at start.
void InstallWidgetPresenters();
