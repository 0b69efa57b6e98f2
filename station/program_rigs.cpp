/*
 * Controls radios through other programs instead of a serial port. TTRXManControler calls an
 * automation object held by TTRXManOLEConnector and reads frequency and mode from it on each
 * request. TTXDDE keeps a DDE conversation with two items, one for frequency and one for mode,
 * answers reads from their last lines and writes by poking; TTXHRD supplies fixed names and sends
 * its settings as macros. In both families a change event leads to ReportChange, after which the
 * readers fetch the values again.
 */
#include "station/program_rigs.h"

#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/text_fields.h"
#include "core/outside/dde_link.h"
#include "platform/automation/automation.h"
#include "platform/dde/dde.h"
#include "station/logging.h"
#include "station/station_sections.h"
#include "station/station_time.h"

#include <cmath>
#include <stdexcept>

using tnk::automation::TAutomationObject;
using tnk::dde::TDdeClientConv;
using tnk::dde::TDdeClientItem;

namespace {

using tnk::station::kTransceiver;

QString withoutSeparators(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('\''));
    t.remove(QLatin1Char(','));
    t.remove(QLatin1Char('.'));
    return t;
}

} // namespace

// Takes typed text with grouping marks, so "14.025.000" gives 14025000. The finite and range
// checks come before the conversion, since a value outside qint32 could not be held; on false, hz
// is left untouched.
bool ParseTypedHz(const QString &text, qint32 &hz)
{
    bool ok = false;
    const double value = withoutSeparators(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > 2147483647.0)
        return false;
    hz = qint32(std::llround(value));
    return true;
}

namespace {

QString firstLine(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : lines.first();
}

} // namespace

// Returns the position counted from 1, or 0 for empty or unknown text. The wanted text may be a
// beginning of the entry, and the first match wins: in "LSB,USB,CW,CW" both "C" and "CW" give 3.
// An empty entry ends the search, so a list must have no gaps.
int ProgramModeIndex(const QString &list, const QString &mode)
{
    const QString wanted = mode.trimmed().toUpper();
    if (wanted.isEmpty())
        return 0;
    for (int n = 1;; ++n) {
        const QString entry = NthWord(n, list, QStringLiteral(","));
        if (entry.isEmpty())
            return 0;
        if (entry.left(10).left(wanted.size()) == wanted)
            return n;
    }
}

// The point before the last six digits goes in first; the second position is then counted from the
// end of the longer text. "14025000" becomes "14.025000", then "14.025.000", while "7025" gets
// just the second point.
QString DottedHz(const QString &digits)
{
    QString t = digits.left(20);
    if (t.size() > 6)
        t.insert(t.size() - 6, QLatin1Char('.'));
    if (t.size() > 3)
        t.insert(t.size() - 3, QLatin1Char('.'));
    return t;
}

// ---------------------------------------------------------------------------
// TRX-Manager

const QString TTRXManOLEConnector::ClassId = QStringLiteral("{AD389A93-FD1A-11D1-9FFC-8703DD3BB166}");
const QString TTRXManOLEConnector::InterfaceId = QStringLiteral("{AD389A92-FD1A-11D1-9FFC-8703DD3BB166}");
// The two event interfaces are tried in turn, EventAltId just when the first is refused.
const QString TTRXManOLEConnector::EventId = QStringLiteral("{9FC1B9ED-0558-11D2-9FFC-98D048BDA37B}");
const QString TTRXManOLEConnector::EventAltId = QStringLiteral("{9FC1B9EC-0558-11D2-9FFC-98D048BDA37B}");

