#pragma once

// The telnet client of a cluster terminal: a TCP link with the telnet layer, handing over received
// text and sending lines.

#include "cluster/net_client.h"
#include "cluster/received_text.h"
#include "cluster/telnet_layer.h"

class TTelnetClient : public TNetClient {
    Q_OBJECT
public:
    using TNetClient::TNetClient;

    // Writes the text and a line end; a secret text goes to the traffic log as asterisks.
    bool SendText(const QString &text, bool secret, QString *error = nullptr);

signals:
    void DataAvailable(const QString &text);

protected:
    void BytesReceived(const QByteArray &bytes) override;
    void StreamStarts() override;

private:
    TTelnetLayer m_layer;
    TReceivedTextDecoder m_decoder;
};
