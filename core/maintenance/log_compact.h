#pragma once

// Compacting a log database file: the compacted file takes the database's place, the file as it was
// stays beside it as the "_BAK" copy.

#include <QString>

#include <functional>

class QWidget;

// Shows the operator that the work goes on (true) and is over (false).
using TBusyIndicator = std::function<void(bool busy)>;

// Compacts the (closed) database file; asks before an older "_BAK" copy is deleted. True only when
// the compacted file took the database's place; on every failure the database stays as it was.
bool CompactLogDatabaseFile(const QString &database, QWidget *parent = nullptr,
                            const TBusyIndicator &busy = {});
