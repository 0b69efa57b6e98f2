/*
 * Searches, edits and deletes the entities of the country list, together with the designations and
 * information rows they refer to by id. A search fills DXCCQuery, whose scroll event loads the
 * edit fields and then the information panel. Saving runs the other way: the information row
 * first, then the designations, and last the entity row that holds their ids. Designations and
 * information rows can be shared, so a save may write a new row instead of changing the old one,
 * and a deletion removes only information rows without remaining references.
 */
#include "country/country_table.h"
#include "country/country_table_support.h"

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/logging.h"

#include <QSet>

#include <cmath>

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;
using namespace ctry_table;
using tnk::dataset::TField;

namespace {

// These columns decide whether the information row counts as modified, and they are carried over
// when it is written anew. CONTINENTID is missing because the continent is compared and set
// through its abbreviation.
const char *const infoFields[] = {"ITU", "WAZ", "WAE", "LONGITUDE", "LATITUDE", "TIMEDIFF"};

// What an information row may hold: a number outside its range refuses the post, as a field that
// cannot take the value does; latitude and time difference keep only the decimals they are shown with.
struct TInfoLimit {
    const char *field;
    double low, high;
    int decimals; // -1: as typed
};
// WAE has no entry here, so its value is posted without a range check.
const TInfoLimit infoLimits[] = {{"ITU", -32768, 32767, 0},
                                 {"WAZ", -32768, 32767, 0},
                                 {"LONGITUDE", -360, 360, -1},
                                 {"LATITUDE", -90, 90, 3},
                                 {"TIMEDIFF", -24, 24, 2}};

// Runs from BeforePost of ctryinfo, so a throw here stops the post before anything is written.
// Null fields pass unchecked, and both limits are themselves allowed values.
void checkInfoLimits(TDataSet &ds)
{
    for (const TInfoLimit &limit : infoLimits) {
        TField &field = ds.FieldByName(QString::fromLatin1(limit.field));
        if (field.IsNull())
            continue;
        const double value = field.AsFloat();
        if (value < limit.low || value > limit.high)
            throw tnk::dataset::DataSetError(
                QStringLiteral("'%1' is not a valid value for field '%2'. The allowed range is %3 to %4")
                    .arg(QString::number(value), field.FieldName(), QString::number(limit.low),
                         QString::number(limit.high)));
        // Columns with 0 or -1 decimals are not rounded here. A latitude of 48.20849 is scaled by
        // 1000 to 48208.49, rounded to 48208 and stored as 48.208. The field is set only if
        // rounding changes it.
        if (limit.decimals > 0) {
            const double scale = std::pow(10.0, limit.decimals);
            const double rounded = std::round(value * scale) / scale;
            if (rounded != value)
                field.SetValue(rounded);
        }
    }
}

} // namespace

QString MakeLikePattern(const QString &text)
{
    // The underscore demands at least one character, so rows with an empty text stay out of the
    // result, which a plain "%" would include.
    if (text.isEmpty())
        return QStringLiteral("_%");
    // Works on a copy in which single characters are replaced one for one, so the length stays the
    // same: "D?1*" becomes "D_1%", and "DL" becomes "DL%" through the append below.
    QString pattern = text.left(255);
    for (QChar &c : pattern) {
        if (c == u' ' || c == u'?')
            c = u'_';
        else if (c == u'*')
            c = u'%';
    }
    if (!pattern.endsWith(u'%') && text != QStringLiteral("*"))
        pattern += u'%';
    return pattern.left(255);
}

