#pragma once

// Text from a network peer: UTF-8 where the bytes are valid UTF-8, otherwise each byte a Latin-1
// character (older nodes send their code page), so that no byte is lost or turned into garbage.

#include <QByteArray>
#include <QString>

// One whole piece, e.g. an IRC line.
QString DecodeReceivedBytes(const QByteArray &bytes);

// A stream cut at arbitrary places: a UTF-8 sequence split between two deliveries is kept back until
// its rest arrives (at most three bytes are held).
class TReceivedTextDecoder {
public:
    QString Decode(const QByteArray &bytes);
    // What is held back, as Latin-1 (the stream ended inside a sequence).
    QString Flush();

private:
    QByteArray m_held;
};
