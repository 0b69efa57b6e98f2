/*
 * Drives Yaesu rigs over a serial port. Each rig is a Model value, and the small constructors at
 * the end only choose one. A timer runs PollTick, which asks for the status; the bytes that come
 * in pass through receiveData and Receive into Buffer, and decodeStatus turns a full reply into
 * frequency and mode. Setting a value fills the shared parameter bytes P and sends them at once
 * with sendCommand, then asks for the status again, so P must be filled right before each send.
 */
#include "station/yaesu_driver.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/outside/serial_port.h"
#include "station/logging.h"
#include "station/station_sections.h"
#include "station/station_time.h"
#include "station/trace_log.h"

#include <algorithm>
#include <limits>

namespace {

using tnk::station::kTransceiver;
// The place in a mode list is the rig's mode code, counted from 0: here code 1 is USB and code 6
// is FM. Taking an entry out or moving one would send wrong codes.
const QString kList890 = QStringLiteral("LSB,USB,CW,CW,AM,AM,FM");
const QString kLog890 = QStringLiteral("SSB,SSB,CW,CW,AM,AM,FM");
const QString kList1000 = QStringLiteral("LSB,USB,CW,CW-R,AM,AM-S,FM,FM,RTYL,RTYU,PKTL,PKTF");
const QString kListMP = QStringLiteral("LSB,USB,CW,CW-R,AM,AM-S,FM,FM,FSK,RTYU,PKTL,PKTF");
const QString kLog1000 = QStringLiteral("SSB,SSB,CW,AM,FM,RTTY,Packet");
// The "-" entries hold the places of unused codes, so that FM stays at 8, Dig at 10 and Packet at
// 12.
const QString kList847 = QStringLiteral("LSB,USB,CW,CW-R,AM,-,-,-,FM,-,Dig,-,Packet");
const QString kLog847 = QStringLiteral("SSB,SSB,CW,CW,AM,-,,-,-,FM,Dig,-,Packet");
const QByteArray kInit1000("\x00\x00\x00\x00\x0E", 5);

quint8 at(const QByteArray &b, int i)
{
    // The cast keeps bytes from 0x80 up positive where char is signed.
    return quint8(b[i]);
}

// Most significant byte first.
qint64 binary(const QByteArray &b, int first, int last)
{
    // The bytes 15 66 84 (hex) give 21, then 21 * 256 + 102 = 5478, then 5478 * 256 + 132 =
    // 1402500.
    qint64 value = 0;
    for (int i = first; i <= last; ++i)
        value = value * 256 + at(b, i);
    return value;
}

// Two BCD digits a byte, most significant byte first; -1 for a nibble above 9.
qint64 bcd(const QByteArray &b, int first, int last)
{
    // The bytes 14 02 50 00 (hex) read as the number 14025000.
    qint64 value = 0;
    for (int i = first; i <= last; ++i) {
        const int high = at(b, i) >> 4, low = at(b, i) & 0x0F;
        if (high > 9 || low > 9)
            return -1;
        value = value * 100 + high * 10 + low;
    }
    return value;
}

int mode747(quint8 byte)
{
    // Bits 0x20 and 0x40 are ignored, bit 0x80 picks the second entry of a pair. 0xE4 becomes 0x84
    // and gives 3, the second CW of kList890. A byte with several mode bits set falls to 0.
    switch (byte & 0x9F) {
    case 0x10:
        return 0;
    case 0x01:
        return 6;
    case 0x02:
        return 4;
    case 0x04:
        return 2;
    case 0x08:
        return 1;
    case 0x81:
        return 7;
    case 0x82:
        return 5;
    case 0x84:
        return 3;
    default:
        return 0;
    }
}

} // namespace

