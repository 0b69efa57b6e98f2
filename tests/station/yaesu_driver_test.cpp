#include "station_fixture.h"

#include "core/base/settings_file.h"
#include "station/yaesu_driver.h"

#include <QRandomGenerator>

using namespace tnk::test;

namespace {

class YaesuTest : public StationTest {
protected:
    YaesuTest() { SettingsIni().WriteInteger("TX-YAESU", "ComPort", 7); }
    template <class T> std::unique_ptr<T> started()
    {
        auto d = std::make_unique<T>();
        QObject::connect(d.get(), &TTKTransControl::Changed, [this] { ++changes; });
        d->Start();
        return d;
    }
    // A status block of the given length with bytes set at their positions.
    static QByteArray block(int length, std::initializer_list<std::pair<int, quint8>> bytes)
    {
        QByteArray b(length, '\0');
        for (auto [at, value] : bytes)
            b[at] = char(value);
        return b;
    }
    void feed(TTXYAESU &d, const QByteArray &bytes)
    {
        for (char c : bytes)
            d.Receive(quint8(c));
    }
    int changes = 0;
};

} // namespace

TEST_F(YaesuTest, Ft890StatusOverTheLine)
{
    auto d = started<TTXYAESU890>();
    EXPECT_EQ(radio->Take(), Hex("00 00 00 02 10"));
    radio->Write(block(19, {{2, 0x15}, {3, 0x68}, {4, 0x78}, {7, 0x02}}));
    ASSERT_TRUE(ProcessUntil([&] { return changes > 0; }));
    EXPECT_EQ(d->GetQRG(), 14030000);
    EXPECT_EQ(d->GetQRGText(), "14030000");
    EXPECT_EQ(d->ModeChar, QChar('3'));
    EXPECT_EQ(d->GetModeText(), "CW");
    EXPECT_EQ(d->GetLogMode(), "CW");
    EXPECT_EQ(d->LastReply, clock->now);

    d->SetQRG(14025000);
    EXPECT_EQ(radio->Take(), Hex("00 25 40 01 0A  00 00 00 02 10"));
    d->SetMode("USB");
    EXPECT_EQ(radio->Take(), Hex("00 00 00 01 0C  00 00 00 02 10"));
    d->SetMode("PKT"); // not a mode of this rig: nothing goes out
    EXPECT_EQ(radio->Take(), QByteArray());
    // while busy the mode command gets no status request
    d->SetModeAndQRG(7050000, "LSB");
    EXPECT_EQ(radio->Take(), Hex("00 00 00 00 0C  00 50 70 00 0A  00 00 00 02 10"));
}

TEST_F(YaesuTest, Ft847CommandsAfterFiveZeroBytes)
{
    auto d = started<TTXYAESU847>();
    EXPECT_EQ(radio->Take(), Hex("00 00 00 00 00  00 00 00 00 03"));
    d->SetQRG(14025000);
    EXPECT_EQ(radio->Take(), Hex("00 00 00 00 00  01 40 25 00 01  00 00 00 00 00  00 00 00 00 03"));
    d->SetMode("CW");
    EXPECT_EQ(radio->Take(), Hex("00 00 00 00 00  02 00 00 00 07  00 00 00 00 00  00 00 00 00 03"));

    auto ft897 = std::make_unique<TTXYAESU897>();
    radio = std::make_unique<TPtyRadio>(7);
    d.reset();
    ft897->Start();
    EXPECT_EQ(radio->Take(), Hex("00 00 00 00 03"));
}

TEST_F(YaesuTest, Ft1000InitialisesAtStart)
{
    auto d = started<TTXYAESU1000>();
    EXPECT_EQ(radio->Take(), Hex("00 00 00 00 0E  00 00 00 02 10"));
}

