#include "platform/instance/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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

TEST(SingleInstance, KeyIsProgramFileNameWithoutExtension)
{
    EXPECT_EQ(SingleInstance::keyForProgram(QStringLiteral("/opt/x/TARNWIK5")),
              QStringLiteral("PREVINST:TARNWIK5"));
    EXPECT_EQ(SingleInstance::keyForProgram(QStringLiteral("TARNWIK5.EXE")),
              QStringLiteral("PREVINST:TARNWIK5"));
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
