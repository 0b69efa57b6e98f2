#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

class QProcess;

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

} // namespace tnk::test
