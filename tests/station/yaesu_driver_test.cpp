/*
 * Runs the Yaesu drivers against a simulated radio on a pseudo terminal and a clock that the tests
 * advance themselves. Commands are checked byte by byte as the radio takes them. Replies come back
 * either over the line, where ProcessUntil must let events run, or straight into Receive through
 * feed. The fixture counts the Changed signals, which shows whether a reply was accepted, ignored
 * or held back. Much of the checking concerns order: one status request is out at a time, and a
 * reply older than a command must not undo what the command set.
 */
#include "station_fixture.h"

#include "core/base/settings_file.h"
#include "core/outside/serial_port.h"
#include "station/trace_log.h"
#include "station/yaesu_driver.h"

#include <QRandomGenerator>
#include <algorithm>

using namespace tnk::test;

namespace {

class YaesuTest : public StationTest {
protected:
    // The port number has to be in the settings before a driver is built from them.
    YaesuTest() { SettingsIni().WriteInteger("TX-YAESU", "ComPort", 7); }
    template <class T> std::unique_ptr<T> started()
    {
        auto d = std::make_unique<T>(SettingsIni());
        // Connected before Start, so that a change during the start would be counted as well.
        QObject::connect(d.get(), &TTKTransControl::Changed, [this] { ++changes; });
        d->Start();
        return d;
    }
    // A status block of the given length with bytes set at their positions.
    static QByteArray block(int length, std::initializer_list<std::pair<int, quint8>> bytes)
    {
        // Bytes that are not listed stay zero, so a test names just the ones that matter to it.
        QByteArray b(length, '\0');
        for (auto [at, value] : bytes)
            b[at] = char(value);
        return b;
    }
    // Hands the bytes to the driver directly. The result is there on return, with no event
    // processing and no dependence on how the line splits the data.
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
    // Bytes 2 to 4 hold the frequency in binary, high byte first, in steps of 10 Hz: 0x156878 is
    // 1403000, so 14030000 Hz. Byte 7 is the mode, here 2 for CW.
    radio->Write(block(19, {{2, 0x15}, {3, 0x68}, {4, 0x78}, {7, 0x02}}));
    ASSERT_TRUE(ProcessUntil([&] { return changes > 0; }));
    EXPECT_EQ(d->GetQRG(), 14030000);
    EXPECT_EQ(d->GetQRGText(), "14030000");
    EXPECT_EQ(d->ModeChar, QChar('3'));
    EXPECT_EQ(d->GetModeText(), "CW");
    EXPECT_EQ(d->GetLogMode(), "CW");
    EXPECT_EQ(d->LastReply, clock->now);

    // a command while a status request is out waits for its reply, which then tells the state
    // before the command: the driver asks once more and shows that reply
    d->SetQRG(14025000);
    // The frequency goes out as packed decimal in steps of 10 Hz with the lowest pair first:
    // 14025000 Hz is 01402500, sent as 00 25 40 01, then the command byte 0A. The status request
    // follows at once because the previous one has been answered.
    EXPECT_EQ(radio->Take(), Hex("00 25 40 01 0A  00 00 00 02 10"));
    EXPECT_EQ(d->GetQRG(), 14025000); // shown at once
    d->SetMode("USB");
    // The request sent after the frequency is still open, so the mode command goes out alone.
    EXPECT_EQ(radio->Take(), Hex("00 00 00 01 0C"));
    EXPECT_EQ(d->GetModeText(), "USB");
    // This reply still reports 14.030 MHz and CW, the state before both commands. Taking it would
    // turn the display back from USB to CW.
    radio->Write(block(19, {{2, 0x15}, {3, 0x68}, {4, 0x78}, {7, 0x02}}));
    ASSERT_TRUE(ProcessUntil([&] { return radio->Take() == Hex("00 00 00 02 10"); }));
    EXPECT_EQ(d->GetModeText(), "USB");
    const int before = changes;
    radio->Write(block(19, {{2, 0x15}, {3, 0x66}, {4, 0x84}, {7, 0x01}}));
    ASSERT_TRUE(ProcessUntil([&] { return changes > before; }));
    EXPECT_EQ(d->GetQRG(), 14025000);
    EXPECT_EQ(d->GetModeText(), "USB");

