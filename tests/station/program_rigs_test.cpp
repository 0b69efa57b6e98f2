/*
 * Drives the rig and PSK clients that talk to other programs, over DDE or automation, against
 * fakes running in the test's own process. A test writes settings or a program name, sets up the
 * fake and then builds the controller or client. Values shown by a fake arrive through the event
 * loop, so tests pump it with ProcessUntil before reading, while what the clients send is recorded
 * by the fake as text and compared. Controller, PSK client, field sink and program name are
 * process-wide, and the fixtures' destructors reset them between tests.
 */
#include "station_fixture.h"

#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "platform/automation/automation.h"
#include "platform/dde/dde.h"
#include "station/program_rigs.h"
#include "station/psk_clients.h"
#include "station/trans_control.h"

using namespace tnk::test;
using namespace tnk::dde;
using tnk::automation::TAutomationServer;
using tnk::automation::TInvokeKind;

namespace {

// Section holding both the rig type and the DDE names; Make writes only the type, so a test stores
// the names before calling it.
const QString kTX = QStringLiteral("Transceiver");

class ProgramRigTest : public StationTest {
protected:
    // The controller goes before the PSK client because a PSK-TX rig is linked to that client, and
    // freeing the rig clears the client's RigLink. The sink holds a pointer to the test object, so
    // it must not be left set for the next test.
    ~ProgramRigTest() override
    {
        FreeTransControl();
        FreePSKClient();
        PSKFieldSink() = nullptr;
    }
    // Builds the controller the way the program does: store the type, run the factory, fetch the
    // current controller. Whatever the factory needs, such as a listening TRX-Manager, has to
    // exist before this call.
    TTKTransControl *Make(const QString &type)
    {
        SettingsIni().WriteString(kTX, QStringLiteral("Transceiver_Type"), type);
        RunTransControlFactory(SettingsIni(), ProgramValues());
        return GetTransControl(SettingsIni(), ProgramValues());
    }
};

// A rig program that offers frequency and mode as items.
struct FakeRigProgram {
    FakeRigProgram(const QString &service, const QString &topic, const QString &qrg, const QString &mode)
        : server(service), conv(server, topic), qrgItem(conv, qrg), modeItem(conv, mode)
    {
        QObject::connect(&conv, &TDdeServerConv::ExecuteMacro, [this](const QStringList &l) { macros += l; });
    }
    // Waits only until the getter returns something, so it suits the first value of an item. Once
    // a text has arrived the condition holds at once, which is why later values use SetLines with
    // a wait for the particular change. A timeout is not reported here but by the caller's next
    // check.
    void Show(TDdeServerItem &item, const QString &text, TTKTransControl *rig,
              QString (TTKTransControl::*read)())
    {
        item.SetLines({text});
        ProcessUntil([&] { return !(rig->*read)().isEmpty(); });
    }
    // Declaration order matters: the conversation is built on the server and the items on the
    // conversation, and destruction runs the other way round.
    TDdeServer server;
    TDdeServerConv conv;
    TDdeServerItem qrgItem, modeItem;
    QStringList macros;
};

TEST_F(ProgramRigTest, DDERigReadsTheProgramsItemsAndPokesSettings)
{
    TTNKINI &ini = SettingsIni();
    ini.WriteString(kTX, QStringLiteral("TXDDEService"), QStringLiteral("RIGPROG"));
    ini.WriteString(kTX, QStringLiteral("TXDDETopic"), QStringLiteral("RIG"));
    ini.WriteString(kTX, QStringLiteral("TXDDEQRGItem"), QStringLiteral("FREQ"));
    ini.WriteString(kTX, QStringLiteral("TXDDEModeItem"), QStringLiteral("MODE"));
    FakeRigProgram program(QStringLiteral("RIGPROG"), QStringLiteral("RIG"), QStringLiteral("FREQ"),
                           QStringLiteral("MODE"));
    TTKTransControl *rig = Make(QStringLiteral("DDE"));
    ASSERT_STREQ(rig->metaObject()->className(), "TTXDDE");
    ASSERT_TRUE(rig->Start());

    // Plain digits are grouped for display, 7025000 becoming 7.025.000, while the number stays
    // 7025000.
    program.Show(program.qrgItem, QStringLiteral("7025000"), rig, &TTKTransControl::GetQRGText);
    EXPECT_EQ(rig->GetQRGText(), "7.025.000");
    EXPECT_EQ(rig->GetQRG(), 7025000);
    // A text that already has a dot is shown as it came, and its number is read without the dot:
    // 14.025 gives 14025.
    program.qrgItem.SetLines({QStringLiteral("14.025")});
    ProcessUntil([&] { return rig->GetQRG() != 7025000; });
    EXPECT_EQ(rig->GetQRGText(), "14.025");
    EXPECT_EQ(rig->GetQRG(), 14025);

    // Blanks are trimmed and the case is raised before the mode is mapped, so " usb " reads as USB
    // and logs as SSB.
    program.Show(program.modeItem, QStringLiteral(" usb "), rig, &TTKTransControl::GetModeText);
    EXPECT_EQ(rig->GetModeText(), "USB");
    EXPECT_EQ(rig->GetLogMode(), "SSB");
    program.modeItem.SetLines({QStringLiteral("PSK31")});
    ProcessUntil([&] { return rig->GetModeText() == QLatin1String("PSK31"); });
    EXPECT_EQ(rig->GetLogMode(), "PSK31");

    // Setting pokes the program's own items, with the frequency as bare digits, so the fake's
    // lines show what was sent.
    rig->SetQRG(14025000);
    rig->SetMode(QStringLiteral("CW"));
    EXPECT_EQ(program.qrgItem.Lines, QStringList{"14025000"});
    EXPECT_EQ(program.modeItem.Lines, QStringList{"CW"});
}

// No DDE names are stored here, since this type brings its own. Settings go out as macros, and the
// order in the list is the order of the calls.
TEST_F(ProgramRigTest, HamRadioDeluxeSetsByMacro)
{
    FakeRigProgram hrd(QStringLiteral("HRD_RADIO_000"), QStringLiteral("HRD_CAT"),
                       QStringLiteral("HRD_FREQUENCY"), QStringLiteral("HRD_MODE"));
    TTKTransControl *rig = Make(QStringLiteral("HamRadioDeluxe"));
    ASSERT_TRUE(rig->Start());
    rig->SetQRG(14025000);
    rig->SetMode(QStringLiteral("USB"));
    EXPECT_EQ(hrd.macros, (QStringList{"freq 14025000", "mode USB"}));
}

// A missing DDE program is quiet: start fails, queries give zero or empty text, and even a set
// command raises no message box.
TEST_F(ProgramRigTest, ADDERigWithoutItsProgramAnswersEmpty)
{
    TTKTransControl *rig = Make(QStringLiteral("DDE"));
    EXPECT_FALSE(rig->Start());
    EXPECT_EQ(rig->GetQRG(), 0);
    EXPECT_TRUE(rig->GetLogMode().isEmpty());
    rig->SetQRG(14025000);
    EXPECT_TRUE(boxes.empty());
}

// TRX-Manager's automation object.
struct FakeTRXManager {
    FakeTRXManager() : server(TTRXManOLEConnector::ClassId)
    {
        server.Interfaces = {TTRXManOLEConnector::InterfaceId};
        server.EventInterfaces = {TTRXManOLEConnector::EventId, TTRXManOLEConnector::EventAltId};
        // Records each call as object:id:kind:first argument, the id in hex and the argument empty
        // if there is none. Property reads are answered from mhz and mode, and any other property
        // with the call sign.
        server.OnInvoke = [this](int object, int id, TInvokeKind kind, const QVariantList &args) -> QVariant {
            calls << QStringLiteral("%1:%2:%3:%4")
                         .arg(object)
                         .arg(id, 0, 16)
                         .arg(int(kind))
                         .arg(args.isEmpty() ? QString() : args.first().toString());
            if (kind == TInvokeKind::PropertyGet)
                return id == TTRXManOLEConnector::Frequency    ? QVariant(mhz)
                       : id == TTRXManOLEConnector::ModeNumber ? QVariant(mode)
                                                               : QVariant(QStringLiteral("DL1ABC"));
            return 0;
        };
        // Listening starts last, when interfaces and handler are in place for the first client.
        server.Listen();
    }
    TAutomationServer server;
    QStringList calls;
    double mhz = 14.025;
    int mode = 1;
};

TEST_F(ProgramRigTest, TRXManagerReadsAndSetsThroughTheRigInterface)
{
    // Must exist before Make, because the controller connects while it is being created; the two
    // calls checked below are made before any query.
    FakeTRXManager program;
    TTKTransControl *rig = Make(QStringLiteral("TRXManager"));
    ASSERT_TRUE(IsTRXManagerControl());
    EXPECT_EQ(program.calls, (QStringList{"2:600300db:1:1", "2:680300a2:3:2"}));
    EXPECT_EQ(rig->GetQRG(), 14025000);
    EXPECT_EQ(rig->GetQRGText(), "14.025.000");
    // The getters ask the program anew, so a changed value shows without an event. 0.5 MHz is
    // 500000 Hz, displayed as 500.000 with no leading zero group.
    program.mhz = 0.5;
    EXPECT_EQ(rig->GetQRGText(), "500.000");
    EXPECT_EQ(rig->GetModeText(), "USB");
    EXPECT_EQ(rig->GetLogMode(), "SSB");
    EXPECT_EQ(rig->GetRemoteCall(), "DL1ABC");

    // Drops the calls made by creation and reads, leaving only the sets. The text 7.025.000 goes
    // out as 7.025 MHz and FSK as mode number 8, each followed by a call without argument; the
    // unknown mode XYZ adds nothing.
    program.calls.clear();
    rig->SetQRGText(QStringLiteral("7.025.000"));
    rig->SetMode(QStringLiteral("FSK"));
    rig->SetMode(QStringLiteral("XYZ"));
    EXPECT_EQ(program.calls, (QStringList{"2:600300db:1:1", "2:600300e6:1:7.025",
                                          "2:600300da:1:", "2:600300e5:1:8", "2:600300da:1:"}));

    // Two events are fired but one notice is expected; the count reaches 2 only after the clock
    // moves on 3000 ms.
    int changes = 0;
    QObject::connect(&TransControlNotices(), &TTransControlNotices::Changed, rig, [&] { ++changes; });
    program.server.FireEvent(23);
    program.server.FireEvent(5);
    EXPECT_TRUE(ProcessUntil([&] { return changes == 1; }));
    clock->Advance(3000); // the refresh tick
    EXPECT_EQ(changes, 2);
}

// Unlike a DDE rig, this type reports its missing program with a message box and leaves the plain
// base controller in place.
TEST_F(ProgramRigTest, TRXManagerMissingKeepsTheBaseController)
{
    TTKTransControl *rig = Make(QStringLiteral("TRXManager"));
    EXPECT_FALSE(IsTRXManagerControl());
    EXPECT_STREQ(rig->metaObject()->className(), "TTKTransControl");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The TRX-Manager is not installed correctly");
}

// ---------------------------------------------------------------------------
// PSK programs

struct FakePSKProgram {
    FakePSKProgram(const QString &service, const QString &topic, const QStringList &names)
        : server(service), conv(server, topic)
    {
        for (const QString &n : names) {
            items.push_back(std::make_unique<TDdeServerItem>(conv, n));
            // The item lives on the heap, so this pointer stays valid for the lambda when the
            // vector grows.
            TDdeServerItem *item = items.back().get();
            QObject::connect(item, &TDdeServerItem::PokeData,
                             [this, item] { pokes << item->Name() + "=" + item->Text(); });
        }
        QObject::connect(&conv, &TDdeServerConv::ExecuteMacro, [this](const QStringList &l) { macros += l; });
    }
    // The name must match exactly, case included; a wrong one throws, so a misspelt item fails the
    // test at once.
    TDdeServerItem &operator[](const QString &name)
    {
        for (auto &i : items)
            if (i->Name() == name)
                return *i;
        throw std::runtime_error("no item");
    }
    TDdeServer server;
    TDdeServerConv conv;
    std::vector<std::unique_ptr<TDdeServerItem>> items;
    QStringList pokes, macros;
};

class PSKTest : public ProgramRigTest {
protected:
    // The exchange values are shared by the whole process, so they start afresh here. Each field
    // told by the client is kept as code:text, for example 4:Hans.
    PSKTest()
    {
        ProgramValues().PSKExchange = TPSKExchange();
        PSKFieldSink() = [this](const QString &text, int code) {
            fields << QStringLiteral("%1:%2").arg(code).arg(text);
        };
    }
    ~PSKTest() override { PSKProgramName().clear(); }
    // Sets the program's item and waits until the client heard of it.
    void Tell(TDdeServerItem &item, const QString &text, const std::function<bool()> &heard)
    {
        item.SetLines({text});
        EXPECT_TRUE(ProcessUntil(heard)) << text.toStdString();
    }
    QStringList fields;
};

TEST_F(PSKTest, HamScopeLogsOnlyAQSOWithACall)
{
    FakePSKProgram hs(QStringLiteral("HamScope"), QStringLiteral("LogData"),
                      {"call", "call_c", "name_c", "rst_sent_c", "radio", "mode", "log_it", "clear", "QTH"});
    PSKProgramName() = QStringLiteral("HamScope");
    TPSKClient *client = GetPSKClient(SettingsIni(), ProgramValues());
    ASSERT_TRUE(client->Connect(false));

    // With no call received yet, the log request is only switched back to OFF and no field is
    // told.
    Tell(hs["log_it"], QStringLiteral("ON"), [&] { return !hs.pokes.isEmpty(); });
    EXPECT_EQ(hs.pokes, QStringList{"log_it=OFF"});
    EXPECT_TRUE(fields.isEmpty());

    Tell(hs["call_c"], QStringLiteral("DL1ABC"), [&] { return !fields.isEmpty(); });
    Tell(hs["name_c"], QStringLiteral("Hans"), [&] { return fields.size() == 2; });
    // The program gives MHz and the client returns kHz: 14.070 becomes 14070.0.
    Tell(hs["radio"], QStringLiteral("14.070"), [&] { return fields.size() == 3; });
    EXPECT_DOUBLE_EQ(client->GetFrequency(), 14070.0);
    fields.clear();
    hs.pokes.clear();
    // The request counts in lower case too. All fields are told again, empty ones included, with
    // 29:ON last; then the switch is reset and the program's call is overwritten with a blank.
    Tell(hs["log_it"], QStringLiteral("on"), [&] { return fields.size() >= 6; });
    EXPECT_EQ(fields, (QStringList{"2:DL1ABC", "4:Hans", "7:", "19:14.070", "23:", "29:ON"}));
    EXPECT_EQ(hs.pokes, (QStringList{"log_it=OFF", "call= "}));
    EXPECT_TRUE(boxes.empty());

    // The program's own "OFF" neither logs nor clears the entry again.
    fields.clear();
    // Nothing is expected to be told or poked, so the wait watches the client's own copy of the
    // item instead.
    Tell(hs["log_it"], QStringLiteral("OFF"), [&] { return client->Item("log_it")->Text() == "OFF"; });
    Tell(hs["clear"], QStringLiteral("OFF"), [&] { return client->Item("clear")->Text() == "OFF"; });
    EXPECT_TRUE(fields.isEmpty());
}

TEST_F(PSKTest, AFailedPokeIsTold)
{
    // Only the name item is offered, so the call has nowhere to go and its poke fails, while the
    // later name still gets through.
    FakePSKProgram hs(QStringLiteral("HamScope"), QStringLiteral("LogData"), {"name"});
    PSKProgramName() = QStringLiteral("HamScope");
    TPSKClient *client = GetPSKClient(SettingsIni(), ProgramValues());
    ASSERT_TRUE(client->CheckConnected());
    client->SendCall(QStringLiteral("DL1ABC"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Poke failed for call data = DL1ABC");
    client->SendName(QStringLiteral("Hans"));
    EXPECT_EQ(hs.pokes, QStringList{"name=Hans"});
}

TEST_F(PSKTest, MixWDrivesTheRigThroughItsCATLink)
{
    FakePSKProgram qso(QStringLiteral("MixW"), QStringLiteral("QSO"), {"Call", "Mode", "Command"});
    TDdeServerConv cat(qso.server, QStringLiteral("CAT"));
    TDdeServerItem khz(cat, QStringLiteral("Khz"));
    QStringList catMacros;
    QObject::connect(&cat, &TDdeServerConv::ExecuteMacro, [&](const QStringList &l) { catMacros += l; });

    PSKProgramName() = QStringLiteral("HamScope");
    // The guarded pointer shows that the old client is destroyed once the program name changes and
    // the rig is made.
    QPointer<TPSKClient> hamscope = GetPSKClient(SettingsIni(), ProgramValues());
    PSKProgramName() = QStringLiteral("MixW");
    TTKTransControl *rig = Make(QStringLiteral("PSK-TX"));
    EXPECT_FALSE(rig->EnsureStarted());
    EXPECT_TRUE(hamscope.isNull());
    TPSKClient *client = GetPSKClient(SettingsIni(), ProgramValues());
    EXPECT_EQ(client->GetProgramName(), "MixW");
    EXPECT_TRUE(client->RigLink);

    int changes = 0;
    QObject::connect(&TransControlNotices(), &TTransControlNotices::Changed, client, [&] { ++changes; });
    // kHz from the program become Hz in the controller, 14070.5 giving 14070500, and the same text
    // is told as field 20.
    khz.SetLines({QStringLiteral("14070.5")});
    EXPECT_TRUE(ProcessUntil([&] { return changes == 1; }));
    EXPECT_EQ(rig->GetQRG(), 14070500);
    EXPECT_EQ(fields, QStringList{"20:14070.5"});

    // The frequency macro carries whole kHz, so the last 500 Hz are dropped.
    rig->SetQRG(14070500);
    rig->SetMode(QStringLiteral("BPSK31"));
    EXPECT_EQ(catMacros, (QStringList{"<ZFQ:14070>", "<MODE:BPSK31>"}));

    // Saving in the program tells the empty fields first.
    fields.clear();
    // Field 21 must come last, so that the empty fields are in before the save is acted on.
    qso["Command"].SetLines({QStringLiteral("Save")});
    ProcessUntil([&] { return fields.contains("21:Save"); });
    EXPECT_EQ(fields.last(), "21:Save");
    EXPECT_TRUE(fields.contains("23:"));

    // Freeing the controller leaves the client alive and only takes back its rig link.
    FreeTransControl();
    EXPECT_FALSE(client->RigLink);
}

TEST_F(PSKTest, DetectionFindsTheRunningProgram)
{
    // No fake is running yet, so detection fails; once one is, it also stores the name found,
    // which the fixture clears afterwards.
    EXPECT_FALSE(DetectPSKProgram(SettingsIni(), ProgramValues()));
    FakePSKProgram mixw(QStringLiteral("MixW"), QStringLiteral("QSO"), {"Call"});
    EXPECT_TRUE(DetectPSKProgram(SettingsIni(), ProgramValues()));
    EXPECT_EQ(PSKProgramName(), "MixW");
}

} // namespace
