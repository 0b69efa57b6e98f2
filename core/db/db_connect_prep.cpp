// What every connect of the log database prepares after the version ladder: the temporary database
// with its two work tables linked into the log, the repair of an interrupted sort, the band and mode
// cross tables and the tables offered by the query builder.

#include "core/base/logging.h"
#include "core/db/db_upgrade.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/db/db_catalogue.h"
#include "core/db/field_map.h"
#include "core/db/log_schema.h"
#include "core/db/qso_sort.h"
#include "core/seams/country_seam.h"
#include "core/seams/logview_seam.h"

#include "platform/jet/journal_files.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// The temporary database could not be made whole for want of room: it goes (a half-made one would be
// taken for a good one at the next connect) and the connect stops with the file and the cause.
TDiskFullError TempDBDiskFull(TZDQ_ADOConnection &temp, const QString &fileName, const std::exception &cause)
{
    temp.Close();
    QFile::remove(fileName);
    for (const QString &journal : tnk::jet::journalFiles(fileName))
        QFile::remove(journal);
    return TDiskFullError(
        FormatWithText(TranslateText(QStringLiteral("Die Datenbank %s konnte nicht errstellt werden")),
                       fileName) +
        QStringLiteral(": ") + QString::fromUtf8(cause.what()));
}

} // namespace

TDiskFullError::TDiskFullError(const QString &message) : tnk::jet::DbError(message, {}, SQLITE_FULL) {}

bool TUpdateDBVersion::CreateTempDB(const QString &fileName)
{
    bool result = false;
    // The log's links keep the temporary file open.
    m_log.Close();
    TADOXCatalog catalog;
    catalog.SetDatabase(fileName);
    try {
        if (QFileInfo::exists(fileName)) {
            m_module.TempDB->Close();
            const QFileInfo info(fileName);
            const QString lockFile = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".ldb");
            if (QFileInfo::exists(lockFile))
                QFile::remove(lockFile);
            if (!catalog.CompactDatabase())
                QFile::remove(fileName);
        }
        if (!QFileInfo::exists(fileName))
            catalog.CreateDatabase(true);
        result = true;
        m_module.TempDB->SetConnectionString(catalog.ConnectionString());
        m_module.TempDB->Open();
    } catch (const std::exception &e) {
        if (tnk::jet::isDiskFull(e)) {
            // Nothing after this could be written either.
            const TDiskFullError full = TempDBDiskFull(*m_module.TempDB, fileName, e);
            m_log.Open();
            throw full;
        }
        ShowErrorMessage(
            FormatWithText(TranslateText(QStringLiteral("Die Datenbank %s konnte nicht errstellt werden")),
                           fileName) +
                QStringLiteral(": ") + QString::fromUtf8(e.what()),
            m_module.Values().MainWindowHandle);
    }
    m_log.Open();
    return result;
}

void TUpdateDBVersion::LinkTempTable(const QString &name)
{
    LinkTableInto(m_log, name, ProgramDir() + TempDBName);
}

