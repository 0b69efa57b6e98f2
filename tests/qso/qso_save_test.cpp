#include "core/base/exceptions.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "country/band_plan_editor.h"
#include "qso/qso_entry_services.h"
#include "qso_entry_fixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

class QsoSave : public QsoEntryTest {
protected:
    // A stored QSO with its date, as a saved one has.
    void Stored(int nr, const QString &call, int callId, int qthId = 0)
    {
        StoreQSO(nr, call, callId, qthId);
        Exec(QString("UPDATE LOGBOOK SET L_DATE = #05/01/2024#, L_TIME = #12:00:00# WHERE L_QSONR = %1")
                 .arg(nr));
    }
    void TearDown() override
    {
        ResetQRGBandChoice();
        QsoEntryTest::TearDown();
    }
    // The entry with the QSO-change notices recorded while it lives.
    TQSOEntry &Open()
    {
        TQSOEntry &e = OpenEntry();
        QObject::connect(&DatabaseNotifier(), &TDatabaseNotifier::QSOsChanged, &e,
                         [this](int kind, qint32 nr) { changes.emplace_back(kind, nr); });
        return e;
    }
    // Types a call as the operator does: the reaction runs once the field's handler has returned.
    void Type(const QString &call)
    {
        entry->EditLogBook();
        entry->LogBook().FieldByName("L_CALL").SetValue(call);
        QCoreApplication::processEvents();
    }
    void SetL(const char *field, const QVariant &value)
    {
        entry->EditLogBook();
        entry->LogBook().FieldByName(field).SetValue(value);
    }
    QVariant C(const char *field) { return entry->CallBook().FieldByName(field).Value(); }
    QVariant P(const char *field) { return entry->PQTH().FieldByName(field).Value(); }
    // The stored QSO in edit mode.
    void Edit(int nr)
    {
        entry->QSONrToLoad = nr;
        entry->EnterEditMode(true);
        ASSERT_TRUE(entry->IsEditMode());
    }

    std::vector<std::pair<int, qint32>> changes;
};

TEST_F(QsoSave, SaveOnAnEmptyLogWritesTheThreeRowsLinkedAndTellsEveryForm)
{
    TQSOEntry &e = Open();
    const int qsos = DBForm().QSORowCount, calls = DBForm().CallBookRowCount;
    Type("dl1abc");
    EXPECT_EQ(L("L_CALL").toString(), "DL1ABC");
    EXPECT_TRUE(e.FirstQSO);
    EXPECT_EQ(P("P_QTHNAME").toString(), "HomeQTH");
    e.SaveQSO();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(Text("SELECT C_CALL FROM CALLBOOK WHERE C_CALLID = 1"), "DL1ABC");
    EXPECT_EQ(Int("SELECT C_QTHID FROM CALLBOOK WHERE C_CALLID = 1"), 1);
    EXPECT_EQ(Text("SELECT P_QTHNAME FROM PQTH WHERE P_QTHID = 1 AND P_CALLID = 1"), "HomeQTH");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK WHERE L_QSONR = 1 AND L_CALLID = 1 AND L_QTHID = 1 AND "
                  "L_CALL = 'DL1ABC'"),
              1);
    EXPECT_EQ(changes, (std::vector<std::pair<int, qint32>>{{1, 1}}));
    EXPECT_EQ(DBForm().QSORowCount, qsos + 1);
    EXPECT_EQ(DBForm().CallBookRowCount, calls + 1);
    // The window starts the next QSO.
    EXPECT_TRUE(e.IsNewMode());
    EXPECT_TRUE(L("L_CALL").toString().isEmpty());

    // From the round window once, then the mode again; a known station gets no second call-book row.
    e.FromRound = true;
    Type("DL1ABC");
    EXPECT_FALSE(e.FirstQSO);
    e.SaveQSO();
    Type("DL2XYZ");
    e.SaveQSO();
    EXPECT_EQ(changes, (std::vector<std::pair<int, qint32>>{{1, 1}, {7, 2}, {1, 3}}));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CALLBOOK WHERE C_CALL = 'DL1ABC'"), 1);
    EXPECT_EQ(Int("SELECT L_CALLID FROM LOGBOOK WHERE L_QSONR = 2"), 1);
    EXPECT_EQ(Int("SELECT L_CALLID FROM LOGBOOK WHERE L_QSONR = 3"), 2);
}

