// The packet and cluster settings: what the dialog shows of [Packet], what a close writes back, and
// what it does to the running spot list and web reader.

#include "spot_window_fixture.h"

#include "cluster/spot_list.h"
#include "cluster/spot_sound.h"
#include "cluster/ui/packet_settings_dialog.h"
#include "cluster/web_spots.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/seams/cluster_seam.h"
#include "platform/sound/sound.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

using namespace tnk::test;

namespace {

class PacketSettings : public SpotWindowTest {
protected:
    QString packet(const char *key) { return SettingsIni().ReadString("Packet", key); }
    void put(const char *key, const QString &value, const char *section = "Packet")
    {
        SettingsIni().WriteString(section, key, value);
    }
    // Presses "Schliessen"; true when the dialog closed.
    static bool close(TWINPRInit &dialog)
    {
        control<QPushButton>(&dialog, "CloseBtn")->click();
        return dialog.result() == QDialog::Accepted;
    }
};

TEST_F(PacketSettings, ChannelsShowTheStoredFlagsAndAreWrittenAsTwentyDigits)
{
    put("WINPR-CH", "1x1");
    TWINPRInit dialog(false);
    QStringList on;
    for (const char *name : {"ChkMon", "ChkK1", "ChkK2", "ChkK3", "ChkK10"})
        if (control<QCheckBox>(&dialog, name)->isChecked())
            on << name;
    EXPECT_EQ(on, QStringList({"ChkMon", "ChkK2"}));
    ASSERT_TRUE(close(dialog));
    EXPECT_EQ(packet("WINPR-CH"), "10100000000000000000");

    TWINPRInit again(false);
    control<QCheckBox>(&again, "ChkK10")->click();
    control<QCheckBox>(&again, "ChkMon")->click();
    ASSERT_TRUE(close(again));
    EXPECT_EQ(packet("WINPR-CH"), "00100000001000000000");
}

TEST_F(PacketSettings, AMissingKeyShowsItsDefaultAndIsWrittenWithIt)
{
    TWINPRInit dialog(false);
    EXPECT_TRUE(control<QCheckBox>(&dialog, "TCPIPCheckBox")->isChecked());
    EXPECT_EQ(control<QLineEdit>(&dialog, "TCPPortEdit")->text(), "8000");
    EXPECT_EQ(control<QLineEdit>(&dialog, "TCPAddrEdit")->text(), "Localhost");
    // an empty call is the own call, shown without being stored
    EXPECT_EQ(control<QLineEdit>(&dialog, "MyCallEdit")->placeholderText(), "DL1ABC");
    ASSERT_TRUE(close(dialog));
    EXPECT_EQ(packet("TCP"), "1");
    EXPECT_EQ(packet("AGWPort"), "8000");
    EXPECT_EQ(packet("My_Packet_Call"), "");
    // no program chosen
    EXPECT_EQ(packet("Packet_Type"), "None");
}

TEST_F(PacketSettings, TheProgramListStandsForThePacketType)
{
    put("Packet_Type", "Generic");
    TWINPRInit dialog(false);
    auto *list = control<QListWidget>(&dialog, "progBox");
    EXPECT_EQ(list->currentItem()->text(), "Andere");
    // choosing a program stores it at once
    list->setCurrentRow(2);
    emit list->itemClicked(list->item(2));
    EXPECT_EQ(packet("Packet_Type"), "PKTENG");
    ASSERT_TRUE(close(dialog));
    EXPECT_EQ(packet("Packet_Type"), "PKTENG");
}

TEST_F(PacketSettings, SoundOnlyWritesTheSoundKeysAndTheLineCount)
{
    put("Packet_Type", "WinPR");
    put("WINPR-CH", "1");
    put("Proxy", "proxy.example", "Internet");
    put("Nr_of_Lines", "500");
    put("DX-Sound_Worked", "10000");
    const QStringList packetBefore = SettingsIni().ReadSection("Packet");

    TWINPRInit dialog(true);
    auto *notebook = control<QTabWidget>(&dialog, "Notebook");
    for (int page = 0; page < 5; ++page)
        EXPECT_FALSE(notebook->isTabVisible(page)) << page;
    EXPECT_EQ(notebook->currentIndex(), int(TWINPRInit::SoundPage));
    EXPECT_TRUE(control<QPushButton>(&dialog, "StartBtn")->isHidden());
    EXPECT_TRUE(control<QLineEdit>(&dialog, "NrLineEdit")->isHidden());

    // the worked class: its flags are shown, changed, kept when another class is chosen
    control<QCheckBox>(&dialog, "DXWorkedCheck")->click();
    EXPECT_TRUE(control<QCheckBox>(&dialog, "CallAnnounceCheck")->isChecked());
    control<QCheckBox>(&dialog, "BandAnnounceCheck")->click();
    control<QCheckBox>(&dialog, "DXNewCheck")->click();
    EXPECT_FALSE(control<QCheckBox>(&dialog, "DXWorkedCheck")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(&dialog, "BandAnnounceCheck")->isChecked());
    EXPECT_EQ(dialog.SoundFlags(TWINPRInit::SoundWorked), "10100");
    ASSERT_TRUE(close(dialog));

    QStringList added = SettingsIni().ReadSection("Packet");
    for (const QString &key : packetBefore)
        added.removeAll(key);
    added.sort();
    EXPECT_EQ(added,
              QStringList({"DX-Sound_All", "DX-Sound_All_File", "DX-Sound_Needed", "DX-Sound_Needed_File",
                           "DX-Sound_New", "DX-Sound_New_File", "DX-Sound_Worked_File", "SoundPath"}));
    EXPECT_EQ(packet("Packet_Type"), "WinPR");
    EXPECT_EQ(packet("WINPR-CH"), "1");
    EXPECT_EQ(packet("Nr_of_Lines"), "500");
    EXPECT_EQ(packet("DX-Sound_Worked"), "10100");
    EXPECT_EQ(DXSoundSettings().WorkedFlags, "10100");
    EXPECT_EQ(SettingsIni().ReadString("Internet", "Proxy"), "proxy.example");
}

// A wave file chosen with the button is stored by its full path and is what a spot then plays.
TEST_F(PacketSettings, AWaveFileChosenWithTheButtonPlaysForEachNewSpot)
{
    auto owned = std::make_unique<tnk::sound::TSoundRecorder>();
    tnk::sound::TSoundRecorder *recorder = owned.get();
    tnk::sound::SetSoundOutput(std::move(owned));
    QByteArray ding = "RIFF....WAVEfmt " + QByteArray("\x10\0\0\0", 4) + QByteArray(16, '\0') + "data" +
                      QByteArray("\x04\0\0\0", 4) + "DING";
    QDir(home->path()).mkpath("mine");
    const QString chosen = home->file("mine/Ding.WAV");
    home->writeFile("mine/Ding.WAV", ding);

    // the operator picks the file in the file dialog
    struct Restore {
        decltype(DialogPresenter().ChooseFileName) saved = DialogPresenter().ChooseFileName;
        ~Restore() { DialogPresenter().ChooseFileName = saved; }
    } restore;
    QStringList offered;
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &current, const QString &, bool,
                                           const QString &, const QString &, const QString &) {
        offered << current;
        return chosen;
    };
    {
        TWINPRInit dialog(true);
        control<QCheckBox>(&dialog, "DXAllCheck")->click();
        control<QCheckBox>(&dialog, "PrivateAnnounceCheck")->click();
        control<QPushButton>(&dialog, "PrivatSoundNameEditBtn")->click();
        EXPECT_EQ(control<QLineEdit>(&dialog, "PrivatSoundNameEdit")->text(), chosen);
        ASSERT_TRUE(close(dialog));
    }
    EXPECT_EQ(offered, QStringList{""});
    EXPECT_EQ(packet("DX-Sound_All_File"), chosen);

