#include "cluster/ui/packet_settings_dialog.h"

#include "cluster/agw_link.h"
#include "cluster/cluster_notices.h"
#include "cluster/packet_controller.h"
#include "cluster/spot_check.h"
#include "cluster/spot_list.h"
#include "cluster/spot_sound.h"
#include "cluster/web_spots.h"
#include "core/base/dialog_hooks.h"
#include "core/base/product_name.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/windows_program_note.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using S = QString;

const QString kPacket = QStringLiteral("Packet");
const QString kInternet = QStringLiteral("Internet");

// The program list: caption and the "Packet_Type" value it stands for.
struct ProgramItem {
    const char *caption;
    const char *type;
};
constexpr ProgramItem kPrograms[] = {{"WinPR", "WinPR"},    {"WinPack", "WinPack"},     {"PKTENG", "PKTENG"},
                                     {"Andere", "Generic"}, {"DX-Telnet", "DX-Telnet"}, {"None", "None"}};
// Windows programs whose DDE link has no partner on Linux (the generic DDE link stays open to a Linux
// program, the engine is reached over TCP/IP).
bool windowsOnly(int item)
{
    return item == 0 || item == 1 || item == 4;
}

// The sound keys of a class, in class order New, Needed, Worked, All.
constexpr const char *kSoundKeys[4] = {"DX-Sound_New", "DX-Sound_Needed", "DX-Sound_Worked", "DX-Sound_All"};

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QLineEdit *edit(QWidget *parent, const char *name, int maxLength = 255)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QCheckBox(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TWINPRInit::TWINPRInit(bool soundOnly, QWidget *parent) : TTNKDialogForm(parent), SoundOnly(soundOnly)
{
    setObjectName(S("TWINPRInit"));
    setWindowTitle(S("Verbindung zu Packet"));
    auto *layout = new QVBoxLayout(this);
    m_notebook = new QTabWidget(this);
    m_notebook->setObjectName(S("Notebook"));
    layout->addWidget(m_notebook);
    buildChoicePage();
    buildWinPRPage();
    buildWinPacketPage();
    buildEnginePage();
    buildGenericPage();
    buildSoundPage();
    layout->addWidget(buildPanel());

    auto *buttons = new QHBoxLayout;
    m_start = new QPushButton(S("Verbindung starten"), this);
    m_start->setObjectName(S("StartBtn"));
    m_stop = new QPushButton(S("Verbindung stoppen"), this);
    m_stop->setObjectName(S("StopBtn"));
    auto *close = new QPushButton(S("&Schliessen"), this);
    close->setObjectName(S("CloseBtn"));
    close->setDefault(true);
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_start, &QPushButton::clicked, this, &TWINPRInit::StartBtnClick);
    connect(m_stop, &QPushButton::clicked, this, &TWINPRInit::StopBtnClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    loadSettings();

    if (SoundOnly) {
        for (int page = ChoicePage; page < SoundPage; ++page)
            m_notebook->setTabVisible(page, false);
        m_start->hide();
        m_stop->hide();
        m_linesLabel->hide();
        m_lines->hide();
    }
    m_notebook->setCurrentIndex(SoundOnly ? int(SoundPage) : int(ChoicePage));
    connect(m_notebook, &QTabWidget::currentChanged, this, &TWINPRInit::pageChanged);
    // the engine answers the port query some time after it was asked
    connect(&ClusterNotices(), &TClusterNotices::MonitorLine, this, [this](QChar kind, const QString &) {
        if ((kind == u'G' || kind == u'P') && GetAGWControl())
            fillPorts(GetAGWControl()->PortList);
    });
    LoadFormPos(this);
}

TWINPRInit::~TWINPRInit() = default;

QString TWINPRInit::ChannelFlagsOf(const QString &stored)
{
    QString flags = stored.left(20).leftJustified(20, u' ');
    for (QChar &c : flags)
        if (c != u'1')
            c = u'0';
    return flags;
}

QString TWINPRInit::PacketTypeOfItem(int item)
{
    return item >= 0 && item < int(std::size(kPrograms)) ? QString::fromLatin1(kPrograms[item].type)
                                                         : S("None");
}

void TWINPRInit::buildChoicePage()
{
    auto *page = new QWidget(m_notebook);
    page->setObjectName(S("ChoicePage"));
    auto *l = new QVBoxLayout(page);
    l->addWidget(caption(S("Bitte verwendets Packet-Programm wählen"), page));
    m_progBox = new QListWidget(page);
    m_progBox->setObjectName(S("progBox"));
    for (const ProgramItem &p : kPrograms)
        m_progBox->addItem(QString::fromLatin1(p.caption));
    l->addWidget(m_progBox);
    QLabel *note = MakeWindowsProgramNote(page);
    l->addWidget(note);
    connect(m_progBox, &QListWidget::currentRowChanged, note, [note](int row) {
        ShowWindowsProgramNote(note, windowsOnly(row) ? QString::fromLatin1(kPrograms[row].caption) : QString());
    });
    connect(m_progBox, &QListWidget::itemClicked, this, &TWINPRInit::progBoxClick);
    m_notebook->addTab(page, S("Auswahl"));
}

QLineEdit *TWINPRInit::fileField(QWidget *page, const char *name, const char *text, QGridLayout *grid,
                                 int row)
{
    grid->addWidget(caption(QString::fromUtf8(text), page), row, 0);
    QLineEdit *field = edit(page, name);
    grid->addWidget(field, row, 1);
    auto *search = new QPushButton(S("durchsuchen..."), page);
    search->setObjectName(QString::fromLatin1(name) + S("Btn"));
    grid->addWidget(search, row, 2);
    connect(search, &QPushButton::clicked, this, [this, field] {
        field->setText(ChooseFileName(this, field->text(), S("*.*"), false));
        SaveSettings();
    });
    return field;
}

void TWINPRInit::buildWinPRPage()
{
    auto *page = new QWidget(m_notebook);
    page->setObjectName(S("WinPRPage"));
    auto *l = new QVBoxLayout(page);
    // the DDE server answers under the program file's name, so that is what WinPR must be given
    const QString service = ProductName();
    l->addWidget(caption(S("Nehmen Sie in WinPR die DDE-Einstellungen vor, markieren Sie die Kanäle, die "
                           "beobachtet werden sollen, und drücken Sie \"Verbindung starten\"."),
                         page));
    auto *needs = caption(S("Notwendige Einträge in WINPR:\nDDE-Knoten : %1\nService: %1\nTopic: TNKPACKET\n"
                            "Item: PACKET")
                              .arg(service),
                          page);
    needs->setObjectName(S("WinPRNeeds"));
    l->addWidget(needs);
    auto *boxes = new QGridLayout;
    m_channels[0] = check(page, "ChkMon", S("Monitor"));
    boxes->addWidget(m_channels[0], 0, 0);
    for (int k = 1; k <= 10; ++k) {
        m_channels[size_t(k)] =
            check(page, QStringLiteral("ChkK%1").arg(k).toLatin1().constData(), S("Kanal %1").arg(k));
        boxes->addWidget(m_channels[size_t(k)], 1 + (k - 1) / 5, (k - 1) % 5);
    }
    for (int tag = 0; tag <= 10; ++tag)
        connect(m_channels[size_t(tag)], &QCheckBox::clicked, this,
                [this, tag](bool on) { ChannelFlags[tag] = on ? u'1' : u'0'; });
    l->addLayout(boxes);
    auto *grid = new QGridLayout;
    m_prgName = fileField(page, "PrgName", "WinPR:", grid, 0);
    l->addLayout(grid);
    l->addStretch();
    m_notebook->addTab(page, S("WinPR"));
}

void TWINPRInit::buildWinPacketPage()
{
    auto *page = new QWidget(m_notebook);
    page->setObjectName(S("WinPacketPage"));
    auto *l = new QVBoxLayout(page);
    l->addWidget(caption(S("WinPacket hat fest vorgegebene Parameter. Es smus nur der Pfad und der "
                           "Programm_Name eingegeben werden"),
                         page));
    auto *grid = new QGridLayout;
    m_winpcPrgName = fileField(page, "WinpCprgname", "WinPacket:", grid, 0);
    l->addLayout(grid);
    l->addStretch();
    m_notebook->addTab(page, S("WinPacket"));
}

void TWINPRInit::buildEnginePage()
{
    auto *page = new QWidget(m_notebook);
    page->setObjectName(S("EnginePage"));
    auto *outer = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    m_agwEngine = fileField(page, "AGWPCPrgname", "Packet-Engine (AGWPE):", grid, 0);
    m_agwTerminal = fileField(page, "AGWPacketname", "Packet-Terminal (AGWTERM):", grid, 1);
    grid->addWidget(caption(S("Connect String for DX-Cluster:"), page), 2, 0);
    m_connectCall = edit(page, "ConnectCall");
    grid->addWidget(m_connectCall, 2, 1);
    grid->addWidget(caption(S("My Call:"), page), 3, 0);
    m_myCall = edit(page, "MyCallEdit", 16);
    grid->addWidget(m_myCall, 3, 1);
    grid->addWidget(caption(S("Radio-Port:"), page), 4, 0);
    m_radioPortBox = new QComboBox(page);
    m_radioPortBox->setObjectName(S("RadioPortBox"));
    grid->addWidget(m_radioPortBox, 4, 1);
    auto *search = new QPushButton(S("Suchen..."), page);
    search->setObjectName(S("RadioPortBtn"));
    grid->addWidget(search, 4, 2);
    connect(search, &QPushButton::clicked, this, &TWINPRInit::RadioPortBtnClick);
    connect(m_radioPortBox, &QComboBox::activated, this, &TWINPRInit::radioPortBoxChange);
    m_autoConnect = check(page, "AGWAutoConnect", S("Autoconnect at Start"));
    grid->addWidget(m_autoConnect, 5, 0, 1, 2);
    m_useMonitor = check(page, "AGWUseMonitor", S("Use Monitor info also while connected"));
    grid->addWidget(m_useMonitor, 6, 0, 1, 2);
    m_tcp = check(page, "TCPIPCheckBox", S("Use TCP/IP"));
    grid->addWidget(m_tcp, 7, 0);
    QLabel *library = MakeWindowsProgramNote(page);
    library->setObjectName(S("EngineLibraryNote"));
    library->setText(TranslateText(S("Die Windows-Bibliothek der Packet-Engine gibt es unter Linux nicht: TARNWICK "
                                     "erreicht die Engine nur über TCP/IP.")));
    // beside the grid: a wrapped label in a grid cell is not given the height of its lines
    outer->addWidget(library);
    outer->addStretch();
    library->setVisible(!m_tcp->isChecked());
    connect(m_tcp, &QCheckBox::toggled, library, [library](bool on) { library->setVisible(!on); });
    grid->addWidget(caption(S("Port:"), page), 8, 0);
    m_tcpPort = edit(page, "TCPPortEdit", 5);
    grid->addWidget(m_tcpPort, 8, 1);
    grid->addWidget(caption(S("TCP/P Address:"), page), 9, 0);
    m_tcpAddr = edit(page, "TCPAddrEdit");
    grid->addWidget(m_tcpAddr, 9, 1);
    m_notebook->addTab(page, S("PKTENG"));
}

void TWINPRInit::buildGenericPage()
{
    auto *page = new QWidget(m_notebook);
    page->setObjectName(S("GenericPage"));
    auto *l = new QVBoxLayout(page);
    l->addWidget(caption(S("Packet-Programme, welche die Daten ohne Formatierung übergeben, können durch die "
                           "Anabe folgender Parameter eingebunden werden."),
                         page));
    auto *grid = new QGridLayout;
    const auto row = [&](int r, const char *name, const char *text) {
        grid->addWidget(caption(QString::fromUtf8(text), page), r, 0);
        QLineEdit *e = edit(page, name, 80);
        grid->addWidget(e, r, 1);
        return e;
    };
    m_serverName = row(0, "OServerName", "Server:");
    m_topic = row(1, "OTopic", "Topic:");
    m_item = row(2, "OItem", "Item:");
    m_genericPrg = fileField(page, "OprgName", "Programm:", grid, 3);
    l->addLayout(grid);
    l->addStretch();
    m_notebook->addTab(page, S("Andere"));
}

void TWINPRInit::buildSoundPage()
{
    auto *page = new QWidget(m_notebook);
    page->setObjectName(S("SoundPage"));
    auto *grid = new QGridLayout(page);
    grid->addWidget(caption(S("Path for Sonds:"), page), 0, 0);
    m_soundPath = edit(page, "SoundPathEdit");
    grid->addWidget(m_soundPath, 0, 1, 1, 3);
    const char *const classNames[4] = {"DXNewCheck", "DXNeededCheck", "DXWorkedCheck", "DXAllCheck"};
    const char *const classCaptions[4] = {"New", "Needed", "Worked", "All"};
    for (int c = 0; c < 4; ++c) {
        QCheckBox *box = check(page, classNames[c], QString::fromLatin1(classCaptions[c]));
        m_classBoxes[size_t(c)] = box;
        grid->addWidget(box, 1, c);
        box->installEventFilter(this);
        connect(box, &QCheckBox::clicked, this, [this, c] { ChooseSoundClass(c + 1); });
    }
    m_classTitle = new QLabel(page);
    m_classTitle->setObjectName(S("SoundClassTitle"));
    grid->addWidget(m_classTitle, 2, 0, 1, 4);
    const char *const announceNames[4] = {"CallAnnounceCheck", "DXCCAnnounceCheck", "BandAnnounceCheck",
                                          "PrivateAnnounceCheck"};
    const char *const announceCaptions[4] = {"Call", "DXCC", "Band", "Private Sound"};
    for (int a = 0; a < 4; ++a) {
        m_announce[size_t(a)] = check(page, announceNames[a], QString::fromLatin1(announceCaptions[a]));
        grid->addWidget(m_announce[size_t(a)], 3, a);
    }
    m_privateSound = fileField(page, "PrivatSoundNameEdit", "Private Sound File:", grid, 4);
    grid->setRowStretch(5, 1);
    m_notebook->addTab(page, S("Sound Announcements"));
}

QWidget *TWINPRInit::buildPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(S("InternetPanel"));
    auto *grid = new QGridLayout(panel);
    const QString host = QUrl(TInternetDXSpot::SpotPageURL(SettingsIni())).host();
    m_internet =
        check(panel, "InetCheckBox", TranslateText(S("DX-Spots aus dem Internet lesen (%1)")).arg(host));
    grid->addWidget(m_internet, 0, 0, 1, 2);
    grid->addWidget(caption(S("Read Intervall in Seconds:"), panel), 0, 2);
    m_pollEdit = edit(panel, "INetPollEdt", 4);
    grid->addWidget(m_pollEdit, 0, 3);
    grid->addWidget(caption(S("Proxy:"), panel), 1, 0);
    m_proxy = edit(panel, "ProxyEdit");
    grid->addWidget(m_proxy, 1, 1);
    grid->addWidget(caption(S("Port:"), panel), 1, 2);
    m_proxyPort = edit(panel, "ProxyPortEdit", 5);
    grid->addWidget(m_proxyPort, 1, 3);
    m_linesLabel = caption(S("Anzahl Zeilen :"), panel);
    m_linesLabel->setObjectName(S("NrLineLabel"));
    grid->addWidget(m_linesLabel, 2, 0);
    m_lines = edit(panel, "NrLineEdit", 4);
    grid->addWidget(m_lines, 2, 1);
    return panel;
}

