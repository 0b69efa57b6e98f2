/*
 * Keeps sets of QSO numbers in three tables and tells registered windows when a named group
 * changes. The group id picks the table: -3 is QSLTemp, -2 is GrpTemp, and other ids are rows of
 * QSOGrp carrying that id. Most statements pass through Run, which turns a database error into
 * false, so callers notify only after a success. Single inserts follow the table remembered in
 * m_prepared, which has to match the group before RunInsert is called. Bulk work raises
 * m_suspended and ends with SetNotifySuspended, which delivers the change held back meanwhile.
 */
#include "qso/qso_groups.h"

#include "core/base/exceptions.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "qso/logging.h"

#include <QDate>

#include <memory>

using tnk::dataset::TBookmark;
using tnk::dataset::TDataSet;

namespace {

// The statement that lists the QSO numbers of a set.
QString MembersOf(qint32 groupId, tnk::jet::Params &params)
{
    // The two selections have a table each and need no parameter. Only the QSOGrp form binds :grp,
    // so params must go to the same statement as the returned text.
    if (groupId == GroupIdQSLPrint)
        return QStringLiteral("( select GQSONR from QSLTemp)");
    if (groupId == GroupIdTempSelection)
        return QStringLiteral("( select GQSONR from GRPTemp)");
    params.bind(QStringLiteral("grp"), groupId);
    return QStringLiteral("( select GQSONR from QSOGRP where QGRPID = :grp)");
}

// The holder is apart from QSOGroups so that ResetQSOGroups can empty it and a later call can
// build a new service.
std::unique_ptr<TQSOGROUP> &Instance()
{
    static std::unique_ptr<TQSOGROUP> instance;
    return instance;
}

} // namespace

TGroupMessageSender &QSOGroupMessageSender()
{
    static TGroupMessageSender sender;
    return sender;
}

// Returned by reference so that a registration can assign it. The service copies it when created,
// so an assignment after the first QSOGroups call takes effect only after ResetQSOGroups.
TQSOGroupModule &QSOGroupsModule()
{
    static TQSOGroupModule module;
    return module;
}

TQSOGROUP &QSOGroups()
{
    if (!Instance())
        Instance() = std::make_unique<TQSOGROUP>(QSOGroupsModule());
    return *Instance();
}

// References obtained from QSOGroups dangle after this, and the listener registrations are gone
// with the service.
void ResetQSOGroups()
{
    Instance().reset();
}

TQSOGROUP::TQSOGROUP(TQSOGroupModule module, QObject *parent) : QObject(parent), m_module(std::move(module))
{
}

TQSOGROUP::~TQSOGROUP() = default;

// ---------------------------------------------------------------------------------------------------
// Listeners and notification

int TQSOGROUP::ListenerIndex(QObject *window) const
{
    // A QPointer turns null when its window is destroyed, so a search for nullptr also finds the
    // slots of dead windows and AddListener can use them again.
    for (int i = 0; i < MaxListeners; ++i)
        if (m_listeners[size_t(i)].data() == window)
            return i + 1;
    return -1;
}

void TQSOGROUP::AddListener(QObject *window)
{
    if (!window || ListenerIndex(window) > 0)
        return;
    // With all 32 slots taken this is -1 and the window is left out silently.
    const int slot = ListenerIndex(nullptr);
    if (slot > 0)
        m_listeners[size_t(slot - 1)] = window;
}

void TQSOGROUP::RemoveListener(QObject *window)
{
    if (const int slot = window ? ListenerIndex(window) : -1; slot > 0)
        m_listeners[size_t(slot - 1)] = nullptr;
}

void TQSOGROUP::NotifyGroupChanged(qint32 groupId)
{
    // Remembered before the suspension test, so that SetNotifySuspended can deliver it later. Only
    // one id is held: if groups 4 and then 7 change while suspended, 7 is the one told.
    m_pending = groupId;
    if (m_suspended)
        return;
    for (const QPointer<QObject> &listener : m_listeners)
        if (listener && QSOGroupMessageSender())
            QSOGroupMessageSender()(listener.data(), groupId);
}

void TQSOGROUP::SetNotifySuspended(bool value)
{
    m_suspended = value;
    // A change held back while suspended waits for the end of the suspension, however often the
    // flag is set again meanwhile.
    if (!value) {
        // Zero means nothing is pending, which works because the changing methods turn group id 0
        // away.
        if (m_pending != 0)
            NotifyGroupChanged(m_pending);
        // Cleared after the call, because NotifyGroupChanged stores the id again.
        m_pending = 0;
    }
}

