#include "cluster/ui/telnet_control_window.h"

#include "cluster/cluster_notices.h"
#include "cluster/irc_server.h"
#include "cluster/line_codes.h"
#include "cluster/logging.h"
#include "cluster/tcp_controller.h"
#include "cluster/traffic_log.h"
#include "cluster/ui/telnet_server_editor.h"
#include "cluster/ui/telnet_server_forms.h"
#include "cluster/ui/telnet_window_support.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/shell/main_window.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "platform/grid/grid_inc_search.h"
#include "platform/grid/widgets/grid_view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using tnk::dataset::DataSetState;
using tnk::grid::TGridColumn;
using tnk::grid::TGridNode;

namespace {

const QString kPositionKey = QStringLiteral("TelnetController");
constexpr tnk::messages::WParam kRefreshCode = 1001;

QPointer<TTelnetServerWnd> &windowCell()
{
    static QPointer<TTelnetServerWnd> cell;
    return cell;
}

QString gridLayoutFile()
{
    return ProgramDir() + QStringLiteral("TelnetserverGrid.ini");
}

QString timeOfDay(const QDateTime &t)
{
    return t.isValid() ? t.time().toString(QStringLiteral("HH:mm:ss")) : QString();
}

QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText); // server texts are shown as they stand
    return l;
}

} // namespace

void CanRemouveConnection(TServerConnection *c)
{
    if (!c)
        return;
    c->LeaveChannels();
    try {
        c->Disconnect(true);
    } catch (const std::exception &e) {
        // the connection goes anyway
        qCWarning(lcCluster) << "disconnect" << c->Name << e.what();
    }
    c->AfterConnectAttempt = nullptr;
    if (TCPControllerExists())
        GetTCPConnectionControler(SettingsIni()).Servers.RemoveByName(c->Name);
}

