/*
 * Edits the operator's own station data (QTH, conditions, events, addresses) and makes one QTH,
 * one set of conditions and one event current in the shared TLogDBState. The editor pairs a list
 * with a detail dataset for each of four tables, and its checks hang on dataset events, so posting
 * a detail row runs them whichever method started it. The selector holds sorted copies of three
 * tables and writes a choice straight into the state. Both make a QTH current through
 * MakeOwnQTHCurrent, which also raises a change count. Open must run before the editor's rows are
 * used, and Initboxes before the selector has anything to choose.
 */
#include "qso/own_station.h"
#include "qso/entry_support.h"

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/translate.h"
#include "core/base/utc_offset.h"
#include "core/db/data_module.h"
#include "country/locator.h"
#include "qso/logging.h"

#include <algorithm>

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;
using tnk::dataset::TField;

using qso_support::IdOf;
using qso_support::S;

namespace {

// The key serves twice: it links the detail to its list and is the field that gets a new number
// when an inserted row is posted.
struct PageDef {
    const char *table;
    const char *key;
    const char *order; // of the list
};
// The rows stand in page order. Index gives the row for a page, and kUseCount and the number
// sources in the editor's constructor follow the same order, so a change here must be made there
// too.
constexpr PageDef kPages[4] = {{"MYQTH", "MY_QTHID", "MY_QTHID"},
                               {"WCONDS", "MY_WCONDID", "MY_Conditions"},
                               {"Events", "MY_EVENTID", "MY_EVENT"},
                               {"ADDRESS", "ADDRID", ""}};

// DeleteRow binds :ID to the key of the row to delete. The first three count QSOs that name the
// row; addresses are not named by a QSO here, so the fourth counts rows of MyConds.
const char *const kUseCount[4] = {"Select count(L_MyQTHID) from LogBook where L_MyQTHID = :ID",
                                  "Select count(L_MyCondID) from LogBook where L_MyCondID = :ID",
                                  "Select count(L_MyEventID) from LogBook where L_MyEventID = :ID",
                                  "Select count(My_AddrID) from MyConds where My_Addrid = :ID"};

// Pages count from one and the arrays from zero. An unknown page throws here, before it can index
// outside an array.
int Index(int page)
{
    if (page < PageQTH || page > PageAddresses)
        throw TNKException(QStringLiteral("Own station: no page %1").arg(page));
    return page - 1;
}

QString LocatorOf(double longitude, double latitude)
{
    QString locator;
    PositionToLocator(locator, longitude, latitude);
    return locator;
}

// The one count behind MakeOwnQTHCurrent, Restore and OwnQTHChangeCount. It is created at first
// use and lives as long as the program.
quint64 &ownQTHChanges()
{
    static quint64 changes = 0;
    return changes;
}

} // namespace

// The count goes up on each call, even when the same QTH is made current again, so edited
// coordinates under an unchanged ID are noticed as well. The offset check comes last, when the
// state already describes the new QTH.
void MakeOwnQTHCurrent(TLogDBState &state, TTNKINI &settings, TProgramValues &values, qint32 qthId,
                       double longitude, double latitude, const QString &locator, double timeDiff)
{
    state.CurrentMyQTHID = qthId;
    state.MyLongitude = longitude;
    state.MyLatitude = latitude;
    // The state keeps at most six characters: "JN58TD25" becomes "JN58TD", and a shorter locator
    // stays as it is.
    state.MyQTHLocator = locator.left(6);
    ++ownQTHChanges();
    CheckQthUtcOffset(settings, values, timeDiff);
}

TOwnStationSnapshot TOwnStationSnapshot::Take(const TLogDBState &state, const TProgramValues &values)
{
    TOwnStationSnapshot s;
    s.QTHId = state.CurrentMyQTHID;
    s.CondId = state.CurrentMyWCondID;
    s.EventId = state.CurrentMyEventID;
    s.Longitude = state.MyLongitude;
    s.Latitude = state.MyLatitude;
    s.Locator = state.MyQTHLocator;
    s.UtcOffset = values.ProgramUtcOffset;
    return s;
}

