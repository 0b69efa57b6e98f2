/*
 * Turns wave files in memory into sound, one after another. The queue hands its front element to
 * the current output and moves on when that output calls back through the event loop. The sink
 * output has ReadWave check and unpack the file, then lets the audio sink pull the samples from a
 * buffer. Failures are logged and end in the same callback as a normal finish, so a bad wave does
 * not halt the queue. The output is one shared object, created on first use unless another was
 * set.
 */
#include "platform/sound/sound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace tnk::sound {

namespace {

Q_LOGGING_CATEGORY(lcSound, "tnk.sound")

constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;
constexpr quint16 kFormatExtensible = 0xFFFE;

quint16 u16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

// 24-bit samples have no sample format of their own: they are widened to 32 bits.
QByteArray widened24(const QByteArray &samples)
{
    QByteArray out;
    out.reserve(samples.size() / 3 * 4);
    // The zero goes first because samples are little-endian and it must become the lowest byte: 56
    // 34 12 turns into 00 56 34 12, so 0x123456 becomes 0x12345600 and keeps its relative
    // loudness. One or two bytes left at the end are dropped.
    for (qsizetype i = 0; i + 3 <= samples.size(); i += 3) {
        out.append('\0');
        out.append(samples.constData() + i, 3);
    }
    return out;
}

} // namespace

