// libFuzzer target: a server's byte stream through the IRC line splitter and parser.
#include "cluster/irc_message.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TIRCLineSplitter splitter;
    splitter.Feed(bytes, [](const QByteArray &line) {
        if (line.size() > TIRCMessage::kMaxLine)
            std::abort();
        TIRCMessage m;
        if (TIRCMessage::Parse(line, m)) {
            if (m.Params.size() > TIRCMessage::kMaxParams || m.Command.isEmpty())
                std::abort();
            (void)m.Numeric();
            QString command, argument;
            (void)SplitCTCP(m.Param(int(m.Params.size()) - 1), command, argument);
            if (SafeIRCLine(StripColourCodes(m.Param(1))).contains(u'\n'))
                std::abort();
        }
    });
    return 0;
}