TTelnetServerWnd::TTelnetServerWnd(QWidget *parent) : TTNKBaseForm(parent)
{
    // the desktop re-opens the window by this name
    setObjectName(QStringLiteral("TTelnetServerWnd"));
    setWindowTitle(QStringLiteral("Telnet Control Window "));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *ini = new TFormINI(this);
    ini->SetGroup(QStringLiteral("TelnetServerWnd"));
    SetFormINI(ini);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *menuBar = new QMenuBar(this);
    QMenu *functions = menuBar->addMenu(QStringLiteral("Functions"));
    functions->setObjectName(QStringLiteral("FunctionsMenu"));
    layout->setMenuBar(menuBar);
    const auto action = [this, functions](const char *name, const char *text, const char *hint) {
        auto *a = new QAction(QLatin1String(text), this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(QLatin1String(hint));
        functions->addAction(a);
        addAction(a);
        return a;
    };
    QAction *add = action("AddAct", "Add a new Server Entry", "Add a new Server to the List");
    QAction *del = action("DeleteAct", "Delete a Server Entry", "Delete the selected Server from the List");
    QAction *edit = action("EditAct", "Edit a Server Entry", "Edit the selected Server Parameters");
    QAction *autostart = action("AutostartAct", "Start all Autostart Servers",
                                "Start all Servers which have the Autostart Option set on");
    QAction *stopAll = action("StopAllServers", "Stop all Servers", "Stop all active Servers");
    m_availableOnly = {add, del, edit};
    setContextMenuPolicy(Qt::ActionsContextMenu);

    m_top = new QWidget(this);
    m_top->setObjectName(QStringLiteral("TopPanel"));
    auto *topRow = new QHBoxLayout(m_top);
    topRow->setContentsMargins(0, 0, 0, 0);
    auto *connectBtn = new QToolButton(m_top);
    connectBtn->setObjectName(QStringLiteral("ConnectBtn"));
    connectBtn->setText(QStringLiteral("Connect"));
    connectBtn->setToolTip(QStringLiteral("Connect to the selected Server"));
    auto *disconnectBtn = new QToolButton(m_top);
    disconnectBtn->setObjectName(QStringLiteral("DisconnectBtn"));
    disconnectBtn->setText(QStringLiteral("Disconnect"));
    topRow->addWidget(connectBtn);
    topRow->addWidget(disconnectBtn);
    const auto button = [this, topRow](const char *name, const char *text, QAction *does) {
        auto *b = new QPushButton(QLatin1String(text), m_top);
        b->setObjectName(QLatin1String(name));
        topRow->addWidget(b);
        connect(b, &QPushButton::clicked, does, &QAction::trigger);
        // shown while the action is
        connect(does, &QAction::changed, b, [b, does] { b->setVisible(does->isVisible()); });
    };
    button("EditBtn", "Edit", edit);
    button("AddBtn", "Add", add);
    button("DeleteBtn", "Delete", del);
    topRow->addStretch(1);
    layout->addWidget(m_top);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("ServerTabs"));
    m_activePage = new QWidget(m_tabs);
    m_activePage->setObjectName(QStringLiteral("ActiveServersPage"));
    auto *activeRow = new QHBoxLayout(m_activePage);
    m_servers = new QListWidget(m_activePage);
    m_servers->setObjectName(QStringLiteral("Servers"));
    m_servers->setMaximumWidth(160);
    activeRow->addWidget(m_servers);
    m_windows = new QWidget(m_activePage);
    m_windows->setObjectName(QStringLiteral("WindowsPanel"));
    m_windows->setMinimumWidth(140);
    auto *windowsCaption = new QLabel(QStringLiteral("Windows"), m_windows);
    windowsCaption->move(8, 8);
    activeRow->addWidget(m_windows, 1);
    auto *details = new QWidget(m_activePage);
    details->setObjectName(QStringLiteral("DetailPanel"));
    auto *form = new QFormLayout(details);
    m_state = valueLabel(details, "StateLabel");
    QFont big = m_state->font();
    big.setPointSize(big.pointSize() + 6);
    m_state->setFont(big);
    form->addRow(m_state);
    m_host = valueLabel(details, "HostLabel");
    form->addRow(QStringLiteral("to:"), m_host);
    m_call = valueLabel(details, "CallLabel");
    m_callRow = new QLabel(QStringLiteral("With Call:"), details);
    form->addRow(m_callRow, m_call);
    m_lastReceived = valueLabel(details, "LastReceivedLabel");
    form->addRow(QStringLiteral("Last Message Recvd: "), m_lastReceived);
    m_aliveSent = valueLabel(details, "AliveSentLabel");
    form->addRow(QStringLiteral("Last Alive-Msg. Sent: "), m_aliveSent);
    m_reconnects = valueLabel(details, "ReconnectsLabel");
    form->addRow(QStringLiteral("Nr. of auto Reconnects: "), m_reconnects);
    m_trace = new QCheckBox(QStringLiteral("Trace Active"), details);
    m_trace->setObjectName(QStringLiteral("TraceBox"));
    form->addRow(m_trace);
    m_error = new QPlainTextEdit(details);
    m_error->setObjectName(QStringLiteral("ErrorMemo"));
    m_error->setReadOnly(true);
    m_error->setMaximumHeight(60);
    form->addRow(new QLabel(QStringLiteral("Last Error Message"), details));
    form->addRow(m_error);
    m_errorCode = valueLabel(details, "ErrorCodeLabel");
    form->addRow(QStringLiteral("Error Code:"), m_errorCode);
    activeRow->addWidget(details, 1);
    m_tabs->addTab(m_activePage, QStringLiteral("Active Servers"));

    m_availablePage = new QWidget(m_tabs);
    m_availablePage->setObjectName(QStringLiteral("AvailableServersPage"));
    auto *gridBox = new QVBoxLayout(m_availablePage);
    gridBox->setContentsMargins(0, 0, 0, 0);
    m_gridControl = new tnk::grid::TGridControl(m_availablePage);
    m_gridControl->setObjectName(QStringLiteral("ServerGrid"));
    m_gridControl->GroupPanel()->show();
    m_gridControl->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridControl->View()->installEventFilter(this);
    gridBox->addWidget(m_gridControl);
    m_tabs->addTab(m_availablePage, QStringLiteral("Available Servers"));
    layout->addWidget(m_tabs, 1);

    m_status = AddStatusPanel(this, layout);
    AddTelnetHelpKey(this);
    connect(connectBtn, &QToolButton::clicked, this, &TTelnetServerWnd::ConnectClick);
    connect(disconnectBtn, &QToolButton::clicked, this, &TTelnetServerWnd::DisconnectClick);
    connect(add, &QAction::triggered, this, &TTelnetServerWnd::AddServer);
    connect(del, &QAction::triggered, this, &TTelnetServerWnd::DeleteServer);
    connect(edit, &QAction::triggered, this, &TTelnetServerWnd::EditServer);
    connect(autostart, &QAction::triggered, this, &TTelnetServerWnd::StartAutostartServers);
    connect(stopAll, &QAction::triggered, this, &TTelnetServerWnd::StopAllServers);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TTelnetServerWnd::tabChanged);
    connect(m_servers, &QListWidget::currentRowChanged, this, &TTelnetServerWnd::ShowServerDetails);
    connect(m_trace, &QCheckBox::toggled, this, [this](bool on) {
        if (TServerConnection *c = selectedConnection())
            c->LogFile()->SetActive(on);
    });
    connect(m_gridControl->View(), &QAbstractItemView::doubleClicked, this, &TTelnetServerWnd::EditServer);
    connect(&m_grid, &tnk::grid::TGridModel::ViewStateChanged, this, &TTelnetServerWnd::focusChanged);
    connect(&ClusterNotices(), &TClusterNotices::TelnetRefreshRequested, this,
            [this](bool clearStatus, bool rebuildButtons) {
                if (rebuildButtons)
                    m_rebuild = true;
                RequestRefresh(clearStatus);
            });

    m_search = new tnk::grid::TGridIncSearch(&m_grid, this);
    loadTable();
    m_tabs->setCurrentWidget(m_availablePage);
    tabChanged();
    resize(720, 440);
}

