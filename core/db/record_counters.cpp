/*
 * Hands out new keys for the log's tables and keeps the row counts and current station that go
 * with them. For several tables the largest key is cached: 0 means not loaded, so the next request
 * reads the maximum and later ones only count upwards. The QSO sequence number does not load
 * itself and has to be loaded or set beforehand. Band and mode ids have an upper limit and fall
 * back to gaps in the numbering. No key is reserved in the database, so the caller has to insert
 * its row under the number it received.
 */
#include "core/base/logging.h"
#include "core/db/lookup_domain.h"

#include "core/base/exceptions.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>

namespace {

qint32 IntOf(const QVariant &value)
{
    return value.isNull() ? 0 : qint32(value.toLongLong());
}

// The ids of the list statement (ascending), from `from` on.
qint32 FirstFreeId(TZDQ_ADOConnection &connection, const QString &listSql, qint32 from)
{
    tnk::jet::Query query = connection.OpenQuery(listSql);
    // The candidate moves up for each id that equals it. Ids 1, 2, 4 from 1: it goes to 2, then 3,
    // and 4 ends the walk with 3 as the result. Repeated ids are passed over; an empty list
    // returns the start value.
    qint32 candidate = from;
    while (query.next()) {
        const qint32 id = IntOf(query.value(0));
        if (id < candidate)
            continue;
        if (id > candidate)
            break;
        ++candidate;
    }
    return candidate;
}

} // namespace

// ---------------------------------------------------------------------------
// Loading the maxima

qint32 TdbformP::LoadMax(const QString &sql)
{
    tnk::jet::Query query = MTNKDB->OpenQuery(sql);
    // Max gives one row even on an empty table, with a null that IntOf turns into 0; -1 is kept
    // apart for a statement without a row.
    if (!query.next())
        return -1; // no row at all
    return IntOf(query.value(0));
}

void TdbformP::LoadMaxQTHID()
{
    const qint32 max = LoadMax(QStringLiteral("SELECT  Max(P_QTHID) FROM PQTH"));
    m_qthId = max < 0 ? 1 : max;
}

void TdbformP::LoadMaxAddrID()
{
    const qint32 max = LoadMax(QStringLiteral("SELECT  Max(ADDRID) FROM ADDRESS"));
    m_addrId = max < 0 ? 1 : max;
}

void TdbformP::LoadCallBookCounters()
{
    // Each by itself, so that the engine takes the largest key from its index and counts the rows from
    // its pages' headers; together they walk every row. A row without a key does not count: such rows
    // are found through the key's index.
    tnk::jet::Query query = MTNKDB->OpenQuery(
        QStringLiteral("SELECT (SELECT Max(C_CallID) FROM CallBook), (SELECT Count(*) FROM CallBook) - "
                       "(SELECT Count(*) FROM CallBook WHERE C_CallID Is Null)"));
    if (query.next()) {
        m_callId = IntOf(query.value(0));
        CallBookRowCount = IntOf(query.value(1));
    } else {
        m_callId = 1;
    }
}

// Sets three values together, so NextQSONr also moves the row count and the sequence number when
// it has to load. An unchanged stamp puts the counters back to what was read: with a maximum of
// 500 and 501 handed out but no row written, NextQSONr gives 501 again after this call.
void TdbformP::LoadLogBookCounters()
{
    // Outside a transaction the file's versions move with every commit, of this connection or another,
    // and the total of changes with every row this connection wrote: when none moved since the last
    // pass on the same open connection, the log is the one it read (the import window asks twice in a
    // row).
    const tnk::jet::Connection::DataStamp stamp = MTNKDB->Jet().dataStamp();
    if (stamp == m_lastPass.Stamp) {
        m_qsoNr = m_lastPass.QSONr;
        QSORowCount = m_lastPass.RowCount;
        m_qsoSeqNr = m_lastPass.SeqNr;
        return;
    }
    // Forgotten before the query runs, so that a query that throws leaves no old pass behind.
    m_lastPass = TLogBookPass();
    // As the call book's; only the largest sequence number is a walk over every row.
    tnk::jet::Query query = MTNKDB->OpenQuery(
        QStringLiteral("SELECT (SELECT Max(L_QSONr) FROM LogBook), (SELECT Count(*) FROM LogBook) - "
                       "(SELECT Count(*) FROM LogBook WHERE L_QSONR Is Null), "
                       "(SELECT Max(L_QSOSEQNR) FROM LogBook)"));
    if (query.next()) {
        m_qsoNr = IntOf(query.value(0));
        QSORowCount = IntOf(query.value(1));
        m_qsoSeqNr = std::max(IntOf(query.value(2)), 0);
    } else {
        m_qsoNr = 1;
        m_qsoSeqNr = 0;
    }
    // A count read while the file stood still (the stamp tells it) stands until it moves.
    if (MTNKDB->Jet().dataStamp() == stamp)
        m_lastPass = {stamp, m_qsoNr, QSORowCount, m_qsoSeqNr};
}