void TWINPRInit::loadSettings()
{
    TTNKINI &ini = SettingsIni();
    const auto text = [&](const char *key, const QString &def = QString()) {
        return ini.ReadString(kPacket, QLatin1String(key), def);
    };
    ChannelFlags = ChannelFlagsOf(text("WINPR-CH"));
    for (int tag = 0; tag <= 10; ++tag)
        m_channels[size_t(tag)]->setChecked(ChannelFlags[tag] == u'1');
    m_prgName->setText(text("WinPR_Program"));
    m_winpcPrgName->setText(text("WINPacket_Program"));
    m_agwEngine->setText(text("AGW_PacketMonitor"));
    m_agwTerminal->setText(text("AGW_PacketProgram"));
    m_connectCall->setText(text("Packet_Connect_Call"));
    m_myCall->setText(text("My_Packet_Call"));
    // an empty call is the own call of the current own QTH; shown, not stored, so that it follows
    m_myCall->setPlaceholderText(OwnCall());
    RadioPortIndex = ini.ReadInteger(kPacket, S("AGW_RadioPort"), 0);
    m_autoConnect->setChecked(ini.ReadBool(kPacket, S("AGWConnectatStart")));
    m_useMonitor->setChecked(ini.ReadBool(kPacket, S("AGWWatchMonitor")));
    m_tcp->setChecked(ini.ReadBoolDef(kPacket, S("TCP"), true));
    m_tcpPort->setText(text("AGWPort", S("8000")));
    m_tcpAddr->setText(text("TCPAdr", S("Localhost")));
    m_serverName->setText(text("Packet-Server"));
    m_topic->setText(text("Packet-Topic"));
    m_item->setText(text("Packet-Item"));
    m_genericPrg->setText(text("Generic_Packet_Prog"));
    m_internet->setChecked(ini.ReadBool(kPacket, S("Internet")));
    m_pollEdit->setText(text("InternetPoll", S("60")));
    m_proxy->setText(ini.ReadString(kInternet, S("Proxy")));
    m_proxyPort->setText(ini.ReadString(kInternet, S("ProxyPort")));
    m_lines->setText(text("Nr_of_Lines", S("300")));

    PacketType = text("Packet_Type").left(80);
    const QString shown =
        PacketType.compare(S("Generic"), Qt::CaseInsensitive) == 0 ? S("Andere") : TranslateText(PacketType);
    for (int i = 0; i < m_progBox->count(); ++i)
        if (!PacketType.isEmpty() && m_progBox->item(i)->text() == shown)
            m_progBox->setCurrentRow(i);

    LoadDXSoundSettings(SettingsIni());
    const TDXSoundSettings &s = DXSoundSettings();
    m_sounds = {{{s.NewFlags, s.NewFile},
                 {s.NeededFlags, s.NeededFile},
                 {s.WorkedFlags, s.WorkedFile},
                 {s.AllFlags, s.AllFile}}};
    m_soundPath->setText(s.SoundPath);
    showSoundClass(SoundNeeded);
}