TEST_F(QsoSave, AFailedQSOWriteLeavesNoRowsAndTheEntryForTheNextSave)
{
    TQSOEntry &e = Open();
    MainConnection().Jet().executeNative(
        "CREATE TRIGGER refuse_qso BEFORE INSERT ON LOGBOOK BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const int qsos = DBForm().QSORowCount, calls = DBForm().CallBookRowCount;
    Type("DL1ABC");
    SetL("L_RSTR", "57");
    e.SaveQSO();
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().front().startsWith("DB-Error: ")) << boxTexts().front().toStdString();
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CALLBOOK"), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM PQTH"), 0);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(DBForm().QSORowCount, qsos);
    EXPECT_EQ(DBForm().CallBookRowCount, calls);
    // The entry is still on screen, its rows to be inserted as before.
    EXPECT_TRUE(e.IsNewMode());
    EXPECT_EQ(e.LogBook().State(), tnk::dataset::DataSetState::Insert);
    EXPECT_EQ(e.CallBook().State(), tnk::dataset::DataSetState::Insert);
    EXPECT_EQ(e.PQTH().State(), tnk::dataset::DataSetState::Insert);
    EXPECT_EQ(L("L_CALL").toString(), "DL1ABC");
    EXPECT_EQ(L("L_RSTR").toString(), "57");
    EXPECT_EQ(C("C_CALL").toString(), "DL1ABC");
    EXPECT_EQ(C("C_CALLID").toInt(), -1);
    EXPECT_EQ(P("P_QTHNAME").toString(), "HomeQTH");

    MainConnection().Jet().executeNative("DROP TRIGGER refuse_qso");
    e.SaveQSO();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(
        Int("SELECT COUNT(*) FROM LOGBOOK L INNER JOIN CALLBOOK C ON L.L_CALLID = C.C_CALLID INNER JOIN "
            "PQTH P ON L.L_QTHID = P.P_QTHID WHERE P.P_CALLID = C.C_CALLID AND L.L_CALL = 'DL1ABC' "
            "AND C.C_CALL = 'DL1ABC' AND L.L_RSTR = '57'"),
        1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CALLBOOK"), 1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM PQTH"), 1);
}

TEST_F(QsoSave, SequenceNumberAndFrequencyOfASavedQSO)
{
    TQSOEntry &e = Open();
    Type("DL1ABC");
    SetL("L_QSOSEQNR", 500);
    SetL("L_BANDID", 3);
    SetL("L_QRG", 0);
    e.SaveQSO();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(Int("SELECT L_QRG FROM LOGBOOK WHERE L_QSONR = 1"), 7000);
    EXPECT_EQ(Int("SELECT L_QSOSEQNR FROM LOGBOOK WHERE L_QSONR = 1"), 500);
    EXPECT_EQ(L("L_QSOSEQNR").toInt(), 501);
    Type("DL2XYZ");
    e.SaveQSO();
    EXPECT_EQ(Int("SELECT L_QSOSEQNR FROM LOGBOOK WHERE L_QSONR = 2"), 501);
    EXPECT_EQ(L("L_QSOSEQNR").toInt(), 502);
}

