/*
 * Keeps named groups of items in two tables of the log: a name table with RepID and name, and a
 * member table with RepID, item ID and an OP text. GroupNames mirrors the name table in memory,
 * and lookups by name or id go through it, so it has to be reloaded after ids change in the
 * tables. RebuildGroups moves all ids into a temporary range, gives items and default groups their
 * final ids, renumbers what remains and deletes leftovers. Group changes mark CrossTableDirty, and
 * BuildCrossTable then writes an item-by-group table through CreateTableFromQuery. Failures of
 * many single statements are passed over, but a full disk is always rethrown.
 */
#include "country/report_groups.h"
#include "country/logging.h"

#include "core/base/short_strings.h"
#include "core/db/data_module.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"

#include <algorithm>

namespace {

using tnk::jet::quoted;

// RepIDs from here up are temporary. Rebuild adds this number to the stored ids, so 7 becomes
// 1007, and deletes whatever is still in the range at its end. A single-item group takes its
// item's ID as RepID, so item IDs have to stay below this value.
constexpr qint32 kTemporaryRepID = 1000;

// A statement whose failure the rebuild may pass over, unless the disk is full: then nothing after it
// can be written either, and the log would be left without its groups and no word said.
void PassOnWhenFull(const std::exception &e)
{
    // The bare throw rethrows the exception being handled, so this may be called only from inside
    // a catch block; elsewhere it would end the program.
    if (tnk::jet::isDiskFull(e))
        throw;
}

// The first column of every row, read to the end before the caller writes to the tables.
std::vector<qint32> IdsOf(TZDQ_ADOConnection &log, const QString &sql)
{
    tnk::jet::Query query = log.OpenQuery(sql);
    std::vector<qint32> ids;
    while (query.next())
        ids.push_back(RowInt(query.value(0)));
    return ids;
}

} // namespace

TReportGroupSet::TReportGroupSet(TdbformP &module, TReportGroupTables tables)
    : m_tables(std::move(tables)), m_module(&module)
{
}

TReportGroupSet::~TReportGroupSet() = default;

// Turns a null module into an exception, so that Log() and the other callers can use the reference
// without a test of their own.
TdbformP &TReportGroupSet::Module() const
{
    if (!m_module)
        throw tnk::jet::DbError(QStringLiteral("the log database of the report groups is closed"));
    return *m_module;
}

TZDQ_ADOConnection &TReportGroupSet::Log() const
{
    return *Module().MTNKDB;
}

// Only the pointer changes here. GroupNames and CrossTableDirty still describe the former log
// until they are refreshed.
void TReportGroupSet::SetModule(TdbformP &module)
{
    m_module = &module;
}

void TReportGroupSet::LoadGroupNames(TTKStringlist &list)
{
    // Cleared before the query, so that a failure to open the table does not leave names of an
    // earlier load behind. Each name carries its RepID as a TtnkID object, which the two lookups
    // below read back.
    list.Clear();
    try {
        tnk::jet::Query query =
            Log().OpenQuery(QStringLiteral(" select  Name, Repid from ") + m_tables.NameTable);
        while (query.next())
            list.AddObject(query.value(0).toString(), new TtnkID(RowInt(query.value(1))));
    } catch (const std::exception &) {
        // a missing table leaves the list empty
    }
}

// Answers from GroupNames, not from the table: a group added since the last load is not found. -1
// means unknown, and callers treat 0 as a valid id.
qint32 TReportGroupSet::RepIDOfGroupName(const QString &name) const
{
    const int index = GroupNames.IndexOf(name);
    return index < 0 ? -1 : TtnkID::GetID(GroupNames.Objects(index));
}

// The first entry with this id wins; a null string means that no loaded group has it.
QString TReportGroupSet::GroupNameOfRepID(qint32 repId) const
{
    for (int i = 0; i < GroupNames.Count(); ++i) {
        if (TtnkID::GetID(GroupNames.Objects(i)) == repId)
            return GroupNames[i];
    }
    return QString();
}

