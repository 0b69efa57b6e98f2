// libFuzzer target: *.PVT bytes through the reader, then as definition and selection through the
// cross-table builder on a small log; the statement is run, and the log must keep its rows.
#include "core/base/program_values.h"
#include "stats/cross_table_sql.h"
#include "stats/stats_fixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

class FuzzLog : public tnk::test::StatsTest {
public:
    void TestBody() override {}
    void Open()
    {
        SetUp();
        AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
        AddQso(1, "DL", 5, 1);
        AddQso(2, "F", 4, 2, 2, 1);
        AddQso(3, "DL", 4, 1);
    }
};

FuzzLog *g_log = nullptr;

qint64 LogRows()
{
    tnk::jet::Query q = MainConnection().OpenQuery(QStringLiteral("select Count(*) from LOGBOOK"));
    return q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_log = new FuzzLog; // lives for the whole run, as the log does in the program
    g_log->Open();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines =
        DecodeCrossTableText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    (void)CrossTableValue(lines, QStringLiteral("PivotField"));
    QStringList statement;
    try {
        BuildCrossTableSQL(MainConnection(), ProgramValues(), &lines, lines, statement);
    } catch (const std::exception &) {
        return 0; // only the diagnostic file may fail to be written
    }
    if (statement.isEmpty())
        std::abort();
    try {
        tnk::jet::Query q = MainConnection().OpenQuery(statement.join(u'\n'));
        (void)q.fetchAll();
    } catch (const std::exception &) {
        // a statement the database refuses is shown as an error, not a fault
    }
    if (LogRows() != 3)
        std::abort(); // the definition's text changed the log
    return 0;
}
