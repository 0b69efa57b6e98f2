#include "cluster/agw_link.h"

#include "cluster/cluster_notices.h"
#include "cluster/logging.h"
#include "cluster/spot_check.h"
#include "cluster/spot_list.h"
#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/outside/app_exec.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace {

const QString kNul = QString(QChar(0));
// how long the engine gets to come up before the link starts
constexpr int kEngineWaitMs = 5000;

QByteArray padCall(const QString &call)
{
    QByteArray b = call.toLatin1().left(10);
    b.append(10 - b.size(), '\0');
    return b;
}

QString callOf(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
}

// The station of the connected call ("XX1NOD", also while a disconnect is asked: "Disc=XX1NOD").
QString connectedStation(const QString &connectedCall)
{
    QString call = connectedCall;
    if (call.startsWith(QStringLiteral("Disc=")))
        call.remove(0, 5);
    return call.section(u' ', 0, 0, QString::SectionSkipEmpty).trimmed().toUpper().remove(QChar(0));
}

// " 1:Fm XX1AA To XX1NOD Via XX1DG <I R1 S2 pid=F0 Len=64 >[12:34:56]"
bool isMonitorHeader(const QString &line)
{
    static const QRegularExpression header(QStringLiteral("^\\s*\\d+:Fm \\S+ To \\S+"),
                                           QRegularExpression::CaseInsensitiveOption);
    return header.match(line).hasMatch();
}

// The frame's lines for the parser from index from on: all but the last end with a CR; the last
// one when lastEnded says so (an empty last line is what follows a closing line break).
QStringList parserLines(const QStringList &lines, qsizetype from, bool lastEnded)
{
    QStringList out;
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (i + 1 < lines.size())
            out.append(lines[i] + QLatin1Char('\r'));
        else if (lastEnded)
            out.append(lines[i] + QLatin1Char('\r'));
        else if (!lines[i].isEmpty())
            out.append(lines[i]);
    }
    return out;
}

bool startProgram(const QString &program)
{
    // the engine starts in its own folder; the logbook keeps its own
    const QString here = QDir::currentPath();
    const auto back = qScopeGuard([&here] { QDir::setCurrent(here); });
    try {
        TAppExec exec;
        exec.ExeName = QFileInfo(program).fileName();
        exec.SetExePath(QFileInfo(program).absolutePath());
        exec.ChangeDir = true;
        exec.Wait = false;
        exec.Execute();
        return true;
    } catch (const EAppExec &e) {
        ShowErrorMessage(TranslateText(QStringLiteral("Error")) + QStringLiteral(": ") + program +
                         QStringLiteral("\r\n") + e.Message());
        return false;
    }
}

} // namespace

QByteArray TAGWFrameHeader::Encode() const
{
    QByteArray h(Size, '\0');
    h[0] = char(Port);
    h[4] = Kind;
    h[6] = char(PID);
    h.replace(8, 10, padCall(CallFrom));
    h.replace(18, 10, padCall(CallTo));
    qToLittleEndian<quint32>(DataLen, h.data() + 28);
    return h;
}

TAGWFrameHeader TAGWFrameHeader::Decode(const QByteArray &h)
{
    TAGWFrameHeader f;
    if (h.size() < Size)
        return f;
    f.Port = quint8(h[0]);
    f.Kind = h[4];
    f.PID = quint8(h[6]);
    f.CallFrom = callOf(h.mid(8, 10));
    f.CallTo = callOf(h.mid(18, 10));
    f.DataLen = qFromLittleEndian<quint32>(h.constData() + 28);
    return f;
}

bool TAGWFrameReader::Feed(const QByteArray &bytes)
{
    qsizetype at = 0;
    while (!m_refused && at < bytes.size()) {
        if (!m_haveHeader) {
            const qsizetype take =
                std::min(bytes.size() - at, qsizetype(TAGWFrameHeader::Size) - m_head.size());
            m_head += bytes.mid(at, take);
            at += take;
            if (m_head.size() < TAGWFrameHeader::Size)
                break;
            m_header = TAGWFrameHeader::Decode(std::exchange(m_head, {}));
            if (m_header.DataLen > kMaxFrame) {
                m_refused = true;
                m_refusedLength = m_header.DataLen;
                break;
            }
            m_haveHeader = true;
            m_toRead = m_header.DataLen;
            m_data.clear();
        }
        const qsizetype take = std::min(bytes.size() - at, qsizetype(m_toRead));
        m_data += bytes.mid(at, std::min(take, qsizetype(kMaxData) - m_data.size()));
        at += take;
        m_toRead -= quint32(take);
        if (m_toRead == 0) {
            m_haveHeader = false;
            m_frames.emplace_back(m_header, std::exchange(m_data, {}));
        }
    }
    return !m_refused;
}

