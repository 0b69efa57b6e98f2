#pragma once

// What a telnet or IRC connection shows in its windows. The windows library implements these; the
// connections hold them by the window object's guarded pointer, so a closed window is never reached.
// Every view is a QObject (AsObject).

#include <QObject>
#include <QString>

#include <functional>

class TServerView {
public:
    virtual ~TServerView() = default;
    virtual QObject *AsObject() = 0;
    // A received or status line with its sender ("> ", ">>> ") and its line code.
    virtual void ShowLine(const QString &text, const QString &sender, int code) = 0;
    virtual void AddLine(const QString &text, int code) = 0;
    virtual void ShowStatus(const QString &text, int state) = 0;
    // The connection goes: the window closes and frees itself.
    virtual void ReleaseView() = 0;
};

class TChannelView {
public:
    virtual ~TChannelView() = default;
    virtual QObject *AsObject() = 0;
    virtual void AddChannelLine(const QString &text, const QString &sender, int code) = 0;
    // state 1000: a note for the status bar alone
    virtual void ShowChannelStatus(const QString &text, int state) = 0;
    virtual void RefreshUsers() = 0;
    virtual void SetTitle(const QString &caption) = 0;
    virtual void SetServerAndChannel(const QString &serverName, const QString &channelName) = 0;
    virtual void RestoreChannelLayout() = 0;
    virtual void ShowView() = 0;
    // Closes and frees the window.
    virtual void ReleaseView() = 0;
};

// Makes a new channel window; without one (no windows yet, or a test without them) channels have none.
using TChannelViewFactory = std::function<TChannelView *()>;
void SetChannelViewFactory(TChannelViewFactory factory);
TChannelView *MakeChannelView();
