/*
 * Checks that statistic reports held in memory answer quick status queries and stay equal to a
 * fresh read of the log while QSOs are added, edited and deleted. The first fixture lays down a
 * small log, prepares the process-wide controller and asks it through the shared checker. Changes
 * reach the reports as signals: the numbers of the QSOs before a write, then the kind of change
 * after it. The second fixture takes the same path through a real QSO entry and compares the
 * result with a second controller that reads the log itself. Set-up and teardown free the shared
 * objects so that no test sees another's reports.
 */
#include "stats/entry_stat_check.h"
#include "stats/in_memory_statistics.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stats_fixture.h"
#include "stats/status_line.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/base/utc_offset.h"
#include "core/db/data_module.h"
#include "core/seams/stats_seam.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "qso/qso_entry.h"
#include "qso/qso_entry_services.h"
#include "support/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using tnk::test::StatDef;

constexpr qint32 kBand = 5, kOtherBand = 7, kMode = 1;

class InMemory : public tnk::test::StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        // Reports, statistic module and lists are process-wide and may still hold what an earlier
        // test left. They go before the groups are rebuilt and the statistics added.
        FreeInMemoryStatisticController();
        FreeStatisticDataModule(SettingsIni());
        FreeBandList();
        FreeModeList();
        GetBandList().RebuildGroups(false);
        GetModeList().RebuildGroups(false);
        AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
        // The condition limits this statistic to DL. A check of another entity is then one to
        // which the statistic does not apply, which must give 0.
        AddStat({2, "DL only", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE STATFLDS.P_DXCC = 'DL'"});
        AddQso(1, "DL", kBand, kMode);
    }
    void TearDown() override
    {
        FreeInMemoryStatisticController();
        FreeStatisticDataModule(SettingsIni());
        FreeBandList();
        FreeModeList();
        // The tests hang lambdas on the seam and the status line that capture their local
        // variables by reference. Both are reset here so that none is called after its test has
        // ended.
        ResetStatsSeam();
        StatStatusLine() = {};
        StatsTest::TearDown();
    }
    // The checker holding a QSO (or spot) of dxcc on band.
    TSTCheck &Qso(const QString &dxcc, qint32 band, qint32 qth = 1)
    {
        // The checker is one shared object, so Clear comes first: a zone or prefix set by an
        // earlier query would otherwise still take part in this one.
        TSTCheck &check = GetSTCheck(MainConnection());
        check.Clear();
        check.SetDXCC(dxcc);
        check.SetBandID(band);
        check.SetModeID(kMode);
        check.SetMyQTHID(qth);
        return check;
    }
    // The quick status of one statistic for dxcc on band.
    int Status(const QString &dxcc, qint32 band, qint32 statID = 1)
    {
        for (const TQuickStatus &s : QuickStatusList(Qso(dxcc, band)))
            if (s.StatID == statID)
                return s.Status;
        // -1 says that the statistic is not in the list at all, which differs from the 0 of a
        // listed statistic that does not apply.
        return -1;
    }
};

TEST_F(InMemory, StatusLineNamesEachStatisticWhileItIsRead)
{
    QStringList shown;
    int restored = 0;
    // Records the number of held reports along with the text. A count of 0 beside the first name
    // shows that the line appears before that report is added, not after.
    StatStatusLine().Show = [&](const QString &text) {
        shown << text + "|" + QString::number(GetInMemoryStatisticController().Count());
    };
    StatStatusLine().Restore = [&] { ++restored; };
    LoadDictionary(0, tnk::test::sourceDir() + "/../data/TARNWIK5.MLD");
    // 99 is no defined statistic: it is passed over without a line, and 2 behind it is still read.
    // Restore is expected once for the whole call, not once for each report.
    GetInMemoryStatisticController().Prepare(MainConnection(), "1,99,2", "1", nullptr);
    UnloadDictionary();
    // Shown before each report is read, with the count of reports held so far.
    EXPECT_EQ(shown,
              QStringList({"Calculating statistic DXCC ...|0", "Calculating statistic DL only ...|1"}));
    EXPECT_EQ(restored, 1);
    // Held reports are not read again: the line stays as it is.
    shown.clear();
    GetInMemoryStatisticController().Prepare(MainConnection(), "1,2", "1", nullptr);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(restored, 1);
}

