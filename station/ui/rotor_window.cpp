/*
 * The open rotor window shows each position that arrives with program command 21, sends typed
 * values to the rotor and turns it by hand with the arrows. It keeps no controller of its own but
 * asks GetRotorControl for the current one on each action, so one replaced in the settings dialog
 * is picked up without further notice. Activate() fits the visible fields to that controller and
 * starts a link that is down; it runs at the end of construction, on activation and after the
 * settings dialog. A guarded pointer to the window keeps CreateRotorDisplay() from making a second
 * one.
 */
#include "station/ui/rotor_window.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_fields.h"
#include "core/shell/main_window.h"
#include "core/widgets/window_pos.h"
#include "station/rotor_control.h"
#include "station/serial_rotors.h"

#include <algorithm>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

QPointer<TRotorDisplay> &displayCell()
{
    static QPointer<TRotorDisplay> cell;
    return cell;
}

QToolButton *spinButton(QWidget *parent, const char *name, Qt::ArrowType arrow)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setArrowType(arrow);
    // An arrow held down keeps emitting clicked after half a second, and each click calls
    // TurnManual() again. The centre button is made without this, so it stops once per press.
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(500);
    return b;
}

} // namespace

TRotorDisplay::TRotorDisplay(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("RotorDisplay"));
    setWindowTitle(QStringLiteral("Rotor-Interface"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Azimut:"), this), 0, 0);
    m_azimuth = new QLineEdit(this);
    m_azimuth->setObjectName(QStringLiteral("AzimuthEdit"));
    m_azimuth->setMaxLength(3);
    grid->addWidget(m_azimuth, 0, 1);
    m_elevationLabel = new QLabel(QStringLiteral("Elevation:"), this);
    m_elevationLabel->setObjectName(QStringLiteral("ElevationLabel"));
    grid->addWidget(m_elevationLabel, 1, 0);
    m_elevation = new QLineEdit(this);
    m_elevation->setObjectName(QStringLiteral("ElevationEdit"));
    // A GS-232 reports the elevation in four digits ("+0123+0045"); the field shows it whole.
    m_elevation->setMaxLength(5);
    grid->addWidget(m_elevation, 1, 1);
    auto *turn = new QPushButton(QStringLiteral("drehen"), this);
    turn->setObjectName(QStringLiteral("Button1"));
    grid->addWidget(turn, 2, 0, 1, 2);

    // The star spinner: four arrows round a stop button.
    m_spinner = new QWidget(this);
    m_spinner->setObjectName(QStringLiteral("Spinner"));
    auto *star = new QGridLayout(m_spinner);
    star->setSpacing(0);
    star->setContentsMargins(0, 0, 0, 0);
    auto *up = spinButton(m_spinner, "SpinUp", Qt::UpArrow);
    auto *down = spinButton(m_spinner, "SpinDown", Qt::DownArrow);
    auto *left = spinButton(m_spinner, "SpinLeft", Qt::LeftArrow);
    auto *right = spinButton(m_spinner, "SpinRight", Qt::RightArrow);
    auto *centre = new QToolButton(m_spinner);
    centre->setObjectName(QStringLiteral("SpinCentre"));
    centre->setText(QStringLiteral("■"));
    star->addWidget(up, 0, 1);
    star->addWidget(left, 1, 0);
    star->addWidget(centre, 1, 1);
    star->addWidget(right, 1, 2);
    star->addWidget(down, 2, 1);
    grid->addWidget(m_spinner, 0, 2, 3, 1);

    connect(turn, &QPushButton::clicked, this, &TRotorDisplay::TurnClicked);
    connect(up, &QToolButton::clicked, this,
            [] { GetRotorControl(SettingsIni())->TurnManual(QLatin1Char('U')); });
    connect(down, &QToolButton::clicked, this,
            [] { GetRotorControl(SettingsIni())->TurnManual(QLatin1Char('D')); });
    connect(left, &QToolButton::clicked, this,
            [] { GetRotorControl(SettingsIni())->TurnManual(QLatin1Char('L')); });
    connect(right, &QToolButton::clicked, this,
            [] { GetRotorControl(SettingsIni())->TurnManual(QLatin1Char('R')); });
    connect(centre, &QToolButton::clicked, this, [] { GetRotorControl(SettingsIni())->Stop(); });
    // Comes last because it shows or hides the elevation fields and the spinner, which must exist
    // by then.
    Activate();
}

TRotorDisplay::~TRotorDisplay()
{
    // Cleared while the object is still whole, so RotorDisplay() does not return a window in the
    // middle of its destruction.
    if (displayCell() == this)
        displayCell() = nullptr;
}

void TRotorDisplay::Activate()
{
    // Returns before the controller is touched, so an activation during shutdown does not start
    // the link again.
    if (ProgramValues().ProgramClosing)
        return;
    TTKRotorControl *rotor = GetRotorControl(SettingsIni());
    const bool elevation = rotor->HasElevation();
    m_elevationLabel->setVisible(elevation);
    m_elevation->setVisible(elevation);
    m_spinner->setVisible(rotor->CanTurnManually());
    // Activating the window is no request for the port dialog.
    if (!rotor->IsConnected())
        rotor->StartQuietly();
}

void TRotorDisplay::showEvent(QShowEvent *event)
{
    // A window gets a show event each time it is shown again; loading the position once keeps it
    // where the user has moved it since.
    if (!m_posLoaded) {
        m_posLoaded = true;
        LoadFormPos(this);
    }
    TTNKBaseForm::showEvent(event);
}

void TRotorDisplay::TurnClicked()
{
    // An elevation rotor turns from the horizon to the other horizon; a value past that range is
    // sent as the nearest end, and the field then shows what was sent.
    const int typed = StrToIntLoose(m_elevation->text());
    // A typed 200 is sent as 180 and the field changes to 180; 45 is in range and the field stays
    // untouched. An empty field is filled with the number that is sent.
    const int elevation = std::clamp(typed, 0, 180);
    if (typed != elevation || m_elevation->text().trimmed().isEmpty())
        m_elevation->setText(QString::number(elevation));
    GetRotorControl(SettingsIni())
        ->TurnToAzEl(TTKSerialRotor::ThreeDigits(StrToIntLoose(m_azimuth->text())),
                     TTKSerialRotor::ThreeDigits(elevation));
}

void TRotorDisplay::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code != 21) {
        TTNKBaseForm::HandleProgramCommand(code, lParam);
        return;
    }
    // A command 21 that arrives while an earlier one is still being handled is dropped, so the two
    // fields are not updated from within their own update.
    if (m_inPosition)
        return;
    m_inPosition = true;
    // The azimuth travels in the message itself, while the elevation has to be fetched from the
    // controller as text.
    m_azimuth->setText(QString::number(lParam));
    m_elevation->setText(GetRotorControl(SettingsIni())->GetElevation());
    m_inPosition = false;
}

void TRotorDisplay::closeEvent(QCloseEvent *event)
{
    // Saved while the window still exists: WA_DeleteOnClose deletes it once the close is accepted.
    SaveFormPos(this);
    TTNKBaseForm::closeEvent(event);
}

void CreateRotorDisplay()
{
    if (displayCell()) {
        BringWindowToFront(displayCell());
        return;
    }
    auto *window = new TRotorDisplay;
    // Stored before showing, so anything that showing sets off already finds the window through
    // RotorDisplay(). The constructor has finished by then, and its own Activate() ran with the
    // cell still empty.
    displayCell() = window;
    ShowAsMdiChild(window);
}

TRotorDisplay *RotorDisplay()
{
    return displayCell();
}
