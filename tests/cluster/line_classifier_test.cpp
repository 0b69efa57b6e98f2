// Lines of telnet nodes and IRC channels sorted into spots, announcements, bulletins and talk.
#include "cluster/line_classifier.h"
#include "cluster/line_codes.h"
#include "cluster_fixture.h"
#include "core/base/settings_file.h"
#include "core/seams/map_seam.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tnk::test;

namespace {

class LineClassifierTest : public ClusterTest {
protected:
    void SetUp() override
    {
        ClusterTest::SetUp();
        ownCall = QStringLiteral("N0CALL");
        // made after the fixture's fresh settings, which it keeps
        classifier = std::make_unique<TTelnetLineClassifier>(SettingsIni());
        classifier->ClusterLog = [this](const QString &line) { logged << line; };
    }
    double SunSpots() const
    {
        return SettingsIni().ReadFloat(QStringLiteral("Propagation"), QStringLiteral("SunSpotNumbers"), -1);
    }
    std::unique_ptr<TTelnetLineClassifier> classifier;
    QStringList logged;
};

struct Row {
    const char *line;
    int code;           // expected code of a telnet line
    const char *dxCall; // the spot stored, nullptr: none
    double sunSpots;    // the sunspot number written, -1: unchanged
    bool logged;        // a line went to the cluster log
};

TEST_F(LineClassifierTest, TelnetLinesInTheirOrderOfTests)
{
    TPKList &list = List();
    const double ssn75 = DefaultFluxToSSN(75), ssn138 = DefaultFluxToSSN(138);
    ASSERT_EQ(ssn75, 12);
    ASSERT_EQ(DefaultFluxToSSN(66), 0);
    const Row rows[] = {
        {"DX de W3LPL:     14025.0  XX9XX        cq                   1234Z", 6, "XX9XX", -1, true},
        // "DX de" anywhere wins, bells behind the time go
        {"\x07\x07To ALL DX de K1ABC: 7010.0 YY1YY up 2 1235Z\x07\x07", 6, "YY1YY", -1, true},
        {"ALL de W1AW: contest this weekend", 14, nullptr, -1, false},
        {"W1AW> ALL : thanks for the call", 14, nullptr, -1, false},
        {"To ALL de W1AW: net at 20z", 14, nullptr, -1, false},
        {"1234Z  DE W1AW qrt", 14, nullptr, -1, false},
        {"PLEASE CALL ME ON 20 M", 0, nullptr, -1, false},
        {"WWV de W1AW <18>:   SFI=75, A=10, K=2, No Storms -> No Storms", 13, nullptr, ssn75, true},
        {"Heard on WWV: SFI=90", 0, nullptr, ssn75, false},
        {"wwv de x <21>: sfi=7.5 a=3", 13, nullptr, ssn75, true},
        {"WCY de DK0WCY-1 <12> : K=3 expK=3 A=12 R=22 SFI=138 SA=qui GMF=act Au=no", 13, nullptr, ssn138,
         true},
        {"SOLAR FORECAST FOR TOMORROW", 0, nullptr, ssn138, false},
        {"R=25 SFI=200 EXPECTED", 13, nullptr, ssn138, true}, // a forecast: logged, no number taken
        {"R=25 SFI=200 EXPECTED", 0, nullptr, ssn138, false},
        {"N0CALL DE DL1ABC: are you there", 17, nullptr, -1, false},
        {"N0CALL DE DL1ABC> are you there:", 0, nullptr, -1, false},
        {"14025.0 XX9XX 13-Dec-2026 1311Z cq <N0XYZ>", 6, "XX9XX", -1, true},
        {"21074.0 ZZ1ZZ 13-Dec-2026 1311 ft8 <N0XYZ>", 0, nullptr, -1, false},
        {"To ALL de W1AW>:", 14, nullptr, -1, false},
        {"the text of that announcement", 14, nullptr, -1, false},
        {"an ordinary line again", 0, nullptr, -1, false},
    };
    double sunSpots = -1;
    for (const Row &r : rows) {
        QString line = QString::fromLatin1(r.line);
        const int spotsBefore = list.Count(0);
        const qsizetype logBefore = logged.size();
        EXPECT_EQ(classifier->ClassifyLine(line, LineCode::Unclassified), r.code) << r.line;
        if (r.dxCall) {
            ASSERT_EQ(list.Count(0), spotsBefore + 1) << r.line;
            const TPkLine *spot = list.LineAtIndex(0, list.Count(0) - 1);
            EXPECT_EQ(spot->GetDXCall(), QString::fromLatin1(r.dxCall)) << r.line;
            EXPECT_EQ(line, spot->GetDisplayText()) << "the line shown is the spot's";
        } else {
            EXPECT_EQ(list.Count(0), spotsBefore) << r.line;
        }
        if (r.sunSpots >= 0)
            sunSpots = r.sunSpots;
        EXPECT_EQ(SunSpots(), sunSpots) << r.line;
        EXPECT_EQ(logged.size() > logBefore, r.logged) << r.line;
    }
    // the converted reply is read as spotter, frequency, call, comment and time
    const TPkLine *reply = list.LineAtIndex(0, list.Count(0) - 1);
    EXPECT_EQ(reply->GetSpotter(), "N0XYZ");
    EXPECT_EQ(reply->GetFrequency(), "14025.0");
    EXPECT_EQ(reply->GetTime(), "1311");
    EXPECT_EQ(logged.first(), "W3LPL:     14025.0  XX9XX        cq                   1234Z");
}

TEST_F(LineClassifierTest, SpotsInOneLineAreEachStoredWithoutTouchingOtherSources)
{
    TPKList &list = List();
    // a packet source's spot still waits for its end
    list.Partial = QStringLiteral("DX DE AGW: 3505.0 PK1PK cq");
    QString line = QStringLiteral("DX de A1AA: 14025.0 XX1XX cq 1234Z DX de B2BB: 7010.0 YY2YY tnx 1235Z");
    EXPECT_EQ(classifier->ClassifyLine(line, LineCode::Unclassified), 6);
    ASSERT_EQ(list.Count(0), 2);
    EXPECT_EQ(list.LineAtIndex(0, 0)->GetDXCall(), "XX1XX");
    EXPECT_EQ(list.LineAtIndex(0, 1)->GetDXCall(), "YY2YY");
    EXPECT_EQ(line.split(u'\n').size(), 2);
    EXPECT_EQ(list.Partial, "DX DE AGW: 3505.0 PK1PK cq");
    // the same spot again is shown but not stored twice
    QString again = QStringLiteral("DX de A1AA: 14025.0 XX1XX cq 1234Z");
    EXPECT_EQ(classifier->ClassifyLine(again, LineCode::Unclassified), 6);
    EXPECT_EQ(list.Count(0), 2);
    EXPECT_TRUE(again.contains(QLatin1String("XX1XX")));
}

TEST_F(LineClassifierTest, IRCCodesKeepTheirClass)
{
    TPKList &list = List();
    // a spot of the DX channel has no "DX de": it is stored as it stands
    QString spot = QStringLiteral("N0XYZ 14025.0 XX9XX cq 1234Z");
    EXPECT_EQ(classifier->ClassifyLine(spot, LineCode::DXSpot), 6);
    ASSERT_EQ(list.Count(0), 1);
    EXPECT_EQ(list.LineAtIndex(0, 0)->GetComment(), "cq");
    QString service = QStringLiteral("DX de N0XYZ: 21025.0 ZZ9ZZ up 1300Z");
    EXPECT_EQ(classifier->ClassifyLine(service, LineCode::ServiceSpot), 12);
    EXPECT_EQ(list.Count(0), 2);
    // a solar report takes its flux even without "WWV" in front
    QString solar = QStringLiteral("SFI=75 A=5 K=1");
    EXPECT_EQ(classifier->ClassifyLine(solar, LineCode::SolarReport), 7);
    EXPECT_EQ(SunSpots(), 12);
    QString chat = QStringLiteral("hello all");
    EXPECT_EQ(classifier->ClassifyLine(chat, LineCode::ChannelMessage), 1);
}

TEST_F(LineClassifierTest, WithoutOwnCallNoLineIsTalkToMe)
{
    List();
    ownCall.clear();
    QString talk = QStringLiteral("DE DL1ABC: hello");
    EXPECT_EQ(classifier->ClassifyLine(talk, LineCode::Unclassified), 0);
    QString reply = QStringLiteral("14025.0 XX9XX 13-Dec-2026 1311Z cq <N0XYZ>");
    EXPECT_EQ(classifier->ClassifyLine(reply, LineCode::Unclassified), 6);
}

TEST(SolarFlux, DigitsAfterTheEqualsSign)
{
    EXPECT_EQ(TTelnetLineClassifier::SolarFluxOf("SFI=75, A=10"), 75);
    EXPECT_EQ(TTelnetLineClassifier::SolarFluxOf("SFI=7.5"), 75);
    EXPECT_EQ(TTelnetLineClassifier::SolarFluxOf("SF = 1 2 3"), 1);
    EXPECT_EQ(TTelnetLineClassifier::SolarFluxOf("SFI=N/A"), 0);
    EXPECT_EQ(TTelnetLineClassifier::SolarFluxOf("NO FLUX HERE"), 0);
    // a run of digits that would overflow is bounded
    EXPECT_EQ(TTelnetLineClassifier::SolarFluxOf("SFI=" + QString(300, u'9')), 999999999);
}

} // namespace