TEST_F(InMemory, ALogWithoutQsosGivesEmptyReportsWithoutAMessage)
{
    MainConnection().Execute("DELETE FROM LOGBOOK");
    QStringList told;
    // The hook answers each message box with Ok and keeps its text, so a box shown by Prepare
    // would turn up in told.
    TDialogHookScope hooks([&told](const TMessageBoxRequest &box) {
        told << box.text;
        return TMsgBox::Ok;
    });
    GetInMemoryStatisticController().Prepare(MainConnection(), "1,2", "1", nullptr);
    EXPECT_EQ(told, QStringList());
    ASSERT_EQ(GetInMemoryStatisticController().Count(), 2);
    // New, not -1: the reports exist and can be asked although they have no QSO.
    EXPECT_EQ(Status("DL", kBand), TCellStatus::New);

    // the report the operator asks for still says that it is empty
    TStatReportList asked;
    // This list is built by hand and leaves TellEmpty at its default, so filling it from the empty
    // log brings exactly one box. The tests that fill a quick view set it to false.
    ASSERT_TRUE(asked.SetStatistic(MainConnection(), 1, "DXCC"));
    TStatisticDataModule::FillReportList(MainConnection(), &asked, nullptr);
    EXPECT_EQ(told.size(), 1);
}

TEST_F(InMemory, HeldReportsFollowEveryAnnouncedChangeAsTheLogCountsIt)
{
    AddStat({3, "DXCC LoTW", "P_DXCC", "PQTH", "", "M", 0, 0, 1});
    // QSOs 2, 3 and 8 are confirmed and share key and band with the unconfirmed QSO 1. Losing one
    // confirmation must therefore leave the cell confirmed, which works only if the others are
    // still taken into account.
    AddQso(2, "DL", kBand, kMode, 1, 0, 1);
    AddQso(3, "DL", kBand, kMode, 1, 0, 1);
    AddQso(8, "DL", kBand, kMode, 1, 0, 1);
    AddQso(4, "K", kBand, kMode);
    AddQso(5, "K", kOtherBand, kMode);
    Exec("UPDATE LOGBOOK SET L_QTHID = 4 WHERE L_QSONR = 5"); // one worked QTH, two QSOs
    AddQso(6, "JA", kBand, kMode, 1, 1);                      // incomplete
    AddQso(7, "ZL", kOtherBand, kMode, 2);                    // from the other own QTH
    FollowQSOChanges([]() -> TZDQ_ADOConnection & { return MainConnection(); });
    GetInMemoryStatisticController().Prepare(MainConnection(), "1,2,3", "1", nullptr);
    ASSERT_EQ(GetInMemoryStatisticController().Count(), 3);
    // A quick view of the LoTW statistic over every own QTH.
    QObject view;
    {
        auto report = std::make_unique<TStatReportList>();
        report->TellEmpty = false;
        ASSERT_TRUE(report->SetStatistic(MainConnection(), 3, QString()));
        TStatisticDataModule::FillReportList(MainConnection(), report.get(), nullptr);
        GetStQuickViewController().RegisterView(GetSTCheck(MainConnection()), &view, std::move(report));
    }
    QObject lateView;
    // The two halves of an announcement. before has to go out while the rows still hold their old
    // values, since these cannot be read after the write; a new QSO has none and needs only after.
    const auto before = [](const QList<qint32> &nrs) { emit DatabaseNotifier().QSOsAboutToChange(nrs); };
    const auto after = [](int kind, qint32 nr) { emit DatabaseNotifier().QSOsChanged(kind, nr); };
    // The roads run in order on one log, and each starts from what the earlier ones left. QSO 9,
    // saved in the first, gets its LoTW confirmation in the seventh, so moving or dropping a road
    // changes the later ones.
    const struct {
        const char *road;
        std::function<void()> change;
    } roads[] = {
        {"a new QSO",
         [&] {
             AddQso(9, "VK", kOtherBand, kMode);
             after(QSONewSaved, 9);
         }},
        {"the worked QTH's entity changed for all its QSOs",
         [&] {
             // QSOs 4 and 5 share worked QTH 4, so a change to that one row moves both to KH6. The
             // note must cover both, although the announcement afterwards names only QSO 4.
             before(QSOsSharingRows(MainConnection(), 4, 4, 0));
             Exec("UPDATE PQTH SET P_DXCC = 'KH6' WHERE P_QTHID = 4");
             after(QSOEditedSaved, 4);
         }},
        {"one of three confirmed QSOs deleted",
         [&] {
             before({2});
             Exec("DELETE FROM LOGBOOK WHERE L_QSONR = 2");
             after(QSOsDeleted, 2);
         }},
        {"a card taken back beside a confirmed QSO",
         [&] {
             before({3});
             Exec("UPDATE LOGBOOK SET L_QSL_RECEIVED = 0 WHERE L_QSONR = 3");
             after(QSOEditedSaved, 3);
         }},
        {"a band corrected",
         [&] {
             // The last confirmation of DL on kBand leaves with QSO 8: 2 is deleted and 3 has lost
             // its card. QSOs 1 and 3 remain, so kBand falls back to worked while kOtherBand gains
             // a confirmed QSO.
             before({8});
             Exec(QStringLiteral("UPDATE LOGBOOK SET L_BANDID = %1 WHERE L_QSONR = 8").arg(kOtherBand));
             after(QSOEditedSaved, 8);
         }},
        {"a card ticked for an incomplete QSO",
         [&] {
             // An incomplete QSO does not count, so its card must not either; JA is still expected
             // to be New at the end.
             before({6});
             Exec("UPDATE LOGBOOK SET L_QSL_RECEIVED = 1 WHERE L_QSONR = 6");
             after(QSOEditedSaved, 6);
         }},
        {"a LoTW confirmation",
         [&] {
             before({9});
             Exec("UPDATE LOGBOOK SET L_LOTW_RECEIVED = 1 WHERE L_QSONR = 9");
             after(QSOEditedSaved, 9);
         }},
        {"a write given up, then a new QSO",
         [&] {
             // No announcement for QSOs 1 and 9 follows this note. When QSO 10 is announced
             // instead, the figures noted for those two must not be subtracted or added.
             before({1, 9});
             AddQso(10, "DL", kOtherBand, kMode);
             after(QSONewSaved, 10);
         }},
        {"a quick view opened while a change is under way",
         [&] {
             // The view's report is filled after the note and before the write. It has QSO 10
             // still on kOtherBand, yet it did not exist when the old figures were taken.
             before({10});
             auto report = std::make_unique<TStatReportList>();
             report->TellEmpty = false;
             ASSERT_TRUE(report->SetStatistic(MainConnection(), 1, QString()));
             TStatisticDataModule::FillReportList(MainConnection(), report.get(), nullptr);
             GetStQuickViewController().RegisterView(GetSTCheck(MainConnection()), &lateView,
                                                     std::move(report));
             Exec(QStringLiteral("UPDATE LOGBOOK SET L_BANDID = %1 WHERE L_QSONR = 10").arg(kBand));
             after(QSOEditedSaved, 10);
         }},
        {"a stored QSO changed without a note",
         [&] {
             // Without a note the earlier figures of QSO 1 are unknown and no difference can be
             // taken; the held reports must still come out as the log counts them.
             Exec(QStringLiteral("UPDATE LOGBOOK SET L_BANDID = %1 WHERE L_QSONR = 1").arg(kOtherBand));
             after(QSOEditedSaved, 1);
         }},
        {"QSOs changed together",
         [&] {
             // Every card changes at once, so the announcement carries 0 in place of a QSO number.
             Exec("UPDATE LOGBOOK SET L_QSL_RECEIVED = 1");
             after(QSOsChangedTogether, 0);
         }},
    };
    for (const auto &road : roads) {
        // Compared after each road and labelled with its name, so that a failure points to the
        // change that caused it and not to the end of the sequence.
        road.change();
        tnk::test::ExpectHeldReportsAsCounted(road.road);
    }
    // The figures the spot window reads, after the QTH moved to KH6 and every card arrived.
    EXPECT_EQ(Status("KH6", kOtherBand), TCellStatus::Confirmed);
    // K's only QSO on kOtherBand was number 5, which went to KH6 with the shared QTH. The old key
    // must lose the QSO as well as the new one gain it.
    EXPECT_EQ(Status("K", kOtherBand), TCellStatus::New);
    EXPECT_EQ(Status("JA", kBand), TCellStatus::New);
    // Both view objects live on this test's stack while the controller outlives the test, so they
    // are taken out before they go out of scope.
    GetStQuickViewController().UnregisterView(&view);
    GetStQuickViewController().UnregisterView(&lateView);
}

