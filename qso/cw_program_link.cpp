/*
 * Lets the logbook and a CW or RTTY program on the same machine exchange text lines over a local
 * socket. CWProgramLink() makes the link on first use; Accept wires each new peer to Read, which
 * turns valid lines into MessageReceived, while SendCommand writes to the connected peers. The
 * peers are kept as child objects of the server, without a list of their own.
 */
#include "qso/cw_program_link.h"

#include "core/base/program_environment.h"
#include "qso/logging.h"

#include <QDir>
#include <QStandardPaths>

#include <QLocalServer>
#include <QLocalSocket>

namespace {

// A line longer than this is no message of the link; its peer is dropped.
constexpr qint64 kMaxLine = 128;

// The one owner of the link, shared by CWProgramLink and SetCWProgramLink.
std::unique_ptr<TCWProgramLink> &linkCell()
{
    static std::unique_ptr<TCWProgramLink> link;
    return link;
}

// "CwType_Message <wParam> <lParam>" with two decimal numbers, nothing else.
bool parseMessage(const QByteArray &line, quint32 &wParam, qint64 &lParam)
{
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() != 3 || parts[0] != "CwType_Message")
        return false;
    bool okW = false;
    bool okL = false;
    const qulonglong w = parts[1].toULongLong(&okW);
    const qlonglong l = parts[2].toLongLong(&okL);
    if (!okW || !okL)
        return false;
    // Only the low 16 bits pass: 65537 arrives as 1.
    wParam = quint32(w & 0xFFFF);
    lParam = l;
    return true;
}

} // namespace

QString CWProgramSocketName()
{
    // The user's own runtime folder, where no other user can put a socket of that name first.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = ProgramDir();
    return QDir(folder).filePath(QStringLiteral("tarnwick-cw-link"));
}

// If another logbook answers or listening fails, the object still exists but has no peers:
// Listening() is false and SendCommand reaches nobody.
TLocalSocketCWLink::TLocalSocketCWLink(const QString &socketName, QObject *parent)
    : TCWProgramLink(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TLocalSocketCWLink::Accept);
    // A running logbook keeps its link; a socket file it left behind when it ended is taken over.
    QLocalSocket probe;
    probe.connectToServer(socketName);
    if (probe.waitForConnected(200)) {
        probe.abort();
        qCWarning(lcQso) << "CW program link: another logbook holds" << socketName;
        return;
    }
    QLocalServer::removeServer(socketName);
    if (m_server->listen(socketName))
        return;
    qCWarning(lcQso) << "CW program link: cannot listen on" << socketName << m_server->errorString();
}

TLocalSocketCWLink::~TLocalSocketCWLink() = default;

bool TLocalSocketCWLink::Listening() const
{
    return m_server->isListening();
}

int TLocalSocketCWLink::PeerCount() const
{
    return int(m_server->findChildren<QLocalSocket *>().size());
}

void TLocalSocketCWLink::Accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TLocalSocketCWLink::Read(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxLine + 1);
        quint32 wParam = 0;
        qint64 lParam = 0;
        if (parseMessage(line, wParam, lParam))
            emit MessageReceived(wParam, lParam);
        else
            qCWarning(lcQso) << "CW program link: message ignored:" << line.left(40);
    }
    // More than 128 bytes waiting without a line end would otherwise go on growing; a shorter rest
    // waits for the next readyRead.
    if (socket->bytesAvailable() > kMaxLine) {
        qCWarning(lcQso) << "CW program link: peer sends no lines, dropped";
        socket->abort();
    }
}

void TLocalSocketCWLink::SendCommand(int command)
{
    const QByteArray line = "VUZ_CW " + QByteArray::number(command) + '\n';
    // A disconnected peer remains a child until deleteLater has run, hence the state test.
    for (QLocalSocket *socket : m_server->findChildren<QLocalSocket *>()) {
        if (socket->state() != QLocalSocket::ConnectedState)
            continue;
        socket->write(line);
        // Sends now instead of at the next turn of the event loop.
        socket->flush();
    }
}

TCWProgramLink &CWProgramLink()
{
    std::unique_ptr<TCWProgramLink> &link = linkCell();
    if (!link)
        link = std::make_unique<TLocalSocketCWLink>(CWProgramSocketName());
    return *link;
}

// The former link is destroyed here, so references taken from CWProgramLink() earlier end with it.
// After nullptr the next call makes a new local socket link.
void SetCWProgramLink(std::unique_ptr<TCWProgramLink> link)
{
    linkCell() = std::move(link);
}