TEST_F(QsoSave, BandAndQRGThatDisagree)
{
    TQSOEntry &e = Open();
    // Both values at once, as a transceiver gives them: the check runs only when asked below.
    const auto SetBandAndQRG = [this](TQSOEntry &entry, qint32 band, qint32 qrg) {
        entry.QRGChecking = true;
        SetL("L_BANDID", band);
        SetL("L_QRG", qrg);
        entry.QRGChecking = false;
    };
    int asked = 0;
    e.AskBandQRGConflict = [&] {
        ++asked;
        return 2;
    };
    const struct {
        qint32 acceptedBand, acceptedQRG, band, qrg;
        qint32 band_after, qrg_after;
    } cases[] = {
        {5, 14025, 5, 7030, 3, 7030},   // only the QRG changed: the band follows
        {5, 14025, 3, 14025, 3, 7000},  // only the band changed: the QRG goes to its low end
        {5, 14025, 5, 14100, 5, 14100}, // inside the band: nothing to do
    };
    for (const auto &c : cases) {
        e.AcceptedBandID = c.acceptedBand;
        e.AcceptedQRG = c.acceptedQRG;
        SetBandAndQRG(e, c.band, c.qrg);
        e.BandQRGCheck(true);
        EXPECT_EQ(L("L_BANDID").toInt(), c.band_after) << c.band << " " << c.qrg;
        EXPECT_EQ(L("L_QRG").toInt(), c.qrg_after) << c.band << " " << c.qrg;
        EXPECT_EQ(e.AcceptedBandID, c.band_after);
        EXPECT_EQ(e.AcceptedQRG, c.qrg_after);
    }
    EXPECT_EQ(asked, 0);

    // Both changed: "Abbruch" cancels the save before anything is written.
    Type("DL1ABC");
    e.AcceptedBandID = 5;
    e.AcceptedQRG = 14025;
    SetBandAndQRG(e, 3, 21100);
    e.SaveQSO();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(e.InputRejected);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK") + Int("SELECT COUNT(*) FROM CALLBOOK"), 0);
    EXPECT_EQ(L("L_CALL").toString(), "DL1ABC");
    try {
        SetBandAndQRG(e, 5, 28100);
        e.BandQRGCheck(true);
        FAIL() << "accepted";
    } catch (const TNKInputError &ex) {
        EXPECT_EQ(ex.Message(), "Canceled due to Band QRG missmatch");
    }
    // A policy chosen in the dialog answers without asking.
    QRGBandChoice() = 2;
    SetBandAndQRG(e, 3, 21100);
    e.BandQRGCheck(true);
    EXPECT_EQ(L("L_BANDID").toInt(), 7);
    EXPECT_EQ(asked, 2);
}

TEST_F(QsoSave, TypedCallsAndTheUnsavedQSOQuestion)
{
    TQSOEntry &e = Open();
    std::vector<int> answers;
    int answer = 5;
    e.AskUnsavedQSO = [&] {
        answers.push_back(0);
        return answer;
    };
    Type("DL1ABC");
    EXPECT_EQ(e.CallFontColor, e.Options.ColorofFirstQSO);
    e.Options.ColorofFirstQSO = 0x00FF00;
    // The same call in another case or with blanks: nothing happens.
    Type(" dl1 abc");
    EXPECT_EQ(L("L_CALL").toString(), "DL1ABC");
    EXPECT_TRUE(answers.empty());

    SetL("L_DATE", QDateTime(QDate(2021, 6, 1), QTime(0, 0)));
    SetL("L_TIME", QDateTime(QDate(1899, 12, 30), QTime(10, 11, 12)));
    SetL("L_RSTR", "57");
    SetL("L_QRG", 14025);
    Type("DL1ABD"); // "Rufzeichen korrigieren"
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(e.CurrentCall, "DL1ABD");
    EXPECT_EQ(C("C_CALL").toString(), "DL1ABD");
    EXPECT_EQ(L("L_DATE").toDateTime().date(), QDate(2021, 6, 1));
    EXPECT_EQ(L("L_TIME").toDateTime().time(), QTime(10, 11, 12));
    EXPECT_EQ(L("L_RSTR").toString(), "57");
    EXPECT_EQ(L("L_QRG").toInt(), 14025);
    EXPECT_EQ(e.CallFontColor, 0x00FF00);

    // "Neues QSO, Feldinhalte beibehalten": the next call keeps what was typed, band and QRG too.
    answer = 1;
    SetL("L_BANDID", 3);
    SetL("L_QRG", 7012);
    Type("G3XYZ");
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_EQ(e.CurrentCall, "G3XYZ");
    EXPECT_EQ(L("L_BANDID").toInt(), 3);
    EXPECT_EQ(L("L_QRG").toInt(), 7012);
    EXPECT_EQ(L("L_RSTR").toString(), "57");

    // A search pattern is not analysed: no call-book row, no QTH.
    e.ResetEntry(true);
    Type("DL?ABC");
    EXPECT_EQ(L("L_CALL").toString(), "DL?ABC");
    EXPECT_TRUE(C("C_CALL").toString().isEmpty());
    EXPECT_TRUE(P("P_QTHNAME").toString().isEmpty());
}