int32_t StoreDesignation(const QString &text, int32_t strID)
{
    if (text.isEmpty())
        return 0;
    TZDQ_ADOConnection &db = GetCtryDBConnection();
    // The operator is asked because an update of the row changes the name wherever this id is
    // used. Declining sets the id to 0, which leads on to the search for an existing text and
    // leaves the old designation as it is.
    if (strID != 0 &&
        !askYesNoText(
            TranslateText(QStringLiteral("MSG03")).replace(QStringLiteral("%s"), u'\r' + text + u'\r')))
        strID = 0;
    if (strID != 0) {
        // Changes the row of the current language only; the texts of the other languages under
        // this id stay as they were.
        db.Execute(QStringLiteral("update Ctry_Str_Tab set STR= :S where Strid= :ID and LanguageID = :L1"),
                   {{"S", text}, {"ID", strID}, {"L1", CtryLanguageID()}});
        return strID;
    }
    // Reuses a designation before making one. This comes ahead of NextStrID, so no new id is
    // requested for a text that exists already.
    const QVariant found =
        db.Scalar(QStringLiteral("select STRID from Ctry_Str_Tab where Str = :S"), {{"S", text}});
    if (!found.isNull())
        return found.toInt();
    TCtryDBFormP &form = GetCtryDBForm();
    strID = form.NextStrID();
    // The upper bound is inclusive: with a value of 3, rows for languages 1, 2 and 3 are written.
    // The entity query joins on the current language, so an entity whose name lacked that row
    // would drop out of the list.
    const int32_t languages = form.PeekNextLanguageID();
    for (int32_t language = 1; language <= languages; ++language)
        db.Execute(QStringLiteral("Insert into Ctry_Str_Tab (LanguageID,STRID,Str) VALUES(:L1,:ID,:S)"),
                   {{"L1", language}, {"ID", strID}, {"S", text}});
    return strID;
}

void CopyDesignationText(int32_t strID, int32_t ownLanguage, const QString &text, bool all)
{
    TZDQ_ADOConnection &db = GetCtryDBConnection();
    QHash<int32_t, QString> existing;
    {
        // All existing texts are read into the hash first, and the block ends the query's life
        // before the loop starts writing to the same table.
        tnk::jet::Query q = db.OpenQuery(
            QStringLiteral(
                "select LANGUAGEID, STR from CTRY_STR_TAB where STRID = :STRID order by LANGUAGEID"),
            {{"STRID", strID}});
        while (q.next())
            existing.insert(q.value(0).toInt(), q.value(1).toString());
    }
    const int32_t languages = GetCtryDBForm().PeekNextLanguageID();
    for (int32_t language = 1; language <= languages; ++language) {
        if (language == ownLanguage)
            continue;
        // Suppose the own language is 1, language 2 has an empty text and language 3 has no row: 2
        // is updated and 3 inserted. A filled text in 2 would be replaced only with `all` set.
        const auto row = existing.constFind(language);
        if (row == existing.cend())
            db.Execute(
                QStringLiteral("insert into CTRY_STR_TAB (STRID, LANGUAGEID, STR) values (:S, :L, :T)"),
                {{"S", strID}, {"L", language}, {"T", text}});
        else if (all || row->isEmpty())
            db.Execute(
                QStringLiteral("update CTRY_STR_TAB set STR = :T where STRID = :S and LANGUAGEID = :L"),
                {{"S", strID}, {"L", language}, {"T", text}});
    }
}

