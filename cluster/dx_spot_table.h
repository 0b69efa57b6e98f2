#pragma once

// The table of a DX spot window: one row per spot its filter list lets through, oldest first; five
// columns of the spot (spotter, frequency, DX call, comment, time) and one status column per shown
// statistic, painted in the colours of the spot's status for that statistic.

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

class TPKLineNrList;
class TPkLine;

// One shown statistic.
struct TSpotStatColumn {
    qint32 StatID = 0;
    QString ShortName;
};

// Background and font colour of one status, as Windows colour numbers.
struct TSpotStatusColor {
    qint32 Background = 0;
    qint32 Font = 0;
};
// By status: 0 not needed, 1 new, 2 needed, 3 worked, 4 confirmed.
using TSpotStatusColors = std::array<TSpotStatusColor, 5>;

class TDXSpotTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kFixedColumns = 5;
    static constexpr int kMaxCellText = 100;
    static constexpr int kCallColumn = 2; // bold

    explicit TDXSpotTableModel(QObject *parent = nullptr);

    // The rows come from the filter list (not owned); without one there are none.
    void SetFilter(TPKLineNrList *filter);
    TPKLineNrList *Filter() const { return m_filter; }
    void SetStatColumns(std::vector<TSpotStatColumn> columns);
    const std::vector<TSpotStatColumn> &StatColumns() const { return m_stats; }
    void SetColors(const TSpotStatusColors &colors);
    const TSpotStatusColors &Colors() const { return m_colors; }

    // The filter list took one more line; lines it let go at its front leave the table first.
    void LineAccepted();
    // The filter list was rebuilt.
    void Reload();

    // The spot of a row; nullptr outside the rows or when the spot list let it go.
    TPkLine *LineOfRow(int row) const;
    // The text a cell shows, at most 100 characters.
    QString CellText(int row, int column) const;
    // The status a status cell is painted with (0 to 4); -1 for other cells.
    int CellStatus(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The headings of the five spot columns.
    static QString FixedHeading(int column);

private:
    TPKLineNrList *m_filter = nullptr;
    std::vector<TSpotStatColumn> m_stats;
    TSpotStatusColors m_colors{};
    int m_rows = 0;
};
