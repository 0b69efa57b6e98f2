/*
 * Steers antenna rotors by trading short texts with outside programs over DDE. A turn command
 * opens the link when needed, in most controllers starting the program too, and then pokes a text,
 * publishes an item or runs a macro. Positions come back later: Reply and DataReceived store them
 * and pass them on through ReportPosition, so the position getters answer with the last stored
 * value. Delayed steps run on StationTime timers whose callbacks use the controller object, so a
 * destructor with such a timer removes it before anything else.
 */
#include "station/dde_rotors.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/short_strings.h"
#include "core/base/text_fields.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/outside/dde_link.h"
#include "platform/dde/dde.h"
#include "station/logging.h"
#include "station/station_time.h"

using tnk::dde::TDdeClientConv;
using tnk::dde::TDdeServerConv;
using tnk::dde::TDdeServerItem;

namespace {

void showError(const QString &text)
{
    TMessageBoxRequest box;
    box.icon = TMsgBox::Critical;
    box.text = text;
    box.buttons = TMsgBox::Ok;
    ShowMessageBox(nullptr, box);
}

} // namespace

// ---------------------------------------------------------------------------
// QRXTX and LP-Rotor

TTKQRXTXRotorControl::TTKQRXTXRotorControl(TTNKINI &ini, QObject *parent)
    : TTKRotorControl(ini, parent), m_link(std::make_unique<TTKDDELink>(ini))
{
    m_link->Names.Service = QStringLiteral("ARSWIN");
    m_link->Names.Topic = QStringLiteral("RCI");
    m_link->Names.Item = QStringLiteral("AZIMUTH");
    m_link->SetINISection(QStringLiteral("QRXTX_Rotor"));
    connect(m_link.get(), &TTKDDELink::DataChange, this, &TTKQRXTXRotorControl::Reply);
}

TTKQRXTXRotorControl::~TTKQRXTXRotorControl()
{
    // A stop step may still be waiting, and its callback pokes through m_link, so it must not
    // outlive the object.
    StationTime().Remove(m_stopTimer);
}

void TTKQRXTXRotorControl::SetProgramPath(const QString &path)
{
    m_link->SetServiceName(path);
}

QString TTKQRXTXRotorControl::GetProgramPath()
{
    return m_link->GetServiceName();
}

// An open link is not enough: the program must also have sent something through Reply. Until then
// ensureConnected calls Start again before each command.
bool TTKQRXTXRotorControl::IsConnected()
{
    return m_link->Started && m_replied;
}

bool TTKQRXTXRotorControl::Start()
{
    // The position question goes out at once because its answer is what sets m_replied and so
    // makes IsConnected true.
    const bool ok = m_link->ConnectOrStartProgram();
    if (ok)
        m_link->PokeData(QStringLiteral("RA"));
    return ok;
}

void TTKQRXTXRotorControl::ensureConnected()
{
    if (!IsConnected())
        Start();
}

void TTKQRXTXRotorControl::TurnTo(const QString &azimuth, bool longPath)
{
    ensureConnected();
    // The long way round is worked out here and sent as an ordinary azimuth. The short way passes
    // the caller's text on unchanged, so "120" becomes "GA:120".
    const QString az = longPath ? QString::number(ProgramLongPath(StrToIntLoose(azimuth))) : azimuth;
    m_link->PokeData(QStringLiteral("GA:") + az);
}

// Maps a direction letter, in either case, to a one-digit AR command: 'l' gives "AR:2". Any other
// character means stop and sends "AR:0" followed at once by "AR:7", the pair that Stop sends with
// a pause between.
void TTKQRXTXRotorControl::TurnManual(QChar direction)
{
    ensureConnected();
    QChar digit;
    switch (direction.toUpper().unicode()) {
    case 'D':
        digit = u'8';
        break;
    case 'L':
        digit = u'2';
        break;
    case 'R':
        digit = u'4';
        break;
    case 'U':
        digit = u'6';
        break;
    default:
        digit = u'0';
        break;
    }
    m_link->PokeData(QStringLiteral("AR:") + digit);
    if (digit == u'0')
        m_link->PokeData(QStringLiteral("AR:7"));
}

