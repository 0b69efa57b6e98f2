/*
 * Checks what opening the log does to the shared query model: its default folder, its joins and
 * the tables added through the log view seam. The model and the seams outlast a single test, so
 * the fixture clears the model before and after, and the seams afterwards.
 */
#include "core/base/program_environment.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/logview_seam.h"
#include "core/seams/not_available.h"
#include "logview/query_model.h"
#include "logview/ui/logview_services.h"

#include <gtest/gtest.h>

using namespace tnk::logview;

namespace {

class LogviewServicesTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ResetTNKDataModel();
        RegisterLogviewServices();
    }
    void TearDown() override
    {
        ResetSeams();
        ResetTNKDataModel();
        DataModuleTest::TearDown();
    }
};

TEST_F(LogviewServicesTest, OpeningTheLogFillsTheQueryModel)
{
    OpenFixtureLog(); // the data module sets the model up and adds the log's tables
    EXPECT_EQ(TNKDataModel().DefaultFolder, ProgramDir() + "Reports");
    if (!MainConnection().Jet().tableExists("GRPTemp"))
        Exec("CREATE TABLE GRPTemp (GQSONR INTEGER NOT NULL PRIMARY KEY)");
    LogviewSeam().AddTableToQueryModel("GRPTemp");
    ASSERT_NE(TNKDataModel().FindTable("GRPTemp"), nullptr);
    EXPECT_EQ(TNKDataModel().FindTable("GRPTemp")->Fields.front().Alias.toUpper(), "GQSONR");
    const size_t count = TNKDataModel().Tables().size();
    // Adding a table that is already there and one the log does not have must both leave the model
    // alone, so one count taken before the two calls covers both.
    LogviewSeam().AddTableToQueryModel("GRPTemp");
    LogviewSeam().AddTableToQueryModel("NO_SUCH_TABLE");
    EXPECT_EQ(TNKDataModel().Tables().size(), count);
    // The model's joins pair the report groups with their own tables.
    bool bandJoin = false;
    // One matching pair is enough, wherever it stands among the joins.
    for (const TModelJoin &j : TNKDataModel().Joins())
        bandJoin = bandJoin || (j.LeftTable == "Repband" && j.RightTable == "Bands");
    EXPECT_TRUE(bandJoin);
    EXPECT_EQ(TNKDataModel().FindTable("Lookup"), nullptr);
}

} // namespace
