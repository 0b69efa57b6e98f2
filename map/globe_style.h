#pragma once

// Pens, brushes and fonts of the map, in the stored form: colours are blue-green-red values,
// sizes are given in a globe unit.

#include "map/globe_units.h"

#include <QColor>
#include <QString>

using TColorValue = quint32;

QColor ToQColor(TColorValue value);
TColorValue FromQColor(const QColor &colour);
// "clAqua" for the standard colours, else "$" and eight hexadecimal digits.
QString ColorToString(TColorValue value);
// The inverse; false for a text that is neither.
bool StringToColor(const QString &text, TColorValue &value);

// Pen styles by ordinal: solid, dash, dot, dash-dot, dash-dot-dot, clear.
enum class TGlobePenStyle : quint8 { Solid, Dash, Dot, DashDot, DashDotDot, Clear };
// Brush styles by ordinal: solid, clear, then hatchings.
enum class TGlobeBrushStyle : quint8 {
    Solid,
    Clear,
    Horizontal,
    Vertical,
    FDiagonal,
    BDiagonal,
    Cross,
    DiagCross
};

struct TGlobePen {
    TColorValue Color = 0;
    quint8 Style = 0;
    qint32 Width = 1;
    TGlobeUnitTypes Unit = TGlobeUnitTypes::Pixel;
    bool operator==(const TGlobePen &) const = default;
};

struct TGlobeBrush {
    TColorValue Color = 0xFFFFFF;
    TColorValue BkColor = 0xFFFFFF;
    quint8 Style = 0;
    bool operator==(const TGlobeBrush &) const = default;
};

struct TGlobeFont {
    TColorValue Color = 0;
    TGlobeUnitTypes Unit = TGlobeUnitTypes::Pixel;
    qint16 Size = 9;
    qint16 Angle = 0;
    quint8 Style = 0; // bit 0 bold, 1 italic, 2 underline, 3 strikeout
    QString Name = QStringLiteral("Arial");
    bool operator==(const TGlobeFont &) const = default;
};
