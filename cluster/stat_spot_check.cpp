/*
 * Puts a statistic checker behind the spot list's check interface: band, mode, IOTA and call go
 * in, then DXCC, IOTA and statuses are read back. State stays in the checker between calls, so
 * Clear belongs before the next spot.
 */
#include "cluster/stat_spot_check.h"

#include "cluster/logging.h"
#include "stats/in_memory_statistics.h"
#include "stats/stat_check.h"

TStatSpotCheck::TStatSpotCheck(TZDQ_ADOConnection &db) : m_check(std::make_unique<TSTCheck>(db)) {}

// Defined here, where TSTCheck is a complete type, as the unique_ptr needs to delete it.
TStatSpotCheck::~TStatSpotCheck() = default;

bool TStatSpotCheck::Ready() const
{
    return m_check->Ready();
}

void TStatSpotCheck::Clear()
{
    // Both the base class and the checker hold state of the last spot.
    TDefaultSpotCheck::Clear();
    m_check->Clear();
}

void TStatSpotCheck::SetBandID(qint32 bandId)
{
    m_check->SetBandID(bandId);
}

void TStatSpotCheck::SetModeID(qint32 modeId)
{
    m_check->SetModeID(modeId);
}

void TStatSpotCheck::SetIOTA(const QString &iota)
{
    m_check->SetIOTA(iota);
}

void TStatSpotCheck::LocateCall(const QString &call, const QDate &date)
{
    m_check->LocateCall(call, date);
}

QString TStatSpotCheck::DXCC() const
{
    return m_check->DXCC();
}

QString TStatSpotCheck::IOTA() const
{
    return m_check->IOTA();
}

std::vector<TSpotStatus> TStatSpotCheck::QuickStatusList()
{
    std::vector<TSpotStatus> statuses;
    for (const TQuickStatus &entry : ::QuickStatusList(*m_check))
        statuses.push_back({entry.StatID, entry.Status});
    return statuses;
}

std::unique_ptr<TSpotCheck> MakeStatSpotCheck(TZDQ_ADOConnection &db)
{
    auto check = std::make_unique<TStatSpotCheck>(db);
    // A checker that is not ready is freed on return.
    if (check->Ready())
        return check;
    qCWarning(lcCluster) << "no statistic check on this log: spots get their band and mode only";
    return std::make_unique<TDefaultSpotCheck>();
}