// Puts the seven values back directly, without CheckQthUtcOffset: the offset in force at Take is
// part of the snapshot and must not be worked out again.
void TOwnStationSnapshot::Restore(TLogDBState &state, TProgramValues &values) const
{
    // The comparison has to come before the assignments, which would make both sides equal.
    // Conditions and event are left out because the count stands for the QTH and its time only.
    // Comparing the doubles exactly is fine, since an untouched value is the very one that Take
    // copied.
    const bool changed = state.CurrentMyQTHID != QTHId || state.MyLongitude != Longitude ||
                         state.MyLatitude != Latitude || state.MyQTHLocator != Locator ||
                         values.ProgramUtcOffset != UtcOffset;
    state.CurrentMyQTHID = QTHId;
    state.CurrentMyWCondID = CondId;
    state.CurrentMyEventID = EventId;
    state.MyLongitude = Longitude;
    state.MyLatitude = Latitude;
    state.MyQTHLocator = Locator;
    values.ProgramUtcOffset = UtcOffset;
    // The map, the distances and the QSO window's time read the own station again.
    if (changed)
        ++ownQTHChanges();
}

// A reader keeps the number it last saw and reads the own station again when this one differs; the
// size of the difference carries no meaning.
quint64 OwnQTHChangeCount()
{
    return ownQTHChanges();
}

// ---------------------------------------------------------------------------------------------------
// The editor

TOwnStationEditor::TOwnStationEditor(tnk::jet::Connection &connection, TLogDBState &state, TTNKINI &settings,
                                     TProgramValues &values, QObject *parent)
    : QObject(parent), m_connection(connection), m_state(state), m_settings(settings), m_values(values)
{
    // The datasets are children of the editor, so QObject deletes them; the two arrays only point
    // to them.
    for (int i = 0; i < 4; ++i) {
        auto *list = new TDataSet(this);
        list->setObjectName(S(kPages[i].table) + QStringLiteral("List"));
        list->SetConnection(&connection);
        list->SetTableName(S(kPages[i].table));
        list->SetIndexFieldNames(S(kPages[i].order));
        auto *detail = new TDataSet(this);
        detail->setObjectName(S(kPages[i].table) + QStringLiteral("Detail"));
        detail->SetConnection(&connection);
        detail->SetTableName(S(kPages[i].table));
        // The detail shows the row its list stands on, matched by the key. Moving the list is
        // therefore how another row is brought up for editing.
        detail->SetMasterSource(list, S(kPages[i].key), S(kPages[i].key));
        m_lists[size_t(i)] = list;
        m_details[size_t(i)] = detail;
    }

    TDataSet &qth = Detail(PageQTH);
    qth.BeforePost = [this](TDataSet &ds) { ValidateQTH(ds); };
    qth.BeforeDelete = [this](TDataSet &ds) { CheckQTHUnused(ds); };
    // The list gets the same check as the detail, so a QTH still in use cannot be deleted through
    // the list either.
    List(PageQTH).BeforeDelete = [this](TDataSet &ds) { CheckQTHUnused(ds); };
    // These handlers also run when code sets the fields, not just when the operator types.
    // m_coordBusy tells the two apart.
    qth.SetFieldChangeHandler(QStringLiteral("MY_QTHLOCATOR"), [this](TField &f) { LocatorChanged(f); });
    qth.SetFieldChangeHandler(QStringLiteral("MY_LATITUDE"), [this](TField &) { CoordinateChanged(true); });
    qth.SetFieldChangeHandler(QStringLiteral("MY_LONGITUDE"), [this](TField &) { CoordinateChanged(false); });

    const std::array<std::function<qint32()>, 4> next = {
        [] { return DBForm().NextMyQTHID(); }, [] { return DBForm().NextWCondID(); },
        [] { return DBForm().NextEventID(); }, [] { return DBForm().NextAddrID(); }};
    // Starts at the conditions because the QTH page already has its BeforePost: ValidateQTH takes
    // the key number itself after its checks.
    for (int page = PageConditions; page <= PageAddresses; ++page) {
        const QString key = S(kPages[page - 1].key);
        Detail(page).BeforePost = [key, fn = next[size_t(page - 1)]](TDataSet &ds) {
            // A changed row keeps its key; a new number there would cut the row off from the QSOs
            // that name it.
            if (ds.State() == DataSetState::Insert)
                ds.FieldByName(key).SetValue(fn());
        };
    }
    // A list does not follow what its detail stored, so it is read again after a post or delete.
    // After a post it returns to the saved row; after a delete there is no row to return to, so a
    // null ID is passed.
    for (int page = PageQTH; page <= PageAddresses; ++page) {
        const QString key = S(kPages[page - 1].key);
        auto reopen = [this, page, key](TDataSet &ds) { ReopenList(page, key, ds.FieldByName(key).Value()); };
        Detail(page).AfterPost = reopen;
        Detail(page).AfterDelete = [this, page, key](TDataSet &) { ReopenList(page, key, QVariant()); };
    }
}

