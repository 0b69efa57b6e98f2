/*
 * Checks the editor and the selector for the operator's own station, made up of QTH, working
 * conditions and event, with addresses as a further editor page. The editor pairs a list with a
 * detail dataset per page, stores changes on SaveAll(), drops them on CancelAll(), and
 * TakeSelection() turns the rows it stands on into current ids. The selector picks among existing
 * rows and makes a choice current at once. Both work on the shared LogDBState, so tests that need
 * a starting selection set its ids before opening either.
 */
#include "qso_fixture.h"

#include "core/base/exceptions.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "country/locator.h"
#include "qso/own_station.h"

#include <memory>

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;

namespace {

class OwnStation : public QsoTest {
protected:
    void SetUp() override
    {
        QsoTest::SetUp();
        Exec("INSERT INTO WCONDS (MY_WCONDID, MY_Conditions) VALUES (5, \"Contest rig\")");
        Exec("INSERT INTO WCONDS (MY_WCONDID, MY_Conditions) VALUES (6, \"QRP\")");
        Exec("INSERT INTO Events (MY_EVENTID, MY_EVENT) VALUES (7, \"Fieldday\")");
        // Rows inserted by SQL bypass the id counters. After the reset, new rows follow on from
        // them: conditions after 6 get 7, events after 7 get 8.
        DBForm().ResetCounters();
    }

    // The callback records the conflict and returns conflictAnswer as it stands at that moment, so
    // a test can still change the answer up to the save.
    std::unique_ptr<TOwnStationEditor> OpenEditor()
    {
        auto editor = std::make_unique<TOwnStationEditor>(MainConnection().Jet(), LogDBState(), SettingsIni(),
                                                          ProgramValues());
        editor->AskCoordConflict = [this](const TCoordConflict &c) {
            conflicts.push_back(c);
            return conflictAnswer;
        };
        editor->Open();
        return editor;
    }

    std::vector<TCoordConflict> conflicts;
    // With this default an unexpected conflict makes SaveAll() throw instead of changing
    // coordinates or locator.
    int conflictAnswer = ConflictCancelled;
};

TEST_F(OwnStation, OkAtOnceTakesTheFirstConditionsAndEventByNameButNoSeedRow)
{
    auto editor = OpenEditor();
    editor->TakeSelection();
    EXPECT_EQ(LogDBState().CurrentMyQTHID, 1);
    EXPECT_EQ(LogDBState().CurrentMyWCondID, 5); // "Contest rig" before "No Working Conditions"
    EXPECT_EQ(LogDBState().CurrentMyEventID, 7); // "Fieldday" before "No Event"
    EXPECT_EQ(DBIDS(), "1,5,7");

    // Only the seed rows (id 0) first by name: the current ids stay.
    Exec("UPDATE WCONDS SET MY_Conditions = \"Z\" & MY_Conditions WHERE MY_WCONDID > 0");
    Exec("UPDATE Events SET MY_EVENT = \"Z\" & MY_EVENT WHERE MY_EVENTID > 0");
    // These ids differ from the rows shown: the conditions page opens on id 0, not on 6. No event
    // 3 was added, yet the id is kept because a seed row does not replace it.
    LogDBState().CurrentMyWCondID = 6;
    LogDBState().CurrentMyEventID = 3;
    editor = OpenEditor();
    EXPECT_EQ(editor->Detail(PageConditions).FieldByName("MY_WCONDID").AsInteger(), 0);
    editor->TakeSelection();
    EXPECT_EQ(DBIDS(), "1,6,3");
}

TEST_F(OwnStation, CancelDropsEditsYetTheChosenRowsBecomeCurrent)
{
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_LATITUDE, MY_LONGITUDE, MY_QTHLOCATOR, MY_TIMEDIFF) "
         "VALUES (2, \"Hill\", 47.5, 8.5, \"JN47GM\", 1)");
    // Has to be set before OpenEditor(), which places the QTH page on this row.
    LogDBState().CurrentMyQTHID = 2;
    auto editor = OpenEditor();
    EXPECT_EQ(editor->Detail(PageQTH).FieldByName("MY_Station").AsString(), "Hill");
    editor->ChangeRow(PageQTH);
    editor->Detail(PageQTH).FieldByName("MY_Station").SetValue("Changed");
    // Moving the list takes the detail dataset along, as the next check shows.
    ASSERT_TRUE(editor->List(PageConditions).Locate("MY_WCONDID", {6}));
    EXPECT_EQ(editor->Detail(PageConditions).FieldByName("MY_Conditions").AsString(), "QRP");

    // CancelAll() discards the edit but not the position, so TakeSelection() still finds QTH 2 and
    // conditions 6. Event 7 is the first by name.
    editor->CancelAll();
    editor->TakeSelection();
    EXPECT_EQ(Text("SELECT MY_Station FROM MYQTH WHERE MY_QTHID = 2"), "Hill");
    EXPECT_EQ(DBIDS(), "2,6,7");
    // Locator and longitude of the chosen QTH go into LogDBState together with its id.
    EXPECT_EQ(LogDBState().MyQTHLocator, "JN47GM");
    EXPECT_DOUBLE_EQ(LogDBState().MyLongitude, 8.5);
}

