#include "cluster/dx_spot_table.h"

#include "cluster/spot_filter.h"
#include "cluster/spot_list.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"

#include <QFont>

TDXSpotTableModel::TDXSpotTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    // The fixed headings are in the user's language, also after a change of it.
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] {
            if (columnCount() > 0)
                emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        });
}

void TDXSpotTableModel::SetFilter(TPKLineNrList *filter)
{
    beginResetModel();
    m_filter = filter;
    m_rows = filter ? filter->Count() : 0;
    endResetModel();
}

void TDXSpotTableModel::SetStatColumns(std::vector<TSpotStatColumn> columns)
{
    beginResetModel();
    m_stats = std::move(columns);
    m_rows = m_filter ? m_filter->Count() : 0;
    endResetModel();
}

void TDXSpotTableModel::SetColors(const TSpotStatusColors &colors)
{
    m_colors = colors;
    if (m_rows > 0 && columnCount() > kFixedColumns)
        emit dataChanged(index(0, kFixedColumns), index(m_rows - 1, columnCount() - 1));
}

void TDXSpotTableModel::LineAccepted()
{
    const int now = m_filter ? m_filter->Count() : 0;
    // the filter list drops the numbers the spot list no longer holds when it takes the next one
    const int gone = qBound(0, m_rows + 1 - now, m_rows);
    if (gone > 0) {
        beginRemoveRows(QModelIndex(), 0, gone - 1);
        m_rows -= gone;
        endRemoveRows();
    }
    if (now > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, now - 1);
        m_rows = now;
        endInsertRows();
    }
}

void TDXSpotTableModel::Reload()
{
    beginResetModel();
    m_rows = m_filter ? m_filter->Count() : 0;
    endResetModel();
}

TPkLine *TDXSpotTableModel::LineOfRow(int row) const
{
    if (!m_filter || row < 0 || row >= m_rows)
        return nullptr;
    return m_filter->LineAt(row);
}

QString TDXSpotTableModel::CellText(int row, int column) const
{
    TPkLine *line = LineOfRow(row);
    if (!line || column < 0 || column >= columnCount())
        return QString();
    QString text;
    switch (column) {
    case 0:
        text = line->GetSpotter();
        break;
    case 1:
        text = line->GetFrequency();
        break;
    case 2:
        text = line->GetDXCall();
        break;
    case 3:
        text = line->GetComment();
        break;
    case 4:
        text = line->GetTime();
        break;
    default:
        text = line->GetStatusChar(m_stats[size_t(column - kFixedColumns)].StatID);
    }
    return text.left(kMaxCellText);
}

int TDXSpotTableModel::CellStatus(int row, int column) const
{
    if (column < kFixedColumns || column >= columnCount())
        return -1;
    TPkLine *line = LineOfRow(row);
    if (!line)
        return -1;
    const int status = line->GetStatStatus(m_stats[size_t(column - kFixedColumns)].StatID);
    return status < 0 || status > 4 ? 0 : status;
}

int TDXSpotTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDXSpotTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kFixedColumns + int(m_stats.size());
}

QVariant TDXSpotTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), column);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        const int status = CellStatus(index.row(), column);
        if (status < 0)
            return QVariant();
        const TSpotStatusColor &c = m_colors[size_t(status)];
        return TColorToQColor(role == Qt::BackgroundRole ? c.Background : c.Font);
    }
    case Qt::FontRole:
        if (column == kCallColumn) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        return column >= kFixedColumns ? QVariant(Qt::AlignCenter) : QVariant();
    default:
        return QVariant();
    }
}

QVariant TDXSpotTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QVariant();
    if (section < kFixedColumns)
        return FixedHeading(section);
    return m_stats[size_t(section - kFixedColumns)].ShortName.left(kMaxCellText);
}

QString TDXSpotTableModel::FixedHeading(int column)
{
    static const char *const headings[kFixedColumns] = {"DX de", "QRG", "DX Station", "Bemerkung", "Zeit"};
    return column >= 0 && column < kFixedColumns ? TranslateText(QString::fromUtf8(headings[column]))
                                                 : QString();
}
