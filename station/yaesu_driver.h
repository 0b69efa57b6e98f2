#pragma once

// Yaesu transceivers on the binary five-byte CAT protocol: four parameter bytes and an opcode; a
// status request is answered by a block of fixed length, which each model decodes its own way.
// One status request is out at a time, so that each reply is known for the one it answers.

#include "station/trans_control.h"

#include <QByteArray>

// One command kind of a model.
struct TYaesuCommand {
    quint8 opcode = 0;
    quint16 replyLength = 0; // bytes the rig answers
    quint8 parameter = 0;    // the fourth parameter byte of a status request
};

class TTXYAESU : public TTKTransComControl {
    Q_OBJECT
public:
    ~TTXYAESU() override;

    qint32 QRG = 0;
    QString QRGText;
    QString ModeText;
    QChar ModeChar;
    QString LogModeList;
    int ExpectedLength = 0;
    int BufferSize = 0;
    QByteArray Buffer;
    TYaesuCommand StatusCommand;
    TYaesuCommand FreqCommand{0x0A, 5, 0};
    TYaesuCommand ModeCommand{0x0C, 0, 0};
    quint8 P[4] = {0, 0, 0, 0};
    int Received = 0;
    qint64 LastReply = 0;
    qint64 LastPoll = 0;
    int Misses = 0;
    bool Busy = false;
    bool Waiting = false;
    qint64 LastByte = 0;   // time the last byte came in
    qint64 LastStatus = 0; // time the last status request went out
    int PollTimer = -1;

    bool IsConnected() override;
    QString GetQRGText() override;
    void SetQRGText(const QString &text) override;
    qint32 GetQRG() override;
    void SetQRG(qint32 hz) override;
    QString GetModeText() override;
    void SetMode(const QString &mode) override;
    QString GetLogMode() override;
    bool Start() override;
    void SaveSettings() override;
    void TuneToSpot(qint32 hz, const QString &call, const QString &comment) override;
    void SetModeAndQRG(qint32 hz, const QString &mode) override;
    void StopLink() override;

    void PollTick();
    void RequestStatus();
    void SetModeCode(quint8 code);
    // Handles one received byte.
    void Receive(quint8 byte);

    // How a model is built and how it reads its status block.
    enum class Decoder { FT890, FT747, FT757, FT1000, FT1000MP, FT920, FT847 };
    struct Model {
        Decoder decoder = Decoder::FT890;
        TYaesuCommand status;
        int bufferSize = 0;
        QString modeList;
        QString logModeList;
        bool msbFirst = false;       // frequency bytes most significant first, mode code in P1
        bool zeroPrefix = false;     // five zero bytes before every command
        QByteArray init;             // sent at start
        bool statusWaits = false;    // the status request waits for the whole reply
        int charDelay = 0;           // ms between characters sent
        QString notTestedText;       // shown at creation
        qint32 highestHz = 60000000; // no higher frequency is taken from a status
    };

protected:
    TTXYAESU(TTNKINI &ini, const Model &model, QObject *parent);

private:
    // False (nothing taken) for a block that is no status.
    bool decodeStatus();
    // False when nothing went out.
    bool sendCommand(const TYaesuCommand &command);
    // How long a status reply may take to come.
    int replyTimeout() const;
    void frequencyToParameters(qint64 tenHz);
    void receiveData();

    Model m_model;
    qint64 m_statusSentAt = 0;  // the status request whose reply is awaited; 0: none
    bool m_statusAgain = false; // a command went out after it: the radio is asked once more
};

class TTXYAESU890 : public TTXYAESU {
    Q_OBJECT
public:
    explicit TTXYAESU890(TTNKINI &ini, QObject *parent = nullptr);
};
class TTXYAESU747 : public TTXYAESU {
    Q_OBJECT
public:
    explicit TTXYAESU747(TTNKINI &ini, QObject *parent = nullptr);
};
class TTXYAESU757 : public TTXYAESU {
    Q_OBJECT
public:
    explicit TTXYAESU757(TTNKINI &ini, QObject *parent = nullptr);
};
class TTXYAESU1000 : public TTXYAESU {
    Q_OBJECT
public:
    explicit TTXYAESU1000(TTNKINI &ini, QObject *parent = nullptr);

protected:
    TTXYAESU1000(TTNKINI &ini, const Model &model, QObject *parent) : TTXYAESU(ini, model, parent) {}
};
class TTXYAESU990 : public TTXYAESU1000 {
    Q_OBJECT
public:
    explicit TTXYAESU990(TTNKINI &ini, QObject *parent = nullptr);
};
class TTXYAESU1000MP : public TTXYAESU {
    Q_OBJECT
public:
    explicit TTXYAESU1000MP(TTNKINI &ini, QObject *parent = nullptr);
};
class TTXYAESU920 : public TTXYAESU {
    Q_OBJECT
public:
    explicit TTXYAESU920(TTNKINI &ini, QObject *parent = nullptr);
};
class TTXYAESU847 : public TTXYAESU {
    Q_OBJECT
public:
    explicit TTXYAESU847(TTNKINI &ini, QObject *parent = nullptr);

protected:
    TTXYAESU847(TTNKINI &ini, const Model &model, QObject *parent) : TTXYAESU(ini, model, parent) {}
};
class TTXYAESU897 : public TTXYAESU847 {
    Q_OBJECT
public:
    explicit TTXYAESU897(TTNKINI &ini, QObject *parent = nullptr);
};
