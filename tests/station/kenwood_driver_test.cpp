#include "station_fixture.h"

#include "core/base/settings_file.h"
#include "station/kenwood_driver.h"

#include <QRandomGenerator>

using namespace tnk::test;

namespace {

// An IF answer: frequency, memory channel, mode digit, VFO and the four characters 34-37.
QByteArray ifAnswer(const char *freq11, const char *channel, char mode, char vfo, const char *tail = "1234")
{
    QByteArray a =
        QByteArray("IF") + freq11 + QByteArray(13, '0') + channel + '0' + mode + vfo + "00" + tail + ';';
    return a;
}

class KenwoodTest : public StationTest {
protected:
    KenwoodTest() { SettingsIni().WriteInteger("TX-Kenwood", "ComPort", 7); }
    // A driver whose radio has answered the identity and the status asked at the start.
    std::unique_ptr<TTXKenwood> started(const char *id = "ID020;",
                                        const QByteArray &status = ifAnswer("00007000000", "00", '2', '0'))
    {
        auto d = std::make_unique<TTXKenwood>(SettingsIni());
        QObject::connect(d.get(), &TTKTransControl::Changed, [this] { ++changes; });
        d->Start();
        EXPECT_TRUE(radio->Take().endsWith("ID;"));
        answer(*d, id);
        clock->Advance(200);
        EXPECT_TRUE(radio->Take().endsWith("IF;"));
        answer(*d, status);
        return d;
    }
    // The radio answers; returns when the driver has stored the frequency of a marker answer.
    void answer(TTXKenwood &d, const QByteArray &bytes)
    {
        const QByteArray freq = QByteArray::number(10000000 + ++markers).rightJustified(11, '0');
        radio->Write(bytes + "FA" + freq + ";");
        ASSERT_TRUE(ProcessUntil([&] { return d.QRGText == QString::fromLatin1(freq); }));
        --changes; // the marker's own notice
    }
    void feed(TTXKenwood &d, const QByteArray &bytes)
    {
        for (char c : bytes)
            d.Receive(c);
    }
    int changes = 0;
    int markers = 0;
};

} // namespace

TEST_F(KenwoodTest, FrequencyAnswerIsStoredAndGrouped)
{
    auto d = started();
    changes = 0;
    feed(*d, "FA00014025000;");
    EXPECT_EQ(d->QRGText, "00014025000");
    EXPECT_EQ(d->QRGDisplay, "00014.025.000");
    EXPECT_EQ(d->GetQRG(), 14025000);
    EXPECT_EQ(changes, 1);
    feed(*d, "MD7;");
    EXPECT_EQ(d->GetModeText(), "CW-R");
    EXPECT_EQ(changes, 2);
    // control characters and blanks keep their places
    feed(*d, ifAnswer("00007050000", "0 ", '3', '0'));
    EXPECT_EQ(d->MemoryChannel, "0.");
    feed(*d, "A\x01 B");
    EXPECT_EQ(d->RxBuffer, "A$.B");
}

TEST_F(KenwoodTest, FrequencyCommandFollowsTheVfoOfTheLastStatus)
{
    auto d = started();
    answer(*d, ifAnswer("00007000000", "00", '3', '1'));
    EXPECT_EQ(d->GetModeText(), "CW");
    d->SetMode("CW"); // spends the automatic-information command
    radio->Take();
    d->SetQRG(7050000);
    EXPECT_EQ(radio->Take(), "FB00007050000;MD3;IF;");

    answer(*d, ifAnswer("00014000000", "05", '2', '2', "WXYZ"));
    EXPECT_EQ(d->GetLogMode(), "SSB");
    d->SetQRG(14200000);
    EXPECT_EQ(radio->Take(), "MW000500014200000"
                             "20"
                             "WXYZ;IF;");

    answer(*d, ifAnswer("00014000000", "00", '2', '0'));
    d->SetQRG(3700000);
    EXPECT_EQ(radio->Take(), "FA00003700000;MD2;IF;");
}

TEST_F(KenwoodTest, AutomaticInformationCommandByModelAndOption)
{
    struct Case {
        const char *option;
        const char *id;
        const char *sent; // with the status request after the identity
    };
    for (const Case &c : {Case{"", "ID019;", "AI0;IF;"}, Case{"", "ID013;", "IF;"},
                          Case{"2", "ID020;", "AI2;IF;"}, Case{"7", "ID020;", "AI1;IF;"}}) {
        SCOPED_TRACE(c.id);
        SettingsIni().WriteString("Transceiver", "Option", c.option);
        auto d = std::make_unique<TTXKenwood>(SettingsIni());
        d->Start();
        radio->Take();
        answer(*d, c.id);
        clock->Advance(200);
        EXPECT_EQ(radio->Take(), c.sent);
        d.reset();
        radio = std::make_unique<TPtyRadio>(7);
    }
}

TEST_F(KenwoodTest, PollTickOnlyForTheModelsThatNeedIt)
{
    SettingsIni().WriteInteger("Transceiver", "Polldelay", 5);
    auto d = started("ID020;");
    EXPECT_EQ(d->PollTimer, -1);
    d->RxBuffer.clear();
    answer(*d, "ID019;");
    EXPECT_EQ(clock->Interval(d->PollTimer), 500);
    radio->Take();
    clock->Advance(500);
    EXPECT_EQ(radio->Take(), "AI0;IF;"); // the identity asks for the automatic information anew
    clock->Advance(500);
    EXPECT_EQ(radio->Take(), "IF;");
}

