#include "launcher/launcher.h"

#include "support/test_support.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>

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

// A desktop opener of the test's own, first on PATH while it lives: it notes its argument and its
// process id, then runs the given shell line.
class FakeOpener {
public:
    explicit FakeOpener(const QString &body) : m_path(qgetenv("PATH"))
    {
        const QString script = m_home.file("bin/xdg-open");
        QDir().mkpath(m_home.file("bin"));
        m_home.writeFile("bin/xdg-open", ("#!/bin/sh\necho \"$1\" > \"" + m_home.file("argument") +
                                          "\"\necho $$ > \"" + m_home.file("pid") + "\"\n" + body + "\n")
                                             .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_home.file("bin")) + ":" + m_path);
    }
    ~FakeOpener() { qputenv("PATH", m_path); }
    // Ends the opener that is still running.
    void end() const
    {
        const qint64 pid = m_home.readFile("pid").trimmed().toLongLong();
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
    }
    QString argument() const { return QString::fromUtf8(m_home.readFile("argument")).trimmed(); }
    // A file that exists, for the opener to be asked about.
    QString document(const QString &name) const
    {
        m_home.writeFile(name, "x");
        return m_home.file(name);
    }

private:
    tnk::test::TempHome m_home;
    QByteArray m_path;
};

// What a box shown while `action` runs said, and how wide it was; the box is closed with OK.
struct ShownBox {
    int count = 0;
    QString caption, text;
    int width = 0;
};
ShownBox WatchBoxes(const std::function<void()> &action)
{
    ShownBox shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ++shown.count;
        shown.caption = box->windowTitle();
        shown.text = box->text();
        shown.width = box->frameGeometry().width();
        box->button(QMessageBox::Ok)->click();
    });
    watch.start(10);
    action();
    return shown;
}

// The opener's verdict is the launcher's: its exit code 0 opens quietly, any other shows the box.
TEST(Launcher, TheOpenersExitCodeDecidesWhetherTheBoxIsShown)
{
    const struct {
        const char *body;
        bool box;
    } cases[] = {{"exit 0", false}, {"exit 3", true}, {"exit 4", true}, {"kill -9 $$", true}};
    for (const auto &c : cases) {
        FakeOpener opener(c.body);
        const QString file = opener.document("file.unknownext");
        const ShownBox shown = WatchBoxes([&] { EXPECT_EQ(run(file), 0); });
        EXPECT_EQ(opener.argument(), file) << c.body;
        EXPECT_EQ(shown.count, c.box ? 1 : 0) << c.body;
        if (c.box) {
            EXPECT_EQ(shown.caption, "ShellExecute");
            EXPECT_EQ(shown.text, "Error opening " + file);
        }
    }
}

// An opener that shows the document itself does not end: the launcher stops waiting at its bound and
// counts the document opened.
TEST(Launcher, AnOpenerStillRunningAtTheBoundCountsAsOpened)
{
    FakeOpener opener("exec sleep 60");
    const QString file = opener.document("log.pdf");
    Recorder rec;
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(run(
                  file, [](const QString &t) { return openWithDesktopWithin(t, 300); }, rec.warner()),
              0);
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_TRUE(rec.warnings.isEmpty());
    EXPECT_EQ(opener.argument(), file);
    opener.end();
}

// A very long name keeps the box within the screen; the text, but for its line breaks, is the one
// message cut as the fixed buffer cuts it.
TEST(Launcher, TheBoxOfAVeryLongNameStaysWithinTheScreen)
{
    FakeOpener opener("exit 3");
    const QString name = "/" + QString(1500, u'n');
    const ShownBox shown = WatchBoxes([&] { run(name); });
    ASSERT_EQ(shown.count, 1);
    EXPECT_LE(shown.width, QApplication::primaryScreen()->availableGeometry().width());
    EXPECT_EQ(QString(shown.text).remove(u'\n'), ("Error opening " + name).left(1023));
}

} // namespace
