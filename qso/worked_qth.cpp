// The worked QTH of the QSO being entered: choosing it by name, making a new one (empty or as a copy),
// finding an equal one, the override bits of the country values, and the lists shown for it.

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "country/callsign_analyser.h"
#include "country/country_info.h"
#include "qso/entry_support.h"
#include "qso/logging.h"
#include "qso/qso_entry.h"

#include <QScopedValueRollback>

#include <cmath>

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;
using tnk::dataset::TField;

using qso_support::IdOf;
using qso_support::S;

namespace {

// Two QTHs are equal when these fields agree. Name, coordinates, zones and continent are not among
// them, so a QTH that differs only there counts as the same in FindSameQTH.
const char *const kSameQTHFields[] = {
    "P_IOTA",   "P_DXCC",    "P_REGION",  "P_SUB_REGION", "P_QTHLOCATOR", "P_DIPL_1",  "P_DIPL_2",
    "P_DIPL_3", "P_DIPL_4",  "P_QTH",     "P_DIPL_5",     "P_DIPL_6",     "P_DIPL_7",  "P_DIPL_8",
    "P_DIPL_9", "P_DIPL_10", "P_DIPL_11", "P_DIPL_12",    "P_DIPL_13",    "P_DIPL_14", "P_DIPL_15"};

// Doubles that went through a database field or a calculation may differ in the last digits;
// without the tolerance such a value would look like an operator's change.
bool SameNumber(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

} // namespace

// Blanks at the ends and case do not count: " jo62" and "JO62 " are the same, and so are a null
// and an empty text.
bool TQSOEntry::TextsDiffer(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) != 0;
}

