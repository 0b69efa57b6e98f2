#pragma once

// The statistic definitions of the log (Priv_Stat) and the statistics database (STD_Stat) as one
// process-wide list, standard ones first, and the two forms of a check SQL that the single-QSO check
// evaluates: the SimpleCheck (one condition, decided in memory) and the SQL over the checker's own
// STCHECK row.

#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Standard definitions have STATIDs from here on; lower ones are private.
inline constexpr qint32 kFirstStandardStatID = 1000000;

struct TStatisticRecord {
    QString NAME;
    QString PROMPT;
    QString DBTABLE;
    QString DESCDB;
    QString DESCTABLE;
    QString DESCFIELD;
    QString DESCKEY;
    QString FIELD;
    QChar STATTYPE; // code 0 when empty
    QString STATTABLE;
    qint32 STATID = 0;
    QString DESCCALL;
    qint32 STATSTATUS = 0;
    qint32 KEYSTART = 0;
    qint32 KEYLENGTH = 0;
    QString CheckSQL;    // the STCHECK form
    QString SimpleCheck; // "FIELD;op;code;value;..." or empty
    QString Description;
    bool Active = false;
    bool LoTW = false;
    bool eQSL = false;
    // A definition whose table or column names are not plain names of this log: it counts no QSO
    // and gives no statement.
    bool Refused = false;
};

struct TCheckSQLForms {
    QString SimpleCheck;
    QString STCheckSQL;
};

// Both single-QSO forms of a stored check SQL; empty forms mean the statistic counts every QSO.
TCheckSQLForms RewriteCheckSQL(const QString &checkSQL, bool stripJoins);

// The QSO fields a STCHECK row holds (upper case).
const QStringList &STCheckFieldNames();

// A table or column name that may be written into a statement: letters, digits and "_", 1 to 32.
bool IsPlainSqlName(const QString &name);

class TZDQ_ADOConnection;

class TSTCheckStatList {
public:
    TSTCheckStatList();
    ~TSTCheckStatList();
    TSTCheckStatList(const TSTCheckStatList &) = delete;
    TSTCheckStatList &operator=(const TSTCheckStatList &) = delete;

    // Reads every definition again from the log database; database errors pass on.
    void Reload(TZDQ_ADOConnection &db);
    int Count() const { return int(m_records.size()); }
    const TStatisticRecord &At(int index) const { return *m_records.at(size_t(index)); }
    // Index of the first definition in list order; -1 when none.
    int IndexOfID(qint32 statID) const;
    int IndexOfName(const QString &name) const;
    // Counts the loads of every list of the process, so that what is derived from one sees a reload.
    int Generation() const { return m_generation; }

private:
    int m_generation = 0;
    std::vector<std::unique_ptr<TStatisticRecord>> m_records;
};

// The list, loaded from db when first asked for.
TSTCheckStatList &GetSTCheckStatList(TZDQ_ADOConnection &db);
bool STCheckStatListExists();
// Frees the list (at program end and when the log database changes; the next use loads it again).
void FreeSTCheckStatList();
// Reloads the list when it exists, else creates and loads it.
void ReloadSTCheckStatList(TZDQ_ADOConnection &db);
