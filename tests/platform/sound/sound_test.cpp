#include "platform/sound/sound.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace tnk::sound;

namespace {

TEST(SoundQueueTest, PlaysInOrderOneAtATimeAndBoundsTheQueue)
{
    auto recorder = std::make_unique<TSoundRecorder>();
    TSoundRecorder *rec = recorder.get();
    SetSoundOutput(std::move(recorder));
    TSoundQueue queue;
    EXPECT_TRUE(queue.Enqueue("first"));
    // the first plays at once; the rest wait for it to end
    EXPECT_EQ(rec->Played.size(), 1u);
    int accepted = 0;
    for (int i = 0; i < 60; ++i)
        accepted += queue.Enqueue(QByteArray::number(i)) ? 1 : 0;
    EXPECT_EQ(accepted, 50);
    EXPECT_EQ(rec->Played.size(), 1u);
    QElapsedTimer t;
    t.start();
    while (queue.Playing() && t.elapsed() < 2000)
        QCoreApplication::processEvents();
    ASSERT_EQ(rec->Played.size(), 51u);
    EXPECT_EQ(rec->Played[1], "0");
    EXPECT_EQ(rec->Played[50], "49");
    SetSoundOutput(nullptr);
}

} // namespace
