// The telnet control window and its server editor: refreshes on request, connecting and removing
// connections, the window buttons, and editing the server list.

#include "../server_fixture.h"
#include "support/widget_probe.h"

#include "cluster/server_connection.h"
#include "cluster/tcp_controller.h"
#include "cluster/ui/cluster_services.h"
#include "cluster/ui/telnet_control_window.h"
#include "cluster/ui/telnet_server_editor.h"
#include "cluster/ui/telnet_server_forms.h"
#include "core/base/program_environment.h"
#include "core/seams/cluster_seam.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

using namespace tnk::test;

namespace {

class TelnetControl : public ServerTest {
protected:
    void TearDown() override
    {
        delete TelnetControlWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ServerTest::TearDown();
    }
    TTelnetServerWnd *Open()
    {
        OpenTelnetControlWindow();
        TTelnetServerWnd *w = TelnetControlWindow();
        EXPECT_NE(w, nullptr);
        return w;
    }
    TServerConnection *Connect(const QString &name, quint16 port)
    {
        AddServer(name, QStringLiteral("127.0.0.1"), port, QStringLiteral("DXC"));
        return Controller().DoConnect(false);
    }
    QStringList ActiveNames(TTelnetServerWnd *w)
    {
        w->RefreshServerList();
        QStringList names;
        for (int i = 0; i < w->ServerNames()->count(); ++i)
            names << w->ServerNames()->item(i)->text();
        return names;
    }
    TFakePeer node;
};

TEST_F(TelnetControl, MenuCommandOpensOneWindow)
{
    RegisterClusterServices();
    ClusterSeam().OpenTelnetControlWindow();
    TTelnetServerWnd *w = TelnetControlWindow();
    ASSERT_NE(w, nullptr);
    ClusterSeam().OpenTelnetControlWindow();
    EXPECT_EQ(TelnetControlWindow(), w);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(w->Tabs()->currentWidget()->objectName(), "AvailableServersPage");
    ResetClusterSeam();
}

TEST_F(TelnetControl, StatusChangesInARowGiveOneRefresh)
{
    TTelnetServerWnd *w = Open();
    const int before = w->RefreshCount();
    for (int i = 0; i < 50; ++i)
        emit ClusterNotices().TelnetRefreshRequested(false, false);
    EXPECT_EQ(w->RefreshCount(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->RefreshCount(), before + 1);
    // a later request is a new refresh
    w->RequestRefresh(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->RefreshCount(), before + 2);
}

TEST_F(TelnetControl, DisconnectDuringTheAttemptRemovesWhenItEnds)
{
    TServerConnection *up = Connect(QStringLiteral("Up"), node.port());
    ASSERT_TRUE(WaitFor([up] { return up->IsConnected(); }));
    const quint16 closed = ClosedPort();
    TServerConnection *trying = Connect(QStringLiteral("Trying"), closed);
    ASSERT_NE(trying, nullptr);
    ASSERT_TRUE(trying->ConnectLoopRunning);
    TTelnetServerWnd *w = Open();
    EXPECT_EQ(ActiveNames(w), QStringList({"Up", "Trying"}));

    const QPointer<TServerConnection> watched(trying);
    w->DisconnectandRemove(trying);
    // still there while the attempt runs
    EXPECT_NE(Controller().Servers.FindByName(QStringLiteral("Trying")), nullptr);
    EXPECT_EQ(w->StatusText(), QStringLiteral("Disconnecting from Trying. (127.0.0.1:%1, )").arg(closed));
    ASSERT_TRUE(WaitFor(
        [] { return GetTCPConnectionControler(SettingsIni()).Servers.FindByName(QStringLiteral("Trying")) == nullptr; }));
    EXPECT_EQ(ActiveNames(w), QStringList({"Up"}));
    EXPECT_TRUE(up->IsConnected());
    EXPECT_EQ(node.clientCount(), 1);
}

TEST_F(TelnetControl, StopAllServersEmptiesTheActiveList)
{
    TFakePeer second;
    Connect(QStringLiteral("One"), node.port());
    Connect(QStringLiteral("Two"), second.port());
    ASSERT_TRUE(WaitFor([] { return GetTCPConnectionControler(SettingsIni()).Servers.Count() == 2; }));
    TTelnetServerWnd *w = Open();
    EXPECT_EQ(ActiveNames(w).size(), 2);
    w->findChild<QAction *>(QStringLiteral("StopAllServers"))->trigger();
    ASSERT_TRUE(WaitFor([] { return GetTCPConnectionControler(SettingsIni()).Servers.Count() == 0; }));
    EXPECT_TRUE(ActiveNames(w).isEmpty());
    EXPECT_TRUE(w->WindowsPanel()->findChildren<QPushButton *>().isEmpty());
}

TEST_F(TelnetControl, ConnectFromTheGridOpensTheTerminalAndItsButton)
{
    AddServer(QStringLiteral("A very long name of a cluster node somewhere far away"),
              QStringLiteral("127.0.0.1"), node.port(), QStringLiteral("DXC"));
    TTelnetServerWnd *w = Open();
    w->show();
    // a narrow button row
    w->TopPanel()->setMaximumWidth(200);
    QCoreApplication::processEvents();
    const int row = w->TopPanel()->width();
    ASSERT_EQ(row, 200);
    ASSERT_TRUE(w->FocusRecId(Controller().ServerList.Rows[0].RecId));
    control<QToolButton>(w, "ConnectBtn")->click();
    ASSERT_TRUE(node.waitForClients(1));
    TServerConnection *c = Controller().Servers.At(0);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->Window(), nullptr);
    EXPECT_NE(qobject_cast<TDXCServerForm *>(c->Window()->AsObject()), nullptr);

    QCoreApplication::processEvents(); // the refresh the connect asked for
    auto *button = w->WindowsPanel()->findChild<QPushButton *>(QStringLiteral("ServerWindowBtn"));
    ASSERT_NE(button, nullptr);
    // the caption is wider than the row allows: cut to the row's width minus left minus 4
    EXPECT_GT(button->fontMetrics().horizontalAdvance(button->text()) + 32, row - 8 - 4);
    EXPECT_EQ(button->geometry(), QRect(8, 36, row - 8 - 4, 25));
    // the button opens the window again once closed
    static_cast<QWidget *>(c->Window()->AsObject())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(c->Window(), nullptr);
    button->click();
    EXPECT_NE(c->Window(), nullptr);
}

TEST_F(TelnetControl, EditorAsksBeforeLeavingChangesAndStoresTheList)
{
    AddServer(QStringLiteral("First"), QStringLiteral("first.example"), 7300, QStringLiteral("DXC"),
              QString(), QStringLiteral("alt1.example;\n"));
    AddServer(QStringLiteral("Second"), QStringLiteral("second.example"), 6667, QStringLiteral("IRC"));
    TTelnetServerWnd *w = Open();
    const qint32 first = Controller().ServerList.Rows[0].RecId;
    const qint32 second = Controller().ServerList.Rows[1].RecId;
    ASSERT_TRUE(w->FocusRecId(first));
    w->EditServer();
    TTelnetEditForm *editor = w->Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->NameEdit()->text(), "First");
    EXPECT_EQ(editor->AltHostMemo()->toPlainText(), "alt1.example");
    EXPECT_TRUE(editor->TypeButton(1)->isChecked());
    EXPECT_FALSE(editor->Modified());

