/*
 * Drives TQSOLinks, the part of the QSO entry that takes values from digital-mode programs and
 * passes the QSO back to them, and compares the outcome with the entry's fields. Incoming values
 * arrive under a code number through AddlogField or, from the CW/RTTY program, as an answer on the
 * loopback link plus an exchange INI file. Outgoing ones leave through the StationSeam callbacks,
 * link commands and the same file. Reactions to a changed call or a link answer are queued, so the
 * event loop has to run before they can be checked.
 */
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/outside/app_exec.h"
#include "core/seams/qsl_seam.h"
#include "core/seams/station_seam.h"
#include "country/mode_list.h"
#include "cw_link_fixture.h"
#include "platform/profile/profile_file.h"
#include "qso/outside_links.h"
#include "qso_entry_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

using tnk::profile::ProfileFile;

// Pairs a fresh entry with its links. Calling Open() again within a test starts the next table row
// from a new QSO, while saveOffers and saveRequests go on counting.
class OutsideLinks : public QsoEntryTest {
protected:
    // Opens the entry first, since the links are built on it, then hooks two ways a save can come
    // up: the entry's AskSaveChanges callback and the links' SaveRequested signal. The returned
    // reference is valid until the next Open() or TearDown().
    TQSOLinks &Open()
    {
        OpenEntry();
        links = std::make_unique<TQSOLinks>(*entry);
        entry->AskSaveChanges = [this] { ++saveOffers; };
        QObject::connect(links.get(), &TQSOLinks::SaveRequested, [this] { ++saveRequests; });
        return *links;
    }
    // A step of a program, with the queued call reaction run afterwards.
    void Add(const QString &value, int code)
    {
        links->AddlogField(value, code);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The links were built on *entry, so they go before the base fixture does its own
        // teardown.
        links.reset();
        QsoEntryTest::TearDown();
    }
    QVariant P(const char *field) const { return entry->PQTH().FieldByName(field).Value(); }

    // Records the commands sent in Sent and lets a test play the program's side with Answer().
    // Being declared before links, it is also destroyed after them.
    TLoopbackCWLinkScope loopback;
    std::unique_ptr<TQSOLinks> links;
    int saveOffers = 0;
    int saveRequests = 0;
};

// ---- values of PSK programs ---------------------------------------------------------------------------

