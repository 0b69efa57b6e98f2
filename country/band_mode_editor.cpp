/*
 * Edits the bands or the modes of the log together with the report groups built from them; the
 * kind given at construction picks table, SQL and list. Table holds the rows, NameList the groups
 * and Members the stored members of the group shown, while CheckList, Rule and GroupNameText carry
 * the user's changes. SelectGroup loads a group into these, and SaveGroup compares them with the
 * stored state and writes through the report group set. Open must come first, as saving on a group
 * change is off until it has finished.
 */
#include "country/band_mode_editor.h"

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "country/band_list.h"
#include "country/logging.h"
#include "country/mode_list.h"

using tnk::dataset::DataSetState;
using tnk::dataset::TDataSet;

namespace {

// The two tables of texts below are filled by position, so the order of these fields must match
// them.
struct TEditorTexts {
    const char *table, *idField, *nameField, *nameTable, *memberSQL, *prefix, *dictionary;
};

const TEditorTexts bandTexts{
    "BANDS",
    "BANDID",
    "BAND",
    "RepBName",
    "Select RepID,[Band],OP, ID from RepBand ,bands where ID = BandID and RepID=:RepID "
    "order by [Band]",
    "BandTab",
    "Band"};
const TEditorTexts modeTexts{"Modes",
                             "MODEID",
                             "MODE",
                             "RepMName",
                             "Select RepID,Mode,OP, ID from RepMode,Modes where ID = ModeID and RepID=:RepID "
                             "order by Mode",
                             "ModeTab",
                             "Mode"};

const TEditorTexts &textsOf(TBandModeEditor::Kind kind)
{
    return kind == TBandModeEditor::BandKind ? bandTexts : modeTexts;
}

QString latin(const char *text)
{
    return QString::fromUtf8(text);
}

bool askDefault(const QString &name)
{
    return AskYesNo(name);
}

} // namespace

TBandModeEditor::TBandModeEditor(TdbformP &module, Kind kind, QObject *parent)
    : QObject(parent), EditorKind(kind), AskChange(askDefault), AskDelete(askDefault), AskSave(askDefault),
      m_module(module)
{
    const TEditorTexts &t = textsOf(kind);
    tnk::jet::Connection *db = &m_module.MTNKDB->Jet();
    Table.SetConnection(db);
    Table.SetTableName(latin(t.table));
    Table.SetKeyFields(latin(t.idField));
    Table.SetIndexFieldNames(latin(t.idField));
    NameList.SetConnection(db);
    // Groups named like a band or mode are left out and so cannot be renamed or deleted here. With
    // a band 40m, a group 40m is hidden and a group DX is listed.
    NameList.SetSQL(QStringLiteral("SELECT RepID,Name from %1 where Name not in (select [%2] from %3)")
                        .arg(latin(t.nameTable), latin(t.nameField), latin(t.table)));
    NameList.SetUpdateTable(latin(t.nameTable));
    NameList.SetKeyFields(QStringLiteral("RepID"));
    Members.SetConnection(db);
    // Members joins two tables and is just read; changes go through the report group set.
    Members.SetReadOnly(true);

    // -1 is a placeholder until BeforePost fetches the real id.
    Table.OnNewRecord = [this](TDataSet &ds) { ds.FieldByName(IDField()).SetValue(-1); };
    // Throwing here stops the post, and SaveRow turns the exception into false. SaveRow just logs
    // it, so the message has to be shown before the throw.
    Table.BeforePost = [this](TDataSet &ds) {
        const TEditorTexts &t = textsOf(EditorKind);
        const QString prefix = latin(t.prefix);
        const QString name = ds.FieldByName(latin(t.nameField)).AsString();
        if (EditorKind == BandKind) {
            const qint64 low = ds.FieldByName(QStringLiteral("LOW_FREQ")).AsInteger();
            const qint64 high = ds.FieldByName(QStringLiteral("HIGH_FREQ")).AsInteger();
            if (name.trimmed().isEmpty() || low == 0 || high == 0) {
                ShowErrorMessage(TranslateText(QStringLiteral("FldRequired")));
                throw TNKException(prefix + QStringLiteral(": Value is missing"));
            }
            // Equal edges are refused too: 7000 to 7000 fails, 7000 to 7001 passes. An edge of 0
            // was already refused above as missing.
            if (low >= high) {
                ShowErrorMessage(TranslateText(QStringLiteral("BTQRGRange")));
                throw TNKException(prefix + QStringLiteral(": QRG Range invalid"));
            }
        } else if (name.trimmed().isEmpty()) {
            ShowErrorMessage(TranslateText(QStringLiteral("FldRequired")));
            throw TNKException(prefix + QStringLiteral(": Value is missing"));
        }
        // The id is fetched after the checks, and just for a new row: an edited row must keep the
        // id its LogBook entries refer to.
        if (ds.State() == DataSetState::Insert)
            ds.FieldByName(IDField()).SetValue(EditorKind == BandKind ? m_module.NextBandID()
                                                                      : m_module.NextModeID());
    };
    // A band or mode in use must stay, or LogBook entries would refer to a missing id. The
    // exception comes before the row is removed, so DeleteRow still finds its deleted flag false.
    Table.BeforeDelete = [this](TDataSet &ds) {
        const bool bands = EditorKind == BandKind;
        const QVariant used = m_module.MTNKDB->Scalar(
            bands ? QStringLiteral("Select count(L_BandID) from LogBook where L_BandID = :ID")
                  : QStringLiteral("Select count(L_ModeID) from LogBook where L_ModeID = :ID"),
            {{"ID", ds.FieldByName(IDField()).AsInteger()}});
        if (used.toInt() > 0) {
            ShowErrorMessage(TranslateText(latin(textsOf(EditorKind).dictionary)) + u' ' +
                             TranslateText(QStringLiteral("QSODelete")));
            throw TNKException(latin(textsOf(EditorKind).prefix) +
                               QStringLiteral(": Delete not allowed due to constraint"));
        }
    };
    // The order matters: FillCheckList builds unticked items from the reloaded list, and
    // ShowMembers then ticks the members again.
    const auto changed = [this](TDataSet &) {
        reloadList();
        FillCheckList();
        ShowMembers();
    };
    Table.AfterPost = changed;
    Table.AfterDelete = changed;
}

