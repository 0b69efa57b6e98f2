/*
 * Evaluates, edits and words a grid's filter, a tree of criteria joined by AND or OR with optional
 * negation. Matches walks the tree through ListTruth and CriterionTruth, fetching values by column
 * through a callback and leaving most comparisons to CompareGridValues. SetColumnFilter and
 * ColumnFilter replace and find one column's item at the top level, with ColumnOfItem deciding
 * which column an item belongs to. CriterionOf and ConditionOfCriterion convert between a flat
 * filter condition and an operator with a negation flag, and DisplayText uses the latter to put
 * the tree into words.
 */
#include "platform/grid/criteria.h"

#include "platform/dataset/dataset.h"

#include <QDateTime>

#include <algorithm>

namespace tnk::grid {

namespace {

// Three-valued as in SQL: a comparison with a null value is neither true nor false.
enum class Truth { False, True, Unknown };

// Unknown stays unknown, so negating a comparison with null does not turn it into a match.
Truth Negated(Truth t)
{
    return t == Truth::Unknown ? t : (t == Truth::True ? Truth::False : Truth::True);
}

// A date-time dated 30 December 1899 counts as a bare time of day, so it can equal a QTime.
bool IsTimeOfDay(const QVariant &v)
{
    return v.typeId() == QMetaType::QTime ||
           (v.typeId() == QMetaType::QDateTime && v.toDateTime().date() == QDate(1899, 12, 30));
}

QTime TimeOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QTime ? v.toTime() : v.toDateTime().time();
}

Truth CriterionTruth(const TCriterion &c, const QVariant &v)
{
    Truth t;
    // Comes before the null test below, since this operator must answer true or false for a null
    // value as well.
    if (c.Operator == TCriteriaOperator::IsNull) {
        t = v.isNull() ? Truth::True : Truth::False;
    } else if (v.isNull() || c.Value.isNull()) {
        // A null on either side ends here, and Not does not change it: "not equal to 5" does not
        // match a row without a value.
        t = Truth::Unknown;
    } else if (c.Operator == TCriteriaOperator::Equal && IsTimeOfDay(c.Value) && IsTimeOfDay(v)) {
        // A time of day equals by its hour and minute, as the SQL form compares it.
        const QTime a = TimeOf(v), b = TimeOf(c.Value);
        t = a.hour() == b.hour() && a.minute() == b.minute() ? Truth::True : Truth::False;
    } else {
        const int cmp = CompareGridValues(v, c.Value);
        bool hit = false;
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
        // Already answered by the first branch; listed so that the switch names this operator too.
        case TCriteriaOperator::IsNull:
            break;
        }
        t = hit ? Truth::True : Truth::False;
    }
    return c.Not ? Negated(t) : t;
}

Truth ListTruth(const TCriteriaList &list, const std::function<QVariant(int column)> &valueOf)
{
    const bool isAnd = list.BoolOperator == TBoolOperator::And;
    // AND: false wins, else unknown, else true; OR: true wins, else unknown, else false.
    Truth result = isAnd ? Truth::True : Truth::False;
    // An empty inner list keeps the start value, true for AND and false for OR, before its own Not
    // is applied.
    for (const TCriteriaItem &item : list.Items) {
        const Truth t = item.IsList ? ListTruth(item.List, valueOf)
                                    : CriterionTruth(item.Criterion, valueOf(item.Criterion.Column));
        if (t == (isAnd ? Truth::False : Truth::True)) {
            result = t;
            break;
        }
        // Unknown must not end the loop, as a later item can still decide: in an OR, unknown
        // followed by true gives true.
        if (t == Truth::Unknown)
            result = Truth::Unknown;
    }
    return list.Not ? Negated(result) : result;
}

QString Word(const std::function<QString(const QString &)> &translate, const QString &native)
{
    return translate ? translate(native) : native;
}

} // namespace

