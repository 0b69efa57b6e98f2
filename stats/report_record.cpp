/*
 * Keeps one report definition as a row of the standard or the private report table: it is found by
 * id or name, checked and asked about before saving, and deleted with what belongs to an award.
 * SetStandard chooses the table that the report statements use, so it has to run before them. The
 * record's quoted band and mode names are turned into group ids for the report lists. A single
 * shared data module, made on first use, holds the view settings and images and fills those lists
 * from the database.
 */
#include "stats/report_record.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "stats/award_helper.h"
#include "stats/logging.h"
#include "stats/report_list.h"
#include "stats/stat_sql.h"
#include "stats/status_images.h"

#include <QStringList>

#include <exception>
#include <memory>

namespace {

// Both tables are read and written with the same column names, so a column added to the statements
// is needed in both.
const QString kStandardTable = QStringLiteral("STD_STATREP");
const QString kPrivateTable = QStringLiteral("STATREP");

void ErrorBox(QWidget *parent, const QString &text)
{
    ShowMessageBox(parent, {TMsgBox::Critical, QString(), text, TMsgBox::Ok, TMsgBox::Ok});
}

bool WarningYes(QWidget *parent, const QString &text)
{
    // Only Yes counts as consent; any other result of the box is a refusal.
    return ShowMessageBox(parent, {TMsgBox::Warning, QString(), text, TMsgBox::Yes | TMsgBox::No,
                                   TMsgBox::No}) == TMsgBox::Yes;
}

// An award's stored query goes with its name. ActiveAward, made for the award last opened, then reads
// a query that is gone and fails on every use: it goes too, until an award is opened again.
void DropAwardView(tnk::jet::Connection &jet, const QString &awardName)
{
    const QString view = AwardViewName(awardName);
    if (jet.viewExists(view))
        jet.dropView(view);
    // Looked at only after the award's own query is gone; tried earlier, it would still read
    // without an error.
    const QString active = QStringLiteral("ActiveAward");
    if (!jet.viewExists(active))
        return;
    try {
        // The condition returns no rows, but the database must still resolve what the query is
        // built on, so a missing query shows up as an exception. An ActiveAward made for another
        // award still reads and stays.
        jet.query(QStringLiteral("SELECT * FROM ActiveAward WHERE 1 = 0"));
    } catch (const std::exception &e) {
        qCInfo(lcStats) << "ActiveAward read the query of" << awardName << "and goes with it:" << e.what();
        jet.dropView(active);
    }
}

bool ConfirmDeleteOf(QWidget *parent, const QString &name)
{
    const QString key = QStringLiteral("msdel");
    QString pattern = TranslateText(key);
    // A text equal to its key counts as untranslated, and one without the placeholder could not
    // show the name. Both fall back to the built-in question.
    if (pattern == key || !pattern.contains(QLatin1String("%s")))
        pattern = QString::fromUtf8("Soll \"%s\" wirklich gelöscht werden?");
    return ShowMessageBox(parent,
                          {TMsgBox::Question, QString(), pattern.replace(QLatin1String("%s"), name.left(255)),
                           TMsgBox::Yes | TMsgBox::No, TMsgBox::No}) == TMsgBox::Yes;
}

QString Text(const tnk::jet::Query &q, const char *column, int maxLength = -1)
{
    // A null column becomes an empty string; a negative maxLength leaves the text uncut.
    const QString v = q.value(QString::fromLatin1(column)).toString();
    return maxLength < 0 ? v : v.left(maxLength);
}

// The group ids of a quoted, comma separated list of group names; unknown names are skipped.
void GroupsOf(const QString &names, TReportGroupSet &groups, TTKStringlist *list, QStringList *ids)
{
    // The names are read from their source only while the group set is still empty.
    if (groups.GroupNames.Count() == 0)
        groups.ReloadGroupNames();
    // A list such as "20m", "40m" gives 20m and 40m without quotes or blanks. Order and repeats
    // are kept, and a comma inside a name would split it.
    for (const QString &part : names.split(u',')) {
        const QString name = QString(part).remove(u'"').trimmed();
        if (name.isEmpty())
            continue;
        const qint32 id = groups.RepIDOfGroupName(name);
        if (id < 0)
            continue;
        if (ids)
            *ids << QString::number(id);
        // Each entry gets its own new id object, to which this function keeps no pointer; the
        // entries are added to what the list already holds.
        if (list)
            list->AddObject(name, new TtnkID(id));
    }
}

std::unique_ptr<TStatisticDataModule> &ModuleSlot()
{
    // The one slot shared by GetStatisticDataModule and FreeStatisticDataModule; it is empty until
    // the first asks for a module.
    static std::unique_ptr<TStatisticDataModule> module;
    return module;
}

} // namespace

