#pragma once

// The version upgrade of the log database that runs at every connect: a ladder of steps, each guarded
// by the stored schema version, that brings an older file to the current schema, then the preparation
// of the connected file for the program run (core/db_connect_prep.cpp) and the steps that turn a
// version-4 or early version-5 file into the current one (core/db_migration_v5.cpp).

#include "platform/jet/jet_types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TdbformP;
class TTNKINI;
class TZDQ_ADOConnection;

struct TUpgradeState {
    // The schema version read at connect (at most 15 characters); empty when the file has no VERSION row.
    QString LogDBVersion;
    // Recorded by the version-4 copy for the rest of the program run: the log file's folder, the
    // text-driver prefix of that folder and the name prefix of the migration files.
    QString V5MigrationFolder;
    QString V5TextDriverPrefix;
    QString V5MigrationPrefix;
};
TUpgradeState &UpgradeState();
// Forgets every value (tests).
void ResetUpgradeState();

// A file that could not be written for want of room; the message names the file and the cause.
class TDiskFullError : public tnk::jet::DbError {
public:
    explicit TDiskFullError(const QString &message);
};

// The error list's file in the program folder.
inline const QString MigrationErrorFileName = QStringLiteral("TNK_DB_MigrationError.txt");

// True when the stored version sorts before the threshold (texts compared character by character).
bool VersionBelow(const QString &version, const char *threshold);

// The scripts of the ladder, as lists of lines for ExecuteSQLScript.
namespace UpgradeScripts {
const QStringList &Version2001();
const QStringList &Version212();
const QStringList &Version213();
const QStringList &Version300();
const QStringList &ScheduleIndex();
const QStringList &RestoreLogBookIndexes();
const QStringList &BandPlan();
const QStringList &Version410();
const QStringList &Version500();
const QStringList &SetDatesToNull();
const QStringList &Version510();
const QStringList &TNKGroups();
const QStringList &UpdtGroup();
const QStringList &CreateAwardTable();
const QStringList &V5SortRules();
// The private copies of standard statistics that the version-5 upgrade removes.
const QStringList &OldStatistics();
} // namespace UpgradeScripts

// One own-station row of a version-4 file as the migration splits it.
struct TMyCondItem {
    qint32 OldCondID = 0;
    qint32 Group = 0;
    qint32 NewID = -1;
    // QTH items
    QString Call, Station, Operator, QTH, Locator, LotwStation;
    double TimeDiff = 0, Latitude = 0, Longitude = 0;
    qint32 AddrID = 0;
    // conditions items
    QString Rig, Antenna, Equipment;
    qint32 Power = 0;
    // event items
    QString Contest, Remark;
    QDateTime Start, End;
};

class TUpdateDBVersion {
public:
    // The settings file gets the log's new name when the migration copies it.
    TUpdateDBVersion(TdbformP &module, TTNKINI &ini);

    // Reads LogDBVersion from the VERSION row.
    void ReadVersion();
    // The whole ladder and the preparation; exceptions pass on after the error list was saved.
    void UpgradeLogDB();
    // Links the statistics database's INF_/STD_ tables into the log and renames the old own-station
    // and statistic tables.
    void UpgradeStatDB();

    void RebuildLogBookIndexes();
    void FixCountryCE9();
    // Widens the locator columns of a log made when they held six characters, so that 8- and
    // 10-character locators are kept whole; true when a column was widened.
    bool WidenLocatorColumns();
    // Completes the bands and modes to the ADIF enumeration once (the VERSION row "ADIFENUM" tells);
    // true when bands or modes were added.
    bool CompleteBandsAndModes();

    // Version-5 migration (core/db_migration_v5.cpp).
    void MigrateV4ToV5();
    void MakeSafetyCopy();
    void UpgradeToVersion5();        // V below "0450"
    void MigrateToOwnStations();     // V below "0502"
    void UpdateAwardsAndSortRules(); // V below "0503"
    void MigrateMyConds();
    void UpdateStatRepColumns(const QString &table);

    // Preparation at connect (core/db_connect_prep.cpp).
    void PrepareConnectedDB();
    bool CreateTempDB(const QString &fileName);
    void LinkTempTable(const QString &name);

    const QStringList &Errors() const { return m_errors; }
    bool Replicated() const { return m_replicated; }

private:
    bool RunLogged(const QString &sql);
    bool RunScriptLogged(const QStringList &script);
    // True when the select finds a row (errors count as no row).
    bool HasRow(const QString &sql);
    void SaveErrors();
    void ReloadStatistics();
    void ReconnectLog();
    QString CopyTargetName(const QString &suffix) const;
    bool AskCopyFailed(const QString &text);
    void ExportPrivateStatistics();
    // The statistic-key step of the version-5 upgrade did not run: says what waits, if anything.
    void TellStatisticKeysWait(bool fromVersion0500);
    void RemoveOldStatistics();

    TdbformP &m_module;
    TZDQ_ADOConnection &m_log;
    TTNKINI &m_ini;
    QStringList m_errors;
    bool m_replicated = false;
    std::vector<TMyCondItem> m_qthItems, m_condItems, m_eventItems;
};

// The tables in which eight standard statistics kept their keys before version 0502; the upgrade's
// key move empties each into its field and drops it.
const QStringList &FormerStatisticKeyTables();

// Makes `table` of the log a link to the table of that name in sourceFile: a link is pointed there, a
// local table is replaced by the link. Failures are dropped.
void LinkTableInto(TZDQ_ADOConnection &log, const QString &table, const QString &sourceFile);

// The upgrade and preparation of the log database at every connect.
void RunLogDBUpgrade(TdbformP &module, TTNKINI &ini);

// What the upgrade needs of the call-book upkeep: the country-table links, the call-book rows of QSL
// managers and the entity fields of every call-book row. Empty until that upkeep registers them.
struct TCallbookUpkeepHooks {
    std::function<void(TZDQ_ADOConnection &log)> LinkCountryTables;
    std::function<void(TZDQ_ADOConnection &log)> AddQSLManagerEntries;
    std::function<void(TZDQ_ADOConnection &log)> AddDXCCToCallbook;
};
TCallbookUpkeepHooks &CallbookUpkeepHooks();
