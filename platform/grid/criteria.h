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
    bool Matches(const std::function<QVariant(int column)> &valueOf) const;
    // A readable form for the filter bar: (BAND = '20M' or BAND = '40M') and not MODE Is Null.
    QString DisplayText(const std::function<QString(int column)> &captionOf) const;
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

// Jet's ordering for grid values: null first, numbers by value, text without regard to case.
int CompareGridValues(const QVariant &a, const QVariant &b);

} // namespace tnk::grid