TEST_F(OwnStation, IdsAreStoredAlsoWhenTakingThemFails)
{
    auto editor = OpenEditor();
    // The closed dataset makes TakeSelection() throw after the QTH was taken. The ids are stored
    // all the same: 1 for the QTH, 0 for conditions and event.
    editor->Detail(PageConditions).Close();
    EXPECT_ANY_THROW(editor->TakeSelection());
    EXPECT_EQ(DBIDS(), "1,0,0");
}

TEST_F(OwnStation, RowsInUseAreNotDeleted)
{
    Exec("INSERT INTO ADDRESS (ADDRID, Add_Name) VALUES (3, \"Club\")");
    Exec("INSERT INTO ADDRESS (ADDRID, Add_Name) VALUES (4, \"Unused\")");
    Exec("UPDATE MYQTH SET MY_ADDRID = 3 WHERE MY_QTHID = 1");
    // The QSO refers to QTH 1, conditions 5 and event 7, and QTH 1 refers to address 3, so the
    // four pages all stand on a row in use.
    AddQSO(100, 1, 5, 7);
    auto editor = OpenEditor();
    ASSERT_TRUE(editor->List(PageConditions).Locate("MY_WCONDID", {5}));
    ASSERT_TRUE(editor->List(PageAddresses).Locate("ADDRID", {3}));
    for (int page : {PageQTH, PageConditions, PageEvents, PageAddresses}) {
        boxes.clear();
        EXPECT_FALSE(editor->DeleteRow(page)) << page;
        EXPECT_EQ(boxTexts(), QStringList{"MCDelete"}) << page;
    }
    // Nothing is gone: one QTH, three conditions, two events and three addresses, seed rows
    // included.
    EXPECT_EQ(Int("SELECT count(*) FROM MYQTH") + Int("SELECT count(*) FROM WCONDS") +
                  Int("SELECT count(*) FROM Events") + Int("SELECT count(*) FROM ADDRESS"),
              1 + 3 + 2 + 3);

    // From its list as well, a used QTH stays.
    boxes.clear();
    // This path does not go through DeleteRow(), so the dataset itself has to refuse. Catching the
    // exception by hand allows its message to be checked.
    try {
        editor->List(PageQTH).Delete();
        ADD_FAILURE() << "deleted";
    } catch (const TNKException &e) {
        EXPECT_EQ(e.Message(), "Myconds: Delete not allowed due to constraint");
    }
    EXPECT_EQ(boxTexts(), QStringList{"MCDelete"});

    // No QTH uses address 4, so it can go, and the list drops from three rows to two.
    ASSERT_TRUE(editor->List(PageAddresses).Locate("ADDRID", {4}));
    EXPECT_TRUE(editor->DeleteRow(PageAddresses));
    EXPECT_EQ(Int("SELECT count(*) FROM ADDRESS WHERE ADDRID = 4"), 0);
    EXPECT_EQ(editor->List(PageAddresses).RecordCount(), 2);
}

