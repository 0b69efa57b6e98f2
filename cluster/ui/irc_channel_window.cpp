/*
 * Shows one IRC channel as a window with tabs for spots, WWV, announcements and channel talk,
 * private talk pages opened on demand, and a user list. Received lines enter through
 * AddChannelLine, which picks the pane by line code; typed lines leave through SendInput, which
 * goes by the page in front and hands over to SendCommand, SendPrivate or the client's Say.
 * Connection and channel are kept as names only and looked up again for each use, because either
 * can vanish while the window stays open. The names must be set before the layout is restored, and
 * closing saves the layout, unregisters the window and then clears them.
 */
#include "cluster/ui/irc_channel_window.h"

#include "cluster/irc_server.h"
#include "cluster/line_codes.h"
#include "cluster/ui/telnet_window_support.h"
#include "cluster/ui/terminal_pane.h"
#include "core/base/dialog_hooks.h"
#include "core/base/product_name.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/shell/main_window.h"
#include "core/widgets/window_pos.h"
#include "platform/sound/sound.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor kNavy(0, 0, 128);

// Shared by the notice in a pane and the message box in SendPrivate, so both use the same wording.
QString notConnectedText()
{
    return TranslateText(QStringLiteral("Not connected to server."));
}

} // namespace

// The actions come first because buttons, context menus and signal connections all refer to them.
// The handlers are connected last, so filling the tabs does not call them on a half-built window.
TIRCdxChannelForm::TIRCdxChannelForm(QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("IRCdxChannelForm"));
    setWindowTitle(QStringLiteral("IRC Channel"));
    // Closing destroys the object, so whatever must be read from the widgets has to be saved in
    // closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto *menuBar = new QMenuBar(this);
    QMenu *functions = menuBar->addMenu(QStringLiteral("Functions"));
    functions->setObjectName(QStringLiteral("FunctionsMenu"));
    layout->setMenuBar(menuBar);
    // Each action is added to the menu and to the window itself; the window owns it, and its
    // object name allows it to be found.
    const auto action = [this, functions](const char *name, const char *text) {
        auto *a = new QAction(QLatin1String(text), this);
        a->setObjectName(QLatin1String(name));
        functions->addAction(a);
        addAction(a);
        return a;
    };
    QAction *part = action("PartAct", "Part from Channel");
    part->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence(Qt::CTRL | Qt::Key_P)});
    QAction *shDX = action("ShDX5", "Show last DX Spots");
    QAction *shAnn = action("shAnnAct", "Show last 5 Announcements");
    QAction *shWWV = action("shWWVAct", "Show last WWV Message");
    QAction *ann = action("annAct", "Send ANN");
    QAction *dx = action("DXAct", "Send a DX-Spot");
    m_closeUserAct = action("ClsUserAct", "Close User Tab");
    // Stays hidden until tabChanged finds a talk page in front.
    m_closeUserAct->setVisible(false);
    m_beepAct = action("BeepAction", "Beep on Receive Talk ");
    m_beepAct->setCheckable(true);
    QAction *font = action("FontAct", "Change Font");

    auto *buttons = new QHBoxLayout;
    // A button only triggers its action, so button, menu entry and shortcut share one path.
    const auto button = [this, buttons](const char *name, const char *text, QAction *does,
                                        const char *hint = nullptr) {
        auto *b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        b->setFocusPolicy(Qt::NoFocus); // the focused pane stays focused for the font button
        if (hint)
            b->setToolTip(QLatin1String(hint));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, does, &QAction::trigger);
    };
    button("FontBtn", "Font", font);
    button("PartBtn", "Part", part, "Quit this Channel");
    button("ShDX5Btn", "SH/DX 5", shDX);
    button("ShAnnBtn", "SH/ANN 5", shAnn);
    button("ShWWVBtn", "SH/WWV", shWWV);
    button("SendDXBtn", "Send DX", dx);
    button("SendAnnBtn", "Send ANN", ann);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_tabs = new TMarkedTabs(this);
    m_tabs->setObjectName(QStringLiteral("ChannelTabs"));
    // Both arrays must follow the order of the pane indices (DXSpots, WWV, ToAll, Channel), since
    // m_panes is filled by position and read by index. The object names are also part of the font
    // keys built in fontKey, so renaming one loses the font stored for that pane.
    const char *tabTexts[] = {"DX Spots", "WWV", "To All", "Channel"};
    const char *paneNames[] = {"DXSpotMemo", "WWVMemo", "ToAllMemo", "ChannelMemo"};
    for (int i = 0; i < PaneCount; ++i) {
        auto *pane = new TTerminalPane(m_tabs);
        pane->setObjectName(QLatin1String(paneNames[i]));
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        // The Functions menu takes the place of the pane's own context menu. A scroll area reports
        // the position in viewport coordinates, hence the mapping through the viewport and not the
        // pane.
        connect(pane, &QWidget::customContextMenuRequested, this,
                [pane, functions](const QPoint &at) { functions->exec(pane->viewport()->mapToGlobal(at)); });
        m_panes[i] = pane;
        m_tabs->addTab(pane, QLatin1String(tabTexts[i]));
    }
    m_usersPage = new QWidget(m_tabs);
    m_usersPage->setObjectName(QStringLiteral("UsersPage"));
    auto *usersRow = new QHBoxLayout(m_usersPage);
    m_users = new QListWidget(m_usersPage);
    m_users->setObjectName(QStringLiteral("UserList"));
    // The list sorts itself, so RefreshUsers can add the names in whatever order the channel holds
    // them.
    m_users->setSortingEnabled(true);
    usersRow->addWidget(m_users, 1);
    auto *side = new QGridLayout;
    side->addWidget(new QLabel(QStringLiteral("Nickname:"), m_usersPage), 0, 0);
    m_nick = new QLabel(m_usersPage);
    m_nick->setObjectName(QStringLiteral("NickValue"));
    // Nick and address come from the network; with the default automatic format, text that looks
    // like markup would be rendered as rich text.
    m_nick->setTextFormat(Qt::PlainText);
    side->addWidget(m_nick, 0, 1);
    side->addWidget(new QLabel(QStringLiteral("Address:"), m_usersPage), 1, 0);
    m_address = new QLabel(m_usersPage);
    m_address->setObjectName(QStringLiteral("AddressValue"));
    m_address->setTextFormat(Qt::PlainText);
    side->addWidget(m_address, 1, 1);
    m_talkBtn = new QPushButton(m_usersPage);
    m_talkBtn->setObjectName(QStringLiteral("UserTalkBtn"));
    // Enabled by userSelected once a nick is selected.
    m_talkBtn->setEnabled(false);
    side->addWidget(m_talkBtn, 2, 0, 1, 2);
    side->setRowStretch(3, 1);
    usersRow->addLayout(side);
    m_tabs->addTab(m_usersPage, QStringLiteral("Users"));
    // Done before currentChanged is connected, so tabChanged does not run during construction.
    m_tabs->setCurrentWidget(m_panes[Channel]);
    layout->addWidget(m_tabs, 1);

    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("InputEdit"));
    layout->addWidget(m_input);
    m_status = AddStatusPanel(this, layout);
    AddTelnetHelpKey(this);
    connect(part, &QAction::triggered, this, [this] { SendCommand(QStringLiteral("/part")); });
    // The blank after the slash matters: it makes the command word empty, so SendCommand passes
    // the rest on as it stands instead of taking its first word as a command.
    connect(shDX, &QAction::triggered, this, [this] { SendCommand(QStringLiteral("/ SH/DX 5")); });
    connect(shAnn, &QAction::triggered, this, [this] { SendCommand(QStringLiteral("/ SH/ANN 5")); });
    connect(shWWV, &QAction::triggered, this, [this] { SendCommand(QStringLiteral("/ SH/WWV 1")); });
    connect(ann, &QAction::triggered, this, &TIRCdxChannelForm::SendAnnouncement);
    connect(dx, &QAction::triggered, this, &TIRCdxChannelForm::SendDXSpot);
    // With the Users page in front the cast gives nullptr, which CloseTalkPage ignores.
    connect(m_closeUserAct, &QAction::triggered, this,
            [this] { CloseTalkPage(qobject_cast<TTerminalPane *>(m_tabs->currentWidget())); });
    connect(font, &QAction::triggered, this, &TIRCdxChannelForm::ChangeFont);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TIRCdxChannelForm::tabChanged);
    connect(m_users, &QListWidget::currentItemChanged, this, &TIRCdxChannelForm::userSelected);
    connect(m_talkBtn, &QPushButton::clicked, this, &TIRCdxChannelForm::talkButtonClick);
    connect(m_input, &QLineEdit::returnPressed, this, &TIRCdxChannelForm::SendInput);
    resize(640, 440);
}

