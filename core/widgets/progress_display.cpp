#include "core/widgets/progress_display.h"

#include "core/widgets/progress_window.h"
#include "core/widgets/splash_screen.h"

#include <QPointer>
#include <QProgressBar>

namespace {

QPointer<QProgressBar> &currentGauge()
{
    static QPointer<QProgressBar> gauge;
    return gauge;
}

} // namespace

void InstallProgressDisplay()
{
    TProgressDisplay &display = ProgressDisplay();
    display.Begin = [](const QString &caption, int maximum) {
        bool ownWindow = false;
        QProgressBar *gauge = nullptr;
        if (Tsplashscreen *splash = SplashScreen()) {
            splash->ShowProgressText(caption, QString(), QString());
            gauge = splash->Gauge();
        } else {
            gauge = ShowProgressGauge(caption, QString(), maximum)->Gauge();
            ownWindow = true;
        }
        gauge->setRange(0, maximum);
        gauge->setValue(0);
        currentGauge() = gauge;
        return ownWindow;
    };
    display.SetValue = [](int value) {
        if (QProgressBar *gauge = currentGauge())
            gauge->setValue(value);
    };
    display.End = [](bool ownWindow) {
        currentGauge() = nullptr;
        if (ownWindow)
            ReleaseProgressGauge();
    };
    display.Text = [](const QString &a, const QString &b, const QString &c) { SplashProgressText(a, b, c); };
}
