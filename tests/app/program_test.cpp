// Starts the real program offscreen on a folder of its own and watches how it ends: the way out
// must be an exit code, never a signal.
#include "support/test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct Outcome {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString out;
};

// The program on its folder, offscreen, answering its questions with their default button.
QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNWICK_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TARNWICK_TEST_ANSWERS"), QStringLiteral("1"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return env;
}

// Runs the program until it ends by itself (it closes its window once started, and answers its
// questions with their default button); a bounded wait, never a sleep.
Outcome runProgram(const QString &home, const QStringList &extraEnvironment = {}, bool asOtherUser = false)
{
    QProcess process;
    QProcessEnvironment env = programEnvironment(home);
    env.insert(QStringLiteral("TARNWICK_CLOSE_AFTER_START"), QStringLiteral("1"));
    for (const QString &entry : extraEnvironment)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (asOtherUser)
        process.setChildProcessModifier([] {
            // Root writes everywhere; a read-only folder is only read-only to somebody else.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(125);
        });
    QString program = QStringLiteral(TNK_PROGRAM_FILE);
    // The other user may not reach the build folder (a checkout under /root): run a copy from a
    // folder everybody can read. The program fails on the unwritable folder before it reads its data.
    QTemporaryDir binFolder;
    if (asOtherUser) {
        const QString copy = binFolder.filePath(QStringLiteral("TARNWIK5"));
        const QFile::Permissions everybody = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther;
        if (QFile::copy(program, copy) && QFile::setPermissions(copy, everybody) &&
            QFile::setPermissions(binFolder.path(), everybody))
            program = copy;
    }
    process.start(program, {});
    Outcome outcome;
    outcome.finished = process.waitForFinished(180000);
    if (!outcome.finished) {
        process.kill();
        process.waitForFinished();
    }
    outcome.status = process.exitStatus();
    outcome.code = process.exitCode();
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    return outcome;
}

std::string describe(const Outcome &o)
{
    return QStringLiteral("finished=%1 crashed=%2 code=%3 output:\n%4")
        .arg(o.finished)
        .arg(o.status == QProcess::CrashExit)
        .arg(o.code)
        .arg(o.out)
        .toStdString();
}

QString startedLine(const Outcome &o)
{
    for (const QString &line : o.out.split(u'\n'))
        if (line.startsWith(QLatin1String("TARNWICK started: ")))
            return line.mid(18);
    return QString();
}

TEST(Program, FirstAndSecondStartEndCleanlyWhenTheWindowCloses)
{
    QTemporaryDir home;
    const QString picture = home.filePath(QStringLiteral("first.png"));
    const QString folder = home.filePath(QStringLiteral("tarnwick"));
    const Outcome first = runProgram(folder, {QStringLiteral("TARNWICK_SCREENSHOT=") + picture});
    ASSERT_EQ(first.status, QProcess::NormalExit) << describe(first);
    EXPECT_EQ(first.code, 0) << describe(first);
    // The status line is words with the counts in them, not the dictionary's key.
    const QString status = startedLine(first);
    EXPECT_TRUE(status.startsWith(QLatin1String("0 QSOs, 0 Rufzeichen in "))) << describe(first);
    EXPECT_FALSE(status.contains(QLatin1String("NROFLOGRECS"))) << describe(first);
    EXPECT_FALSE(QImage(picture).isNull());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/TKLOG.MDB")));

    const Outcome second = runProgram(folder);
    ASSERT_EQ(second.status, QProcess::NormalExit) << describe(second);
    EXPECT_EQ(second.code, 0) << describe(second);
    EXPECT_FALSE(startedLine(second).isEmpty()) << describe(second);
}

