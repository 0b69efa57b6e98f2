// The DXCC search arguments of the country table window: the argument being edited, the entities
// it stands for, and the arguments of a chosen set of entities.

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

#include <QSet>

#include <algorithm>

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;
using namespace ctry_table;

namespace {

// "in(1,2,3)": the ids are numbers, so the list can stand in the text.
QString inList(const QList<int32_t> &ids)
{
    QStringList parts;
    for (int32_t id : ids)
        parts << QString::number(id);
    return QStringLiteral("in(") + parts.join(u',') + u')';
}

TChoiceList distinctSorted(tnk::jet::Query &q)
{
    TChoiceList list;
    QSet<QString> seen;
    while (q.next()) {
        const QString text = q.value(0).toString();
        if (!seen.contains(text)) {
            seen.insert(text);
            list.append({text, int32_t(q.value(1).toInt())});
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const TChoiceItem &a, const TChoiceItem &b) {
        return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
    return list;
}

const QString argumentSQL = QStringLiteral(
    "select DXCCREFID, CTRYINFOID, DXCC_PREF_STR, FIRST_CHAR, FROM_DATE, TO_DATE from DXCC_PREFIX_TAB "
    "where DXCCREFID = :ID");

} // namespace

bool AddUniqueItem(TChoiceList &list, const QString &text, int32_t id)
{
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (it->text == text)
            return false;
    list.append({text, id});
    return true;
}

void RemoveItems(TChoiceList &list, QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        if (row >= 0 && row < list.size())
            list.removeAt(row);
}

TChoiceList ArgumentsOfExactly(const QList<int32_t> &dxccIDs)
{
    if (dxccIDs.isEmpty())
        return {};
    const QString ids = inList(dxccIDs);
    const QString n = QString::number(dxccIDs.size());
    tnk::jet::Query q = ctryJet().query(
        QStringLiteral("select p.DXCC_pref_str,p.DXCCRefID from DXCC_prefix_tab p, DXCCRef R1 "
                       "where p.DXCCRefid = R1.DXCCRefid and R1.dxccID ") +
        ids + QStringLiteral(" and exists (select r3.DXCCrefid from DXCCref r3 where DXCCId ") + ids +
        QStringLiteral(" AND r3.DXCCrefid = R1.DXCCRefid group by r3.DXCCrefid having count(*) =") + n +
        QStringLiteral(") and not exists (select r4.DXCCrefid from DXCCref r4 "
                       "where r4.DXCCrefid = R1.DXCCRefid group by r4.DXCCrefid having count(*) <>") +
        n + u')');
    return distinctSorted(q);
}

TChoiceList RegionArgumentsOfExactly(int32_t dxccID, const QList<int32_t> &regionIDs)
{
    if (regionIDs.isEmpty())
        return {};
    const QString ids = inList(regionIDs);
    const QString n = QString::number(regionIDs.size());
    // The exists part is tied to the row, so that an argument linked to one chosen region and to
    // another one is not listed.
    tnk::jet::Query q = ctryJet().query(
        QStringLiteral("select p.Ctry_pref_str,p.CountryRefID from Ctry_prefix_tab p, RegionRef R1 "
                       "where p.CountryRefid = R1.CountryRefid and p.dxccID = :DX and r1.RegionId ") +
            ids + QStringLiteral(" and exists (select r3.countryrefid from regionref r3 where RegionId ") +
            ids +
            QStringLiteral(
                " AND r3.CountryRefID = R1.CountryRefID group by r3.countryrefid having count(*) =") +
            n +
            QStringLiteral(
                ") and not exists (select r4.countryrefid from regionref r4 where r4.countryrefid = "
                "R1.CountryRefid group by r4.countryrefid having count(*) <>") +
            n + u')',
        {{"DX", dxccID}});
    return distinctSorted(q);
}

void DeleteUnusedCtryInfo(int32_t ctryInfoID)
{
    if (ctryInfoID <= 0)
        return;
    ctryJet().execute(QStringLiteral("delete from Ctry_Info_Tab where CtryInfoID = :I "
                                     "and not exists (select 1 from DXCC_Tab where CtryInfoID = :I) "
                                     "and not exists (select 1 from DXCC_Prefix_Tab where CtryInfoID = :I) "
                                     "and not exists (select 1 from Region_Info_Tab where CtryInfoID = :I)"),
                      {{"I", ctryInfoID}});
}

// ---------------------------------------------------------------------------

void TCountryTable::setupArgumentSets()
{
    tnk::jet::Connection *db = &ctryJet();
    AllDXPRXStrQUery.SetConnection(db);
    AllDXPRXStrQUery.SetReadOnly(true);
    AllDXPRXStrQUery.SetSQL(QStringLiteral("select DXCC_Pref_Str, From_Date, To_date, CtryInfoID, DXCCREFID "
                                           "from DXCC_Prefix_Tab Order by DXCC_Pref_Str,DXCCRefid"));
    AllDXPRXStrQUery.SetKeyFields(QStringLiteral("DXCCREFID"));
    AllDXPRXStrQUery.SetBatchSize(500);
    AllDXPRXStrQUery.AfterScroll = [this](TDataSet &) { ArgumentRowChanged(); };

    // One row: the argument being edited, written back to its table by its id.
    dxprxTable.SetConnection(db);
    dxprxTable.SetUpdateTable(QStringLiteral("DXCC_PREFIX_TAB"));
    dxprxTable.SetKeyFields(QStringLiteral("DXCCREFID"));
    dxprxTable.BeforePost = [this](TDataSet &ds) {
        if (SuppressArgPost)
            return;
        const QString mask = ds.FieldByName(QStringLiteral("DXCC_PREF_STR")).AsString();
        if (mask.isEmpty()) {
            ds.Cancel();
            throw TNKException(
                QStringLiteral("Ctry-Table: Das Suchargument ist leer. Es kann nicht addiert werden."));
        }
        auto &id = ds.FieldByName(QStringLiteral("DXCCREFID"));
        if (ds.State() == DataSetState::Insert) {
            id.SetValue(GetCtryDBForm().NextDXCCRefID());
        } else {
            if (id.AsInteger() < 1)
                throw TNKException(QStringLiteral("Ctry-Table: Invalid DXCCREFID : %1(should not occur)")
                                       .arg(id.AsInteger()));
            ctryJet().execute(QStringLiteral("Delete from DXCCRef WHERE DXCCRefID = :DXRefID"),
                              {{"DXRefID", id.AsInteger()}});
        }
        ds.FieldByName(QStringLiteral("FIRST_CHAR")).SetValue(mask.left(1));
    };
    dxprxTable.AfterPost = [this](TDataSet &ds) {
        if (SuppressArgPost) {
            SuppressArgPost = false;
            return;
        }
        const qint64 ref = ds.FieldByName(QStringLiteral("DXCCREFID")).AsInteger();
        for (const TChoiceItem &item : ChosenDXCC) {
            try {
                ctryJet().execute(
                    QStringLiteral("INSERT INTO DXCCRef (DXCCRefID, DXCCID) VALUES (:RefID, :DXID)"),
                    {{"RefID", ref}, {"DXID", item.id}});
            } catch (const std::exception &e) {
                qCWarning(lcCountry) << "DXCCREF:" << e.what();
                throw TNKException(QStringLiteral("Ctry-Table: Could not insert a DXCC crossref entry"));
            }
        }
    };
}

int32_t TCountryTable::EditedArgRefID() const
{
    if (!dxprxTable.Active() || (dxprxTable.RecNo() < 0 && !dxprxTable.IsEditing()))
        return 0;
    const QVariant v = dxprxTable.FieldByName(QStringLiteral("DXCCREFID")).Value();
    return v.isNull() ? 0 : v.toInt();
}

void TCountryTable::argumentsShown()
{
    if (ArgumentsShown)
        ArgumentsShown();
}

void TCountryTable::openArgument(int32_t dxccRefID)
{
    dxprxTable.Close();
    dxprxTable.SetSQL(argumentSQL, {{"ID", dxccRefID}});
    dxprxTable.Open();
}

void TCountryTable::OpenArgumentsPage()
{
    ChosenDXCC.clear();
    ArgsOfChosenDXCC.clear();
    if (!AllDXPRXStrQUery.Active()) {
        const QScopedValueRollback<bool> busy(ArgListBusy, true);
        AllDXPRXStrQUery.Open();
    }
    PrepareDXCCQuery();
    // The entity's first argument is shown by the refresh below, once.
    {
        const QScopedValueRollback<bool> busy(m_inRowChange, true);
        DXCCSearch(SelectedDXCCAbbr);
    }
    TrackDXCCID = currentInt("DXCCID");
    if (!dxprxTable.Active())
        openArgument(0);
    RefreshDXCCArgs();
}

void TCountryTable::ArgumentRowChanged()
{
    if (ArgListBusy || Closing)
        return;
    ArgListBusy = true;
    const QVariant ref = AllDXPRXStrQUery.RecNo() >= 0
                             ? AllDXPRXStrQUery.FieldByName(QStringLiteral("DXCCREFID")).Value()
                             : QVariant();
    try {
        GotoDXCCArg(ref.isNull() ? 0 : ref.toInt());
    } catch (...) {
        ArgListBusy = false;
        throw;
    }
    ArgListBusy = false;
}

void TCountryTable::GotoDXCCArg(int32_t dxccRefID)
{
    if (!dxprxTable.IsEditing()) {
        if (dxccRefID == 0)
            return;
    } else if (AskSaveChanges()) {
        if (refusedWithoutEntities()) {
            // The operator has yet to choose its entities: the typed argument stays in the edit, and the
            // list goes back, so that the click can be repeated.
            const QScopedValueRollback<bool> busy(ArgListBusy, true);
            backToEditedArgument(AllDXPRXStrQUery, QStringLiteral("DXCCREFID"), EditedArgRefID(),
                                 m_argListAtNew);
            return;
        }
        try {
            postArgument();
            // The list shows the saved mask; it stays where it is.
            const bool busy = ArgListBusy;
            ArgListBusy = true;
            AllDXPRXStrQUery.Refresh();
            ArgListBusy = busy;
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromStdString(e.what()));
        }
    }
    if (dxprxTable.IsEditing())
        dxprxTable.Cancel();
    openArgument(dxccRefID);
    ShowCtryInfoLink();
    argumentsShown();
}

void TCountryTable::ShowFirstArgOfDXCC()
{
    const int32_t dxcc = currentInt("DXCCID");
    const QVariant ref = GetCtryDBConnection().Scalar(
        QStringLiteral("select DXCCREFID from DXCCRef where DXCCID = :DXID"), {{"DXID", dxcc}});
    if (!ref.isNull())
        PositionDXCCArgList(ref.toInt());
}

void TCountryTable::PositionDXCCArgList(int32_t dxccRefID)
{
    if (!AllDXPRXStrQUery.Active()) {
        AllDXPRXStrQUery.Open();
        GotoDXCCArg(AllDXPRXStrQUery.RecNo() >= 0
                        ? int32_t(AllDXPRXStrQUery.FieldByName(QStringLiteral("DXCCREFID")).AsInteger())
                        : 0);
        return;
    }
    const bool busy = ArgListBusy;
    ArgListBusy = true;
    if (!AllDXPRXStrQUery.Locate(QStringLiteral("DXCCREFID"), {dxccRefID}))
        AllDXPRXStrQUery.Last();
    ArgListBusy = busy;
    ArgumentRowChanged();
}

void TCountryTable::DXCCForArg()
{
    ChosenDXCC.clear();
    const int32_t ref = EditedArgRefID();
    if (ref > 0) {
        tnk::jet::Query q = GetCtryDBConnection().OpenQuery(
            QStringLiteral("Select D.DXCCID, D.DXCC_Abbr, s.Str from DXCC_TAB D, Ctry_Str_tab s, DXCCREF R "
                           "where D.DXCC_Name = S.StrID and s.LanguageID = :L1 and D.DXCCID=R.DXCCID "
                           "and R.DXCCRefID =:RefID"),
            {{"L1", CtryLanguageID()}, {"RefID", ref}});
        while (q.next())
            AddUniqueItem(ChosenDXCC, q.value(1).toString() + QStringLiteral(", ") + q.value(2).toString(),
                          q.value(0).toInt());
    }
    FillArgsOfChosenDXCC();
}

void TCountryTable::IncludeCurrentDXCC()
{
    if (DXCCQuery.Active() && DXCCQuery.RecNo() >= 0)
        AddUniqueItem(ChosenDXCC,
                      DXCCQuery.FieldByName(QStringLiteral("DXCC_Abbr")).AsString() + QStringLiteral(", ") +
                          DXCCQuery.FieldByName(QStringLiteral("DXCC_Str")).AsString(),
                      currentInt("DXCCID"));
    FillArgsOfChosenDXCC();
}

void TCountryTable::RemoveChosenDXCC(const QList<int> &rows)
{
    RemoveItems(ChosenDXCC, rows);
    FillArgsOfChosenDXCC();
}

void TCountryTable::RemoveAllChosenDXCC()
{
    ChosenDXCC.clear();
    FillArgsOfChosenDXCC();
}

void TCountryTable::FillArgsOfChosenDXCC()
{
    ArgsOfChosenDXCC = ArgumentsOfExactly(idsOf(ChosenDXCC));
    argumentsShown();
}

void TCountryTable::PickArgOfChosenDXCC(int index)
{
    if (index >= 0 && index < ArgsOfChosenDXCC.size())
        PositionDXCCArgList(ArgsOfChosenDXCC[index].id);
}

void TCountryTable::RefreshDXCCArgs()
{
    {
        const QScopedValueRollback<bool> busy(ArgListBusy, true);
        AllDXPRXStrQUery.Close();
        AllDXPRXStrQUery.Open();
    }
    ShowFirstArgOfDXCC();
    FillArgsOfChosenDXCC();
}

void TCountryTable::NewArgument()
{
    if (!dxprxTable.Active())
        openArgument(0);
    m_argListAtNew = AllDXPRXStrQUery.Active() ? AllDXPRXStrQUery.GetBookmark() : tnk::dataset::TBookmark{};
    // Cancelled aloud, so that the fields drop what was typed into the row given up.
    dxprxTable.Cancel();
    dxprxTable.Append();
    dxprxTable.FieldByName(QStringLiteral("DXCCREFID")).SetValue(-1);
    dxprxTable.FieldByName(QStringLiteral("CTRYINFOID")).SetValue(0);
    dxprxTable.FieldByName(QStringLiteral("FROM_DATE")).SetValue(DefaultFromDate);
    dxprxTable.FieldByName(QStringLiteral("TO_DATE")).SetValue(DefaultToDate);
    NewCtryInfoMarker = -1;
    argumentsShown();
}

void TCountryTable::postArgument(const std::function<void()> &before)
{
    tnk::jet::Connection &db = ctryJet();
    const int32_t shown = EditedArgRefID();
    db.beginTransaction();
    try {
        if (before)
            before();
        if (dxprxTable.IsEditing() && !SuppressArgPost)
            dxprxTable.FieldByName(QStringLiteral("FIRST_CHAR")).Clear();
        dxprxTable.Post();
        db.commit();
    } catch (...) {
        db.rollback();
        SuppressArgPost = false;
        // The data sets may hold rows the rollback took back: they read the database again. A row
        // still in edit stays for correction.
        if (!dxprxTable.IsEditing())
            openArgument(shown);
        if (!ctryinfo.IsEditing())
            ctryinfo.Refresh();
        throw;
    }
}

bool TCountryTable::refusedWithoutEntities()
{
    if (!ChosenDXCC.isEmpty())
        return false;
    // An argument linked to no entity would match no call: refused however the save is asked for.
    ShowMessageBox(nullptr,
                   {TMsgBox::Warning, QString(), withText("MSG04", "DXCC"), TMsgBox::Ok, TMsgBox::NoButton});
    return true;
}

bool TCountryTable::SaveArgument()
{
    if (refusedWithoutEntities())
        return false;
    if (!dxprxTable.Active())
        openArgument(0);
    if (UpdateInfoRecord)
        UpdateInfoRecord();
    if (dxprxTable.State() == DataSetState::Browse) {
        if (!ctryinfo.IsEditing()) {
            if (!askYesNoText(withText("MSG05", "DXCC")))
                return false;
            dxprxTable.Edit();
        }
    } else if (dxprxTable.State() == DataSetState::Edit) {
        if (!askYesNoText(withText("MSG06", "DXCC"))) {
            dxprxTable.Cancel();
            argumentsShown();
            return false;
        }
    }
    if (!dxprxTable.IsEditing() && !ctryinfo.IsEditing())
        return false;
    try {
        postArgument([this] {
            if (!CtryInfoModified())
                return;
            const int32_t own = int32_t(dxprxTable.FieldByName(QStringLiteral("CTRYINFOID")).AsInteger());
            if (own != 0 && own != currentInt("ctryinfoid"))
                return; // its own information: offered for saving when the panel moves on
            if (askYesNoText(TranslateText(QStringLiteral("MSG07")))) {
                NewCtryInfoMarker = -1;
                if (!dxprxTable.IsEditing())
                    dxprxTable.Edit();
                const int32_t id = SaveCtryInfo();
                dxprxTable.FieldByName(QStringLiteral("CTRYINFOID")).SetValue(id);
            } else {
                NewCtryInfoMarker = 0;
                SaveCtryInfo();
            }
        });
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "saving the search argument failed:" << e.what();
        argumentsShown();
        return false;
    }
    RefreshDXCCArgs();
    return true;
}

bool TCountryTable::DeleteArgument()
{
    const int32_t ref = EditedArgRefID();
    if (ref <= 0 || dxprxTable.State() == DataSetState::Insert)
        return false;
    if (!AskDeleteEntry(dxprxTable.FieldByName(QStringLiteral("DXCC_PREF_STR")).AsString()))
        return false;
    const int32_t info = int32_t(dxprxTable.FieldByName(QStringLiteral("CTRYINFOID")).AsInteger());
    tnk::jet::Connection &db = ctryJet();
    if (dxprxTable.IsEditing())
        dxprxTable.Cancel();
    if (ctryinfo.IsEditing())
        ctryinfo.Cancel();
    db.beginTransaction();
    try {
        const tnk::jet::Params id{{"DXRefID", ref}};
        db.execute(QStringLiteral("Delete from DXCCRef WHERE DXCCRefID = :DXRefID"), id);
        db.execute(QStringLiteral("Delete from DXCC_Prefix_Tab WHERE DXCCRefID = :DXRefID"), id);
        DeleteUnusedCtryInfo(info);
        db.commit();
    } catch (const std::exception &e) {
        db.rollback();
        ShowErrorMessage(ExplainDatabaseError(m_state, m_values, e, QStringLiteral("Ctry-Table: "), false));
        return false;
    }
    if (info > 0)
        ctryinfo.Refresh();
    openArgument(0);
    RefreshDXCCArgs();
    return true;
}
