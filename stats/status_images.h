#pragma once

// The small images of the statistic status codes, drawn in code so that the program needs no image
// files: one designed image per status index (0 needed .. 8 rejected) and a set the operator may pick
// from instead (the colour dialog's "Standard Images").

#include <QImage>

namespace TStatusImages {
constexpr int Size = 16;
constexpr int DesignedCount = 9;
constexpr int SelectionCount = 46;

// The designed image of a status index; a null image outside 0..8.
QImage Designed(int index);
// A choosable image; a null image outside 0..SelectionCount - 1.
QImage Selection(int index);
} // namespace TStatusImages
