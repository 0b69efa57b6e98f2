#pragma once

#include <QString>

// The default of a window or dialog that is not built in: says so to the operator in a message box,
// in the chosen language.
void ReportNotAvailable(const QString &feature);

// Puts every seam's functions back to their defaults (tests).
void ResetSeams();
