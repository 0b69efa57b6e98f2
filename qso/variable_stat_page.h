#pragma once

// The variable-statistics page of the QSO entry: one row per variable statistic that applies to the
// QSO, with the key the operator gives the QSO for it. A new QSO starts from the keys the worked
// call's description tables propose; a stored QSO shows its stored keys. After the QSO is written,
// only the keys that differ from those loaded are written back.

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
