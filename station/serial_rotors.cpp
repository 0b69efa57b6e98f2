/*
 * Turns antenna rotors over a serial line: the base class owns the port, gathers incoming
 * characters into lines and sends bytes, while the derived classes put turns, stops and queries
 * into their controller's commands. A received character goes from ReceiveData through ReceiveChar
 * into m_buffer; a carriage return hands the line to ParseReply, which updates the stored angles
 * and reports the azimuth. Commands leave at once through Send or, for the OR2800 PDC and BigBoy,
 * through a queue that a one-shot timer empties. Drivers that read no position back report the
 * commanded azimuth instead.
 */
#include "station/serial_rotors.h"

#include "core/base/settings_file.h"
#include "core/base/text_fields.h"
#include "core/outside/serial_port.h"
#include "station/station_sections.h"
#include "station/station_time.h"

namespace {

using tnk::station::kRotor;
// Limits both the reply line being collected and BigBoy's send queue.
constexpr int kMaxBuffer = 100;

// The [Rotor] Delay in ms; 0 or none gives 50.
int readSendDelay(TTNKINI &ini)
{
    const int delay = StrToIntLoose(ini.ReadString(kRotor, QStringLiteral("Delay")));
    return delay > 0 ? delay : 50;
}

// An empty text gives the null QChar, which falls outside the digit ranges the speed checks use.
QChar firstChar(const QString &text)
{
    return text.isEmpty() ? QChar() : text.at(0);
}

} // namespace

TTKSerialRotor::TTKSerialRotor(TTNKINI &ini, const QString &portSection, int baudRate, QObject *parent)
    : TTKRotorControl(ini, parent), m_port(std::make_unique<TTKComBase>(ini, portSection))
{
    // The driver's line settings first, so that stored ones win.
    TComPortSettings &s = m_port->Settings();
    s.BaudRate = baudRate;
    s.Parity = 0;
    s.DataBits = 8;
    s.StopBits = 1;
    m_port->LoadSettings();
    // DCU-1 undoes this connection by sender, signal and receiver, so the receiver has to stay
    // this object.
    connect(m_port.get(), &TTKComBase::DataAvailable, this, [this](int count) { ReceiveData(count); });
}

// Both timer handlers capture this object, so they must be gone before it is. A handle still at -1
// is ignored by Remove.
TTKSerialRotor::~TTKSerialRotor()
{
    StationTime().Remove(m_pollTimer);
    StationTime().Remove(m_paceTimer);
}

bool TTKSerialRotor::IsConnected()
{
    return m_port->IsOpen();
}

void TTKSerialRotor::Disconnect()
{
    m_port->Close();
}

void TTKSerialRotor::ShowPortDialog()
{
    m_port->EditSettings();
}

void TTKSerialRotor::SaveSettings()
{
    m_port->SaveSettings();
}

// Pads but never cuts: 45 gives "045", while a number of four digits keeps all four.
QString TTKSerialRotor::ThreeDigits(int azimuth)
{
    return QStringLiteral("%1").arg(azimuth, 3, 10, QLatin1Char('0'));
}

// Signs, blanks and points drop out without ending the scan, so "+0180" gives "0180" and "12.5"
// gives "125". Callers therefore cut out the field they want first.
QString TTKSerialRotor::DigitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits.left(5);
}

bool TTKSerialRotor::OpenPort()
{
    // Turning the antenna opens the port by itself; a missing device is no question to the operator
    // then (the port reports its error itself).
    if (!m_port->IsOpen())
        m_port->Open(false);
    return m_port->IsOpen();
}

bool TTKSerialRotor::PortUsable() const
{
    return m_port->IsOpen() && !m_port->IsFailed();
}

// Bytes for a closed or failed port are dropped without notice, so callers may send without
// checking first.
void TTKSerialRotor::Send(const QByteArray &bytes)
{
    if (PortUsable())
        m_port->PutString(bytes);
}

// The port is checked again for each character, because a completed line runs the windows'
// receivers before the next character is read.
void TTKSerialRotor::ReceiveData(int count)
{
    Q_UNUSED(count);
    // Everything waiting is read: the port tells of new characters only once.
    while (m_port->IsOpen() && m_port->CharReady())
        ReceiveChar(m_port->GetChar());
}

void TTKSerialRotor::ReceiveChar(char c)
{
    if (SkipsChar(c))
        return;
    // The line stays in m_buffer until ParseReply returns, so a window told of the position can
    // still read it through GetReplyText. Clearing earlier would give it an empty text.
    if (c == '\r') {
        m_lastLine = m_buffer;
        ParseReply();
        m_buffer.clear();
    } else if (m_buffer.size() < kMaxBuffer) {
        // Characters past the limit are lost, but the next carriage return still completes the
        // line and starts a fresh one.
        m_buffer += QChar::fromLatin1(c);
    }
}

