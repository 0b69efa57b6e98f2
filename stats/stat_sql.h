#pragma once

// The SQL of one statistic over the whole log: its check SQL taken apart, the key field's table and
// alias, and the named pieces (key, QSL value, FROM lines, conditions, joins) from which the key-count
// and key-per-QSO statements are put together. Also the small services of the statistic tables:
// the per-statistic key tables, the next STATID, the default displayed statistics.
//
// Check SQL and names come from definitions that travel in exchange files: a whole statement is only
// handed out when it is one statement that reads (callers that assemble their own from the pieces
// check theirs with tnk::logview::IsReadOnlyStatement).

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class TZDQ_ADOConnection;

class TGenSQLHelper {
public:
    // The log whose statistic tables and columns are read.
    explicit TGenSQLHelper(TZDQ_ADOConnection &db) : m_db(&db) {}

    struct TableEntry {
        QString Name;
        QString Alias;
        bool Joined = false;
    };

    // Inputs.
    qint32 StatID = 0;
    QString QTHList;   // comma list of own-QTH ids; empty: all
    QString EventList; // comma list of event ids; empty: all

    // False when the statistic's tables cannot be joined or anything fails.
    bool Analyse();
    // Why Analyse gave false, empty when the operator was told already (a table without a join rule).
    QString Problem;

    QString KeyExpression(const QString &alias) const;
    // The column the key is read from when the key is that column's text in upper case without the
    // spaces around it, else empty: grouped by the column, each stored value is written once
    // (StatKeyAsWritten) instead of once per QSO.
    QString StoredKeyColumn() const;
    QString QSLStatusExpression() const;
    // Per QSO, what counts as an electronic confirmation (the status adds 2 when its maximum is above
    // 0); empty when only cards count.
    QString ElectronicQSLValue() const;
    // The standard conditions, each line prefixed by the separator, which becomes " and " after the first.
    QStringList ConditionLines(QString &separator) const;
    // Empty for a table without a join rule (after telling the operator).
    QString JoinCondition(const QString &alias, const QString &table) const;
    QString TableOfField(const QString &field);
    // Again after TableOfField added tables: the FROM lines, and the join lines each behind Separator.
    void BuildFromLines() { buildFromLines(); }
    bool BuildJoinLines() { return buildJoinLines(); }

    // The key-count statement: S_Key, S_BandID, S_MODEID, S_QSLR, S_NrQSO, S_NrQSL (the confirmed
    // QSOs) per key, band and mode.
    QStringList StatisticStatement() const;
    // One row per counted QSO with its key: S_Key, L_QSONr, L_QTHID, L_CallID.
    QStringList KeyStatement() const;

    // Results of Analyse.
    QString StatType;
    bool FieldIsText = true;
    bool FieldIsNumeric = false;
    std::vector<TableEntry> TableList;
    QString ViewAlias;
    QString ViewName;
    QString FromPrefix;
    QStringList WhereLines;
    bool HasWhere = false;
    bool HasJoins = false;
    bool HasNotNull = false;
    bool HasNotEmpty = false;
    QString StatTableName;
    QString StatTableAlias;
    QString LogbookAlias;
    QString KeyExpr;
    QString QSLValue; // per QSO: above 0 when it is confirmed
    QString QSLSum;
    QStringList FromLines;
    QString QTHFilter;
    QString EventFilter;
    QString NotNullFilter;
    QString NotEmptyFilter;
    QStringList JoinLines;
    QString Separator;

private:
    bool analyse();
    void parseFromClause(QString text);
    void parseFromList(const QString &text);
    QString rewriteWhereLine(const QString &line);
    void addTable(const QString &name, const QString &alias, bool joined);
    int indexOfTable(const QString &name) const;
    void buildFromLines();
    void buildFilters();
    bool buildJoinLines();

    TZDQ_ADOConnection *m_db;
    QString m_field; // trimmed FIELD
    qint32 m_keyStart = 0;
    qint32 m_keyLength = 0;
    bool m_lotw = false;
    bool m_eqsl = false;
    QStringList m_lines; // the stored check SQL, upper case
    int m_fromLine = -1;
    int m_whereLine = -1;
};

// A stored key as the statistic writes it (Trim(UCase(...)) in a statement): upper case, without the
// spaces around it.
QString StatKeyAsWritten(const QString &stored);

// The key-count statement of a statistic (own QTHs of a report when given); false: no statement.
bool BuildStatisticSQL(TZDQ_ADOConnection &db, qint32 statID, QStringList &lines,
                       const QString &qthList = QString());
bool BuildStatisticKeySQL(TZDQ_ADOConnection &db, qint32 statID, QStringList &lines);

// The key-count statement over some QSOs only, by their numbers.
struct TStatisticQSOSQL {
    QStringList Lines;
    int NumbersLine = -1;
    QString QSONrColumn;
    bool Empty() const { return Lines.isEmpty(); }
    QStringList For(const QList<qint32> &qsoNrs) const;
    QString Condition(const QList<qint32> &qsoNrs) const;
};
bool BuildStatisticQSOSQL(TZDQ_ADOConnection &db, qint32 statID, TStatisticQSOSQL &sql,
                          const QString &qthList = QString());

bool StatTableExists(TZDQ_ADOConnection &db, const QString &name);
// A table of the log's schema or of the statistics database: never a key table.
bool IsStatSchemaTable(const QString &name);
// The key table (S_Key, S_QSONR) of a variable statistic. False when a statement fails or the name
// belongs to another table.
bool CreateStatKeyTable(TZDQ_ADOConnection &db, const QString &name, bool dropFirst);
// Drops a key table: never a table of the schema, and only one of exactly the key table's columns.
bool DropStatKeyTable(TZDQ_ADOConnection &db, const QString &name);
// The STATID for a new definition of Priv_Stat (from 1) or STD_Stat (from 1000000); -1 for another table.
qint32 NextStatID(TZDQ_ADOConnection &db, const QString &table);
// The STATIDs of the "D" statistics in list order, comma-separated.
QString DisplayedStatisticIDs(TZDQ_ADOConnection &db);
bool SameIDList(const QString &a, const QString &b);