TOwnStationEditor::~TOwnStationEditor()
{
    // Details first: they follow their lists.
    for (TDataSet *detail : m_details)
        detail->Close();
}

TDataSet &TOwnStationEditor::List(int page)
{
    return *m_lists[size_t(Index(page))];
}

TDataSet &TOwnStationEditor::Detail(int page)
{
    return *m_details[size_t(Index(page))];
}

// Each list opens before its detail, which follows it. Just the QTH list is moved to the current
// entry; with no current QTH (ID 0 or less) it stays where opening left it.
void TOwnStationEditor::Open()
{
    for (int page = PageQTH; page <= PageAddresses; ++page) {
        List(page).Open();
        Detail(page).Open();
    }
    if (m_state.CurrentMyQTHID > 0)
        List(PageQTH).Locate(QStringLiteral("MY_QTHID"), {m_state.CurrentMyQTHID});
    // From here on, changes to locator or coordinates are checked against each other.
    m_coordBusy = false;
}

// Closing and opening loses the list's position, and the detail moves with it. Locating the ID
// brings both back to the row; a null ID skips that step.
void TOwnStationEditor::ReopenList(int page, const QString &keyField, const QVariant &id)
{
    TDataSet &list = List(page);
    list.Close();
    list.Open();
    if (!id.isNull())
        list.Locate(keyField, {id});
}

// Starts an insert in the detail; nothing is stored until SaveAll or another Post. The previous
// busy flag is put back on both ways out, since a flag left set would silence the locator checks
// for later typing.
void TOwnStationEditor::NewRow(int page)
{
    TDataSet &ds = Detail(page);
    const QString key = S(kPages[Index(page)].key);
    // The new row's own values are not an operator's typing: no locator questions.
    const bool busy = m_coordBusy;
    m_coordBusy = true;
    try {
        ds.Insert();
        // A placeholder: BeforePost replaces -1 with the next number while the dataset is in
        // Insert state. A cancelled row therefore never takes a number.
        ds.FieldByName(key).SetValue(-1);
        if (page == PageQTH) {
            // The name starts empty on purpose for the check: ValidateQTH refuses the row until a
            // station name is entered.
            ds.FieldByName(QStringLiteral("MY_Station")).SetValue(QString());
            // The new QTH starts at the current own position. Its locator is not set here; if
            // still empty at posting, CheckLocatorCoordinates computes it from these coordinates.
            ds.FieldByName(QStringLiteral("MY_LATITUDE")).SetValue(m_state.MyLatitude);
            ds.FieldByName(QStringLiteral("MY_LONGITUDE")).SetValue(m_state.MyLongitude);
            ds.FieldByName(QStringLiteral("MY_ADDRID")).SetValue(0);
            ds.FieldByName(QStringLiteral("MY_TIMEDIFF")).SetValue(0);
        }
    } catch (...) {
        m_coordBusy = busy;
        throw;
    }
    m_coordBusy = busy;
}

void TOwnStationEditor::ChangeRow(int page)
{
    Detail(page).Edit();
}

bool TOwnStationEditor::AnyEditing()
{
    return std::any_of(m_details.begin(), m_details.end(), [](TDataSet *ds) { return ds->IsEditing(); });
}

// Posts the pages being edited. If one is refused, the exception goes on to the caller: pages
// posted before it stay saved, those after it stay in editing. m_saving is cleared in both cases.
void TOwnStationEditor::SaveAll()
{
    m_saving = true;
    try {
        // The address goes first, so it is stored before the QTH row that can name one in
        // MY_ADDRID.
        for (int page : {PageAddresses, PageQTH, PageConditions, PageEvents})
            if (Detail(page).IsEditing())
                Detail(page).Post();
    } catch (...) {
        m_saving = false;
        throw;
    }
    m_saving = false;
}

void TOwnStationEditor::CancelAll()
{
    for (int page : {PageQTH, PageConditions, PageEvents, PageAddresses})
        Detail(page).Cancel();
}

