#include "core/base/program_environment.h"

#include <QDir>
#include <QMutex>
#include <algorithm>

QString ProgramDir()
{
    QString dir = qEnvironmentVariable("TARNWICK_HOME");
    if (dir.isEmpty()) {
        QString base = qEnvironmentVariable("XDG_DATA_HOME");
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.local/share");
        dir = base + QStringLiteral("/tarnwick");
    }
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // Creating is a stat at most once per distinct folder.
    static QMutex mutex;
    static QString lastEnsured;
    QMutexLocker lock(&mutex);
    if (dir != lastEnsured) {
        QDir().mkpath(dir);
        lastEnsured = dir;
    }
    return dir;
}

TDateTimeSimulation &DateTimeSimulation()
{
    static TDateTimeSimulation simulation;
    return simulation;
}

QString &PSKProgramName()
{
    static QString name;
    return name;
}

QDateTime CurrentDateTime()
{
    const TDateTimeSimulation &sim = DateTimeSimulation();
    if (sim.Active)
        return sim.Value;
    return QDateTime::currentDateTime();
}

static HelpViewerHook &helpViewerHook()
{
    static HelpViewerHook hook;
    return hook;
}

void SetHelpViewerHook(HelpViewerHook hook)
{
    helpViewerHook() = std::move(hook);
}

void ShowHelpTopic(const QString &topic)
{
    if (helpViewerHook())
        helpViewerHook()(topic);
}
