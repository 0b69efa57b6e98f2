// A settings write ended by the operating system at any moment leaves the file whole, with the old
// value or the new one.

#include "platform/profile/profile_file.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <random>

namespace {

using tnk::profile::ProfileFile;
using tnk::test::TempHome;

constexpr int kSections = 300;

TEST(ProfileFileKill, AKilledWriteLeavesTheOldOrTheNewFile)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("TARNWIK5.INI"));
    QByteArray body;
    for (int s = 0; s < kSections; ++s)
        body += QStringLiteral("[Window%1]\nWindowPos=640,480,10,20,2\nFont=1,0,8,-11,0,Arial\n\n")
                    .arg(s)
                    .toUtf8();
    // The written key sits first, so that a longer or shorter value moves every byte after it.
    const QByteArray longFile = "[Common]\nLogDB=" + QByteArray(200, 'o') + "\n\n" + body;
    const QByteArray shortFile = "[Common]\nLogDB=new\n\n" + body;

    std::mt19937_64 random(128);
    std::uniform_int_distribution<qint64> moment(0, 20'000'000); // up to 20 ms of writing
    int torn = 0;
    for (int run = 0; run < 24; ++run) {
        home.writeFile(QStringLiteral("TARNWIK5.INI"), longFile);
        QProcess child;
        child.start(QStringLiteral(TNK_PROFILE_CHILD), {path});
        ASSERT_TRUE(child.waitForStarted(10000));
        while (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(10000));
        const tnk::test::KillResult kill = tnk::test::KillAfter(child, moment(random));
        ASSERT_TRUE(kill.wasRunning) << child.readAllStandardError().toStdString();
        ASSERT_TRUE(kill.finished);

        const QByteArray after = home.readFile(QStringLiteral("TARNWIK5.INI"));
        if (after != longFile && after != shortFile)
            ++torn;
        ProfileFile ini(path);
        const QString value = ini.ReadString(QStringLiteral("Common"), QStringLiteral("LogDB"));
        EXPECT_TRUE(value == QStringLiteral("new") || value == QString(200, u'o')) << "run " << run;
        EXPECT_EQ(ini.Sections().size(), kSections + 1) << "run " << run;
    }
    EXPECT_EQ(torn, 0);
}

} // namespace
