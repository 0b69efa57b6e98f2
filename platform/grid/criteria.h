#pragma once

// The filter of a grid kept as a tree of criteria: lists joined by AND or OR, each item a nested list
// or one criterion on a column. A load-all grid filters its rows with it; a partial grid hands it to
// its owner, which turns it into SQL.

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace tnk::grid {

enum class TCriteriaOperator {
    IsNull = 0,
    Equal = 1,
    Greater = 2,
    Less = 3,
    GreaterEqual = 4,
    LessEqual = 5
};
enum class TBoolOperator { And, Or };

struct TCriterion {
    int Column = -1;
    QString FieldName;
    TCriteriaOperator Operator = TCriteriaOperator::Equal;
    bool Not = false;
    QVariant Value;
};

struct TCriteriaItem;

struct TCriteriaList {
    TBoolOperator BoolOperator = TBoolOperator::And;
    bool Not = false;
    std::vector<TCriteriaItem> Items;

    bool IsEmpty() const { return Items.empty(); }
    void Clear();
    TCriterion &AddCriterion(int column, const QString &field, TCriteriaOperator op, const QVariant &value,
                             bool negate = false);
    TCriteriaList &AddList(TBoolOperator op, bool negate = false);
    // Whether a row passes; valueOf gives the row's value of a column. An empty list passes every row.
    // The rows are those the list's SQL form gives: a comparison with a null value is unknown, and an
    // unknown condition, negated or not, lets no row pass.
    bool Matches(const std::function<QVariant(int column)> &valueOf) const;
    // The filter in words for the filter bar: Band ist gleich '20m' und nicht (Mode ist leer).
    // valueText shows a value as the column shows it (else its text); translate gives the words in the
    // operator's language (else the native ones).
    QString DisplayText(const std::function<QString(int column)> &captionOf,
                        const std::function<QString(int column, const QVariant &value)> &valueText = {},
                        const std::function<QString(const QString &)> &translate = {}) const;
};

struct TCriteriaItem {
    bool IsList = false;
    TCriterion Criterion;
    TCriteriaList List;
};

// Here, where the item type is complete (clang instantiates clear() at its use).
inline void TCriteriaList::Clear()
{
    Items.clear(), Not = false, BoolOperator = TBoolOperator::And;
}

// The conditions the custom filter dialog offers, in its order; each is one criterion (the negated ones
// with the negation flag).
enum class TFilterCondition { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Blank, NonBlank };
constexpr int kFilterConditionCount = 8;
// The native words of a condition ("ist gleich" ...).
QString FilterConditionText(TFilterCondition condition);
bool ConditionTakesValue(TFilterCondition condition);
TCriterion CriterionOf(TFilterCondition condition, int column, const QString &field, const QVariant &value);
// The condition a criterion stands for; false for one the dialog cannot show (a negated comparison
// other than equality).
bool ConditionOfCriterion(const TCriterion &criterion, TFilterCondition &condition);

// The column an item of a filter concerns: its criterion's, or the one column of every criterion of a
// list; -1 when it concerns none or several.
int ColumnOfItem(const TCriteriaItem &item);
// A column's part of a filter built from the columns' drop-downs: the root's items that concern that
// column alone are replaced by the item given (none: removed). The root joins the columns with AND.
void SetColumnFilter(TCriteriaList &root, int column, const TCriteriaItem *item);
// The root's item of that column, null when the column has none.
const TCriteriaItem *ColumnFilter(const TCriteriaList &root, int column);

// Jet's ordering for grid values: null first, numbers by value, text without regard to case.
int CompareGridValues(const QVariant &a, const QVariant &b);

} // namespace tnk::grid
