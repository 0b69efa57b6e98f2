#pragma once

// The texts of the database maintenance that the dictionary names by a key (LogbookSort01, COMPOK,
// ...). A dictionary entry wins; without one the program's own German text is used, so that no
// key ever reaches the operator.

#include "core/base/text_patterns.h"

#include <QString>
#include <QStringList>

QString MaintenanceText(const QString &key);
