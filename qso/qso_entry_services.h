#pragma once

// What the QSO entry calls in the award statistics and the QSL management, which sit above it: small
// interfaces whose defaults do nothing, filled by those subsystems when they register (tests set
// recording fakes). Transceiver, rotor and PSK program go through StationSeam().

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

// The window's own statistic check: it holds the QSO being entered and feeds saved changes into the
// in-memory statistics. The default holds nothing and counts nothing.
class TEntryStatCheck {
public:
    virtual ~TEntryStatCheck() = default;
    virtual void Clear() {}
    virtual void SetCall(const QString &call) { Q_UNUSED(call); }
    virtual void SetBandID(qint32 id) { Q_UNUSED(id); }
    virtual void SetModeID(qint32 id) { Q_UNUSED(id); }
    virtual void SetQRG(qint32 kHz) { Q_UNUSED(kHz); }
    virtual void RememberOldKeys(qint32 qthId) { Q_UNUSED(qthId); }
    virtual void RememberNewKeys(qint32 qthId) { Q_UNUSED(qthId); }
    virtual void UpdateQuickStatistics(int kind, qint32 qslStatus, qint32 qthId)
    {
        Q_UNUSED(kind);
        Q_UNUSED(qslStatus);
        Q_UNUSED(qthId);
    }
};

struct TQsoEntryServices {
    // A further statistic check for the window (created once per window).
    std::function<std::unique_ptr<TEntryStatCheck>()> MakeStatCheck;
    // Re-evaluates every statistic quick view and the quick-information window.
    std::function<void()> RefreshQuickViews;
    // How many variable statistics are defined (the variable-statistics page shows only with some).
    std::function<int()> VariableStatisticCount;
    // The QSL action names the QSL-action list offers, and the saving of the QSL rules.
    std::function<QStringList()> QSLActionNames;
    std::function<void()> SaveQSLRules;
    // Forgets the QSL information's last worked check.
    std::function<void()> ClearQSLInfoCache;
};

TQsoEntryServices &QsoEntryServices();
// Back to the do-nothing defaults (tests).
void ResetQsoEntryServices();
