#include "qso/variable_stat_page.h"

#include "qso/qso_entry_services.h"

#include <algorithm>
#include <optional>

void TVarStatPage::ShowStatistics(const QString &call)
{
    const bool sameCall = call == m_call;
    std::vector<TRow> rows;
    for (const QString &name : QsoEntryServices().VarStatNames()) {
        auto kept =
            std::find_if(m_rows.begin(), m_rows.end(), [&name](const TRow &r) { return r.Name == name; });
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
        if (row.Pending || row.Loaded == row.Value)
            continue;
        QsoEntryServices().VarStatSetKey(qsoNr, row.Name, row.Value);
        row.Loaded = row.Value;
    }
}

void TVarStatPage::SetValue(int row, const QString &value)
{
    if (row >= 0 && row < int(m_rows.size()))
        m_rows[size_t(row)].Value = value;
}
