#pragma once

// The files the engine keeps beside a database file, and folding them into it.

#include <QString>
#include <QStringList>

namespace tnk::jet {

// The files the engine keeps beside a database file while it writes: the rollback journal, the
// write-ahead log and its index ("-journal", "-wal", "-shm" after the name).
QStringList journalFiles(const QString &fileName);

// Takes into the (closed) database file what its journal files hold (the write-ahead log's commits;
// an unfinished transaction is rolled back), so that the file alone is the whole database. True when
// no journal file is left beside it; false when one is (the file is no database, or another program
// has it open).
bool settleDatabaseFile(const QString &fileName);

} // namespace tnk::jet
