#pragma once

// Passes the transceiver's frequency on to a second CI-V device on a port of its own. It only
// sends: whatever the device says is read and dropped.

#include "station/icom_driver.h"

class TRLYICOM : public TTXICOM {
    Q_OBJECT
public:
    explicit TRLYICOM(TTNKINI &ini, QObject *parent = nullptr);

    bool Start() override;
    // Queued reads are never sent: the relay does not listen.
    void ExecuteNextFunction() override;
    void Settrace(bool on);

protected:
    void ReceiveData() override;
};
