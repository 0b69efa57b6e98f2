// The server list file and the controller's connections made from it.
#include "cluster/server_connection.h"
#include "cluster/tcp_controller.h"
#include "cluster/traffic_log.h"
#include "core/outside/secret_store.h"
#include "platform/files/whole_file.h"
#include "server_fixture.h"
#include "support/no_key_store.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tnk::test;

namespace {

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

TServerList threeRows()
{
    TServerList list;
    TServerRow &a = list.Append();
    a.Name = QStringLiteral("DB0XYZ Cluster");
    a.Host = QStringLiteral("db0xyz.example");
    a.Port = QStringLiteral("8000");
    a.Type = QStringLiteral("DXC");
    a.AltHost = QStringLiteral("alt1.example;\nalt2.example;\n");
    a.Script = QStringLiteral("/W login\r\n/S $$$$\r\n/S secret!pass\r\n/K sh/time");
    a.Autostart = true;
    TServerRow &b = list.Append();
    b.Name = QStringLiteral("IRC Net");
    b.Host = QStringLiteral("irc.example");
    b.Type = QStringLiteral("IRC");
    b.Script = QStringLiteral("Join=#CQDX;#dx");
    TServerRow &c = list.Append();
    c.Name = QString(100, u'n'); // longer than the field
    c.Description = QStringLiteral("ein Knoten für alles");
    return list;
}

class ServerListTest : public ServerTest {};

TEST_F(ServerListTest, NeitherFileGivesAnEmptyListAndNothingStarts)
{
    TTCPConnectionControler &c = Controller();
    EXPECT_TRUE(c.ServerList.Rows.empty());
    c.StartAutostartServers();
    EXPECT_EQ(c.Servers.Count(), 0);
    // the cluster log was made for the owner alone
    EXPECT_EQ(modeOf(TTCPConnectionControler::ClusterLogName()), 0600);
}

TEST_F(ServerListTest, RowsReadBackFieldByFieldFromAnOwnerOnlyFile)
{
    const TServerList written = threeRows();
    ASSERT_TRUE(written.Save());
    EXPECT_EQ(modeOf(TServerList::FileName()), 0600);
    TServerList read;
    ASSERT_TRUE(read.Load());
    ASSERT_EQ(read.Rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const TServerRow &w = written.Rows[i], &r = read.Rows[i];
        EXPECT_EQ(r.RecId, w.RecId);
        EXPECT_EQ(r.Host, w.Host);
        EXPECT_EQ(r.Description, w.Description);
        EXPECT_EQ(r.AltHost, w.AltHost);
        EXPECT_EQ(r.Port, w.Port);
        EXPECT_EQ(r.Script, w.Script);
        EXPECT_EQ(r.Autostart, w.Autostart);
        EXPECT_EQ(r.Type, w.Type);
    }
    EXPECT_EQ(read.Rows[0].Name, "DB0XYZ Cluster");
    EXPECT_EQ(read.Rows[2].Name.size(), 80);
    EXPECT_EQ(read.Append().RecId, 4);

    // a file cut short keeps the rows that are whole; one of a stranger's format reads as none
    const QByteArray bytes = home->readFile(QStringLiteral("Telnetservers.Bin"));
    home->writeFile(QStringLiteral("Telnetservers.Bin"), bytes.left(bytes.size() - 20));
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.Rows.size(), 2u);
    home->writeFile(QStringLiteral("Telnetservers.Bin"), "[Serverlist]\nHost=x\n");
    EXPECT_FALSE(read.Load());
    EXPECT_TRUE(read.Rows.empty());
}

TEST_F(ServerListTest, WhatLoginScriptsSendLivesInTheKeyStoreAndOldFilesStillRead)
{
    TServerList list = threeRows();
    list.Rows[1].Script = QStringLiteral("Join=#CQDX\n/S PRIVMSG NickServ :IDENTIFY swordfish");
    // an older file: its lines in clear (here: no place took them)
    home->writeFile(QStringLiteral("blocked"), "a file, not a folder");
    ResetSecretStore(std::make_unique<TSecretStore>(std::make_unique<tnk::test::NoKeyStore>(),
                                                    MakeSecretFileBackend(home->file("blocked/secrets"))));
    ASSERT_TRUE(list.Save());
    EXPECT_TRUE(home->readFile(QStringLiteral("Telnetservers.Bin")).contains("secret!pass"));

    ResetSecretStore(std::make_unique<TSecretStore>(MakeSecretFileBackend(home->file("store"))));
    TServerList old;
    ASSERT_TRUE(old.Load());
    EXPECT_EQ(old.Rows[0].Script, list.Rows[0].Script);
    // the next save moves them
    ASSERT_TRUE(old.Save());
    const QByteArray file = home->readFile(QStringLiteral("Telnetservers.Bin"));
    EXPECT_FALSE(file.contains("secret!pass")) << file.constData();
    EXPECT_FALSE(file.contains("swordfish"));
    EXPECT_TRUE(file.contains("/S $$$$")); // the own call alone is no secret
    EXPECT_EQ(SecretStore().Read(
                  TSecretStore::KeyOf("Telnetservers", QStringLiteral("%1/1").arg(old.Rows[0].RecId))),
              "secret!pass");
    TServerList read;
    ASSERT_TRUE(read.Load());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(read.Rows[i].Script, list.Rows[i].Script) << i;

    // a script that sends less leaves no old line in the store
    read.Rows[0].Script = QStringLiteral("/W login\r\n/S $$$$");
    ASSERT_TRUE(read.Save());
    EXPECT_TRUE(
        SecretStore()
            .Read(TSecretStore::KeyOf("Telnetservers", QStringLiteral("%1/1").arg(read.Rows[0].RecId)))
            .isEmpty());
    TServerList again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.Rows[0].Script, "/W login\r\n/S $$$$");
    EXPECT_EQ(again.Rows[1].Script, list.Rows[1].Script);
}