// Asks once for the whole editor: yes posts the pages being edited, no discards their changes.
// While a save or this question is running, a further call returns at once, so the question cannot
// appear on top of itself.
void TOwnStationEditor::AskSaveChanges()
{
    if (m_saving)
        return;
    m_saving = true;
    try {
        if (AnyEditing()) {
            if (AskYesNo(TranslateText(QStringLiteral("notSaved"))))
                SaveAll();
            else
                CancelAll();
        }
    } catch (...) {
        m_saving = false;
        throw;
    }
    m_saving = false;
}

// Returns true only when the row was deleted. With no row, or a new one not yet stored, it returns
// false silently; with a row still in use it shows the message first. A new row is dropped with
// CancelAll instead.
bool TOwnStationEditor::DeleteRow(int page)
{
    TDataSet &ds = Detail(page);
    if (!ds.Active() || ds.IsEmpty() || ds.State() == DataSetState::Insert)
        return false;
    const QVariant id = ds.FieldByName(S(kPages[Index(page)].key)).Value();
    const qint64 uses =
        m_connection.scalar(S(kUseCount[Index(page)]), {{QStringLiteral("ID"), id}}).toLongLong();
    if (uses != 0) {
        ShowErrorMessage(TranslateText(QStringLiteral("MCDelete")));
        return false;
    }
    ds.Delete();
    return true;
}

// Runs before a QTH row goes, also when the delete did not come through DeleteRow. An event
// handler has no result to return, so the exception is what stops the delete.
void TOwnStationEditor::CheckQTHUnused(TDataSet &ds)
{
    const QVariant id = ds.FieldByName(QStringLiteral("MY_QTHID")).Value();
    const qint64 uses =
        m_connection
            .scalar(QStringLiteral("Select count(L_MyQTHID) from LogBook where L_MyQTHID = :CondID"),
                    {{QStringLiteral("CondID"), id}})
            .toLongLong();
    if (uses > 0) {
        ShowErrorMessage(TranslateText(QStringLiteral("MCDelete")));
        throw TNKException(QStringLiteral("Myconds: Delete not allowed due to constraint"));
    }
}

// Runs before a QTH row is posted, and an exception here keeps it from being stored. The row then
// stays in editing, with the message or the conflict question already shown.
void TOwnStationEditor::ValidateQTH(TDataSet &ds)
{
    if (ds.FieldByName(QStringLiteral("MY_Station")).AsString().isEmpty()) {
        ShowErrorMessage(TranslateText(QStringLiteral("MCQTHreq")));
        throw TNKException(QStringLiteral("MyConds: Value is missing"));
    }
    if (!CheckLocatorCoordinates())
        throw TNKException(QStringLiteral("MyConds: Geocordinats invalid"));
    if (ds.FieldByName(QStringLiteral("MY_TIMEDIFF")).IsNull())
        ds.FieldByName(QStringLiteral("MY_TIMEDIFF")).SetValue(0);
    // Taken last, so a row refused by the checks above keeps its placeholder and uses up no
    // number.
    if (ds.State() == DataSetState::Insert)
        ds.FieldByName(QStringLiteral("MY_QTHID")).SetValue(DBForm().NextMyQTHID());
}

// Makes locator and coordinates agree, and returns false only when the conflict was cancelled. An
// empty locator is filled from the coordinates without asking. Otherwise the texts must match
// exactly: if the coordinates give "JN58TD", a stored "JN58" counts as a conflict and is asked
// about.
bool TOwnStationEditor::CheckLocatorCoordinates()
{
    TDataSet &ds = Detail(PageQTH);
    TField &latitude = ds.FieldByName(QStringLiteral("MY_LATITUDE"));
    TField &longitude = ds.FieldByName(QStringLiteral("MY_LONGITUDE"));
    TField &locator = ds.FieldByName(QStringLiteral("MY_QTHLOCATOR"));
    const QString computed = LocatorOf(longitude.AsFloat(), latitude.AsFloat());
    const QString stored = locator.AsString();
    // What is written here is the answer already given: the field handlers must not ask again.
    const bool busy = m_coordBusy;
    m_coordBusy = true;
    // Puts back the earlier value rather than false. CoordinateChanged calls with the flag already
    // set and goes on writing fields afterwards; clearing it here would let those writes start the
    // handlers again.
    struct Restore {
        bool &flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_coordBusy, busy};

    if (stored.isEmpty()) {
        locator.SetValue(computed);
        return true;
    }
    if (stored == computed)
        return true;
    TCoordConflict conflict;
    LocatorToPosition(stored, conflict.LocatorLongitude, conflict.LocatorLatitude);
    conflict.Longitude = longitude.AsFloat();
    conflict.Latitude = latitude.AsFloat();
    conflict.Locator = stored;
    conflict.ComputedLocator = computed;
    // Without a hook for the question the conflict counts as cancelled, so a contradicting row is
    // not posted unasked.
    const int answer = AskCoordConflict ? AskCoordConflict(conflict) : int(ConflictCancelled);
    switch (answer) {
    case CoordsFollowLocator:
        latitude.SetValue(conflict.LocatorLatitude);
        longitude.SetValue(conflict.LocatorLongitude);
        return true;
    case LocatorFollowsCoords:
        locator.SetValue(computed.toUpper());
        return true;
    case ConflictCancelled:
        return false;
    // Another answer accepts the row with locator and coordinates as they differ.
    default:
        return true;
    }
}

