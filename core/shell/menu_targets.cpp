/*
 * Holds one process-wide table of callables through which the core's database maintenance is
 * reached, filled at first use with the real routines. It is handed out by reference, so a caller
 * can replace single entries, and a replacement stays in force until the defaults are put back.
 */
#include "core/shell/menu_targets.h"
#include "core/base/logging.h"

#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"
#include "core/db/qso_sort.h"
#include "core/maintenance/callbook_upkeep.h"
#include "core/maintenance/ui/db_backup_dialog.h"
#include "core/maintenance/ui/db_restore_dialog.h"
#include "core/maintenance/ui/log_compact_dialog.h"
#include "core/maintenance/ui/new_log_database_dialog.h"

namespace {

QString readLogDBVersion()
{
    if (!DBFormExists() || !DBForm().MTNKDB->Connected())
        return QString();
    // A failed query gives the same empty string as a closed database; only the log warning tells
    // them apart.
    try {
        return DBForm()
            .MTNKDB->Scalar(QStringLiteral("SELECT INFO FROM VERSION WHERE ID = 'VERSION'"))
            .toString();
    } catch (const std::exception &e) {
        qCWarning(lcCoreShell) << "readLogDBVersion:" << e.what();
        return QString();
    }
}

TMenuTargets defaults()
{
    TMenuTargets t;
    t.NewLogDatabase = RunNewLogDatabaseWizard;
    t.CompactLogDatabase = ShowCompactWizard;
    t.BackupDatabase = ShowBackupDialog;
    t.RestoreDatabase = ShowRestoreDialog;
    // The lambdas ask for the database when called, so building the table needs no open one.
    t.UpgradeStatDB = [] { TUpdateDBVersion(DBForm(), SettingsIni()).UpgradeStatDB(); };
    t.EnsureQSOsSorted = [] { EnsureQSOsSorted(DBForm()); };
    t.SortLogbookByDateTime = [] { SortLogbookByDateTime(DBForm(), false); };
    t.ResequenceQSOs = [] { ResequenceQSOs(DBForm()); };
    t.AddDXCCToCallbook = [] { AddDXCCToCallbook(MainConnection()); };
    t.AddQSLManagerEntries = [] { AddQSLManagerEntries(MainConnection()); };
    t.LinkCountryTables = [] { LinkCountryTables(MainConnection()); };
    t.LogDBVersion = readLogDBVersion;
    return t;
}

} // namespace

TMenuTargets &MenuTargets()
{
    static TMenuTargets targets = defaults();
    return targets;
}

void ResetMenuTargets()
{
    // Assigns into the existing table, so references taken earlier stay valid.
    MenuTargets() = defaults();
}
