#include "platform/dataset/model.h"

#include <QLocale>

namespace tnk::dataset {

QString ShownDatePattern()
{
    return QLocale().dateFormat(QLocale::ShortFormat);
}

QString TimeOfDayPattern(bool seconds)
{
    QChar separator = u':';
    for (const QChar c : QLocale().timeFormat(QLocale::ShortFormat))
        if (c.isPunct() && c != u'\'') {
            separator = c;
            break;
        }
    const QString minutes = QStringLiteral("HH") + separator + QStringLiteral("mm");
    return seconds ? minutes + separator + QStringLiteral("ss") : minutes;
}

TDataSetModel::TDataSetModel(TDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    connect(dataSet, &TDataSet::DataSetReset, this, &TDataSetModel::Reset);
    connect(dataSet, &TDataSet::RowsFetched, this, [this](int first, int last) {
        if (first != m_rows)
            return;
        beginInsertRows({}, m_rows, last);
        m_rows = last + 1;
        endInsertRows();
    });
    connect(dataSet, &TDataSet::RowInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        ++m_rows;
        endInsertRows();
    });
    connect(dataSet, &TDataSet::RowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        --m_rows;
        endRemoveRows();
    });
    connect(dataSet, &TDataSet::RowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1))); });
    ResolveColumns();
    m_rows = dataSet->Active() ? dataSet->FetchedCount() : 0;
}

void TDataSetModel::SetFieldNames(const QString &fields)
{
    beginResetModel();
    m_fieldNames = fields;
    ResolveColumns();
    endResetModel();
}

void TDataSetModel::ResolveColumns()
{
    m_columns.clear();
    if (!m_dataSet || !m_dataSet->Active())
        return;
    if (m_fieldNames.trimmed().isEmpty()) {
        for (int i = 0; i < m_dataSet->FieldCount(); ++i)
            m_columns << i;
        return;
    }
    for (const QString &name : m_fieldNames.split(u';', Qt::SkipEmptyParts))
        if (const TField *f = m_dataSet->FindField(name.trimmed()))
            m_columns << f->Index();
}

void TDataSetModel::Reset()
{
    beginResetModel();
    ResolveColumns();
    m_rows = m_dataSet && m_dataSet->Active() ? m_dataSet->FetchedCount() : 0;
    endResetModel();
}

int TDataSetModel::FieldOfColumn(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column] : -1;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataSet || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariant v = m_dataSet->RowValue(index.row(), FieldOfColumn(index.column()));
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::QDateTime) {
        const QDateTime when = v.toDateTime();
        // a time field holds its time on the old database's day zero: that day is no date of the user's
        if (when.date() == QDate(1899, 12, 30))
            return when.toString(TimeOfDayPattern(false));
        return when.toString(ShownDatePattern() + u' ' + TimeOfDayPattern(false));
    }
    return v;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !m_dataSet)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int field = FieldOfColumn(section);
    return field >= 0 ? m_dataSet->Field(field).DisplayLabel() : QVariant();
}

bool TDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataSet && m_dataSet->Active() &&
           (!m_dataSet->AllFetched() || m_rows < m_dataSet->FetchedCount());
}

void TDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_dataSet)
        return;
    if (m_rows < m_dataSet->FetchedCount()) {
        // Rows the data set read for itself before the view asked.
        beginInsertRows({}, m_rows, m_dataSet->FetchedCount() - 1);
        m_rows = m_dataSet->FetchedCount();
        endInsertRows();
        return;
    }
    m_dataSet->FetchMore();
}

} // namespace tnk::dataset