// Covers deletion without a preceding close. After closeEvent the channel name is empty and
// unregister returns at once.
TIRCdxChannelForm::~TIRCdxChannelForm()
{
    unregister();
}

// Looked up by name on every call; callers must expect nullptr and should not keep the pointer
// across anything that runs an event loop, such as a dialog.
TIRCServer *TIRCdxChannelForm::connection() const
{
    return FindIRCConnection(m_serverName);
}

// A null result is how the rest of the class recognises that the channel is not joined.
const TIRCChannel *TIRCdxChannelForm::channel() const
{
    return FindJoinedChannel(m_serverName, m_channelName);
}

void TIRCdxChannelForm::SetServerAndChannel(const QString &serverName, const QString &channelName)
{
    SetServer(serverName);
    SetChannel(channelName);
}

// Fixed panes are keyed by object name, for example keyBase() followed by "WWVMemo_Font". Talk
// pages share the single key part "UserPage", because their object names contain a running number
// and would not recur in the next session.
QString TIRCdxChannelForm::fontKey(const TTerminalPane *pane) const
{
    return keyBase() + (pane->IsTalkPage ? QStringLiteral("UserPage") : pane->objectName()) +
           QStringLiteral("_Font");
}

// Server and channel must be set first, since the keys are built from them. The beep key holds
// only the server name, so the windows of one server share that setting. The position and beep
// keys must match those written in closeEvent.
void TIRCdxChannelForm::RestoreChannelLayout()
{
    TTNKINI &ini = SettingsIni();
    ApplyWindowPos(this, ini.ReadString(kTelnetFormsSection, keyBase()));
    m_beepAct->setChecked(ini.ReadBool(kTelnetFormsSection, m_serverName + QStringLiteral("_Beep")));
    for (TTerminalPane *pane : m_panes)
        LoadStoredFont(pane, fontKey(pane));
}

