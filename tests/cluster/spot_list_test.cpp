/*
 * Feeds cluster text to the spot list and checks what is stored, what waits and what is refused.
 * Text comes in through ProcessText in short pieces or through ProcessBlock as a longer block; an
 * unfinished rest stays in Partial, and a finished line becomes a TPkLine of kind 0 (spot), 1
 * (announcement) or 2 (WWV bulletin), numbered separately for each kind. The fixture supplies the
 * own call, the statuses a spot check reports and the notices sent. Since the list carries text
 * over from one call to the next, the order of calls within a test matters.
 */
#include "cluster_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/utc_offset.h"
#include "core/db/data_module.h"
#include "qso/own_station.h"

#include <QRandomGenerator>

#include <array>

using namespace tnk::test;

namespace {

const QString kSpot = QStringLiteral("DX de N0CALL:  14025.0  XX9XX  CQ EU5  1234Z") + kBel;

// For i = 7 this gives "DX DE A7A: 7007.0 B7B CQ 1200Z" and a BEL. The calls carry the full i, so
// two spots stay different even when i % 1000 brings the same frequency back.
QString spot(int i)
{
    return QStringLiteral("DX DE A%1A: 7%2.0 B%1B CQ 1200Z").arg(i).arg(i % 1000, 3, 10, QLatin1Char('0')) +
           kBel;
}

class SpotListTest : public ClusterTest {};

TEST_F(SpotListTest, SpotIsStoredWithFieldsAndAnnouncedOnce)
{
    TPKList &list = List();
    TPkLine *line = list.ProcessText(kSpot);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Kind, 0);
    EXPECT_EQ(line->Number, 0);
    EXPECT_EQ(line->GetSpotter(), "N0CALL");
    EXPECT_EQ(line->GetFrequency(), "14025.0");
    EXPECT_EQ(line->GetDXCall(), "XX9XX");
    EXPECT_EQ(line->GetComment(), "CQ EU5");
    EXPECT_EQ(line->GetTime(), "1234");
    EXPECT_EQ(line->IOTA, "EU-005");
    EXPECT_EQ(line->BandID, 5);
    // Display text has fixed columns: the 6 characters of "CQ EU5" and 26 blanks put the time 32
    // places after the start of the comment.
    EXPECT_EQ(line->GetDisplayText(), QStringLiteral("N0CALL:    14025.0  XX9XX        CQ EU5") +
                                          QString(26, u' ') + QStringLiteral("1234"));
    EXPECT_EQ(notices, (std::vector<TNotice>{{0, 0, 0}}));

