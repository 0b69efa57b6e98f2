#include "cluster/ui/telnet_server_forms.h"

#include "cluster/line_codes.h"
#include "cluster/server_connection.h"
#include "cluster/ui/telnet_window_support.h"
#include "cluster/ui/terminal_pane.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/shell/main_window.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

namespace {

const QString kPrivateSection = QStringLiteral("TelnetPrivateCommands");
constexpr int kPrivateCount = 10;

// Only a first start, before the commands were ever stored, proposes a command.
bool privateCommandsEverStored()
{
    return SettingsIni().SectionExists(kPrivateSection);
}

QToolButton *speedButton(QWidget *parent, const char *name, const char *text, const char *hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QLatin1String(text));
    b->setToolTip(QLatin1String(hint));
    b->setFocusPolicy(Qt::NoFocus); // the focused pane stays focused for the font button
    return b;
}

QFont courier()
{
    QFont f(QStringLiteral("Courier"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(12);
    return f;
}

QPointer<TTelnetBtnDlg> &btnDlgCell()
{
    static QPointer<TTelnetBtnDlg> cell;
    return cell;
}

} // namespace

QStringList StoredPrivateCommands()
{
    QStringList commands;
    for (int i = 0; i < kPrivateCount; ++i)
        commands << SettingsIni().ReadString(kPrivateSection, QString::number(i));
    return commands;
}

// ---------------------------------------------------------------------------
// TTelnetServerBaseForm

TTelnetServerBaseForm::TTelnetServerBaseForm(QWidget *parent) : TTNKBaseForm(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Server"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    m_top = new QWidget(this);
    m_top->setObjectName(QStringLiteral("TopPanel"));
    m_topRow = new QHBoxLayout(m_top);
    m_topRow->setContentsMargins(0, 0, 0, 0);
    m_connectBtn = speedButton(m_top, "ConnectBtn", "Connect", "Connect to Server");
    m_disconnectBtn = speedButton(m_top, "DisconnectBtn", "Disconnect", "Disconnect from Server");
    m_fontBtn = speedButton(m_top, "FontBtn", "Font", "Set the Font of the active Edit - Control");
    m_topRow->addWidget(m_connectBtn);
    m_topRow->addWidget(m_disconnectBtn);
    m_topRow->addWidget(m_fontBtn);
    m_topRow->addStretch(1);
    layout->addWidget(m_top);

    m_body = new QVBoxLayout;
    layout->addLayout(m_body, 1);

    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("InputEdit"));
    layout->addWidget(m_input);

    m_status = AddStatusPanel(this, layout);
    m_status->setMinimumWidth(500);
    AddTelnetHelpKey(this);
    connect(m_connectBtn, &QToolButton::clicked, this, &TTelnetServerBaseForm::ConnectClick);
    connect(m_disconnectBtn, &QToolButton::clicked, this, &TTelnetServerBaseForm::DisconnectClick);
    connect(m_fontBtn, &QToolButton::clicked, this, &TTelnetServerBaseForm::FontClick);
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        const QString text = TypedLine(m_input->text());
        m_input->clear();
        SendLine(text);
    });
    resize(640, 420);
}

TTelnetServerBaseForm::~TTelnetServerBaseForm()
{
    forgetConnection();
}

void TTelnetServerBaseForm::forgetConnection()
{
    TServerConnection *c = Connection();
    if (c && c->Window() == this)
        c->SetWindow(nullptr);
}

TServerConnection *TTelnetServerBaseForm::Connection() const
{
    return FindServerConnection(m_connectionName);
}

void TTelnetServerBaseForm::SetConnectionname(const QString &name)
{
    m_connectionName = name;
    if (!name.isEmpty())
        m_layoutKey = name;
}

void TTelnetServerBaseForm::ShowLine(const QString &text, const QString &, int code)
{
    AddLine(text, code);
}

void TTelnetServerBaseForm::ShowStatus(const QString &text, int state)
{
    m_status->setText(ServerStatusText(text, state, Connection()));
}

QString TTelnetServerBaseForm::StatusText() const
{
    return m_status->text();
}

void TTelnetServerBaseForm::SendLine(const QString &text)
{
    if (TServerConnection *c = Connection())
        c->SendLine(text);
}