// Unlike DeleteGroupMembers, this lets a failure reach the caller.
void TReportGroupSet::DeleteGroupMember(qint32 repId, qint32 itemId)
{
    Log().Execute(QStringLiteral("Delete * from %1 where RepID = %2 and ID = %3")
                      .arg(m_tables.MemberTable)
                      .arg(repId)
                      .arg(itemId));
}

void TReportGroupSet::DeleteGroupMembers(qint32 repId)
{
    try {
        Log().Execute(QStringLiteral("Delete * from %1 where  RepID = :ID").arg(m_tables.MemberTable),
                      {{QStringLiteral("ID"), repId}});
    } catch (const std::exception &e) {
        PassOnWhenFull(e);
        qCWarning(lcCountry) << "TReportGroupSet::DeleteGroupMembers:" << e.what();
    }
}

// The members go first, so that a failure on the name row leaves an empty group rather than member
// rows without a name. A failure to delete the members is only logged, unless the disk is full.
void TReportGroupSet::DeleteGroup(qint32 repId)
{
    DeleteGroupMembers(repId);
    Log().Execute(QStringLiteral("Delete * from %1 where  RepID = :ID").arg(m_tables.NameTable),
                  {{QStringLiteral("ID"), repId}});
}

// With keepId the name must end up under the requested id: if 7 is requested and the name is
// stored as 1003, group 1003 is deleted with its members and a new row 7 is inserted. Without
// keepId the incoming repId is ignored, and an existing group's id is returned through it.
// GroupNames is not updated here.
bool TReportGroupSet::AddGroup(const QString &name, qint32 &repId, bool keepId)
{
    const qint32 requested = repId;
    repId = RepIDOfGroupName(name);
    if (keepId) {
        if (repId == requested)
            return true;
        if (repId > 0)
            DeleteGroup(repId);
        repId = -1;
    } else if (repId >= 0) {
        return true;
    }
    // Set before the insert, because a group under another id may already have been deleted above.
    CrossTableDirty = true;
    try {
        repId = keepId ? requested : Module().FreeRepID(m_tables.NameTable);
        Log().Execute(QStringLiteral("insert into %1 Values(%2,%3)")
                          .arg(m_tables.NameTable)
                          .arg(repId)
                          .arg(quoted(name)));
        return true;
    } catch (const std::exception &e) {
        PassOnWhenFull(e);
        qCWarning(lcCountry) << "TReportGroupSet::AddGroup:" << e.what();
        return false;
    }
}

// Does not look for an existing row; callers that may meet one ask MemberExists first. The cross
// table is marked dirty only once the insert has succeeded.
void TReportGroupSet::AddGroupMember(qint32 repId, qint32 itemId, const QString &op)
{
    try {
        Log().Execute(QStringLiteral("insert into %1 Values(%2,%3,%4)")
                          .arg(m_tables.MemberTable)
                          .arg(repId)
                          .arg(itemId)
                          .arg(quoted(op)));
        CrossTableDirty = true;
    } catch (const std::exception &e) {
        PassOnWhenFull(e);
        qCWarning(lcCountry) << "TReportGroupSet::AddGroupMember:" << e.what();
    }
}

// Gives the IDs as a list such as "3,5,8", or an empty string for a group without members.
QString TReportGroupSet::GroupMemberIDs(qint32 repId)
{
    QStringList ids;
    for (qint32 id :
         IdsOf(Log(),
               QStringLiteral("SELECT ID FROM %1 where RepID = %2").arg(m_tables.MemberTable).arg(repId)))
        ids.append(QString::number(id));
    return ids.join(u',');
}

// An unknown name becomes id -1 and is queried like any other.
QString TReportGroupSet::GroupMemberIDsByName(const QString &name)
{
    return GroupMemberIDs(RepIDOfGroupName(name));
}

