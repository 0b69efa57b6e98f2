#pragma once

#include "qsl/qsl_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "qsl/qsl_action.h"
#include "stats/in_memory_statistics.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"

#include <gtest/gtest.h>

namespace tnk::test {

// The QSL fixture's log with the statistics database linked in and a DXCC statistic: QSO 1 (DL),
// QSO 2 (F, card sent) and QSO 3 (VK) without its partner QTH row. Tests add their own QSOs, then
// PrepareStatistic() holds the statistic in memory.
class QslStatisticTest : public QslTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog(true);
        for (const char *table : {"STD_STAT", "STD_STATREP"})
            MainConnection().Jet().createLink(statFile, QString::fromLatin1(table));
        Exec("DELETE FROM STD_STAT");
        CreateQSOListTables();
        ResetQSLAction();
        SetQSLActionSource([] { return TQSLActionState{SettingsIni(), MainConnection(), ProgramValues()}; });
        FreeBandList();
        FreeModeList();
        FreeSTCheck();
        FreeSTCheckStatList();
        ResetSTCheckRows();
        FreeInMemoryStatisticController();
        GetBandList().RebuildGroups(false);
        GetModeList().RebuildGroups(false);
        Exec("INSERT INTO PRIV_STAT (STATID, NAME, FIELD, DBTABLE, STATTYPE) VALUES (1, 'DXCC', 'P_DXCC', "
             "'PQTH', 'M')");
        AddQso(QslQso(1).Dxcc("DL"));
        AddQso(QslQso(2).Dxcc("F").Sent());
        AddQso(QslQso(3).Dxcc("VK").Qth(99));
        Exec("DELETE FROM PQTH WHERE P_QTHID = 99");
    }
    // Held as the statistics' registration holds it: following the notices of changed QSOs.
    void PrepareStatistic()
    {
        FollowQSOChanges([]() -> TZDQ_ADOConnection & { return MainConnection(); });
        GetInMemoryStatisticController().Prepare(MainConnection(), "1", "", nullptr);
        ASSERT_EQ(GetInMemoryStatisticController().Count(), 1);
    }
    void TearDown() override
    {
        FreeInMemoryStatisticController();
        FreeStatisticDataModule(SettingsIni());
        FreeSTCheck();
        FreeSTCheckStatList();
        ResetSTCheckRows();
        QslTest::TearDown();
    }
};

} // namespace tnk::test