void TTelnetServerBaseForm::RestoreLayout()
{
    if (!m_layoutKey.isEmpty())
        ApplyWindowPos(this, SettingsIni().ReadString(kTelnetFormsSection, m_layoutKey));
}

void TTelnetServerBaseForm::ReleaseView()
{
    CloseWindowFrame(this);
}

QString TTelnetServerBaseForm::FontKey(const QWidget *control) const
{
    return m_layoutKey + control->objectName() + QStringLiteral("_Font");
}

void TTelnetServerBaseForm::LoadFont(QWidget *control)
{
    LoadStoredFont(control, FontKey(control));
}

void TTelnetServerBaseForm::LoadPrivateCommands()
{
    PrivateCommands = StoredPrivateCommands();
    // Before any command was stored, the first start shows the one the editor proposes.
    if (!privateCommandsEverStored())
        PrivateCommands[0] = QStringLiteral("SH/US");
}

void TTelnetServerBaseForm::ConnectClick()
{
    ShowStatus(QString(), LineCode::Connecting);
    if (TServerConnection *c = Connection())
        c->Connect();
}

void TTelnetServerBaseForm::DisconnectClick()
{
    TServerConnection *c = Connection();
    if (c)
        c->NoAutoReconnect = true;
    ShowStatus(QString(), LineCode::Disconnecting);
    if (c)
        c->Disconnect(true);
}

void TTelnetServerBaseForm::FontClick()
{
    ChangeFocusedPaneFont(this, [this](const TTerminalPane *pane) { return FontKey(pane); });
}

void TTelnetServerBaseForm::closeEvent(QCloseEvent *event)
{
    if (!m_layoutKey.isEmpty())
        SettingsIni().WriteString(kTelnetFormsSection, m_layoutKey, WindowPosString(this));
    forgetConnection();
    TTNKBaseForm::closeEvent(event);
}

// ---------------------------------------------------------------------------
// TTelnetServerForm

TTelnetServerForm::TTelnetServerForm(QWidget *parent) : TTelnetServerBaseForm(parent)
{
    setObjectName(QStringLiteral("TelnetServerForm"));
    m_pane = new TTerminalPane(this);
    m_pane->setObjectName(QStringLiteral("ServerMemo"));
    m_body->addWidget(m_pane);
}

void TTelnetServerForm::AddLine(const QString &text, int code)
{
    switch (code) {
    case LineCode::Status:
        m_pane->AppendLine(QStringLiteral("> ") + text, Qt::blue);
        break;
    case LineCode::SentLine:
        m_pane->AppendLine(QStringLiteral("< ") + text, Qt::red);
        break;
    default:
        m_pane->AppendLine(QStringLiteral("> ") + text, Qt::black);
        break;
    }
}

void TTelnetServerForm::RestoreLayout()
{
    TTelnetServerBaseForm::RestoreLayout();
    LoadFont(m_pane);
}

// ---------------------------------------------------------------------------
// TIRCServerForm

TIRCServerForm::TIRCServerForm(QWidget *parent) : TTelnetServerForm(parent)
{
    setObjectName(QStringLiteral("IRCServerForm"));
    setWindowTitle(QStringLiteral("IRC"));
    auto *join = new QPushButton(QStringLiteral("Join"), m_top);
    join->setObjectName(QStringLiteral("JoinBtn"));
    join->setFocusPolicy(Qt::NoFocus);
    m_topRow->insertWidget(m_topRow->count() - 1, join);
    connect(join, &QPushButton::clicked, this, &TIRCServerForm::JoinClick);
}

void TIRCServerForm::ShowLine(const QString &text, const QString &sender, int code)
{
    if (code == LineCode::Status)
        m_pane->AppendLine(QStringLiteral("*>") + text, Qt::blue, true);
    else
        m_pane->AppendLine(QLatin1Char('<') + sender + QStringLiteral("> ") + text, Qt::black);
}

void TIRCServerForm::SendLine(const QString &text)
{
    TServerConnection *c = Connection();
    if (!c)
        return;
    c->SendLine(text);
    AddLine(text, LineCode::SentLine);
}

void TIRCServerForm::JoinClick()
{
    QString channel;
    if (!AskLine(this, QStringLiteral("JoinBox"), TranslateText(QStringLiteral("Join")),
                 TranslateText(QStringLiteral("Channel: ")), channel))
        return;
    if (TServerConnection *c = Connection())
        c->JoinChannel(TypedLine(channel).trimmed());
}

