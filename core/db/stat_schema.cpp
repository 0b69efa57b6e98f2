/*
 * Builds the statistics database from a script put together in memory. The script takes two table
 * definitions from the log's schema under new names, adds fixed tables and rows, and ends with one
 * insert per line of the lookup vocabulary. It is assembled once and then shared by its callers. A
 * new file receives the whole script in one transaction, so an error on the way commits nothing of
 * it.
 */
#include "core/db/stat_schema.h"

#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/db/db_catalogue.h"
#include "core/db/file_replace.h"
#include "core/db/log_schema.h"
#include "core/db/lookup_domain.h"
#include "core/db/sql_script.h"

namespace {

// STD_STAT and STD_STATREP are filled but not created here, so their CREATE statements have to
// come earlier in the script. INF_TNKREFT is keyed by name and number together, so 8 can be R
// under STATSTATUS and Rejected under AWDSTATUS. The list of bands stands in single quotes because
// it contains double quotes itself.
const char *const kCreateStatDB = R"SQL(
CREATE TABLE INF_TNKCONST (
  CName VARCHAR(40) NOT NULL,
  CValue VARCHAR(80));
CREATE TABLE INF_TNKREFT (
  RName VARCHAR(40) NOT NULL,
  RKey INTEGER NOT NULL,
  RValueShort VARCHAR(40),
  CONSTRAINT INF_TNKREFT_PK PRIMARY KEY (RName, RKey));
INSERT INTO INF_TNKREFT (RName, RKey, RValueShort) VALUES ("STATSTATUS", 0, "W");
INSERT INTO INF_TNKREFT (RName, RKey, RValueShort) VALUES ("STATSTATUS", 1, "C");
INSERT INTO INF_TNKREFT (RName, RKey, RValueShort) VALUES ("STATSTATUS", 2, "L");
INSERT INTO INF_TNKREFT (RName, RKey, RValueShort) VALUES ("STATSTATUS", 3, "CL");
INSERT INTO INF_TNKREFT (RName, RKey, RValueShort) VALUES ("STATSTATUS", 8, "R");
INSERT INTO INF_TNKREFT (RName, RKey, RValueShort) VALUES ("STATSTATUS", 10, "S");
INSERT INTO INF_TNKREFT (RName, RKey, RValueShort) VALUES ("STATSTATUS", 11, "E");
INSERT INTO INF_TNKREFT (RName, RKey, RValueShort) VALUES ("STATSTATUS", 12, "A");
INSERT INTO INF_TNKREFT (RName, RKey, RValueShort) VALUES ("AWDSTATUS", 8, "Rejected");
INSERT INTO INF_TNKREFT (RName, RKey, RValueShort) VALUES ("AWDSTATUS", 10, "Selected");
INSERT INTO INF_TNKREFT (RName, RKey, RValueShort) VALUES ("AWDSTATUS", 11, "Submitted");
INSERT INTO INF_TNKREFT (RName, RKey, RValueShort) VALUES ("AWDSTATUS", 12, "Credited");
INSERT INTO STD_STAT (STATID, NAME, FIELD, KEYSTART, KEYLENGTH, DBTABLE, DESCTABLE, DESCKEY, DESCFIELD,
  CHECKSQL, STATTYPE, STATSTATUS, LOTW, eQSL)
  VALUES (1000000, "DXCC", "P_DXCC", 0, 0, "PQTH", "INF_DXCC", "DXCC", "DXCC_NAME", "", "D", 0, 1, 0);
INSERT INTO STD_STAT (STATID, NAME, FIELD, KEYSTART, KEYLENGTH, DBTABLE, CHECKSQL, STATTYPE, STATSTATUS, LOTW, eQSL)
  VALUES (1000001, "WAZ", "P_WAZ", 0, 0, "PQTH", "", "D", 0, 1, 0);
INSERT INTO STD_STAT (STATID, NAME, FIELD, KEYSTART, KEYLENGTH, DBTABLE, CHECKSQL, STATTYPE, STATSTATUS, LOTW, eQSL)
  VALUES (1000002, "WPX", "P_WPX", 0, 0, "PQTH", "", "M", 0, 0, 0);
INSERT INTO STD_STATREP (REPID, NAME, DESCRIPTION, LAYOUT, BANDS, MODES, MYQTHS, Events, RepType, StatID)
  VALUES (1000001, "HF Bands", "HF bands, all modes", 13, '"160m","80m","40m","30m","20m","17m","15m","12m","10m"',
  '"ALLModes"', "", "", " ", 0);
)SQL";

// The standard definitions have the columns of the log's private ones in the same order, since the
// stored queries Stat and ALL_STATREP unite both.
QStringList StandardTable(const QString &privateTable, const QString &standardTable)
{
    // The blank and bracket belong to the head, so a table whose name only begins with the same
    // letters does not match.
    const QString head = QStringLiteral("CREATE TABLE ") + privateTable + QStringLiteral(" (");
    for (QString statement : ScriptStatements(CreateLogDBScript())) {
        if (!statement.startsWith(head, Qt::CaseInsensitive))
            continue;
        statement.replace(0, head.size(),
                          QStringLiteral("CREATE TABLE ") + standardTable + QStringLiteral(" ("));
        // The constraints are renamed along with the table: a constraint X becomes STD_X.
        statement.replace(QStringLiteral("CONSTRAINT "), QStringLiteral("CONSTRAINT STD_"));
        // The semicolon marks the end for the script runner; without it the statement would run on
        // into the next one.
        return (statement + u';').split(u'\n');
    }
    return {};
}

} // namespace

const QStringList &CreateStatDBScript()
{
    // Filled by the first call; the reference returned stays valid for later use.
    static const QStringList lines = [] {
        QStringList all = StandardTable(QStringLiteral("PRIV_STAT"), QStringLiteral("STD_STAT")) +
                          StandardTable(QStringLiteral("STATREP"), QStringLiteral("STD_STATREP")) +
                          ScriptLines(kCreateStatDB);
        // The constant vocabulary, in the order the callers list it.
        for (const QString &pair : LookupDomainLines()) {
            // Divided at the first comma, so further commas stay in the value: A,B,C gives the
            // name A and the value B,C.
            const qsizetype comma = pair.indexOf(u',');
            all.append(QStringLiteral("INSERT INTO INF_TNKCONST (CName, CValue) VALUES (") +
                       tnk::jet::quoted(pair.left(comma)) + QStringLiteral(", ") +
                       tnk::jet::quoted(pair.mid(comma + 1)) + QStringLiteral(");"));
        }
        return all;
    }();
    return lines;
}

void CreateNewStatDatabase(const QString &fileName)
{
    // The work is done on the name CreateDatabaseWhole passes in, not on fileName, and the
    // connection is closed before the function returns to it.
    CreateDatabaseWhole(fileName, [](const QString &building) {
        tnk::jet::createDatabaseFile(building);
        TZDQ_ADOConnection connection;
        connection.SetDatabase(building);
        connection.Open();
        tnk::jet::Connection &db = connection.Jet();
        db.beginTransaction();
        try {
            RunSchemaScript(connection, CreateStatDBScript());
        } catch (...) {
            // Undoes the partial schema, then lets the exception go on so that CreateDatabaseWhole
            // learns of the failure.
            db.rollback();
            throw;
        }
        db.commit();
        connection.Close();
    });
}
