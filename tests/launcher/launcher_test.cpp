#include "launcher/launcher.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tnk::launcher;

namespace {

// Records what the launcher hands to the desktop and what it shows.
struct Recorder {
    QStringList opened;
    QStringList warnings;
    Opener opener(bool succeed)
    {
        return [this, succeed](const QString &t) {
            opened << t;
            return succeed;
        };
    }
    Warner warner()
    {
        return [this](const QString &caption, const QString &text) { warnings << caption + "|" + text; };
    }
};

TEST(Launcher, CommandLineIsTheArgumentsAsTheyStand)
{
    EXPECT_EQ(commandLineText({}), "");
    EXPECT_EQ(commandLineText({"/home/op/log.pdf"}), "/home/op/log.pdf");
    EXPECT_EQ(commandLineText({"\"/home/op/my", "log.pdf\""}), "\"/home/op/my log.pdf\"");
    EXPECT_EQ(commandLineText({"/home/op/my log.pdf"}), "/home/op/my log.pdf");
}

TEST(Launcher, OpensTheTextAndStaysQuietOnSuccess)
{
    Recorder rec;
    EXPECT_EQ(run("\"/home/op/my log.pdf\"", rec.opener(true), rec.warner()), 0);
    EXPECT_EQ(rec.opened, QStringList{"\"/home/op/my log.pdf\""}); // quotes reach the opener
    EXPECT_TRUE(rec.warnings.isEmpty());

    EXPECT_EQ(run("", rec.opener(true), rec.warner()), 0);
    EXPECT_EQ(rec.opened.last(), ""); // an empty command line is passed on unchanged
}

TEST(Launcher, FailureShowsTheOneWarningAndStillExitsZero)
{
    Recorder rec;
    EXPECT_EQ(run("/nowhere/log.pdf", rec.opener(false), rec.warner()), 0);
    EXPECT_EQ(rec.warnings, QStringList{"ShellExecute|Error opening /nowhere/log.pdf"});

    rec.warnings.clear();
    run(QString(2000, u'x'), rec.opener(false), rec.warner());
    ASSERT_EQ(rec.warnings.size(), 1);
    EXPECT_EQ(rec.warnings[0].size(), QString("ShellExecute|").size() + 1023);
}

TEST(Launcher, DesktopOpenerRefusesMissingFilesAndEmptyText)
{
    tnk::test::TempHome home;
    EXPECT_FALSE(openWithDesktop(home.file("missing.pdf")));
    EXPECT_FALSE(openWithDesktop(""));
    // With the real opener, a missing file gives the warning.
    Recorder rec;
    EXPECT_EQ(run(home.file("missing.pdf"), openWithDesktop, rec.warner()), 0);
    EXPECT_EQ(rec.warnings, QStringList{"ShellExecute|Error opening " + home.file("missing.pdf")});
}

// A relative name is a file in the working folder when there is one; otherwise only a text that reads
// as an address goes to the browser, and a missing file gives the warning.
TEST(Launcher, RelativeNamesAreFilesAndOnlyAddressesGoToTheBrowser)
{
    tnk::test::TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.file("logs")));
    QFile present(home.file("logs/log.pdf"));
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.close();
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.file("logs")));

    EXPECT_EQ(desktopTarget("log.pdf"), QUrl::fromLocalFile(home.file("logs/log.pdf")));
    const struct {
        const char *text;
        const char *url; // empty: nothing to open
    } cases[] = {
        {"missing.pdf", ""},
        {"my log", ""},
        {"C:\\log.pdf", ""},
        {"https://www.example.org/x", "https://www.example.org/x"},
        {"www.example.org", "http://www.example.org"},
        {"mailto:op@example.org", "mailto:op@example.org"},
    };
    for (const auto &c : cases) {
        const QUrl url = desktopTarget(c.text);
        EXPECT_EQ(url.isValid() ? url.toString() : QString(), c.url) << c.text;
    }

    Recorder rec;
    EXPECT_EQ(run("missing.pdf", openWithDesktop, rec.warner()), 0);
    EXPECT_EQ(rec.warnings, QStringList{"ShellExecute|Error opening missing.pdf"});
    QDir::setCurrent(before);
}

} // namespace
