// The terminal windows of the telnet connections: how their panes sort and colour lines, the status
// bar, the private-command buttons and the cluster commands they send to a loopback node.

#include "../server_fixture.h"
#include "support/widget_probe.h"

#include "cluster/line_codes.h"
#include "cluster/server_connection.h"
#include "cluster/tcp_controller.h"
#include "cluster/ui/telnet_server_forms.h"
#include "cluster/ui/terminal_pane.h"
#include "core/base/settings_file.h"
#include "core/outside/internet_status.h"
#include "core/widgets/window_pos.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

using namespace tnk::test;

namespace {

const QColor kNavy(0, 0, 128);

// Opens the cell's editor with a double click, replaces its text by typing and confirms with Enter.
void typeInCell(QTableWidget *grid, int row, const QString &text)
{
    grid->scrollToItem(grid->item(row, 1));
    const QRect cell = grid->visualItemRect(grid->item(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    auto *edit = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents(); // the cell takes the text at the next turn
    EXPECT_EQ(grid->item(row, 1)->text(), text);
}

class TerminalWindows : public ServerTest {
protected:
    // A node on loopback with its connection, connected.
    TServerConnection *ConnectNode(const QString &type = QStringLiteral("DXC"))
    {
        AddServer(QStringLiteral("Node"), QStringLiteral("127.0.0.1"), node.port(), type);
        Controller().DoConnect(false);
        TServerConnection *c = Controller().Servers.FindByName(QStringLiteral("Node"));
        EXPECT_NE(c, nullptr);
        EXPECT_TRUE(node.waitForClients(1));
        EXPECT_TRUE(WaitFor([c] { return c && c->IsConnected(); }));
        // a connection sends once the node has said something
        node.send("Welcome\r\n");
        EXPECT_TRUE(WaitFor([c] { return c && !c->Connecting; }));
        return c;
    }
    TFakePeer node;
};

TEST_F(TerminalWindows, DXClusterWindowSortsLinesIntoItsTabs)
{
    TDXCServerForm window;
    struct Case {
        int code;
        TDXCServerForm::Pane pane;
        QString shown;
        QColor colour; // invalid: the pane's colour before
    };
    const Case cases[] = {
        {LineCode::DXSpot, TDXCServerForm::DXSpots, "DX de A: 14025.0 B", kNavy},
        {LineCode::ServiceSpot, TDXCServerForm::DXSpots, "DX de C: 7001.0 D beep", Qt::red},
        {LineCode::SolarReport, TDXCServerForm::WWV, "WWV de W1AW", {}},
        {LineCode::WWVLine, TDXCServerForm::WWV, "WCY de DK0WCY", Qt::red},
        {LineCode::ChannelAnnouncement, TDXCServerForm::ToAll, "To ALL de X: hi", kNavy},
        {LineCode::Announcement, TDXCServerForm::ToAll, "To ALL de Y: qrv", Qt::red},
        {LineCode::TalkToMe, TDXCServerForm::ToMe, "N0CALL de Z: hello", {}},
        {LineCode::SentLine, TDXCServerForm::Server, "> sh/dx", Qt::red},
        {LineCode::Unclassified, TDXCServerForm::Server, "node prompt",
         window.palette().color(QPalette::WindowText)},
    };
    for (const Case &c : cases) {
        TTerminalPane *pane = window.PaneAt(c.pane);
        const QColor before = pane->LastColour();
        QString text = c.shown;
        if (c.code == LineCode::SentLine)
            text = text.mid(2);
        window.AddLine(text + (c.code == LineCode::ServiceSpot ? QStringLiteral("\a") : QString()), c.code);
        const int last = pane->LineCount() - 1;
        EXPECT_EQ(pane->LineText(last), c.shown) << c.code;
        EXPECT_EQ(pane->LineColour(last), c.colour.isValid() ? c.colour : before) << c.code;
    }
    EXPECT_EQ(window.PaneAt(TDXCServerForm::DXSpots)->LineCount(), 2);
    EXPECT_EQ(window.PaneAt(TDXCServerForm::Server)->LineCount(), 2);
    // BEL characters are gone, also from the middle of a line
    window.AddLine(QStringLiteral("a\ab"), LineCode::Unclassified);
    EXPECT_EQ(window.PaneAt(TDXCServerForm::Server)->LineText(2), "ab");
}

TEST_F(TerminalWindows, TabThatGotALineIsMarkedUnlessShown)
{
    TDXCServerForm window;
    TMarkedTabs *tabs = window.Tabs();
    tabs->setCurrentIndex(TDXCServerForm::Server);
    window.AddLine(QStringLiteral("DX de A: 14025.0 B"), LineCode::DXSpot);
    window.AddLine(QStringLiteral("prompt"), LineCode::Unclassified);
    EXPECT_TRUE(tabs->IsMarked(TDXCServerForm::DXSpots));
    EXPECT_FALSE(tabs->IsMarked(TDXCServerForm::Server));
    EXPECT_FALSE(tabs->IsMarked(TDXCServerForm::WWV));
    tabs->setCurrentIndex(TDXCServerForm::DXSpots);
    EXPECT_FALSE(tabs->IsMarked(TDXCServerForm::DXSpots));
}

TEST_F(TerminalWindows, PaneKeepsItsNewestThousandLinesAsPlainText)
{
    TTerminalPane pane;
    for (int i = 0; i <= TTerminalPane::kMaxLines; ++i)
        pane.AppendLine(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(pane.LineCount(), 1000);
    EXPECT_EQ(pane.LineText(0), "line 1");
    EXPECT_EQ(pane.LineText(999), "line 1000");
    pane.AppendLine(QStringLiteral("<b>not bold</b> &amp;"), Qt::red, false);
    EXPECT_EQ(pane.LineText(999), "<b>not bold</b> &amp;");
    EXPECT_FALSE(pane.LineBold(999));
}

TEST_F(TerminalWindows, PlainTerminalMarksStatusAndSentLines)
{
    TTelnetServerForm window;
    window.AddLine(QStringLiteral("connected"), LineCode::Status);
    window.AddLine(QStringLiteral("sh/dx"), LineCode::SentLine);
    window.AddLine(QStringLiteral("welcome"), LineCode::Unclassified);
    TTerminalPane *pane = window.Pane();
    ASSERT_EQ(pane->LineCount(), 3);
    EXPECT_EQ(pane->LineText(0), "> connected");
    EXPECT_EQ(pane->LineColour(0), QColor(Qt::blue));
    EXPECT_EQ(pane->LineText(1), "< sh/dx");
    EXPECT_EQ(pane->LineColour(1), QColor(Qt::red));
    EXPECT_EQ(pane->LineText(2), "> welcome");
    EXPECT_EQ(pane->LineColour(2), QColor(Qt::black));
}

TEST_F(TerminalWindows, PrivateCommandButtonsPerPanel)
{
    {
        // a first start, no command defined yet: the button of the proposed command 0
        TDXCServerForm fresh;
        const QList<QPushButton *> buttons =
            fresh.PrivatePanel(0)->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->objectName(), "PBtn0");
        EXPECT_EQ(buttons[0]->toolTip(), "SH/US");
        EXPECT_TRUE(fresh.PrivatePanel(1)->findChildren<QPushButton *>().isEmpty());
    }
    SettingsIni().WriteString(QStringLiteral("TelnetPrivateCommands"), QStringLiteral("2"),
                              QStringLiteral("SH/QSL"));
    SettingsIni().WriteString(QStringLiteral("TelnetPrivateCommands"), QStringLiteral("7"),
                              QStringLiteral("SH/SUN"));
    TDXCServerForm window;
    for (int p = 0; p < 2; ++p) {
        const QList<QPushButton *> buttons =
            window.PrivatePanel(p)->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(buttons.size(), 1) << p;
        EXPECT_EQ(buttons[0]->text(), p == 0 ? "2" : "7");
        EXPECT_EQ(buttons[0]->objectName(), p == 0 ? "PBtn2" : "PBtn7");
        EXPECT_EQ(buttons[0]->toolTip(), p == 0 ? "SH/QSL" : "SH/SUN");
        EXPECT_EQ(buttons[0]->size(), QSize(25, 24));
    }
    // once commands are stored, an empty command 0 stays empty
    TTelnetBtnDlg *editor = OpenTelnetBtnDlg();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(OpenTelnetBtnDlg(), editor);
    EXPECT_EQ(editor->Grid()->item(0, 1)->text(), "");
    EXPECT_EQ(editor->Grid()->item(2, 1)->text(), "SH/QSL");
    typeInCell(editor->Grid(), 7, QString());
    editor->Grid()->item(9, 1)->setText(QStringLiteral("SH/\nWX")); // pasted over two lines
    editor->close();
    window.BuildPrivateButtons();
    EXPECT_EQ(StoredPrivateCommands(), QStringList({"", "", "SH/QSL", "", "", "", "", "", "", "SH/WX"}));
    EXPECT_EQ(window.PrivatePanel(0)->findChildren<QPushButton *>().size(), 1);
    EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("PBtn7")), nullptr);
    EXPECT_NE(window.findChild<QPushButton *>(QStringLiteral("PBtn9")), nullptr);
}

// The proposed command of the first start, cleared by the operator, stays away: in the editor and as a
// button. The editor keeps its place in its own section, apart from the commands, and takes it from
// beside the commands where earlier versions left it.
TEST_F(TerminalWindows, AClearedFirstCommandStaysAwayAndTheEditorKeepsItsPlaceApart)
{
    const QString commands = QStringLiteral("TelnetPrivateCommands");
    ASSERT_FALSE(SettingsIni().SectionExists(commands));
    TTelnetBtnDlg *editor = OpenTelnetBtnDlg();
    EXPECT_EQ(editor->Grid()->item(0, 1)->text(), "SH/US");
    typeInCell(editor->Grid(), 0, QString());
    editor->move(40, 50);
    QApplication::processEvents();
    const QString place = WindowPosString(editor);
    editor->close();
    QApplication::processEvents();

    EXPECT_EQ(StoredPrivateCommands(), QStringList(10, QString()));
    TDXCServerForm window;
    EXPECT_TRUE(window.findChildren<QPushButton *>(QRegularExpression("^PBtn")).isEmpty());
    QStringList lines;
    SettingsIni().ReadSectionValues(commands, &lines);
    for (const QString &line : lines)
        EXPECT_TRUE(QRegularExpression("^[0-9]=").match(line).hasMatch()) << line.toStdString();

    const auto reopened = [&] {
        TTelnetBtnDlg *again = OpenTelnetBtnDlg();
        QApplication::processEvents();
        EXPECT_EQ(again->Grid()->item(0, 1)->text(), "");
        const QString at = WindowPosString(again);
        again->close();
        QApplication::processEvents();
        return at;
    };
    EXPECT_EQ(reopened(), place);
    // a file of an earlier version: the place beside the commands, no section of the editor's own
    const QString own = QStringLiteral("TelnetBtnDlg_Default");
    ASSERT_FALSE(SettingsIni().ReadString(own, QStringLiteral("WindowPos")).isEmpty());
    SettingsIni().EraseSection(own);
    SettingsIni().WriteString(commands, QStringLiteral("WindowPos"), place);
    EXPECT_EQ(reopened(), place);
}

TEST_F(TerminalWindows, StatusBarText)
{
    TServerConnection *c = ConnectNode();
    ASSERT_NE(c, nullptr);
    TTelnetServerBaseForm *window = OpenServerWindow(*c);
    ASSERT_NE(qobject_cast<TDXCServerForm *>(window), nullptr);
    const QString host = QStringLiteral(" (127.0.0.1 :%1)").arg(node.port());
    struct Case {
        QString text;
        int state;
        QString shown;
    };
    const Case cases[] = {
        {"", LineCode::NoState, "Connected" + host},
        {"Logged on", LineCode::NoState, "Logged on Connected" + host},
        {"", LineCode::Connecting, "Connecting" + host},
        {"", LineCode::Disconnecting, "Disconnecting" + host},
        {"via 127.0.0.1", LineCode::NoState, "via 127.0.0.1 Connected"},
    };
    for (const Case &k : cases) {
        window->ShowStatus(k.text, k.state);
        EXPECT_EQ(window->StatusText(), k.shown) << k.text.toStdString() << k.state;
    }
    c->LastErrorText = QStringLiteral("refused\r\nby peer\n");
    c->LastErrorCode = 10061;
    window->ShowStatus(QString(), LineCode::NoState);
    // the first line feed and the first carriage return become blanks
    EXPECT_EQ(window->StatusText(), "Connected" + host + " / refused  by peer\n RACBErrorCode 10061");
    InternetStatus().State = 2;
    window->ShowStatus(QStringLiteral("Logged on"), LineCode::NoState);
    EXPECT_EQ(window->StatusText(), "Internet Disconnected");
}

TEST_F(TerminalWindows, ClusterCommandsReachTheNode)
{
    TServerConnection *c = ConnectNode();
    ASSERT_NE(c, nullptr);
    auto *window = qobject_cast<TDXCServerForm *>(OpenServerWindow(*c));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(OpenServerWindow(*c), window); // one window per connection

    control<QPushButton>(window, "SHDXBtn")->click();
    EXPECT_TRUE(node.waitForLine("SHOW/DX"));
    // typed text goes as one line; its echo lands in "Server"
    window->InputEdit()->setText(QStringLiteral("talk\r\nme"));
    KeyClick(window->InputEdit(), Qt::Key_Return);
    EXPECT_TRUE(node.waitForLine("talkme"));
    EXPECT_TRUE(window->InputEdit()->text().isEmpty());

    int dialogs = 0;
    TDialogHookScope modal({}, [&](QDialog &d) {
        ++dialogs;
        if (auto *ann = qobject_cast<TTelnetAnnounceDLG *>(&d)) {
            EXPECT_EQ(ann->MessageMemo()->toPlainText(), "hello");
            ann->ClusterWideBox()->setChecked(true);
            return int(QDialog::Accepted);
        }
        if (auto *box = qobject_cast<QInputDialog *>(&d)) {
            EXPECT_EQ(box->textValue(), "14025.5 DL1ABC"); // no QSO window: the input line
            EXPECT_EQ(box->labelText(), "Spot (<frequency> <dxcall> [info]): ");
            box->setTextValue(QStringLiteral("14025.5 DL1ABC tnx"));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    window->InputEdit()->setText(QStringLiteral("hello"));
    control<QPushButton>(window, "SendANNBtn")->click();
    EXPECT_TRUE(node.waitForLine("Announce/Full hello"));
    EXPECT_TRUE(window->InputEdit()->text().isEmpty());
    window->InputEdit()->setText(QStringLiteral("14025.5 DL1ABC"));
    control<QPushButton>(window, "SendDXBtn")->click();
    EXPECT_TRUE(node.waitForLine("DX 14025.5 DL1ABC tnx"));
    EXPECT_EQ(dialogs, 2);

    // the window closes, the connection lives on without it
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(c->Window(), nullptr);
    EXPECT_TRUE(c->IsConnected());
}

// Ctrl+Z is the window's "send /Exit", also from the input line, where it would undo the typing; the
// line keeps the editing keys no command of the window claims.
TEST_F(TerminalWindows, CtrlZInTheInputLineSendsExitToTheNode)
{
    TServerConnection *c = ConnectNode();
    ASSERT_NE(c, nullptr);
    auto *window = qobject_cast<TDXCServerForm *>(OpenServerWindow(*c));
    ASSERT_NE(window, nullptr);
    QLineEdit *input = window->InputEdit();
    QApplication::setActiveWindow(input->window());
    input->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(input, QStringLiteral("sh/dx"));
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(node.waitForLine("/EX"));
    EXPECT_EQ(input->text(), "sh/dx");
    QTest::keyClick(input, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(input, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(input->text(), "");
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(input->text(), "sh/dx");
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TerminalWindows, DXClusterWindowWithLinesInEveryTab)
{
    TDXCServerForm window;
    window.setWindowTitle(QStringLiteral("DXC Server: Local Node"));
    window.AddLine(QStringLiteral("DX de N0XYZ:     14025.0  XX9XX        cq up                       1234Z"),
                   LineCode::DXSpot);
    window.AddLine(QStringLiteral("DX de N0ABC:      7001.0  YY1YY        599                         1235Z"),
                   LineCode::ServiceSpot);
    window.AddLine(QStringLiteral("WWV de W1AW <18>:   SFI=75, A=5, K=1, No Storms -> No Storms"),
                   LineCode::SolarReport);
    window.AddLine(QStringLiteral("To ALL de N0XYZ: QRV tonight on 160"), LineCode::ChannelAnnouncement);
    window.AddLine(QStringLiteral("N0CALL de N0XYZ: tnx for the QSO"), LineCode::TalkToMe);
    window.AddLine(QStringLiteral("sh/dx"), LineCode::SentLine);
    window.AddLine(QStringLiteral("N0CALL de NODE 14-Dec-2026 1234Z >"), LineCode::Unclassified);
    for (int i = 0; i < TDXCServerForm::PaneCount; ++i)
        EXPECT_GT(window.PaneAt(TDXCServerForm::Pane(i))->LineCount(), 0) << i;
    window.Tabs()->setCurrentIndex(TDXCServerForm::DXSpots);
    window.resize(760, 420);
    window.show();
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/cluster";
    QDir().mkpath(folder);
    const QString png = folder + "/dx_cluster_window.png";
    ASSERT_TRUE(window.grab().toImage().save(png));
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

} // namespace
