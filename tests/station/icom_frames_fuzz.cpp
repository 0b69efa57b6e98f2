// Bytes from the CI-V bus are outside input: any sequence must leave the driver sound and bounded.
#include "station/icom_driver.h"

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home; // the driver may store a learned address
    static const bool set = qputenv("TARNWICK_HOME", home.path().toUtf8());
    (void)set;
    static TTXICOM driver;
    for (size_t i = 0; i < size; ++i)
        driver.Receive(data[i]);
    if (driver.RxBuffer.size() > 100 || driver.Address > 127 || driver.QRGBytes > 5)
        std::abort();
    return 0;
}
