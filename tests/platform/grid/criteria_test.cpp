/*
 * Checks which rows a filter lets pass, first on bare criteria lists and then through a grid
 * model. The table of cases hands Matches a callback that supplies the row's values, so that part
 * needs no database. The ColumnFilterTest cases work on the model of the six-QSO fixture instead:
 * they change its filter or grouping, call Rebuild, and read back the rows and the texts. Rows are
 * read only after the Rebuild that follows a change.
 */
#include "platform/grid/grid_model.h"
#include "six_qso_grid.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <functional>

using namespace tnk::grid;

namespace {

// These numbers double as positions in Case::row, so the order of values in a row must stay call,
// mode, time.
constexpr int Call = 0, Mode = 1, Time = 2;
// Day zero of OLE dates. Sharing one day on both sides leaves the time of day as the only
// difference.
const QDate kBaseDay(1899, 12, 30);

QVariant At(int hour, int minute, int second = 0)
{
    return QDateTime(kBaseDay, QTime(hour, minute, second));
}

// A row passes as the statement of the same filter passes it: a comparison with a null value is
// unknown, and an unknown condition lets no row pass, negated or not.
TEST(CriteriaMatches, RowsPassAsTheStatementWouldPassThem)
{
    struct Case {
        const char *name;
        std::function<void(TCriteriaList &)> build;
        QVariantList row; // call, mode, time
        bool passes;
    };
    // The returned lambda copies its arguments, because it runs in the loop below, long after crit
    // has returned. The field name stays empty, as the callback finds values by column number
    // alone.
    const auto crit = [](int column, TCriteriaOperator op, const QVariant &v, bool negate = false) {
        return [=](TCriteriaList &l) { l.AddCriterion(column, {}, op, v, negate); };
    };
    // An invalid QVariant plays the database null; an empty text is a value of its own, and two
    // cases below depend on that difference.
    const QVariant null;
    const std::vector<Case> cases = {
        {"equal ignores case", crit(Call, TCriteriaOperator::Equal, "dl1aa"), {"DL1AA", "CW", null}, true},
        {"not equal skips a null value",
         crit(Mode, TCriteriaOperator::Equal, "CW", true),
         {"DL1AA", null, null},
         false},
        {"not equal passes another value",
         crit(Mode, TCriteriaOperator::Equal, "CW", true),
         {"DL1AA", "SSB", null},
         true},
        {"blank is null", crit(Mode, TCriteriaOperator::IsNull, {}), {"DL1AA", null, null}, true},
        {"an empty text is not null", crit(Mode, TCriteriaOperator::IsNull, {}), {"DL1AA", "", null}, false},
        {"not blank", crit(Mode, TCriteriaOperator::IsNull, {}, true), {"DL1AA", "", null}, true},
        {"a time equals by hour and minute",
         crit(Time, TCriteriaOperator::Equal, At(14, 30)),
         {"DL1AA", "CW", At(14, 30, 40)},
         true},
        {"another minute",
         crit(Time, TCriteriaOperator::Equal, At(14, 30)),
         {"DL1AA", "CW", At(14, 31)},
         false},
        {"later by seconds",
         crit(Time, TCriteriaOperator::Greater, At(14, 30)),
         {"DL1AA", "CW", At(14, 30, 1)},
         true},
        {"a negated list with an unknown part",
         [](TCriteriaList &l) {
             // For G3BB the call part is false and the mode part unknown. False AND unknown is
             // false, so the negation is true and the row passes.
             TCriteriaList &both = l.AddList(TBoolOperator::And, true);
             both.AddCriterion(Call, {}, TCriteriaOperator::Equal, "DL1AA");
             both.AddCriterion(Mode, {}, TCriteriaOperator::Equal, "CW");
         },
         {"G3BB", null, null},
         true},
        {"a negated list that stays unknown",
         [](TCriteriaList &l) {
             // Here the call part is true and the mode part unknown, so the AND is unknown.
             // Negating it leaves it unknown, and the row stays out.
             TCriteriaList &both = l.AddList(TBoolOperator::And, true);
             both.AddCriterion(Call, {}, TCriteriaOperator::Equal, "DL1AA");
             both.AddCriterion(Mode, {}, TCriteriaOperator::Equal, "CW");
         },
         {"DL1AA", null, null},
         false},
        {"or: one true part is enough",
         [](TCriteriaList &l) {
             // Unknown OR true is true, so the null mode in the first part must not end the
             // evaluation early.
             TCriteriaList &either = l.AddList(TBoolOperator::Or);
             either.AddCriterion(Mode, {}, TCriteriaOperator::Equal, "CW");
             either.AddCriterion(Call, {}, TCriteriaOperator::Equal, "DL1AA");
         },
         {"DL1AA", null, null},
         true},
    };
    for (const Case &c : cases) {
        TCriteriaList filter;
        c.build(filter);
        // Matches asks for values by column number; the case's name is printed on failure, since
        // one loop serves the whole table.
        EXPECT_EQ(filter.Matches([&](int column) { return c.row.value(column); }), c.passes) << c.name;
    }
}

class ColumnFilterTest : public tnk::test::SixQSOGridTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first: the column numbers are looked up in the model it
        // prepares.
        SixQSOGridTest::SetUp();
        band = model.FindColumnByField("BAND");
        mode = model.FindColumnByField("MODE");
    }
    // Acts as a choice in the column's drop-down does: it sets that column's part of the filter
    // and rebuilds, so that Calls() sees the new rows.
    void Pick(int column, const QVariant &value)
    {
        TCriteriaItem item;
        item.Criterion = CriterionOf(TFilterCondition::Equal, column, model.Column(column).FieldName, value);
        SetColumnFilter(model.Filter(), column, &item);
        model.Rebuild();
    }
    // Reads the top level only, so it lists rows just while the grid is ungrouped; with groups the
    // top nodes would be group rows.
    QString Calls()
    {
        QStringList calls;
        for (const auto &n : model.TopNodes())
            calls << model.NodeValue(n.get(), model.FindColumnByField("CALL")).toString();
        return calls.join(u' ');
    }

    int band = -1, mode = -1;
};

