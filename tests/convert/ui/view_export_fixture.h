#pragma once

// The log view's export as the operator runs it: the view's export button, the choice dialog answered
// with the type, all rows, captions or none, and the file chosen.

#include "convert/export_types.h"

#include <QString>

#include <functional>

class QDialog;
class TGridLogWindow;

// `onModal` is the test's answerer of modal dialogs; it is set for the export and cleared after it.
void ExportFromLogView(TGridLogWindow &window, TExportType type, const QString &file, bool captions,
                       std::function<int(QDialog &)> &onModal, bool lineNumbers = false);
