/*
 * Sets or clears a QSO's received or sent mark, then brings the reply card's action and group into
 * line. Both public methods run through Mark, which writes between two notices. ApplyRules reads
 * the marks again, so it must follow the update.
 */
#include "qsl/ui/qsl_received_marks.h"

#include "core/db/data_module.h"
#include "qso/qso_groups.h"

#include <QDateTime>
#include <QVariant>

namespace {

// NULL reads as 0, the same as a mark not set.
qint32 Int(const tnk::jet::Query &q, const char *column)
{
    const QVariant v = q.value(QString::fromLatin1(column));
    return v.isNull() ? 0 : qint32(v.toLongLong());
}

} // namespace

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
    // Only 1 counts as marked: with 2 stored, clearing writes nothing and setting writes 1.
    if ((current == 1) == on)
        return false;
    const QString mark = receivedMark ? QStringLiteral("L_QSL_RECEIVED") : QStringLiteral("L_QSL_SEND");
    const QString date =
        receivedMark ? QStringLiteral("L_QSL_Received_date") : QStringLiteral("L_QSL_Send_date");
    emit DatabaseNotifier().QSOsAboutToChange({qsoNr});
    // The date goes with the mark: today at midnight when set, NULL when cleared.
    MainConnection().Execute(
        QStringLiteral("update Logbook set %1 = :v, %2 = :d where L_QSONR = :nr").arg(mark, date),
        {{"v", on ? 1 : 0}, {"d", on ? QVariant(QDateTime(today, QTime(0, 0))) : QVariant()}, {"nr", qsoNr}});
    ApplyRules(qsoNr, rules);
    emit DatabaseNotifier().QSOsChanged(QSOEditedSaved, qsoNr);
    return true;
}

void TQSLReceivedMarks::ApplyRules(qint32 qsoNr, const TQSLReceivedRules &rules)
{
    tnk::jet::Query q = MainConnection().OpenQuery(
        QStringLiteral("select L_QSL_RECEIVED, L_QSL_SEND from Logbook where L_QSONR = :nr"),
        {{"nr", qsoNr}});
    if (!q.next())
        return;
    // Received 1 and sent 0 await a reply; 1 and 1 do not.
    const bool awaitsReply = Int(q, "L_QSL_RECEIVED") == 1 && Int(q, "L_QSL_SEND") == 0;
    // At most ten characters are stored. A QSO that awaits no reply keeps its action.
    if (rules.SetAction && awaitsReply && !rules.Action.isEmpty())
        MainConnection().Execute(QStringLiteral("update Logbook set L_QSL_ACTION = :a where L_QSONR = :nr"),
                                 {{"a", rules.Action.left(10)}, {"nr", qsoNr}});
    if (rules.AddToGroup && qsoNr > 0 && rules.GroupID > 0) {
        // Works both ways: marking the reply sent takes the QSO out of the group again.
        if (awaitsReply)
            QSOGroups().AddQSO(qsoNr, rules.GroupID);
        else
            QSOGroups().RemoveQSOFromGroup(qsoNr, rules.GroupID);
    }
}
