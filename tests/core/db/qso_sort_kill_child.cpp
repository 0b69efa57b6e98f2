// Sorts the log database named on the command line, answering every question with Yes. The kill test
// ends this process at random moments of the sort.

#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "core/db/qso_sort.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    TDialogHookScope answers([](const TMessageBoxRequest &) { return TMsgBox::Yes; });
    TZDQ_ADOConnection &log = MainConnection();
    log.SetDatabase(QString::fromLocal8Bit(argv[1]));
    log.Open();
    std::puts("sorting");
    std::fflush(stdout);
    const TSortResult result = SortLogbookByDateTime(DBForm(), false);
    std::puts(result == TSortResult::Sorted ? "sorted" : "not sorted");
    std::fflush(stdout);
    return result == TSortResult::Sorted ? 0 : 1;
}