// Throws when the object or its interface cannot be had, so a connector that exists has a usable
// m_rig.
TTRXManOLEConnector::TTRXManOLEConnector(std::function<void(int dispId)> onEvent)
{
    m_object = TAutomationObject::Create(ClassId, InterfaceId);
    if (m_object)
        m_rig = m_object->FirstInterface();
    if (!m_rig)
        throw std::runtime_error("TRX-Manager not reachable");
    // Connected before Advise, so that an event arriving right after it finds its handler. Without
    // events the controller still refreshes by its poll timer, hence a warning and no failure.
    QObject::connect(m_rig.get(), &TAutomationObject::Event, m_rig.get(), std::move(onEvent));
    if (!m_rig->Advise(EventId) && !m_rig->Advise(EventAltId))
        qCWarning(lcStation) << "TRX-Manager sends no events";
    m_rig->Call(Prepare, {1});
    m_rig->Put(Mode2, 2);
}

TTRXManOLEConnector::~TTRXManOLEConnector() = default;

TTRXManControler::TTRXManControler(TTNKINI &ini, QObject *parent) : TTKTransControl(ini, parent)
{
    // The rig program's mode number counts from 0 and is the position in these lists, which is why
    // names appear twice: numbers 2 and 3 are both CW. The two lists must stay parallel.
    ModeList = QStringLiteral("LSB,USB,CW,CW,AM,AM,FM,FM,FSK,FSK,PKT,PKT");
    LogModeList = QStringLiteral("SSB,SSB,CW,CW,AM,AM,FM,FM,FSK,FSK,Packet,Packet");
    // Created before the timer is added: if the connector throws, no callback to a half-built
    // object stays registered.
    m_connector = std::make_unique<TTRXManOLEConnector>([this](int id) { event(id); });
    Started = true;
    int delay = ini.ReadInteger(kTransceiver, QStringLiteral("Polldelay"), 0);
    if (delay <= 0)
        delay = 30;
    // The readers refresh on every tick (every 3 s by default).
    m_pollTimer = StationTime().Add([this] { ReportChange(); }, delay * 100);
}

// The timer goes first and the connector next, while the object its event callback points to still
// exists.
TTRXManControler::~TTRXManControler()
{
    StationTime().Remove(m_pollTimer);
    m_connector.reset();
}

// Events with another number are ignored; what they changed shows at the next poll tick.
void TTRXManControler::event(int dispId)
{
    if (dispId == 23)
        ReportChange();
}

// Opens nothing new, since the connector is made in the constructor. The result is in Started, not
// in the return value.
bool TTRXManControler::Start()
{
    Started = m_connector != nullptr;
    return false;
}

double TTRXManControler::frequencyMHz()
{
    return m_connector->Rig().Get(TTRXManOLEConnector::Frequency).toDouble();
}

qint32 TTRXManControler::GetQRG()
{
    if (!EnsureStarted())
        return 0;
    // Rounded, not cut: a product such as 14024999.9999 must give 14025000, not 1 Hz less.
    return qint32(std::llround(frequencyMHz() * 1000000.0));
}

QString TTRXManControler::GetQRGText()
{
    if (!EnsureStarted())
        return QString();
    return DottedHz(QString::number(std::llround(frequencyMHz() * 1000000.0)));
}

// The rig program takes MHz, so 14025000 goes out as 14.025, between the Prepare and Apply calls.
void TTRXManControler::SetQRG(qint32 hz)
{
    if (!EnsureStarted())
        return;
    TAutomationObject &rig = m_connector->Rig();
    rig.Call(TTRXManOLEConnector::Prepare, {1});
    rig.Call(TTRXManOLEConnector::SetFrequency, {double(hz) / 1000000.0});
    rig.Call(TTRXManOLEConnector::Apply);
}

void TTRXManControler::SetQRGText(const QString &text)
{
    qint32 hz = 0;
    if (ParseTypedHz(text, hz))
        SetQRG(hz);
}

QString TTRXManControler::GetModeText()
{
    if (!EnsureStarted())
        return QString();
    // The number counts from 0 and NthWord from 1, hence n + 1: number 4 reads the fifth word,
    // "AM".
    const int n = m_connector->Rig().Get(TTRXManOLEConnector::ModeNumber).toInt();
    return NthWord(n + 1, ModeList, QStringLiteral(",")).left(20);
}

