/*
 * Choosing a row in the interface list takes effect at once: the row becomes a type string, which
 * is written to the settings, and a new rotor controller is created from them. The other controls
 * work on the running controller, fetched through GetRotorControl for each action because the
 * choice of a row replaces it. Leaving the dialog therefore undoes nothing; OK additionally saves
 * the controller's settings and tells the main window whether a type is set. Replies from the
 * rotor come in as program command 21 and are logged on the terminal page. After the dialog has
 * gone, an open rotor window is activated so that it adapts to the new controller.
 */
#include "station/ui/rotor_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/outside/dde_link.h"
#include "core/shell/main_window.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/windows_program_note.h"
#include "station/rotor_control.h"
#include "station/serial_rotors.h"
#include "station/ui/rotor_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kRotor = QStringLiteral("Rotor");

// One row of the interface list: item is the text shown to the user, type the string stored as
// Rotor_Type, from which the row is found again. Entries that leave out the third value get
// windowsOnly = false.
struct Interface {
    const char *item;
    const char *type;
    bool windowsOnly = false; // a Windows program's DDE link: no partner on Linux
};
// The order is binding: the list is filled in this order, and showControls() picks its controls by
// row number. Inserting or moving an entry means adapting those numbers and kNone as well.
const Interface kInterfaces[] = {
    {"QRXTX Rotor Control Interface", "QRXTX", true},
    {"hy-gain DCU-1 Pathfinder", "hy-gain DCU"},
    {"YAESU GS23 oder baugleich", "YAESUGS23"},
    {"SARTek Rotor", "SarTek", true},
    {"WinRotor", "WinRotor", true},
    {"BigBoy Rotor", "BigBoyRotor"},
    {"RC2800", "RC2800Rotor"},
    {"OR2800PDC", "OR2800PDC"},
    {"PROSISTELD", "SisTelProD"},
    {"HalloRotor", "HalloRotor", true},
    {"LP-Rotor", "LP-Rotor", true},
    {"None", ""},
};
// Row of "None", the last of the 12 entries. Lookups stop before it, so it stands for every type
// that is not found.
constexpr int kNone = 11;

// Each entry is a command, an equals sign and a description; SendClicked() cuts at the first
// equals sign. The box is editable, so a placeholder such as Mxxx can be overtyped before sending.
const char *const kCommands[] = {
    "A=CW/CCW Rotation Stop",
    "B=Elevation Antenna Direction Value",
    "C=Antenna Direction Value",
    "C2=Antenna Direction Value",
    "D= DOUN Direction Rotation",
    "E= UP/DOWN Direction Rotation Stop",
    "F=  Full Scale Calibration",
    "F2=Full Scale Calibration",
    "H=Commandlist 1",
    "H2=Commandlist 2",
    "L=Counter Clockwise Rotation",
    "M....=  Time interval Direction",
    "Mxxx= Antenna Direction Setting. MXXX",
    "N= Total number of setting angle in",
    "O= Offset Calibration",
    "O2=Offset Calibration",
    "R=Clockwise Rotation",
    "S=All Stop",
    "T=Start Comand in the time interval",
    "U= UP Direction Rotation",
    "W=  Time Interval Direction",
    "Waaa hhh=Antenna Direction Setting.",
};

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Calls a function whenever the edit loses the focus. It is a child of the edit and is deleted
// together with it, so nobody has to keep a pointer to it. Unlike editingFinished, it does not
// react to the Return key.
class TLeaveWatcher : public QObject {
public:
    TLeaveWatcher(QWidget *edit, std::function<void()> onLeave) : QObject(edit), m_leave(std::move(onLeave))
    {
        edit->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_leave();
        // False passes the event on to the edit; true would swallow it, and the edit would not
        // notice that it has lost the focus.
        return false;
    }

private:
    std::function<void()> m_leave;
};

} // namespace

// Row -1, which the list reports when nothing is selected, gives an empty string, as do "None" and
// any row past the table.
QString TRotorINIT::TypeOfIndex(int index)
{
    return index >= 0 && index < kNone ? QString::fromLatin1(kInterfaces[index].type) : QString();
}

