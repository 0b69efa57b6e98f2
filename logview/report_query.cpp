#include "logview/report_query.h"

#include "core/base/translate.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"
#include "platform/jet/translator.h"

#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace tnk::logview {

using jet::quotedName;

void TspqQueryValue::SetHidden(bool hidden)
{
    const QString rest = Show.mid(Show.startsWith(QLatin1String("spqHide")) ? 7 : 7);
    Show = (hidden ? QStringLiteral("spqHide") : QStringLiteral("spqShow")) + rest;
}

QString QuoteReservedFieldName(const QString &name)
{
    const QString t = name.trimmed();
    for (const char *word : {"Note", "Band", "Action"})
        if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return u'[' + t + u']';
    return t;
}

namespace {

// How a statement writes names and texts: bracketed names and Jet's double quotes for the engine, or
// plain words and single quotes where a name allows it, the form statistic checks are read in.
struct TSqlForm {
    bool plain = false;

    QString Name(const QString &name) const
    {
        static const QRegularExpression word(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        static const QStringList reserved = {"Action", "Band",   "Date", "From",  "Group", "Note",
                                             "Order",  "Select", "Time", "Value", "Where"};
        if (plain && word.match(name).hasMatch() && !reserved.contains(name, Qt::CaseInsensitive))
            return name;
        return quotedName(name);
    }
    QString Text(const QString &text) const { return jet::quoted(text, plain ? u'\'' : u'"'); }
};

QString Expr(const TspqQueryValue &v, const TSqlForm &form)
{
    if (v.Expression.startsWith(u'$')) {
        const QString e = v.Expression.mid(1).trimmed();
        if (e.isEmpty() || e.contains(u';'))
            throw QueryError(QStringLiteral("Error: The expression of %1 is not valid").arg(v.ValueAlias));
        return e;
    }
    if (v.Expression.trimmed().isEmpty())
        throw QueryError(QStringLiteral("Error: The value %1 has no column").arg(v.ValueAlias));
    const QString column = form.Name(v.Expression.trimmed());
    return v.TableAlias.isEmpty() ? column : form.Name(v.TableAlias) + u'.' + column;
}

QString Aggregate(const TspqQueryValue &v, const QString &expr)
{
    static const std::map<QString, QString> functions = {
        {"Sum", "Sum"},     {"Count", "Count"}, {"Min", "Min"},  {"Max", "Max"},
        {"Average", "Avg"}, {"First", "First"}, {"Last", "Last"}};
    const QString kind = v.Show.mid(7); // after spqShow / spqHide
    const auto it = functions.find(kind);
    return it == functions.end() ? expr : it->second + u'(' + expr + u')';
}

// A criterion ":Name" asks its value when the query runs.
QString ParameterName(const QString &raw)
{
    static const QRegularExpression parameter(QStringLiteral("^:([A-Za-z_][A-Za-z0-9_]*)$"));
    const QRegularExpressionMatch m = parameter.match(raw.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

const QRegularExpression &BetweenAnd()
{
    static const QRegularExpression andWord(QStringLiteral("\\s+and\\s+"),
                                            QRegularExpression::CaseInsensitiveOption);
    return andWord;
}

// One literal of a criterion: a parameter, a number, a #date#, or a text (quotes around it are the
// operator's).
QString Literal(const QString &raw, const TSqlForm &form)
{
    const QString t = raw.trimmed();
    if (const QString name = ParameterName(t); !name.isEmpty())
        return u':' + name.toLower(); // bound when the query opens, never written into the text
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    static const QRegularExpression date(
        QStringLiteral("^#\\d{1,2}/\\d{1,2}/\\d{4}( \\d{1,2}:\\d{2}(:\\d{2})?)?#$"));
    if (number.match(t).hasMatch() || date.match(t).hasMatch())
        return t;
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return t;
    if (t.size() >= 2 && (t.front() == u'\'' || t.front() == u'"') && t.back() == t.front())
        return form.Text(t.mid(1, t.size() - 2).replace(QString(2, t.front()), QString(t.front())));
    return form.Text(t);
}

QString Condition(const QString &expr, const TspqQueryFilter &f, const TSqlForm &form)
{
    static const std::map<QString, QString> simple = {
        {"spqFilterEqual", "="},   {"spqFilterGT", ">"},
        {"spqFilterGE", ">="},     {"spqFilterLT", "<"},
        {"spqFilterLE", "<="},     {"spqFilterNotEqual", "<>"},
        {"spqFilterLike", "Like"}, {"spqFilterNotLike", "Not Like"}};
    if (const auto it = simple.find(f.Operator); it != simple.end()) {
        if (f.Filter.trimmed().compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
            return expr + (f.Operator == QLatin1String("spqFilterNotEqual") ? QStringLiteral(" Is Not Null")
                                                                            : QStringLiteral(" Is Null"));
        return expr + u' ' + it->second + u' ' + Literal(f.Filter, form);
    }
    if (f.Operator == QLatin1String("spqFilterBetween") ||
        f.Operator == QLatin1String("spqFilterNotBetween")) {
        const QStringList bounds = f.Filter.split(BetweenAnd());
        if (bounds.size() != 2)
            throw QueryError(QStringLiteral("Error: \"%1\" is not a range").arg(f.Filter));
        return expr +
               (f.Operator == QLatin1String("spqFilterNotBetween") ? QStringLiteral(" Not Between ")
                                                                   : QStringLiteral(" Between ")) +
               Literal(bounds[0], form) + QStringLiteral(" And ") + Literal(bounds[1], form);
    }
    if (f.Operator == QLatin1String("spqFilterSubSelect")) {
        const QString sub = f.Filter.trimmed();
        if (!sub.startsWith(QLatin1String("select"), Qt::CaseInsensitive) || sub.contains(u';'))
            throw QueryError(QStringLiteral("Error: \"%1\" is not a sub-select").arg(f.Filter));
        return expr + QStringLiteral(" In (") + sub + u')';
    }
    throw QueryError(QStringLiteral("Error: Unknown criterion %1").arg(f.Operator));
}

QString JoinOperator(const QString &op)
{
    static const std::map<QString, QString> ops = {{"spqJoinEqual", "="}, {"spqJoinGT", ">"},
                                                   {"spqJoinGE", ">="},   {"spqJoinLT", "<"},
                                                   {"spqJoinLE", "<="},   {"spqJoinNotEqual", "<>"}};
    const auto it = ops.find(op);
    return it == ops.end() ? QStringLiteral("=") : it->second;
}

QString FromClause(const TspqQuery &query, jet::Connection &connection, const TSqlForm &form)
{
    std::map<QString, QString> refs; // upper alias -> table reference
    QStringList aliases;
    for (const TspqQueryTable &t : query.Tables) {
        const QString name = t.TableName.trimmed();
        if (name.isEmpty() || !connection.tableOrViewExists(name))
            throw QueryError(
                QStringLiteral("Error: The table \"%1\" is not in the database").arg(t.TableName));
        const QString alias = t.TableAlias.isEmpty() ? name : t.TableAlias;
        QString ref = form.Name(name);
        if (alias.compare(name, Qt::CaseInsensitive) != 0)
            ref += QStringLiteral(" AS ") + form.Name(alias);
        refs[alias.toUpper()] = ref;
        aliases << alias;
    }
    std::vector<const TspqJoin *> joins;
    for (const TspqJoin &j : query.Joins)
        joins.push_back(&j);
    std::stable_sort(joins.begin(), joins.end(),
                     [](const TspqJoin *a, const TspqJoin *b) { return a->Sequence < b->Sequence; });

    // Chains of joined tables; a table in no join stands alone.
    struct Chain {
        QString text;
        QStringList members; // upper aliases
    };
    std::vector<Chain> chains;
    auto chainOf = [&](const QString &alias) -> int {
        for (size_t c = 0; c < chains.size(); ++c)
            if (chains[c].members.contains(alias.toUpper()))
                return int(c);
        return -1;
    };
    auto refOf = [&](const QString &alias) {
        const auto it = refs.find(alias.toUpper());
        if (it == refs.end())
            throw QueryError(QStringLiteral("Error: The join names the unknown table %1").arg(alias));
        return it->second;
    };
    for (const TspqJoin *j : joins) {
        QString on;
        for (const TspqJoinField &f : j->Fields) {
            if (!on.isEmpty())
                on += QStringLiteral(" AND ");
            on += form.Name(j->LeftTableAlias) + u'.' + form.Name(f.LeftFieldAlias) + u' ' +
                  JoinOperator(f.JoinOper) + u' ' + form.Name(j->RightTableAlias) + u'.' +
                  form.Name(f.RightFieldAlias);
        }
        if (on.isEmpty())
            continue;
        QString type = j->JoinType == QLatin1String("spqJoinLeft")    ? QStringLiteral("LEFT JOIN")
                       : j->JoinType == QLatin1String("spqJoinRight") ? QStringLiteral("RIGHT JOIN")
                                                                      : QStringLiteral("INNER JOIN");
        int lc = chainOf(j->LeftTableAlias), rc = chainOf(j->RightTableAlias);
        if (lc >= 0 && lc == rc) {
            // Both sides joined already: the condition narrows the last join of the chain.
            chains[size_t(lc)].text = u'(' + chains[size_t(lc)].text + u')';
            chains[size_t(lc)].text.replace(chains[size_t(lc)].text.size() - 1, 1,
                                            QStringLiteral(" AND ") + on + u')');
            continue;
        }
        if (lc < 0 && rc < 0) {
            chains.push_back({refOf(j->LeftTableAlias), {j->LeftTableAlias.toUpper()}});
            lc = int(chains.size()) - 1;
        }
        if (lc < 0) {
            // The right side is in a chain: join the left table to it, mirrored.
            if (type == QLatin1String("LEFT JOIN"))
                type = QStringLiteral("RIGHT JOIN");
            else if (type == QLatin1String("RIGHT JOIN"))
                type = QStringLiteral("LEFT JOIN");
            Chain &c = chains[size_t(rc)];
            c.text = u'(' + c.text + QStringLiteral(") ") + type + u' ' + refOf(j->LeftTableAlias) +
                     QStringLiteral(" ON ") + on;
            c.members << j->LeftTableAlias.toUpper();
            continue;
        }
        Chain &c = chains[size_t(lc)];
        QString right = refOf(j->RightTableAlias);
        if (rc >= 0) { // two chains meet
            right = u'(' + chains[size_t(rc)].text + u')';
            c.members += chains[size_t(rc)].members;
        } else {
            c.members << j->RightTableAlias.toUpper();
        }
        c.text = (c.members.size() > 2 ? u'(' + c.text + u')' : c.text) + u' ' + type + u' ' + right +
                 QStringLiteral(" ON ") + on;
        if (rc >= 0)
            chains.erase(chains.begin() + rc);
    }
    QStringList parts;
    for (const Chain &c : chains)
        parts << c.text;
    for (const QString &alias : aliases)
        if (chainOf(alias) < 0)
            parts << refs[alias.toUpper()];
    return parts.join(QStringLiteral(", "));
}

} // namespace

namespace {

// The clauses of the statement the query's tables and values give, each with its keyword.
QStringList StatementClauses(const TspqQuery &query, jet::Connection &connection, const TSqlForm &form)
{
    if (query.Tables.empty())
        throw QueryError(QStringLiteral("Error: The query has no tables"));
    QStringList select, groupBy, orderBy;
    std::map<int, QStringList> rows;
    bool aggregated = false;
    for (const TspqQueryValue &v : query.Values)
        aggregated = aggregated || v.Aggregated();
    for (const TspqQueryValue &v : query.Values) {
        const QString expr = Expr(v, form);
        const QString out = v.Aggregated() ? Aggregate(v, expr) : expr;
        // A plain statement names a column only where the name differs from the column's own.
        const bool named = !v.ValueAlias.isEmpty() &&
                           !(form.plain && !v.Aggregated() &&
                             v.ValueAlias.compare(v.Expression.trimmed(), Qt::CaseInsensitive) == 0);
        if (!v.Hidden())
            select << out + (named ? QStringLiteral(" AS ") + form.Name(v.ValueAlias) : QString());
        if (aggregated && (v.Grouped() || (!v.Aggregated() && !v.Hidden())))
            groupBy << expr;
        if (v.Sort == QLatin1String("spqSortAscending"))
            orderBy << out;
        else if (v.Sort == QLatin1String("spqSortDescending"))
            orderBy << out + QStringLiteral(" DESC");
        for (const TspqQueryFilter &f : v.Filters)
            rows[f.Position] << Condition(v.Aggregated() ? out : expr, f, form);
    }
    if (select.isEmpty())
        throw QueryError(QStringLiteral("Error: The query shows no values"));
    QStringList clauses{QStringLiteral("SELECT ") +
                            (query.IsDistinct ? QStringLiteral("DISTINCT ") : QString()) +
                            select.join(QStringLiteral(", ")),
                        QStringLiteral("FROM ") + FromClause(query, connection, form)};
    QStringList where;
    for (const auto &[position, conditions] : rows)
        where << (rows.size() == 1 && form.plain ? conditions.join(QStringLiteral(" AND "))
                                                 : u'(' + conditions.join(QStringLiteral(" AND ")) + u')');
    if (!where.isEmpty())
        clauses << QStringLiteral("WHERE ") + where.join(QStringLiteral(" OR "));
    if (!groupBy.isEmpty())
        clauses << QStringLiteral("GROUP BY ") + groupBy.join(QStringLiteral(", "));
    if (!orderBy.isEmpty())
        clauses << QStringLiteral("ORDER BY ") + orderBy.join(QStringLiteral(", "));
    return clauses;
}

} // namespace

QString BuildQuerySQL(const TspqQuery &query, jet::Connection &connection)
{
    if (query.HasOwnStatement())
        return query.SQL.join(u'\n');
    return StatementClauses(query, connection, TSqlForm()).join(u' ');
}

QStringList BuildPlainQueryLines(const TspqQuery &query, jet::Connection &connection)
{
    if (query.HasOwnStatement())
        return query.SQL;
    return StatementClauses(query, connection, TSqlForm{true});
}

QStringList QueryParameterNames(const TspqQuery &query)
{
    QStringList names;
    auto add = [&names](const QString &raw) {
        const QString name = ParameterName(raw);
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    };
    if (query.HasOwnStatement()) {
        static const QRegularExpression parameter(QStringLiteral("'[^']*'|\"[^\"]*\"|\\[[^\\]]*\\]|"
                                                                 "(:[A-Za-z_][A-Za-z0-9_]*)"));
        for (auto it = parameter.globalMatch(query.SQL.join(u'\n')); it.hasNext();)
            if (const QString name = it.next().captured(1); !name.isEmpty())
                add(name);
        return names;
    }
    for (const TspqQueryValue &v : query.Values)
        for (const TspqQueryFilter &f : v.Filters) {
            if (f.Operator == QLatin1String("spqFilterSubSelect"))
                continue;
            if (f.Operator == QLatin1String("spqFilterBetween") ||
                f.Operator == QLatin1String("spqFilterNotBetween")) {
                for (const QString &bound : f.Filter.split(BetweenAnd()))
                    add(bound);
            } else {
                add(f.Filter);
            }
        }
    return names;
}

namespace {

QString notPlainSelect()
{
    return TranslateText(QStringLiteral("The query is not a plain select"));
}

// The schema's version in every database of the handle: a statement judged under one set of versions is
// judged the same again under it.
std::vector<qint64> SchemaVersions(sqlite3 *db)
{
    std::vector<qint64> versions;
    for (int i = 0; const char *name = sqlite3_db_name(db, i); ++i) {
        const QByteArray text = "PRAGMA \"" + QByteArray(name).replace('"', "\"\"") + "\".schema_version";
        sqlite3_stmt *pragma = nullptr;
        qint64 version = -1;
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &pragma, nullptr) == SQLITE_OK &&
            sqlite3_step(pragma) == SQLITE_ROW)
            version = sqlite3_column_int64(pragma, 0);
        sqlite3_finalize(pragma);
        versions.push_back(version);
    }
    return versions;
}

// Statements found plain selects, per connection and schema: a window sorted or opened again asks for
// statements judged before, and each judgement is a translation and a preparation.
struct JudgedStatements {
    quint64 openSerial = 0;
    std::vector<qint64> versions;
    QSet<QString> plain;
};

JudgedStatements &Judged(jet::Connection &connection, const std::vector<qint64> &versions)
{
    thread_local JudgedStatements judged;
    const quint64 serial = connection.dataStamp().openSerial;
    if (judged.openSerial != serial || judged.versions != versions || judged.plain.size() >= 256)
        judged = {serial, versions, {}};
    return judged;
}

QString JudgePlainSelect(jet::Connection &connection, const QString &jetSql);

} // namespace

QString PlainSelectProblem(jet::Connection &connection, const QString &jetSql)
{
    if (!connection.handle())
        return JudgePlainSelect(connection, jetSql);
    const std::vector<qint64> versions = SchemaVersions(connection.handle());
    if (std::find(versions.begin(), versions.end(), -1) != versions.end())
        return JudgePlainSelect(connection, jetSql);
    QSet<QString> &plain = Judged(connection, versions).plain;
    if (plain.contains(jetSql))
        return {};
    QString problem = JudgePlainSelect(connection, jetSql);
    // A preparation may fail for a moment (a lock) or for good: only what passed is kept. A schema changed
    // meanwhile has other versions: what is kept under these is not found again.
    if (problem.isEmpty())
        plain.insert(jetSql);
    return problem;
}

namespace {

QString JudgePlainSelect(jet::Connection &connection, const QString &jetSql)
{
    QString native;
    jet::Translation translation;
    try {
        translation = connection.translation(jetSql);
        const jet::StatementKind kind = translation.kind;
        if (kind != jet::StatementKind::Plain && kind != jet::StatementKind::Transform &&
            kind != jet::StatementKind::Parameters)
            return notPlainSelect();
        native = kind == jet::StatementKind::Plain ? translation.sql : connection.translate(jetSql);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what()); // what the translator refuses is not run either
    }
    if (!connection.handle())
        return QStringLiteral("no database");
    const QByteArray text = native.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    // A statement from a definition file or the operator may read and compute, nothing else: no ATTACH,
    // PRAGMA, writes or schema changes, which a read-only verdict alone lets through in part.
    bool denied = false;
    const int rc = connection.prepareReadOnly(text, &statement, &tail, &denied);
    QString problem;
    if (denied)
        problem = notPlainSelect();
    else if (rc != SQLITE_OK)
        problem = QString::fromUtf8(sqlite3_errmsg(connection.handle()));
    else if (!statement || !sqlite3_stmt_readonly(statement))
        problem = notPlainSelect();
    else if (tail) {
        // One statement only: nothing but blanks and a final ";" may follow.
        for (const char *p = tail; *p && problem.isEmpty(); ++p)
            if (!isspace(static_cast<unsigned char>(*p)) && *p != ';')
                problem = notPlainSelect();
    }
    // The statement checked is the one the caller runs next: the connection keeps it for that.
    if (problem.isEmpty() && translation.kind == jet::StatementKind::Plain)
        connection.keepPrepared(jetSql, translation, statement);
    else
        sqlite3_finalize(statement);
    return problem;
}

} // namespace

bool IsReadOnlyStatement(jet::Connection &connection, const QString &jetSql)
{
    return PlainSelectProblem(connection, jetSql).isEmpty();
}

void RequirePlainSelect(jet::Connection &connection, const QString &jetSql)
{
    if (const QString problem = PlainSelectProblem(connection, jetSql); !problem.isEmpty())
        throw QueryError(QStringLiteral("Error: ") + problem + QStringLiteral(": ") + jetSql);
}

void RunQuery(const TspqQuery &query, jet::Connection &connection, dataset::TDataSet &dataSet,
              const QVariantMap &parameters)
{
    const QString sql = BuildQuerySQL(query, connection);
    RequirePlainSelect(connection, sql);
    jet::Params params;
    for (const QString &name : QueryParameterNames(query)) {
        QVariant value;
        for (auto it = parameters.begin(); it != parameters.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                value = it.value();
        params.bind(name.toLower(), value);
    }
    dataSet.Close();
    dataSet.SetConnection(&connection);
    dataSet.SetSQL(sql, params);
    dataSet.SetReadOnly(true);
    dataSet.SetBounded(TranslateText(QStringLiteral("Die Abfrage wird ausgeführt")));
    dataSet.Open();
    for (const TspqQueryValue &v : query.Values)
        if (!v.Hidden() && !v.ValueAlias.isEmpty())
            if (dataset::TField *f = dataSet.FindField(v.ValueAlias))
                f->SetDisplayLabel(v.ValueAlias);
}

} // namespace tnk::logview
