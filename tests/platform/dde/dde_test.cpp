/*
 * Tests the DDE server and client classes against each other within one process, over local
 * sockets. The fixture supplies a server with one conversation and one item, and the tests add
 * clients that link to it by service, topic and item name. Advised values come in through the
 * event loop, so tests poll for them with waitFor, while pokes and macros are checked as soon as
 * the call returns. The last two tests stand apart from the fixture: one points XDG_RUNTIME_DIR at
 * a temporary folder to check where sockets are put, the other forks children to check how a
 * peer's user is recognised.
 */
#include "platform/dde/dde.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tnk::dde;

namespace {

// Runs the event loop until the condition holds or two seconds have passed.
template <typename F> bool waitFor(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition that came true in the last round of events counts even when
    // the time is up. The condition must therefore bear being called repeatedly.
    return done();
}

// The order of the members matters: the conversation is built on the server and the item on the
// conversation, and they are destroyed in reverse. No test calls Listen on this server, yet
// clients connect to it, so construction must already make it listen.
class DdeTest : public ::testing::Test {
protected:
    TDdeServer server{QStringLiteral("TNKTESTSRV")};
    TDdeServerConv conv{server, QStringLiteral("TOPIC1")};
    TDdeServerItem item{conv, QStringLiteral("ITEM1")};
};

TEST_F(DdeTest, ExecutePokeAndAdviseBetweenBothEnds)
{
    QStringList executed;
    QObject::connect(&conv, &TDdeServerConv::ExecuteMacro, [&](const QStringList &l) { executed += l; });
    int pokes = 0;
    QObject::connect(&item, &TDdeServerItem::PokeData, [&] { ++pokes; });

    TDdeClientConv client;
    TDdeClientItem clientItem;
    clientItem.SetConversation(&client);
    // The client gives its names in lower case and the fixture in upper case: names have to match
    // without regard to case.
    clientItem.SetItemName(QStringLiteral("item1"));
    ASSERT_TRUE(client.SetLink(QStringLiteral("tnktestsrv"), QStringLiteral("topic1")));
    ASSERT_TRUE(client.OpenLink());
    EXPECT_TRUE(client.ExecuteMacro(QStringLiteral("01 CDDE X"), false));
    // Checked without running the event loop here, so ExecuteMacro must not return before the
    // server's handler has run.
    EXPECT_EQ(executed, QStringList{QStringLiteral("01 CDDE X")});
    EXPECT_TRUE(client.PokeData(QStringLiteral("ITEM1"), QStringLiteral("A\r\nB")));
    EXPECT_EQ(pokes, 1);
    // The poked text is split at CR LF, so "A\r\nB" arrives as two lines.
    EXPECT_EQ(item.Lines, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(client.PokeData(QStringLiteral("NOITEM"), QStringLiteral("X")));

    int changes = 0;
    QObject::connect(&clientItem, &TDdeClientItem::Changed, [&] { ++changes; });
    item.SetLines({QStringLiteral("L1"), QStringLiteral("L2")});
    // Two lines set at once must give one Changed, not one per line: a count that jumps to 2
    // within one round of events would never satisfy the wait.
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    EXPECT_EQ(clientItem.Lines, (QStringList{QStringLiteral("L1"), QStringLiteral("L2")}));

    client.CloseLink();
    EXPECT_FALSE(client.IsOpen());
    EXPECT_FALSE(client.ExecuteMacro(QStringLiteral("X"), false));
}

TEST_F(DdeTest, APokeFromAnAdviseHandlerIsAnswered)
{
    TDdeClientConv client;
    TDdeClientItem clientItem;
    clientItem.SetConversation(&client);
    clientItem.SetItemName(QStringLiteral("ITEM1"));
    ASSERT_TRUE(client.SetLink(QStringLiteral("TNKTESTSRV"), QStringLiteral("TOPIC1")) && client.OpenLink());
    // -1 means no poke tried yet, 0 refused, 1 accepted. Once it is set, a later Changed does not
    // poke again.
    int answered = -1;
    QElapsedTimer took;
    QObject::connect(&clientItem, &TDdeClientItem::Changed, [&] {
        if (answered < 0) {
            took.start();
            answered = client.PokeData(QStringLiteral("ITEM1"), QStringLiteral("OFF")) ? 1 : 0;
        }
    });
    item.SetLines({QStringLiteral("ON")});
    ASSERT_TRUE(waitFor([&] { return answered >= 0; }));
    EXPECT_EQ(answered, 1);
    // The clock starts just before the poke, so staying under the client's own timeout shows that
    // an answer arrived and the call did not simply run out of time.
    EXPECT_LT(took.elapsed(), client.TimeoutMs);
    EXPECT_EQ(item.Lines, QStringList{QStringLiteral("OFF")});
}

TEST_F(DdeTest, AHotLinkStartsWithTheItemsValue)
{
    // Set before the client exists, so the value can reach it only through opening the link, not
    // as a later change.
    item.SetLines({QStringLiteral("7025000")});
    TDdeClientConv client;
    TDdeClientItem clientItem;
    clientItem.SetConversation(&client);
    clientItem.SetItemName(QStringLiteral("ITEM1"));
    ASSERT_TRUE(client.SetLink(QStringLiteral("TNKTESTSRV"), QStringLiteral("TOPIC1")) && client.OpenLink());
    EXPECT_TRUE(waitFor([&] { return clientItem.Lines == QStringList{QStringLiteral("7025000")}; }));
}

TEST_F(DdeTest, NoPeerOrUnknownTopicFailsToOpen)
{
    TDdeClientConv client;
    // SetLink accepts a service that nobody offers; the failure shows in OpenLink. An empty
    // service name, tried last, is refused by SetLink itself.
    ASSERT_TRUE(client.SetLink(QStringLiteral("NOSUCHSERVICE"), QStringLiteral("T")));
    EXPECT_FALSE(client.OpenLink());
    client.SetLink(QStringLiteral("TNKTESTSRV"), QStringLiteral("OTHER"));
    EXPECT_FALSE(client.OpenLink());
    EXPECT_FALSE(client.SetLink(QString(), QStringLiteral("T")));
}

TEST_F(DdeTest, AdviseUnderAnotherTopicReachesOnlyTheFallback)
{
    TDdeClientConv plain, fallbackConv;
    TDdeClientItem plainItem, fallbackItem;
    // The pairs hold pointers, so the loop sets up the outer objects. Both clients get the same
    // link and differ only in the fallback set afterwards.
    for (auto [c, i] : {std::pair{&plain, &plainItem}, std::pair{&fallbackConv, &fallbackItem}}) {
        i->SetConversation(c);
        i->SetItemName(QStringLiteral("ITEM1"));
        ASSERT_TRUE(c->SetLink(QStringLiteral("TNKTESTSRV"), QStringLiteral("TOPIC1")));
        ASSERT_TRUE(c->OpenLink());
    }
    SetFallbackConversation(&fallbackConv);
    server.Advise(QStringLiteral("ELSEWHERE"), QStringLiteral("ITEM1"), {QStringLiteral("SPOT")});
    ASSERT_TRUE(waitFor([&] { return !fallbackItem.Lines.isEmpty(); }));
    EXPECT_EQ(fallbackItem.Lines, QStringList{QStringLiteral("SPOT")});
    // the plain link had the same chance to read it
    QCoreApplication::processEvents();
    EXPECT_TRUE(plainItem.Lines.isEmpty());
    // The fallback is set outside the fixture and points to a local of this test, so it is cleared
    // before that conversation is destroyed.
    SetFallbackConversation(nullptr);
}

TEST_F(DdeTest, OversizedFrameDropsThePeerAndOnlyOneServerPerName)
{
    QLocalSocket rogue;
    rogue.connectToServer(SocketName(QStringLiteral("TNKTESTSRV")));
    ASSERT_TRUE(rogue.waitForConnected(1000));
    QByteArray head;
    // The length field announces one byte more than the limit while just 16 bytes follow, so the
    // server has to drop the peer on the length alone, without waiting for the rest.
    QDataStream(&head, QIODevice::WriteOnly) << quint32(kMaxFrame + 1);
    rogue.write(head + QByteArray(16, 'x'));
    rogue.flush();
    EXPECT_TRUE(waitFor([&] { return rogue.state() == QLocalSocket::UnconnectedState; }));

    TDdeServer second(QStringLiteral("TNKTESTSRV"));
    EXPECT_FALSE(second.Listen());
    EXPECT_TRUE(server.IsListening());
}

// The sockets lie in a folder of this user alone, made so or narrowed; one that is not the user's
// (here a link put in its place) is not used at all.
TEST(DdeSocketFolder, SocketsLieInAFolderOfThisUserAlone)
{
    QTemporaryDir runtime;
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString folder = runtime.filePath(QStringLiteral("tarnwick-dde"));
    // Made too open on purpose: SocketFolder must narrow an existing folder to 0700.
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0755), 0);
    EXPECT_EQ(SocketFolder(), folder);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(QFileInfo(SocketName(QStringLiteral("TNKFOLDER"))).absolutePath(), folder);
    {
        TDdeServer server(QStringLiteral("TNKFOLDER"));
        ASSERT_TRUE(server.Listen());
        EXPECT_TRUE(QFileInfo::exists(SocketName(QStringLiteral("TNKFOLDER"))));
    }