    // The same spot again is a duplicate: it returns null, uses up no number and sends no notice,
    // so the next number stays 1.
    EXPECT_EQ(list.ProcessText(kSpot), nullptr);
    EXPECT_EQ(list.Count(0), 1);
    EXPECT_EQ(list.GetNextNumber(0), 1);
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(SpotListTest, LineCreationSeparatesTimeAndReadsIOTA)
{
    // These lines are built directly, without the list, so the text starts at the spotter as it
    // does once the list has taken off "DX de". An IOTA number is filled up to three digits (EU 5
    // becomes EU-005), four digits stay as they are, and a continent without a number gives no
    // IOTA. A time stuck to the comment gets a blank before it.
    struct Case {
        const char *text;
        const char *stored;
        const char *iota;
    } cases[] = {
        {"N0CALL: 14025.0 XX9XX CQ1234Z", "N0CALL: 14025.0 XX9XX CQ 1234Z", ""},
        {"N0CALL: 14025.0 XX9XX EU 5 1234Z", "N0CALL: 14025.0 XX9XX EU 5 1234Z", "EU-005"},
        {"N0CALL: 14025.0 XX9XX EU-5 1234Z", "N0CALL: 14025.0 XX9XX EU-5 1234Z", "EU-005"},
        {"N0CALL: 14025.0 XX9XX EU-005 1234Z", "N0CALL: 14025.0 XX9XX EU-005 1234Z", "EU-005"},
        {"N0CALL: 14025.0 XX9XX IOTA NA-1234 1234Z", "N0CALL: 14025.0 XX9XX IOTA NA-1234 1234Z", "NA-1234"},
        {"N0CALL: 14025.0 XX9XX EUROPE EU 1234Z", "N0CALL: 14025.0 XX9XX EUROPE EU 1234Z", ""},
        // the text after the time goes; a word without a time keeps its letters together
        {"N0CALL: 14025.0 XX9XX UP 2 1234Z 12 DEC", "N0CALL: 14025.0 XX9XX UP 2 1234Z", ""},
        {"N0CALL: 14025.0 XX9XX QSX UP2", "N0CALL: 14025.0 XX9XX QSX UP2", ""},
    };
    for (const Case &c : cases) {
        TPkLine line(0, QString::fromLatin1(c.text));
        EXPECT_EQ(line.Text, QString::fromLatin1(c.stored)) << c.text;
        EXPECT_EQ(line.IOTA, QString::fromLatin1(c.iota)) << c.text;
    }
    EXPECT_EQ(TPkLine(1, QStringLiteral("TO ALL DE N0CALL: HELLO WORLD")).Text,
              "TO ALL DE N0CALL: HELLO WORLD");
}

TEST_F(SpotListTest, ShortTextWaitsAndTimeEndsASpotWithoutBel)
{
    TPKList &list = List();
    EXPECT_EQ(list.ProcessText(QStringLiteral("DX de N0CALL: 14")), nullptr);
    EXPECT_EQ(list.Partial, "DX de N0CALL: 14");
    // no BEL: a valid time ends the spot only once the text is longer than 60 characters
    EXPECT_EQ(list.ProcessText(QStringLiteral("025.0 XX9XX CQ 1234Z")), nullptr);
    EXPECT_EQ(list.Count(0), 0);
    // The joined text is only 36 characters long, so its time did not end it; the BEL alone does,
    // and the line is made from both earlier pieces.
    TPkLine *line = list.ProcessText(kBel);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetDXCall(), "XX9XX");
    EXPECT_EQ(line->GetTime(), "1234");

    // This text is 61 characters long, just over the limit, so the time at its end completes the
    // spot without a BEL.
    line = list.ProcessText(QStringLiteral("DX de N0CALL: 21025.0 YY9YY CQ CQ a longer comment here 1259Z"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetComment(), "CQ CQ A LONGER COMMENT HERE");
    EXPECT_EQ(line->GetTime(), "1259");
    // "2561Z" is no time
    EXPECT_EQ(
        list.ProcessText(QStringLiteral("DX de N0CALL: 21025.0 ZZ9ZZ CQ CQ a longer comment here 2561Z")),
        nullptr);
}

// The first text ends in the middle of a sequence, after ESC and "[", and the second brings its
// "0m". The list must hold the beginning back until the end arrives, or "0m" would land in the
// comment. The literals further down are split after \x1b because a following B would be read as
// another hex digit.
TEST_F(SpotListTest, EscapeSequenceSplitAcrossTextsVanishes)
{
    TPKList &list = List();
    list.ProcessText(QStringLiteral("DX de N0CALL:  14025.0  XX9XX  CQ\x1b["));
    TPkLine *line = list.ProcessText(QStringLiteral("0m EU5  1234Z") + kBel);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetComment(), "CQ EU5");
    // an ESC not followed by "[" stays
    EXPECT_EQ(list.StripEscapeSequences(QStringLiteral("A\x1b"
                                                       "B")),
              QStringLiteral("A\x1b"
                             "B"));
}

