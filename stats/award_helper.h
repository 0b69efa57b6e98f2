#pragma once

// The working set of one award: which logged QSOs qualify for it, the fewest of them that cover every
// band group and mode group combination of each key (the needed ones), and the award control table
// AWARD_CTRL kept in step with the operator's choice.
//
// The working set is a table QSOSBM_<award id> of the temporary database, which is attached to the log
// connection, so that one connection reads the log and writes the working set.

#include "stats/report_record.h"
#include "stats/stat_sql.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class TZDQ_ADOConnection;

// Statuses of a QSO within one award (AWARD_CTRL.A_STATUS; Sel_Status of the working set).
namespace TAwardStatus {
constexpr int Deselected = 0; // working set only
constexpr int Rejected = 8;
constexpr int Proposed = 9; // working set only
constexpr int Selected = 10;
constexpr int Submitted = 11;
constexpr int Credited = 12;
} // namespace TAwardStatus

// One candidate QSO while needs are computed.
struct TQSOInfo {
    qint32 QSONr = 0;
    qint32 BandID = 0;
    qint32 ModeID = 0;
    qint32 SelStatus = 0; // -1: dropped from the working set
    qint32 NotNeeded = 0; // 1: kept (already in the award) but not needed
    qint32 LoTWReceived = 0;
};

// The pair rule over the QSOs of one key: drops what another QSO covers, keeps what is in the award.
void ComputeKeyNeeds(std::vector<TQSOInfo> &qsos, const std::vector<quint32> &modeMasks,
                     const std::vector<quint32> &bandMasks);

class TAwardHelper {
public:
    // The log connection and the temporary database file; the statistic is made current in the checker.
    TAwardHelper(const TStatisticReportRecord &definition, TZDQ_ADOConnection &log,
                 const QString &tempDBFile = QString());
    ~TAwardHelper();
    TAwardHelper(const TAwardHelper &) = delete;
    TAwardHelper &operator=(const TAwardHelper &) = delete;

    // Kinds of BuildAwardQuery.
    enum QueryKind { WorkingSet = 0, OtherQualifying = 1, QualifyingWithoutControl = 2 };

    void LoadGroupMasks();
    // Drops and rebuilds the working set, then computes the needs. Throws when it cannot be built.
    void BuildQualifyTable();
    // The statement, in Statement, over the given column list.
    void BuildAwardQuery(int kind, const QString &columns);
    void BuildAwardQSOQuery();
    // Needs again for the rows of one key; false when a change failed (nothing of it kept).
    bool RecomputeKey(const QVariant &key);
    void AcceptProposed();
    // The working set into AWARD_CTRL in one transaction; on failure the error is shown, nothing is
    // changed and false comes back.
    bool SaveSelection();

    qint32 AwardID() const { return Definition.AwardID(); }
    QString ViewName() const;
    QString TableName(int kind) const;
    // The working set as the log connection names it.
    QString TempRef() const;
    void CreateAwardViews(bool force);
    void RegisterViews();
    TZDQ_ADOConnection &Log() const { return m_log; }

    TStatisticReportRecord Definition;
    TGenSQLHelper SQLGen;
    QStringList QualifyLines;
    bool HasDeleteMark = false;
    QString KeyTable;
    QString DescTable;
    QString TempDBFile;
    bool KeyInLogbook = false;
    bool KeyIsVariable = false; // type V: the key table holds (S_Key, S_QSONR)
    std::vector<quint32> ModeMasks;
    std::vector<quint32> BandMasks;
    QStringList Statement;
    QString ModeColumns;
    QString BandColumns;
    QString TempTable;
    QString Prompt;
    QString Field;
    QString DescKey;
    QString DescField;
    QString KeyCaption;
    bool DescUsable = false;
    bool HasDescription = false;
    bool CountLoTW = false;
    bool CountEQSL = false;
    bool Usable = false; // the statistic could be analysed

private:
    QString tempSchema();
    void buildQualifyLines();
    QStringList candidateStatement() const;
    QStringList allQSOsSelect() const;
    QString keyJoin(const QString &logbook) const;
    QString groupColumns(const QString &crossTable, const QString &names) const;
    bool computeNeeds(const QString &where, const QVariant &key);

    TZDQ_ADOConnection &m_log;
    QString m_schema; // the temporary database's schema on the log connection
};

// The working set's columns of the award view ("Generic Award QSO List").
QString AwardViewName(const QString &awardName);