// ---------------------------------------------------------------------------------------------------
// Statements

tnk::jet::Connection &TQSOGROUP::Log()
{
    // Thrown as an exception so that a service without a module takes the same path as a database
    // error in the callers that catch.
    if (!m_module)
        throw TNKException(QStringLiteral("QSO-Gruppen: nicht verfügbar"));
    return m_module().MTNKDB->Jet();
}

bool TQSOGROUP::Run(const QString &sql, const tnk::jet::Params &params)
{
    try {
        Log().execute(sql, params);
        return true;
    } catch (const std::exception &error) {
        qCInfo(lcQso, "QSO group statement failed: %s", error.what());
        return false;
    }
}

TQSOGROUP::Target TQSOGROUP::TargetOf(qint32 groupId)
{
    if (groupId == GroupIdQSLPrint)
        return Target::QSLTemp;
    if (groupId == GroupIdTempSelection)
        return Target::GrpTemp;
    // Any other id ends here, negative ones included.
    return Target::QSOGrp;
}

void TQSOGROUP::ResetQuery()
{
    m_prepared = Target::None;
}

// Has to precede RunInsert, which picks its statement by m_prepared and not by the group id.
void TQSOGROUP::PrepareInsert(qint32 groupId)
{
    // The connection keeps the prepared statement by its text; what is remembered here is its table.
    m_prepared = TargetOf(groupId);
}

bool TQSOGROUP::RunInsert(qint32 qsoNr, qint32 groupId)
{
    switch (m_prepared) {
    case Target::QSLTemp:
        return Run(QStringLiteral("insert into QSLTemp (GQSONR) values (:GroupNr)"), {{"GroupNr", qsoNr}});
    case Target::GrpTemp:
        return Run(QStringLiteral("insert into GrpTemp (GQSONR) values (:GroupNr)"), {{"GroupNr", qsoNr}});
    case Target::QSOGrp:
        return Run(QStringLiteral("insert into QSOGrp (GQSONR,QGRPID) values ( :GroupNr, :GroupID)"),
                   {{"GroupNr", qsoNr}, {"GroupID", groupId}});
    // Nothing was prepared, so the insert is refused without touching the database.
    case Target::None:
        break;
    }
    return false;
}

QString TQSOGROUP::GetGroupName(qint32 groupId)
{
    try {
        return Log()
            .scalar(QStringLiteral(" select NAME from GRPName where grpID = :gID"), {{"gID", groupId}})
            .toString()
            .left(40);
    } catch (const std::exception &error) {
        // An unreadable name looks the same as a missing one, so AddBookmarksToGroup does nothing
        // in both cases.
        qCInfo(lcQso, "Group name not read: %s", error.what());
        return {};
    }
}

void TQSOGROUP::ListGroups(TGroupList *list, bool includeQSLPrint)
{
    if (!list)
        return;
    list->clear();
    try {
        tnk::jet::Query query = Log().query(QStringLiteral(" select grpID, NAME from GRPName order by Name"));
        while (query.next()) {
            const qint32 id = qint32(query.value(0).toLongLong());
            // Ids of 0 or below fall through unlisted, apart from the QSL-print row when it was
            // asked for.
            if (id > 0)
                list->emplace_back(query.value(1).toString(), id);
            else if (id == GroupIdQSLPrint && includeQSLPrint)
                list->emplace_back(TranslateText(QStringLiteral("QSO's selected to Print QSL Cards")), id);
        }
    } catch (const std::exception &error) {
        // The rows read before the error stay in the list.
        qCInfo(lcQso, "Group list not read: %s", error.what());
    }
}

qint32 TQSOGROUP::CountQSOs(qint32 groupId)
{
    if (groupId == 0)
        return 0;
    ResetQuery();
    try {
        QVariant count;
        if (groupId == GroupIdQSLPrint)
            count = Log().scalar(QStringLiteral("select count(*) from QSLTemp"));
        else if (groupId == GroupIdTempSelection)
            count = Log().scalar(QStringLiteral("select count(*) from GrpTemp"));
        else
            count = Log().scalar(QStringLiteral("select count(*) from QSOGrp where QGrpID = :grp"),
                                 {{"grp", groupId}});
        return qint32(count.toLongLong());
    } catch (const std::exception &error) {
        qCInfo(lcQso, "Group count not read: %s", error.what());
        // A failed count cannot be told from an empty group.
        return 0;
    }
}

