#pragma once

// What the windows showing status cells of one key share: the status characters and colours, and the
// key pattern handed to the QSO list of a cell.

#include "core/widgets/window_settings.h"

#include <QColor>
#include <QString>

// The colour pair of a status (0 Not Needed, 1 New, 2 Needed, 3 Worked, 4 Confirmed, 5 Selected).
// The stored colour value itself, to change it.
qint32 &StatusColorValue(TStatusColors &colors, int status, bool background);
QColor StatusBackground(const TStatusColors &colors, int status);
QColor StatusFont(const TStatusColors &colors, int status);
// ".", "!", "-", "W", "C" for the cell statuses 0 to 4; "?" for any other.
QString QuickStatusChar(int status);
// KEYSTART - 1 "_", the key, and "%" when KEYLENGTH is set; the key alone when neither is set.
QString StatKeyPattern(const QString &key, int keyStart, int keyLength);