void TStatisticReportRecord::Clear()
{
    // Not positive, so a later Load skips the id and searches by name.
    RepID = -1;
    Name.clear();
    Description.clear();
    Bands.clear();
    Modes.clear();
    MyQTHs.clear();
    Events.clear();
    Layout = 0;
    StatID = 0;
    RepType.clear();
    CurrentStatID = 0;
    CurrentStatName.clear();
    Modified = false;
    // A cleared record always points at the private table, even if it held a standard report
    // before.
    SetStandard(false);
}

void TStatisticReportRecord::Assign(const TStatisticReportRecord *source)
{
    // A null source leaves the record as it was. The OnLoaded callback is not copied, and the
    // result counts as unmodified.
    if (!source)
        return;
    Name = source->Name;
    Description = source->Description;
    Bands = source->Bands;
    Modes = source->Modes;
    RepID = source->RepID;
    Layout = source->Layout;
    MyQTHs = source->MyQTHs;
    Events = source->Events;
    StatID = source->StatID;
    RepType = source->RepType;
    SetStandard(source->IsStandard);
    CurrentStatID = source->CurrentStatID;
    CurrentStatName = source->CurrentStatName;
    Modified = false;
}

void TStatisticReportRecord::SetStandard(bool standard)
{
    // Flag and table name must change together: setting IsStandard alone would leave the
    // statements on the other table.
    IsStandard = standard;
    TableName = standard ? kStandardTable : kPrivateTable;
}

bool TStatisticReportRecord::ReadRow(TZDQ_ADOConnection &db, const QString &where, const QVariant &value)
{
    // The column name goes into the statement as text, so it must be a fixed name as Load passes
    // it; the value is bound as a parameter. Only the first matching row is used, and without one
    // no field changes.
    tnk::jet::Query q =
        db.OpenQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 = :v").arg(TableName, where), {{"v", value}});
    if (!q.next())
        return false;
    RepID = RowInt(q.value(QStringLiteral("REPID")));
    // The lengths are the same limits that Save cuts the fields to.
    Name = Text(q, "NAME", 30);
    Description = Text(q, "DESCRIPTION", 80);
    Layout = RowInt(q.value(QStringLiteral("LAYOUT")));
    Bands = Text(q, "BANDS", 80);
    Modes = Text(q, "MODES", 80);
    MyQTHs = Text(q, "MYQTHS", 200);
    Events = Text(q, "Events", 255);
    StatID = RowInt(q.value(QStringLiteral("StatID")));
    // RepType is not bound to its column.
    RepType = QStringLiteral(" ");
    // A row without a statistic id keeps the current statistic from before.
    if (StatID > 0) {
        CurrentStatID = StatID;
        CurrentStatName = Name;
    }
    if (OnLoaded)
        OnLoaded(*this);
    // Reset after the callback, so fields that it fills in do not mark the record as changed.
    Modified = false;
    return true;
}

bool TStatisticReportRecord::Load(TZDQ_ADOConnection &db)
{
    if (TableName.isEmpty())
        SetStandard(IsStandard);
    // The id wins when it is positive; the name is the second try and then brings the id of the
    // row it found. If both fail the record is cleared, which also drops the id and name searched
    // for.
    bool found = RepID > 0 && ReadRow(db, QStringLiteral("REPID"), RepID);
    if (!found)
        found = ReadRow(db, QStringLiteral("NAME"), Name);
    if (!found)
        Clear();
    return found;
}