TTXYAESU::TTXYAESU(TTNKINI &ini, const Model &model, QObject *parent)
    : TTKTransComControl(ini, QStringLiteral("TX-YAESU"), parent), m_model(model)
{
    StatusCommand = model.status;
    BufferSize = model.bufferSize;
    ModeList = model.modeList;
    LogModeList = model.logModeList;
    // These models use other opcodes for the same two commands; the defaults 0x0A and 0x0C stand
    // for the rest.
    if (model.msbFirst) {
        FreqCommand.opcode = 0x01;
        ModeCommand.opcode = 0x07;
    }
    if (!model.notTestedText.isEmpty()) {
        TMessageBoxRequest box;
        box.icon = TMsgBox::Information;
        box.text = TranslateText(model.notTestedText);
        box.buttons = TMsgBox::Ok;
        ShowMessageBox(nullptr, box);
    }
    TraceOn = ini.ReadBool(kTransceiver, QStringLiteral("TraceOn"));
    Buffer = QByteArray(BufferSize, '\0');
    connect(&Port(), &TTKComBase::DataAvailable, this, [this] { receiveData(); });
    // The defaults go in before LoadSettings, since set afterwards they would overwrite what it
    // loads. CharDelay belongs to the model and is therefore set last.
    Port().Settings().BaudRate = 4800;
    Port().Settings().StopBits = 2;
    Port().LoadSettings();
    Port().CharDelay = model.charDelay;
    if (TraceOn) {
        Port().SetTrace(true, QStringLiteral("TNKComTrace.txt"));
        TraceLine(QStringLiteral("TXYaesu Trace Start"));
        TraceLog().TimeStamps = true;
    }
    // A missing, zero or negative entry counts as 30, so the timer is added with 3000.
    int delay = ini.ReadInteger(kTransceiver, QStringLiteral("Polldelay"), 0);
    if (delay <= 0)
        delay = 30;
    PollTimer = StationTime().Add([this] { PollTick(); }, delay * 100);
    if (AutoStart) {
        EnsureStarted();
        RequestStatus();
    }
}

TTXYAESU::~TTXYAESU()
{
    // The timer's callback holds this object and must not outlive it.
    StationTime().Remove(PollTimer);
}

void TTXYAESU::StopLink()
{
    TTKTransComControl::StopLink();
    // With the link gone no reply will come; a time left here would hold back the first request
    // after a restart.
    m_statusSentAt = 0;
    m_statusAgain = false;
}

bool TTXYAESU::IsConnected()
{
    return Port().IsOpen();
}

// ---------------------------------------------------------------------------

bool TTXYAESU::sendCommand(const TYaesuCommand &command)
{
    if (!EnsureStarted())
        return false;
    QByteArray bytes;
    // The zeros go out ahead of the frame but are left out of the trace.
    if (m_model.zeroPrefix)
        bytes = QByteArray(5, '\0');
    const QByteArray frame = QByteArray(reinterpret_cast<const char *>(P), 4) + char(command.opcode);
    bytes += frame;
    const bool sent = Port().PutString(bytes);
    if (TraceOn)
        TraceHex(QStringLiteral("Send: "), frame);
    // The frame holds a copy, so P can be cleared. A status request sets only P[3] and would
    // otherwise carry bytes of the frequency sent before it.
    P[0] = P[1] = P[2] = P[3] = 0;
    if (!sent)
        StopLink();
    return sent;
}

int TTXYAESU::replyTimeout() const
{
    // A byte takes 11 bits on the line (start, eight data, two stop), so this is the time in ms
    // plus 500 for the rig to react. 19 bytes at 4800 baud give 43 + 500 = 543.
    return 500 + int(qint64(StatusCommand.replyLength) * 11000 / std::max(Port().Settings().BaudRate, 1));
}

void TTXYAESU::RequestStatus()
{
    // Set while mode and frequency go out as a pair; the SetQRG that follows asks for the status.
    if (Busy)
        return;
    if (m_model.statusWaits) {
        // This model may answer with its whole memory block, seconds long at 4800 baud: no
        // request while it still comes. Once the line has been quiet for a second the reply is
        // over, however long it was, and the next one fills the buffer from its start.
        const qint64 now = StationTime().Now();
        // The later of last byte and last request counts, so a request not yet answered also keeps
        // the line busy for a second.
        const bool lineQuiet = now - std::max(LastByte, LastStatus) >= 1000;
        if (Waiting && !lineQuiet) {
            // the bytes still coming are a status block, whatever was sent meanwhile
            ExpectedLength = StatusCommand.replyLength;
            return;
        }
        if (lineQuiet)
            Received = 0;
        Waiting = true;
        LastStatus = now;
    } else {
        // A reply still to come would be cut by the flush, and the next one taken for its rest.
        const qint64 now = StationTime().Now();
        if (m_statusSentAt != 0 && now - m_statusSentAt < replyTimeout()) {
            // Receive sees this flag when the awaited reply is complete and asks again. If that
            // reply never comes, the next request after the timeout goes out normally.
            m_statusAgain = true;
            return;
        }
        // Left-over bytes would be counted as the start of the new reply and shift every position
        // decodeStatus reads.
        Port().FlushInBuffer();
        Received = 0;
    }
    P[3] = StatusCommand.parameter;
    ExpectedLength = StatusCommand.replyLength;
    // Only a request that really went out is waited for.
    if (sendCommand(StatusCommand) && !m_model.statusWaits) {
        m_statusSentAt = StationTime().Now();
        m_statusAgain = false;
    }
}

