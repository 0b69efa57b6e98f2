/*
 * Keeps one table of functions through which commands reach the database dialogs, the sorting and
 * the call-book upkeep. The table is filled with the defaults on first use, callers may replace
 * entries through the returned reference, and ResetMenuTargets puts the defaults back.
 */
#include "core/menu_targets.h"

#include "core/data_module.h"
#include "core/db_backup.h"
#include "core/db_restore.h"
#include "core/db_upgrade.h"
#include "core/log_compact.h"
#include "core/neighbour_services.h"
#include "core/new_log_database.h"
#include "core/qso_sort.h"

namespace {

// The call-book upkeep's operation once it registered, else the notice.
std::function<void()> viaUpkeep(std::function<void()> TCallbookUpkeepHooks::*hook, const char *feature)
{
    const QString name = QString::fromUtf8(feature);
    // The hook is looked up at each call, not when the table is built, so an upkeep that registers
    // later is still found.
    return [hook, name] {
        if (const auto &run = CallbookUpkeepHooks().*hook)
            run();
        else
            ReportNotAvailable(name);
    };
}

QString readLogDBVersion()
{
    // An empty result stands for no data module, no connection or a failed query alike; callers
    // get no exception from a database error.
    if (!DBFormExists() || !DBForm().MTNKDB->Connected())
        return QString();
    try {
        return DBForm()
            .MTNKDB->Scalar(QStringLiteral("SELECT INFO FROM VERSION WHERE ID = 'VERSION'"))
            .toString();
    } catch (const std::exception &) {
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
    // DBForm() is evaluated when the command runs, so building the table does not need the data
    // module.
    t.UpgradeStatDB = [] { TUpdateDBVersion(DBForm()).UpgradeStatDB(); };
    t.EnsureQSOsSorted = [] { EnsureQSOsSorted(); };
    t.SortLogbookByDateTime = [] { SortLogbookByDateTime(false); };
    t.ResequenceQSOs = [] { ResequenceQSOs(DBForm()); };
    t.AddDXCCToCallbook = viaUpkeep(&TCallbookUpkeepHooks::AddDXCCToCallbook, "Set DXCC in Callbook");
    t.AddQSLManagerEntries =
        viaUpkeep(&TCallbookUpkeepHooks::AddQSLManagerEntries, "Add QSL Manager Entries");
    t.LinkCountryTables = [] {
        // nothing is linked until the upkeep is there
        if (const auto &link = CallbookUpkeepHooks().LinkCountryTables)
            link();
    };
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
    // Assigns into the same object, so references obtained earlier stay valid.
    MenuTargets() = defaults();
}
