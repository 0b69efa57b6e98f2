#include "cluster/ui/dx_announce_dialog.h"

#include "cluster/agw_link.h"
#include "cluster/irc_server.h"
#include "cluster/tcp_controller.h"
#include "cluster/ui/telnet_window_support.h"
#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kAnnounceServer = QStringLiteral("AnnounceServer");
constexpr int kMaxSpotLine = 255;

void warn(QWidget *parent, const QString &key)
{
    TMessageBoxRequest box;
    box.icon = TMsgBox::Warning;
    box.text = TranslateText(key);
    ShowMessageBox(parent, box);
}

QLineEdit *upperCaseEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &text) {
        const int at = e->cursorPosition();
        e->setText(text.toUpper());
        e->setCursorPosition(at);
    });
    return e;
}

int openConnections()
{
    try {
        return GetTCPConnectionControler(SettingsIni()).Servers.Count();
    } catch (const std::exception &e) {
        // without its cluster log the controller has no connections to offer
        ShowErrorMessage(QString::fromStdString(e.what()));
        return 0;
    }
}

} // namespace

TDXAnnouncedlg::TDXAnnouncedlg(QWidget *parent) : TBtnBottomDlg(parent)
{
    setObjectName(QStringLiteral("DXAnnouncedlg"));
    setWindowTitle(QStringLiteral("Make a DX-Announcement"));
    SetHelpKeyword(kTelnetHelpTopic);
    // "Announce" sends and keeps the dialog open
    OKBtn()->setText(QStringLiteral("Announce"));
    OKBtn()->setObjectName(QStringLiteral("AnnounceBtn"));
    disconnect(OKBtn(), &QPushButton::clicked, this, &QDialog::accept);
    connect(OKBtn(), &QPushButton::clicked, this, &TDXAnnouncedlg::Announce);

    auto *layout = new QVBoxLayout(Content());

    m_agwPanel = new QWidget(Content());
    m_agwPanel->setObjectName(QStringLiteral("AGWPanel"));
    auto *agw = new QGridLayout(m_agwPanel);
    agw->addWidget(new QLabel(QStringLiteral("Connect to:"), m_agwPanel), 0, 0);
    m_agwConnect = upperCaseEdit(m_agwPanel, "AGWConnectEdit");
    agw->addWidget(m_agwConnect, 0, 1);
    auto *agwConnect = new QPushButton(QStringLiteral("Connect"), m_agwPanel);
    agwConnect->setObjectName(QStringLiteral("AGWConnectBtn"));
    auto *agwDisconnect = new QPushButton(QStringLiteral("Disconnect"), m_agwPanel);
    agwDisconnect->setObjectName(QStringLiteral("AGWDisconnectBtn"));
    agw->addWidget(agwConnect, 0, 2);
    agw->addWidget(agwDisconnect, 0, 3);
    agw->addWidget(new QLabel(QStringLiteral("Connected to :"), m_agwPanel), 1, 0);
    m_connected = new QLineEdit(m_agwPanel);
    m_connected->setObjectName(QStringLiteral("ConnectedEdit"));
    m_connected->setReadOnly(true);
    agw->addWidget(m_connected, 1, 1, 1, 3);
    layout->addWidget(m_agwPanel);

    m_ddePanel = new QWidget(Content());
    m_ddePanel->setObjectName(QStringLiteral("DDEPanel"));
    auto *dde = new QGridLayout(m_ddePanel);
    dde->addWidget(new QLabel(QStringLiteral("Connect to:"), m_ddePanel), 0, 0);
    m_ddeConnect = upperCaseEdit(m_ddePanel, "DDEConnectEdit");
    dde->addWidget(m_ddeConnect, 0, 1);
    auto *ddeConnect = new QPushButton(QStringLiteral("Connect"), m_ddePanel);
    ddeConnect->setObjectName(QStringLiteral("DDEConnectBtn"));
    dde->addWidget(ddeConnect, 0, 2);
    dde->addWidget(
        new QLabel(QStringLiteral("Connect to DXTelnet Window, use the name in [] as connect name "),
                   m_ddePanel),
        1, 0, 1, 3);
    layout->addWidget(m_ddePanel);

    m_telnetPanel = new QWidget(Content());
    m_telnetPanel->setObjectName(QStringLiteral("TelnetPanel"));
    auto *telnet = new QGridLayout(m_telnetPanel);
    telnet->addWidget(new QLabel(QStringLiteral("Server:"), m_telnetPanel), 0, 0);
    m_servers = new QListWidget(m_telnetPanel);
    m_servers->setObjectName(QStringLiteral("ServerList"));
    m_servers->setSortingEnabled(true);
    m_servers->setMaximumHeight(90);
    telnet->addWidget(m_servers, 0, 1);
    telnet->addWidget(
        new QLabel(QStringLiteral("Select the Server over which you want to send the Announcement"),
                   m_telnetPanel),
        1, 0, 1, 2);
    layout->addWidget(m_telnetPanel);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Call"), Content()), 0, 0);
    fields->addWidget(new QLabel(QStringLiteral("QRG"), Content()), 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Remark"), Content()), 0, 2);
    m_call = upperCaseEdit(Content(), "CallEdit");
    m_qrg = new QLineEdit(Content());
    m_qrg->setObjectName(QStringLiteral("QRGEdit"));
    m_remark = new QLineEdit(Content());
    m_remark->setObjectName(QStringLiteral("RemarkEdit"));
    fields->addWidget(m_call, 1, 0);
    fields->addWidget(m_qrg, 1, 1);
    fields->addWidget(m_remark, 1, 2);
    fields->setColumnStretch(2, 1);
    layout->addLayout(fields);
    layout->addStretch(1);

    connect(agwConnect, &QPushButton::clicked, this, [this] {
        if (TPKAGW *link = GetAGWControl())
            link->ConnectTo(m_agwConnect->text().trimmed());
    });
    connect(agwDisconnect, &QPushButton::clicked, this, [] {
        if (TPKAGW *link = GetAGWControl())
            link->DisconnectCluster(true);
    });
    connect(ddeConnect, &QPushButton::clicked, this, [this] {
        TTKDDEServer *link = GetDDEServerControl();
        const QString topic = m_ddeConnect->text();
        if (!link || topic.isEmpty())
            return;
        link->DDETopic = topic.left(80);
        link->Connect();
    });

    // exactly one way is offered
    if (GetAGWControl()) {
        m_mode = AGWMode;
        ShowAGWState();
        m_agwConnect->setText(
            SettingsIni().ReadString(QStringLiteral("Packet"), QStringLiteral("Packet_Connect_Call")));
    } else if (TTKDDEServer *link = GetDDEServerControl()) {
        m_mode = DDEMode;
        m_ddeConnect->setText(link->DDETopic);
        link->Connect();
    } else {
        m_mode = TelnetMode;
        if (TCPControllerExists()) {
            const TServerCollection &servers = GetTCPConnectionControler(SettingsIni()).Servers;
            for (int i = 0; i < servers.Count(); ++i)
                m_servers->addItem(servers.At(i)->Name);
        }
        const QString last = SettingsIni().ReadString(kTelnetFormsSection, kAnnounceServer);
        const QList<QListWidgetItem *> found = m_servers->findItems(last, Qt::MatchFixedString);
        if (!last.isEmpty() && !found.isEmpty())
            m_servers->setCurrentItem(found.front());
        else if (m_servers->count() > 0)
            m_servers->setCurrentRow(0);
    }
    m_agwPanel->setVisible(m_mode == AGWMode);
    m_ddePanel->setVisible(m_mode == DDEMode);
    m_telnetPanel->setVisible(m_mode == TelnetMode);
    resize(480, 200);
}

void TDXAnnouncedlg::ShowAGWState()
{
    TPKAGW *link = GetAGWControl();
    QPalette palette = m_connected->palette();
    if (link && link->IsConnected()) {
        m_connected->setText(link->ConnectedCall);
        palette.setColor(QPalette::Base, Qt::cyan);
    } else {
        m_connected->setText(TranslateText(QStringLiteral("Disconnected")));
        palette.setColor(QPalette::Base, this->palette().color(QPalette::Window));
    }
    m_connected->setPalette(palette);
}

void TDXAnnouncedlg::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code == 30)
        ShowAGWState();
    else
        TBtnBottomDlg::HandleProgramCommand(code, lParam);
}