// Only the first call creates the MDI frame; m_framed keeps later calls from framing the window
// again and just brings it to the front.
void TIRCdxChannelForm::ShowView()
{
    if (!m_framed) {
        m_framed = true;
        ShowAsMdiChild(this);
    } else {
        BringWindowToFront(this);
    }
}

void TIRCdxChannelForm::ReleaseView()
{
    CloseWindowFrame(this);
}

bool TIRCdxChannelForm::BeepOnTalk() const
{
    return m_beepAct->isChecked();
}

void TIRCdxChannelForm::SetBeepOnTalk(bool on)
{
    m_beepAct->setChecked(on);
}

QString TIRCdxChannelForm::StatusText() const
{
    return m_status->text();
}

// Besides adding the line, this marks the tab of the pane. Calling AppendLine directly leaves the
// mark out, as SendPrivate does for the user's own text.
void TIRCdxChannelForm::appendTo(TTerminalPane *pane, const QString &text, const QColor &colour, bool bold)
{
    pane->AppendLine(text, colour, bold);
    m_tabs->MarkTabOf(pane);
}

// Gives nullptr while the Users page is in front, because that page is a plain widget and not a
// terminal pane.
TTerminalPane *TIRCdxChannelForm::shownPane() const
{
    return qobject_cast<TTerminalPane *>(m_tabs->currentWidget());
}