void TTKSerialRotor::ReportAzimuth()
{
    ReportPosition(StrToIntLoose(m_azimuth), true);
}

// Puts the bytes behind those still waiting and starts the sending only when no tick is pending;
// starting it while busy would break the spacing between characters. Where a limit is set, the
// newest bytes are the ones cut off.
void TTKSerialRotor::SendPaced(const QByteArray &bytes)
{
    if (!PortUsable())
        return;
    m_queue += bytes;
    if (MaxQueue >= 0 && m_queue.size() > MaxQueue)
        m_queue.truncate(MaxQueue);
    if (!m_busy)
        paceTick();
}

// Sends one byte and arms the next tick even when the queue has just run empty, so that a
// following command also keeps its distance from the last byte. With 5 bytes and a delay of 50 ms
// they leave at 0, 50, 100, 150 and 200 ms, and the tick at 250 ms finds nothing and ends the run.
void TTKSerialRotor::paceTick()
{
    m_busy = false;
    m_paceTimer = -1;
    if (m_queue.isEmpty())
        return;
    Send(m_queue.left(1));
    m_queue.remove(0, 1);
    m_paceTimer = StationTime().AddOneShot([this] { paceTick(); }, SendDelay);
    // Without a valid timer handle the queue counts as idle, so the next SendPaced starts it again
    // instead of waiting for a tick that never comes.
    m_busy = m_paceTimer > 0;
}

// ---------------------------------------------------------------------------
// Yaesu GS-232

namespace {
const QString kGS232 = QStringLiteral("YAESUGS23");
}

TTKYAERotorControl::TTKYAERotorControl(TTNKINI &ini, QObject *parent)
    : TTKSerialRotor(ini, kGS232, 9600, parent)
{
    m_speed = firstChar(Ini().ReadString(kGS232, QStringLiteral("Speed")));
    m_pollTimer = StationTime().Add([this] { PollTick(); }, 15000);
}

TTKYAERotorControl::~TTKYAERotorControl() = default;

// Notes which reply the command will bring before sending it, since ParseReply can tell the
// replies apart only by m_expect. The port is checked first so that no reply is awaited for a
// command that was not sent. Letters are compared without regard to case but sent as given.
void TTKYAERotorControl::SendCommand(const QString &command)
{
    if (!PortUsable())
        return;
    QString text = command.trimmed();
    const QString upper = text.toUpper();
    if (upper == QLatin1String("C"))
        m_expect = Azimuth;
    else if (upper == QLatin1String("B"))
        m_expect = Elevation;
    else if (upper == QLatin1String("C2"))
        m_expect = Both;
    else if (upper == QLatin1String("F") || upper == QLatin1String("F2") || upper == QLatin1String("O") ||
             upper == QLatin1String("O2"))
        m_expect = Calibration;
    else
        m_pollCount = 0;
    if (!text.endsWith(QLatin1Char('\r')))
        text += QLatin1Char('\r');
    Send(text.toLatin1());
}

void TTKYAERotorControl::ParseReply()
{
    switch (m_expect) {
    // The combined reply is two fields of five characters: "+0180+0045" gives azimuth "0180" and
    // elevation "0045".
    case Both:
        m_azimuth = DigitsOf(m_buffer.mid(0, 5));
        m_elevation = DigitsOf(m_buffer.mid(5, 5));
        break;
    case Azimuth:
        m_azimuth = DigitsOf(m_buffer);
        break;
    case Elevation:
        m_elevation = DigitsOf(m_buffer);
        break;
    default:
        break;
    }
    // Calibration stays set over any number of lines, so their text is not taken for a position.
    // It ends with the next position query or when PollTick gives up.
    if (m_expect != Calibration)
        m_expect = NoReply;
    ReportAzimuth();
}

// Asks for both angles only when no reply is outstanding, so a poll does not change m_expect under
// a reply still on its way. Counting from 0, a query left unanswered is counted at 15, 30 and 45
// s, given up at the last of these, and repeated at 60 s.
void TTKYAERotorControl::PollTick()
{
    if (m_expect == NoReply) {
        SendCommand(QStringLiteral("C2"));
        return;
    }
    // A reply that never comes is given up after the third tick.
    if (++m_pollCount > 2) {
        m_expect = NoReply;
        m_pollCount = 0;
    }
}