namespace {

// An STCHECK without the special fields is made anew as a new log has it: it holds only the working
// rows of the statistic checkers, which take theirs again.
void RecreateOldSTCheck(TZDQ_ADOConnection &log)
{
    try {
        const QString table = QStringLiteral("STCHECK");
        if (!log.Jet().tableExists(table) || log.ColumnExists(table, QStringLiteral("L_SPEZ")))
            return;
        for (const QString &statement : ScriptStatements(CreateLogDBScript())) {
            if (statement.startsWith(QLatin1String("CREATE TABLE STCHECK "), Qt::CaseInsensitive)) {
                log.Execute(QStringLiteral("Drop TABLE STCHECK"));
                log.Execute(statement);
                return;
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "RecreateOldSTCheck:" << e.what();
    }
}

// Logs made before the serial columns were long integers keep contest serials above 32767 once the two
// columns are widened (the table is rebuilt once).
void WidenSerialColumns(TZDQ_ADOConnection &log)
{
    try {
        for (const tnk::jet::ColumnInfo &column : log.Jet().columns(QStringLiteral("LOGBOOK"))) {
            const bool serial = column.name.compare(QLatin1String("L_RSTSNR"), Qt::CaseInsensitive) == 0 ||
                                column.name.compare(QLatin1String("L_RSTRNR"), Qt::CaseInsensitive) == 0;
            if (serial && column.type == tnk::jet::JetType::SmallInt)
                log.Execute(QStringLiteral("ALTER TABLE LOGBOOK ALTER COLUMN %1 INTEGER").arg(column.name));
        }
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "WidenSerialColumns:" << e.what();
    }
}

} // namespace

void TUpdateDBVersion::PrepareConnectedDB()
{
    if (CreateTempDB(ProgramDir() + TempDBName)) {
        TZDQ_ADOConnection &temp = *m_module.TempDB;
        const std::pair<const char *, const char *> workTables[] = {
            {"GRPTemp",
             "CREATE TABLE GRPTemp ( GQSONR INTEGER NOT NULL, CONSTRAINT TmpGRP_PK PRIMARY KEY (GQSONR))"},
            {"QSLTemp",
             "CREATE TABLE QSLTemp ( GQSONR INTEGER NOT NULL, CONSTRAINT QSLGRP_PK PRIMARY KEY (GQSONR))"},
        };
        for (const auto &[name, create] : workTables) {
            try {
                if (!temp.TableOrViewExists(QLatin1String(name)))
                    temp.Execute(QLatin1String(create));
            } catch (const std::exception &e) {
                if (tnk::jet::isDiskFull(e))
                    throw TempDBDiskFull(temp, ProgramDir() + TempDBName, e);
                qCWarning(lcCoreDb) << "TUpdateDBVersion::PrepareConnectedDB:" << e.what();
            }
            LinkTempTable(QLatin1String(name));
        }
    }

    RecreateOldSTCheck(m_log);
    WidenSerialColumns(m_log);
    RefreshJetCache(&m_log);
    QStringList names;
    GetTableNames(m_log, names, true);

    if (names.contains(QStringLiteral("LOGBOOKTEMP"))) {
        // A sort that had to be cleaned up is a reason to compact at the next occasion.
        if (RecoverInterruptedSort(m_log, m_module.Values().MainWindowHandle))
            m_module.CompactCounter = 26;
    }

    for (const char *table : {"GRPTemp", "QSLTemp", "AWARD_CTRL", "QSLCardSort", "DXCC_Tab"})
        LogviewSeam().AddTableToQueryModel(QLatin1String(table));
    for (const QString &name : names) {
        for (const char *part : {"INF_", "V_", "AWD_", "QSODXCC"}) {
            if (name.contains(QLatin1String(part))) {
                LogviewSeam().AddTableToQueryModel(name);
                break;
            }
        }
    }

    CountrySeam().RebuildBandGroups(!m_log.TableOrViewExists(QStringLiteral("BandXREF")));
    CountrySeam().RebuildModeGroups(!m_log.TableOrViewExists(QStringLiteral("ModeXREF")));
    RefreshJetCache(&m_log);
    LogviewSeam().AddTableToQueryModel(QStringLiteral("BandXREF"));
    LogviewSeam().AddTableToQueryModel(QStringLiteral("ModeXREF"));

    try {
        QStringList variable;
        {
            tnk::jet::Query query =
                m_log.OpenQuery(QStringLiteral("SELECT stattable  from Stat where stattype = \"V\""));
            while (query.next())
                variable.append(query.value(0).toString().trimmed());
        }
        for (const QString &table : variable)
            if (names.contains(table.toUpper()))
                LogviewSeam().AddTableToQueryModel(table);
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "TUpdateDBVersion::PrepareConnectedDB:" << e.what();
    }
}
