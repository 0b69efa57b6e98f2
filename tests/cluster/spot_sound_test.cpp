/*
 * Checks how a spot becomes sound: its call is split into piece names, the matching wave files are
 * read from the sound folder and joined into one wave, and that goes to the output. A recorder
 * stands in for the output, and each test file carries its own name as sample data, so what was
 * played can be read as text. Settings take effect only through LoadDXSoundSettings, which
 * therefore follows the WriteSetting calls.
 */
#include "cluster_fixture.h"

#include "cluster/spot_sound.h"
#include "core/base/settings_file.h"
#include "platform/sound/sound.h"

#include <QDir>
#include <QtEndian>

using namespace tnk::test;
using namespace tnk::sound;

namespace {

// A small wave file whose data chunk holds the bytes given.
QByteArray wave(const QByteArray &samples)
{
    // The four dots hold the place of the RIFF size, which is filled in below once the whole
    // length is known.
    QByteArray w = "RIFF....WAVEfmt ";
    QByteArray fmt(16, '\0');
    fmt[0] = 1; // PCM
    fmt[2] = 1; // mono
    // The explicit lengths keep the zero bytes, which would otherwise end the string. The header
    // comes to 44 bytes with the data size at offset 40, so wave("N") has 45 bytes and a RIFF size
    // of 37.
    w += QByteArray("\x10\0\0\0", 4) + fmt + "data" + QByteArray(4, '\0') + samples;
    qToLittleEndian<quint32>(quint32(w.size() - 8), w.data() + 4);
    qToLittleEndian<quint32>(quint32(samples.size()), w.data() + 40);
    return w;
}

class SpotSoundTest : public ClusterTest {
protected:
    void SetUp() override
    {
        ClusterTest::SetUp();
        auto rec = std::make_unique<TSoundRecorder>();
        // The plain pointer is taken before ownership moves to the sound output. It is valid only
        // until TearDown sets another output.
        recorder = rec.get();
        SetSoundOutput(std::move(rec));
        QDir(home->path()).mkpath(QStringLiteral("WAV"));
        for (const char *name : {"N", "0", "C", "A", "L", "P", "X", "9", "Stroke", "CALL", "All", "DXCC"})
            home->writeFile(QStringLiteral("WAV/%1.wav").arg(QLatin1String(name)), wave(QByteArray(name)));
        WriteSetting(QStringLiteral("SoundPath"), home->file(QStringLiteral("WAV")));
    }
    void TearDown() override
    {
        ResetSound();
        SetSoundOutput(nullptr);
        ClusterTest::TearDown();
    }
    // The data chunks of everything played, as text.
    QStringList Played()
    {
        // The condition never holds, so the wait lasts its full time.
        WaitFor([] { return false; }); // lets the queue run out
        QStringList out;
        for (const QByteArray &w : recorder->Played) {
            qsizetype start = 0;
            quint32 size = 0;
            if (FindWaveData(w, start, size))
                out << QString::fromLatin1(w.mid(start, size));
        }
        return out;
    }
    // A reference cannot be null, so a spot that was not stored ends the test with an exception.
    TPkLine &Spot(const QString &call)
    {
        TPkLine *line =
            List().ProcessText(QStringLiteral("DX de N0CALL:  14025.0  %1  CQ  1234Z").arg(call) + QChar(7));
        if (!line)
            throw std::runtime_error("no spot");
        return *line;
    }
    TSoundRecorder *recorder = nullptr;
};

TEST_F(SpotSoundTest, CallIsSpelledFromPieceFilesJoinedIntoOneWave)
{
    EXPECT_EQ(TTKSound::PieceNames(QStringLiteral("N0CALL/P")),
              (QStringList{"N", "0", "C", "A", "L", "L", "Stroke", "P"}));
    // Dots, strokes and hyphens turn into words, so no path character from a call gets into a file
    // name.
    EXPECT_EQ(TTKSound::PieceNames(QStringLiteral("../x-y.z")),
              (QStringList{"Point", "Point", "Stroke", "X", "Hyphen", "Y", "Point", "Z"}));
    LoadDXSoundSettings(SettingsIni());
    const QByteArray joined = GetSound().CreateSoundFile(QStringLiteral("n0a"));
    ASSERT_FALSE(joined.isEmpty());
    EXPECT_EQ(qFromLittleEndian<quint32>(joined.constData() + 4), quint32(joined.size() - 8));
    qsizetype start = 0;
    quint32 size = 0;
    ASSERT_TRUE(FindWaveData(joined, start, size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(joined.mid(start), "N0A");
    // Joining keeps one header: three files with one sample byte each give 47 bytes, two more than
    // a single file.
    EXPECT_EQ(joined.size(), wave("N").size() + 2);
}

TEST_F(SpotSoundTest, ClassAndAllSettingsChooseThePieces)
{
    // The best status is 2, so the spot counts as needed. "CALL" is played as one wave, and the
    // spelled call as a second.
    check->statuses[QStringLiteral("XX9XX")] = {{1, 2}, {2, 3}};
    WriteSetting(QStringLiteral("DX-Sound_Needed"), QStringLiteral("1"));
    LoadDXSoundSettings(SettingsIni());
    TPkLine &needed = Spot(QStringLiteral("XX9XX"));
    PlaySpotSound(needed);
    EXPECT_EQ(Played(), (QStringList{"CALL", "XX9XX"}));
    PlaySpotSound(needed); // once per spot
    EXPECT_EQ(Played().size(), 2);

    // The recorder collects everything since SetUp, so the earlier sounds must go before the next
    // comparison.
    recorder->Played.clear();
    WriteSetting(QStringLiteral("DX-Sound_All"), QStringLiteral("0001"));
    WriteSetting(QStringLiteral("DX-Sound_All_File"), QStringLiteral("All"));
    LoadDXSoundSettings(SettingsIni());
    PlaySpotSound(Spot(QStringLiteral("A0A"))); // no status: no class
    EXPECT_EQ(Played(), QStringList{"All"});
}

// Names from a spot's text reach only files inside the sound folder; the operator may also name a
// wave file anywhere by its full path.
TEST_F(SpotSoundTest, FileNamesStayInsideTheSoundFolder)
{
    home->writeFile(QStringLiteral("secret.wav"), wave("SECRET"));
    QDir(home->path()).mkpath(QStringLiteral("WAV/sub"));
    home->writeFile(QStringLiteral("WAV/sub/in.wav"), wave("IN"));
    LoadDXSoundSettings(SettingsIni());
    const QString outside = home->file(QStringLiteral("secret"));
    // A relative name may not leave the folder whoever gives it, and a backslash counts as a
    // separator too. A full path works only for the operator, with or without ".wav", and only if
    // it leads to a wave file.
    const struct {
        QString name;
        bool fromSpot, plays;
    } cases[] = {
        {QStringLiteral("../secret"), true, false},
        {QStringLiteral("sub/../../secret"), true, false},
        {QStringLiteral("..\\secret"), true, false},
        {outside, true, false},
        {QStringLiteral("/etc/passwd"), true, false},
        {QStringLiteral("sub/in"), true, true},
        {QStringLiteral("call"), true, true}, // as a Windows folder finds it
        {QStringLiteral("../secret"), false, false},
        {outside, false, true},
        {outside + QStringLiteral(".wav"), false, true},
        {QStringLiteral("/etc/passwd"), false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(!GetSound()
                       .LoadSoundFile(c.name, c.fromSpot ? TSoundName::SpotText : TSoundName::Operator)
                       .isEmpty(),
                  c.plays)
            << c.name.toStdString() << (c.fromSpot ? " from a spot" : " typed");
}

} // namespace
