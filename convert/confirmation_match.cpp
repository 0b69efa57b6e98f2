/*
 * Carries the current converter's record into Logbook. One path marks a QSO as uploaded by its
 * number. The other turns the record's base call into a CALLBOOK id, searches a time window,
 * retries with the own call's hour offsets, then completes the worked QTH and writes status and
 * dates. That second path hands its results on through members: m_callId has to be set before
 * MatchQSO, whose m_firstMatch and m_firstMatchQTH feed the later updates. The record is rewritten
 * on the way, because the QTH step reads its ids there. The status list and the time differences
 * are read once and kept.
 */
#include "convert/confirmation_match.h"

#include "convert/conv_util.h"
#include "convert/logging.h"
#include "core/base/text_fields.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "country/callsign_analyser.h"
#include "platform/jet/jet_types.h"

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <cmath>

namespace {

// Jet moments count in days, so spans in seconds are multiplied by this; 59 seconds come to about
// 0.000683.
constexpr double kDaySecond = 1.0 / 86400.0;
// What a stored time may differ from its whole second by.
constexpr double kMatchSlack = 1e-7;

} // namespace

// A kind other than 2 falls back to 1, so later tests need only ask for 1. The service and the
// connection are held by reference and must outlive the matcher.
TConfirmationMatcher::TConfirmationMatcher(TTNKConvUtil &util, TZDQ_ADOConnection &log, int kind)
    : m_util(util), m_log(log), m_kind(kind == 2 ? 2 : 1)
{
}

// The name goes into the SQL text because a column cannot be a bound parameter; the callers here
// pass only literals.
QString TConfirmationMatcher::Column(const char *lotw, const char *eqsl) const
{
    return QString::fromLatin1(m_kind == 1 ? lotw : eqsl);
}

void TConfirmationMatcher::ReadStatusList()
{
    // Also true after a failed read, which stores an empty list: the table is asked once and the
    // warning appears once.
    if (m_statusList)
        return;
    QStringList list;
    try {
        DBForm().ReadConstants(m_kind == 1 ? QStringLiteral("LOTWSTATUS") : QStringLiteral("EQSLSTATUS"),
                               list);
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "no status list: every QSO counts as before \"Uploaded\":" << error.what();
    }
    m_statusList = list;
    // -1 when the list is empty or has no such entry; MarkUploaded compares against that value
    // too.
    m_uploadedPosition = int(list.indexOf(QStringLiteral("Uploaded")));
}

void TConfirmationMatcher::MarkUploaded()
{
    // Lets the operator's Stop through between records.
    QCoreApplication::processEvents();
    ReadStatusList();
    // Fetched after the events ran, since their handlers may have set Cancel or detached the
    // converter.
    TConvData *converter = m_util.Converter();
    if (m_util.Cancel || !converter)
        return;
    const qint32 qsoNr = converter->Fields().Rec.QSONr;
    const QString status = Column("L_LOTW_Status", "L_eQSL_Status");
    const QString sent = Column("L_LOTW_Send_date", "L_eQSL_Send_date");
    try {
        tnk::jet::Query row = m_log.OpenQuery(
            QStringLiteral("select %1 from Logbook WHERE L_QSONr = :QNr").arg(status), {{"QNr", qsoNr}});
        // A number the log does not hold is passed over without a message or a count.
        if (!row.next())
            return;
        // A status later in the list than "Uploaded" (e.g. "Confirmed") stays.
        const int position = int(m_statusList->indexOf(row.value(0).toString()));
        // With "Uploaded" at 2, a status at 3 returns here, while one at 2 goes on and gets
        // today's date again. A status missing from the list has position -1 and is overwritten.
        // With an empty list both sides are -1, so the update runs.
        if (m_uploadedPosition < position)
            return;
        // Announced before the update, while the row still has its old values; QSOsChanged follows
        // once it is written.
        if (NotifyEachQSO)
            emit DatabaseNotifier().QSOsAboutToChange({qsoNr});
        m_log.Execute(QStringLiteral("update Logbook set %1 = :today, %2 = 'Uploaded' where L_QSONr = :QNr")
                          .arg(sent, status),
                      {{"today", tnk::jet::toJetDate(QDate::currentDate())}, {"QNr", qsoNr}});
        if (NotifyEachQSO)
            emit DatabaseNotifier().QSOsChanged(QSOEditedSaved, qsoNr);
        ++ChangedQSOs;
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "QSO" << qsoNr << "not marked as uploaded:" << error.what();
    }
}