// Sends "M" and three digits; 90 by the long path becomes 270 and goes out as "M270". The stored
// azimuth is left alone here and follows from the replies.
void TTKYAERotorControl::TurnTo(const QString &azimuth, bool longPath)
{
    OpenPort();
    int az = StrToIntLoose(azimuth);
    if (longPath)
        az = SerialLongPath(az);
    SendCommand(QStringLiteral("M") + ThreeDigits(az));
}

void TTKYAERotorControl::TurnToAzEl(const QString &azimuth, const QString &elevation)
{
    SendCommand(QStringLiteral("W") + azimuth + QLatin1Char(' ') + elevation);
}

void TTKYAERotorControl::SetElevation(const QString &elevation)
{
    // The W command carries both angles, so the last azimuth read is sent along with the new
    // elevation.
    SendCommand(QStringLiteral("W") + m_azimuth + QLatin1Char(' ') + elevation);
}

void TTKYAERotorControl::TurnManual(QChar direction)
{
    // The direction letters are themselves the controller's commands, so any other character has
    // to be held back here.
    const QChar d = direction.toUpper();
    if (d == u'D' || d == u'L' || d == u'R' || d == u'U')
        SendCommand(QString(d));
}

void TTKYAERotorControl::Stop()
{
    SendCommand(QStringLiteral("S"));
}

bool TTKYAERotorControl::Start()
{
    // A quiet start passes false, so that a missing device raises no question to the operator.
    if (!Port().IsOpen())
        Port().Open(!QuietStart());
    // A speed that was never set is the null character and fails this range, so the controller
    // keeps its own speed.
    if (m_speed >= u'1' && m_speed <= u'4')
        SendCommand(QStringLiteral("X") + m_speed);
    SendCommand(QStringLiteral("C2"));
    return false;
}

// Only stores the speed; the controller receives it with the next Start.
void TTKYAERotorControl::SetSpeed(const QString &speed)
{
    m_speed = firstChar(speed);
}

void TTKYAERotorControl::SaveSettings()
{
    TTKSerialRotor::SaveSettings();
    Ini().WriteString(kGS232, QStringLiteral("Speed"), m_speed.isNull() ? QString() : QString(m_speed));
}

// ---------------------------------------------------------------------------
// hy-gain DCU-1

TTKDCURotorControl::TTKDCURotorControl(TTNKINI &ini, QObject *parent)
    : TTKSerialRotor(ini, QStringLiteral("HyGainDCU"), 4800, parent)
{
    // This driver evaluates no replies, so the base class's reading is switched off and m_azimuth
    // holds the last commanded value.
    disconnect(&Port(), &TTKComBase::DataAvailable, this, nullptr);
}

void TTKDCURotorControl::SendCommand(const QString &command)
{
    if (!PortUsable())
        return;
    QString text = command;
    // Callers may give the command with or without its semicolon; "AM1;" and "AM1" go out alike.
    if (!text.endsWith(QLatin1Char(';')))
        text += QLatin1Char(';');
    // A lone ";" ends whatever the controller was given before.
    Send(QByteArrayLiteral(";"));
    Send(text.toLatin1());
}

// The turn takes two commands: AP1 sets the target and AM1 starts the movement, so their order
// matters. For 270 the line carries ";AP1270;" and then ";AM1;". The target is reported at once,
// as no position is read back.
void TTKDCURotorControl::TurnTo(const QString &azimuth, bool longPath)
{
    OpenPort();
    int az = StrToIntLoose(azimuth.trimmed());
    if (longPath)
        az = SerialLongPath(az);
    m_azimuth = ThreeDigits(az);
    SendCommand(QStringLiteral("AP1") + m_azimuth);
    SendCommand(QStringLiteral("AM1;"));
    ReportAzimuth();
}

void TTKDCURotorControl::Stop()
{
    Send(QByteArrayLiteral(";"));
}

bool TTKDCURotorControl::Start()
{
    if (!Port().IsOpen())
        Port().Open(!QuietStart());
    return false;
}

// ---------------------------------------------------------------------------
// RC2800 and OR2800 PDC (they share the GS-232's port section)

namespace {
const QString kRC2800 = QStringLiteral("RC2800Rotor");

// A missing or unusable setting, "0" included, gives the speed '9'.
QChar readRC2800Speed(TTNKINI &ini)
{
    const QChar c = firstChar(ini.ReadString(kRC2800, QStringLiteral("Speed")));
    return c >= u'1' && c <= u'9' ? c : QLatin1Char('9');
}
} // namespace

