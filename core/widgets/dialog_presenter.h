#pragma once

#include "core/base/dialog_hooks.h"

#include <QString>

#include <optional>

class QDialog;
class QWidget;

// Runs a dialog modally (or asks the installed test hook) and returns its result code.
int ExecModalDialog(QDialog &dialog);

// A file filter as the Qt file dialog reads it: the Windows form "text|pattern|text|pattern" (patterns
// separated by ";") becomes "text (pattern ...);;..."; a Qt filter stays as it is.
QString QtFileFilter(const QString &filter);

// The file dialog of ChooseFileName, for a window that must tell a cancelled dialog from the current file
// chosen again: the chosen file, or nothing when cancelled.
std::optional<QString> ChooseFileOrCancel(QWidget *parent, const QString &current, const QString &filter,
                                          bool forSaving, const QString &title = QString(),
                                          const QString &folder = QString(),
                                          const QString &defaultExt = QString());

// Makes the message boxes, file dialogs, port settings and progress of the whole program real Qt
// windows; called once at start.
void InstallWidgetPresenters();
