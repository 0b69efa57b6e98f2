#include "core/outside/internet_status.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QThread>
#include <atomic>

TInternetStatus &InternetStatus()
{
    static TInternetStatus status;
    return status;
}

namespace {

QMutex hooksLock;
InternetProbe probeHook;
// a check that began under another probe must not overwrite what the new probe says
quint64 probeGeneration = 0;
std::atomic<int> checksRunning{0};
InternetStatusDisplay displayHook;

// The check threads from their start to their deletion, which the event loop runs after each ends:
// one the ended loop never deletes stays held at the process end, not lost.
QList<QThread *> &checkThreads()
{
    static auto *threads = new QList<QThread *>;
    return *threads;
}

bool systemSaysConnected()
{
    if (QNetworkInformation *info = QNetworkInformation::instance()) {
        switch (info->reachability()) {
        case QNetworkInformation::Reachability::Online:
            return true;
        case QNetworkInformation::Reachability::Disconnected:
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site:
            return false;
        case QNetworkInformation::Reachability::Unknown:
            break;
        }
    }
    // without a reachability backend: an interface that is up and not the loopback, with an address
    for (const QNetworkInterface &nif : QNetworkInterface::allInterfaces()) {
        const auto flags = nif.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack) && !nif.addressEntries().isEmpty())
            return true;
    }
    return false;
}

void runCheck()
{
    struct Finished {
        ~Finished() { --checksRunning; }
    } finished;
    InternetProbe probe;
    quint64 generation;
    {
        QMutexLocker lock(&hooksLock);
        probe = probeHook;
        generation = probeGeneration;
    }
    const bool connected = probe ? probe() : systemSaysConnected();
    const int now = connected ? 1 : 2;
    int before;
    {
        QMutexLocker lock(&hooksLock);
        if (generation != probeGeneration)
            return;
        before = InternetStatus().State.load();
        InternetStatus().Previous.store(before);
        InternetStatus().State.store(now);
    }
    if (now == before)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [now] {
            InternetStatusDisplay display;
            {
                QMutexLocker lock(&hooksLock);
                display = displayHook;
            }
            if (display)
                display(now);
        },
        Qt::BlockingQueuedConnection);
}

} // namespace

int InternetStatusChecksRunning()
{
    return checksRunning.load();
}

void SetInternetProbe(InternetProbe probe)
{
    QMutexLocker lock(&hooksLock);
    probeHook = std::move(probe);
    ++probeGeneration;
}

void SetInternetStatusDisplay(InternetStatusDisplay display)
{
    QMutexLocker lock(&hooksLock);
    displayHook = std::move(display);
}

bool StartInternetStatusCheck()
{
    const bool known = InternetStatus().State.load() == 1;
    bool replaced;
    {
        QMutexLocker lock(&hooksLock);
        replaced = bool(probeHook);
    }
    // the system's backend is loaded once, here on the main thread
    static bool loaded = false;
    if (!replaced && !loaded)
        loaded = QNetworkInformation::loadDefaultBackend() || true;
    ++checksRunning;
    QThread *thread = QThread::create(runCheck);
    checkThreads().append(thread);
    QObject::connect(thread, &QObject::destroyed, [thread] { checkThreads().removeOne(thread); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return known;
}