TEST_F(QsoSave, DuplicatesCountOnlyWithinTheCurrentEvent)
{
    Stored(7, "DL1ABC", 3);
    Exec("INSERT INTO Events (MY_EVENTID, MY_EVENT) VALUES (5, 'Contest')");
    LogDBState().CurrentMyEventID = 5;
    SettingsIni().WriteString("QSO_Edit", "DupCheck", "1");
    SettingsIni().WriteString("QSO_Edit", "BAND", "5");
    TQSOEntry &e = Open();
    int beeps = 0;
    e.Beep = [&] { ++beeps; };
    constexpr qint32 untouched = 0x123456, red = 0x0000FF;
    const QString now = QDate::currentDate().toString("MM/dd/yyyy");
    const struct {
        const char *start, *end; // Jet literals, or null for none
        bool modeCounts;
        qint32 color;
    } cases[] = {
        {nullptr, nullptr, false, red}, // no bounds: the earlier QSO on the band counts
        {nullptr, nullptr, true, 0},    // ... but not in another mode when the mode counts
        {"#01/01/2024#", "#12/31/2024#", false, untouched}, // now is outside the event: no check
        {"#06/01/2024#", nullptr, false, 0},                // the QSO lies before the event
        {"#05/01/2024 11:00:00#", nullptr, false, red},
    };
    for (const auto &c : cases) {
        Exec(QString("UPDATE Events SET MY_START = %1, MY_END = %2 WHERE MY_EVENTID = 5")
                 .arg(c.start ? c.start : "NULL", c.end ? QString(c.end) : QString("NULL")));
        e.Options.ModeMakesQSODup = c.modeCounts;
        e.ResetEntry(true);
        e.CallFontColor = untouched;
        boxes.clear();
        Type("DL1ABC");
        EXPECT_EQ(e.CallFontColor, c.color) << c.start << " " << c.modeCounts;
        EXPECT_EQ(boxTexts().contains("DUPQSO"), c.color == red) << c.start;
    }
    EXPECT_EQ(beeps, 2);
    Q_UNUSED(now);
}

TEST_F(QsoSave, ChangingTheCallOfAStoredQSORenamesOrCopiesItsCallBookRow)
{
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        Exec("DELETE FROM LOGBOOK");
        Exec("DELETE FROM CALLBOOK");
        Exec("DELETE FROM PQTH");
        DBForm().LoadCallBookCounters();
        Stored(7, "DL1ABC", 3, 10);
        Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME) VALUES (10, 3, 'HomeQTH')");
        Exec("UPDATE LOGBOOK SET L_LOTW_Status = 'Y', L_eQSL_Status = 'Y' WHERE L_QSONR = 7");
        if (shared)
            Stored(8, "DL1ABC", 0, 10), Exec("UPDATE LOGBOOK SET L_CALLID = 3 WHERE L_QSONR = 8");
        TQSOEntry &e = Open();
        Edit(7);
        Type("DL7NEW");
        EXPECT_TRUE(L("L_LOTW_Status").toString().isEmpty());
        e.SaveQSO();
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
        EXPECT_EQ(Text("SELECT L_CALL FROM LOGBOOK WHERE L_QSONR = 7"), "DL7NEW");
        EXPECT_TRUE(Text("SELECT L_LOTW_Status FROM LOGBOOK WHERE L_QSONR = 7").isEmpty());
        EXPECT_TRUE(Text("SELECT L_eQSL_Status FROM LOGBOOK WHERE L_QSONR = 7").isEmpty());
        const int newId = Int("SELECT L_CALLID FROM LOGBOOK WHERE L_QSONR = 7");
        EXPECT_EQ(Text(QString("SELECT C_CALL FROM CALLBOOK WHERE C_CALLID = %1").arg(newId)), "DL7NEW");
        EXPECT_EQ(Text("SELECT C_OP_NAME FROM CALLBOOK WHERE C_CALL = 'DL7NEW'"), "Hans");
        if (shared) {
            EXPECT_NE(newId, 3);
            EXPECT_EQ(Text("SELECT C_CALL FROM CALLBOOK WHERE C_CALLID = 3"), "DL1ABC");
            EXPECT_EQ(Int("SELECT COUNT(*) FROM PQTH WHERE P_QTHID = 10"), 1);
        } else {
            EXPECT_EQ(newId, 3);
            EXPECT_EQ(Int("SELECT COUNT(*) FROM CALLBOOK"), 1);
        }
        entry.reset();
    }
}

