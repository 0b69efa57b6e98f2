#include "cluster/telnet_client.h"

#include "cluster/traffic_log.h"

bool TTelnetClient::SendText(const QString &text, bool secret, QString *error)
{
    if (!WriteBytes(TTelnetLayer::Escape(text.toUtf8()) + "\r\n", error))
        return false;
    if (Log)
        Log->Sent(text, secret);
    return true;
}

void TTelnetClient::BytesReceived(const QByteArray &bytes)
{
    QByteArray data, reply;
    m_layer.Feed(bytes, data, reply);
    if (!reply.isEmpty())
        WriteBytes(reply);
    if (data.isEmpty())
        return;
    const QString text = m_decoder.Decode(data);
    if (Log)
        Log->Received(text);
    if (!text.isEmpty())
        emit DataAvailable(text);
}

void TTelnetClient::StreamStarts()
{
    m_layer = TTelnetLayer();
    m_decoder = TReceivedTextDecoder();
}
