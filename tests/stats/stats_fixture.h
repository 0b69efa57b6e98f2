#pragma once

// A log database with the statistics database linked in, both definition tables empty, and the
// statistic list, the process-wide checker and the STCHECK row numbers fresh for every test.

#include "core/fixtures/log_db_fixture.h"

#include <QString>
#include <QStringList>

#include <string>

class TStatReportList;

namespace tnk::test {

// Per key, band and mode of a report: its QSOs and its confirmed QSOs, sorted.
QStringList HeldRows(const TStatReportList &report);
// The same statistic over the same own QTHs, counted from the log now.
QStringList CountedRows(const TStatReportList &held);
// Every report held for the spot window, the quick information and the quick views beside the same
// report counted from the log; the number of reports compared.
int ExpectHeldReportsAsCounted(const std::string &road);

struct StatDef {
    qint32 id = 0;
    QString name;
    QString field;
    QString table;
    QString checkSQL;
    QString type = QStringLiteral("M");
    int keyStart = 0;
    int keyLength = 0;
    int lotw = 0;
};

class StatsTest : public DataModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Into Priv_Stat below 1000000, else STD_Stat.
    void AddStat(const StatDef &def);
    // One QSO with its own PQTH row.
    void AddQso(int nr, const QString &dxcc, int band, int mode, int myQth = 1, int incomplete = 0,
                int card = 0, int lotw = 0);
};

} // namespace tnk::test