bool TAGWFrameReader::Take(TAGWFrameHeader &header, QByteArray &data)
{
    if (m_frames.empty())
        return false;
    header = m_frames.front().first;
    data = std::move(m_frames.front().second);
    m_frames.pop_front();
    return true;
}

// ---------------------------------------------------------------------------

TPKAGW::TPKAGW(TTNKINI &ini, QObject *owner) : TAPacketControler(ini, owner)
{
    m_engineWait.setSingleShot(true);
    connect(&m_engineWait, &QTimer::timeout, this, &TPKAGW::EndEngineWait);
}

TPKAGW::~TPKAGW() = default;

void TPKAGW::LoadSettings()
{
    const TTNKINI &ini = m_ini;
    SetMyCall(ini.ReadString(kPacketSection, QStringLiteral("My_Packet_Call")).trimmed());
    if (GetMyCall().isEmpty())
        SetMyCall(OwnCall());
    ConnectString = ini.ReadString(kPacketSection, QStringLiteral("Packet_Connect_Call")).left(255);
    ConnectAtStart = ini.ReadBool(kPacketSection, QStringLiteral("AGWConnectatStart"));
    WatchMonitor = ini.ReadBool(kPacketSection, QStringLiteral("AGWWatchMonitor"));
    RadioPort = std::max(0, ini.ReadInteger(kPacketSection, QStringLiteral("AGW_RadioPort"), 0));
    ConnectedCall = kNul;
}

void TPKAGW::ConnectTo(const QString &connectString)
{
    if (IsConnected())
        DisconnectCluster(true);
    LastConnectString = connectString;
    if (!connectString.isEmpty())
        SendFrame(u'v', connectString);
}

void TPKAGW::DisconnectCluster(bool force)
{
    DisconnectRequested = true;
    SendFrame(force ? u'x' : u'd', QString());
}