TEST_F(SpotListTest, PrefixTableOrderAndOwnCall)
{
    TPKList &list = List();
    // An unfinished announcement with a spot behind it in the same text: the spot's prefix wins
    // although it comes later, and the announcement before it is dropped, not stored as a line of
    // its own.
    TPkLine *line = list.ProcessText(QStringLiteral("TO ALL DE N0CALL: QRV 6M ") + kSpot);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Kind, 0);
    EXPECT_EQ(list.Count(1), 0);
    EXPECT_EQ(list.Count(0), 1);

    // an announcement alone is stored with its prefix, cut to 80
    line = list.ProcessText(QStringLiteral("TO ALL DE N0CALL: QRV 6M FROM JO62 TONIGHT") + kBel);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Kind, 1);
    EXPECT_EQ(line->Text, "TO ALL DE N0CALL: QRV 6M FROM JO62 TONIGHT");
}

// Lines in the shapes that nodes and skimmers send, each a whole line with its line end.
TEST_F(SpotListTest, LinesRealNodesSend)
{
    // Spots are compared field by field, announcements and bulletins by their whole text. Stored
    // text is in capitals, so "FN32ll" comes back as "FN32LL". "to all" inside a spot's comment
    // does not start an announcement, and a locator after the time is read on its own. Unlike a
    // spot, an announcement keeps what follows a time in it, as in "1900Z ON 50.110".
    struct Case {
        const char *received;
        int kind; // -1: nothing is stored
        // for an announcement or bulletin spotter is its text
        const char *spotter = "", *frequency = "", *call = "", *comment = "", *time = "", *locator = "";
    } cases[] = {
        {"DX de DL1ABC:     14025.0  XX9XX        CQ EU                          1234Z\a\a\r\n", 0, "DL1ABC",
         "14025.0", "XX9XX", "CQ EU", "1234", ""},
        {"DX de DL1ABC:     14026.0  XX9XY        CQ UP 5-10 KHZ                 1235Z\r\n", 0, "DL1ABC",
         "14026.0", "XX9XY", "CQ UP 5-10 KHZ", "1235", ""},
        {"DX de DL1ABC: 14027.0 XX9XZ QRZ 1236Z\r\n", 0, "DL1ABC", "14027.0", "XX9XZ", "QRZ", "1236", ""},
        {"DX de DL1ABC:     14028.0  XX8AA        CQ                             1237Z JO62\a\a\r\n", 0,
         "DL1ABC", "14028.0", "XX8AA", "CQ", "1237", "JO62"},
        {"DX de K1TTT:       7005.0  XX8BB        up 2                           1238Z FN32ll\r\n", 0,
         "K1TTT", "7005.0", "XX8BB", "UP 2", "1238", "FN32LL"},
        {"DX de EA5WU-#:    7011.0  RA3XX        CW    15 dB  22 WPM  CQ      1239Z\r\n", 0, "EA5WU-#",
         "7011.0", "RA3XX", "CW    15 DB  22 WPM  CQ", "1239", ""},
        {"DX de W3OA-#:    14080.0  K1ABC        RTTY  12 dB  45 BPS  CQ      1240Z\r\n", 0, "W3OA-#",
         "14080.0", "K1ABC", "RTTY  12 DB  45 BPS  CQ", "1240", ""},
        {"DX de DL1ABC:     21025.0  XX7CC        thanks to all                  1241Z\a\a\r\n", 0, "DL1ABC",
         "21025.0", "XX7CC", "THANKS TO ALL", "1241", ""},
        {"DX de DL1ABC:     21026.0  XX7DD        to all stations QRV            1242Z\r\n", 0, "DL1ABC",
         "21026.0", "XX7DD", "TO ALL STATIONS QRV", "1242", ""},
        {"DX de DL1ABC: 14029.0 XX6EE CQ1243Z\a\r\n", 0, "DL1ABC", "14029.0", "XX6EE", "CQ", "1243", ""},
        {"To ALL de DL1ABC: QRV 6m from JO62 tonight 1900Z on 50.110, beaming to ZS\r\n", 1,
         "TO ALL DE DL1ABC: QRV 6M FROM JO62 TONIGHT 1900Z ON 50.110, BEAMING TO ZS"},
        {"To ALL de DB0SUE: node restart at 2200z, thanks to all\a\a\r\n", 1,
         "TO ALL DE DB0SUE: NODE RESTART AT 2200Z, THANKS TO ALL"},
        {"WWV de W0MU <18>:   SFI=152, A=5, K=1, No Storms -> No Storms\r\n", 2,
         "WWV DE W0MU <18>:   SFI=152, A=5, K=1, NO STORMS -> NO STORMS"},
        // kept by nobody: local announcements, WCY bulletins, talk, the node's prompt
        {"To LOCAL de DB0SUE-7: new spots soon\r\n", -1},
        {"WCY de DK0WCY-1 <14> : K=3 expK=0 A=11 R=51 SFI=131 SA=qui GMF=act Au=no\r\n", -1},
        {"DL2XYZ de DL3ABC: thanks to all for the QSOs\r\n", -1},
        {"N0CALL de DL3ABC: tnx fer the QSO 73\r\n", -1},
        {"N0CALL de DB0SUE 12-Jan-2024 1244Z dxspider >\r\n", -1},
    };
    // Set before the list is made, so that the two kinds of rows beginning with "N0CALL de" count
    // as text addressed to the own station.
    ownCall = QStringLiteral("N0CALL");
    TPKList &list = List();
    for (const Case &c : cases) {
        // One list serves all cases, so counts are compared with those just before each line. A
        // rest left waiting by one case would show up in the next.
        const std::array<int, 3> before = {list.Count(0), list.Count(1), list.Count(2)};
        TPkLine *line = list.ProcessBlock(QString::fromLatin1(c.received));
        // The expected kind must grow by exactly one and the other two must not move. With kind -1
        // no k matches, so all three counts have to stay as they were.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(list.Count(k), before[size_t(k)] + (k == c.kind)) << c.received << " kind " << k;
        if (c.kind < 0) {
            EXPECT_EQ(line, nullptr) << c.received;
            continue;
        }
        ASSERT_NE(line, nullptr) << c.received;
        if (c.kind > 0) {
            EXPECT_EQ(line->Text, QString::fromLatin1(c.spotter)) << c.received;
            continue;
        }
        EXPECT_EQ(line->GetSpotter(), QString::fromLatin1(c.spotter)) << c.received;
        EXPECT_EQ(line->GetFrequency(), QString::fromLatin1(c.frequency)) << c.received;
        EXPECT_EQ(line->GetDXCall(), QString::fromLatin1(c.call)) << c.received;
        EXPECT_EQ(line->GetComment(), QString::fromLatin1(c.comment)) << c.received;
        EXPECT_EQ(line->GetTime(), QString::fromLatin1(c.time)) << c.received;
        EXPECT_EQ(line->GetLocator(), QString::fromLatin1(c.locator)) << c.received;
    }
}

