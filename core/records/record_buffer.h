#pragma once

// Copies the current record of a data set and later starts a new record filled from the copy;
// the QSO entry window starts a new QSO from the values of an earlier one this way.

#include "platform/dataset/dataset.h"

#include <QPointer>
#include <QVariant>
#include <vector>

class TRecordBuffer {
public:
    TRecordBuffer() = default;

    tnk::dataset::TDataSet *DataSet() const { return m_dataSet; }
    // Binds the buffer and copies the data set's current record (nothing when it is empty).
    void SetDataSet(tnk::dataset::TDataSet *dataSet);
    // Inserts a new record filled from the copy; the caller posts it. Throws TNKException.
    void InsertFromBuffer();
    bool HasData() const { return !m_slots.empty(); }

private:
    // One slot per field in field order; a null value stands for a null field.
    std::vector<QVariant> m_slots;
    QPointer<tnk::dataset::TDataSet> m_dataSet;
};
