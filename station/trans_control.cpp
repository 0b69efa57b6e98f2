/*
 * Holds the common part of the transceiver drivers, the serial link with its recovery after a lost
 * device, and the one process-wide controller. GetTransControl runs the factory when there is no
 * controller; the factory picks a driver by the type in the settings and falls back to the plain
 * base class. Changes reach the windows through one lasting notices object, so replacing the
 * controller does not cut them off. The flag behind ComStopped is shared with the serial port code
 * and holds back both automatic starts and the building of drivers.
 */
#include "station/trans_control.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/translate.h"
#include "core/outside/serial_port.h"
#include "country/mode_list.h"
#include "station/icom_driver.h"
#include "station/kenwood_driver.h"
#include "station/logging.h"
#include "station/program_rigs.h"
#include "station/psk_clients.h"
#include "station/station_sections.h"
#include "station/station_time.h"
#include "station/yaesu_driver.h"

namespace {

using tnk::station::kTransceiver;

} // namespace

bool ComStopped()
{
    return SerialErrorReported();
}

void SetComStopped(bool stopped)
{
    SerialErrorReported() = stopped;
}

// ---------------------------------------------------------------------------

TTKTransControl::TTKTransControl(TTNKINI &ini, QObject *parent, bool withSettings)
    : QObject(parent), m_ini(ini)
{
    // Without settings the members keep their defaults, and nothing is read from the file.
    if (!withSettings)
        return;
    ShowonToolbar = ini.ReadBool(kTransceiver, QStringLiteral("ShowonToolbar"));
    AutoStart = ini.ReadBool(kTransceiver, QStringLiteral("AutoStart"));
    Option = ini.ReadString(kTransceiver, QStringLiteral("Option")).left(10);
}

TTKTransControl::~TTKTransControl() = default;

// Returns the place of the mode in the comma list, counted from 1, or 0 when it is absent; an
// empty entry ends the search. For "CW" only two letters of each entry count, so "LSB,USB,CW-N"
// gives 3. List entries are not put in capitals, so they must already be.
int TTKTransControl::ModeIndex(const QString &list, const QString &mode)
{
    const QString wanted = mode.toUpper();
    const bool cw = wanted == QLatin1String("CW");
    for (int n = 1;; ++n) {
        QString entry = NthWord(n, list, QStringLiteral(",")).left(10);
        if (entry.isEmpty())
            return 0;
        if (cw)
            entry = entry.left(2);
        if (entry == wanted)
            return n;
    }
}

QString TTKTransControl::ModeListItem(QChar digit, const QString &list)
{
    const int n = digit.unicode() - '0';
    // Places count from 1, so '0' and characters below it give an empty text.
    return n >= 1 ? NthWord(n, list, QStringLiteral(",")) : QString();
}

// Starts the link on demand and without questions. Starting stops a second start when Start itself
// leads back here, and both flags are reset on an exception too; left set, they would block every
// later start.
bool TTKTransControl::EnsureStarted()
{
    if (!Started && !ComStopped() && !Starting) {
        Starting = true;
        m_quietStart = true;
        try {
            Start();
        } catch (...) {
            Starting = false;
            m_quietStart = false;
            throw;
        }
        Starting = false;
        m_quietStart = false;
    }
    return Started && !ComStopped();
}

void TTKTransControl::SaveSettings()
{
    m_ini.WriteString(kTransceiver, QStringLiteral("Option"), Option);
}

// Sets the mode before the frequency; when the band plan names no mode, the current one stays.
void TTKTransControl::TuneToSpot(qint32 hz, const QString &call, const QString &comment)
{
    Q_UNUSED(call);
    Q_UNUSED(comment);
    const QString mode = BandPlanModeOf(hz);
    if (!mode.isEmpty())
        SetMode(mode);
    SetQRG(hz);
}

void TTKTransControl::SetModeAndQRG(qint32 hz, const QString &mode)
{
    SetMode(mode);
    SetQRG(hz);
}

// ---------------------------------------------------------------------------

