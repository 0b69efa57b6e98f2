// Restores the archive named on the command line onto the log database named second, answering
// every question with Yes. The kill test ends this process at random moments.

#include "core/base/dialog_hooks.h"
#include "core/maintenance/db_restore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    TDialogHookScope answers([](const TMessageBoxRequest &) { return TMsgBox::Yes; });
    std::puts("restoring");
    std::fflush(stdout);
    const TRestoreOutcome outcome =
        RestoreDatabaseFile(QString::fromLocal8Bit(argv[1]), false, QString::fromLocal8Bit(argv[2]));
    std::puts(outcome == TRestoreOutcome::Restored ? "restored" : "not restored");
    std::fflush(stdout);
    return outcome == TRestoreOutcome::Restored ? 0 : 1;
}
