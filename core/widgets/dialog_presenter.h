#pragma once

#include "core/base/dialog_hooks.h"

class QDialog;

// Runs a dialog modally (or asks the installed test hook) and returns its result code.
int ExecModalDialog(QDialog &dialog);

// Makes the message boxes, file dialogs, port settings and progress of the whole program real Qt
// windows; called once at start.
void InstallWidgetPresenters();
