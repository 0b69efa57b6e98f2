#pragma once

// The statement of a log view: the definition's own SQL kept as a base, and the view's query parts
// put into it each time one changes: a selection and an additional condition (set by the window that
// shows the view), the grid filter's condition, a grouping that keeps the first or last QSO of each
// group, and the sort order, which in partial mode follows the grid's column headers.
//
// The parts are composed as conditions of their own (each in brackets), so that an OR inside one
// never reaches into another or into the base's condition.

#include "platform/dataset/dataset.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace tnk::logview {

// The statement split at its clauses, one line each: SELECT, FROM, WHERE (its condition in brackets),
// GROUP BY, HAVING, ORDER BY. A statement with lines of its own stays as it is.
QStringList SplitStatementLines(const QString &sql);

// "0" followed by the leading digits and points of the text, as a number; 0 when it does not read.
// Bands sort by it: "160m" 160, "70cm" 70, "1.25cm" 1.25.
double LeadingNumber(const QString &text);

// A statement on the log's QSO view run leaner: its rows counted, and their keys read in its order, on
// LOGBOOK alone. The QSO view joins LOGBOOK to other tables by LEFT JOINs on their primary keys only, so
// each row of LOGBOOK is one row of the view, and a condition or order on LOGBOOK's columns means the
// same on both (one naming another column of the view fails on LOGBOOK, and the statement itself is
// run then). Statement holds the lines to run: their order ends with the key, so that rows alike in
// every other term come in one order whichever statement reads them. All empty for a statement that
// reads something else, groups, or has no order line. Order gives the same rows and order term by term
// (empty where the condition lines cannot be told apart).
struct TLeanStatements {
    QString Statement, Count, Keys;
    dataset::TLeanOrder Order;
    QString Unordered; // Statement without its order line
};
TLeanStatements LeanStatements(const QStringList &lines, const QString &keyField);

class TViewQuery {
public:
    // A new base: the definition's statement. Clears the pending parts but the additional condition
    // and sets the pending order to the stored one (OrderSetting).
    void SetBase(const QString &sql);

    QStringList BaseSQL; // without its ORDER BY
    int WhereLine = 0, InsertLine = 0, GroupLine = 0, OrderLine = 0;
    QString WhereConnector;
    QString BaseWhere; // the base's own condition, followed by a blank

    QString SelectionCond, AppliedSelectionCond;
    QString AdditionalCond, AppliedAdditionalCond;
    QString FilterCond, AppliedFilterCond;
    QString GroupByClause, AppliedGroupByClause;
    // "$" no order; empty: the applied order stays.
    QString OrderBy, AppliedOrderBy;
    QString OrderSetting;   // the stored order ("Orderby")
    QString GroupAggregate; // "First" or "Last" while the first/last of each group is shown
    QString AppliedGroupAggregate;
    QString CurrentWhere; // the condition last inserted

    // Upper-case select expressions with their table, one per grid column: tag n is entry n - 1.
    QStringList FieldExprs;

    // Whether a pending part differs from its applied copy (case ignored); a closed query always
    // needs a run.
    bool NeedsRebuild(bool queryOpen) const;
    // Applies the pending parts and gives the statement's lines. hasDateColumns tells whether a
    // table or view of the FROM clause has L_DATE and L_TIME (for the first/last of each group).
    QStringList Compose(const std::function<bool(const QString &table)> &hasDateColumns = {});
    // The ORDER BY line of the pending order (upper case).
    QString OrderLineText() const;
    // The select list's items wrapped in the group aggregate, and the first table with L_DATE and
    // L_TIME read in date and time order so that First and Last follow the QSOs' order.
    void RewriteForGroupAggregate(QStringList &lines,
                                  const std::function<bool(const QString &table)> &hasDateColumns) const;

    // The order list of the grid's sorted columns in sort order (expression, descending): a date
    // column orders by date and time together.
    QString OrderOfSortedColumns(const std::vector<std::pair<QString, bool>> &sorted) const;

    QString FieldExprOfTag(int tag) const;
    static void SplitFieldExpr(const QString &expression, QString &table, QString &field);
    static QString FieldNameOfExpr(const QString &expression);
    static QString ExprWithoutTable(const QString &expression);
    bool IsSelectField(const QString &name) const;
    static bool HasDateName(const QString &text);
};

} // namespace tnk::logview
