#include "platform/instance/single_instance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>
#include <unistd.h>

namespace tnk::instance {

namespace {
const QByteArray kActivate = "ACTIVATE\n";

// Socket and lock names may not hold every character of a key; a hash keeps them distinct and short.
QString safeName(const QString &key)
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("tarnwick-%1-%2")
        .arg(static_cast<qulonglong>(::getuid()))
        .arg(QString::fromLatin1(hash));
}
} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), m_key(key) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleInstance::keyForProgram(const QString &programFileName, const QString &programFolder)
{
    // The folder by its real path, so that a link to it or a trailing slash names the same installation;
    // the part that the first start has yet to create is taken as written.
    QString existing = QDir::cleanPath(QDir(programFolder).absolutePath());
    QStringList parts;
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        parts.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    parts.prepend(QFileInfo(existing).canonicalFilePath());
    return QStringLiteral("PREVINST:") + QFileInfo(programFileName).completeBaseName() + u':' +
           QDir::cleanPath(parts.join(u'/'));
}

QString SingleInstance::serverName() const
{
    return safeName(m_key);
}

QString SingleInstance::lockPath() const
{
    return QDir::temp().filePath(safeName(m_key) + QStringLiteral(".lock"));
}

bool SingleInstance::tryAcquire()
{
    if (m_primary)
        return true;
    auto lock = std::make_unique<QLockFile>(lockPath());
    lock->setStaleLockTime(0); // a lock is stale only when its process is gone
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        m_primary = true;
        m_server = std::make_unique<QLocalServer>();
        m_server->setSocketOptions(QLocalServer::UserAccessOption); // only this user's programs may ask
        QLocalServer::removeServer(serverName());
        connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
        m_server->listen(serverName());
        return true;
    }
    // Another instance runs: ask it to come forward. When it does not answer there is nothing more to do.
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (socket.waitForConnected(2000)) {
        socket.write(kActivate);
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(1000);
    }
    return false;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto handle = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine(64) == kActivate)
                    emit activationRequested();
            }
            if (socket->bytesAvailable() > 64)
                socket->abort(); // nothing of ours is that long
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        handle();
    }
}

void bringWindowForward(QWidget *window)
{
    if (!window)
        return;
    if (window->windowState() & Qt::WindowMinimized) {
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->show();
        return;
    }
    QWidget *target = window;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible() && modal->isEnabled())
        target = modal;
    target->raise();
    target->activateWindow();
}

} // namespace tnk::instance
