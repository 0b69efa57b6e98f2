// Yaesu status blocks are outside input: every model must take any bytes within its buffer.
#include "station/yaesu_driver.h"

#include "core/base/settings_file.h"

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    static const bool set = qputenv("TARNWICK_HOME", home.path().toUtf8());
    (void)set;
    // kept to the end of the process: the settings they read go before static destructors run
    static auto &models = *new std::vector<std::unique_ptr<TTXYAESU>>([] {
        std::vector<std::unique_ptr<TTXYAESU>> m;
        m.push_back(std::make_unique<TTXYAESU890>(SettingsIni()));
        m.push_back(std::make_unique<TTXYAESU747>(SettingsIni()));
        m.push_back(std::make_unique<TTXYAESU1000>(SettingsIni()));
        m.push_back(std::make_unique<TTXYAESU990>(SettingsIni()));
        m.push_back(std::make_unique<TTXYAESU1000MP>(SettingsIni()));
        m.push_back(std::make_unique<TTXYAESU920>(SettingsIni()));
        m.push_back(std::make_unique<TTXYAESU847>(SettingsIni()));
        return m;
    }());
    // the settings object goes before the file registry it uses is torn down at exit
    static const int atExit = std::atexit([] { ResetSettingsIni(); });
    (void)atExit;
    if (size == 0)
        return 0;
    // the first byte picks the model and the reply length it waits for
    TTXYAESU &d = *models[data[0] % models.size()];
    d.ExpectedLength = d.StatusCommand.replyLength;
    d.Received = 0;
    for (size_t i = 1; i < size; ++i) {
        d.Receive(data[i]);
        if (d.Received < 0 || d.Received >= d.BufferSize)
            std::abort();
    }
    return 0;
}
