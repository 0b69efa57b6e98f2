#pragma once

// The program-wide pool of periodic and one-shot handlers. Each handler has its own QTimer owned by
// the pool; handlers run on the main thread.

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>

class TTimerPool : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit TTimerPool(QObject *parent = nullptr);
    ~TTimerPool() override;

    // A handler that runs every intervalMs milliseconds until removed; returns its handle (> 0).
    int Add(Handler handler, int intervalMs);
    // A handler that runs once after intervalMs milliseconds; it is removed after it ran.
    int AddOneShot(Handler handler, int intervalMs);
    // Removes the handler; false for an unknown handle. Safe inside the handler itself.
    bool Remove(int handle);
    bool Contains(int handle) const { return m_timers.count(handle) != 0; }
    int Count() const { return int(m_timers.size()); }
    // The interval of a handler; -1 for an unknown handle.
    int Interval(int handle) const;

private:
    int Register(Handler handler, int intervalMs, bool oneShot);

    std::map<int, QTimer *> m_timers;
    int m_lastHandle = 0;
};
