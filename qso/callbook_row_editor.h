#pragma once

// The work of the call-book row editor: one row of the log's CALLBOOK table (the worked station's
// name, QSL manager, home QTH and DXCC, postal address), found by the base call of the call given,
// made new when there is none, and filled from the callbooks on request. The windows show it.

#include "platform/dataset/dataset.h"
#include "qso/callbook.h"

#include <QObject>
#include <QStringList>

#include <functional>

class TTKCtryInfo;
class TTNKINI;
class TZDQ_ADOConnection;
struct TProgramValues;

class TCallBookRowEditor : public QObject {
    Q_OBJECT
public:
    // On the log; a missing callbook is made as the settings describe.
    TCallBookRowEditor(TZDQ_ADOConnection &log, TTNKINI &settings, const TProgramValues &values,
                       QObject *parent = nullptr);
    ~TCallBookRowEditor() override;

    tnk::dataset::TDataSet &CallBook() { return m_callBook; }
    // The worked station's QTHs (P_QTHID, P_QTHNAME, P_QTH) by P_QTH, with the row's home QTH among them.
    tnk::dataset::TDataSet &PqthList() { return m_pqth; }
    TCDCallData &CallData() { return m_callData; }

    // Saves a changed row when the operator agrees, then opens the row of the call's base call (a new
    // one, looked up in the callbooks, when there is none).
    void SetCall(const QString &call);
    void OpenRow();
    void OpenQthList();
    // A new row for the current call (not yet written: C_CALLID -1).
    void InsertRow();
    // The callbooks are asked for the current call; the result fills the row (not saved).
    void LookUpAddress();
    // Posts a new or changed row; a new row takes the next call id first. Throws the database's error,
    // or TNKException when the id is below 1.
    void SaveRow();
    // Drops the changes; a new row starts again.
    void ResetRow();
    // In a free window, asks whether a changed row is saved (and saves it on Yes).
    void SaveIfConfirmed();

    bool IsQSLManager() const;
    bool RowChanged() const { return m_callBook.IsEditing(); }
    QString CurrentCall() const { return m_call; }
    QString BaseCall() const { return m_baseCall; }
    qint32 PrefixNr() const { return m_prefixNr; }
    QString Caption() const;
    QString StatusText() const { return m_status; }

    // The DXCC choices for the current call and the one selected (index into the list).
    QStringList DxccItems;
    int DxccIndex = 0;
    void FillDxccList();

    bool FreeWindow = false;
    // Set by an embedding window that shows a QSL manager's row: the row is marked as manager.
    bool ManagerRole = false;
    // The questions to the operator ("Callbook" is the name asked about).
    std::function<bool(const QString &name)> ConfirmChange;
    // The country engine, or nullptr while there is none.
    std::function<TTKCtryInfo *()> CountryEngine;

signals:
    // The row, caption or DXCC list changed.
    void RowShown();
    void StatusChanged(const QString &text);

private:
    void TakeAddress(TCDCallData *record);
    void ShowStatus(TCDCallBook *sender);

    tnk::dataset::TDataSet m_callBook;
    tnk::dataset::TDataSet m_pqth;
    TCDCallData m_callData;
    QString m_call;
    QString m_baseCall;
    qint32 m_prefixNr = 0;
    QString m_status;
    bool m_inserting = false;
};
