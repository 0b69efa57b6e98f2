#pragma once

// Which statistics the check evaluates (InactiveStatistics.txt), and the move of a statistic's stored
// keys from one column to another: a private statistic out of a column a standard one now uses, the
// standard statistics out of the key tables an older log kept them in, and the private statistics of a
// migrated version-4 log whose names standard ones took. Every move is one transaction: all of its
// keys, the clearing of the old column and the changed definition, or nothing.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TZDQ_ADOConnection;

// The STATIDs listed in InactiveStatistics.txt (lines that are no number are left out).
QSet<qint32> ReadInactiveStatistics();
// Replaces the file by the STATIDs above 0, one a line; false (the old file kept) when the disk refuses.
bool WriteInactiveStatistics(const QList<qint32> &statIDs, QString *error = nullptr);

// The columns a statistic's keys can move to.
const QStringList &MovableStatFields();
// The free column proposed for a private statistic's field; empty when there is none.
QString ProposedStatField(const QString &field);

// The check SQL of a statistic as the conflicts window shows it: upper case, from its WHERE on.
QString CheckSQLFromWhere(const QString &checkSQL);

class TStatFieldMover {
public:
    explicit TStatFieldMover(TZDQ_ADOConnection &log);

    // Moves the keys of a statistic to newField, clears the old column and updates the definition in
    // definitionTable ("PRIV_Stat" or "STD_Stat"); false when nothing changed.
    bool ChangeField(qint32 statID, const QString &newField, const QString &definitionTable);
    // Empties the former key tables of the eight standard statistics into their columns and drops them;
    // false when one of them could not be moved (it stays for the next opening).
    bool MoveStandardStatisticTables();
    // Standard statistic 1000092 from P_DIPL_3 to P_DIPL_7; true when there is nothing left to do.
    bool RepairStandardStatisticField();
    // After a version-4 migration of this run: the keys of private statistics whose names standard
    // ones took, read from the pre-migration file, into the standard statistics' fields. True when
    // there was nothing to resolve or it was resolved.
    bool ResolveStatConflictsFromFile();

    // Shown while keys are written: the statistic's name, the rows written, the rows in all.
    std::function<void(const QString &name, int done, int count)> Progress;

private:
    TZDQ_ADOConnection &m_log;
};

// Set by the upgrade's moves when the log holds private statistics: the program offers the conflicts
// window after its start.
bool &StatConflictsStartupFlag();

// Fills the upgrade's steps, the start-up question and the QSO entry's variable statistics.
void RegisterStatUpkeepHooks();
