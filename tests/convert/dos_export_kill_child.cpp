// Exports the log database named first to the DOS log file named second, answering every message.
// The kill test ends this process at random moments of the export.

#include "convert/dos_export.h"
#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    TDialogHookScope answers([](const TMessageBoxRequest &) { return TMsgBox::Ok; });
    TZDQ_ADOConnection &log = MainConnection();
    log.SetDatabase(QString::fromLocal8Bit(argv[1]));
    log.Open();
    std::puts("exporting");
    std::fflush(stdout);
    TExporttoDos exporter(log);
    const bool done = exporter.ExportLog(QString::fromLocal8Bit(argv[2]), false);
    std::puts(done ? "exported" : "not exported");
    std::fflush(stdout);
    return done ? 0 : 1;
}
