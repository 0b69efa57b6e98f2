#pragma once

// Creating a new log database: the empty file, schema script, seeds and the tables copied from the
// current log database, which stays open. The wizard that asks for them is in
// new_log_database_dialog.h.

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
class TZDQ_ADOConnection;
struct TLogDBState;
struct TProgramValues;

// One creation: the connection to the new file and the steps that build it.
// The new file takes its connection settings from the log's connection, which also copies the tables.
class TDBCreateSQL {
public:
    TDBCreateSQL(TZDQ_ADOConnection &log, TLogDBState &state, TProgramValues &values);
    ~TDBCreateSQL();
    TDBCreateSQL(const TDBCreateSQL &) = delete;
    TDBCreateSQL &operator=(const TDBCreateSQL &) = delete;

    // Empty file, schema and stored queries; then the report groups of the current log database are
    // rebuilt with their cross tables. False after the failure was shown.
    bool CreateLogDatabase(const QString &fileName);
    // The file itself; asks before it overwrites one.
    bool CreateEmptyDatabase(const QString &fileName);
    void ConnectNewDB(const QString &fileName);
    // The whole creation: the log database with its delivered rows, then the tables copied from the
    // current log database, whose rows replace the delivered ones. False when the file could not be
    // created.
    bool CreateWithTables(const QString &fileName, const QStringList &tables, QWidget *parent = nullptr);
    // Copies the tables (names of the current log database) into the new file, replacing the rows a
    // table there has; the first failing one is shown and ends the copying.
    void CopyTables(const QString &fileName, const QStringList &tables, QWidget *parent = nullptr);

    std::unique_ptr<TZDQ_ADOConnection> NewDB;

private:
    TZDQ_ADOConnection &m_log;
    TLogDBState &m_state;
    TProgramValues &m_values;
};
