#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country_fixture.h"
#include "logview/qso_refresh.h"
#include "qso/callbook.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tnk::logview;

namespace {

// The country fixture: DL1* is DL (WAZ 15, region NRW, continent EU); K* is K; XX* is OLDLAND or OTHER
// (OLDLAND or OTHER).
class QSORefreshTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        ASSERT_TRUE(tnk::test::OpenCountryFixture(home->file("CTRY.MDB")));
        refresher = std::make_unique<TQSORefresher>(MainConnection().Jet());
        // QSO nr on QTH nr of station nr.
        AddQSO(1, "DL1ABC", "HomeQTH", "14", "DL", "");
        AddQSO(2, "DL1XYZ/P", "HomeQTH", "0", "DL", "");
        AddQSO(3, "K1ABC", "HomeQTH", "0", "W", "MA");
        AddQSO(4, "XX1A", "HomeQTH", "0", "OTHER", "");
        refresher->LookUp = [this](const QString &call, TCDCallData &record) {
            ++lookUps;
            record.Call = call;
            record.City = "Callbookstadt";
            record.State = "CB";
            record.FirstName = "Hans";
            record.FamilyName = "Muster";
            record.Longitude = 7.1;
            record.Latitude = 50.7;
            return true;
        };
    }
    void AddQSO(int nr, const QString &call, const QString &qthName, const QString &waz, const QString &dxcc,
                const QString &region)
    {
        Exec(QString("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME) VALUES (%1, '%2', '')")
                 .arg(nr)
                 .arg(call));
        Exec(QString("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_WAZ, P_DXCC, P_REGION, P_CONTINENT, "
                     "P_TIMEDIFF) VALUES (%1, %1, '%2', %3, '%4', '%5', '', 0)")
                 .arg(nr)
                 .arg(qthName, waz, dxcc, region));
        Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, L_QTHID, "
                     "L_DATE, L_OPERATOR) VALUES (%1, '%2', %1, 0, 1, 1, %1, #06/01/1999#, '')")
                 .arg(nr)
                 .arg(call));
    }
    QString Qth(int nr, const QString &column)
    {
        return Scalar(QString("select %1 from PQTH where P_QTHID = %2").arg(column).arg(nr)).toString();
    }

    std::unique_ptr<TQSORefresher> refresher;
    int lookUps = 0;
};

TEST_F(QSORefreshTest, ChosenBoxesDecideWhatIsWritten)
{
    struct Case {
        const char *name;
        std::function<void(TRefreshOptions &)> boxes;
        int qso;
        const char *column;
        const char *expected;
    };
    const std::vector<Case> cases = {
        {"continent alone", [](TRefreshOptions &o) { o.Continent.On = true; }, 1, "P_CONTINENT", "EU"},
        {"continent alone leaves the zone", [](TRefreshOptions &o) { o.Continent.On = true; }, 1, "P_WAZ",
         "14"},
        {"zone kept without replace", [](TRefreshOptions &o) { o.WAZ.On = true; }, 1, "P_WAZ", "14"},
        {"zone replaced",
         [](TRefreshOptions &o) {
             o.WAZ = {true, true};
         },
         1, "P_WAZ", "15"},
        {"portable gets no callbook city",
         [](TRefreshOptions &o) {
             o.City = {true, true}, o.Continent.On = true;
         },
         2, "P_QTH", ""},
        {"portable still gets the country", [](TRefreshOptions &o) { o.Continent.On = true; }, 2,
         "P_CONTINENT", "EU"},
        {"home QTH gets the callbook city", [](TRefreshOptions &o) { o.City.On = true; }, 1, "P_QTH",
         "Callbookstadt"},
        {"W keeps its region",
         [](TRefreshOptions &o) {
             o.Region = {true, true};
         },
         3, "P_REGION", "MA"},
        {"region of DL from the table",
         [](TRefreshOptions &o) {
             o.Region = {true, true};
         },
         1, "P_REGION", "NRW"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec("UPDATE PQTH SET P_CONTINENT = '', P_QTH = '', P_TIMEDIFF = 0");
        Exec("UPDATE PQTH SET P_WAZ = 14 WHERE P_QTHID = 1");
        Exec("UPDATE PQTH SET P_REGION = '' WHERE P_QTHID = 1");
        refresher->Options = {};
        c.boxes(refresher->Options);
        // The candidates of XX1A: keep the present entity.
        refresher->ChooseDXCC = [](const QString &, const QStringList &, const QString &present) {
            return present;
        };
        EXPECT_EQ(refresher->Run({"1", "2", "3", "4"}), 4);
        EXPECT_EQ(Qth(c.qso, c.column), c.expected);
    }
}

TEST_F(QSORefreshTest, TwoEntitiesAreChosenWithThePresentOneOffered)
{
    QStringList offered;
    QString present;
    refresher->Options.DXCC = {true, true};
    refresher->ChooseDXCC = [&](const QString &, const QStringList &candidates, const QString &dxcc) {
        offered = candidates;
        present = dxcc;
        return dxcc; // what Cancel leaves chosen
    };
    refresher->Run({"4"});
    EXPECT_EQ(offered.size(), 2);
    EXPECT_TRUE(offered.contains("OLDLAND"));
    EXPECT_EQ(present, "OTHER");
    EXPECT_EQ(Qth(4, "P_DXCC"), "OTHER");
}

TEST_F(QSORefreshTest, EmptyOperatorTakesTheCallbookNameAndStopKeepsEarlierQSOs)
{
    Exec("UPDATE CALLBOOK SET C_OP_NAME = 'Fritz' WHERE C_CALLID = 3");
    refresher->Options.Continent.On = true;
    refresher->Options.FirstName = refresher->Options.FamilyName = true;
    refresher->Progress = [](int index) { return index < 2; }; // Cancel while the second QSO runs
    EXPECT_EQ(refresher->Run({"1", "2", "3", "4", "99"}), 2);
    EXPECT_EQ(Scalar("select L_OPERATOR from LOGBOOK where L_QSONR = 1").toString(), "Hans Muster");
    EXPECT_EQ(Scalar("select C_OP_NAME from CALLBOOK where C_CALLID = 1").toString(), "Hans Muster");
    EXPECT_EQ(Qth(2, "P_CONTINENT"), "EU");
    EXPECT_EQ(Qth(3, "P_CONTINENT"), "");

    refresher->Options = {}; // no box at all: the operator still comes from the callbook row
    refresher->Progress = nullptr;
    EXPECT_EQ(refresher->Run({"3", "99"}), 1);
    EXPECT_EQ(Scalar("select L_OPERATOR from LOGBOOK where L_QSONR = 3").toString(), "Fritz");
}

} // namespace