TEST(Program, EnglishChosenShowsEnglishWords)
{
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("INI")));
    QFile ini(home.filePath(QStringLiteral("TARNWIK5.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[COMMON]\nLanguage=0\n");
    ini.close();
    const QString picture = home.filePath(QStringLiteral("english.png"));
    const Outcome run = runProgram(home.path(), {QStringLiteral("TARNWICK_SCREENSHOT=") + picture});
    ASSERT_EQ(run.status, QProcess::NormalExit) << describe(run);
    EXPECT_EQ(run.code, 0) << describe(run);
    EXPECT_TRUE(startedLine(run).startsWith(QLatin1String("0 QSOs, 0 calls in "))) << describe(run);
    EXPECT_FALSE(QImage(picture).isNull());
}

TEST(Program, AForeignLogFileEndsWithTheFatalCodeAndStaysAsItWas)
{
    QTemporaryDir home;
    const QString foreign = home.filePath(QStringLiteral("letter.mdb"));
    const QByteArray letter = QByteArrayLiteral("Dear OM, thanks for the QSO.\n");
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(letter);
    file.close();
    QFile ini(home.filePath(QStringLiteral("TARNWIK5.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[COMMON]\nLanguage=0\nLOGDB=" + foreign.toUtf8() + "\n");
    ini.close();

    const Outcome run = runProgram(home.path());
    ASSERT_EQ(run.status, QProcess::NormalExit) << describe(run);
    EXPECT_EQ(run.code, 999 & 0xFF) << describe(run); // the fatal code as Linux passes it on
    // Asked once, in the chosen language; the cancelled file dialog ends the start.
    EXPECT_EQ(run.out.count(QLatin1String("is not a TARNWICK database")), 1) << describe(run);
    EXPECT_EQ(run.out.count(QLatin1String("TARNWICK file dialog:")), 1) << describe(run);
    EXPECT_TRUE(startedLine(run).isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), letter);
}

TEST(Program, AReadOnlyProgramFolderEndsWithTheFatalCodeAndSaysWhy)
{
    QTemporaryDir home;
    ASSERT_TRUE(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const Outcome run = runProgram(home.path(), {}, geteuid() == 0);
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(run.status, QProcess::NormalExit) << describe(run);
    ASSERT_NE(run.code, 125) << "could not take another user's identity";
    EXPECT_EQ(run.code, 999 & 0xFF) << describe(run); // the fatal code as Linux passes it on
    EXPECT_EQ(run.out.count(QLatin1String("TARNWICK message:")), 1) << describe(run);
    EXPECT_TRUE(run.out.contains(QDir::toNativeSeparators(home.path()))) << describe(run);
    EXPECT_TRUE(run.out.contains(QLatin1String("Permission denied"))) << describe(run);
    EXPECT_TRUE(QDir(home.path()).isEmpty());
}

TEST(Program, ARunningProgramMeetsOnlyTheStartsOnItsOwnFolder)
{
    QTemporaryDir home;
    const QString mine = home.filePath(QStringLiteral("running"));
    QProcess running;
    running.setProcessEnvironment(programEnvironment(mine));
    running.start(QStringLiteral(TNK_PROGRAM_FILE), {});
    // It holds its folder once it has made the log database there.
    QDeadlineTimer deadline(180000);
    while (!QFile::exists(mine + QStringLiteral("/TKLOG.MDB")) && running.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        running.waitForFinished(100);
    ASSERT_EQ(running.state(), QProcess::Running) << running.readAllStandardOutput().toStdString();
    ASSERT_TRUE(QFile::exists(mine + QStringLiteral("/TKLOG.MDB")));

    const Outcome other = runProgram(home.filePath(QStringLiteral("other")));
    EXPECT_EQ(other.code, 0) << describe(other);
    EXPECT_FALSE(startedLine(other).isEmpty()) << describe(other);

    // The same folder hands over to the running program and ends without a window.
    const Outcome same = runProgram(mine);
    EXPECT_EQ(same.status, QProcess::NormalExit) << describe(same);
    EXPECT_EQ(same.code, 0) << describe(same);
    EXPECT_TRUE(startedLine(same).isEmpty()) << describe(same);
    EXPECT_EQ(running.state(), QProcess::Running);

    running.kill();
    running.waitForFinished();
}

} // namespace