// A source that delivers many lines at once, or whole lines without their line ends.
TEST_F(SpotListTest, LinesArrivingTogetherAreAllStored)
{
    TPKList &list = List();
    QString block;
    // For i = 1 the line is "DX de A1A: 701.0 B1B CQ 1201Z"; the two-digit number goes into both
    // the frequency and the time, so every line differs.
    for (int i = 1; i <= 8; ++i)
        block += QStringLiteral("DX de A%1A: 7%2.0 B%1B CQ 12%2Z\r\n").arg(i).arg(i, 2, 10, QLatin1Char('0'));
    block += QStringLiteral("To ALL de DL1ABC: QRV 6m\r\nWWV de W0MU <18>:   SFI=152, A=5, K=1\r\n");
    // The block has to be longer than one text of 255 characters, otherwise the test would not
    // show that ProcessBlock splits it without losing a line at a cut.
    ASSERT_GT(block.size(), 255);
    list.ProcessBlock(block);
    ASSERT_EQ(list.Count(0), 8);
    // Numbers start at 0, so number 7 is the eighth spot, the one made with i = 8.
    EXPECT_EQ(list.FindLine(0, 7)->GetDXCall(), "B8B");
    EXPECT_EQ(list.FindLine(0, 7)->GetTime(), "1208");
    EXPECT_EQ(list.Count(1), 1);
    EXPECT_EQ(list.Count(2), 1);

    // lines passed one by one without their ends: a short spot is whole once the next line starts
    EXPECT_EQ(list.ProcessText(QStringLiteral("DX de C1C: 10101.0 D1D CQ 1301Z JO62")), nullptr);
    // The result lags one text behind: this call returns the C1C spot, which the new "DX de" has
    // shown to be complete, while C2C waits until the "\r" below ends it.
    TPkLine *line = list.ProcessText(QStringLiteral("DX de C2C: 10102.0 D2D UP 1302Z"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Text, "C1C: 10101.0 D1D CQ 1301Z JO62");
    line = list.ProcessText(QStringLiteral("\r"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetComment(), "UP");
}

TEST_F(SpotListTest, OwnCallTextStoresNothing)
{
    ownCall = QStringLiteral("dl1abc");
    TPKList &list = List();
    EXPECT_EQ(list.OwnCallPrefix(), "DL1ABC");
    EXPECT_EQ(list.ProcessText(QStringLiteral("DL1ABC DE XX9XX: PSE QSL VIA BURO 73")), nullptr);
    // Nothing is stored, but the end of the text stays in Partial and will stand before whatever
    // is received next.
    EXPECT_EQ(list.Partial, "A BURO 73"); // the last 9 characters
    EXPECT_EQ(list.Count(0) + list.Count(1) + list.Count(2), 0);
}

// The list remembers the own call and does not ask for it with each text. It asks again when the
// ID of the current QTH changes or when MakeOwnQTHCurrent runs; a renamed call alone has no
// effect. The three stages below use one case each.
TEST_F(SpotListTest, OwnCallFollowsTheCurrentOwnStation)
{
    const auto aboutMe = [](const char *call) {
        return QStringLiteral("%1 DE XX9XX: PSE QSL VIA BURO 73").arg(QLatin1String(call));
    };
    const auto stored = [](TPKList &list) { return list.Count(0) + list.Count(1) + list.Count(2); };
    ownCall = QStringLiteral("DL1ABC");
    // The list is made under QTH 1 and takes DL1ABC from the source at that point, so both values
    // must be set before List().
    LogDBState().CurrentMyQTHID = 1;
    TPKList &list = List();
    ownCall = QStringLiteral("DL2XYZ"); // renamed, but nobody made a QTH current yet
    EXPECT_EQ(list.ProcessText(aboutMe("DL1ABC")), nullptr);
    EXPECT_EQ(list.OwnCallPrefix(), "DL1ABC");

    // another own QTH became current (as opening a log sets it)
    LogDBState().CurrentMyQTHID = 2;
    // The previous text left its last characters in Partial. Cleared here, they cannot stand
    // before the next text and keep its own-call prefix from being the start.
    list.Partial.clear();
    EXPECT_EQ(list.ProcessText(aboutMe("DL2XYZ")), nullptr);
    EXPECT_EQ(list.OwnCallPrefix(), "DL2XYZ");
    EXPECT_EQ(stored(list), 0);

    // the same QTH taken again after its call was edited
    ownCall = QStringLiteral("DL3QQQ");
    // The ID is 2 already and stays 2, so a comparison of IDs would miss the edited call; making
    // the QTH current again must be enough for the list to read it anew.
    MakeOwnQTHCurrent(LogDBState(), SettingsIni(), ProgramValues(), 2, 0, 0, QString(),
                      double(WindowsUtcOffset()));
    list.Partial.clear();
    EXPECT_EQ(list.ProcessText(aboutMe("DL3QQQ")), nullptr);
    EXPECT_EQ(list.OwnCallPrefix(), "DL3QQQ");

    // the old call is a stranger's now: the spot that names it is stored
    list.Partial.clear();
    ASSERT_NE(list.ProcessText(QStringLiteral("DX de DL2XYZ:  14025.0  XX9XX  CQ  1234Z") + kBel), nullptr);
    EXPECT_EQ(stored(list), 1);
    // The QTH state is global, so it is put back for the tests that run after this one.
    ResetLogDBState();
}

TEST_F(SpotListTest, SevenSpotsInOneTextStoreSixTheRestWaits)
{
    TPKList &list = List();
    QString text;
    for (int i = 1; i <= 7; ++i)
        text += spot(i);
    // Seven spots of 31 characters make 217, which fits into one text, so the seventh waits
    // because of the number of spots and not because the text was cut.
    ASSERT_LE(text.size(), 255);
    list.ProcessText(text);
    EXPECT_EQ(list.Count(0), 6);
    EXPECT_TRUE(list.Partial.startsWith(QStringLiteral("DX DE A7A")));
    // Any further call goes on with the waiting text; a single blank is enough to get the seventh
    // spot stored.
    list.ProcessText(QStringLiteral(" "));
    EXPECT_EQ(list.Count(0), 7);
}

TEST_F(SpotListTest, CapacityDropsOldestAndFindLineFollowsNumbers)
{
    TPKList &list = List(20);
    // 21 spots for 20 places get the numbers 0 to 20. Number 0 is dropped, and the others keep
    // their numbers instead of moving down.
    for (int i = 0; i < 21; ++i)
        ASSERT_NE(list.ProcessText(spot(i)), nullptr) << i;
    EXPECT_EQ(list.Count(0), 20);
    EXPECT_EQ(list.GetFirstNumber(0), 1);
    EXPECT_EQ(list.FindLine(0, 0), nullptr);
    ASSERT_NE(list.FindLine(0, 20), nullptr);
    EXPECT_EQ(list.FindLine(0, 20)->GetDXCall(), "B20B");
    EXPECT_EQ(list.FindLine(0, 7)->Number, 7);
    EXPECT_EQ(list.FindLine(0, 21), nullptr);
    EXPECT_EQ(list.FindLine(0, -1), nullptr);
    EXPECT_EQ(list.FindLine(1, 0), nullptr);

    // A capacity under 20 is not taken as it is but becomes 300; 25 is accepted, and the 20 lines
    // already stored survive the change.
    list.SetCapacity(10);
    EXPECT_EQ(list.Capacity(), 300);
    list.SetCapacity(25);
    EXPECT_EQ(list.Count(0), 20);
}

TEST_F(SpotListTest, SettingBelowTwentyGivesThreeHundredAndNoReadyCheckNoList)
{
    WriteSetting(QStringLiteral("Nr_of_Lines"), QStringLiteral("10"));
    ASSERT_NE(GetPKList(SettingsIni()), nullptr);
    EXPECT_EQ(GetPKList(SettingsIni())->Capacity(), 300);
    // The list is shared and outlives the calls above. Once it is freed, the next GetPKList has to
    // make a new one, which fails while the check is not ready.
    FreePKList();
    check->ready = false;
    EXPECT_EQ(GetPKList(SettingsIni()), nullptr);
    EXPECT_FALSE(InitPKList(300));
}

// A list made while the statistic check could not work gets bands and modes only; once statistics are
// held it takes the real check, and spots from then on carry their statuses.
TEST_F(SpotListTest, AListMadeBeforeTheStatisticsWereReadyTakesTheirCheckLater)
{
    bool statisticsReady = false;
    // The flag is captured by reference, so the same factory answers differently once the test
    // sets it. It must be in place before List() makes the list, and StatisticsChanged has the
    // list ask it again.
    SetSpotCheckFactory([&, data = check]() -> std::unique_ptr<TSpotCheck> {
        if (!statisticsReady)
            return std::make_unique<TDefaultSpotCheck>();
        return std::make_unique<TFakeSpotCheck>(data);
    });
    check->statuses[QStringLiteral("XX9XX")] = {{7, 2}};
    TPKList &list = List();
    ASSERT_TRUE(list.Check()->StandsIn());
    TPkLine *before = list.ProcessText(kSpot);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetStatStatus(7), 0);

    list.StatisticsChanged(); // still not ready: the stand-in stays
    EXPECT_TRUE(list.Check()->StandsIn());
    statisticsReady = true;
    list.StatisticsChanged();
    EXPECT_FALSE(list.Check()->StandsIn());
    // Frequency and time differ from kSpot, or the list would refuse this as a duplicate and there
    // would be no line to look at.
    TPkLine *after = list.ProcessText(QStringLiteral("DX de N0CALL:  14026.0  XX9XX  CQ  1300Z") + kBel);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetStatStatus(7), 2);
}