bool TStatisticReportRecord::LoadReport(TZDQ_ADOConnection &db, qint32 id, const QString &name, bool standard)
{
    // Must come before Load, which searches the table chosen here.
    SetStandard(standard);
    RepID = id;
    Name = name;
    return Load(db);
}

qint32 TStatisticReportRecord::NextID(TZDQ_ADOConnection &db) const
{
    tnk::jet::Query q = db.OpenQuery(QStringLiteral("SELECT Max(REPID) AS M FROM %1").arg(TableName));
    // Max over an empty table still returns one row, with null in it. A highest id of 41 gives 42;
    // the first standard report starts at 1000001 and the first private one at 1. The number is
    // not reserved until the row is inserted.
    if (q.next() && !q.value(0).isNull())
        return RowInt(q.value(0)) + 1;
    return IsStandard ? 1000001 : 1;
}

bool TStatisticReportRecord::PrepareSave(TZDQ_ADOConnection &db, const TTNKINI &ini, QWidget *parent,
                                         qint32 &foundId)
{
    // False means the operator refused. Otherwise foundId tells Save what to do: 0 inserts a row,
    // any other number updates that row.
    if (IsStandard && !GetStatisticDataModule(ini).AllowStandardTableUpdate) {
        if (!WarningYes(parent,
                        TranslateText(QStringLiteral("This is a standard Report !\r\n\r\nDo you want  to "
                                                     "save modified version as private Report ?"))))
            return false;
        SetStandard(false);
        // The standard id means nothing in the private table, so the copy is looked up there by
        // name instead.
        RepID = 0;
    }
    const bool byName = RepID <= 0;
    tnk::jet::Query q =
        byName ? db.OpenQuery(QStringLiteral("SELECT REPID FROM %1 WHERE NAME = :v").arg(TableName),
                              {{"v", Name}})
               : db.OpenQuery(QStringLiteral("SELECT REPID FROM %1 WHERE REPID = :v").arg(TableName),
                              {{"v", RepID}});
    foundId = 0;
    if (!q.next()) {
        // Also covers a positive id whose row no longer exists: it is saved as a new row under a
        // new id.
        RepID = 0;
        return true;
    }
    if (byName) {
        const QString ask = TranslateText(QStringLiteral(
            "A Report with the name \r\n\r\n%s\r\n\r\nalready exists. Do you want to replace it ?"));
        if (!WarningYes(parent, QString(ask).replace(QLatin1String("%s"), Name)))
            return false;
        // For a new report named like row 7, a Yes sets RepID and foundId to 7, and Save then
        // overwrites that row.
        RepID = RowInt(q.value(0));
    }
    foundId = RepID;
    return true;
}

