#pragma once

// Copies the current record of a data set and later appends a new record filled from the copy;
// the QSO entry window starts a new QSO from the values of an earlier one this way.

#include <QVariant>
#include <vector>

// What the buffer needs of a data set; the data sets of the windows implement it.
class TRecordBufferDataSet {
public:
    virtual ~TRecordBufferDataSet() = default;
    virtual int FieldCount() const = 0;
    virtual bool IsEmpty() const = 0;
    // True while a record is being edited or inserted.
    virtual bool IsEditing() const = 0;
    // The field's value in its own type; a null QVariant for a null field.
    virtual QVariant FieldValue(int field) const = 0;
    virtual void SetFieldValue(int field, const QVariant &value) = 0;
    // Starts a new record (the insert state).
    virtual void Insert() = 0;
    // Abandons the new record (back to browse state).
    virtual void Cancel() = 0;
};

class TRecordBuffer {
public:
    TRecordBuffer() = default;

    TRecordBufferDataSet *DataSet() const { return m_dataSet; }
    // Binds the buffer and copies the data set's current record (nothing when it is empty).
    void SetDataSet(TRecordBufferDataSet *dataSet);
    // Appends a new record filled from the copy; the caller posts it. Throws TNKException.
    void InsertFromBuffer();
    bool HasData() const { return !m_slots.empty(); }

private:
    // One slot per field in field order; a null value stands for a null field.
    std::vector<QVariant> m_slots;
    TRecordBufferDataSet *m_dataSet = nullptr;
};
