#pragma once

// A statistic report or award computed over the whole log in one cross-tab statement: per key the best
// status on every band and report mode group, the status of the user's band groups, totals in five
// tiers and the keys of the description table never worked. Equal windows share one computed report
// through the process-wide cache.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class TStatisticReportRecord;
class TSTCheck;
class TZDQ_ADOConnection;
class TStatisticController;
namespace tnk::jet {
class Query;
}

// Cell status values: -1 no QSO, 0 worked, 1 card, 2 electronic, 3 both; awards also 8 rejected,
// 10 selected, 11 submitted, 12 accepted.
namespace TStatTotalKind {
constexpr int Worked = 0;
constexpr int Confirmed = 1;
constexpr int Selected = 10;
constexpr int Submitted = 11;
constexpr int Accepted = 12;
} // namespace TStatTotalKind

// Statuses of one key and mode group, indexed by band group id 0..Count.
class TStatisticBandStatus {
public:
    explicit TStatisticBandStatus(int count = 0) : m_values(size_t(count < 0 ? 0 : count) + 1, -1) {}
    int Count() const { return int(m_values.size()) - 1; }
    // -1 outside 0..Count.
    int Value(int index) const;
    // Ignored outside 0..Count.
    void SetValue(int index, int value);

private:
    std::vector<qint8> m_values;
};

// Counters of one mode group and tier, indexed by band group id 0..Count.
class TStatisticBandTotals {
public:
    explicit TStatisticBandTotals(int count = 0) : m_counters(size_t(count < 0 ? 0 : count) + 1, 0) {}
    int Count() const { return int(m_counters.size()) - 1; }
    qint32 Value(int index) const;
    void Add(int index);

private:
    std::vector<qint32> m_counters;
};

struct TStatisticReportItem {
    QString Description;
    // Mode group id -> statuses; a needed key has none.
    std::map<qint32, TStatisticBandStatus> Modes;
};

class TInMemoryStatisticReport : public QObject {
    Q_OBJECT
public:
    // Computed over the given log.
    TInMemoryStatisticReport(TZDQ_ADOConnection &db, const TStatisticReportRecord &definition);
    ~TInMemoryStatisticReport() override;
    TInMemoryStatisticReport(const TInMemoryStatisticReport &) = delete;
    TInMemoryStatisticReport &operator=(const TInMemoryStatisticReport &) = delete;

    bool Matches(const TStatisticReportRecord &definition) const;
    // Recomputes everything; false (and the content kept) when the statistic is 0 or less or the main
    // statement cannot be opened.
    bool Calculate();
    // One holder less; the last one frees the report through the controller.
    void Release();

    int Count() const { return int(m_rows.size()); }
    QString KeyText(int row) const;
    QString Description(int row) const;
    const TStatisticReportItem *Item(int row) const;
    // The decimal status, empty when the row has no line for the mode group or the band id is out of
    // range.
    QString CellStatusText(int row, qint32 modeGroupId, qint32 bandGroupId) const;
    // Comma lists of the shown band and mode groups.
    bool RowIsNeeded(int row, const QString &bandGroupIds, const QString &modeGroupIds) const;
    qint32 Total(qint32 modeGroupId, int tier, qint32 bandGroupId) const;
    // Sum of Total over the listed groups whose id is at most MaxBandID (the single bands).
    qint32 BandsTotal(qint32 modeGroupId, int tier, const std::vector<qint32> &bandGroupIds) const;
    // The statement that lists the QSOs behind one cell.
    void BuildCellQSOSelect(QStringList &list, qint32 bandGroupId, const QString &key,
                            qint32 modeGroupId) const;

    qint32 RefCount = 0;
    QString MyQTHs;
    QString Events;
    qint32 StatID = 0;
    qint32 AwardID = 0;
    qint32 KeyStart = 0;
    qint32 KeyLength = 0;
    bool ShowDeleted = false;
    QString StatName;
    QString Prompt;
    QString KeyExpression;
    QString Field;
    qint32 ColumnCount = 0;
    qint32 MaxBandID = 0;
    bool IntegerKeys = false;

    // The statements of the last build.
    QStringList MainStatement;
    QStringList NeededStatement;
    QStringList CellSQLHead;
    QStringList CellSQLTail;

signals:
    // Around every recalculation, so that each window showing the report follows it.
    void AboutToChange();
    void Changed();

private:
    friend class TStatisticController;
    struct KeyLess {
        bool integer = false;
        bool operator()(const QString &a, const QString &b) const;
    };
    using ItemMap = std::map<QString, std::unique_ptr<TStatisticReportItem>, KeyLess>;
    using TotalsMap = std::map<qint32, TStatisticBandTotals>;