void TWINPRInit::progBoxClick()
{
    PacketType = PacketTypeOfItem(m_progBox->currentRow());
    SaveSettings();
}

void TWINPRInit::SaveSettings()
{
    TTNKINI &ini = SettingsIni();
    if (!SoundOnly) {
        ini.WriteString(kInternet, S("Proxy"), m_proxy->text());
        ini.WriteString(kInternet, S("ProxyPort"), m_proxyPort->text());
        const auto put = [&](const char *key, const QString &value) {
            ini.WriteString(kPacket, QLatin1String(key), value);
        };
        const auto flag = [&](const char *key, bool on) { ini.WriteBool(kPacket, QLatin1String(key), on); };
        put("Packet_Type", PacketType);
        put("WINPR-CH", ChannelFlags);
        put("Packet-Server", m_serverName->text());
        put("Packet-Topic", m_topic->text());
        put("Packet-Item", m_item->text());
        put("WinPR_Program", m_prgName->text());
        put("WINPacket_Program", m_winpcPrgName->text());
        put("Generic_Packet_Prog", m_genericPrg->text());
        put("AGW_PacketMonitor", m_agwEngine->text());
        put("AGW_PacketProgram", m_agwTerminal->text());
        flag("AGWWatchMonitor", m_useMonitor->isChecked());
        flag("AGWConnectatStart", m_autoConnect->isChecked());
        ini.WriteInteger(kPacket, S("AGW_RadioPort"), RadioPortIndex);
        put("Packet_Connect_Call", m_connectCall->text());
        put("My_Packet_Call", m_myCall->text());
        put("InternetPoll", m_pollEdit->text());
        flag("Internet", m_internet->isChecked());
        put("AGWPort", m_tcpPort->text());
        flag("TCP", m_tcp->isChecked());
        put("TCPAdr", m_tcpAddr->text());
    }
    storeSoundClass();
    for (int c = 0; c < 4; ++c) {
        ini.WriteString(kPacket, QLatin1String(kSoundKeys[c]), m_sounds[size_t(c)].Flags);
        ini.WriteString(kPacket, QLatin1String(kSoundKeys[c]) + S("_File"), m_sounds[size_t(c)].File);
    }
    ini.WriteString(kPacket, S("SoundPath"), m_soundPath->text());
    LoadDXSoundSettings(SettingsIni());
}