TEST_F(SpotListTest, StatusesFromTheCheck)
{
    check->statuses[QStringLiteral("XX9XX")] = {{7, 3}, {8, 2}, {9, 0}};
    check->statuses[QStringLiteral("YY0YY")] = {{7, 0}, {8, 0}};
    check->dxcc[QStringLiteral("XX9XX")] = QStringLiteral("XX9");
    TPKList &list = List();
    TPkLine *line = list.ProcessText(kSpot);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->DXCC, "XX9");
    // The best status is the lowest one above 0 among the chosen statistics, and an empty choice
    // means all of them. Of 3, 2 and 0 that is 2; for "7,9" the 0 is passed over and 3 remains.
    EXPECT_EQ(line->GetBestStatus(QString()), 2);
    EXPECT_EQ(line->GetBestStatus(QStringLiteral("7")), 3);
    EXPECT_EQ(line->GetBestStatus(QStringLiteral("7,9")), 3);
    EXPECT_EQ(line->GetStatusChar(7), 'W');
    EXPECT_EQ(line->GetStatusChar(9), '.');
    // A statistic missing from the list is 0 until other statistics are held; then the line is
    // checked again, once.
    const int before = check->checks;
    // Asking for an unknown statistic costs no new check as long as the held statistics are
    // unchanged, which the counter confirms.
    EXPECT_EQ(line->GetStatStatus(42), 0);
    EXPECT_EQ(check->checks, before);
    check->statuses[QStringLiteral("XX9XX")].push_back({42, 1});
    list.StatisticsChanged();
    EXPECT_EQ(line->GetStatStatus(42), 1);
    // 43 is still missing after the new check, yet asking for it does not start another one, so
    // the counter rises by one in total.
    EXPECT_EQ(line->GetStatStatus(43), 0);
    EXPECT_EQ(check->checks, before + 1);

    TPkLine *none = list.ProcessText(QStringLiteral("DX de N0CALL:  14025.0  YY0YY  CQ  1234Z") + kBel);
    ASSERT_NE(none, nullptr);
    // Statistics that are all 0 count like no statistics at all and give 4, the same value as for
    // a line that was never checked.
    EXPECT_EQ(none->GetBestStatus(QString()), 4);
    TPkLine unchecked(1, QStringLiteral("TO ALL DE X: HI"));
    EXPECT_FALSE(unchecked.CheckStatus());
    EXPECT_EQ(unchecked.GetBestStatus(QString()), 4);
}