// The code alone decides pane and colour. Spots are shown without the sender, announcements get
// "To ALL de " instead, and other channel lines start with the sender, so "hello" from nick "abc"
// reads "<abc> hello". Codes without a case of their own land in the Channel pane in the normal
// text colour.
void TIRCdxChannelForm::AddChannelLine(const QString &text, const QString &sender, int code)
{
    const QString prefix = QLatin1Char('<') + sender + QStringLiteral("> ");
    switch (code) {
    case LineCode::Notice:
        appendTo(m_panes[Channel], prefix + text, Qt::blue);
        break;
    case LineCode::DXSpot:
        appendTo(m_panes[DXSpots], text, kNavy);
        break;
    case LineCode::ServiceSpot:
        appendTo(m_panes[DXSpots], text, Qt::red);
        break;
    case LineCode::SolarReport:
        appendTo(m_panes[WWV], prefix + text, QColor());
        break;
    case LineCode::WWVLine:
        appendTo(m_panes[WWV], prefix + text, Qt::red);
        break;
    case LineCode::PartMessage:
        appendTo(m_panes[Channel], prefix + text, Qt::red);
        break;
    case LineCode::ChannelAnnouncement:
        appendTo(m_panes[ToAll], QStringLiteral("To ALL de ") + text, kNavy);
        break;
    case LineCode::Announcement:
        appendTo(m_panes[ToAll], QStringLiteral("To ALL de ") + text, Qt::red);
        break;
    case LineCode::PrivateTalk: {
        // The lookup ignores case, so a sender keeps one page however the nick is written. A new
        // page is added behind the others and does not take the front from what the user is
        // reading.
        TTerminalPane *page = TalkPage(sender);
        if (!page)
            page = CreateTalkPage(sender);
        appendTo(page,
                 QStringLiteral("-> ") + text + QStringLiteral(" (") +
                     QLocale().toString(CurrentDateTime(), QLocale::ShortFormat) + QLatin1Char(')'),
                 Qt::red);
        if (BeepOnTalk())
            tnk::sound::SoundOutput().Play(TalkBeepWave(), {});
        break;
    }
    default:
        appendTo(m_panes[Channel], prefix + text, palette().color(QPalette::WindowText));
        break;
    }
}

// The checks run in order of precedence: a reported internet failure hides everything else, then a
// channel that is not joined, and only then does the state count. States from ChannelNote upwards,
// or a missing connection, leave the caller's text unchanged.
void TIRCdxChannelForm::ShowChannelStatus(const QString &text, int state)
{
    QString s;
    if (InternetReportedDown()) {
        s = InternetDownText();
    } else if (!channel()) {
        s = TranslateText(QStringLiteral("Not connected to the Channel"));
    } else {
        s = text;
        const TIRCServer *c = connection();
        if (state < LineCode::ChannelNote && c) {
            switch (state) {
            case LineCode::Connecting:
                s = TranslateText(QStringLiteral("Connecting"));
                break;
            case LineCode::Disconnecting:
                s = TranslateText(QStringLiteral("Disconnecting"));
                break;
            case LineCode::Disconnected:
                s = TranslateText(QStringLiteral("Disconnected"));
                break;
            // The caller's text stands here; unlike the ChannelNote states, it still gets the host
            // part below.
            case LineCode::LoggingOn:
                break;
            // Any other low state is judged by the connection itself, not by the number passed in.
            default:
                s = TranslateText(c->IsConnected() ? QStringLiteral("Connected")
                                                   : QStringLiteral("Disconnected"));
                break;
            }
            s += HostPart(*c, s);
        }
    }
    m_status->setText(s);
}

// Rebuilds the list from the channel and tries to keep the selection. With no joined channel the
// list ends up empty.
void TIRCdxChannelForm::RefreshUsers()
{
    const QListWidgetItem *current = m_users->currentItem();
    // The name is copied because clear() destroys the item that current points to.
    const QString selected = current ? current->text() : QString();
    m_users->clear();
    if (const TIRCChannel *c = channel())
        m_users->addItems(c->Users);
    if (selected.isEmpty())
        return;
    // MatchFixedString compares the whole text without regard to case, so "abc" finds "ABC" but
    // not "abcd". A user who has left is simply no longer selected.
    const QList<QListWidgetItem *> found = m_users->findItems(selected, Qt::MatchFixedString);
    if (!found.isEmpty())
        m_users->setCurrentItem(found.front());
}