bool TWINPRInit::FormCloseQuery()
{
    if (m_progBox->currentRow() < 0)
        PacketType = S("None");
    SaveFormPos(this);
    bool ok = false;
    const QString typed = m_lines->text().trimmed();
    const int lines = typed.toInt(&ok);
    if (!ok && !m_lines->isHidden()) {
        ShowErrorMessage(TranslateText(S("Anzahl Zeilen :")) + S(" \"") + typed + S("\" ") +
                             TranslateText(S("ist keine gültige Zahl")),
                         this);
        m_lines->setFocus();
        m_lines->selectAll();
        return false;
    }
    // on the sound page alone a stored count that is no number stays as it is
    if (ok) {
        SettingsIni().WriteInteger(kPacket, S("Nr_of_Lines"), lines);
        if (TPKList *list = GetPKList(SettingsIni()))
            list->SetCapacity(lines);
    }
    SaveSettings();
    if (TInternetDXSpot *reader = InternetDXSpot()) {
        if (reader->Paused)
            reader->Paused = !m_internet->isChecked();
        reader->RestartPollTimer();
    }
    return true;
}

void TWINPRInit::done(int result)
{
    if (m_closing)
        return;
    m_closing = true;
    const bool close = FormCloseQuery();
    m_closing = false;
    if (close)
        TTNKDialogForm::done(result);
}

