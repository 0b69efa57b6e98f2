#pragma once

// A CW/RTTY program link that stays inside the test: it records the commands sent, lets the test react
// to each as the program would, and hands the program's messages back as the real link does.

#include "qso/cw_program_link.h"

#include <QList>

#include <functional>

class TLoopbackCWLink : public TCWProgramLink {
public:
    using TCWProgramLink::TCWProgramLink;
    void SendCommand(int command) override;
    // A message of the program (delivered from the event loop).
    void Answer(quint32 wParam, qint64 lParam) { emit MessageReceived(wParam & 0xFFFF, lParam); }

    QList<int> Sent;
    std::function<void(int command)> OnCommand;
};

// Installs a loopback link for the lifetime of the scope.
class TLoopbackCWLinkScope {
public:
    TLoopbackCWLinkScope();
    ~TLoopbackCWLinkScope();
    TLoopbackCWLinkScope(const TLoopbackCWLinkScope &) = delete;
    TLoopbackCWLinkScope &operator=(const TLoopbackCWLinkScope &) = delete;
    TLoopbackCWLink &link;
};
