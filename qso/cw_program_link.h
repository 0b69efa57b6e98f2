#pragma once

// The link to the CW or RTTY program that runs beside the logbook. Commands ("VUZ_CW": 0 to 32 a
// macro, 100/101 pause off/on, 110/111 transmit off/on) go out through the link; the program's
// messages ("CwType_Message", wParam and lParam) come back as MessageReceived, delivered from the
// event loop so that a program answering at once never re-enters the sender.
//
// The link in use is a local socket server: a program connects to the socket named by
// CWProgramSocketName() and exchanges one text line per message, "VUZ_CW <command>" from the
// logbook and "CwType_Message <wParam> <lParam>" from the program.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

class TCWProgramLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Hands the command to every program listening; returns once it is written.
    virtual void SendCommand(int command) = 0;

signals:
    // A message of the program: the low 16 bits of its wParam and its lParam.
    void MessageReceived(quint32 wParam, qint64 lParam);
};

// The path of the local socket of the CW/RTTY link (in the user's runtime folder).
QString CWProgramSocketName();

class TLocalSocketCWLink : public TCWProgramLink {
    Q_OBJECT
public:
    // Listens on the socket name; only the user's own programs may connect.
    explicit TLocalSocketCWLink(const QString &socketName, QObject *parent = nullptr);
    ~TLocalSocketCWLink() override;
    void SendCommand(int command) override;
    bool Listening() const;
    int PeerCount() const;

private:
    void Accept();
    void Read(QLocalSocket *socket);
    QLocalServer *m_server;
};

// The link the QSO entry uses: made on first use, or the one a test installed.
TCWProgramLink &CWProgramLink();
// Installs another link (tests); nullptr goes back to the local socket link.
void SetCWProgramLink(std::unique_ptr<TCWProgramLink> link);
