// libFuzzer target: cluster text from strangers through the spot list's splitter.
#include "cluster/spot_list.h"
#include "core/base/settings_file.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        SetOwnCallSource([] { return QStringLiteral("N0CALL"); });
        return InitPKList(20);
    }();
    TPKList *list = ready ? GetPKList(SettingsIni()) : nullptr;
    if (!list)
        return 0;
    const auto bounded = [list] {
        if (list->Partial.size() > 255 || list->Overflow.size() > 255 || list->Count(0) > 20 ||
            list->Count(1) > 20 || list->Count(2) > 20)
            std::abort();
    };
    // each input is several received texts of at most 255 characters, then one received block
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    for (qsizetype at = 0; at < text.size(); at += 255) {
        list->ProcessText(text.mid(at, 255));
        bounded();
    }
    list->ProcessBlock(text);
    bounded();
    // a line made from the text as the web page and the telnet side make them
    const TPkLine line(0, text);
    if (line.Text.size() > 255 || line.GetComment().size() > 50 || line.GetTime().size() > 4 ||
        line.GetDXCall().size() > 20 || line.GetLocator().size() > 6)
        std::abort();
    (void)line.GetDisplayText();
    return 0;
}
