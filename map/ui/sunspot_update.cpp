#include "map/ui/sunspot_update.h"

#include "cluster/web_spots.h"
#include "core/base/settings_file.h"
#include "core/outside/internet_status.h"
#include "map/map_logging.h"
#include "map/propagation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cmath>

namespace {

std::atomic<int> &running()
{
    static std::atomic<int> count{0};
    return count;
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
            TInternetWWV wwv;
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
    thread->start();
    return true;
}

int SSNFetchesRunning()
{
    return running();
}
