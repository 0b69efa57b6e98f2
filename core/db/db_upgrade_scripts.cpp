/*
 * Holds the SQL that brings an older log database up to the current schema, one list of script
 * lines per upgrade step. Each public function returns a static list that is built on its first
 * call and then shared. Part of the SQL is written out here; the rest is cut from the creation
 * scripts of a new file, so a change to those scripts also changes what an upgrade creates. No SQL
 * runs here, and the caller has to keep the order: SetDatesToNull, for example, works on columns
 * that Version500 adds. Steps are not repeatable in general, because adding an existing column or
 * creating an existing table fails.
 */
#include "core/db/db_upgrade.h"

#include "core/db/log_schema.h"
#include "core/db/sql_script.h"
#include "core/db/stored_queries.h"

namespace {

// The statements of the current schema whose text starts with one of the heads, as script lines; the
// ladder creates its tables exactly as a new file has them.
QStringList SchemaPart(const QStringList &script, std::initializer_list<const char *> heads)
{
    QStringList lines;
    // The result follows the order of the script, not the order of the heads. A CREATE TABLE
    // therefore comes before its INSERTs only because the script has them that way.
    for (const QString &statement : ScriptStatements(script)) {
        for (const char *head : heads) {
            // The callers end each head with a blank, so "CREATE TABLE STCHECK " cannot match a
            // table whose name merely begins with STCHECK. A head that matches nothing adds no
            // lines and raises no error.
            if (statement.startsWith(QLatin1String(head), Qt::CaseInsensitive)) {
                // Splitting gives one entry per text line, which Version213 and Version510 rely on
                // to edit single column definitions.
                lines.append((statement + u';').split(u'\n'));
                // One matching head is enough; without the break a statement matching two heads
                // would be listed twice.
                break;
            }
        }
    }
    return lines;
}

// The stored queries Stat and ALL_STATREP as a new file has them.
QStringList StatViews()
{
    QStringList lines;
    QStringList current;
    // Lines in front of the first VIEW header belong to no query and are dropped.
    bool keep = false;
    for (const QString &line : CreateQueryDefsScript()) {
        // A VIEW line opens a query, and keep holds its verdict for the lines that follow until
        // the next VIEW line. The header itself is kept too, as the test comes before the append.
        if (line.startsWith(QLatin1String("VIEW "), Qt::CaseInsensitive)) {
            const QString name = line.mid(5).trimmed();
            keep = name.compare(QLatin1String("Stat"), Qt::CaseInsensitive) == 0 ||
                   name.compare(QLatin1String("ALL_STATREP"), Qt::CaseInsensitive) == 0;
        }
        if (keep)
            lines.append(line);
    }
    return lines;
}

// Gives one complete statement per column: table MYCONDSO with "MY_LOTWSTATION VARCHAR(40)"
// becomes "Alter TABLE MYCONDSO Add COLUMN MY_LOTWSTATION VARCHAR(40);".
QStringList AddColumns(const QString &table, const QStringList &definitions)
{
    QStringList lines;
    for (const QString &definition : definitions)
        lines.append(QStringLiteral("Alter TABLE %1 Add COLUMN %2;").arg(table, definition));
    return lines;
}

// Both ends are included: "P_DIPL_", 6, 15 gives ten definitions, P_DIPL_6 to P_DIPL_15. A from
// above to gives an empty list.
QStringList Numbered(const QString &prefix, int from, int to, const QString &type)
{
    QStringList definitions;
    for (int n = from; n <= to; ++n)
        definitions.append(prefix + QString::number(n) + u' ' + type);
    return definitions;
}

} // namespace