TEST_F(InMemory, StatisticsThatDoNotApplyGiveZeroAndTheListEndsAtAGap)
{
    auto &c = GetInMemoryStatisticController();
    c.Prepare(MainConnection(), "1,2,99", "", nullptr);
    ASSERT_EQ(c.Count(), 2); // 99 is no statistic
    // Statistic 2 is held but its condition shuts out F, hence 0 and not New.
    EXPECT_EQ(Status("F", kBand, 2), 0);
    EXPECT_EQ(Status("DL", kBand, 2), TCellStatus::Worked);

    int position = 0;
    // The position is passed by reference and moves on with each call. The first call takes 2; the
    // second meets x, returns null and leaves the position at 2, so the 1 behind the gap is not
    // reached by a caller that stops at null.
    EXPECT_EQ(c.NextReportInList(position, "2,x,1"), c.ItemByStatID(2)->Report.get());
    EXPECT_EQ(c.NextReportInList(position, "2,x,1"), nullptr);
    EXPECT_EQ(position, 2);

    // Another own-QTH list rebuilds the report; the same list keeps it.
    const TStatReportList *before = c.ItemByStatID(1)->Report.get();
    c.Prepare(MainConnection(), "1", "", nullptr);
    EXPECT_EQ(c.ItemByStatID(1)->Report.get(), before);
    c.Prepare(MainConnection(), "1", "2", nullptr);
    EXPECT_EQ(c.ItemByStatID(1)->Report->MyQTHs, "2");
    // QSO 1 was not made from own QTH 2, so the rebuilt report no longer counts it.
    EXPECT_EQ(Status("DL", kBand), TCellStatus::New);
}