// Band and mode are compared, never looked up: with a handful of values each, their indexes would have
// a large log read a third of its QSOs for every report record.
const QString &TConfirmationMatcher::MatchSQL()
{
    // The unary plus keeps SQLite from using an index for the band and mode terms. The plain range
    // on L_Date narrows the rows by whole days, and the sum of date and time then decides to the
    // second.
    static const QString sql =
        QStringLiteral("select L_QSONR, L_QTHID from Logbook WHERE L_CallID = :CallID and "
                       "L_Date between :ldate and :hDate and +L_BandID = :band and +L_ModeID = :mode "
                       "and L_Date + L_Time between :low and :high order by L_QSONR");
    return sql;
}

int TConfirmationMatcher::MatchQSO()
{
    const TConvRecord &rec = m_util.Converter()->Fields().Rec;
    // The day comes from the date and only the fraction from the time, so a day part in StartTime
    // does no harm: 45000 and 1.5 give 45000.5.
    const double moment = std::floor(rec.QSODate) + (rec.StartTime - std::floor(rec.StartTime));
    // For 00:00:30 on day 45000 the window starts at 23:59:31 on day 44999, so the day range binds
    // as 44999 to 45000. Binding only the record's own day would lose the QSOs before midnight.
    const double low = moment - 59 * kDaySecond - kMatchSlack;
    const double high = moment + 59 * kDaySecond + kMatchSlack;
    // The moment itself is compared, so that a window across midnight takes the other day's QSOs
    // only from the minute next to it.
    tnk::jet::Query query = m_log.OpenQuery(MatchSQL(), {{"CallID", m_callId},
                                                         {"ldate", std::floor(low)},
                                                         {"hDate", std::floor(high)},
                                                         {"band", rec.BandID},
                                                         {"mode", rec.ModeID},
                                                         {"low", low},
                                                         {"high", high}});
    int count = 0;
    while (query.next()) {
        if (count == 0) {
            // Only the first row is kept, the lowest number thanks to the query's order; the other
            // rows just count.
            m_firstMatch = query.value(0).toInt();
            m_firstMatchQTH = query.value(1).toInt();
        }
        ++count;
    }
    // A miss leaves the two match members at their former values, so they may be read only after a
    // positive result.
    return count > 0 ? count : -1;
}

QStringList TConfirmationMatcher::TimeDifferences(const QString &ownCall)
{
    if (!m_timeDiffsRead) {
        // Set before the query, so that a failing one is not repeated for each record. Rows read
        // before the failure stay in use.
        m_timeDiffsRead = true;
        try {
            tnk::jet::Query query = m_log.OpenQuery(
                QStringLiteral("select MY_Call, My_TimeDiff from MYQTH order by My_Call,My_TimeDiff"));
            while (query.next())
                m_timeDiffs[query.value(0).toString().trimmed().toUpper()].append(query.value(1).toString());
        } catch (const std::exception &error) {
            qCWarning(lcConvert) << "no own-call time differences:" << error.what();
        }
    }
    // Looked up in the same trimmed upper case the rows were stored under; a call without rows
    // gives an empty list.
    return m_timeDiffs.value(ownCall.trimmed().toUpper());
}

std::vector<TQTHRow> TConfirmationMatcher::QTHRowsOfCall()
{
    QStringList columns;
    // Columns are selected in the order of their TQTHRow numbers, so that result column c is field
    // c when the rows are filled below.
    for (int c = 0; c < TQTHRow::SourceInd; ++c)
        columns.append(TQTHRow::Name(c));
    tnk::jet::Query query =
        m_log.OpenQuery(QStringLiteral("select %1 from PQTH where P_CALLID = :CID order by P_QTHNAME")
                            .arg(columns.join(u',')),
                        {{"CID", m_callId}});
    std::vector<TQTHRow> rows;
    while (query.next()) {
        TQTHRow &row = rows.emplace_back();
        for (int c = 0; c < TQTHRow::SourceInd; ++c)
            row.Values.Set(c, query.value(c));
    }
    return rows;
}