void TQSOGROUP::AddQSO(qint32 qsoNr, qint32 groupId)
{
    if (qsoNr <= 0 || groupId == 0)
        return;
    const bool caller = m_suspended;
    // ResetQuery in the other methods sets m_prepared to None, so the table is chosen anew after
    // them. In a run of adds to one table this is skipped.
    if (m_prepared != TargetOf(groupId))
        PrepareInsert(groupId);
    if (groupId == GroupIdTempSelection || groupId == GroupIdQSLPrint) {
        // The result is dropped: changes to the two selections are not told to listeners.
        RunInsert(qsoNr, groupId);
    } else {
        m_suspended = caller || groupId < 0;
        // A QSO already in the group is refused by the key: nothing changed, nobody is told.
        if (RunInsert(qsoNr, groupId))
            NotifyGroupChanged(groupId);
    }
    m_suspended = caller;
}

void TQSOGROUP::RemoveQSOFromGroup(qint32 qsoNr, qint32 groupId)
{
    if (qsoNr <= 0 || groupId == 0)
        return;
    ResetQuery();
    const bool caller = m_suspended;
    // Held back while the statement runs, told once by the restore below.
    m_suspended = true;
    bool done = false;
    if (groupId == GroupIdQSLPrint)
        done = Run(QStringLiteral("delete from QSLTemp where GQSONR = :nr"), {{"nr", qsoNr}});
    else if (groupId == GroupIdTempSelection)
        done = Run(QStringLiteral("delete from GrpTemp where GQSONR = :nr"), {{"nr", qsoNr}});
    else
        done = Run(QStringLiteral("delete from QSOGrp where QGrpID = :grp and GQSONR = :nr"),
                   {{"grp", groupId}, {"nr", qsoNr}});
    if (done)
        NotifyGroupChanged(groupId);
    // Delivers the change if the caller was not suspended. If it was, the id stays pending for the
    // caller's own release.
    SetNotifySuspended(caller);
}

void TQSOGROUP::RemoveSelectionFromGroup(qint32 groupId)
{
    if (groupId == 0)
        return;
    // One statement does the whole removal, with the temporary selection as a subquery, so its
    // size does not matter here.
    ResetQuery();
    if (groupId == GroupIdQSLPrint)
        Run(QStringLiteral("delete from QSLTemp where GQSONR in ( select GQSONR from GRPTemp)"));
    else
        Run(QStringLiteral(
                "delete from QSOGrp where QGrpID = :grp and GQSONR in ( select GQSONR from GRPTemp)"),
            {{"grp", groupId}});
}

void TQSOGROUP::ClearGroup(qint32 groupId)
{
    if (groupId == 0)
        return;
    ResetQuery();
    if (groupId == GroupIdQSLPrint) {
        Run(QStringLiteral("delete from QSLTemp"));
        return;
    }
    if (groupId == GroupIdTempSelection) {
        Run(QStringLiteral("delete from GrpTemp"));
        return;
    }
    const bool caller = m_suspended;
    if (Run(QStringLiteral(" delete from QSOGrp where QGrpID = :grp"), {{"grp", groupId}})) {
        NotifyGroupChanged(groupId);
        // Counts successful clears of QSOGrp groups only; emptying the two selections returned
        // above.
        m_module().CompactCounter += 1;
    }
    m_suspended = caller;
}

void TQSOGROUP::MarkQSLSent(qint32 groupId, const QString &action)
{
    if (groupId == 0)
        return;
    ResetQuery();
    // The action is a bound value: any text, quotes included, is stored as it stands.
    tnk::jet::Params params{{"sent", QDate::currentDate()}, {"action", action}};
    // Adds :grp to params when the subquery needs it, so it has to run before the statement is
    // executed.
    const QString members = MembersOf(groupId, params);
    // Listeners of the database are told once for the whole set, and only if the update succeeded.
    if (Run(QStringLiteral(
                "update LogBook set L_QSL_SEND = 1, L_QSL_Send_Date = :sent, L_QSL_ACTION = :action "
                "where L_QSONR in ") +
                members,
            params))
        emit DatabaseNotifier().QSOsChanged(QSOsChangedTogether, 0);
}

