#pragma once

// Helpers the two old-format readers share (not part of the library's interface).

#include "logview/report.h"

#include <QString>

#include <stdexcept>

namespace tnk::logview::oldfmt {

class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A whole integer (decimal or $hex); anything else throws.
int StrictInt(const QString &text);
// A decimal number with "." or "," as separator; anything else throws.
double StrictFloat(const QString &text);
// An inch value as the old files kept it: through single precision.
double Inches(const QString &text);
// value × to ÷ from, integer division; from 0 throws.
int ToResolution(int value, int to, int from);
// Font height in pixels at the screen resolution for a size in points.
int FontHeight(int points);
QStringList FontStyleFlags(bool bold, bool italic, bool underline, bool strikeOut);
// A colour of the class library: a "cl" name or a number; anything else throws.
QString ColorValue(const QString &text);

} // namespace tnk::logview::oldfmt