void TIRCdxChannelForm::notConnectedNotice(TTerminalPane *pane)
{
    appendTo(pane, QStringLiteral("******") + notConnectedText(), Qt::red, true);
}

// The page in front decides the receiver: the selected user on the Users page, the nick in the
// caption on a talk page, the channel on the fixed panes. On a fixed pane without connection or
// channel the typed text stays in the input line, so it can be sent again.
void TIRCdxChannelForm::SendInput()
{
    const QString text = TypedLine(m_input->text());
    QWidget *shown = m_tabs->currentWidget();
    if (shown == m_usersPage) {
        const QListWidgetItem *nick = m_users->currentItem();
        if (!nick)
            return; // to nobody: the text stays
        m_input->clear();
        SendPrivate(nick->text(), text);
        return;
    }
    auto *pane = qobject_cast<TTerminalPane *>(shown);
    if (pane && pane->IsTalkPage) {
        m_input->clear();
        SendPrivate(m_tabs->tabText(m_tabs->currentIndex()), text);
        return;
    }
    TIRCServer *c = connection();
    if (!pane)
        return;
    if (!c || !c->IsConnected() || !channel()) {
        notConnectedNotice(pane);
        return;
    }
    // A leading slash makes a command on every fixed pane, even on To All, so this test must come
    // before the pane test. On To All, plain "hello" becomes "/ ANN hello".
    if (text.startsWith(u'/')) {
        SendCommand(text);
    } else if (pane == m_panes[ToAll]) {
        SendCommand(QStringLiteral("/ ANN ") + text);
    } else {
        QString error;
        if (!c->IRCClient()->Say(m_channelName, text, &error))
            c->HandleError(0, error);
    }
    // the channel may have gone meanwhile, the window stays
    appendTo(pane,
             QLatin1Char('>') + (c ? c->IRCClient()->CurrentNick() : QString()) + QStringLiteral("> ") + text,
             palette().color(QPalette::WindowText));
    m_input->clear();
}

// The first character is dropped without a check, so callers must pass text that begins with a
// slash. Without a connection or a joined channel nothing is sent and nothing is shown.
void TIRCdxChannelForm::SendCommand(const QString &textIn)
{
    TIRCServer *c = connection();
    if (!c || !channel())
        return;
    const QString text = TypedLine(textIn);
    const QString body = text.mid(1);
    const qsizetype blank = body.indexOf(u' ');
    const QString word = blank < 0 ? body : body.left(blank);
    // The argument keeps its leading blank. "/ SH/DX 5" leaves the body " SH/DX 5", with the blank
    // at 0, an empty word and the argument " SH/DX 5"; "/part" has no blank and gives an empty
    // argument.
    const QString argument = blank < 0 ? QString() : body.mid(blank);
    // Leaving is an IRC operation of its own and not a message to the channel. A bare "/part"
    // passes an empty reason, for which LeaveChannel puts in its default text.
    if (word.compare(QLatin1String("part"), Qt::CaseInsensitive) == 0) {
        LeaveChannel(argument);
        return;
    }
    QString error;
    // Other commands go to the channel as a message enclosed in characters of code 1, the CTCP
    // delimiter of IRC, with the word in upper case.
    if (!c->IRCClient()->Say(m_channelName, QChar(1) + word.toUpper() + u' ' + argument + QChar(1), &error))
        c->HandleError(0, error);
}

// Only sends the request to leave; nothing here closes the window or changes the channel list.
void TIRCdxChannelForm::LeaveChannel(const QString &reasonIn)
{
    TIRCServer *c = connection();
    if (!c || !channel())
        return;
    const QString reason =
        reasonIn.isEmpty() ? ProductName() + QStringLiteral(" IRC Client leaves") : reasonIn;
    QString error;
    if (!c->IRCClient()->Part(m_channelName, reason, &error))
        c->HandleError(0, error);
}