TEST_F(OwnStation, NewQTHWithoutLocatorGetsTheLocatorOfItsCoordinates)
{
    auto editor = OpenEditor();
    editor->NewRow(PageQTH);
    TDataSet &qth = editor->Detail(PageQTH);
    // A new row carries -1 until it is saved; then it gets 2, the next id after QTH 1.
    EXPECT_EQ(qth.FieldByName("MY_QTHID").AsInteger(), -1);
    qth.FieldByName("MY_Station").SetValue("Alp");
    qth.FieldByName("MY_LONGITUDE").SetValue(8.5);
    qth.FieldByName("MY_LATITUDE").SetValue(47.5);
    editor->SaveAll();
    // Longitude 8.5 + 180 = 188.5 holds 9 fields of 20 degrees (J), 4 squares of 2 degrees and 0.5
    // over, which is 6 twelfths (G). Latitude 47.5 + 90 = 137.5 holds 13 tens (N), 7 ones and 0.5
    // over, which is 12 of 24 parts (M).
    EXPECT_EQ(Text("SELECT MY_QTHLOCATOR FROM MYQTH WHERE MY_Station = \"Alp\""), "JN47GM");
    EXPECT_EQ(Int("SELECT MY_QTHID FROM MYQTH WHERE MY_Station = \"Alp\""), 2);
    EXPECT_TRUE(conflicts.empty());
    // The list shows the new row and the editor stays on it.
    EXPECT_EQ(editor->List(PageQTH).RecordCount(), 2);
    EXPECT_EQ(qth.FieldByName("MY_Station").AsString(), "Alp");
}

TEST_F(OwnStation, AShortLocatorAlwaysAsksAndTheAnswerDecides)
{
    struct Case {
        int answer;
        bool saved;
        double longitude;
        QString locator;
    };
    double centreLongitude = 0;
    double centreLatitude = 0;
    LocatorToPosition("JN47", centreLongitude, centreLatitude);
    // The point 8.5 / 47.5 lies inside JN47, which spans 8 to 10 degrees east and 47 to 48 north,
    // yet the four-character locator raises the question. The answers in turn move the coordinates
    // to the locator, refine the locator to JN47GM, or stop the save.
    const Case cases[] = {{CoordsFollowLocator, true, centreLongitude, "JN47"},
                          {LocatorFollowsCoords, true, 8.5, "JN47GM"},
                          {ConflictCancelled, false, 8.5, "JN47"}};
    for (const Case &c : cases) {
        // A saved case changes the row, so it is reset before the next editor opens on it.
        Exec("UPDATE MYQTH SET MY_Station = \"Home\", MY_LONGITUDE = 8.5, MY_LATITUDE = 47.5, "
             "MY_QTHLOCATOR = \"JN47\", MY_OPERATOR = \"\" WHERE MY_QTHID = 1");
        conflicts.clear();
        conflictAnswer = c.answer;
        auto editor = OpenEditor();
        editor->ChangeRow(PageQTH);
        // The edit touches neither coordinates nor locator; saving the row is enough to bring up
        // the conflict.
        editor->Detail(PageQTH).FieldByName("MY_OPERATOR").SetValue("Op");
        if (c.saved) {
            editor->SaveAll();
        } else {
            // After a cancelled conflict the row stays in edit, so the input is not lost, and the
            // database keeps the empty operator.
            EXPECT_THROW(editor->SaveAll(), TNKException);
            EXPECT_EQ(editor->Detail(PageQTH).State(), DataSetState::Edit);
        }
        ASSERT_EQ(conflicts.size(), 1u) << c.answer;
        EXPECT_EQ(conflicts[0].ComputedLocator, "JN47GM");
        EXPECT_DOUBLE_EQ(conflicts[0].LocatorLongitude, centreLongitude);
        EXPECT_EQ(Text("SELECT MY_OPERATOR FROM MYQTH WHERE MY_QTHID = 1"), c.saved ? "Op" : "") << c.answer;
        EXPECT_DOUBLE_EQ(Scalar("SELECT MY_LONGITUDE FROM MYQTH WHERE MY_QTHID = 1").toDouble(), c.longitude);
        EXPECT_EQ(Text("SELECT MY_QTHLOCATOR FROM MYQTH WHERE MY_QTHID = 1"), c.locator) << c.answer;
    }
}

