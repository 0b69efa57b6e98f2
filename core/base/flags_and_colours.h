#pragma once

#include <QtGlobal>

// ---------------------------------------------------------------------------
// Flag words

void SetFlags(quint32 &flags, quint32 mask);
void ClearFlags(quint32 &flags, quint32 mask);
// True when any bit of the mask is set.
bool FlagsSet(quint32 flags, quint32 mask);

// ---------------------------------------------------------------------------
// Colours (Windows colour numbers: red in the lowest byte)

int ColorBrightness(qint32 colour);
// Black (0) on a bright background, white (0xFFFFFF) on a dark one.
qint32 ContrastTextColor(qint32 background);
