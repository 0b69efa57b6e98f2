#include "platform/instance/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>
#include <gtest/gtest.h>

using tnk::instance::SingleInstance;

namespace {
QString uniqueKey()
{
    return QStringLiteral("PREVINST:test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Runs the event loop until the condition holds or the time is up.
template <class F> bool waitFor(F condition, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}
} // namespace

TEST(SingleInstance, SecondStartAsksTheFirstToComeForward)
{
    const QString key = uniqueKey();
    SingleInstance first(key);
    ASSERT_TRUE(first.tryAcquire());
    int requests = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++requests; });

    SingleInstance second(key);
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.isPrimary());
    ASSERT_TRUE(waitFor([&] { return requests > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, 1);
}

TEST(SingleInstance, MutexIsFreeAgainWhenTheFirstEnds)
{
    const QString key = uniqueKey();
    {
        SingleInstance first(key);
        ASSERT_TRUE(first.tryAcquire());
    }
    SingleInstance next(key);
    EXPECT_TRUE(next.tryAcquire());
}

TEST(SingleInstance, DifferentProgramsDoNotMeet)
{
    SingleInstance a(uniqueKey());
    SingleInstance b(uniqueKey());
    EXPECT_TRUE(a.tryAcquire());
    EXPECT_TRUE(b.tryAcquire());
}

TEST(SingleInstance, KeyIsTheProgramNameAndItsFolder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("home/a")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/home"), root + QStringLiteral("/link")));
    const QString real = QFileInfo(root).canonicalFilePath();
    const auto key = [](const QString &program, const QString &folder) {
        return SingleInstance::keyForProgram(program, folder);
    };
    EXPECT_EQ(key(QStringLiteral("/opt/x/TARNWIK5"), root + QStringLiteral("/home/a")),
              QStringLiteral("PREVINST:TARNWIK5:") + real + QStringLiteral("/home/a"));
    struct Case {
        const char *program;
        const char *folder;
        bool same; // as TARNWIK5 in home/a
    } cases[] = {
        {"/opt/x/TARNWIK5.EXE", "/home/a", true}, // the extension is not part of the name
        {"/usr/bin/TARNWIK5", "/home/a/", true},  // another copy on the same folder
        {"TARNWIK5", "/link/a", true},            // the folder through a link
        {"TARNWIK5", "/home/./a", true},
        {"TARNWIK5", "/home/b", false}, // another folder is another installation
        {"TARNWIK5", "/home", false},
        {"docopen", "/home/a", false},
    };
    const QString reference = key(QStringLiteral("TARNWIK5"), root + QStringLiteral("/home/a"));
    for (const Case &c : cases) {
        const QString k = key(QString::fromLatin1(c.program), root + QString::fromLatin1(c.folder));
        EXPECT_EQ(k == reference, c.same) << c.program << " " << c.folder << " " << k.toStdString();
    }
    // A folder the first start has yet to make keeps its name once made.
    const QString before = key(QStringLiteral("TARNWIK5"), root + QStringLiteral("/link/new/deeper"));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("home/new/deeper")));
    EXPECT_EQ(key(QStringLiteral("TARNWIK5"), root + QStringLiteral("/link/new/deeper")), before);
}

TEST(SingleInstance, ProgramsOnTwoFoldersBothRun)
{
    QTemporaryDir dir;
    const auto on = [&dir](const char *folder) {
        return SingleInstance::keyForProgram(QStringLiteral("TARNWIK5"),
                                             dir.filePath(QString::fromLatin1(folder)));
    };
    SingleInstance a(on("a"));
    SingleInstance b(on("b"));
    SingleInstance again(on("a"));
    EXPECT_TRUE(a.tryAcquire());
    EXPECT_TRUE(b.tryAcquire());
    EXPECT_FALSE(again.tryAcquire());
}

TEST(BringWindowForward, RestoresAMinimisedWindow)
{
    QWidget w;
    w.showMinimized();
    ASSERT_TRUE(w.windowState() & Qt::WindowMinimized);
    tnk::instance::bringWindowForward(&w);
    EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(w.isVisible());
}

TEST(BringWindowForward, MaximisedWindowStaysMaximised)
{
    QWidget w;
    w.showMaximized();
    tnk::instance::bringWindowForward(&w);
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(w.isVisible());
}
