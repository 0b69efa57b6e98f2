/*
 * Shows a data set as a Qt table model, with columns resolved from a field list and rows that
 * follow the data set's signals. A record being inserted has no data row yet, so it stands as an
 * extra row at m_newRow, which m_rows counts too; DataRow and ModelRow translate between the two
 * numberings. Edits go through setData into the data set's current record, and its signals bring
 * the repaint back. Row counts change between the matching begin and end calls, as Qt views
 * require.
 */
#include "platform/dataset/model.h"

#include <QLocale>

namespace tnk::dataset {

QString ShownDatePattern()
{
    return QLocale().dateFormat(QLocale::ShortFormat);
}

// Takes only the separator from the locale and keeps a 24-hour clock: a short format of "h.mm"
// gives "HH.mm". The colon stays if the format has no punctuation. Apostrophes are skipped because
// they quote literal text in Qt formats.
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
        // Only a batch that continues the rows already shown is appended; fetchMore can pick up
        // others later by comparing counts.
        if (first != DataRowCount())
            return;
        const int at = ModelRow(first);
        beginInsertRows({}, at, at + last - first);
        m_rows += last - first + 1;
        endInsertRows();
    });
    connect(dataSet, &TDataSet::RowInserted, this, &TDataSetModel::RowWritten);
    connect(dataSet, &TDataSet::RowRemoved, this, [this](int dataRow) {
        const int row = ModelRow(dataRow);
        beginRemoveRows({}, row, row);
        --m_rows;
        // The new row moves up with its neighbours: at 3, it becomes 2 when row 1 goes.
        if (m_newRow > row)
            --m_newRow;
        endRemoveRows();
    });
    connect(dataSet, &TDataSet::RowChanged, this, [this](int dataRow) {
        const int row = ModelRow(dataRow);
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    });
    connect(dataSet, &TDataSet::StateChanged, this, &TDataSetModel::StateChanged);
    connect(dataSet, &TDataSet::FieldChanged, this, &TDataSetModel::CurrentFieldChanged);
    ResolveColumns();
    m_rows = dataSet->Active() ? dataSet->FetchedCount() : 0;
    // Picks up an insert already under way; it needs the columns and m_rows set first.
    StateChanged();
}

// Compares the data set's insert position with m_newRow, so a repeated signal adds no second row.
void TDataSetModel::StateChanged()
{
    const int insertAt = m_dataSet ? m_dataSet->InsertRow() : -1;
    if (insertAt >= 0 && m_newRow < 0) {
        // An insert position past the loaded rows is clamped to the end: 120 with 50 rows shown
        // gives 50.
        const int at = std::min(insertAt, m_rows);
        beginInsertRows({}, at, at);
        m_newRow = at;
        ++m_rows;
        endInsertRows();
    } else if (insertAt < 0 && m_newRow >= 0) {
        // the insert was cancelled
        beginRemoveRows({}, m_newRow, m_newRow);
        m_newRow = -1;
        --m_rows;
        endRemoveRows();
    } else if (m_rows > 0 && columnCount() > 0) {
        // a row went into or out of edit state: it shows its buffer, or its stored values again
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
    }
}

// Turns the placeholder into the stored row if it was written in the same place, leaving m_rows
// unchanged. Otherwise the placeholder is removed first, so dataRow can then serve directly as the
// model row.
void TDataSetModel::RowWritten(int dataRow)
{
    if (m_newRow >= 0) {
        // the new row was posted: it is the row written
        if (dataRow == m_newRow) {
            m_newRow = -1;
            if (columnCount() > 0)
                emit dataChanged(index(dataRow, 0), index(dataRow, columnCount() - 1));
            return;
        }
        beginRemoveRows({}, m_newRow, m_newRow);
        m_newRow = -1;
        --m_rows;
        endRemoveRows();
    }
    beginInsertRows({}, dataRow, dataRow);
    ++m_rows;
    endInsertRows();
}

void TDataSetModel::CurrentFieldChanged(int field)
{
    const int row = EditRow();
    if (row < 0)
        return;
    // No early exit, since a field named twice in the list has two columns to repaint.
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c] == field)
            emit dataChanged(index(row, c), index(row, c));
}

// Model row whose values live in the edit buffer, or -1. The new row comes first, as it has no
// data row to translate.
int TDataSetModel::EditRow() const
{
    if (!m_dataSet || !m_dataSet->IsEditing())
        return -1;
    if (m_newRow >= 0)
        return m_newRow;
    return m_dataSet->State() == DataSetState::Edit ? ModelRow(m_dataSet->RecNo()) : -1;
}