    Open("Band20");
    AddSpot("XX1AA", "14025.0", {1, 1, 1});
    WaitFor([&] { return !recorder->Played.empty(); });
    ASSERT_EQ(recorder->Played.size(), 1u);
    EXPECT_TRUE(recorder->Played[0].endsWith("DING"));
    ResetSound();
    tnk::sound::SetSoundOutput(nullptr);
}

TEST_F(PacketSettings, TheLineCountSetsTheSpotListAndANonNumberKeepsTheDialogOpen)
{
    TWINPRInit dialog(false);
    dialog.show();
    auto *lines = control<QLineEdit>(&dialog, "NrLineEdit");
    lines->setText("12a");
    EXPECT_FALSE(close(dialog));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("12a"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), lines);

    lines->setText(" 450 ");
    EXPECT_TRUE(close(dialog));
    EXPECT_EQ(packet("Nr_of_Lines"), "450");
    ASSERT_NE(GetPKList(SettingsIni()), nullptr);
    EXPECT_EQ(GetPKList(SettingsIni())->Capacity(), 450);
}

TEST_F(PacketSettings, TheWebOptionResumesAPausedReaderButPausesNoRunningOne)
{
    ASSERT_TRUE(StartInternetDXSpots(SettingsIni(), ProgramValues(), true));
    TInternetDXSpot *reader = InternetDXSpot();
    {
        TWINPRInit dialog(false);
        control<QCheckBox>(&dialog, "InetCheckBox")->setChecked(false);
        ASSERT_TRUE(close(dialog));
    }
    EXPECT_FALSE(reader->Paused);
    EXPECT_EQ(packet("Internet"), "0");

    reader->Paused = true;
    {
        TWINPRInit dialog(false);
        control<QCheckBox>(&dialog, "InetCheckBox")->setChecked(true);
        ASSERT_TRUE(close(dialog));
    }
    EXPECT_FALSE(reader->Paused);
}

TEST_F(PacketSettings, OpenedThroughTheRegisteredService)
{
    bool soundPage = false;
    AnswerDialogs({[&](QDialog &d) {
        auto &dialog = static_cast<TWINPRInit &>(d);
        soundPage = dialog.SoundOnly;
        control<QPushButton>(&dialog, "CloseBtn")->click();
        return dialog.result();
    }});
    EXPECT_TRUE(ClusterSeam().ShowPacketSettingsDialog(true));
    EXPECT_TRUE(soundPage);
}

} // namespace
