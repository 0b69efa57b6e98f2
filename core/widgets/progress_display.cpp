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

// The gauge of the splash screen, shown while work reports on it.
QPointer<QProgressBar> &splashGauge()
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
            gauge = splash->Gauge();
            gauge->setRange(0, maximum);
            gauge->show();
            splashGauge() = gauge;
            // Shows the text and lets the status panel make room for the gauge.
            splash->ShowProgressText(caption, QString(), QString());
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
        if (QProgressBar *gauge = splashGauge())
            gauge->hide();
        splashGauge() = nullptr;
        if (ownWindow)
            ReleaseProgressGauge();
    };
    display.Text = [](const QString &a, const QString &b, const QString &c) { SplashProgressText(a, b, c); };
}
