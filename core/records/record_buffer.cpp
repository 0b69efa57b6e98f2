/*
 * Copies the field values of a data set's current record and later fills a newly inserted record
 * of the same data set with them. SetDataSet must come first; values are matched by field
 * position, and posting the new record is left to the caller.
 */
#include "core/records/record_buffer.h"

#include "core/base/exceptions.h"

void TRecordBuffer::SetDataSet(tnk::dataset::TDataSet *dataSet)
{
    // Old values go first, so an empty data set leaves no slots and InsertFromBuffer refuses.
    m_slots.clear();
    m_dataSet = dataSet;
    if (!dataSet || dataSet->IsEmpty())
        return;
    const int n = dataSet->FieldCount();
    m_slots.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        m_slots.push_back(dataSet->Field(i).Value());
}

void TRecordBuffer::InsertFromBuffer()
{
    if (!m_dataSet)
        throw TNKException(QStringLiteral("Keine Tabelle im Zugriff"));
    if (m_dataSet->IsEditing())
        throw TNKException(QStringLiteral("Tabelle darf weder im Editier- noch Einfügenmodus sein"));
    if (m_slots.empty())
        throw TNKException(QStringLiteral("Keine Daten im Buffer"));
    m_dataSet->Insert();
    const int n = m_dataSet->FieldCount();
    for (int i = 0; i < n; ++i) {
        // With 5 slots and 6 fields, the sixth field cancels the begun insert before the
        // exception.
        if (size_t(i) >= m_slots.size()) {
            m_dataSet->Cancel();
            throw TNKException(QStringLiteral("Buffer ist unvollständig"));
        }
        // A null slot leaves the field at its new-record value; a look-up or read-only field follows
        // from the fields that are written.
        tnk::dataset::TField &field = m_dataSet->Field(i);
        if (!m_slots[size_t(i)].isNull() && !field.ReadOnly())
            field.SetValue(m_slots[size_t(i)]);
    }
}