// The order of the statements matters throughout: several find their rows through tables that
// later statements empty, so a link table must not be cleared before the rows found through it are
// dealt with.
void DeleteEntityRows(int32_t dxccID)
{
    tnk::jet::Connection &db = ctryJet();
    const tnk::jet::Params id{{"DXID", dxccID}};
    // The arguments that stand for this entity alone.
    const QString soleArgs =
        QStringLiteral("(select R.DXCCRefID from DXCCREF R where R.DXCCID = :DXID and "
                       "(select count(*) from DXCCREF R1 where R1.DXCCRefID = R.DXCCRefID) = 1)");
    QSet<int32_t> infoRows; // candidates, deleted below when nothing refers to them any more
    // Null and non-positive ids mean that no information row is linked. The set keeps an id once,
    // even if the entity and several of its arguments share it.
    const auto collect = [&](const QString &sql) {
        tnk::jet::Query q = db.query(sql, id);
        while (q.next())
            if (!q.value(0).isNull() && q.value(0).toInt() > 0)
                infoRows.insert(q.value(0).toInt());
    };
    db.beginTransaction();
    try {
        // The ids must be gathered before the deletes below, since the rows that hold them are
        // then gone.
        collect(QStringLiteral("select CtryInfoID from DXCC_Tab where DXCCID = :DXID"));
        collect(QStringLiteral("select CtryInfoID from DXCC_Prefix_Tab where DXCCRefID in ") + soleArgs);
        collect(QStringLiteral("select CtryInfoID from Region_Info_Tab where DXCCID = :DXID"));
        // Has to precede the delete from DXCCREF, which soleArgs counts. An argument linked to
        // entities 3 and 5 counts 2 and survives the deletion of 3; only its link to 3 goes, with
        // the next statement.
        db.execute(QStringLiteral("delete from DXCC_Prefix_Tab where DXCCRefID in ") + soleArgs, id);
        db.execute(QStringLiteral("delete from DXCCREF where DXCCID = :DXID"), id);
        // These links are found through Ctry_Prefix_Tab, so they go before that table's rows do.
        db.execute(QStringLiteral("delete from RegionREF where CountryRefID in "
                                  "(select CountryRefID from Ctry_Prefix_Tab where DXCCID = :DXID)"),
                   id);
        db.execute(QStringLiteral("delete from Ctry_Prefix_Tab where DXCCID = :DXID"), id);
        db.execute(QStringLiteral("delete from Region_Info_Tab where DXCCID = :DXID"), id);
        db.execute(QStringLiteral("delete from DXCC_Tab where DXCCID = :DXID"), id);
        // The entity's own references no longer exist at this point, so whatever the three
        // subqueries still find belongs to others and keeps the information row.
        for (int32_t info : infoRows)
            db.execute(QStringLiteral("delete from Ctry_Info_Tab where CtryInfoID = :I "
                                      "and not exists (select 1 from DXCC_Tab where CtryInfoID = :I) "
                                      "and not exists (select 1 from DXCC_Prefix_Tab where CtryInfoID = :I) "
                                      "and not exists (select 1 from Region_Info_Tab where CtryInfoID = :I)"),
                       {{"I", info}});
        db.commit();
    } catch (...) {
        // Undoes every step and passes the error on, so that DeleteEntity can show it.
        db.rollback();
        throw;
    }
}

// ---------------------------------------------------------------------------

TCountryTable::TCountryTable(TLogDBState &state, const TProgramValues &values, QObject *parent)
    : QObject(parent), m_state(state), m_values(values)
{
    tnk::jet::Connection *db = &ctryJet();
    DXCCQuery.SetConnection(db);
    DXCCQuery.SetReadOnly(true);
    ctrystr.SetConnection(db);
    ctrystr.SetReadOnly(true);
    // The statement is set once with its placeholders; StrSearchChange supplies the pattern and
    // language for each search.
    ctrystr.SetSQL(QStringLiteral("select str,strid from ctry_str_tab\n"
                                  "where str  like :strSearch and LanguageID = :l1\norder by str"));
    ctryinfo.SetConnection(db);
    ctryinfo.SetTableName(QStringLiteral("CTRY_INFO_TAB"));
    ctryinfo.SetKeyFields(QStringLiteral("CTRYINFOID"));
    ctryinfo.SetIndexFieldNames(QStringLiteral("CTRYINFOID"));
    // The id -1 marks a row that was begun without a real id. SaveCtryInfo replaces it before
    // posting; a row still carrying it is refused in BeforePost.
    ctryinfo.OnNewRecord = [](TDataSet &ds) {
        TField &id = ds.FieldByName(QStringLiteral("CTRYINFOID"));
        if (id.AsInteger() == 0)
            id.SetValue(-1);
    };
    ctryinfo.BeforePost = [](TDataSet &ds) {
        if (ds.FieldByName(QStringLiteral("CTRYINFOID")).AsInteger() == -1) {
            // The row is cancelled before the throw, so that the data set does not remain in
            // insert state with a row that can never be posted.
            ds.Cancel();
            throw TNKException(QStringLiteral("Ctry-Info_Table: Automatic Insert prevented."));
        }
        checkInfoLimits(ds);
    };
    // From here on, movement in the entity list drives the edit fields. The lambda holds `this`,
    // which is why the destructor detaches it.
    DXCCQuery.AfterScroll = [this](TDataSet &) { EntityRowChanged(); };
    setupArgumentSets();
    setupRegionSets();
}

