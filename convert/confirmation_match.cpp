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

#include <cmath>

namespace {

constexpr double kSecond = 1.0 / 86400.0;
// What a stored time may differ from its whole second by.
constexpr double kTimeSlack = 1e-7;

} // namespace

TConfirmationMatcher::TConfirmationMatcher(TTNKConvUtil &util, TZDQ_ADOConnection &log, int kind)
    : m_util(util), m_log(log), m_kind(kind == 2 ? 2 : 1)
{
}

QString TConfirmationMatcher::Column(const char *lotw, const char *eqsl) const
{
    return QString::fromLatin1(m_kind == 1 ? lotw : eqsl);
}

void TConfirmationMatcher::ReadStatusList()
{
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
    m_uploadedPosition = int(list.indexOf(QStringLiteral("Uploaded")));
}

void TConfirmationMatcher::MarkUploaded()
{
    ReadStatusList();
    TConvData *converter = m_util.Converter();
    if (!converter)
        return;
    const qint32 qsoNr = converter->Fields().Rec.QSONr;
    const QString status = Column("L_LOTW_Status", "L_eQSL_Status");
    const QString sent = Column("L_LOTW_Send_date", "L_eQSL_Send_date");
    try {
        tnk::jet::Query row = m_log.OpenQuery(
            QStringLiteral("select %1 from Logbook WHERE L_QSONr = :QNr").arg(status), {{"QNr", qsoNr}});
        if (!row.next())
            return;
        // A status later in the list than "Uploaded" (e.g. "Confirmed") stays.
        const int position = int(m_statusList->indexOf(row.value(0).toString()));
        if (m_uploadedPosition < position)
            return;
        m_log.Execute(QStringLiteral("update Logbook set %1 = :today, %2 = 'Uploaded' where L_QSONr = :QNr")
                          .arg(sent, status),
                      {{"today", tnk::jet::toJetDate(QDate::currentDate())}, {"QNr", qsoNr}});
        DatabaseNotifier().QSOsChanged(QSOEditedSaved, qsoNr);
    } catch (const std::exception &error) {
        qCWarning(lcConvert) << "QSO" << qsoNr << "not marked as uploaded:" << error.what();
    }
}

int TConfirmationMatcher::MatchQSO()
{
    const TConvRecord &rec = m_util.Converter()->Fields().Rec;
    const double moment = std::floor(rec.QSODate) + (rec.StartTime - std::floor(rec.StartTime));
    const double low = moment - 59 * kSecond - kTimeSlack;
    const double high = moment + 59 * kSecond + kTimeSlack;
    // The moment itself is compared, so that a window across midnight takes the other day's QSOs
    // only from the minute next to it.
    tnk::jet::Query query = m_log.OpenQuery(
        QStringLiteral("select L_QSONR from Logbook WHERE L_CallID = :CallID and "
                       "L_Date between :ldate and :hDate and L_BandID = :band and L_ModeID = :mode "
                       "and L_Date + L_Time between :low and :high order by L_QSONR"),
        {{"CallID", m_callId},
         {"ldate", std::floor(low)},
         {"hDate", std::floor(high)},
         {"band", rec.BandID},
         {"mode", rec.ModeID},
         {"low", low},
         {"high", high}});
    int count = 0;
    while (query.next()) {
        if (count == 0)
            m_firstMatch = query.value(0).toInt();
        ++count;
    }
    return count > 0 ? count : -1;
}

QStringList TConfirmationMatcher::TimeDifferences(const QString &ownCall)
{
    if (!m_timeDiffsRead) {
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
    return m_timeDiffs.value(ownCall.trimmed().toUpper());
}

void TConfirmationMatcher::ApplyConfirmation()
{
    QCoreApplication::processEvents();
    TConvData *converter = m_util.Converter();
    if (m_util.Cancel || !converter)
        return;
    TConvFields &fields = converter->Fields();
    TConvRecord &rec = fields.Rec;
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
        m_callId = call.value(0).toInt();
        int result = MatchQSO();
        const double date = rec.QSODate;
        const double time = rec.StartTime;
        if (result < 1) {
            // A QSO logged in the own station's local time: one try for each of its time differences.
            const QStringList differences = TimeDifferences(rec.OwnCall);
            for (const QString &text : differences) {
                const qint32 hours = StrToIntLoose(text);
                if (hours == 0)
                    break;
                const double shifted = std::floor(date) + (time - std::floor(time)) - hours / 24.0;
                rec.QSODate = std::floor(shifted + kTimeSlack);
                rec.StartTime = std::max(0.0, shifted - rec.QSODate);
                result = MatchQSO();
                if (result == 1)
                    break;
            }
        }
        if (result > 0) {
            const double day = rec.LotwReceivedDate > 0 ? std::floor(rec.LotwReceivedDate)
                                                        : tnk::jet::toJetDate(QDate::currentDate());
            const QString status = Column("L_LOTW_Status", "L_eQSL_Status");
            const QString sent = Column("L_LOTW_Send_date", "L_eQSL_Send_date");
            const QString received = Column("L_LOTW_RECEIVED", "L_eQSL_RECEIVED");
            const QString receivedDate = Column("L_LOTW_RECEIVED_date", "L_eQSL_RECEIVED_date");
            if (rec.QSLReceived == 1) {
                m_log.Execute(QStringLiteral("update Logbook set %1 = :d, %2 = 1, %3 = 'Confirmed', "
                                             "%4 = iif(%4 is null or %4 = 0, :d, %4) where L_QSONR = :nr")
                                  .arg(receivedDate, received, status, sent),
                              {{"d", day}, {"nr", m_firstMatch}});
            } else {
                m_log.Execute(
                    QStringLiteral("update Logbook set %1 = 'Accepted', %2 = :d where L_QSONR = :nr "
                                   "and (%3 is null or %3 < 1)")
                        .arg(status, sent, received),
                    {{"d", day}, {"nr", m_firstMatch}});
            }
            DatabaseNotifier().QSOsChanged(QSOEditedSaved, m_firstMatch);
        } else {
            rec.QSODate = date;
            rec.StartTime = time;
            m_util.AddRecordError(TranslateText(QStringLiteral("QSO Not found")));
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