// A call spotted again on the same band and mode takes the statuses found before, until the QSOs
// or the held statistics change.
TEST_F(SpotListTest, RepeatedSpotsOfACallOnABandAreCheckedOnce)
{
    check->statuses[QStringLiteral("XX9XX")] = {{7, 2}};
    TPKList &list = List();
    // Returns the status of statistic 7, or -1 if no line was stored. EXPECT is used because
    // ASSERT returns without a value and cannot stand in a lambda that gives one back. A new time
    // for each spot keeps it from being a duplicate.
    const auto spotAt = [&](const char *kHz, const char *time) {
        TPkLine *line =
            list.ProcessText(QStringLiteral("DX de N0CALL:  %1  XX9XX  CQ  %2Z").arg(kHz, time) + kBel);
        EXPECT_NE(line, nullptr);
        return line ? line->GetStatStatus(7) : -1;
    };
    const int before = check->checks;
    EXPECT_EQ(spotAt("14025.0", "1200"), 2);
    EXPECT_EQ(spotAt("14026.0", "1201"), 2);
    EXPECT_EQ(check->checks, before + 1);
    // 7025.0 is on another band, and 14075.0 lies above x.050 and so in another mode. Each needs
    // its own check, which makes three with the first.
    EXPECT_EQ(spotAt("7025.0", "1202"), 2);  // another band
    EXPECT_EQ(spotAt("14075.0", "1203"), 2); // another mode
    EXPECT_EQ(check->checks, before + 3);

    // worked meanwhile: a saved QSO makes the next spot ask again
    check->statuses[QStringLiteral("XX9XX")] = {{7, 3}};
    emit DatabaseNotifier().QSOsChanged(QSONewSaved, 1);
    EXPECT_EQ(spotAt("14027.0", "1204"), 3);
    EXPECT_EQ(check->checks, before + 4);
    check->statuses[QStringLiteral("XX9XX")] = {{7, 4}};
    list.StatisticsChanged();
    EXPECT_EQ(spotAt("14028.0", "1205"), 4);
    EXPECT_EQ(check->checks, before + 5);
    // The saved QSO and the new statistics each emptied the memory, so only the check for the last
    // spot is left in it.
    EXPECT_EQ(list.RememberedChecks(), 1);
}