void TWINPRInit::StartBtnClick()
{
    int choice = m_notebook->currentIndex();
    if (choice == ChoicePage)
        choice = m_progBox->currentRow() + 1 > 0 ? m_progBox->currentRow() + 1 : 1;
    // the source starts with what the dialog shows, not with what was stored before
    SaveSettings();
    FreeCurrentPacketController();
    switch (choice) {
    case 1:
        StartWinPR(SettingsIni());
        break;
    case 2:
        TDDEWINPC::StartPACKET(SettingsIni());
        break;
    case 3:
        StartAGWController(SettingsIni());
        break;
    case 4:
        StartGenericDDE(SettingsIni());
        break;
    default:
        break;
    }
}

void TWINPRInit::StopBtnClick()
{
    if (TAPacketControler *controller = CurrentPacketController())
        controller->Disconnect();
}

void TWINPRInit::RadioPortBtnClick()
{
    PacketType = S("PKTENG");
    SaveSettings();
    if (StartAGWController(SettingsIni())) {
        TPKAGW *agw = GetAGWControl();
        agw->QueryPorts();
        fillPorts(agw->PortList);
    }
    SaveSettings();
}

void TWINPRInit::fillPorts(const QStringList &ports)
{
    // the box mirrors the engine's last answer
    const QSignalBlocker quiet(m_radioPortBox);
    m_radioPortBox->clear();
    m_radioPortBox->addItems(ports);
    const int index = qMax(0, RadioPortIndex);
    if (m_radioPortBox->count() > 0 && index < m_radioPortBox->count())
        m_radioPortBox->setCurrentIndex(index);
}

