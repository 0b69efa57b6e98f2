#pragma once

// What the cluster logic tells the windows. The windows library turns each signal into its window
// message (MsgSpotLine, MsgProgramCommand) or into a line of the packet monitor.

#include <QObject>
#include <QString>

class TPKAGW;

class TClusterNotices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Posted to every form: a line was stored (kind, number).
    void SpotLinePosted(int wParam, int lParam);
    // Sent to every form at once: the web spot reader failed (5, 0).
    void SpotLineSent(int wParam, int lParam);
    // Posted to every form: MsgProgramCommand (30 when the packet link state changed).
    void ProgramCommand(int wParam, int lParam);
    // A line for the packet monitor with the frame's kind letter.
    void MonitorLine(QChar kind, const QString &text);
    // The AGW link waits for its engine to come up; the link's EngineWaitEnded ends the wait.
    void EngineWaitStarted(TPKAGW *link);
    // The telnet control window is to show the connections anew (with clearStatus its status text
    // goes; with rebuildButtons its window buttons are made anew).
    void TelnetRefreshRequested(bool clearStatus, bool rebuildButtons);
    // A server is being connected at start: a line for the splash screen.
    void ServerConnectText(const QString &text);
};

TClusterNotices &ClusterNotices();