TEST_F(InMemory, WindowReportFromItsSettingsSection)
{
    Exec("DELETE FROM STD_STATREP");
    Exec("INSERT INTO STD_STATREP (REPID, NAME, BANDS, MODES) VALUES (1000001, 'All', '\"20m\"', '\"CW\"')");
    int asked = 0;
    // Stands in for the selection window: it counts how often it is asked and declines, so a
    // loader that has to ask must fail.
    StatsSeam().ShowStatRepSelection = [&asked](int mode) {
        EXPECT_EQ(mode, 0);
        ++asked;
        return false;
    };
    SettingsIni().WriteString("Stat1", "Statistic", "DXCC,1000000");
    SettingsIni().WriteString("Stat1", "Report", "All,1000001,STD");
    ASSERT_TRUE(LoadWindowStatisticReport(MainConnection(), SettingsIni(), "Stat1"));
    // A reference to the module's current report, not a copy, so the checks after the later loads
    // see what those loads left in it.
    const TStatisticReportRecord &r = GetStatisticDataModule(SettingsIni()).CurrentReport;
    EXPECT_EQ(r.CurrentStatID, 1); // the id is unknown, the name finds it
    EXPECT_EQ(r.RepID, 1000001);
    EXPECT_TRUE(r.IsStandard);
    EXPECT_EQ(asked, 0);

    // Nothing was stored for this section, so the loader has to ask. After the refusal the report
    // just loaded must be gone: RepID -1 and statistic 0.
    EXPECT_FALSE(LoadWindowStatisticReport(MainConnection(), SettingsIni(), "$$WCancel$$"));
    EXPECT_EQ(r.RepID, -1);
    EXPECT_EQ(r.CurrentStatID, 0);
    EXPECT_EQ(asked, 1);
    // Here the statistic is known but the report is not. A valid statistic alone is not enough,
    // and the selection is asked for a second time.
    SettingsIni().WriteString("Stat2", "Statistic", "DXCC,1");
    SettingsIni().WriteString("Stat2", "Report", "Gone,5,PRIV");
    EXPECT_FALSE(LoadWindowStatisticReport(MainConnection(), SettingsIni(), "Stat2"));
    EXPECT_EQ(asked, 2);
}