int TRotorINIT::IndexOfType(const QString &type)
{
    // Case is ignored, so a stored "yaesugs23" still finds row 2.
    for (int i = 0; i < kNone; ++i)
        if (!type.isEmpty() && type.compare(QLatin1String(kInterfaces[i].type), Qt::CaseInsensitive) == 0)
            return i;
    return kNone;
}

TRotorINIT::TRotorINIT(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("RotorINIT"));
    setWindowTitle(QStringLiteral("Rotor Control Interface"));
    auto *layout = new QVBoxLayout(this);
    auto *pages = named(new QTabWidget(this), "PageControl1");
    layout->addWidget(pages);

    auto *main = new QWidget(pages);
    auto *grid = new QHBoxLayout(main);
    m_progBox = named(new QListWidget(main), "ProgBox");
    // Filled straight from the table, which makes the row number equal to the table index.
    for (const Interface &i : kInterfaces)
        m_progBox->addItem(QString::fromLatin1(i.item));
    grid->addWidget(m_progBox);
    auto *side = new QFormLayout;
    m_prgLabel = new QLabel(QStringLiteral("Programm:"), main);
    m_prgName = named(new QLineEdit(main), "PrgName");
    m_searchBtn = named(new QPushButton(QStringLiteral("durchsuchen..."), main), "SearchBtn");
    auto *prg = new QHBoxLayout;
    prg->addWidget(m_prgName);
    prg->addWidget(m_searchBtn);
    side->addRow(m_prgLabel, prg);
    m_comBtn = named(new QPushButton(QStringLiteral("Schnittstelle"), main), "ComBtn");
    side->addRow(m_comBtn);
    m_speedLabel = new QLabel(QStringLiteral("Geschwindigkeit:"), main);
    m_speedBox = named(new QComboBox(main), "SpeedBox");
    m_speedBox->addItems({QStringLiteral("1=langsam"), QStringLiteral("2=mittel 1"),
                          QStringLiteral("3=mittel 2"), QStringLiteral("4=schnell ")});
    m_dc2800Speed = named(new QComboBox(main), "DC2800Speed");
    // Values can be typed here as well as picked, which is why rc2800SpeedChosen() checks the
    // text.
    m_dc2800Speed->setEditable(true);
    for (int s = 1; s <= 9; ++s)
        m_dc2800Speed->addItem(QString::number(s));
    m_rangeLabel = new QLabel(QStringLiteral("(1-9)"), main);
    auto *speed = new QHBoxLayout;
    speed->addWidget(m_speedBox);
    speed->addWidget(m_dc2800Speed);
    speed->addWidget(m_rangeLabel);
    side->addRow(m_speedLabel, speed);
    m_delayLabel = new QLabel(QStringLiteral("Verzögerung (ms):"), main);
    m_delayEdit = named(new QLineEdit(main), "Delayedit");
    side->addRow(m_delayLabel, m_delayEdit);
    m_onToolbar =
        named(new QCheckBox(QStringLiteral("Azimut auf Werkzeugleiste anzeigen"), main), "OnToolbar");
    m_autoStart = named(new QCheckBox(QStringLiteral("Automatisch starten"), main), "AutoStart");
    side->addRow(m_onToolbar);
    side->addRow(m_autoStart);
    auto *startStop = new QHBoxLayout;
    auto *startBtn = named(new QPushButton(QStringLiteral("Start"), main), "StartBtn");
    auto *stopBtn = named(new QPushButton(QStringLiteral("Stop"), main), "StopBtn");
    startStop->addWidget(startBtn);
    startStop->addWidget(stopBtn);
    side->addRow(startStop);
    grid->addLayout(side);
    pages->addTab(main, QStringLiteral("Rotor"));

    auto *terminal = new QWidget(pages);
    auto *term = new QVBoxLayout(terminal);
    auto *cmdRow = new QHBoxLayout;
    m_cmdBox = named(new QComboBox(terminal), "CmdBox");
    m_cmdBox->setEditable(true);
    for (const char *c : kCommands)
        m_cmdBox->addItem(QString::fromLatin1(c));
    auto *sendBtn = named(new QPushButton(QStringLiteral("Senden"), terminal), "SendBtn");
    auto *clearBtn = named(new QPushButton(QStringLiteral("Löschen"), terminal), "ClearBtn");
    cmdRow->addWidget(m_cmdBox, 1);
    cmdRow->addWidget(sendBtn);
    cmdRow->addWidget(clearBtn);
    term->addLayout(cmdRow);
    m_memo = named(new QPlainTextEdit(terminal), "Memo1");
    m_memo->setReadOnly(true);
    term->addWidget(m_memo);
    pages->addTab(terminal, QStringLiteral("YAESU Kalibrierung"));

    // The makers' pages.
    const QString info = QStringLiteral(
        "The rotor is reached through the interface chosen on the first page. Ask the maker of "
        "the interface or its control program for its installation and support.");
    auto *qrxtx = new QLabel(info, pages);
    qrxtx->setObjectName(QStringLiteral("InfoLabel1"));
    qrxtx->setWordWrap(true);
    pages->addTab(qrxtx, QStringLiteral("QRXTX"));
    auto *dcu = new QLabel(qrxtx->text(), pages);
    dcu->setObjectName(QStringLiteral("InfoLabel2"));
    dcu->setWordWrap(true);
    pages->addTab(dcu, QStringLiteral("hy-gain DCU"));

    // under the pages: a wrapped label inside the form gets no height
    m_windowsNote = MakeWindowsProgramNote(this);
    layout->addWidget(m_windowsNote);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *ok = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    auto *close = named(new QPushButton(QStringLiteral("&Schliessen"), this), "CloseBtn");
    bottom->addWidget(ok);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // Without a settings file the type stays empty, which selects "None", and both boxes stay
    // unchecked. The boxes are set before their toggled signals are connected, so loading does not
    // write the values back.
    if (MainSettingsFileExists(SettingsIni())) {
        TTNKINI &ini = SettingsIni();
        m_type = ini.ReadString(kRotor, QStringLiteral("Rotor_Type")).left(20);
        m_onToolbar->setChecked(ini.ReadBool(kRotor, QStringLiteral("ShowonToolbar")));
        m_autoStart->setChecked(ini.ReadBool(kRotor, QStringLiteral("AutoStart")));
    }
    // Set before currentRowChanged is connected, so restoring the stored row does not run
    // interfaceChosen(). It must also come before showControls(), which reads the current row.
    m_progBox->setCurrentRow(IndexOfType(m_type));
    // Has to precede the next line, since the program path is asked of the controller for the
    // stored type.
    CreateRotorControl(SettingsIni());
    m_prgName->setText(GetRotorControl(SettingsIni())->GetProgramPath());
    showControls();
    m_delayEdit->setText(SettingsIni().ReadString(kRotor, QStringLiteral("Delay")));
    const QString rcSpeed = SettingsIni().ReadString(QStringLiteral("RC2800Rotor"), QStringLiteral("Speed"));
    // The 9 is a display default for a missing entry; this line does not store it.
    m_dc2800Speed->setCurrentText(rcSpeed.isEmpty() ? QStringLiteral("9") : rcSpeed);

    connect(m_progBox, &QListWidget::currentRowChanged, this, &TRotorINIT::interfaceChosen);
    connect(m_searchBtn, &QPushButton::clicked, this, [this] {
        const QString file =
            ChooseFileName(this, m_prgName->text(), QStringLiteral("Programme (*.exe)|*.exe|*|*"), false);
        // An empty result or the path already shown changes nothing; a new path goes into the
        // field and to the controller.
        if (file != m_prgName->text() && !file.isEmpty()) {
            m_prgName->setText(file);
            GetRotorControl(SettingsIni())->SetProgramPath(file);
        }
    });
    connect(m_onToolbar, &QCheckBox::toggled, this, [](bool on) {
        SettingsIni().WriteBool(kRotor, QStringLiteral("ShowonToolbar"), on);
        // The running controller follows at once, not only the next one made.
        GetRotorControl(SettingsIni())->ShowOnToolbar = on;
        TRotorToolbar &bar = RotorToolbar();
        // The hooks are tested before they are called, and the panel is switched only if the
        // toolbar says it exists. The setting above is stored in either case.
        if (bar.Exists && bar.Exists() && bar.ShowPanel)
            bar.ShowPanel(on);
    });
    connect(m_autoStart, &QCheckBox::toggled, this,
            [](bool on) { SettingsIni().WriteBool(kRotor, QStringLiteral("AutoStart"), on); });
    connect(startBtn, &QPushButton::clicked, this, [] { GetRotorControl(SettingsIni())->Start(); });
    connect(stopBtn, &QPushButton::clicked, this, [] { GetRotorControl(SettingsIni())->Disconnect(); });
    connect(m_comBtn, &QPushButton::clicked, this, [] { GetRotorControl(SettingsIni())->ShowPortDialog(); });
    // The activated signal comes from the user's choice, not from changes made in code, so filling
    // the box does not send a speed.
    connect(m_speedBox, &QComboBox::activated, this,
            [this] { GetRotorControl(SettingsIni())->SetSpeed(m_speedBox->currentText()); });
    // The pointer can be dropped, because the watcher belongs to the edit.
    new TLeaveWatcher(m_delayEdit, [this] { delayLeft(); });
    connect(m_dc2800Speed, &QComboBox::activated, this, &TRotorINIT::rc2800SpeedChosen);
    // Picking an entry arrives through activated, a typed value through editingFinished on Return
    // or on leaving the field. If both come for one entry, the same speed is simply set again.
    connect(m_dc2800Speed->lineEdit(), &QLineEdit::editingFinished, this, &TRotorINIT::rc2800SpeedChosen);
    connect(sendBtn, &QPushButton::clicked, this, &TRotorINIT::SendClicked);
    connect(clearBtn, &QPushButton::clicked, m_memo, &QPlainTextEdit::clear);
    connect(ok, &QPushButton::clicked, this, [this] {
        GetRotorControl(SettingsIni())->SaveSettings();
        // The cast gives null when there is no main window or it is of another class; the flag is
        // then left out.
        if (auto *main = qobject_cast<TMainForm *>(ProgramValues().MainWindowHandle))
            main->RotorTypeSet = !m_type.isEmpty();
        accept();
    });
    // This button accepts too, so ShowRotorSettingsDialog() returns true for either button.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