TDC2800RotorControl::TDC2800RotorControl(TTNKINI &ini, QObject *parent)
    : TDC2800RotorControl(ini, parent, true)
{
}

TDC2800RotorControl::TDC2800RotorControl(TTNKINI &ini, QObject *parent, bool polls)
    : TTKSerialRotor(ini, kGS232, 9600, parent)
{
    m_speed = readRC2800Speed(Ini());
    // A virtual call made during construction reaches this class's PollPosition, not an override.
    // The OR2800 driver therefore passes false and gets neither the timer nor the first query.
    if (polls) {
        m_pollTimer = StationTime().Add([this] { PollPosition(); }, 60000);
        PollPosition();
    }
}

TDC2800RotorControl::~TDC2800RotorControl() = default;

void TDC2800RotorControl::SendCommand(const QString &command)
{
    QString text = command.trimmed();
    if (!text.endsWith(QLatin1Char('\r')))
        text += QLatin1Char('\r');
    Send(text.toLatin1());
}

// Takes four characters after "P=", which hold three digits and the decimal point: "A P=123.4"
// gives "123." and so "123". A longer field would let the decimal in and give "1234". An 'A'
// anywhere in the line marks an azimuth; otherwise the value is the elevation.
void TDC2800RotorControl::ParseReply()
{
    const int at = int(m_buffer.indexOf(QLatin1String("P=")));
    if (at >= 0) {
        const QString value = DigitsOf(m_buffer.mid(at + 2, 4));
        if (m_buffer.contains(QLatin1Char('A')))
            m_azimuth = value;
        else
            m_elevation = value;
    }
    ReportAzimuth();
}

void TDC2800RotorControl::PollPosition()
{
    SendCommand(QStringLiteral("U"));
}

// The axis letter and the angle are separate commands, so "A" has to go out directly before the
// digits. SendCommand is virtual, which makes the same steps run through the paced queue for the
// OR2800.
void TDC2800RotorControl::TurnTo(const QString &azimuth, bool longPath)
{
    OpenPort();
    int az = StrToIntLoose(azimuth);
    if (longPath)
        az = SerialLongPath(az);
    SendCommand(QStringLiteral("A"));
    SendCommand(ThreeDigits(az));
}

void TDC2800RotorControl::TurnToAzEl(const QString &azimuth, const QString &elevation)
{
    TurnTo(azimuth, false);
    SetElevation(elevation);
}

void TDC2800RotorControl::SetElevation(const QString &elevation)
{
    SendCommand(QStringLiteral("E"));
    SendCommand(elevation);
}

// There is no command for free turning here: the antenna is sent to the end of its range, 0 or 360
// in azimuth and 0 or 90 in elevation, and moves until Stop or the end.
void TDC2800RotorControl::TurnManual(QChar direction)
{
    switch (direction.toUpper().unicode()) {
    case 'D':
        SendCommand(QStringLiteral("E"));
        SendCommand(QStringLiteral("00"));
        break;
    case 'L':
        SendCommand(QStringLiteral("A"));
        SendCommand(QStringLiteral("000"));
        break;
    case 'R':
        SendCommand(QStringLiteral("A"));
        SendCommand(QStringLiteral("360"));
        break;
    case 'U':
        SendCommand(QStringLiteral("E"));
        SendCommand(QStringLiteral("90"));
        break;
    default:
        break;
    }
}

void TDC2800RotorControl::Stop()
{
    SendCommand(QStringLiteral("S"));
}

bool TDC2800RotorControl::Start()
{
    if (!Port().IsOpen())
        Port().Open(!QuietStart());
    PollPosition();
    // The same letter without a digit is the stop command, so the speed has to follow it directly,
    // as in "S9".
    SendCommand(QStringLiteral("S") + m_speed);
    return false;
}

void TDC2800RotorControl::SetSpeed(const QString &speed)
{
    m_speed = firstChar(speed);
}

TDCOR2800PDCRotorControl::TDCOR2800PDCRotorControl(TTNKINI &ini, QObject *parent)
    : TDC2800RotorControl(ini, parent, false)
{
    SendDelay = readSendDelay(Ini());
}

// Everything the base class sends comes through here and is paced. A turn to 90 queues "A" and
// "090" with two line-end bytes each, 8 bytes in all; at 50 ms the last one leaves 350 ms after
// the first.
void TDCOR2800PDCRotorControl::SendCommand(const QString &command)
{
    SendPaced(command.trimmed().toLatin1() + "\n\r");
}

