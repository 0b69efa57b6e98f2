/*
 * Finds where to add a condition to an SQL statement held as lines, by searching each line for
 * keywords in either case. The last line holding a keyword wins.
 */
#include "core/base/sql_text.h"

// ---------------------------------------------------------------------------
// SQL text

void FindWhereInsertPoint(const QStringList &lines, int &whereLine, int &insertLine, int maxLength,
                          QString &connector, int &groupLine, int &orderLine)
{
    int where = 0;
    int order = 0;
    int group = 0;
    bool subSelect = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString up = lines[i].toUpper();
        if (up.contains(QStringLiteral("WHERE")))
            where = i;
        if (up.contains(QStringLiteral("ORDER")))
            order = i;
        if (up.contains(QStringLiteral("GROUP")))
            group = i;
        if (where > 0 && up.contains(QStringLiteral("SELECT ")))
            subSelect = true;
    }
    whereLine = where;
    // A SELECT on or after a WHERE line is taken as a subquery, whose GROUP must not attract the
    // condition.
    if (subSelect)
        group = 0;
    connector = (where > 0 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")).left(qMax(0, maxLength));
    // The condition has to stand before GROUP, or else before ORDER; with neither it goes at the
    // end.
    insertLine = group > 0 ? group : (order > 0 ? order : int(lines.size()));
    groupLine = group;
    orderLine = order;
}