QString TDXAnnouncedlg::SpotLine()
{
    const QString call = TypedLine(m_call->text()).trimmed();
    QString qrg = TypedLine(m_qrg->text()).trimmed();
    if (call.isEmpty() || qrg.isEmpty()) {
        warn(this, QStringLiteral("Call and QRG are needed for a DX-Announcement"));
        return QString();
    }
    if (const qsizetype comma = qrg.indexOf(u','); comma >= 0)
        qrg[comma] = u'.';
    const QString remark = TypedLine(m_remark->text()).trimmed();
    return (QStringLiteral("DX ") + qrg + u' ' + call + u' ' + remark).left(kMaxSpotLine);
}

void TDXAnnouncedlg::Announce()
{
    const QString line = SpotLine();
    if (line.isEmpty())
        return;
    switch (m_mode) {
    case AGWMode: {
        TPKAGW *link = GetAGWControl();
        if (link && link->IsConnected())
            link->SendFrame(u'D', line);
        else
            warn(this, QStringLiteral("There is no Connection to the DX-Cluster, Please Connect first"));
        return;
    }
    case DDEMode:
        if (TTKDDEServer *link = GetDDEServerControl())
            link->PokeData(QStringLiteral("+++") + line + QStringLiteral("\r\n"));
        return;
    case TelnetMode:
        break;
    }
    if (!m_servers->currentItem() && m_servers->count() > 0)
        m_servers->setCurrentRow(0);
    const QListWidgetItem *item = m_servers->currentItem();
    TServerConnection *c = item ? FindServerConnection(item->text()) : nullptr;
    if (!c) {
        warn(this, QStringLiteral("No Server selected for DX-Announcement"));
        return;
    }
    SettingsIni().WriteString(kTelnetFormsSection, kAnnounceServer, c->Name);
    if (c->Kind == 4) {
        auto *irc = qobject_cast<TIRCServer *>(c);
        if (!irc || irc->CQDXChannel.isEmpty())
            return;
        QString error;
        if (!irc->IRCClient()->Say(irc->CQDXChannel, QChar(1) + QStringLiteral(" / ") + line + QChar(1),
                                   &error))
            irc->HandleError(0, error);
        return;
    }
    c->SendLine(line);
}

void ShowDXAnnounceDialog(const QString &call, const QString &frequencyKHz)
{
    if (!GetAGWControl() && !GetDDEServerControl() && openConnections() == 0) {
        warn(nullptr,
             QStringLiteral("Packet is not active or announce is not supported by Packet Connection"));
        return;
    }
    TDXAnnouncedlg dialog;
    dialog.CallEdit()->setText(call.toUpper());
    dialog.QRGEdit()->setText(frequencyKHz);
    ExecModalDialog(dialog);
}
