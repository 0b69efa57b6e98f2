/*
 * Checks how TAppExec starts an outside program: the folder and parameters it gets, the wait for
 * its end, and the error numbers and exceptions when it cannot start. Small Unix tools such as
 * touch, sleep and cat serve as the programs. Tests in which Execute may move the process to
 * another folder hold a guard that puts the old one back.
 */
#include "core/outside/app_exec.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Restores the process's current folder, which Execute changes on purpose.
struct CurrentDirGuard {
    QString saved = QDir::currentPath();
    ~CurrentDirGuard() { QDir::setCurrent(saved); }
};

} // namespace

TEST(AppExec, ExePathDropsATrailingSeparatorExceptAtARoot)
{
    // "C:" without its separator would mean the current folder of that drive, and an empty text no
    // folder at all, so roots keep theirs.
    const struct {
        const char *given, *stored;
    } cases[] = {
        {"C:\\Programme\\CW\\", "C:\\Programme\\CW"},
        {"/opt/cw/", "/opt/cw"},
        {"C:\\", "C:\\"},
        {"\\", "\\"},
        {"/", "/"},
        {"/opt/cw", "/opt/cw"},
    };
    for (const auto &c : cases) {
        TAppExec exec;
        exec.SetExePath(QString::fromUtf8(c.given));
        EXPECT_EQ(exec.ExePath(), QString::fromUtf8(c.stored)) << c.given;
    }
}

TEST(AppExec, ErrorTexts)
{
    EXPECT_EQ(AppExecErrorText(-1), "No execution");
    EXPECT_EQ(AppExecErrorText(3), "Path was not found");
    EXPECT_EQ(AppExecErrorText(32), "No error");
    // A number without an entry gives an empty text.
    EXPECT_EQ(AppExecErrorText(7), "");
}

TEST(AppExec, MissingProgramRaisesFileNotFound)
{
    CurrentDirGuard guard;
    tnk::test::TempHome home;
    // One bare name and one full path: both must end in the same exception with number 2, while a
    // missing folder in the path gives 3 further down.
    for (const QString &name : {QStringLiteral("tnk-no-such-program"), home.file("nothing-here")}) {
        TAppExec exec;
        EXPECT_EQ(exec.ErrNo(), -1);
        exec.ExeName = name;
        try {
            exec.Execute();
            ADD_FAILURE() << "started " << name.toStdString();
        } catch (const EAppExecWinExec &e) {
            EXPECT_EQ(e.Message(), "File was not found");
        }
        EXPECT_EQ(exec.ErrNo(), 2);
    }
    TAppExec exec;
    exec.ExeName = home.file("no-folder/prog");
    EXPECT_THROW(exec.Execute(), EAppExecWinExec);
    EXPECT_EQ(exec.ErrNo(), 3);
}

TEST(AppExec, MissingFolderRaisesChDir)
{
    CurrentDirGuard guard;
    tnk::test::TempHome home;
    TAppExec exec;
    exec.ExeName = QStringLiteral("true");
    exec.SetExePath(home.file("absent"));
    try {
        exec.Execute();
        ADD_FAILURE() << "started without its folder";
    } catch (const EAppExecChDir &e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
    // With ChangeDir off the absent folder no longer matters, so the same object can start its
    // program.
    exec.ChangeDir = false;
    exec.Wait = true;
    EXPECT_NO_THROW(exec.Execute());
}

TEST(AppExec, WaitRunsInTheFolderWithTheParameters)
{
    CurrentDirGuard guard;
    tnk::test::TempHome home;
    const QString touch = QStandardPaths::findExecutable(QStringLiteral("touch"));
    ASSERT_FALSE(touch.isEmpty());
    TAppExec exec;
    exec.ExeName = touch;
    exec.SetExePath(home.path() + "/");
    // words of a line are separate arguments; nothing is interpreted by a shell
    exec.SetExeParams({QStringLiteral("one two"), QStringLiteral("\"three;$(x)\"")});
    exec.Wait = true;
    exec.Execute();
    EXPECT_EQ(exec.ErrNo(), 0);
    EXPECT_TRUE(QFileInfo::exists(home.file("one")));
    EXPECT_TRUE(QFileInfo::exists(home.file("two")));
    // The quotes are taken off but $(x) arrives as typed, where a shell would have replaced it.
    EXPECT_TRUE(QFileInfo::exists(home.file("three;$(x)")));
    // The process reports its folder with symbolic links resolved, so the expected path is
    // resolved as well.
    EXPECT_EQ(QDir::currentPath(), QDir(home.path()).canonicalPath());
}

TEST(AppExec, WaitEndsAfterWaitTime)
{
    TAppExec exec;
    exec.ExeName = QStringLiteral("sleep");
    exec.SetExeParams({QStringLiteral("3")});
    exec.ChangeDir = false;
    exec.Wait = true;
    // The program sleeps for 3 s but the wait is cut at 200 ms. Anything under 2500 ms shows that
    // the wait did not last until the program ended, and running out of time is not an error.
    exec.WaitTime = 200;
    QElapsedTimer t;
    t.start();
    exec.Execute();
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_GE(t.elapsed(), 150);
    EXPECT_EQ(exec.ErrNo(), 0);
}

TEST(AppExec, WaitedProgramGetsNoInputFromUs)
{
    // a program that reads its input must not wait for lines that never come
    TAppExec exec;
    exec.ExeName = QStringLiteral("cat");
    exec.ChangeDir = false;
    exec.Wait = true;
    // Twice the 5 s checked below, so a cat still waiting for input would show up as a time that
    // is too long.
    exec.WaitTime = 10000;
    QElapsedTimer t;
    t.start();
    exec.Execute();
    EXPECT_LT(t.elapsed(), 5000); // it ended, rather than the wait
    EXPECT_EQ(exec.ErrNo(), 0);
}