TTelnetServerWnd::~TTelnetServerWnd()
{
    if (m_editor)
        CloseWindowFrame(m_editor);
    m_grid.SetDataSet(nullptr);
    m_table.Close();
}

void TTelnetServerWnd::loadTable()
{
    m_db.open(QStringLiteral(":memory:"), tnk::jet::OpenMode::OpenOrCreate);
    m_db.execute(QStringLiteral(
        "CREATE TABLE Serverlist (RecId INTEGER NOT NULL PRIMARY KEY, Host TEXT(50), Name TEXT(80), "
        "Description TEXT(50), AltHost MEMO, Port TEXT(30), Script MEMO, Autostart INTEGER, Type TEXT(5))"));
    for (TServerRow row : GetTCPConnectionControler(SettingsIni()).ServerList.Rows) {
        TServerList::Fit(row);
        m_db.execute(
            QStringLiteral("INSERT INTO Serverlist (RecId, Host, Name, Description, AltHost, Port, "
                           "Script, Autostart, Type) VALUES (:id, :host, :name, :descr, :alt, :port, "
                           ":script, :auto, :type)"),
            {{QStringLiteral("id"), row.RecId},
             {QStringLiteral("host"), row.Host},
             {QStringLiteral("name"), row.Name},
             {QStringLiteral("descr"), row.Description},
             {QStringLiteral("alt"), row.AltHost},
             {QStringLiteral("port"), row.Port},
             {QStringLiteral("script"), row.Script},
             {QStringLiteral("auto"), row.Autostart ? 1 : 0},
             {QStringLiteral("type"), row.Type}});
    }
    m_table.SetConnection(&m_db);
    m_table.SetTableName(QStringLiteral("Serverlist"));
    m_table.SetIndexFieldNames(QStringLiteral("RecId"));
    m_table.Open();

    m_grid.SetDataSet(&m_table);
    m_grid.SetKeyFieldName(QStringLiteral("RecId"));
    struct ColumnDef {
        const char *field;
        int width;
    };
    const ColumnDef columns[] = {{"Type", 50},     {"Autostart", 50},    {"Name", 120},
                                 {"Host", 144},    {"Description", 144}, {"Port", 214},
                                 {"AltHost", 120}, {"Script", 74},       {"RecId", 40}};
    for (const ColumnDef &d : columns) {
        TGridColumn c;
        c.Name = QLatin1String(d.field) + QStringLiteral("Column");
        c.FieldName = QLatin1String(d.field);
        c.Caption = ColumnCaption(c.FieldName);
        c.Width = d.width;
        if (c.FieldName == QLatin1String("Autostart")) {
            c.Kind = tnk::grid::TColumnKind::Check;
            c.Caption = TranslateText(QStringLiteral("Auto Start"));
        }
        c.Visible = c.FieldName != QLatin1String("RecId");
        m_grid.AddColumn(c);
    }
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] {
            for (int i = 0; i < m_grid.ColumnCount(); ++i) {
                TGridColumn &c = m_grid.Column(i);
                c.Caption = c.FieldName == QLatin1String("Autostart")
                                ? TranslateText(QStringLiteral("Auto Start"))
                                : ColumnCaption(c.FieldName);
            }
            emit m_grid.headerDataChanged(Qt::Horizontal, 0, m_grid.ColumnCount() - 1);
        });
    // names sort as the operator reads them, whatever their case
    m_grid.CompareHook = [](int, const QVariant &a, const QVariant &b) {
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return a.toString().compare(b.toString(), Qt::CaseInsensitive);
        return QVariant::compare(a, b) == QPartialOrdering::Less      ? -1
               : QVariant::compare(a, b) == QPartialOrdering::Greater ? 1
                                                                      : 0;
    };
    m_grid.LoadLayout(gridLayoutFile());
    m_grid.Rebuild();
    m_gridControl->SetGridModel(&m_grid);
    m_gridControl->View()->SyncFromModel();
    m_search->SetColumn(m_grid.FindColumnByField(QStringLiteral("Name")));
    const TServerRow *current = GetTCPConnectionControler(SettingsIni()).ServerList.CurrentRow();
    if (!FocusRecId(current ? current->RecId : -1) && m_grid.VisibleCount() > 0)
        FocusRecId(qint32(m_grid.KeyValue(m_grid.VisibleNode(0)).toLongLong()));
}