TEST_F(KenwoodTest, RadioThatFallsSilentIsAskedOnceAMinute)
{
    auto d = started();
    radio->Take();
    // the answers stop: queries answer from the cache, and the status is asked anew only a
    // minute after the last request
    for (int i = 0; i < 59; ++i) {
        clock->Advance(1000);
        d->GetQRG();
        ASSERT_EQ(radio->Take(), "") << i;
    }
    clock->Advance(1001);
    d->GetModeText();
    EXPECT_EQ(radio->Take(), "AI1;IF;");
    clock->Advance(1000);
    d->GetQRG();
    EXPECT_EQ(radio->Take(), "");
}

// Radios and simulators that know no "ID;" (or answer it with "?;") are asked the status all the
// same, and the first frequency comes within a second of the start.
TEST_F(KenwoodTest, StartAsksTheStatusAtOnce)
{
    for (const char *id : {"ID020;", "?;", ""}) {
        SCOPED_TRACE(id);
        auto d = std::make_unique<TTXKenwood>(SettingsIni());
        d->Start();
        EXPECT_EQ(radio->Take(), "AI1;ID;");
        if (*id)
            answer(*d, id);
        clock->Advance(200);
        EXPECT_TRUE(radio->Take().endsWith("IF;"));
        radio->Write(ifAnswer("00014074000", "00", '2', '0'));
        ASSERT_TRUE(ProcessUntil([&] { return d->GetQRG() == 14074000; }));
        EXPECT_EQ(d->GetModeText(), "USB");
        EXPECT_EQ(d->GetLogMode(), "SSB");
        d.reset();
        radio = std::make_unique<TPtyRadio>(7);
    }
}

TEST_F(KenwoodTest, SetFrequencyShowsAtOnceAndWaitsForTheStatus)
{
    QByteArray sent;
    auto d = std::make_unique<TTXKenwood>(SettingsIni());
    QObject::connect(d.get(), &TTKTransControl::Changed, [this] { ++changes; });
    d->Start();
    sent += radio->Take();
    // before any answer: shown at once, sent once the status names the VFO
    d->SetQRG(14025000);
    EXPECT_EQ(d->GetQRG(), 14025000);
    EXPECT_EQ(d->GetQRGText(), "00014.025.000");
    EXPECT_EQ(changes, 1);
    answer(*d, "ID020;");
    clock->Advance(200);
    sent += radio->Take();
    EXPECT_FALSE(sent.contains("FA")) << sent.toStdString();
    radio->Write(ifAnswer("00007000000", "00", '3', '1'));
    ASSERT_TRUE(ProcessUntil([&] { return d->QRGText == "00014025000" && d->VFOChar == '1'; }));
    EXPECT_EQ(radio->Take(), "FB00014025000;MD3;IF;");
    EXPECT_EQ(d->GetModeText(), "CW");

    // the radio reports what it made of it
    answer(*d, ifAnswer("00014024990", "00", '3', '1') + "MD2;");
    EXPECT_EQ(d->GetModeText(), "USB");
    d->SetMode("CW-R");
    EXPECT_EQ(d->GetModeText(), "CW-R");
    EXPECT_EQ(d->GetLogMode(), "CW");
    EXPECT_EQ(radio->Take(), "MD7;IF;");
}

// Before the first status the mode is unknown: the frequency goes out alone, never with "MD0;".
TEST_F(KenwoodTest, NoModeCommandWhileTheModeIsUnknown)
{
    QByteArray sent;
    auto d = std::make_unique<TTXKenwood>(SettingsIni());
    d->Start();
    answer(*d, "ID020;"); // heard and the model known, the status not yet
    d->SetQRG(14025000);
    sent += radio->Take();
    EXPECT_TRUE(sent.endsWith("FA00014025000;IF;")) << sent.toStdString();
    d->SetMode("SSB"); // no mode of the radio
    clock->Advance(200);
    radio->Write(ifAnswer("00007020000", "00", '0', '0')); // a mode digit of no mode
    ASSERT_TRUE(ProcessUntil([&] { return d->GetQRG() == 7020000; }));
    d->SetQRG(7021000);
    sent += radio->Take();
    EXPECT_TRUE(sent.endsWith("FA00007021000;IF;")) << sent.toStdString();
    EXPECT_FALSE(sent.contains("MD0;")) << sent.toStdString();
}

TEST_F(KenwoodTest, CutAndGarbageAnswersChangeNothing)
{
    auto d = started();
    feed(*d, ifAnswer("00014025000", "00", '3', '0'));
    const QString mode = d->ModeText, qrg = d->QRGText;
    changes = 0;
    for (const char *garbage :
         {"FA0001402;", "FA0001402X000;", "FB;", "IF00014025000;", "MD;", "MDX;", "ID0;", "\x01\x02;", ";",
          "IF"
          "00014025000"
          "0000000000000"
          "05"
          "0"
          "9;"}) {
        SCOPED_TRACE(garbage);
        feed(*d, garbage);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(d->ModeText, mode);
        EXPECT_EQ(d->QRGText, qrg);
        EXPECT_EQ(d->MemoryChannel, "00");
        EXPECT_EQ(d->ModelID, "020");
    }
    // noise without a terminator fills the buffer to its limit and no further
    QRandomGenerator random(39);
    QByteArray noise;
    for (int i = 0; i < 10000; ++i) {
        int v = random.bounded(1, 256);
        noise += char(v == ';' ? 'x' : v);
    }
    feed(*d, noise);
    EXPECT_EQ(d->RxBuffer.size(), 254);
    feed(*d, ";");
    EXPECT_TRUE(d->RxBuffer.isEmpty());
    // and over the line, the driver still reads answers afterwards
    radio->Write(noise + ";");
    answer(*d, "");
}