// Handles a new text in the locator field. Unreadable text brings a message and leaves the
// coordinates alone; readable text is turned into a position and compared with the coordinates in
// the row.
void TOwnStationEditor::LocatorChanged(TField &field)
{
    if (m_coordBusy)
        return;
    m_coordBusy = true;
    // Plain false is right here, because a call that found the flag set has already returned. The
    // destructor also covers the early returns and exceptions below.
    struct Restore {
        bool &flag;
        ~Restore() { flag = false; }
    } restore{m_coordBusy};

    const QString text = field.AsString();
    double longitude = 0;
    double latitude = 0;
    bool valid = true;
    if (!text.isEmpty())
        ParsePosition(text, longitude, latitude, valid);
    if (!valid) {
        ShowErrorMessage(TranslateText(QStringLiteral("EQInvQTHL")));
        return;
    }
    TDataSet &ds = field.DataSet();
    TField &rowLatitude = ds.FieldByName(QStringLiteral("MY_LATITUDE"));
    TField &rowLongitude = ds.FieldByName(QStringLiteral("MY_LONGITUDE"));
    // Both coordinates at zero count as not entered, so they are filled from the locator without a
    // question.
    if (rowLongitude.AsFloat() == 0 && rowLatitude.AsFloat() == 0) {
        rowLatitude.SetValue(latitude);
        rowLongitude.SetValue(longitude);
        return;
    }
    const QString parsed = LocatorOf(longitude, latitude);
    // Compares locators, not degrees. A locator stands for an area, so coordinates entered more
    // finely but lying inside it are kept instead of being replaced by the locator's own position.
    if (LocatorOf(rowLongitude.AsFloat(), rowLatitude.AsFloat()) == parsed)
        return;
    if (AskYesNo(TranslateText(QStringLiteral("MCCoord1")) + TranslateText(QStringLiteral("MCCoord3")))) {
        rowLatitude.SetValue(latitude);
        rowLongitude.SetValue(longitude);
    } else {
        field.SetValue(parsed);
    }
}

// Called for either coordinate. The check waits while one of them is zero, as in a row being
// filled in; ValidateQTH makes it up before the row is posted.
void TOwnStationEditor::CoordinateChanged(bool latitudeChanged)
{
    if (m_coordBusy)
        return;
    TDataSet &ds = Detail(PageQTH);
    TField &latitude = ds.FieldByName(QStringLiteral("MY_LATITUDE"));
    TField &longitude = ds.FieldByName(QStringLiteral("MY_LONGITUDE"));
    if (latitude.AsFloat() == 0 || longitude.AsFloat() == 0)
        return;
    m_coordBusy = true;
    struct Restore {
        bool &flag;
        ~Restore() { flag = false; }
    } restore{m_coordBusy};
    if (CheckLocatorCoordinates())
        return;
    double centreLongitude = 0;
    double centreLatitude = 0;
    LocatorToPosition(ds.FieldByName(QStringLiteral("MY_QTHLOCATOR")).AsString(), centreLongitude,
                      centreLatitude);
    if (latitudeChanged)
        longitude.SetValue(centreLongitude);
    else
        latitude.SetValue(centreLatitude);
}