TEST_F(OutsideLinks, AddlogFieldSequences)
{
    // The code tells which field a value is for, such as 2 for the call, 4 for the name and 9 for
    // the note; 21 carries a command instead.
    struct Step {
        const char *value;
        int code; // -12: the operator types the locator
    };
    // Rows run in turn on a new entry, so a row has to bring all its own steps. The two Remove
    // rows belong together: the same call is swallowed once, and the next DL1ABC fills L_CALL
    // again. A new entry starts with mode 9 here, so FT8X leaves 9 while BPSK31 gives 12.
    const struct {
        const char *what;
        std::vector<Step> steps;
        const char *table; // "L" the QSO, "P" the worked QTH
        const char *field;
        QVariant expected;
    } cases[] = {
        {"the same call twice is taken once",
         {{"DL1ABC", 2}, {"Fritz", 4}, {"dl1abc", 2}},
         "L",
         "L_OPERATOR",
         "Fritz"},
        {"another call starts over", {{"DL1ABC", 2}, {"Fritz", 4}, {"DL2XYZ", 2}}, "L", "L_OPERATOR", ""},
        {"a removed call is ignored once", {{"DL1ABC", 2}, {"Remove", 21}, {"DL1ABC", 2}}, "L", "L_CALL", ""},
        {"then taken again",
         {{"DL1ABC", 2}, {"Remove", 21}, {"DL1ABC", 2}, {"DL1ABC", 2}},
         "L",
         "L_CALL",
         "DL1ABC"},
        {"an empty value changes nothing", {{"Fritz", 4}, {"  ", 4}}, "L", "L_OPERATOR", "Fritz"},
        {"notes become lines", {{"first", 9}, {"", 9}, {"second", 9}}, "L", "L_NOTE", "first\nsecond"},
        {"BPSK31 is PSK31", {{"BPSK31", 23}}, "L", "L_MODEID", 12},
        {"an unknown mode is left", {{"FT8X", 23}}, "L", "L_MODEID", 9},
        {"a typed locator stays", {{"JO40AA", -12}, {"JO50BB", 12}}, "P", "P_QTHLOCATOR", "JO40AA"},
        {"a program's locator is replaced by the next",
         {{"JO50BB", 12}, {"JO60CC", 12}},
         "P",
         "P_QTHLOCATOR",
         "JO60CC"},
        {"the zones are numbers", {{"28", 10}, {"x", 11}}, "P", "P_ITU", 28},
        {"a continent must be one of the list", {{"XX", 17}}, "P", "P_CONTINENT", QVariant()},
        {"the report number", {{"0042", 18}}, "L", "L_RSTRNR", 42},
        {"the QSL manager", {{"DL9MGR", 28}}, "L", "L_QSL_MGR", "DL9MGR"},
        {"the clear code empties the entry", {{"DL1ABC", 2}, {"x", 22}}, "L", "L_CALL", ""},
    };
    ProgramValues().PSKExchange.WarnforCall = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TQSOLinks &l = Open();
        for (const Step &s : c.steps) {
            // A typed locator goes straight into the worked QTH, not through AddlogField, because
            // the links tell the two apart: typed JO40AA survives the program's JO50BB, while a
            // JO50BB from the program gives way to JO60CC.
            if (s.code == -12) {
                entry->EditPQTH();
                entry->PQTH().FieldByName("P_QTHLOCATOR").SetValue(QString::fromLatin1(s.value));
                continue;
            }
            Add(QString::fromUtf8(s.value), s.code);
        }
        const QVariant actual = QString::fromLatin1(c.table) == "L" ? L(c.field) : P(c.field);
        // A row with QVariant() expects no value, which may be null or an empty text. The others
        // are compared as text, so 42 matches whether the column holds a number or a string.
        if (c.expected.isNull())
            EXPECT_TRUE(actual.isNull() || actual.toString().isEmpty()) << actual.toString().toStdString();
        else
            EXPECT_EQ(actual.toString(), c.expected.toString());
        // Has to be down again after ignored values, such as a repeated call, as well as after
        // those that filled a field.
        EXPECT_FALSE(l.AddingLogField);
    }
}

// Code 21 raises SaveRequested for the three texts tried, so the count is 3. Remove is matched
// without regard to case and clears the call instead, which leaves the count at 3.
TEST_F(OutsideLinks, CommandsSaveUnlessRemoveAndTheCallOffersTheSaveFirst)
{
    // With the warning on, a new call goes through AskSaveChanges, which Open() counts in
    // saveOffers.
    ProgramValues().PSKExchange.WarnforCall = true;
    Open();
    Add("DL1ABC", 2);
    Add("DL1ABC", 2);
    EXPECT_EQ(saveOffers, 1); // only a new call asks about the pending QSO
    EXPECT_EQ(entry->CurrentCall, "DL1ABC");

    for (const char *command : {"Log", "yes", "save it"})
        Add(command, 21);
    EXPECT_EQ(saveRequests, 3);
    Add("REMOVE", 21);
    EXPECT_EQ(saveRequests, 3);
    // The removed call is remembered so that the program's next report of it can be ignored once,
    // as in the Remove rows of the table above.
    EXPECT_EQ(links->RemovedCall, "DL1ABC");
    EXPECT_TRUE(L("L_CALL").toString().isEmpty());

    int saves = 0;
    // Code 29 saves through the entry's SaveQSO callback, which is counted apart from the
    // SaveRequested signal.
    entry->SaveQSO = [&saves] { ++saves; };
    Add("1", 29);
    EXPECT_EQ(saves, 1);

    int frequencyChanges = 0;
    QObject::connect(links.get(), &TQSOLinks::FrequencyChanged, [&] { ++frequencyChanges; });
    Add("14070", 19);
    Add("14070.150", 20);
    EXPECT_EQ(frequencyChanges, 2);
}