TWave ReadWave(const QByteArray &file)
{
    TWave wave;
    const auto refused = [](const QString &why) {
        TWave none;
        none.Error = why;
        return none;
    };
    const char *p = file.constData();
    const qsizetype size = file.size();
    if (size < 12 || file.left(4) != "RIFF" || file.mid(8, 4) != "WAVE")
        return refused(QStringLiteral("not a RIFF wave file"));
    quint16 tag = 0, channels = 0, bits = 0;
    quint32 rate = 0;
    bool haveFormat = false;
    // Walks the chunks after the 12-byte header; each has a 4-byte id, a 4-byte length and its
    // body. Unknown chunks are skipped.
    for (qsizetype at = 12; at + 8 <= size;) {
        const QByteArray id = file.mid(at, 4);
        const qsizetype length = u32(p + at + 4);
        const qsizetype body = at + 8;
        // A writer that stopped early leaves a data chunk longer than the file: what is there is played.
        const qsizetype available = std::min<qsizetype>(length, size - body);
        // The first 16 bytes hold the fields read here. The extensible form is resolved only if
        // the chunk reaches past offset 25; otherwise its tag stays and is refused below as
        // unknown.
        if (id == "fmt ") {
            if (available < 16)
                return refused(QStringLiteral("format chunk too short"));
            tag = u16(p + body);
            channels = u16(p + body + 2);
            rate = u32(p + body + 4);
            bits = u16(p + body + 14);
            if (tag == kFormatExtensible && available >= 26)
                tag = u16(p + body + 24); // the sub-format's first two bytes name the encoding
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return refused(QStringLiteral("data before the format chunk"));
            wave.Samples = file.mid(body, available);
            break;
        }
        // Chunks start at even offsets, so an odd length is followed by a pad byte: a body at 20
        // with length 17 puts the next chunk at 38.
        at = body + length + (length & 1);
    }
    if (!haveFormat || wave.Samples.isEmpty())
        return refused(QStringLiteral("no format chunk or no samples"));
    if (channels == 0 || channels > 8 || rate == 0)
        return refused(QStringLiteral("%1 channels at %2 Hz cannot be played").arg(channels).arg(rate));
    const bool known = (tag == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                       (tag == kFormatFloat && bits == 32);
    if (!known)
        return refused(
            QStringLiteral("encoding %1 with %2 bits per sample is not supported").arg(tag).arg(bits));
    // Must come before BytesPerSample and the frame size are computed, as both describe the
    // widened samples.
    if (bits == 24) {
        wave.Samples = widened24(wave.Samples);
        bits = 32;
    }
    wave.Channels = channels;
    wave.SampleRate = int(rate);
    wave.BytesPerSample = bits / 8;
    wave.Float = tag == kFormatFloat;
    // Only whole frames go to the sound card.
    const int frame = wave.BytesPerSample * wave.Channels;
    // The integer division cuts a partial frame: 16-bit stereo has 4-byte frames, so 10 bytes
    // become 8.
    wave.Samples.truncate(wave.Samples.size() / frame * frame);
    return wave;
}

namespace {

QAudioFormat audioFormat(const TWave &wave)
{
    QAudioFormat format;
    format.setChannelCount(wave.Channels);
    format.setSampleRate(wave.SampleRate);
    switch (wave.BytesPerSample) {
    case 1:
        format.setSampleFormat(QAudioFormat::UInt8);
        break;
    case 2:
        format.setSampleFormat(QAudioFormat::Int16);
        break;
    // Only 4-byte samples get here, as ReadWave has already widened the 3-byte ones.
    default:
        format.setSampleFormat(wave.Float ? QAudioFormat::Float : QAudioFormat::Int32);
    }
    return format;
}

// Plays decoded samples on the default output straight to the sound server; nothing in between
// depends on media plugins the machine may lack.
class TSinkOutput : public TSoundOutput {
public:
    ~TSinkOutput() override { stop(); }
    void Play(const QByteArray &file, std::function<void()> finished) override
    {
        stop();
        // Set before the first check that can fail, because fail() reports through it. Starting a
        // new wave replaces the callback of one still playing without running it.
        m_finished = std::move(finished);
        const TWave wave = ReadWave(file);
        if (!wave.Error.isEmpty())
            return fail(QStringLiteral("wave not played: %1").arg(wave.Error));
        const QAudioFormat format = audioFormat(wave);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return fail(QStringLiteral("wave not played: no sound output on this machine"));
        if (!device.isFormatSupported(format))
            return fail(QStringLiteral("wave not played: %1 does not take %2 Hz, %3 channels")
                            .arg(device.description())
                            .arg(wave.SampleRate)
                            .arg(wave.Channels));
        // The buffer is a member because the sink keeps reading from it after Play has returned.
        m_buffer = std::make_unique<QBuffer>();
        m_buffer->setData(wave.Samples);
        m_buffer->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(device, format);
        QAudioSink *sink = m_sink.get();
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [this, sink](QAudio::State state) {
            // Idle means that the sink has used up the buffer, which is the normal end.
            if (state == QAudio::IdleState)
                done();
            else if (state == QAudio::StoppedState && sink->error() != QAudio::NoError)
                fail(QStringLiteral("wave stopped: sound output error %1").arg(int(sink->error())));
        });
        sink->start(m_buffer.get());
        // A failed start may already have been reported through the signal. The second done() then
        // finds m_finished emptied by the exchange, so the callback still runs just once.
        if (sink->error() != QAudio::NoError && sink->state() == QAudio::StoppedState)
            fail(QStringLiteral("wave not played: sound output error %1").arg(int(sink->error())));
    }

private:
    void fail(const QString &why)
    {
        qCWarning(lcSound).noquote() << why;
        done();
    }
    void done()
    {
        // the sink must not die inside its own signal
        QTimer::singleShot(0, [f = std::exchange(m_finished, {})] {
            if (f)
                f();
        });
    }
    void stop()
    {
        if (m_sink) {
            // Disconnected first, so that stopping does not reach the handler above. Deletion is
            // left to the event loop, with the sink queued ahead of the buffer it reads from.
            m_sink->disconnect();
            m_sink->stop();
            m_sink.release()->deleteLater();
        }
        if (m_buffer)
            m_buffer.release()->deleteLater();
    }

    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QBuffer> m_buffer;
    std::function<void()> m_finished;
};

std::unique_ptr<TSoundOutput> &output()
{
    static std::unique_ptr<TSoundOutput> o;
    return o;
}

} // namespace

void TSoundRecorder::Play(const QByteArray &wave, std::function<void()> finished)
{
    Played.push_back(wave);
    QTimer::singleShot(0, [f = std::move(finished)] {
        if (f)
            f();
    });
}

TSoundOutput &SoundOutput()
{
    if (!output())
        output() = std::make_unique<TSinkOutput>();
    return *output();
}

// Passing null makes the next SoundOutput() call create the default output again.
void SetSoundOutput(std::unique_ptr<TSoundOutput> o)
{
    output() = std::move(o);
}

bool TSoundQueue::Enqueue(const QByteArray &wave)
{
    // The wave being played has left the queue and does not count, so 50 can wait behind it.
    if (m_queue.size() >= MaxQueued)
        return false;
    m_queue.push_back(wave);
    if (!m_playing)
        next();
    return true;
}

void TSoundQueue::next()
{
    if (m_queue.empty()) {
        m_playing = false;
        return;
    }
    // Set before Play, so that a wave enqueued from now on waits instead of starting a second one.
    // Both outputs here run the callback from the event loop, so a long queue does not nest calls
    // of next().
    m_playing = true;
    const QByteArray wave = std::move(m_queue.front());
    m_queue.pop_front();
    SoundOutput().Play(wave, [this] { next(); });
}

} // namespace tnk::sound