TEST_F(YaesuTest, ModelDecoders)
{
    struct Case {
        const char *model;
        std::function<std::unique_ptr<TTXYAESU>()> make;
        QByteArray block;
        qint32 hz;
        const char *mode;
    };
    const Case cases[] = {
        {"FT-1000MP", [] { return std::make_unique<TTXYAESU1000MP>(); },
         block(16, {{1, 0x01}, {2, 0x56}, {3, 0x68}, {4, 0x40}, {7, 0x01}}), 14025000, "USB"},
        {"FT-1000", [] { return std::make_unique<TTXYAESU1000>(); },
         block(16, {{1, 0x15}, {2, 0x66}, {3, 0x84}, {7, 0x03}}), 14025000, "CW-R"},
        {"FT-920", [] { return std::make_unique<TTXYAESU920>(); },
         block(28, {{1, 0x00}, {2, 0xD6}, {3, 0x01}, {4, 0x28}, {7, 0x08}}), 14025000, "FSK"},
        {"FT-747 0x28", [] { return std::make_unique<TTXYAESU747>(); },
         block(75, {{2, 0x14}, {3, 0x02}, {4, 0x50}, {5, 0x00}, {24, 0x28}}), 14025000, "USB"},
        {"FT-747 0x88", [] { return std::make_unique<TTXYAESU747>(); },
         block(75, {{2, 0x07}, {3, 0x05}, {24, 0x88}}), 7050000, "LSB"},
        {"FT-847", [] { return std::make_unique<TTXYAESU847>(); },
         block(5, {{0, 0x01}, {1, 0x40}, {2, 0x25}, {3, 0x00}, {4, 0x02}}), 14025000, "CW"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        auto d = c.make();
        QObject::connect(d.get(), &TTKTransControl::Changed, [this] { ++changes; });
        d->Start();
        radio->Take();
        changes = 0;
        feed(*d, c.block);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(d->GetQRG(), c.hz);
        EXPECT_EQ(d->GetModeText(), c.mode);
    }
}

TEST_F(YaesuTest, CutAndNonBcdBlocksChangeNothing)
{
    auto d = started<TTXYAESU847>();
    feed(*d, block(5, {{0, 0x01}, {1, 0x40}, {2, 0x25}, {3, 0x00}, {4, 0x02}}));
    ASSERT_EQ(changes, 1);
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"nibble above 9", block(5, {{0, 0x01}, {1, 0x4A}, {4, 0x01}})},
        {"high nibble above 9", block(5, {{0, 0xF1}, {4, 0x01}})},
        {"cut", block(4, {{0, 0x07}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d->RequestStatus();
        feed(*d, c.bytes);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(d->QRG, 14025000);
        EXPECT_EQ(d->ModeText, "CW");
    }
    QRandomGenerator random(39);
    for (int i = 0; i < 10000; ++i) {
        d->Receive(quint8(random.bounded(256)));
        ASSERT_LT(d->Received, d->BufferSize);
    }
}

TEST_F(YaesuTest, SilentRadioIsAskedEveryTenSecondsAfterElevenMissedTicks)
{
    SettingsIni().WriteInteger("Transceiver", "Polldelay", 20); // 2 s
    auto d = started<TTXYAESU890>();
    EXPECT_EQ(clock->Interval(d->PollTimer), 2000);
    radio->Take();
    std::vector<qint64> asked;
    for (int tick = 1; tick <= 40; ++tick) {
        clock->Advance(2000);
        if (!radio->Take().isEmpty())
            asked.push_back(clock->now);
    }
    // every tick while the misses are few, then once in more than ten seconds
    ASSERT_GE(asked.size(), 14u);
    for (size_t i = 1; i < 11; ++i)
        EXPECT_EQ(asked[i] - asked[i - 1], 2000) << i;
    for (size_t i = 11; i < asked.size(); ++i)
        EXPECT_EQ(asked[i] - asked[i - 1], 12000) << i;

    // an answer brings the pace back to every tick
    feed(*d, block(19, {{2, 0x15}, {3, 0x68}, {4, 0x78}}));
    EXPECT_EQ(d->Misses, 0);
    radio->Take();
    clock->Advance(2000);
    EXPECT_FALSE(radio->Take().isEmpty());
}
