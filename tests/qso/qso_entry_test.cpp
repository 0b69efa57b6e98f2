/*
 * Tests the QSO entry from its report rules up to its window caption, mostly by setting fields of
 * the log row or calling the entry and then reading the row back. The fixture opens the entry in
 * new mode, so settings that shape the first row have to be written before that. Transceiver, PSK
 * program, band check and status display are replaced by small hooks that feed values in or count
 * calls. Message boxes are collected by their text keys, which lets a test tell a refusal from a
 * silent change.
 */
#include "core/base/exceptions.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/outside/internet_status.h"
#include "core/seams/station_seam.h"
#include "country/callsign_analyser.h"
#include "qso/callbook.h"
#include "qso/qso_input_rules.h"
#include "qso_entry_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using tnk::dataset::TField;

namespace {

TEST(QsoInputRules, CompleteAndNormalizeReports)
{
    // Places that are missing or unusable get 5, 9 and 9: "4x" keeps its 4 and becomes 499, "57"
    // gains the last 9, and in "79A" the 7 gives way to 5 and the A to 9. A text of four
    // characters passes unchanged.
    const struct {
        const char *in, *out;
    } completed[] = {{"5", "599"}, {"57", "579"}, {"79A", "599"},
                     {"", "599"},  {"4x", "499"}, {"5995", "5995"}};
    for (const auto &c : completed)
        EXPECT_EQ(CompleteRST(c.in), c.out) << c.in;

    // CW adds a single 9 at a time, so "5" gives 59 and "57" gives 579, and the mode's case does
    // not matter. SSB cuts 599 to 59 and keeps a fourth character after a blank, as in "59 1".
    // Reports such as "5N9" in CW or "57+" in AM stay as typed.
    const struct {
        const char *rst, *mode, *out;
    } normalized[] = {{"5", "CW", "59"},       {"57", "CW", "579"},    {"59", "cw", "599"},
                      {"5N9", "CW", "5N9"},    {"59A", "RTTY", "599"}, {"599", "SSB", "59"},
                      {"5991", "SSB", "59 1"}, {"59", "FM", "59"},     {"599", "PSK31", "599"},
                      {"5", "PSK31", "5"},     {"57+", "AM", "57+"}};
    for (const auto &c : normalized)
        EXPECT_EQ(NormalizeRST(c.rst, c.mode), c.out) << c.rst << " " << c.mode;
}

using QsoEntry = QsoEntryTest;

TEST_F(QsoEntry, FreshSectionGivesTheDefaultsAndTheFirstPage)
{
    // Page 8 is not accepted and falls back to page 0; the next test shows that page 3 is.
    SettingsIni().WriteString("QSO_Edit", "NotebookPage", "8");
    TQSOEntry &e = OpenEntry();
    EXPECT_EQ(e.LastBandID, 1);
    EXPECT_EQ(e.LastModeID, 9);
    EXPECT_EQ(e.DefaultRSTR, "599");
    EXPECT_EQ(e.DefaultRSTS, "599");
    // The last reports follow the mode of the new row, SSB, while the defaults above keep their
    // three places.
    EXPECT_EQ(e.LastRSTR, "59");
    EXPECT_EQ(e.LastRSTS, "59");
    EXPECT_TRUE(e.Options.RealTime);
    EXPECT_TRUE(e.Options.UTCTime);
    EXPECT_TRUE(e.Options.DupCheckMsg);
    EXPECT_TRUE(e.Options.AccessCD);
    EXPECT_FALSE(e.Options.SATMode);
    EXPECT_EQ(e.NotebookPage, 0);
    EXPECT_TRUE(e.DataReady);
    // The new row: band 1 (160m) and mode 9 (SSB) with the reports fitted to SSB.
    EXPECT_EQ(L("L_BANDID").toInt(), 1);
    EXPECT_EQ(L("L_MODEID").toInt(), 9);
    EXPECT_EQ(L("L_RSTR").toString(), "59");
    EXPECT_EQ(L("L_RSTS").toString(), "59");
    // A QSO that has not been stored carries the number -1.
    EXPECT_EQ(L("L_QSONR").toInt(), -1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(QsoEntry, SettingsAreReadAndWrittenUnderTheirKeys)
{
    SettingsIni().WriteString("QSO_Edit", "SATMode", "1");
    SettingsIni().WriteString("QSO_Edit", "SatModeUsed", "U/V");
    // A short report in the settings is completed when read: "4" becomes the default 499.
    SettingsIni().WriteString("QSO_Edit", "RSTS", "4");
    SettingsIni().WriteString("QSO_Edit", "NotebookPage", "3");
    TQSOEntry &e = OpenEntry();
    EXPECT_TRUE(e.Options.SATMode);
    EXPECT_EQ(e.SatModeUsed, "U/V");
    EXPECT_EQ(L("L_SAT_Mode").toString(), "U/V");
    EXPECT_EQ(e.DefaultRSTS, "499");
    EXPECT_EQ(e.NotebookPage, 3);

    // Changed in the entry only; the expectation on BAND below shows that it reaches the settings.
    e.LastBandID = 5;
    e.SaveWindowSettings();
    e.WriteSettingsSection();
    EXPECT_EQ(SettingsIni().ReadString("QSO_Edit", "BAND"), "5");
    EXPECT_EQ(SettingsIni().ReadString("QSO_Edit", "SatMode"), "1");
    // Storing the settings ("Oberfläche speichern...") keeps what the QSO being typed holds.
    EXPECT_EQ(SettingsIni().ReadString("QSO_Edit", "SatModeUsed"), "U/V");
    EXPECT_EQ(e.SatModeUsed, "U/V");
    EXPECT_EQ(L("L_SAT_Mode").toString(), "U/V");
    QStringList lines;
    SettingsIni().ReadSectionValues("QSO_Edit", &lines);
    // The test wrote "SATMode" and the entry writes "SatMode". Key names are matched without case,
    // so the old line has to be replaced and not joined by a second one.
    EXPECT_EQ(lines.filter("satmode=", Qt::CaseInsensitive).size(), 1) << lines.join('|').toStdString();
}

TEST_F(QsoEntry, SatelliteListsComeFromTheFilesWhateverTheirCaseAndTheLog)
{
    {
        // The name is in capitals on purpose: the entry has to find the file although it knows it
        // by another spelling.
        QFile file(home->file("SATMODES.TXT"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // "u/v" repeats "U/V" in another case and has to vanish from the list, as does the "v/u"
        // that QSO 8 brings from the log.
        file.write("V/U\nU/V\nu/v\n");
    }
    StoreQSO(7, "DL1ABC", 3);
    StoreQSO(8, "DL2ABC", 4);
    Exec("UPDATE LOGBOOK SET L_SAT_Mode = 'L/S', L_SAT_NAME = 'AO-7' WHERE L_QSONR = 7");
    Exec("UPDATE LOGBOOK SET L_SAT_Mode = 'v/u' WHERE L_QSONR = 8");
    TQSOEntry &e = OpenEntry();
    e.LoadSatelliteLists();
    // Sorted, each value once whatever its case.
    EXPECT_EQ(e.SatModeList, (QStringList{"L/S", "U/V", "V/U"}));
    // Without "SatNames.Txt" the log's names are not offered either.
    EXPECT_EQ(e.SatNameList, QStringList{});
    // Appended at the end, past the sort. The file is written in the order of the list, and the
    // next load sorts "S/X" into second place.
    e.SatModeList.append("S/X");
    e.SaveSatelliteLists();
    QFile file(home->file("SATMODES.TXT"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "L/S\nU/V\nV/U\nS/X\n");
    e.LoadSatelliteLists();
    EXPECT_EQ(e.SatModeList, (QStringList{"L/S", "S/X", "U/V", "V/U"}));
    // The save goes back into the file found in capitals. The check relies on a file system that
    // tells upper and lower case apart.
    EXPECT_FALSE(QFileInfo::exists(home->file("SatModes.Txt")));
    // The names file did not exist before; saving creates it even for an empty list.
    EXPECT_TRUE(QFileInfo::exists(home->file("SatNames.Txt")));
}

TEST_F(QsoEntry, NewQSODefaultsFollowTheLastQSO)
{
    // There is no band 77, so the new row gets band 0 instead of an unknown number.
    SettingsIni().WriteString("QSO_Edit", "BAND", "77");
    SettingsIni().WriteString("QSO_Edit", "AutoNumberRSTS", "1");
    // With automatic numbering the new QSO gets the stored number plus one, 42.
    SettingsIni().WriteString("QSO_Edit", "RSTSNr", "41");
    SettingsIni().WriteString("QSO_Edit", "RealTime", "0");
    SettingsIni().WriteString("QSO_Edit", "MODE", "3");
    TQSOEntry &e = OpenEntry();
    EXPECT_EQ(L("L_BANDID").toInt(), 0);
    EXPECT_EQ(L("L_RSTSNR").toInt(), 42);
    EXPECT_EQ(L("L_RSTS").toString(), "599"); // CW
    EXPECT_EQ(L("L_QSOSEQNR").toInt(), DBForm().PeekQSOSeqNr());
    // Without real time the QSO starts where the last one started, or where it ended when known.
    EXPECT_EQ(L("L_TIME").toDateTime().time(), QTime(0, 0));
    // No last QSO is known yet, so the time is midnight but the date is today's.
    EXPECT_EQ(L("L_DATE").toDateTime().date(), QDate::currentDate());

    e.LastQSOTime = QTime(10, 0);
    e.LastQSODate = QDate(2021, 3, 4);
    e.ResetEntry(true);
    EXPECT_EQ(L("L_TIME").toDateTime().time(), QTime(10, 0));
    // L_DURATION holds the end as a time of day, not a length: one minute after the start at 10:00
    // gives 10:01.
    EXPECT_EQ(L("L_DURATION").toDateTime().time(), QTime(10, 1));
    EXPECT_EQ(L("L_DATE").toDateTime().date(), QDate(2021, 3, 4));

    // Once known, the end time wins over the start time still set above, and the seconds are kept:
    // 10:20:30 to 10:21:30.
    e.LastEndTime = QTime(10, 20, 30);
    e.ResetEntry(true);
    EXPECT_EQ(L("L_TIME").toDateTime().time(), QTime(10, 20, 30));
    EXPECT_EQ(L("L_DURATION").toDateTime().time(), QTime(10, 21, 30));
}

TEST_F(QsoEntry, RealTimeTakesTheComputerClockLessTheProgramOffset)
{
    // Two hours are taken off the computer's clock, so 14:00 there is logged as 12:00.
    ProgramValues().ProgramUtcOffset = 2;
    TQSOEntry &e = OpenEntry();
    const QDateTime expected = QDateTime::currentDateTime().addSecs(-2 * 3600);
    // Date and time lie in two fields; joined, they compare correctly when the offset moves the
    // time across midnight.
    const QDateTime taken(L("L_DATE").toDateTime().date(), L("L_TIME").toDateTime().time());
    // Two seconds are allowed for the time that passes between filling the row and reading the
    // clock.
    EXPECT_LE(std::abs(taken.secsTo(expected)), 2);
    EXPECT_GT(e.TickTimer, 0);

    // Without UTC the offset is ignored and the computer's clock is taken as it is.
    e.Options.UTCTime = false;
    QDate date;
    QTime time;
    e.CurrentQSODateTime(date, time);
    EXPECT_LE(std::abs(QDateTime(date, time).secsTo(QDateTime::currentDateTime())), 2);
}

// The transceiver's answers: frequency in hertz, the mode as its own text, and whether the link is
// up.
struct FakeRig {
    qint32 hz = 0;
    QString mode;
    bool running = true;
};

// The hooks keep a reference and read the rig at each call, so a test can change it afterwards.
// The rig must therefore live as long as the seam may still be asked.
void InstallRig(FakeRig &rig)
{
    TStationSeam &s = StationSeam();
    s.TransControlExists = [] { return true; };
    s.TransEnsureStarted = [&rig] { return rig.running; };
    s.TransGetQRG = [&rig] { return rig.hz; };
    s.TransGetLogMode = [&rig] { return rig.mode; };
}

TEST_F(QsoEntry, TransceiverFrequencyAndModeReachANewQSO)
{
    FakeRig rig;
    InstallRig(rig);
    TQSOEntry &e = OpenEntry();
    // The row takes whole kilohertz, rounded: 14025499 Hz gives 14025 and 14025500 Hz gives 14026.
    // BPSK31 and FSK-R are mapped to the log's modes 12 and 8. An unknown mode, or the NoTXMode
    // option, leaves mode 9 in place while frequency and band are still taken.
    const struct {
        qint32 hz;
        const char *mode;
        bool noTXMode;
        qint32 qrg, band, modeId;
    } cases[] = {
        {14025499, "CW", false, 14025, 5, 3},    {14025500, "CW", false, 14026, 5, 3},
        {7040000, "BPSK31", false, 7040, 3, 12}, {3580000, "FSK-R", false, 3580, 2, 8},
        {21200000, "XYZ", false, 21200, 7, 9},   {28500000, "CW", true, 28500, 9, 9},
    };
    for (const auto &c : cases) {
        // Back to SSB before each case, so that a mode left by the case before cannot pass for the
        // one expected.
        e.LogBook().FieldByName("L_MODEID").SetValue(9);
        e.Options.NoTXMode = c.noTXMode;
        rig.hz = c.hz;
        rig.mode = c.mode;
        // The return value stays in hertz and unrounded, unlike the field.
        EXPECT_EQ(e.TakeRigFrequency(), c.hz) << c.hz;
        EXPECT_EQ(L("L_QRG").toInt(), c.qrg) << c.hz;
        EXPECT_EQ(L("L_BANDID").toInt(), c.band) << c.hz;
        EXPECT_EQ(L("L_MODEID").toInt(), c.modeId) << c.hz;
    }

    // A link that is down, real time off, or a stored QSO: nothing changes.
    rig = {14100000, "CW", false};
    // 0 means that nothing was taken; the row keeps 28500 from the last case although the rig now
    // holds 14100000 Hz.
    EXPECT_EQ(e.TakeRigFrequency(), 0);
    EXPECT_EQ(L("L_QRG").toInt(), 28500);
    rig.running = true;
    e.Options.RealTime = false;
    EXPECT_EQ(e.TakeRigFrequency(), 0);
    EXPECT_EQ(L("L_QRG").toInt(), 28500);
}

TEST_F(QsoEntry, TransceiverIsNotAskedInEditMode)
{
    StoreQSO(7, "DL1ABC", 3);
    // 10100 kHz differs from the 14025 that StoreQSO writes, so a frequency taken by mistake would
    // show.
    FakeRig rig{10100000, "CW"};
    InstallRig(rig);
    TQSOEntry &e = OpenEntry();
    // The number has to be set before edit mode is entered, because that step loads the QSO.
    e.QSONrToLoad = 7;
    e.EnterEditMode(true);
    ASSERT_TRUE(e.IsEditMode());
    EXPECT_EQ(e.TakeRigFrequency(), 0);
    EXPECT_EQ(L("L_QRG").toInt(), 14025);
}

TEST_F(QsoEntry, PSKProgramFrequencyWhenNoTransceiverGivesOne)
{
    // The PSK program answers in kilohertz and hands its mode back through the pointer. 14070.4
    // becomes 14070400 Hz as the result and 14070 in the row.
    StationSeam().PSKGetFrequency = [](QString *mode) {
        *mode = "PSK31";
        return 14070.4;
    };
    TQSOEntry &e = OpenEntry();
    EXPECT_EQ(e.TakeRigFrequency(), 14070400);
    EXPECT_EQ(L("L_QRG").toInt(), 14070);
    EXPECT_EQ(L("L_MODEID").toInt(), 12);
    ProgramValues().PSKExchange.GetTXFromPSK = false;
    // A value no source delivers, to show that with the switch off the row is not written at all.
    e.LogBook().FieldByName("L_QRG").SetValue(1);
    EXPECT_EQ(e.TakeRigFrequency(), 0);
    EXPECT_EQ(L("L_QRG").toInt(), 1);
}

TEST_F(QsoEntry, SpotSetsFrequencyBandAndModeThenTheCall)
{
    TQSOEntry &e = OpenEntry();
    int callChanges = 0;
    e.CallChanged = [&] { ++callChanges; };
    // The spot's frequency is text in kilohertz and is rounded, 14025.7 to 14026.
    e.TakeSpot("DL1ABC", "14025.7");
    EXPECT_EQ(L("L_QRG").toInt(), 14026);
    EXPECT_EQ(L("L_BANDID").toInt(), 5);
    EXPECT_EQ(L("L_MODEID").toInt(), 3); // CW by the band plan
    EXPECT_EQ(L("L_CALL").toString(), "DL1ABC");
    EXPECT_EQ(callChanges, 0); // the reaction runs after the change handler returned
    // The reaction to the new call is queued; running the event loop once delivers it.
    QCoreApplication::processEvents();
    EXPECT_EQ(callChanges, 1);

    e.ResetEntry(true);
    const QVariant qrg = L("L_QRG"), band = L("L_BANDID"), mode = L("L_MODEID");
    // A frequency that is not a number leaves frequency, band and mode alone, but the call is
    // still taken.
    e.TakeSpot("OK1XY", "abc");
    EXPECT_EQ(L("L_QRG"), qrg);
    EXPECT_EQ(L("L_BANDID"), band);
    EXPECT_EQ(L("L_MODEID"), mode);
    EXPECT_EQ(L("L_CALL").toString(), "OK1XY");
}

TEST_F(QsoEntry, LoadingAStoredQSOAndItsFailures)
{
    StoreQSO(7, "DL1ABC", 3);
    StoreQSO(8, "DL2XYZ", 0); // no call-book row
    // The call matches, yet its id is 0. That makes sure the failure below comes from the id and
    // not from a missing row.
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (0, 'DL2XYZ')");
    TQSOEntry &e = OpenEntry();

    e.QSONrToLoad = 7;
    e.EnterEditMode(true);
    EXPECT_EQ(L("L_CALL").toString(), "DL1ABC");
    EXPECT_EQ(L("L_OPERATOR").toString(), "Hans"); // from the call-book row
    // The ids, frequency and call as loaded are remembered beside the row, so later changes can be
    // compared with them.
    EXPECT_EQ(e.OldCallID, 3);
    EXPECT_EQ(e.AcceptedQRG, 14025);
    EXPECT_EQ(e.CurrentCall, "DL1ABC");

    EXPECT_FALSE(e.LoadQSO(99));
    EXPECT_EQ(boxTexts().back(), "EQnoQSO");
    // After a failed load the log dataset is closed, and the row of QSO 7 is not left open for
    // editing.
    EXPECT_FALSE(e.LogBook().Active());

    // The row with id 0 is never found.
    try {
        // An inconsistent call book shows its message and raises as well, whereas the missing QSO
        // above only returned false.
        e.LoadQSO(8);
        FAIL() << "no exception";
    } catch (const TNKException &ex) {
        EXPECT_EQ(ex.Message(), "Database may be corrupted:  CallBOOK Call and CallBookID inconsistent");
    }
    EXPECT_EQ(boxTexts().back(), "EQNoCB");

    // Deleting does not need the call-book row.
    e.QSOMode = QSOModeDelete;
    // The same QSO 8 that raised before now loads, since only the mode has changed.
    EXPECT_TRUE(e.LoadQSO(8));
}

TEST_F(QsoEntry, EditModeOfAMissingQSORaisesAfterTheMessage)
{
    TQSOEntry &e = OpenEntry();
    e.QSONrToLoad = 42;
    // LoadQSO reports a missing QSO by returning false; entering edit mode turns that into an
    // exception, as it cannot go on without a row.
    EXPECT_THROW(e.EnterEditMode(true), TNKException);
    EXPECT_EQ(boxTexts(), QStringList{"EQnoQSO"});
    // The exception must not leave the entry marked as updating or waiting for a reload, and no
    // row counts as ready.
    EXPECT_FALSE(e.Updating);
    EXPECT_FALSE(e.ReloadPending);
    EXPECT_FALSE(e.DataReady);
}

TEST_F(QsoEntry, EmptyCallIsRefusedWithoutTheAnalyser)
{
    TQSOEntry &e = OpenEntry();
    // A known call is put into the shared key first; finding it unchanged below shows that the
    // empty call did not get that far.
    LogKey().SetCall("DL1ABC");
    int focused = 0;
    QObject::connect(&e, &TQSOEntry::CallRefused, [&] { ++focused; });
    try {
        e.ValidateCall("");
        FAIL() << "accepted";
    } catch (const TNKInputError &ex) {
        EXPECT_EQ(ex.Message(), "QSOEING: Call is not valid");
    }
    EXPECT_EQ(boxTexts(), QStringList{"EQCallReq"});
    EXPECT_EQ(LogKey().Call, "DL1ABC");
    // The refusal is signalled once, before the exception reaches the caller.
    EXPECT_EQ(focused, 1);
    EXPECT_NO_THROW(e.ValidateCall("DL1ABC"));
}

TEST_F(QsoEntry, LeavingTheBandBoxAlwaysChecksAndRemembersTheBand)
{
    TQSOEntry &e = OpenEntry();
    int checks = 0;
    // The hook raises each time. The entry has to catch that itself: neither setting the field nor
    // leaving the box may pass it on.
    e.BandQRGCheck = [&](bool raise) {
        EXPECT_FALSE(raise);
        ++checks;
        throw TNKException("cancelled");
    };
    // A changed band is checked at once, and again when the box is left.
    e.LogBook().FieldByName("L_BANDID").SetValue(5);
    EXPECT_EQ(checks, 1);
    // A changed field alone is not remembered; LastBandID follows only when the box is left.
    ASSERT_EQ(e.LastBandID, 1);
    EXPECT_NO_THROW(e.BandBoxLeft("20m"));
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(e.LastBandID, 5);

    // The text moves the row from band 5 to 3, which is one check, and leaving the box is another,
    // so the count goes from 2 to 4.
    e.BandBoxLeft("40m");
    EXPECT_EQ(L("L_BANDID").toInt(), 3);
    EXPECT_EQ(e.LastBandID, 3);
    EXPECT_EQ(checks, 4);

    // Leaving the mode box likewise turns the text into its number and remembers it for the next
    // QSO.
    e.ModeBoxLeft("CW");
    EXPECT_EQ(L("L_MODEID").toInt(), 3);
    EXPECT_EQ(e.LastModeID, 3);
}

TEST_F(QsoEntry, NormalizingLeavesTheFieldBeingTypedAlone)
{
    TQSOEntry &e = OpenEntry();
    e.LogBook().FieldByName("L_RSTR").SetValue("57");
    e.LogBook().FieldByName("L_RSTS").SetValue("57");
    // The second argument names the field being typed. L_RSTR gains its third place, and L_RSTS
    // stays at 57 so the operator's typing is not disturbed.
    e.NormalizeRSTs("CW", "L_RSTS");
    EXPECT_EQ(L("L_RSTR").toString(), "579");
    EXPECT_EQ(L("L_RSTS").toString(), "57");
}

TEST_F(QsoEntry, ReportsFollowEveryModeChangeExceptTheOneBeingTyped)
{
    TQSOEntry &e = OpenEntry(); // SSB: 59 and 59
    // The field is held by reference, so setting it runs the entry's own change handling.
    TField &mode = e.LogBook().FieldByName("L_MODEID");
    mode.SetValue(3); // CW
    EXPECT_EQ(L("L_RSTR").toString(), "599");
    EXPECT_EQ(L("L_RSTS").toString(), "599");
    mode.SetValue(9);
    EXPECT_EQ(L("L_RSTS").toString(), "59");

    // From here the entry believes the cursor is in L_RSTS, so the mode change may adapt only
    // L_RSTR.
    e.ActiveDataField = [] { return QStringLiteral("L_RSTS"); };
    e.LogBook().FieldByName("L_RSTS").SetValue("5");
    mode.SetValue(8); // RTTY
    EXPECT_EQ(L("L_RSTR").toString(), "599");
    EXPECT_EQ(L("L_RSTS").toString(), "5");

    // A spot on a CW frequency gives a CW QSO with CW reports.
    e.ActiveDataField = nullptr;
    // The hook is removed before the reset; otherwise L_RSTS would still count as being typed and
    // would not follow the spot.
    e.ResetEntry(true);
    e.TakeSpot("DL1ABC", "14025.7");
    EXPECT_EQ(L("L_MODEID").toInt(), 3);
    EXPECT_EQ(L("L_RSTR").toString(), "599");
    EXPECT_EQ(L("L_RSTS").toString(), "599");
}

TEST_F(QsoEntry, TakingTheTimeRestartsOneTickTimerAndMovesTheNewQSOList)
{
    TQSOEntry &e = OpenEntry();
    // The pool is shared, so the counts below are compared with this number and not with a fixed
    // one.
    const int timers = CommonTimerPool().Count();
    const int first = e.TickTimer;
    ASSERT_TRUE(CommonTimerPool().Contains(first));
    EXPECT_EQ(CommonTimerPool().Interval(first), 1000);
    EXPECT_EQ(e.NewQSOToDate, L("L_DATE").toDateTime().date());

    int moved = 0;
    QObject::connect(&e, &TQSOEntry::NewQSOListChanged, [&] { ++moved; });
    // Moved into the past so that taking today's time has to extend the list and signal it.
    e.NewQSOToDate = QDate(2020, 1, 1);
    e.TakeCurrentTime();
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(e.NewQSOToDate, L("L_DATE").toDateTime().date());
    // The first timer is gone while the count is the same: it was replaced, and no second one
    // ticks beside it.
    EXPECT_FALSE(CommonTimerPool().Contains(first));
    EXPECT_EQ(CommonTimerPool().Count(), timers);
    e.TakeCurrentTime(); // the list already reaches today
    EXPECT_EQ(moved, 1);

    e.StopTickTimer();
    EXPECT_EQ(e.TickTimer, -1);
    EXPECT_EQ(CommonTimerPool().Count(), timers - 1);
    // With real time off, taking the time must not start the timer again.
    e.SetRealTime(false);
    e.TakeCurrentTime();
    EXPECT_EQ(e.TickTimer, -1);
}

TEST_F(QsoEntry, TickWritesTheEndTimeOnlyWhileItRuns)
{
    TQSOEntry &e = OpenEntry();
    // An end time from long ago, easy to tell from one that Tick has written.
    const QDateTime stale(QDate(1899, 12, 30), QTime(1, 2, 3));
    // Outside round entry the tick needs real time, a running end time and a call that is more
    // than blanks. Round entry writes even with the first two off.
    const struct {
        bool round, realTime, running;
        const char *call;
        bool written;
    } cases[] = {
        {false, true, true, "DL1ABC", true},   {false, true, false, "DL1ABC", false},
        {false, false, true, "DL1ABC", false}, {false, true, true, "  ", false},
        {true, false, false, "DL1ABC", true},
    };
    for (const auto &c : cases) {
        e.RoundEntry = c.round;
        e.Options.RealTime = c.realTime;
        e.EndTimeRunning = c.running;
        e.LogBook().FieldByName("L_CALL").SetValue(c.call);
        // Put in after the call and directly before the tick, so a change the call sets off cannot
        // be taken for the tick's.
        e.LogBook().FieldByName("L_DURATION").SetValue(stale);
        e.Tick();
        EXPECT_EQ(L("L_DURATION").toDateTime() != stale, c.written)
            << c.round << c.realTime << c.running << c.call;
    }
    QDate date;
    QTime now;
    e.CurrentQSODateTime(date, now);
    // The last case was a written one, so the field still holds the time of that tick.
    EXPECT_LE(std::abs(L("L_DURATION").toDateTime().time().secsTo(now)), 2);
}

TEST_F(QsoEntry, CallIdQueryAndLookUpRecordOfTheEntry)
{
    StoreQSO(7, "DL1ABC", 3);
    Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (0, 'DL2XYZ')");
    TQSOEntry &e = OpenEntry();
    tnk::dataset::TDataSet &ids = e.CallBookIDQuery();
    // Runs the entry's own query again with another call: close, bind the new value to the same
    // text, open. An empty result becomes -1, which is no valid id.
    const auto idOf = [&ids](const char *call) {
        ids.Close();
        ids.SetSQL(ids.SQL(), {{"Call", call}});
        ids.Open();
        return ids.IsEmpty() ? -1 : ids.FieldByName("C_CALLID").AsInteger();
    };
    EXPECT_EQ(idOf("DL1ABC"), 3);
    // The row exists, but with id 0, and the query does not count that as found.
    EXPECT_EQ(idOf("DL2XYZ"), -1);

    ASSERT_NE(e.CallbookPanel().CallData, nullptr);
    EXPECT_TRUE(e.CallbookPanel().CallData->Interactive);
    int fields = 0, statuses = 0;
    e.CallbookFieldsArrived = [&](TCDCallData *record) {
        // Adds 1 only if the record handed over is the panel's own.
        fields += record == e.CallbookPanel().CallData.get();
    };
    e.ShowCallbookStatus = [&](const QString &) { ++statuses; };
    // Firing the record's events by hand shows that they are connected to the entry without a real
    // look-up.
    e.CallbookPanel().CallData->FireFieldsAvailable();
    e.CallbookPanel().CallData->FireStatus(nullptr);
    EXPECT_EQ(fields, 1);
    EXPECT_EQ(statuses, 1);
    e.CallbookPanel().CallData->Call = QStringLiteral("DL1ABC");
    // A reset clears the record in place, so the call of the last QSO cannot stay behind for the
    // next one.
    e.ResetEntry(true);
    EXPECT_TRUE(e.CallbookPanel().CallData->Call.isEmpty());
}

// The look-up's status: progress texts while it runs; at its end the source the call was found in, or
// "not found" while the internet is connected, or nothing. The caption carries the same text.
TEST_F(QsoEntry, CallbookStatusGoesToTheLabelAndTheCaption)
{
    TQSOEntry &e = OpenEntry();
    LogDBState().CurrentMyQTHID = 1;
    // Starts with a text the entry does not show, so an empty status can be told from a hook that
    // was not called.
    QString shown = "<none>", caption;
    e.ShowCallbookStatus = [&](const QString &text) { shown = text; };
    QObject::connect(&e, &TQSOEntry::CaptionChanged, [&](const QString &text) { caption = text; });
    TCDCallData &record = *e.CallbookPanel().CallData;
    record.StatusText = QStringLiteral("Searching in URL: https://example.org/page");
    record.SourceName = QStringLiteral("QRZ Internet");
    TCDCallBook book;
    // A sender means the look-up is still running and its own text is shown. With a null sender it
    // has ended: a found call names its source, and otherwise the internet state decides between
    // "not found" (1) and no text (2).
    const struct {
        TCDCallBook *sender;
        bool found;
        int internet;
        QString expected;
    } cases[] = {
        {&book, false, 2, "Searching in URL: https://example.org/page"},
        {nullptr, true, 2,
         TranslateText("Call") + " " + QString(TranslateText("found in %s")).replace("%s", "QRZ Internet")},
        {nullptr, false, 1, TranslateText("Call") + ": " + TranslateText("RACBNOTFOUND")},
        {nullptr, false, 2, ""},
    };
    for (const auto &c : cases) {
        record.Found = c.found;
        InternetStatus().State = c.internet;
        record.FireStatus(c.sender);
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(caption, e.Caption(c.expected));
        // The separator appears only with a text; an empty status must not leave a bare " / " at
        // the end.
        EXPECT_EQ(caption.endsWith(" / " + c.expected), !c.expected.isEmpty()) << caption.toStdString();
    }
    // This state is shared by the whole process, so it goes back to 0 for the tests that follow.
    InternetStatus().State = 0;
}

TEST_F(QsoEntry, CaptionNamesModeAndOwnStation)
{
    TQSOEntry &e = OpenEntry();
    // Own station 1 supplies the "Home_QTH" in the texts below.
    LogDBState().CurrentMyQTHID = 1;
    EXPECT_EQ(e.Caption("x"), "Add QSO's   W-Conds: Home_QTH/No Working Conditions/No Event / x");
    // Without a mode the caption loses its leading words, and without an argument the separator is
    // dropped too.
    e.QSOMode = QSOModeNone;
    EXPECT_EQ(e.Caption(), "  W-Conds: Home_QTH/No Working Conditions/No Event");
}

} // namespace