// The station page's choice of the home QTH: it lists the station's QTHs with the home QTH chosen, a
// choice is saved with the QSO, and the next QSO with the home call is logged at the chosen QTH.
TEST_F(QsoSave, TheHomeQTHChosenInTheEntryIsSavedAndTakenForTheNextQSO)
{
    Stored(7, "DL1ABC", 3, 10);
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH) VALUES (10, 3, 'HomeQTH', 'Bonn')");
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH) VALUES (11, 3, 'Garten', 'Bonn-Beuel')");
    Exec("UPDATE CALLBOOK SET C_QTHID = 10 WHERE C_CALLID = 3");
    TQSOEntry &e = Open();
    const auto listed = [&e] {
        QStringList names;
        for (const TListEntry &item : e.CallQTHList)
            names << item.Text + '=' + QString::number(item.Id);
        return names;
    };
    const auto chosen = [&e] {
        return e.CallQTHIndex < 0 ? -1 : e.CallQTHList.at(size_t(e.CallQTHIndex)).Id;
    };
    Type("DL1ABC");
    EXPECT_EQ(listed(), (QStringList{"HomeQTH=10", "Garten=11"}));
    EXPECT_EQ(chosen(), 10);
    EXPECT_EQ(P("P_QTHID").toInt(), 10);

    e.CallQTHListLeft(1);
    EXPECT_EQ(C("C_QTHID").toInt(), 11);
    e.SaveQSO();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(Int("SELECT C_QTHID FROM CALLBOOK WHERE C_CALLID = 3"), 11);
    EXPECT_TRUE(e.CallQTHList.empty()); // the new entry has no station yet

    Type("DL1ABC");
    EXPECT_EQ(P("P_QTHID").toInt(), 11);
    EXPECT_EQ(P("P_QTH").toString(), "Bonn-Beuel");
    EXPECT_EQ(chosen(), 11);
    // Leaving it without a choice takes the first entry.
    e.CallQTHListLeft(-1);
    EXPECT_EQ(C("C_QTHID").toInt(), 10);

    // Another station: its own list, here none.
    e.AskUnsavedQSO = [] { return 6; };
    Type("DL2XYZ");
    EXPECT_TRUE(e.CallQTHList.empty());
    EXPECT_EQ(e.CallQTHIndex, -1);
    EXPECT_EQ(Int("SELECT C_QTHID FROM CALLBOOK WHERE C_CALLID = 3"), 11);
}

TEST_F(QsoSave, RowsNoQSOUsesAnyMoreAreRemoved)
{
    Stored(7, "DL1ABC", 3, 10);
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME) VALUES (10, 3, 'HomeQTH')");
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME) VALUES (11, 3, '/P')");
    TQSOEntry &e = Open();
    Edit(7);
    // Moved to the station's other QTH: the old one is gone.
    e.EditPQTH();
    e.PQTH().FieldByName("P_QTHNAME").SetValue("/P");
    ASSERT_EQ(P("P_QTHID").toInt(), 11);
    e.SaveQSO();
    EXPECT_EQ(Int("SELECT L_QTHID FROM LOGBOOK WHERE L_QSONR = 7"), 11);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM PQTH WHERE P_QTHID = 10"), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM PQTH WHERE P_QTHID = 11"), 1);

    // The station's last QSO goes to another station: its call-book row goes, a manager's stays.
    for (const char *isManager : {"0", "1"}) {
        Exec("DELETE FROM CALLBOOK WHERE C_CALLID IN (3, 4)");
        Exec("UPDATE LOGBOOK SET L_CALLID = 3, L_CALL = 'DL1ABC' WHERE L_QSONR = 7");
        Exec(QString("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_IsQSLMgr) VALUES (3, 'DL1ABC', '%1')")
                 .arg(isManager));
        Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (4, 'DL2XYZ')");
        Edit(7);
        Type("DL2XYZ");
        e.SaveQSO();
        EXPECT_EQ(Int("SELECT L_CALLID FROM LOGBOOK WHERE L_QSONR = 7"), 4);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM CALLBOOK WHERE C_CALLID = 3"), QString(isManager) == "1" ? 1 : 0)
            << isManager;
    }
}

