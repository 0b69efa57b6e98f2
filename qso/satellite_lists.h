#pragma once

// The choices of satellite mode and satellite name: the file of the program folder, then every value
// the log holds, sorted without regard to case and without duplicates.

#include <QString>
#include <QStringList>

class TZDQ_ADOConnection;

// "SatModes.Txt" and L_SAT_MODE of the log. An unreadable file leaves the list empty, the log's values
// too.
void LoadSatModeList(TZDQ_ADOConnection &log, QStringList &target);
// "SatNames.Txt" and L_SAT_NAME, the same way.
void LoadSatNameList(TZDQ_ADOConnection &log, QStringList &target);
// Adds every distinct value of a LOGBOOK column (the column name is the program's own, never typed).
void AddDistinctLogValues(TZDQ_ADOConnection &log, QStringList &list, const QString &column);
// The file of that name in the program folder, found without regard to case; the name itself when
// there is none.
QString ProgramFolderFile(const QString &name);
