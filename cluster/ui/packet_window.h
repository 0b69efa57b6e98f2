#pragma once

// The window "Packet Monitor Window": the traffic of the AGW packet engine, what the cluster node and
// the operator exchanged on the connection apart from what the engine monitored of other stations, and
// the input from which the operator sends lines to the engine. At most one exists.

#include "core/widgets/base_forms.h"

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class TFormINI;

class TPacketWindow : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TPacketWindow(const QString &configName, QWidget *parent = nullptr);
    ~TPacketWindow() override;

    int MaxLines = 1000; // per pane
    bool WindowStyle = false;
    bool ConnectedScrollStopped = false;
    bool MonitorScrollStopped = false;

    QTextEdit *ConnectedPane() const { return m_connected; }
    QTextEdit *MonitorPane() const { return m_monitor; }
    QPlainTextEdit *Input() const { return m_input; }
    TFormINI *Settings() const { return m_ini; }

    // A line the AGW engine link handled or sent, by its frame kind.
    void ShowFrame(QChar kind, const QString &text);
    void UpdateStatus();
    // The frame kind and text of a typed line: ":v..." sends a "v" frame, any line else a "D" frame.
    static void ParseInputLine(const QString &line, QChar &kind, QString &text);
    void SendLine(const QString &line);
    void SetMaxLines(int lines);
    void SetPKLinesClick();
    void WindowstyleClick();
    void ShowPopupMenu();

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addAction(const char *name, const char *caption, const QKeySequence &shortcut = QKeySequence());
    QPushButton *scrollButton(const char *name, bool *stopped);
    void append(QTextEdit *pane, const QString &text, const QColor &color, bool scrollStopped);

    TFormINI *m_ini = nullptr;
    QTextEdit *m_connected = nullptr;
    QTextEdit *m_monitor = nullptr;
    QPlainTextEdit *m_input = nullptr;
    QLineEdit *m_conStatus = nullptr;
    QMenu *m_popup = nullptr;
    bool m_posRestored = false;
};

// Starts the AGW engine link first when the packet type is PKTENG and no source runs; then brings the
// window forward or creates it. Without an AGW link it says that only the engine is supported.
void ShowPacketWindow();
void OpenPacketWindow();
// The configuration name (at most 32 characters) is the section the next window reads.
void OpenPacketWindowNamed(const QString &configName);
TPacketWindow *PacketWindow();