// The tab caption is the only link between a page and its user, so it must remain the plain nick.
// The IsTalkPage test keeps a user named like a fixed tab, for example "WWV", from matching that
// tab.
TTerminalPane *TIRCdxChannelForm::TalkPage(const QString &nick) const
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto *pane = qobject_cast<TTerminalPane *>(m_tabs->widget(i));
        if (pane && pane->IsTalkPage && m_tabs->tabText(i).compare(nick, Qt::CaseInsensitive) == 0)
            return pane;
    }
    return nullptr;
}

// Does not look for an existing page, so callers must ask TalkPage first or the nick gets a second
// tab.
TTerminalPane *TIRCdxChannelForm::CreateTalkPage(const QString &nick)
{
    QString base;
    for (const QChar ch : nick)
        if (ch.isLetterOrNumber() && ch.unicode() < 128)
            base += ch;
    auto *page = new TTerminalPane(m_tabs);
    page->IsTalkPage = true;
    // Only ASCII letters and digits of the nick go into the object name, and the running number
    // keeps names unique when nicks shrink to the same text. As the first page, "a_b" becomes
    // "Talkab1Edit"; "ab" as the second becomes "Talkab2Edit".
    page->setObjectName(QStringLiteral("Talk") + base + QString::number(++m_talkPages) +
                        QStringLiteral("Edit"));
    page->setFont(m_panes[DXSpots]->font());
    page->setContextMenuPolicy(Qt::CustomContextMenu);
    // Finds the menu by the object name given in the constructor; the two must stay equal, or the
    // page has no context menu.
    if (auto *functions = findChild<QMenu *>(QStringLiteral("FunctionsMenu")))
        connect(page, &QWidget::customContextMenuRequested, this,
                [page, functions](const QPoint &at) { functions->exec(page->viewport()->mapToGlobal(at)); });
    // the caption is the nick as it stands, not a dictionary key
    const int index = m_tabs->addTab(page, nick);
    m_tabs->tabBar()->setTabToolTip(index, nick);
    // The selection has not changed, so the talk button must be told that its user may now have a
    // page.
    userSelected();
    return page;
}

// Null and fixed panes are ignored, so callers can pass whatever is in front. The page is deleted
// at once and the pointer must not be used afterwards.
void TIRCdxChannelForm::CloseTalkPage(TTerminalPane *page)
{
    if (!page || !page->IsTalkPage)
        return;
    // removeTab only takes the page out of the tabs and does not delete it, hence the explicit
    // delete.
    m_tabs->removeTab(m_tabs->indexOf(page));
    delete page;
    userSelected();
}

// Problems are reported on the user's talk page if there is one, otherwise in a message box. The
// text goes out only while connected, in the channel, and with the nick still among the channel's
// users.
void TIRCdxChannelForm::SendPrivate(const QString &nick, const QString &text)
{
    TIRCServer *c = connection();
    TTerminalPane *page = TalkPage(nick);
    const TIRCChannel *ch = channel();
    if (!c || !c->IsConnected() || !ch) {
        if (page)
            notConnectedNotice(page);
        else
            ShowErrorMessage(notConnectedText(), this);
        return;
    }
    if (!ch->HasUser(nick)) {
        const QString notice =
            FormatWithText(TranslateText(QStringLiteral("User %s is no longer connected")), nick);
        if (page) {
            appendTo(page, QStringLiteral("****** ") + notice, Qt::red, true);
        } else {
            TMessageBoxRequest box;
            box.icon = TMsgBox::Warning;
            box.text = notice;
            ShowMessageBox(this, box);
        }
        return;
    }
    if (!page) {
        const QString question =
            FormatWithText(TranslateText(QStringLiteral("You are about to send a message to User %s.")),
                           nick) +
            QStringLiteral("\n\n") +
            TranslateText(QStringLiteral("Do you want to open a dialog page for this user ?"));
        // Answering no only declines the page: the message is still sent, and its text is then not
        // shown anywhere.
        if (AskYesNo(question, this))
            page = CreateTalkPage(nick);
    }
    // the question may have taken long: is the connection still there?
    c = connection();
    if (!c)
        return;
    QString error;
    if (!c->IRCClient()->Say(nick, text, &error)) {
        c->HandleError(0, error);
        return;
    }
    if (page)
        page->AppendLine(QStringLiteral("<- ") + text, kNavy);
}

