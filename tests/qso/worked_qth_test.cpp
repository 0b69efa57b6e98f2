/*
 * Tests how an entry chooses, renames, copies and compares the QTH rows of a worked station and
 * fills them with country values. The fixture stores one QSO and two QTH rows, then loads the QSO
 * for editing, so a test starts on row 10. Writing a field through SetP sets off the entry's own
 * reaction, which may ask a question or move to another row. The tests then read the current
 * record, the lists and the snapshot. A QTH not yet posted has the id -1.
 */
#include "core/base/exceptions.h"
#include "core/db/data_module.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country_fixture.h"
#include "qso_entry_fixture.h"

#include <gtest/gtest.h>

namespace {

// DL1ABC (call id 3) with its home QTH 10 in Bonn and a portable QTH 11; QSO 7 from home. The
// country fixture puts DL1ABC into DL (WAZ 15 by the argument DL#@@@), region NRW, continent EU.
class WorkedQTH : public QsoEntryTest {
protected:
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        ASSERT_TRUE(tnk::test::OpenCountryFixture(home->file("CTRY.MDB")));
        StoreQSO(7, "DL1ABC", 3, 10);
        Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH, P_DXCC, P_REGION, P_CONTINENT, P_WAZ, "
             "P_ITU, P_SOURCEIND) VALUES (10, 3, 'HomeQTH', 'Bonn', 'DL', 'NRW', 'EU', 14, 28, 0)");
        // This row has no region, continent or zones, which the comparison in
        // SameQTHIgnoresContinentAndZones relies on.
        Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH, P_DXCC) VALUES (11, 3, '/P', 'Eifel', "
             "'DL')");
        OpenEntry();
        // Stands in for the question box: each call is counted and answered from answerYes, so a
        // test can also prove that nothing was asked.
        entry->Confirm = [this](const QString &) {
            ++questions;
            return answerYes;
        };
        // The number has to be set before EnterEditMode, which loads that QSO.
        entry->QSONrToLoad = 7;
        entry->EnterEditMode(true);
        ASSERT_EQ(P("P_QTHID").toInt(), 10);
    }
    void TearDown() override
    {
        // The entry is released before the country objects it works with are destroyed.
        entry.reset();
        DestroyCtryInfo();
        DestroyCtryDBForm();
        QsoEntryTest::TearDown();
    }
    QVariant P(const char *field) { return entry->PQTH().FieldByName(field).Value(); }
    void SetP(const char *field, const QVariant &value)
    {
        // A dataset field takes a value only in an edit or insert state. A new QTH already in
        // Insert stays there, so several SetP calls build up one pending row.
        entry->EditPQTH();
        entry->PQTH().FieldByName(field).SetValue(value);
    }
    // Searches by id, so tests need not know the order of the list; -1 finds the new QTH.
    QString NameListed(qint32 id)
    {
        for (const TListEntry &e : entry->QTHNameList)
            if (e.Id == id)
                return e.Text;
        return "<none>";
    }

    int questions = 0;
    bool answerYes = false;
};

TEST_F(WorkedQTH, EditedQSOShowsItsQTHWithTheCountryLists)
{
    ASSERT_EQ(entry->QTHNameList.size(), 2u);
    EXPECT_EQ(NameListed(11), "/P");
    EXPECT_EQ(entry->DXCCList, QStringList{"DL"});
    EXPECT_EQ(entry->DXCCIndex, 0);
    EXPECT_EQ(entry->CountryName, "Deutschland");
    EXPECT_EQ(entry->RegionList, QStringList{"NRW=Nordrhein-Westfalen"});
    EXPECT_EQ(entry->RegionIndex, 0);
    EXPECT_EQ(entry->QTHSnapshot.QTH, "Bonn");
    EXPECT_EQ(entry->QTHSnapshot.DXCC, "DL");
}

TEST_F(WorkedQTH, TypingAnExistingNameSwitchesWithoutAQuestion)
{
    SetP("P_QTHNAME", "/p");
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(P("P_QTHID").toInt(), 11);
    EXPECT_EQ(P("P_QTH").toString(), "Eifel");
    // The typed name served only as a search, ignoring case: no edit of row 10 or 11 is left
    // pending.
    EXPECT_FALSE(entry->PQTH().IsEditing());
    EXPECT_EQ(entry->QTHSnapshot.QTH, "Eifel");
}

