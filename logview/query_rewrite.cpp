#include "logview/query_rewrite.h"

#include <QRegularExpression>

namespace tnk::logview {

namespace {

bool Same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString MainTable(const TspqQuery &query, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        QString t = QLatin1String(name);
        if (QueryHasTable(query, t))
            return t;
    }
    return {};
}

bool HasJoinBetween(const TspqQuery &query, const QString &a, const QString &b)
{
    for (const TspqJoin &j : query.Joins)
        if ((Same(j.LeftTableAlias, a) && Same(j.RightTableAlias, b)) ||
            (Same(j.LeftTableAlias, b) && Same(j.RightTableAlias, a)))
            return true;
    return false;
}

void AddJoin(TspqQuery &query, const QString &main, const QString &other, const QString &mainField,
             const QString &otherField)
{
    if (HasJoinBetween(query, main, other))
        return;
    TspqJoin join;
    join.LeftTableAlias = main;
    join.RightTableAlias = other;
    int sequence = 0;
    for (const TspqJoin &j : query.Joins)
        sequence = std::max(sequence, j.Sequence + 1);
    join.Sequence = sequence;
    join.Fields.push_back({mainField, otherField, QStringLiteral("spqJoinEqual")});
    query.Joins.push_back(join);
}

QString EnsureTable(TspqQuery &query, const QString &table)
{
    QString alias = table;
    if (!QueryHasTable(query, alias)) {
        query.Tables.push_back({table, table});
        alias = table;
    }
    return alias;
}

int FindColumn(const TspqQuery &query, const QString &tableAlias, const QString &column)
{
    for (size_t i = 0; i < query.Values.size(); ++i) {
        const TspqQueryValue &v = query.Values[i];
        if (Same(v.Expression, column) && (tableAlias.isEmpty() || Same(v.TableAlias, tableAlias)))
            return int(i);
    }
    return -1;
}

// The column hidden, with the criterion "= value" in every used row among 1 to 30 (row 1 when none).
void RestrictEveryRow(TspqQuery &query, const QString &tableAlias, const QString &column, qint32 value)
{
    int index = FindColumn(query, tableAlias, column);
    if (index < 0) {
        TspqQueryValue v;
        v.ValueAlias = column;
        v.TableAlias = tableAlias;
        v.Expression = column;
        v.Position = int(query.Values.size());
        query.Values.push_back(v);
        index = int(query.Values.size()) - 1;
    }
    const QString used = UsedCriteriaRows(query, index);
    TspqQueryValue &v = query.Values[size_t(index)];
    v.SetHidden(true);
    v.Filters.clear();
    auto put = [&](int row) {
        v.Filters.push_back({row, QStringLiteral("spqFilterEqual"), QString::number(value)});
    };
    if (used.isEmpty()) {
        put(1);
        return;
    }
    for (int row = 1; row <= 30 && row <= used.size(); ++row)
        if (used[row - 1] == u'1')
            put(row);
}

// A statement of the operator's own cannot take a join: its rows are kept when their QSO number is
// among those of the data source, so such a statement must give the column L_QSONR.
void RestrictOwnStatement(TspqQuery &query, const QString &numbers)
{
    query.SQL = QStringList{QStringLiteral("SELECT * FROM (") + query.SQL.join(u'\n') +
                            QStringLiteral(") WHERE L_QSONR IN (") + numbers + u')'};
}

bool StatementNames(const TspqQuery &query, const QString &table)
{
    return QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(table) +
                                  QStringLiteral("\\b"),
                              QRegularExpression::CaseInsensitiveOption)
        .match(query.SQL.join(u'\n'))
        .hasMatch();
}

} // namespace

bool QueryHasTable(const TspqQuery &query, QString &table)
{
    for (const TspqQueryTable &t : query.Tables)
        if (Same(t.TableName, table) || Same(t.TableAlias, table)) {
            table = t.TableAlias.isEmpty() ? t.TableName : t.TableAlias;
            return true;
        }
    return false;
}