// Strangers' text: noise, endless lines and floods stay within the fixed limits.
TEST_F(SpotListTest, NoiseLongLinesAndFloodsStayBounded)
{
    TPKList &list = List(50);
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator rng(4711);
    const auto bounded = [&list] {
        EXPECT_LE(list.Partial.size(), 255);
        EXPECT_LE(list.Overflow.size(), 255);
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(list.Count(k), 50);
    };
    // 1 MB of noise with the prefixes, BEL and ESC sprinkled in
    const QStringList pieces = {QStringLiteral("DX DE "),  QStringLiteral("TO ALL "),
                                QStringLiteral("WWV DE "), kBel,
                                QStringLiteral("\x1b["),   QStringLiteral("1234Z")};
    qint64 fed = 0;
    while (fed < 1'000'000) {
        QString chunk;
        // Up to 299 pieces, some of them several characters long, so a chunk can exceed 255
        // characters and ProcessText has to keep to its limits by itself.
        const int n = int(rng.bounded(1, 300));
        for (int i = 0; i < n; ++i) {
            if (rng.bounded(20) == 0)
                chunk += pieces[int(rng.bounded(pieces.size()))];
            else
                chunk += QChar(ushort(rng.bounded(1, 256)));
        }
        fed += chunk.size();
        list.ProcessText(chunk);
        // ASSERT ends the test at the first chunk that breaks a limit, instead of reporting the
        // same failure for thousands that follow.
        ASSERT_LE(list.Partial.size(), 255);
        ASSERT_LE(list.Overflow.size(), 255);
    }
    bounded();

    // a 100,000-character spot line without end, then a good spot must still come through
    QString longLine = QStringLiteral("DX DE N0CALL: 14025.0 XX9XX ") + QString(100'000, u'A');
    for (qsizetype at = 0; at < longLine.size(); at += 255)
        list.ProcessText(longLine.mid(at, 255));
    bounded();
    list.ProcessText(kBel);
    TPkLine *after = nullptr;
    // What is left of the long line may swallow the first good spot, so up to three tries are
    // allowed. The loop stops at the first one stored, before a repeat would be refused as a
    // duplicate.
    for (int i = 0; i < 3 && !after; ++i)
        after = list.ProcessText(QStringLiteral("DX de Z1ZZ:  7011.0  QQ1QQ  CQ  0001Z") + kBel);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetDXCall(), "QQ1QQ");

    // Frequencies come round again after 1000 spots, but 5 and 1005 still differ in their calls,
    // so each spot is new and the list stays full at its capacity of 50.
    for (int i = 0; i < 10'000; ++i)
        list.ProcessText(spot(i));
    bounded();
    EXPECT_EQ(list.Count(0), 50);
}

} // namespace