void TPKAGW::ParseConnectString(const QString &text, QString &target, QList<QByteArray> &digis)
{
    const QString s = text.toUpper();
    digis.clear();
    const qsizetype via = s.indexOf(QStringLiteral("VIA"));
    if (via < 0) {
        target = s.trimmed();
        return;
    }
    target = s.left(via).trimmed();
    const QString rest = s.mid(via + 3).trimmed();
    QString run;
    const auto take = [&] {
        if (!run.isEmpty() && digis.size() < 8) {
            QByteArray b = run.toLatin1();
            if (b.size() < 10)
                b.append(10 - b.size(), '\0');
            digis.append(b.left(10));
        }
        run.clear();
    };
    for (const QChar c : rest) {
        if (c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            run += c;
        else
            take();
    }
    take();
}

void TPKAGW::BeginEngineWait(int ms)
{
    m_engineWait.start(ms);
    emit ClusterNotices().EngineWaitStarted(this);
}

void TPKAGW::EndEngineWait()
{
    m_engineWait.stop();
    QPointer<TPKAGW> self(this);
    emit EngineWaitEnded();
    if (!self || self != CurrentPacketController())
        return;
    if (InitPacket())
        m_ini.WriteString(kPacketSection, QStringLiteral("Packet_Type"), QStringLiteral("PKTENG"));
    else
        ShowErrorMessage(TranslateText(QStringLiteral("NOPACKETCON")));
}

void TPKAGW::NotifyFrame(QChar kind, const QString &text)
{
    emit ClusterNotices().MonitorLine(kind, text);
    if (kind == u'Z')
        emit ClusterNotices().ProgramCommand(30, 0);
}

void TPKAGW::HandleFrame(const TAGWFrameHeader &header, const QByteArray &dataIn)
{
    QByteArray data = dataIn.left(kMaxData);
    // the engine ends its data with a NUL: the CR before it is the engine's, not a line end
    const qsizetype nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    const bool endedWithCR = data.endsWith('\r');
    if (endedWithCR)
        data.chop(1);
    QString text = QString::fromLatin1(data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    FrameLines = text.split(u'\n');
    const QString first = FrameLines.value(0).toUpper();
    switch (header.Kind) {
    case 'C':
    case 'c': {
        const qsizetype station = first.indexOf(QStringLiteral("STATION"));
        if (station >= 0) {
            ConnectedCall = first.mid(station + 7, 15).trimmed();
            DisconnectRequested = false;
            ConnectAtStart = false;
            RetryCount = 0;
        } else {
            ConnectedCall = kNul;
        }
        NotifyFrame(u'Z', QString());
        break;
    }
    case 'D':
        // connected data is the node's own text: its closing CR ends a line
        ProcessData(header, parserLines(FrameLines, 0, endedWithCR));
        break;
    case 'G':
    case 'P':
        PortList = PortsOf(text);
        break;
    case 'I':
        // the engine puts its monitor header line in front of the frame's text and a CR behind it
        if (!IsConnected() || WatchMonitor)
            ProcessData(header, parserLines(FrameLines, isMonitorHeader(FrameLines.value(0)) ? 1 : 0, false));
        break;
    case 'd': {
        // whatever the engine says ("From Station", "RETRYOUT With"), the link to that station ended
        const QString station = connectedStation(ConnectedCall);
        const QString from = header.CallFrom.trimmed().toUpper();
        if (IsConnected() && !station.isEmpty() &&
            (from == station || first.contains(QRegularExpression(
                                    QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(station)))))) {
            LinkEnded(first);
        }
        NotifyFrame(u'Z', QString());
        break;
    }
    default:
        break;
    }
    for (const QString &line : std::as_const(FrameLines))
        emit ClusterNotices().MonitorLine(QChar::fromLatin1(header.Kind), line);
    AutoConnect();
}

void TPKAGW::LinkEnded(const QString &text)
{
    const bool asked = DisconnectRequested || ConnectedCall.startsWith(QStringLiteral("Disc="));
    ConnectedCall = kNul;
    RetryCount = 0;
    // a node that says goodbye is not called back; a radio path that failed is
    if (asked || !text.contains(QStringLiteral("RETRYOUT")) ||
        !m_ini.ReadBool(kPacketSection, QStringLiteral("AGWConnectatStart")) ||
        LastConnectString.isEmpty())
        return;
    ConnectAtStart = true;
    RetryAttempts = 0;
    ConnectTo(LastConnectString);
}

QStringList TPKAGW::PortsOf(const QString &answer)
{
    QStringList ports;
    const QStringList fields = QString(answer).replace(u'\r', u';').replace(u'\n', u';').split(u';');
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString port = fields[i].trimmed();
        bool count = false;
        port.toInt(&count);
        // the answer starts with the number of ports
        if (!port.isEmpty() && !(i == 0 && count))
            ports.append(port);
    }
    return ports;
}

void TPKAGW::ProcessData(const TAGWFrameHeader &header, const QStringList &lines)
{
    TPKList *list = GetPKList(m_ini);
    if (!list)
        return;
    const QString key = header.CallFrom.isEmpty() ? QStringLiteral("Monitor") : header.CallFrom.left(10);
    const QString prefix = key + QLatin1Char('=');
    qsizetype at = -1;
    for (qsizetype i = 0; i < StationPartials.size(); ++i)
        if (StationPartials[i].startsWith(prefix)) {
            at = i;
            break;
        }
    // the spot list's partial line is this station's while its lines are parsed
    const QString others =
        std::exchange(list->Partial, at >= 0 ? StationPartials[at].mid(prefix.size()) : QString());
    for (const QString &line : lines)
        list->ProcessBlock(line);
    const QString kept = prefix + std::exchange(list->Partial, others).left(TPKList::kMaxText);
    if (at >= 0) {
        StationPartials[at] = kept;
    } else {
        // a flood of station names forgets the oldest partial lines
        if (StationPartials.size() >= kMaxStations)
            StationPartials.removeFirst();
        StationPartials.append(kept);
    }
}

void TPKAGW::AutoConnect()
{
    if (!ConnectAtStart || IsConnected() || DisconnectRequested || LastConnectString.isEmpty())
        return;
    if (RetryCount > 60 && RetryAttempts < 5) {
        ConnectTo(LastConnectString);
        RetryCount = 0;
        ++RetryAttempts;
    } else {
        ++RetryCount;
    }
}

