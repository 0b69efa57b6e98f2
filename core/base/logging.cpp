#include "core/base/logging.h"

Q_LOGGING_CATEGORY(lcCoreBase, "tnk.core.base")
Q_LOGGING_CATEGORY(lcCoreDb, "tnk.core.db")
Q_LOGGING_CATEGORY(lcCoreOutside, "tnk.core.outside")
Q_LOGGING_CATEGORY(lcCoreRecords, "tnk.core.records")
Q_LOGGING_CATEGORY(lcCoreWidgets, "tnk.core.widgets")
Q_LOGGING_CATEGORY(lcCoreMaintenance, "tnk.core.maintenance")
Q_LOGGING_CATEGORY(lcCoreShell, "tnk.core.shell")