TRotorINIT::~TRotorINIT() = default;

void TRotorINIT::showEvent(QShowEvent *event)
{
    LoadFormPos(this);
    TTNKDialogForm::showEvent(event);
}

// QDialog leads both accept() and reject() through here, so the position and the type are stored
// whichever way the dialog ends.
void TRotorINIT::done(int result)
{
    SaveFormPos(this);
    SettingsIni().WriteString(kRotor, QStringLiteral("Rotor_Type"), m_type);
    TTNKDialogForm::done(result);
}

// Fits the page to the selected row, using row numbers of kInterfaces. Rows 0, 3, 9 and 10 are
// reached through a program and show its path; row 4 shows neither path nor port button. Row 2 has
// the fixed speed list, rows 6 and 7 the 1-9 box, rows 5 and 7 the delay field. So OR2800PDC, row
// 7, shows the port button, the 1-9 box and the delay.
void TRotorINIT::showControls()
{
    const int index = m_progBox->currentRow();
    // The range is tested first, because currentRow() is -1 without a selection and must not index
    // the table.
    const bool windowsOnly = index >= 0 && index < kNone && kInterfaces[index].windowsOnly;
    ShowWindowsProgramNote(m_windowsNote,
                           windowsOnly ? QString::fromLatin1(kInterfaces[index].item) : QString());
    // The Hallo driver's program is ours to keep, so it is named here as well.
    const bool program = index == 0 || index == 3 || index == 10 || index == 9;
    m_prgLabel->setVisible(program);
    m_prgName->setVisible(program);
    m_searchBtn->setVisible(program);
    m_comBtn->setVisible(!program && index != 4);
    m_speedBox->setVisible(index == 2);
    m_dc2800Speed->setVisible(index == 6 || index == 7);
    m_rangeLabel->setVisible(index == 6 || index == 7);
    m_speedLabel->setVisible(index == 2 || index == 6 || index == 7);
    m_delayLabel->setVisible(index == 5 || index == 7);
    m_delayEdit->setVisible(index == 5 || index == 7);
}

