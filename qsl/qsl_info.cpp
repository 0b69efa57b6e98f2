/*
 * Answers from the log whether a station was worked before and which QSLs went out or came in.
 * CheckWorked counts matches by band and mode and keeps the result until other IDs are asked for
 * or ClearCache runs; FillQSLGrid queries afresh and returns a table of bands against modes.
 * CheckWorked takes the per-QTH setting from GetQSLAction, whose source must be set by then.
 */
#include "qsl/qsl_info.h"

#include "core/db/ado_connection.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "qsl/logging.h"
#include "qsl/qsl_action.h"

#include <memory>

namespace {

std::unique_ptr<TQSLINFO> &infoInstance()
{
    static std::unique_ptr<TQSLINFO> info;
    return info;
}

// A database null counts as 0, so an empty QSL field reads as not sent or not received.
qint32 IntOf(const QVariant &value)
{
    return value.isNull() ? 0 : qint32(value.toLongLong());
}

} // namespace

// The grouping returns one row for each pair of mode and band, so the counters count modes, not
// QSOs: 40 contacts on the band in two modes give m_bandCount 2, and m_bandModeCount 1 if the
// asked mode is among them.
void TQSLINFO::CheckWorked(TZDQ_ADOConnection &log, qint32 callId, qint32 bandId, qint32 modeId, qint32 myQthId,
                           qint32 partnerQthId)
{
    const bool byQth = GetQSLAction().QSLbyQTH;
    const qint32 ownQth = byQth ? myQthId : -1;
    const qint32 key[5] = {callId, bandId, modeId, ownQth, partnerQthId};
    if (std::equal(std::begin(key), std::end(key), std::begin(m_key)))
        return;
    QString sql = QStringLiteral("Select L_BandID,L_ModeID FROM Logbook \nWhere L_CallID = :SelID\n");
    tnk::jet::Params params{{QStringLiteral("SelID"), callId}};
    // The partner's QTH narrows the search only together with an own QTH; without one, all
    // contacts with the call are looked at.
    if (ownQth > 0) {
        sql += QStringLiteral("and L_MyQTHID=:QTH\n");
        params.bind(QStringLiteral("QTH"), ownQth);
        if (partnerQthId > 0) {
            sql += QStringLiteral("and L_QTHID=:PQTH\n");
            params.bind(QStringLiteral("PQTH"), partnerQthId);
        }
    }
    sql += QStringLiteral("group by L_ModeID,L_BandID");
    // The own QTH as used (-1 when not per QTH), so that a repeated call meets the key whatever the rule.
    m_key[0] = callId;
    m_key[1] = bandId;
    m_key[2] = modeId;
    m_key[3] = ownQth;
    m_key[4] = partnerQthId;
    m_bandCount = 0;
    m_bandModeCount = 0;
    // Starts true only when counting per own QTH, and any row found below turns it off.
    m_firstQSO = byQth;
    ++m_queries;
    tnk::jet::Query q = log.OpenQuery(sql, params);
    while (q.next()) {
        m_firstQSO = false;
        if (IntOf(q.value(0)) == bandId) {
            ++m_bandCount;
            if (IntOf(q.value(1)) == modeId)
                ++m_bandModeCount;
        }
    }
}

// CheckWorked compares IDs only and cannot notice a changed log, so this has to run after a change
// or the same question gets the old answer.
void TQSLINFO::ClearCache()
{
    std::fill(std::begin(m_key), std::end(m_key), 0);
}

// The first row of the result holds the modes behind an empty corner cell, and each further row
// starts with its band. A call ID of 0 or less, or a call without contacts, gives an empty grid
// with no header.
TQSLGrid TQSLINFO::FillQSLGrid(TZDQ_ADOConnection &log, qint32 callId, const QString &partnerDxcc)
{
    TQSLGrid grid;
    if (callId <= 0)
        return grid;
    QString sql = QStringLiteral("Select Max(L_QSL_SEND) as MQSLS, Max(L_QSL_RECEIVED + L_LOTW_RECEIVED+ "
                                 "L_eQSL_RECEIVED) as MQSLR,\n L_BANDID as Q_BANDID, L_MODEID as Q_MODEID "
                                 "FROM LogBook \n");
    tnk::jet::Params params{{QStringLiteral("SelID"), callId}};
    if (!partnerDxcc.isEmpty())
        sql += QStringLiteral(",PQTH \n");
    sql += QStringLiteral("Where L_CallID = :SelID \n");
    if (!partnerDxcc.isEmpty()) {
        // The country is bound, never spliced into the statement.
        sql += QStringLiteral("and L_QTHID = P_QTHID and P_DXCC = :DXCC\n");
        params.bind(QStringLiteral("DXCC"), partnerDxcc);
    }
    // The order by band matters: the loop starts a new row whenever the band name changes, so
    // unsorted rows would list a band twice.
    sql += QStringLiteral("group by L_BandID,L_ModeID order by L_BandID,L_ModeID");
    tnk::jet::Query q = log.OpenQuery(sql, params);
    TTKBand &bands = GetBandList();
    TTKMode &modes = GetModeList();
    QStringList header{QString()};
    QList<QStringList> rows;
    QString lastBand;
    bool anyRow = false;
    while (q.next()) {
        anyRow = true;
        const QString mode = modes.NameOfID(IntOf(q.value(QStringLiteral("Q_MODEID")))).trimmed().left(20);
        const QString band = bands.NameOfID(IntOf(q.value(QStringLiteral("Q_BANDID")))).trimmed().left(20);
        // The search starts at 1 to pass over the corner cell; otherwise a mode with an empty name
        // would match it and overwrite the band.
        qsizetype column = header.indexOf(mode, 1);
        if (column < 1) {
            header.append(mode);
            column = header.size() - 1;
        }
        if (rows.isEmpty() || band != lastBand) {
            rows.append(QStringList{band});
            lastBand = band;
        }
        QStringList &row = rows.last();
        // Columns are added as modes turn up, so a row is first filled up to the one it needs: a
        // band whose only mode sits in column 3 gets empty cells 1 and 2.
        while (row.size() <= column)
            row.append(QString());
        const bool sent = IntOf(q.value(QStringLiteral("MQSLS"))) > 0;
        const bool received = IntOf(q.value(QStringLiteral("MQSLR"))) > 0;
        row[column] = sent && received ? QStringLiteral("S/R")
                      : sent           ? QStringLiteral("S")
                      : received       ? QStringLiteral("R")
                                       : QString();
    }
    if (!anyRow)
        return grid;
    grid.Cells = {header};
    for (QStringList &row : rows) {
        // Rows finished before a later mode appeared are still short; this gives all of them the
        // header's width.
        while (row.size() < header.size())
            row.append(QString());
        grid.Cells.append(row);
    }
    return grid;
}

TQSLINFO &QSLInfo()
{
    if (!infoInstance())
        infoInstance() = std::make_unique<TQSLINFO>();
    return *infoInstance();
}

// Only forces the creation ahead of the first use; a second call changes nothing.
void CreateQSLInfo()
{
    QSLInfo();
}

// References from QSLInfo are invalid afterwards; the next call builds a new object.
void ResetQSLInfo()
{
    infoInstance().reset();
}