void TTelnetServerWnd::refreshGrid(qint32 focus)
{
    m_gridGuard = true;
    m_grid.Rebuild();
    m_gridControl->View()->SyncFromModel();
    m_gridGuard = false;
    FocusRecId(focus);
}

TTelnetEditForm *TTelnetServerWnd::Editor() const
{
    return m_editor;
}

qint32 TTelnetServerWnd::FocusedRecId() const
{
    const TGridNode *node = m_grid.FocusedNode();
    if (!node || node->IsGroup())
        return -1;
    return qint32(m_grid.KeyValue(node).toLongLong());
}

bool TTelnetServerWnd::FocusRecId(qint32 recId)
{
    TGridNode *node = recId >= 0 ? m_grid.FindNodeByKey(qlonglong(recId)) : nullptr;
    if (!node)
        return false;
    for (TGridNode *p = node->Parent; p; p = p->Parent)
        m_grid.SetExpanded(p, true);
    m_grid.SetFocusedNode(node);
    m_gridControl->View()->SyncFromModel();
    return true;
}

int TTelnetServerWnd::listIndexOfRecId(qint32 recId) const
{
    const std::vector<TServerRow> &rows = GetTCPConnectionControler(SettingsIni()).ServerList.Rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].RecId == recId)
            return int(i);
    return -1;
}

bool TTelnetServerWnd::SaveServerList(bool toFile)
{
    TServerList &list = GetTCPConnectionControler(SettingsIni()).ServerList;
    const qint32 current = list.CurrentRow() ? list.CurrentRow()->RecId : -1;
    std::vector<TServerRow> rows;
    tnk::jet::Query q = m_db.query(QStringLiteral(
        "SELECT RecId, Host, Name, Description, AltHost, Port, Script, Autostart, Type FROM Serverlist "
        "ORDER BY RecId"));
    while (q.next()) {
        TServerRow row;
        row.RecId = qint32(q.value(0).toLongLong());
        row.Host = q.value(1).toString();
        row.Name = q.value(2).toString();
        row.Description = q.value(3).toString();
        row.AltHost = q.value(4).toString();
        row.Port = q.value(5).toString();
        row.Script = q.value(6).toString();
        row.Autostart = q.value(7).toLongLong() != 0;
        row.Type = q.value(8).toString();
        rows.push_back(row);
    }
    list.Rows = std::move(rows);
    list.Current = listIndexOfRecId(current);
    if (!toFile)
        return true;
    QString error;
    if (list.Save(&error))
        return true;
    ShowErrorMessage(error, this);
    return false;
}

void TTelnetServerWnd::RequestRefresh(bool clearStatus)
{
    if (!m_refreshPending) {
        m_refreshPending = true;
        tnk::messages::post(this, MsgProgramCommand, kRefreshCode);
    }
    if (clearStatus)
        setStatus(QString());
}

void TTelnetServerWnd::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code != kRefreshCode) {
        TTNKBaseForm::HandleProgramCommand(code, lParam);
        return;
    }
    m_refreshPending = false;
    ++m_refreshes;
    RefreshServerList();
}

