// libFuzzer target: lines of strangers through the telnet and IRC line classifier.
#include "cluster/line_classifier.h"
#include "cluster/line_codes.h"
#include "cluster/spot_check.h"
#include "cluster/spot_list.h"
#include "core/base/settings_file.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    static const bool ready = [] {
        qputenv("TARNWICK_HOME", home.path().toUtf8());
        SetOwnCallSource([] { return QStringLiteral("N0CALL"); });
        return InitPKList(20);
    }();
    TPKList *list = ready ? GetPKList(SettingsIni()) : nullptr;
    if (!list || size < 1)
        return 0;
    static TTelnetLineClassifier classifier(SettingsIni());
    // a logged line is the received one, a part of it, or a spot reply set in columns
    const qsizetype received = qsizetype(size);
    classifier.ClusterLog = [received](const QString &line) {
        if (line.size() > received + 64)
            std::abort();
    };
    // the first byte picks the code the line comes with, the rest is the line
    static const int codes[] = {LineCode::Unclassified, LineCode::ChannelMessage,      LineCode::DXSpot,
                                LineCode::SolarReport,  LineCode::ChannelAnnouncement, LineCode::ServiceSpot,
                                LineCode::WWVLine,      LineCode::Announcement};
    const int code = codes[data[0] % 8];
    QString line = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype before = line.size();
    const int result = classifier.ClassifyLine(line, code);
    if (result < 0 || result > LineCode::TalkToMe || list->Count(0) > 20)
        std::abort();
    // a spot line shown is the stored spots' text: bounded by the list's line length
    if ((result == LineCode::DXSpot || result == LineCode::ServiceSpot) && line.size() > 4 * before + 256)
        std::abort();
    return 0;
}