TTKTransComControl::TTKTransComControl(TTNKINI &ini, const QString &portSection, QObject *parent,
                                       bool withSettings)
    : TTKTransControl(ini, parent, withSettings), m_port(std::make_unique<TTKComBase>(ini, portSection))
{
    connect(m_port.get(), &TTKComBase::Vanished, this, &TTKTransComControl::deviceVanished);
}

TTKTransComControl::~TTKTransComControl()
{
    // The handler captures this object, so the timer must not outlive it.
    StationTime().Remove(m_reopenTimer);
}

bool TTKTransComControl::IsConnected()
{
    return m_port->IsOpen();
}

void TTKTransComControl::ShowPortDialog()
{
    m_port->EditSettings();
}

// Writes the port trace before closing the port; a failed write is only logged and does not keep
// the link open.
void TTKTransComControl::StopLink()
{
    if (TraceOn && m_port->Tracing() && !m_port->DumpTrace())
        qCWarning(lcStation) << "port trace not written";
    m_port->Close();
    Started = false;
}

void TTKTransComControl::deviceVanished()
{
    StopLink();
    // Noted before ReportChange, because windows that read the link's state on that notice may try
    // to start it, and OpenPort's hold-off depends on this time.
    m_vanishedAt = StationTime().Now();
    // Nothing may use the link for a while (the ICOM driver sends nothing while idle): the port is
    // tried again every second until the radio is back.
    if (m_reopenTimer < 0)
        m_reopenTimer = StationTime().Add([this] { reopenTick(); }, kReopenMs);
    ReportChange();
}

// Ends its own timer once the link is back or serial work has been stopped; the handle returns to
// -1 so that the next loss can start a new one.
void TTKTransComControl::reopenTick()
{
    if (!Started && !ComStopped())
        EnsureStarted();
    if (Started || ComStopped()) {
        StationTime().Remove(m_reopenTimer);
        m_reopenTimer = -1;
    }
}

bool TTKTransComControl::OpenPort()
{
    // A device that hangs up as soon as it is opened would otherwise be reopened by every window
    // that reads the link's state at the notice of its loss.
    if (QuietStart() && m_vanishedAt != 0 && StationTime().Now() - m_vanishedAt < kHoldOffMs)
        return false;
    // Only a quiet start is held off above; one that is not quiet gets here at once and may
    // question the operator.
    if (!m_port->IsOpen())
        m_port->Open(!QuietStart());
    return m_port->IsOpen();
}

// ---------------------------------------------------------------------------

QString BandPlanModeOf(qint32 hz)
{
    try {
        TTKMode &modes = GetModeList();
        if (!modes.Loaded)
            return QString();
        // The plan is asked in whole kHz: 14074500 Hz becomes 14074. An unloaded plan or an
        // exception gives an empty text, which TuneToSpot takes as no change of mode.
        return modes.ModeOfQRG(hz / 1000);
    } catch (const std::exception &e) {
        qCWarning(lcStation) << "no band plan:" << e.what();
        return QString();
    }
}

// ---------------------------------------------------------------------------
// The controller cell and the factory