TCountryTable::~TCountryTable()
{
    // The data sets are members and are destroyed only after this body. Setting the flag and
    // removing the handlers keeps a late scroll from calling into an object that is being torn
    // down.
    Closing = true;
    DXCCQuery.AfterScroll = nullptr;
    AllDXPRXStrQUery.AfterScroll = nullptr;
    Region.AfterScroll = nullptr;
    AllRegprxStr.AfterScroll = nullptr;
}

bool TCountryTable::AskSaveChanges()
{
    return askYesNoText(TranslateText(QStringLiteral("Aenderung noch nicht gespeichert ! Speichern ?")));
}

bool TCountryTable::AskDeleteEntry(const QString &name)
{
    // The name goes in after translation, so a translated text may place %s wherever its grammar
    // needs it.
    return askYesNoText(TranslateText(QStringLiteral("Wollen Sie den Eintrag : %s wirklich löschen ?"))
                            .replace(QStringLiteral("%s"), name));
}

void TCountryTable::PrepareDXCCQuery()
{
    DXCCQuery.Close();
    // The two designations carry their own names, so that the fields can be told apart.
    DXCCQuery.SetSQL(QStringLiteral(
        "Select D.DXCC_Abbr,S.Str AS DXCC_Str, S1.Str AS Country_Str, D.deleted,D.ctryinfoid,D.DXCCID,"
        "D.DXCC_Name,DXCC_Code, \nD.Country_Name from DXCC_Tab D, ctry_str_tab s, ctry_str_tab S1 \n"
        "where D.Dxcc_name =S.strid and s.LanguageID = :L1 and D.country_name = s1.Strid and "
        "s1.LanguageID = :L2 \nand ucase(D.DXCC_abbr) like :sSearch order by D.DXCC_Abbr"));
}

void TCountryTable::DXCCSearch(const QString &text)
{
    // Kept so that DeleteEntity can run the same search again. Typing "dl" stores "DL" and
    // searches for "DL%".
    DXCCSearchText = text.toUpper();
    // Reopening the list can change the current row, so a pending edit of the information row is
    // dropped without asking.
    if (ctryinfo.IsEditing())
        ctryinfo.Cancel();
    if (DXCCQuery.SQL().isEmpty())
        PrepareDXCCQuery();
    DXCCQuery.Close();
    DXCCQuery.SetSQL(
        DXCCQuery.SQL(),
        {{"L1", CtryLanguageID()}, {"L2", CtryLanguageID()}, {"sSearch", MakeLikePattern(DXCCSearchText)}});
    DXCCQuery.Open();
}

void TCountryTable::StrSearchChange(const QString &text)
{
    // Stored as typed, for SaveEntity to repeat the search; only the pattern uses the trimmed
    // text. Blanks alone thus act like an empty search and list every non-empty designation.
    StrSearchText = text;
    // No code-page conversion: the database holds the text as typed, umlauts included.
    ctrystr.DisableControls();
    ctrystr.Close();
    ctrystr.SetSQL(ctrystr.SQL(), {{"strSearch", MakeLikePattern(text.trimmed())}, {"l1", CtryLanguageID()}});
    ctrystr.Open();
    ctrystr.EnableControls();
}

