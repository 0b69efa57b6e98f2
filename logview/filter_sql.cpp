/*
 * Turns the grid's filter tree into the text of a Jet SQL condition. FilterToSQL hands a filter
 * that is not empty to CriteriaListToSQL, which walks the tree recursively and builds each
 * comparison from CriteriaFieldText, the operator and CriteriaValueText. The two halves must be
 * used as a pair for the same criterion, because an equality on a time column opens a parenthesis
 * in the first that the second closes.
 */
#include "logview/filter_sql.h"

#include "platform/jet/jet_types.h"

#include <QDateTime>

namespace tnk::logview {

using grid::TCriteriaList;
using grid::TCriteriaOperator;
using grid::TCriterion;

namespace {

QString OperatorText(TCriteriaOperator op)
{
    switch (op) {
    case TCriteriaOperator::IsNull:
        return QStringLiteral("Is Null");
    case TCriteriaOperator::Equal:
        return QStringLiteral("=");
    case TCriteriaOperator::Greater:
        return QStringLiteral(">");
    case TCriteriaOperator::Less:
        return QStringLiteral("<");
    case TCriteriaOperator::GreaterEqual:
        return QStringLiteral(">=");
    case TCriteriaOperator::LessEqual:
        return QStringLiteral("<=");
    }
    return QStringLiteral("=");
}

bool IsDateTimeValue(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime;
}

QDateTime DateTimeOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

QString ColumnName(const TCriterion &c, const TFilterColumns &columns)
{
    // Tags count from 1, so tag 3 takes FieldExprs[2]; tag 0 or one beyond the list falls back to
    // the grid's field name.
    const int tag = columns.TagOf ? columns.TagOf(c.Column) : 0;
    if (tag > 0 && tag <= columns.FieldExprs.size())
        return columns.FieldExprs[tag - 1];
    return c.FieldName;
}

// The hour and minute comparison of a time column: asked for "=" on a plain column with a time value.
bool HourMinuteForm(const TCriterion &c, const QString &upperName)
{
    // With 14:05 on L_TIME the two halves join to (HOUR(L_TIME) = 14 and Minute(L_TIME) = 5), so
    // seconds and the date part play no role.
    return upperName.contains(QLatin1String("TIME")) && !upperName.contains(u'(') &&
           c.Operator == TCriteriaOperator::Equal && IsDateTimeValue(c.Value);
}

} // namespace

QString BoolOperatorText(grid::TBoolOperator op)
{
    return op == grid::TBoolOperator::Or ? QStringLiteral("OR") : QStringLiteral("AND");
}

QString CriteriaFieldText(const TCriterion &criterion, const TFilterColumns &columns)
{
    const QString name = ColumnName(criterion, columns);
    const QString upper = name.toUpper();
    if (HourMinuteForm(criterion, upper))
        return QStringLiteral("(HOUR(") + upper + QStringLiteral(") ");
    return name;
}

QString CriteriaValueText(const TCriterion &criterion, const TFilterColumns &columns)
{
    const QVariant &v = criterion.Value;
    const QString upper = ColumnName(criterion, columns).toUpper();
    // Tested before the numbers, so that a text such as "123" stays a quoted text.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar ||
        v.typeId() == QMetaType::QByteArray)
        return jet::quoted(v.toString());
    if (IsDateTimeValue(v)) {
        const QDateTime at = DateTimeOf(v);
        // Jet reads a date between # signs month first whatever the system's locale: 31 January
        // 2024 becomes #01/31/2024#.
        const QString date = at.date().toString(QStringLiteral("MM'/'dd'/'yyyy"));
        if (!upper.contains(QLatin1String("TIME")))
            return u'#' + date + QStringLiteral("# ");
        if (!HourMinuteForm(criterion, upper))
            return u'#' + date + u' ' + at.time().toString(QStringLiteral("HH'.'mm")) + QStringLiteral("# ");
        return QString::number(at.time().hour()) + QStringLiteral(" and Minute(") + upper +
               QStringLiteral(") ") + OperatorText(criterion.Operator) + u' ' +
               QString::number(at.time().minute()) + u')';
    }
    // A bool also converts to qlonglong and would be written as 1 below, while Jet's True is -1.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Fifteen digits keep 0.1 as 0.1, and QString::number writes a decimal point in every locale,
    // as SQL needs.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.canConvert<qlonglong>() && v.typeId() != QMetaType::QString) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok)
            return QString::number(n);
    }
    // Anything else is compared as the text it shows.
    return jet::quoted(v.toString());
}

QString CriteriaListToSQL(const TCriteriaList &list, const TFilterColumns &columns)
{
    QString result;
    for (size_t i = 0; i < list.Items.size(); ++i) {
        const grid::TCriteriaItem &item = list.Items[i];
        if (item.IsList) {
            result += u'(' + CriteriaListToSQL(item.List, columns) + u')';
        } else {
            const TCriterion &c = item.Criterion;
            QString part = CriteriaFieldText(c, columns) + u' ' + OperatorText(c.Operator);
            if (c.Operator != TCriteriaOperator::IsNull)
                part += u' ' + CriteriaValueText(c, columns);
            // The parentheses put NOT over the whole comparison, both the hour and the minute of a
            // time equality included.
            if (c.Not)
                part = QStringLiteral("NOT (") + part + u')';
            result += u'(' + part + u')';
        }
        if (i + 1 < list.Items.size())
            result += u' ' + BoolOperatorText(list.BoolOperator) + u' ';
    }
    // Two criteria joined by OR in a negated list give NOT ((A = 1) OR (B = 2)).
    if (list.Not)
        result = QStringLiteral("NOT (") + result + u')';
    return result;
}

QString FilterToSQL(const TCriteriaList &filter, const TFilterColumns &columns)
{
    // An empty negated list would otherwise come out as NOT (), which is no condition.
    return filter.IsEmpty() ? QString() : CriteriaListToSQL(filter, columns);
}

} // namespace tnk::logview
