#pragma once

// The exchange file of one statistic definition (*.INS): key=value lines, the multi-line texts
// (Description, CHECKSQL, REPORTSRC) as counted, numbered keys; and the import of such a file into the
// private or standard definitions. A file may come from anywhere: before anything is created, every
// name it gives must be a plain name of this log, its check SQL one statement that reads, and its
// information table a bare file name.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

class TZDQ_ADOConnection;

// One definition row as the exchange file carries it (no STATID). Numbers are null when missing.
struct TStatDefinitionRow {
    QString NAME, FIELD, DBTABLE, PROMPT, STATTABLE, DESCDB, DESCTABLE, DESCKEY, DESCFIELD, STATTYPE,
        DESCCALL;
    QVariant STATSTATUS, KEYSTART, KEYLENGTH, LOTW, eQSL;
    QString CHECKSQL, REPORTSRC, Description;
    QString INFOTABLE; // the information table's data file, without folder
};

// The file's bytes: CR LF lines, empty values left out, Windows-1252 where every character fits it,
// else UTF-8.
QByteArray WriteStatExchange(const TStatDefinitionRow &row);
// Keys without regard to case, the value after the first "="; UTF-8 where valid, else Windows-1252.
TStatDefinitionRow ReadStatExchange(const QByteArray &bytes);

// The row of a definition table (PRIV_Stat or STD_Stat); false when there is none.
bool ReadDefinitionRow(TZDQ_ADOConnection &log, const QString &table, qint32 statID, TStatDefinitionRow &row);

// Why the imported definition may not be stored (empty when it may): names that are not plain names
// or not there, a schema table as key table, a check SQL that is not one reading SELECT, an information
// table file given with a folder.
QString ImportedDefinitionProblem(TZDQ_ADOConnection &log, const TStatDefinitionRow &row);

// The import of one exchange file into the log's definitions; its questions and reports go through the
// message-box hook.
class TStatImporter {
public:
    explicit TStatImporter(TZDQ_ADOConnection &log) : m_log(log) {}

    // The file read by Open, then the name and data file the operator confirms.
    bool Open(const QString &fileName);
    const TStatDefinitionRow &Row() const { return m_row; }
    // Runs the import under `name` (upper-cased); the data file is looked for beside `infoFile`'s folder,
    // else in folder. True when the definition was stored.
    bool Import(const QString &name, const QString &infoFile, const QString &folder, bool standard);

    // The definition list is reloaded whatever came of it (tests may count).
    int Reloads() const { return m_reloads; }

private:
    bool store(const QString &name, bool standard, qint32 existing);

    TZDQ_ADOConnection &m_log;
    TStatDefinitionRow m_row;
    QString m_fileName;
    int m_reloads = 0;
};

// Writes the exchange file of a definition whole; reports through the message-box hook.
bool ExportStatDefinition(const TStatDefinitionRow &row, const QString &fileName);
