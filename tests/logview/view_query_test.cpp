/*
 * Compares generated SQL with exact expected text, spaces included, from filter criteria through
 * to tab conditions. Filter lists go through FilterToSQL together with a column table. View
 * queries get a base by SetBase, then conditions and an order, and Compose returns the statement
 * as lines with the order last; NeedsRebuild then compares the current settings with those Compose
 * last applied. LeanStatements takes such lines and derives count, key and ordered statements from
 * them. The tests run without a database, so a change of spacing in the generated text fails them
 * just as a change of meaning does.
 */
#include "core/base/program_values.h"
#include "logview/filter_sql.h"
#include "logview/selection_tabs.h"
#include "logview/view_query.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace tnk::logview;
using namespace tnk::grid;

namespace {

// The columns of the worked examples: tags 1..5.
TFilterColumns ExampleColumns()
{
    TFilterColumns c;
    c.FieldExprs = {"QSO.L_CALL", "QSO.MODE", "QSO.L_DATE", "QSO.L_TIME", "QSO.L_QSL_MGR"};
    // Tags are one higher than the column number, and 0 stands for no tag. Column 0 gets tag 1 and
    // is written as QSO.L_CALL, the first entry of FieldExprs.
    c.TagOf = [](int column) { return column >= 0 && column < 5 ? column + 1 : 0; };
    return c;
}

enum Col { Call = 0, Mode = 1, Date = 2, Time = 3, Mgr = 4, Untagged = 9 };

QDateTime At(int h, int m)
{
    // 30 December 1899 is day zero of OLE dates, so a value on this day is a bare time. The "time
    // after" case shows the day in its literal, while the "time equal" case compares hour and
    // minute apart.
    return QDateTime(QDate(1899, 12, 30), QTime(h, m));
}

TEST(FilterToSQL, WorkedExamplesAndValueKinds)
{
    struct Case {
        const char *what;
        std::function<void(TCriteriaList &)> build;
        QString sql;
    };
    const std::vector<Case> cases = {
        {"call equal",
         [](TCriteriaList &l) { l.AddCriterion(Call, "Call", TCriteriaOperator::Equal, "TEST"); },
         R"((QSO.L_CALL = "TEST"))"},
        {"call and mode",
         [](TCriteriaList &l) {
             l.AddCriterion(Call, "Call", TCriteriaOperator::Equal, "TEST");
             l.AddCriterion(Mode, "Mode", TCriteriaOperator::Equal, "CW");
         },
         R"((QSO.L_CALL = "TEST") AND (QSO.MODE = "CW"))"},
        {"date",
         [](TCriteriaList &l) {
             // 15 March tells month and day apart: the literal must put the month first,
             // 03/15/2001, whatever the locale.
             l.AddCriterion(Date, "Date", TCriteriaOperator::Equal,
                            QDateTime(QDate(2001, 3, 15), QTime(0, 0)));
         },
         "(QSO.L_DATE = #03/15/2001# )"},
        {"time equal",
         [](TCriteriaList &l) { l.AddCriterion(Time, "Time", TCriteriaOperator::Equal, At(14, 30)); },
         "((HOUR(QSO.L_TIME)  = 14 and Minute(QSO.L_TIME) = 30))"},
        {"time after",
         [](TCriteriaList &l) { l.AddCriterion(Time, "Time", TCriteriaOperator::Greater, At(14, 30)); },
         "(QSO.L_TIME > #12/30/1899 14.30# )"},
        {"blank", [](TCriteriaList &l) { l.AddCriterion(Mgr, "Mgr", TCriteriaOperator::IsNull, {}); },
         "(QSO.L_QSL_MGR Is Null)"},
        {"not blank",
         [](TCriteriaList &l) { l.AddCriterion(Mgr, "Mgr", TCriteriaOperator::IsNull, {}, true); },
         "(NOT (QSO.L_QSL_MGR Is Null))"},
        {"not equal",
         [](TCriteriaList &l) { l.AddCriterion(Call, "Call", TCriteriaOperator::Equal, "TEST", true); },
         R"((NOT (QSO.L_CALL = "TEST")))"},
        {"nested or, then and",
         [](TCriteriaList &l) {
             // The inner list gets brackets of its own. SQL binds AND tighter than OR, so without
             // them the mode test would apply to call "B" alone.
             TCriteriaList &either = l.AddList(TBoolOperator::Or);
             either.AddCriterion(Call, "Call", TCriteriaOperator::Equal, "A");
             either.AddCriterion(Call, "Call", TCriteriaOperator::Equal, "B");
             l.AddCriterion(Mode, "Mode", TCriteriaOperator::Equal, "CW");
         },
         R"(((QSO.L_CALL = "A") OR (QSO.L_CALL = "B")) AND (QSO.MODE = "CW"))"},
        {"negated list",
         [](TCriteriaList &l) {
             // Not on the list negates the joined result, so NOT stands before a bracket around
             // both criteria. In the "not equal" case the negation belongs to one criterion and
             // stands inside its bracket.
             l.Not = true;
             l.AddCriterion(Call, "Call", TCriteriaOperator::Equal, "A");
             l.AddCriterion(Mode, "Mode", TCriteriaOperator::Equal, "CW");
         },
         R"(NOT ((QSO.L_CALL = "A") AND (QSO.MODE = "CW")))"},
        // A number on a column named ...TIME... is no time: a plain comparison.
        {"time difference number",
         [](TCriteriaList &l) { l.AddCriterion(Untagged, "P_TIMEDIFF", TCriteriaOperator::Equal, 2.5); },
         "(P_TIMEDIFF = 2.5)"},
        {"integer and boolean",
         [](TCriteriaList &l) {
             // The type of the value picks the literal: the integer is written bare as 14000, the
             // boolean as the word True without quotes.
             l.AddCriterion(Untagged, "L_QRG", TCriteriaOperator::GreaterEqual, qlonglong(14000));
             l.AddCriterion(Untagged, "L_Incomplete", TCriteriaOperator::Equal, true);
         },
         "(L_QRG >= 14000) AND (L_Incomplete = True)"},
        // A quote inside a value stays inside the literal.
        {"quote in a value",
         [](TCriteriaList &l) { l.AddCriterion(Mgr, "Mgr", TCriteriaOperator::Equal, R"(A"B)"); },
         R"((QSO.L_QSL_MGR = "A""B"))"},
    };
    for (const Case &c : cases) {
        // A new list for each case keeps criteria of one case out of the next.
        TCriteriaList filter;
        c.build(filter);
        EXPECT_EQ(FilterToSQL(filter, ExampleColumns()), c.sql) << c.what;
    }
    // An empty list gives empty text and not an empty pair of brackets, so a caller can tell that
    // there is nothing to add.
    EXPECT_EQ(FilterToSQL(TCriteriaList(), ExampleColumns()), "");
}

// A view over the stored query QSO with the columns call, band and date.
TViewQuery CallBandView(const QString &order = {})
{
    TViewQuery q;
    q.OrderSetting = order;
    q.SetBase("SELECT [QSO].[L_CALL] AS [L_CALL], [QSO].[BAND] AS [BAND], [QSO].[L_DATE] AS [L_DATE] "
              "FROM [QSO]");
    // The entries follow the select list item by item. With no time column among them, the stored
    // term L_Time in the cases below finds no match.
    q.FieldExprs = {"QSO.L_CALL", "QSO.BAND", "QSO.L_DATE"};
    return q;
}

TEST(ViewQuery, OrderLineFromTheStoredOrder)
{
    struct Case {
        QString order;
        QString line;
    };
    // Date and time, both descending, are appended unless the stored order already names them:
    // "L_Date, L_Time" keeps its ascending date and gains just the time. Names match without
    // regard to case or brackets. A band sorts by Int(L_QRG / 1000), so 14025 counts as 14, and an
    // aggregate around a stored term is taken off.
    const std::vector<Case> cases = {
        {"", "Order by L_DATE  Desc,L_TIME  Desc"},
        {"l_call", "Order by L_CALL ,L_DATE  Desc,L_TIME  Desc"},
        {"L_CALL desc", "Order by L_CALL  Desc ,L_DATE  Desc,L_TIME  Desc"},
        {"[Band]", "Order by Int(L_QRG / 1000) ,L_DATE  Desc,L_TIME  Desc"},
        // The view has no time column: its term is dropped, the time order follows.
        {"L_Date, L_Time", "Order by L_DATE ,L_TIME  Desc"},
        // A stored term naming no column of this view is dropped.
        {"C_OP_NAME, l_call", "Order by L_CALL ,L_DATE  Desc,L_TIME  Desc"},
        {"First(L_CALL)", "Order by L_CALL ,L_DATE  Desc,L_TIME  Desc"},
    };
    for (const Case &c : cases) {
        TViewQuery q = CallBandView(c.order);
        EXPECT_EQ(q.Compose().last(), c.line) << c.order.toStdString();
    }

    // A base with its own GROUP BY orders by the first row of each group.
    TViewQuery grouped;
    grouped.OrderSetting = "l_call";
    grouped.SetBase("SELECT [QSO].[L_CALL] AS [L_CALL], Count([QSO].[L_QSONR]) AS [N] FROM [QSO] "
                    "GROUP BY [QSO].[L_CALL]");
    grouped.FieldExprs = {"QSO.L_CALL", "QSO.L_QSONR"};
    EXPECT_EQ(grouped.Compose().last(), "Order by First(L_CALL) ,First(L_DATE)  Desc,First(L_TIME)  Desc");
    // A name holding the letters DESC is no descending term.
    TViewQuery desc;
    // The select list calls this column D, but the order line uses the field name from FieldExprs.
    desc.OrderSetting = "MY_COND_DESCRIPTION";
    desc.SetBase("SELECT [QSO].[MY_COND_DESCRIPTION] AS [D] FROM [QSO]");
    desc.FieldExprs = {"QSO.MY_COND_DESCRIPTION"};
    EXPECT_EQ(desc.Compose().last(), "Order by MY_COND_DESCRIPTION ,L_DATE  Desc,L_TIME  Desc");
}

TEST(ViewQuery, ConditionsGoIntoTheBaseAndAnUnchangedRebuildIsNoRebuild)
{
    TViewQuery q;
    q.SetBase(
        R"(SELECT [QSO].[L_CALL] AS [L_CALL] FROM [QSO] WHERE [QSO].[MODE] = "CW" OR [QSO].[MODE] = "SSB" ORDER BY [QSO].[L_CALL])");
    EXPECT_EQ(q.BaseSQL.size(), 3);
    // The base condition gets brackets when it is taken in. Without them an added AND would bind
    // to the "SSB" half alone and let all "CW" rows through.
    EXPECT_EQ(q.BaseWhere, R"(([QSO].[MODE] = "CW" OR [QSO].[MODE] = "SSB") )");
    // The base already has a WHERE, so further conditions must be joined with AND.
    EXPECT_EQ(q.WhereConnector, " AND ");
    // A rebuild is due before the first Compose, as nothing has been applied yet.
    EXPECT_TRUE(q.NeedsRebuild(false));

    q.SelectionCond = R"(L_CALL LIKE "K%")";
    q.FilterCond = R"((QSO.L_BANDID = 3) OR (QSO.L_BANDID = 5))";
    // Compose also records the conditions and order it used, and the NeedsRebuild calls below
    // measure against that record. The base's own ORDER BY on L_CALL does not come back: the last
    // line holds just date and time.
    const QStringList lines = q.Compose();
    // The base's OR and the filter's OR stay inside their own brackets.
    EXPECT_EQ(lines, QStringList({"SELECT [QSO].[L_CALL] AS [L_CALL]", "FROM [QSO]",
                                  R"(WHERE ([QSO].[MODE] = "CW" OR [QSO].[MODE] = "SSB"))",
                                  R"( AND (L_CALL LIKE "K%") and ((QSO.L_BANDID = 3) OR (QSO.L_BANDID = 5)))",
                                  "Order by L_DATE  Desc,L_TIME  Desc"}));
    EXPECT_FALSE(q.NeedsRebuild(true));
    q.OrderBy = "";
    EXPECT_FALSE(q.NeedsRebuild(true)) << "an empty pending order keeps the applied one";
    // Removing a condition counts as a change just as adding one does.
    q.FilterCond.clear();
    EXPECT_TRUE(q.NeedsRebuild(true));

    // "$" removes the order: the view falls back to date and time.
    TViewQuery sorted = CallBandView("L_CALL");
    // The lines are not needed here; the call makes L_CALL, taken from OrderSetting, the applied
    // order that "$" then removes.
    sorted.Compose();
    EXPECT_EQ(sorted.AppliedOrderBy, "L_CALL");
    // An empty OrderBy means no change, so removing the order needs a mark of its own. Once
    // composed, the mark no longer counts as a pending change, as the last check shows.
    sorted.OrderBy = "$";
    EXPECT_TRUE(sorted.NeedsRebuild(true));
    EXPECT_EQ(sorted.Compose().last(), "Order by L_DATE  Desc,L_TIME  Desc");
    EXPECT_EQ(sorted.AppliedOrderBy, "");
    EXPECT_FALSE(sorted.NeedsRebuild(true));
}

TEST(ViewQuery, LeanStatementsOnTheQsoViewOnly)
{
    const QStringList filtered = {"SELECT [QSO].[L_CALL] AS [L_CALL]", "FROM [QSO]", R"(WHERE ([QSO].[MODE] = "CW"))",
                                  R"( AND (L_CALL LIKE "K%"))", "Order by L_CALL ,L_DATE  Desc,L_TIME  Desc"};
    // The key is appended as the last order term, so rows with the same call, date and time still
    // have one fixed sequence. It takes the direction of the term before it: L_TIME is descending,
    // hence [L_QSONR] Desc.
    const TLeanStatements lean = LeanStatements(filtered, "L_QSONR");
    EXPECT_EQ(lean.Statement, (filtered.mid(0, 4) << "Order by L_CALL ,L_DATE  Desc,L_TIME  Desc, [L_QSONR] Desc")
                                  .join('\n'));
    EXPECT_EQ(lean.Unordered, filtered.mid(0, 4).join('\n'));
    // Counting and key reading go to the table LOGBOOK instead of the query QSO. The alias [QSO]
    // stays, so the condition lines can be reused unchanged. The count needs no order line.
    EXPECT_EQ(lean.Count, QStringList({"SELECT Count(*) AS [Rows]", "FROM [LOGBOOK] AS [QSO]", filtered[2],
                                       filtered[3]})
                              .join('\n'));
    EXPECT_EQ(lean.Keys, QStringList({"SELECT [QSO].[L_QSONR] AS [L_QSONR]", "FROM [LOGBOOK] AS [QSO]", filtered[2],
                                      filtered[3], "Order by L_CALL ,L_DATE  Desc,L_TIME  Desc, [L_QSONR] Desc"})
                             .join('\n'));
    // The order term by term, and the rows' condition without its WHERE, for placing a row by a count.
    const std::vector<std::pair<QString, bool>> terms = {
        {"L_CALL", false}, {"L_DATE", true}, {"L_TIME", true}, {"[L_QSONR]", true}};
    // The flag is true for a descending term. The key added for a fixed sequence is listed here
    // too.
    EXPECT_EQ(lean.Order.Terms, terms);
    // mid(6) cuts the six characters of "WHERE " and leaves the bare condition.
    EXPECT_EQ(lean.Order.Where, filtered[2].mid(6) + "\n" + filtered[3]);
    EXPECT_EQ(lean.Order.From, "FROM [LOGBOOK] AS [QSO]");
    EXPECT_EQ(lean.Order.Key, "[QSO].[L_QSONR]");
    // "Asc" is read as direction and not kept in the term: the term is plain L_DATE with the flag
    // false.
    EXPECT_TRUE(LeanStatements({"SELECT L_CALL", "FROM QSO", "Order by L_DATE Asc"}, "L_QSONR")
                    .Order.Where.isEmpty());
    EXPECT_EQ(
        LeanStatements({"SELECT L_CALL", "FROM QSO", "Order by L_DATE Asc"}, "L_QSONR").Order.Terms.front(),
        std::make_pair(QString("L_DATE"), false));
    // Lines after FROM that are no condition: no order to count by (the keys are still read).
    const TLeanStatements joined =
        LeanStatements({"SELECT L_CALL", "FROM QSO", "X", "Order by L_DATE"}, "L_QSONR");
    // The unknown line X blocks only the order data. The keys can still be read by running the
    // statement.
    EXPECT_FALSE(joined.Keys.isEmpty());
    EXPECT_TRUE(joined.Order.IsEmpty());
    // An ascending last term gives an ascending key; a key already in the order stays as it is.
    EXPECT_TRUE(LeanStatements({"SELECT L_CALL", "FROM QSO", "Order by L_DATE"}, "L_QSONR")
                    .Statement.endsWith("Order by L_DATE, [L_QSONR]"));
    EXPECT_TRUE(LeanStatements({"SELECT L_CALL", "FROM QSO", "Order by L_QSONR Desc"}, "L_QSONR")
                    .Statement.endsWith("Order by L_QSONR Desc"));

    // Another table, a join, a grouping, DISTINCT, no order, no key: the statement as it is.
    const QStringList others[] = {
        {"SELECT L_CALL", "FROM [LOGBOOK]", "Order by L_DATE"},
        {"SELECT L_CALL", "FROM [QSO] INNER JOIN [X] ON QSO.L_CALL = X.C", "Order by L_DATE"},
        {"SELECT First(L_CALL)", "FROM [QSO]", "GROUP BY L_CALL", "Order by First(L_DATE)"},
        {"SELECT DISTINCT L_CALL", "FROM [QSO]", "Order by L_CALL"},
        {"SELECT L_CALL", "FROM [QSO]", "WHERE (L_CALL > \"K\")"},
    };
    // An empty Count tells the caller that no lean form exists for these lines.
    for (const QStringList &lines : others)
        EXPECT_TRUE(LeanStatements(lines, "L_QSONR").Count.isEmpty()) << lines.join(' ').toStdString();
    // The same lines gave a key statement above, so it is the empty key name that prevents it
    // here.
    EXPECT_TRUE(LeanStatements(filtered, "").Keys.isEmpty());
}

TEST(ViewQuery, FirstOfGroupWrapsTheSelectListAndReadsInDateOrder)
{
    TViewQuery q;
    q.SetBase("SELECT QSO.L_CALL, QSO.BAND AS BAND\nFROM QSO");
    q.FieldExprs = {"QSO.L_CALL", "QSO.BAND"};
    q.GroupAggregate = "First";
    q.GroupByClause = " group by QSO.BAND ";
    q.OrderBy = "QSO.BAND";
    // The callback is asked about a source name, and true for QSO lets it be wrapped in a
    // sub-select sorted by date and time. First and Last depend on the sequence in which rows are
    // read, hence the sorting inside FROM.
    const QStringList lines = q.Compose([](const QString &t) { return t.toUpper() == "QSO"; });
    // An item without an alias gets its own field name as alias, so the result column is still
    // called L_CALL; an alias already present is kept.
    EXPECT_EQ(lines[0], "SELECT First(QSO.L_CALL) As L_CALL, First(QSO.BAND) AS BAND");
    EXPECT_EQ(lines[1], "FROM (SELECT * FROM [QSO] ORDER BY [L_DATE], [L_TIME]) AS [QSO]");
    EXPECT_EQ(lines[2], " group by QSO.BAND ");
    // In a grouped statement the order terms are aggregated as well, since a bare field that is
    // not grouped cannot be sorted by.
    EXPECT_EQ(lines[3], "Order by First(Int(L_QRG / 1000)) ,First(L_DATE)  Desc,First(L_TIME)  Desc");

    // An item is replaced where it stands, not where its text first occurs.
    TViewQuery b;
    b.SetBase("SELECT [Q].[BANDID], [Q].[BAND] FROM [QSO] AS [Q]");
    b.GroupAggregate = "Last";
    b.GroupByClause = " group by [Q].[BAND] ";
    const QStringList out = b.Compose([](const QString &t) { return t == "QSO"; });
    EXPECT_EQ(out[0], "SELECT Last([Q].[BANDID]) As [BANDID], Last([Q].[BAND]) As [BAND]");
    // The sub-select takes over the alias [Q] and not the table name, or the [Q]. prefixes in the
    // select list would refer to nothing.
    EXPECT_EQ(out[1], "FROM (SELECT * FROM [QSO] ORDER BY [L_DATE], [L_TIME]) AS [Q]");
}

TEST(ViewQuery, SortedColumnsAndExpressions)
{
    TViewQuery q;
    // The flag means descending. A date column brings the time along in the same direction, so
    // rows of one day are sorted too.
    EXPECT_EQ(q.OrderOfSortedColumns({{"QSO.L_CALL", false}, {"QSO.L_DATE", true}, {"QSO.MODE", true}}),
              "L_CALL,L_Date desc, L_Time desc, MODE desc");
    QString table, field;
    // The field is found inside the function call, and the arithmetic around it is ignored.
    TViewQuery::SplitFieldExpr("Int(Q.L_QRG / 1000)", table, field);
    EXPECT_EQ(table, "Q");
    EXPECT_EQ(field, "L_QRG");
    TViewQuery::SplitFieldExpr("P_TIMEDIFF", table, field);
    // An expression without a table prefix is assigned to the table name PQTH.
    EXPECT_EQ(table, "PQTH");
    EXPECT_EQ(TViewQuery::ExprWithoutTable("QSO.[BAND]"), "[BAND]");
}

TEST(SelectionTabs, ConditionsOfTheValueTabs)
{
    EXPECT_EQ(TextTabCondition("L_CALL", "K"), R"(L_CALL LIKE "K%")");
    // Digits sort before letters, so the range from "0" to "A" takes in texts that begin with a
    // digit. A LIKE pattern with one fixed prefix could not do this.
    EXPECT_EQ(TextTabCondition("L_CALL", "0-9"), R"(L_CALL BETWEEN "0" and "A")");
    EXPECT_EQ(TextTabCondition("L_CALL", "*"), "");
    struct Case {
        const char *magnitude, *digit, *condition;
    };
    // The range runs from digit times magnitude to one below the next step: 3 and 100 give 300 to
    // 399. With no digit chosen it covers the whole magnitude, 10 to 99. Magnitude "*" gives no
    // condition.
    for (const Case &c : std::vector<Case>{{"100", "3...", "L_QRG BETWEEN 300 and 399"},
                                           {"10", "*", "L_QRG BETWEEN 10 and 99"},
                                           {"10", "", "L_QRG BETWEEN 10 and 99"},
                                           {"1", "0...", "L_QRG BETWEEN 0 and 0"},
                                           {"10000000", "9...", "L_QRG BETWEEN 90000000 and 99999999"},
                                           {"*", "5...", ""}})
        EXPECT_EQ(NumberTabCondition("L_QRG", c.magnitude, c.digit), c.condition) << c.magnitude << c.digit;

    EXPECT_EQ(ManualSelectionCondition(ProgramValues(), {"BandList=3,5"}), "L_BandID in (3,5) ");
    EXPECT_EQ(ManualSelectionCondition(ProgramValues(), {"BandList=3", "QSLRecvd=1"}),
              "L_BandID in (3)  and  L_QSL_RECEIVED = 1");
    // The values go into the SQL as bare numbers, so an entry holding anything else yields no
    // condition at all.
    EXPECT_EQ(ManualSelectionCondition(ProgramValues(), {"BandList=3;drop table x"}), "");
    EXPECT_EQ(ManualSelectionCondition(ProgramValues(), {}), "");

    EXPECT_TRUE(IsSelectableColumn("QSO.L_CALL", tnk::jet::JetType::Text));
    // The type alone does not decide: L_TIME is refused by name although it is passed as text, and
    // L_NOTE is refused as a memo.
    EXPECT_FALSE(IsSelectableColumn("QSO.L_TIME", tnk::jet::JetType::Text));
    EXPECT_FALSE(IsSelectableColumn("QSO.L_NOTE", tnk::jet::JetType::Memo));
    EXPECT_EQ(TextTabs().size(), 38);
    EXPECT_EQ(MagnitudeTabs().size(), 9);
}

TEST(SelectionTabs, LeadingNumberSortsBands)
{
    // The unit is not weighed, so 70cm gives 70 and not 0.7. Text that does not start with one
    // valid number gives 0, and 1.2.3 with its two points counts as such.
    for (const auto &[text, value] : std::vector<std::pair<QString, double>>{
             {"160m", 160}, {"70cm", 70}, {"1.25cm", 1.25}, {"", 0}, {"m", 0}, {"1.2.3", 0}})
        EXPECT_DOUBLE_EQ(LeadingNumber(text), value) << text.toStdString();
}

} // namespace
