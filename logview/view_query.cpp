/*
 * Builds the statement a log view runs from a base statement and several pending parts. SetBase
 * cuts the base into clause lines, drops its ORDER BY and finds where a condition can go;
 * NeedsRebuild compares pending parts with their applied copies; Compose makes the pending parts
 * the applied ones and works them into a copy of the base lines. FieldExprs has to be filled
 * between SetBase and Compose, since order terms that match none of its entries are dropped.
 * LeanStatements works on finished lines alone. The splitting at clauses and commas rests on one
 * scan that passes over quotes and brackets.
 */
#include "logview/view_query.h"

#include "core/base/sql_text.h"
#include "core/db/field_map.h"
#include "platform/jet/jet_types.h"

#include <QRegularExpression>

namespace tnk::logview {

namespace {

// Calls visit(i) for each character of the text from `from` on that stands outside brackets and quotes;
// visit returns false to stop.
template <class Visit> void ScanTopLevel(const QString &text, int from, Visit visit)
{
    // Zero only outside round brackets. The count starts at zero wherever `from` is, so `from`
    // itself has to stand outside brackets and quotes.
    int depth = 0;
    // The character that ends the current quoted stretch, null outside one. A doubled quote, as in
    // 'O''Brien', closes and reopens at once, so the rest still counts as quoted.
    QChar quote;
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        // A square bracket is treated as a quote that ends at ], so a comma or keyword inside a
        // bracketed name is passed over.
        if (c == u'"' || c == u'\'')
            quote = c;
        else if (c == u'[')
            quote = u']';
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (depth == 0 && !visit(i))
            return;
    }
}

// The pieces of a text between its commas outside brackets and quotes, with where each starts.
std::vector<std::pair<int, QString>> SplitTopLevel(const QString &text)
{
    std::vector<std::pair<int, QString>> out;
    int start = 0;
    ScanTopLevel(text, 0, [&](int i) {
        if (text[i] == u',') {
            out.emplace_back(start, text.mid(start, i - start));
            start = i + 1;
        }
        return true;
    });
    // The last piece has no comma behind it, so there is always at least one: an empty text gives
    // one empty piece at 0, a trailing comma an empty last piece.
    out.emplace_back(start, text.mid(start));
    return out;
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Position of a keyword outside brackets and quotes, as a whole word; -1 when none.
int FindTopLevelWord(const QString &text, const QString &word, int from = 0)
{
    // Only the text is put in capitals, so the word has to be passed in capitals. A word with a
    // blank in it, such as GROUP BY, matches only with exactly one blank.
    const QString upper = text.toUpper();
    int found = -1;
    ScanTopLevel(text, from, [&](int i) {
        // Both neighbours are tested, so FROM is not found in FROM_DATE or VALID_FROM.
        if (upper.mid(i, word.size()) == word && (i == 0 || !IsWordChar(upper[i - 1])) &&
            (i + word.size() >= upper.size() || !IsWordChar(upper[i + word.size()]))) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

QString Parenthesised(const QString &condition)
{
    return u'(' + condition + u')';
}

} // namespace

QStringList SplitStatementLines(const QString &sql)
{
    // Lines taken over like this get no brackets round their WHERE condition.
    if (sql.contains(u'\n'))
        return sql.split(u'\n');
    struct Cut {
        int at;
        bool where;
    };
    std::vector<Cut> cuts;
    for (const char *word : {"FROM", "WHERE", "GROUP BY", "HAVING", "ORDER BY"}) {
        // Only the first place of each word counts, and a subquery in round brackets is passed
        // over by the scan. Position 0 is no cut, since the first line starts there anyway.
        const int at = FindTopLevelWord(sql, QLatin1String(word));
        if (at > 0)
            cuts.push_back({at, qstrcmp(word, "WHERE") == 0});
    }
    // The words were searched in a fixed order; each line has to end where the next clause in the
    // text starts.
    std::sort(cuts.begin(), cuts.end(), [](const Cut &a, const Cut &b) { return a.at < b.at; });
    QStringList lines;
    int start = 0;
    bool where = false;
    // `where` describes the clause beginning at `start`, so both change only after the line before
    // has been added. SELECT A FROM T WHERE X = 1 OR Y = 2 gives SELECT A, FROM T and WHERE (X = 1
    // OR Y = 2); thanks to the brackets a condition joined on later applies to the whole OR.
    auto add = [&](int end) {
        QString line = sql.mid(start, end - start).trimmed();
        if (where)
            line = QStringLiteral("WHERE ") + Parenthesised(line.mid(5).trimmed());
        lines << line;
    };
    for (const Cut &c : cuts) {
        add(c.at);
        start = c.at;
        where = c.where;
    }
    add(int(sql.size()));
    return lines;
}

TLeanStatements LeanStatements(const QStringList &lines, const QString &keyField)
{
    static const QRegularExpression plainSelect(QStringLiteral("^SELECT\\s+(?!DISTINCT\\b|DISTINCTROW\\b|TOP\\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
    // QSO has to be the only thing read: a join or an alias behind it fails the match, and the
    // result is empty.
    static const QRegularExpression qsoView(QStringLiteral("^FROM\\s+(\\[QSO\\]|QSO)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression grouping(QStringLiteral("^(GROUP\\s+BY|HAVING|UNION)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression order(QStringLiteral("^ORDER\\s+BY\\s+(.*\\S)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression descending(QStringLiteral("\\bDesc\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The shortest statement that qualifies has three lines: SELECT, FROM and ORDER BY.
    if (lines.size() < 3 || keyField.isEmpty() || !plainSelect.match(lines.first().trimmed()).hasMatch())
        return {};
    int from = -1;
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (grouping.match(line).hasMatch())
            return {};
        if (line.startsWith(QLatin1String("FROM"), Qt::CaseInsensitive) && from < 0) {
            if (!qsoView.match(line).hasMatch())
                return {};
            from = i;
        }
    }
    const QRegularExpressionMatch last = order.match(lines.last().trimmed());
    if (from < 0 || !last.hasMatch())
        return {};
    const QString key = jet::quotedName(keyField);
    QString orderList = last.captured(1);
    // The key takes the direction of the last term: "L_DATE, L_TIME Desc" gets the key with Desc,
    // "L_DATE Desc, L_TIME" gets it ascending. An order text that already contains the key's name
    // stays as it is.
    if (!orderList.contains(keyField, Qt::CaseInsensitive))
        orderList += QStringLiteral(", ") + key + (descending.match(orderList).hasMatch() ? QStringLiteral(" Desc")
                                                                                          : QString());
    const QStringList where = lines.mid(from + 1, lines.size() - from - 2);
    // LOGBOOK runs under the alias QSO, so that conditions and order terms written with QSO in
    // front still resolve.
    const QString table = QStringLiteral("FROM [LOGBOOK] AS [QSO]");
    TLeanStatements lean;
    lean.Statement = (lines.mid(0, lines.size() - 1) << QStringLiteral("Order by ") + orderList).join(u'\n');
    lean.Unordered = lines.mid(0, lines.size() - 1).join(u'\n');
    lean.Count = (QStringList{QStringLiteral("SELECT Count(*) AS [Rows]"), table} + where).join(u'\n');
    lean.Keys = (QStringList{QStringLiteral("SELECT [QSO].%1 AS %1").arg(key), table} + where
                 << QStringLiteral("Order by ") + orderList)
                    .join(u'\n');
    // The terms one by one, and the condition of the rows without its WHERE.
    static const QRegularExpression whereWord(QStringLiteral("^\\s*WHERE\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ascending(QStringLiteral("\\s+Asc\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString condition = where.join(u'\n');
    const QRegularExpressionMatch w = whereWord.match(condition);
    // From here on only Order is at stake: an early return leaves it empty, while the statements
    // built above are still given.
    if (!where.isEmpty() && !w.hasMatch())
        return lean;
    dataset::TLeanOrder terms;
    terms.From = table;
    // "WHERE (A = 1) and (B = 2)" is kept as "(A = 1) and (B = 2)".
    terms.Where = where.isEmpty() ? QString() : condition.mid(w.capturedEnd()).trimmed();
    terms.Key = QStringLiteral("[QSO].") + key;
    terms.KeyField = keyField;
    // The direction word of a term turns into a flag: "L_DATE Desc" becomes L_DATE with true.
    // Commas inside a function call do not split a term.
    for (const auto &[at, piece] : SplitTopLevel(orderList)) {
        Q_UNUSED(at);
        QString term = piece.trimmed();
        const QRegularExpressionMatch d = descending.match(term);
        if (d.hasMatch())
            term.truncate(d.capturedStart());
        else if (const QRegularExpressionMatch a = ascending.match(term); a.hasMatch())
            term.truncate(a.capturedStart());
        // An empty term, as a trailing comma leaves it, gives up the whole list. Since `terms` is
        // handed over only after the loop, no half-filled list gets out.
        if (term.trimmed().isEmpty())
            return lean;
        terms.Terms.emplace_back(term.trimmed(), d.hasMatch());
    }
    lean.Order = terms;
    return lean;
}

double LeadingNumber(const QString &text)
{
    // The leading 0 makes an empty text read as 0 and ".5" as 0.5. Two points, as in "1.2.3", do
    // not read and give 0.
    QString digits = QStringLiteral("0");
    for (const QChar c : text) {
        if (!c.isDigit() && c != u'.')
            break;
        digits += c;
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok ? value : 0;
}

// The applied copies stay untouched. NeedsRebuild compares only the parts, so a new base whose
// parts equal the applied ones does not ask for a rebuild while the query is open.
void TViewQuery::SetBase(const QString &sql)
{
    BaseWhere.clear();
    SelectionCond.clear();
    OrderBy.clear();
    FilterCond.clear();
    GroupAggregate.clear();
    GroupByClause.clear();
    FieldExprs.clear();
    BaseSQL = SplitStatementLines(sql);
    FindWhereInsertPoint(BaseSQL, WhereLine, InsertLine, 20, WhereConnector, GroupLine, OrderLine);
    // Compose writes an order line of its own, so the base ends before its old one. InsertLine may
    // have pointed behind the cut and is pulled back to the new end.
    if (OrderLine > 0) {
        while (BaseSQL.size() > OrderLine)
            BaseSQL.removeLast();
        InsertLine = qMin(InsertLine, int(BaseSQL.size()));
    }
    // The lines from WhereLine up to, but without, InsertLine are joined with blanks, and at most
    // 999 characters of what follows the word WHERE are kept.
    if (WhereLine > 0) {
        QString text;
        for (int i = WhereLine; i < InsertLine && i < BaseSQL.size(); ++i)
            text += BaseSQL[i] + u' ';
        const int at = int(text.toUpper().indexOf(QLatin1String("WHERE")));
        if (at >= 0)
            BaseWhere = text.mid(at + 5).trimmed().left(999) + u' ';
    }
    // With no stored order this leaves OrderBy empty, and Compose then goes on with the applied
    // order.
    OrderBy = OrderSetting;
}

bool TViewQuery::NeedsRebuild(bool queryOpen) const
{
    if (BaseSQL.isEmpty())
        return false;
    if (!queryOpen)
        return true;
    auto differs = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) != 0; };
    // An empty OrderBy asks for no change and never differs. "$" is compared as an empty text, so
    // it counts as a difference only while an order is applied.
    return differs(SelectionCond, AppliedSelectionCond) || differs(FilterCond, AppliedFilterCond) ||
           differs(AdditionalCond, AppliedAdditionalCond) || differs(GroupByClause, AppliedGroupByClause) ||
           differs(GroupAggregate, AppliedGroupAggregate) ||
           (!OrderBy.isEmpty() && differs(OrderBy == u'$' ? QString() : OrderBy, AppliedOrderBy));
}

QStringList TViewQuery::Compose(const std::function<bool(const QString &table)> &hasDateColumns)
{
    AppliedSelectionCond = SelectionCond;
    AppliedGroupByClause = GroupByClause;
    AppliedGroupAggregate = GroupAggregate;
    AppliedAdditionalCond = AdditionalCond;
    AppliedFilterCond = FilterCond;
    // OrderBy has to be settled before OrderLineText reads it. "$" becomes an empty order and an
    // empty one takes the applied order.
    if (!OrderBy.isEmpty()) {
        if (OrderBy == u'$')
            OrderBy.clear();
        AppliedOrderBy = OrderBy.left(80);
    } else {
        OrderBy = AppliedOrderBy;
    }
    const QString orderLine = OrderLineText();

    QStringList lines = BaseSQL;
    QStringList parts;
    // Blank parts drop out. The parts "A = 1" and "B = 2 OR C = 3" give "(A = 1) and (B = 2 OR C =
    // 3)".
    for (const QString *p : {&SelectionCond, &AppliedAdditionalCond, &AppliedFilterCond})
        if (!p->trimmed().isEmpty())
            parts << Parenthesised(p->trimmed());
    CurrentWhere = parts.join(QStringLiteral(" and "));
    // InsertLine counts the lines of the base, and `lines` is still an unchanged copy of it here.
    // WhereConnector was found together with it in SetBase.
    if (!CurrentWhere.isEmpty())
        lines.insert(qBound(0, InsertLine, int(lines.size())), WhereConnector + CurrentWhere);
    // The select list is rewritten first, then the grouping is appended; only the order line may
    // follow it.
    if (!AppliedGroupByClause.isEmpty()) {
        RewriteForGroupAggregate(lines, hasDateColumns);
        lines << AppliedGroupByClause;
    }
    lines << orderLine;
    return lines;
}

// An empty OrderBy without grouping gives "Order by L_DATE Desc,L_TIME Desc" (blanks aside), the
// newest QSO first.
QString TViewQuery::OrderLineText() const
{
    QString prefix, suffix = QStringLiteral(" ");
    // In a grouped statement a column that is not grouped by can be ordered by only through an
    // aggregate, so each term is wrapped. A pending GroupAggregate goes before the First used when
    // GroupLine is set.
    if (!GroupAggregate.isEmpty()) {
        prefix = GroupAggregate + u'(';
        suffix = QStringLiteral(") ");
    } else if (GroupLine != 0) {
        prefix = QStringLiteral("First(");
        suffix = QStringLiteral(") ");
    }
    QString list;
    for (const auto &[at, piece] : SplitTopLevel(OrderBy.toUpper())) {
        Q_UNUSED(at);
        QString term = piece;
        // An empty term ends the list; terms behind it are not read.
        if (term.trimmed().isEmpty())
            break;
        bool descending = false;
        // A trailing word DESC; a name holding the letters (MY_COND_DESCRIPTION) stays whole.
        static const QRegularExpression desc(QStringLiteral("\\s+DESC\\s*$"));
        if (const QRegularExpressionMatch m = desc.match(term); m.hasMatch()) {
            term.truncate(m.capturedStart());
            descending = true;
        }
        // A term may already carry First or Last. It is taken off, FIRST(QSO.CALL) becoming
        // QSO.CALL, because the current prefix is put on below. Without a closing bracket the rest
        // of the term is taken.
        if (const int open = int(term.indexOf(u'(')); open >= 0) {
            const QString function = term.left(open).trimmed();
            if (function.compare(QLatin1String("First"), Qt::CaseInsensitive) == 0 ||
                function.compare(QLatin1String("Last"), Qt::CaseInsensitive) == 0) {
                const int close = int(term.indexOf(u')', open));
                term = term.mid(open + 1, close < 0 ? -1 : close - open - 1);
            }
        }
        term = term.trimmed();
        if (!IsSelectField(term))
            continue; // a stored term that names no column of this view
        // The tests go by what the term contains, and the first hit decides: a term with both a
        // date name and TIME orders by date.
        if (HasDateName(term))
            term = QStringLiteral("L_DATE");
        else if (term.contains(QLatin1String("TIME")))
            term = QStringLiteral("L_TIME");
        else if (term.contains(QLatin1String("BAND")))
            term = QStringLiteral("Int(L_QRG / 1000)"); // by frequency, not by the band's name
        term = prefix + term + suffix;
        if (descending)
            term += QStringLiteral(" Desc ");
        list = list.isEmpty() ? term : list + QStringLiteral(", ") + term;
    }
    QString separator = list.isEmpty() ? QString() : QStringLiteral(",");
    // Date and time close the list unless it names them already, so QSOs alike in the chosen
    // columns come newest first: an order by CALL ends up as CALL, L_DATE Desc, L_TIME Desc.
    if (!HasDateName(list.toUpper())) {
        list += separator + prefix + QStringLiteral("L_DATE") + suffix + QStringLiteral(" Desc");
        separator = QStringLiteral(",");
    }
    if (!list.toUpper().contains(QLatin1String("TIME")))
        list += separator + prefix + QStringLiteral("L_TIME") + suffix + QStringLiteral(" Desc");
    return QStringLiteral("Order by ") + list;
}

void TViewQuery::RewriteForGroupAggregate(
    QStringList &lines, const std::function<bool(const QString &table)> &hasDateColumns) const
{
    int fromLine = -1;
    // Runs up to the line holding FROM, so a select list spread over several lines is rewritten
    // line by line.
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        int start = 0, end = int(line.size());
        const int select = FindTopLevelWord(line, QStringLiteral("SELECT"));
        if (select >= 0)
            start = select + 6;
        const int from = FindTopLevelWord(line, QStringLiteral("FROM"), start);
        if (from >= 0)
            end = from;
        QString rebuilt;
        bool replaced = false;
        int count = 0;
        // With First, "SELECT QSO.CALL, Count(*) AS N FROM QSO" splits into QSO.CALL and Count(*)
        // AS N, and becomes "SELECT First(QSO.CALL) As CALL, Count(*) AS N FROM QSO".
        const auto items = SplitTopLevel(line.mid(start, end - start));
        for (size_t k = 0; k < items.size(); ++k) {
            QString item = items[k].second;
            const QString upper = item.toUpper();
            QString expression = upper.trimmed();
            // An empty piece, as behind a comma at the end of a line, is copied as it is and not
            // counted. The count starts anew on each line; items past the 98th stay unwrapped.
            if (!expression.isEmpty() && ++count <= 98) {
                bool ownAlias = false;
                if (const int as = int(expression.indexOf(QLatin1String(" AS"))); as >= 0) {
                    expression = expression.left(as).trimmed();
                    ownAlias = true;
                }
                const int open = int(expression.indexOf(u'('));
                static const QStringList aggregates = {"SUM", "MIN", "MAX", "COUNT", "AVERAGE", "AVG"};
                // An item that is an aggregate already stays as it is, since aggregates cannot be
                // nested.
                if (!(open >= 0 && aggregates.contains(expression.left(open).trimmed()))) {
                    QString alias;
                    // An item without an alias gets its field name as one, so the result column
                    // keeps its name after the wrapping.
                    if (!ownAlias) {
                        const int dot = int(expression.indexOf(u'.'));
                        alias = QStringLiteral(" As ") +
                                (dot >= 0 ? expression.mid(dot + 1).trimmed() : expression);
                    }
                    // In place: an earlier item may hold this one's text (QSO.BANDID before QSO.BAND).
                    const int at = int(upper.indexOf(expression));
                    item = upper.left(at) + GroupAggregate + u'(' + expression + u')' + alias +
                           upper.mid(at + expression.size());
                    replaced = true;
                }
            }
            rebuilt += (k ? QStringLiteral(",") : QString()) + item;
        }
        if (replaced)
            lines[i] = line.left(start) + rebuilt + line.mid(end);
        if (from >= 0) {
            fromLine = i;
            break;
        }
    }
    // Without the callback no table can be tested, and the FROM clause stays as it is.
    if (fromLine < 0 || !hasDateColumns)
        return;
    // The first table or view with the QSO's date and time is read in that order.
    QString &line = lines[fromLine];
    const int from = FindTopLevelWord(line, QStringLiteral("FROM"));
    static const QRegularExpression name(QStringLiteral("\\[([^\\]]+)\\]|\\b([A-Za-z_][A-Za-z0-9_]*)\\b"));
    // The search starts behind the four letters of FROM and covers this line only. Group 1 is a
    // bracketed name without its brackets, group 2 a plain word; join words are passed over before
    // the callback is asked.
    auto it = name.globalMatch(line, from + 4);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString table = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        static const QStringList keywords = {"SELECT", "AS", "ON", "LEFT", "RIGHT", "INNER", "JOIN", "OUTER"};
        if (keywords.contains(table.toUpper()) || !hasDateColumns(table))
            continue;
        const QString quotedTable = u'[' + QString(table).replace(u']', QStringLiteral("]]")) + u']';
        // A table with an alias keeps it. Otherwise the subquery takes the table's own name, so
        // that QSO.CALL still resolves: "FROM QSO" becomes "FROM (SELECT * FROM [QSO] ORDER BY
        // [L_DATE], [L_TIME]) AS [QSO]".
        const bool aliased =
            line.mid(m.capturedEnd()).trimmed().startsWith(QLatin1String("AS "), Qt::CaseInsensitive);
        const QString ordered = QStringLiteral("(SELECT * FROM ") + quotedTable +
                                QStringLiteral(" ORDER BY [L_DATE], [L_TIME])") +
                                (aliased ? QString() : QStringLiteral(" AS ") + quotedTable);
        line.replace(m.capturedStart(), m.capturedLength(), ordered);
        // Further matches hold positions in the line as it was before the replacement, so the
        // search has to end here.
        break;
    }
}

QString TViewQuery::OrderOfSortedColumns(const std::vector<std::pair<QString, bool>> &sorted) const
{
    QString order;
    // QSO.L_DATE descending followed by QSO.CALL ascending gives "L_Date desc, L_Time desc, CALL".
    for (const auto &[expression, descending] : sorted) {
        const QString upper = expression.toUpper();
        if (FieldNameOfExpr(upper).compare(QLatin1String("L_Date"), Qt::CaseInsensitive) == 0) {
            // A second date column adds nothing, since date and time are in the list by then.
            if (!order.toUpper().contains(QLatin1String("L_DATE")))
                order += (order.isEmpty() ? QString() : QStringLiteral(",")) +
                         (descending ? QStringLiteral("L_Date desc, L_Time desc")
                                     : QStringLiteral("L_Date, L_Time"));
            continue;
        }
        QString term = ExprWithoutTable(upper);
        if (term.isEmpty())
            continue;
        if (descending)
            term += QStringLiteral(" desc");
        order = order.isEmpty() ? term : order + QStringLiteral(", ") + term;
    }
    return order;
}

QString TViewQuery::FieldExprOfTag(int tag) const
{
    // Tags count from 1; 0 and others out of range give an empty text.
    return tag >= 1 && tag <= FieldExprs.size() ? FieldExprs[tag - 1] : QString();
}

void TViewQuery::SplitFieldExpr(const QString &expression, QString &table, QString &field)
{
    const QString e = expression.toUpper();
    const int d = int(e.indexOf(u'.'));
    // Without a dot the whole expression is the field, and the table is looked up by it.
    if (d < 0) {
        field = e;
        table = TableOfField(field);
        return;
    }
    // Both names run from the first dot to the nearest blank, round bracket or semicolon:
    // FIRST(QSO.[CALL]) gives table QSO and field CALL. The field loses its square brackets, while
    // the table keeps them, so that ExprWithoutTable can find it as written.
    int end = d + 1;
    while (end < e.size() && e[end] != u' ' && e[end] != u')' && e[end] != u';')
        ++end;
    field = e.mid(d + 1, end - d - 1);
    field.remove(u' ').remove(u'[').remove(u']');
    int begin = d;
    while (begin > 0 && e[begin - 1] != u' ' && e[begin - 1] != u'(' && e[begin - 1] != u')' &&
           e[begin - 1] != u';')
        --begin;
    table = e.mid(begin, d - begin);
}

QString TViewQuery::FieldNameOfExpr(const QString &expression)
{
    QString table, field;
    SplitFieldExpr(expression, table, field);
    return field;
}

QString TViewQuery::ExprWithoutTable(const QString &expression)
{
    QString table, field;
    SplitFieldExpr(expression, table, field);
    QString out = expression;
    // The table comes back in capitals and is searched with case, so an expression in small
    // letters keeps its table. The extra character removed is the dot: QSO.CALL gives CALL.
    const int at = table.isEmpty() ? -1 : int(out.indexOf(table));
    if (at >= 0)
        out.remove(at, table.size() + 1);
    return out;
}

bool TViewQuery::IsSelectField(const QString &name) const
{
    // Brackets and case do not count: "[Call]" matches QSO.CALL. While FieldExprs is empty nothing
    // matches.
    QString plain = name;
    plain.remove(u'[').remove(u']');
    plain = plain.trimmed();
    // A column's field, or its whole expression (the first/last grouping orders by that).
    for (const QString &e : FieldExprs)
        if (FieldNameOfExpr(e).compare(plain, Qt::CaseInsensitive) == 0 ||
            QString(e).remove(u'[').remove(u']').compare(plain, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TViewQuery::HasDateName(const QString &text)
{
    // Case counts here, so the text has to be passed in capitals.
    return text.contains(QLatin1String("L_DATE")) || text.contains(QLatin1String("QSODATE"));
}

} // namespace tnk::logview
