#pragma once

// A log kept in a Jet (Access) .MDB log file. Its tables are read
// through the table import's Access reader (read-only, each reading first tried in a child process)
// and copied into a new log database of this program, which the merge then reads like any other.

#include <QHash>
#include <QString>
#include <QVariant>

namespace tnk::jet {
class Connection;
}

// Where a log table's rows come from. By default the file's table of the same name, column by
// column of the same names (neither compared with regard to case).
struct TJetLogTable {
    // The table of the file; empty: the log table's own name.
    QString Source;
    // Log column to column of the file, where the names differ; "#" numbers the rows from 1.
    QHash<QString, QString> Columns;
    // Log column to one value for every row.
    QHash<QString, QVariant> Fixed;
    // No table of the file: one row of the fixed values.
    bool FixedRowOnly = false;
};
// By log table name in upper case; a table not named is read by default.
using TJetLogMapping = QHash<QString, TJetLogTable>;

// Whether the file begins as a Jet or ACE database does.
bool IsJetDatabaseFile(const QString &fileName);

// The log tables the merge reads.
const QStringList &JetLogTables();

// Fills the log tables of `target` (a log database of this program, open for writing) with the rows
// of the Jet file; the rows those tables held go. A table the file lacks stays empty. Throws
// std::runtime_error with the reason when the file cannot be read as a Jet database.
void CopyJetLog(const QString &jetFile, tnk::jet::Connection &target, const TJetLogMapping &mapping = {});