// The import's rules decide what fits and what is copied. Values that fit another QTH of the call
// change nothing: written into the QSO's QTH they would move it, with the QSOs that share it, to
// the other place.
void TConfirmationMatcher::CompleteWorkedQTH()
{
    // Needs m_callId and the record's QTHID, which ApplyConfirmation sets from the match before it
    // calls this.
    TConvRecord &rec = m_util.Converter()->Fields().Rec;
    std::vector<TQTHRow> rows = QTHRowsOfCall();
    const TTNKConvUtil::TQTHForms forms = m_util.StoredForms();
    const auto own = std::find_if(rows.begin(), rows.end(), [&rec](const TQTHRow &row) {
        return row.Value(TQTHRow::QTHID).toInt() == rec.QTHID;
    });
    // A call with a single stored QTH skips this block, and its row is completed even where the
    // values differ.
    if (rows.size() >= 2 && (own == rows.end() || !m_util.QTHMatches(*own, forms))) {
        if (std::any_of(rows.begin(), rows.end(),
                        [&](const TQTHRow &row) { return m_util.QTHMatches(row, forms); }))
            return;
        const int sharing = m_log
                                .Scalar(QStringLiteral("Select Count(L_CallID) From LogBook where L_CALLID = "
                                                       ":CID and L_QTHID = :QID"),
                                        {{"CID", m_callId}, {"QID", rec.QTHID}})
                                .toInt();
        // The count includes the matched QSO itself: 1 means it is alone at its QTH, whose row may
        // then take the values; from 2 on they go into a new row, so that the other QSOs do not
        // move.
        if (sharing > 1) {
            AppendQTH(rows, forms);
            return;
        }
    }
    // The QSO's QTH number has no row among those of the call, so there is nothing to update.
    if (own == rows.end())
        return;
    // Cleared so that the update names only the columns the copy changes.
    own->Changed = 0;
    if (!m_util.CopyQTHFields(*own, forms) || own->Changed == 0)
        return;
    QStringList assignments;
    tnk::jet::Params params;
    for (int c = 0; c < TQTHRow::SourceInd; ++c) {
        // Bit c stands for column c: bits 0 and 2 set give two assignments bound as v0 and v2. The
        // one is 64 bits wide because an int could not be shifted to the higher columns.
        if (own->Changed & (quint64(1) << c)) {
            assignments.append(QStringLiteral("%1 = :v%2").arg(TQTHRow::Name(c)).arg(c));
            params.bind(QStringLiteral("v%1").arg(c), own->Value(c));
        }
    }
    params.bind(QStringLiteral("QID"), rec.QTHID);
    m_log.Execute(QStringLiteral("update PQTH set %1 where P_QTHID = :QID").arg(assignments.join(u',')),
                  params);
}

