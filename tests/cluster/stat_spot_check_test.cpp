// The spot list's check over the award statistics.

#include "cluster/stat_spot_check.h"
#include "core/db/data_module.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(StatSpotCheck, WithoutALogToCheckOnSpotsStillGetBandAndMode)
{
    // A statistic checker needs its row in the open log; without one the spot list must still be
    // made, so the default check stands in.
    tnk::test::TempHome home;
    ResetDBForm();
    const std::unique_ptr<TSpotCheck> check = MakeStatSpotCheck(MainConnection());
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->Ready());
    EXPECT_EQ(dynamic_cast<TStatSpotCheck *>(check.get()), nullptr);
    EXPECT_NE(dynamic_cast<TDefaultSpotCheck *>(check.get()), nullptr);
    ResetDBForm();
}

} // namespace
