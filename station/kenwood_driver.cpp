/*
 * Drives a transceiver over a serial line with text commands ended by ";" and keeps the last known
 * frequency, mode and VFO for the getters. Received characters gather in RxBuffer until ";", then
 * parseAnswer updates the cached fields and may release a waiting command. Setters show the new
 * value at once and go through StatusRequest, which runs the send step or parks it in m_pending
 * until an answer releases it. The send steps end their command with "IF;", so the radio's own
 * state comes back and replaces what was shown.
 */
#include "station/kenwood_driver.h"

#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/text_fields.h"
#include "core/outside/serial_port.h"
#include "station/station_sections.h"
#include "station/station_time.h"

#include <cmath>

namespace {

using tnk::station::kTransceiver;

// The order is the code: AnswerCode returns the position counted from 1, and the Answer values
// below rest on it. "FA" is the ninth entry, hence FA = 9; a name inserted in front would shift
// the cases in parseAnswer.
const char *const kAnswerNames[] = {
    "AI", "AN", "AT", "CK", "DI", "DN", "DS", "DT", "FA", "FB", "FC", "FL", "FN", "FR", "FT", "HD", "ID",
    "IF", "LK", "LO", "MC", "MD", "MR", "MS", "MW", "MX", "OS", "PB", "PS", "PT", "RC", "RD", "RU", "RM",
    "RT", "RX", "TX", "SB", "SC", "SH", "SL", "SM", "SP", "ST", "TN", "TO", "UP", "VB", "VR", "XT"};
enum Answer { FA = 9, FB = 10, FC = 11, ID = 17, IF = 18, MD = 22 };

bool allDigits(const QString &text)
{
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    return !text.isEmpty();
}

// Expects the 11 digits of QRGText: "00014025000" becomes "00014.025.000".
QString grouped(const QString &digits)
{
    return digits.mid(0, 5) + QLatin1Char('.') + digits.mid(5, 3) + QLatin1Char('.') + digits.mid(8, 3);
}

} // namespace

TTXKenwood::TTXKenwood(TTNKINI &ini, QObject *parent)
    : TTKTransComControl(ini, QStringLiteral("TX-Kenwood"), parent)
{
    Port().Settings().BaudRate = 4800;
    connect(&Port(), &TTKComBase::DataAvailable, this, [this] { receiveData(); });
    Port().LoadSettings();
    // The position in the list is the digit of the MD command: CW is third, so "MD3;". LogModeList
    // runs parallel to it, so both must keep the same order.
    ModeList = QStringLiteral("LSB,USB,CW,FM,AM,FSK,CW-R,Tune,FSK-R");
    LogModeList = QStringLiteral("SSB,SSB,CW,FM,AM,FSK,CW,Tune,FSK");
    LastStatusRequest = 0;
    ModelID.clear();
    AINeeded = true;
    // One setting feeds two paces: the default 10 gives a tick of 1000 ms and, for a silent radio,
    // a request about every 10 s.
    int delay = ini.ReadInteger(kTransceiver, QStringLiteral("Polldelay"), 0);
    if (delay <= 0)
        delay = 10;
    PollSeconds = delay;
    TickInterval = delay * 100;
    PollTimer = -1;
    LastAnswer = StationTime().Now();
    if (AutoStart)
        EnsureStarted();
    // With the model preset, SendText leaves out the AI command, so the status has to come from
    // the poll, which otherwise starts on the ID answer.
    if (Option == QLatin1String("13")) {
        ModelID = QStringLiteral("013");
        registerPoll();
    }
}

// Both callbacks hold this, so they must be gone before the object is.
TTXKenwood::~TTXKenwood()
{
    StationTime().Remove(m_deferredIF);
    StationTime().Remove(PollTimer);
}

bool TTXKenwood::IsConnected()
{
    return Port().IsOpen();
}

// A command still waiting for a status is dropped here, so it cannot run on a later connection.
// The poll timer stays registered.
void TTXKenwood::StopLink()
{
    TTKTransComControl::StopLink();
    m_pending = nullptr;
    StationTime().Remove(m_deferredIF);
    m_deferredIF = -1;
}

// The check keeps a repeated ID answer from adding a second timer.
void TTXKenwood::registerPoll()
{
    if (PollTimer < 0)
        PollTimer = StationTime().Add([this] { PollTick(); }, TickInterval);
}

// ---------------------------------------------------------------------------
// Sending