void TTelnetServerWnd::RefreshServerList()
{
    const int selected = m_servers->currentRow();
    const QSignalBlocker block(m_servers);
    m_servers->clear();
    if (TCPControllerExists()) {
        const TServerCollection &servers = GetTCPConnectionControler(SettingsIni()).Servers;
        for (int i = 0; i < servers.Count(); ++i) {
            // a name as the operator gave it, not a dictionary key
            auto *item = new QListWidgetItem(servers.At(i)->Name);
            m_servers->addItem(item);
        }
    }
    if (m_servers->count() > 0)
        m_servers->setCurrentRow(selected >= 0 && selected < m_servers->count() ? selected : 0);
    ShowServerDetails();
}

TServerConnection *TTelnetServerWnd::selectedConnection() const
{
    const QListWidgetItem *item = m_servers->currentItem();
    return item ? FindServerConnection(item->text()) : nullptr;
}

void TTelnetServerWnd::ShowServerDetails()
{
    TServerConnection *c = selectedConnection();
    if (!c) {
        removeWindowButtons();
        m_buttonsOf.clear();
        return;
    }
    {
        const QSignalBlocker block(m_trace);
        m_trace->setChecked(c->LogFile() && c->LogFile()->Active());
    }
    QFont stateFont = m_state->font();
    QPalette palette = m_state->palette();
    stateFont.setBold(false);
    palette.setColor(QPalette::WindowText, this->palette().color(QPalette::WindowText));
    if (InternetReportedDown()) {
        m_state->setText(InternetDownText());
    } else if (c->IsConnected()) {
        m_state->setText(TranslateText(QStringLiteral("Connected")));
        stateFont.setBold(true);
        palette.setColor(QPalette::WindowText, Qt::red);
    } else {
        m_state->setText((c->NoAutoReconnect ? TranslateText(QStringLiteral("Manually")) + u' ' : QString()) +
                         TranslateText(QStringLiteral("Disconnected")));
    }
    m_state->setFont(stateFont);
    m_state->setPalette(palette);
    m_host->setText(c->ClientHost() + u':' + QString::number(c->ClientPort()));
    m_lastReceived->setText(timeOfDay(c->LastReceived));
    m_aliveSent->setText(timeOfDay(c->AliveSent));
    m_reconnects->setText(QString::number(c->Reconnects));
    m_call->setText(c->SSID > 0 ? c->CallUsed + u'-' + QString::number(c->SSID) : c->CallUsed);
    m_call->setVisible(!c->CallUsed.isEmpty());
    m_callRow->setVisible(!c->CallUsed.isEmpty());
    m_error->setPlainText(c->LastErrorText);
    m_errorCode->setText(c->LastErrorCode != 0 ? QString::number(c->LastErrorCode) : QString());
    if (m_rebuild || c->Name.compare(m_buttonsOf, Qt::CaseInsensitive) != 0) {
        removeWindowButtons();
        m_rebuild = false;
        buildWindowButtons(*c);
    }
}

void TTelnetServerWnd::removeWindowButtons()
{
    qDeleteAll(m_windows->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly));
}

void TTelnetServerWnd::buildWindowButtons(TServerConnection &c)
{
    m_buttonsOf = c.Name;
    int top = 36;
    const auto place = [this, &top](const QString &caption, int left) {
        auto *b = new QPushButton(caption, m_windows);
        // the width of the caption, but never past the button row's end
        const int wanted = b->fontMetrics().horizontalAdvance(caption) + 32;
        b->setGeometry(left, top, std::min(wanted, m_top->width() - left - 4), 25);
        b->show();
        top += 28;
        return b;
    };
    const QString name = c.Name;
    QPushButton *server = place(name, 8);
    server->setObjectName(QStringLiteral("ServerWindowBtn"));
    connect(server, &QPushButton::clicked, this, [name] {
        if (TServerConnection *found = FindServerConnection(name))
            OpenServerWindow(*found);
    });
    if (const auto *irc = qobject_cast<TIRCServer *>(&c)) {
        int n = 0;
        for (const TIRCChannel &channel : irc->IRCClient()->Channels()) {
            const QString channelName = channel.Name;
            QPushButton *b = place(channelName, 32);
            b->setObjectName(QStringLiteral("ChannelBtn%1").arg(n++));
            connect(b, &QPushButton::clicked, this, [name, channelName] {
                if (TIRCServer *found = FindIRCConnection(name))
                    found->OpenChannelWindow(channelName);
            });
        }
    }
    m_windows->setMinimumHeight(top);
}