QString FilterConditionText(TFilterCondition condition)
{
    // Indexed by the enum's number, like the operator table in CriterionOf. Both must keep the
    // order of TFilterCondition, and the index is not range-checked.
    static const char *const words[kFilterConditionCount] = {
        "ist gleich",     "ist ungleich",           "ist kleiner als", "ist kleiner oder gleich",
        "ist größer als", "ist größer oder gleich", "ist leer",        "ist nicht leer"};
    return QString::fromUtf8(words[int(condition)]);
}

bool ConditionTakesValue(TFilterCondition condition)
{
    return condition != TFilterCondition::Blank && condition != TFilterCondition::NonBlank;
}

TCriterion CriterionOf(TFilterCondition condition, int column, const QString &field, const QVariant &value)
{
    static const TCriteriaOperator ops[kFilterConditionCount] = {
        TCriteriaOperator::Equal,     TCriteriaOperator::Equal,   TCriteriaOperator::Less,
        TCriteriaOperator::LessEqual, TCriteriaOperator::Greater, TCriteriaOperator::GreaterEqual,
        TCriteriaOperator::IsNull,    TCriteriaOperator::IsNull};
    // These two have no operator of their own: they are Equal and IsNull with the negation set,
    // which is why the table holds both operators twice.
    const bool negate = condition == TFilterCondition::NotEqual || condition == TFilterCondition::NonBlank;
    return TCriterion{column, field, ops[int(condition)], negate,
                      ConditionTakesValue(condition) ? value : QVariant()};
}

bool ConditionOfCriterion(const TCriterion &c, TFilterCondition &condition)
{
    switch (c.Operator) {
    case TCriteriaOperator::IsNull:
        condition = c.Not ? TFilterCondition::NonBlank : TFilterCondition::Blank;
        return true;
    case TCriteriaOperator::Equal:
        condition = c.Not ? TFilterCondition::NotEqual : TFilterCondition::Equal;
        return true;
    case TCriteriaOperator::Less:
        condition = TFilterCondition::Less;
        break;
    case TCriteriaOperator::LessEqual:
        condition = TFilterCondition::LessEqual;
        break;
    case TCriteriaOperator::Greater:
        condition = TFilterCondition::Greater;
        break;
    case TCriteriaOperator::GreaterEqual:
        condition = TFilterCondition::GreaterEqual;
        break;
    }
    // A negated order comparison has no matching condition, so the answer is false; `condition`
    // then names the comparison without its negation, which DisplayText relies on.
    return !c.Not;
}

// Gives -1 when no single column can be named: for an empty list or one that mixes columns.
// Criteria on columns 3 and 3 give 3, on 3 and 4 give -1, however deeply they are nested.
int ColumnOfItem(const TCriteriaItem &item)
{
    if (!item.IsList)
        return item.Criterion.Column;
    int column = -1;
    for (const TCriteriaItem &inner : item.List.Items) {
        const int c = ColumnOfItem(inner);
        if (c < 0 || (column >= 0 && c != column))
            return -1;
        column = c;
    }
    return column;
}

// A null `item` just clears the column's filter. It must not point into `root`, as the result of
// ColumnFilter does, because entries are moved and erased before it is copied.
void SetColumnFilter(TCriteriaList &root, int column, const TCriteriaItem *item)
{
    if (!root.IsEmpty() && (root.BoolOperator != TBoolOperator::And || root.Not)) {
        // A filter made otherwise (an OR, a negation) stays whole as one item beside the column's.
        TCriteriaItem whole;
        whole.IsList = true;
        whole.List = std::move(root);
        // A moved-from list has no dependable content, so root starts again from a fresh one.
        root = TCriteriaList();
        root.Items.push_back(std::move(whole));
    }
    auto &items = root.Items;
    // Lists that lie wholly on this column go too, even the one just wrapped: an OR of two
    // criteria on column 3 is replaced when column 3 gets a new filter.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [column](const TCriteriaItem &i) { return ColumnOfItem(i) == column; }),
                items.end());
    if (item)
        items.push_back(*item);
}

