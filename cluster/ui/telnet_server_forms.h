#pragma once

// The terminal windows of the telnet and IRC connections: a plain terminal for a telnet host, the
// server window of an IRC connection, and the DX-cluster window that sorts a node's lines into tabs
// and sends the usual cluster commands and ten private ones. A window finds its connection by name
// each time it needs it; the connection lives on when the window closes.

#include "cluster/server_views.h"
#include "core/widgets/base_forms.h"

#include <QPointer>
#include <QStringList>

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class TFormINI;
class TMarkedTabs;
class TServerConnection;
class TTerminalPane;

class TTelnetServerBaseForm : public TTNKBaseForm, public TServerView {
    Q_OBJECT
public:
    explicit TTelnetServerBaseForm(QWidget *parent = nullptr);
    ~TTelnetServerBaseForm() override;

    // TServerView
    QObject *AsObject() override { return this; }
    void ShowLine(const QString &text, const QString &sender, int code) override;
    void AddLine(const QString &, int) override {}
    void ShowStatus(const QString &text, int state) override;
    void ReleaseView() override;

    virtual void SendLine(const QString &text);
    // The window's position from the settings.
    virtual void RestoreLayout();

    QString ConnectionName() const { return m_connectionName; }
    QString LayoutKey() const { return m_layoutKey; }
    void SetConnectionname(const QString &name);
    TServerConnection *Connection() const;
    // The font stored for a text control of this window.
    void LoadFont(QWidget *control);
    QString FontKey(const QWidget *control) const;

    // Commands 0 to 9 of [TelnetPrivateCommands], as stored.
    QStringList PrivateCommands;
    void LoadPrivateCommands();

    QLineEdit *InputEdit() const { return m_input; }
    QString StatusText() const;

    void ConnectClick();
    void DisconnectClick();
    void FontClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void forgetConnection();

    QWidget *m_top = nullptr;        // the button row
    QHBoxLayout *m_topRow = nullptr; // buttons of the window classes go here
    QVBoxLayout *m_body = nullptr;   // the panes
    QLineEdit *m_input = nullptr;
    QLabel *m_status = nullptr;
    QToolButton *m_connectBtn = nullptr;
    QToolButton *m_disconnectBtn = nullptr;
    QToolButton *m_fontBtn = nullptr;

private:
    QString m_connectionName;
    QString m_layoutKey;
};

// The terminal of a plain telnet host.
class TTelnetServerForm : public TTelnetServerBaseForm {
    Q_OBJECT
public:
    explicit TTelnetServerForm(QWidget *parent = nullptr);
    void AddLine(const QString &text, int code) override;
    void RestoreLayout() override;
    TTerminalPane *Pane() const { return m_pane; }

protected:
    TTerminalPane *m_pane = nullptr;
};

// The server window of an IRC connection.
class TIRCServerForm : public TTelnetServerForm {
    Q_OBJECT
public:
    explicit TIRCServerForm(QWidget *parent = nullptr);
    void ShowLine(const QString &text, const QString &sender, int code) override;
    void SendLine(const QString &text) override;
    void JoinClick();
};

// The window of a DX-cluster node.
class TDXCServerForm : public TTelnetServerBaseForm {
    Q_OBJECT
public:
    enum Pane { DXSpots, WWV, ToAll, ToMe, Server, PaneCount };

    explicit TDXCServerForm(QWidget *parent = nullptr);
    void AddLine(const QString &text, int code) override;
    void RestoreLayout() override;

    TMarkedTabs *Tabs() const { return m_tabs; }
    TTerminalPane *PaneAt(Pane pane) const { return m_panes[pane]; }
    // The private-command buttons made anew from the stored commands.
    void BuildPrivateButtons();
    QWidget *PrivatePanel(int n) const { return m_privatePanels[n]; }

    void SendAnnouncement();
    void SendDXSpot();
    void EditPrivateCommands();

private:
    TMarkedTabs *m_tabs = nullptr;
    TTerminalPane *m_panes[PaneCount] = {};
    QWidget *m_privatePanels[2] = {};
};

// "Send an Announcement": the message and whether it goes to every connected cluster.
class TTelnetAnnounceDLG : public TBtnBottomDlg {
    Q_OBJECT
public:
    explicit TTelnetAnnounceDLG(QWidget *parent = nullptr);
    QPlainTextEdit *MessageMemo() const { return m_memo; }
    QCheckBox *ClusterWideBox() const { return m_clusterWide; }
    // The command the cluster gets: the message as one line.
    QString Command() const;

private:
    QPlainTextEdit *m_memo = nullptr;
    QCheckBox *m_clusterWide = nullptr;
};

// The editor of the ten private telnet commands (one at a time).
class TTelnetBtnDlg : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TTelnetBtnDlg(QWidget *parent = nullptr);
    QTableWidget *Grid() const { return m_grid; }
    // The edited commands into the window's settings (an empty row keeps its stored command).
    void TakeCommands();

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TFormINI *m_ini = nullptr;
    QTableWidget *m_grid = nullptr;
};

// Opens the editor, or brings the open one to the front.
TTelnetBtnDlg *OpenTelnetBtnDlg();

// The private commands of the settings; row 0 proposes "SH/US" when empty.
QStringList StoredPrivateCommands();

// The terminal window of the connection: made by its kind when it has none, then shown.
TTelnetServerBaseForm *OpenServerWindow(TServerConnection &connection);
