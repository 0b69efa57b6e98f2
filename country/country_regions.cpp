// The regions of the selected entity and their search arguments in the country table window.

#include "country/country_table.h"
#include "country/country_table_support.h"

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "country/country_db.h"
#include "country/logging.h"

#include <QScopedValueRollback>

#include <algorithm>

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;
using namespace ctry_table;

namespace {

// Shows the regions of the selected entity and lets the operator edit them and their search
// arguments. Moving in Region fills the edit fields through RegionRowChanged and moves the list
// AllRegprxStr to an argument of that region; moving in that list loads the argument into
// CtryPrefix through GotoRegionArg. RegionRef links arguments to regions, and ChosenRegions holds
// the links that the next post of an argument writes. The flags m_inRegionChange and
// m_inRegionArgChange mute the scroll handlers while code moves or reopens a list. setupRegionSets
// must run before the other methods open a set.
const QString regionArgSQL = QStringLiteral(
    "select COUNTRYREFID, DXCCID, CTRY_PREF_STR, FIRST_CHAR from CTRY_PREFIX_TAB where COUNTRYREFID = :ID");

} // namespace

// Region and AllRegprxStr are read-only lists whose scroll events drive the display. CtryPrefix is
// the editable set, and its two post events rewrite the RegionRef links around the stored row.
void TCountryTable::setupRegionSets()
{
    tnk::jet::Connection *db = &ctryJet();
    Region.SetConnection(db);
    Region.SetReadOnly(true);
    Region.SetKeyFields(QStringLiteral("RegionID"));
    Region.AfterScroll = [this](TDataSet &) { RegionRowChanged(); };
    AllRegprxStr.SetConnection(db);
    AllRegprxStr.SetReadOnly(true);
    AllRegprxStr.SetKeyFields(QStringLiteral("CountryRefID"));
    AllRegprxStr.AfterScroll = [this](TDataSet &) { RegionArgRowChanged(); };

    CtryPrefix.SetConnection(db);
    CtryPrefix.SetUpdateTable(QStringLiteral("CTRY_PREFIX_TAB"));
    CtryPrefix.SetKeyFields(QStringLiteral("COUNTRYREFID"));
    CtryPrefix.BeforePost = [this](TDataSet &ds) {
        const QString mask = ds.FieldByName(QStringLiteral("CTRY_PREF_STR")).AsString();
        // The edit is cancelled before the throw, so postRegionArg finds the set no longer editing
        // and reopens the argument that was shown before.
        if (mask.isEmpty()) {
            ds.Cancel();
            throw TNKException(
                QStringLiteral("Ctry-Table: Das Suchargument ist leer. Es kann nicht addiert werden."));
        }
        auto &id = ds.FieldByName(QStringLiteral("COUNTRYREFID"));
        // A new argument gets its number and entity at the post, replacing the -1 that
        // NewRegionArg put into both fields.
        if (ds.State() == DataSetState::Insert) {
            id.SetValue(GetCtryDBForm().NextCountryRefID());
            ds.FieldByName(QStringLiteral("DXCCID")).SetValue(SelectedDXCCID);
        } else {
            if (id.AsInteger() < 1)
                throw TNKException(QStringLiteral("Ctry-Table: Invalid CountryREFID : %1(should not occur)")
                                       .arg(id.AsInteger()));
            // The old links go completely, because AfterPost writes the whole of ChosenRegions
            // again. With links to regions 3 and 4 and a choice of 4 and 7, both old rows are
            // deleted and rows for 4 and 7 inserted.
            ctryJet().execute(QStringLiteral("Delete from RegionRef WHERE CountryRefID = :CountryRefID"),
                              {{"CountryRefID", id.AsInteger()}});
        }
        // Derived from the mask at each post, so a mask "DL" stores "D" whatever the field held
        // before.
        ds.FieldByName(QStringLiteral("FIRST_CHAR")).SetValue(mask.left(1));
    };
    // Needs the final COUNTRYREFID, which a new argument receives in BeforePost. A failed insert
    // throws, so that postRegionArg rolls back the row together with the links deleted before it.
    CtryPrefix.AfterPost = [this](TDataSet &ds) {
        const qint64 ref = ds.FieldByName(QStringLiteral("COUNTRYREFID")).AsInteger();
        for (const TChoiceItem &item : ChosenRegions) {
            try {
                ctryJet().execute(
                    QStringLiteral(
                        "INSERT INTO RegionRef (CountryRefID, RegionID) VALUES (:RefID, :RegionID)"),
                    {{"RefID", ref}, {"RegionID", item.id}});
            } catch (const std::exception &e) {
                qCWarning(lcCountry) << "RegionREF:" << e.what();
                throw TNKException(QStringLiteral("Ctry-Table: Could not insert a Region crossref entry"));
            }
        }
    };
}

