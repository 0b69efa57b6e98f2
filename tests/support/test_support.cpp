#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <stdexcept>

namespace tnk::test {

TempHome::TempHome()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary program folder");
    m_hadPrevious = qEnvironmentVariableIsSet("TARNWICK_HOME");
    m_previous = qgetenv("TARNWICK_HOME");
    qputenv("TARNWICK_HOME", m_dir.path().toUtf8());
}

TempHome::~TempHome()
{
    if (m_hadPrevious)
        qputenv("TARNWICK_HOME", m_previous);
    else
        qunsetenv("TARNWICK_HOME");
}

void TempHome::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString full = file(name);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray TempHome::readFile(const QString &name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString sourceDir()
{
    return QStringLiteral(TNK_TEST_SOURCE_DIR);
}

KillResult KillAfter(QProcess &child, qint64 nanos)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < nanos && child.state() == QProcess::Running) {
    }
    KillResult result;
    result.wasRunning = child.state() == QProcess::Running;
    child.kill();
    result.finished = child.waitForFinished(10000);
    return result;
}

} // namespace tnk::test