void TTelnetServerWnd::setStatus(const QString &text)
{
    m_status->setText(text);
}

QString TTelnetServerWnd::StatusText() const
{
    return m_status->text();
}

QString TTelnetServerWnd::rowText(const QString &name) const
{
    const TServerList &list = GetTCPConnectionControler(SettingsIni()).ServerList;
    const int i = list.IndexOfName(name);
    if (i < 0)
        return QString();
    const TServerRow &row = list.Rows[size_t(i)];
    return QStringLiteral(" (") + row.Host + u':' + row.Port + QStringLiteral(", ") + row.Description + u')';
}

void TTelnetServerWnd::ConnectClick()
{
    TTCPConnectionControler &controller = GetTCPConnectionControler(SettingsIni());
    TServerList &list = controller.ServerList;
    int index = -1;
    if (m_tabs->currentWidget() == m_activePage) {
        const QListWidgetItem *item = m_servers->currentItem();
        index = item ? list.IndexOfName(item->text()) : -1;
    } else {
        SaveServerList(false);
        index = listIndexOfRecId(FocusedRecId());
    }
    if (index < 0)
        return;
    list.Current = index;
    const QString name = list.Rows[size_t(index)].Name;
    setStatus(FormatWithText(TranslateText(QStringLiteral("Connecting to %s.")), name) + rowText(name));
    controller.DoConnect(true);
    if (TServerConnection *c = controller.Servers.FindByName(name)) {
        OpenServerWindow(*c);
        c->UpdateStatus(QString(), LineCode::NoState);
    }
    RequestRefresh(false);
}

void TTelnetServerWnd::DisconnectClick()
{
    TTCPConnectionControler &controller = GetTCPConnectionControler(SettingsIni());
    TServerConnection *c = nullptr;
    if (m_tabs->currentWidget() == m_activePage) {
        c = selectedConnection();
        if (c && controller.ServerList.IndexOfName(c->Name) < 0)
            c = nullptr;
    } else {
        const int index = listIndexOfRecId(FocusedRecId());
        if (index >= 0)
            c = controller.Servers.FindByName(controller.ServerList.Rows[size_t(index)].Name);
    }
    if (c)
        DisconnectandRemove(c);
}

void TTelnetServerWnd::DisconnectandRemove(TServerConnection *c)
{
    c->UserDisconnect = true;
    c->NoAutoReconnect = true;
    setStatus(FormatWithText(TranslateText(QStringLiteral("Disconnecting from %s.")), c->Name) +
              rowText(c->Name));
    // a connect attempt runs on without blocking: the connection goes when it has ended
    if (c->ConnectLoopRunning)
        c->AfterConnectAttempt = [](TServerConnection *done) { CanRemouveConnection(done); };
    else
        CanRemouveConnection(c);
    RefreshServerList();
}

void TTelnetServerWnd::StopAllServers()
{
    if (!TCPControllerExists())
        return;
    TServerCollection &servers = GetTCPConnectionControler(SettingsIni()).Servers;
    for (int i = servers.Count() - 1; i >= 0; --i)
        if (i < servers.Count())
            DisconnectandRemove(servers.At(i));
}

void TTelnetServerWnd::StartAutostartServers()
{
    GetTCPConnectionControler(SettingsIni()).StartAutostartServers();
    RefreshServerList();
}

TTelnetEditForm *TTelnetServerWnd::openEditor()
{
    if (m_editor) {
        BringWindowToFront(m_editor);
        return m_editor;
    }
    m_editor = new TTelnetEditForm(m_table, [this] {
        const bool saved = SaveServerList(true);
        refreshGrid(m_editor ? m_editor->BoundRow() : FocusedRecId());
        return saved;
    });
    ShowAsMdiChild(m_editor);
    return m_editor;
}

void TTelnetServerWnd::AddServer()
{
    if (m_tabs->currentWidget() != m_availablePage)
        return;
    m_inserting = true;
    const qint32 recId = GetTCPConnectionControler(SettingsIni()).ServerList.Append().RecId;
    m_table.Append();
    m_table.FieldByName(QStringLiteral("RecId")).SetValue(recId);
    for (const char *field : {"Host", "Name", "Description", "AltHost", "Port", "Script", "Type"})
        m_table.FieldByName(QLatin1String(field)).SetValue(QString());
    m_table.FieldByName(QStringLiteral("Autostart")).SetValue(0);
    m_table.Post();
    SaveServerList(false);
    refreshGrid(recId);
    m_inserting = false;
    m_lastFocus = recId;
    openEditor()->BindRow(recId);
}

