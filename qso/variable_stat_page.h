#pragma once

// The variable-statistics page of the QSO entry: one row per variable statistic that applies to the
// QSO, with the key the operator gives the QSO for it. A new QSO starts from the keys the worked
// call's description tables propose; a stored QSO shows its stored keys. After the QSO is written,
// only the keys that differ from those loaded are written back.

#include "platform/dataset/dataset.h"
#include "qso/qso_entry_services.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

class TVarStatPage {
public:
    struct TRow {
        QString Name;
        QString Value;
        QString Loaded;      // the stored key when the QSO was loaded (empty: none)
        bool Pending = true; // not yet loaded for the current QSO: the save leaves it alone
    };

    // One row per statistic of the list. Rows of statistics shown already for the same call keep what
    // they hold, so that a refresh while the operator edits loses nothing; the others wait for LoadQSO.
    void ShowStatistics(const QString &call);
    // The stored keys of the QSO, or for a new QSO (0 or less) the keys the call's description tables
    // propose, which the save stores as they stand. The same QSO again reads only rows new to it.
    void LoadQSO(qint32 qsoNr);
    // Writes the keys that differ from those loaded (nothing for a QSO number of 0 or less).
    void SaveQSO(qint32 qsoNr);
    // The operator's key of a row.
    void SetValue(int row, const QString &value);

    const std::vector<TRow> &Rows() const { return m_rows; }
    QString Call() const { return m_call; }

private:
    std::vector<TRow> m_rows;
    QString m_call;
    qint32 m_loadedQSO = 0;
};

// The description table of the selected statistic beside the keys, to look a key up and copy it
// into the row. Only one table is open at a time; selecting a statistic of the same table keeps it
// open with its order.
class TVarStatInfo {
public:
    explicit TVarStatInfo(tnk::jet::Connection *db);

    tnk::dataset::TDataSet &Table() { return m_table; }
    // The description table shown; empty when none.
    QString OpenTable() const { return m_open; }
    const TVarStatDescription &Description() const { return m_description; }

    // A statistic row was selected: its description table opens (unless it is open already) and
    // stands on the row of the kept call when the statistic finds keys through the call, else on
    // the first key that starts with the row's value. Failing reads leave the table as it is.
    void SelectStatistic(const TVarStatDescription &description, const QString &value, const QString &call);
    // The key column's value of the current row; empty when the table is closed or has no key column.
    QString CurrentKey() const;
    bool CanCopy() const { return m_table.Active() && !m_description.KeyField.isEmpty(); }

    // The column the grid selected: the search goes through it.
    int SelectedField() const { return m_selectedField; }
    void SetSelectedField(int field) { m_selectedField = field; }
    // Orders the table by a field and stays on the record it stood on.
    void OrderBy(int field);
    // Moves to the first row whose selected field starts with the text, regardless of case; an empty
    // text moves nothing. Opens the table when it was closed.
    bool Search(const QString &text);

private:
    bool LocateStart(int field, const QString &text);

    tnk::jet::Connection *m_db;
    tnk::dataset::TDataSet m_table;
    QString m_open;
    TVarStatDescription m_description;
    int m_selectedField = 0;
};