TEST_F(OwnStation, ClearingTheLocatorAsksWhetherTheCoordinatesGo)
{
    struct Case {
        TMsgBox::StandardButton answer;
        double latitude;
        QString locator;
    };
    // Yes sets the latitude to 0 and leaves the locator empty. No keeps 47.5, and the locator
    // field then holds JJ00AA.
    for (const Case &c : {Case{TMsgBox::Yes, 0.0, ""}, Case{TMsgBox::No, 47.5, "JJ00AA"}}) {
        Exec("UPDATE MYQTH SET MY_Station = \"Home\", MY_LONGITUDE = 8.5, MY_LATITUDE = 47.5, "
             "MY_QTHLOCATOR = \"JN47GM\" WHERE MY_QTHID = 1");
        auto editor = OpenEditor();
        editor->ChangeRow(PageQTH);
        boxes.clear();
        // The answer is laid ready first, because SetValue() itself raises the question, before
        // any save.
        answers = {c.answer};
        editor->Detail(PageQTH).FieldByName("MY_QTHLOCATOR").SetValue("");
        EXPECT_EQ(boxTexts(), QStringList{"MCCoord1MCCoord3"});
        TDataSet &qth = editor->Detail(PageQTH);
        EXPECT_DOUBLE_EQ(qth.FieldByName("MY_LATITUDE").AsFloat(), c.latitude);
        EXPECT_EQ(qth.FieldByName("MY_QTHLOCATOR").AsString(), c.locator);
        // Drops the open edit, so the next round can update the same row by SQL.
        editor->CancelAll();
    }
}

TEST_F(OwnStation, AQTHWithoutShortNameIsNotSaved)
{
    auto editor = OpenEditor();
    editor->NewRow(PageQTH);
    editor->Detail(PageQTH).FieldByName("MY_CALL").SetValue("DL1AA");
    // The refusal shows as a box and an exception, and the row stays in Insert state, where the
    // missing MY_Station can still be filled in.
    try {
        editor->SaveAll();
        ADD_FAILURE() << "saved";
    } catch (const TNKException &e) {
        EXPECT_EQ(e.Message(), "MyConds: Value is missing");
    }
    EXPECT_EQ(boxTexts(), QStringList{"MCQTHreq"});
    EXPECT_EQ(Int("SELECT count(*) FROM MYQTH"), 1);
    EXPECT_EQ(editor->Detail(PageQTH).State(), DataSetState::Insert);
}

TEST_F(OwnStation, NewConditionsEventsAndAddressesGetTheirIdsWhenPosted)
{
    auto editor = OpenEditor();
    editor->NewRow(PageConditions);
    editor->Detail(PageConditions).FieldByName("MY_Conditions").SetValue("Mobile");
    editor->NewRow(PageEvents);
    editor->Detail(PageEvents).FieldByName("MY_EVENT").SetValue("CQ WW");
    editor->NewRow(PageAddresses);
    editor->Detail(PageAddresses).FieldByName("Add_Name").SetValue("Box");
    // One save posts the new rows of three pages, and their ids continue the numbering of each
    // table.
    editor->SaveAll();
    EXPECT_EQ(Int("SELECT MY_WCONDID FROM WCONDS WHERE MY_Conditions = \"Mobile\""), 7);
    EXPECT_EQ(Int("SELECT MY_EVENTID FROM Events WHERE MY_EVENT = \"CQ WW\""), 8);
    EXPECT_EQ(Int("SELECT ADDRID FROM ADDRESS WHERE Add_Name = \"Box\""), 1);
    EXPECT_FALSE(editor->AnyEditing());
}

