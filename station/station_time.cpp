/*
 * Hands the drivers' clock and timer calls to the system clock and the shared timer pool, through
 * one replaceable object that is created on first use.
 */
#include "station/station_time.h"

#include "core/db/data_module.h"

#include <QDateTime>

qint64 TStationTime::Now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

int TStationTime::Add(Handler handler, int intervalMs)
{
    return CommonTimerPool().Add(std::move(handler), intervalMs);
}

int TStationTime::AddOneShot(Handler handler, int intervalMs)
{
    return CommonTimerPool().AddOneShot(std::move(handler), intervalMs);
}

void TStationTime::Remove(int handle)
{
    // Drivers keep -1 for no timer, and their destructors call this unconditionally; the pool is
    // touched only while DBFormExists confirms it.
    if (handle > 0 && DBFormExists())
        CommonTimerPool().Remove(handle);
}

namespace {

std::unique_ptr<TStationTime> &timeCell()
{
    static std::unique_ptr<TStationTime> cell;
    return cell;
}

} // namespace

TStationTime &StationTime()
{
    auto &cell = timeCell();
    if (!cell)
        cell = std::make_unique<TStationTime>();
    return *cell;
}

void SetStationTime(std::unique_ptr<TStationTime> time)
{
    timeCell() = std::move(time);
}