TEST_F(QsoSave, DeletingOneQSOAndAFailedDeletion)
{
    Stored(7, "DL1ABC", 3, 10);
    Stored(8, "DL2XYZ", 4);
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME) VALUES (10, 3, 'HomeQTH')");
    TQSOEntry &e = Open();
    std::vector<qint32> deleted;
    QObject::connect(&e, &TQSOEntry::QSODeleted, [&](qint32 nr) { deleted.push_back(nr); });
    e.EnterDeleteMode(true);
    DBForm().QSORowCount = 2;
    DBForm().CallBookRowCount = 2;
    EXPECT_TRUE(e.DeleteOneQSO(7));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK WHERE L_QSONR = 7"), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CALLBOOK WHERE C_CALLID = 3"), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM PQTH WHERE P_QTHID = 10"), 0);
    EXPECT_EQ(DBForm().QSORowCount, 1);
    EXPECT_EQ(DBForm().CallBookRowCount, 1);

    MainConnection().Jet().executeNative(
        "CREATE TRIGGER keep_calls BEFORE DELETE ON CALLBOOK BEGIN SELECT RAISE(ABORT, 'kept'); END");
    EXPECT_FALSE(e.DeleteOneQSO(8));
    EXPECT_EQ(boxTexts(), QStringList{"EQDFail"});
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK WHERE L_QSONR = 8"), 1); // rolled back
    EXPECT_EQ(DBForm().QSORowCount, 1);
    EXPECT_FALSE(LogDBState().InTransaction);
    EXPECT_EQ(deleted, std::vector<qint32>{7});
}

// Records what the window hands the proposal of the QSL action and answers as told.
struct ScriptedProposer : TQSLActionProposer {
    struct Log {
        std::vector<TQSLProposalInput> inputs;
        TQSLProposal answer;
        int newQSOs = 0;
        int chosen = 0;
    };
    explicit ScriptedProposer(Log &log) : log(log) {}
    void NewQSO() override { ++log.newQSOs; }
    void OperatorChose() override { ++log.chosen; }
    TQSLProposal Propose(const TQSLProposalInput &input) override
    {
        log.inputs.push_back(input);
        return log.answer;
    }
    Log &log;
};

TEST_F(QsoSave, QSLBoxesAndTheProposedAction)
{
    ScriptedProposer::Log log;
    QsoEntryServices().MakeQSLProposer = [&] { return std::make_unique<ScriptedProposer>(log); };
    QStringList added;
    QsoEntryServices().AddQSLAction = [&](const QString &a) { added << a; };
    TQSOEntry &e = Open();

    // "erhalten" on a QSO that has its card already changes nothing, not even the date.
    const QDateTime old(QDate(2020, 2, 2), QTime(0, 0));
    SetL("L_QSL_RECEIVED", 1);
    SetL("L_QSL_RECEIVED_date", old);
    e.QSLBoxClicked(0, true);
    EXPECT_EQ(L("L_QSL_RECEIVED_date").toDateTime(), old);
    e.QSLBoxClicked(0, false);
    EXPECT_EQ(L("L_QSL_RECEIVED").toInt(), 0);
    EXPECT_TRUE(L("L_QSL_RECEIVED_date").isNull());
    e.QSLBoxClicked(3, true);
    EXPECT_EQ(L("L_eQSL_RECEIVED").toInt(), 1);
    EXPECT_EQ(L("L_eQSL_RECEIVED_date").toDateTime().date(), QDate::currentDate());

    // The window hands over what it knows of the new call and writes what the proposal says.
    log.answer = {true, "First", false};
    LogDBState().CurrentMyQTHID = 4;
    Type("DL1ABC");
    ASSERT_FALSE(log.inputs.empty());
    EXPECT_TRUE(log.inputs.back().FirstQSO);
    EXPECT_EQ(log.inputs.back().MyQTHID, 4);
    EXPECT_EQ(L("L_QSL_ACTION").toString(), "First");
    log.answer = {true, "First+M", true};
    SetL("L_QSL_MGR", "dl9mgr");
    EXPECT_EQ(log.inputs.back().Manager, "dl9mgr");
    EXPECT_EQ(log.inputs.back().Action, "First");
    EXPECT_EQ(L("L_QSL_ACTION").toString(), "First+M");
    EXPECT_EQ(C("C_QSL_MGR").toString(), "dl9mgr");
    log.answer = {true, "normal", false};
    SetL("L_Incomplete", 1);
    EXPECT_TRUE(log.inputs.back().Incomplete);
    EXPECT_EQ(L("L_QSL_ACTION").toString(), "normal");
    // Nothing to write: the field stays; band and mode changes ask again.
    log.answer = {false, "Band", false};
    const size_t asked = log.inputs.size();
    SetL("L_BANDID", 7);
    EXPECT_EQ(log.inputs.size(), asked + 1);
    EXPECT_EQ(log.inputs.back().BandID, 7);
    EXPECT_EQ(L("L_QSL_ACTION").toString(), "normal");
    EXPECT_TRUE(added.isEmpty());

    // The operator's choice is the proposal's to know; the name joins the action list.
    e.QSLActionChosen("DIRECT");
    EXPECT_EQ(log.chosen, 1);
    EXPECT_EQ(added, QStringList{"DIRECT"});
    EXPECT_TRUE(e.QSLPage().RulesChanged);
    EXPECT_EQ(L("L_QSL_ACTION").toString(), "DIRECT");
    // A new QSO starts the proposal afresh.
    const int fresh = log.newQSOs;
    e.ResetEntry(true);
    EXPECT_EQ(log.newQSOs, fresh + 1);
}