// ---------------------------------------------------------------------------
// TDXCServerForm

TDXCServerForm::TDXCServerForm(QWidget *parent) : TTelnetServerBaseForm(parent)
{
    setObjectName(QStringLiteral("DXCServerForm"));
    setWindowTitle(QStringLiteral("DXC Server: "));

    struct ActionDef {
        const char *name, *text, *caption, *hint, *command;
    };
    const ActionDef defs[] = {
        {"ShowDXAct", "Show last DX Spots", "SH/DX", "Ask for the last 5 DX Spots", "SHOW/DX"},
        {"ShowAnnAct", "Show last 5 Announcements", "SH/ANN 5", "Show last 5 Announcements", "SH/Announce 5"},
        {"ShowWWVAct", "Show last WWV Message", "SH/WWV", "Show last WWV Message", "SH/WWV 1"},
        {"SendAnnAct", "Send an Announcement", "Send ANN", "Send an Announcement", nullptr},
        {"SendDXAct", "Send a DX-Spot", "Send DX", "Send a DX-Spot", nullptr},
    };
    const char *buttonNames[] = {"SHDXBtn", "SHANNBtn", "SHWWVBtn", "SendANNBtn", "SendDXBtn"};
    auto *menuBar = new QMenuBar(this);
    QMenu *functions = menuBar->addMenu(QStringLiteral("Functions"));
    functions->setObjectName(QStringLiteral("FunctionsMenu"));
    static_cast<QVBoxLayout *>(layout())->setMenuBar(menuBar);
    for (size_t i = 0; i < std::size(defs); ++i) {
        const ActionDef &d = defs[i];
        auto *action = new QAction(QLatin1String(d.text), this);
        action->setObjectName(QLatin1String(d.name));
        action->setToolTip(QLatin1String(d.hint));
        functions->addAction(action);
        auto *button = new QPushButton(QLatin1String(d.caption), m_top);
        button->setObjectName(QLatin1String(buttonNames[i]));
        button->setToolTip(QLatin1String(d.hint));
        button->setFocusPolicy(Qt::NoFocus);
        m_topRow->insertWidget(m_topRow->count() - 1, button);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        if (d.command) {
            const QString command = QLatin1String(d.command);
            connect(action, &QAction::triggered, this, [this, command] { SendLine(command); });
        }
    }
    connect(findChild<QAction *>(QStringLiteral("SendAnnAct")), &QAction::triggered, this,
            &TDXCServerForm::SendAnnouncement);
    connect(findChild<QAction *>(QStringLiteral("SendDXAct")), &QAction::triggered, this,
            &TDXCServerForm::SendDXSpot);
    auto *exit = new QAction(QStringLiteral("send /Exit"), this);
    exit->setObjectName(QStringLiteral("ExitAct"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    functions->addAction(exit);
    addAction(exit);
    connect(exit, &QAction::triggered, this, [this] { SendLine(QStringLiteral("/EX")); });
    auto *privateAct = new QAction(QStringLiteral("Set Privat Command-String"), this);
    privateAct->setObjectName(QStringLiteral("PrivateCmdAct"));
    functions->addAction(privateAct);
    connect(privateAct, &QAction::triggered, this, &TDXCServerForm::EditPrivateCommands);

    for (int p = 0; p < 2; ++p) {
        m_privatePanels[p] = new QWidget(m_top);
        m_privatePanels[p]->setObjectName(QStringLiteral("PrivatePanel%1").arg(p + 1));
        m_topRow->insertWidget(m_topRow->count() - 1, m_privatePanels[p]);
    }

    m_tabs = new TMarkedTabs(this);
    m_tabs->setObjectName(QStringLiteral("PaneTabs"));
    const char *tabTexts[] = {"DX Spots", "WWV", "To All", "To Me", "Server"};
    const char *paneNames[] = {"DXSpotMemo", "WWVMemo", "ToAllMemo", "ToMeMemo", "ServerMemo"};
    for (int i = 0; i < PaneCount; ++i) {
        auto *pane = new TTerminalPane(m_tabs);
        pane->setObjectName(QLatin1String(paneNames[i]));
        pane->setFont(courier());
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, this,
                [pane, functions](const QPoint &at) { functions->exec(pane->viewport()->mapToGlobal(at)); });
        m_panes[i] = pane;
        m_tabs->addTab(pane, QLatin1String(tabTexts[i]));
    }
    m_body->addWidget(m_tabs);
    BuildPrivateButtons();
}

void TDXCServerForm::AddLine(const QString &textIn, int code)
{
    QString text = textIn;
    text.remove(QChar(7));
    Pane pane = Server;
    QColor colour;
    switch (code) {
    case LineCode::DXSpot:
        pane = DXSpots;
        colour = QColor(0, 0, 128);
        break;
    case LineCode::ServiceSpot:
        pane = DXSpots;
        colour = Qt::red;
        break;
    case LineCode::SolarReport:
        pane = WWV;
        break;
    case LineCode::WWVLine:
        pane = WWV;
        colour = Qt::red;
        break;
    case LineCode::ChannelAnnouncement:
        pane = ToAll;
        colour = QColor(0, 0, 128);
        break;
    case LineCode::Announcement:
        pane = ToAll;
        colour = Qt::red;
        break;
    case LineCode::TalkToMe:
        pane = ToMe;
        break;
    case LineCode::SentLine:
        colour = Qt::red;
        text = QStringLiteral("> ") + text;
        break;
    default:
        colour = palette().color(QPalette::WindowText);
        break;
    }
    m_panes[pane]->AppendLine(text, colour);
    m_tabs->MarkTabOf(m_panes[pane]);
}

void TDXCServerForm::RestoreLayout()
{
    TTelnetServerBaseForm::RestoreLayout();
    for (TTerminalPane *pane : m_panes)
        LoadFont(pane);
}

void TDXCServerForm::BuildPrivateButtons()
{
    LoadPrivateCommands();
    for (int p = 0; p < 2; ++p) {
        QWidget *panel = m_privatePanels[p];
        qDeleteAll(panel->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly));
        int shown = 0;
        for (int n = p * 5; n < p * 5 + 5; ++n) {
            const QString command = PrivateCommands.value(n);
            if (command.isEmpty())
                continue;
            auto *b = new QPushButton(QString::number(n), panel);
            b->setObjectName(QStringLiteral("PBtn%1").arg(n));
            b->setToolTip(command);
            b->setFocusPolicy(Qt::NoFocus);
            b->setGeometry(25 * shown, 0, 25, 24);
            b->show();
            connect(b, &QPushButton::clicked, this, [this, command] { SendLine(command); });
            ++shown;
        }
        panel->setFixedSize(25 * shown, 24);
        panel->setVisible(shown > 0);
    }
}

