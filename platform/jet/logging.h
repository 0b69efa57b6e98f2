#pragma once

#include <QLoggingCategory>

// The logging category of the database engine ("tnk.jet").
Q_DECLARE_LOGGING_CATEGORY(lcJet)