// ---------------------------------------------------------------------------------------------------
// Filling from data sets

void TQSOGROUP::AddBookmarksToGroup(qint32 groupId, const std::vector<TBookmark> &bookmarks,
                                    const QString &field, TDataSet &dataSet)
{
    if (GetGroupName(groupId).isEmpty())
        return;
    dataSet.DisableControls();
    const bool caller = m_suspended;
    // Each AddQSO restores the flag to the value it found, so it stays raised through the loop:
    // three rows added to group 5 give one message for 5.
    m_suspended = true;
    PrepareInsert(groupId);
    try {
        // Bookmarks that no longer lead to a row are skipped. A refused insert is logged by Run
        // and the loop goes on; an exception from the data set ends it, with the rows added so far
        // kept.
        for (const TBookmark &mark : bookmarks)
            if (dataSet.GotoBookmark(mark))
                AddQSO(qint32(dataSet.FieldByName(field).AsInteger()), groupId);
    } catch (const std::exception &error) {
        qCInfo(lcQso, "Adding to group %d stopped: %s", groupId, error.what());
    }
    dataSet.EnableControls();
    SetNotifySuspended(caller);
}

void TQSOGROUP::SelectBookmarksToTemp(const std::vector<TBookmark> &bookmarks, TDataSet &dataSet,
                                      const QString &field)
{
    // Cleared before the fill, so the selection ends empty when AddBookmarksToGroup finds no name
    // row for it.
    ClearGroup(GroupIdTempSelection);
    AddBookmarksToGroup(GroupIdTempSelection, bookmarks, field, dataSet);
}

void TQSOGROUP::SelectAllToTemp(TDataSet &dataSet, const QString &field)
{
    ClearGroup(GroupIdTempSelection);
    dataSet.DisableControls();
    // The destructor enables the controls again even when an insert below throws.
    struct Enable {
        TDataSet &ds;
        ~Enable() { ds.EnableControls(); }
    } enable{dataSet};
    dataSet.First();
    PrepareInsert(GroupIdTempSelection);
    while (!dataSet.Eof()) {
        // Executed directly and not through Run, so that an error leaves the method instead of
        // being logged and passed over.
        Log().execute(QStringLiteral("insert into GrpTemp (GQSONR) values (:GroupNr)"),
                      {{"GroupNr", dataSet.FieldByName(field).AsInteger()}});
        dataSet.Next();
    }
}

// ---------------------------------------------------------------------------------------------------
// The temporary selection from a list of numbers

void TQSOGROUP::ClearTempSelection()
{
    Run(QStringLiteral("delete from GrpTemp"));
}

void TQSOGROUP::ImportTempSelection(const QStringList &numbers)
{
    std::vector<qint32> values;
    for (const QString &line : numbers) {
        const QString text = line.trimmed();
        // The quoted column name is accepted as a heading line and skipped like a blank one.
        if (text.isEmpty() || text.compare(QStringLiteral("\"GQSONR\""), Qt::CaseInsensitive) == 0)
            continue;
        bool ok = false;
        values.push_back(text.toInt(&ok));
        if (!ok) {
            qCInfo(lcQso, "Temporary selection not imported: '%s' is no QSO number", qPrintable(text));
            // All lines are parsed before the database is touched, so one bad line leaves the
            // selection unchanged.
            return;
        }
    }
    tnk::jet::Connection *db = nullptr;
    bool own = false;
    try {
        db = &Log();
        // Inside a caller's transaction nothing is begun, committed or rolled back here; that
        // stays with the caller.
        own = !db->inTransaction();
        if (own)
            db->beginTransaction();
        for (qint32 nr : values)
            db->execute(QStringLiteral("insert into GRPTemp (GQSONR) values (:nr)"), {{"nr", nr}});
        if (own)
            db->commit();
    } catch (const std::exception &error) {
        // One statement of old: all numbers or none.
        if (own && db->inTransaction())
            db->rollback();
        qCInfo(lcQso, "Temporary selection not imported: %s", error.what());
    }
    EndImport();
}

// Emptying first is needed because the import only appends.
void TQSOGROUP::SetTempSelectionToQSO(qint32 qsoNr)
{
    ClearTempSelection();
    ImportTempSelection({QString::number(qsoNr)});
    EndImport();
}