void TRotorINIT::interfaceChosen(int index)
{
    m_type = TypeOfIndex(index).left(20);
    showControls();
    // Written before the controller is created, since CreateRotorControl() is handed nothing but
    // the settings. The path comes last because it belongs to the new controller. Row 6, for
    // example, stores "RC2800Rotor".
    SettingsIni().WriteString(kRotor, QStringLiteral("Rotor_Type"), m_type);
    CreateRotorControl(SettingsIni());
    m_prgName->setText(GetRotorControl(SettingsIni())->GetProgramPath());
}

// The field has two meanings, and the class of the running controller decides between them, not
// the selected row. For a controller other than the OR2800PDC one, the text goes to SetSpeed() as
// typed.
void TRotorINIT::delayLeft()
{
    TTKRotorControl *rotor = GetRotorControl(SettingsIni());
    if (auto *or2800 = qobject_cast<TDCOR2800PDCRotorControl *>(rotor)) {
        // This driver's speed comes from its own box; the field is its send delay.
        bool ok = false;
        const int ms = m_delayEdit->text().trimmed().toInt(&ok);
        // Text that is no number, zero and negative values are passed over without a message, and
        // both the controller and the settings keep their delay. A valid entry is stored as a
        // plain number: " 050 " becomes "50".
        if (ok && ms > 0) {
            or2800->SetSendDelay(ms);
            SettingsIni().WriteString(kRotor, QStringLiteral("Delay"), QString::number(ms));
        }
        return;
    }
    rotor->SetSpeed(m_delayEdit->text());
}