TBandModeEditor::~TBandModeEditor() = default;

TReportGroupSet &TBandModeEditor::groups() const
{
    if (EditorKind == BandKind)
        return GetBandList();
    return GetModeList();
}

void TBandModeEditor::reloadList() const
{
    if (EditorKind == BandKind)
        GetBandList().Reload();
    else
        GetModeList().Reload();
}

QString TBandModeEditor::IDField() const
{
    return latin(textsOf(EditorKind).idField);
}

void TBandModeEditor::groupShown()
{
    if (GroupShown)
        GroupShown();
}

void TBandModeEditor::Open()
{
    // While this is false, MoveToGroup and LeaveGroupPage do not save, so a row change during
    // opening cannot write a half-filled group.
    m_ready = false;
    Table.Open();
    NameList.Open();
    // This opens Members while the check list is not yet filled, so ShowMembers has to run again
    // after FillCheckList.
    SelectGroup();
    FillCheckList();
    ShowMembers();
    m_ready = true;
}

// 0 stands for no current group; SaveGroup and DeleteGroup write nothing for it.
qint32 TBandModeEditor::CurrentRepID() const
{
    if (!NameList.Active() || NameList.RecNo() < 0)
        return 0;
    return qint32(NameList.FieldByName(QStringLiteral("RepID")).AsInteger());
}

void TBandModeEditor::NewRow()
{
    Table.Append();
}

// False also when no row is being edited, so it does not always mean a refusal.
bool TBandModeEditor::SaveRow()
{
    if (!Table.IsEditing())
        return false;
    try {
        Table.Post();
        return true;
    } catch (const std::exception &e) {
        // The operator was told why; the row stays for correction.
        qCInfo(lcCountry) << "row refused:" << e.what();
        return false;
    }
}

bool TBandModeEditor::DeleteRow()
{
    if (!Table.Active() || (Table.RecNo() < 0 && !Table.IsEditing()))
        return false;
    // A new row was never stored, so dropping the edit is enough and the groups stay untouched.
    if (Table.State() == DataSetState::Insert) {
        Table.Cancel();
        return true;
    }
    // The row and the groups that had it go together: its id is given out again, and the next new
    // band (mode) must not find itself in the groups of the one deleted.
    tnk::jet::Connection &db = m_module.MTNKDB->Jet();
    // Tells the handler below whether BeforeDelete refused, with nothing changed, or a later step
    // failed and the lists no longer match the table.
    bool deleted = false;
    db.beginTransaction();
    try {
        Table.Delete();
        deleted = true;
        groups().DropGroupsOfMissingItems();
        db.commit();
    } catch (const std::exception &e) {
        db.rollback();
        // BeforeDelete showed its own message before throwing a TNKException; other errors have
        // not been shown yet.
        if (!dynamic_cast<const TNKException *>(&e))
            ShowErrorMessage(QString::fromStdString(e.what()));
        qCInfo(lcCountry) << "delete refused:" << e.what();
        if (deleted) {
            // The rollback brought the row back: the table and the lists read it again.
            Table.Refresh();
            reloadList();
            groups().ReloadGroupNames();
            FillCheckList();
            ShowMembers();
        }
        return false;
    }
    // Groups may have gone with the row and shifted the others, so the group shown is found again
    // by its id, not by its row.
    const qint32 shown = CurrentRepID();
    reopenNames(shown);
    SelectGroup();
    return true;
}

