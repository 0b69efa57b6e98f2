#include "qso/cw_program_link.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the event loop until the condition holds or nothing more happens for a while.
bool ProcessUntil(const std::function<bool()> &done)
{
    for (int i = 0; i < 200 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

class LocalSocketLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        link = std::make_unique<TLocalSocketCWLink>(dir.filePath("cw"));
        ASSERT_TRUE(link->Listening());
        QObject::connect(link.get(), &TCWProgramLink::MessageReceived, [this](quint32 w, qint64 l) {
            received.push_back({w, l});
        });
        program.connectToServer(dir.filePath("cw"));
        ASSERT_TRUE(program.waitForConnected(2000));
        ASSERT_TRUE(ProcessUntil([this] { return link->PeerCount() == 1; }));
    }

    QTemporaryDir dir;
    std::unique_ptr<TLocalSocketCWLink> link;
    QLocalSocket program;
    std::vector<std::pair<quint32, qint64>> received;
};

TEST_F(LocalSocketLink, CommandsGoOutAsLinesAndOnlyWellFormedMessagesComeBack)
{
    link->SendCommand(110);
    link->SendCommand(7);
    QByteArray got;
    ProcessUntil([&] {
        program.waitForReadyRead(20);
        got += program.readAll();
        return got.count('\n') >= 2;
    });
    EXPECT_EQ(got, "VUZ_CW 110\nVUZ_CW 7\n");

    // Only the low 16 bits of wParam count; anything else on a line is not a message.
    program.write("CwType_Message 65667 1156\n"
                  "CwType_Message x 4\n"
                  "VUZ_CW 110\n"
                  "CwType_Message 101\n"
                  "CwType_Message 111 0\n");
    program.flush();
    ASSERT_TRUE(ProcessUntil([this] { return received.size() == 2; }));
    EXPECT_EQ(received[0], (std::pair<quint32, qint64>{131, 1156}));
    EXPECT_EQ(received[1], (std::pair<quint32, qint64>{111, 0}));
}

TEST_F(LocalSocketLink, APeerThatSendsNoLinesIsDropped)
{
    program.write(QByteArray(300, 'a'));
    program.flush();
    EXPECT_TRUE(ProcessUntil([this] { return program.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(received.empty());
}

} // namespace

namespace {

TEST(LocalSocketLinkName, ALiveLinkIsNotTakenOverAndALeftSocketIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("cw");
    {
        TLocalSocketCWLink first(name);
        ASSERT_TRUE(first.Listening());
        TLocalSocketCWLink second(name);
        EXPECT_FALSE(second.Listening());
        EXPECT_TRUE(first.Listening());
    }
    // A socket file without a server behind it.
    QFile left(name);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    TLocalSocketCWLink third(name);
    EXPECT_TRUE(third.Listening());
}

} // namespace
