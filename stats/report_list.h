#pragma once

// One statistic report in memory: the keys a statistic found in the log, each with its QSOs summed
// per band and mode, turned into one row of status cells per key over the report's band and mode
// groups, with needed, worked and confirmed totals. The in-memory statistics keep such lists alive and
// feed them QSO by QSO.

#include "stats/stat_sql.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;
class TZDQ_ADOConnection;
class TStatisticReportRecord;

struct TStatGroupMember {
    qint32 id = 0; // band or mode id
    QChar op;      // '&': all members needed; any other: one is enough
};

struct TStatGroup {
    QString name;
    qint32 repId = 0;
    std::vector<TStatGroupMember> members;
};
using TStatGroupList = std::vector<TStatGroup>;

// Cell status values.
namespace TCellStatus {
constexpr int None = 0;
constexpr int New = 1; // single-key grid only: never worked
constexpr int Needed = 2;
constexpr int Worked = 3;
constexpr int Confirmed = 4;
} // namespace TCellStatus

// One row: the key (and its description) with N status cells addressed 1..N.
struct TStatCol {
    QString key;
    QString description;
    bool hasDescription = false;
    QByteArray cells;
    QString Text() const { return hasDescription ? key + u',' + description : key; }
};

// (band groups + 1) x (mode groups + 1) cells; the last band and mode group stand for all of them.
class TStatTotalCol {
public:
    TStatTotalCol(int bandGroups = 0, int modeGroups = 0);
    void Count(int band, int mode, int status);
    // Running best status of a total cell; counted and reset to needed by CountBest.
    void RaiseBest(int band, int mode, int status);
    void CountBest(int band, int mode);
    int Worked(int band, int mode) const;
    int Confirmed(int band, int mode) const;
    int Needed(int band, int mode) const;
    int BandGroups() const { return m_bands; }
    int ModeGroups() const { return m_modes; }

private:
    struct Cell {
        quint16 confirmed = 0, worked = 0, needed = 0;
        quint8 best = TCellStatus::Needed;
    };
    const Cell *at(int band, int mode) const;
    Cell *at(int band, int mode) { return const_cast<Cell *>(std::as_const(*this).at(band, mode)); }
    int m_bands = 0;
    int m_modes = 0;
    std::vector<Cell> m_cells;
};

// The widest of the texts measured while building, in pixels.
struct TTextExtent {
    QString text;
    int width = 0;
    int height = 0;
};
using TTextMeasure = std::function<QSize(const QString &)>;

class TStatReportList {
public:
    // One band and mode a key was worked on.
    struct Entry {
        quint8 band = 0;
        quint8 mode = 0;
        qint32 confirmed = 0; // confirmed QSOs: 0 worked, above 0 confirmed
        qint32 qsos = 0;      // QSOs behind the entry; the entry goes when they are gone
    };
    // What some QSOs count under one key part, band and mode.
    struct QSOCount {
        QString key;
        quint8 band = 0;
        quint8 mode = 0;
        qint32 qsos = 0;
        qint32 confirmed = 0;
    };
    using QSOCounts = std::vector<QSOCount>;
    struct KeyRow {
        QString key;
        std::vector<Entry> entries;
    };

    // Statistic fields.
    QString StatName, DescDB, DescTable, DescKey, DescField, KeyTable, KeyField;
    qint32 StatID = 0, StatStatus = 0, KeyStart = 0, KeyLength = 0;
    QChar StatType;
    bool IntegerKeys = false, LoTW = false, eQSL = false;
    // Report fields.
    QString ReportName, ReportDescription, MyQTHs, Bands, Modes, LayoutName, Title;
    qint32 RepID = 0, Layout = 0;
    bool IsStandard = false;
    // An empty result is told ("Swempty") where the operator asked for the report; a report held in
    // the background for the spot and QSO statuses is simply empty on a log without QSOs.
    bool TellEmpty = true;
    TStatGroupList BandGroups, ModeGroups;
    // The report SQL, filled by the statistic data module, and the same over chosen QSOs.
    QStringList SQL;
    TStatisticQSOSQL QSOSQL;

