#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "logview/query_model.h"

#include <gtest/gtest.h>

using namespace tnk::logview;

namespace {

class QueryModelTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        // Two stations and three QSOs: two with DL1AA, one with K1BB.
        Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME) VALUES (11, 'DL1AA', 'Anna')");
        Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME) VALUES (12, 'K1BB', 'Bob')");
        for (const auto &[nr, call, id] : {std::tuple{1, "DL1AA", 11}, {2, "K1BB", 12}, {3, "DL1AA", 11}})
            Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID) "
                         "VALUES (%1, '%2', %3, 0, 1, 1)")
                     .arg(nr)
                     .arg(call)
                     .arg(id));
    }
    void TearDown() override
    {
        ResetTNKDataModel();
        DataModuleTest::TearDown();
    }
    static QStringList Values(tnk::dataset::TDataSet &ds, const QString &field)
    {
        QStringList values;
        ds.FetchAll();
        for (int row = 0; row < ds.FetchedCount(); ++row)
            values << ds.RowValue(row, ds.FieldByName(field).Index()).toString();
        return values;
    }
};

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
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LOGBOOK").toInt(), 3);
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