// The QSO window's saves, edits and deletes keep the held report equal to one read from the log again.
class HeldAfterEntry : public InMemory {
protected:
    void SetUp() override
    {
        InMemory::SetUp();
        SettingsIni().WriteString("Callbook-CD", "CDType", "None");
        // Reset before the check is registered, since a reset afterwards would drop it again.
        ResetQsoEntryServices();
        // The window's own check, as the statistics register it.
        QsoEntryServices().MakeStatCheck = []() -> std::unique_ptr<TEntryStatCheck> {
            return std::make_unique<TEntrySTCheck>(MainConnection());
        };
        Exec("DELETE FROM MYQTH");
        Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_QTH, MY_TIMEDIFF, MY_ADDRID, "
             "My_DefaultCondID, "
             "My_DefaultEventID) VALUES (2, 'Berlin', 'DL9ZZ', 'Berlin', " +
             QString::number(WindowsUtcOffset()) + ", 0, 0, 0), (3, 'Bonn', 'DL9ZZ', 'Bonn', " +
             QString::number(WindowsUtcOffset()) + ", 0, 0, 0)");
        // The own QTHs are now 2 and 3, and the held report is prepared for 2 alone. QSO 1 moves
        // there so that DL is in the report from the start.
        Exec("UPDATE LOGBOOK SET L_MyQTHID = 2");
        LogDBState().CurrentMyQTHID = 2;
        defaultAnswer = TMsgBox::Yes;
        FollowQSOChanges([]() -> TZDQ_ADOConnection & { return MainConnection(); });
        GetInMemoryStatisticController().Prepare(MainConnection(), "1", "2", nullptr);
        entry = std::make_unique<TQSOEntry>(MainConnection(), SettingsIni(), LogDBState(), ProgramValues());
        entry->LoadSettingsSection(QString());
        entry->ReadSettings();
        entry->EnterNewMode(true);
    }
    void TearDown() override
    {
        // The entry was built on the connection, the settings and the log state, so it is
        // destroyed before any of these are reset.
        entry.reset();
        ResetQsoEntryServices();
        ResetLogDBState();
        InMemory::TearDown();
    }
    void Set(tnk::dataset::TDataSet &ds, const char *field, const QVariant &value)
    {
        ds.FieldByName(QString::fromLatin1(field)).SetValue(value);
    }
    // A report's status of the key on the band.
    static int Cell(TStatReportList &report, const QString &key, qint32 band)
    {
        // KeyCellStatus takes no key and reads the one evaluated last, so EvaluateKey has to come
        // first.
        report.EvaluateKey(key);
        const int column = report.FindGroupColumn(band, kMode);
        // A band without a column gives -1, while a row below 1 is raised to 1: row 0 and column 2
        // read the cell at 1, 2.
        return column > 0 ? report.KeyCellStatus(std::max(report.FindGroupRow(band, kMode), 1), column) : -1;
    }
    // Every key on both bands, as the held report has it and as the log counts it now.
    void ExpectHeldAsInTheLog(const char *step)
    {
        // A controller of its own, so reading the log here leaves the process-wide held reports
        // untouched. Reloading those instead would hide any difference.
        TinMemoryStatisticController fromLog;
        fromLog.Prepare(MainConnection(), "1", "2", nullptr);
        TStatReportList *held = GetInMemoryStatisticController().ItemByStatID(1)->Report.get();
        TStatReportList *read = fromLog.ItemByStatID(1)->Report.get();
        QStringList heldCells, readCells;
        // DL comes from QSO 1, ZL is the key each case saves, and VK is where the entity edit
        // moves it; with two bands that makes six cells. Comparing all of them also catches a QSO
        // left behind under its old key.
        for (const char *key : {"DL", "ZL", "VK"})
            for (const qint32 band : {kBand, kOtherBand}) {
                const QString at = QStringLiteral("%1/%2=").arg(key).arg(band);
                heldCells << at + QString::number(Cell(*held, key, band));
                readCells << at + QString::number(Cell(*read, key, band));
            }
        EXPECT_EQ(heldCells, readCells) << step;
    }

    std::unique_ptr<TQSOEntry> entry;
};