// Both sides are cut at the first '=', so "BY=Bayern" and "by" match. A text without '=' is its
// own key; the first match is returned, -1 if there is none.
int TQSOEntry::IndexOfRegionKey(const QString &text, const QStringList &list)
{
    const QString key = text.section(u'=', 0, 0);
    for (int i = 0; i < list.size(); ++i)
        if (list[i].section(u'=', 0, 0).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The query keeps its text and gets the call book's current C_CALLID as parameter, so this has to
// run after the call book has moved to another call. Both lists are rebuilt from the result.
void TQSOEntry::ReloadStationQTHs()
{
    TDataSet &list = PQTHLIST();
    list.Close();
    list.SetSQL(list.SQL(), {{S("CallID"), Value(CallBook(), "C_CALLID")}});
    list.Open();
    FillQTHLists();
    FillCallQTHList();
}

void TQSOEntry::FillQTHLists()
{
    TDataSet &list = PQTHLIST();
    // ReloadStationQTHs opens the list and calls back here with it active, so the work is done
    // when it returns.
    if (!list.Active())
        return ReloadStationQTHs();
    // Both lists are filled row by row from the same records, so one index means the same QTH in
    // each until a name is added by QTHNameChanged.
    QTHNameList.clear();
    QTHList.clear();
    const int name = list.FieldByName(S("P_QTHNAME")).Index();
    const int qth = list.FieldByName(S("P_QTH")).Index();
    const int id = list.FieldByName(S("P_QTHID")).Index();
    const int rows = list.RecordCount();
    for (int row = 0; row < rows; ++row) {
        const qint32 qthId = IdOf(list.RowValue(row, id));
        QTHNameList.push_back({list.RowValue(row, name).toString(), qthId});
        QTHList.push_back({list.RowValue(row, qth).toString(), qthId});
    }
    emit QTHListsChanged();
}

void TQSOEntry::FillCallQTHList()
{
    CallQTHList.clear();
    // Stays -1 when the call book's C_QTHID is not among the station's QTHs.
    CallQTHIndex = -1;
    TDataSet &list = PQTHLIST();
    if (list.Active()) {
        const int name = list.FieldByName(S("P_QTHNAME")).Index();
        const int id = list.FieldByName(S("P_QTHID")).Index();
        const qint32 home = IdOf(Value(CallBook(), "C_QTHID"));
        const int rows = list.RecordCount();
        for (int row = 0; row < rows; ++row) {
            const qint32 qthId = IdOf(list.RowValue(row, id));
            if (qthId == home)
                CallQTHIndex = int(CallQTHList.size());
            CallQTHList.push_back({list.RowValue(row, name).toString(), qthId});
        }
    }
    emit QTHListsChanged();
}

// Takes over the entry chosen as the call's own QTH. An index outside the list falls back to the
// first entry, so an unknown text in the box ends as entry 0.
void TQSOEntry::CallQTHListLeft(int index)
{
    if (CallQTHList.empty())
        return;
    if (index < 0 || index >= int(CallQTHList.size()))
        index = 0;
    CallQTHIndex = index;
    const qint32 id = CallQTHList[size_t(index)].Id;
    // An unchanged choice returns here, so merely leaving the box does not put the call book into
    // edit state.
    if (IdOf(Value(CallBook(), "C_QTHID")) == id)
        return;
    EditCallBook();
    Set(CallBook(), "C_QTHID", id);
}

void TQSOEntry::QTHNameListClicked(int index)
{
    if (QTHNameClicking || index < 0 || index >= int(QTHNameList.size()))
        return;
    // A copy, not a reference, because choosing a QTH can change QTHNameList while the name is
    // still in use.
    const TListEntry picked = QTHNameList[size_t(index)];
    // The QTH shown already: choosing it again would replace a new one by an empty one.
    if (PQTH().Active() && picked.Id == IdOf(Value(PQTH(), "P_QTHID")))
        return;
    const QScopedValueRollback<bool> clicking(QTHNameClicking, true);
    ChooseQTH(picked.Text, QTHByProgram);
}

// Wraps ChooseQTHByName with the QTHChoosing flag. Setting the name field during the choice can
// lead back through QTHNameChanged, which sees the flag and does not choose again. The flag is
// also reset on an exception; left set, it would make every later choice return at once.
void TQSOEntry::ChooseQTH(const QString &name, int kind)
{
    if (QTHChoosing || name.isEmpty())
        return;
    QTHChoosing = true;
    try {
        ChooseQTHByName(name, kind);
    } catch (...) {
        QTHChoosing = false;
        throw;
    }
    QTHChoosing = false;
}

// A name found in the station's list, regardless of case, selects that QTH. For an unknown name a
// typed one asks first whether a new QTH is wanted; the other kinds create it directly.
void TQSOEntry::ChooseQTHByName(const QString &name, int kind)
{
    TDataSet &list = PQTHLIST();
    if (list.Active()) {
        const int nameField = list.FieldByName(S("P_QTHNAME")).Index();
        const int idField = list.FieldByName(S("P_QTHID")).Index();
        const int rows = list.RecordCount();
        for (int row = 0; row < rows; ++row)
            if (list.RowValue(row, nameField).toString().compare(name, Qt::CaseInsensitive) == 0)
                return SelectQTH(IdOf(list.RowValue(row, idField)));
    }
    if (kind == QTHNameTyped) {
        const QString question = TranslateText(S("EQQTHCH1")) + TranslateText(S("EQQTHCH2")) +
                                 TranslateText(S("EQQTHCH3")) + S("\r\n\n") + TranslateText(S("EQQTHCH4"));
        // A missing Confirm hook counts as a no, so without someone to ask, the current QTH is
        // renamed and none is created.
        if (!Confirm || !Confirm(question)) {
            // The current QTH keeps the typed name.
            const qint32 current = IdOf(Value(PQTH(), "P_QTHID"));
            // The list entry is found by id and not by its old text, as the field may already hold
            // the new name.
            if (Value(PQTH(), "P_QTHNAME").toString() != name)
                Set(PQTH(), "P_QTHNAME", name);
            for (TListEntry &entry : QTHNameList)
                if (entry.Id == current)
                    entry.Text = name;
            emit QTHListsChanged();
            return;
        }
    }
    CreateQTH(name, kind);
}

// Makes the QTH with this number current, then brings country lists, snapshot, distance and panes
// in line with it. A number that cannot be found leads to a new QTH under the log key's name.
void TQSOEntry::SelectQTH(qint32 qthId)
{
    TDataSet &pqth = PQTH();
    // An already current, stored row is not located again, so its pending edits survive. A row
    // being inserted does not count as standing, even if the numbers agree.
    const bool standing = pqth.Active() && pqth.State() != DataSetState::Insert && !pqth.IsEmpty() &&
                          IdOf(Value(pqth, "P_QTHID")) == qthId;
    try {
        if (standing) {
            FillDXCCList(Value(pqth, "P_DXCC").toString());
        } else {
            if (!pqth.Active())
                pqth.Open();
            // Edits of the QTH being left are dropped; they must not be carried along or posted by
            // the move to another record.
            if (pqth.IsEditing())
                pqth.Cancel();
            if (pqth.Locate(S("P_QTHID"), {qthId}))
                FillDXCCList(Value(pqth, "P_DXCC").toString());
            else
                CreateQTH(LogKey().QTHName, QTHByProgram);
        }
        // The snapshot is taken before the computations so that they start from the chosen QTH's
        // values as the unchanged state.
        TakeQTHSnapshot();
        if (!Updating) {
            // Path, award references, prompts, statistics and map follow the chosen QTH as they follow
            // its changed coordinates; the long path comes from the new distance, not the previous one.
            ComputeDistanceAndHeading();
            RefreshInfoPanes();
        }
    } catch (...) {
        // On failure the lists and the long path are refreshed too, because the record may already
        // have changed before the exception.
        emit QTHListsChanged();
        UpdateLongPath();
        throw;
    }
    emit QTHListsChanged();
    UpdateLongPath();
}

// Starts an unsaved QTH record. Kinds from QTHNameTyped upwards copy the values shown, the lower
// ones start empty and take all country values from the engine. The record keeps the number -1
// until PQTHBeforePost gives it a real one.
void TQSOEntry::CreateQTH(const QString &name, int kind)
{
    TDataSet &pqth = PQTH();
    // ChooseQTH may have set the flag already; finish puts back the former value instead of false,
    // so the outer choice stays protected to its end.
    const bool wasChoosing = QTHChoosing;
    QTHChoosing = true;
    QTHCreating = true;
    pqth.DisableControls();
    // Run on both the normal and the failing way out, as DisableControls needs its matching
    // EnableControls or the bound controls would stay frozen.
    const auto finish = [&] {
        QTHChoosing = wasChoosing;
        QTHCreating = false;
        QTHCopying = false;
        pqth.EnableControls();
    };
    try {
        if (!pqth.Active())
            pqth.Open();
        // Read before Cancel and Insert replace the record; the corrected-call branch uses it to
        // keep the entity selected in the DXCC list.
        const QString previousDXCC = Value(pqth, "P_DXCC").toString();
        if (kind >= QTHNameTyped) {
            QTHCopying = true;
            // The copy carries what is shown, pending edits included; the row it came from keeps its
            // stored values.
            QVariantList values;
            const bool hasRow = pqth.IsEditing() || !pqth.IsEmpty();
            // The values are collected before Cancel, which throws away the pending edits, or the
            // whole row if it was being inserted.
            for (int i = 0; i < pqth.FieldCount(); ++i)
                values.append(hasRow ? pqth.Field(i).Value() : QVariant());
            if (pqth.IsEditing())
                pqth.Cancel();
            pqth.Insert();
            // Read-only fields cannot be written, and nulls are skipped so that the new row keeps
            // whatever default the insert gave it.
            for (int i = 0; i < pqth.FieldCount(); ++i)
                if (!pqth.Field(i).ReadOnly() && !values[i].isNull())
                    pqth.Field(i).SetValue(values[i]);
            Set(pqth, "P_QTHID", -1);
            Set(pqth, "P_QTHNAME", name.trimmed());
            // The copy came from the wrong call, so its country values are replaced by those of
            // the engine's entity. Those marked as overridden in the copied P_SOURCEIND stay as
            // they are.
            if (kind == QTHForCorrectedCall) {
                ApplyCountryValues(IdOf(Value(pqth, "P_SOURCEIND")));
                Set(pqth, "P_WPX", LogKey().WPXPrefix);
                FillDXCCList(previousDXCC);
            }
        } else {
            if (pqth.IsEditing())
                pqth.Cancel();
            pqth.Insert();
            Set(pqth, "P_QTHID", -1);
            Set(pqth, "P_QTHNAME", name.trimmed());
            Set(pqth, "P_WPX", LogKey().WPXPrefix);
            // The order matters: filling the list looks the call up and puts the engine on the
            // first entity, and ApplyCountryValues then takes over its values. With bits 0 no
            // value is held back.
            FillDXCCList(QString());
            ApplyCountryValues(0);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    TakeQTHSnapshot();
}

// Compares the stored rows of the station's list with the values now in PQTH, pending edits
// included, and returns the number of the first equal row. The result is -1 when none fits or
// either dataset is closed.
qint32 TQSOEntry::FindSameQTH()
{
    TDataSet &list = PQTHLIST();
    TDataSet &pqth = PQTH();
    if (!list.Active() || !pqth.Active())
        return -1;
    const int rows = list.RecordCount();
    const int idField = list.FieldByName(S("P_QTHID")).Index();
    for (int row = 0; row < rows; ++row) {
        bool same = true;
        for (const char *field : kSameQTHFields) {
            const int index = list.FieldByName(S(field)).Index();
            if (TextsDiffer(list.RowValue(row, index).toString(), pqth.FieldByName(S(field)).AsString())) {
                same = false;
                break;
            }
        }
        if (same)
            return IdOf(list.RowValue(row, idField));
    }
    return -1;
}

// Keeps the present values as the base for later comparisons. Texts are cut to fixed lengths, so a
// comparison with the snapshot has to allow for that. The locator is held twice: "jo62qm" gives
// "JO62QM" in Locator and LocatorShown, but stays "jo62qm" in LocatorStored.
void TQSOEntry::TakeQTHSnapshot()
{
    TDataSet &pqth = PQTH();
    TQTHSnapshot &s = QTHSnapshot;
    s.IOTA = Value(pqth, "P_IOTA").toString().left(10);
    s.DXCC = Value(pqth, "P_DXCC").toString().left(10);
    s.Region = Value(pqth, "P_REGION").toString().left(10);
    s.SubRegion = Value(pqth, "P_SUB_REGION").toString().left(20);
    s.Locator = Value(pqth, "P_QTHLOCATOR").toString().toUpper().left(10);
    s.LocatorShown = s.Locator;
    s.LocatorStored = Value(pqth, "P_QTHLOCATOR").toString();
    s.QTH = Value(pqth, "P_QTH").toString();
    s.Longitude = Value(pqth, "P_LONGITUDE").toDouble();
    s.Latitude = Value(pqth, "P_LATITUDE").toDouble();
}

// Lists the entities possible for the call and puts the engine on the wanted one, or on the first
// if none is wanted. The region list is filled last because it reads the engine's current entity.
void TQSOEntry::FillDXCCList(const QString &dxccToSelect)
{
    TTKCtryInfo *engine = Engine();
    if (!engine)
        return;
    // Has to run first: the candidates counted and walked below are those of this look-up.
    CountryLookup();
    DXCCList.clear();
    DXCCIndex = -1;
    CountryName.clear();
    if (CtryCandidates > 0) {
        for (bool more = engine->FirstDXCC(); more; more = engine->NextDXCC())
            DXCCList.append(engine->GetDXCCAbbr());
        int index = 0;
        if (!dxccToSelect.isEmpty()) {
            // A wanted entity that the look-up does not offer is added at the end. With three
            // candidates it gets index 3, so a DXCC stored or chosen by hand stays selected.
            const QString wanted = dxccToSelect.left(40).toUpper();
            index = int(DXCCList.indexOf(wanted));
            if (index < 0) {
                DXCCList.append(wanted);
                index = int(DXCCList.size()) - 1;
            }
        }
        DXCCIndex = index;
        // The walk through FirstDXCC and NextDXCC has moved the engine along, so it must be set to
        // the selected entity explicitly.
        engine->SelectDXCCByAbbr(DXCCList[index]);
    }
    FillRegionList();
}

// Lists the regions of the engine's current entity as "abbreviation=name" and selects the one
// stored in P_REGION. Depends on FillDXCCList or another selection having set the entity before.
void TQSOEntry::FillRegionList()
{
    TTKCtryInfo *engine = Engine();
    if (!engine)
        return;
    TDataSet &pqth = PQTH();
    CountryName = engine->GetDXCCName();
    RegionList.clear();
    RegionIndex = -1;
    const QString region = Value(pqth, "P_REGION").toString().trimmed();
    const qint32 waz = IdOf(Value(pqth, "P_WAZ"));
    const qint32 itu = IdOf(Value(pqth, "P_ITU"));
    // The first region with the stored abbreviation is taken for now; a later one replaces it only
    // if both its WAZ and ITU zones equal those of the QTH.
    int taken = -1;
    for (bool more = engine->FirstRegion(); more; more = engine->NextRegion()) {
        const QString abbr = engine->GetRegionAbbr();
        RegionList.append(abbr + u'=' + engine->GetRegionName());
        if (region.isEmpty() || abbr.compare(region, Qt::CaseInsensitive) != 0)
            continue;
        // Of two regions with one abbreviation, the zones tell them apart.
        if (taken < 0 || (engine->GetWAZ() == waz && engine->GetITU() == itu))
            taken = int(RegionList.size()) - 1;
    }
    if (taken >= 0) {
        // One entry was added per region, so the list position is also the engine's position. This
        // holds only while no foreign entry has been added.
        engine->SelectRegion(qint16(taken));
        RegionIndex = taken;
    } else if (!region.isEmpty()) {
        // An abbreviation unknown to the entity is still shown, without '=' and name, so that the
        // stored value is not lost from view. The engine is not set to it.
        RegionList.append(region);
        RegionIndex = int(RegionList.size()) - 1;
    } else {
        // No region is stored, so RegionIndex stays -1, but the engine goes back to its first
        // region after the walk.
        engine->FirstRegion();
    }
}

// Works out which values of the QTH deviate from the engine's country values; ApplyCountryValues
// later leaves the marked ones alone. Without an engine the bits come back unchanged. The result
// depends on where the engine stands, so entity and region must be selected before.
qint32 TQSOEntry::UpdateOverrideBits(qint32 bits)
{
    TTKCtryInfo *engine = Engine();
    if (!engine)
        return bits;
    TDataSet &pqth = PQTH();
    // A bit is set only for a value that is given and differs. With WAZ 14 in the engine, 15 in
    // the field sets the bit, while 14 or 0 clears it, so an emptied value is filled from the
    // country data again.
    const auto mark = [&bits](bool differs, bool given, qint32 bit) {
        if (differs && given)
            bits |= bit;
        else
            bits &= ~bit;
    };
    const QString continent = Value(pqth, "P_CONTINENT").toString();
    mark(continent != engine->GetContinentAbbr(), !continent.isEmpty(), OverContinent);
    const QString wae = Value(pqth, "P_WAE").toString();
    mark(wae != engine->GetWAE(), !wae.isEmpty(), OverWAE);
    const qint32 waz = IdOf(Value(pqth, "P_WAZ"));
    mark(waz != engine->GetWAZ(), waz != 0, OverWAZ);
    const qint32 itu = IdOf(Value(pqth, "P_ITU"));
    mark(itu != engine->GetITU(), itu != 0, OverITU);
    const qint32 timeDiff = qint32(Value(pqth, "P_TIMEDIFF").toDouble());
    mark(timeDiff != qint32(engine->GetTimeDiff()), timeDiff != 0, OverTimeDiff);
    const double latitude = Value(pqth, "P_LATITUDE").toDouble();
    mark(!SameNumber(latitude, engine->GetLatitude()), latitude != 0, OverLatitude);
    const double longitude = Value(pqth, "P_LONGITUDE").toDouble();
    mark(!SameNumber(longitude, engine->GetLongitude()), longitude != 0, OverLongitude);

    // A DXCC the operator chose stays his: the engine stands on that very entity after the choice, and a
    // later look-up (another date, the save) must not take it for the call's own and drop the mark.
    const QString dxcc = Value(pqth, "P_DXCC").toString();
    if (!dxcc.isEmpty() && dxcc.compare(engine->GetDXCCAbbr(), Qt::CaseInsensitive) != 0)
        bits |= OverDXCC;
    else if (dxcc.isEmpty())
        bits &= ~OverDXCC;

    // While the record is being edited, a region picked as "BY=Bayern" is cut to "BY" in the field
    // itself. It is read again afterwards, since the full text would never equal the engine's
    // abbreviation.
    StoreRegionAbbr(Value(pqth, "P_REGION").toString());
    const QString region = Value(pqth, "P_REGION").toString();
    // The region bit is only added here; an equal or empty region leaves it as it came in.
    if (!region.isEmpty() && region.compare(engine->GetRegionAbbr(), Qt::CaseInsensitive) != 0)
        bits |= OverRegion;
    return bits;
}

void TQSOEntry::UpdateSourceInd()
{
    TDataSet &pqth = PQTH();
    // Outside edit or insert state the field cannot be written, and refreshing the marks alone
    // should not start an edit.
    if (pqth.IsEditing())
        pqth.FieldByName(S("P_SOURCEIND")).SetValue(UpdateOverrideBits(IdOf(Value(pqth, "P_SOURCEIND"))));
}

void TQSOEntry::StoreRegionAbbr(const QString &text)
{
    TDataSet &pqth = PQTH();
    // Text without '=' is stored whole, so calling this again on an abbreviation changes nothing.
    if (pqth.IsEditing())
        pqth.FieldByName(S("P_REGION")).SetValue(text.section(u'=', 0, 0));
}

// Copies the engine's country values into the QTH, except those whose bit is set in overrideBits.
// With 0 every value is taken over; with only OverWAZ set, a zone entered by hand stays while the
// rest follows the entity.
void TQSOEntry::ApplyCountryValues(qint32 overrideBits)
{
    TTKCtryInfo *engine = Engine();
    // Without a current entity there are no country values to apply.
    if (!engine || engine->GetDXCCID() <= 0)
        return;
    // The field reactions wait until every value is in.
    const bool wasApplying = m_reactions.CountryApplying;
    m_reactions.CountryApplying = true;
    // Restores the former flag when the function is left, by exception too. Restoring instead of
    // clearing keeps an outer call's setting intact.
    struct TEnd {
        bool &flag;
        bool old;
        ~TEnd() { flag = old; }
    } end{m_reactions.CountryApplying, wasApplying};
    TDataSet &pqth = PQTH();
    const auto apply = [&](const char *field, qint32 bit, const QVariant &value) {
        if (overrideBits & bit)
            return;
        TField &f = pqth.FieldByName(S(field));
        const QVariant now = f.Value();
        // Texts are compared exactly, numbers within the tolerance of SameNumber. A null number
        // always counts as different, so a null latitude is filled even when the engine's value is
        // 0.
        const bool differs = value.typeId() == QMetaType::QString
                                 ? now.toString() != value.toString()
                                 : now.isNull() || !SameNumber(now.toDouble(), value.toDouble());
        // Only a real difference starts an edit; applying values that are already there leaves the
        // record unmodified.
        if (differs) {
            EditPQTH();
            f.SetValue(value);
        }
    };
    apply("P_REGION", OverRegion, engine->GetRegionAbbr());
    apply("P_DXCC", OverDXCC, engine->GetDXCCAbbr());
    apply("P_CONTINENT", OverContinent, engine->GetContinentAbbr());
    apply("P_WAE", OverWAE, engine->GetWAE());
    apply("P_WAZ", OverWAZ, engine->GetWAZ());
    apply("P_ITU", OverITU, engine->GetITU());
    apply("P_TIMEDIFF", OverTimeDiff, engine->GetTimeDiff());
    apply("P_LONGITUDE", OverLongitude, engine->GetLongitude());
    apply("P_LATITUDE", OverLatitude, engine->GetLatitude());
}

// Reacts to a new name in P_QTHNAME: it chooses or creates the QTH of that name and sees to it
// that the name shown is in the list. The flag QTHNameChanging stops the recursion that would come
// from writing the name field on the way, and it is reset on exceptions too.
void TQSOEntry::QTHNameChanged()
{
    if (QTHNameChanging || Updating)
        return;
    QTHNameChanging = true;
    try {
        const QString name = Value(PQTH(), "P_QTHNAME").toString().trimmed();
        if (name.isEmpty()) {
            ShowErrorMessage(TranslateText(S("QTH-Name")) + u' ' +
                             TranslateText(S("Für dieses Feld wird ein Wert verlangt")));
        } else {
            // During a choice the name was set by the program, so only the list is brought up to
            // date.
            if (!QTHChoosing) {
                // The marks are stored before the choice because a new QTH is made as a copy of
                // the current values, and the copy should carry current marks.
                UpdateSourceInd();
                ChooseQTH(name, QTHNameTyped);
            }
            // Read again, since the choice may have moved to an existing QTH whose name is written
            // in another case, or stored the name trimmed.
            const QString shown = Value(PQTH(), "P_QTHNAME").toString();
            bool listed = false;
            for (const TListEntry &entry : QTHNameList)
                listed = listed || entry.Text == shown;
            if (!listed)
                QTHNameList.push_back({shown, IdOf(Value(PQTH(), "P_QTHID"))});
            emit QTHListsChanged();
        }
    } catch (...) {
        QTHNameChanging = false;
        throw;
    }
    QTHNameChanging = false;
}

void TQSOEntry::QTHNameFieldChanged()
{
    QTHNameChanged();
}

// Last step before a QTH is written: gives a new record its number and brings region and override
// marks into their stored form.
void TQSOEntry::PQTHBeforePost(TDataSet &ds)
{
    TField &id = ds.FieldByName(S("P_QTHID"));
    // Replaces the -1 set by CreateQTH. The number is drawn only now, so a QTH that is cancelled
    // before posting uses none up.
    if (ds.State() == DataSetState::Insert)
        id.SetValue(DBForm().NextQTHID());
    // Throwing here stops the post, so no record is written with a number below 1, whether it is
    // new or edited.
    if (id.AsInteger() < 1)
        throw TNKException(S("Database may be corrupted: PQTH  P_QTHID is < 1"));
    StoreRegionAbbr(ds.FieldByName(S("P_REGION")).AsString());
    // Comes last so that the marks are worked out from the values as they will be stored.
    UpdateSourceInd();
}
