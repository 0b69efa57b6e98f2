// Rotor controllers' and rotor programs' replies are outside input: any text must leave the drivers
// sound, their texts bounded.
#include "station/dde_rotors.h"
#include "station/serial_rotors.h"

#include "core/base/settings_file.h"

#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    static const bool set = qputenv("TARNWICK_HOME", home.path().toUtf8());
    (void)set;
    // kept to the end of the process: the settings they read go before static destructors run
    static TTKSerialRotor *serial[] = {
        new TTKYAERotorControl(SettingsIni()), new TDC2800RotorControl(SettingsIni()),
        new TDCOR2800PDCRotorControl(SettingsIni()), new TProsistelRotorControl(SettingsIni())};
    static TTKQRXTXRotorControl &qrxtx = *new TTKQRXTXRotorControl(SettingsIni());
    static THalloRotor &hallo = *new THalloRotor(SettingsIni());
    static const int atExit = std::atexit([] { ResetSettingsIni(); });
    (void)atExit;

    for (TTKSerialRotor *rotor : serial) {
        for (size_t i = 0; i < size; ++i)
            rotor->ReceiveChar(char(data[i]));
        rotor->ReceiveChar('\r');
        if (rotor->GetAzimuth().size() > 5 || rotor->GetElevation().size() > 5 ||
            rotor->GetReplyText().size() > 100)
            std::abort();
    }
    const QStringList lines =
        QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    qrxtx.Reply(lines);
    if (qrxtx.StoredAzimuth().size() > 20 || qrxtx.StoredElevation().size() > 20)
        std::abort();
    hallo.DataReceived(lines);
    return 0;
}