    // another row with unsaved changes: asked, No discards
    editor->HostEdit()->setText(QStringLiteral("changed.example"));
    answer = TMsgBox::No;
    ASSERT_TRUE(w->FocusRecId(second));
    ASSERT_EQ(boxes, QStringList({"Aenderung noch nicht gespeichert ! Speichern ?"}));
    EXPECT_EQ(editor->BoundRow(), second);
    EXPECT_EQ(editor->NameEdit()->text(), "Second");
    EXPECT_TRUE(editor->TypeButton(2)->isChecked());
    w->SaveServerList(false);
    EXPECT_EQ(Controller().ServerList.Rows[0].Host, "first.example");

    // changing case alone is no change
    editor->NameEdit()->setText(QStringLiteral("SECOND"));
    EXPECT_FALSE(editor->Modified());

    // saving writes every field and the file
    editor->HostEdit()->setText(QStringLiteral("irc.example"));
    editor->AltHostMemo()->setPlainText(QStringLiteral("a.example\n\n  b;.example \n;\nc.example"));
    editor->TypeButton(2)->setChecked(true);
    editor->AutostartBox()->setChecked(true);
    control<QPushButton>(editor, "SaveBtn")->click();
    EXPECT_FALSE(editor->Modified());
    const QString file = ProgramDir() + QStringLiteral("Telnetservers.Bin");
    ASSERT_TRUE(QFileInfo::exists(file));
    TServerList stored;
    ASSERT_TRUE(stored.Load());
    ASSERT_EQ(stored.Rows.size(), 2u);
    EXPECT_EQ(stored.Rows[1].Host, "irc.example");
    EXPECT_EQ(stored.Rows[1].AltHost, "a.example;\nb.example;\nc.example;\n");
    EXPECT_EQ(stored.Rows[1].Type, "IRC");
    EXPECT_TRUE(stored.Rows[1].Autostart);
    EXPECT_EQ(stored.Rows[0].Host, "first.example");

    // Reset takes the row again
    editor->HostEdit()->setText(QStringLiteral("typo"));
    control<QPushButton>(editor, "ResetBtn")->click();
    EXPECT_EQ(editor->HostEdit()->text(), "irc.example");
}

TEST_F(TelnetControl, AddAndDeleteRows)
{
    AddServer(QStringLiteral("Alpha"), QStringLiteral("a.example"), 1, QStringLiteral("Std"));
    AddServer(QStringLiteral("Beta"), QStringLiteral("b.example"), 2, QStringLiteral("Std"));
    AddServer(QStringLiteral("Gamma"), QStringLiteral("c.example"), 3, QStringLiteral("Std"));
    TTelnetServerWnd *w = Open();
    w->AddServer();
    ASSERT_NE(w->Editor(), nullptr);
    const qint32 added = w->Editor()->BoundRow();
    EXPECT_EQ(w->FocusedRecId(), added);
    w->Editor()->NameEdit()->setText(QStringLiteral("Delta"));
    w->Editor()->Save();
    EXPECT_EQ(Controller().ServerList.IndexOfName(QStringLiteral("Delta")), 3);

    // deleting the bound row lets its unsaved changes go; the next row gets the focus and the editor
    const qint32 beta = Controller().ServerList.Rows[1].RecId;
    const qint32 gamma = Controller().ServerList.Rows[2].RecId;
    ASSERT_TRUE(w->FocusRecId(beta));
    ASSERT_EQ(w->Editor()->BoundRow(), beta);
    w->Editor()->HostEdit()->setText(QStringLiteral("gone.example"));
    w->DeleteServer();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(w->FocusedRecId(), gamma);
    EXPECT_EQ(w->Editor()->BoundRow(), gamma);
    EXPECT_EQ(w->Editor()->NameEdit()->text(), "Gamma");
    EXPECT_EQ(Controller().ServerList.IndexOfName(QStringLiteral("Beta")), -1);
    // the file follows when the window closes
    w->close();
    TServerList stored;
    ASSERT_TRUE(stored.Load());
    EXPECT_EQ(stored.Rows.size(), 3u);
}

} // namespace
