#include "platform/grid/criteria.h"

#include "platform/dataset/dataset.h"

#include <QDateTime>

namespace tnk::grid {

namespace {

bool IsBlank(const QVariant &v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

} // namespace

int CompareGridValues(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const auto x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (tnk::dataset::IsNumericValue(a) && tnk::dataset::IsNumericValue(b)) {
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (tnk::dataset::IsNumericValue(a) != tnk::dataset::IsNumericValue(b)) {
        // A number typed into the filter against a text column, or the reverse: compare as numbers
        // when both read as one.
        bool ok1 = false, ok2 = false;
        const double x = a.toDouble(&ok1), y = b.toDouble(&ok2);
        if (ok1 && ok2)
            return x < y ? -1 : (y < x ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

TCriterion &TCriteriaList::AddCriterion(int column, const QString &field, TCriteriaOperator op,
                                        const QVariant &value, bool negate)
{
    TCriteriaItem item;
    item.Criterion = TCriterion{column, field, op, negate, value};
    Items.push_back(std::move(item));
    return Items.back().Criterion;
}

TCriteriaList &TCriteriaList::AddList(TBoolOperator op, bool negate)
{
    TCriteriaItem item;
    item.IsList = true;
    item.List.BoolOperator = op;
    item.List.Not = negate;
    Items.push_back(std::move(item));
    return Items.back().List;
}

bool TCriteriaList::Matches(const std::function<QVariant(int column)> &valueOf) const
{
    if (Items.empty())
        return true;
    const bool isAnd = BoolOperator == TBoolOperator::And;
    bool result = isAnd;
    for (const TCriteriaItem &item : Items) {
        bool hit;
        if (item.IsList) {
            hit = item.List.Matches(valueOf);
        } else {
            const TCriterion &c = item.Criterion;
            const QVariant v = valueOf(c.Column);
            if (c.Operator == TCriteriaOperator::IsNull) {
                hit = IsBlank(v);
            } else if (v.isNull()) {
                hit = false; // SQL: a comparison with null is not true
            } else {
                const int cmp = CompareGridValues(v, c.Value);
                switch (c.Operator) {
                case TCriteriaOperator::Equal:
                    hit = cmp == 0;
                    break;
                case TCriteriaOperator::Greater:
                    hit = cmp > 0;
                    break;
                case TCriteriaOperator::Less:
                    hit = cmp < 0;
                    break;
                case TCriteriaOperator::GreaterEqual:
                    hit = cmp >= 0;
                    break;
                case TCriteriaOperator::LessEqual:
                    hit = cmp <= 0;
                    break;
                default:
                    hit = false;
                }
            }
            if (c.Not)
                hit = !hit;
        }
        if (isAnd && !hit) {
            result = false;
            break;
        }
        if (!isAnd && hit) {
            result = true;
            break;
        }
    }
    return Not ? !result : result;
}

QString TCriteriaList::DisplayText(const std::function<QString(int column)> &captionOf) const
{
    static const char *const ops[] = {"Is Null", "=", ">", "<", ">=", "<="};
    QStringList parts;
    for (const TCriteriaItem &item : Items) {
        if (item.IsList) {
            parts << QStringLiteral("(") + item.List.DisplayText(captionOf) + QStringLiteral(")");
            continue;
        }
        const TCriterion &c = item.Criterion;
        QString text = (c.Not ? QStringLiteral("not ") : QString()) + captionOf(c.Column) + u' ' +
                       QLatin1String(ops[int(c.Operator)]);
        if (c.Operator != TCriteriaOperator::IsNull)
            text += tnk::dataset::IsNumericValue(c.Value) ? u' ' + c.Value.toString()
                                                          : QStringLiteral(" '") + c.Value.toString() + u'\'';
        parts << text;
    }
    const QString joined =
        parts.join(BoolOperator == TBoolOperator::And ? QStringLiteral(" and ") : QStringLiteral(" or "));
    return Not ? QStringLiteral("not (") + joined + u')' : joined;
}

} // namespace tnk::grid
