#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "logview/query_editor.h"

#include <gtest/gtest.h>

using namespace tnk::logview;

namespace {

TEST(QueryCriteria, TypedTextBecomesOperatorAndValue)
{
    const struct {
        const char *typed, *op, *filter, *shown;
    } cases[] = {
        {"20m", "spqFilterEqual", "20m", "20m"},
        {" = 20m ", "spqFilterEqual", "20m", "20m"},
        {"<>CW", "spqFilterNotEqual", "CW", "<> CW"},
        {">= 5", "spqFilterGE", "5", ">= 5"},
        {"<7", "spqFilterLT", "7", "< 7"},
        {"like DL*", "spqFilterLike", "DL%", "Like DL%"},
        {"Not Like K%", "spqFilterNotLike", "K%", "Not Like K%"},
        {"Lima", "spqFilterEqual", "Lima", "Lima"}, // a value, not the word Like
        {"Between 1 and 5", "spqFilterBetween", "1 and 5", "Between 1 and 5"},
        {"not between #01/01/2020# and #12/31/2020#", "spqFilterNotBetween", "#01/01/2020# and #12/31/2020#",
         "Not Between #01/01/2020# and #12/31/2020#"},
        {"In (select GQSONR from QSOGRP)", "spqFilterSubSelect", "select GQSONR from QSOGRP",
         "In (select GQSONR from QSOGRP)"},
        {"Indien", "spqFilterEqual", "Indien", "Indien"},
        {":Band", "spqFilterEqual", ":Band", ":Band"},
        {"  ", "spqFilterEqual", "", ""},
    };
    for (const auto &c : cases) {
        const TspqQueryFilter f = ParseCriterion(c.typed, 2);
        EXPECT_EQ(f.Position, 2);
        EXPECT_EQ(f.Operator, c.op) << c.typed;
        EXPECT_EQ(f.Filter, c.filter) << c.typed;
        EXPECT_EQ(CriterionText(f), c.shown) << c.typed;
    }
}

class QueryEditorTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME) VALUES (11, 'DL1AA', 'Anna')");
        Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME) VALUES (12, 'K1BB', 'Bob')");
        // Band ids: 3 40m, 5 20m.
        for (const auto &[nr, call, id, band] :
             {std::tuple{1, "DL1AA", 11, 5}, {2, "K1BB", 12, 5}, {3, "DL1AA", 11, 3}, {4, "K1BB", 12, 3}})
            Exec(QString(
                     "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, L_DATE) "
                     "VALUES (%1, '%2', %3, 0, %4, 1, #03/0%1/2021#)")
                     .arg(nr)
                     .arg(call)
                     .arg(id)
                     .arg(band));
    }
    void TearDown() override
    {
        ResetTNKDataModel();
        DataModuleTest::TearDown();
    }
    // The rows of the edited query, one text per row with its values joined by "|".
    QStringList Rows(const TQueryEditor &editor)
    {
        tnk::dataset::TDataSet ds;
        RunQuery(editor.Query(), MainConnection().Jet(), ds, params);
        QStringList rows;
        ds.FetchAll();
        for (int r = 0; r < ds.FetchedCount(); ++r) {
            QStringList values;
            for (int f = 0; f < ds.FieldCount(); ++f)
                values << ds.RowValue(r, f).toString();
            rows << values.join(u'|');
        }
        return rows;
    }
    QVariantMap params;
};

TEST_F(QueryEditorTest, TablesJoinAsTheModelSaysAndValuesSelectAndSort)
{
    TQueryEditor editor(TspqQuery(), TNKDataModel(), &MainConnection().Jet());
    EXPECT_EQ(editor.AddTable("Logbook"), "Logbook");
    EXPECT_EQ(editor.AddTable("callbook"), "Callbook");
    EXPECT_EQ(editor.AddTable("Bands"), "Bands");
    EXPECT_EQ(editor.AddTable("NoSuchTable"), "");
    ASSERT_EQ(editor.Query().Joins.size(), 2u);
    EXPECT_EQ(editor.JoinText(0), "Logbook.L_CALLID = Callbook.C_CALLID");
    EXPECT_EQ(editor.JoinText(1), "Bands.BANDID = Logbook.L_BANDID");
    EXPECT_TRUE(editor.FieldsOf("Callbook").contains("C_OP_NAME"));

    EXPECT_EQ(editor.AddValue("Logbook", "L_QSONR"), 0);
    EXPECT_EQ(editor.AddValue("Callbook", "C_OP_NAME"), 1);
    EXPECT_EQ(editor.AddValue("Bands", "BAND"), 2);
    EXPECT_EQ(editor.AddValue("Logbook", "Month"), 3); // a computed field of the model
    EXPECT_EQ(editor.Query().Values[3].Expression, "$Month(L_DATE)");
    EXPECT_EQ(editor.AddValue("Nowhere", "X"), -1);
    editor.SetCriterion(2, 1, "20m");
    editor.Query().Values[0].Sort = "spqSortDescending";
    EXPECT_EQ(Rows(editor), (QStringList{"2|Bob|20m|3", "1|Anna|20m|3"}));

    // A second criteria row is an alternative; a criterion in one row holds together with the others.
    editor.SetCriterion(1, 2, "Like A*");
    editor.SetCriterion(2, 2, "40m");
    EXPECT_EQ(editor.CriteriaRows(), 2);
    EXPECT_EQ(editor.Criterion(1, 2), "Like A%");
    EXPECT_EQ(Rows(editor), (QStringList{"3|Anna|40m|3", "2|Bob|20m|3", "1|Anna|20m|3"}));
    editor.SetCriterion(1, 2, "");
    EXPECT_EQ(editor.Criterion(1, 2), "");

    // A table goes with its joins and values.
    editor.RemoveTable(2);
    EXPECT_EQ(editor.Query().Joins.size(), 1u);
    EXPECT_EQ(editor.Query().Values.size(), 3u);
    QString error;
    EXPECT_TRUE(editor.SQL(&error).contains("INNER JOIN")) << error.toStdString();
}

