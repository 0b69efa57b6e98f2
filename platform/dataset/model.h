#pragma once

// A Qt item model over a data set for grids and lists: one row per row of the data set, one column per
// field (or the fields named). Rows come from the data set in its batches as the view asks for more
// (canFetchMore/fetchMore), so a view over a large table reads only what it shows.
//
// The record being edited shows what its edit buffer holds, and the new row of an insert shows as a row
// of its own where it will be written, so that a grid shows what the user typed. An editable model takes
// typed cells into the data set's edit buffer (the row goes into edit state); it never posts: the grid
// posts when the user leaves the row.

#include "platform/dataset/dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace tnk::dataset {

// The patterns grids show in: the user's short date, and a time of day in 24 hours with hours, minutes
// and, when asked, seconds joined by the user's time separator (":" unless the locale writes another).
QString ShownDatePattern();
QString TimeOfDayPattern(bool seconds = true);

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(TDataSet *dataSet, QObject *parent = nullptr);

    // The fields shown, by name (";"-separated); every field when empty.
    void SetFieldNames(const QString &fields);
    TDataSet *DataSet() const { return m_dataSet; }
    // The field behind a column; -1 when none.
    int FieldOfColumn(int column) const;

    // Cells of fields that are not read-only take typed values; the fields named (";"-separated) are
    // shown only.
    void SetEditable(bool editable, const QString &shownOnlyFields = QString());
    bool Editable() const { return m_editable; }
    // The model's row of the current record: the edited or new row while editing; -1 when none.
    int CurrentRow() const;
    // The row of the record being edited or inserted; -1 in browse state.
    int EditRow() const;
    // The data set's row behind a model row; -1 for the new row of an insert.
    int DataRow(int row) const;
    // The model's row of a data set's row.
    int ModelRow(int dataRow) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // A typed value the data set refused (not a number, a field that cannot change), with its message.
    void EditRefused(const QString &message);

private:
    void Reset();
    void ResolveColumns();
    void StateChanged();
    void RowWritten(int dataRow);
    void CurrentFieldChanged(int field);
    int DataRowCount() const { return m_rows - (m_newRow >= 0 ? 1 : 0); }

    QPointer<TDataSet> m_dataSet;
    QString m_fieldNames;
    QList<int> m_columns;
    int m_rows = 0;
    int m_newRow = -1; // the new row of an insert, shown before it is written
    bool m_editable = false;
    QStringList m_shownOnly;
};

} // namespace tnk::dataset