// Reads a number from the current region row; a closed set, no current row and a null field all
// give 0, which the callers treat as "no region" or "no record".
int32_t TCountryTable::regionInt(const char *field) const
{
    if (!Region.Active() || Region.RecNo() < 0)
        return 0;
    const QVariant v = Region.FieldByName(QString::fromLatin1(field)).Value();
    return v.isNull() ? 0 : v.toInt();
}

// Gives 0 when no argument is loaded and -1 for a new one not yet posted. The test on IsEditing
// admits a row being inserted, even if it has no record number yet.
int32_t TCountryTable::EditedRegionArgRefID() const
{
    if (!CtryPrefix.Active() || (CtryPrefix.RecNo() < 0 && !CtryPrefix.IsEditing()))
        return 0;
    const QVariant v = CtryPrefix.FieldByName(QStringLiteral("COUNTRYREFID")).Value();
    return v.isNull() ? 0 : v.toInt();
}

void TCountryTable::regionShown()
{
    if (RegionShown)
        RegionShown();
}

// Loads one argument by its number. The callers pass 0 for "no argument", which leaves the set
// open for a later Append; numbers below 1 are refused when an existing row is posted.
void TCountryTable::openRegionArg(int32_t countryRefID)
{
    CtryPrefix.Close();
    CtryPrefix.SetSQL(regionArgSQL, {{"ID", countryRefID}});
    CtryPrefix.Open();
}

// Only sets the text; OpenRegionsOfSelected supplies the parameters. The string table is joined
// twice, for name and type, so a region is listed only when both designations exist in the chosen
// language.
void TCountryTable::PrepareRegionQuery()
{
    Region.Close();
    // The two designations carry their own names, so that the fields can be told apart.
    Region.SetSQL(QStringLiteral(
        "select R.Region_abbr,R.Regionnr,N.Str AS Region_Str,T.Str AS Type_Str,R.DXCCID,R.CtryInfoID,"
        "R.RegionID,R.Region_Name, R.RegionType from Region_info_tab R,Ctry_str_tab N,Ctry_str_tab T "
        "where R.Region_Name=N.STRID and N.LanguageID = :L1 and R.RegionType=T.StrID and T.LanguageID = :L2 "
        "and R.DXCCID=:DXCCID order by R.Region_Abbr"));
}

void TCountryTable::OpenRegionsOfSelected()
{
    if (Region.SQL().isEmpty())
        PrepareRegionQuery();
    {
        // Muted, so that reopening the list does not load the argument of whatever row it lands
        // on.
        const QScopedValueRollback<bool> busy(m_inRegionArgChange, true);
        Region.Close();
        AllRegprxStr.Close();
        AllRegprxStr.SetSQL(QStringLiteral("select CountryRefID, Ctry_pref_str from CTRY_Prefix_tab "
                                           "where DXCCID = :DXsearch order by Ctry_pref_str"),
                            {{"DXsearch", SelectedDXCCID}});
        AllRegprxStr.Open();
    }
    Region.SetSQL(Region.SQL(),
                  {{"L1", CtryLanguageID()}, {"L2", CtryLanguageID()}, {"DXCCID", SelectedDXCCID}});
    Region.Open();
    // An entity without regions has no row to scroll to, so the handler is called by hand to empty
    // the fields of the previous entity.
    if (Region.IsEmpty())
        RegionRowChanged();
}