void TTXKenwood::SendText(QString command)
{
    if (!EnsureStarted())
        return;
    QChar argument = QLatin1Char('1');
    if (!Option.isEmpty() && QStringLiteral("123").contains(Option[0]))
        argument = Option[0];
    // The AI command goes ahead of the next command once AINeeded is set: "AI1;" by default, the
    // option's first digit if that is 1, 2 or 3, "AI0;" for model 019 and none for 013.
    if (AINeeded) {
        if (ModelID == QLatin1String("019"))
            argument = QLatin1Char('0');
        AINeeded = false;
        if (ModelID != QLatin1String("013")) {
            if (!Port().PutString(QByteArray("AI") + char(argument.unicode()) + ';')) {
                StopLink();
                return;
            }
        }
    }
    if (!command.endsWith(QLatin1Char(';')))
        command += QLatin1Char(';');
    if (!Port().PutString(command.toLatin1()))
        StopLink();
}

// Runs the operation at once or parks it. For a radio already heard, a last answer 8 s old and a
// last request 20 s old still let it run directly; with the request 61 s old the operation waits
// and the AI command is renewed. Getters pass null, which can trigger a request but sends no
// setting.
void TTXKenwood::StatusRequest(Operation operation)
{
    const qint64 now = StationTime().Now();
    const qint64 age = now - LastAnswer;
    const qint64 requestAge = now - LastStatusRequest;
    if (!m_heard || (age > 5000 && requestAge > 60000)) {
        // Commands wait for the status. A radio not heard since the port opened is asked again
        // after 5 s, one that went quiet at the pace of the automatic information's renewal.
        keepPending(operation);
        if (m_heard || now - m_lastAsk > 5000)
            askStatus(requestAge > 60000);
        return;
    }
    if (ModelID.isEmpty() && now - m_lastAsk > 5000)
        askStatus(false);
    if (!operation)
        return;
    // Left in place, the same operation would be sent a second time by a later answer.
    if (m_pending == operation)
        m_pending = nullptr;
    (this->*operation)();
}

void TTXKenwood::askStatus(bool renewAI)
{
    m_lastAsk = StationTime().Now();
    if (!ModelID.isEmpty()) {
        requestIF(renewAI);
        return;
    }
    SendText(QStringLiteral("ID;"));
    LastStatusRequest = m_lastAsk;
    // The rig needs a moment after "ID;"; the status request follows from a one-shot instead of
    // holding up the program.
    if (m_deferredIF < 0) {
        m_deferredIF = StationTime().AddOneShot(
            [this, renewAI] {
                // Cleared first, because askStatus schedules a new one-shot just while this is
                // negative.
                m_deferredIF = -1;
                requestIF(renewAI);
            },
            200);
    }
}

void TTXKenwood::requestIF(bool renewAI)
{
    if (renewAI)
        AINeeded = true;
    m_awaitIF = true;
    SendText(QStringLiteral("IF;"));
    LastStatusRequest = StationTime().Now();
}

// A mode set while a frequency waits does not replace it, since sendFrequency takes PendingMode
// with it. The time is renewed on each parked operation, so runPending measures its 2 s from the
// latest one.
void TTXKenwood::keepPending(Operation operation)
{
    if (!operation)
        return;
    m_pendingSince = StationTime().Now();
    // The frequency command carries a pending mode along.
    if (m_pending != &TTXKenwood::sendFrequency)
        m_pending = operation;
}

void TTXKenwood::runPending(bool statusCame)
{
    if (!m_pending)
        return;
    // A command waits for the status it asked for, the VFO is in it. Run much later, it would
    // undo what the operator did on the radio meanwhile.
    if (!statusCame && (m_awaitIF || m_deferredIF >= 0))
        return;
    // Cleared before the call, so the command runs once; one older than 2000 ms is dropped unsent.
    const Operation operation = m_pending;
    m_pending = nullptr;
    if (StationTime().Now() - m_pendingSince <= 2000)
        (this->*operation)();
}

void TTXKenwood::showSetFrequency()
{
    // Shown at once; the radio's status says otherwise if it did not take it.
    const QString digits = PadLeftWith(QString::number(std::llround(QRG)), QLatin1Char('0'), 11).right(11);
    const int digit = modeDigit(PendingMode);
    const QChar mode = digit > 0 ? QChar('0' + digit) : ModeChar;
    // Nothing new to show, as when sendFrequency repeats the call and no status came in between,
    // so the readers are not told again.
    if (digits == QRGText && mode == ModeChar)
        return;
    QRGText = digits;
    QRGDisplay = grouped(QRGText);
    ModeChar = mode;
    if (digit > 0)
        ModeText = ModeListItem(ModeChar, ModeList);
    ReportChange();
}

