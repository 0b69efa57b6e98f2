#include "stats/ui/stat_calls_sql.h"

#include <QRegularExpression>

namespace {

const QString kKeyParam = QStringLiteral("KeyPattern");

bool IsPlainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

bool IsIdList(const QString &ids)
{
    static const QRegularExpression re(QStringLiteral("^\\s*-?\\d+(\\s*,\\s*-?\\d+)*\\s*$"));
    return re.match(ids).hasMatch();
}

// The position of a whole word, -1 when none.
qsizetype WordAt(const QString &text, const QString &word)
{
    const QRegularExpression re(QStringLiteral("\\b") + word + QStringLiteral("\\b"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.capturedStart() : -1;
}

bool EndsWithConnective(const QString &condition)
{
    static const QRegularExpression re(QStringLiteral("(^|\\W)(AND|OR)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(condition.trimmed()).hasMatch();
}

// The leading AND or OR and the blanks after it; empty when none.
QString LeadingConnective(const QString &condition)
{
    static const QRegularExpression re(QStringLiteral("^(AND|OR)\\b\\s*"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(condition);
    return m.hasMatch() ? m.captured(0) : QString();
}

} // namespace

bool BuildStatCallsSQL(const TStatCallsRequest &request, TStatCallsQuery &query)
{
    query = TStatCallsQuery();
    const QString keyTable = request.KeyTable.trimmed();
    const QString keyColumn = keyTable.isEmpty() ? request.KeyField.trimmed() : QStringLiteral("S_Key");
    if (!keyTable.isEmpty() && !IsPlainName(keyTable)) {
        query.Error = QStringLiteral("not a table name: ") + keyTable;
        return false;
    }
    if (!IsPlainName(keyColumn)) {
        query.Error = QStringLiteral("not a field name: ") + keyColumn;
        return false;
    }
    for (const QString *ids : {&request.BandIDs, &request.ModeIDs})
        if (!ids->trimmed().isEmpty() && !IsIdList(*ids)) {
            query.Error = QStringLiteral("not a list of ids: ") + *ids;
            return false;
        }

    // The tables and the first condition, up to the WHERE.
    QString tableText;
    QString firstCondition;
    int whereLine = -1;
    bool inFrom = false;
    for (int i = 0; i < request.ReportSQL.size(); ++i) {
        QString line = request.ReportSQL[i].toUpper().trimmed();
        if (!inFrom) {
            const qsizetype from = WordAt(line, QStringLiteral("FROM"));
            if (from < 0)
                continue;
            inFrom = true;
            line = line.mid(from + 4);
        }
        const qsizetype where = WordAt(line, QStringLiteral("WHERE"));
        if (where >= 0) {
            tableText += u' ' + line.left(where);
            firstCondition = line.mid(where + 5).trimmed();
            whereLine = i;
            break;
        }
        tableText += u' ' + line;
    }

    // Every table but the ones the list joins itself.
    const QStringList own = {QStringLiteral("LOGBOOK"), QStringLiteral("PQTH"),    QStringLiteral("MODES"),
                             QStringLiteral("BANDS"),   QStringLiteral("QSLINFO"), keyTable.toUpper()};
    QString kept;
    for (const QString &element : tableText.split(u',')) {
        const QStringList parts = element.simplified().split(u' ', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            break;
        if (own.contains(parts[0]))
            continue;
        kept += u',' + parts[0] + u' ' + (parts.size() > 1 ? parts[1] : parts[0]);
    }

    QStringList &lines = query.Lines;
    lines << QStringLiteral("Select L_CALL, L_DATE , L_Time,  L_DURATION,L_QSL_ACTION,L_QSL_MGR,")
          << QStringLiteral(" L_OPERATOR, L_QRG,  L_QSL_RECEIVED,L_LOTW_RECEIVED, L_QSL_SEND, L_QSONR,")
          << QStringLiteral(" L_RSTR, L_RSTS,[Band],  Mode, P_DXCC, P_CONTINENT ,")
          << QStringLiteral(" P_IOTA, P_ITU,  P_QTHLOCATOR, P_QTH, ")
          << QStringLiteral(" P_WAE, P_WAZ, P_WPX FROM LOGBOOK,  MODES, BANDS, PQTH");
    if (!kept.isEmpty())
        lines << kept;
    // Whether the WHERE so far waits for a condition (it ends in WHERE, AND or OR).
    bool open = true;
    if (!keyTable.isEmpty())
        lines << QStringLiteral(",%1 where S_QSONr = L_QSONR and ").arg(keyTable);
    else
        lines << QStringLiteral(" where ");

    // A check's condition may span lines inside brackets: no AND after "(" or before ")".
    const auto addCondition = [&](QString condition) {
        const QString lead = LeadingConnective(condition);
        if (open && !lead.isEmpty())
            condition = condition.mid(lead.size());
        else if (!open && lead.isEmpty() && !condition.startsWith(u')'))
            condition = QStringLiteral(" AND ") + condition;
        lines << condition;
        open = EndsWithConnective(condition) || condition.endsWith(u'(');
    };
    if (!firstCondition.isEmpty())
        addCondition(firstCondition);
    if (whereLine >= 0) {
        for (int i = whereLine + 1; i < request.ReportSQL.size(); ++i) {
            const QString line = request.ReportSQL[i].toUpper().trimmed();
            if (WordAt(line, QStringLiteral("GROUP")) >= 0)
                break;
            if (line.isEmpty() || line == QLatin1String("AND") ||
                line.contains(QLatin1String("PQTH.P_QTHID = LOGBOOK.L_QTHID")))
                continue;
            addCondition(line);
        }
    }
    if (!open)
        lines << QStringLiteral(" and ");
    lines << QStringLiteral(" BANDS.BANDID=LOGBOOK.L_BANDID AND MODES.MODEID=LOGBOOK.L_MODEID AND ")
          << QStringLiteral(" PQTH.P_QTHID = LOGBOOK.L_QTHID");

    QString pattern = request.KeyPattern.toUpper();
    const bool like = pattern.contains(u'%') || pattern.contains(u'_');
    if (like && !pattern.endsWith(u'%'))
        pattern += u'%';
    lines << QStringLiteral(" and UCase(%1) %2 :%3")
                 .arg(keyColumn, like ? QStringLiteral("Like") : QStringLiteral("="), kKeyParam);
    query.Params.bind(kKeyParam, pattern);
    if (!request.BandIDs.trimmed().isEmpty())
        lines << QStringLiteral(" and L_BandID in (%1)").arg(request.BandIDs.trimmed());
    if (!request.ModeIDs.trimmed().isEmpty())
        lines << QStringLiteral(" and L_ModeID in (%1)").arg(request.ModeIDs.trimmed());
    if (request.Mode > 0) {
        QString sum = QStringLiteral(" and (L_QSL_Received");
        if (request.LoTW)
            sum += QStringLiteral("+ L_LOTW_RECEIVED ");
        if (request.eQSL)
            sum += QStringLiteral("+ L_eQSL_RECEIVED");
        lines << sum + QStringLiteral(") > 0 ");
    }
    lines << QStringLiteral(" order by L_Date,L_Time ");
    return true;
}
