#pragma once

#include <QLoggingCategory>

// The logging category of station control ("tnk.station").
Q_DECLARE_LOGGING_CATEGORY(lcStation)
