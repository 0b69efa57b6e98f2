#pragma once

// The link to an AGW packet engine over its TCP interface: frames of a 36-byte header and data, the
// connection to a DX cluster node, and the engine's traffic handed to the spot list per station.
// The engine's peer sets each frame's length: 600 bytes of data are kept, the rest is read and
// dropped, and a frame announcing more than 64 KB ends the link.

#include "cluster/packet_controller.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>

class QTcpSocket;

struct TAGWFrameHeader {
    quint8 Port = 0;
    char Kind = 0;
    quint8 PID = 0;
    QString CallFrom;
    QString CallTo;
    quint32 DataLen = 0;

    static constexpr int Size = 36;
    QByteArray Encode() const;
    static TAGWFrameHeader Decode(const QByteArray &bytes);
};

// Cuts the engine's byte stream into frames. Of each frame's data the first 600 bytes are kept and
// the rest is read and dropped; a frame that announces more than 64 KB is refused, and after it the
// reader takes nothing more (the stream is out of step).
class TAGWFrameReader {
public:
    static constexpr int kMaxData = 600;
    static constexpr quint32 kMaxFrame = 64 * 1024;

    // False once a frame was refused; frames completed before it can still be taken.
    bool Feed(const QByteArray &bytes);
    // The oldest complete frame; false when there is none.
    bool Take(TAGWFrameHeader &header, QByteArray &data);
    bool Refused() const { return m_refused; }
    // The length the refused frame announced.
    quint32 RefusedLength() const { return m_refusedLength; }

private:
    QByteArray m_head;
    TAGWFrameHeader m_header;
    bool m_haveHeader = false;
    quint32 m_toRead = 0;
    QByteArray m_data;
    std::deque<std::pair<TAGWFrameHeader, QByteArray>> m_frames;
    bool m_refused = false;
    quint32 m_refusedLength = 0;
};

class TPKAGW : public TAPacketControler {
    Q_OBJECT
public:
    static constexpr int kMaxData = TAGWFrameReader::kMaxData;
    static constexpr int kMaxStations = 100;

    explicit TPKAGW(TTNKINI &ini, QObject *owner = nullptr);
    ~TPKAGW() override;

    void LoadSettings();
    bool IsConnected() const { return ConnectedCall != QString(QChar(0)); }
    void ConnectTo(const QString &connectString);
    void DisconnectCluster(bool force);
    virtual void QueryPorts() {}
    void HandleFrame(const TAGWFrameHeader &header, const QByteArray &data);
    // The lines (each with its line end when it has one) go to the spot list, joined per station.
    void ProcessData(const TAGWFrameHeader &header, const QStringList &lines);
    // The ports of the engine's answer "2;Port1 ...;Port2 ...;".
    static QStringList PortsOf(const QString &answer);
    void NotifyFrame(QChar kind, const QString &text);
    // Target and digipeaters (each NUL-padded to 10 bytes) of a connect string.
    static void ParseConnectString(const QString &text, QString &target, QList<QByteArray> &digis);

    // The engine gets time to come up before the link starts (InitPacket); nothing waits for it.
    // The wait window follows EngineWaitStarted (of the cluster notices) and EngineWaitEnded.
    void BeginEngineWait(int ms);
    bool EngineWaiting() const { return m_engineWait.isActive(); }
    // The wait is over: EngineWaitEnded, then the link starts.
    void EndEngineWait();

    QString ConnectString;
    QStringList FrameLines;
    QStringList StationPartials; // "station=partial"
    bool ConnectAtStart = false;
    bool WatchMonitor = false;
    bool DisconnectRequested = false;
    int RadioPort = 0;
    int RetryCount = 0;
    int RetryAttempts = 0;
    QStringList PortList;
    QString LastConnectString;
    QString ConnectedCall = QString(QChar(0));
    QString RegisteredCall;

signals:
    void EngineWaitEnded();

protected:
    void AutoConnect();
    // The engine ended the link (a "d" frame); an engine that gave up after its retries gets the
    // automatic connection again when the settings ask for it.
    void LinkEnded(const QString &text);

private:
    QTimer m_engineWait;
};

class TPKAGWTCP : public TPKAGW {
    Q_OBJECT
public:
    explicit TPKAGWTCP(TTNKINI &ini, QObject *owner = nullptr);
    ~TPKAGWTCP() override;

    bool InitPacket() override;
    void SendFrame(QChar kind, const QString &text) override;
    void QueryPorts() override;
    void Disconnect() override;
    void Open();
    void WriteFrame(int port, char kind, const QByteArray &data, const QString &callTo,
                    const QString &callFrom);
    bool LinkUp() const;

    QString Host;
    quint16 Port = 8000;
    int ConnectTimeoutMs = 10000;

private:
    void onReadyRead();
    // Ends the link to the engine; the windows and the packet monitor are told why.
    void dropLink(const QString &why);

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_pending; // frames written while the link comes up
    TAGWFrameReader m_reader;
};

// The current controller when it is an AGW link.
TPKAGW *GetAGWControl();
// Starts the engine program and the link; the link's start follows after the engine had time to
// come up (a timer, the caller is not held).
bool StartAGWController(TTNKINI &ini);
void StartAGWPacketProgram(const TTNKINI &ini);
