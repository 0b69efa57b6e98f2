#pragma once

// The choices of satellite mode and satellite name: the file of the program folder, then every value
// the log holds, sorted without regard to case and without duplicates.

#include <QString>
#include <QStringList>

// "SatModes.Txt" and L_SAT_MODE. An unreadable file leaves the list empty, the log's values too.
void LoadSatModeList(QStringList &target);
// "SatNames.Txt" and L_SAT_NAME, the same way.
void LoadSatNameList(QStringList &target);
// Adds every distinct value of a LOGBOOK column (the column name is the program's own, never typed).
void AddDistinctLogValues(QStringList &list, const QString &column);
// The file of that name in the program folder, found without regard to case; the name itself when
// there is none.
QString ProgramFolderFile(const QString &name);