    // A band group of the user's: the best (any) or the lowest (all) status of its member bands.
    struct UserGroup {
        qint32 id = 0;
        bool any = false;
        std::vector<int> members;
    };
    // Where the lines of the cross tab have got to: the item of the key of the last line.
    struct LineCursor {
        QString previous;
        bool started = false;
        TStatisticReportItem *item = nullptr;
    };
    // A row of the description table as stored, for the needed keys found without a statement.
    struct DescriptionRow {
        QString key;
        QString text;
        bool deleted = false;
    };

    // The user's band groups as the band list tells them ("id=|members" or "id=&members").
    static std::vector<UserGroup> ParseUserGroups(const QStringList &lines);
    void BuildStatements();
    void Clear();
    void LoadCrossTabFrom(tnk::jet::Query &query, const std::vector<UserGroup> &groups);
    void LoadStoredKeys(tnk::jet::Query &query, const std::vector<UserGroup> &groups);
    TStatisticReportItem *ItemOfLine(LineCursor &cursor, const QString &key);
    void SetBandStatus(TStatisticBandStatus &statuses, qint32 mode, int band, int status);
    void AddModeLine(TStatisticReportItem &item, qint32 mode, TStatisticBandStatus statuses,
                     const std::vector<UserGroup> &groups);
    void LoadDescriptions();
    void LoadNeeded();
    void AddNeededKeys();
    void CountStatus(qint32 mode, int column, int status);
    void IndexRows();
    TotalsMap &TotalsOf(int tier);
    const TotalsMap *TotalsOf(int tier) const;

    TZDQ_ADOConnection &m_db;
    TStatisticController *m_owner = nullptr;
    // Why the last build gave no statement; empty when it gave one or the operator was told already.
    QString m_buildProblem;
    QString m_descriptionQuery;
    bool m_descriptionDeletes = false;
    // The statement groups by the stored key: keys are written and modes put into their groups here,
    // and the needed keys follow from the keys read (when the description table's key is a text).
    bool m_keysInCode = false;
    bool m_neededInCode = false;
    std::vector<DescriptionRow> m_descriptionRows;
    std::vector<QByteArray> m_workedKeys; // as written, UTF-8, in the order of the log's text collation
    using DescriptionMap = std::map<QString, QString, KeyLess>;
    using KeySet = std::set<QString, KeyLess>;
    DescriptionMap m_descriptions{KeyLess{}};
    KeySet m_deletedKeys{KeyLess{}};
    ItemMap m_items;
    std::vector<std::pair<const QString *, TStatisticReportItem *>> m_rows;
    TotalsMap m_worked, m_confirmed, m_selected, m_submitted, m_accepted;
};

class TStatisticController {
public:
    TStatisticController() = default;
    ~TStatisticController();
    TStatisticController(const TStatisticController &) = delete;
    TStatisticController &operator=(const TStatisticController &) = delete;

    // The cached report equal to the definition, else a new one computed at once over the log; one
    // holder more.
    TInMemoryStatisticReport *AcquireReport(TZDQ_ADOConnection &db, const TStatisticReportRecord &definition);
    int Count() const { return int(m_reports.size()); }

private:
    friend class TInMemoryStatisticReport;
    void Remove(TInMemoryStatisticReport *report);
    std::vector<std::unique_ptr<TInMemoryStatisticReport>> m_reports;
};

TStatisticController &GetStatisticController();
// Frees the controller and every report (program end, another log, tests).
void FreeStatisticController();

// Equal comma lists of ids: identical texts, or the same distinct entries in any order.
bool SameStatIDList(const QString &a, const QString &b);

// The description table of the checker's current statistic, when it is a table of this log with the key
// column; the names come quoted for statement text.
struct DescTableInfo {
    bool usable = false;
    bool hasDeleted = false;
    bool hasDescription = false;
    bool keyIsText = false;
    QString table; // quoted
    QString key;   // quoted
    QString field; // quoted
    QString deleted;
};
DescTableInfo DescriptionTableInfo(TZDQ_ADOConnection &db, const TSTCheck &check);

// Each built statement is left in a file of the program folder, so that a failing one can be looked at.
void WriteDiagnostic(const QString &fileName, const QStringList &lines);