TEST_F(QsoSave, LeavingTheOwnConditionsPageAssignsTheCurrentOwnStation)
{
    Stored(7, "DL1ABC", 3);
    Exec("UPDATE LOGBOOK SET L_MyQTHID = 1, L_MyCondID = 0, L_MyEventID = 0 WHERE L_QSONR = 7");
    TQSOEntry &e = Open();
    Edit(7);
    // The fixture's only own QTH has no call: there is no own station yet.
    e.OwnConditionsPageEntered();
    EXPECT_EQ(boxTexts(), QStringList{"NEEDMYCONDS"});

    Exec("UPDATE MYQTH SET MY_CALL = 'DL0AA' WHERE MY_QTHID = 1");
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL) VALUES (2, 'Portable', 'DL0AA/P')");
    Exec("INSERT INTO Events (MY_EVENTID, MY_EVENT) VALUES (4, 'Field Day')");
    std::vector<qint32> shown;
    QObject::connect(&e, &TQSOEntry::OwnStationIdsShown,
                     [&](qint32 q, qint32, qint32) { shown.push_back(q); });
    e.OwnConditionsPageEntered();
    EXPECT_EQ(shown, std::vector<qint32>{1});
    LogDBState().CurrentMyQTHID = 2; // picked on the page
    LogDBState().CurrentMyEventID = 4;
    e.OwnConditionsPageLeft();
    EXPECT_EQ(L("L_MyQTHID").toInt(), 2);
    EXPECT_EQ(L("L_MyEventID").toInt(), 4);
    e.SaveQSO();
    EXPECT_EQ(Int("SELECT L_MyQTHID FROM LOGBOOK WHERE L_QSONR = 7"), 2);
    EXPECT_EQ(changes, (std::vector<std::pair<int, qint32>>{{2, 7}}));
}

TEST_F(QsoSave, TickShowsLocalTimeProbesTheCWProgramAndChecksSchedulesDaily)
{
    TQSOEntry &e = Open();
    int started = 0, schedules = 0;
    e.StartCWProgram = [&] { ++started; };
    e.CheckSchedules = [&] { ++schedules; };
    QString shown;
    QObject::connect(&e, &TQSOEntry::LocalTimeChanged, [&](const QString &t) { shown = t; });
    e.RigLink().CWProgramAwaited = true;
    e.LastTickDate = QDate::currentDate().addDays(-1);
    for (int i = 0; i < 4; ++i)
        e.Tick();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(e.RigLink().CWProgramAwaited);
    EXPECT_EQ(schedules, 1);
    // Without a call the own local time.
    EXPECT_LE(std::abs(QTime::fromString(shown, "hh:mm:ss").secsTo(QTime::currentTime())), 2);
    // With a call the partner's: P_TIMEDIFF against the program's offset.
    Type("DL1ABC");
    e.EditPQTH();
    e.PQTH().FieldByName("P_TIMEDIFF").SetValue(-5);
    e.Tick();
    const int diff = QTime::currentTime().secsTo(QTime::fromString(shown, "hh:mm:ss"));
    EXPECT_TRUE(std::abs(diff + 5 * 3600) <= 2 || std::abs(diff - 19 * 3600) <= 2) << diff;
}

} // namespace