TEST_F(WorkedQTH, NewNameAnsweredNoRenamesYesCopies)
{
    // With the answer no, the current row keeps its id and takes the new name.
    SetP("P_QTHNAME", "Urlaub");
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(P("P_QTHID").toInt(), 10);
    EXPECT_EQ(P("P_QTHNAME").toString(), "Urlaub");
    EXPECT_EQ(NameListed(10), "Urlaub");
    EXPECT_EQ(entry->QTHNameList.size(), 2u);

    answerYes = true;
    // With the answer yes, a new row is started, and its name loses the blanks around it.
    SetP("P_QTHNAME", " Berg ");
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(entry->PQTH().State(), tnk::dataset::DataSetState::Insert);
    EXPECT_EQ(P("P_QTHID").toInt(), -1);
    EXPECT_EQ(P("P_QTHNAME").toString(), "Berg");
    EXPECT_EQ(P("P_QTH").toString(), "Bonn"); // a copy of the current QTH
    EXPECT_EQ(P("P_REGION").toString(), "NRW");
    // The rename to Urlaub was still unposted when the copy began, so the database keeps the old
    // name.
    EXPECT_EQ(Text("SELECT P_QTHNAME FROM PQTH WHERE P_QTHID = 10"), "HomeQTH");
    EXPECT_EQ(NameListed(-1), "Berg");
}

// A pick in the QTH-name list chooses the station's QTH of that name without a question; picking the
// QTH shown (a new one too) changes nothing.
TEST_F(WorkedQTH, PickingANameFromTheListChoosesThatQTH)
{
    const auto pick = [this](const QString &name) {
        for (size_t i = 0; i < entry->QTHNameList.size(); ++i)
            if (entry->QTHNameList[i].Text == name)
                return entry->QTHNameListClicked(int(i));
        ADD_FAILURE() << "not listed: " << name.toStdString();
    };
    pick("/P");
    EXPECT_EQ(P("P_QTHID").toInt(), 11);
    EXPECT_EQ(P("P_QTH").toString(), "Eifel");
    EXPECT_EQ(questions, 0);

    answerYes = true;
    SetP("P_QTHNAME", "Berg");
    ASSERT_EQ(P("P_QTHID").toInt(), -1);
    SetP("P_QTH", "Gipfel");
    // Gipfel exists only in the pending row and would be lost if picking the QTH already shown
    // loaded or created it anew.
    pick("Berg");
    EXPECT_EQ(entry->PQTH().State(), tnk::dataset::DataSetState::Insert);
    EXPECT_EQ(P("P_QTH").toString(), "Gipfel");

    pick("HomeQTH");
    EXPECT_EQ(P("P_QTHID").toInt(), 10);
    EXPECT_EQ(P("P_QTH").toString(), "Bonn");
    // The one question came from typing Berg; neither pick added another.
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(entry->QTHNameClicking);
}

TEST_F(WorkedQTH, SameQTHIgnoresContinentAndZones)
{
    answerYes = true;
    SetP("P_QTHNAME", "Kopie");
    ASSERT_EQ(P("P_QTHID").toInt(), -1);
    SetP("P_CONTINENT", "AF");
    SetP("P_WAZ", 33);
    SetP("P_ITU", 1);
    SetP("P_QTH", " bonn ");
    // The pending copy differs from row 10 in name, continent (AF against EU) and zones (33 and 1
    // against 14 and 28), and " bonn " differs from Bonn in case and blanks. It still counts as
    // the same QTH.
    EXPECT_EQ(entry->FindSameQTH(), 10);
    SetP("P_IOTA", "EU-001");
    // The IOTA reference does count: row 10 has none, so one value here ends the match.
    EXPECT_EQ(entry->FindSameQTH(), -1);
    SetP("P_IOTA", "");
    SetP("P_QTH", "Eifel");
    SetP("P_REGION", "");
    // Row 11 matches only once the region copied from row 10 is emptied as well.
    EXPECT_EQ(entry->FindSameQTH(), 11);
}

