/*
 * Turns statistic reports into sorted text rows and builds the log that the statistics tests run
 * on. ExpectHeldReportsAsCounted walks the reports of two in-memory controllers and compares the
 * rows of each with those of a fresh report that CountedRows fills from the log, so an error in
 * keeping a held report current shows up as differing rows. StatsTest clears the process-wide
 * checker state on both sides of a test, and the tests fill the tables through AddStat and AddQso.
 */
#include "stats/stats_fixture.h"

#include "country/band_list.h"
#include "country/mode_list.h"
#include "stats/in_memory_statistics.h"
#include "stats/report_list.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"

namespace tnk::test {

QStringList HeldRows(const TStatReportList &report)
{
    QStringList rows;
    // The first arg call fills %1 and %2 together and each later one takes the lowest marker left,
    // so the calls must stay in the order of the markers.
    for (int k = 0; k < report.KeyCount(); ++k)
        for (const TStatReportList::Entry &e : report.KeyAt(k).entries)
            rows << QStringLiteral("%1 %2 (%3)/%4 (%5): %6 QSOs, %7 confirmed")
                        .arg(report.KeyAt(k).key, GetBandList().NameOfID(e.band))
                        .arg(e.band)
                        .arg(GetModeList().NameOfID(e.mode))
                        .arg(e.mode)
                        .arg(e.qsos)
                        .arg(e.confirmed);
    // Sorted so that two reports holding the same entries in a different key order compare as
    // equal.
    rows.sort();
    return rows;
}

QStringList CountedRows(const TStatReportList &held)
{
    TStatReportList fresh;
    fresh.TellEmpty = false;
    fresh.MyQTHs = held.MyQTHs;
    // The own QTHs are set before the fill so that both reports cover the same part of the log.
    EXPECT_TRUE(fresh.SetStatistic(MainConnection(), held.StatID, QString()));
    TStatisticDataModule::FillReportList(MainConnection(), &fresh, nullptr);
    return HeldRows(fresh);
}

int ExpectHeldReportsAsCounted(const std::string &road)
{
    int reports = 0;
    // The static_cast is not checked at run time, so both getters must really return this class. A
    // result of 0 means that nothing was compared, which callers have to test for themselves.
    for (const TinMemoryStatisticController *c :
         {static_cast<TinMemoryStatisticController *>(&GetInMemoryStatisticController()),
          static_cast<TinMemoryStatisticController *>(&GetStQuickViewController())})
        for (int i = 0; i < c->Count(); ++i, ++reports)
            EXPECT_EQ(HeldRows(*c->Report(i)), CountedRows(*c->Report(i)))
                << road << ": " << c->Report(i)->StatName.toStdString() << " for QTHs "
                << c->Report(i)->MyQTHs.toStdString();
    return reports;
}

void StatsTest::SetUp()
{
    DataModuleTest::SetUp();
    FreeSTCheck();
    FreeSTCheckStatList();
    ResetSTCheckRows();
    OpenFixtureLog(true);
    // The links are made in the connection that OpenFixtureLog opened, and the DELETE below
    // reaches STD_STAT through its link, so this order must stay.
    for (const char *table : {"STD_STAT", "STD_STATREP"})
        MainConnection().Jet().createLink(statFile, QString::fromLatin1(table));
    Exec("DELETE FROM STD_STAT");
}

void StatsTest::TearDown()
{
    FreeSTCheck();
    FreeSTCheckStatList();
    ResetSTCheckRows();
    DataModuleTest::TearDown();
}

void StatsTest::AddStat(const StatDef &d)
{
    // A definition of type "V" names its key table in STATTABLE and leaves DBTABLE empty; other
    // types do the reverse.
    const QString table = d.id < 1000000 ? QStringLiteral("PRIV_STAT") : QStringLiteral("STD_STAT");
    MainConnection().Execute(
        QStringLiteral(
            "INSERT INTO %1 (STATID, NAME, FIELD, DBTABLE, CHECKSQL, STATTYPE, KEYSTART, KEYLENGTH, "
            "LOTW, STATTABLE) VALUES (:id, :name, :field, :tab, :chk, :type, :ks, :kl, :lotw, :st)")
            .arg(table),
        {{"id", d.id},
         {"name", d.name},
         {"field", d.field},
         {"tab", d.type == QLatin1String("V") ? QString() : d.table},
         {"chk", d.checkSQL},
         {"type", d.type},
         {"ks", d.keyStart},
         {"kl", d.keyLength},
         {"lotw", d.lotw},
         {"st", d.type == QLatin1String("V") ? d.table : QString()}});
}

// nr serves as QSO number, call id and QTH id, which ties the LOGBOOK row to its own PQTH row, so
// a number can be used once per test. The call is 'X' for each QSO; a test that needs different
// calls updates L_CALL.
void StatsTest::AddQso(int nr, const QString &dxcc, int band, int mode, int myQth, int incomplete, int card,
                       int lotw)
{
    // An empty dxcc is passed as an invalid QVariant, not as an empty string.
    MainConnection().Execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC) VALUES (:nr, :nr, :dxcc)",
                             {{"nr", nr}, {"dxcc", dxcc.isEmpty() ? QVariant() : QVariant(dxcc)}});
    MainConnection().Execute(
        "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, L_MyQTHID, "
        "L_Incomplete, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED) "
        "VALUES (:nr, 'X', :nr, :nr, 0, :band, :mode, :my, :inc, :card, :lotw, 0)",
        {{"nr", nr},
         {"band", band},
         {"mode", mode},
         {"my", myQth},
         {"inc", incomplete},
         {"card", card},
         {"lotw", lotw}});
}

} // namespace tnk::test
