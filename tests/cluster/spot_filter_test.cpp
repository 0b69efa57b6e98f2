/*
 * Checks which stored cluster lines pass a number filter, and which packet controller the settings
 * start. The filter tests push raw text through the list and then build a TPKLineNrList, which
 * keeps line numbers, so its answers depend on what the list still stores. The starter tests write
 * settings, call StartDXClusterSource and look at the global controller, which their TearDown
 * frees again.
 */
#include "cluster_fixture.h"

#include "cluster/packet_controller.h"
#include "cluster/spot_filter.h"
#include "cluster/web_spots.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"

using namespace tnk::test;

namespace {

// The closing BEL ends the line at once; without it such a short spot would wait in the list as
// unfinished text.
QString spotOn(const char *freq, const QString &call)
{
    return QStringLiteral("DX de N0CALL:  %1  %2  CQ  1234Z").arg(QLatin1String(freq), call) + kBel;
}

class SpotFilterTest : public ClusterTest {};

TEST_F(SpotFilterTest, BandModeKindAndStatusDecide)
{
    // Each pair is a statistic and its status. With a limit of 2, status 3 fails and status 2
    // passes.
    check->statuses[QStringLiteral("WKD1")] = {{1, 3}};
    check->statuses[QStringLiteral("NEED1")] = {{1, 2}};
    TPKList &list = List();
    list.ProcessText(spotOn("14025.0", QStringLiteral("A1A"))); // band 5
    list.ProcessText(spotOn("7005.0", QStringLiteral("B1B")));  // band 3
    list.ProcessText(spotOn("18070.0", QStringLiteral("C1C"))); // band 6
    list.ProcessText(spotOn("21080.0", QStringLiteral("D1D"))); // band 7
    list.ProcessText(QStringLiteral("TO ALL DE N0CALL: QRV 6M FROM JO62 TONIGHT") + kBel);

    // Each character's code is a band ID, so this holds the codes 5 and 7, not digits. Bands 3 and
    // 6 drop out, leaving A1A and D1D.
    const QString bands57 = QString(QChar(5)) + QChar(7);
    TPKLineNrList byBand(SettingsIni(), 0, 4, QString(), QString(), bands57);
    ASSERT_EQ(byBand.Count(), 2);
    EXPECT_EQ(byBand.LineAt(0)->GetDXCall(), "A1A");
    EXPECT_EQ(byBand.LineAt(1)->GetDXCall(), "D1D");
    EXPECT_EQ(byBand.LineAt(2), nullptr);

    TPKLineNrList cwOnly(SettingsIni(), 0, 4, QString(), QString(QChar(1)), QString()); // below x.050 MHz
    EXPECT_EQ(cwOnly.Count(), 2);

    // Each kind is numbered on its own from 0, so the first announcement is number 0 although four
    // spots came before it.
    TPkLine *announcement = list.FindLine(1, 0);
    ASSERT_NE(announcement, nullptr);
    EXPECT_FALSE(byBand.Accept(announcement));

    list.ProcessText(spotOn("14026.0", QStringLiteral("WKD1")));
    list.ProcessText(spotOn("14027.0", QStringLiteral("NEED1")));
    TPKLineNrList needed(SettingsIni(), 0, 2, QString(), QString(), QString());
    ASSERT_EQ(needed.Count(), 1);
    EXPECT_EQ(needed.LineAt(0)->GetDXCall(), "NEED1");
    TPKLineNrList all(SettingsIni(), 0, 4, QString(), QString(), QString());
    EXPECT_EQ(all.Count(), 6); // spots without any status pass as 4
}

TEST_F(SpotFilterTest, StaleNumbersLeaveWhenTheStoreMovesOn)
{
    TPKList &list = List(300);
    list.ProcessText(spotOn("14025.0", QStringLiteral("FIRST")));
    TPKLineNrList filter(SettingsIni(), 0, 4, QString(), QString(), QString());
    ASSERT_EQ(filter.Count(), 1);
    // Frequencies run from 3500.0 to 3799.0 with a new call each time, so none is dropped as a
    // duplicate. With FIRST that makes 301 spots for 300 places, and number 0 falls out.
    for (int i = 0; i < 300; ++i)
        list.ProcessText(QStringLiteral("DX DE A: 3%1.0 C%1C CQ 1200Z").arg(500 + i) + kBel);
    EXPECT_EQ(list.FindLine(0, 0), nullptr);
    EXPECT_FALSE(filter.AddNumber(0));
    ASSERT_TRUE(filter.AddNumber(300));
    EXPECT_EQ(filter.Count(), 1);
    EXPECT_EQ(filter.NumberAt(0), 300);
}

class SourceStarterTest : public ClusterTest {
protected:
    void TearDown() override
    {
        FreeCurrentPacketController();
        FreeInternetDXSpot();
        ClusterTest::TearDown();
    }
    std::vector<QString> boxes;
    // Answers message boxes with Ok and keeps their text. Declared after boxes, the hook is
    // destroyed first and cannot write to a dead vector.
    TDialogHookScope hook{[this](const TMessageBoxRequest &r) {
        boxes.push_back(r.text);
        return TMsgBox::Ok;
    }};
};

TEST_F(SourceStarterTest, PacketTypeChoosesTheController)
{
    // The type is matched whatever its case and written back in its standard spelling.
    WriteSetting(QStringLiteral("Packet_Type"), QStringLiteral("winpack"));
    EXPECT_TRUE(StartDXClusterSource(SettingsIni(), ProgramValues()));
    EXPECT_NE(qobject_cast<TDDEWINPC *>(CurrentPacketController()), nullptr);
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("Packet"), QStringLiteral("Packet_Type")), "WinPack");

    WriteSetting(QStringLiteral("Packet_Type"), QStringLiteral("None"));
    EXPECT_TRUE(StartDXClusterSource(SettingsIni(), ProgramValues()));
    EXPECT_EQ(CurrentPacketController(), nullptr);
}

TEST_F(SourceStarterTest, UnknownTypeWithoutWebSpotsFails)
{
    WriteSetting(QStringLiteral("Packet_Type"), QStringLiteral("Telnet"));
    WriteSetting(QStringLiteral("Internet"), QStringLiteral("0"));
    EXPECT_FALSE(StartDXClusterSource(SettingsIni(), ProgramValues()));
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().startsWith(QStringLiteral("No Packet-Program-Type selected,")));
}

TEST_F(SourceStarterTest, AgwStartsNoWebReader)
{
    WriteSetting(QStringLiteral("Packet_Type"), QStringLiteral("PKTENG"));
    WriteSetting(QStringLiteral("Internet"), QStringLiteral("1"));
    EXPECT_TRUE(StartDXClusterSource(SettingsIni(), ProgramValues())); // whatever the engine's start gave
    EXPECT_EQ(InternetDXSpot(), nullptr);
}

} // namespace