// Name and manager must not open a QSO that is merely shown, or a program running alongside would
// alter a stored record. A call is treated differently: it is taken, and L_CALL shows it.
TEST_F(OutsideLinks, WhileNoQSOIsEditedOnlyTheCallIsTaken)
{
    StoreQSO(7, "DL7XX", 7);
    Open();
    entry->QSONrToLoad = 7;
    entry->EnterEditMode(true);
    entry->LogBook().Cancel(); // shown, not edited
    ASSERT_FALSE(entry->LogBook().IsEditing());
    ProgramValues().PSKExchange.WarnforCall = false;

    // Called directly instead of through Add(), so the fields are checked before a queued reaction
    // has run.
    links->AddlogField("Peter", 4);
    links->AddlogField("DL9MGR", 28);
    EXPECT_FALSE(entry->LogBook().IsEditing());
    EXPECT_NE(L("L_OPERATOR").toString(), "Peter");
    EXPECT_NE(L("L_QSL_MGR").toString(), "DL9MGR");

    links->AddlogField("DL2ZZ", 2);
    EXPECT_EQ(L("L_CALL").toString(), "DL2ZZ");
}

TEST_F(OutsideLinks, QSLManagerSearchAndHandOver)
{
    Open();
    ProgramValues().PSKExchange.WarnforCall = false;
    Add("DL1ABC", 2);
    QStringList calls;
    int opened = 0;
    // Both callbacks capture locals by reference, so ResetQslSeam() below has to detach them
    // before the test ends.
    QslSeam().ShowQSLManagerWindow = [&](const QString &) { ++opened; };
    QslSeam().SearchQSLManagerCall = [&](const QString &call) { calls << call; };
    // One press opens the manager window, searches for the entry's current call and keeps that
    // call in LastQSLMgrSearch.
    links->ShowQSLManagerClick();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(calls, QStringList{"DL1ABC"});
    EXPECT_EQ(links->LastQSLMgrSearch, "DL1ABC");
    ResetQslSeam();

    links->SetQSLManager("DL9MGR");
    EXPECT_EQ(L("L_QSL_MGR").toString(), "DL9MGR");
}

TEST_F(OutsideLinks, TRXManagerCallOnlyFromItsRunningLink)
{
    Open();
    TStationSeam &station = StationSeam();
    // The remote call is available from the start; what the first click lacks is
    // IsTRXManagerControl. Until that reports true the call must not be taken, so L_CALL stays
    // empty.
    station.TransGetRemoteCall = [] { return QString("OH2BH"); };
    station.TransEnsureStarted = [] { return true; };
    links->TRXMgrCallBtnClick(); // another transceiver control
    EXPECT_TRUE(L("L_CALL").toString().isEmpty());
    station.IsTRXManagerControl = [] { return true; };
    links->TRXMgrCallBtnClick();
    EXPECT_EQ(L("L_CALL").toString(), "OH2BH");
}

