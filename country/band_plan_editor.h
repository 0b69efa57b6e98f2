#pragma once

// The work behind the band-plan editor (the frequency ranges from which a mode is proposed) and the
// program's answer to a band that does not hold the QSO's frequency.

#include "platform/dataset/dataset.h"

#include <QObject>
#include <QString>

#include <functional>

// What to do when a QSO's band does not hold its frequency, for the rest of the run: 0 ask,
// 1 adjust the frequency to the band, 2 adjust the band to the frequency. Never stored.
quint8 &QRGBandChoice();
void ResetQRGBandChoice();

class TdbformP;

class TBandPlanEditor : public QObject {
    Q_OBJECT
public:
    // Edits the band plan of the module's log database.
    explicit TBandPlanEditor(TdbformP &module, QObject *parent = nullptr);
    ~TBandPlanEditor() override;

    tnk::dataset::TDataSet Table; // BANDPlan by LOW_FREQ
    qint32 IDCounter = 0;         // the highest BANDPLANID when opened, then the last one given

    // Told which field the operator is to correct ("Mode", "HIGH_FREQ").
    std::function<void(const QString &field)> FocusField;
    std::function<bool(const QString &name)> AskSave;

    void Open();
    void NewRow();
    // Checks and posts the row being edited; false when refused (the row stays in edit).
    bool SaveRow();
    bool DeleteRow();
    void RefreshTable();
    void CancelRow();
    // Whether the window may close: an unsaved row is dropped only when the operator agrees.
    bool CanClose();
    // The window closed, whatever happened: the mode list takes the plan as it now stands.
    void Closed();

private:
    // Shows what is wrong and answers false.
    bool checkRequired();

    TdbformP &m_module;
};
