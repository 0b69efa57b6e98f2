#include "core/stat_schema.h"

#include "core/ado_connection.h"
#include "core/data_module.h"
#include "core/db_catalogue.h"
#include "core/log_schema.h"
#include "core/record_ids.h"
#include "core/sql_script.h"

#include <QFile>

namespace {

const char *const kCreateStatDB = R"SQL(
CREATE TABLE STD_STAT (
  STATID INTEGER NOT NULL,
  NAME VARCHAR(30),
  FIELD VARCHAR(32),
  KEYSTART SMALLINT,
  KEYLENGTH SMALLINT,
  DBTABLE VARCHAR(32),
  PROMPT VARCHAR(20),
  STATTABLE VARCHAR(32),
  DESCDB VARCHAR(80),
  DESCTABLE VARCHAR(32),
  DESCKEY VARCHAR(32),
  DESCCALL VARCHAR(32),
  DESCFIELD VARCHAR(32),
  CHECKSQL LONGCHAR,
  REPORTSRC LONGCHAR,
  STATTYPE CHAR(1),
  STATSTATUS SMALLINT,
  Description Varchar(200),
  LOTW SmallInt,
  eQSL SmallInt,
  CONSTRAINT STD_STAT_PK PRIMARY KEY (STATID));
CREATE TABLE STD_STATREP (
  REPID INTEGER NOT NULL,
  NAME VARCHAR(30),
  DESCRIPTION VARCHAR(80),
  LAYOUT INTEGER,
  BANDS VARCHAR(200),
  MODES VARCHAR(200),
  MYQTHS VARCHAR(200),
  Events Varchar(200),
  RepType char(1),
  StatID Integer,
  CONSTRAINT STD_STATREP_PK PRIMARY KEY (REPID));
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
)SQL";

} // namespace

const QStringList &CreateStatDBScript()
{
    static const QStringList lines = [] {
        QStringList all = ScriptLines(kCreateStatDB);
        // The constant vocabulary, in the order the callers list it.
        for (const QString &pair : LookupDomainLines()) {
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
    tnk::jet::createDatabaseFile(fileName);
    try {
        TZDQ_ADOConnection connection;
        connection.SetDatabase(fileName);
        connection.Open();
        tnk::jet::Connection &db = connection.Jet();
        db.beginTransaction();
        try {
            RunSchemaScript(connection, CreateStatDBScript());
        } catch (...) {
            db.rollback();
            throw;
        }
        db.commit();
        connection.Close();
    } catch (...) {
        QFile::remove(fileName);
        throw;
    }
}