// The input line serves as the proposed text and is not cleared. Cancelling sends nothing.
void TIRCdxChannelForm::SendAnnouncement()
{
    QString text = m_input->text();
    if (!AskLine(this, QStringLiteral("SendAnnBox"), TranslateText(QStringLiteral("Send Announcement")),
                 TranslateText(QStringLiteral("Announcement: ")), text))
        return;
    SendCommand(QStringLiteral("/ ANN ") + TypedLine(text));
}

void TIRCdxChannelForm::SendDXSpot()
{
    QString spot;
    if (AskDXSpot(this, m_input->text(), spot))
        SendCommand(QStringLiteral("/ DX ") + spot);
}

// Works on the pane with the focus, which is why the buttons refuse it. The key comes from a
// callback, since only this class knows how its panes are named in the settings.
void TIRCdxChannelForm::ChangeFont()
{
    ChangeFocusedPaneFont(this, [this](const TTerminalPane *pane) { return fontKey(pane); });
}

// The user list is brought up to date when its page comes to the front.
void TIRCdxChannelForm::tabChanged(int index)
{
    QWidget *page = m_tabs->widget(index);
    if (page == m_usersPage)
        RefreshUsers();
    const auto *pane = qobject_cast<TTerminalPane *>(page);
    m_closeUserAct->setVisible(pane && pane->IsTalkPage);
}

// Runs on a change of selection and also directly after a talk page is created or closed, because
// the button caption depends on both. With no selection the labels are emptied and the button is
// disabled.
void TIRCdxChannelForm::userSelected()
{
    const QListWidgetItem *item = m_users->currentItem();
    const QString nick = item ? item->text() : QString();
    m_nick->setText(nick);
    const TIRCServer *c = connection();
    m_address->setText(c && !nick.isEmpty() ? c->IRCClient()->AddressOf(nick) : QString());
    m_talkBtn->setEnabled(!nick.isEmpty());
    m_talkBtn->setText(
        TranslateText(TalkPage(nick) && !nick.isEmpty() ? QStringLiteral("Close") : QStringLiteral("Add")) +
        u' ' + TranslateText(QStringLiteral("Talk Page")));
}

// Uses the same TalkPage test as the caption set in userSelected, so the button does what it says:
// "Close" when the user has a page, "Add" when not.
void TIRCdxChannelForm::talkButtonClick()
{
    const QListWidgetItem *item = m_users->currentItem();
    if (!item)
        return;
    if (TTerminalPane *page = TalkPage(item->text()))
        CloseTalkPage(page);
    else
        CreateTalkPage(item->text());
}

// Needs both names still set, as the connection is found by server name. An empty channel name
// means never assigned or already unregistered, so a second call does nothing.
void TIRCdxChannelForm::unregister()
{
    if (m_channelName.isEmpty())
        return;
    if (TIRCServer *c = connection())
        if (TChannelView *registered = c->FindChannelWindow(m_channelName); registered == this)
            c->UnregisterChannelWindow(m_channelName);
}

// The order matters: the settings keys and unregister need the names, so they are cleared only
// afterwards. From then on connection() and channel() no longer look up the old channel, and the
// destructor has nothing left to unregister.
void TIRCdxChannelForm::closeEvent(QCloseEvent *event)
{
    // A window that was never given a server has no key to store its layout under.
    if (!m_serverName.isEmpty()) {
        TTNKINI &ini = SettingsIni();
        ini.WriteString(kTelnetFormsSection, keyBase(), WindowPosString(this));
        ini.WriteBool(kTelnetFormsSection, m_serverName + QStringLiteral("_Beep"), BeepOnTalk());
    }
    unregister();
    m_serverName.clear();
    m_channelName.clear();
    TTNKBaseForm::closeEvent(event);
}
