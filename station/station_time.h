#pragma once

// The clock and the timers of the station drivers. Every timing rule of the drivers reads this
// clock, and every tick runs through these timers, so that tests can replace both and step time
// without waiting.

#include <QtGlobal>
#include <functional>
#include <memory>

class TStationTime {
public:
    using Handler = std::function<void()>;
    virtual ~TStationTime() = default;

    // Milliseconds on the program clock; never 0, which the drivers keep for "never".
    virtual qint64 Now() const;
    // A periodic handler; returns its handle (> 0).
    virtual int Add(Handler handler, int intervalMs);
    // A handler that runs once after intervalMs; returns its handle (> 0).
    virtual int AddOneShot(Handler handler, int intervalMs);
    virtual void Remove(int handle);
};

// The drivers' clock and timers: the program clock and the shared timer pool unless replaced.
TStationTime &StationTime();
// Replaces them (tests); nullptr restores the default.
void SetStationTime(std::unique_ptr<TStationTime> time);
