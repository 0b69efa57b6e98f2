#pragma once

// Plays wave sounds held in memory, one after another, without holding up the caller. Tests put a
// recorder in place of the sound card.

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tnk::sound {

// The samples of a wave file and how they are laid out; Error says why a file cannot be played.
struct TWave {
    int Channels = 0;
    int SampleRate = 0;
    int BytesPerSample = 0; // 1 (unsigned), 2 or 4 (signed, or float when Float)
    bool Float = false;
    QByteArray Samples; // whole frames, interleaved
    QString Error;
};
// Reads an uncompressed RIFF wave file (8, 16, 24 or 32 bit integer, 32 bit float).
TWave ReadWave(const QByteArray &file);

class TSoundOutput {
public:
    virtual ~TSoundOutput() = default;
    // Starts playing a whole wave file; finished runs on the main thread once it ended or failed (a
    // failure is logged, never thrown).
    virtual void Play(const QByteArray &wave, std::function<void()> finished) = 0;
};

// Records what would be played; each sound ends at the next turn of the event loop.
class TSoundRecorder : public TSoundOutput {
public:
    void Play(const QByteArray &wave, std::function<void()> finished) override;
    std::vector<QByteArray> Played;
};

// The output in use: the default sound output of the machine unless one was set.
TSoundOutput &SoundOutput();
void SetSoundOutput(std::unique_ptr<TSoundOutput> output);

// A queue of waves played in order; at most MaxQueued wait, further ones are dropped.
class TSoundQueue {
public:
    static constexpr size_t MaxQueued = 50;
    // False when the queue is full.
    bool Enqueue(const QByteArray &wave);
    bool Playing() const { return m_playing; }
    size_t Waiting() const { return m_queue.size(); }
    void Clear() { m_queue.clear(); }

private:
    void next();
    std::deque<QByteArray> m_queue;
    bool m_playing = false;
};

} // namespace tnk::sound