    // Makes the statistic current in the process-wide checker (by id, else by name) and copies it; the
    // key column's type is read from the log.
    bool SetStatistic(TZDQ_ADOConnection &db, qint32 id, const QString &name);
    // Copies the report's fields and reads its band and mode groups from db.
    void SetReport(TZDQ_ADOConnection &db, const TStatisticReportRecord &record);
    // Group ids joined by ","; kind "Band" or "Mode".
    static TStatGroupList LoadGroups(TZDQ_ADOConnection &db, const QString &ids, const QString &kind);
    // An empty result (where told) and a failure are shown in boxes over parent.
    bool LoadFromSQL(TZDQ_ADOConnection &db, const QStringList &lines, QWidget *parent);
    // The key descriptions come from db.
    void Build(TZDQ_ADOConnection &db, const TTextMeasure &measure = {});
    // delta: change of the confirmed QSOs; qsoDelta: QSOs added (+1) or taken (-1).
    void AddQSOEntry(const QString &key, qint32 bandId, qint32 delta, qint32 modeId, qint32 qsoDelta = 0);
    // What the numbered QSOs count now, read through QSOSQL (empty without it); throws on a failure.
    QSOCounts ReadQSOCounts(TZDQ_ADOConnection &db, const QList<qint32> &qsoNrs) const;
    // Adds (sign 1) or takes away (sign -1) what ReadQSOCounts read.
    void ApplyQSOCounts(const QSOCounts &counts, int sign);
    // Grows with every read of the keys, so that a figure read before it is known to be stale.
    quint64 LoadSerial() const { return m_loadSerial; }
    static quint64 LastLoadSerial();
    void SetShowNeeded(bool on);

    bool ShowDescription() const { return Layout & 16; }
    bool ShowDeleted() const { return Layout & 32; }
    bool NeededOnly() const { return Layout & 64; }
    bool ShowNeeded() const { return Layout & 128; }
    int Orientation() const { return (Layout & 3) == 0 || (Layout & 3) == 1 ? 1 : 2; }
    const TStatGroupList &OuterList() const { return Orientation() == 1 ? BandGroups : ModeGroups; }
    const TStatGroupList &InnerList() const { return Orientation() == 1 ? ModeGroups : BandGroups; }

    // The sorted keys.
    int KeyCount() const { return int(m_keys.size()); }
    const KeyRow &KeyAt(int index) const { return m_keys.at(size_t(index)); }
    int FindKey(const QString &key) const;
    QString KeyPart(const QString &key) const;

    // Rows 1..RowCount, cells 1..CellCount.
    int RowCount() const { return int(m_rows.size()); }
    int CellCount() const { return m_rows.empty() ? -1 : int(m_rows.front().cells.size()); }
    const TStatCol &Row(int r) const { return m_rows.at(size_t(r - 1)); }
    QString RowKeyText(int r) const;
    QString RowDescription(int r) const;
    int CellStatus(int r, int c) const;
    QChar CellChar(int r, int c) const { return StatusChar(CellStatus(r, c)); }
    static QChar StatusChar(int status);
    QString OuterName(int c, int *firstColumn = nullptr, int *position = nullptr) const;
    QString InnerName(int c) const;
    QString BandIDsOfColumn(int c) const;
    QString ModeIDsOfColumn(int c) const;
    const TStatTotalCol &Totals() const { return m_totals; }

    // Single-key grid: rows are the inner groups, columns the outer ones.
    void EvaluateKey(const QString &key);
    int KeyCellStatus(int row, int column) const;
    int FindGroupColumn(qint32 bandId, qint32 modeId) const;
    int FindGroupRow(qint32 bandId, qint32 modeId) const;
    QByteArray KeyCells() const { return m_keyCells; }

    // Measured while building.
    TTextExtent WidestOuter, WidestInner, WidestKey, WidestDescription, WidestRow;

private:
    int KeyStatus(const TStatGroup &band, const TStatGroup &mode, int keyIndex) const;
    const TStatGroup &BandGroupOf(int outer, int inner) const;
    const TStatGroup &ModeGroupOf(int outer, int inner) const;
    int InsertKey(const QString &key);
    void AddCounts(const QString &part, quint8 band, quint8 mode, qint32 qsoDelta, qint32 confirmedDelta);
    void ComputeTotals();

    std::vector<KeyRow> m_keys;
    std::vector<TStatCol> m_rows;
    TStatTotalCol m_totals;
    QByteArray m_keyCells;
    quint64 m_loadSerial = 0;
};
