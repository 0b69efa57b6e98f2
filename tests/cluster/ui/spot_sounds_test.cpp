// Spot announcements as the operator sets them on the sound page and hears them when a DX spot
// window takes a spot: the spoken pieces delivered with the program, and wave files of the sound
// folder named as the operator types them.

#include "spot_window_fixture.h"

#include "cluster/spot_sound.h"
#include "cluster/ui/packet_settings_dialog.h"
#include "core/base/delivered_files.h"
#include "core/base/program_environment.h"
#include "country/band_list.h"
#include "platform/sound/sound.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtEndian>

using namespace tnk::test;
using tnk::sound::TSoundRecorder;

namespace {

class SpotSounds : public SpotWindowTest {
protected:
    void SetUp() override
    {
        SpotWindowTest::SetUp();
        auto owned = std::make_unique<TSoundRecorder>();
        recorder = owned.get();
        tnk::sound::SetSoundOutput(std::move(owned));
    }
    void TearDown() override
    {
        ResetSound();
        tnk::sound::SetSoundOutput(nullptr);
        SpotWindowTest::TearDown();
    }
    // On the sound page: the class "All" with the announcements clicked, the file name typed.
    void setUpAll(const std::vector<const char *> &announcements, const QString &typedFile = QString())
    {
        TWINPRInit dialog(true);
        dialog.show();
        control<QCheckBox>(&dialog, "DXAllCheck")->click();
        for (const char *name : announcements)
            if (auto *box = control<QCheckBox>(&dialog, name); box && !box->isChecked())
                box->click();
        if (!typedFile.isEmpty())
            TypeAndLeave(control<QLineEdit>(&dialog, "PrivatSoundNameEdit"), typedFile);
        control<QPushButton>(&dialog, "CloseBtn")->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    // What is played for a spot of the call on the frequency, once it all has been played.
    std::vector<QByteArray> heard(const QString &call, const QString &kHz, size_t expected)
    {
        recorder->Played.clear();
        AddSpot(call, kHz, {});
        WaitFor([&] { return recorder->Played.size() >= expected; });
        // each sound ends at the next turn of the event loop: one more would have started by now
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        return recorder->Played;
    }
    QByteArray piece(const QString &name) const
    {
        QFile f(ProgramDir() + QStringLiteral("WAV/") + name + QStringLiteral(".wav"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray spoken(const QString &text) const
    {
        QList<QByteArray> pieces;
        for (const QChar c : text)
            pieces << piece(QString(c));
        return JoinWaves(pieces);
    }

    TSoundRecorder *recorder = nullptr;
};

TEST_F(SpotSounds, TheDeliveredPiecesSpeakASpotOnAFreshProgramFolder)
{
    ASSERT_FALSE(QFileInfo::exists(ProgramDir() + "WAV"));
    ASSERT_TRUE(PrepareProgramFolder());
    // every piece is delivered, and each is a short spoken word
    QStringList pieces{"Hyphen", "Point", "Stroke", "DXCC", "Band", "CALL"};
    for (char c = 'A'; c <= 'Z'; ++c)
        pieces << QString(QLatin1Char(c));
    for (char c = '0'; c <= '9'; ++c)
        pieces << QString(QLatin1Char(c));
    TTKBand &bands = GetBandList();
    for (int i = 0; i < bands.Bands.Count(); ++i)
        if (bands.Bands[i] != "Invalid")
            pieces << bands.Bands[i];
    EXPECT_TRUE(pieces.contains("1.25m"));
    for (const QString &name : pieces) {
        const tnk::sound::TWave wave = tnk::sound::ReadWave(piece(name));
        ASSERT_TRUE(wave.Error.isEmpty()) << name.toStdString() << ": " << wave.Error.toStdString();
        const qsizetype frames = wave.Samples.size() / (wave.Channels * wave.BytesPerSample);
        EXPECT_GT(frames, wave.SampleRate / 10) << name.toStdString();
        EXPECT_LT(frames, wave.SampleRate * 3) << name.toStdString();
        int loudest = 0;
        for (qsizetype i = 0; wave.BytesPerSample == 2 && i + 1 < wave.Samples.size(); i += 2)
            loudest =
                std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(wave.Samples.constData() + i))));
        EXPECT_GT(loudest, 3000) << name.toStdString() << " is silent";
    }

    setUpAll({"CallAnnounceCheck", "DXCCAnnounceCheck", "BandAnnounceCheck"});
    check->dxcc["XX1AA"] = "XX1";
    Open("Sounds");
    const std::vector<QByteArray> played = heard("XX1AA", "14025.0", 6);
    ASSERT_EQ(played.size(), 6u);
    EXPECT_EQ(played[0], piece("DXCC"));
    EXPECT_EQ(played[1], spoken("XX1"));
    EXPECT_EQ(played[2], piece("Band"));
    EXPECT_EQ(played[3], piece("20m"));
    EXPECT_EQ(played[4], piece("CALL"));
    EXPECT_EQ(played[5], spoken("XX1AA"));
    EXPECT_FALSE(spoken("XX1AA").isEmpty());
}

// Band names with a point in them name their piece like every other band.
TEST_F(SpotSounds, EveryBandIsAnnouncedByItsName)
{
    ASSERT_TRUE(PrepareProgramFolder());
    setUpAll({"BandAnnounceCheck"});
    Open("Sounds");
    const std::pair<const char *, const char *> spots[] = {
        {"222100.0", "1.25m"}, {"24048000.0", "1.25cm"}, {"122250000.0", "2.5mm"}, {"432100.0", "70cm"}};
    for (size_t i = 0; i < std::size(spots); ++i) {
        const auto &[kHz, band] = spots[i];
        check->bandOfKHz[qint32(QString::fromLatin1(kHz).toDouble())] = GetBandList().BandIDOfName(band);
        const std::vector<QByteArray> played = heard(QStringLiteral("XX%1AA").arg(i + 1), kHz, 2);
        ASSERT_EQ(played.size(), 2u) << band;
        EXPECT_EQ(played[0], piece("Band")) << band;
        EXPECT_EQ(played[1], piece(band)) << band;
        EXPECT_FALSE(played[1].isEmpty()) << band;
    }
}

// A file of the sound folder plays under the name the operator types, whatever its characters.
TEST_F(SpotSounds, AWaveFileTypedByItsNameInTheSoundFolderPlays)
{
    QDir(ProgramDir()).mkpath("WAV/sub");
    const char *const names[] = {"Glocke-ä", "bell.v2", "ding!", "sub/ding"};
    Open("Sounds");
    for (size_t i = 0; i < std::size(names); ++i) {
        const char *name = names[i];
        const QString typed = QString::fromUtf8(name);
        const QByteArray samples = typed.toUtf8();
        QByteArray wave = "RIFF....WAVEfmt " + QByteArray("\x10\0\0\0", 4) + QByteArray(16, '\0') + "data" +
                          QByteArray(4, '\0') + samples;
        qToLittleEndian<quint32>(quint32(samples.size()), wave.data() + 40);
        home->writeFile("WAV/" + typed + ".wav", wave);

        setUpAll({"PrivateAnnounceCheck"}, typed);
        EXPECT_EQ(SettingsIni().ReadString("Packet", "DX-Sound_All_File"), typed);
        const std::vector<QByteArray> played = heard(QStringLiteral("XX9A%1").arg(i + 1), "14025.0", 1);
        ASSERT_EQ(played.size(), 1u) << name;
        EXPECT_EQ(played[0], wave) << name;
    }
}

} // namespace