// One line may carry both angles, and each is looked up by itself: "A=123 E=045" gives "123" and
// "045". An angle that is absent keeps its earlier value.
void TDCOR2800PDCRotorControl::ParseReply()
{
    const int az = int(m_buffer.indexOf(QLatin1String("A=")));
    if (az >= 0)
        m_azimuth = DigitsOf(m_buffer.mid(az + 2, 5));
    const int el = int(m_buffer.indexOf(QLatin1String("E=")));
    if (el >= 0)
        m_elevation = DigitsOf(m_buffer.mid(el + 2, 5));
    ReportAzimuth();
}

// ---------------------------------------------------------------------------
// Prosistel

TProsistelRotorControl::TProsistelRotorControl(TTNKINI &ini, QObject *parent)
    : TTKSerialRotor(ini, QStringLiteral("SisTelProD"), 9600, parent)
{
    // Position comes only from replies to "?", so it is asked for every second. Queries fall away
    // in Send while the port is closed.
    m_pollTimer = StationTime().Add([this] { SendCommand(QStringLiteral("?")); }, 1000);
    // This controller starts with its driver; a missing device asks nothing here.
    OpenPort();
    SendCommand(QStringLiteral("S"));
    SendCommand(QStringLiteral("?"));
}

TProsistelRotorControl::~TProsistelRotorControl() = default;

void TProsistelRotorControl::SendCommand(const QString &command)
{
    // The literal is split because a hex escape takes every hex digit that follows: written as
    // one, "\x02A" would be the single character 0x2A.
    Send("\x02"
         "A" +
         command.toLatin1() + "\r");
}

void TProsistelRotorControl::ParseReply()
{
    // SkipsChar has already dropped the leading 0x02, so the 'A' stands at index 0. The length is
    // tested first to keep the indexes in range; lines that do not answer "?" leave the azimuth as
    // it was.
    if (m_buffer.size() > 5 && m_buffer.at(0) == u'A' && m_buffer.at(2) == u'?')
        m_azimuth = m_buffer.mid(4, 4).trimmed().left(5);
    ReportAzimuth();
}

void TProsistelRotorControl::TurnTo(const QString &azimuth, bool longPath)
{
    OpenPort();
    int az = StrToIntLoose(azimuth);
    if (longPath)
        az = SerialLongPath(az);
    SendCommand(QStringLiteral("G997"));
    SendCommand(QStringLiteral("G") + ThreeDigits(az));
    SendCommand(QStringLiteral("?"));
}

void TProsistelRotorControl::Stop()
{
    SendCommand(QStringLiteral("S"));
}

bool TProsistelRotorControl::Start()
{
    if (!Port().IsOpen())
        Port().Open(!QuietStart());
    SendCommand(QStringLiteral("S"));
    SendCommand(QStringLiteral("?"));
    return false;
}

// ---------------------------------------------------------------------------
// BigBoy

TBigBoyRotorControl::TBigBoyRotorControl(TTNKINI &ini, QObject *parent)
    : TTKSerialRotor(ini, QStringLiteral("BigBoyRotor"), 9600, parent)
{
    SendDelay = readSendDelay(Ini());
    // A turn takes 5 bytes, the start byte, three digits and the carriage return, so 20 of them
    // fill the queue.
    MaxQueue = kMaxBuffer;
}

void TBigBoyRotorControl::SendCommand(const QString &command)
{
    SendPaced("\x02" + command.toLatin1() + "\r");
}

void TBigBoyRotorControl::TurnTo(const QString &azimuth, bool longPath)
{
    OpenPort();
    int az = StrToIntLoose(azimuth.trimmed());
    if (longPath)
        az = SerialLongPath(az);
    // ParseReply is empty for this driver, so the commanded azimuth is stored and reported as the
    // position.
    m_azimuth = ThreeDigits(az);
    SendCommand(m_azimuth);
    ReportAzimuth();
}

void TBigBoyRotorControl::Stop()
{
    SendCommand(QStringLiteral("0"));
}

bool TBigBoyRotorControl::Start()
{
    if (!Port().IsOpen())
        Port().Open(!QuietStart());
    return false;
}

// Speed means the pause between characters here: "80" gives 80 ms, and 0 or less gives 50. It
// applies from the next byte sent.
void TBigBoyRotorControl::SetSpeed(const QString &speed)
{
    const int delay = StrToIntLoose(speed);
    SendDelay = delay > 0 ? delay : 50;
}

void TBigBoyRotorControl::SaveSettings()
{
    TTKSerialRotor::SaveSettings();
    // The delay goes to the common rotor section, where readSendDelay finds it, not to the port's
    // own section.
    Ini().WriteString(kRotor, QStringLiteral("Delay"), QString::number(SendDelay));
}