// Marks the keys as not loaded without touching the database. NextQSOSeqNr then starts from 1
// unless LoadLogBookCounters or SetQSOSeqNr runs first.
void TdbformP::ClearCounters()
{
    m_qthId = m_callId = m_qsoNr = m_addrId = m_bandId = m_modeId = m_qsoSeqNr = 0;
    m_myQthId = m_wCondId = m_eventId = 0;
    m_bandAfterGap = m_modeAfterGap = false;
    QSORowCount = CallBookRowCount = 0;
    CompactCounter = 0;
}

void TdbformP::ResetCounters()
{
    m_qthId = m_callId = m_qsoNr = m_addrId = 0;
    CompactCounter = 0;
    LoadCallBookCounters();
    LoadLogBookCounters();
}

// ---------------------------------------------------------------------------
// Next keys

qint32 TdbformP::NextQTHID()
{
    // An empty table gives a maximum of 0, so the first id is 1. After that only the field counts:
    // rows added by other means are not seen until the counter is reset or loaded again.
    if (m_qthId <= 0)
        LoadMaxQTHID();
    return ++m_qthId;
}

qint32 TdbformP::NextCallID()
{
    if (m_callId <= 0)
        LoadCallBookCounters();
    return ++m_callId;
}

qint32 TdbformP::NextQSONr()
{
    if (m_qsoNr <= 0)
        LoadLogBookCounters();
    return ++m_qsoNr;
}

qint32 TdbformP::NextAddrID()
{
    if (m_addrId <= 0)
        LoadMaxAddrID();
    return ++m_addrId;
}

qint32 TdbformP::NextQSOSeqNr()
{
    return ++m_qsoSeqNr;
}

qint32 TdbformP::PeekQSOSeqNr() const
{
    return m_qsoSeqNr + 1;
}

void TdbformP::SetQSOSeqNr(qint32 value)
{
    m_qsoSeqNr = value;
}

// Reads the table on each call, so two calls without an insert in between return the same number.
// The field is zeroed first, so a failing query leaves 0 and not an old id. NextWCondID and
// NextEventID work alike.
qint32 TdbformP::NextMyQTHID()
{
    m_myQthId = 0;
    m_myQthId = qMax(0, LoadMax(QStringLiteral("SELECT  Max(MY_QTHID) FROM MYQTH")));
    return ++m_myQthId;
}

qint32 TdbformP::NextWCondID()
{
    m_wCondId = 0;
    m_wCondId = qMax(0, LoadMax(QStringLiteral("SELECT  Max(MY_WCONDID) FROM WCONDS")));
    return ++m_wCondId;
}

qint32 TdbformP::NextEventID()
{
    m_eventId = 0;
    m_eventId = qMax(0, LoadMax(QStringLiteral("SELECT  Max(MY_EVENTID) FROM Events")));
    return ++m_eventId;
}

// ---------------------------------------------------------------------------
// Band and mode ids: below the limit the maximum goes on counting; at the limit the first free id is
// used, and after a free id the next free one (an id in use is never handed out).

qint32 TdbformP::LoadLimitedIds(const QString &maxSql, const QString &listSql, qint32 limit,
                                const QString &tooMany, bool *gap)
{
    *gap = false;
    // The result has two meanings, told apart by gap. Below the limit it is the largest id in use,
    // which NextLimited still raises by one; at the limit it is a free id to use as it is. With a
    // limit of 255, a maximum of 254 is returned and becomes 255, while a maximum of 255 with id 7
    // unused returns 7 with gap set.
    const qint32 max = qMax(0, LoadMax(maxSql));
    if (max <= limit - 1)
        return max;
    const qint32 free = FirstFreeId(*MTNKDB, listSql, 1);
    if (free > limit)
        throw TNKException(tooMany);
    *gap = true;
    return free;
}