    ASSERT_TRUE(QDir(folder).removeRecursively());
    QTemporaryDir elsewhere;
    // The link leads to a folder of the same user, so the refusal is due to the link and not to
    // the owner.
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    EXPECT_TRUE(SocketFolder().isEmpty());
    EXPECT_TRUE(SocketName(QStringLiteral("TNKFOLDER")).isEmpty());
    TDdeServer refused(QStringLiteral("TNKFOLDER"));
    EXPECT_FALSE(refused.Listen());
    // qgetenv gives an empty value for an unset variable too, so empty is put back as unset.
    if (previous.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", previous);
}

// A peer of another user is told apart by the credentials the system gives for the connection.
TEST(DdePeer, OnlyAPeerOfThisUserCounts)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("s")));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.constData());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 2), 0);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    ::chmod(path.constData(), 0777);

    const auto connectAs = [&](uid_t uid) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The group is changed first, because after setuid the process no longer has the right
            // to do it.
            if (uid != getuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0))
                ::_exit(2);
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                ::_exit(3);
            char byte = 0;
            (void)!::read(s, &byte, 1); // until the test has looked
            ::_exit(0);
        }
        return child;
    };
    // The result goes out through a reference because gtest's ASSERT macros need a function
    // returning void.
    const auto peerOf = [&](uid_t uid, bool &same) {
        const pid_t child = connectAs(uid);
        ASSERT_GT(child, 0);
        const int accepted = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(accepted, 0);
        // Looked at while the child still blocks in read. Closing the accepted socket ends that
        // read, so the close must come before waitpid or both processes would wait forever.
        same = PeerIsThisUser(accepted);
        ::close(accepted);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    bool same = false;
    peerOf(getuid(), same);
    EXPECT_TRUE(same);
    // Only root can start a child under another uid; the skip comes last so the other checks run
    // for everyone.
    if (getuid() == 0) {
        peerOf(65534, same);
        EXPECT_FALSE(same);
    }
    EXPECT_FALSE(PeerIsThisUser(-1));
    ::close(listener);
    if (getuid() != 0)
        GTEST_SKIP() << "a peer of another user needs a test run as root";
}

} // namespace