int TDataSetModel::CurrentRow() const
{
    const int editing = EditRow();
    if (editing >= 0)
        return editing;
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->RecNo() < 0)
        return -1;
    const int row = ModelRow(m_dataSet->RecNo());
    // The current record may lie beyond the rows shown so far, which gives -1.
    return row < m_rows ? row : -1;
}

// Inverse of ModelRow: with the new row at 2, model rows 1, 2, 3 give data rows 1, -1, 2.
int TDataSetModel::DataRow(int row) const
{
    if (m_newRow < 0 || row < m_newRow)
        return row;
    return row == m_newRow ? -1 : row - 1;
}

int TDataSetModel::ModelRow(int dataRow) const
{
    return m_newRow >= 0 && dataRow >= m_newRow ? dataRow + 1 : dataRow;
}

// Fields in the semicolon-separated list stay visible but lose the editable flag, whatever their
// letter case.
void TDataSetModel::SetEditable(bool editable, const QString &shownOnlyFields)
{
    m_editable = editable;
    m_shownOnly.clear();
    for (const QString &name : shownOnlyFields.split(u';', Qt::SkipEmptyParts))
        m_shownOnly << name.trimmed();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    const int field = FieldOfColumn(index.column());
    if (!m_editable || !m_dataSet || !m_dataSet->Active() || m_dataSet->ReadOnly() || field < 0)
        return result;
    const TField &f = m_dataSet->Field(field);
    if (f.ReadOnly() || m_shownOnly.contains(f.FieldName(), Qt::CaseInsensitive))
        return result;
    return result | Qt::ItemIsEditable;
}

// Emits no dataChanged itself; that follows from FieldChanged through CurrentFieldChanged.
bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TDataSet *ds = m_dataSet;
    const int field = FieldOfColumn(index.column());
    try {
        if (index.row() != EditRow()) {
            // Another row is being edited: the grid leaves it (posting it) before it edits this one.
            if (ds->IsEditing())
                return false;
            const int dataRow = DataRow(index.row());
            if (dataRow != ds->RecNo() && !ds->MoveTo(dataRow))
                return false;
            ds->Edit();
        }
        // Clearing a cell stores null, not an empty string.
        const bool empty = value.typeId() == QMetaType::QString && value.toString().isEmpty();
        ds->Field(field).SetValue(empty ? QVariant() : value);
        return true;
    } catch (const std::exception &e) {
        // Exceptions stop here and reach the user as a signal, because they must not pass through
        // Qt's event handling.
        emit EditRefused(QString::fromUtf8(e.what()));
        return false;
    }
}

void TDataSetModel::SetFieldNames(const QString &fields)
{
    beginResetModel();
    m_fieldNames = fields;
    ResolveColumns();
    endResetModel();
}

// An inactive data set has no columns, a blank list means every field in order, and unknown names
// are dropped. Callers wrap it in a model reset once views may be attached.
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
    m_newRow = -1;
    // The new row is placed directly, not through StateChanged, whose beginInsertRows must not run
    // inside a reset.
    if (const int insertAt = m_dataSet ? m_dataSet->InsertRow() : -1; insertAt >= 0) {
        m_newRow = std::min(insertAt, m_rows);
        ++m_rows;
    }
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
    const int field = FieldOfColumn(index.column());
    // The row being edited shows its unsaved buffer, the others their stored values.
    const QVariant v = index.row() == EditRow() && field >= 0
                           ? m_dataSet->Field(field).Value()
                           : m_dataSet->RowValue(DataRow(index.row()), field);
    // Only display text is formatted; the edit role gets the raw QDateTime.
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

// Also true when the data set has read everything but the model has yet to show it.
bool TDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    // no rows come while a new row stands among them
    return !parent.isValid() && m_dataSet && m_dataSet->Active() && m_newRow < 0 &&
           (!m_dataSet->AllFetched() || m_rows < m_dataSet->FetchedCount());
}

void TDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_dataSet || m_newRow >= 0)
        return;
    // With 50 rows shown and 80 fetched, rows 50 to 79 are added without another read.
    if (m_rows < m_dataSet->FetchedCount()) {
        // Rows the data set read for itself before the view asked.
        beginInsertRows({}, m_rows, m_dataSet->FetchedCount() - 1);
        m_rows = m_dataSet->FetchedCount();
        endInsertRows();
        return;
    }
    // Rows read here are added by the RowsFetched handler, so m_rows is left alone.
    m_dataSet->FetchMore();
}

} // namespace tnk::dataset