// Goes to the database when nothing is loaded, when the limit is reached and while gaps are being
// filled; otherwise it only counts. afterGap lasts between calls, because after a gap the
// following id may be in use.
qint32 TdbformP::NextLimited(qint32 &cache, bool &afterGap, const QString &maxSql, const QString &listSql,
                             qint32 limit, const QString &tooMany)
{
    if (cache == 0 || cache >= limit) {
        cache = LoadLimitedIds(maxSql, listSql, limit, tooMany, &afterGap);
        if (afterGap)
            return cache;
    } else if (afterGap) {
        // The search starts after the id handed out last, since its row may not be written yet and
        // the list would still show it as free.
        const qint32 free = FirstFreeId(*MTNKDB, listSql, cache + 1);
        cache = free <= limit ? free : LoadLimitedIds(maxSql, listSql, limit, tooMany, &afterGap);
        return cache;
    }
    return ++cache;
}

namespace {
// FirstFreeId relies on the ascending order of the list statements. The limits in the messages are
// plain text, so they have to change together with kMaxBandID and kMaxModeID.
const QString kBandMax = QStringLiteral("SELECT  Max(BANDID) FROM BANDs");
const QString kBandList = QStringLiteral(" select BandID from Bands order by BandID");
const QString kBandTooMany = QStringLiteral("Zu viele Band-Namen, es sind maximal 255 erlaubt");
const QString kModeMax = QStringLiteral("SELECT  Max(MODEID) FROM MODES");
const QString kModeList = QStringLiteral(" select ModeID from Modes order by ModeID");
const QString kModeTooMany = QStringLiteral("Zu viele Mode-Namen, es sind maximal 126 erlaubt");
} // namespace

void TdbformP::LoadBandIDs()
{
    m_bandId = LoadLimitedIds(kBandMax, kBandList, kMaxBandID, kBandTooMany, &m_bandAfterGap);
}

void TdbformP::LoadModeIDs()
{
    m_modeId = LoadLimitedIds(kModeMax, kModeList, kMaxModeID, kModeTooMany, &m_modeAfterGap);
}

qint32 TdbformP::NextBandID()
{
    return NextLimited(m_bandId, m_bandAfterGap, kBandMax, kBandList, kMaxBandID, kBandTooMany);
}

qint32 TdbformP::NextModeID()
{
    return NextLimited(m_modeId, m_modeAfterGap, kModeMax, kModeList, kMaxModeID, kModeTooMany);
}

qint32 TdbformP::LastBandID()
{
    if (m_bandId == 0)
        LoadBandIDs();
    return m_bandId;
}

qint32 TdbformP::LastModeID()
{
    if (m_modeId == 0)
        LoadModeIDs();
    return m_modeId;
}

// ---------------------------------------------------------------------------
// Report group ids, VERSION rows, own station, constants

qint32 TdbformP::FreeRepID(const QString &table)
{
    // The table name is the caller's constant; anything but a plain name is refused.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plainName.match(table).hasMatch())
        throw TNKException(QStringLiteral("Invalid table name: ") + table);
    tnk::jet::Query query = MTNKDB->OpenQuery(QStringLiteral("select RepID from ") + table +
                                              QStringLiteral(" where RepID < 1000 order by RepID"));
    qint32 candidate = 1;
    while (query.next()) {
        const qint32 id = IntOf(query.value(0));
        if (id > candidate)
            return candidate;
        // A repeated id sets the candidate back before it is raised again: for 1, 1, 2 it goes to
        // 2, 2 and 3.
        if (id < candidate)
            candidate = id;
        ++candidate;
    }
    if (candidate > kMaxRepID)
        throw TNKException(QStringLiteral("Zu viele Namen, es sind maximal 255 erlaubt"));
    return candidate;
}

