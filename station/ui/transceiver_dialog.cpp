#include "station/ui/transceiver_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_fields.h"
#include "core/outside/dde_link.h"
#include "core/outside/serial_port.h"
#include "core/shell/main_window.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/windows_program_note.h"
#include "station/icom_driver.h"
#include "station/trace_log.h"
#include "station/trans_control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kTX = QStringLiteral("Transceiver");

struct TypeEntry {
    const char *item;
    const char *type;
    bool windowsOnly = false; // its partner is a Windows program that no local link reaches
};
const TypeEntry kTypes[] = {
    {"DDE", "DDE"},
    {"ICOM", "ICOM"},
    {"Kenwood", "KENWOOD"},
    {"YAESU FT 747", "YAESU747"},
    {"YAESU FT 757", "YAESU757"},
    {"YAESU FT 847", "YAESU847"},
    {"YAESU FT 890", "YAESU890"},
    {"YAESU FT 817/857/897", "YAESU897"},
    {"YAESU FT 900", "YAESU900"},
    {"YAESU FT 920", "YAESU920"},
    {"YAESU FT 990 only Rom 1.2", "YAESU990"},
    {"YAESU FT 990 / FT 1000", "YAESU1000"},
    {"YAESU FT 1000MP", "YAESU1000MP"},
    {"TRX-Manager", "TRXManager", true},
    {"Ham Radio Deluxe", "HamRadioDeluxe", true},
    {"Mixw2", "PSK-TX", true},
    {"", ""},
};
constexpr int kTypeCount = int(sizeof kTypes / sizeof kTypes[0]);

QLineEdit *namedEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QCheckBox *namedBox(const char *name, const char *text, QWidget *parent)
{
    auto *box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton *namedButton(const char *name, const char *text, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Fires when the edit is left (its focus-out).
class TFocusWatcher : public QObject {
public:
    TFocusWatcher(QWidget *edit, std::function<void()> onEnter, std::function<void()> onLeave)
        : QObject(edit), m_enter(std::move(onEnter)), m_leave(std::move(onLeave))
    {
        edit->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && m_enter)
            m_enter();
        else if (event->type() == QEvent::FocusOut && m_leave)
            m_leave();
        return false;
    }

private:
    std::function<void()> m_enter, m_leave;
};

} // namespace

QString TTXINIT::TypeOfIndex(int index)
{
    return index >= 0 && index < kTypeCount ? QString::fromLatin1(kTypes[index].type) : QString();
}

