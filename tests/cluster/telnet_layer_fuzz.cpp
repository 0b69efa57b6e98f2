// libFuzzer target: bytes of a telnet peer through the option layer and the text decoder.
#include "cluster/received_text.h"
#include "cluster/telnet_layer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TTelnetLayer layer;
    TReceivedTextDecoder decoder;
    QByteArray text, reply;
    // the input in pieces of varying length, as deliveries come
    for (qsizetype at = 0, step = 1; at < bytes.size(); at += step, step = step % 7 + 1) {
        const qsizetype before = text.size();
        layer.Feed(bytes.mid(at, step), text, reply);
        (void)decoder.Decode(text.mid(before));
    }
    (void)decoder.Flush();
    // data never grows past the input; each option is answered at most twice (on and off)
    if (text.size() > bytes.size() || reply.size() > 3 * 2 * 256 * 2 + 16 * bytes.size())
        std::abort();
    (void)TTelnetLayer::Escape(bytes);
    (void)DecodeReceivedBytes(bytes);
    return 0;
}