void TBandModeEditor::RefreshTable()
{
    if (Table.IsEditing())
        Table.Cancel();
    Table.Refresh();
}

void TBandModeEditor::CancelRow()
{
    Table.Cancel();
}

// Answering no to the save question keeps the window open; it does not discard the row.
bool TBandModeEditor::CanClose()
{
    if (!Table.IsEditing())
        return true;
    if (!AskSave(TranslateText(latin(textsOf(EditorKind).dictionary))))
        return false;
    // "Yes" to the save question saves what was typed; a refused row keeps the window open for
    // correction. A new row nothing was typed into is dropped.
    if (!Table.Modified()) {
        Table.Cancel();
        return true;
    }
    return SaveRow();
}

// The new items are unticked, so callers follow with ShowMembers.
void TBandModeEditor::FillCheckList()
{
    CheckList.clear();
    if (EditorKind == BandKind) {
        TTKBand &bands = GetBandList();
        bands.Load();
        for (int i = 0; i < bands.Bands.Count(); ++i)
            CheckList.append({bands.Bands[i], bands.Bands.ObjectAs<TBandRec>(i)->BandID, false});
    } else {
        TTKMode &modes = GetModeList();
        modes.Load();
        for (int i = 0; i < modes.Modes.Count(); ++i)
            CheckList.append({modes.Modes[i], TtnkID::GetID(modes.Modes.Objects(i)), false});
    }
    groupShown();
}

void TBandModeEditor::SelectGroup()
{
    Members.Close();
    Members.SetSQL(latin(textsOf(EditorKind).memberSQL), {{"RepID", CurrentRepID()}});
    // m_shownName keeps the stored name and GroupNameText the copy that may be edited; SaveGroup
    // recognises a rename by their difference.
    m_shownName = NameList.Active() && NameList.RecNo() >= 0
                      ? NameList.FieldByName(QStringLiteral("Name")).AsString()
                      : QString();
    GroupNameText = m_shownName;
    Members.Open();
    ShowMembers();
}

void TBandModeEditor::ShowMembers()
{
    for (TCheckItem &item : CheckList)
        item.checked = false;
    // The rule is "|" for a group without members or with an empty OP. Otherwise the first row
    // speaks for the group, since SaveGroup writes the same rule to each member.
    m_storedRule = QStringLiteral("|");
    if (Members.Active()) {
        Members.First();
        if (Members.RecNo() >= 0) {
            const QString op = Members.FieldByName(QStringLiteral("OP")).AsString();
            if (!op.isEmpty())
                m_storedRule = op;
        }
        const int field = Members.FieldByName(latin(textsOf(EditorKind).nameField)).Index();
        const int rows = Members.RecordCount();
        for (int row = 0; row < rows; ++row) {
            const QString name = Members.RowValue(row, field).toString().trimmed();
            // Matching is by trimmed name without regard to case, so a stored "40M " ticks the
            // item "40m".
            for (TCheckItem &item : CheckList)
                if (item.name.compare(name, Qt::CaseInsensitive) == 0)
                    item.checked = true;
        }
    }
    Rule = m_storedRule == QStringLiteral("|") ? 0 : 1;
    groupShown();
}

// Compares in both directions. With 20m and 40m stored and just 20m ticked, the first loop finds
// 40m unticked; with 15m ticked as well as both, the second finds 15m not stored. A stored member
// without a check item is no change.
bool TBandModeEditor::MembersChanged() const
{
    if (!Members.Active())
        return false;
    if (ruleChar() != m_storedRule)
        return true;
    const int field = Members.FieldByName(latin(textsOf(EditorKind).nameField)).Index();
    const int rows = Members.FetchedCount();
    QStringList members;
    for (int row = 0; row < rows; ++row)
        members << Members.RowValue(row, field).toString().trimmed();
    for (const QString &member : members)
        for (const TCheckItem &item : CheckList)
            if (item.name.compare(member, Qt::CaseInsensitive) == 0 && !item.checked)
                return true;
    for (const TCheckItem &item : CheckList)
        if (item.checked && !members.contains(item.name, Qt::CaseInsensitive))
            return true;
    return false;
}

void TBandModeEditor::reopenNames(qint32 repId)
{
    NameList.Close();
    NameList.Open();
    NameList.Locate(QStringLiteral("RepID"), {repId});
}