void TTKQRXTXRotorControl::Stop()
{
    // The sequence is "AR:0" now, "AR:7" after 10 ms and the position question after 10 ms more.
    // Removing the old timer lets a second Stop within that time begin the sequence anew instead
    // of running two of them side by side.
    ensureConnected();
    m_link->PokeData(QStringLiteral("AR:0"));
    // The program wants a moment between the two stop commands and before the position question.
    StationTime().Remove(m_stopTimer);
    m_stopTimer = StationTime().AddOneShot(
        [this] {
            m_link->PokeData(QStringLiteral("AR:7"));
            // The second wait takes over m_stopTimer, so the one field names whichever step is
            // pending and the destructor can cancel either.
            m_stopTimer = StationTime().AddOneShot(
                [this] {
                    m_stopTimer = -1;
                    GetAzimuth();
                },
                10);
        },
        10);
}

QString TTKQRXTXRotorControl::GetAzimuth()
{
    // A window reading the position while it is told of it gets the reply just stored: asking
    // again there would make every reply bring the next question.
    if (m_reporting)
        return m_azimuth;
    ensureConnected();
    m_link->PokeData(QStringLiteral("RA"));
    return m_azimuth;
}

QString TTKQRXTXRotorControl::GetElevation()
{
    // Same guard as in GetAzimuth: during a report the value just stored is handed out and no new
    // question is sent.
    if (m_reporting)
        return m_elevation;
    ensureConnected();
    m_link->PokeData(QStringLiteral("RE"));
    return m_elevation;
}

void TTKQRXTXRotorControl::Disconnect()
{
    m_link->Disconnect();
}

void TTKQRXTXRotorControl::SaveSettings()
{
    m_link->SaveSettings();
}

// Only the first line counts, and it may come in three forms. "RA:123" carries kind and value
// together; "RA" or "RE" alone sets m_kind for the value that follows; a bare "123" belongs to the
// kind seen last, which is RA at the beginning. A line with a colon and another prefix is ignored.
void TTKQRXTXRotorControl::Reply(const QStringList &lines)
{
    // Even an empty reply proves that the program is there, so this comes before the checks.
    m_replied = true;
    if (lines.isEmpty())
        return;
    const QString line = lines.first();
    const int colon = int(line.indexOf(QLatin1Char(':')));
    QString value;
    if (colon < 0) {
        const QString bare = line.trimmed();
        if (bare == QLatin1String("RA") || bare == QLatin1String("RE")) {
            m_kind = bare;
            return;
        }
        value = bare;
    } else {
        const QString kind = line.left(2);
        if (kind != QLatin1String("RA") && kind != QLatin1String("RE"))
            return;
        m_kind = kind;
        value = line.mid(colon + 1).trimmed();
    }
    if (m_kind == QLatin1String("RE"))
        m_elevation = value.left(20);
    else
        m_azimuth = value.left(20);
    // The flag covers just the ReportPosition call, in which a listener may call GetAzimuth or
    // GetElevation. An elevation reply is reported as well, with the stored azimuth beside it.
    m_reporting = true;
    ReportPosition(StrToIntLoose(m_azimuth), false);
    m_reporting = false;
}

TTKLPRotorControl::TTKLPRotorControl(TTNKINI &ini, QObject *parent) : TTKQRXTXRotorControl(ini, parent)
{
    // The base constructor has already set topic, item and the connection to Reply, so only
    // section and service differ. The section is changed before SaveSettings so that LPROTOR is
    // not saved under the QRXTX section.
    m_link->SetINISection(QStringLiteral("LP-Rotor_Rotor"));
    m_link->Names.Service = QStringLiteral("LPROTOR");
    m_link->SaveSettings();
}