void TCountryTable::OpenRegionArgsPage()
{
    ChosenRegions.clear();
    ArgsOfChosenRegions.clear();
    if (!CtryPrefix.Active())
        openRegionArg(0);
}

// Takes over the current region, or blanks when there is none. The flag stops a nested call while
// the argument list is being moved; errors from that part are logged and swallowed so that the
// flag is reset and the display still updated.
void TCountryTable::RegionRowChanged()
{
    if (Closing || m_inRegionChange)
        return;
    m_inRegionChange = true;
    const bool hasRow = Region.Active() && Region.RecNo() >= 0;
    if (Page == RegionsPage) {
        const auto text = [&](const char *f) {
            return hasRow ? Region.FieldByName(QString::fromLatin1(f)).AsString() : QString();
        };
        // A fresh TRegionEdit also drops the modified marks of the previous region. Without a row
        // EditRegionID becomes 0, which SaveRegion takes as a new region.
        RegionFields = TRegionEdit{};
        RegionFields.abbr = text("Region_abbr");
        RegionFields.name = text("Region_Str");
        RegionFields.type = text("Type_Str");
        RegionFields.nr = text("Regionnr");
        RegionNameStrID = regionInt("Region_Name");
        RegionTypeStrID = regionInt("RegionType");
        EditRegionID = regionInt("RegionID");
        RegionNameDropped = false;
    }
    try {
        ShowFirstArgOfRegion();
        if (hasRow)
            ShowCtryInfoLink();
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "showing the region failed:" << e.what();
    }
    m_inRegionChange = false;
    regionShown();
}

// The query has no order, so "first" is whichever link the database returns. A region without
// arguments gives null and leaves the list where it stands.
void TCountryTable::ShowFirstArgOfRegion()
{
    const QVariant ref = GetCtryDBConnection().Scalar(
        QStringLiteral("select CountryREFID from RegionRef where RegionID = :RegID"),
        {{"RegID", regionInt("RegionID")}});
    if (!ref.isNull())
        PositionRegionArgList(ref.toInt());
}

void TCountryTable::PositionRegionArgList(int32_t countryRefID)
{
    if (!AllRegprxStr.Active())
        return;
    // Muted during the search, then reported once, so that one argument is loaded for the final
    // row and not for rows passed on the way. An unknown number ends on the last row.
    m_inRegionArgChange = true;
    if (!AllRegprxStr.Locate(QStringLiteral("CountryRefID"), {countryRefID}))
        AllRegprxStr.Last();
    m_inRegionArgChange = false;
    RegionArgRowChanged();
}

void TCountryTable::RegionArgRowChanged()
{
    if (m_inRegionArgChange || Closing)
        return;
    const QVariant ref = AllRegprxStr.Active() && AllRegprxStr.RecNo() >= 0
                             ? AllRegprxStr.FieldByName(QStringLiteral("CountryRefID")).Value()
                             : QVariant();
    // A closed or empty list passes 0, which leaves a loaded argument in place unless an edit is
    // pending.
    GotoRegionArg(ref.isNull() ? 0 : ref.toInt());
}

