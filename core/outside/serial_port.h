#pragma once

// The serial port of the transceiver and rotor drivers: settings kept in a section of the main
// settings file, a settings dialog when the port cannot be opened, DTR/RTS forced low on request,
// an optional pause after each character sent, and one error report per opening.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSerialPort;
class TTNKINI;

// Set whenever a port shows a serial error; the transceiver control reads and clears it.
bool &SerialErrorReported();

// Error codes of the serial layer. The first three mean "port not available"; 1 to 8 are line errors;
// other failures of the layer are SerialErrorBase minus the layer's error number.
constexpr int SerialErrorInvalidHandle = -1001; // missing device, or in use
constexpr int SerialErrorNotOpen = -2007;
constexpr int SerialErrorNoPortNumber = -2011; // no port number, or no usable device for it
constexpr int SerialErrorBase = -3000;

// The line settings of a port.
struct TComPortSettings {
    int ComNumber = 1;
    int BaudRate = 4800;
    int Parity = 0; // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int DataBits = 8;
    int StopBits = 1;
    int XOn = 17;
    int XOff = 19;
    bool HWDtrDsr = false; // kept for the settings file; the system has no DTR/DSR handshake
    bool HWRtsCts = false;
    bool SWTransmit = false; // obey XOn/XOff from the device
    bool SWReceive = false;  // send XOn/XOff to the device
};

// The baud rates the settings offer.
inline constexpr int ComBaudRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The device of "COM" n: the value "COM<n>" of section "ComPorts" in the settings file, else
// /dev/ttyS<n-1>. Only serial devices are accepted (/dev/tty*, /dev/pts/*, /dev/serial/*); empty
// when n < 1 or the setting names anything else.
QString ComPortDevice(TTNKINI &ini, int comNumber);

class TTKComBase : public QObject {
    Q_OBJECT
public:
    // The port's settings are kept in that section of the settings file; the section name is cut to 40
    // characters.
    TTKComBase(TTNKINI &ini, const QString &section, QObject *parent = nullptr);
    ~TTKComBase() override;

    QString Section() const { return m_section; }
    TComPortSettings &Settings() { return m_settings; }
    const TComPortSettings &Settings() const { return m_settings; }
    QSerialPort &Port() { return *m_port; }

    bool ForceDTROff = false;
    bool ForceRTSOff = false;
    int CharDelay = 0; // milliseconds after each character sent; below 1 sends strings whole

    void LoadSettings();
    void SaveSettings();
    // Shows the settings dialog; true when the operator confirmed.
    bool EditSettings();
    // A missing or busy device offers the settings dialog only when offerDialog is set; a driver
    // that reopens by itself on every use passes false, so that no dialog comes per poll.
    void Open(bool offerDialog = true);
    void Close();
    void SetActive(bool active);
    bool IsOpen() const;
    // True when the port is closed or more than 5 serial errors came in a row.
    bool IsFailed() const;
    bool LastFailed() const { return m_lastFailed; }
    int ErrorCount() const { return m_errorCount; }

    bool PutString(const QByteArray &text);
    // A blank when the port is closed, on a serial error, or when nothing was received.
    char GetChar();
    bool CharReady() const;
    void FlushInBuffer();
    void ReportError(int code);

    // The port's own trace: every byte sent and received, the latest maxEntries kept, written in
    // hex to fileName in the program folder by DumpTrace. Switching it off writes it out first.
    void SetTrace(bool on, const QString &fileName = QString(), int maxEntries = 32760);
    bool Tracing() const { return m_tracing; }
    // Writes the kept entries (the file is replaced); false when it could not be written.
    bool DumpTrace();

signals:
    // Characters arrived; count is the number waiting in the input buffer.
    void DataAvailable(int count);
    // The device went away under the open port (unplugged, switched off, the far end closed): the
    // port has been closed, and no error was reported for it.
    void Vanished();

private:
    int errorCode() const;
    void readFailed(int serialPortError);
    bool hungUp() const;
    bool applyLineSettings();
    void serialFailure(int code, bool reading);
    void traceBytes(char direction, const QByteArray &bytes);

    TTNKINI &m_ini;
    std::unique_ptr<QSerialPort> m_port;
    QString m_section;
    TComPortSettings m_settings;
    quint16 m_errorCount = 0;
    bool m_errorReported = false;
    bool m_lastFailed = false;
    int m_openings = 0;     // counts the openings, so that a late notice spares a newer one
    int m_readFailures = 0; // wake-ups of the reader in a row that found nothing
    bool m_vanishing = false;
    bool m_tracing = false;
    QString m_traceFile;
    int m_traceMax = 0;
    QByteArray m_trace; // pairs of direction ('T' sent, 'R' received) and byte
};

// Lets the operator edit the settings; true when confirmed. Installed by the windows library (the
// port settings dialog); without one nothing is edited.
using TComPortSettingsEditor =
    std::function<bool(TComPortSettings &settings, bool &forceDtrOff, bool &forceRtsOff)>;
TComPortSettingsEditor &ComPortSettingsEditor();