namespace UpgradeScripts {

const QStringList &Version2001()
{
    // The order matters: Add_Name has to exist before the INSERT names it, and MY_ADDRID before
    // the Update fills it. The Update points the existing MYCONDS rows at the address row with
    // ADDRID 0 inserted here.
    static const QStringList lines = ScriptLines(R"SQL(
Alter TABLE ADDRESS Add COLUMN Add_Name VARCHAR(20) NOT NULL;
INSERT INTO ADDRESS (ADDRID, Add_Name, NAME) VALUES (0, "Home_Addr", "??????");
Alter TABLE MYCONDS Add COLUMN MY_EQUIPMENT VARCHAR(80);
Alter TABLE MYCONDS Add COLUMN MY_ADDRID INTEGER;
Alter TABLE Logbook Add COLUMN L_SAT_MODE VARCHAR(20);
Alter TABLE Logbook Add COLUMN L_SAT_NAME VARCHAR(30);
Update MYCONDS set MY_ADDRID = 0;
)SQL");
    return lines;
}

const QStringList &Version212()
{
    // The table is replaced, not altered, so its old rows are lost. The Drop has to come first
    // because the new table takes the same name.
    static const QStringList lines = QStringList{QStringLiteral("Drop TABLE STCHECK;")} +
                                     SchemaPart(CreateLogDBScript(), {"CREATE TABLE STCHECK "});
    return lines;
}

const QStringList &Version213()
{
    // The schedule table before it had an end date.
    static const QStringList lines = [] {
        QStringList all =
            SchemaPart(CreateLogDBScript(), {"CREATE TABLE SCHEDULE ", "CREATE UNIQUE INDEX SCHEDULE_Date "});
        // Works on single lines, so the column definition must stand on a line of its own in the
        // creation script. Version300 adds S_EndDate later; if it were left in here, that Alter
        // would meet an existing column.
        all.removeIf([](const QString &line) { return line.contains(QLatin1String("S_EndDate")); });
        return all;
    }();
    return lines;
}

const QStringList &Version300()
{
    // SCHEDULE must already exist when the last statement runs, since it only adds the column.
    static const QStringList lines =
        ScriptLines(R"SQL(
CREATE TABLE RNDNAME (
  R_RoundNameID Counter,
  R_NAME VARCHAR(30),
  CONSTRAINT R_RoundID_PK PRIMARY KEY (R_RoundNameID));
)SQL") + SchemaPart(CreateLogDBScript(), {"CREATE TABLE RNDQSO "}) +
        QStringList{QStringLiteral("Alter TABLE SCHEDULE Add COLUMN S_EndDate Date;")};
    return lines;
}

const QStringList &ScheduleIndex()
{
    // The new index reuses the name, so the old one has to go first. It is created without UNIQUE,
    // so several rows may share one S_Date.
    static const QStringList lines = ScriptLines(R"SQL(
DROP INDEX SCHEDULE_Date ON SCHEDULE;
CREATE INDEX SCHEDULE_Date ON SCHEDULE (S_Date);
)SQL");
    return lines;
}

const QStringList &RestoreLogBookIndexes()
{
    // WITH PRIMARY makes L_QSONR the primary key, so the statement fails if the table holds
    // duplicate or NULL numbers. The other indexes allow duplicates.
    static const QStringList lines = ScriptLines(R"SQL(
CREATE INDEX LOGBOOK_PK ON LOGBOOK(L_QSONR) WITH PRIMARY;
CREATE INDEX LOGBOOK_DATETIME ON LOGBOOK (L_DATE, L_TIME);
CREATE INDEX LOGBOOK_CALL ON LOGBOOK (L_CALL);
CREATE INDEX LOGBOOK_L_CALLID ON LOGBOOK (L_CALLID);
CREATE INDEX LOGBOOK_L_BANDID ON LOGBOOK (L_BANDID);
CREATE INDEX LOGBOOK_L_MODEID ON LOGBOOK (L_MODEID);
)SQL");
    return lines;
}

const QStringList &BandPlan()
{
    // The table and its rows come from two different scripts; the table part must stay in front.
    static const QStringList lines = SchemaPart(CreateLogDBScript(), {"CREATE TABLE BANDPlan "}) +
                                     SchemaPart(InsertBandScript(), {"INSERT INTO BANDPlan "});
    return lines;
}

const QStringList &Version410()
{
    // No default is given, so existing QSOs have NULL in both columns.
    static const QStringList lines = ScriptLines(R"SQL(
Alter TABLE Logbook Add COLUMN L_Incomplete SmallInt;
Alter TABLE Logbook Add COLUMN L_QSOSEQNR INTEGER;
)SQL");
    return lines;
}

const QStringList &Version500()
{
    // Columns are added before the Updates that fill them. The card number and both received flags
    // get 0 in existing QSOs, while the new date columns stay NULL. Both views are dropped before
    // StatViews creates them again under the same names.
    static const QStringList lines =
        QStringList{QStringLiteral("Alter TABLE PRIV_STAT Drop COLUMN GENERATESQL;")} +
        AddColumns(QStringLiteral("PRIV_STAT"),
                   {QStringLiteral("Description Varchar(200)"), QStringLiteral("LOTW SmallInt"),
                    QStringLiteral("eQSL SmallInt")}) +
        AddColumns(QStringLiteral("MYCONDSO"), {QStringLiteral("MY_LOTWSTATION VARCHAR(40)")}) +
        QStringList{QStringLiteral("Update MYCONDSO set My_TimeDiff = 0 where My_TimeDiff is NULL;")} +
        AddColumns(QStringLiteral("Logbook"),
                   {QStringLiteral("L_QSL_CardNr INTEGER"), QStringLiteral("L_QSL_Send_date Date"),
                    QStringLiteral("L_QSL_RECEIVED_date Date"), QStringLiteral("L_LOTW_Status Varchar(10)"),
                    QStringLiteral("L_LOTW_Send_date Date"), QStringLiteral("L_LOTW_RECEIVED SmallInt"),
                    QStringLiteral("L_LOTW_RECEIVED_date Date"), QStringLiteral("L_eQSL_Status Varchar(10)"),
                    QStringLiteral("L_eQSL_Send_date Date"), QStringLiteral("L_eQSL_RECEIVED SmallInt"),
                    QStringLiteral("L_eQSL_RECEIVED_date Date")}) +
        ScriptLines(R"SQL(
Update Logbook set L_QSL_CardNr = 0, L_LOTW_RECEIVED = 0, L_eQSL_RECEIVED = 0, L_LOTW_Status = "", L_eQSL_Status = "";
VIEW DROP Stat;
VIEW DROP ALL_STATREP;
)SQL") + StatViews();
    return lines;
}

const QStringList &SetDatesToNull()
{
    // Each column needs its own statement, as its where clause must test that column alone. Both
    // places of %1 take the name: "Update Logbook set L_QSL_Send_date = NULL where L_QSL_Send_date
    // = 0;". A second run finds no zeros and changes nothing.
    static const QStringList lines = [] {
        QStringList all;
        for (const char *column : {"L_QSL_Send_date", "L_QSL_RECEIVED_date", "L_LOTW_Send_date",
                                   "L_LOTW_RECEIVED_date", "L_eQSL_Send_date", "L_eQSL_RECEIVED_date"})
            all.append(
                QStringLiteral("Update Logbook set %1 = NULL where %1 = 0;").arg(QLatin1String(column)));
        return all;
    }();
    return lines;
}

const QStringList &Version510()
{
    static const QStringList lines = [] {
        // Adds ten P_DIPL_ columns (6 to 15) and eleven C_SP columns (5 to 15), continuing the
        // numbers after P_DIPL_5 and C_SP4 in the field map.
        QStringList all = AddColumns(QStringLiteral("PQTH"), Numbered(QStringLiteral("P_DIPL_"), 6, 15,
                                                                      QStringLiteral("VARCHAR(20)"))) +
                          AddColumns(QStringLiteral("Callbook"),
                                     Numbered(QStringLiteral("C_SP"), 5, 15, QStringLiteral("VARCHAR(20)"))) +
                          AddColumns(QStringLiteral("Logbook"), {QStringLiteral("L_MyQTHID Integer"),
                                                                 QStringLiteral("L_MyCondID Integer"),
                                                                 QStringLiteral("L_MyEventID Integer")});
        // The tables are kept in a list of their own so that the type replacement below touches
        // only them.
        QStringList tables = SchemaPart(CreateLogDBScript(), {"CREATE TABLE MYQTH ", "CREATE TABLE WCONDS ",
                                                              "CREATE TABLE Events ", "CREATE TABLE QSLTEXT ",
                                                              "INSERT INTO QSLTEXT "});
        // The own station's time difference of a version-5 file is a float.
        tables.replaceInStrings(QStringLiteral("MY_TIMEDIFF NUMERIC"), QStringLiteral("MY_TIMEDIFF Single"));
        all += tables;
        // These rows go into Events and WCONDS, so they must follow the statements that create
        // those tables.
        all += SchemaPart(InsertMyQTHScript(), {"INSERT INTO Events ", "INSERT INTO WCONDS "});
        return all;
    }();
    return lines;
}

const QStringList &TNKGroups()
{
    // Only rows are inserted; GRPNAME has to exist already.
    static const QStringList lines = SchemaPart(CreateLogDBScript(), {"INSERT INTO GRPNAME "});
    return lines;
}

const QStringList &UpdtGroup()
{
    // The group id changes from -1 to -3 in both tables, so the QSOs assigned to the group still
    // find its name. Running only one of the statements would separate them.
    static const QStringList lines = ScriptLines(R"SQL(
Update GrpName set grpID=-3 where GrpId = -1;
Update QSOGrp  set QGrpID=-3 where QGrpID = -1;
)SQL");
    return lines;
}

const QStringList &CreateAwardTable()
{
    static const QStringList lines =
        SchemaPart(CreateLogDBScript(), {"CREATE TABLE AWARD_CTRL ", "INSERT INTO AWARD_CTRL "});
    return lines;
}

const QStringList &V5SortRules()
{
    // Besides the sort rules, the step extends CallBook; the new columns get no values, so
    // existing entries have NULL there.
    static const QStringList lines =
        SchemaPart(CreateLogDBScript(), {"CREATE TABLE SORTRULE ", "INSERT INTO SORTRULE "}) +
        AddColumns(QStringLiteral("CallBook"),
                   {QStringLiteral("C_STREET VARCHAR(80)"), QStringLiteral("C_AddrName VARCHAR(80)"),
                    QStringLiteral("C_City VARCHAR(80)"), QStringLiteral("C_REGION VARCHAR(80)"),
                    QStringLiteral("C_Country VARCHAR(80)"), QStringLiteral("C_ZIP VARCHAR(25)"),
                    QStringLiteral("C_DXCC VARCHAR(6)"), QStringLiteral("C_PrefixNR SMALLINT"),
                    QStringLiteral("C_IsQSLMgr CHAR(1)")});
    return lines;
}

const QStringList &OldStatistics()
{
    static const QStringList names =
        QString::fromUtf8(
            "agcw|castillos_valencia|castillos|cia|cisa|comarcas_andalucia|comarcas_aragon|comarcas "
            "catalanas|"
            "comarcas_castilla_la_mancha|comarcas valencianas|castillos catalunya|castillos_portugueses|ddfm|"
            "diploma estaciones ferrocarril|dfcf|faros_portugueses|dia|dibrazil|dichile|did|die|diei|difm|"
            "difmfo|difo|dig|dig members|islas_portuguesas|diportugal|municipios_espa\u00D1a|dok|dsw|dxcc|"
            "ermitas|faros_ea|FAROS EA|FOC|giagermany|gridsquare|ha_counties|hermandades|holyland|hsc|iia|"
            "iocroatia|iosascot|iota|iota_af|iota_an|iota_as|iota_eu|iota_na|iota_oc|iota_sa|iota_sum|itu|"
            "ja_jcc|ja_pref|jiia|kanton|mf|molinos|MUNICIPIOS ESPA\u00D1A|oe_adl|ok_okres|on_provinzen|"
            "pa_provinzen|rda|rra|rtc|scotia|sm_laen|sp_woje|tpea|us_counties|us_islands|waba|wae|waip|wala|"
            "wanca|was|waz|wpx|zlbranches")
            .split(u'|');
    return names;
}

} // namespace UpgradeScripts
