#pragma once

// Sound announcements of accepted spots: a wave file per status class and spoken pieces (the call
// letter by letter, the DXCC prefix, the band) joined from one wave file per character or word in
// the sound folder. Names built from the spot's text only ever reach files inside the sound folder;
// a class's own wave file may be any file of the folder, or one chosen anywhere by its full path.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TPkLine;
class TTNKINI;

struct TDXSoundSettings {
    QString NewFlags, NewFile, NeededFlags, NeededFile, WorkedFlags, WorkedFile, AllFlags, AllFile;
    QString SoundPath; // ends in "/"
};

// Reads the sound settings of [Packet] from the settings file.
void LoadDXSoundSettings(const TTNKINI &ini);
TDXSoundSettings &DXSoundSettings();

// Where the data chunk of a wave file starts, and its length; false when none is found.
bool FindWaveData(const QByteArray &wave, qsizetype &dataStart, quint32 &dataSize);
// One wave of the pieces: the first whole, the others' data chunks appended, sizes mended.
QByteArray JoinWaves(const QList<QByteArray> &pieces);

// Who named a wave file: the operator in the settings, or the spot's text (its band).
enum class TSoundName { Operator, SpotText };

class TTKSound {
public:
    static constexpr int MaxEntries = 50;

    // The names of the piece files of a spoken text (without folder and extension).
    static QStringList PieceNames(const QString &text);
    QByteArray CreateSoundFile(const QString &text) const;
    // The file's content: the name (".wav" added unless given) inside the sound folder; for the
    // operator's names also a file named by its full path. Empty when there is none.
    QByteArray LoadSoundFile(const QString &name, TSoundName from = TSoundName::Operator) const;
    void AddTKString(const QString &text);
    void AddTKFile(const QString &name, TSoundName from = TSoundName::Operator);
    void PlaySoundSequence();
    void PlayTKString(const QString &text);
    void PlayTKFile(const QString &name);
    // "S=text" or "F=name" per queued piece.
    QStringList Entries() const { return m_entries; }

private:
    QStringList m_entries;
    QList<QByteArray> m_sounds;
};

TTKSound &GetSound();
void ResetSound();
// Announces a spot once.
void PlaySpotSound(TPkLine &line);
