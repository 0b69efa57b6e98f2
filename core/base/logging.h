#pragma once

#include <QLoggingCategory>

// The logging categories of core's libraries ("tnk.core.<library>").
Q_DECLARE_LOGGING_CATEGORY(lcCoreBase)
Q_DECLARE_LOGGING_CATEGORY(lcCoreDb)
Q_DECLARE_LOGGING_CATEGORY(lcCoreOutside)
Q_DECLARE_LOGGING_CATEGORY(lcCoreRecords)
Q_DECLARE_LOGGING_CATEGORY(lcCoreWidgets)
Q_DECLARE_LOGGING_CATEGORY(lcCoreMaintenance)
Q_DECLARE_LOGGING_CATEGORY(lcCoreShell)