// A new QTH of the call with the report's values, under a name the call does not use yet; the QSO
// keeps its QTH.
void TConfirmationMatcher::AppendQTH(const std::vector<TQTHRow> &rows, const TTNKConvUtil::TQTHForms &forms)
{
    TConvRecord &rec = m_util.Converter()->Fields().Rec;
    const auto taken = [&rows](const QString &name) {
        return std::any_of(rows.begin(), rows.end(), [&name](const TQTHRow &row) {
            return row.Text(TQTHRow::QTHName).compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    QString name = rec.QTHName;
    // The number is put on the report's name, not on the previous try: with "Home" and "Home1"
    // taken the result is "Home2". Upper and lower case count as the same name.
    for (int suffix = 1; taken(name); ++suffix)
        name = rec.QTHName + QString::number(suffix);
    TQTHRow row;
    row.IsNew = true;
    m_util.CopyQTHFields(row, forms);
    // Name, call and number are set after the copy, so that they replace whatever it may have put
    // there.
    row.Set(TQTHRow::QTHName, name.left(20));
    row.Set(TQTHRow::CallID, m_callId);
    row.Set(TQTHRow::QTHID, DBForm().NextQTHID());
    QStringList columns, values;
    tnk::jet::Params params;
    for (int c = 0; c < TQTHRow::SourceInd; ++c) {
        // Columns without a bit are not named in the insert and get the table's defaults.
        if (row.Changed & (quint64(1) << c)) {
            columns.append(TQTHRow::Name(c));
            values.append(QStringLiteral(":v%1").arg(c));
            params.bind(QStringLiteral("v%1").arg(c), row.Value(c));
        }
    }
    m_log.Execute(
        QStringLiteral("insert into PQTH (%1) values (%2)").arg(columns.join(u','), values.join(u',')),
        params);
}

void TConfirmationMatcher::ApplyConfirmation()
{
    QCoreApplication::processEvents();
    TConvData *converter = m_util.Converter();
    if (m_util.Cancel || !converter)
        return;
    TConvFields &fields = converter->Fields();
    TConvRecord &rec = fields.Rec;
    // Run on every way out after the cancel test. Messages have to be added before it, because
    // AddRecordError takes call, date, time, band and mode from the record this clears.
    const auto finish = [&] {
        fields.Clear();
        m_util.RecordValid = true;
    };
    try {
        if (!m_util.RecordValid) {
            m_util.AddRecordError(m_util.RecordError);
            finish();
            return;
        }
        ++m_util.RecordCounter;
        TTKLogKey key;
        key.SetCall(rec.Call);
        TConvRecord::Set(rec.BaseCall, key.BaseCall, 15);
        if (rec.BaseCall.isEmpty()) {
            m_util.AddRecordError(TranslateText(QStringLiteral("invCall")));
            finish();
            return;
        }
        tnk::jet::Query call = m_log.OpenQuery(
            QStringLiteral("select C_CALLID from CALLBOOK where C_CALL = :call"), {{"call", rec.BaseCall}});
        if (!call.next()) {
            m_util.AddRecordError(TranslateText(QStringLiteral("Call not found")));
            finish();
            return;
        }
        // MatchQSO binds this member, so it has to be set before the first search.
        m_callId = call.value(0).toInt();
        int result = MatchQSO();
        // Kept because the tries below overwrite both; a failed search puts them back, so that the
        // error line shows the report's own date and time.
        const double date = rec.QSODate;
        const double time = rec.StartTime;
        if (result < 1) {
            // A QSO logged in the own station's local time: one try for each of its time differences.
            const QStringList differences = TimeDifferences(rec.OwnCall);
            for (const QString &text : differences) {
                const qint32 hours = StrToIntLoose(text);
                if (hours == 0)
                    break;
                // The difference is subtracted and may change the day: 01:00 on day 45000 less 2
                // hours is about 44999.9583, which becomes day 44999 at 23:00.
                const double shifted = std::floor(date) + (time - std::floor(time)) - hours / 24.0;
                // 02:00 less 2 hours may come out a hair below the whole day. The slack still
                // counts it as that day, and the tiny negative rest becomes 0 instead of a time
                // before midnight.
                rec.QSODate = std::floor(shifted + kMatchSlack);
                rec.StartTime = std::max(0.0, shifted - rec.QSODate);
                result = MatchQSO();
                if (result == 1)
                    break;
            }
        }
        if (result > 0) {
            // CompleteWorkedQTH and AppendQTH read the QTH number and name from the record, so
            // both are filled in first.
            rec.CallID = m_callId;
            rec.QTHID = m_firstMatchQTH;
            if (rec.QTHName.isEmpty())
                TConvRecord::Set(rec.QTHName, key.QTHName, 20);
            // The QSO's worked QTH may take the report's values, for every QSO made there.
            if (NotifyEachQSO)
                emit DatabaseNotifier().QSOsAboutToChange(QSOsSharingRows(m_log, m_firstMatch, rec.QTHID, 0));
            CompleteWorkedQTH();
            // This received date serves both kinds; a record without one (0) gets today's.
            const double day = rec.LotwReceivedDate > 0 ? std::floor(rec.LotwReceivedDate)
                                                        : tnk::jet::toJetDate(QDate::currentDate());
            const QString status = Column("L_LOTW_Status", "L_eQSL_Status");
            const QString sent = Column("L_LOTW_Send_date", "L_eQSL_Send_date");
            const QString received = Column("L_LOTW_RECEIVED", "L_eQSL_RECEIVED");
            const QString receivedDate = Column("L_LOTW_RECEIVED_date", "L_eQSL_RECEIVED_date");
            if (rec.QSLReceived == 1) {
                // The send date is filled only where it is null or 0, so an earlier one survives
                // the confirmation.
                m_log.Execute(QStringLiteral("update Logbook set %1 = :d, %2 = 1, %3 = 'Confirmed', "
                                             "%4 = iif(%4 is null or %4 = 0, :d, %4) where L_QSONR = :nr")
                                  .arg(receivedDate, received, status, sent),
                              {{"d", day}, {"nr", m_firstMatch}});
            } else {
                // The condition on the received column keeps a later acceptance from setting a
                // confirmed QSO back to "Accepted".
                m_log.Execute(
                    QStringLiteral("update Logbook set %1 = 'Accepted', %2 = :d where L_QSONR = :nr "
                                   "and (%3 is null or %3 < 1)")
                        .arg(status, sent, received),
                    {{"d", day}, {"nr", m_firstMatch}});
            }
            if (NotifyEachQSO)
                emit DatabaseNotifier().QSOsChanged(QSOEditedSaved, m_firstMatch);
            ++ChangedQSOs;
        } else {
            rec.QSODate = date;
            rec.StartTime = time;
            m_util.AddRecordError(TranslateText(QStringLiteral("QSO Not found")));
        }
    } catch (...) {
        // The record is cleared before the error goes on to the caller, so that the next one does
        // not start with its values.
        finish();
        throw;
    }
    finish();
}