QString UsedCriteriaRows(const TspqQuery &query, int skipValue)
{
    QString rows(32, u' ');
    bool any = false;
    for (size_t i = 0; i < query.Values.size(); ++i) {
        if (int(i) == skipValue)
            continue;
        for (const TspqQueryFilter &f : query.Values[i].Filters)
            if (f.Position >= 1 && f.Position <= 32) {
                rows[f.Position - 1] = u'1';
                any = true;
            }
    }
    return any ? rows : QString();
}

void RewriteQueryForGroup(TspqQuery &query, qint32 groupId)
{
    if (groupId == 0)
        return;
    if (query.HasOwnStatement()) {
        RestrictOwnStatement(query, groupId == -3 ? QStringLiteral("SELECT GQSONR FROM QSLTemp")
                                    : groupId == -2
                                        ? QStringLiteral("SELECT GQSONR FROM GRPTemp")
                                        : QStringLiteral("SELECT GQSONR FROM QSOGRP WHERE QGRPID = ") +
                                              QString::number(groupId));
        return;
    }
    const QString main = MainTable(query, {"QSO", "LOGBOOK", "QSLCARD"});
    if (main.isEmpty())
        return;
    const QString groupTable = groupId == -3   ? QStringLiteral("QSLTemp")
                               : groupId == -2 ? QStringLiteral("GRPTemp")
                                               : QStringLiteral("QSOGRP");
    const QString alias = EnsureTable(query, groupTable);
    AddJoin(query, main, alias, QStringLiteral("L_QSONR"), QStringLiteral("GQSONR"));
    if (groupId == -2 || groupId == -3)
        return;
    RestrictEveryRow(query, alias, QStringLiteral("QGRPID"), groupId);
}

void RewriteQueryForAward(TspqQuery &query, qint32 awardId, const QString &awardTable, QString &outTable)
{
    if (awardId == 0)
        return;
    for (const QString &name : {awardTable, QStringLiteral("ActiveAward"), QStringLiteral("Award_Ctrl")}) {
        outTable = name;
        QString probe = name;
        if (!name.isEmpty() &&
            (query.HasOwnStatement() ? StatementNames(query, name) : QueryHasTable(query, probe)))
            return;
    }
    if (query.HasOwnStatement()) {
        RestrictOwnStatement(query, QStringLiteral("SELECT A_QSONR FROM Award_Ctrl WHERE A_RepID = ") +
                                        QString::number(awardId));
        return;
    }
    const QString main = MainTable(query, {"QSO", "LOGBOOK", "QSLCARD"});
    if (main.isEmpty())
        return;
    const QString alias = EnsureTable(query, QStringLiteral("Award_Ctrl"));
    AddJoin(query, main, alias, QStringLiteral("L_QSONR"), QStringLiteral("A_QSONR"));
    RestrictEveryRow(query, alias, QStringLiteral("A_RepID"), awardId);
}

void EnsureQSONumberColumn(TspqQuery &query)
{
    if (query.HasOwnStatement())
        return; // what its rows carry is the statement's
    const QString main = MainTable(query, {"QSO", "LOGBOOK"});
    if (main.isEmpty())
        return;
    int index = FindColumn(query, {}, QStringLiteral("L_QSONR"));
    if (index < 0) {
        TspqQueryValue v;
        v.ValueAlias = QStringLiteral("L_QSONR");
        v.TableAlias = main;
        v.Expression = QStringLiteral("L_QSONR");
        v.Position = int(query.Values.size());
        query.Values.push_back(v);
        index = int(query.Values.size()) - 1;
    }
    TspqQueryValue &number = query.Values[size_t(index)];
    if (number.Hidden() && !number.Grouped() && !number.Aggregated())
        number.SetHidden(false);
    bool grouped = false;
    for (const TspqQueryValue &v : query.Values)
        grouped = grouped || v.Grouped();
    if (grouped && (number.Show == QLatin1String("spqShow") || number.Show == QLatin1String("spqHide")))
        number.Show = QStringLiteral("spqShowFirst");
}

} // namespace tnk::logview
