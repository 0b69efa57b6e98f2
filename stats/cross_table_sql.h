#pragma once

// Cross tables: a definition (name=value lines, the content of a *.PVT file) and a QSO selection
// become one TRANSFORM ... PIVOT statement over the log. A statistic may serve as template: its key
// expression stands for its field among the grouping fields and its conditions count the same QSOs.
// Definition files come from other stations: every field name in them must name a column of LOGBOOK,
// CALLBOOK or PQTH (or Band, Mode) before it reaches the statement.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TProgramValues;
class TZDQ_ADOConnection;

// The Jet aggregate of a function index: 0 Count, 1 First, 2 Last, 3 Sum, 4 Min, 5 Max, else Count.
QString CrossTableAggregate(int index);

// The one-line statement that shows "ungültige Angaben für die Kreuztabelle" in the grid.
QString CrossTableErrorStatement();

// Fills `statement` (replacing it) with the cross-tab statement of the definition and selection, or
// the error statement when the definition is missing or cannot be built. Writes the lines to
// ProgramDir + "Pivot_SQL_new.Txt" unless the definition is missing (a failed write is only logged).
void BuildCrossTableSQL(TZDQ_ADOConnection &db, const TProgramValues &values, const QStringList *definition,
                        const QStringList &selection, QStringList &statement);

// The value of a name=value line (name in any case, value trimmed, at most 255 characters).
QString CrossTableValue(const QStringList &lines, const QString &name);

// A definition is a few dozen lines; a file far beyond that is no definition and is not read.
inline constexpr qint64 kMaxCrossTableFileSize = 1 << 20;
// A *.PVT file's lines: each line as UTF-8 where it is valid, else Windows-1252. A name not found as
// written is looked up without regard to case (stored names are upper-cased). False (lines
// unchanged, the cause in *error) when the file cannot be read or is larger than kMaxCrossTableFileSize.
bool ReadCrossTableFile(const QString &fileName, QStringList &lines, QString *error = nullptr);
// The lines of a *.PVT file's bytes, decoded as ReadCrossTableFile does.
QStringList DecodeCrossTableText(const QByteArray &bytes);
// Written whole with CR LF line ends, in Windows-1252 when every character fits, else UTF-8.
bool WriteCrossTableFile(const QString &fileName, const QStringList &lines, QString *error = nullptr);

// The fields a definition may name: the columns of LOGBOOK, CALLBOOK and PQTH of the log, then
// "Band" and "Mode".
QStringList ListCrossTableFields(TZDQ_ADOConnection &db);