void TStatisticReportRecord::Save(TZDQ_ADOConnection &db, const TTNKINI &ini, QWidget *parent)
{
    if (Bands.isEmpty() || Modes.isEmpty()) {
        ErrorBox(parent, TranslateText(QStringLiteral("NOMMODEBAND")));
        return;
    }
    if (TableName.isEmpty())
        SetStandard(IsStandard);
    bool posted = false;
    try {
        qint32 foundId = 0;
        if (PrepareSave(db, ini, parent, foundId)) {
            const bool insert = foundId == 0;
            // Asked only after PrepareSave, which may have moved the record to the private table.
            if (insert)
                RepID = NextID(db);
            // The name and kind the row has before it is written: a renamed award leaves its old
            // stored query behind otherwise.
            QString oldAward;
            if (!insert) {
                tnk::jet::Query old = db.OpenQuery(
                    QStringLiteral("SELECT NAME, StatID FROM %1 WHERE REPID = :id").arg(TableName),
                    {{"id", RepID}});
                if (old.next() && RowInt(old.value(1)) > 0)
                    oldAward = old.value(0).toString();
            }
            // One set of parameters serves both statements; texts are cut to the lengths ReadRow
            // uses.
            const tnk::jet::Params params{{"id", RepID},
                                          {"name", Name.left(30)},
                                          {"descr", Description.left(80)},
                                          {"bands", Bands.left(80)},
                                          {"modes", Modes.left(80)},
                                          {"layout", Layout},
                                          {"qths", MyQTHs.left(200)},
                                          {"events", Events.left(255)},
                                          {"stat", StatID}};
            if (insert)
                db.Execute(
                    QStringLiteral(
                        "INSERT INTO %1 (REPID, NAME, DESCRIPTION, BANDS, MODES, LAYOUT, MYQTHS, Events, "
                        "StatID) VALUES (:id, :name, :descr, :bands, :modes, :layout, :qths, :events, :stat)")
                        .arg(TableName),
                    params);
            else
                db.Execute(
                    QStringLiteral(
                        "UPDATE %1 SET NAME = :name, DESCRIPTION = :descr, BANDS = :bands, MODES = :modes, "
                        "LAYOUT = :layout, MYQTHS = :qths, Events = :events, StatID = :stat "
                        "WHERE REPID = :id")
                        .arg(TableName),
                    params);
            Modified = false;
            // Set before the old query is dropped: a failure there is logged but not reported as a
            // failed save, since the row is already written.
            posted = true;
            // The old query goes when the report is no longer an award or its query name has
            // changed. Names that differ only in case count as the same, so the query is kept.
            if (!oldAward.isEmpty() && (AwardID() == 0 || AwardViewName(oldAward).compare(
                                                               AwardViewName(Name.left(30)),
                                                               Qt::CaseInsensitive) != 0))
                DropAwardView(db.Jet(), oldAward);
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "report save failed:" << e.what();
    }
    if (!posted)
        ErrorBox(parent, TranslateText(QStringLiteral("FATALERROR")) + QStringLiteral(": ") +
                             TranslateText(QStringLiteral("Save of record failed")));
}

void TStatisticReportRecord::Delete(TZDQ_ADOConnection &db, const TTNKINI &ini, QWidget *parent)
{
    if (IsStandard && !GetStatisticDataModule(ini).AllowStandardTableUpdate) {
        ErrorBox(parent, TranslateText(QStringLiteral("You are not allowed to delete standard Reports!")));
        return;
    }
    if (TableName.isEmpty())
        SetStandard(IsStandard);
    if (!ConfirmDeleteOf(parent, Name))
        return;
    tnk::jet::Connection &jet = db.Jet();
    const qint32 award = AwardID();
    try {
        // Both deletes succeed or neither does. The inner handler rolls back and passes the error
        // on to the outer one, which logs it and tells the operator.
        jet.beginTransaction();
        try {
            db.Execute(QStringLiteral("DELETE FROM %1 WHERE REPID = :id").arg(TableName), {{"id", RepID}});
            // An award's control rows and stored query go with it: an award made later under its number
            // or its name starts empty.
            if (award > 0)
                db.Execute(QStringLiteral("DELETE FROM AWARD_CTRL WHERE A_REPID = :id"), {{"id", award}});
            jet.commit();
        } catch (...) {
            jet.rollback();
            throw;
        }
        // Dropped only after the commit, so a delete that was rolled back keeps its query.
        if (award > 0)
            DropAwardView(jet, Name);
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "report delete failed:" << e.what();
        ErrorBox(parent, TranslateText(QStringLiteral("FATALERROR")) + QStringLiteral(": ") +
                             TranslateText(QStringLiteral("Delete of record failed")));
    }
}

QString TStatisticReportRecord::BandGroupIDs() const
{
    QStringList ids;
    // With 20m as group 5 and 40m as group 7 the result is "5,7", the form
    // TStatReportList::LoadGroups takes. Unknown names are left out, and none known gives an empty
    // string.
    GroupsOf(Bands, GetBandList(), nullptr, &ids);
    return ids.join(u',');
}

QString TStatisticReportRecord::ModeGroupIDs() const
{
    QStringList ids;
    GroupsOf(Modes, GetModeList(), nullptr, &ids);
    return ids.join(u',');
}

void TStatisticReportRecord::BandGroupList(TTKStringlist &list) const
{
    GroupsOf(Bands, GetBandList(), &list, nullptr);
}

void TStatisticReportRecord::ModeGroupList(TTKStringlist &list) const
{
    GroupsOf(Modes, GetModeList(), &list, nullptr);
}

namespace TStatusCodes {

namespace {
struct Code {
    const char *text;
    qint32 color;
    int value;
};
// The position in this table is the status index used for texts, colours and images, so the order
// must not change. The value is separate from it: "S" stands at index 5 but has value 10.
constexpr Code kCodes[Count] = {{"-", 0x0000FF, -1}, {"W", 0xFF8000, 0},  {"C", 0xBBFFFF, 1},
                                {"L", 0x0FFFFF, 2},  {"CL", 0x009F9F, 3}, {"S", 0x9AFF35, 10},
                                {"E", 0x23C806, 11}, {"A", 0x327B1A, 12}, {"R", 0x400080, 8}};
} // namespace

QString DefaultText(int index)
{
    return IsValidIndex(index) ? QString::fromLatin1(kCodes[index].text) : QString();
}

qint32 DefaultColor(int index)
{
    // An invalid index gets the colour of entry 0, whereas DefaultText returns an empty text.
    return IsValidIndex(index) ? kCodes[index].color : kCodes[0].color;
}

int StatusIndex(int value)
{
    // Entry 0 needs no check because it is the fallback: 11 gives index 6, while -1 and an unknown
    // 99 both give 0.
    for (int i = 1; i < Count; ++i)
        if (kCodes[i].value == value)
            return i;
    return 0;
}

} // namespace TStatusCodes

TStatisticDataModule::TStatisticDataModule(const TTNKINI &ini)
{
    CurrentReport.Clear();
    AllowStandardTableUpdate =
        ini.ReadBool(QStringLiteral("COMMON"), QStringLiteral("AllowStandardTableUpdate"));
    // The settings are read first and the image lists filled with the built-in images, because
    // LoadImages works on both.
    ViewProperties.ReadSettings(ini);
    for (int i = 0; i < TStatusImages::SelectionCount; ++i)
        StatisticImageSelectionList.push_back(TStatusImages::Selection(i));
    for (int i = 0; i < TStatusCodes::Count; ++i)
        StatisticImageList[size_t(i)] = TStatusImages::Designed(i);
    ViewProperties.LoadImages(StatisticImageList, StatisticImageSelectionList);
}

TStatisticDataModule::~TStatisticDataModule() = default;

bool TStatisticDataModule::FillReportList(TZDQ_ADOConnection &db, TStatReportList *list, QWidget *parent)
{
    if (!list)
        return false;
    try {
        // Cleared before building, so a failure leaves no statements of an earlier statistic in
        // the list. StatID and MyQTHs must already be set, as the SQL is built from them.
        list->SQL.clear();
        list->QSOSQL = {};
        if (!BuildStatisticSQL(db, list->StatID, list->SQL, list->MyQTHs))
            return false;
        return list->LoadFromSQL(db, list->SQL, parent);
    } catch (const std::exception &e) {
        // An exception is shown to the operator here, while a build that just returns false ends
        // without a box from this function.
        ErrorBox(parent, QString::fromLocal8Bit(e.what()));
        return false;
    }
}

TStatisticDataModule &GetStatisticDataModule(const TTNKINI &ini)
{
    auto &slot = ModuleSlot();
    // The settings passed in matter only when the module is made; later calls return the existing
    // one. The reference is valid until FreeStatisticDataModule runs.
    if (!slot)
        slot = std::make_unique<TStatisticDataModule>(ini);
    return *slot;
}

void FreeStatisticDataModule(TTNKINI &ini)
{
    auto &slot = ModuleSlot();
    if (slot) {
        // A failed write is only logged, so the module is released in either case; the next
        // request makes a new one.
        try {
            slot->ViewProperties.WriteSettings(ini);
        } catch (const std::exception &e) {
            qCWarning(lcStats) << "statistic view properties not saved:" << e.what();
        }
    }
    slot.reset();
}
