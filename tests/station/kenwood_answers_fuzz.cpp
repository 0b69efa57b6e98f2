// Kenwood answers are outside input: any text must leave the driver sound and bounded.
#include "station/kenwood_driver.h"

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
    // kept to the end of the process: the settings it reads go before static destructors run
    static TTXKenwood &driver = *new TTXKenwood(SettingsIni());
    // the settings object goes before the file registry it uses is torn down at exit
    static const int atExit = std::atexit([] { ResetSettingsIni(); });
    (void)atExit;
    for (size_t i = 0; i < size; ++i)
        driver.Receive(char(data[i]));
    if (driver.RxBuffer.size() > 254 || driver.QRGText.size() > 11 || driver.ModelID.size() > 3)
        std::abort();
    return 0;
}
