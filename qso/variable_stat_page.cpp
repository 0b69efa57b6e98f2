/*
 * Holds the keys of the variable statistics for one QSO and looks keys up in their description
 * tables. In TVarStatPage, ShowStatistics builds the rows, LoadQSO fills those still pending,
 * SetValue takes the operator's input and SaveQSO writes what differs from the loaded state. A
 * row's Pending flag and Loaded value carry this state between the calls. TVarStatInfo works apart
 * from the rows: it keeps one read-only table open, finds records by the start of a text and gives
 * out the current record's key.
 */
#include "qso/variable_stat_page.h"

#include "qso/logging.h"
#include "qso/qso_entry_services.h"

#include <algorithm>
#include <optional>

void TVarStatPage::ShowStatistics(const QString &call)
{
    // Compared before m_call is replaced below; it decides whether the old rows may be reused at
    // all.
    const bool sameCall = call == m_call;
    std::vector<TRow> rows;
    for (const QString &name : QsoEntryServices().VarStatNames()) {
        auto kept =
            std::find_if(m_rows.begin(), m_rows.end(), [&name](const TRow &r) { return r.Name == name; });
        // The row is copied whole, with its Loaded and Pending state, so an edited key still
        // counts as changed at the save. With another call, rows of the same name start empty and
        // pending.
        if (sameCall && kept != m_rows.end()) {
            rows.push_back(*kept);
            continue;
        }
        TRow row;
        row.Name = name;
        rows.push_back(row);
    }
    m_rows = std::move(rows);
    m_call = call;
}

void TVarStatPage::LoadQSO(qint32 qsoNr)
{
    // All numbers below 1 mean the same unsaved QSO, so going from 0 to -1 does not make the rows
    // pending again.
    qsoNr = std::max(qsoNr, qint32(0));
    if (qsoNr != m_loadedQSO) {
        // Another QSO: every row is read again, else a stored QSO met again would keep the keys of
        // the one between.
        m_loadedQSO = qsoNr;
        for (TRow &row : m_rows)
            row.Pending = true;
    }
    TQsoEntryServices &services = QsoEntryServices();
    for (TRow &row : m_rows) {
        if (!row.Pending)
            continue;
        row.Pending = false;
        // For a new QSO Loaded stays empty. A proposed key "A" therefore differs from it and is
        // written at the save, though the operator never touched it.
        row.Loaded.clear();
        if (qsoNr > 0) {
            const std::optional<QString> key = services.VarStatKeyOfQSO(qsoNr, row.Name);
            row.Value = key.value_or(QString());
            row.Loaded = row.Value;
        } else {
            // Nothing loaded: the save stores the proposal.
            row.Value = m_call.isEmpty() ? QString() : services.VarStatKeyByCall(m_call, row.Name);
        }
    }
}

void TVarStatPage::SaveQSO(qint32 qsoNr)
{
    if (qsoNr <= 0)
        return;
    for (TRow &row : m_rows) {
        // Loaded "A" with Value "A" is skipped, while Loaded "A" with an emptied Value is written
        // as an empty key. Pending rows hold nothing read for this QSO and would overwrite stored
        // keys.
        if (row.Pending || row.Loaded == row.Value)
            continue;
        QsoEntryServices().VarStatSetKey(qsoNr, row.Name, row.Value);
        // The written key becomes the new base, so a second save without edits writes nothing.
        row.Loaded = row.Value;
    }
}

void TVarStatPage::SetValue(int row, const QString &value)
{
    if (row >= 0 && row < int(m_rows.size()))
        m_rows[size_t(row)].Value = value;
}

TVarStatInfo::TVarStatInfo(tnk::jet::Connection *db) : m_db(db)
{
    m_table.setObjectName(QStringLiteral("InfoTab"));
    m_table.SetReadOnly(true);
}

// The call has priority over the value: when the statistic works by call and names a call field,
// the value is not tried, even if the call is not found. Only the search by value changes the
// selected column.
void TVarStatInfo::SelectStatistic(const TVarStatDescription &description, const QString &value,
                                   const QString &call)
{
    m_description = description;
    try {
        if (!description.Table.isEmpty() && description.Table != m_open) {
            m_table.Close();
            m_table.SetIndexFieldNames(QString());
            m_table.SetConnection(m_db);
            m_table.SetTableName(description.Table);
            // Set before Open, so the name stays even when opening fails. Selecting the same table
            // again then does not retry, but Search opens a table that is not active.
            m_open = description.Table;
            m_table.Open();
        }
        m_open = description.Table;
        if (description.Table.isEmpty()) {
            m_table.Close();
            return;
        }
        if (!m_table.Active())
            return;
        if (!call.isEmpty() && description.CallBased && !description.CallField.isEmpty()) {
            if (const tnk::dataset::TField *field = m_table.FindField(description.CallField))
                LocateStart(field->Index(), call);
        } else if (!value.isEmpty() && !description.KeyField.isEmpty()) {
            if (const tnk::dataset::TField *field = m_table.FindField(description.KeyField)) {
                m_selectedField = field->Index();
                LocateStart(field->Index(), value);
            }
        }
    } catch (const std::exception &e) {
        // The page goes on without the table; the keys can still be typed.
        qCWarning(lcQso) << "description table" << description.Table << e.what();
    }
}

QString TVarStatInfo::CurrentKey() const
{
    if (!CanCopy() || m_table.RecNo() < 0)
        return QString();
    const tnk::dataset::TField *field = m_table.FindField(m_description.KeyField);
    return field ? field->AsString() : QString();
}

// Goes through the rows in the table's present order and fetches more only when needed. Rows are
// read without moving the record, so a miss leaves the position alone. The first match wins: "12"
// stops at "120" if that row comes before "12". An empty text would match row 0, which is why the
// callers rule it out.
bool TVarStatInfo::LocateStart(int field, const QString &text)
{
    if (field < 0 || field >= m_table.FieldCount())
        return false;
    for (int row = 0;; ++row) {
        if (row >= m_table.FetchedCount() && m_table.FetchMore() == 0)
            return false;
        if (m_table.RowValue(row, field).toString().startsWith(text, Qt::CaseInsensitive))
            return m_table.MoveTo(row);
    }
}

// A changed order takes effect by closing and reopening, which loses the position. All field
// values of the current record are therefore collected first and located again afterwards; a
// single field might fit several records.
void TVarStatInfo::OrderBy(int field)
{
    if (!m_table.Active() || field < 0 || field >= m_table.FieldCount())
        return;
    m_selectedField = field;
    const QString order = m_table.Field(field).FieldName();
    QStringList names;
    QVariantList values;
    if (m_table.RecNo() >= 0)
        for (int i = 0; i < m_table.FieldCount(); ++i) {
            names << m_table.Field(i).FieldName();
            values << m_table.Field(i).Value();
        }
    try {
        // The table is closed before its index fields change, and the names and values above must
        // be read before this, while the record is still there.
        m_table.Close();
        m_table.SetIndexFieldNames(order);
        m_table.Open();
        if (!names.isEmpty())
            m_table.Locate(names.join(u';'), values);
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "description table order" << order << e.what();
    }
}

// Searches from the first row each time, not from the current one, so a longer or shorter text
// finds its own first match.
bool TVarStatInfo::Search(const QString &text)
{
    if (text.isEmpty() || m_open.isEmpty())
        return false;
    try {
        if (!m_table.Active())
            m_table.Open();
        return LocateStart(m_selectedField, text);
    } catch (const std::exception &e) {
        qCWarning(lcQso) << "description table search" << e.what();
        return false;
    }
}
