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

class QueryModelTest : public tnk::test::DataModuleTest {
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
    static QStringList Values(tnk::dataset::TDataSet &ds, const QString &field)
    {
        QStringList values;
        ds.FetchAll();
        for (int row = 0; row < ds.FetchedCount(); ++row)
            values << ds.RowValue(row, ds.FieldByName(field).Index()).toString();
        return values;
    }
    QVariantMap params;
};

TEST_F(QueryModelTest, TablesJoinAsTheModelSaysAndValuesSelectAndSort)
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

TEST_F(QueryModelTest, ValuesKeepUniqueNamesMoveAndTakeFunctions)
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

TEST_F(QueryModelTest, ParametersAreAskedNamesAndNeverWrittenIntoTheStatement)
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

TEST_F(QueryModelTest, ConnectionsAreFoundByTheirNames)
{
    TspqTNKDataModel &model = TNKDataModel();
    EXPECT_EQ(model.FindConnection("mtnkdb"), &MainConnection());
    EXPECT_EQ(model.FindConnection("Nowhere"), nullptr);
    EXPECT_EQ(model.FindConnection("TempDB"), nullptr); // known, but closed
    EXPECT_EQ(boxTexts(),
              (QStringList{"Error: The Nowhere database does not match the Name property of a TADOConnection "
                           "component",
                           "Error: The TempDB database is not connected"}));

    QStringList databases{"kept"};
    model.ListDatabases(databases);
    EXPECT_EQ(databases, (QStringList{"kept", "MTNKDB"}));
    QStringList tables{"dropped"};
    model.ListTables("MTNKDB", tables, false);
    EXPECT_TRUE(tables.contains("LOGBOOK", Qt::CaseInsensitive));
    EXPECT_TRUE(tables.contains("QSO", Qt::CaseInsensitive)); // a view
    EXPECT_FALSE(tables.contains("dropped"));
    const qsizetype plain = tables.size();
    model.ListTables("MTNKDB", tables, true);
    EXPECT_GE(tables.size(), plain);

    // Adding the log's tables at start collects its errors instead of showing them.
    boxes.clear();
    model.AddTableFromConnection(MainConnection(), "NoSuchTable");
    EXPECT_EQ(model.ErrorMode, 0);
    EXPECT_EQ(model.FindConnection("Nowhere"), nullptr);
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_TRUE(model.LastError.contains("Nowhere"));
}

TEST_F(QueryModelTest, TablesAreAddedWithTheirColumns)
{
    Exec("CREATE TABLE AWD_XTRA (XID INTEGER, XNAME TEXT(20), XWHEN DATETIME)");
    TspqTNKDataModel &model = TNKDataModel();
    const size_t before = model.Tables().size();
    const int index = model.AddTableColumns("MTNKDB", "AWD_XTRA");
    ASSERT_EQ(index, int(before));
    const TModelTable &added = model.Tables()[size_t(index)];
    EXPECT_EQ(added.Database, "MTNKDB");
    ASSERT_EQ(added.Fields.size(), 3u);
    EXPECT_EQ(added.Fields[1].Alias, "XNAME");
    EXPECT_EQ(added.Fields[1].Size, 20);
    EXPECT_EQ(added.Fields[1].DataType, tnk::jet::JetType::Text);
    EXPECT_EQ(added.Fields[2].Position, 2);
    EXPECT_TRUE(added.Fields[2].RightAligned);
    EXPECT_FALSE(added.Fields[1].RightAligned);
    // Once only; a table the database lacks is not added and shows nothing.
    EXPECT_EQ(model.AddTableColumns("MTNKDB", "awd_xtra"), index);
    EXPECT_EQ(model.AddTableColumns("MTNKDB", "NoSuchTable"), -1);
    EXPECT_EQ(model.AddTableColumns("MTNKDB", "x] ; DROP TABLE LOGBOOK; --"), -1);
    EXPECT_EQ(model.Tables().size(), before + 1);
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LOGBOOK").toInt(), 4);
    EXPECT_EQ(model.FindTable("AWD_XTRA"), &added);
}

TEST_F(QueryModelTest, DetailTableFollowsTheDetailQuerysKey)
{
    TspqTNKDataModel &model = TNKDataModel();
    EXPECT_EQ(model.PrepareDetail("Nowhere", "CALLBOOK", "C_CALLID"), 0);
    boxes.clear();
    ASSERT_EQ(model.PrepareDetail("MTNKDB", "CALLBOOK", "C_CALLID"), 1);
    EXPECT_TRUE(model.DetailLinked());
    model.GetDetailQuery().SetSQL(
        "SELECT L_CALLID AS ITEM_ID, L_QSONR, L_CALL FROM LOGBOOK ORDER BY L_QSONR");
    ASSERT_TRUE(model.ExecDetailSQL());
    tnk::dataset::TDataSet &detail = model.GetDetailTable();
    EXPECT_EQ(Values(detail, "C_OP_NAME"), QStringList{"Anna"});
    model.GetDetailQuery().MoveTo(1);
    EXPECT_EQ(Values(detail, "C_OP_NAME"), QStringList{"Bob"});

    // Detached, the detail table shows all of its rows; an unknown mode changes nothing.
    model.SetDetailLink(0);
    EXPECT_EQ(Values(detail, "C_CALL").size(), 2);
    model.SetDetailLink(7);
    EXPECT_FALSE(model.DetailLinked());
    model.SetDetailLink(1);
    EXPECT_EQ(Values(detail, "C_OP_NAME"), QStringList{"Bob"});

    model.GetDetailQuery().Close();
    model.GetDetailQuery().SetSQL("SELECT L_CALL FROM NOWHERE");
    EXPECT_FALSE(model.ExecDetailSQL());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().first().contains("NOWHERE")) << boxTexts().first().toStdString();
}

} // namespace