QString TTRXManControler::GetLogMode()
{
    if (!EnsureStarted())
        return QString();
    const int n = m_connector->Rig().Get(TTRXManOLEConnector::ModeNumber).toInt();
    return NthWord(n + 1, LogModeList, QStringLiteral(",")).left(20);
}

// Serves both lists, as their positions mean the same mode number. The position counts from 1, so
// 7 is sent as 6.
void TTRXManControler::setModeFrom(const QString &list, const QString &mode)
{
    if (!EnsureStarted())
        return;
    const int n = ModeIndex(list, mode);
    if (n == 0)
        return; // a mode the program does not know is not sent as mode -1
    m_connector->Rig().Call(TTRXManOLEConnector::SetModeNumber, {n - 1});
    m_connector->Rig().Call(TTRXManOLEConnector::Apply);
}

void TTRXManControler::SetMode(const QString &mode)
{
    setModeFrom(ModeList, mode);
}

void TTRXManControler::SetLogMode(const QString &mode)
{
    setModeFrom(LogModeList, mode);
}

QString TTRXManControler::GetRemoteCall()
{
    return m_connector->Rig().Get(TTRXManOLEConnector::RemoteCall).toString().left(20);
}

void TTRXManControler::TuneToSpot(qint32 hz, const QString &call, const QString &comment)
{
    if (!EnsureStarted())
        return;
    const QString mode = BandPlanModeOf(hz);
    // The mode is dealt with before the spot is tuned. Without a band plan mode, Apply is called
    // by itself, as setModeFrom does after setting one.
    if (!mode.isEmpty())
        SetMode(mode);
    else
        m_connector->Rig().Call(TTRXManOLEConnector::Apply);
    m_connector->Rig().Call(TTRXManOLEConnector::TuneSpot, {double(hz) / 1000000.0, call, comment});
}

// ---------------------------------------------------------------------------
// DDE rig programs

TTXDDE::TTXDDE(TTNKINI &ini, QObject *parent)
    : TTKTransControl(ini, parent), m_conv(std::make_unique<TDdeClientConv>()),
      m_qrgItem(std::make_unique<TDdeClientItem>()), m_modeItem(std::make_unique<TDdeClientItem>())
{
    ModeList = QStringLiteral("LSB,USB,CW,AM,FM,FSK,PKT");
    LogModeList = QStringLiteral("SSB,SSB,CW,AM,FM,FSK,Packet");
    m_conv->ManualConnect = false;
    m_qrgItem->SetConversation(m_conv.get());
    m_modeItem->SetConversation(m_conv.get());
    connect(m_qrgItem.get(), &TDdeClientItem::Changed, this, [this] { ReportChange(); });
    connect(m_modeItem.get(), &TDdeClientItem::Changed, this, [this] { ReportChange(); });
    // Clearing Started lets the next use try the link again after the other side closed it.
    connect(m_conv.get(), &TDdeClientConv::Closed, this, [this] { Started = false; });
}

// The items hold a plain pointer to the conversation, so they are released while it still exists.
TTXDDE::~TTXDDE()
{
    m_conv->CloseLink();
    m_qrgItem.reset();
    m_modeItem.reset();
}

bool TTXDDE::ExecuteMacro(const QString &text, bool wait)
{
    return linkUp() && m_conv->ExecuteMacro(text, wait);
}

bool TTXDDE::ExecuteMacroLines(const QStringList &lines, bool wait)
{
    return linkUp() && m_conv->ExecuteMacroLines(lines, wait);
}

// Start reads these each time, so changed settings take effect with the next start.
void TTXDDE::SetDDEParams()
{
    TTNKINI &ini = Ini();
    QRGItemName = ini.ReadString(kTransceiver, QStringLiteral("TXDDEQRGItem")).left(40);
    TopicName = ini.ReadString(kTransceiver, QStringLiteral("TXDDETopic")).left(40);
    ServiceName = ini.ReadString(kTransceiver, QStringLiteral("TXDDEService")).left(40);
    ModeItemName = ini.ReadString(kTransceiver, QStringLiteral("TXDDEModeItem")).left(40);
    ProgramPath = ini.ReadString(kTransceiver, QStringLiteral("TXDDEProgram"));
}

