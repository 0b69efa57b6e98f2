#include "callbook_fixture.h"
#include "support/test_certificate.h"

#include "core/base/settings_file.h"
#include "core/outside/internet_status.h"
#include "core/seams/qso_seam.h"
#include "qso/callbook.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

namespace tnk::test {

namespace {

// A second self-signed certificate for 127.0.0.1 that no test trusts.
const char kUntrustedCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUeWVvbjOEs7+wNpKAYU3XGmd07Q4wCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxMzE3NDQ0NVoYDzIxMjYxMTE5
MTc0NDQ1WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAARFseT8fHG2mQhgRj+CwJZeZVsVXOBpmkbkANhHxjG+FFhFxvvqR/Fw
ZkDYd/+gViRCfp5gpAZNwDHhOS3R3P5qo2QwYjAdBgNVHQ4EFgQU3dj/4abClEco
MPFiLhLC+q00FtcwHwYDVR0jBBgwFoAU3dj/4abClEcoMPFiLhLC+q00FtcwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IGgcKO6H2oLyCw0xB1PfjMY4YiUWrpscTxiAX/lHmjPmAiEAoKV60t2kaAVn9XeL
id9nGUkDptGxyabONwEoBmK1TNw=
-----END CERTIFICATE-----
)";
const char kUntrustedKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgfqc2AzyUYZo1uttT
RLNWkadzJI6RKSEEpv34ZwTJcxihRANCAARFseT8fHG2mQhgRj+CwJZeZVsVXOBp
mkbkANhHxjG+FFhFxvvqR/FwZkDYd/+gViRCfp5gpAZNwDHhOS3R3P5q
-----END PRIVATE KEY-----
)";

} // namespace

std::optional<QString> MemoryKeyStore::Read(const QString &key)
{
    const auto it = m_values->find(key);
    if (it == m_values->end())
        return std::nullopt;
    return it->second;
}

bool MemoryKeyStore::Write(const QString &key, const QString &value)
{
    (*m_values)[key] = value;
    return true;
}

bool MemoryKeyStore::Remove(const QString &key)
{
    m_values->erase(key);
    return true;
}

TlsServer::TlsServer(bool trusted) : m_trusted(trusted)
{
    if (trusted) {
        m_saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration c = *m_saved;
        c.addCaCertificate(QSslCertificate(kTestCertificate));
        QSslConfiguration::setDefaultConfiguration(c);
    }
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

TlsServer::~TlsServer()
{
    if (m_saved)
        QSslConfiguration::setDefaultConfiguration(*m_saved);
}

QString TlsServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

QString TlsServer::base() const
{
    return QStringLiteral("https://") + hostAndPort();
}

void TlsServer::incomingConnection(qintptr descriptor)
{
    auto *s = new QSslSocket(this);
    s->setSocketDescriptor(descriptor);
    s->setLocalCertificate(QSslCertificate(m_trusted ? kTestCertificate : kUntrustedCertificate));
    s->setPrivateKey(QSslKey(QByteArray(m_trusted ? kTestKey : kUntrustedKey), QSsl::Ec));
    s->startServerEncryption();
    addPendingConnection(s);
}

void TlsServer::serve(QTcpSocket *s)
{
    QByteArray &buf = m_pending[s];
    buf += s->readAll();
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    qsizetype length = 0;
    for (const QByteArray &line : buf.left(end).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    if (buf.size() < end + 4 + length)
        return;
    const QList<QByteArray> first = buf.left(buf.indexOf("\r\n")).split(' ');
    HttpRequest request{first.value(0), first.value(1), buf.mid(end + 4, length)};
    m_pending.remove(s);
    requests.append(request);
    const HttpReply reply = handler ? handler(request) : HttpReply{"404 Not Found", "text/html", "gone"};
    s->write("HTTP/1.1 " + reply.status + "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " +
             QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body);
    s->disconnectFromHost();
}

void CallbookTest::SetUp()
{
    previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    ResetSettingsIni();
    ResetSecretStore(std::make_unique<TSecretStore>(std::make_unique<MemoryKeyStore>(&keyStore)));
    ResetCallBookState();
    ResetQsoSeam();
    SetInternetProbe([] { return true; });
    InternetStatus().State = 1;
    boxHook = std::make_unique<TDialogHookScope>([this](const TMessageBoxRequest &r) {
        boxes << r.text;
        return TMsgBox::Ok;
    });
}

void CallbookTest::TearDown()
{
    boxHook.reset();
    ResetCallBookState();
    ResetQsoSeam();
    ResetSecretStore();
    ResetSettingsIni();
    SetInternetProbe({});
    InternetStatus().State = 0;
    if (previousConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previousConfig);
}

QByteArray RACBManagerFile(bool extended, const char *headerInfo, std::initializer_list<RACBManagerRow> rows)
{
    // a text is its length byte, then room for the characters
    const auto text = [](const char *value, int room) {
        const QByteArray v = QByteArray(value).left(room);
        return char(v.size()) + v + QByteArray(room - v.size(), ' ');
    };
    const auto record = [&](const RACBManagerRow &r) {
        QByteArray b = text(r.call, 13) + text(r.manager, 13);
        b += extended ? text(r.info, 15) + text(r.date, 8) : text(r.date, 8);
        return b;
    };
    QByteArray file = record({"", "", "", ""});
    if (extended)
        file = record({"", "", headerInfo, ""});
    else
        file.replace(28, 9, text(headerInfo, 8));
    for (const RACBManagerRow &r : rows)
        file += record(r);
    return file;
}

} // namespace tnk::test