// ---------------------------------------------------------------------------
// SARTek

TTKStaTXRotorControl::TTKStaTXRotorControl(TTNKINI &ini, QObject *parent)
    : TTKRotorControl(ini, parent), m_link(std::make_unique<TTKDDELink>(ini))
{
    m_link->Names.Service = QStringLiteral("SARTEK");
    m_link->Names.Topic = QStringLiteral("AIM");
    m_link->Names.Item = QStringLiteral("SHORT");
    m_link->SetINISection(QStringLiteral("SarTek_Rotor"));
}

TTKStaTXRotorControl::~TTKStaTXRotorControl()
{
    // The retry callback runs on this object and its link, so it has to go before they do.
    StationTime().Remove(m_retryTimer);
}

void TTKStaTXRotorControl::SetProgramPath(const QString &path)
{
    m_link->SetServiceName(path);
}

QString TTKStaTXRotorControl::GetProgramPath()
{
    return m_link->GetServiceName();
}

bool TTKStaTXRotorControl::IsConnected()
{
    return m_link->Started;
}

void TTKStaTXRotorControl::Disconnect()
{
    m_link->Disconnect();
}

void TTKStaTXRotorControl::SaveSettings()
{
    m_link->SaveSettings();
}

void TTKStaTXRotorControl::TurnTo(const QString &azimuth, bool longPath)
{
    // Stored before any attempt to connect, because poke reads the azimuth from here, whether it
    // runs now or from retryConnect. A newer call overwrites the older target.
    m_pending = azimuth.trimmed();
    m_pendingLong = longPath;
    if (m_link->Started || m_link->Connect()) {
        poke();
        return;
    }
    // A running retry timer also keeps the program from being started a second time.
    if (m_retryTimer > 0)
        return; // the program is starting; the newest azimuth goes when it answers
    const QString program = GetProgramPath();
    if (program.isEmpty()) {
        showError(FormatPattern(
            TranslateText(QStringLiteral("Location of Program %s not known, make sure that it is running")),
            {FileDirOf(program)}));
        return;
    }
    // An empty result means that the start succeeded; otherwise it is the error text to show.
    const QString error = StartOutsideProgram(program);
    if (!error.isEmpty()) {
        showError(TranslateText(QStringLiteral("Error")) + QStringLiteral(": ") + program +
                  QLatin1Char('\r') + TranslateText(error));
        return;
    }
    // Connecting is tried every 250 ms from here on, so the caller returns without waiting for the
    // program.
    m_retries = 0;
    m_retryTimer = StationTime().Add([this] { retryConnect(); }, 250);
}

// Counts the try first, then connects. With kStartWaitMs at 3000 the twelfth failed try (12 * 250)
// is the last. Setting the timer back to -1 lets a later TurnTo start the program again.
void TTKStaTXRotorControl::retryConnect()
{
    ++m_retries;
    const bool up = m_link->Connect();
    if (up || m_retries * 250 >= kStartWaitMs) {
        StationTime().Remove(m_retryTimer);
        m_retryTimer = -1;
        if (up)
            poke();
        else
            qCWarning(lcStation) << "SARTek program did not answer after its start";
    }
}

// The item name tells the program which way to go, so the azimuth is sent as given, without
// ProgramLongPath.
void TTKStaTXRotorControl::poke()
{
    // The program turns the other way round by itself.
    m_link->PokeItem(m_pendingLong ? QStringLiteral("LONG") : QStringLiteral("SHORT"), m_pending);
}

// ---------------------------------------------------------------------------
// WinRotor: our own DDE server publishes the azimuth

TTKWinRotorControl::TTKWinRotorControl(TTNKINI &ini, QObject *parent) : TTKRotorControl(ini, parent)
{
    // The item is built on the conversation, so the conversation must exist first; the destructor
    // takes them down in the reverse order.
    m_conv = std::make_unique<TDdeServerConv>(tnk::dde::AppServer(), QStringLiteral("Winrotor_data"));
    m_item = std::make_unique<TDdeServerItem>(*m_conv, QStringLiteral("wrotor_az"));
}

