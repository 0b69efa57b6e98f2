#include "logview/query_editor.h"

#include <algorithm>
#include <functional>

namespace tnk::logview {

namespace {

struct TOperatorWord {
    const char *word;
    const char *op;
    bool needsBlank; // a word operator must stand apart from its value
};

// Longest first, so that "<>" is not read as "<".
const TOperatorWord kOperators[] = {
    {"Not Between", "spqFilterNotBetween", true},
    {"Between", "spqFilterBetween", true},
    {"Not Like", "spqFilterNotLike", true},
    {"Like", "spqFilterLike", true},
    {"In", "spqFilterSubSelect", true},
    {"<>", "spqFilterNotEqual", false},
    {">=", "spqFilterGE", false},
    {"<=", "spqFilterLE", false},
    {"=", "spqFilterEqual", false},
    {">", "spqFilterGT", false},
    {"<", "spqFilterLT", false},
};

QString Unique(const QString &name, const std::function<bool(const QString &)> &taken)
{
    QString unique = name;
    for (int n = 1; taken(unique); ++n)
        unique = name + u'_' + QString::number(n);
    return unique;
}

} // namespace

TspqQueryFilter ParseCriterion(const QString &text, int row)
{
    TspqQueryFilter f;
    f.Position = row;
    const QString t = text.trimmed();
    for (const TOperatorWord &o : kOperators) {
        const QString word = QString::fromLatin1(o.word);
        if (!t.startsWith(word, Qt::CaseInsensitive))
            continue;
        const QString rest = t.mid(word.size());
        if (o.needsBlank && !rest.isEmpty() && !rest.front().isSpace() && rest.front() != u'(')
            continue; // "Lima" is a value, not "Like"
        f.Operator = QString::fromLatin1(o.op);
        f.Filter = rest.trimmed();
        if (f.Operator == QLatin1String("spqFilterSubSelect")) {
            if (f.Filter.startsWith(u'(') && f.Filter.endsWith(u')'))
                f.Filter = f.Filter.mid(1, f.Filter.size() - 2).trimmed();
        }
        // The statements run in ANSI mode, whose wildcard is "%": the "*" the operator types is one.
        if (f.Operator == QLatin1String("spqFilterLike") || f.Operator == QLatin1String("spqFilterNotLike"))
            f.Filter.replace(u'*', u'%');
        return f;
    }
    f.Filter = t;
    return f;
}

QString CriterionText(const TspqQueryFilter &filter)
{
    if (filter.Operator == QLatin1String("spqFilterEqual"))
        return filter.Filter;
    for (const TOperatorWord &o : kOperators)
        if (filter.Operator == QLatin1String(o.op)) {
            if (filter.Operator == QLatin1String("spqFilterSubSelect"))
                return QStringLiteral("In (") + filter.Filter + u')';
            return QString::fromLatin1(o.word) + u' ' + filter.Filter;
        }
    return filter.Filter;
}

const QStringList &ValueFunctions()
{
    static const QStringList functions = {QString(), "Group",   "Sum",   "Count", "Min",
                                          "Max",     "Average", "First", "Last"};
    return functions;
}

QString ValueFunction(const TspqQueryValue &value)
{
    return value.Show.mid(7);
}

void SetValueFunction(TspqQueryValue &value, const QString &function)
{
    value.Show = (value.Hidden() ? QStringLiteral("spqHide") : QStringLiteral("spqShow")) +
                 (ValueFunctions().contains(function) ? function : QString());
}

TQueryEditor::TQueryEditor(const TspqQuery &query, const TspqTNKDataModel &model, jet::Connection *connection)
    : m_query(query), m_model(model), m_connection(connection)
{
}

const TspqQueryTable *TQueryEditor::TableByAlias(const QString &alias) const
{
    for (const TspqQueryTable &t : m_query.Tables)
        if ((t.TableAlias.isEmpty() ? t.TableName : t.TableAlias).compare(alias, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString TQueryEditor::AddTable(const QString &modelTable)
{
    const TModelTable *table = m_model.FindTable(modelTable);
    if (!table)
        return {};
    const QString alias = Unique(table->Alias.isEmpty() ? table->TableName : table->Alias,
                                 [this](const QString &name) { return TableByAlias(name) != nullptr; });
    // The model's joins to the tables there already, each table by the first alias it has.
    for (const TModelJoin &j : m_model.JoinsOf(table->Alias)) {
        const bool left = j.LeftTable.compare(table->Alias, Qt::CaseInsensitive) == 0;
        const TModelTable *other = m_model.FindTable(left ? j.RightTable : j.LeftTable);
        if (!other || other == table)
            continue;
        for (const TspqQueryTable &t : m_query.Tables) {
            if (t.TableName.compare(other->TableName, Qt::CaseInsensitive) != 0)
                continue;
            const QString there = t.TableAlias.isEmpty() ? t.TableName : t.TableAlias;
            TspqJoin join;
            join.LeftTableAlias = left ? alias : there;
            join.RightTableAlias = left ? there : alias;
            join.Sequence = int(m_query.Joins.size());
            join.Fields.push_back({j.LeftField, j.RightField});
            m_query.Joins.push_back(join);
            break;
        }
    }
    m_query.Tables.push_back({alias, table->TableName});
    return alias;
}

void TQueryEditor::RemoveTable(int index)
{
    if (index < 0 || index >= int(m_query.Tables.size()))
        return;
    const TspqQueryTable &t = m_query.Tables[size_t(index)];
    const QString alias = t.TableAlias.isEmpty() ? t.TableName : t.TableAlias;
    auto same = [&alias](const QString &a) { return a.compare(alias, Qt::CaseInsensitive) == 0; };
    std::erase_if(m_query.Joins,
                  [&](const TspqJoin &j) { return same(j.LeftTableAlias) || same(j.RightTableAlias); });
    std::erase_if(m_query.Values, [&](const TspqQueryValue &v) { return same(v.TableAlias); });
    m_query.Tables.erase(m_query.Tables.begin() + index);
}

QStringList TQueryEditor::FieldsOf(const QString &tableAlias) const
{
    QStringList fields;
    const TspqQueryTable *t = TableByAlias(tableAlias);
    if (!t)
        return fields;
    if (const TModelTable *m = m_model.FindTable(t->TableName)) {
        for (const TModelField &f : m->Fields)
            fields << f.Alias;
        return fields;
    }
    if (m_connection && m_connection->isOpen() && m_connection->tableOrViewExists(t->TableName))
        for (const jet::ColumnInfo &c : m_connection->columns(t->TableName))
            fields << c.name;
    return fields;
}

bool TQueryEditor::AddJoin(const QString &leftTable, const QString &leftField, const QString &rightTable,
                           const QString &rightField, const QString &joinType)
{
    const TspqQueryTable *left = TableByAlias(leftTable);
    const TspqQueryTable *right = TableByAlias(rightTable);
    if (!left || !right || left == right || leftField.trimmed().isEmpty() || rightField.trimmed().isEmpty())
        return false;
    // A join compares columns: a field the model names for a column is that column.
    auto column = [this](const TspqQueryTable &table, const QString &field) {
        if (const TModelTable *m = m_model.FindTable(table.TableName))
            for (const TModelField &f : m->Fields)
                if (f.Alias.compare(field, Qt::CaseInsensitive) == 0 && !f.Expression.startsWith(u'$'))
                    return f.Expression;
        return field;
    };
    TspqJoin join;
    join.LeftTableAlias = left->TableAlias.isEmpty() ? left->TableName : left->TableAlias;
    join.RightTableAlias = right->TableAlias.isEmpty() ? right->TableName : right->TableAlias;
    join.JoinType = joinType;
    join.Sequence = int(m_query.Joins.size());
    join.Fields.push_back({column(*left, leftField.trimmed()), column(*right, rightField.trimmed())});
    m_query.Joins.push_back(join);
    return true;
}

void TQueryEditor::RemoveJoin(int index)
{
    if (index >= 0 && index < int(m_query.Joins.size()))
        m_query.Joins.erase(m_query.Joins.begin() + index);
}

QString TQueryEditor::JoinText(int index) const
{
    if (index < 0 || index >= int(m_query.Joins.size()))
        return {};
    const TspqJoin &j = m_query.Joins[size_t(index)];
    QStringList parts;
    for (const TspqJoinField &f : j.Fields)
        parts << j.LeftTableAlias + u'.' + f.LeftFieldAlias + QStringLiteral(" = ") + j.RightTableAlias +
                     u'.' + f.RightFieldAlias;
    QString text = parts.join(QStringLiteral(" and "));
    if (j.JoinType == QLatin1String("spqJoinLeft"))
        text += QStringLiteral(" (left)");
    else if (j.JoinType == QLatin1String("spqJoinRight"))
        text += QStringLiteral(" (right)");
    return text;
}

int TQueryEditor::AddValue(const QString &tableAlias, const QString &field)
{
    const TspqQueryTable *t = TableByAlias(tableAlias);
    if (!t || field.trimmed().isEmpty())
        return -1;
    TspqQueryValue v;
    v.TableAlias = t->TableAlias.isEmpty() ? t->TableName : t->TableAlias;
    v.Expression = field.trimmed();
    if (const TModelTable *m = m_model.FindTable(t->TableName))
        for (const TModelField &f : m->Fields)
            if (f.Alias.compare(v.Expression, Qt::CaseInsensitive) == 0) {
                v.Expression = f.Expression;
                break;
            }
    v.ValueAlias = Unique(field.trimmed(), [this](const QString &name) {
        return std::any_of(m_query.Values.begin(), m_query.Values.end(), [&name](const TspqQueryValue &o) {
            return o.ValueAlias.compare(name, Qt::CaseInsensitive) == 0;
        });
    });
    v.Position = int(m_query.Values.size());
    m_query.Values.push_back(v);
    return int(m_query.Values.size()) - 1;
}

void TQueryEditor::RemoveValue(int index)
{
    if (index >= 0 && index < int(m_query.Values.size()))
        m_query.Values.erase(m_query.Values.begin() + index);
}

void TQueryEditor::MoveValue(int from, int to)
{
    const int n = int(m_query.Values.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    TspqQueryValue v = m_query.Values[size_t(from)];
    m_query.Values.erase(m_query.Values.begin() + from);
    m_query.Values.insert(m_query.Values.begin() + to, v);
}

void TQueryEditor::SetCriterion(int value, int row, const QString &text)
{
    if (value < 0 || value >= int(m_query.Values.size()) || row < 1)
        return;
    std::vector<TspqQueryFilter> &filters = m_query.Values[size_t(value)].Filters;
    std::erase_if(filters, [row](const TspqQueryFilter &f) { return f.Position == row; });
    const TspqQueryFilter f = ParseCriterion(text, row);
    if (!f.Filter.isEmpty())
        filters.push_back(f);
    std::stable_sort(filters.begin(), filters.end(), [](const TspqQueryFilter &a, const TspqQueryFilter &b) {
        return a.Position < b.Position;
    });
}

QString TQueryEditor::Criterion(int value, int row) const
{
    if (value < 0 || value >= int(m_query.Values.size()))
        return {};
    for (const TspqQueryFilter &f : m_query.Values[size_t(value)].Filters)
        if (f.Position == row)
            return CriterionText(f);
    return {};
}

int TQueryEditor::CriteriaRows() const
{
    int rows = 0;
    for (const TspqQueryValue &v : m_query.Values)
        for (const TspqQueryFilter &f : v.Filters)
            rows = std::max(rows, f.Position);
    return rows;
}

QString TQueryEditor::SQL(QString *error) const
{
    if (!m_connection || !m_connection->isOpen()) {
        if (error)
            *error = QStringLiteral("Error: The log database is not connected");
        return {};
    }
    try {
        return BuildQuerySQL(m_query, *m_connection);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return {};
    }
}

} // namespace tnk::logview
