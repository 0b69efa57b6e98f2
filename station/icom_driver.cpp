/*
 * Drives a radio over a serial bus on which a frame reads FE FE, receiver, sender, command, data,
 * FD. Setters send at once, take the new value as current and queue a read by which the radio can
 * correct it. PollTick runs one queued step when 500 ms have passed since LastSend. Received bytes
 * go from ReceiveData through Receive into RxBuffer and on to HandleFrame, which updates
 * frequency, mode and a still unknown address. Until AddressKnown is set, Address is provisional,
 * and SaveSettings does not store it.
 */
#include "station/icom_driver.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/outside/serial_port.h"
#include "station/logging.h"
#include "station/station_sections.h"
#include "station/station_time.h"
#include "station/trace_log.h"

#include <algorithm>
#include <vector>

namespace {

using tnk::station::kTransceiver;
const QString kAddressKey = QStringLiteral("ICOM-Addr");

// A byte holds two decimal digits, one in each half: 0x14 passes, 0x1A does not.
bool isBcd(quint8 b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

bool isRadioAddress(int address)
{
    return address >= 1 && address <= TTXICOM::HighestRadioAddress;
}

// The factory addresses of ICOM's current and recent radios: IC-7300, IC-705, IC-9700, IC-7610,
// IC-7100, IC-7851, IC-905, IC-R8600, IC-7000, IC-7200, IC-9100, IC-7410, IC-7600, IC-706MkIIG,
// IC-718, IC-746Pro, IC-756Pro3. Most radios keep theirs, so the scan tries these first.
constexpr quint8 kFactoryAddresses[] = {0x94, 0xA4, 0xA2, 0x98, 0x88, 0x8E, 0xAC, 0x96, 0x70,
                                        0x76, 0x7C, 0x80, 0x7A, 0x58, 0x5E, 0x66, 0x6E};

// The scan's probe order: the factory addresses, every other radio address upwards, then 0.
const std::vector<quint8> &probeOrder()
{
    // Built once, on the first call. The upward run leaves out the factory addresses, so no
    // address is probed twice in a round.
    static const std::vector<quint8> order = [] {
        std::vector<quint8> o(std::begin(kFactoryAddresses), std::end(kFactoryAddresses));
        for (int a = 1; a <= TTXICOM::HighestRadioAddress; ++a)
            if (std::find(o.begin(), o.end(), quint8(a)) == o.end())
                o.push_back(quint8(a));
        o.push_back(0);
        return o;
    }();
    return order;
}

// After the last entry, and for a value not in the list, the order begins again at the front, so a
// scan goes round until a radio answers.
quint8 nextProbe(quint8 after)
{
    const std::vector<quint8> &order = probeOrder();
    const auto at = std::find(order.begin(), order.end(), after);
    if (at == order.end() || at + 1 == order.end())
        return order.front();
    return *(at + 1);
}

} // namespace

TTXICOM::TTXICOM(TTNKINI &ini, QObject *parent)
    : TTXICOM(ini, parent,
              Setup{QStringLiteral("TX-ICOM"), true, 1200, HighestRadioAddress, 0,
                    QStringLiteral("ICOM Trace Start"), QStringLiteral("TNKComTrace.txt")})
{
}

TTXICOM::TTXICOM(TTNKINI &ini, QObject *parent, const Setup &setup)
    : TTKTransComControl(ini, setup.section, parent, setup.withSettings), m_section(setup.section)
{
    TraceOn = ini.ReadBool(kTransceiver, QStringLiteral("TraceOn"));
    Port().Settings().BaudRate = setup.baud;
    connect(&Port(), &TTKComBase::DataAvailable, this, [this] { ReceiveData(); });
    Port().LoadSettings();
    ModeList = QStringLiteral("LSB,USB,AM,CW,RTTY,FM,W-FM,CW-R,RTTY-R");
    LogModeList = QStringLiteral("SSB,SSB,AM,CW,RTTY,FM,FM,CW,RTTY");
    QRGBytes = 5;
    // Without settings the timer stays at -1 and PollTick is not scheduled here.
    PollTimer = -1;
    if (setup.withSettings) {
        // The setting counts in steps of 100 ms; zero, negative or missing gives 5, a tick every
        // 500 ms.
        int delay = ini.ReadInteger(kTransceiver, QStringLiteral("Polldelay"), 0);
        if (delay <= 0)
            delay = 5;
        PollTimer = StationTime().Add([this] { PollTick(); }, delay * 100);
    }
    const int stored = ini.ReadInteger(m_section, kAddressKey, 0);
    // A stored address outside the allowed range is replaced by the setup's substitute, which is 0
    // for the plain constructor.
    Address = quint8(stored > setup.highestAddress || stored < 0 ? setup.beyondHighest : stored);
    // Scanning is on unless switched off in the settings, so even a stored address normally has to
    // be confirmed by the radio; it is then merely the first one asked.
    AddressKnown = Address != 0 && !ini.ReadBoolDef(kTransceiver, QStringLiteral("ScanforTXAddr"), true);
    if (TraceOn)
        Port().SetTrace(true, setup.comTraceFile);
    if (TraceOn && !setup.traceStart.isEmpty()) {
        TraceLine(setup.traceStart);
        TraceLog().TimeStamps = true;
    }
    // Comes last because starting sends with Address and fills the queue, and both must be set up
    // by then.
    if (setup.withSettings && AutoStart)
        EnsureStarted();
}

TTXICOM::~TTXICOM()
{
    // Closes the link and empties the queue before the poll timer, whose callback uses this
    // object, is removed.
    StopLink();
    StationTime().Remove(PollTimer);
}

void TTXICOM::StopLink()
{
    TTKTransComControl::StopLink();
    ClearQueue();
}

bool TTXICOM::IsConnected()
{
    return Port().IsOpen();
}

// ---------------------------------------------------------------------------
// Sending and the queue

bool TTXICOM::Send(const QByteArray &commandAndData)
{
    // Wraps command and data into a frame. Reading the frequency of a radio at 0x94 gives FE FE
    // 94, OwnAddress, 03 FD. The result tells only whether the port took the bytes, not whether
    // the radio obeyed.
    if (!EnsureStarted())
        return false;
    QByteArray frame("\xFE\xFE", 2);
    frame += char(Address);
    frame += char(OwnAddress);
    frame += commandAndData;
    frame += char(0xFD);
    if (TraceOn)
        TraceHex(QStringLiteral("Send = "), frame);
    const bool sent = Port().PutString(frame);
    // Stamped for a failed write too, so PollTick keeps its distance in either case. A failed
    // write also closes the link and drops the queued steps.
    LastSend = StationTime().Now();
    if (!sent)
        StopLink();
    return sent;
}

void TTXICOM::Enqueue(Step step)
{
    // A full queue drops the new step without notice; the steps already waiting keep their order.
    if (m_queue.size() >= QueueSize)
        return;
    m_queue.push_back(step);
}

TTXICOM::Step TTXICOM::Dequeue()
{
    if (m_queue.empty())
        return nullptr;
    const Step step = m_queue.front();
    m_queue.erase(m_queue.begin());
    return step;
}

void TTXICOM::ExecuteNextFunction()
{
    // The step leaves the queue before the link is checked, so it is lost when the link cannot be
    // started. A null step means that the queue was empty.
    const Step step = Dequeue();
    if (EnsureStarted() && step)
        (this->*step)();
}

void TTXICOM::PollTick()
{
    if (!m_queue.empty() && StationTime().Now() - LastSend >= 500)
        ExecuteNextFunction();
}

void TTXICOM::readFrequencyStep()
{
    Send(QByteArray(1, char(0x03)));
}

void TTXICOM::readModeStep()
{
    Send(QByteArray(1, char(0x04)));
}

void TTXICOM::pendingFrequencyStep()
{
    SetQRG(PendingQRG);
}

// Asks the address held so far, then leaves the rest to scanStep. With ScanAddress at 0, the last
// in the probe order, the next probe is the front of the list, 0x94.
void TTXICOM::beginScan()
{
    Enqueue(&TTXICOM::scanStep);
    Send(QByteArray(1, char(0x03)));
    ScanAddress = 0;
}

void TTXICOM::scanStep()
{
    // Looks at a frame still coming in: receiver and sender are its first two bytes, enough to
    // know the radio before the closing FD arrives.
    const bool answered =
        RxBuffer.size() >= 2 && quint8(RxBuffer[0]) == OwnAddress && isRadioAddress(quint8(RxBuffer[1]));
    if (AddressKnown || answered) {
        // The frame handler has taken the address already when the answer came as a whole frame.
        if (!AddressKnown)
            Address = quint8(RxBuffer[1]);
        AddressKnown = true;
        // Drops the scan steps left over, so that normal operation begins with a read of the mode.
        ClearQueue();
        Enqueue(&TTXICOM::readModeStep);
        Ini().WriteInteger(m_section, kAddressKey, Address);
        return;
    }
    Enqueue(&TTXICOM::scanStep);
    // Sends to the present Address and only then moves on, so Address runs one ahead of the
    // question just asked: after 0x94 was asked it is 0xA4. A late answer does no harm, as
    // HandleFrame takes the address from the frame's sender.
    Port().FlushInBuffer();
    Send(QByteArray(1, char(0x03)));
    ScanAddress = nextProbe(ScanAddress);
    Address = ScanAddress;
}

// Returns true even when the port did not open; Started holds the real outcome.
bool TTXICOM::Start()
{
    if (ComStopped())
        return true;
    Starting = true;
    try {
        if (OpenPort()) {
            // Set ahead of the first Send, because Send itself goes through EnsureStarted.
            Started = true;
            if (AddressKnown) {
                Send(QByteArray(1, char(0x03)));
                Enqueue(&TTXICOM::readModeStep);
            } else {
                beginScan();
            }
        }
    } catch (const std::exception &e) {
        Started = false;
        qCWarning(lcStation) << "ICOM start failed:" << e.what();
    }
    Starting = false;
    return true;
}

// ---------------------------------------------------------------------------
// Receiving

void TTXICOM::ReceiveData()
{
    while (Port().CharReady()) {
        const char c = Port().GetChar();
        // The character read is valid only if the port reports no failure; otherwise the link is
        // closed and the character thrown away.
        if (Port().LastFailed()) {
            StopLink();
            return;
        }
        Receive(quint8(c));
    }
}

// Collects one frame without its FE bytes, so RxBuffer begins with receiver, sender and command.
// Each FE starts afresh, which also discards a frame cut off in the middle.
void TTXICOM::Receive(quint8 byte)
{
    switch (byte) {
    case 0xFC:
        return;
    case 0xFE:
        RxBuffer.clear();
        return;
    case 0xFD:
        RxBuffer += char(byte);
        // More than three bytes means that at least a command stands before the FD, as HandleFrame
        // relies on. Frames sent from OwnAddress are skipped, since on a shared line our own
        // commands can come back.
        if (RxBuffer.size() > 3 && quint8(RxBuffer[1]) != OwnAddress) {
            HandleFrame();
            emit QueueStepWanted();
        }
        RxBuffer.clear();
        return;
    default:
        // Caps a frame whose end never comes; bytes beyond the limit are dropped until FE or FD.
        if (RxBuffer.size() < 100)
            RxBuffer += char(byte);
    }
}

void TTXICOM::HandleFrame()
{
    if (TraceOn)
        TraceHex(QStringLiteral("Recv. = "), RxBuffer);
    const quint8 to = quint8(RxBuffer[0]);
    const quint8 from = quint8(RxBuffer[1]);
    // An answer to this program names the radio, and so does the radio's own report of a change to
    // everyone on the bus (destination 0).
    if (!AddressKnown && (to == OwnAddress || to == 0) && isRadioAddress(from)) {
        Address = from;
        AddressKnown = true;
        Ini().WriteInteger(m_section, kAddressKey, Address);
    }
    const quint8 command = quint8(RxBuffer[2]);
    const QByteArray data = RxBuffer.mid(3, RxBuffer.size() - 4); // without the closing FD
    switch (command) {
    case 0x00:
    case 0x03: {
        // A cut report (or a read request of another controller) holds no usable frequency.
        if (data.size() < 4)
            return;
        // The frequency comes as pairs of digits, the lowest pair first: 00 00 20 14 00 is read
        // backwards as 0014200000, or 14200000 Hz. A radio that sends four bytes leaves the top
        // pair at 0. One bad byte ends the work before any stored value is touched.
        const int count = std::min<int>(int(data.size()), 5);
        quint8 field[5] = {0, 0, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            field[i] = quint8(data[i]);
            if (!isBcd(field[i]))
                return;
        }
        // Remembered so that SetQRG sends as many bytes as this radio uses.
        QRGBytes = quint8(count);
        QString digits;
        for (int i = 4; i >= 0; --i)
            digits += QStringLiteral("%1%2").arg(field[i] >> 4).arg(field[i] & 0x0F);
        QRGText = digits;
        QRG = digits.toInt();
        ReportChange();
        return;
    }
    case 0x01:
    case 0x04:
    case 0x06:
        if (data.isEmpty())
            return;
        ModeCode = quint8(data[0]);
        // A report without a filter byte sets the filter to 0, which sendMode takes as none given.
        FilterCode = data.size() >= 2 ? quint8(data[1]) : 0;
        // Mode codes count from 0 and list words from 1: code 3 is the fourth word, CW.
        ModeText = NthWord(ModeCode + 1, ModeList, QStringLiteral(",")).left(20);
        ReportChange();
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Frequency and mode

QString TTXICOM::GetQRGText()
{
    // Hands out the last known value without asking the radio; it is empty when the link cannot be
    // started.
    return EnsureStarted() ? QRGText : QString();
}

qint32 TTXICOM::GetQRG()
{
    return EnsureStarted() ? QRG : 0;
}

void TTXICOM::SetQRG(qint32 hz)
{
    SetText = PadLeftWith(QString::number(hz), QLatin1Char('0'), 11);
    if (SetText.isEmpty())
        return;
    QString digitsOnly;
    for (QChar c : SetText)
        if (c.isDigit())
            digitsOnly += c;
    // Brings the number to exactly ten digits, as the pairs below are picked by position. 7074000
    // becomes 0007074000 and goes out as 00 40 07 07 00, or without the last byte when QRGBytes is
    // 4.
    const QString digits =
        QStringLiteral("%1").arg(digitsOnly.toLongLong() % 10000000000LL, 10, 10, QLatin1Char('0'));
    QByteArray command(1, char(0x00));
    for (int i = 0; i < QRGBytes && i < 5; ++i) {
        const int at = 8 - 2 * i; // the least significant pair first
        command += char((digits[at].digitValue() << 4) | digits[at + 1].digitValue());
    }
    if (Send(command)) {
        // The radio's reply to the read that follows says otherwise if it did not take it.
        QRGText = digits;
        QRG = digits.toInt();
        ReportChange();
    }
    Enqueue(&TTXICOM::readFrequencyStep);
}

// Quotes, commas and points count as mere grouping, so "14.200.000" is 14200000 Hz while "14.2"
// would be 142. Text that is no whole number after that is ignored.
void TTXICOM::SetQRGText(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('\'')).remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    bool ok = false;
    const qint32 hz = plain.trimmed().toInt(&ok);
    if (ok)
        SetQRG(hz);
}

// Returns the position counted from 1, or 0 when the mode is not listed; the first empty word ends
// the search. With repeated names the first wins: FM in LogModeList gives 6, not 7.
int TTXICOM::ModeIndex(const QString &list, const QString &mode)
{
    const QString wanted = mode.toUpper();
    for (int n = 1;; ++n) {
        const QString entry = NthWord(n, list, QStringLiteral(",")).left(10);
        if (entry.isEmpty())
            return 0;
        if (entry == wanted)
            return n;
    }
}

void TTXICOM::sendMode(int position, quint8 filter)
{
    // Position 0 is ModeIndex's "not found", so an unknown mode sends nothing.
    if (position <= 0)
        return;
    QByteArray command(1, char(0x06));
    command += char(position - 1);
    // Without a filter the byte is left out and FilterCode keeps its value until the next report.
    if (filter != 0)
        command += char(filter);
    if (Send(command)) {
        ModeCode = quint8(position - 1);
        if (filter != 0)
            FilterCode = filter;
        ModeText = NthWord(position, ModeList, QStringLiteral(",")).left(20);
        ReportChange();
    }
    Enqueue(&TTXICOM::readModeStep);
}

void TTXICOM::SetMode(const QString &mode)
{
    // The PSK programs work on the upper side band.
    const QString text = mode.toUpper().contains(QLatin1String("PSK")) ? QStringLiteral("USB") : mode;
    sendMode(ModeIndex(ModeList, text), 0);
}

void TTXICOM::SetLogMode(const QString &mode)
{
    sendMode(ModeIndex(LogModeList, mode), 0);
}

QString TTXICOM::GetModeText()
{
    return EnsureStarted() ? ModeText : QString();
}

QString TTXICOM::GetLogMode()
{
    // Both lists run in parallel, so code 7, CW-R in ModeList, is logged as CW.
    return EnsureStarted() ? NthWord(ModeCode + 1, LogModeList, QStringLiteral(",")) : QString();
}

void TTXICOM::TuneToSpot(qint32 hz, const QString &call, const QString &comment)
{
    Q_UNUSED(call);
    Q_UNUSED(comment);
    // Kept for SetModeAndQRG, which sends this filter along when the earlier mode is restored.
    SavedFilter = FilterCode;
    const QString mode = BandPlanModeOf(hz);
    if (mode.isEmpty()) {
        SetQRG(hz);
        return;
    }
    // The mode goes out now and the frequency waits in the queue. The time stamp holds PollTick
    // back for 500 ms even if SetMode finds nothing to send. PendingQRG is a single field, so a
    // second spot before the step runs replaces the first.
    LastSend = StationTime().Now();
    PendingQRG = hz;
    Enqueue(&TTXICOM::pendingFrequencyStep);
    SetMode(mode);
}

void TTXICOM::SetModeAndQRG(qint32 hz, const QString &mode)
{
    if (TraceOn)
        TraceLine(QStringLiteral("Restore Spot: Mode = ") + mode + QStringLiteral(" QRG = ") +
                  QString::number(hz));
    LastSend = StationTime().Now();
    PendingQRG = hz;
    Enqueue(&TTXICOM::pendingFrequencyStep);
    // The saved filter goes with the mode; 0 leaves it out.
    sendMode(ModeIndex(ModeList, mode), SavedFilter);
}

void TTXICOM::SaveSettings()
{
    Port().SaveSettings();
    // During a scan Address is just a probe and must not replace the stored one.
    if (AddressKnown)
        Ini().WriteInteger(m_section, kAddressKey, Address);
}

// ---------------------------------------------------------------------------

QString GetICOMAddressText(TTKTransControl *control)
{
    auto *icom = qobject_cast<TTXICOM *>(control);
    // The address is given as a decimal number, 148 for 0x94, and as empty text while it is
    // unknown.
    return icom && icom->AddressKnown ? QString::number(icom->Address) : QString();
}

void SetICOMAddressText(TTKTransControl *control, const QString &text)
{
    auto *icom = qobject_cast<TTXICOM *>(control);
    if (!icom)
        return;
    bool ok = false;
    // Read as decimal, the form GetICOMAddressText gives.
    const int value = text.left(5).trimmed().toInt(&ok);
    const quint8 address = quint8(value & 0xFF);
    if (!ok || address > TTXICOM::HighestRadioAddress) {
        // The address stays as it was: the addresses above belong to controllers.
        TMessageBoxRequest box;
        box.icon = TMsgBox::Warning;
        box.text = FormatPattern(TranslateText(QStringLiteral("INVICOMADDR")),
                                 {text, QString::number(TTXICOM::HighestRadioAddress)});
        box.buttons = TMsgBox::Ok;
        ShowMessageBox(nullptr, box);
        return;
    }
    icom->Address = address;
    // An address of 0, or scanning switched on, leaves the address unconfirmed, so Start begins a
    // scan that asks the entered address first. Otherwise Start reads the frequency from it
    // directly.
    icom->AddressKnown =
        !icom->Ini().ReadBoolDef(kTransceiver, QStringLiteral("ScanforTXAddr"), true) && address != 0;
    icom->Start();
}
