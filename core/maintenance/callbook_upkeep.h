#pragma once

// Call-book upkeep: the country fields of CALLBOOK rows (C_DXCC, the prefix digits C_PrefixNR), the
// rows of QSL managers met in the log, and the country tables linked into the log database. What is
// asked of the country engine and the call-sign analyser goes through the neighbour services.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace tnk::jet {
class Query;
}

// One CALLBOOK row as a query read it: its columns (any subset of the table's) and values. Set()
// records a change; Post() writes the changed columns to the row of that C_CALLID.
class TCallbookRow {
public:
    // The query's current row, or the row of that number among the rows it has read.
    explicit TCallbookRow(const tnk::jet::Query &query, int row = -1);
    bool Has(const QString &column) const { return IndexOf(column) >= 0; }
    QVariant Value(const QString &column) const;
    void Set(const QString &column, const QVariant &value);
    bool Editing() const { return !m_changed.isEmpty(); }
    void Post();

private:
    int IndexOf(const QString &column) const;
    QStringList m_columns;
    QVariantList m_values;
    QStringList m_changed;
};

// Fills C_DXCC (from the worked QTH, else from the country engine when both are empty), C_PrefixNR
// when null, and C_IsQSLMgr when marking; posts when anything changed.
void CompleteCallbookRow(TCallbookRow &row, bool markAsQSLManager);
// Appends the row of a QSL manager.
void AddManagerCallbookRow(const QString &call);
// Completes the manager's row, or appends one when the call has none.
void EnsureQSLManagerEntry(const QString &call);
// Every QSL manager of the log gets its call-book row.
void AddQSLManagerEntries();
// Every call-book row gets its country fields.
void AddDXCCToCallbook();
// Links DXCC_Tab, ctry_str_tab and Language_tab of the current country database into the log
// database: missing links are made, links to another file re-pointed, local tables replaced.
void LinkCountryTables();
