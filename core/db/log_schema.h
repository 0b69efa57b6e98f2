#pragma once

// The log database's tables, keys, indexes and seed rows as Jet SQL scripts, and their creation in a
// new file. A script is a list of lines; a statement ends with the first line that ends with ";".

#include <QString>
#include <QStringList>

class TZDQ_ADOConnection;

// The creation script: every table with its keys and indexes, the rows every new file carries and,
// last, the VERSION row.
const QStringList &CreateLogDBScript();
// The bands of the ADIF enumeration and the band-plan rows.
const QStringList &InsertBandScript();
// The modes of the ADIF enumeration and the submodes logged as modes.
const QStringList &InsertModeScript();
// The own-station rows: MYQTH 1 "Home_QTH", Events 0 and WCONDS 0.
const QStringList &InsertMyQTHScript();

// The schema version a new database is created with.
inline constexpr const char *kLogDBVersion = "0503";

// The statements of a script, each without its final ";".
QStringList ScriptStatements(const QStringList &lines);
// Runs the statements one after another on the connection. Engine errors pass on (tnk::jet::DbError);
// statements run before stay done.
void RunSchemaScript(TZDQ_ADOConnection &connection, const QStringList &lines);

// Which seed scripts run after the creation script (the tables copied from another database are
// left out).
struct LogSeeds {
    bool Bands = true;
    bool Modes = true;
    bool MyQTH = true;
};

// Creates the whole schema and the chosen seeds on an open, empty database in one transaction.
void CreateLogSchema(TZDQ_ADOConnection &connection, const LogSeeds &seeds = {});
// Creates the file (EFCreateError when it exists and overwrite is false) and its schema with seeds.
void CreateNewLogDatabase(const QString &fileName, bool overwrite = false, const LogSeeds &seeds = {});
