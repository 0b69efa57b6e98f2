#include "core/maintenance/log_compact.h"

#include "core/base/dialog_hooks.h"
#include "core/base/logging.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/db_catalogue.h"
#include "core/maintenance/db_backup.h"

#include <QFile>
#include <QFileInfo>

bool CompactLogDatabaseFile(const QString &database, QWidget *parent, const TBusyIndicator &busy)
{
    const QString backup = DatabaseBackupName(database, true);
    if (QFileInfo::exists(backup) &&
        !DeleteOlderCopy(
            TranslateText(QStringLiteral(
                "Für das Komprimieren muss eine Sicherheitskopie der Datenbank erstellt werden")),
            backup, parent))
        return false;

    if (busy)
        busy(true);
    // The copy is made before the database is touched; the compaction then replaces the database in
    // one step, so that no failure leaves it missing or half written. A copy cut short never carries
    // the "_BAK" name.
    QString error;
    if (!CopyDatabaseFile(database, backup, &error)) {
        if (busy)
            busy(false);
        ShowErrorMessage(FormatWithTexts(TranslateText(QStringLiteral(
                                             "Die Datenbank %s konnte nicht nach %s kopiert werden")),
                                         {database, backup}) +
                             QStringLiteral(": ") + error,
                         parent);
        return false;
    }
    bool compacted = false;
    try {
        TADOXCatalog catalog;
        catalog.SetDatabase(database);
        compacted = catalog.CompactDatabase();
    } catch (const std::exception &error) {
        qCWarning(lcCoreMaintenance) << "compacting" << database << "failed:" << error.what();
        compacted = false;
    }
    if (busy)
        busy(false);
    if (!compacted) {
        QFile::remove(backup);
        ShowErrorMessage(
            FormatWithText(TranslateText(QStringLiteral("Die Datenbank %s konnte nicht komprimiert werden")),
                           database),
            parent);
        return false;
    }
    // The compacted file has no free pages left: its counter starts again, so that the next start
    // does not ask for another compaction.
    try {
        TZDQ_ADOConnection connection;
        connection.SetDatabase(database);
        connection.Execute(QStringLiteral("Update Version set Info = '0' where ID = 'COMPRESSCNT'"));
        connection.Close();
    } catch (const std::exception &error) {
        qCWarning(lcCoreMaintenance) << "resetting the compaction counter of" << database
                                     << "failed:" << error.what();
    }
    return true;
}