int TTXKenwood::modeDigit(const QString &mode)
{
    const int index = mode.isEmpty() ? 0 : ModeIndex(ModeList, mode);
    return index >= 1 && index <= 9 ? index : 0;
}

// Builds one string that sets frequency and mode and asks for the result: 14025000 Hz in CW on VFO
// A gives "FA00014025000;MD3;IF;". showSetFrequency must run before PendingMode is cleared, since
// it moves the pending mode into ModeText, from which the digit is taken.
void TTXKenwood::sendFrequency()
{
    m_pending = nullptr;
    const QString f = PadLeftWith(QString::number(std::llround(QRG)), QLatin1Char('0'), 11);
    // again: a status that came while the command waited showed the radio as it was
    showSetFrequency();
    PendingMode.clear();
    // No mode command while the mode is unknown: "MD0;" is no mode.
    const int digit = modeDigit(ModeText);
    const QString m = digit > 0 ? QStringLiteral("MD%1;").arg(digit) : QString();
    // The radio's status follows every command, so that what it made of it shows.
    m_awaitIF = true;
    // The last status named a memory channel, so the channel is rewritten with frequency and mode.
    // The four characters at 33 are carried over from the last IF answer; the length check in
    // parseAnswer guarantees they exist.
    if (VFOChar == QLatin1Char('2')) {
        SendText(QStringLiteral("MW00") + MemoryChannel + f + QString::number(digit) + QLatin1Char('0') +
                 LastIF.mid(33, 4) + QStringLiteral(";IF;"));
        return;
    }
    // Without a status that names the VFO, VFO A takes the frequency.
    const QString command = VFOChar == QLatin1Char('1') ? QStringLiteral("FB") : QStringLiteral("FA");
    SendText(command + f + QLatin1Char(';') + m + QStringLiteral("IF;"));
}

void TTXKenwood::sendMode()
{
    m_pending = nullptr;
    const int digit = modeDigit(PendingMode);
    PendingMode.clear();
    if (digit == 0)
        return;
    ModeChar = QChar('0' + digit);
    ModeText = ModeListItem(ModeChar, ModeList);
    ReportChange();
    m_awaitIF = true;
    SendText(QStringLiteral("MD%1;IF;").arg(digit));
}

// ---------------------------------------------------------------------------
// Receiving

void TTXKenwood::receiveData()
{
    while (Port().CharReady()) {
        const char c = Port().GetChar();
        // Checked before Receive, so that a failed read does not put a character into the answer.
        if (Port().LastFailed()) {
            StopLink();
            return;
        }
        Receive(c);
    }
}

void TTXKenwood::Receive(char c)
{
    if (c == ';') {
        RxBuffer += QLatin1Char(';');
        parseAnswer();
        RxBuffer.clear();
        return;
    }
    // Overlong input is cut, not split: further characters are dropped until ";" ends the answer.
    if (RxBuffer.size() >= 254)
        return;
    // Control characters and blanks are replaced one for one instead of removed, because
    // parseAnswer reads fields by position.
    if (quint8(c) < 32)
        RxBuffer += QLatin1Char('$');
    else if (c == ' ')
        RxBuffer += QLatin1Char('.');
    else
        RxBuffer += QChar(quint8(c));
}

int TTXKenwood::AnswerCode(const QString &answer)
{
    const QString name = answer.left(2);
    for (int i = 0; i < int(std::size(kAnswerNames)); ++i)
        if (name == QLatin1String(kAnswerNames[i]))
            return i + 1;
    return 51;
}