TEST_F(ServerListTest, FullDiskKeepsTheOldListAndAWiderModeIsNarrowed)
{
    const QString name = QStringLiteral("Telnetservers.Bin");
    home->writeFile(name, "old list");
    ::chmod(QFile::encodeName(TServerList::FileName()).constData(), 0644);
    {
        tnk::files::InjectedWriteFailure full(tnk::files::WriteStep::Flush, ENOSPC, name);
        QString error;
        EXPECT_FALSE(threeRows().Save(&error));
        EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    }
    EXPECT_EQ(home->readFile(name), "old list");
    ASSERT_TRUE(threeRows().Save());
    EXPECT_EQ(modeOf(TServerList::FileName()), 0600);
}

TEST_F(ServerListTest, DeliveredListWhenTheOperatorHasNone)
{
    ASSERT_TRUE(threeRows().SaveToFile(TServerList::DeliveredFileName()));
    EXPECT_EQ(Controller().ServerList.Rows.size(), 3u);
}

TEST_F(ServerListTest, ConnectionsMadeFromRows)
{
    TFakePeer node;
    TTCPConnectionControler &c = Controller();
    AddServer(QStringLiteral("Node"), QStringLiteral("127.0.0.1"), node.port(), QStringLiteral("DXC"));
    AddServer(QStringLiteral("NODE"), QStringLiteral("elsewhere.example"), 1, QStringLiteral("Std"));
    AddServer(QStringLiteral("IRC"), QStringLiteral("localhost"), ClosedPort(), QStringLiteral("irc"));
    c.ServerList.Current = 0;
    TServerConnection *first = c.DoConnect(true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Kind, 1);
    EXPECT_TRUE(node.waitForClients(1));
    // a name differing only in case: the first row's connection, with its settings
    c.ServerList.Current = 1;
    EXPECT_EQ(c.DoConnect(true), first);
    EXPECT_EQ(c.Servers.Count(), 1);
    EXPECT_EQ(first->ClientHost(), "127.0.0.1");
    c.ServerList.Current = 2;
    TServerConnection *irc = c.DoConnect(true);
    ASSERT_NE(irc, nullptr);
    EXPECT_EQ(irc->Kind, 2);
    EXPECT_EQ(irc->SettingValue(QStringLiteral("Script")), "Start");

    // a settings list without name or type makes no connection and says so
    EXPECT_EQ(c.Servers.AddFromSettings({QStringLiteral("Type=Std")}), nullptr);
    EXPECT_EQ(c.Servers.AddFromSettings({QStringLiteral("Name=x"), QStringLiteral("Type=")}), nullptr);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith(QLatin1String("ERROR: Server could not be started !")));
}

TEST_F(ServerListTest, LocalHostsConnectWhileOffline)
{
    TFakePeer peer;
    SetOnline(false);
    TTCPConnectionControler &c = Controller();
    const QString hosts[] = {QStringLiteral("LOCALHOST"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("127.000.000.001")};
    for (const QString &host : hosts)
        AddServer(host, host, peer.port(), QStringLiteral("Std"));
    for (int i = 0; i < 3; ++i) {
        c.ServerList.Current = i;
        c.DoConnect(true);
    }
    EXPECT_TRUE(peer.waitForClients(2));
    EXPECT_FALSE(c.Servers.At(0)->WaitingForInternet);
    EXPECT_FALSE(c.Servers.At(1)->WaitingForInternet);
    TServerConnection *padded = c.Servers.At(2);
    EXPECT_TRUE(padded->WaitingForInternet);
    EXPECT_FALSE(padded->ConnectLoopRunning);
    EXPECT_TRUE(TTCPConnectionControler::IsLocalHost(QStringLiteral("localHost")));
    EXPECT_FALSE(TTCPConnectionControler::IsLocalHost(QStringLiteral("127.0.0.2")));
}

TEST_F(ServerListTest, AutostartConnectsTheMarkedRowsWithoutFirstChannelWindow)
{
    TFakePeer peer;
    AddServer(QStringLiteral("A"), QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("Std"), {}, {},
              true);
    AddServer(QStringLiteral("B"), QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("Std"), {}, {},
              false);
    AddServer(QStringLiteral("C"), QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("IRC"), {}, {},
              true);
    Controller().StartAutostartServers();
    TServerCollection &s = Controller().Servers;
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.At(0)->Name, "A");
    EXPECT_EQ(s.At(1)->Name, "C");
    EXPECT_EQ(s.At(1)->SettingValue(QStringLiteral("CreateChannelWindow")), "N");
    EXPECT_TRUE(peer.waitForClients(2));
    // stopping keeps them listed
    Controller().StopAllConnections();
    EXPECT_EQ(s.Count(), 2);
    EXPECT_TRUE(s.At(0)->UserDisconnect);
}

TEST(TrafficLogName, OnlyLettersDigitsDashAndUnderscore)
{
    EXPECT_EQ(SafeFileNamePart(QStringLiteral("../../etc/passwd")), "______etc_passwd");
    EXPECT_EQ(SafeFileNamePart(QStringLiteral("DB0XYZ-5 Cluster_1")), "DB0XYZ-5_Cluster_1");
    EXPECT_EQ(SafeFileNamePart(QStringLiteral("Knoten ü")), "Knoten__");
    EXPECT_EQ(SafeFileNamePart(QString()), "_");
}

} // namespace
