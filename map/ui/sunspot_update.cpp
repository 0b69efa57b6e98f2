#include "map/ui/sunspot_update.h"

#include "cluster/web_spots.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/outside/internet_status.h"
#include "map/map_logging.h"
#include "map/propagation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <utility>
#include <cmath>

namespace {

std::atomic<int> &running()
{
    static std::atomic<int> count{0};
    return count;
}

// The fetch threads not yet ended, so that the program's end can stop them instead of leaving one
// reading while the process tears down.
QList<QPointer<QThread>> &fetchThreads()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

// Runs on the main thread with the flux the fetch read (0: none).
void takeFlux(TtnkProp &engine, double flux)
{
    if (flux > 0) {
        const QString section = QStringLiteral("Propagation");
        engine.SunSpotNumber = FluxToSSN(flux);
        emit engine.SunSpotNumberTaken(engine.SunSpotNumber);
        try {
            SettingsIni().WriteFloat(section, QStringLiteral("SunSpotNumbers"), engine.SunSpotNumber);
            SettingsIni().WriteString(section, QStringLiteral("SunSpotUpdateTime"),
                                      QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
        } catch (const std::exception &e) {
            qCWarning(lcMap) << "sunspot number not written:" << e.what();
        }
        engine.LastFetch = QDateTime::currentDateTime();
        engine.FetchSucceeded = true;
    }
    engine.FetchRunning = false;
}

} // namespace

bool UpdateSSNFromInternet(TtnkProp &engine)
{
    if (engine.FetchRunning || InternetStatus().State != 1)
        return false;
    if (engine.LastFetch.isValid() && std::abs(engine.LastFetch.secsTo(QDateTime::currentDateTime())) < 3600)
        return false;
    engine.FetchSucceeded = false;
    engine.FetchRunning = true;
    QPointer<TtnkProp> target(&engine);
    ++running();
    QThread *thread = QThread::create([target] {
        double flux = 0;
        {
            TInternetWWV wwv(SettingsIni(), ProgramValues());
            flux = wwv.GetSolarFlux();
        }
        // the engine and the settings are touched on the main thread only
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, flux] {
                if (target)
                    takeFlux(*target, flux);
                --running();
            },
            Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    static bool stopAtQuit = false;
    if (!stopAtQuit)
        if (auto *app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, StopSSNFetches);
            stopAtQuit = true;
        }
    fetchThreads().removeAll(nullptr);
    fetchThreads().append(thread);
    thread->start();
    return true;
}

void StopSSNFetches()
{
    // Quitting the thread ends the event loop its HTTP read waits in; the read then reports nothing.
    for (const QPointer<QThread> &thread : std::exchange(fetchThreads(), {}))
        if (thread) {
            thread->quit();
            thread->wait();
        }
}

int SSNFetchesRunning()
{
    return running();
}
