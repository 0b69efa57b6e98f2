#pragma once

// Starts an outside program (CW, RTTY, PSK and packet programs) with its parameters, optionally in
// its own folder and optionally waiting for it to end. The program is started directly with an
// argument list; no shell sees the parameters.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>

// A failure of the program starter; the message is meant for the operator.
class EAppExec : public std::runtime_error {
public:
    explicit EAppExec(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// The folder change before the start failed; the message is the system's.
class EAppExecChDir : public EAppExec {
public:
    using EAppExec::EAppExec;
};

// The program could not be started; the message is AppExecErrorText of the error number.
class EAppExecWinExec : public EAppExec {
public:
    using EAppExec::EAppExec;
};

// The text of an error number of TAppExec (2 "File was not found", ...).
QString AppExecErrorText(int errNo);

class TAppExec : public QObject {
    Q_OBJECT
public:
    enum TWindowState { wsNormal = 1, wsMinimized = 2, wsMaximized = 3 };
    static constexpr uint32_t InfiniteWait = 0xFFFFFFFFu;

    explicit TAppExec(QObject *owner = nullptr);

    bool ChangeDir = true;            // change the current folder to ExePath before starting
    QString ExeName;                  // found from the current folder or the search path
    bool Wait = false;                // wait for the program to end
    uint32_t WaitTime = InfiniteWait; // the longest wait in milliseconds

    int ErrNo() const { return m_errNo; } // -1 before a start; 0 after a finished wait
    QString ExePath() const { return m_exePath; }
    // Stores the folder without a trailing separator, unless it is a root ("/", "\", "C:\").
    void SetExePath(const QString &path);
    // One line per parameter line; a line may hold several blank-separated (or quoted) words.
    QStringList ExeParams() const { return m_exeParams; }
    void SetExeParams(const QStringList &params) { m_exeParams = params; }
    // Kept for the callers; an outside program on this platform chooses its own window state.
    TWindowState WindowState() const { return m_windowState; }
    void SetWindowState(TWindowState state) { m_windowState = state; }

    // Throws EAppExecChDir or EAppExecWinExec.
    void Execute();

private:
    int m_errNo = -1;
    QString m_exePath;
    QStringList m_exeParams;
    TWindowState m_windowState = wsNormal;
};