// Changes to another argument, settling a pending edit first. Without an edit, 0 keeps what is
// loaded. With one, the operator is asked: a refusal to save cancels the edit, while a save
// without chosen regions stays on the typed argument. In the remaining cases, a failed save
// included, the requested argument is loaded.
void TCountryTable::GotoRegionArg(int32_t countryRefID)
{
    if (!CtryPrefix.IsEditing()) {
        if (countryRefID == 0) {
            if (!CtryPrefix.Active())
                openRegionArg(0);
            return;
        }
    } else if (AskSaveChanges()) {
        if (refusedWithoutRegions()) {
            // The operator has yet to choose its regions: the typed argument stays in the edit, and the
            // list goes back, so that the click can be repeated.
            const QScopedValueRollback<bool> busy(m_inRegionArgChange, true);
            // A new argument has no row in the list yet, so the bookmark taken by NewRegionArg is
            // passed along with its number -1.
            backToEditedArgument(AllRegprxStr, QStringLiteral("CountryRefID"), EditedRegionArgRefID(),
                                 m_regionArgListAtNew);
            regionShown();
            return;
        }
        try {
            postRegionArg();
            // The refresh may move the row, and an unmuted handler would enter this method again.
            m_inRegionArgChange = true;
            AllRegprxStr.Refresh();
            m_inRegionArgChange = false;
        } catch (const std::exception &e) {
            m_inRegionArgChange = false;
            ShowErrorMessage(QString::fromStdString(e.what()));
        }
    }
    if (CtryPrefix.IsEditing())
        CtryPrefix.Cancel();
    openRegionArg(countryRefID);
    regionShown();
}