// Makes the rows shown in the editor current. Conditions and event are taken only together with a
// stored QTH (ID above 0), and a page without a valid ID leaves the current one in place. The
// version counters are saved in each case, also when an exception passes through.
void TOwnStationEditor::TakeSelection()
{
    try {
        TDataSet &qth = Detail(PageQTH);
        if (qth.Active() && !qth.IsEmpty()) {
            const qint32 id = IdOf(qth.FieldByName(QStringLiteral("MY_QTHID")).Value());
            if (id > 0) {
                MakeOwnQTHCurrent(m_state, m_settings, m_values, id,
                                  qth.FieldByName(QStringLiteral("MY_LONGITUDE")).AsFloat(),
                                  qth.FieldByName(QStringLiteral("MY_LATITUDE")).AsFloat(),
                                  qth.FieldByName(QStringLiteral("MY_QTHLOCATOR")).AsString(),
                                  qth.FieldByName(QStringLiteral("MY_TIMEDIFF")).AsFloat());
                const qint32 cond =
                    IdOf(Detail(PageConditions).FieldByName(QStringLiteral("MY_WCONDID")).Value());
                if (cond > 0)
                    m_state.CurrentMyWCondID = cond;
                const qint32 event =
                    IdOf(Detail(PageEvents).FieldByName(QStringLiteral("MY_EVENTID")).Value());
                if (event > 0)
                    m_state.CurrentMyEventID = event;
            }
        }
    } catch (...) {
        DBForm().SaveVersionCounters();
        throw;
    }
    DBForm().SaveVersionCounters();
}

// ---------------------------------------------------------------------------------------------------
// The selector

namespace {

// The name field is both the table's sort order and the text shown for an entry. The header is the
// German text handed to TranslateText when Header builds the caption.
struct ListDef {
    const char *table;
    const char *key;
    const char *name;
    const char *header;
};
constexpr ListDef kLists[3] = {{"MYQTH", "MY_QTHID", "MY_Station", "Aktueller Standort"},
                               {"WCONDS", "MY_WCONDID", "MY_Conditions", "Aktuelle Konditionen"},
                               {"Events", "MY_EVENTID", "MY_EVENT", "Aktueller Event"}};

// Turns tag 1 (QTH), 2 (conditions) or 3 (event) into an array index and throws for others.
int ListIndex(int tag)
{
    if (tag < 1 || tag > 3)
        throw TNKException(QStringLiteral("Own station selector: no list %1").arg(tag));
    return tag - 1;
}

// Returns a reference so that Choose can write through it: with tag 2 the assignment changes
// CurrentMyWCondID. Any tag but 1 and 2 means the event, so callers pass the tag through ListIndex
// first.
qint32 &CurrentId(TLogDBState &state, int tag)
{
    return tag == 1 ? state.CurrentMyQTHID : tag == 2 ? state.CurrentMyWCondID : state.CurrentMyEventID;
}

} // namespace

TOwnStationSelector::TOwnStationSelector(tnk::jet::Connection &connection, TLogDBState &state,
                                         TTNKINI &settings, TProgramValues &values, QObject *parent)
    : QObject(parent), m_connection(connection), m_state(state), m_settings(settings), m_values(values)
{
    for (int i = 0; i < 3; ++i) {
        auto *table = new TDataSet(this);
        table->SetConnection(&connection);
        table->SetTableName(S(kLists[i].table));
        table->SetIndexFieldNames(S(kLists[i].name));
        m_tables[size_t(i)] = table;
    }
    // The selector reads the QTH table but does not change it; the other two tables stay open to
    // editing.
    m_tables[0]->SetReadOnly(true);
}

TOwnStationSelector::~TOwnStationSelector() = default;

TDataSet &TOwnStationSelector::Table(int tag)
{
    return *m_tables[size_t(ListIndex(tag))];
}

int TOwnStationSelector::IndexOfId(int tag, qint32 id) const
{
    const std::vector<Item> &items = Items(tag);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Id == id)
            return int(i);
    return -1;
}