class OwnStationSelector : public OwnStation {
protected:
    // QTH 2 names conditions 5 and event 99 as its defaults. Conditions 6 are current and event 99
    // has no row, so a default applied at the wrong time and one that cannot be applied both show
    // up.
    void SetUp() override
    {
        OwnStation::SetUp();
        Exec(
            "INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_LATITUDE, MY_LONGITUDE, MY_QTHLOCATOR, MY_TIMEDIFF, "
            "My_DefaultCondID, My_DefaultEventID) VALUES (2, \"Portable\", 50.0, 7.0, \"JO30AA\", 0, 5, 99)");
        LogDBState().CurrentMyQTHID = 2;
        LogDBState().CurrentMyWCondID = 6;
        LogDBState().CurrentMyEventID = 0;
    }
};

TEST_F(OwnStationSelector, FillingKeepsTheCurrentConditionsAndEvent)
{
    TOwnStationSelector selector(MainConnection().Jet(), LogDBState(), SettingsIni(), ProgramValues());
    // Filling selects QTH 2 in its box, but that is no choice by the user, so its default 5 must
    // not replace conditions 6.
    selector.Initboxes();
    ASSERT_EQ(selector.Items(1).size(), 2u);
    EXPECT_EQ(selector.Items(2)[0].Name, "Contest rig"); // sorted by name
    // Stops the test on a negative index, which the cast to size_t below would turn into a huge
    // one.
    ASSERT_GE(selector.Selected(2), 0);
    EXPECT_EQ(selector.Items(2)[size_t(selector.Selected(2))].Id, 6);
    EXPECT_EQ(LogDBState().CurrentMyWCondID, 6);
    EXPECT_EQ(LogDBState().CurrentMyEventID, 0);
    EXPECT_EQ(selector.Header(1), "Aktueller Standort=Portable");
    // The coordinates 7.0 / 50.0 would compute to JO30MA, so JO30AA shows that the stored locator
    // is taken over.
    EXPECT_EQ(LogDBState().MyQTHLocator, "JO30AA");
}

TEST_F(OwnStationSelector, AChosenQTHPullsOnlyDefaultsThatAreListed)
{
    TOwnStationSelector selector(MainConnection().Jet(), LogDBState(), SettingsIni(), ProgramValues());
    selector.Initboxes();
    // Choose() takes a position in the box, not an id, hence IndexOfId(). Box 1 holds the QTHs, 2
    // the conditions and 3 the events.
    selector.Choose(1, selector.IndexOfId(1, 1));
    EXPECT_EQ(LogDBState().CurrentMyQTHID, 1);
    EXPECT_EQ(LogDBState().CurrentMyWCondID, 6); // Home_QTH names no defaults
    selector.Choose(1, selector.IndexOfId(1, 2));
    EXPECT_EQ(LogDBState().CurrentMyWCondID, 5);
    EXPECT_EQ(selector.Header(2), "Aktuelle Konditionen=Contest rig");
    EXPECT_EQ(LogDBState().CurrentMyEventID, 0); // event 99 is not in the list
}

TEST_F(OwnStationSelector, SelectIdsShowsWithoutMakingCurrent)
{
    TOwnStationSelector selector(MainConnection().Jet(), LogDBState(), SettingsIni(), ProgramValues());
    selector.Initboxes();
    // Moves the boxes and their tables to QTH 1, conditions 5 and event 7, while LogDBState has to
    // keep 2, 6 and 0.
    selector.SelectIds(1, 5, 7);
    EXPECT_EQ(selector.Items(3)[size_t(selector.Selected(3))].Id, 7);
    EXPECT_EQ(selector.Table(3).FieldByName("MY_EVENT").AsString(), "Fieldday");
    EXPECT_EQ(selector.Table(1).FieldByName("MY_Station").AsString(), "Home_QTH");
    EXPECT_EQ(LogDBState().CurrentMyQTHID, 2);
    EXPECT_EQ(LogDBState().CurrentMyWCondID, 6);
    EXPECT_EQ(LogDBState().CurrentMyEventID, 0);
}

} // namespace