// Replaces the choice with the regions linked to the loaded argument. For 0 (none) and -1 (new)
// the choice is simply emptied.
void TCountryTable::RegionsForArg()
{
    ChosenRegions.clear();
    const int32_t ref = EditedRegionArgRefID();
    if (ref > 0) {
        tnk::jet::Query q = GetCtryDBConnection().OpenQuery(
            QStringLiteral("Select D.RegionID, D.Region_Abbr, s.Str, RegionNr from Region_info_TAB D, "
                           "Ctry_Str_tab s, RegionREF R where D.Region_Name = S.StrID and s.LanguageID = :L1 "
                           "and D.RegionID=R.RegionID and R.CountryRefID =:RefID"),
            {{"L1", CtryLanguageID()}, {"RefID", ref}});
        while (q.next())
            AddUniqueItem(
                ChosenRegions,
                QStringList{q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join(
                    QStringLiteral(", ")),
                q.value(0).toInt());
        sortByText(ChosenRegions);
    }
    FillArgsOfChosenRegions();
}

void TCountryTable::IncludeCurrentRegion()
{
    if (Region.Active() && Region.RecNo() >= 0) {
        // Same text layout as in RegionsForArg, abbreviation, name and number joined by ", ", so
        // that entries from both sources read and sort alike.
        AddUniqueItem(ChosenRegions,
                      QStringList{Region.FieldByName(QStringLiteral("Region_abbr")).AsString(),
                                  Region.FieldByName(QStringLiteral("Region_Str")).AsString(),
                                  Region.FieldByName(QStringLiteral("Regionnr")).AsString()}
                          .join(QStringLiteral(", ")),
                      regionInt("RegionID"));
        sortByText(ChosenRegions);
    }
    FillArgsOfChosenRegions();
}

void TCountryTable::RemoveChosenRegions(const QList<int> &rows)
{
    RemoveItems(ChosenRegions, rows);
    FillArgsOfChosenRegions();
}

void TCountryTable::RemoveAllChosenRegions()
{
    ChosenRegions.clear();
    FillArgsOfChosenRegions();
}

// Called after each change of ChosenRegions by the methods that edit the choice, so that the list
// of matching arguments follows it.
void TCountryTable::FillArgsOfChosenRegions()
{
    ArgsOfChosenRegions = RegionArgumentsOfExactly(SelectedDXCCID, idsOf(ChosenRegions));
    regionShown();
}

void TCountryTable::PickArgOfChosenRegions(int index)
{
    // Nothing picked: the edited argument stays.
    if (index < 0 || index >= ArgsOfChosenRegions.size())
        return;
    const int32_t ref = ArgsOfChosenRegions[index].id;
    // This call settles a pending edit and loads the argument; the next one brings the list to the
    // same row.
    GotoRegionArg(ref);
    PositionRegionArgList(ref);
}

// Rereads the list with its last parameters after arguments were stored or deleted. It then goes
// to an argument of the current region, which need not be the one just saved.
void TCountryTable::RefreshRegionArgs()
{
    {
        const QScopedValueRollback<bool> busy(m_inRegionArgChange, true);
        AllRegprxStr.Close();
        AllRegprxStr.Open();
    }
    ShowFirstArgOfRegion();
    FillArgsOfChosenRegions();
}

void TCountryTable::ReopenRegions()
{
    if (!Region.Active())
        return;
    // Read before the close, since regionInt gives 0 on a closed set.
    const int32_t current = regionInt("RegionID");
    {
        const QScopedValueRollback<bool> busy(m_inRegionChange, true);
        Region.Close();
        Region.Open();
        Region.Locate(QStringLiteral("RegionID"), {current});
    }
    RegionRowChanged();
}

// Takes over an existing designation by its string number. The modified mark is cleared so that
// SaveRegion uses that number and does not store the text again.
void TCountryTable::DropRegionDesignation(bool typeField, const QString &text, int32_t strID)
{
    if (typeField) {
        RegionFields.type = text;
        RegionFields.typeModified = false;
        RegionTypeStrID = strID;
    } else {
        RegionFields.name = text;
        RegionFields.nameModified = false;
        RegionNameStrID = strID;
    }
    // Set for a dropped type as well: with both marks cleared, this flag alone tells SaveRegion
    // that the region has something to store.
    RegionNameDropped = true;
}

void TCountryTable::NewRegion()
{
    RegionFields = TRegionEdit{};
    // EditRegionID 0 makes SaveRegion insert. The Region list itself stays on its row.
    RegionNameStrID = RegionTypeStrID = EditRegionID = 0;
    RegionNameDropped = false;
    NewCtryInfoMarker = -1;
    regionShown();
}

// Stores the information record, the designations and the region in one transaction. False means
// either that nothing had changed or that saving failed and was rolled back.
bool TCountryTable::SaveRegion()
{
    // Must come before the test below, because it can bring pending input into ctryinfo.
    if (UpdateInfoRecord)
        UpdateInfoRecord();
    if (!ctryinfo.IsEditing() && !RegionFields.AnyModified() && !RegionNameDropped)
        return false;
    tnk::jet::Connection &db = ctryJet();
    db.beginTransaction();
    try {
        // A result of 0 falls back to the information record of the region row on which the list
        // stands, or to 0 when there is no row.
        int32_t infoID = SaveCtryInfo();
        if (infoID == 0)
            infoID = regionInt("CtryInfoID");
        if (RegionFields.nameModified)
            RegionNameStrID = StoreDesignation(RegionFields.name, RegionNameStrID);
        if (RegionFields.typeModified)
            RegionTypeStrID = StoreDesignation(RegionFields.type, RegionTypeStrID);
        // A blank number is stored as 0. The later toInt also turns text that is no number into 0,
        // so " 12 " gives 12 and "7a" gives 0.
        const QString nr =
            RegionFields.nr.trimmed().isEmpty() ? QStringLiteral("0") : RegionFields.nr.trimmed();
        const bool isNew = EditRegionID == 0;
        if (isNew)
            EditRegionID = GetCtryDBForm().NextRegionID();
        const tnk::jet::Params params{{"RegName", RegionNameStrID},
                                      {"RTName", RegionTypeStrID},
                                      {"RegAbbr", RegionFields.abbr.toUpper()},
                                      {"RegNr", nr.toInt()},
                                      {"DXID", SelectedDXCCID},
                                      {"CtryInfoID", infoID},
                                      {"RegID", EditRegionID}};
        if (!isNew)
            db.execute(QStringLiteral("update REGION_INFO_Tab set Region_Name= :RegName,RegionType= :RTName,"
                                      "Region_ABBR= :RegAbbr,RegionNr= :RegNr,DXCCID= :DXID,"
                                      "CTRYINFOID=:CtryInfoID where RegionID= :RegID"),
                       params);
        else
            db.execute(
                QStringLiteral("insert into REGION_INFO_Tab (Region_Name,RegionType,Region_Abbr,"
                               "REGIONNr,DXCCID,RegionID,CTRYINFOID) values (:RegName,:RTName,:RegAbbr,"
                               ":RegNr,:DXID,:RegID,:CtryInfoID)"),
                params);
        db.commit();
    } catch (const std::exception &e) {
        db.rollback();
        // When ctryinfo is no longer editing, its row may show values that the rollback has just
        // undone, so it is read again.
        if (!ctryinfo.IsEditing())
            ctryinfo.Refresh();
        qCWarning(lcCountry) << "saving the region failed:" << e.what();
        return false;
    }
    // Has to precede RegionRowChanged, which resets RegionFields and with it these marks. New or
    // changed strings make the string search and the string list out of date.
    if (RegionFields.nameModified || RegionFields.typeModified) {
        StrSearchChange(StrSearchText);
        StrListStale = true;
    }
    const int32_t saved = EditRegionID;
    {
        const QScopedValueRollback<bool> busy(m_inRegionChange, true);
        Region.Close();
        Region.Open();
        Region.Locate(QStringLiteral("RegionID"), {saved});
    }
    RegionRowChanged();
    return true;
}

bool TCountryTable::DeleteRegion()
{
    // Taken from the list row, so a region begun with NewRegion does not influence which one is
    // deleted.
    EditRegionID = regionInt("RegionID");
    if (ctryinfo.IsEditing())
        ctryinfo.Cancel();
    if (EditRegionID <= 0 || !AskDeleteEntry(Region.FieldByName(QStringLiteral("Region_abbr")).AsString()))
        return false;
    // Kept now, as the row is gone when DeleteUnusedCtryInfo needs the number.
    const int32_t info = regionInt("CtryInfoID");
    tnk::jet::Connection &db = ctryJet();
    const tnk::jet::Params id{{"RGID", EditRegionID}};
    db.beginTransaction();
    try {
        db.execute(QStringLiteral("Delete from Region_Info_Tab WHERE RegionID = :RGID"), id);
        // The arguments that serve this region alone.
        db.execute(QStringLiteral("Delete from CTRY_prefix_tab where CountryRefID in "
                                  "(select r.CountryRefID from Regionref r where R.RegionID = :RGID "
                                  "and (select Count(R1.CountryRefID) from Regionref r1 where "
                                  "R1.CountryRefId = R.CountryRefID) = 1)"),
                   id);
        db.execute(QStringLiteral("Delete from RegionRef WHERE RegionID = :RGID"), id);
        DeleteUnusedCtryInfo(info);
        db.commit();
    } catch (const std::exception &e) {
        db.rollback();
        ShowErrorMessage(ExplainDatabaseError(m_state, m_values, e, QStringLiteral("Ctry-Table: "), false));
        return false;
    }
    EditRegionID = 0;
    if (info > 0)
        ctryinfo.Refresh();
    // The pending edit is dropped first, otherwise moving the argument list would ask whether to
    // save it.
    if (CtryPrefix.IsEditing())
        CtryPrefix.Cancel();
    openRegionArg(0);
    RefreshRegionArgs();
    // Not muted: the scroll event of the reopened list shows the next region, and the empty list
    // is handled by hand.
    Region.Close();
    Region.Open();
    if (Region.IsEmpty())
        RegionRowChanged();
    return true;
}

void TCountryTable::NewRegionArg()
{
    if (!CtryPrefix.Active())
        openRegionArg(0);
    // Remembers the list position, to which GotoRegionArg can return when the new argument is
    // refused for want of regions.
    m_regionArgListAtNew = AllRegprxStr.Active() ? AllRegprxStr.GetBookmark() : tnk::dataset::TBookmark{};
    // Cancelled aloud, so that the fields drop what was typed into the row given up.
    CtryPrefix.Cancel();
    CtryPrefix.Append();
    // A marker for "not stored yet": it differs from 0 (nothing loaded), and RegionsForArg and
    // DeleteRegionArg ignore both. BeforePost replaces it.
    CtryPrefix.FieldByName(QStringLiteral("COUNTRYREFID")).SetValue(-1);
    CtryPrefix.FieldByName(QStringLiteral("DXCCID")).SetValue(-1);
    regionShown();
}

void TCountryTable::EditRegionArg()
{
    if (!CtryPrefix.Active())
        openRegionArg(0);
    CtryPrefix.Edit();
    regionShown();
}

// Puts the deletion of old links, the row and the new links into one transaction. Callers make
// sure beforehand that regions are chosen, since an empty choice would leave the argument without
// links. Errors are passed on after the rollback.
void TCountryTable::postRegionArg()
{
    tnk::jet::Connection &db = ctryJet();
    // Read before the post, because BeforePost gives a new argument another number.
    const int32_t shown = EditedRegionArgRefID();
    db.beginTransaction();
    try {
        // BeforePost fills the field again from the mask, so the cleared value is not what gets
        // stored.
        if (CtryPrefix.IsEditing())
            CtryPrefix.FieldByName(QStringLiteral("FIRST_CHAR")).Clear();
        CtryPrefix.Post();
        db.commit();
    } catch (...) {
        db.rollback();
        // The set has left the edit although the database was rolled back, so the argument is
        // reloaded in its stored state. If the edit is still open, the typed input is kept.
        if (!CtryPrefix.IsEditing())
            openRegionArg(shown);
        throw;
    }
}

bool TCountryTable::refusedWithoutRegions()
{
    if (!ChosenRegions.isEmpty())
        return false;
    ShowMessageBox(
        nullptr, {TMsgBox::Warning, QString(), withText("MSG04", "REGION"), TMsgBox::Ok, TMsgBox::NoButton});
    return true;
}

// Stores the loaded argument with the chosen regions. A new argument is saved without a question;
// changing an existing one is confirmed first.
bool TCountryTable::SaveRegionArg()
{
    if (refusedWithoutRegions())
        return false;
    if (!CtryPrefix.Active())
        openRegionArg(0);
    // Nothing was typed, but the choice of regions may differ; the set is put into edit so that
    // the post rewrites the links.
    if (CtryPrefix.State() == DataSetState::Browse) {
        if (!askYesNoText(withText("MSG05", "REGION")))
            return false;
        CtryPrefix.Edit();
    } else if (CtryPrefix.State() == DataSetState::Edit) {
        if (!askYesNoText(withText("MSG05", "REGION")))
            return false; // the change stays pending
    }
    try {
        postRegionArg();
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "saving the region search argument failed:" << e.what();
        regionShown();
        return false;
    }
    RefreshRegionArgs();
    return true;
}

// An argument still being inserted has no stored row, so it is refused here. The links and the row
// are deleted in one transaction.
bool TCountryTable::DeleteRegionArg()
{
    const int32_t ref = EditedRegionArgRefID();
    if (ref <= 0 || CtryPrefix.State() == DataSetState::Insert)
        return false;
    if (!AskDeleteEntry(CtryPrefix.FieldByName(QStringLiteral("CTRY_PREF_STR")).AsString()))
        return false;
    if (CtryPrefix.IsEditing())
        CtryPrefix.Cancel();
    tnk::jet::Connection &db = ctryJet();
    const tnk::jet::Params id{{"CountryRefID", ref}};
    db.beginTransaction();
    try {
        db.execute(QStringLiteral("Delete from RegionRef WHERE CountryRefID = :CountryRefID"), id);
        db.execute(QStringLiteral("Delete from Ctry_Prefix_Tab WHERE CountryRefID = :CountryRefID"), id);
        db.commit();
    } catch (const std::exception &e) {
        db.rollback();
        ShowErrorMessage(ExplainDatabaseError(m_state, m_values, e, QStringLiteral("Ctry-Table: "), false));
        return false;
    }
    // Empties the edit first, because RefreshRegionArgs loads nothing when the current region has
    // no argument left.
    openRegionArg(0);
    RefreshRegionArgs();
    return true;
}
