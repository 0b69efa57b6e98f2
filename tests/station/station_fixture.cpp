/*
 * Replaces the clock, the serial line and the operator that the drivers depend on. Timers sit in a
 * map and run only inside Advance; the radio is a pseudo-terminal whose slave name goes into the
 * settings under a COM number, so the driver opens it like a real port. StationTest installs these
 * in the program's globals and takes them out again in its destructor. ProcessUntil and Take wait
 * in real time, independent of the manual clock.
 */
#include "station_fixture.h"

#include "core/base/settings_file.h"
#include "core/outside/serial_port.h"
#include "station/trace_log.h"
#include "station/trans_control.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace tnk::test {

int TManualStationTime::Add(Handler handler, int intervalMs)
{
    timers[++lastHandle] = {std::move(handler), intervalMs, now + intervalMs, false};
    return lastHandle;
}

int TManualStationTime::AddOneShot(Handler handler, int intervalMs)
{
    timers[++lastHandle] = {std::move(handler), intervalMs, now + intervalMs, true};
    return lastHandle;
}

// Gives -1 for a handle that was removed or whose one-shot timer has already run.
int TManualStationTime::Interval(int handle) const
{
    auto it = timers.find(handle);
    return it == timers.end() ? -1 : it->second.interval;
}

void TManualStationTime::Advance(qint64 ms)
{
    const qint64 end = now + ms;
    // Searches afresh each round, because a handler may add or remove timers. On equal due times
    // the lower handle runs first. A 15000 ms timer runs three times in an advance of 45000, the
    // last exactly at the end.
    for (;;) {
        auto next = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->second.due <= end && (next == timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == timers.end())
            break;
        // The handler sees its own due time as the current time, not the end of the advance.
        now = std::max(now, next->second.due);
        const int handle = next->first;
        // Copied because the map entry may be gone during the call: a one-shot is erased first,
        // and a handler may remove its own timer.
        Handler handler = next->second.handler;
        // The next run counts from the due time, so periods do not drift. The minimum step of 1 ms
        // keeps a timer with interval 0 from being picked forever at the same instant.
        if (next->second.oneShot)
            timers.erase(next);
        else
            next->second.due += std::max(next->second.interval, 1);
        handler();
        (void)handle;
    }
    now = end;
}

TPtyRadio::TPtyRadio(int comNumber)
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("no pseudo-terminal");
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_device = QString::fromLocal8Bit(name);
    // A later radio with the same number overwrites this entry, which lets a test bring the device
    // back under its old COM name.
    SettingsIni().WriteString(QStringLiteral("ComPorts"), QStringLiteral("COM%1").arg(comNumber), m_device);
}

TPtyRadio::~TPtyRadio()
{
    Unplug();
}

void TPtyRadio::Write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        // The master does not block, so a full terminal buffer ends here too, as does writing
        // after Unplug.
        if (n <= 0)
            throw std::runtime_error("radio cannot write");
        done += n;
    }
}

QByteArray TPtyRadio::Take()
{
    QByteArray got;
    if (m_master < 0)
        return got;
    char buf[4096];
    for (;;) {
        pollfd p{m_master, POLLIN, 0};
        // What the driver wrote is in the terminal already; a short look picks up the tail.
        if (::poll(&p, 1, got.isEmpty() ? 20 : 5) <= 0)
            break;
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, int(n));
    }
    return got;
}

void TPtyRadio::Unplug()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    // Marks both ends closed, so the destructor's second call cannot close a descriptor number
    // reused elsewhere.
    m_master = m_slave = -1;
}

bool ProcessUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void ProcessPending()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

StationTest::StationTest()
{
    // Must come before the radio is made, since that writes its device name into these settings.
    ResetSettingsIni();
    FreeTransControl();
    ResetTraceLog();
    SetComStopped(false);
    auto manual = std::make_unique<TManualStationTime>();
    clock = manual.get();
    // The station time takes ownership; clock is only a borrowed pointer, valid until the
    // destructor installs nullptr.
    SetStationTime(std::move(manual));
    radio = std::make_unique<TPtyRadio>(7);
    ComPortSettingsEditor() = [this](TComPortSettings &, bool &, bool &) {
        ++portDialogs;
        return false;
    };
    hooks = std::make_unique<TDialogHookScope>(
        [this](const TMessageBoxRequest &r) {
            boxes.push_back(r.text);
            return TMsgBox::Ok;
        },
        [this](QDialog &) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
}

StationTest::~StationTest()
{
    // The driver goes first, while the port and timers it uses still exist.
    FreeTransControl();
    radio.reset();
    hooks.reset();
    ComPortSettingsEditor() = nullptr;
    SetStationTime(nullptr);
    ResetTraceLog();
    SetComStopped(false);
    ResetSettingsIni();
}

} // namespace tnk::test