// Each column's drop-down adds its part and replaces only that column's earlier part; "(All)" removes
// it alone.
TEST_F(ColumnFilterTest, EachColumnKeepsOnePartAndTheColumnsJoinWithAnd)
{
    // 20M alone keeps DL1AA, F5CC, OK1DD and ON4FF; CW then drops F5CC (SSB) and ON4FF (no mode).
    Pick(band, "20M");
    Pick(mode, "CW");
    EXPECT_EQ(Calls(), "DL1AA OK1DD");
    EXPECT_EQ(model.FilterText(), "BAND ist gleich '20M' und MODE ist gleich 'CW'");
    Pick(band, "40M");
    EXPECT_EQ(Calls(), "I2EE");
    // Two parts, not three: the 40M choice took the place of the 20M one.
    EXPECT_EQ(model.Filter().Items.size(), 2u);
    SetColumnFilter(model.Filter(), band, nullptr);
    model.Rebuild();
    EXPECT_EQ(Calls(), "DL1AA OK1DD I2EE");
    EXPECT_EQ(ColumnFilter(model.Filter(), band), nullptr);
    ASSERT_NE(ColumnFilter(model.Filter(), mode), nullptr);

    // A filter made otherwise (an OR over two columns) stays whole beside the column's part.
    model.ClearFilter();
    TCriteriaList &either = model.Filter();
    // The root itself becomes the OR here. Merely appending the mode part to it would let DL1AA
    // and OK1DD in through CW, so the old list has to be nested under an AND.
    either.BoolOperator = TBoolOperator::Or;
    either.AddCriterion(band, "BAND", TCriteriaOperator::Equal, "40M");
    either.AddCriterion(mode, "MODE", TCriteriaOperator::IsNull, {});
    Pick(mode, "CW");
    // The OR keeps G3BB, I2EE and ON4FF; of these only I2EE is CW.
    EXPECT_EQ(Calls(), "I2EE");
    EXPECT_EQ(model.FilterText(), "(BAND ist gleich '40M' oder MODE ist leer) und MODE ist gleich 'CW'");
}

TEST_F(ColumnFilterTest, ASwitchedOffFilterKeepsItsPartsAndPassesEveryRow)
{
    Pick(band, "40M");
    model.SetFilterActive(false);
    model.Rebuild();
    EXPECT_EQ(model.DataRowCount(), 6);
    EXPECT_FALSE(model.Filtering());
    // The text still names the condition while the filter is off, so the operator's choice
    // survives until it is switched on again.
    EXPECT_EQ(model.FilterText(), "BAND ist gleich '40M'");
    model.SetFilterActive(true);
    model.Rebuild();
    EXPECT_EQ(Calls(), "G3BB I2EE");
}

TEST_F(ColumnFilterTest, GroupRowsTellTheirCountAlsoWithoutAFooter)
{
    model.SetGrouping({band, mode});
    model.Rebuild();
    const QModelIndex twenty = model.index(0, 0);
    EXPECT_EQ(model.data(twenty).toString(), "BAND : 20M (4)");
    // CW is the second child because the group of the null mode sorts before it; its two rows are
    // DL1AA and OK1DD.
    EXPECT_EQ(model.data(model.index(1, 0, twenty)).toString(), "MODE : CW (2)");
}

// Typed values are read as the column's kind in the system's formats.
TEST_F(ColumnFilterTest, TypedTextsReadAsTheColumnsKind)
{
    const int nr = model.FindColumnByField("NR");
    EXPECT_EQ(model.ParseText(nr, " 12 "), QVariant(qlonglong(12)));
    // Text that is no number yields an invalid value rather than 0, which would be a legitimate
    // number to filter by.
    EXPECT_FALSE(model.ParseText(nr, "twelve").isValid());
    EXPECT_EQ(model.ParseText(band, "20M"), QVariant("20M"));
    // The hook comes before the built-in reading: "abc" is no number, yet the column returns the
    // hook's 3.
    model.ParseTextHook = [](int, const QString &text) { return QVariant(text.size()); };
    EXPECT_EQ(model.ParseText(nr, "abc"), QVariant(3));
}

} // namespace