void TTXKenwood::parseAnswer()
{
    const QString &a = RxBuffer; // ends with ';'
    const int length = int(a.size()) - 1;
    const int code = AnswerCode(a);
    bool changed = false;
    // Answers shorter than the positions read are cut, and change nothing.
    switch (code) {
    case FA:
    case FB:
    case FC:
        if (length < 13 || !allDigits(a.mid(2, 11)))
            return;
        QRGText = a.mid(2, 11);
        QRGDisplay = grouped(QRGText);
        changed = true;
        break;
    case ID:
        if (length < 5)
            return;
        // The AI argument depends on the model, so it goes out again with the next command: after
        // "ID019;" that command is preceded by "AI0;".
        AINeeded = true;
        ModelID = a.mid(2, 3);
        if (ModelID == QLatin1String("013") || ModelID == QLatin1String("019"))
            registerPoll();
        break;
    case IF:
        // 37 characters cover positions 0 to 36: frequency at 2 to 12, channel at 26 and 27, mode
        // at 29, VFO at 30 and the part sendFrequency reuses at 33 to 36.
        if (length < 37 || !allDigits(a.mid(2, 11)) || !a[29].isDigit())
            return;
        LastIF = a;
        VFOChar = a[30];
        ModeChar = a[29];
        ModeText = ModeListItem(ModeChar, ModeList);
        QRGText = a.mid(2, 11);
        QRGDisplay = grouped(QRGText);
        MemoryChannel = a.mid(26, 2);
        changed = true;
        break;
    case MD:
        if (length < 3 || !a[2].isDigit())
            return;
        ModeChar = a[2];
        ModeText = ModeListItem(ModeChar, ModeList);
        changed = true;
        break;
    default:
        break;
    }
    // Unknown answers get here too and count as a sign of life; the cut ones returned above.
    // m_awaitIF is cleared before runPending, because a command run there asks for a new status
    // and sets it again.
    LastAnswer = StationTime().Now();
    m_heard = true;
    if (code == IF)
        m_awaitIF = false;
    if (changed)
        ReportChange();
    runPending(code == IF);
}

// ---------------------------------------------------------------------------

void TTXKenwood::PollTick()
{
    const qint64 now = StationTime().Now();
    // While answers come in, every tick asks; after 5 s of silence the default pace drops from 1 s
    // to about 10 s.
    const bool stale = LastAnswer != 0 && now - LastAnswer > 5000;
    if (!stale || now - LastPoll > qint64(PollSeconds) * 1000) {
        LastPoll = now;
        m_awaitIF = true;
        SendText(QStringLiteral("IF;"));
    }
}

// Returns the cached text; an answer to the request made here is announced later through
// ReportChange.
QString TTXKenwood::GetQRGText()
{
    if (!EnsureStarted())
        return QString();
    StatusRequest(nullptr);
    return QRGDisplay;
}

qint32 TTXKenwood::GetQRG()
{
    if (!EnsureStarted())
        return 0;
    StatusRequest(nullptr);
    return StrToIntLoose(QRGText);
}

void TTXKenwood::SetQRG(qint32 hz)
{
    // Stored rather than passed along, so of two quick calls made while a status is awaited, the
    // last value is sent.
    QRG = hz;
    if (EnsureStarted())
        showSetFrequency();
    StatusRequest(&TTXKenwood::sendFrequency);
}

void TTXKenwood::SetQRGText(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('\'')).remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    bool ok = false;
    const double value = plain.trimmed().toDouble(&ok);
    if (ok)
        SetQRG(qint32(std::llround(value)));
}

QString TTXKenwood::GetModeText()
{
    if (!EnsureStarted())
        return QString();
    StatusRequest(nullptr);
    return ModeText;
}

void TTXKenwood::SetMode(const QString &mode)
{
    PendingMode = mode.left(20);
    // A mode that is not in ModeList leaves the display as it is, and sendMode drops it.
    const int digit = modeDigit(PendingMode);
    if (EnsureStarted() && digit > 0) {
        ModeChar = QChar('0' + digit);
        ModeText = ModeListItem(ModeChar, ModeList);
        ReportChange();
    }
    StatusRequest(&TTXKenwood::sendMode);
}

QString TTXKenwood::GetLogMode()
{
    // the mode of the last IF or MD answer, or the one set since
    if (!EnsureStarted() || ModeChar.isNull())
        return QString();
    return ModeListItem(ModeChar, LogModeList);
}

void TTXKenwood::TuneToSpot(qint32 hz, const QString &call, const QString &comment)
{
    Q_UNUSED(call);
    Q_UNUSED(comment);
    const QString mode = BandPlanModeOf(hz);
    // Set before SetQRG, so that frequency and mode leave in one command string.
    if (!mode.isEmpty())
        PendingMode = mode;
    SetQRG(hz);
}

bool TTXKenwood::Start()
{
    // The outcome is in Started; the return value is false either way. Clearing m_heard makes
    // commands wait for the first answer on the new connection.
    if (ComStopped())
        return false;
    Starting = true;
    try {
        if (OpenPort()) {
            Started = true;
            AINeeded = true;
            m_heard = false;
            m_awaitIF = false;
            // the status at once: the radio may send nothing by itself
            askStatus(false);
        }
    } catch (...) {
        Started = false;
        Starting = false;
        throw;
    }
    Starting = false;
    return false;
}

void TTXKenwood::SaveSettings()
{
    Port().SaveSettings();
}