void TDXCServerForm::SendAnnouncement()
{
    TTelnetAnnounceDLG dialog(this);
    dialog.MessageMemo()->setPlainText(m_input->text());
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return;
    m_input->clear();
    SendLine(dialog.Command());
}

void TDXCServerForm::SendDXSpot()
{
    QString spot;
    if (AskDXSpot(this, m_input->text(), spot))
        SendLine(QStringLiteral("DX ") + spot);
}

void TDXCServerForm::EditPrivateCommands()
{
    TTelnetBtnDlg *editor = OpenTelnetBtnDlg();
    // the buttons follow the editor's commands once it is closed
    connect(editor, &QObject::destroyed, this, &TDXCServerForm::BuildPrivateButtons, Qt::UniqueConnection);
    BuildPrivateButtons();
}

// ---------------------------------------------------------------------------
// TTelnetAnnounceDLG

TTelnetAnnounceDLG::TTelnetAnnounceDLG(QWidget *parent) : TBtnBottomDlg(parent)
{
    setObjectName(QStringLiteral("TelnetAnnounceDLG"));
    setWindowTitle(QStringLiteral("Send an Announcement"));
    SetHelpKeyword(kTelnetHelpTopic);
    auto *layout = new QVBoxLayout(Content());
    layout->addWidget(new QLabel(QStringLiteral("Announce Message"), Content()));
    m_memo = new QPlainTextEdit(Content());
    m_memo->setObjectName(QStringLiteral("AnnounceMemo"));
    layout->addWidget(m_memo, 1);
    m_clusterWide = new QCheckBox(QStringLiteral("Cluster Wide"), Content());
    m_clusterWide->setObjectName(QStringLiteral("ClusterWideBox"));
    m_clusterWide->setToolTip(QStringLiteral("Send Announcement to all connected Clusters"));
    layout->addWidget(m_clusterWide);
    resize(420, 220);
}