TEST_F(QueryEditorTest, ValuesKeepUniqueNamesMoveAndTakeFunctions)
{
    TspqQuery start;
    start.Tables = {{"QSO", "QSO"}}; // a definition's table that the model knows by its name
    TQueryEditor editor(start, TNKDataModel(), &MainConnection().Jet());
    EXPECT_TRUE(editor.FieldsOf("QSO").contains("Call"));
    EXPECT_EQ(editor.AddValue("QSO", "Call"), 0);
    EXPECT_EQ(editor.AddValue("QSO", "Call"), 1);
    EXPECT_EQ(editor.Query().Values[0].Expression, "L_Call");
    EXPECT_EQ(editor.Query().Values[1].ValueAlias, "Call_1");
    EXPECT_EQ(editor.AddValue("QSO", "Band"), 2);

    // Counting the QSOs per band: the band grouped, a call counted.
    editor.MoveValue(2, 0);
    EXPECT_EQ(editor.Query().Values[0].ValueAlias, "Band");
    SetValueFunction(editor.Query().Values[0], "Group");
    SetValueFunction(editor.Query().Values[1], "Count");
    editor.RemoveValue(2);
    editor.Query().Values[0].Sort = "spqSortAscending";
    EXPECT_EQ(ValueFunction(editor.Query().Values[1]), "Count");
    EXPECT_EQ(Rows(editor), (QStringList{"20m|2", "40m|2"}));
    editor.Query().Values[1].SetHidden(true);
    EXPECT_EQ(editor.Query().Values[1].Show, "spqHideCount");
    editor.Query().Values[1].SetHidden(false);

    // Joins need two tables of the query and a field on each side.
    EXPECT_FALSE(editor.AddJoin("QSO", "L_CALLID", "Callbook", "C_CALLID"));
    editor.AddTable("Callbook");
    EXPECT_TRUE(editor.Query().Joins.empty()); // the model does not join the view
    EXPECT_FALSE(editor.AddJoin("QSO", "L_CALLID", "Callbook", ""));
    EXPECT_TRUE(editor.AddJoin("QSO", "CALLID", "Callbook", "C_CALLID", "spqJoinLeft"));
    EXPECT_EQ(editor.JoinText(0), "QSO.L_CALLID = Callbook.C_CALLID (left)"); // the view's column
    editor.Query().Values[editor.AddValue("Callbook", "C_OP_NAME")].Sort = "spqSortAscending";
    EXPECT_EQ(Rows(editor), (QStringList{"20m|1|Anna", "20m|1|Bob", "40m|1|Anna", "40m|1|Bob"}));
    editor.RemoveJoin(0);
    EXPECT_TRUE(editor.Query().Joins.empty());
}

TEST_F(QueryEditorTest, ParametersAreAskedNamesAndNeverWrittenIntoTheStatement)
{
    TQueryEditor editor(TspqQuery(), TNKDataModel(), &MainConnection().Jet());
    editor.AddTable("Logbook");
    editor.AddValue("Logbook", "L_QSONR");
    editor.AddValue("Logbook", "L_CALL");
    editor.SetCriterion(1, 1, ":Station");
    EXPECT_EQ(editor.ParameterNames(), QStringList{"Station"});
    params["station"] = "K1BB' OR '1'='1";
    EXPECT_TRUE(Rows(editor).isEmpty());
    params["station"] = "K1BB";
    EXPECT_EQ(Rows(editor), (QStringList{"2|K1BB", "4|K1BB"}));
    QString error;
    EXPECT_FALSE(editor.SQL(&error).contains("K1BB"));

    TQueryEditor unconnected(editor.Query(), TNKDataModel(), nullptr);
    EXPECT_TRUE(unconnected.SQL(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
