#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <ostream>

class QProcess;

// Readable QStrings in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tnk::test {

// A fresh program folder for one test: TARNWICK_HOME points at it while the object lives.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return m_dir.path(); }
    // Absolute path of a file inside the folder.
    QString file(const QString &name) const { return m_dir.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes) const;
    QByteArray readFile(const QString &name) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// Folder of the test sources (fixtures live beside the tests).
QString sourceDir();

// Kills a child process `nanos` after this call, or sooner when it ends by itself: a busy wait, so that
// the kill lands at the chosen moment without sleeping. Then waits for it to go.
struct KillResult {
    bool wasRunning = false; // the kill met a running process
    bool finished = false;   // it went within ten seconds
};
KillResult KillAfter(QProcess &child, qint64 nanos);

// Kill moments for a kill test, drawn within a whole run's length. A kill that came after the child had
// done its work shrinks the range and one that met the work widens it again (never past the whole
// length), so that most kills land while the child works whatever the machine's load does meanwhile.
class KillMoments {
public:
    KillMoments(qint64 workNanos, quint64 seed);
    qint64 next();
    void report(bool metTheWork);
    int hits() const { return m_hits; }
    // A kill test runs until it has this many hits or this many runs.
    static constexpr int kWantedHits = 12;
    static constexpr int kMaxRuns = 60;
    bool done(int runs) const { return m_hits >= kWantedHits || runs >= kMaxRuns; }

private:
    qint64 m_whole;
    qint64 m_bound;
    quint64 m_state;
    int m_hits = 0;
};

} // namespace tnk::test
