#include "core/menu_targets.h"

#include "core/data_module.h"
#include "core/neighbour_services.h"

namespace {

std::function<void()> notAvailable(const char *feature)
{
    const QString name = QString::fromUtf8(feature);
    return [name] { ReportNotAvailable(name); };
}

QString readLogDBVersion()
{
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
    t.NewLogDatabase = notAvailable("Neue Logbuch-DB erstellen");
    t.CompactLogDatabase = notAvailable("Datenbank komprimieren");
    t.BackupDatabase = [](const QString &, const QString &) {
        ReportNotAvailable(QStringLiteral("Sichern"));
    };
    t.RestoreDatabase = [](const QString &) { ReportNotAvailable(QStringLiteral("Wiederherstellen")); };
    t.UpgradeStatDB = notAvailable("Statistik-DB Version");
    t.EnsureQSOsSorted = [] {}; // only a hint to the operator
    t.SortLogbookByDateTime = notAvailable("Sort QSO's in Date / Time Order");
    t.ResequenceQSOs = notAvailable("Re-Sequence QSOs");
    t.AddDXCCToCallbook = notAvailable("Set DXCC in Callbook");
    t.AddQSLManagerEntries = notAvailable("Add QSL Manager Entries");
    t.LinkCountryTables = [] {}; // nothing is linked until the upkeep is there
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
    MenuTargets() = defaults();
}