TTKWinRotorControl::~TTKWinRotorControl()
{
    m_item.reset();
    m_conv.reset();
}

// Nothing is sent and no link is opened: the new azimuth becomes the item's text, for the program
// to pick up. Hence IsConnected can answer true at all times.
void TTKWinRotorControl::TurnTo(const QString &azimuth, bool longPath)
{
    const QString az = longPath ? QString::number(ProgramLongPath(StrToIntLoose(azimuth))) : azimuth;
    m_item->SetLines({az});
}

QString TTKWinRotorControl::PublishedAzimuth() const
{
    return m_item->Text();
}

// ---------------------------------------------------------------------------
// Hallo

THalloRotor::THalloRotor(TTNKINI &ini, QObject *parent)
    : TTKRotorControl(ini, parent), m_client(std::make_unique<TDdeClientConv>())
{
    m_client->setObjectName(QStringLiteral("DdeClientConv1"));
    // When the link closes, the flag drops and the next turn or stop command goes through Start
    // again.
    connect(m_client.get(), &TDdeClientConv::Closed, this, [this] { m_connected = false; });
    // Two conversations are in use: commands leave through m_client, while the program's positions
    // arrive here as macros on our own server.
    m_server = std::make_unique<TDdeServerConv>(tnk::dde::AppServer(), QStringLiteral("AntDaten"));
    connect(m_server.get(), &TDdeServerConv::ExecuteMacro, this, &THalloRotor::DataReceived);
    m_programPath = Ini().ReadString(QStringLiteral("Rotor"), QStringLiteral("HalloProgram"));
}

THalloRotor::~THalloRotor()
{
    // The hello callback and Disconnect both use m_client, so the timer goes first, then the link
    // is closed, and only then are the conversations released.
    StationTime().Remove(m_helloTimer);
    Disconnect();
    m_server.reset();
    m_client.reset();
}

void THalloRotor::SetProgramPath(const QString &path)
{
    m_programPath = path;
    Ini().WriteString(QStringLiteral("Rotor"), QStringLiteral("HalloProgram"), path);
}

