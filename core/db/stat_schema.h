#pragma once

// The statistics database the program delivers: the standard statistic and report definitions and
// the information tables of constants and reference texts. Made in the program folder when missing.

#include <QString>
#include <QStringList>

// The tables STD_STAT, STD_STATREP, INF_TNKCONST and INF_TNKREFT with their rows.
const QStringList &CreateStatDBScript();
// Creates the file (it must not exist) and its schema in one transaction. Throws on failure; a file
// half made is removed.
void CreateNewStatDatabase(const QString &fileName);