QString TTelnetAnnounceDLG::Command() const
{
    // the node takes one line
    const QString message = TypedLine(m_memo->toPlainText().split(u'\n').join(u' ')).trimmed();
    return QStringLiteral("Announce") + (m_clusterWide->isChecked() ? QStringLiteral("/Full") : QString()) +
           QLatin1Char(' ') + message;
}

// ---------------------------------------------------------------------------
// TTelnetBtnDlg

TTelnetBtnDlg::TTelnetBtnDlg(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("TelnetBtnDlg"));
    setWindowTitle(QStringLiteral("Definition of private Telnet Commands"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The window keeps its place and font in its own section, apart from the commands; earlier
    // versions kept them beside the commands, where they are still taken from.
    m_ini = new TFormINI(this);
    SetFormINI(m_ini);
    m_ini->ReadIni();
    for (const QString &key : {QStringLiteral("WindowPos"), QStringLiteral("FormFont")})
        if (m_ini->GetValue(key).isEmpty())
            if (const QString old = SettingsIni().ReadString(kPrivateSection, key); !old.isEmpty())
                m_ini->SetValue(key, old);
    const bool firstStart = !privateCommandsEverStored();
    const QStringList commands = StoredPrivateCommands();

    auto *layout = new QVBoxLayout(this);
    m_grid = new QTableWidget(kPrivateCount, 2, this);
    m_grid->setObjectName(QStringLiteral("CommandGrid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Cmd Nr."), QStringLiteral("Command String")});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < kPrivateCount; ++row) {
        auto *number = new QTableWidgetItem(QString::number(row));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(row, 0, number);
        QString command = commands.value(row);
        if (row == 0 && firstStart)
            command = QStringLiteral("SH/US");
        m_grid->setItem(row, 1, new QTableWidgetItem(command));
    }
    layout->addWidget(m_grid, 1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] { CloseWindowFrame(this); });
    resize(380, 330);
    m_ini->RestoreWindowPos(this);
}

void TTelnetBtnDlg::TakeCommands()
{
    m_grid->setCurrentItem(nullptr); // an open cell editor gives its text to the cell
    // Every number is written, a cleared one empty: the section then tells that commands were stored.
    QStringList lines;
    for (int row = 0; row < kPrivateCount; ++row) {
        const QTableWidgetItem *item = m_grid->item(row, 1);
        const QString command = item ? TypedLine(item->text()).trimmed() : QString();
        lines << QString::number(row) + QLatin1Char('=') + command;
    }
    SettingsIni().ReplaceSection(kPrivateSection, lines);
}

void TTelnetBtnDlg::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code == 100)
        TakeCommands();
    else
        TTNKBaseForm::HandleProgramCommand(code, lParam);
}

void TTelnetBtnDlg::closeEvent(QCloseEvent *event)
{
    TakeCommands();
    m_ini->WriteIni();
    TTNKBaseForm::closeEvent(event);
}

TTelnetBtnDlg *OpenTelnetBtnDlg()
{
    if (TTelnetBtnDlg *open = btnDlgCell()) {
        BringWindowToFront(open);
        return open;
    }
    auto *editor = new TTelnetBtnDlg;
    btnDlgCell() = editor;
    ShowAsMdiChild(editor);
    return editor;
}

// ---------------------------------------------------------------------------

TTelnetServerBaseForm *OpenServerWindow(TServerConnection &connection)
{
    if (TServerView *view = connection.Window()) {
        if (auto *open = qobject_cast<TTelnetServerBaseForm *>(view->AsObject())) {
            BringWindowToFront(open);
            return open;
        }
    }
    TTelnetServerBaseForm *window = nullptr;
    if (connection.Kind == 1)
        window = new TDXCServerForm;
    else if (connection.IsIRC())
        window = new TIRCServerForm;
    else
        window = new TTelnetServerForm;
    window->setWindowTitle(connection.GetCaption());
    window->SetConnectionname(connection.Name);
    connection.SetWindow(window);
    window->ShowStatus(QString(), LineCode::NoState);
    // inside its frame first, so that the stored position places the frame
    ShowAsMdiChild(window);
    window->RestoreLayout();
    return window;
}