void TRotorINIT::rc2800SpeedChosen()
{
    const QString text = m_dc2800Speed->currentText();
    // Only the first character is looked at and passed on. Empty text gives the null character,
    // which sorts below '1' and so ends in the error message without at(0) being called on an
    // empty string.
    const QChar c = text.isEmpty() ? QChar() : text.at(0);
    if (c < u'1' || c > u'9') {
        ShowErrorMessage(TranslateText(QStringLiteral("Invalid Speed ! Speed must be between 1 and 9.")),
                         this);
        return;
    }
    // The constructor reads this same key back, for both interfaces that show the box.
    SettingsIni().WriteString(QStringLiteral("RC2800Rotor"), QStringLiteral("Speed"), QString(c));
    GetRotorControl(SettingsIni())->SetSpeed(QString(c));
}

void TRotorINIT::SendClicked()
{
    const QString text = m_cmdBox->currentText();
    // "C2=Antenna Direction Value" splits into the command C2 and its description. Text without an
    // equals sign is sent whole: "M180" is logged as "S -> M180 ()".
    const int eq = int(text.indexOf(QLatin1Char('=')));
    const QString command = eq < 0 ? text : text.left(eq);
    const QString description = eq < 0 ? QString() : text.mid(eq + 1);
    // Logged before sending, so the command stands above its reply even if that arrives during
    // SendCommand().
    m_memo->appendPlainText(QStringLiteral("S -> ") + command + QStringLiteral(" (") + description +
                            QLatin1Char(')'));
    GetRotorControl(SettingsIni())->SendCommand(command);
}

void TRotorINIT::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    // The reply text is fetched from the controller; lParam is not used here, whereas
    // TRotorDisplay takes the azimuth from it for the same code.
    if (code == 21) {
        m_memo->appendPlainText(QStringLiteral("R <- ") + GetRotorControl(SettingsIni())->GetReplyText());
        return;
    }
    TTNKDialogForm::HandleProgramCommand(code, lParam);
}

bool ShowRotorSettingsDialog()
{
    bool accepted = false;
    {
        // The inner block destroys the dialog before the rotor window is activated below.
        TRotorINIT dialog(ProgramValues().MainWindowHandle);
        accepted = ExecModalDialog(dialog) == QDialog::Accepted;
    }
    // The dialog made a new controller, however it was closed: an open rotor window takes it up as
    // on its activation, whichever window the main window activates next.
    if (TRotorDisplay *display = RotorDisplay())
        display->Activate();
    return accepted;
}
