#include "cluster/received_text.h"

#include <QStringDecoder>

namespace {

// The length of an incomplete UTF-8 sequence at the end of the bytes; 0 when the end is whole.
qsizetype incompleteTail(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead byte
        const qsizetype want = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return want > back ? back : 0;
    }
    return 0;
}

bool isAscii(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

QString DecodeReceivedBytes(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QString TReceivedTextDecoder::Decode(const QByteArray &bytesIn)
{
    QByteArray bytes = m_held + bytesIn;
    m_held.clear();
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    const qsizetype tail = incompleteTail(bytes);
    const QByteArray whole = bytes.left(bytes.size() - tail);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(whole);
    if (utf8.hasError())
        return QString::fromLatin1(bytes); // not UTF-8 at all: the held bytes are Latin-1 too
    m_held = bytes.right(tail);
    return text;
}

QString TReceivedTextDecoder::Flush()
{
    const QString rest = QString::fromLatin1(m_held);
    m_held.clear();
    return rest;
}