int32_t TCountryTable::currentInt(const char *field) const
{
    // A closed query, no current row and a null value all give 0, which callers treat as "no id".
    if (!DXCCQuery.Active() || DXCCQuery.RecNo() < 0)
        return 0;
    const QVariant v = DXCCQuery.FieldByName(QString::fromLatin1(field)).Value();
    return v.isNull() ? 0 : v.toInt();
}

void TCountryTable::EntityRowChanged()
{
    if (Closing || m_inRowChange)
        return;
    // Blocks re-entry: a step below that moves the list again would otherwise start a second load
    // inside the first.
    m_inRowChange = true;
    const bool hasRow = DXCCQuery.Active() && DXCCQuery.RecNo() >= 0;
    if (Page == EntitiesPage) {
        if (ctryinfo.IsEditing())
            ctryinfo.Cancel();
        const auto text = [&](const char *f) {
            return hasRow ? DXCCQuery.FieldByName(QString::fromLatin1(f)).AsString() : QString();
        };
        // A fresh struct also clears the modified flags, so merely moving to another row never
        // counts as an edit.
        Entity = TEntityEdit{};
        Entity.abbr = text("DXCC_Abbr");
        Entity.dxccName = text("DXCC_Str");
        Entity.countryName = text("Country_Str");
        Entity.deleted = text("deleted");
        Entity.adif = text("DXCC_Code");
        DXCCNameStrID = currentInt("DXCC_Name");
        CountryNameStrID = currentInt("Country_Name");
        EditDXCCID = currentInt("DXCCID");
        DXCCNameDropped = false;
        // Comes before EntityShown, so that the window finds the link text and continent of the
        // new row already in place.
        ShowCtryInfoLink();
        if (EntityShown)
            EntityShown();
    } else if (Page == ArgumentsPage && hasRow) {
        // A failure is only logged, so that control still reaches the end of the method, where the
        // re-entry flag is cleared.
        try {
            ShowFirstArgOfDXCC();
        } catch (const std::exception &e) {
            qCWarning(lcCountry) << "showing the entity's first argument failed:" << e.what();
        }
    }
    // A TrackDXCCID of 0 switches following off. The row is compared with TrackDXCCID, not with
    // the last selection.
    if (TrackDXCCID != 0 && hasRow && currentInt("DXCCID") != TrackDXCCID) {
        SelectedDXCCID = currentInt("DXCCID");
        SelectedDXCCAbbr = DXCCQuery.FieldByName(QStringLiteral("DXCC_Abbr")).AsString().left(10);
        if (SelectionChanged)
            SelectionChanged();
    }
    m_inRowChange = false;
}