// Stores the current selection as one text, such as 3,1,0, and the compact counter. Each update
// has its own try block, so a failure of the first does not keep the second from running.
void TdbformP::SaveVersionCounters()
{
    if (!MTNKDB->Connected())
        return;
    try {
        MTNKDB->Execute(QStringLiteral("Update Version set Info = :ws where ID =\"DBIDS\""),
                        {{QStringLiteral("ws"), QStringLiteral("%1,%2,%3")
                                                    .arg(m_state.CurrentMyQTHID)
                                                    .arg(m_state.CurrentMyWCondID)
                                                    .arg(m_state.CurrentMyEventID)}});
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "TdbformP::SaveVersionCounters:" << e.what();
    }
    try {
        MTNKDB->Execute(QStringLiteral("Update Version set Info = :ws where ID =\"COMPRESSCNT\""),
                        {{QStringLiteral("ws"), QVariant(CompactCounter)}});
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "TdbformP::SaveVersionCounters:" << e.what();
    }
}

bool TdbformP::LoadCurrentMyQTH(TTNKINI &ini)
{
    const QString columns = QStringLiteral(
        "SELECT  My_Latitude,My_Longitude,My_QthLocator,My_QTHID,My_DefaultCondID,My_DefaultEventID ");
    tnk::jet::Query query = MTNKDB->OpenQuery(columns + QStringLiteral("from MyQTH where My_QTHID = :ID"),
                                              {{QStringLiteral("ID"), QVariant(m_state.CurrentMyQTHID)}});
    // The current id may belong to no row; then the first row of the unordered query is taken and
    // its id becomes the current one. With MyQTH empty, state and settings stay unchanged.
    if (!query.next()) {
        query = MTNKDB->OpenQuery(columns + QStringLiteral("from MyQTH"));
        if (!query.next())
            return false;
    }
    const QString common = QStringLiteral("COMMON");
    m_state.MyLatitude = query.value(0).toDouble();
    m_state.MyLongitude = query.value(1).toDouble();
    m_state.MyQTHLocator = query.value(2).toString().left(6);
    m_state.CurrentMyQTHID = IntOf(query.value(3));
    ini.WriteInteger(common, QStringLiteral("My_Condition_ID"), m_state.CurrentMyQTHID);
    // The station's default counts only when nothing is selected (0); a selection already made
    // stays. The event below follows the same rule.
    if (m_state.CurrentMyWCondID == 0 && !query.isNull(4)) {
        m_state.CurrentMyWCondID = IntOf(query.value(4));
        ini.WriteInteger(common, QStringLiteral("My_working Condition_ID"), m_state.CurrentMyWCondID);
    }
    if (m_state.CurrentMyEventID == 0 && !query.isNull(5)) {
        m_state.CurrentMyEventID = IntOf(query.value(5));
        ini.WriteInteger(common, QStringLiteral("My_Event_ID"), m_state.CurrentMyEventID);
    }
    return true;
}

namespace {

// Turns a failing query into false. The list may then still hold the rows read before the failure,
// so callers have to go by the result.
bool ReadIdList(TZDQ_ADOConnection &connection, const QString &sql,
                std::vector<std::pair<QString, qint32>> *list)
{
    if (!list)
        return false;
    list->clear();
    try {
        tnk::jet::Query query = connection.OpenQuery(sql);
        while (query.next())
            list->emplace_back(query.value(0).toString(), IntOf(query.value(1)));
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "ReadIdList:" << e.what();
        return false;
    }
    return true;
}

} // namespace

bool TdbformP::GetStationList(std::vector<std::pair<QString, qint32>> *list)
{
    return ReadIdList(*MTNKDB, QStringLiteral("SELECT  My_Station,My_QTHID from MyQTH"), list);
}

bool TdbformP::GetEventList(std::vector<std::pair<QString, qint32>> *list)
{
    return ReadIdList(*MTNKDB, QStringLiteral("SELECT  My_Event,My_EventID from Events"), list);
}

// Both sides are compared in upper case, so the case of the name does not matter. A failing query
// throws here, unlike in ReadIdList.
void TdbformP::ReadConstants(const QString &name, QStringList &list)
{
    list.clear();
    tnk::jet::Query query =
        MTNKDB->OpenQuery(QStringLiteral("Select CValue From INF_TNKCONST where UCase(CName)= ") +
                          tnk::jet::quoted(name.toUpper()));
    while (query.next())
        list.append(query.value(0).toString());
}