void TTXYAESU::frequencyToParameters(qint64 tenHz)
{
    // 14.025 MHz is 1402500 units and becomes "01402500". With msbFirst P is 01 40 25 00,
    // otherwise 00 25 40 01. The remainder keeps the text at eight digits.
    const QString d = QStringLiteral("%1").arg(tenHz % 100000000, 8, 10, QLatin1Char('0'));
    auto pair = [&](int i) { return quint8((d[i].digitValue() << 4) | d[i + 1].digitValue()); };
    for (int k = 0; k < 4; ++k)
        P[k] = m_model.msbFirst ? pair(2 * k) : pair(6 - 2 * k);
}

void TTXYAESU::SetQRGText(const QString &text)
{
    // The last character is dropped unseen and separators are skipped: "14.025.000" gives 1402500.
    // The cut to 18 digits keeps the number within 64 bits.
    QString digits;
    for (QChar c : text.left(text.size() - 1)) // units of 10 Hz
        if (c.isDigit())
            digits += c;
    const qint64 tenHz = digits.isEmpty() ? 0 : digits.right(18).toLongLong();
    frequencyToParameters(tenHz);
    if (sendCommand(FreqCommand)) {
        // Shown at once; the status that follows says otherwise if the radio did not take it.
        const qint64 hz = tenHz % 100000000 * 10;
        if (hz <= std::numeric_limits<qint32>::max()) {
            // Shows what the rig was told, not what was typed: 14025007 is shown as 14025000.
            QRG = qint32(hz);
            QRGText = QString::number(QRG);
            ReportChange();
        }
    }
    RequestStatus();
}

void TTXYAESU::SetQRG(qint32 hz)
{
    SetQRGText(QString::number(hz));
}

qint32 TTXYAESU::GetQRG()
{
    // The value last decoded or set; the rig is not asked here.
    return EnsureStarted() ? QRG : 0;
}

QString TTXYAESU::GetQRGText()
{
    return EnsureStarted() ? QRGText : QString();
}

void TTXYAESU::SetMode(const QString &mode)
{
    // A mode the model does not know is not sent.
    const int index = ModeIndex(ModeList, mode);
    // ModeIndex counts from 1 and the codes from 0, so index 2 sends code 1.
    if (index > 0)
        SetModeCode(quint8(index - 1));
}

void TTXYAESU::SetModeCode(quint8 code)
{
    // The code travels in the first parameter byte or the last, depending on the model.
    P[m_model.msbFirst ? 0 : 3] = code;
    if (sendCommand(ModeCommand)) {
        // Code 0 is kept as '1', and code 10 as ';', the tenth character after it. decodeStatus
        // uses the same form, so both feed the list lookup alike.
        ModeChar = QChar(ushort('1' + code));
        ModeText = ModeListItem(ModeChar, ModeList);
        ReportChange();
    }
    RequestStatus();
}

QString TTXYAESU::GetModeText()
{
    return EnsureStarted() ? ModeText : QString();
}

QString TTXYAESU::GetLogMode()
{
    return EnsureStarted() ? ModeListItem(ModeChar, LogModeList) : QString();
}

void TTXYAESU::TuneToSpot(qint32 hz, const QString &call, const QString &comment)
{
    Q_UNUSED(call);
    Q_UNUSED(comment);
    // Busy keeps SetMode from asking for a status between the two commands. It must be cleared on
    // an exception too, or no status would be requested again.
    Busy = true;
    try {
        const QString mode = BandPlanModeOf(hz);
        // Without a band plan mode the rig stays in the mode it has.
        if (!mode.isEmpty())
            SetMode(mode);
    } catch (...) {
        Busy = false;
        throw;
    }
    Busy = false;
    SetQRG(hz);
}

void TTXYAESU::SetModeAndQRG(qint32 hz, const QString &mode)
{
    // Busy works here as in TuneToSpot.
    Busy = true;
    try {
        SetMode(mode);
    } catch (...) {
        Busy = false;
        throw;
    }
    Busy = false;
    SetQRG(hz);
}