void TCountryTable::ShowCtryInfoLink()
{
    // EntityRowChanged has already cancelled any edit on the entities page, so the question arises
    // only when the method is reached another way.
    if (ctryinfo.IsEditing() && AskSaveChanges())
        ctryinfo.Post();
    // 0 lets SaveCtryInfo post changes to the current row; -1 makes it append a new one.
    NewCtryInfoMarker = 0;
    if (!ctryinfo.Active())
        ctryinfo.Open();
    else if (ctryinfo.IsEditing())
        ctryinfo.Cancel();
    int32_t id = 0;
    QString label;
    if (Page == EntitiesPage) {
        id = currentInt("ctryinfoid");
        if (id < 1) {
            label = TranslateText(QStringLiteral("NOCTRYI"));
            ShowInfoMessage(TranslateText(QStringLiteral("MSG10")));
            NewCtryInfoMarker = -1;
        } else {
            label = QStringLiteral("DXCC:") + DXCCQuery.FieldByName(QStringLiteral("DXCC_Abbr")).AsString();
        }
    } else if (Page == ArgumentsPage) {
        const int32_t ref = EditedArgRefID();
        // An argument may have information of its own; 0 means that it uses its entity's, which is
        // looked up further down.
        id = ref != 0 ? int32_t(dxprxTable.FieldByName(QStringLiteral("CTRYINFOID")).AsInteger()) : 0;
        TZDQ_ADOConnection &db = GetCtryDBConnection();
        if (id > 0 && db.Scalar(QStringLiteral("select CtryInfoID from Ctry_Info_Tab where CtryInfoID = :I"),
                                {{"I", id}})
                          .isNull()) {
            // The row it pointed to is gone: the argument takes its entity's information again.
            try {
                dxprxTable.Edit();
                dxprxTable.FieldByName(QStringLiteral("CTRYINFOID")).SetValue(0);
                SuppressArgPost = true;
                postArgument();
            } catch (const std::exception &e) {
                qCWarning(lcCountry) << "dropping a missing information link failed:" << e.what();
                if (dxprxTable.IsEditing())
                    dxprxTable.Cancel();
            }
            // Reset after success and failure alike, so that later posts are not affected. The id
            // of 0 then leads into the entity lookup below.
            SuppressArgPost = false;
            id = 0;
        } else if (id > 0) {
            label =
                QStringLiteral("PRX:") + dxprxTable.FieldByName(QStringLiteral("DXCC_PREF_STR")).AsString();
        }
        // Falls back to the entity linked to the argument. If there are several, the first row
        // returned decides, both for the id and for the label.
        if (id < 1 && ref != 0) {
            tnk::jet::Query q =
                db.OpenQuery(QStringLiteral("select D.CtryInfoID, D.DXCC_Abbr from DXCCREF R, "
                                            "DXCC_Tab D Where R.DXCCRefID = :refID and "
                                            "R.DXCCID = D.DXCCID"),
                             {{"refID", ref}});
            if (q.next()) {
                id = q.value(0).isNull() ? 0 : q.value(0).toInt();
                if (id < 1) {
                    label = TranslateText(QStringLiteral("NOCTRYI"));
                    ShowInfoMessage(TranslateText(QStringLiteral("MSG10")));
                } else {
                    label = QStringLiteral("DXCC:") + q.value(1).toString();
                }
            }
        }
    } else if (Page == RegionsPage) {
        id = regionInt("CtryInfoID");
        label = id < 1
                    ? TranslateText(QStringLiteral("NOCTRYI"))
                    : QStringLiteral("Reg:") + Region.FieldByName(QStringLiteral("Region_abbr")).AsString();
    }
    // The information of an existing row is written anew when saved, since other entities, regions
    // or arguments may share the row.
    if (id > 0 && ctryinfo.Locate(QStringLiteral("CTRYINFOID"), {id}))
        NewCtryInfoMarker = -1;
    const QVariant continent =
        ctryinfo.RecNo() >= 0 ? ctryinfo.FieldByName(QStringLiteral("CONTINENTID")).Value() : QVariant();
    // Remembered as the starting point against which CtryInfoModified compares the chosen
    // continent.
    ShownContinentID = continent.isNull() ? 0 : continent.toInt();
    ContinentAbbr = GetContinentList().AbbrOfID(ShownContinentID);
    CtryLinkText = label.left(40);
}

bool TCountryTable::CtryInfoModified() const
{
    if (!ctryinfo.IsEditing())
        return false;
    // The comparison is by id, and an emptied continent box does not count as a change.
    if (GetContinentList().IDOfAbbr(ContinentAbbr) != ShownContinentID && !ContinentAbbr.isEmpty())
        return true;
    for (const char *f : infoFields)
        if (ctryinfo.FieldByName(QString::fromLatin1(f)).Modified())
            return true;
    return false;
}