void TWINPRInit::radioPortBoxChange(int index)
{
    RadioPortIndex = index;
    if (TPKAGW *agw = GetAGWControl())
        agw->RadioPort = index;
    SaveSettings();
}

void TWINPRInit::pageChanged(int page)
{
    // the engine's path is what the port query needs to start it
    if (page == EnginePage && !m_agwEngine->text().trimmed().isEmpty())
        RadioPortBtnClick();
}

void TWINPRInit::ChooseSoundClass(int soundClass)
{
    if (m_soundBusy || soundClass < SoundNew || soundClass > SoundAll)
        return;
    storeSoundClass();
    showSoundClass(soundClass);
}

void TWINPRInit::storeSoundClass()
{
    Sound &s = m_sounds[size_t(m_editedClass - 1)];
    s.Flags = S("00000");
    for (int a = 0; a < 4; ++a)
        if (m_announce[size_t(a)]->isChecked())
            s.Flags[a] = u'1';
    s.File = m_privateSound->text();
}

void TWINPRInit::showSoundClass(int soundClass)
{
    m_soundBusy = true;
    m_editedClass = soundClass;
    for (int c = 0; c < 4; ++c)
        m_classBoxes[size_t(c)]->setChecked(c + 1 == soundClass);
    m_classTitle->setText(m_classBoxes[size_t(soundClass - 1)]->text());
    const Sound &s = m_sounds[size_t(soundClass - 1)];
    for (int a = 0; a < 4; ++a)
        m_announce[size_t(a)]->setChecked(s.Flags.mid(a, 1) == S("1"));
    m_privateSound->setText(s.File);
    m_soundBusy = false;
}

bool TWINPRInit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        for (int c = 0; c < 4; ++c)
            if (watched == m_classBoxes[size_t(c)])
                ChooseSoundClass(c + 1);
    return TTNKDialogForm::eventFilter(watched, event);
}

bool ShowPacketSettingsDialog(bool soundOnly)
{
    TWINPRInit dialog(soundOnly);
    return ExecModalDialog(dialog) == QDialog::Accepted;
}