bool TTXYAESU::Start()
{
    if (ComStopped())
        return false;
    Starting = true;
    try {
        if (OpenPort()) {
            // Set before the first command, because sendCommand goes through EnsureStarted.
            Started = true;
            if (!m_model.init.isEmpty()) {
                // The five bytes split as on the wire: four parameters, then the opcode. kInit1000
                // gives four zeros and opcode 0x0E.
                const QByteArray init = m_model.init;
                for (int k = 0; k < 4; ++k)
                    P[k] = quint8(init[k]);
                sendCommand(TYaesuCommand{quint8(init[4]), 0, 0});
            }
            RequestStatus();
        }
    } catch (const std::exception &e) {
        Started = false;
        qCWarning(lcStation) << "Yaesu start failed:" << e.what();
    }
    Starting = false;
    return false;
}

void TTXYAESU::SaveSettings()
{
    Port().SaveSettings();
}

// ---------------------------------------------------------------------------

void TTXYAESU::receiveData()
{
    while (Port().CharReady()) {
        const char c = Port().GetChar();
        if (Port().LastFailed()) {
            StopLink();
            return;
        }
        Receive(quint8(c));
    }
}

void TTXYAESU::Receive(quint8 byte)
{
    LastByte = StationTime().Now();
    // BufferSize is also the length of Buffer, so a longer reply cannot write past its end.
    if (Received < BufferSize)
        Buffer[Received++] = char(byte);
    // Equality makes a block count once, when its last expected byte arrives. Later bytes of a
    // longer memory block only fill the buffer further.
    if (Received == ExpectedLength) {
        if (TraceOn) {
            // the reply as characters; what would break the line or the file shows as "."
            QString text;
            for (char c : Buffer.left(Received))
                text += c >= 0x20 && c < 0x7F ? QChar(QLatin1Char(c)) : QChar(QLatin1Char('.'));
            TraceLine(QStringLiteral("Read CH : ") + text);
            TraceHex(QStringLiteral("Read Hex:"), Buffer.left(Received));
        }
        const bool overtaken = m_statusAgain;
        // Cleared before the RequestStatus below, which would otherwise wait for the reply that
        // has just come.
        m_statusSentAt = 0;
        if (overtaken) {
            // The reply tells the state before the command sent after its request: the next one
            // tells what the command made.
            LastReply = StationTime().Now();
            Misses = 0;
            RequestStatus();
            return;
        }
        if (decodeStatus()) {
            ReportChange();
            LastReply = StationTime().Now();
            Misses = 0;
        }
    }
    // The largest block is complete; the next byte starts a new one, and a waiting model may ask
    // again.
    if (Received >= BufferSize) {
        Received = 0;
        Waiting = false;
    }
}

bool TTXYAESU::decodeStatus()
{
    const QByteArray &b = Buffer;
    qint64 hz = 0;
    int mode = 0;
    switch (m_model.decoder) {
    // The byte positions are those of each model's status block and count from 0. ExpectedLength
    // must cover the highest one read.
    case Decoder::FT890:
        hz = binary(b, 2, 4) * 10;
        mode = at(b, 7) & 0x0F;
        break;
    case Decoder::FT747:
        hz = bcd(b, 2, 5);
        mode = mode747(at(b, 24));
        break;
    case Decoder::FT757:
        hz = bcd(b, 5, 8);
        mode = at(b, 9) & 0x07;
        break;
    case Decoder::FT1000:
        hz = binary(b, 1, 3) * 10;
        mode = at(b, 7) & 0x0F;
        break;
    case Decoder::FT1000MP:
        // This rig counts in sixteenths of 10 Hz: 22440000 / 16 * 10 = 14025000. Dividing first
        // cuts the result to whole 10 Hz.
        hz = binary(b, 1, 4) / 16 * 10;
        mode = at(b, 7) & 0x0F;
        break;
    case Decoder::FT920:
        hz = binary(b, 1, 4);
        mode = at(b, 7) & 0x0F;
        break;
    case Decoder::FT847:
        hz = bcd(b, 0, 3);
        hz = hz < 0 ? -1 : hz * 10;
        mode = at(b, 4) & 0x0F;
        break;
    }
    // Line noise decodes to any number: none of these radios tunes below 10 kHz, the HF ones none
    // above 60 MHz, the others none above 500 MHz.
    if (hz < 10000 || hz > m_model.highestHz)
        return false;
    // Nothing is stored before the range check, so a rejected block leaves the last good values.
    QRG = qint32(hz);
    QRGText = QString::number(QRG);
    ModeChar = QChar(ushort('1' + mode));
    ModeText = ModeListItem(ModeChar, ModeList);
    if (TraceOn)
        TraceLine(QStringLiteral("GRGStr : ") + QRGText + QStringLiteral(", ModeStr : ") + ModeText);
    return true;
}