// Returns true only when the link is open. False without a message means that the program has just
// been launched and is not linked yet.
bool THalloRotor::Start()
{
    if (!m_programPath.isEmpty()) {
        m_client->ServiceApplication = m_programPath;
        // The service is the program's file name without its last four characters:
        // "C:\Rot\Hallo.exe" gives "Hallo". The slashes are changed in a copy, so m_programPath
        // keeps its form.
        const QString file = FileNameOf(QString(m_programPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
        const QString service = file.left(file.size() - 4);
        if (m_client->SetLink(service, QStringLiteral("RotServConv")) && m_client->OpenLink()) {
            m_connected = true;
            StationTime().Remove(m_helloTimer);
            m_helloTimer = StationTime().AddOneShot(
                [this] {
                    m_helloTimer = -1;
                    // The link may have closed during the delay, so the flag is checked again.
                    if (m_connected)
                        m_client->ExecuteMacro(QStringLiteral("HS "), false);
                },
                kHelloDelayMs);
            return true;
        }
        // Not running yet: started now, it is linked on the next command.
        if (StartOutsideProgram(m_programPath).isEmpty())
            return false;
    }
    showError(
        TranslateText(QStringLiteral("Control Program for Hallo Rotor not found. Please make sure that it "
                                     "is correctly rgistered in the Registery.")));
    return false;
}

void THalloRotor::DataReceived(const QStringList &lines)
{
    if (lines.size() <= 6)
        return;
    int values[10] = {};
    for (int i = 0; i < 10 && i < lines.size(); ++i) {
        bool ok = false;
        values[i] = lines.at(i).trimmed().toInt(&ok);
        if (!ok && i <= 8) {
            qCWarning(lcStation) << "Hallo rotor: line" << i << "is no number:" << lines.at(i);
            return;
        }
    }
    m_flagLine = lines.size() > 9 && lines.at(9).trimmed() == QLatin1String("1");
    int azimuth = values[0] / 10;
    // Negative azimuths are brought into the circle: -450 tenths gives -45 and then 315. The value
    // -10000 is passed through unchanged.
    if (azimuth < 0 && azimuth != -10000)
        azimuth += 360;
    const int elevation = values[1] / 10;
    const bool azChanged = azimuth != m_azimuth;
    const bool elChanged = elevation != m_elevation;
    m_azimuth = azimuth;
    m_elevation = elevation;
    m_elevationRange = values[5];
    // A changed reading ends the run of manual steps on that axis, so the next one counts from the
    // reported position again.
    if (azChanged)
        m_azMoving = false;
    if (elChanged)
        m_elMoving = false;
    if (azChanged || elChanged)
        ReportPosition(m_azimuth, false);
}

// Both axes always go out together as a macro of three lines: 123 and 45 degrees become "1230",
// "450" and "0". Without forced, a target equal to the known position is not sent.
void THalloRotor::sendTarget(bool forced)
{
    if (!m_connected)
        return;
    if (!forced && m_targetAzimuth == m_azimuth && m_targetElevation == m_elevation)
        return;
    m_client->ExecuteMacroLines(
        {QString::number(m_targetAzimuth * 10), QString::number(m_targetElevation * 10), QStringLiteral("0")},
        false);
}

void THalloRotor::TurnTo(const QString &azimuth, bool longPath)
{
    if (!m_connected)
        Start();
    const int az = StrToIntLoose(azimuth);
    m_targetAzimuth = longPath ? ProgramLongPath(az) : az;
    sendTarget(false);
}

void THalloRotor::TurnToAzEl(const QString &azimuth, const QString &elevation)
{
    // Set before TurnTo, which sends both targets in one macro.
    m_targetElevation = StrToIntLoose(elevation);
    TurnTo(azimuth, false);
}

// Each call moves the target by one degree. While the axis is moving, the step counts from the
// last target, so quick calls add up: from 100, six calls to the right give 101 to 106. The
// seventh changes nothing until a new azimuth is reported.
void THalloRotor::TurnManual(QChar direction)
{
    if (!m_connected)
        Start();
    m_azSteps = m_azMoving ? m_azSteps + 1 : 0;
    m_elSteps = m_elMoving ? m_elSteps + 1 : 0;
    const int azFrom = m_azMoving ? m_targetAzimuth : m_azimuth;
    const int elFrom = m_elMoving ? m_targetElevation : m_elevation;
    switch (direction.toUpper().unicode()) {
    case 'L':
        if (m_azSteps <= 5)
            m_targetAzimuth = std::max(azFrom - 1, 0);
        break;
    case 'R':
        if (m_azSteps <= 5)
            m_targetAzimuth = std::min(azFrom + 1, 360);
        break;
    case 'D':
        if (m_elSteps <= 5)
            m_targetElevation = std::max(elFrom - 1, 0);
        break;
    case 'U':
        // The upper limit follows the reported range: 1 allows 90 degrees, 2 allows 180.
        if (m_elSteps <= 5)
            m_targetElevation = std::min(elFrom + 1, 90 * m_elevationRange);
        break;
    default:
        break;
    }
    // At a limit the target can equal the position; the axis then counts as standing still.
    m_azMoving = m_targetAzimuth != m_azimuth;
    m_elMoving = m_targetElevation != m_elevation;
    sendTarget(false);
}

void THalloRotor::Stop()
{
    if (!m_connected)
        Start();
    m_targetAzimuth = m_azimuth;
    m_targetElevation = m_elevation;
    // Forced, because the target now equals the position and would otherwise be held back.
    sendTarget(true);
}

void THalloRotor::Disconnect()
{
    if (m_connected)
        m_client->CloseLink();
    m_connected = false;
}
