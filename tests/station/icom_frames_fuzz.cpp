// Bytes from the CI-V bus are outside input: any sequence must leave the driver sound and bounded.
#include "station/icom_driver.h"

#include "core/base/settings_file.h"

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home; // the driver may store a learned address
    static const bool set = qputenv("TARNWICK_HOME", home.path().toUtf8());
    (void)set;
    // kept to the end of the process: the settings it reads go before static destructors run
    static TTXICOM &driver = *new TTXICOM(SettingsIni());
    // the settings object goes before the file registry it uses is torn down at exit
    static const int atExit = std::atexit([] { ResetSettingsIni(); });
    (void)atExit;
    for (size_t i = 0; i < size; ++i)
        driver.Receive(data[i]);
    if (driver.RxBuffer.size() > 100 || driver.Address > TTXICOM::HighestRadioAddress || driver.QRGBytes > 5)
        std::abort();
    return 0;
}