// Returns the id of the group to write to, or -1 when the name was refused, in which case
// SaveGroup writes no members.
qint32 TBandModeEditor::saveName()
{
    const QString name = GroupNameText.trimmed().left(30);
    TReportGroupSet &set = groups();
    if (m_newGroup) {
        set.ReloadGroupNames();
        qint32 id = 0;
        return set.AddGroup(name, id, false) ? id : -1;
    }
    const QString nameTable = latin(textsOf(EditorKind).nameTable);
    const qint32 current = CurrentRepID();
    // The group's own row is excluded, since "DX " typed over "DX" is trimmed to the stored name
    // and would clash with itself.
    const QVariant taken = m_module.MTNKDB->Scalar(
        QStringLiteral("select RepID from %1 where Name = :N and RepID <> :ID").arg(nameTable),
        {{"N", name}, {"ID", current}});
    if (!taken.isNull() || name.isEmpty()) {
        ShowMessageBox(nullptr,
                       {TMsgBox::Warning, QString(),
                        TranslateText(QStringLiteral("%s already exists ! Please select an unique name."))
                            .replace(QStringLiteral("%s"), name),
                        TMsgBox::Ok, TMsgBox::NoButton});
        // With the stored name back, the refused text does not count as a rename at the next save.
        GroupNameText = m_shownName;
        return -1;
    }
    m_module.MTNKDB->Execute(QStringLiteral("update %1 set Name = :N where RepID = :ID").arg(nameTable),
                             {{"N", name}, {"ID", current}});
    // The update went past the set, so its names have to be read again.
    set.ReloadGroupNames();
    return current;
}

bool TBandModeEditor::SaveGroup(bool fromButton)
{
    // Saving reopens NameList, and a row change during that must not start a second save. Each way
    // out below has to clear the flag, or later saves would end here.
    if (m_saving)
        return false;
    m_saving = true;
    bool wrote = false;
    try {
        const bool changed = MembersChanged();
        // An empty shown name means that no group is current, so typed text is then no rename.
        const bool renamed = GroupNameText != m_shownName && !m_shownName.isEmpty();
        // The button saves without a question; leaving the group or the page asks first, and no
        // brings the stored name back.
        if (!fromButton && (changed || renamed) && !AskChange(m_shownName)) {
            GroupNameText = m_shownName;
            m_saving = false;
            groupShown();
            return false;
        }
        const qint32 shownId = CurrentRepID();
        const qint32 id = renamed ? saveName() : shownId;
        if ((changed || m_newGroup) && id > 0) {
            TReportGroupSet &set = groups();
            // The members are replaced as a whole, so unticked ones vanish and a changed rule
            // reaches each remaining row.
            set.DeleteGroupMembers(id);
            for (const TCheckItem &item : CheckList)
                if (item.checked)
                    set.AddGroupMember(id, item.id, ruleChar());
            wrote = true;
        }
        if (renamed || wrote) {
            GroupNameText = m_shownName;
            // After a refused name id is -1, and the list returns to the group shown before.
            reopenNames(id > 0 ? id : shownId);
            m_newGroup = false;
            SelectGroup();
        }
    } catch (const std::exception &e) {
        qCWarning(lcCountry) << "saving the report group failed:" << e.what();
    }
    m_saving = false;
    groupShown();
    // True means that members were written; a rename alone gives false.
    return wrote;
}

// Nothing is written yet: the next SaveGroup that finds a changed name adds a group under it
// instead of renaming the one shown.
void TBandModeEditor::RequestNewGroup()
{
    m_newGroup = true;
}

bool TBandModeEditor::DeleteGroup()
{
    const qint32 id = CurrentRepID();
    if (id <= 0 || !AskDelete(m_shownName))
        return false;
    // Keeps MoveToGroup from saving the ticks of the group being deleted while NameList is
    // reopened.
    m_deleting = true;
    const int row = NameList.RecNo();
    try {
        groups().DeleteGroup(id);
        groups().ReloadGroupNames();
    } catch (const std::exception &e) {
        ShowErrorMessage(ExplainDatabaseError(m_module.LogState(), m_module.Values(), e, QString(), false));
    }
    NameList.Close();
    NameList.Open();
    // The following group moves up into the deleted one's row: of rows 0 to 4, deleting 2 lands on
    // the former 3. After deleting row 4 there is no such row, and the new last one is taken.
    if (!NameList.MoveTo(row))
        NameList.Last();
    m_deleting = false;
    SelectGroup();
    return true;
}

void TBandModeEditor::MoveToGroup(int row)
{
    if (row == NameList.RecNo())
        return;
    // Saving has to precede MoveTo, because SaveGroup writes to the current group and the ticks
    // belong to it.
    if (m_ready && !m_saving && !m_deleting)
        SaveGroup(false);
    if (NameList.IsEditing())
        NameList.Cancel();
    NameList.MoveTo(row);
    SelectGroup();
}

// The list may have changed since the page was left, so the items are rebuilt; unsaved ticks are
// replaced by the stored members.
void TBandModeEditor::EnterGroupPage()
{
    FillCheckList();
    ShowMembers();
}

void TBandModeEditor::LeaveGroupPage()
{
    if (m_ready)
        SaveGroup(false);
}
