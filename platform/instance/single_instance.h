#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

namespace tnk::instance {

// The single-instance rule: a named mutex (a lock file) decides which process is first; the first one
// listens on a local socket of the same name, over which a later start asks it to come forward.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key: the mutex name, e.g. keyForProgram's.
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process now holds the mutex. False when another instance holds it; that one has
    // then been asked to bring its window forward.
    bool tryAcquire();
    bool isPrimary() const { return m_primary; }
    QString key() const { return m_key; }

    // The mutex name of an installation: "PREVINST:" followed by the program's file name without extension,
    // then the program folder it works in. The folder is chosen at start, and two folders are two
    // installations that do not meet. Copies of the program on
    // one folder do meet: they would share its databases.
    static QString keyForProgram(const QString &programFileName, const QString &programFolder);

signals:
    // Another start of the program asked this one to come forward.
    void activationRequested();

private:
    void onNewConnection();
    QString serverName() const;
    QString lockPath() const;

    QString m_key;
    bool m_primary = false;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

// Brings a window to the front: restored when minimised, otherwise raised and activated (its modal
// dialog instead, when one is visible and enabled).
void bringWindowForward(QWidget *window);

} // namespace tnk::instance