void TTelnetServerWnd::EditServer()
{
    const qint32 recId = FocusedRecId();
    if (recId < 0)
        return;
    openEditor()->BindRow(recId);
}

void TTelnetServerWnd::DeleteServer()
{
    const qint32 recId = FocusedRecId();
    if (recId < 0 || !m_table.Locate(QStringLiteral("RecId"), {recId}))
        return;
    // the row after the deleted one keeps the focus
    QString nextName;
    const TGridNode *focused = m_grid.FocusedNode();
    const int at = m_grid.AbsoluteVisibleIndex(focused);
    for (int i = at + 1; i < m_grid.VisibleCount(); ++i) {
        const TGridNode *node = m_grid.VisibleNode(i);
        if (node && !node->IsGroup()) {
            nextName = m_grid.NodeValue(node, m_grid.FindColumnByField(QStringLiteral("Name"))).toString();
            break;
        }
    }
    m_table.Delete();
    if (m_editor && m_editor->BoundRow() == recId)
        m_editor->Unbind(); // nothing left to save
    SaveServerList(false);
    m_gridGuard = true;
    m_grid.Rebuild();
    m_gridControl->View()->SyncFromModel();
    m_gridGuard = false;
    for (int i = 0; i < m_grid.VisibleCount(); ++i) {
        TGridNode *node = m_grid.VisibleNode(i);
        if (node && !node->IsGroup() &&
            m_grid.NodeValue(node, m_grid.FindColumnByField(QStringLiteral("Name")))
                    .toString()
                    .compare(nextName, Qt::CaseInsensitive) == 0) {
            FocusRecId(qint32(m_grid.KeyValue(node).toLongLong()));
            break;
        }
    }
}

void TTelnetServerWnd::focusChanged()
{
    const qint32 recId = FocusedRecId();
    if (recId == m_lastFocus || m_gridGuard)
        return;
    m_lastFocus = recId;
    if (m_inserting || !m_editor || recId < 0)
        return;
    m_gridGuard = true;
    m_editor->BindRow(recId);
    m_gridGuard = false;
}

void TTelnetServerWnd::tabChanged()
{
    const bool available = m_tabs->currentWidget() == m_availablePage;
    for (QAction *a : std::as_const(m_availableOnly))
        a->setVisible(available);
}

bool TTelnetServerWnd::eventFilter(QObject *watched, QEvent *event)
{
    // typing in the grid finds the server by its name
    if (watched == m_gridControl->View() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (mods == Qt::NoModifier && key->key() == Qt::Key_Backspace && m_search->Active()) {
            m_search->Backspace();
            return true;
        }
        if (mods == Qt::NoModifier && !key->text().isEmpty() && key->text().at(0).isPrint() &&
            key->key() != Qt::Key_Space) {
            m_search->SetColumn(m_grid.FindColumnByField(QStringLiteral("Name")));
            if (!m_search->Type(key->text()))
                QApplication::beep();
            m_gridControl->View()->SyncFromModel();
            return true;
        }
        m_search->Clear();
    }
    return TTNKBaseForm::eventFilter(watched, event);
}

void TTelnetServerWnd::ActivationStep()
{
    if (!ProgramValues().ProgramClosing)
        RefreshServerList();
}

void TTelnetServerWnd::closeEvent(QCloseEvent *event)
{
    SaveServerList(true);
    SettingsIni().WriteString(kTelnetFormsSection, kPositionKey, WindowPosString(this));
    if (!m_grid.SaveLayout(gridLayoutFile()))
        qCWarning(lcCluster) << "grid layout not written:" << gridLayoutFile();
    if (m_editor)
        CloseWindowFrame(m_editor);
    TTNKBaseForm::closeEvent(event);
}

void OpenTelnetControlWindow()
{
    if (TTelnetServerWnd *open = windowCell()) {
        BringWindowToFront(open);
        return;
    }
    try {
        GetTCPConnectionControler(SettingsIni());
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromStdString(e.what()));
        return;
    }
    auto *window = new TTelnetServerWnd;
    windowCell() = window;
    ShowAsMdiChild(window);
    ApplyWindowPos(window, SettingsIni().ReadString(kTelnetFormsSection, kPositionKey));
    window->RefreshServerList();
}

TTelnetServerWnd *TelnetControlWindow()
{
    return windowCell();
}
