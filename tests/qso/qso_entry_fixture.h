#pragma once

// The QSO entry on the fixture log: no callbook configured, the station's transceiver and PSK program
// answered by the test, the neighbours' services at their defaults.

#include "qso/qso_entry.h"
#include "qso_fixture.h"

#include <memory>

class QsoEntryTest : public QsoTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new entry with the settings section as it stands, switched to new mode.
    TQSOEntry &OpenEntry();
    QVariant L(const char *field) const;
    // A stored QSO with its call-book row (callId 0: no call-book row).
    void StoreQSO(int nr, const QString &call, int callId, int qthId = 0);

    std::unique_ptr<TQSOEntry> entry;
};
