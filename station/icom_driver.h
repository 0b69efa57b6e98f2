#pragma once

// ICOM transceivers on the CI-V bus: frames FE FE to from command data FD, frequencies as five BCD
// bytes in Hz, least significant pair first. The driver learns the rig's address when asked to,
// follows the rig's unsolicited reports and works its commands off a small queue.
//
// A radio's address is 0x01 to 0xDF: 0x00 is the broadcast address, 0xE0 and above belong to
// controllers such as this program.

#include "station/trans_control.h"

#include <QByteArray>
#include <vector>

class TTXICOM : public TTKTransComControl {
    Q_OBJECT
public:
    explicit TTXICOM(TTNKINI &ini, QObject *parent = nullptr);
    ~TTXICOM() override;

    static constexpr int QueueSize = 10;
    static constexpr quint8 OwnAddress = 0xE0;

    static constexpr quint8 HighestRadioAddress = 0xDF;

    quint8 ScanAddress = 0; // the address probed last
    qint32 QRG = 0;
    QString QRGText;  // 10 digits
    QString ModeText; // at most 5 characters
    quint8 ModeCode = 0;
    quint8 FilterCode = 0;
    QString SetText;
    qint32 PendingQRG = 0;
    quint8 SavedFilter = 0;
    qint64 LastSend = 0;
    QByteArray RxBuffer; // the frame after its preamble, at most 100 bytes
    quint8 QRGBytes = 5;
    QString LogModeList;
    int PollTimer = -1;
    quint8 Address = 0;
    bool AddressKnown = false;

    bool IsConnected() override;
    QString GetQRGText() override;
    void SetQRGText(const QString &text) override;
    qint32 GetQRG() override;
    void SetQRG(qint32 hz) override;
    QString GetModeText() override;
    void SetMode(const QString &mode) override;
    QString GetLogMode() override;
    void SetLogMode(const QString &mode) override;
    int ModeIndex(const QString &list, const QString &mode) override;
    bool Start() override;
    void ExecuteNextFunction() override;
    void SaveSettings() override;
    void TuneToSpot(qint32 hz, const QString &call, const QString &comment) override;
    void SetModeAndQRG(qint32 hz, const QString &mode) override;

    int QueueCount() const { return int(m_queue.size()); }
    void PollTick();
    void StopLink() override;
    // Handles one received byte.
    void Receive(quint8 byte);

protected:
    struct Setup {
        QString section;   // port settings and "ICOM-Addr"
        bool withSettings; // the transceiver settings and the poll tick
        int baud;
        quint8 highestAddress; // the highest stored address taken
        quint8 beyondHighest;  // what a stored address beyond it becomes
        QString traceStart;    // the first trace line
        QString comTraceFile;  // the port's own trace in the program folder
    };
    TTXICOM(TTNKINI &ini, QObject *parent, const Setup &setup);

    using Step = void (TTXICOM::*)();
    void Enqueue(Step step);
    Step Dequeue();
    void ClearQueue() { m_queue.clear(); }
    // False when nothing went out.
    bool Send(const QByteArray &commandAndData);
    virtual void HandleFrame();
    virtual void ReceiveData();
    QString AddressSection() const { return m_section; }

private:
    void sendMode(int position, quint8 filter);
    void readFrequencyStep();
    void readModeStep();
    void pendingFrequencyStep();
    void scanStep();
    void beginScan();

    std::vector<Step> m_queue;
    QString m_section;
};

// The address for the settings dialog: decimal when known, else empty.
QString GetICOMAddressText(TTKTransControl *control);
// Takes the typed address (its low byte, 0 to scan for the radio); an invalid one shows "INVICOMADDR"
// and starts nothing.
void SetICOMAddressText(TTKTransControl *control, const QString &text);
