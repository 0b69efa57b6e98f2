#pragma once

#include <QtGlobal>

class TTNKINI;
struct TProgramValues;

// ---------------------------------------------------------------------------
// Time zone

// The computer's current offset of local time from UTC in whole hours (halves to even).
qint32 WindowsUtcOffset();
// Compares the computer's offset with the own QTH's, asks the operator once per new combination
// which to use (settings COMMON/UseWindowsTimeDiff, TimeDifftoWindows, TimeDiffofQTH) and sets
// the program values' ProgramUtcOffset.
void CheckQthUtcOffset(TTNKINI &ini, TProgramValues &values, double qthOffset);