TEST_F(OutsideLinks, PSKButtonImageAndThePSKProgramsGetCallAndName)
{
    Open();
    // HamScope and MixW have images of their own, an empty name has none, and TrueTTY falls under
    // the general one.
    const struct {
        const char *program;
        int image;
    } images[] = {{"", PSKImageNone},
                  {"HamScope", PSKImageHamScope},
                  {"MixW", PSKImageMixW},
                  {"TrueTTY", PSKImageOther}};
    for (const auto &i : images) {
        PSKProgramName() = QString::fromLatin1(i.program);
        links->UpdatePSKButton();
        EXPECT_EQ(links->PSKButtonImage, i.image) << i.program;
    }
    // The loop ended with TrueTTY, so a further call finds the same image and returns false.
    EXPECT_FALSE(links->UpdatePSKButton()); // unchanged

    ProgramValues().PSKExchange.WarnforCall = false;
    Add("DL1ABC", 2);
    // The loop left TrueTTY in PSKProgramName(), a program reached over the CW/RTTY panel. With
    // MixW in the settings the press goes to the PSK callbacks instead.
    SettingsIni().WriteString("COMMON", "PSK", "MixW");
    QStringList sent;
    StationSeam().PSKCheckConnected = [] { return true; };
    StationSeam().PSKSendCall = [&](const QString &call) { sent << "call " + call; };
    StationSeam().PSKSendName = [&](const QString &name) { sent << "name " + name; };
    // Forgets earlier commands, so the empty list checked below speaks for this press alone.
    loopback.link.Sent.clear();
    links->CWTypeButtonClick(true);
    // The name goes out before the call. Nothing has given a name for DL1ABC, so "name " ends in
    // an empty text.
    EXPECT_EQ(sent, (QStringList{"name ", "call DL1ABC"}));
    EXPECT_FALSE(links->CWPanelShown); // the PSK program needs no panel
    EXPECT_TRUE(loopback.link.Sent.isEmpty());
}

// A PSK program linked before follows each call of the QSO window: the station's name, and the call
// unless the program gave it. Before a link was made nothing is told.
TEST_F(OutsideLinks, ALinkedPSKProgramFollowsTheCallsButNotTheOneItGave)
{
    Open();
    ProgramValues().PSKExchange.WarnforCall = false;
    QStringList sent;
    StationSeam().PSKSendCall = [&](const QString &call) { sent << "call " + call; };
    StationSeam().PSKSendName = [&](const QString &name) { sent << "name " + name; };
    Add("DL1ABC", 2);
    EXPECT_TRUE(sent.isEmpty());

    // From here on a client exists. DL2XYZ came in through AddlogField, so it is not echoed to the
    // program that gave it; the name, empty here, is still sent.
    StationSeam().PSKClientExists = [] { return true; };
    Add("DL2XYZ", 2);
    EXPECT_EQ(sent, QStringList{"name "});
    sent.clear();
    // This call is typed into the entry, not given by the program, so name and call both go out.
    // The reaction is queued, hence processEvents() before the check.
    entry->EditLogBook();
    entry->LogBook().FieldByName("L_CALL").SetValue("DL3AA");
    QCoreApplication::processEvents();
    EXPECT_EQ(sent, (QStringList{"name ", "call DL3AA"}));
}

// ---- the CW/RTTY program over the loopback link ------------------------------------------------------

class CWProgramLinks : public OutsideLinks {
protected:
    void SetUp() override
    {
        OutsideLinks::SetUp();
        ASSERT_TRUE(folder.isValid());
        ProgramValues().CWProgramFolder = folder.path() + "/";
        ProgramValues().PSKExchange.WarnforCall = false;
    }
    // The one file both sides use: the links write the section TNKQSO, the CW program writes QSO.
    // It lies in ProgramDir(), not in the CW program's folder.
    QString Exchange() const { return QDir(ProgramDir()).filePath("TNK_CWTYPE.INI"); }
    QTemporaryDir folder;
};

