#pragma once

// The spot list's check over the award statistics: a statistic checker of its own locates the spot's
// call and tells, statistic by statistic of the in-memory statistics, whether its key is new, needed,
// worked or confirmed on the spot's band. Band and mode of a frequency come from the log's lists.

#include "cluster/spot_check.h"

#include <memory>

class TSTCheck;
class TZDQ_ADOConnection;

class TStatSpotCheck : public TDefaultSpotCheck {
public:
    explicit TStatSpotCheck(TZDQ_ADOConnection &db);
    ~TStatSpotCheck() override;

    // The checker got its row in the log.
    bool Ready() const override;
    bool StandsIn() const override { return false; }
    void Clear() override;
    void SetBandID(qint32 bandId) override;
    void SetModeID(qint32 modeId) override;
    void SetIOTA(const QString &iota) override;
    void LocateCall(const QString &call, const QDate &date) override;
    QString DXCC() const override;
    QString IOTA() const override;
    std::vector<TSpotStatus> QuickStatusList() override;

private:
    std::unique_ptr<TSTCheck> m_check;
};

// The check the spot list makes: the statistics' one, or the default one (band and mode only) when the
// statistic checker cannot work on the open log.
std::unique_ptr<TSpotCheck> MakeStatSpotCheck(TZDQ_ADOConnection &db);
