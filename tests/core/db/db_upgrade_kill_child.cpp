// Connects the log database named on the command line as the program does, which upgrades it, with
// the statistics database named second. The kill test ends this process at random moments.

#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    TDialogHookScope answers([](const TMessageBoxRequest &) { return TMsgBox::Ok; });
    LogDBUpgradeHook() = RunLogDBUpgrade;
    TdbformP &module = DBForm();
    module.MyStatDB->SetDatabase(QString::fromLocal8Bit(argv[2]));
    module.MyStatDB->Open();
    module.MTNKDB->SetDatabase(QString::fromLocal8Bit(argv[1]));
    std::puts("upgrading");
    std::fflush(stdout);
    module.Connect(SettingsIni());
    std::puts("upgraded");
    std::fflush(stdout);
    return 0;
}
