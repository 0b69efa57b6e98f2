/*
 * Runs handlers on timers and gives each a handle counted upwards. Both Add variants go through
 * Register, which starts the timer at once; Remove stops it and forgets the handle.
 */
#include "core/base/timer_pool.h"

TTimerPool::TTimerPool(QObject *parent) : QObject(parent) {}

TTimerPool::~TTimerPool() = default;

int TTimerPool::Add(Handler handler, int intervalMs)
{
    return Register(std::move(handler), intervalMs, false);
}

int TTimerPool::AddOneShot(Handler handler, int intervalMs)
{
    return Register(std::move(handler), intervalMs, true);
}

int TTimerPool::Register(Handler handler, int intervalMs, bool oneShot)
{
    const int handle = ++m_lastHandle;
    auto *timer = new QTimer(this);
    // A negative interval becomes 0, which fires as soon as the event loop is free.
    timer->setInterval(qMax(0, intervalMs));
    timer->setSingleShot(oneShot);
    connect(timer, &QTimer::timeout, this, [this, handle, oneShot, handler = std::move(handler)]() {
        // A copy: the handler may remove itself, which deletes the timer that holds this lambda.
        const Handler run = handler;
        // A one-shot is removed before it runs, so inside its handler the handle is already
        // unknown.
        if (oneShot)
            Remove(handle);
        if (run)
            run();
    });
    m_timers.emplace(handle, timer);
    timer->start();
    return handle;
}

bool TTimerPool::Remove(int handle)
{
    const auto it = m_timers.find(handle);
    if (it == m_timers.end())
        return false;
    it->second->stop();
    // Remove may be called from this timer's own signal, so deletion waits for the event loop.
    it->second->deleteLater();
    m_timers.erase(it);
    return true;
}

int TTimerPool::Interval(int handle) const
{
    const auto it = m_timers.find(handle);
    return it == m_timers.end() ? -1 : it->second->interval();
}