int32_t TCountryTable::SaveCtryInfo()
{
    // Must run before the check below, which looks at field flags and would miss input still held
    // in the controls.
    if (UpdateInfoRecord)
        UpdateInfoRecord();
    if (CtryInfoModified() || NewCtryInfoMarker == -1) {
        if (NewCtryInfoMarker == -1) {
            // The shown values are copied before Cancel and Append, because both change which row
            // the fields refer to. If row 12 is shown with ITU 28, the new row gets 28 as well,
            // and row 12 stays untouched for others that share it.
            QVariantList shown;
            for (const char *f : infoFields)
                shown << (ctryinfo.RecNo() >= 0 || ctryinfo.IsEditing()
                              ? ctryinfo.FieldByName(QString::fromLatin1(f)).Value()
                              : QVariant());
            if (ctryinfo.IsEditing())
                ctryinfo.Cancel();
            ctryinfo.Append();
            // An empty or unknown abbreviation falls back to "EU", so the new row is not stored
            // with continent 0.
            int32_t continent = GetContinentList().IDOfAbbr(ContinentAbbr);
            if (ContinentAbbr.isEmpty() || continent == 0)
                continent = GetContinentList().IDOfAbbr(QStringLiteral("EU"));
            ctryinfo.FieldByName(QStringLiteral("CONTINENTID")).SetValue(continent);
            for (int i = 0; i < int(std::size(infoFields)); ++i)
                ctryinfo.FieldByName(QString::fromLatin1(infoFields[i])).SetValue(shown[i]);
        }
        // The id is requested just before the post and replaces the -1 from OnNewRecord, which
        // BeforePost would refuse.
        if (ctryinfo.State() == DataSetState::Insert)
            ctryinfo.FieldByName(QStringLiteral("CTRYINFOID")).SetValue(GetCtryDBForm().NextCtryInfoID());
        ctryinfo.Post();
    }
    NewCtryInfoMarker = 0;
    // Also reached when nothing was posted; the caller then gets the id of the current row and
    // links to it unchanged.
    return ctryinfo.RecNo() >= 0 ? int32_t(ctryinfo.FieldByName(QStringLiteral("CTRYINFOID")).AsInteger())
                                 : 0;
}

void TCountryTable::NewEntity()
{
    Entity = TEntityEdit{};
    Entity.deleted = QStringLiteral("N");
    Entity.adif = QStringLiteral("0");
    // An EditDXCCID of 0 is what makes SaveEntity insert a row instead of updating one.
    DXCCNameStrID = CountryNameStrID = EditDXCCID = 0;
    DXCCNameDropped = false;
    if (ctryinfo.IsEditing())
        ctryinfo.Cancel();
    ctryinfo.Append();
    // Overrides the -1 from OnNewRecord, since this row is begun on purpose. SaveCtryInfo assigns
    // the real id when it posts.
    ctryinfo.FieldByName(QStringLiteral("CTRYINFOID")).SetValue(0);
    if (EntityShown)
        EntityShown();
}

void TCountryTable::DropDesignation(bool dxccName, const QString &text, int32_t strID)
{
    if (dxccName) {
        Entity.dxccName = text;
        // The dropped text already has an id. With the flag cleared, SaveEntity uses that id
        // directly and skips StoreDesignation and its question.
        Entity.dxccNameModified = false;
        DXCCNameStrID = strID;
    } else {
        Entity.countryName = text;
        Entity.countryNameModified = false;
        CountryNameStrID = strID;
    }
    // Set for either name; without it SaveEntity could find nothing modified and return early.
    DXCCNameDropped = true;
}