namespace {

// The controller together with the mark that the factory is at work, which guards against entering
// it twice.
struct TControlCell {
    std::unique_ptr<TTKTransControl> control;
    bool inFactory = false;
};

TControlCell &transceiverCell()
{
    static TControlCell c;
    return c;
}

// Matches the type without regard to case and gives nullptr for an unknown one, which the factory
// replaces by the base controller.
std::unique_ptr<TTKTransControl> createFor(const QString &type, TTNKINI &ini, TProgramValues &values)
{
    const QString t = type.toUpper();
    if (t == QLatin1String("KENWOOD"))
        return std::make_unique<TTXKenwood>(ini);
    if (t == QLatin1String("ICOM"))
        return std::make_unique<TTXICOM>(ini);
    if (t == QLatin1String("YAESU747"))
        return std::make_unique<TTXYAESU747>(ini);
    if (t == QLatin1String("YAESU757"))
        return std::make_unique<TTXYAESU757>(ini);
    if (t == QLatin1String("YAESU847"))
        return std::make_unique<TTXYAESU847>(ini);
    if (t == QLatin1String("YAESU897"))
        return std::make_unique<TTXYAESU897>(ini);
    if (t == QLatin1String("YAESU890") || t == QLatin1String("YAESU900"))
        return std::make_unique<TTXYAESU890>(ini);
    if (t == QLatin1String("YAESU920"))
        return std::make_unique<TTXYAESU920>(ini);
    if (t == QLatin1String("YAESU1000"))
        return std::make_unique<TTXYAESU1000>(ini);
    if (t == QLatin1String("YAESU990"))
        return std::make_unique<TTXYAESU990>(ini);
    if (t == QLatin1String("YAESU1000MP"))
        return std::make_unique<TTXYAESU1000MP>(ini);
    if (t == QLatin1String("DDE"))
        return std::make_unique<TTXDDE>(ini);
    if (t == QLatin1String("HAMRADIODELUXE"))
        return std::make_unique<TTXHRD>(ini);
    if (t == QLatin1String("PSK-TX"))
        return std::make_unique<TTXMIXW>(ini, values);
    if (t == QLatin1String("TRXMANAGER")) {
        // A failed TRX-Manager driver is reported to the operator and treated like an unknown
        // type, so the program goes on without a driver.
        try {
            return std::make_unique<TTRXManControler>(ini);
        } catch (const std::exception &e) {
            qCWarning(lcStation) << "TRX-Manager:" << e.what();
            TMessageBoxRequest box;
            box.icon = TMsgBox::Critical;
            box.text = TranslateText(QStringLiteral("The TRX-Manager is not installed correctly"));
            box.buttons = TMsgBox::Ok;
            ShowMessageBox(nullptr, box);
            return nullptr;
        }
    }
    return nullptr;
}

// Connects the signals before the controller is stored, so it is never reachable without its
// notices.
void install(std::unique_ptr<TTKTransControl> control)
{
    TTransControlNotices &notices = TransControlNotices();
    QObject::connect(control.get(), &TTKTransControl::Changed, &notices, &TTransControlNotices::Changed);
    QObject::connect(control.get(), &TTKTransControl::QueueStepWanted, &notices,
                     &TTransControlNotices::QueueStepWanted);
    transceiverCell().control = std::move(control);
}

} // namespace

// Keeps the present controller while its type name equals the setting and serial work is not
// stopped; otherwise frees it before building the next, so that two drivers never hold the port
// together.
bool RunTransControlFactory(TTNKINI &ini, TProgramValues &values)
{
    TControlCell &c = transceiverCell();
    // Building a driver can lead back here, for instance while its message box is open; such a
    // call only tells whether a controller exists.
    if (c.inFactory)
        return bool(c.control);
    c.inFactory = true;
    try {
        QString type = ini.ReadString(kTransceiver, QStringLiteral("Transceiver_Type")).left(40);
        if (c.control && (c.control->TypeName != type || ComStopped()))
            c.control.reset();
        if (!ComStopped() && !c.control) {
            if (auto made = createFor(type, ini, values))
                install(std::move(made));
        }
        if (!c.control) {
            install(std::make_unique<TTKTransControl>(ini));
            // The fallback keeps an empty type name, so it differs from a setting such as "ICOM"
            // and the next run tries the real driver again.
            type.clear();
        }
        c.control->TypeName = type;
    } catch (...) {
        c.inFactory = false;
        throw;
    }
    c.inFactory = false;
    return bool(c.control);
}

// Gives nullptr only when called while the factory is still building the first controller.
TTKTransControl *GetTransControl(TTNKINI &ini, TProgramValues &values)
{
    if (!transceiverCell().control)
        RunTransControlFactory(ini, values);
    return transceiverCell().control.get();
}

bool TransControlExists()
{
    return bool(transceiverCell().control);
}

// The next GetTransControl builds a controller again from the settings.
void FreeTransControl()
{
    transceiverCell().control.reset();
}

bool IsICOMControl()
{
    // With no controller the cast gets nullptr and the answer is false.
    return qobject_cast<TTXICOM *>(transceiverCell().control.get()) != nullptr;
}

bool IsTRXManagerControl()
{
    return qobject_cast<TTRXManControler *>(transceiverCell().control.get()) != nullptr;
}

TTransControlNotices &TransControlNotices()
{
    static TTransControlNotices notices;
    return notices;
}