qint32 TReportGroupSet::MaxRepID()
{
    return RowInt(Log().Scalar(QStringLiteral("SELECT  Max(RepID) FROM ") + m_tables.NameTable));
}

// ---------------------------------------------------------------------------
// Rebuilding

void TReportGroupSet::Ignored(const QString &sql)
{
    try {
        Log().Execute(sql);
    } catch (const std::exception &e) {
        PassOnWhenFull(e);
        // the statement may fail by design (an index or table already gone)
        qCDebug(lcCountry) << "ignored:" << e.what();
    }
}

// The mode groups run each rename alone in a transaction and skip the one that fails; the band
// groups let the failure end the rebuild.
void TReportGroupSet::Rename(const QString &sql)
{
    tnk::jet::Connection &jet = Log().Jet();
    // Inside a transaction that is already open, a rollback here would also undo the caller's
    // earlier work, so the failure is only ignored.
    if (!m_tables.RenameInTransaction || jet.inTransaction()) {
        if (m_tables.RenameInTransaction)
            Ignored(sql);
        else
            Log().Execute(sql);
        return;
    }
    jet.beginTransaction();
    try {
        Log().Execute(sql);
        jet.commit();
    } catch (const std::exception &e) {
        // The rollback has to come before PassOnWhenFull, which may throw and would otherwise
        // leave the transaction open.
        jet.rollback();
        PassOnWhenFull(e);
    }
}

bool TReportGroupSet::MemberExists(qint32 repId, qint32 itemId)
{
    tnk::jet::Query query = Log().OpenQuery(QStringLiteral("select * from %1 where RepID = %2 and ID = %3")
                                                .arg(m_tables.MemberTable)
                                                .arg(repId)
                                                .arg(itemId));
    return query.next();
}

// Needed at both ends of a rebuild. At the start it clears rows an interrupted run may have left,
// since a stale 1007 would clash with 7 once that is shifted; at the end it removes what no step
// has claimed.
void TReportGroupSet::DropTemporaryIds()
{
    Ignored(
        QStringLiteral("Delete * From %1 Where   RepID >= %2").arg(m_tables.NameTable).arg(kTemporaryRepID));
    Ignored(QStringLiteral("Delete * From %1 Where   RepID >= %2")
                .arg(m_tables.MemberTable)
                .arg(kTemporaryRepID));
}

// A group that lost a member item loses its whole membership; then rows without keys, then groups
// without members.
void TReportGroupSet::DropOrphans(bool passErrors)
{
    const TReportGroupTables &t = m_tables;
    // The order matters: the last statement finds the groups that the first two have emptied. If
    // group 4 has members 1, 2 and 9 and item 9 is gone, all three member rows are deleted, and
    // then the name row of group 4.
    const QString statements[] = {
        QStringLiteral("DELETE * FROM %1 WHERE RepID in (SELECT %1.RepID FROM %2 RIGHT JOIN %1 ON "
                       "%2.%3 = %1.ID WHERE  %2.%3 is NULL)")
            .arg(t.MemberTable, t.ItemTable, t.ItemIdColumn),
        QStringLiteral("DELETE * FROM %1 WHERE %1.RepID is Null or  %1.ID is Null").arg(t.MemberTable),
        QStringLiteral("DELETE * FROM %1 WHERE %1.RepID in (SELECT %1.REPID FROM %1 LEFT JOIN %2 ON "
                       "%1.REPID = %2.REPID where  %2.REPID is Null)")
            .arg(t.NameTable, t.MemberTable)};
    for (const QString &sql : statements) {
        if (passErrors)
            Log().Execute(sql);
        else
            Ignored(sql);
    }
}

// Here a failing statement ends the call, and the names are reloaded because GroupNames may still
// list deleted groups.
void TReportGroupSet::DropGroupsOfMissingItems()
{
    DropOrphans(true);
    ReloadGroupNames();
}