bool TCountryTable::SaveEntity()
{
    // An existing entity without an information row gets one on this save, even if no field was
    // changed.
    const bool withoutInfo = EditDXCCID != 0 && currentInt("ctryinfoid") < 1;
    if (withoutInfo) {
        NewCtryInfoMarker = -1;
        if (!ctryinfo.IsEditing() && ctryinfo.RecNo() >= 0)
            ctryinfo.Edit();
    }
    if (UpdateInfoRecord)
        UpdateInfoRecord();
    if (!ctryinfo.IsEditing() && !Entity.AnyModified() && !DXCCNameDropped && !withoutInfo)
        return false;
    try {
        // Goes first because the entity row below stores the id it returns.
        const int32_t infoID = SaveCtryInfo();
        if (Entity.dxccNameModified)
            DXCCNameStrID = StoreDesignation(Entity.dxccName, DXCCNameStrID);
        if (Entity.countryNameModified)
            CountryNameStrID = StoreDesignation(Entity.countryName, CountryNameStrID);
        if (Entity.dxccNameModified || Entity.countryNameModified) {
            // Shows new or renamed designations in the list under the same search text.
            StrSearchChange(StrSearchText);
            StrListStale = true;
        }
        if (Entity.deleted == QStringLiteral(" "))
            Entity.deleted = QStringLiteral("N");
        // Must be read before EditDXCCID receives its new id, as it selects between update and
        // insert below.
        const bool isNew = EditDXCCID == 0;
        if (isNew)
            EditDXCCID = GetCtryDBForm().NextDXCCID();
        // The abbreviation is stored in upper case. An ADIF text that is not a number becomes 0
        // through toInt.
        const tnk::jet::Params params{
            {"DXName", DXCCNameStrID}, {"CTName", CountryNameStrID}, {"DXAbbr", Entity.abbr.toUpper()},
            {"Del", Entity.deleted},   {"CtryInfoID", infoID},       {"DXCC_Code", Entity.adif.toInt()},
            {"DXID", EditDXCCID}};
        TZDQ_ADOConnection &db = GetCtryDBConnection();
        if (!isNew)
            db.Execute(QStringLiteral("update DXCC_Tab set DXCC_Name= :DXName,Country_Name= :CTName,"
                                      "DXCC_ABBR= :DXAbbr,Deleted= :Del,CTRYINFOID= :CtryInfoID,"
                                      "DXCC_Code= :DXCC_Code where DXCCID= :DXID"),
                       params);
        else
            db.Execute(
                QStringLiteral("insert into DXCC_Tab(DXCC_Name,Country_Name,DXCC_Abbr,Deleted,CTRYINFOID,"
                               "DXCC_Code,DXCCID) values (:DXName,:CTName,:DXAbbr,:Del,:CtryInfoID,"
                               ":DXCC_Code,:DXID)"),
                params);
        // The search below moves the list, and EntityRowChanged may then overwrite EditDXCCID; the
        // copy still identifies the saved row.
        const int32_t saved = EditDXCCID;
        // Searching by the first character brings the saved entity into the list whatever was
        // searched before: "OE" gives "O%", and Locate then goes to the row by its id.
        DXCCSearch(Entity.abbr.left(1));
        DXCCQuery.Locate(QStringLiteral("DXCCID"), {saved});
        return true;
    } catch (const std::exception &e) {
        // What was written stays; the operator sees the fields unchanged and can save again.
        qCWarning(lcCountry) << "saving the entity failed:" << e.what();
        return false;
    }
}

bool TCountryTable::DeleteEntity()
{
    const int32_t id = currentInt("DXCCID");
    EditDXCCID = id;
    // Drops a pending information edit, which may belong to a row that is about to be deleted.
    if (ctryinfo.IsEditing())
        ctryinfo.Cancel();
    if (id > 0 && !AskDeleteEntry(DXCCQuery.FieldByName(QStringLiteral("DXCC_Abbr")).AsString()))
        return false;
    try {
        DeleteEntityRows(id);
    } catch (const std::exception &e) {
        ShowErrorMessage(ExplainDatabaseError(m_state, m_values, e, QStringLiteral("Ctry-Table: "), false));
        return false;
    }
    // Repeats the last search, so that the list keeps its filter and no longer shows the deleted
    // entity.
    DXCCSearch(DXCCSearchText);
    return true;
}
