#include "server_fixture.h"

#include "cluster/server_connection.h"
#include "cluster/tcp_controller.h"
#include "core/outside/internet_status.h"

#include <sys/socket.h>

namespace tnk::test {

TFakePeer::TFakePeer(const QHostAddress &address)
{
    m_server.listen(address);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            const size_t index = m_clients.size();
            m_clients.push_back(s);
            m_lines.emplace_back();
            m_partial.emplace_back();
            raw.emplace_back();
            connect(s, &QTcpSocket::readyRead, this, [this, s, index] {
                const QByteArray bytes = s->readAll();
                raw[index] += bytes;
                QByteArray &partial = m_partial[index];
                partial += bytes;
                qsizetype lf;
                while ((lf = partial.indexOf('\n')) >= 0) {
                    QByteArray line = partial.left(lf);
                    partial.remove(0, lf + 1);
                    if (line.endsWith('\r'))
                        line.chop(1);
                    m_lines[index].push_back(line);
                    if (onLine)
                        onLine(s, line);
                }
            });
        }
    });
}

QTcpSocket *TFakePeer::client(int i) const
{
    if (i < 0)
        i = int(m_clients.size()) - 1;
    return i >= 0 && i < int(m_clients.size()) ? m_clients[size_t(i)] : nullptr;
}

bool TFakePeer::waitForClients(int n)
{
    return WaitFor([&] { return clientCount() >= n; });
}

bool TFakePeer::waitForLine(const QByteArray &line, int client)
{
    return WaitFor([&] {
        const auto all = lines(client);
        return std::find(all.begin(), all.end(), line) != all.end();
    });
}

std::vector<QByteArray> TFakePeer::lines(int i) const
{
    if (i < 0)
        i = int(m_clients.size()) - 1;
    return i >= 0 && i < int(m_lines.size()) ? m_lines[size_t(i)] : std::vector<QByteArray>{};
}

void TFakePeer::send(const QByteArray &bytes, int i)
{
    if (QTcpSocket *s = client(i)) {
        s->write(bytes);
        s->flush();
    }
}

void TFakePeer::reset(int i)
{
    if (QTcpSocket *s = client(i)) {
        const linger hard{1, 0};
        ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        s->abort();
    }
}

quint16 ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when the server goes
}

QStringList TRecordingView::received() const
{
    QStringList texts;
    for (const TShownLine &l : shown)
        if (l.sender == QLatin1String("> "))
            texts << l.text;
    return texts;
}

void ServerTest::SetUp()
{
    ClusterTest::SetUp();
    ownCall = QStringLiteral("N0CALL");
    SetTCPClock([this] { return now; });
    SetOnline(true);
    m_boxHook = std::make_unique<TDialogHookScope>([this](const TMessageBoxRequest &r) {
        boxes << r.text;
        return answer;
    });
    SetChannelViewFactory([this] {
        auto *view = new TRecordingChannelView;
        channelViews.push_back(view);
        return view;
    });
}

void ServerTest::TearDown()
{
    FreeTCPConnectionControler();
    SetChannelViewFactory({});
    for (const QPointer<TRecordingChannelView> &v : channelViews)
        delete v.data();
    channelViews.clear();
    m_boxHook.reset();
    SetTCPClock({});
    SetInternetProbe({});
    InternetStatus().State = 0;
    // connections freed later and sockets let go
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ClusterTest::TearDown();
}

void ServerTest::SetOnline(bool online)
{
    SetInternetProbe([online] { return online; });
    InternetStatus().State = online ? 1 : 2;
}

TTCPConnectionControler &ServerTest::Controller()
{
    return GetTCPConnectionControler(SettingsIni());
}

void ServerTest::AddServer(const QString &name, const QString &host, quint16 port, const QString &type,
                           const QString &script, const QString &altHost, bool autostart)
{
    TServerRow &row = Controller().ServerList.Append();
    row.Name = name;
    row.Host = host;
    row.Port = QString::number(port);
    row.Type = type;
    row.Script = script;
    row.AltHost = altHost;
    row.Autostart = autostart;
}

} // namespace tnk::test
