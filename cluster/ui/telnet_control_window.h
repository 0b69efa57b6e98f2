#pragma once

// The "Telnet Control Window ": the server list in a grid with its editor, connecting and
// disconnecting servers, the state of each open connection and the buttons that open its windows.
// Connections ask it to refresh whenever something changes; requests made in a row give one refresh.

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/grid_model.h"
#include "platform/jet/connection.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TServerConnection;
class TTelnetEditForm;

namespace tnk::grid {
class TGridControl;
class TGridIncSearch;
} // namespace tnk::grid

// Removes a connection: it leaves its channels, disconnects and goes from the collection.
void CanRemouveConnection(TServerConnection *connection);

class TTelnetServerWnd : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TTelnetServerWnd(QWidget *parent = nullptr);
    ~TTelnetServerWnd() override;

    // Asks for a refresh unless one is pending; with clearStatus the status text goes at once.
    void RequestRefresh(bool clearStatus);
    void RefreshServerList();
    void ShowServerDetails();
    // The refreshes the requests have made so far.
    int RefreshCount() const { return m_refreshes; }

    void ConnectClick();
    void DisconnectClick();
    void DisconnectandRemove(TServerConnection *connection);
    void StopAllServers();
    void StartAutostartServers();
    void AddServer();
    void EditServer();
    void DeleteServer();

    // The grid's focused row (its record number, -1 none) and focusing a row by record number.
    qint32 FocusedRecId() const;
    bool FocusRecId(qint32 recId);
    // Writes the window's table into the controller's server list (and its file when asked).
    bool SaveServerList(bool toFile);

    TTelnetEditForm *Editor() const;
    QTabWidget *Tabs() const { return m_tabs; }
    QListWidget *ServerNames() const { return m_servers; }
    QWidget *WindowsPanel() const { return m_windows; }
    QWidget *TopPanel() const { return m_top; }
    tnk::grid::TGridModel &Grid() { return m_grid; }
    tnk::grid::TGridControl *GridControl() const { return m_gridControl; }
    QString StatusText() const;

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void ActivationStep() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadTable();
    void refreshGrid(qint32 focus);
    void focusChanged();
    void tabChanged();
    TTelnetEditForm *openEditor();
    TServerConnection *selectedConnection() const;
    void removeWindowButtons();
    void buildWindowButtons(TServerConnection &c);
    void setStatus(const QString &text);
    QString rowText(const QString &name) const;
    int listIndexOfRecId(qint32 recId) const;

    tnk::jet::Connection m_db; // the server list as the grid's table, in memory
    tnk::dataset::TDataSet m_table;
    tnk::grid::TGridModel m_grid;
    tnk::grid::TGridControl *m_gridControl = nullptr;
    tnk::grid::TGridIncSearch *m_search = nullptr;
    QPointer<TTelnetEditForm> m_editor;

    QWidget *m_top = nullptr;
    QTabWidget *m_tabs = nullptr;
    QWidget *m_activePage = nullptr;
    QWidget *m_availablePage = nullptr;
    QListWidget *m_servers = nullptr;
    QWidget *m_windows = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_host = nullptr;
    QWidget *m_callRow = nullptr;
    QLabel *m_call = nullptr;
    QLabel *m_lastReceived = nullptr;
    QLabel *m_aliveSent = nullptr;
    QLabel *m_reconnects = nullptr;
    QCheckBox *m_trace = nullptr;
    QPlainTextEdit *m_error = nullptr;
    QLabel *m_errorCode = nullptr;
    QLabel *m_status = nullptr;
    QList<QAction *> m_availableOnly;

    QString m_buttonsOf; // the connection whose window buttons are shown
    bool m_rebuild = false;
    bool m_refreshPending = false;
    bool m_inserting = false;
    bool m_gridGuard = false;
    qint32 m_lastFocus = -1;
    int m_refreshes = 0;
};

// Creates the window once and shows it.
void OpenTelnetControlWindow();
TTelnetServerWnd *TelnetControlWindow();
