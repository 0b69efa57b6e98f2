#pragma once

// The tracing country-information engine of the country table window's test page: it resolves a call
// as the program's engine does and writes every candidate mask and the result into two trace tables.

#include "country/country_info.h"
#include "country/prefix_scanners.h"

#include <QHash>
#include <QList>
#include <QStringList>

// The rows of a trace grid: row 0 is the header; the last row is kept empty for the next trace row
// or the result.
class TTraceTable {
public:
    explicit TTraceTable(int columns) : m_columns(columns) {}
    int ColumnCount() const { return m_columns; }
    int RowCount() const { return int(m_rows.size()); }
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString &text);
    void SetHeader(const QStringList &captions);
    // Back to the header and one empty row.
    void Clear();
    // The last (empty) row gets `cells`; a fresh empty row follows.
    void AddRow(const QStringList &cells);

private:
    int m_columns;
    QList<QStringList> m_rows;
};

// Field n (from 1) of the dictionary text of the trace captions and messages.
QString TraceText(int n);

class TDXPrefixScanT : public TDXPrefixScan {
    Q_OBJECT
public:
    explicit TDXPrefixScanT(TTKCtryInfo *owner);
    void SetGrid(TTraceTable *grid);
    void ClearGrid()
    {
        if (m_grid)
            m_grid->Clear();
    }

protected:
    void TraceBegin() override;
    void TraceCandidate() override;
    void TraceEnd() override;

private:
    void traceRow(int32_t target);
    struct Names {
        QString abbr, name, country, deleted;
    };
    QHash<int32_t, Names> m_names;
    TTraceTable *m_grid = nullptr;
    QString m_traceMask;
    QChar m_traceMark;
    int m_traceReach = 0;
    bool m_firstRow = false;
};

class TCtryPrefixScanT : public TCtryPrefixScan {
    Q_OBJECT
public:
    explicit TCtryPrefixScanT(TTKCtryInfo *owner);
    void SetGrid(TTraceTable *grid);
    void ClearGrid()
    {
        if (m_grid)
            m_grid->Clear();
    }

protected:
    void TraceBegin() override;
    void TraceCandidate() override;
    void TraceEnd() override;

private:
    void traceRow(int32_t target);
    struct Names {
        QString abbr, name, type, nr;
    };
    QHash<int32_t, Names> m_names;
    TTraceTable *m_grid = nullptr;
    QString m_traceMask;
    QChar m_traceMark;
    int m_traceReach = 0;
    bool m_firstRow = false;
};

class TTKCtryInfoT : public TTKCtryInfo {
    Q_OBJECT
public:
    explicit TTKCtryInfoT(QObject *owner = nullptr);
    void CreateScanners() override;
    void SetDXCCTraceGrid(TTraceTable *grid);
    void SetRegionTraceGrid(TTraceTable *grid);
    // The time difference as stored, with its fraction (the engine's own answer is whole hours).
    double StoredTimeDiff();

protected:
    void ScanDXCC() override;
};

// "=" for a match, ">" and "<" for the two ways a mask misses.
QChar MatchResultChar(int result);
