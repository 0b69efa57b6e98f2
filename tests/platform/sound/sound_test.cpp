#include "platform/sound/sound.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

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

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray chunk(const QByteArray &id, const QByteArray &body, quint32 declared = 0)
{
    QByteArray c = id + le32(declared ? declared : quint32(body.size())) + body;
    if (body.size() % 2)
        c.append('\0');
    return c;
}

QByteArray fmtBody(quint16 tag, quint16 channels, quint32 rate, quint16 bits, const QByteArray &extra = {})
{
    const quint16 align = quint16(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits) + extra;
}

QByteArray riff(const QByteArray &chunks)
{
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

// A short 440 Hz tone, 16 bit mono, as sound programs write it.
QByteArray tone()
{
    QByteArray samples;
    for (int i = 0; i < 2205; ++i)
        samples += le16(quint16(qint16((i % 100 < 50) ? 8000 : -8000)));
    return riff(chunk("fmt ", fmtBody(1, 1, 22050, 16)) + chunk("data", samples));
}

struct WaveCase {
    const char *name;
    QByteArray file;
    int channels, rate, bytes;
    bool isFloat;
    QByteArray samples; // empty: the file is refused
};

TEST(WaveReaderTest, ReadsTheUncompressedLayoutsAndRefusesTheRest)
{
    const QByteArray stereo16 = le16(1) + le16(2) + le16(3) + le16(4);
    const QByteArray extensible = le16(22) + le16(16) + le32(3) + le16(1) + QByteArray(14, '\x01');
    const WaveCase cases[]{
        {"16 bit stereo", riff(chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("data", stereo16)), 2, 44100,
         2, false, stereo16},
        {"8 bit mono after a list chunk with odd length",
         riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("LIST", "abc") + chunk("data", "\x80\x90\xA0")),
         1, 8000, 1, false, "\x80\x90\xA0"},
        {"24 bit widened to 32",
         riff(chunk("fmt ", fmtBody(1, 1, 48000, 24)) + chunk("data", "\x01\x02\x03")), 1, 48000, 4, false,
         QByteArray("\0\x01\x02\x03", 4)},
        {"32 bit float",
         riff(chunk("fmt ", fmtBody(3, 1, 48000, 32)) + chunk("data", QByteArray("\0\0\x80\x3f", 4))), 1,
         48000, 4, true, QByteArray("\0\0\x80\x3f", 4)},
        {"extensible PCM",
         riff(chunk("fmt ", fmtBody(0xFFFE, 2, 44100, 16, extensible)) + chunk("data", stereo16)), 2, 44100,
         2, false, stereo16},
        {"data cut short: whole frames kept",
         riff(chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("data", stereo16.left(6), 4000)), 2, 44100, 2,
         false, stereo16.left(4)},
        {"not a wave", QByteArray("ID3\x03 some mp3 bytes"), 0, 0, 0, false, {}},
        {"compressed (ADPCM)",
         riff(chunk("fmt ", fmtBody(2, 1, 8000, 4)) + chunk("data", "\x11\x22")),
         0,
         0,
         0,
         false,
         {}},
        {"no format chunk", riff(chunk("data", stereo16)), 0, 0, 0, false, {}},
        {"no channels",
         riff(chunk("fmt ", fmtBody(1, 0, 8000, 16)) + chunk("data", stereo16)),
         0,
         0,
         0,
         false,
         {}},
        {"empty file", QByteArray(), 0, 0, 0, false, {}},
    };
    for (const WaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TWave wave = ReadWave(c.file);
        if (c.samples.isEmpty()) {
            EXPECT_FALSE(wave.Error.isEmpty());
            EXPECT_TRUE(wave.Samples.isEmpty());
            continue;
        }
        EXPECT_TRUE(wave.Error.isEmpty()) << wave.Error.toStdString();
        EXPECT_EQ(wave.Channels, c.channels);
        EXPECT_EQ(wave.SampleRate, c.rate);
        EXPECT_EQ(wave.BytesPerSample, c.bytes);
        EXPECT_EQ(wave.Float, c.isFloat);
        EXPECT_EQ(wave.Samples, c.samples);
    }
}

QStringList &soundWarnings()
{
    static QStringList list;
    return list;
}

void keepSoundWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && context.category && QByteArray(context.category) == "tnk.sound")
        soundWarnings() << text;
}

// Through the machine's own sound output: a wave file read from disk plays, or, where the machine has no
// sound output (a test machine), ends at once with a logged reason; a broken file always ends with one.
TEST(SoundOutputTest, AWaveFilePlaysOrFailsQuietlyWithAReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("tone.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tone());
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wave = file.readAll();

    SetSoundOutput(nullptr);
    soundWarnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepSoundWarnings);
    const auto play = [](const QByteArray &bytes) {
        bool finished = false;
        SoundOutput().Play(bytes, [&finished] { finished = true; });
        QElapsedTimer t;
        t.start();
        while (!finished && t.elapsed() < 10000)
            QCoreApplication::processEvents();
        return finished;
    };
    const bool toneFinished = play(wave);
    const QStringList afterTone = soundWarnings();
    const bool brokenFinished = play(wave.left(30));
    qInstallMessageHandler(previous);

    EXPECT_TRUE(toneFinished);
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        ASSERT_EQ(afterTone.size(), 1);
        EXPECT_TRUE(afterTone[0].contains("no sound output")) << afterTone[0].toStdString();
    }
    EXPECT_TRUE(brokenFinished);
    ASSERT_EQ(soundWarnings().size(), afterTone.size() + 1);
    EXPECT_TRUE(soundWarnings().last().contains("not played")) << soundWarnings().last().toStdString();
}

} // namespace