// The names are fixed here; just the program path comes from the settings.
void TTXHRD::SetDDEParams()
{
    ServiceName = QStringLiteral("HRD_RADIO_000");
    TopicName = QStringLiteral("HRD_CAT");
    QRGItemName = QStringLiteral("HRD_FREQUENCY");
    ModeItemName = QStringLiteral("HRD_MODE");
    ProgramPath = Ini().ReadString(kTransceiver, QStringLiteral("TXHRDProgram"));
}

bool TTXDDE::Start()
{
    // Must come first, since the conversation and both items take their names from the fields it
    // fills.
    SetDDEParams();
    m_conv->ServiceApplication = StripFileExt(ProgramPath);
    m_modeItem->SetItemName(ModeItemName);
    m_qrgItem->SetItemName(QRGItemName);
    Started = m_conv->SetLink(ServiceName, TopicName) && m_conv->OpenLink();
    // The operator's start brings the rig program up when it does not answer; the next use links.
    if (!Started && !QuietStart() && !ProgramPath.isEmpty()) {
        const QString error = StartOutsideProgram(ProgramPath);
        if (!error.isEmpty())
            qCWarning(lcStation) << "rig program not started:" << ProgramPath << error;
    }
    // Still false when the rig program was just launched; a later call has to make the link.
    return Started;
}

// Tries a start when the link is down, unless the port use is stopped, and reports the link's
// state after the attempt. Writers and macros go through here, so with no link they send nothing.
bool TTXDDE::linkUp()
{
    if (!m_conv->IsOpen() && !ComStopped())
        EnsureStarted();
    return m_conv->IsOpen();
}

// Uses the last line received and asks for nothing. Text that already has a point is passed on as
// it came; plain digits are grouped, "14025000" to "14.025.000".
QString TTXDDE::GetQRGText()
{
    QString text = firstLine(m_qrgItem->Lines).trimmed().left(20);
    if (text.isEmpty() || text.contains(QLatin1Char('.')))
        return text;
    return DottedHz(text);
}

qint32 TTXDDE::GetQRG()
{
    return StrToIntLoose(withoutSeparators(GetQRGText()));
}

// Shows nothing itself; the readers are told when the frequency item reports a change.
void TTXDDE::SetQRG(qint32 hz)
{
    if (linkUp())
        m_conv->PokeData(QRGItemName, QString::number(hz).left(30));
}

void TTXDDE::SetQRGText(const QString &text)
{
    qint32 hz = 0;
    if (ParseTypedHz(text, hz))
        SetQRG(hz);
}

QString TTXDDE::GetModeText()
{
    return firstLine(m_modeItem->Lines).toUpper().trimmed().left(20);
}

void TTXDDE::SetMode(const QString &mode)
{
    if (linkUp())
        m_conv->PokeData(ModeItemName, mode);
}

QString TTXDDE::GetLogMode()
{
    if (!EnsureStarted())
        return QString();
    const QString mode = GetModeText();
    const int n = ModeIndex(ModeList, mode);
    // A mode that is not in ModeList is logged under the name the rig program gave it; "USB", the
    // second entry, becomes "SSB".
    return n > 0 ? NthWord(n, LogModeList, QStringLiteral(",")) : mode;
}

// Sent as a macro such as "freq 14025000" instead of poking the item, and without waiting for it
// to finish.
void TTXHRD::SetQRG(qint32 hz)
{
    ExecuteMacro((QStringLiteral("freq ") + QString::number(hz)).left(35), false);
}

void TTXHRD::SetMode(const QString &mode)
{
    ExecuteMacro(QStringLiteral("mode ") + mode, false);
}