// Gives every item a group of its own name whose RepID equals the item's ID. It expects the stored
// ids to be shifted already and GroupNames to hold the shifted values. highestId returns the
// largest item ID met, which Rebuild uses to remove members beyond it.
void TReportGroupSet::MakeSingleItemGroups(qint32 &highestId)
{
    const TReportGroupTables &t = m_tables;
    for (const auto &[name, itemId] : ItemsForGroups()) {
        highestId = std::max(highestId, itemId);
        const int index = GroupNames.IndexOf(name);
        if (index >= 0) {
            const qint32 old = TtnkID::GetID(GroupNames.Objects(index));
            Rename(QStringLiteral("UPDATE %1 SET RepID = %2 where RepID = %3")
                       .arg(t.NameTable)
                       .arg(itemId)
                       .arg(old));
            // The rename above touched the name table alone, so the member rows are still under
            // the old id.
            if (MemberExists(old, itemId)) {
                // Moves only the item's own row. For item 7 stored as group 1003, the row (1003,
                // 7) becomes (7, 7); other members stay under 1003, which has lost its name row,
                // and the last DropTemporaryIds deletes them.
                Rename(QStringLiteral("UPDATE %1 SET RepID = %2 where RepID = %3 and ID = %4")
                           .arg(t.MemberTable)
                           .arg(itemId)
                           .arg(old)
                           .arg(itemId));
            } else {
                AddGroupMember(itemId, itemId, QStringLiteral("|"));
            }
        } else {
            // AddGroup writes to its id argument, so it gets a copy.
            qint32 repId = itemId;
            if (AddGroup(name, repId, true))
                AddGroupMember(itemId, itemId, QStringLiteral("|"));
        }
    }
}

// Reads lines of the form "group;member" from the module's constants. The group is looked up only
// when its name changes from one line to the next, so the lines of a group should stand together.
void TReportGroupSet::MakeDefaultGroups()
{
    const TReportGroupTables &t = m_tables;
    QStringList lines;
    Module().ReadConstants(t.ConstantName, lines);
    const QString separator = QStringLiteral(";");
    QString current;
    qint32 target = -1;
    for (const QString &whole : std::as_const(lines)) {
        const QString line = whole.left(255);
        const QString group = NthWord(1, line, separator).trimmed();
        const QString member = NthWord(2, line, separator).trimmed();
        if (group.compare(current, Qt::CaseInsensitive) != 0) {
            current = group;
            const qint32 existing = RepIDOfGroupName(group);
            if (existing < 0) {
                target = -1;
                AddGroup(group, target, false);
            } else {
                // An existing group moves out of the temporary range to a free id and keeps its
                // members, whose OP is reset to "|". The lines that follow then add only the
                // members it lacks.
                target = Module().FreeRepID(t.NameTable);
                Rename(QStringLiteral("UPDATE %1 SET RepID = %2 where RepID = %3")
                           .arg(t.NameTable)
                           .arg(target)
                           .arg(existing));
                Rename(QStringLiteral("UPDATE %1 SET RepID = %2, OP = %3 where RepID = %4 ")
                           .arg(t.MemberTable)
                           .arg(target)
                           .arg(quoted(QStringLiteral("|")))
                           .arg(existing));
            }
        }
        // A line without a member still creates or moves its group.
        if (member.isEmpty())
            continue;
        const qint32 itemId = ItemIDOfName(member);
        if (itemId > 0 && !MemberExists(target, itemId))
            AddGroupMember(target, itemId, QStringLiteral("|"));
    }
}

