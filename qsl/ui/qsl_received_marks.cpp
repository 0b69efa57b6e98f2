#include "qsl/ui/qsl_received_marks.h"

#include "core/db/data_module.h"
#include "qso/qso_groups.h"
#include "stats/in_memory_statistics.h"
#include "stats/stat_check.h"

#include <QDateTime>
#include <QVariant>

namespace {

qint32 Int(const tnk::jet::Query &q, const char *column)
{
    const QVariant v = q.value(QString::fromLatin1(column));
    return v.isNull() ? 0 : qint32(v.toLongLong());
}

QString Text(const tnk::jet::Query &q, const char *column)
{
    return q.value(QString::fromLatin1(column)).toString().trimmed();
}

} // namespace

TQSLReceivedMarks::TQSLReceivedMarks() : m_check(std::make_unique<TSTCheck>(MainConnection())) {}

TQSLReceivedMarks::~TQSLReceivedMarks() = default;

bool TQSLReceivedMarks::MarkReceived(qint32 qsoNr, bool received, const TQSLReceivedRules &rules,
                                     const QDate &today)
{
    return Mark(qsoNr, received, true, rules, today);
}

bool TQSLReceivedMarks::MarkSent(qint32 qsoNr, bool sent, const TQSLReceivedRules &rules, const QDate &today)
{
    return Mark(qsoNr, sent, false, rules, today);
}

bool TQSLReceivedMarks::Mark(qint32 qsoNr, bool on, bool receivedMark, const TQSLReceivedRules &rules,
                             const QDate &today)
{
    tnk::jet::Query q = MainConnection().OpenQuery(
        QStringLiteral("select L_QSL_RECEIVED, L_QSL_SEND from Logbook where L_QSONR = :nr"),
        {{"nr", qsoNr}});
    if (!q.next())
        return false;
    const int shownReceived = Int(q, "L_QSL_RECEIVED");
    const int current = receivedMark ? shownReceived : Int(q, "L_QSL_SEND");
    if ((current == 1) == on)
        return false;
    const QString mark = receivedMark ? QStringLiteral("L_QSL_RECEIVED") : QStringLiteral("L_QSL_SEND");
    const QString date =
        receivedMark ? QStringLiteral("L_QSL_Received_date") : QStringLiteral("L_QSL_Send_date");
    MainConnection().Execute(
        QStringLiteral("update Logbook set %1 = :v, %2 = :d where L_QSONR = :nr").arg(mark, date),
        {{"v", on ? 1 : 0}, {"d", on ? QVariant(QDateTime(today, QTime(0, 0))) : QVariant()}, {"nr", qsoNr}});
    Recheck(qsoNr, shownReceived);
    ApplyRules(qsoNr, rules);
    return true;
}

void TQSLReceivedMarks::ApplyRules(qint32 qsoNr, const TQSLReceivedRules &rules)
{
    tnk::jet::Query q = MainConnection().OpenQuery(
        QStringLiteral("select L_QSL_RECEIVED, L_QSL_SEND from Logbook where L_QSONR = :nr"),
        {{"nr", qsoNr}});
    if (!q.next())
        return;
    const bool awaitsReply = Int(q, "L_QSL_RECEIVED") == 1 && Int(q, "L_QSL_SEND") == 0;
    if (rules.SetAction && awaitsReply && !rules.Action.isEmpty())
        MainConnection().Execute(QStringLiteral("update Logbook set L_QSL_ACTION = :a where L_QSONR = :nr"),
                                 {{"a", rules.Action.left(10)}, {"nr", qsoNr}});
    if (rules.AddToGroup && qsoNr > 0 && rules.GroupID > 0) {
        if (awaitsReply)
            QSOGroups().AddQSO(qsoNr, rules.GroupID);
        else
            QSOGroups().RemoveQSOFromGroup(qsoNr, rules.GroupID);
    }
}

void TQSLReceivedMarks::Recheck(qint32 qsoNr, int shownReceived)
{
    tnk::jet::Query q = MainConnection().OpenQuery(
        QStringLiteral("select * from Logbook where L_QSONR = :nr"), {{"nr", qsoNr}});
    if (!q.next())
        return;
    TSTCheck &c = *m_check;
    c.Clear();
    c.SetCall(Text(q, "L_CALL"));
    c.SetQSODate(q.dateTime(q.columnIndex(QStringLiteral("L_DATE"))));
    c.SetModeID(Int(q, "L_MODEID"));
    c.SetBandID(Int(q, "L_BANDID"));
    c.SetQRG(Int(q, "L_QRG"));
    c.SetMyQTHID(Int(q, "L_MyQTHID"));
    c.SetDistance(Int(q, "L_DISTANZ"));
    c.SetAzimuth(q.value(QStringLiteral("L_AZIMUTH")).toDouble());
    const qint32 myQth = Int(q, "L_MyQTHID");
    const int received = Int(q, "L_QSL_RECEIVED");
    tnk::jet::Query p = MainConnection().OpenQuery(QStringLiteral("select * from PQTH where P_QTHID = :id"),
                                                   {{"id", Int(q, "L_QTHID")}});
    // Without the partner's QTH the statistics cannot know the keys.
    if (!p.next())
        return;
    c.SetRegion(Text(p, "P_REGION"));
    c.SetContinent(Text(p, "P_CONTINENT"));
    c.SetDXCC(Text(p, "P_DXCC"));
    c.SetWPX(Text(p, "P_WPX"));
    c.SetWAE(Text(p, "P_WAE"));
    c.SetWAZ(Int(p, "P_WAZ"));
    c.SetITU(Int(p, "P_ITU"));
    c.SetLatitude(p.value(QStringLiteral("P_LATITUDE")).toDouble());
    c.SetLongitude(p.value(QStringLiteral("P_LONGITUDE")).toDouble());
    c.SetLocator(Text(p, "P_QTHLOCATOR"));
    c.SetSubRegion(Text(p, "P_SUB_REGION"));
    c.SetIOTA(Text(p, "P_IOTA"));
    const int delta = received < shownReceived ? -1 : (received == shownReceived ? 0 : received);
    // The reports are filtered by own QTH: the QSO's own QTH, not its partner's.
    UpdateQuickStatistics(c, 6, delta, myQth);
}