// A press first prepares the CW program's own settings and probes for it with command 110. Both
// file keys name the same exchange file, and the two section names keep the directions apart. The
// stale ExportIniSection=old is replaced by QSO, while Speed=24 has to survive.
TEST_F(CWProgramLinks, CWButtonWritesTheProgramsSettingsAndProbes)
{
    {
        // The inner block closes the file, so its contents are written out before the button press
        // reads them.
        QFile ini(folder.filePath("CWType.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Osv_Cw]\nSpeed=24\nExportIniSection=old\n");
    }
    TQSOLinks &l = Open();
    l.CWTypeButtonClick(false);
    EXPECT_EQ(loopback.link.Sent, QList<int>{110});
    EXPECT_TRUE(l.CWPanelShown);
    EXPECT_EQ(l.PanelLabel, "CwType");
    EXPECT_TRUE(entry->RigLink().CWProgramAwaited);
    ProfileFile ini(folder.filePath("CWType.ini"));
    EXPECT_EQ(ini.ReadString("Osv_Cw", "ExternIniFile"), Exchange());
    EXPECT_EQ(ini.ReadString("Osv_Cw", "ExportIniFile"), Exchange());
    EXPECT_EQ(ini.ReadString("Osv_Cw", "ExportIniSection"), "QSO");
    EXPECT_EQ(ini.ReadString("Osv_Cw", "ExternIniSection"), "TNKQSO");
    EXPECT_EQ(ini.ReadString("Osv_Cw", "Speed"), "24");

    // The second press hides the panel; the program has not answered, so it is probed again.
    l.CWTypeButtonClick(false);
    EXPECT_FALSE(l.CWPanelShown);
    EXPECT_EQ(loopback.link.Sent, (QList<int>{110, 110}));
}

// The probe still goes out; just the writing of settings is skipped, and the folder stays empty.
TEST_F(CWProgramLinks, ASettingsFileThatIsMissingIsNotMade)
{
    TQSOLinks &l = Open();
    l.CWTypeButtonClick(false);
    EXPECT_EQ(loopback.link.Sent, QList<int>{110});
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

TEST_F(CWProgramLinks, ThreeSilentTicksStartTheProgramOnce)
{
    // Found without regard to case; not executable, so the start fails and says so.
    {
        QFile exe(folder.filePath("cwtype.exe"));
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    }
    // Taken before the start attempt, which must leave the process in the folder it was in even
    // when it fails.
    const QString ownFolder = QDir::currentPath();
    TQSOLinks &l = Open();
    l.CWTypeButtonClick(false);
    // Two ticks without an answer are still waiting time. The third tries to start the program and
    // the next three must not try again, so six ticks end with one box.
    entry->Tick();
    entry->Tick();
    EXPECT_TRUE(boxes.empty());
    for (int i = 0; i < 4; ++i)
        entry->Tick();
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(boxTexts().front(),
              TranslateText("Error") + ": CWType.EXE\n" + TranslateText(AppExecErrorText(5)));
    EXPECT_EQ(QDir::currentPath(), ownFolder);

    // A program that answers in time is not started.
    OpenEntry();
    // New entry and links wait afresh, so the start attempted above does not count here.
    links = std::make_unique<TQSOLinks>(*entry);
    links->CWTypeButtonClick(false);
    entry->Tick();
    // The answer arrives after one tick and takes effect once events have run. Four more ticks
    // would otherwise pass the limit of three; the one box counted below is the earlier one.
    loopback.link.Answer(110, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(entry->RigLink().CWProgramAnswered);
    for (int i = 0; i < 4; ++i)
        entry->Tick();
    EXPECT_EQ(boxTexts().size(), 1);
}

TEST_F(CWProgramLinks, WithoutAFolderNothingIsStarted)
{
    ProgramValues().CWProgramFolder.clear();
    int dialogs = 0;
    // Without a folder the interface dialog is asked for, and it returns false here. The panel
    // appears all the same, but five ticks try no start and a macro writes no exchange file.
    StationSeam().ShowCWInterfaceDialog = [&](int program) {
        EXPECT_EQ(program, 3);
        ++dialogs;
        return false;
    };
    TQSOLinks &l = Open();
    l.CWTypeButtonClick(false);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(l.CWPanelShown);
    for (int i = 0; i < 5; ++i)
        entry->Tick();
    EXPECT_TRUE(boxes.empty());
    l.SendMacro(3);
    EXPECT_FALSE(QFile::exists(Exchange()));
}

TEST_F(CWProgramLinks, ProgramMessagesFillTheQSOOnlyForLowByte131)
{
    // The low byte of wParam selects the message: 131 + 0x100 is 387, or 0x183, whose low byte
    // 0x83 is 131 again. 111 and 101 set TXDown and PauseDown and leave the QSO alone, although
    // lParam carries the same bits.
    const struct {
        quint32 wParam;
        qint64 lParam;
        bool filled;
        bool tx;
        bool pause;
    } cases[] = {
        {131, CWCall | CWName | CWNote, true, false, false},
        {131 + 0x100, CWCall | CWName | CWNote, true, false, false},
        {111, CWCall | CWName | CWNote, false, true, false},
        {101, CWCall | CWName | CWNote, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wParam);
        // Entries written for the previous row must not reach this one.
        QFile::remove(Exchange());
        TQSOLinks &l = Open();
        Add("DL1ABC", 2);
        Add("59", 8);
        l.CWTypeButtonClick(false);
        loopback.link.Answer(110, 0); // the probe's answer opens the exchange file
        QCoreApplication::processEvents();
        // Mode and RprtRcvd are in the file, but lParam has no bit for them, so mode 9 and report
        // 59 must stay.
        ProfileFile(Exchange())
            .WriteEntries("QSO", {{"Call", "DL3ABC"},
                                  {"Name", "Fritz"},
                                  {"Note", "via cw"},
                                  {"Mode", "RTTY"},
                                  {"RprtRcvd", "579"}});
        loopback.link.Answer(c.wParam, c.lParam);
        QCoreApplication::processEvents();
        EXPECT_EQ(L("L_CALL").toString(), c.filled ? "DL3ABC" : "DL1ABC");
        EXPECT_EQ(L("L_OPERATOR").toString(), c.filled ? "Fritz" : "");
        EXPECT_EQ(L("L_NOTE").toString(), c.filled ? "via cw" : "");
        EXPECT_EQ(L("L_MODEID").toInt(), 9); // its bit is not set
        EXPECT_EQ(L("L_RSTR").toString(), "59");
        EXPECT_EQ(l.TXDown, c.tx);
        EXPECT_EQ(l.PauseDown, c.pause);
    }
}

TEST_F(CWProgramLinks, AMissingKeyLeavesTheFieldAndUnknownBandsAreIgnored)
{
    TQSOLinks &l = Open();
    Add("Fritz", 4);
    l.CWTypeButtonClick(false);
    loopback.link.Answer(110, 0);
    QCoreApplication::processEvents();
    const int band = L("L_BANDID").toInt();
    // The name's bit is set below without a Name key in the file, so Fritz must not be overwritten
    // with an empty text. 99m matches no band and the old id stays, yet the number from the same
    // message is taken.
    ProfileFile(Exchange()).WriteEntries("QSO", {{"Band", "99m"}, {"NumberRcvd", "17"}});
    loopback.link.Answer(131, CWName | CWBand | CWNumber);
    QCoreApplication::processEvents();
    EXPECT_EQ(L("L_OPERATOR").toString(), "Fritz");
    EXPECT_EQ(L("L_BANDID").toInt(), band);
    EXPECT_EQ(L("L_RSTRNR").toInt(), 17);
}

TEST_F(CWProgramLinks, AMacroWritesTheQSOBeforeItsNumber)
{
    TQSOLinks &l = Open();
    Add("DL1ABC", 2);
    Add("Fritz", 4);
    Add("569", 7);
    l.CWTypeButtonClick(false);
    QStringList seen;
    // Runs while a command is being sent and reads the file at that moment, so the recorded text
    // proves that the QSO was written first. Being set after the button press, it does not see the
    // probe.
    loopback.link.OnCommand = [&](int command) {
        ProfileFile exchange(Exchange());
        seen << QString::number(command) + " " + exchange.ReadString("TNKQSO", "Call") + " " +
                    exchange.ReadString("TNKQSO", "Name") + " " + exchange.ReadString("TNKQSO", "RSTS");
    };
    l.SendMacro(7);
    l.SendMacro(33); // no such macro
    EXPECT_EQ(seen, QStringList{"7 DL1ABC Fritz 569"});
    l.TXBtnClick(true);
    l.PauseBtnClick(false);
    // mid(1) skips the probe 110. Macro 33 has left no trace; TX pressed sends 111, pause released
    // sends 100.
    EXPECT_EQ(loopback.link.Sent.mid(1), (QList<int>{7, 111, 100}));
}

} // namespace

namespace {

TEST_F(CWProgramLinks, TheOwnStationANewQSOTakesGoesToTheProgram)
{
    Exec(
        "UPDATE MYQTH SET MY_CALL = 'DL0TNK', MY_OPERATOR = 'Tom', MY_QTH = 'Bonn', MY_QTHLOCATOR = 'JO30RR' "
        "WHERE MY_QTHID = 1");
    Exec("UPDATE WCONDS SET MY_RIG = 'IC-7300', MY_ANTENNA = 'Dipol', MY_POWER = 100 WHERE MY_WCONDID = 0");
    // FromCurrentSelection takes the station data from the rows these two ids name, so they are
    // set before the entry is opened.
    LogDBState().CurrentMyQTHID = 1;
    LogDBState().CurrentMyWCondID = 0;
    TQSOLinks &l = Open();
    // Without a program nothing is written.
    entry->SyncOwnStation(TQSOEntry::FromCurrentSelection);
    EXPECT_FALSE(QFile::exists(Exchange()));

    l.CWTypeButtonClick(false);
    Add("DL1ABC", 2);
    // The button has set up the link by now, so the same call that wrote nothing above fills
    // TNKQSO. The power is stored as a number and read back as the text 100.
    entry->SyncOwnStation(TQSOEntry::FromCurrentSelection);
    ProfileFile exchange(Exchange());
    QStringList values;
    for (const char *key :
         {"Call", "MyCall", "MyName", "MyQTH", "MyQTHLocator", "MyRig", "MyAntenna", "MyPower"})
        values << exchange.ReadString("TNKQSO", key);
    EXPECT_EQ(values, (QStringList{"DL1ABC", "DL0TNK", "Tom", "Bonn", "JO30RR", "IC-7300", "Dipol", "100"}));
}

} // namespace

namespace {

// With TrueTTY in the settings the PSK button works like the CW button, but with the TrueTTY
// folder and the RTTY section of its settings file. Probe and waiting time are the same: the third
// silent tick tries the start.
TEST_F(CWProgramLinks, ThePSKButtonWithAnotherProgramLinksTheRTTYProgram)
{
    QTemporaryDir rtty;
    ASSERT_TRUE(rtty.isValid());
    ProgramValues().TrueTTYProgramFolder = rtty.path();
    SettingsIni().WriteString("COMMON", "PSK", "TrueTTY");
    {
        QFile ini(rtty.filePath("truetty.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[RTTY]\nBaud=45\n");
    }
    TQSOLinks &l = Open();
    l.CWTypeButtonClick(true);
    EXPECT_TRUE(l.CWPanelIsRTTY);
    EXPECT_EQ(l.PanelLabel, "TrueTTY");
    EXPECT_EQ(l.PSKButtonImage, PSKImageOther);
    EXPECT_EQ(ProfileFile(rtty.filePath("truetty.INI")).ReadString("RTTY", "ExternIniSection"), "TNKQSO");
    // The CW program's folder is left alone; nothing is created there.
    EXPECT_FALSE(QFile::exists(folder.filePath("CWType.ini")));
    for (int i = 0; i < 3; ++i)
        entry->Tick();
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().front().startsWith(TranslateText("Error") + ": TRUETTY.EXE\n"));

    // Switching to the CW program starts a new probe.
    l.CWTypeButtonClick(false);
    // A second press of the same button would hide the panel. The other button keeps it shown,
    // turns it over to the CW program and sends a second 110 to look for that one.
    EXPECT_FALSE(l.CWPanelIsRTTY);
    EXPECT_TRUE(l.CWPanelShown);
    EXPECT_EQ(loopback.link.Sent, (QList<int>{110, 110}));
}

} // namespace