// ---------------------------------------------------------------------------
// TCP transport

TPKAGWTCP::TPKAGWTCP(TTNKINI &ini, QObject *owner) : TPKAGW(ini, owner)
{
    Host = ini.ReadString(kPacketSection, QStringLiteral("TCPAdr"), QStringLiteral("Localhost")).trimmed();
    if (Host.isEmpty())
        Host = QStringLiteral("Localhost");
    bool ok = false;
    const uint port = ini.ReadString(kPacketSection, QStringLiteral("AGWPort")).trimmed().toUInt(&ok);
    Port = ok && port > 0 && port < 65536 ? quint16(port) : 8000;
}

TPKAGWTCP::~TPKAGWTCP()
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        DisconnectCluster(true);
        m_socket->flush();
    }
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

bool TPKAGWTCP::LinkUp() const
{
    return m_socket && m_socket->state() != QAbstractSocket::UnconnectedState;
}

void TPKAGWTCP::Open()
{
    if (LinkUp())
        return;
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->setReadBufferSize(TAGWFrameReader::kMaxFrame);
    m_reader = TAGWFrameReader();
    m_pending.clear();
    QTcpSocket *s = m_socket.get();
    connect(s, &QTcpSocket::connected, this, [this] { m_socket->write(std::exchange(m_pending, {})); });
    connect(s, &QTcpSocket::readyRead, this, &TPKAGWTCP::onReadyRead);
    connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError) {
        if (s->state() == QAbstractSocket::ConnectedState)
            return;
        const QString text = s->errorString();
        dropLink(text);
        TMessageBoxRequest box;
        box.icon = TMsgBox::Critical;
        box.text = QStringLiteral("Error while connecting:\r") + text;
        ShowMessageBox(nullptr, box);
    });
    connect(s, &QTcpSocket::disconnected, this, [this] { dropLink(QStringLiteral("closed by the engine")); });
    s->connectToHost(Host, Port);
    // the connection gets ten seconds; the caller does not wait for it
    QTimer::singleShot(ConnectTimeoutMs, s, [s] {
        if (s->state() != QAbstractSocket::ConnectedState)
            s->abort();
    });
    WriteFrame(0, 'X', {}, QString(), GetMyCall());
    RegisteredCall = GetMyCall();
    if (WatchMonitor)
        WriteFrame(0, 'm', {}, QString(), GetMyCall());
}

void TPKAGWTCP::dropLink(const QString &why)
{
    if (!m_socket)
        return;
    qCInfo(lcCluster) << "AGW link ends:" << why;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket.release()->deleteLater();
    m_pending.clear();
    ConnectedCall = kNul;
    RegisteredCall.clear();
    NotifyFrame(u'Z', TranslateText(QStringLiteral("AGW link ended")) + QStringLiteral(": ") + why);
}

void TPKAGWTCP::WriteFrame(int port, char kind, const QByteArray &data, const QString &callTo,
                           const QString &callFrom)
{
    if (!LinkUp())
        Open();
    if (!m_socket)
        return;
    TAGWFrameHeader h;
    h.Port = quint8(port);
    h.Kind = kind;
    h.CallFrom = callFrom;
    h.CallTo = callTo;
    h.DataLen = quint32(data.size());
    const QByteArray frame = h.Encode() + data;
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(frame);
    else if (m_pending.size() < qsizetype(TAGWFrameReader::kMaxFrame))
        m_pending += frame;
}

