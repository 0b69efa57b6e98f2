#pragma once

// What the main menu calls in the database maintenance of the core (creating, sorting, compacting,
// saving, restoring and upgrading databases, the call-book upkeep). Each is a function that the
// maintenance code registers; until then the default tells the operator that it is not available.

#include <QString>
#include <functional>

struct TMenuTargets {
    // Runs the wizard that creates a new log database.
    std::function<void()> NewLogDatabase;
    // Shows the compacting wizard page modally (the log database is closed meanwhile).
    std::function<void()> CompactLogDatabase;
    // Saves the database file into an archive; folder: the program folder.
    std::function<void(const QString &databaseFile, const QString &folder)> BackupDatabase;
    std::function<void(const QString &folder)> RestoreDatabase;
    // Brings the open statistics database to the current version.
    std::function<void()> UpgradeStatDB;
    // QSO order.
    std::function<void()> EnsureQSOsSorted;
    std::function<void()> SortLogbookByDateTime;
    std::function<void()> ResequenceQSOs;
    // Call-book upkeep and the country tables linked into the log database.
    std::function<void()> AddDXCCToCallbook;
    std::function<void()> AddQSLManagerEntries;
    std::function<void()> LinkCountryTables;
    // The schema version of the open log database ("0503"); empty when none is open.
    std::function<QString()> LogDBVersion;
};

TMenuTargets &MenuTargets();
void ResetMenuTargets();