TEST_F(HeldAfterEntry, SavesEditsAndDeletesKeepTheHeldReportAsTheLogCountsIt)
{
    // Each edit as the window's boxes and pages hand it over.
    const struct {
        const char *what;
        int incomplete;
        std::function<void(TQSOEntry &)> edit;
        bool twin = false; // beside a complete QSO of the same key and band
    } cases[] = {
        {"another band", 0, [](TQSOEntry &e) { e.BandBoxLeft(GetBandList().NameOfID(kOtherBand)); }},
        {"another entity", 0,
         [](TQSOEntry &e) {
             e.EditPQTH();
             e.DXCCBoxChanged("VK");
         }},
        {"another own QTH", 0,
         [](TQSOEntry &e) {
             // The page takes the own QTH from the log state, so 3 is set just for this call. The
             // QSO then leaves the report, which covers own QTH 2; going back to 2 keeps the next
             // case's QSOs inside it.
             LogDBState().CurrentMyQTHID = 3;
             e.OwnConditionsPageLeft();
             LogDBState().CurrentMyQTHID = 2;
         }},
        // Beside a complete QSO of the same key, which the incomplete one must not take away.
        {"an incomplete QSO", 1, [](TQSOEntry &e) { e.BandBoxLeft(GetBandList().NameOfID(kOtherBand)); }},
        // A save refused for an empty mode, then the mode given back: the QSO leaves its key once.
        {"a save refused first", 0,
         [](TQSOEntry &e) {
             // Mode 0 makes the save fail, and a refused save stays in edit mode. The second save
             // then succeeds, and the old figures must be taken off once, not twice; the twin
             // would show a second removal.
             e.LogBook().FieldByName("L_MODEID").SetValue(0);
             e.SaveQSO();
             ASSERT_TRUE(e.IsEditMode());
             e.EditLogBook();
             e.LogBook().FieldByName("L_MODEID").SetValue(kMode);
         },
         true},
    };
    TQSOEntry &e = *entry;
    // Saves a ZL QSO on kBand and returns the highest number in the log. QSO 1 is kept throughout,
    // so a refused save into an otherwise empty log returns 1, which the caller's check rejects.
    const auto saveZL = [&](int incomplete) {
        e.EditLogBook();
        Set(e.LogBook(), "L_CALL", "ZL1AA");
        // Lets events queued by the new call run before mode, band and entity are set.
        QCoreApplication::processEvents();
        e.EditLogBook();
        Set(e.LogBook(), "L_MODEID", kMode);
        e.BandBoxLeft(GetBandList().NameOfID(kBand));
        Set(e.LogBook(), "L_Incomplete", incomplete);
        e.EditPQTH();
        e.DXCCBoxChanged("ZL");
        e.SaveQSO();
        return Scalar("SELECT max(L_QSONR) FROM LOGBOOK").toInt();
    };
    for (const auto &c : cases) {
        // The twin is saved first, so the number returned by the next save belongs to the QSO
        // under test and the twin stays untouched by edit and deletion.
        if (c.incomplete || c.twin)
            saveZL(0);
        const qint32 nr = saveZL(c.incomplete);
        ASSERT_GT(nr, 1) << c.what << boxTexts().join(" | ").toStdString();
        ASSERT_EQ(Scalar(QStringLiteral("SELECT L_BANDID FROM LOGBOOK WHERE L_QSONR = %1").arg(nr)).toInt(),
                  kBand);
        ExpectHeldAsInTheLog((std::string(c.what) + ": saved").c_str());

        // Set before EnterEditMode, which takes no number itself.
        e.QSONrToLoad = nr;
        e.EnterEditMode(true);
        ASSERT_TRUE(e.IsEditMode()) << c.what;
        e.EditLogBook();
        c.edit(e);
        e.SaveQSO();
        // An accepted save returns the entry to new mode, whereas a refused one would still be in
        // edit mode.
        ASSERT_TRUE(e.IsNewMode()) << c.what << boxTexts().join(" | ").toStdString();
        ExpectHeldAsInTheLog((std::string(c.what) + ": edited").c_str());

        e.EnterDeleteMode(true);
        ASSERT_TRUE(e.DeleteOneQSO(nr)) << c.what;
        // As the window announces it once the deletion is done.
        emit DatabaseNotifier().QSOsChanged(QSOsDeleted, nr);
        e.EnterNewMode(true);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LOGBOOK WHERE L_QSONR = %1").arg(nr)).toInt(),
                  0);
        ExpectHeldAsInTheLog((std::string(c.what) + ": deleted").c_str());
        // This SQL removes twins as well but announces nothing, so the held reports are read again
        // to give the next case a log and a report with QSO 1 alone.
        Exec("DELETE FROM LOGBOOK WHERE L_QSONR > 1");
        GetInMemoryStatisticController().ReloadReports(MainConnection(), nullptr);
    }
}

} // namespace
