#pragma once

// The filter of a log grid as a Jet SQL condition, for the partial mode, where the grid cannot filter
// rows it has not read: the view re-runs its query with the condition instead.
//
// Every text value becomes a quoted literal, so a value holding a quote or a keyword stays a value.

#include "platform/grid/criteria.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tnk::logview {

// Names the SQL column of a criterion: fieldExprs[tag - 1] of its grid column (tagOf gives the tag
// of a column index, 0 when none), else the field name the grid gives it.
struct TFilterColumns {
    QStringList FieldExprs;
    std::function<int(int column)> TagOf;
};

QString BoolOperatorText(grid::TBoolOperator op);
QString CriteriaFieldText(const grid::TCriterion &criterion, const TFilterColumns &columns);
QString CriteriaValueText(const grid::TCriterion &criterion, const TFilterColumns &columns);
QString CriteriaListToSQL(const grid::TCriteriaList &list, const TFilterColumns &columns);
// The condition of the whole filter; empty for an empty filter.
QString FilterToSQL(const grid::TCriteriaList &filter, const TFilterColumns &columns);

} // namespace tnk::logview
