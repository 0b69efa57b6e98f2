// The IRC channel window against a loopback IRC server: commands, announcements, talk pages and the
// window's life apart from the channel's.

#include "../irc_peer.h"
#include "support/widget_probe.h"

#include "cluster/irc_server.h"
#include "cluster/line_codes.h"
#include "cluster/tcp_controller.h"
#include "cluster/ui/irc_channel_window.h"
#include "cluster/ui/telnet_control_window.h"
#include "cluster/ui/telnet_server_forms.h"
#include "cluster/ui/terminal_pane.h"
#include "core/base/product_name.h"
#include "platform/sound/sound.h"

#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace tnk::test;
using tnk::sound::TSoundRecorder;

namespace {

class IRCChannelWindow : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        auto rec = std::make_unique<TSoundRecorder>();
        recorder = rec.get();
        tnk::sound::SetSoundOutput(std::move(rec));
        SetChannelViewFactory([this]() -> TChannelView * {
            auto *w = new TIRCdxChannelForm;
            windows.push_back(w);
            return w;
        });
    }
    void TearDown() override
    {
        for (const QPointer<TIRCdxChannelForm> &w : windows)
            delete w.data();
        tnk::sound::SetSoundOutput(nullptr);
        ServerTest::TearDown();
    }
    // Connected and joined to the channel; its window.
    TIRCdxChannelForm *Join(const QString &channel)
    {
        AddServer(QStringLiteral("Net"), QStringLiteral("127.0.0.1"), irc.port(), QStringLiteral("IRC"),
                  QStringLiteral("Join=") + channel);
        Controller().DoConnect(true);
        server = static_cast<TIRCServer *>(Controller().Servers.FindByName(QStringLiteral("Net")));
        EXPECT_NE(server, nullptr);
        EXPECT_TRUE(WaitFor([this] {
            return server && windows.size() == 1 && server->IRCClient()->FindChannel(QStringLiteral("#dx"));
        }));
        return windows.empty() ? nullptr : windows.back().data();
    }
    void Type(TIRCdxChannelForm *w, const QString &text)
    {
        w->InputEdit()->setText(text);
        KeyClick(w->InputEdit(), Qt::Key_Return);
    }
    TFakeIRCServer irc;
    TIRCServer *server = nullptr;
    TSoundRecorder *recorder = nullptr;
    std::vector<QPointer<TIRCdxChannelForm>> windows;
};

