#pragma once

// A Qt item model over a data set for grids and lists: one row per row of the data set, one column per
// field (or the fields named). Rows come from the data set in its batches as the view asks for more
// (canFetchMore/fetchMore), so a view over a large table reads only what it shows. Read-only: edits go
// through the data set.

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

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void Reset();
    void ResolveColumns();

    QPointer<TDataSet> m_dataSet;
    QString m_fieldNames;
    QList<int> m_columns;
    int m_rows = 0;
};

} // namespace tnk::dataset
