#pragma once

#include <QLoggingCategory>

// The logging category of country resolution and its reference data.
Q_DECLARE_LOGGING_CATEGORY(lcCountry)
