#pragma once

#include <QString>
#include <functional>

// The default of a window or dialog that is not built in: says so to the operator (in a message box,
// or where the reporter hook shows it instead).
void ReportNotAvailable(const QString &feature);
std::function<void(const QString &text)> &NotAvailableReporter();

// Puts every seam's functions back to their defaults (tests).
void ResetSeams();