void TPKAGWTCP::SendFrame(QChar kindChar, const QString &text)
{
    const char kindIn = char(kindChar.toLatin1());
    QByteArray data = text.trimmed().toLatin1();
    if (!data.isEmpty() && !data.endsWith('\r'))
        data += '\r';
    if (RegisteredCall.isEmpty()) {
        WriteFrame(0, 'X', {}, QString(), GetMyCall());
        RegisteredCall = GetMyCall();
    }
    switch (kindIn) {
    case 'P':
        WriteFrame(RadioPort, 'G', data, ConnectedCall, GetMyCall());
        break;
    case 'c':
    case 'v': {
        if (IsConnected()) {
            ShowInfoMessage(TranslateText(QStringLiteral("already connected to ")) + ConnectedCall);
            return;
        }
        QString target;
        QList<QByteArray> digis;
        ParseConnectString(text, target, digis);
        if (digis.isEmpty()) {
            WriteFrame(RadioPort, 'C', {}, target, GetMyCall());
        } else {
            QByteArray via(1, char(digis.size()));
            for (const QByteArray &d : digis)
                via += d;
            WriteFrame(RadioPort, 'v', via, target, GetMyCall());
        }
        break;
    }
    case 'd':
        WriteFrame(RadioPort, 'd', data, ConnectedCall, RegisteredCall);
        // the engine's answer names the station; only a link that is up waits for it
        if (IsConnected() && !ConnectedCall.startsWith(QStringLiteral("Disc=")))
            ConnectedCall = QStringLiteral("Disc=") + ConnectedCall;
        break;
    case 'x':
        WriteFrame(RadioPort, 'd', data, ConnectedCall, RegisteredCall);
        WriteFrame(RadioPort, 'x', {}, QString(), RegisteredCall);
        ConnectedCall = kNul;
        RegisteredCall.clear();
        break;
    default:
        WriteFrame(RadioPort, kindIn == 'D' && !IsConnected() ? 'U' : kindIn, data, ConnectedCall,
                   GetMyCall());
        break;
    }
    NotifyFrame(u'W', text);
}

void TPKAGWTCP::onReadyRead()
{
    QPointer<TPKAGWTCP> self(this);
    m_reader.Feed(m_socket->readAll());
    TAGWFrameHeader header;
    QByteArray data;
    while (self && m_reader.Take(header, data))
        HandleFrame(header, data);
    if (self && m_reader.Refused())
        dropLink(QStringLiteral("frame of %1 bytes").arg(m_reader.RefusedLength()));
}

bool TPKAGWTCP::InitPacket()
{
    LoadSettings();
    Open();
    QueryPorts();
    NotifyFrame(u'Z', QString());
    return true;
}

void TPKAGWTCP::QueryPorts()
{
    SendFrame(u'G', QString());
    // the engine gets half a second for its port list before the automatic connection
    QTimer::singleShot(500, this, [this] {
        if (ConnectAtStart && !ConnectString.isEmpty())
            ConnectTo(ConnectString);
    });
}

void TPKAGWTCP::Disconnect()
{
    SendFrame(u'd', QString());
    if (m_socket)
        m_socket->flush();
    dropLink(QStringLiteral("disconnect"));
    ConnectedCall = kNul;
}

// ---------------------------------------------------------------------------

TPKAGW *GetAGWControl()
{
    return qobject_cast<TPKAGW *>(CurrentPacketController());
}

bool StartAGWController(TTNKINI &ini)
{
    if (!GetAGWControl()) {
        const QString program =
            ini.ReadString(kPacketSection, QStringLiteral("AGW_PacketMonitor")).trimmed();
        if (program.isEmpty()) {
            ShowErrorMessage(
                TranslateText(
                    QStringLiteral("Location of Program %s not known, make sure that it is running"))
                    .replace(QStringLiteral("%s"), QStringLiteral("AGWPE")));
            return false;
        }
        if (!startProgram(program))
            return false;
    }
    // A missing key is TCP, as the settings dialog shows it: the engine's library does not exist here.
    const bool tcp = ini.ReadBoolDef(kPacketSection, QStringLiteral("TCP"), true);
    if (tcp && qobject_cast<TPKAGWTCP *>(CurrentPacketController()))
        return true;
    if (!tcp) {
        // the engine's library exists only on the engine's own platform
        FreeCurrentPacketController();
        ShowErrorMessage(QStringLiteral("AGWDLL32.DLL ") +
                         TranslateText(QStringLiteral("could not be initialized")));
        return false;
    }
    SetCurrentPacketController(std::make_unique<TPKAGWTCP>(ini));
    GetAGWControl()->BeginEngineWait(kEngineWaitMs);
    return true;
}

void StartAGWPacketProgram(const TTNKINI &ini)
{
    const QString program =
        ini.ReadString(kPacketSection, QStringLiteral("AGW_PacketProgram")).trimmed();
    if (program.isEmpty()) {
        ShowInfoMessage(TranslateText(
            QStringLiteral("Location of Packet-Terminal-Program not known. Start it manually")));
        return;
    }
    startProgram(program);
}
