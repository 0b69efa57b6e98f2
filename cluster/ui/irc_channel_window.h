#pragma once

// The window of one joined IRC channel: the chat, the cluster traffic of a DX channel sorted into
// tabs, the users, and one talk page per user for private messages. It finds its connection and
// channel by name each time; closing it does not leave the channel.

#include "cluster/server_views.h"
#include "core/widgets/base_forms.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TIRCServer;
class TMarkedTabs;
class TTerminalPane;
struct TIRCChannel;

class TIRCdxChannelForm : public TTNKBaseForm, public TChannelView {
    Q_OBJECT
public:
    enum Pane { DXSpots, WWV, ToAll, Channel, PaneCount };

    explicit TIRCdxChannelForm(QWidget *parent = nullptr);
    ~TIRCdxChannelForm() override;

    // TChannelView
    QObject *AsObject() override { return this; }
    void AddChannelLine(const QString &text, const QString &sender, int code) override;
    void ShowChannelStatus(const QString &text, int state) override;
    void RefreshUsers() override;
    void SetTitle(const QString &caption) override { setWindowTitle(caption); }
    void SetServerAndChannel(const QString &serverName, const QString &channelName) override;
    void RestoreChannelLayout() override;
    void ShowView() override;
    void ReleaseView() override;

    QString ServerName() const { return m_serverName; }
    QString ChannelName() const { return m_channelName; }
    void SetServer(const QString &name) { m_serverName = name; }
    void SetChannel(const QString &name) { m_channelName = name; }

    // A line typed into the input field, sent as the shown tab asks.
    void SendInput();
    // A text beginning with "/": "/part" leaves the channel, any other command goes as a CTCP request.
    void SendCommand(const QString &text);
    void LeaveChannel(const QString &reason);
    void SendPrivate(const QString &nick, const QString &text);
    TTerminalPane *CreateTalkPage(const QString &nick);
    // The talk page of the nick (any case); none when it has none.
    TTerminalPane *TalkPage(const QString &nick) const;
    void CloseTalkPage(TTerminalPane *page);

    void SendAnnouncement();
    void SendDXSpot();
    void ChangeFont();
    bool BeepOnTalk() const;
    void SetBeepOnTalk(bool on);

    TMarkedTabs *Tabs() const { return m_tabs; }
    TTerminalPane *PaneAt(Pane pane) const { return m_panes[pane]; }
    QListWidget *UserList() const { return m_users; }
    QLineEdit *InputEdit() const { return m_input; }
    QPushButton *TalkButton() const { return m_talkBtn; }
    QString StatusText() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TIRCServer *connection() const;
    const TIRCChannel *channel() const;
    QString keyBase() const { return m_serverName + u'_' + m_channelName; }
    QString fontKey(const TTerminalPane *pane) const;
    // The pane of the shown tab; none on the users' tab.
    TTerminalPane *shownPane() const;
    void appendTo(TTerminalPane *pane, const QString &text, const QColor &colour, bool bold = false);
    void notConnectedNotice(TTerminalPane *pane);
    void tabChanged(int index);
    void userSelected();
    void talkButtonClick();
    void unregister();

    QString m_serverName;
    QString m_channelName;
    TMarkedTabs *m_tabs = nullptr;
    TTerminalPane *m_panes[PaneCount] = {};
    QWidget *m_usersPage = nullptr;
    QListWidget *m_users = nullptr;
    QLabel *m_nick = nullptr;
    QLabel *m_address = nullptr;
    QPushButton *m_talkBtn = nullptr;
    QLineEdit *m_input = nullptr;
    QLabel *m_status = nullptr;
    QAction *m_closeUserAct = nullptr;
    QAction *m_beepAct = nullptr;
    int m_talkPages = 0; // running number of the talk pages' names
    bool m_framed = false;
};