void TTXYAESU::PollTick()
{
    const qint64 now = StationTime().Now();
    // The last poll has had no valid reply since. Misses stops at 1000 and goes back to 0 with the
    // next good reply.
    if (LastPoll > LastReply && Misses < 1000)
        ++Misses;
    qint64 reference = LastReply;
    qint64 limit = 1000;
    // From the eleventh miss on, the rig is asked only every 10 seconds, counted from the last
    // poll instead of the last reply. Waiting is dropped, so that a block cut short cannot hold
    // back the requests.
    if (Misses > 10) {
        reference = LastPoll;
        limit = 10000;
        Waiting = false;
    }
    if (now - reference > limit) {
        LastPoll = now;
        RequestStatus();
    }
}

// ---------------------------------------------------------------------------
// The models

namespace {

using Decoder = TTXYAESU::Decoder;

// Sets what every model must state; the other fields keep their defaults, such as the limit of 60
// MHz. The status triple is opcode, reply length and fourth parameter byte.
TTXYAESU::Model model(Decoder decoder, TYaesuCommand status, int bufferSize, const QString &modes,
                      const QString &logModes)
{
    TTXYAESU::Model m;
    m.decoder = decoder;
    m.status = status;
    m.bufferSize = bufferSize;
    m.modeList = modes;
    m.logModeList = logModes;
    return m;
}

// With statusWaits the buffer size must match the whole block, because filling it ends the wait.
// 1492 bytes at 4800 baud take about 3.4 seconds.
TTXYAESU::Model ft1000(int bufferSize, bool statusWaits)
{
    TTXYAESU::Model m = model(Decoder::FT1000, {0x10, 16, 2}, bufferSize, kList1000, kLog1000);
    m.init = kInit1000;
    m.statusWaits = statusWaits;
    return m;
}

TTXYAESU::Model ft847(bool zeroPrefix)
{
    TTXYAESU::Model m = model(Decoder::FT847, {0x03, 5, 0}, 20, kList847, kLog847);
    m.msbFirst = true;
    m.zeroPrefix = zeroPrefix;
    // The default limit would reject this rig's VHF and UHF frequencies.
    m.highestHz = 500000000;
    return m;
}

TTXYAESU::Model ft747()
{
    TTXYAESU::Model m = model(Decoder::FT747, {0x10, 75, 0}, 345, kList890, kLog890);
    m.charDelay = 50;
    return m;
}

TTXYAESU::Model ft757()
{
    TTXYAESU::Model m = model(Decoder::FT757, {0x10, 75, 0}, 100, QStringLiteral("LSB,USB,CW,CW,AM,FM"),
                              QStringLiteral("SSB,SSB,CW,CW,AM,FM"));
    m.notTestedText = QStringLiteral("Yaesu Transceiver is not tested");
    return m;
}

} // namespace

TTXYAESU890::TTXYAESU890(TTNKINI &ini, QObject *parent)
    : TTXYAESU(ini, model(Decoder::FT890, {0x10, 19, 2}, 649, kList890, kLog890), parent)
{
}

TTXYAESU747::TTXYAESU747(TTNKINI &ini, QObject *parent) : TTXYAESU(ini, ft747(), parent) {}

TTXYAESU757::TTXYAESU757(TTNKINI &ini, QObject *parent) : TTXYAESU(ini, ft757(), parent) {}

TTXYAESU1000::TTXYAESU1000(TTNKINI &ini, QObject *parent) : TTXYAESU1000(ini, ft1000(1636, false), parent) {}

TTXYAESU990::TTXYAESU990(TTNKINI &ini, QObject *parent) : TTXYAESU1000(ini, ft1000(1492, true), parent) {}

TTXYAESU1000MP::TTXYAESU1000MP(TTNKINI &ini, QObject *parent)
    : TTXYAESU(ini, model(Decoder::FT1000MP, {0x10, 16, 2}, 1863, kListMP, kLog1000), parent)
{
}

TTXYAESU920::TTXYAESU920(TTNKINI &ini, QObject *parent)
    : TTXYAESU(
          ini,
          model(Decoder::FT920, {0x10, 28, 2}, 2000, kListMP, QStringLiteral("SSB,CW,AM,FM,RTTY,Packet")),
          parent)
{
}

// Differs from the model below only by the five zero bytes before each command.
TTXYAESU847::TTXYAESU847(TTNKINI &ini, QObject *parent) : TTXYAESU847(ini, ft847(true), parent) {}

TTXYAESU897::TTXYAESU897(TTNKINI &ini, QObject *parent) : TTXYAESU847(ini, ft847(false), parent) {}