TEST_F(IRCChannelWindow, CommandsAndChatReachTheChannel)
{
    TIRCdxChannelForm *w = Join(QStringLiteral("#dx"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ServerName(), "Net");
    EXPECT_EQ(w->ChannelName(), "#dx");
    EXPECT_EQ(w->Tabs()->currentIndex(), TIRCdxChannelForm::Channel);

    struct Case {
        int tab;
        QString typed;
        QByteArray sent;
    };
    const Case cases[] = {
        {TIRCdxChannelForm::Channel, "hello all", "PRIVMSG #dx :hello all"},
        {TIRCdxChannelForm::Channel, "/x foo", "PRIVMSG #dx :\x01X  foo\x01"},
        {TIRCdxChannelForm::Channel, "/ SH/DX 5", "PRIVMSG #dx :\x01  SH/DX 5\x01"},
        {TIRCdxChannelForm::ToAll, "qrv tonight", "PRIVMSG #dx :\x01  ANN qrv tonight\x01"},
        // typed line breaks and CTCP delimiters do not make a second line
        {TIRCdxChannelForm::Channel, "one\r\nQUIT \x01two", "PRIVMSG #dx :oneQUIT two"},
    };
    for (const Case &c : cases) {
        w->Tabs()->setCurrentIndex(c.tab);
        Type(w, c.typed);
        EXPECT_TRUE(irc.waitForLine(c.sent)) << c.typed.toStdString();
        EXPECT_TRUE(w->InputEdit()->text().isEmpty());
    }
    // the echo with the own nick in the shown pane
    TTerminalPane *toAll = w->PaneAt(TIRCdxChannelForm::ToAll);
    EXPECT_EQ(toAll->LineText(toAll->LineCount() - 1), ">N0CALL> qrv tonight");
    for (const QByteArray &line : irc.lines())
        EXPECT_FALSE(line.startsWith("QUIT")) << line.constData();

    // the buttons
    control<QPushButton>(w, "ShDX5Btn")->click();
    EXPECT_TRUE(irc.waitForLine("PRIVMSG #dx :\x01  SH/DX 5\x01"));
    control<QPushButton>(w, "ShWWVBtn")->click();
    EXPECT_TRUE(irc.waitForLine("PRIVMSG #dx :\x01  SH/WWV 1\x01"));
}

TEST_F(IRCChannelWindow, PartLeavesWithTheProductsReasonOrTheOneTyped)
{
    TIRCdxChannelForm *w = Join(QStringLiteral("#dx"));
    ASSERT_NE(w, nullptr);
    Type(w, QStringLiteral("/part"));
    EXPECT_TRUE(irc.waitForLine("PART #dx :" + ProductName().toUtf8() + " IRC Client leaves"));
    ASSERT_TRUE(WaitFor([this] { return !server->IRCClient()->FindChannel(QStringLiteral("#dx")); }));
    EXPECT_EQ(w->StatusText(), "Not connected to the Channel");
    // once left, typing gives the notice and sends nothing
    const size_t sent = irc.lines().size();
    Type(w, QStringLiteral("anyone?"));
    TTerminalPane *chat = w->PaneAt(TIRCdxChannelForm::Channel);
    EXPECT_EQ(chat->LineText(chat->LineCount() - 1), "******Not connected to server.");
    EXPECT_TRUE(chat->LineBold(chat->LineCount() - 1));

    server->JoinChannel(QStringLiteral("#dx"));
    ASSERT_TRUE(
        WaitFor([this] { return server->IRCClient()->FindChannel(QStringLiteral("#dx")) != nullptr; }));
    Type(w, QStringLiteral("/PART bye"));
    EXPECT_TRUE(irc.waitForLine("PART #dx : bye"));
    EXPECT_GT(irc.lines().size(), sent);
}

TEST_F(IRCChannelWindow, PrivateMessagesOpenTalkPagesAndBeepWhenSwitchedOn)
{
    TIRCdxChannelForm *w = Join(QStringLiteral("#dx"));
    ASSERT_NE(w, nullptr);
    irc.say("friend", "N0CALL", "psst");
    ASSERT_TRUE(WaitFor([w] { return w->TalkPage(QStringLiteral("FRIEND")) != nullptr; }));
    TTerminalPane *page = w->TalkPage(QStringLiteral("friend"));
    EXPECT_TRUE(page->LineText(0).startsWith("-> psst ("));
    EXPECT_TRUE(recorder->Played.empty());

    w->SetBeepOnTalk(true);
    irc.say("friend", "N0CALL", "again");
    ASSERT_TRUE(WaitFor([page] { return page->LineCount() == 2; }));
    EXPECT_EQ(recorder->Played.size(), 1u);
    // a nick is shown as it stands, never read as markup
    irc.say("<b>x", "#dx", "<i>hi</i>");
    TTerminalPane *chat = w->PaneAt(TIRCdxChannelForm::Channel);
    ASSERT_TRUE(WaitFor([chat] { return chat->LineCount() > 0; }));
    EXPECT_EQ(chat->LineText(chat->LineCount() - 1), "<<b>x> <i>hi</i>");
    EXPECT_FALSE(chat->LineBold(chat->LineCount() - 1));

    // answering on the talk page goes to the user, echoed in navy
    w->Tabs()->setCurrentWidget(page);
    Type(w, QStringLiteral("hi there"));
    EXPECT_TRUE(irc.waitForLine("PRIVMSG friend :hi there"));
    EXPECT_EQ(page->LineText(2), "<- hi there");
    EXPECT_EQ(page->LineColour(2), QColor(0, 0, 128));
}

TEST_F(IRCChannelWindow, DecliningTheTalkPageStillSendsWithoutEcho)
{
    TIRCdxChannelForm *w = Join(QStringLiteral("#dx"));
    ASSERT_NE(w, nullptr);
    answer = TMsgBox::No;
    w->SendPrivate(QStringLiteral("dxs"), QStringLiteral("hello"));
    EXPECT_TRUE(irc.waitForLine("PRIVMSG dxs :hello"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0],
              "You are about to send a message to User dxs.\n\nDo you want to open a dialog page for this "
              "user ?");
    EXPECT_EQ(w->TalkPage(QStringLiteral("dxs")), nullptr);
    // Yes makes the page, with the echo
    answer = TMsgBox::Yes;
    w->SendPrivate(QStringLiteral("dxs"), QStringLiteral("again"));
    EXPECT_TRUE(irc.waitForLine("PRIVMSG dxs :again"));
    ASSERT_NE(w->TalkPage(QStringLiteral("dxs")), nullptr);
    EXPECT_EQ(w->TalkPage(QStringLiteral("dxs"))->LineText(0), "<- again");
    // a user not in the channel gets nothing; the page tells so
    boxes.clear();
    const size_t sent = irc.lines().size();
    w->SendPrivate(QStringLiteral("stranger"), QStringLiteral("hi"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "User stranger is no longer connected");
    QCoreApplication::processEvents();
    EXPECT_EQ(irc.lines().size(), sent);
}

TEST_F(IRCChannelWindow, UsersTabShowsNicksAndTheirAddresses)
{
    TIRCdxChannelForm *w = Join(QStringLiteral("#dx"));
    ASSERT_NE(w, nullptr);
    irc.say("friend", "#dx", "hi");
    ASSERT_TRUE(WaitFor([w] { return w->PaneAt(TIRCdxChannelForm::Channel)->LineCount() > 0; }));
    w->Tabs()->setCurrentIndex(w->Tabs()->indexOf(w->UserList()->parentWidget()));
    QListWidget *users = w->UserList();
    ASSERT_EQ(users->count(), 3);
    const QList<QListWidgetItem *> friends = users->findItems(QStringLiteral("friend"), Qt::MatchExactly);
    ASSERT_EQ(friends.size(), 1);
    users->setCurrentItem(friends[0]);
    EXPECT_EQ(control<QLabel>(w, "NickValue")->text(), "friend");
    EXPECT_EQ(control<QLabel>(w, "AddressValue")->text(), "x@h");
    EXPECT_EQ(w->TalkButton()->text(), "Add Talk Page");
    w->TalkButton()->click();
    EXPECT_NE(w->TalkPage(QStringLiteral("friend")), nullptr);
    EXPECT_EQ(w->TalkButton()->text(), "Close Talk Page");
    // typing on the users' tab talks to the selected nick
    Type(w, QStringLiteral("to you"));
    EXPECT_TRUE(irc.waitForLine("PRIVMSG friend :to you"));
}

TEST_F(IRCChannelWindow, ClosingTheWindowKeepsTheChannelAndTheControlWindowOpensANewOne)
{
    TIRCdxChannelForm *w = Join(QStringLiteral("#dx"));
    ASSERT_NE(w, nullptr);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(server->FindChannelWindow(QStringLiteral("#dx")), nullptr);
    EXPECT_NE(server->IRCClient()->FindChannel(QStringLiteral("#dx")), nullptr);
    for (const QByteArray &line : irc.lines())
        EXPECT_FALSE(line.startsWith("PART")) << line.constData();

    OpenTelnetControlWindow();
    TTelnetServerWnd *control = TelnetControlWindow();
    ASSERT_NE(control, nullptr);
    control->Tabs()->setCurrentIndex(0);
    control->RefreshServerList();
    control->ServerNames()->setCurrentRow(0);
    QPushButton *button = nullptr;
    for (QPushButton *b : control->WindowsPanel()->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("#dx"))
            button = b;
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(server->FindChannelWindow(QStringLiteral("#dx")), windows.back().data());
    delete control;
}

TEST_F(IRCChannelWindow, ServerWindowJoinsAndEchoesWhatItSends)
{
    ASSERT_NE(Join(QStringLiteral("#dx")), nullptr);
    auto *window = qobject_cast<TIRCServerForm *>(OpenServerWindow(*server));
    ASSERT_NE(window, nullptr);
    TDialogHookScope modal({}, [](QDialog &d) {
        auto *box = qobject_cast<QInputDialog *>(&d);
        if (!box)
            return int(QDialog::Rejected);
        EXPECT_EQ(box->labelText(), "Channel: ");
        box->setTextValue(QStringLiteral("#second"));
        return int(QDialog::Accepted);
    });
    control<QPushButton>(window, "JoinBtn")->click();
    EXPECT_TRUE(irc.waitForLine("JOIN #second"));
    ASSERT_TRUE(WaitFor([this] { return windows.size() == 2; }));
    EXPECT_EQ(windows.back()->ChannelName(), "#second");

    window->InputEdit()->setText(QStringLiteral("WHOIS friend"));
    KeyClick(window->InputEdit(), Qt::Key_Return);
    EXPECT_TRUE(irc.waitForLine("WHOIS friend"));
    TTerminalPane *pane = window->Pane();
    EXPECT_EQ(pane->LineText(pane->LineCount() - 1), "< WHOIS friend");
    EXPECT_EQ(pane->LineColour(pane->LineCount() - 1), QColor(Qt::red));
    window->ShowLine(QStringLiteral("joined"), QString(), LineCode::Status);
    EXPECT_EQ(pane->LineText(pane->LineCount() - 1), "*>joined");
    EXPECT_TRUE(pane->LineBold(pane->LineCount() - 1));
    window->ShowLine(QStringLiteral("hi"), QStringLiteral("friend"), LineCode::IRCMessage);
    EXPECT_EQ(pane->LineText(pane->LineCount() - 1), "<friend> hi");
    window->close();
}

} // namespace