// Handles the groups that match neither an item nor a default group. They keep their name and
// members and get a free id, so that the final cleanup does not delete them.
void TReportGroupSet::RenumberTemporaryIds()
{
    const TReportGroupTables &t = m_tables;
    const std::vector<qint32> left = IdsOf(
        Log(),
        QStringLiteral("select Repid From %1 Where   RepID >= %2").arg(t.NameTable).arg(kTemporaryRepID));
    for (qint32 old : left) {
        // Asked anew for each group, because the rename of the one before has used up its id.
        const qint32 id = Module().FreeRepID(t.NameTable);
        Rename(QStringLiteral("UPDATE %1 SET RepID = %2 where RepID = %3").arg(t.NameTable).arg(id).arg(old));
        Rename(
            QStringLiteral("UPDATE %1 SET RepID = %2 where RepID = %3 ").arg(t.MemberTable).arg(id).arg(old));
    }
}

// The all-items group holds exactly the items of the list.
void TReportGroupSet::CompleteAllGroup()
{
    // AddGroup returns the id of the group whether it existed or has just been created.
    qint32 all = -1;
    AddGroup(m_tables.AllGroupName, all, false);
    // Starts with all item names, and each member found strikes its own off. With items A, B, C
    // and members A and X, X is deleted from the group, and B and C remain to be added.
    QStringList missing;
    for (const auto &item : ItemsForGroups())
        missing.append(item.first);
    const std::vector<qint32> members = IdsOf(
        Log(),
        QStringLiteral("select id From %1 Where  RepID = %2 order by ID").arg(m_tables.MemberTable).arg(all));
    for (qint32 member : members) {
        const QString name = ItemNameOfID(member);
        const auto found = std::find_if(missing.begin(), missing.end(), [&name](const QString &item) {
            return item.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found != missing.end())
            missing.erase(found);
        else
            DeleteGroupMember(all, member);
    }
    for (const QString &name : std::as_const(missing)) {
        const qint32 id = ItemIDOfName(name);
        if (id > 0)
            AddGroupMember(all, id, QStringLiteral("|"));
    }
}

// Gives one row for each item that is in a group and one column for each group name. A cell holds
// the item's ID where the item belongs to the group and is Null elsewhere.
void TReportGroupSet::BuildCrossTable()
{
    const TReportGroupTables &t = m_tables;
    const QString item = t.ItemTable + u'.' + t.ItemIdColumn;
    tnk::jet::Query crosstab = Log().OpenQuery(
        QStringLiteral("TRANSFORM %1 SELECT %1 FROM %2, %3, %4 WHERE %3.Repid = %4.Repid and  %4.ID = %1 "
                       "GROUP BY %1, %2.%5 ORDER BY %1 PIVOT %3.Name")
            .arg(item, t.ItemTable, t.NameTable, t.MemberTable,
                 QStringLiteral("[%1]").arg(t.ItemNameColumn)));
    CreateTableFromQuery(Log(), t.CrossTable, crosstab);
    // Cleared last, so that an exception leaves the table marked for another build.
    CrossTableDirty = false;
}

void TReportGroupSet::RebuildGroups(bool buildCrossTable)
{
    if (!m_tables.ReloadWhenDone) {
        Rebuild(buildCrossTable);
        return;
    }
    // The items are reloaded after a failure too, since the tables may have changed before it; the
    // exception then goes on to the caller.
    try {
        Rebuild(buildCrossTable);
    } catch (...) {
        ReloadItems();
        throw;
    }
    ReloadItems();
}

void TReportGroupSet::Rebuild(bool buildCrossTable)
{
    const TReportGroupTables &t = m_tables;
    if (!LoadItems())
        return;
    // OrphansFirst only chooses which cleanup runs first; both must be done before the ids are
    // shifted.
    if (!t.OrphansFirst)
        DropTemporaryIds();
    DropOrphans();
    if (t.OrphansFirst)
        DropTemporaryIds();
    // Frees the ids below 1000 for the item groups: 12 becomes 1012. Both tables need the same
    // shift, or members would lose their group.
    Rename(QStringLiteral("UPDATE %1 SET RepID = RepID+%2 where RepID < %2")
               .arg(t.NameTable)
               .arg(kTemporaryRepID));
    Rename(QStringLiteral("UPDATE %1 SET RepID = RepID+%2 where RepID < %2")
               .arg(t.MemberTable)
               .arg(kTemporaryRepID));
    // MakeSingleItemGroups and MakeDefaultGroups take the old ids from GroupNames, so the list
    // must show the shifted ones.
    ReloadItems();
    qint32 highestId = 0;
    MakeSingleItemGroups(highestId);
    MakeDefaultGroups();
    RenumberTemporaryIds();
    // The ids have changed again, and CompleteAllGroup looks its group up by name.
    ReloadItems();
    CompleteAllGroup();
    DropTemporaryIds();
    // Drops members whose ID is above that of every listed item. Without any items highestId is 0,
    // and all rows with a positive ID go.
    Log().Execute(QStringLiteral("Delete * From %1  Where   ID > %2").arg(t.MemberTable).arg(highestId));
    if (buildCrossTable && CrossTableDirty)
        BuildCrossTable();
}

// ---------------------------------------------------------------------------

void CreateTableFromQuery(TZDQ_ADOConnection &log, const QString &tableName, tnk::jet::Query &source)
{
    // Dropping, creating and filling share one transaction. If the caller already has one open, it
    // is used and left for the caller to commit or roll back. The source must not depend on the
    // table being replaced, which is dropped before the rows are read.
    tnk::jet::Connection &jet = log.Jet();
    const bool ownTransaction = !jet.inTransaction();
    if (ownTransaction)
        jet.beginTransaction();
    try {
        try {
            log.Execute(QStringLiteral("drop Table ") + tnk::jet::quotedName(tableName));
        } catch (const std::exception &e) {
            PassOnWhenFull(e);
            // no such table yet: nothing to drop
        }
        const int columns = source.columnCount();
        QStringList lines{QStringLiteral("create Table ") + tnk::jet::quotedName(tableName) + u'('};
        QStringList params;
        for (int i = 0; i < columns; ++i) {
            // The first column is the primary key and so cannot be Null; the others can. Names are
            // quoted because in the cross table they are group names, which may hold spaces or
            // signs.
            lines.append(tnk::jet::quotedName(source.columnName(i)) +
                         (i == 0 ? QStringLiteral(" Smallint not Null,") : QStringLiteral(" Smallint,")));
            params.append(QStringLiteral(":P%1").arg(i + 1));
        }
        lines.append(QStringLiteral("CONSTRAINT ") + tnk::jet::quotedName(tableName + QStringLiteral("_PK")));
        lines.append(QStringLiteral("PRIMARY KEY (") + tnk::jet::quotedName(source.columnName(0)) +
                     QStringLiteral("))"));
        try {
            log.Execute(lines.join(u' '));
        } catch (const std::exception &e) {
            PassOnWhenFull(e);
            qCWarning(lcCountry) << "CreateTableFromQuery:" << e.what();
        }
        const QString insert = QStringLiteral("Insert Into ") + tnk::jet::quotedName(tableName) +
                               QStringLiteral(" Values (") + params.join(u',') + u')';
        while (source.next()) {
            tnk::jet::Params values;
            for (int i = 0; i < columns; ++i) {
                const QVariant value = source.value(i);
                // The key is stored as it is, and the other cells are reduced to a mark: a source
                // row (5, 5, Null) is written as (5, 1, Null).
                values.bind(params[i], i == 0 ? value : value.isNull() ? QVariant() : QVariant(1));
            }
            try {
                log.Execute(insert, values);
            } catch (const std::exception &e) {
                PassOnWhenFull(e);
                qCWarning(lcCountry) << "CreateTableFromQuery:" << e.what();
            }
        }
    } catch (const std::exception &e) {
        // Without room the table is left as it was before, not half filled.
        if (ownTransaction && tnk::jet::isDiskFull(e))
            jet.rollback();
        else if (ownTransaction)
            jet.commit();
        throw;
    }
    if (ownTransaction)
        jet.commit();
}
