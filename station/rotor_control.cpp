/*
 * Holds the process's one rotor driver and picks its class by the type name in the settings.
 * GetRotorControl creates the driver on first use, and CreateRotorControl replaces it, which
 * invalidates pointers from earlier calls. Positions passed to ReportPosition go to the toolbar
 * and, as a signal, to the listeners of RotorNotices. The toolbar is reached through replaceable
 * functions that are tested before they are called.
 */
#include "station/rotor_control.h"

#include "core/base/settings_file.h"
#include "station/dde_rotors.h"
#include "station/serial_rotors.h"
#include "station/station_sections.h"

namespace {

using tnk::station::kRotor;

std::unique_ptr<TTKRotorControl> &rotorCell()
{
    static std::unique_ptr<TTKRotorControl> control;
    return control;
}

} // namespace

TTKRotorControl::TTKRotorControl(TTNKINI &ini, QObject *parent) : QObject(parent), m_ini(ini)
{
    ShowOnToolbar = ini.ReadBool(kRotor, QStringLiteral("ShowonToolbar"));
    AutoStart = ini.ReadBool(kRotor, QStringLiteral("AutoStart"));
    TRotorToolbar &bar = RotorToolbar();
    if (bar.Exists && bar.Exists() && bar.ShowPanel)
        bar.ShowPanel(ShowOnToolbar);
}

TTKRotorControl::~TTKRotorControl() = default;

void TTKRotorControl::TurnToAzEl(const QString &azimuth, const QString &elevation)
{
    // Elevation is dropped here; a driver that can use it has to override this method.
    Q_UNUSED(elevation);
    TurnTo(azimuth, false);
}

bool TTKRotorControl::StartQuietly()
{
    // Set only for the duration of Start, whose result is kept so the flag can be put back first.
    m_quiet = true;
    const bool started = Start();
    m_quiet = false;
    return started;
}

void TTKRotorControl::ShowAzimuthOnToolbar(int azimuth)
{
    TRotorToolbar &bar = RotorToolbar();
    if (ShowOnToolbar && bar.Exists && bar.Exists() && bar.SetText)
        bar.SetText(QString::number(azimuth));
}

void TTKRotorControl::ReportPosition(int azimuth, bool activeFormFirst)
{
    ShowAzimuthOnToolbar(azimuth);
    emit RotorNotices().Position(azimuth, activeFormFirst);
}

TRotorToolbar &RotorToolbar()
{
    static TRotorToolbar bar;
    return bar;
}

TRotorNotices &RotorNotices()
{
    static TRotorNotices notices;
    return notices;
}

std::unique_ptr<TTKRotorControl> CreateRotorFor(const QString &type, TTNKINI &ini)
{
    // Only the first 40 characters count, and case is ignored.
    const QString t = type.left(40);
    auto is = [&t](const char *name) { return t.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("QRXTX"))
        return std::make_unique<TTKQRXTXRotorControl>(ini);
    if (is("hy-gain DCU"))
        return std::make_unique<TTKDCURotorControl>(ini);
    if (is("YAESUGS23"))
        return std::make_unique<TTKYAERotorControl>(ini);
    if (is("SarTek"))
        return std::make_unique<TTKStaTXRotorControl>(ini);
    if (is("WinRotor"))
        return std::make_unique<TTKWinRotorControl>(ini);
    if (is("BigBoyRotor"))
        return std::make_unique<TBigBoyRotorControl>(ini);
    if (is("RC2800Rotor"))
        return std::make_unique<TDC2800RotorControl>(ini);
    if (is("OR2800PDC"))
        return std::make_unique<TDCOR2800PDCRotorControl>(ini);
    if (is("SisTelProD"))
        return std::make_unique<TProsistelRotorControl>(ini);
    if (is("HalloRotor"))
        return std::make_unique<THalloRotor>(ini);
    if (is("LP-Rotor"))
        return std::make_unique<TTKLPRotorControl>(ini);
    // An unknown type gives nullptr; CreateRotorControl then puts a TTKNoRotor in its place.
    return nullptr;
}

bool CreateRotorControl(TTNKINI &ini)
{
    // The old driver closes its port or conversation before the new one opens them.
    rotorCell().reset();
    const QString type = ini.ReadString(kRotor, QStringLiteral("Rotor_Type"));
    auto made = CreateRotorFor(type, ini);
    // The cell is filled in either case, so GetRotorControl has a driver to return even without a
    // matching type.
    rotorCell() = made ? std::move(made) : std::make_unique<TTKNoRotor>(ini);
    return true;
}

TTKRotorControl *GetRotorControl(TTNKINI &ini)
{
    if (!rotorCell())
        CreateRotorControl(ini);
    return rotorCell().get();
}

bool RotorControlExists()
{
    return bool(rotorCell());
}

void FreeRotorControl()
{
    rotorCell().reset();
}

int SerialLongPath(int azimuth)
{
    // Anything outside 1 to 359 counts as 0 and gives 180, so 400 gives 180. Within the range, 90
    // gives 270, 180 gives 360 and 181 gives 1.
    if (azimuth > 359 || azimuth < 1)
        azimuth = 0;
    return azimuth < 181 ? azimuth + 180 : azimuth - 180;
}

int ProgramLongPath(int azimuth)
{
    // No range check, unlike SerialLongPath: 400 gives 220 here and -10 gives 170. From 0 to 360
    // both functions agree.
    return azimuth < 181 ? azimuth + 180 : azimuth - 180;
}
