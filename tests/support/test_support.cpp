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

KillMoments::KillMoments(qint64 workNanos, quint64 seed)
    : m_whole(qMax<qint64>(workNanos, 1)), m_bound(m_whole), m_state(seed)
{
}

qint64 KillMoments::next()
{
    // splitmix64: the same moments for the same seed on every standard library
    m_state += 0x9E3779B97F4A7C15ull;
    quint64 z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return qint64(z % quint64(m_bound + 1));
}

void KillMoments::report(bool metTheWork)
{
    if (metTheWork) {
        ++m_hits;
        m_bound = qMin(m_whole, m_bound + m_bound / 4);
    } else {
        m_bound = qMax<qint64>(m_bound / 2, 1000);
    }
}

} // namespace tnk::test
