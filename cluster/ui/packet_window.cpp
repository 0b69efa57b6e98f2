#include "cluster/ui/packet_window.h"

#include "cluster/agw_link.h"
#include "cluster/cluster_notices.h"
#include "cluster/logging.h"
#include "cluster/packet_controller.h"
#include "cluster/ui/agw_connect.h"
#include "cluster/ui/window_style.h"
#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

using S = QString;

QPointer<TPacketWindow> &windowRef()
{
    static QPointer<TPacketWindow> window;
    return window;
}

QString &nextConfigName()
{
    static QString name = QStringLiteral("PacketWindow");
    return name;
}

constexpr int kMaxSendLine = 255;

} // namespace

TPacketWindow::TPacketWindow(const QString &configName, QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(S("TPacketWindow"));
    setWindowTitle(S("Packet Monitor Window"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_ini = new TFormINI(this);
    m_ini->SetGroup(S("PacketMonitorWindow"));
    m_ini->SetSection(configName.isEmpty() ? S("PacketWindow") : configName.left(32));
    m_ini->ReadIni();
    SetFormINI(m_ini);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    QAction *connectAct = addAction("Connectact", "Connect to Cluster");
    connect(connectAct, &QAction::triggered, this, [this] {
        if (TPKAGW *agw = GetAGWControl())
            AskConnect(*agw, true, this);
    });
    QAction *disc = addAction("DiscAct", "Disconnect from Cluster");
    connect(disc, &QAction::triggered, this, [] {
        if (TPKAGW *agw = GetAGWControl())
            agw->DisconnectCluster(false);
    });
    QAction *force = addAction("DiscForce", "Force Disconnect");
    connect(force, &QAction::triggered, this, [] {
        if (TPKAGW *agw = GetAGWControl())
            agw->DisconnectCluster(true);
    });
    QAction *clearCon =
        addAction("caClearCon", "Clear Conntected Traffic", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    QAction *clearSend =
        addAction("caClearSend", "Clear Send Traffic", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    QAction *clearMon =
        addAction("caClearMon", "Clear Monitor Traffic", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    QAction *lines = addAction("caSetPKLines", "Set Number of Lines");
    QAction *style = addAction("Windowstylemnu", "Standalone Window");
    connect(lines, &QAction::triggered, this, &TPacketWindow::SetPKLinesClick);
    connect(style, &QAction::triggered, this, &TPacketWindow::WindowstyleClick);

    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(S("MainMenu"));
    QMenu *functions = menuBar->addMenu(S("&Funktionen"));
    m_popup = new QMenu(this);
    m_popup->setObjectName(S("PopupMenu"));
    for (QMenu *menu : {functions, m_popup}) {
        menu->addActions({connectAct, disc, force});
        menu->addSeparator();
        menu->addActions({clearCon, clearSend, clearMon});
        menu->addSeparator();
        menu->addActions({lines, style});
    }
    layout->setMenuBar(menuBar);

    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(S("Connected to :"), this));
    m_conStatus = new QLineEdit(this);
    m_conStatus->setObjectName(S("ConStatus"));
    m_conStatus->setReadOnly(true);
    statusRow->addWidget(m_conStatus);
    statusRow->addStretch();
    auto *close = new QPushButton(S("Schliessen"), this);
    close->setObjectName(S("CloseBtn"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    statusRow->addWidget(close);
    layout->addLayout(statusRow);

    const auto pane = [this](const char *title, const char *name, QPushButton *scroll, QWidget *editor) {
        auto *box = new QGroupBox(QString::fromUtf8(title), this);
        box->setObjectName(QString::fromLatin1(name) + S("Box"));
        auto *l = new QVBoxLayout(box);
        if (scroll)
            l->addWidget(scroll, 0, Qt::AlignRight);
        l->addWidget(editor);
        return box;
    };
    const auto memo = [this](const char *name) {
        auto *e = new QTextEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setLineWrapMode(QTextEdit::NoWrap);
        e->document()->setMaximumBlockCount(MaxLines);
        return e;
    };
    m_connected = memo("ConnectedTraffic");
    m_monitor = memo("MonitorTraffic");
    m_input = new QPlainTextEdit(this);
    m_input->setObjectName(S("Input"));
    m_input->installEventFilter(this);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(S("Panes"));
    split->addWidget(pane("Connected Traffic", "ConnectedTraffic",
                          scrollButton("ConScrollBtn", &ConnectedScrollStopped), m_connected));
    split->addWidget(pane("Send Traffic", "Input", nullptr, m_input));
    split->addWidget(pane("Monitor Traffic", "MonitorTraffic",
                          scrollButton("MonScrollBtn", &MonitorScrollStopped), m_monitor));
    layout->addWidget(split, 1);

    connect(clearCon, &QAction::triggered, m_connected, &QTextEdit::clear);
    connect(clearSend, &QAction::triggered, m_input, &QPlainTextEdit::clear);
    connect(clearMon, &QAction::triggered, m_monitor, &QTextEdit::clear);
    connect(&ClusterNotices(), &TClusterNotices::MonitorLine, this, &TPacketWindow::ShowFrame);

    WindowStyle = m_ini->ReadBool(S("WindowStyle"), false);
    SetMaxLines(m_ini->ReadInteger(S("PKWindowLines"), 1000));
    UpdateStatus();
}

TPacketWindow::~TPacketWindow()
{
    try {
        m_ini->WriteBool(S("WindowStyle"), WindowStyle);
        m_ini->WriteInteger(S("PKWindowLines"), MaxLines);
        m_ini->WriteIni();
    } catch (const std::exception &e) {
        qCWarning(lcCluster) << "packet window settings not written:" << e.what();
    }
    if (windowRef() == this)
        windowRef() = nullptr;
}

QAction *TPacketWindow::addAction(const char *name, const char *caption, const QKeySequence &shortcut)
{
    return AddFormAction(this, name, caption, shortcut);
}

QPushButton *TPacketWindow::scrollButton(const char *name, bool *stopped)
{
    auto *b = new QPushButton(TranslateText(S("Stop")), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(S("Stop / Start scrolling"));
    connect(b, &QPushButton::clicked, this, [b, stopped] {
        *stopped = !*stopped;
        b->setText(TranslateText(*stopped ? S("Start") : S("Stop")));
    });
    return b;
}

void TPacketWindow::SetMaxLines(int lines)
{
    if (lines < 1)
        return;
    MaxLines = lines;
    // the panes hold no more lines than that; the oldest go first
    m_connected->document()->setMaximumBlockCount(lines);
    m_monitor->document()->setMaximumBlockCount(lines);
}

void TPacketWindow::append(QTextEdit *pane, const QString &text, const QColor &color, bool scrollStopped)
{
    const int keep = pane->verticalScrollBar()->value();
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(color);
    if (!pane->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text, format);
    if (scrollStopped)
        pane->verticalScrollBar()->setValue(keep);
    else
        pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
}

void TPacketWindow::ShowFrame(QChar kind, const QString &text)
{
    if (!GetAGWControl())
        return;
    static const QString connectedKinds = S("DHcd");
    static const QString monitorKinds = S("IPSTU");
    if (kind == u'Z') {
        UpdateStatus();
        return;
    }
    if (text.isEmpty())
        return;
    if (connectedKinds.contains(kind))
        append(m_connected, text, Qt::black, ConnectedScrollStopped);
    else if (monitorKinds.contains(kind))
        append(m_monitor, text, Qt::black, MonitorScrollStopped);
    else if (kind == u'W')
        append(m_connected, S(":>") + text, Qt::red, ConnectedScrollStopped);
}

void TPacketWindow::UpdateStatus()
{
    ShowConnectedCall(*m_conStatus);
}

void TPacketWindow::ParseInputLine(const QString &line, QChar &kind, QString &text)
{
    static const QString kinds = S("DPUVcdv");
    if (line.size() >= 2 && line[0] == u':' && kinds.contains(line[1])) {
        kind = line[1];
        text = line.mid(2);
    } else {
        kind = u'D';
        text = line;
    }
}

void TPacketWindow::SendLine(const QString &line)
{
    TPKAGW *agw = GetAGWControl();
    if (!agw)
        return;
    QChar kind;
    QString text;
    ParseInputLine(line.left(kMaxSendLine), kind, text);
    agw->SendFrame(kind, text);
}

bool TPacketWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // the line with the caret goes out; the line break then follows as typed
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            SendLine(m_input->textCursor().block().text());
    }
    return TTNKBaseForm::eventFilter(watched, event);
}

void TPacketWindow::SetPKLinesClick()
{
    QInputDialog box(this);
    box.setObjectName(S("LinesDialog"));
    box.setWindowTitle(TranslateText(S("Maximum number of Lines in Windows")));
    box.setLabelText(TranslateText(S("No. of Lines")));
    box.setTextValue(QString::number(MaxLines));
    if (ExecModalDialog(box) != QDialog::Accepted)
        return;
    bool ok = false;
    const int lines = box.textValue().trimmed().toInt(&ok);
    if (ok)
        SetMaxLines(lines);
}

void TPacketWindow::WindowstyleClick()
{
    WindowStyle = !WindowStyle;
    SwitchWindowStyle(this, WindowStyle, findChild<QAction *>(S("Windowstylemnu")));
}

void TPacketWindow::ShowPopupMenu()
{
    m_popup->popup(WindowFrame(this)->mapToGlobal(QPoint(10, 105)));
}

void TPacketWindow::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    if (code == 9)
        ShowPopupMenu();
    else
        TTNKBaseForm::HandleProgramCommand(code, lParam);
}

void TPacketWindow::showEvent(QShowEvent *event)
{
    TTNKBaseForm::showEvent(event);
    if (m_posRestored)
        return;
    m_posRestored = true;
    m_ini->RestoreWindowPos(this);
    QFont f = font();
    setFont(m_ini->ReadFont(S("FormFont"), f));
    SetNativeText(findChild<QAction *>(S("Windowstylemnu")),
                  WindowStyle ? S("Child Window") : S("Standalone Window"));
}

void TPacketWindow::closeEvent(QCloseEvent *event)
{
    m_ini->StoreWindowPos(this);
    TTNKBaseForm::closeEvent(event);
}

TPacketWindow *PacketWindow()
{
    return windowRef();
}

void ShowPacketWindow()
{
    const QString type = SettingsIni().ReadString(S("Packet"), S("Packet_Type"));
    if (type.compare(S("PKTENG"), Qt::CaseInsensitive) == 0 && !CurrentPacketController())
        StartAGWController(SettingsIni());
    if (!GetAGWControl()) {
        ShowInfoMessage(TranslateText(S("This function is only supported for PKTENG Packet Engine")));
        return;
    }
    if (TPacketWindow *window = windowRef()) {
        BringWindowToFront(window);
        return;
    }
    auto *window = new TPacketWindow(nextConfigName());
    windowRef() = window;
    ApplyWindowStyle(window, window->WindowStyle);
}

void OpenPacketWindowNamed(const QString &configName)
{
    nextConfigName() = configName.isEmpty() ? S("PacketWindow") : configName.left(32);
    ShowPacketWindow();
}

void OpenPacketWindow()
{
    OpenPacketWindowNamed(S("PacketWindow"));
}
