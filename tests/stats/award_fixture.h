#pragma once

// The statistics fixture with an award over a DXCC statistic (card and LoTW): award id 7, mode group
// CW, the single-band groups and a band group "20+40" of both bands, with their cross tables.

#include "stats/stats_fixture.h"

#include "stats/report_record.h"

#include <map>
#include <utility>

class TAwardHelper;

namespace tnk::test {

constexpr qint32 k20m = 5, k40m = 3, kCW = 3, kAwardID = 7;

class AwardTest : public StatsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static TStatisticReportRecord Award(const QString &bands,
                                        const QString &name = QStringLiteral("DXCC Award"));
    void Control(int qsoNr, int status, int award = kAwardID);
    // Sel_Status and Needed per QSO of the working set.
    static std::map<int, std::pair<int, int>> Working(const TAwardHelper &helper);
    // (award, QSO) -> status of every control row but the schema's own.
    using Rows = std::map<std::pair<int, int>, int>;
    static Rows ControlRows();
};

} // namespace tnk::test
