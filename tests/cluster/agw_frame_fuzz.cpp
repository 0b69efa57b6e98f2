// libFuzzer target: the AGW engine's byte stream through the frame reader and the link's handling of
// every frame (connects, disconnects, port lists, monitored and connected text to the spot list).
#include "cluster/agw_link.h"
#include "cluster/spot_check.h"
#include "cluster/spot_list.h"
#include "core/base/settings_file.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    static const bool set = qputenv("TARNWICK_HOME", home.path().toUtf8());
    (void)set;
    static const bool ready = [] {
        SetOwnCallSource([] { return QStringLiteral("N0CALL"); });
        // a retry-out calls the node again
        SettingsIni().WriteString(QStringLiteral("Packet"), QStringLiteral("AGWConnectatStart"),
                                  QStringLiteral("1"));
        return InitPKList(20);
    }();
    // kept to the end of the process: the settings it reads go before static destructors run
    static TPKAGW &link = *new TPKAGW(SettingsIni());
    static const int atExit = std::atexit([] { ResetSettingsIni(); });
    (void)atExit;
    if (!ready || size == 0)
        return 0;
    link.WatchMonitor = true;
    link.LastConnectString = QStringLiteral("XX1NOD");

    // the first byte decides where the stream is cut, as TCP cuts it anywhere
    const qsizetype chunk = 1 + data[0] % 97;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    TAGWFrameReader reader;
    for (qsizetype at = 0; at < bytes.size() && !reader.Refused(); at += chunk) {
        reader.Feed(bytes.mid(at, chunk));
        TAGWFrameHeader header;
        QByteArray frame;
        while (reader.Take(header, frame)) {
            if (frame.size() > TAGWFrameReader::kMaxData)
                std::abort();
            link.HandleFrame(header, frame);
        }
    }
    const TPKList *list = GetPKList(SettingsIni());
    if (!list || list->Partial.size() > 255 || list->Overflow.size() > 255 ||
        link.StationPartials.size() > TPKAGW::kMaxStations)
        std::abort();
    for (const QString &partial : std::as_const(link.StationPartials))
        if (partial.size() > 10 + 1 + 255)
            std::abort();
    return 0;
}
