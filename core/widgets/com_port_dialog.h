#pragma once

#include "core/outside/serial_port.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The port settings dialog; controls carry object names for tests.
class TComPortDialog : public QDialog {
    Q_OBJECT
public:
    explicit TComPortDialog(QWidget *parent = nullptr);
    void SetValues(const TComPortSettings &settings, bool forceDtrOff, bool forceRtsOff);
    // An XOn or XOff entry that is not a number keeps the value of the given settings.
    void GetValues(TComPortSettings &settings, bool &forceDtrOff, bool &forceRtsOff) const;

private:
    QComboBox *m_port, *m_baud, *m_parity, *m_dataBits, *m_stopBits;
    QCheckBox *m_dtrDsr, *m_rtsCts, *m_swTransmit, *m_swReceive, *m_dtrOff, *m_rtsOff;
    QLineEdit *m_xon, *m_xoff;
};

// Makes the dialog the editor of every port's settings (TTKComBase::EditSettings).
void InstallComPortDialog();
