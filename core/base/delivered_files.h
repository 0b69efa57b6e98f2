#pragma once

#include <QString>
#include <QStringList>

// The folders the delivered files come from, in order of precedence: the build's generated data
// (country database and the like), then the source tree's data folder. Only existing ones.
QStringList DeliveredDataDirs();

// Copies every file of the given folders (sub-folders kept) that the program folder lacks; a file
// already there is never overwritten, so the operator's own copies stay. Returns the relative
// names copied; names that could not be copied go to *failed when given, and why (the system's
// words) to *causes at the same place.
QStringList CopyMissingDeliveredFiles(const QStringList &sourceDirs = DeliveredDataDirs(),
                                      QStringList *failed = nullptr, QStringList *causes = nullptr);

// When only the older version's settings file TARNWICK.INI is in the program folder, copies it
// to TARNWIK5.INI. True when it copied.
bool CopyOlderSettingsFile();

// At start: creates the program folder and its "INI" folder, takes over the older version's
// settings file, then copies the missing delivered files. False when the folder cannot be made.
bool PrepareProgramFolder(QStringList *failed = nullptr, QStringList *causes = nullptr);

// Whether the program folder can be made and written; when not, *reason says why (the system's
// words, e.g. "Permission denied").
bool ProgramFolderWritable(QString *reason = nullptr);