// Reads the three lists anew and selects the current IDs in them. m_filling holds back the signal
// and the QTH's defaults, which matters because the QTH is chosen first, when lists 2 and 3 still
// have their old content. Changed is sent once at the end. A current QTH found in its list is made
// current again, so the change count rises here too.
void TOwnStationSelector::Initboxes()
{
    m_filling = true;
    for (int tag = 1; tag <= 3; ++tag) {
        const int i = ListIndex(tag);
        TDataSet &table = Table(tag);
        std::vector<Item> &items = m_items[size_t(i)];
        items.clear();
        m_selected[size_t(i)] = -1;
        table.DisableControls();
        try {
            table.Close();
            table.Open();
            const TField &key = table.FieldByName(S(kLists[i].key));
            const TField &name = table.FieldByName(S(kLists[i].name));
            for (int row = 0; row < table.RecordCount(); ++row)
                items.push_back(
                    {table.RowValue(row, name.Index()).toString(), IdOf(table.RowValue(row, key.Index()))});
            // Ignores case; names that differ only in case, such as "Berg" and "berg", keep the
            // order in which the table gave them.
            std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
                return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
            });
        } catch (const std::exception &error) {
            // A list that fails is logged and the loop goes on, so the other lists can still be
            // used.
            qCWarning(lcQso, "Own station list %d not filled: %s", tag, error.what());
        }
        table.EnableControls();
        // An ID not in the list gives -1, which Choose ignores: the entry stays unselected and the
        // ID in the state is not touched.
        Choose(tag, IndexOfId(tag, CurrentId(m_state, tag)));
    }
    m_filling = false;
    emit Changed();
}

// Moves the table to the chosen row, but not while a row is being edited, so a choice does not
// pull the operator away from it.
void TOwnStationSelector::Position(int tag, qint32 id)
{
    TDataSet &table = Table(tag);
    if (table.Active() && !table.IsEditing())
        table.Locate(S(kLists[ListIndex(tag)].key), {id});
}

// Empty until something was chosen in the list, then caption and name, for example "Aktueller
// Standort=Home" where the caption has no translation.
QString TOwnStationSelector::Header(int tag) const
{
    const int i = ListIndex(tag);
    return m_chosen[size_t(i)]
               ? TranslateText(S(kLists[i].header)) + QStringLiteral("=") + m_chosenNames[size_t(i)]
               : QString();
}

// Makes an entry current and notes its name for Header; an index outside the list is ignored.
// Choosing a QTH calls this method again for its defaults. If its default conditions are ID 3 and
// list 2 has that ID, CurrentMyWCondID becomes 3. Each nested choice sends its own Changed, so a
// QTH with both defaults sends three.
void TOwnStationSelector::Choose(int tag, int index)
{
    const int i = ListIndex(tag);
    if (index < 0 || index >= int(m_items[size_t(i)].size()))
        return;
    m_selected[size_t(i)] = index;
    const Item item = m_items[size_t(i)][size_t(index)];
    CurrentId(m_state, tag) = item.Id;
    // Must come before the QTH fields are read below, as they are taken from the row the table
    // stands on.
    Position(tag, item.Id);
    m_chosenNames[size_t(i)] = item.Name;
    m_chosen[size_t(i)] = true;
    if (tag == 1) {
        TDataSet &qth = Table(1);
        if (!qth.Active() || qth.IsEmpty())
            return;
        MakeOwnQTHCurrent(m_state, m_settings, m_values, item.Id,
                          qth.FieldByName(QStringLiteral("MY_LONGITUDE")).AsFloat(),
                          qth.FieldByName(QStringLiteral("MY_LATITUDE")).AsFloat(),
                          qth.FieldByName(QStringLiteral("MY_QTHLOCATOR")).AsString(),
                          qth.FieldByName(QStringLiteral("MY_TIMEDIFF")).AsFloat());
        // While the lists are filled the current conditions and event stay as they are.
        if (!m_filling) {
            const qint32 cond = IdOf(qth.FieldByName(QStringLiteral("My_DefaultCondID")).Value());
            // An ID of 0 or less means no default, and a default missing from the list is passed
            // over; the current conditions then remain.
            if (cond > 0 && IndexOfId(2, cond) >= 0)
                Choose(2, IndexOfId(2, cond));
            const qint32 event = IdOf(qth.FieldByName(QStringLiteral("My_DefaultEventID")).Value());
            if (event > 0 && IndexOfId(3, event) >= 0)
                Choose(3, IndexOfId(3, event));
        }
    }
    if (!m_filling)
        emit Changed();
}

// Shows the given entries as selected without making them current: the state, the header names and
// the change count stay as they are, unlike with Choose. An ID missing from its list leaves that
// list's selection unchanged.
void TOwnStationSelector::SelectIds(qint32 qthId, qint32 condId, qint32 eventId)
{
    const qint32 ids[3] = {qthId, condId, eventId};
    for (int tag = 1; tag <= 3; ++tag) {
        const int index = IndexOfId(tag, ids[tag - 1]);
        if (index < 0)
            continue;
        m_selected[size_t(tag - 1)] = index;
        Position(tag, ids[tag - 1]);
    }
    emit Changed();
}