int TTXINIT::IndexOfType(const QString &type)
{
    if (type.isEmpty())
        return 0;
    for (int i = 0; i < kTypeCount - 1; ++i)
        if (type.compare(QLatin1String(kTypes[i].type), Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

TTXINIT::TTXINIT(QWidget *parent) : TBtnBottomDlg(parent)
{
    setObjectName(QStringLiteral("TXINIT"));
    setWindowTitle(QStringLiteral("Transceiver Control Interface"));
    auto *layout = new QVBoxLayout(Content());
    auto *pages = new QTabWidget(Content());
    pages->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages);

    // "Auswahl"
    auto *choice = new QWidget(pages);
    auto *form = new QFormLayout(choice);
    m_typeBox = new QComboBox(choice);
    m_typeBox->setObjectName(QStringLiteral("TXTypeBox"));
    for (const TypeEntry &t : kTypes)
        m_typeBox->addItem(QString::fromLatin1(t.item));
    form->addRow(QStringLiteral("Transceiver:"), m_typeBox);
    m_addrLabel = new QLabel(QStringLiteral("ICOM TX-Adresse :"), choice);
    m_addr = namedEdit("ICOMAddrEdit", choice);
    m_addr->setMaxLength(4);
    form->addRow(m_addrLabel, m_addr);
    m_scan = namedBox("ScanBox", "Scan for TX Address", choice);
    form->addRow(m_scan);
    m_pollLabel = new QLabel(QStringLiteral("Zeit zwischen TX-Abfragen in 1/10 Sekunden:"), choice);
    m_poll = namedEdit("PollEdit", choice);
    form->addRow(m_pollLabel, m_poll);
    m_option = namedEdit("OptionEdit", choice);
    m_option->setMaxLength(10);
    form->addRow(QStringLiteral("Option:"), m_option);
    auto *buttons = new QHBoxLayout;
    auto *start = namedButton("StartBtn", "Start", choice);
    auto *stop = namedButton("StopBtn", "Stop", choice);
    m_port = namedButton("ComPortBtn", "Kommunikations-Schnittstelle", choice);
    buttons->addWidget(start);
    buttons->addWidget(stop);
    buttons->addWidget(m_port);
    form->addRow(buttons);
    m_toolbar = namedBox("ToolbarBox", "TX-Status auf Werkzeugleiste anzeigen", choice);
    m_toolbar->setVisible(false);
    m_autoStart = namedBox("AutoStartBox", "Automatisch starten", choice);
    m_autoStart->setToolTip(QStringLiteral("Die TX-Interface wird beim Starten von TARNWICK gestartet"));
    form->addRow(m_autoStart);
    m_tracePanel = new QWidget(choice);
    m_tracePanel->setObjectName(QStringLiteral("TracePanel"));
    auto *trace = new QHBoxLayout(m_tracePanel);
    trace->setContentsMargins(0, 0, 0, 0);
    m_trace = namedBox("TraceBox", "Trace", m_tracePanel);
    auto *saveTrace = namedButton("SaveTraceBtn", "Save to File", m_tracePanel);
    trace->addWidget(m_trace);
    trace->addWidget(saveTrace);
    form->addRow(m_tracePanel);
    pages->addTab(choice, QStringLiteral("Auswahl"));

    // "DDE"
    auto *dde = new QWidget(pages);
    auto *ddeLayout = new QVBoxLayout(dde);
    auto *group = new QGroupBox(QStringLiteral("DDE Angaben"), dde);
    auto *ddeForm = new QFormLayout(group);
    m_ddeService = namedEdit("DDEServiceEdit", group);
    m_ddeTopic = namedEdit("DDETopicEdit", group);
    m_ddeQRG = namedEdit("DDEQRGItemEdit", group);
    m_ddeMode = namedEdit("DDEModeItemEdit", group);
    m_ddeProgram = namedEdit("DDEProgramEdit", group);
    for (QLineEdit *e : {m_ddeService, m_ddeTopic, m_ddeQRG, m_ddeMode})
        e->setMaxLength(40);
    auto *ddeSearch = namedButton("DDESearchBtn", "durchsuchen...", group);
    ddeForm->addRow(QStringLiteral("DDE-Server:"), m_ddeService);
    ddeForm->addRow(QStringLiteral("Topic:"), m_ddeTopic);
    ddeForm->addRow(QStringLiteral("QRG_Item:"), m_ddeQRG);
    ddeForm->addRow(QStringLiteral("Mode-Item:"), m_ddeMode);
    auto *ddeProg = new QHBoxLayout;
    ddeProg->addWidget(m_ddeProgram);
    ddeProg->addWidget(ddeSearch);
    ddeForm->addRow(QStringLiteral("Programm-Name:"), ddeProg);
    ddeLayout->addWidget(group);
    pages->addTab(dde, QStringLiteral("DDE"));

    // "Ham Radio Deluxe"
    auto *hrd = new QWidget(pages);
    auto *hrdForm = new QFormLayout(hrd);
    m_hrdProgram = namedEdit("HRDProgramEdit", hrd);
    auto *hrdSearch = namedButton("HRDSearchBtn", "durchsuchen...", hrd);
    auto *hrdProg = new QHBoxLayout;
    hrdProg->addWidget(m_hrdProgram);
    hrdProg->addWidget(hrdSearch);
    hrdForm->addRow(QStringLiteral("Programm-Name:"), hrdProg);
    auto *info =
        new QLabel(QStringLiteral("Ham Radio Deluxe offers the rig it controls to other programs over DDE "
                                  "(service HRD_RADIO_000, topic HRD_CAT). Start it before the link, or "
                                  "name it here so that the link starts it."),
                   hrd);
    info->setWordWrap(true);
    hrdForm->addRow(info);
    pages->addTab(hrd, QStringLiteral("Ham Radio Deluxe"));
    // under the pages: a wrapped label inside the form gets no height
    m_windowsNote = MakeWindowsProgramNote(Content());
    layout->addWidget(m_windowsNote);

    // Creation: the settings, then the driver of the type.
    if (MainSettingsFileExists(SettingsIni())) {
        TTNKINI &ini = SettingsIni();
        m_type = ini.ReadString(kTX, QStringLiteral("Transceiver_Type")).left(20);
        m_typeBox->setCurrentIndex(IndexOfType(m_type));
        m_toolbar->setChecked(ini.ReadBool(kTX, QStringLiteral("ShowonToolbar")));
        m_autoStart->setChecked(ini.ReadBool(kTX, QStringLiteral("AutoStart")));
        m_scan->setChecked(ini.ReadBoolDef(kTX, QStringLiteral("ScanforTXAddr"), true));
        m_trace->setChecked(ini.ReadBool(kTX, QStringLiteral("TraceOn")));
        m_ddeQRG->setText(ini.ReadString(kTX, QStringLiteral("TXDDEQRGItem")));
        m_ddeTopic->setText(ini.ReadString(kTX, QStringLiteral("TXDDETopic")));
        m_ddeProgram->setText(ini.ReadString(kTX, QStringLiteral("TXDDEProgram")));
        m_hrdProgram->setText(ini.ReadString(kTX, QStringLiteral("TXHRDProgram")));
        m_ddeService->setText(ini.ReadString(kTX, QStringLiteral("TXDDEService")));
        m_ddeMode->setText(ini.ReadString(kTX, QStringLiteral("TXDDEModeItem")));
        m_option->setText(ini.ReadString(kTX, QStringLiteral("Option")));
        m_addr->setText(ini.ReadString(QStringLiteral("TX-ICOM"), QStringLiteral("ICOM-Addr")));
    }
    RunTransControlFactory(SettingsIni(), ProgramValues());
    arrangeControls();
    m_poll->setText(QString::number(SettingsIni().ReadInteger(kTX, QStringLiteral("Polldelay"), 0)));

    connect(m_typeBox, &QComboBox::activated, this, &TTXINIT::typeChosen);
    connect(start, &QPushButton::clicked, this, &TTXINIT::startClicked);
    connect(stop, &QPushButton::clicked, this, &TTXINIT::stopClicked);
    connect(m_port, &QPushButton::clicked, this, [] {
        SetComStopped(false);
        GetTransControl(SettingsIni(), ProgramValues())->ShowPortDialog();
    });
    auto writeBox = [](QCheckBox *box, const char *key) {
        connect(box, &QCheckBox::toggled, box,
                [key](bool on) { SettingsIni().WriteBool(kTX, QString::fromLatin1(key), on); });
    };
    writeBox(m_toolbar, "ShowonToolbar");
    writeBox(m_autoStart, "AutoStart");
    writeBox(m_trace, "TraceOn");
    writeBox(m_scan, "ScanforTXAddr");
    new TFocusWatcher(m_option, nullptr, [this] { optionLeft(); });
    new TFocusWatcher(
        m_addr, [this] { showICOMAddress(); }, [this] { addressLeft(); });
    new TFocusWatcher(
        m_poll, [this] { showICOMAddress(); }, nullptr);
    connect(saveTrace, &QPushButton::clicked, this, &TTXINIT::saveTraceClicked);
    auto browse = [this](QLineEdit *field) {
        const QString file =
            ChooseFileName(this, field->text(), QStringLiteral("Prorgrams (*.EXE)|*.EXE"), false);
        field->setText(file);
    };
    connect(ddeSearch, &QPushButton::clicked, this, [browse, this] { browse(m_ddeProgram); });
    connect(hrdSearch, &QPushButton::clicked, this, [browse, this] { browse(m_hrdProgram); });
}

TTXINIT::~TTXINIT() = default;

void TTXINIT::showEvent(QShowEvent *event)
{
    LoadFormPos(this);
    TBtnBottomDlg::showEvent(event);
}

void TTXINIT::done(int result)
{
    SaveFormPos(this);
    TBtnBottomDlg::done(result);
}

void TTXINIT::arrangeControls()
{
    const int index = m_typeBox->currentIndex();
    const bool windowsOnly = index >= 0 && index < kTypeCount && kTypes[index].windowsOnly;
    ShowWindowsProgramNote(m_windowsNote, windowsOnly ? QString::fromLatin1(kTypes[index].item) : QString());
    m_addrLabel->setVisible(false);
    m_addr->setVisible(false);
    m_scan->setVisible(false);
    m_pollLabel->setVisible(true);
    m_poll->setVisible(true);
    m_port->setVisible(true);
    m_tracePanel->setVisible(true);
    if (index == 0 || index == 13 || index == 14 || index == 15) {
        m_port->setVisible(false);
        m_pollLabel->setVisible(false);
        m_poll->setVisible(false);
        m_tracePanel->setVisible(false);
    } else if (index == 1) {
        m_addrLabel->setVisible(true);
        m_addr->setVisible(true);
        m_scan->setVisible(true);
        m_scan->setChecked(SettingsIni().ReadBoolDef(kTX, QStringLiteral("ScanforTXAddr"), true));
        showICOMAddress();
    }
}

void TTXINIT::showICOMAddress()
{
    if (m_typeBox->currentIndex() != 1 || !IsICOMControl())
        return;
    const QString known = GetICOMAddressText(GetTransControl(SettingsIni(), ProgramValues()));
    if (!known.isEmpty())
        m_addr->setText(known);
}

void TTXINIT::typeChosen(int index)
{
    m_type = TypeOfIndex(index).left(20);
    SettingsIni().WriteString(kTX, QStringLiteral("Transceiver_Type"), m_type);
    RunTransControlFactory(SettingsIni(), ProgramValues());
    arrangeControls();
}

void TTXINIT::writePollAndOptions()
{
    TTNKINI &ini = SettingsIni();
    ini.WriteInteger(kTX, QStringLiteral("Polldelay"), StrToIntLoose(m_poll->text()));
    ini.WriteString(kTX, QStringLiteral("Option"), m_option->text());
}

void TTXINIT::startClicked()
{
    SetComStopped(false);
    writePollAndOptions();
    SettingsIni().WriteBool(kTX, QStringLiteral("ScanforTXAddr"), m_scan->isChecked());
    SettingsIni().WriteString(QStringLiteral("TX-ICOM"), QStringLiteral("ICOM-Addr"), m_addr->text());
    RunTransControlFactory(SettingsIni(), ProgramValues());
    arrangeControls();
    GetTransControl(SettingsIni(), ProgramValues())->Start();
}

void TTXINIT::stopClicked()
{
    SetComStopped(true);
    RunTransControlFactory(SettingsIni(), ProgramValues());
}

void TTXINIT::optionLeft()
{
    SettingsIni().WriteString(kTX, QStringLiteral("Option"), m_option->text());
    GetTransControl(SettingsIni(), ProgramValues())->Option = m_option->text().left(10);
}

void TTXINIT::addressLeft()
{
    SettingsIni().WriteString(QStringLiteral("TX-ICOM"), QStringLiteral("ICOM-Addr"), m_addr->text());
    if (IsICOMControl() && !m_addr->text().isEmpty())
        SetICOMAddressText(GetTransControl(SettingsIni(), ProgramValues()), m_addr->text());
}

void TTXINIT::saveTraceClicked()
{
    if (auto *serial = qobject_cast<TTKTransComControl *>(GetTransControl(SettingsIni(), ProgramValues())))
        serial->Port().DumpTrace();
    TraceLog().SaveTrace();
}

void TTXINIT::accept()
{
    GetTransControl(SettingsIni(), ProgramValues())->SaveSettings();
    writePollAndOptions();
    TTNKINI &ini = SettingsIni();
    ini.WriteString(kTX, QStringLiteral("TXDDEQRGItem"), m_ddeQRG->text());
    ini.WriteString(kTX, QStringLiteral("TXDDETopic"), m_ddeTopic->text());
    ini.WriteString(kTX, QStringLiteral("TXDDEProgram"), m_ddeProgram->text());
    ini.WriteString(kTX, QStringLiteral("TXHRDProgram"), m_hrdProgram->text());
    ini.WriteString(kTX, QStringLiteral("TXDDEService"), m_ddeService->text());
    ini.WriteString(kTX, QStringLiteral("TXDDEModeItem"), m_ddeMode->text());
    ini.WriteString(kTX, QStringLiteral("Transceiver_Type"), m_type);
    if (auto *main = qobject_cast<TMainForm *>(ProgramValues().MainWindowHandle))
        main->TransceiverTypeSet = !m_type.isEmpty();
    RunTransControlFactory(SettingsIni(), ProgramValues());
    TBtnBottomDlg::accept();
}

bool ShowTransceiverSettingsDialog()
{
    TTXINIT dialog(ProgramValues().MainWindowHandle);
    return ExecModalDialog(dialog) == QDialog::Accepted;
}