TEST_F(WorkedQTH, UnknownRegionStaysListedAndStored)
{
    SetP("P_REGION", "XYZ");
    entry->FillDXCCList("DL");
    // A known region is listed as code=name; the unknown one is appended as the bare code and
    // selected.
    EXPECT_EQ(entry->RegionList, (QStringList{"NRW=Nordrhein-Westfalen", "XYZ"}));
    EXPECT_EQ(entry->RegionIndex, 1);
    EXPECT_EQ(P("P_REGION").toString(), "XYZ");
    entry->UpdateSourceInd();
    EXPECT_EQ(P("P_SOURCEIND").toInt() & OverRegion, OverRegion);

    // A DXCC outside the candidates is added to the list and chosen.
    entry->FillDXCCList("k");
    EXPECT_EQ(entry->DXCCList, (QStringList{"DL", "K"}));
    EXPECT_EQ(entry->DXCCIndex, 1);
}

TEST_F(WorkedQTH, HandSetDXCCSurvivesReappliedCountryValues)
{
    entry->EditPQTH();
    entry->DXCCBoxChanged("k");
    EXPECT_EQ(P("P_SOURCEIND").toInt() & OverDXCC, OverDXCC);
    // The zone is left to the engine.
    SetP("P_SOURCEIND", P("P_SOURCEIND").toInt() & ~OverWAZ);
    // A zone of 0 makes it visible below whether the engine's value was written again.
    SetP("P_WAZ", 0);

    const int engineZone = GetCtryInfo().GetWAZ();
    // If the engine had no zone either, the comparison with the 0 set above would prove nothing.
    ASSERT_NE(engineZone, 0);
    entry->CreateQTH("/P2", QTHForCorrectedCall);
    EXPECT_EQ(P("P_QTHID").toInt(), -1);
    EXPECT_EQ(P("P_DXCC").toString(), "K");
    EXPECT_EQ(P("P_WAZ").toInt(), engineZone); // re-applied from the engine
    EXPECT_EQ(P("P_SOURCEIND").toInt() & OverDXCC, OverDXCC);
    EXPECT_EQ(entry->DXCCList, (QStringList{"DL", "K"}));

    // Without the bit the entity's DXCC comes back.
    SetP("P_SOURCEIND", 0);
    // With the bits cleared no field counts as set by hand. The call is analysed first because
    // ApplyCountryValues takes its values from that result.
    entry->AnalyseCall("DL1ABC/P");
    entry->FillDXCCList(QString());
    entry->ApplyCountryValues(0);
    EXPECT_EQ(P("P_DXCC").toString(), "DL");
}

TEST_F(WorkedQTH, NewStationGetsAnEmptyQTHWithTheCountryValues)
{
    entry->EnterNewMode(true);
    entry->AnalyseCall("DL1XYZ");
    entry->ReloadStationQTHs(); // the new station has none
    EXPECT_TRUE(entry->QTHNameList.empty());
    entry->ChooseQTH("HomeQTH", QTHForNewCall);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(P("P_QTHID").toInt(), -1);
    EXPECT_EQ(P("P_QTHNAME").toString(), "HomeQTH");
    EXPECT_EQ(P("P_DXCC").toString(), "DL");
    EXPECT_EQ(P("P_REGION").toString(), "NRW");
    EXPECT_EQ(P("P_CONTINENT").toString(), "EU");
    EXPECT_EQ(P("P_ITU").toInt(), 28);
    EXPECT_EQ(P("P_WPX").toString(), "DL1");
    // Only country values are filled in; Bonn from the QTH shown before must not leak into the new
    // station.
    EXPECT_TRUE(P("P_QTH").toString().isEmpty());

    // Posted, it takes the next QTH id.
    SetP("P_CALLID", 4);
    entry->PQTH().Post();
    // 11 is the highest id stored by the fixture, so the id -1 has been replaced by a fresh one.
    EXPECT_GT(P("P_QTHID").toInt(), 11);
}

TEST_F(WorkedQTH, QTHRowWithIdZeroIsRefused)
{
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME) VALUES (0, 3, 'Kaputt')");
    // The row was inserted by SQL behind the dataset's back and can be located only after a
    // refresh.
    entry->PQTH().Refresh();
    ASSERT_TRUE(entry->PQTH().Locate("P_QTHID", {0}));
    SetP("P_QTH", "Irgendwo");
    try {
        entry->PQTH().Post();
        FAIL() << "posted";
    } catch (const TNKException &e) {
        EXPECT_EQ(e.Message(), "Database may be corrupted: PQTH  P_QTHID is < 1");
    }
    // The refused post leaves the record in editing, so the input is not lost.
    EXPECT_TRUE(entry->PQTH().IsEditing());
}

} // namespace
