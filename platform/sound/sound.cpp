#include "platform/sound/sound.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QTimer>

namespace tnk::sound {

namespace {

class TMultimediaOutput : public TSoundOutput {
public:
    void Play(const QByteArray &wave, std::function<void()> finished) override
    {
        stop();
        m_finished = std::move(finished);
        m_player = std::make_unique<QMediaPlayer>();
        m_audio = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_audio.get());
        m_buffer = std::make_unique<QBuffer>();
        m_buffer->setData(wave);
        m_buffer->open(QIODevice::ReadOnly);
        QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
                         [this](QMediaPlayer::MediaStatus s) {
                             if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
                                 done();
                         });
        QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(), [this] { done(); });
        m_player->setSourceDevice(m_buffer.get());
        m_player->play();
    }

private:
    void done()
    {
        // the player must not die inside its own signal
        QTimer::singleShot(0, [f = std::exchange(m_finished, {})] {
            if (f)
                f();
        });
    }
    void stop()
    {
        if (m_player)
            m_player->disconnect();
        if (m_player)
            m_player.release()->deleteLater();
        if (m_audio)
            m_audio.release()->deleteLater();
        if (m_buffer)
            m_buffer.release()->deleteLater();
    }

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;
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
        output() = std::make_unique<TMultimediaOutput>();
    return *output();
}

void SetSoundOutput(std::unique_ptr<TSoundOutput> o)
{
    output() = std::move(o);
}

bool TSoundQueue::Enqueue(const QByteArray &wave)
{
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
    m_playing = true;
    const QByteArray wave = std::move(m_queue.front());
    m_queue.pop_front();
    SoundOutput().Play(wave, [this] { next(); });
}

} // namespace tnk::sound
