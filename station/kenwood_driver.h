#pragma once

// Kenwood transceivers: ASCII commands of two letters and parameters, each ended by ";". The driver
// asks the rig for its identity and status ("ID;", "IF;"), caches the last status, and sends
// frequency and mode only after a fresh enough status; the frequency goes to VFO A, VFO B or the
// memory channel as the last status says. What was set shows at once and is read back.

#include "station/trans_control.h"

#include <functional>

class TTXKenwood : public TTKTransComControl {
    Q_OBJECT
public:
    explicit TTXKenwood(TTNKINI &ini, QObject *parent = nullptr);
    ~TTXKenwood() override;

    double QRG = 0;        // the frequency to set, Hz
    QString QRGText;       // 11 digits
    QString QRGDisplay;    // "00014.025.000"
    QString MemoryChannel; // 2 characters
    QString RxBuffer;      // at most 254 characters
    QString ModeText;
    QString PendingMode;
    QChar ModeChar;
    QChar VFOChar;
    QString ModelID; // 3 characters, empty until known
    QString LogModeList;
    bool AINeeded = true;
    qint64 LastAnswer = 0; // 0: none
    qint64 LastStatusRequest = 0;
    qint64 LastPoll = 0;
    int PollTimer = -1;
    int TickInterval = 1000; // ms
    int PollSeconds = 10;
    QString LastIF; // the last IF answer as stored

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
    void StopLink() override;

    void PollTick();
    // The answer code of the answer's first two characters (1 "AI" .. 50 "XT"); 51 when unknown.
    static int AnswerCode(const QString &answer);
    // Handles one received character.
    void Receive(char c);

private:
    using Operation = void (TTXKenwood::*)();
    void SendText(QString command);
    void StatusRequest(Operation operation);
    // "ID;" first while the model is unknown, then "IF;".
    void askStatus(bool renewAI);
    void requestIF(bool renewAI);
    void keepPending(Operation operation);
    void runPending(bool statusCame);
    void showSetFrequency();
    // The digit of a mode of ModeList; 0 for none.
    int modeDigit(const QString &mode);
    void parseAnswer();
    void registerPoll();
    void sendFrequency();
    void sendMode();
    void receiveData();

    Operation m_pending = nullptr;
    qint64 m_pendingSince = 0;
    int m_deferredIF = -1;  // the one-shot that sends "IF;" after "ID;"
    bool m_heard = false;   // an answer came since the port was opened
    bool m_awaitIF = false; // an "IF;" went out and its answer has not come
    qint64 m_lastAsk = 0;   // the last status request, "ID;" or "IF;"
};