// The pointer leads into `root` and holds only until its items change.
const TCriteriaItem *ColumnFilter(const TCriteriaList &root, int column)
{
    // One alternative out of several in an OR does not restrict the column by itself, so an item
    // is returned only when it is the sole one.
    if (root.BoolOperator != TBoolOperator::And || root.Not)
        return root.Items.size() == 1 && ColumnOfItem(root.Items.front()) == column ? &root.Items.front()
                                                                                    : nullptr;
    for (const TCriteriaItem &item : root.Items)
        if (ColumnOfItem(item) == column)
            return &item;
    return nullptr;
}

// Only the sign of the result counts, as the text comparison at the end is not limited to -1 and
// 1. Nulls sort before all other values and equal each other.
int CompareGridValues(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        // By the wall clock, as the log stores them: values of different time zones stay comparable.
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        if (x.date() != y.date())
            return x.date() < y.date() ? -1 : 1;
        return x.time() < y.time() ? -1 : (y.time() < x.time() ? 1 : 0);
    }
    if (tnk::dataset::IsNumericValue(a) && tnk::dataset::IsNumericValue(b)) {
        // Without a double on either side the values are compared as 64-bit integers, since a
        // double is exact only up to 2^53: 9007199254740993 would equal 9007199254740992.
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
        // The number 10 against the text "9" is greater here, while as text "10" would come first.
        // If either side does not read as a number, the text comparison below decides.
        const double x = a.toDouble(&ok1), y = b.toDouble(&ok2);
        if (ok1 && ok2)
            return x < y ? -1 : (y < x ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

// The reference leads into Items, as does the one from AddList; use it before adding anything else
// to the same list.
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
    // An empty list lets every row pass, even with Not set. An unknown result is no match, as in
    // an SQL WHERE clause.
    return Items.empty() || ListTruth(*this, valueOf) == Truth::True;
}

QString TCriteriaList::DisplayText(const std::function<QString(int column)> &captionOf,
                                   const std::function<QString(int column, const QVariant &value)> &valueText,
                                   const std::function<QString(const QString &)> &translate) const
{
    QStringList parts;
    for (const TCriteriaItem &item : Items) {
        if (item.IsList) {
            const QString inner = item.List.DisplayText(captionOf, valueText, translate);
            // Brackets keep the grouping readable, as in "a und (b oder c)". A single item needs
            // none, and a negated list already brings its own with "nicht (...)".
            parts << (item.List.Items.size() > 1 && !item.List.Not ? u'(' + inner + u')' : inner);
            continue;
        }
        const TCriterion &c = item.Criterion;
        TFilterCondition condition;
        const bool plain = ConditionOfCriterion(c, condition);
        if (!plain) // a negated comparison: the comparison in words, negated
            ConditionOfCriterion(TCriterion{c.Column, c.FieldName, c.Operator, false, c.Value}, condition);
        // A criterion with a negative column has no caption to ask for and shows its field name.
        QString text = (c.Column >= 0 ? captionOf(c.Column) : c.FieldName) + u' ' +
                       Word(translate, FilterConditionText(condition));
        if (ConditionTakesValue(condition)) {
            const QString shown = valueText ? valueText(c.Column, c.Value) : c.Value.toString();
            // Numbers, dates and times stand bare and other values are quoted: "Menge ist gleich
            // 5", but "Ort ist gleich 'Nord'".
            text += tnk::dataset::IsNumericValue(c.Value) || c.Value.typeId() == QMetaType::QDateTime ||
                            c.Value.typeId() == QMetaType::QDate || c.Value.typeId() == QMetaType::QTime
                        ? u' ' + shown
                        : QStringLiteral(" '") + shown + u'\'';
        }
        parts << (plain ? text
                        : Word(translate, QStringLiteral("nicht")) + QStringLiteral(" (") + text + u')');
    }
    const QString joined = parts.join(
        u' ' +
        Word(translate, BoolOperator == TBoolOperator::And ? QStringLiteral("und") : QStringLiteral("oder")) +
        u' ');
    return Not ? Word(translate, QStringLiteral("nicht")) + QStringLiteral(" (") + joined + u')' : joined;
}

} // namespace tnk::grid
