/*
 * Fills an open connection with a small log database and turns query results into one line of text
 * that a test can compare with a literal. The fixture's statements run in list order through the
 * Jet layer, so building it already exercises the translation of Jet DDL and inserts. For reading,
 * the rowsText overload that takes SQL opens the query and passes it to the other one, which steps
 * through the rows and has valueText print each field. Nothing is kept between calls except what
 * is in the database. Tests quote these rows in their expected answers, so a changed value here
 * changes those answers too.
 */
#include "jet_fixture.h"

#include <QStringList>

namespace tnk::jet::test {

// Expects a database without these tables, since the CREATE TABLE statements do not allow for
// existing ones.
void createLogFixture(Connection &db)
{
    // Order matters: a table comes before its indexes and rows. Inserts without a column list must
    // give one value per column in the order of the CREATE TABLE, so a new LOGBOOK column needs a
    // value in all four LOGBOOK rows. QSOs 1 and 4 have the same call in different case, and
    // L_QSL_MGR is Null in some rows and an empty text in another; tests count on both.
    const char *statements[] = {
        "CREATE TABLE LOGBOOK (L_CALLID INTEGER NOT NULL, L_CALL VARCHAR(15), L_QSONR INTEGER NOT NULL, "
        "L_QSL_MGR VARCHAR(15), L_QTHID INTEGER, L_DATE DATE, L_TIME DATE, L_BANDID SMALLINT NOT NULL, "
        "L_MODEID SMALLINT NOT NULL, L_QRG INTEGER, L_QSL_RECEIVED SMALLINT, L_LOTW_RECEIVED SMALLINT, "
        "L_NOTE LONGCHAR, L_Incomplete SMALLINT, L_QSL_CardNr INTEGER, CONSTRAINT LOGBOOK_PK PRIMARY KEY "
        "(L_QSONR))",
        "CREATE INDEX LOGBOOK_CALL ON LOGBOOK (L_CALL)",
        "CREATE TABLE CALLBOOK (C_CALLID INTEGER NOT NULL, C_CALL VARCHAR(15) NOT NULL, C_DXCC VARCHAR(6), "
        "C_PrefixNR SMALLINT, C_NOTE LONGCHAR, CONSTRAINT CALLBOOK_PK PRIMARY KEY (C_CALLID))",
        "CREATE UNIQUE INDEX CALLBOOK_CALL ON CALLBOOK (C_CALL)",
        "CREATE TABLE PQTH (P_QTHID INTEGER NOT NULL, P_CALLID INTEGER NOT NULL, P_DXCC VARCHAR(6), "
        "P_WAE VARCHAR(8), P_TIMEDIFF NUMERIC, CONSTRAINT PQTH_PK PRIMARY KEY (P_QTHID))",
        "CREATE TABLE BANDS (BANDID SMALLINT NOT NULL, [BAND] VARCHAR(15) NOT NULL, LOW_FREQ INTEGER NOT "
        "NULL, "
        "HIGH_FREQ INTEGER NOT NULL, CONSTRAINT BAND_PK PRIMARY KEY (BANDID))",
        "CREATE TABLE MODES (MODEID SMALLINT NOT NULL, MODE VARCHAR(15), CONSTRAINT MODE_PK PRIMARY KEY "
        "(MODEID))",
        "CREATE TABLE SORTRULE (RuleID Counter, RuleType VARCHAR(10) NOT NULL, RuleKey VARCHAR(40), "
        "Rule_QSL SMALLINT, Rule_QSLMgr SMALLINT, Rule_QSLCtry Integer, CONSTRAINT SORTRULE_PK PRIMARY KEY "
        "(RuleID))",
        "CREATE TABLE REPBNAME (REPID INTEGER NOT NULL, NAME VARCHAR(30), CONSTRAINT REPBNAME_PK PRIMARY KEY "
        "(REPID))",
        "CREATE TABLE REPBAND (REPID INTEGER NOT NULL, ID INTEGER NOT NULL, OP CHAR(1), "
        "CONSTRAINT REPBAND_PK PRIMARY KEY (REPID, ID))",
        "CREATE TABLE VERSION (ID VARCHAR(80) NOT NULL, INFO VARCHAR(200), CONSTRAINT VERSION_PK PRIMARY KEY "
        "(ID))",
        "CREATE TABLE GRPNAME (GRPID INTEGER NOT NULL, NAME VARCHAR(30), DESCRIPTION VARCHAR(80), CREATED "
        "DATE, "
        "CONSTRAINT GRPNAME_PK PRIMARY KEY (GRPID))",
        "INSERT INTO BANDS VALUES (1, \"160m\", \"1810\", \"2000\")",
        "INSERT INTO BANDS VALUES (3, \"40m\", 7000, 7100)",
        "INSERT INTO BANDS VALUES (5, \"20m\", 14000, 14350)",
        "INSERT INTO MODES VALUES (3, \"CW\")",
        "INSERT INTO MODES VALUES (9, \"SSB\")",
        "INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_DXCC, C_PrefixNR) VALUES (1, \"DL1ABC\", \"DL\", 10)",
        "INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_DXCC, C_PrefixNR) VALUES (2, \"W1AW\", \"K\", 5)",
        "INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_DXCC, C_PrefixNR) VALUES (3, \"OH2XYZ\", \"OH\", 20)",
        "INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_DXCC, C_PrefixNR) VALUES (4, \"DJ9MG\", \"DL\", 9)",
        "INSERT INTO PQTH VALUES (1, 1, \"DL\", \"\", 1)",
        "INSERT INTO PQTH VALUES (2, 2, \"K\", Null, -5)",
        "INSERT INTO PQTH VALUES (3, 3, \"OH\", \"\", 2)",
        "INSERT INTO LOGBOOK VALUES (1, \"DL1ABC\", 1, Null, 1, #03/15/2001#, #12/30/1899 14:30:00#, 5, 3, "
        "14025, "
        "1, 0, Null, 0, 7)",
        "INSERT INTO LOGBOOK VALUES (2, \"W1AW\", 2, \"\", 2, #03/15/2001#, #18:00#, 3, 9, 7050, 0, 1, "
        "\"nice\", 0, 7)",
        "INSERT INTO LOGBOOK VALUES (3, \"OH2XYZ\", 3, \"DJ9MG\", 3, #04/01/2002#, #08:05:00#, 5, 9, 14200, "
        "1, 1, "
        "Null, 1, 0)",
        "INSERT INTO LOGBOOK VALUES (1, \"dl1abc\", 4, Null, 1, #12/31/2002#, #23:59:00#, 1, 3, 1820, Null, "
        "0, Null, "
        "0, 8)",
        "INSERT INTO SORTRULE (RuleType, RuleKey, Rule_QSL, Rule_QSLMgr, Rule_QSLCtry) VALUES (\"QSL\", "
        "\"W\", 1, 1, 0)",
        "INSERT INTO SORTRULE (RuleType, RuleKey, Rule_QSL, Rule_QSLMgr, Rule_QSLCtry) VALUES (\"QSL\", "
        "\"VE\", 1, 1, 0)",
        "INSERT INTO SORTRULE (RuleType, RuleKey, Rule_QSL, Rule_QSLMgr, Rule_QSLCtry) VALUES (\"QSL\", "
        "\"DL\", 2, 2, 0)",
        "INSERT INTO REPBNAME VALUES (1, \"All\")",
        "INSERT INTO REPBNAME VALUES (2, \"HF-Low\")",
        "INSERT INTO REPBAND VALUES (1, 1, \"|\")",
        "INSERT INTO REPBAND VALUES (1, 3, \"|\")",
        "INSERT INTO REPBAND VALUES (1, 5, \"|\")",
        "INSERT INTO REPBAND VALUES (2, 1, \"|\")",
        "INSERT INTO REPBAND VALUES (2, 3, \"|\")",
        "INSERT INTO VERSION (ID, INFO) VALUES (\"VERSION\", \"0503\")",
        "INSERT INTO GRPNAME VALUES (-3, \"QSL Print intern\", \"Group used for the QSL-Print Wizard\", "
        "#02/01/1999#)",
    };
    // A statement that throws ends the loop, and the ones after it are not run.
    for (const char *sql : statements)
        db.execute(QString::fromUtf8(sql));
}

QString valueText(const QVariant &v)
{
    // Tested first because toString() gives an empty text for Null, which could then not be told
    // from a stored empty text: the row 2,"" prints as "2," and the row 2,Null as "2,<null>".
    if (!v.isValid() || v.isNull())
        return QStringLiteral("<null>");
    // Fifteen significant digits hide the rounding in the last bits, so 0.1 + 0.2 prints as 0.3,
    // and whole numbers print without a decimal point, such as 36965.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Reads forward with next() until the rows run out, so the query is used up afterwards. A query
// without rows gives an empty text.
QString rowsText(Query &q)
{
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.columnCount(); ++i)
            values << valueText(q.value(i));
        rows << values.join(QLatin1Char(','));
    }
    return rows.join(QStringLiteral(" / "));
}

QString rowsText(Connection &db, const QString &jetSql, const Params &params)
{
    // Needs a named variable, because the other overload takes its query by non-const reference.
    Query q = db.query(jetSql, params);
    return rowsText(q);
}

} // namespace tnk::jet::test