    d->SetMode("PKT"); // not a mode of this rig: nothing goes out
    EXPECT_EQ(radio->Take(), QByteArray());
    // while busy the mode command gets no status request
    d->SetModeAndQRG(7050000, "LSB");
    // 7050000 Hz is 00705000 in steps of 10 Hz, hence 00 50 70 00. The mode goes first, and the
    // single status request comes after both commands.
    EXPECT_EQ(radio->Take(), Hex("00 00 00 00 0C  00 50 70 00 0A  00 00 00 02 10"));
}

TEST_F(YaesuTest, Ft847CommandsAfterFiveZeroBytes)
{
    auto d = started<TTXYAESU847>();
    EXPECT_EQ(radio->Take(), Hex("00 00 00 00 00  00 00 00 00 03"));
    clock->Advance(1000); // that request is not answered
    d->SetQRG(14025000);
    // Unlike the FT-890, this model takes the highest pair first: 01402500 goes out as 01 40 25
    // 00. After the second without an answer the old request no longer blocks a new one, so a
    // status request follows. The mode command below finds that request open and goes alone.
    EXPECT_EQ(radio->Take(), Hex("00 00 00 00 00  01 40 25 00 01  00 00 00 00 00  00 00 00 00 03"));
    d->SetMode("CW");
    EXPECT_EQ(radio->Take(), Hex("00 00 00 00 00  02 00 00 00 07"));

    auto ft897 = std::make_unique<TTXYAESU897>(SettingsIni());
    // A fresh radio on the same port starts with nothing left over from the first driver, and that
    // driver is gone before the second one starts. The FT-897 then sends its request without the
    // five leading zero bytes.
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
    // The models code a frequency differently. The FT-1000MP counts in steps of 0.625 Hz:
    // 0x01566840 is 22440000, times 0.625 gives 14025000. The FT-1000 counts in steps of 10 Hz
    // (0x156684 is 1402500) and the FT-920 in single Hz (0x00D60128 is 14025000). The FT-747 sends
    // decimal pairs in Hz, 14 02 50 00, and the FT-847 decimal pairs in steps of 10 Hz, 01 40 25
    // 00. The mode sits in byte 7, 24 or 4, depending on the model.
    const Case cases[] = {
        {"FT-1000MP", [] { return std::make_unique<TTXYAESU1000MP>(SettingsIni()); },
         block(16, {{1, 0x01}, {2, 0x56}, {3, 0x68}, {4, 0x40}, {7, 0x01}}), 14025000, "USB"},
        {"FT-1000", [] { return std::make_unique<TTXYAESU1000>(SettingsIni()); },
         block(16, {{1, 0x15}, {2, 0x66}, {3, 0x84}, {7, 0x03}}), 14025000, "CW-R"},
        {"FT-920", [] { return std::make_unique<TTXYAESU920>(SettingsIni()); },
         block(28, {{1, 0x00}, {2, 0xD6}, {3, 0x01}, {4, 0x28}, {7, 0x08}}), 14025000, "FSK"},
        {"FT-747 0x28", [] { return std::make_unique<TTXYAESU747>(SettingsIni()); },
         block(75, {{2, 0x14}, {3, 0x02}, {4, 0x50}, {5, 0x00}, {24, 0x28}}), 14025000, "USB"},
        {"FT-747 0x88", [] { return std::make_unique<TTXYAESU747>(SettingsIni()); },
         block(75, {{2, 0x07}, {3, 0x05}, {24, 0x88}}), 7050000, "LSB"},
        {"FT-847", [] { return std::make_unique<TTXYAESU847>(SettingsIni()); },
         block(5, {{0, 0x01}, {1, 0x40}, {2, 0x25}, {3, 0x00}, {4, 0x02}}), 14025000, "CW"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        auto d = c.make();
        QObject::connect(d.get(), &TTKTransControl::Changed, [this] { ++changes; });
        d->Start();
        // Drops what Start sent, so that requests do not pile up in the radio shared by the cases.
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
    // Sets a known state, 14.025 MHz in CW, which the bad replies below must leave alone.
    feed(*d, block(5, {{0, 0x01}, {1, 0x40}, {2, 0x25}, {3, 0x00}, {4, 0x02}}));
    ASSERT_EQ(changes, 1);
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    // The two full blocks carry mode byte 1 where CW is 2, so a driver that rejected the frequency
    // but still took the mode would fail too. The cut block has four of the five bytes.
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
    // The fixed seed makes each run feed the same bytes. The fill count has to stay below the
    // buffer size after every byte, whether or not the bytes form a valid block.
    QRandomGenerator random(39);
    for (int i = 0; i < 10000; ++i) {
        d->Receive(quint8(random.bounded(256)));
        ASSERT_LT(d->Received, d->BufferSize);
    }
}

// The FT-847 takes a set frequency and a set mode one after the other and answers each status
// request with the state at that moment.
TEST_F(YaesuTest, Ft847ShowsFrequencyAndModeSetOneAfterTheOther)
{
    const QByteArray request = Hex("00 00 00 00 00  00 00 00 00 03");
    auto d = started<TTXYAESU847>();
    EXPECT_EQ(radio->Take(), request);
    radio->Write(block(5, {{0, 0x00}, {1, 0x70}, {2, 0x00}, {3, 0x00}, {4, 0x00}})); // 7.000 MHz LSB
    ASSERT_TRUE(ProcessUntil([&] { return changes == 1; }));
    d->SetQRG(14025000);
    d->SetMode("CW");
    QStringList shown;
    // Connected after both commands, so the list holds just what the replies make the driver show.
    QObject::connect(d.get(), &TTKTransControl::Changed, [&] { shown << d->QRGText + " " + d->ModeText; });
    EXPECT_EQ(d->GetQRG(), 14025000);
    EXPECT_EQ(d->GetModeText(), "CW");
    EXPECT_EQ(radio->Take().count(request), 1); // one status request out at a time
    // Mode byte 0 is LSB: the frequency is already the new one, the mode is not. The driver has to
    // ask again without reporting this mixture.
    radio->Write(block(5, {{0, 0x01}, {1, 0x40}, {2, 0x25}, {3, 0x00}, {4, 0x00}})); // before the mode
    ASSERT_TRUE(ProcessUntil([&] { return radio->Take() == request; }));
    const int before = changes;
    radio->Write(block(5, {{0, 0x01}, {1, 0x40}, {2, 0x25}, {3, 0x00}, {4, 0x02}}));
    ASSERT_TRUE(ProcessUntil([&] { return changes > before; }));
    EXPECT_EQ(d->GetQRG(), 14025000);
    EXPECT_EQ(d->GetModeText(), "CW");
    EXPECT_EQ(shown, QStringList{"14025000 CW"}); // never the mode from before the set
}

// Line noise decodes to any number; a frequency the radio cannot have is not taken.
TEST_F(YaesuTest, FrequenciesTheRadioCannotHaveAreIgnored)
{
    struct Case {
        const char *what;
        std::function<std::unique_ptr<TTXYAESU>()> make;
        QByteArray block;
        qint32 shown; // 0: ignored
    };
    const auto ft890 = [] { return std::make_unique<TTXYAESU890>(SettingsIni()); };
    const auto ft847 = [] { return std::make_unique<TTXYAESU847>(SettingsIni()); };
    // The accepted cases guard against limits that are too narrow, and the limits depend on the
    // model. The FT-1000MP value 0x037A00 under a leading 0A is 168000000 steps of 0.625 Hz, so
    // 105 MHz and ignored, while 0x0030D400 is 3200000 steps, so 2 MHz and taken.
    const Case cases[] = {
        {"105.13102 MHz on an HF radio", ft890, block(19, {{2, 0xA0}, {3, 0x6A}, {4, 0xCE}}), 0},
        {"5 kHz", ft890, block(19, {{3, 0x01}, {4, 0xF4}}), 0},
        {"105 MHz from an FT-1000MP", [] { return std::make_unique<TTXYAESU1000MP>(SettingsIni()); },
         block(16, {{1, 0x0A}, {2, 0x03}, {3, 0x7A}, {4, 0x00}}), 0},
        {"2 MHz from an FT-1000MP", [] { return std::make_unique<TTXYAESU1000MP>(SettingsIni()); },
         block(16, {{1, 0x00}, {2, 0x30}, {3, 0xD4}, {4, 0x00}}), 2000000},
        {"50.1 MHz from an FT-920", [] { return std::make_unique<TTXYAESU920>(SettingsIni()); },
         block(28, {{1, 0x02}, {2, 0xFC}, {3, 0x77}, {4, 0x20}}), 50100000},
        {"440 MHz from an FT-847", ft847, block(5, {{0, 0x44}}), 440000000},
        {"520 MHz from an FT-847", ft847, block(5, {{0, 0x52}}), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto d = c.make();
        QObject::connect(d.get(), &TTKTransControl::Changed, [this] { ++changes; });
        d->Start();
        changes = 0;
        feed(*d, c.block);
        EXPECT_EQ(changes, c.shown ? 1 : 0);
        // A driver that has accepted no reply yet still has frequency 0, so the marker for an
        // ignored block is also the value expected here.
        EXPECT_EQ(d->GetQRG(), c.shown);
    }
}

TEST_F(YaesuTest, SilentRadioIsAskedEveryTenSecondsAfterElevenMissedTicks)
{
    // The setting counts tenths of a second.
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
    // If the first tick asks, requests come at ticks 1 to 11 and then at 17, 23, 29 and 35, which
    // makes 15.
    for (size_t i = 1; i < 11; ++i)
        EXPECT_EQ(asked[i] - asked[i - 1], 2000) << i;
    // At ticks of 2 s the fifth one falls exactly on ten seconds, which is not yet more than ten.
    // The sixth one asks, hence 12000 ms.
    for (size_t i = 11; i < asked.size(); ++i)
        EXPECT_EQ(asked[i] - asked[i - 1], 12000) << i;

    // an answer brings the pace back to every tick
    feed(*d, block(19, {{2, 0x15}, {3, 0x68}, {4, 0x78}}));
    EXPECT_EQ(d->Misses, 0);
    radio->Take();
    clock->Advance(2000);
    EXPECT_FALSE(radio->Take().isEmpty());
}

// The FT-990 answers a status request either with a 16-byte status or with its whole
// 1492-byte memory block; the driver sends no request while a block still comes.
TEST_F(YaesuTest, Ft990ReadsEveryReplyShortOrWhole)
{
    auto d = started<TTXYAESU990>();
    EXPECT_EQ(radio->Take(), Hex("00 00 00 00 0E  00 00 00 02 10"));
    const QByteArray at14025 = block(16, {{1, 0x15}, {2, 0x66}, {3, 0x84}, {7, 0x03}});
    const QByteArray at7050 = block(16, {{1, 0x0A}, {2, 0xC1}, {3, 0xE8}, {7, 0x00}});

    // short replies: each one is read, not only the first
    radio->Write(at14025);
    ASSERT_TRUE(ProcessUntil([&] { return changes == 1; }));
    EXPECT_EQ(d->GetQRG(), 14025000);
    clock->Advance(3000);
    EXPECT_EQ(radio->Take(), Hex("00 00 00 02 10"));
    radio->Write(at7050);
    ASSERT_TRUE(ProcessUntil([&] { return changes == 2; }));
    EXPECT_EQ(d->GetQRG(), 7050000);
    EXPECT_EQ(d->GetModeText(), "LSB");
    EXPECT_EQ(d->Misses, 0);

    // a whole block: read from its first 16 bytes; no request goes out while the rest comes
    clock->Advance(3000);
    EXPECT_EQ(radio->Take(), Hex("00 00 00 02 10"));
    // 16 status bytes and 1476 filler bytes make up the 1492 of a whole block.
    QByteArray whole = at14025 + QByteArray(1492 - 16, '\x55');
    radio->Write(whole.left(700));
    // The status counts as soon as its 16 bytes are in, yet the driver goes on counting bytes up
    // to the block's end. That is how it knows that the line is still busy.
    ASSERT_TRUE(ProcessUntil([&] { return d->Received == 700; }));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(d->GetQRG(), 14025000);
    d->SetQRG(21074000);
    EXPECT_EQ(radio->Take(), Hex("00 74 10 02 0A")); // no status request after it
    EXPECT_EQ(changes, 4);                           // what was set shows at once
    // Half a second of silence inside the block must not end the wait, or the remaining 792 bytes
    // would be read as a new reply.
    clock->Advance(500);
    radio->Write(whole.mid(700));
    ASSERT_TRUE(ProcessUntil([&] { return !d->Waiting; }));
    EXPECT_EQ(d->Received, 0);
    EXPECT_EQ(changes, 4); // nothing in the block's rest was taken for a status
    EXPECT_EQ(d->GetQRG(), 21074000);

    clock->Advance(3000);
    EXPECT_EQ(radio->Take(), Hex("00 00 00 02 10"));
    // 0x202808 is 2107400 steps of 10 Hz, the 21.074 MHz set above. This time the block arrives in
    // one piece and must count as one change.
    radio->Write(block(16, {{1, 0x20}, {2, 0x28}, {3, 0x08}, {7, 0x01}}) + QByteArray(1492 - 16, '\x55'));
    ASSERT_TRUE(ProcessUntil([&] { return changes == 5 && !d->Waiting; }));
    EXPECT_EQ(d->GetQRG(), 21074000);
    EXPECT_EQ(d->GetModeText(), "USB");
}

TEST_F(YaesuTest, TraceShowsTheReplyAndThePortKeepsItsOwn)
{
    SettingsIni().WriteBool("Transceiver", "TraceOn", true);
    auto d = started<TTXYAESU890>();
    EXPECT_TRUE(d->Port().Tracing());
    // The first two bytes are printable, so the text form of the trace can be told from its dots:
    // 0x68 and 0x78 appear as h and x, and 0x15 as a dot.
    radio->Write(block(19, {{0, 'O'}, {1, 'K'}, {2, 0x15}, {3, 0x68}, {4, 0x78}, {7, 0x02}}));
    ASSERT_TRUE(ProcessUntil([&] { return changes > 0; }));
    const QStringList lines = TraceLog().Lines();
    // Compares only the end of a line, because each one starts with a time stamp.
    auto traced = [&](const QString &text) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.endsWith(text); });
    };
    EXPECT_TRUE(traced("TXYaesu Trace Start"));
    EXPECT_TRUE(traced("Send:  0000000210"));
    EXPECT_TRUE(traced("Read CH : OK.hx.............."));
    EXPECT_TRUE(traced("Read Hex: 4F4B1568780000020000000000000000000000"));
    EXPECT_TRUE(traced("GRGStr : 14030000, ModeStr : CW"));

    // a failed send stops the link and writes the port's trace out
    radio->Unplug();
    d->SetQRG(14025000);
    EXPECT_FALSE(d->IsConnected());
    const QString comTrace = QString::fromLatin1(home.readFile("TNKComTrace.txt"));
    // The port's own trace writes rows of 16 bytes, so the 19 bytes of the reply take one full row
    // and one of three.
    EXPECT_TRUE(comTrace.startsWith("Sent: 00 00 00 02 10\n"
                                    "Recv: 4F 4B 15 68 78 00 00 02 00 00 00 00 00 00 00 00\n"
                                    "Recv: 00 00 00\n"))
        << comTrace.toStdString();
}
