#pragma once

// Report groups of bands or modes: named sets of bands (modes) with a rule ("|" one member needed,
// "&" all needed) that statistics use instead of single items, and their cross table (BandXREF,
// ModeXREF). The band list and the mode list each own one group set over their own tables.

#include "core/base/tk_lists.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace tnk::jet {
class Query;
}
class TdbformP;
class TZDQ_ADOConnection;

// A number read from a row; 0 for null.
inline qint32 RowInt(const QVariant &value)
{
    return value.isNull() ? 0 : qint32(value.toLongLong());
}

// The tables and texts that tell the band groups from the mode groups.
struct TReportGroupTables {
    QString NameTable;      // RepBName / RepMName
    QString MemberTable;    // RepBand / RepMode
    QString ItemTable;      // Bands / Modes
    QString ItemIdColumn;   // BandID / ModeID
    QString ItemNameColumn; // Band / Mode
    QString AllGroupName;   // ALLBands / ALLModes
    QString ConstantName;   // REPBAND / REPMODE
    QString CrossTable;     // BandXREF / ModeXREF
    // The mode groups run every rename and renumber statement in a transaction of its own.
    bool RenameInTransaction = false;
    // The mode groups drop the orphans before the temporary ids; the band groups after.
    bool OrphansFirst = false;
    // The mode list is loaded again when a rebuild ends, also through an error.
    bool ReloadWhenDone = false;
};

class TReportGroupSet {
public:
    // The groups live in the log database of the data module given.
    TReportGroupSet(TdbformP &module, TReportGroupTables tables);
    virtual ~TReportGroupSet();
    TReportGroupSet(const TReportGroupSet &) = delete;
    TReportGroupSet &operator=(const TReportGroupSet &) = delete;

    // Group names with their RepID (TtnkID); not sorted; look-ups ignore case, first match wins.
    TTKStringlist GroupNames;
    // Set when a group name or member row was inserted; cleared when the cross table was rebuilt.
    bool CrossTableDirty = false;

    // Empties the list and fills it with the group names; failures are ignored.
    void LoadGroupNames(TTKStringlist &list);
    void ReloadGroupNames() { LoadGroupNames(GroupNames); }
    qint32 RepIDOfGroupName(const QString &name) const; // -1 when not found
    QString GroupNameOfRepID(qint32 repId) const;       // empty when not found

    void DeleteGroupMember(qint32 repId, qint32 itemId); // errors pass on
    void DeleteGroupMembers(qint32 repId);               // errors ignored
    void DeleteGroup(qint32 repId);
    // Finds or creates the group; repId in: the id asked for (keepId), out: the group's id.
    bool AddGroup(const QString &name, qint32 &repId, bool keepId);
    // Errors ignored (the dirty flag then stays as it was).
    void AddGroupMember(qint32 repId, qint32 itemId, const QString &op);
    // Member ids joined by ",".
    QString GroupMemberIDs(qint32 repId);
    QString GroupMemberIDsByName(const QString &name);
    qint32 MaxRepID();

    // The data module the groups are read from and written to; DbError when it is gone.
    TdbformP &Module() const;
    TZDQ_ADOConnection &Log() const;
    // Works on another module's log from now on (its log replaced the one the list was built over).
    void SetModule(TdbformP &module);
    bool ModuleIs(const TdbformP &module) const { return m_module.data() == &module; }

    // Repairs, renumbers and completes the groups; rebuilds the cross table when asked and dirty.
    void RebuildGroups(bool buildCrossTable);
    // Drops, whole, every group with a member whose item is gone, and the groups left without members,
    // as the rebuild does; errors pass on. Run when an item is deleted: its id may be given to the next
    // new item, which must not inherit the groups of the deleted one.
    void DropGroupsOfMissingItems();

protected:
    // What the rebuild needs of the list that owns the groups.
    virtual bool LoadItems() = 0;
    virtual bool ReloadItems() = 0;
    // The items in the order the single-item groups are made: (name, id).
    virtual std::vector<std::pair<QString, qint32>> ItemsForGroups() const = 0;
    virtual qint32 ItemIDOfName(const QString &name) = 0;
    virtual QString ItemNameOfID(qint32 id) = 0;

private:
    void Rebuild(bool buildCrossTable);
    void Ignored(const QString &sql);
    void Rename(const QString &sql);
    bool MemberExists(qint32 repId, qint32 itemId);
    void DropTemporaryIds();
    void DropOrphans(bool passErrors = false);
    void MakeSingleItemGroups(qint32 &highestId);
    void MakeDefaultGroups();
    void RenumberTemporaryIds();
    void CompleteAllGroup();
    void BuildCrossTable();

    TReportGroupTables m_tables;
    QPointer<TdbformP> m_module;
};

// Replaces the table of the log by one built from the query's columns and rows: the first column as
// the key, every other column 1 where the source is not null.
void CreateTableFromQuery(TZDQ_ADOConnection &log, const QString &tableName, tnk::jet::Query &source);
