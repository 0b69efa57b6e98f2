// libFuzzer target: *.INS bytes through the reader, the writer and the reader again, then the import
// check on a small log; what the reader gave must survive its own writing, and nothing may change the log.
#include "stats/stat_exchange_file.h"
#include "stats/stats_fixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class FuzzLog : public tnk::test::StatsTest {
public:
    void TestBody() override {}
    void Open()
    {
        SetUp();
        AddQso(1, "DL", 5, 1);
    }
};

FuzzLog *g_log = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_log = new FuzzLog; // lives for the whole run, as the log does in the program
    g_log->Open();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TStatDefinitionRow row =
        ReadStatExchange(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const TStatDefinitionRow again = ReadStatExchange(WriteStatExchange(row));
    // Single-line values without a line break survive; the texts keep their lines.
    if (!row.NAME.contains(u'\r') && !row.NAME.contains(u'\n') && again.NAME != row.NAME)
        std::abort();
    if (again.CHECKSQL.count(QStringLiteral("\r\n")) > row.CHECKSQL.count(QStringLiteral("\r\n")) + 1)
        std::abort();
    const QStringList tables = MainConnection().Jet().localTableNames();
    (void)ImportedDefinitionProblem(MainConnection(), row);
    if (MainConnection().Jet().localTableNames() != tables)
        std::abort();
    return 0;
}
