#pragma once

// Callbook tests: a fresh program folder and config folder, an in-memory key store, the callbook state
// reset, the internet known as connected, message boxes recorded; and a loopback HTTPS server that
// answers through a handler and records what it was asked.

#include "core/base/dialog_hooks.h"
#include "core/outside/secret_store.h"
#include "support/test_support.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslConfiguration>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>

class QSslSocket;
class QTcpSocket;

namespace tnk::test {

// A key store held in memory; Available can be switched off to stand for a desktop without one.
class MemoryKeyStore : public TSecretBackend {
public:
    explicit MemoryKeyStore(std::map<QString, QString> *values, bool available = true)
        : m_values(values), m_available(available)
    {
    }
    bool Available() override { return m_available; }
    std::optional<QString> Read(const QString &key) override;
    bool Write(const QString &key, const QString &value) override;
    bool Remove(const QString &key) override;

private:
    std::map<QString, QString> *m_values;
    bool m_available;
};

struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QByteArray body;
};
struct HttpReply {
    QByteArray status = "200 OK";
    QByteArray contentType = "text/html";
    QByteArray body;
};

class TlsServer : public QTcpServer {
public:
    // trusted: its certificate is added to the process's trusted authorities while the server lives
    explicit TlsServer(bool trusted = true);
    ~TlsServer() override;
    QString base() const; // "https://127.0.0.1:<port>"
    QString hostAndPort() const;

    std::function<HttpReply(const HttpRequest &)> handler;
    QList<HttpRequest> requests;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket *s);
    QMap<QTcpSocket *, QByteArray> m_pending;
    std::optional<QSslConfiguration> m_saved;
    bool m_trusted;
};

// One station of an RACB manager file.
struct RACBManagerRow {
    const char *call, *manager, *info, *date;
};
// An RACB manager file: the header (its information field headerInfo), then one record per row, in the
// 53-byte layout when extended, else in the 37-byte one.
QByteArray RACBManagerFile(bool extended, const char *headerInfo, std::initializer_list<RACBManagerRow> rows);

class CallbookTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempHome home;
    QTemporaryDir config;
    QByteArray previousConfig;
    std::map<QString, QString> keyStore;
    QStringList boxes;
    std::unique_ptr<TDialogHookScope> boxHook;
};

} // namespace tnk::test
