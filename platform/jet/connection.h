#pragma once

// The database engine: a connection over sqlite3 that speaks Jet SQL.
//
// Every statement text given to execute/query/... is Jet SQL and passes the translator (see translator.h);
// the translated, prepared statement is cached by its text, so a loop of the same statement costs one
// translation and one prepare. Values from outside reach SQL as bound parameters (Params) or through
// quoted() (jet_types.h), never spliced in any other way.
//
// Texts compare as Jet compares them (jet_text.h): text columns made here carry the collation JETTEXT,
// which every connection registers when it opens a file; columns of older files keep COLLATE NOCASE and
// go on working (without case folding beyond ASCII).
//
// Only the main thread uses a connection.

#include "platform/jet/jet_types.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <exception>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tnk::jet {

enum class StatementKind; // translator.h
struct Translation;       // translator.h

class Connection;
class StatementCache;
struct CachedStatement;

// Parameters of one statement: named (":call" in the text; give the name with or without the colon)
// and/or positional ("?" in the text, bound in order). A QDateTime, QDate or QTime binds as the Jet date
// number, a bool as Jet's -1/0, a null or invalid QVariant as NULL, a QByteArray as a blob. A value that
// an INSERT or UPDATE writes into a typed column is converted or refused as Jet does (jetStoreValue in
// jet_functions.h): a text too long for its field, a number that does not fit, a text that is no date
// for a date field throw DbError naming the field.
class Params {
public:
    Params() = default;
    Params(std::initializer_list<std::pair<QString, QVariant>> named);
    static Params positional(const QVariantList &values);

    Params &bind(const QString &name, const QVariant &value);
    Params &add(const QVariant &positionalValue);

    bool isEmpty() const { return m_named.empty() && m_positional.isEmpty(); }
    const std::vector<std::pair<QString, QVariant>> &named() const { return m_named; }
    const QVariantList &positionalValues() const { return m_positional; }

private:
    std::vector<std::pair<QString, QVariant>> m_named;
    QVariantList m_positional;
};

// Result column as the statement declares it.
struct ResultColumn {
    QString name;         // as Jet names it (alias or column name)
    QString declaredType; // declared type of the source column ("VARCHAR(15)", "DATE"), empty for expressions
    JetType type = JetType::Unknown;
};

// The rows of one query. Reads forward on next(); every row read stays available by index (at()), and
// fetchAll() reads the rest. Values: QVariant of qlonglong, double, QString, QByteArray, or null
// (QVariant() of no type). Dates come as the Jet date number (double); use dateTime() to convert.
// A Query keeps its statement busy until it is destroyed or fully read; destroy it before closing the
// connection. Paused between rows, it holds the read lock of the files it reads, and the engine refuses
// its own connection to drop a table, detach a file, compact or take back a schema change meanwhile.
// When a write of another connection waits for one of those files, or its own connection needs to be
// free, the reader lets go: the rows left are read ahead (ReadAheadLimit) and the statement is given
// back, so that a reader left open (a view that reads as it scrolls) never fails a write. Rows past the
// limit are read again from the statement's start when the reader gets to them: it skips as many rows
// as it had, checks that the last of them is the one it had, and seeks that row when the result
// changed meanwhile.
class Query {
public:
    Query(Query &&other) noexcept;
    Query &operator=(Query &&other) noexcept;
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;
    ~Query();

    // Advances to the next row; false at the end (then current() stays on the last row read).
    bool next();
    // Reads every remaining row; returns the number of rows read in total.
    int fetchAll();
    // Steps to the next row without making values of it, for a reader that copies each row into a
    // store of its own: the row's values are read through rawKind() and the raw accessors until the
    // next step. value() and at() do not see a row reached so. False at the end.
    bool advance();
    enum class RawKind { Null, Integer, Real, Text, Blob };
    RawKind rawKind(int column) const;
    qint64 rawInteger(int column) const;
    double rawReal(int column) const;
    // A text as UTF-8, or a blob's bytes; valid until the next step.
    QByteArrayView rawBytes(int column) const;
    // A cell of such a row with its kind asked for once: for a reader of every cell of long results.
    struct RawCell {
        RawKind kind = RawKind::Null;
        qint64 integer = 0;
        double real = 0;
        QByteArrayView bytes; // text or blob, valid until the next step
    };
    RawCell rawCell(int column) const;
    // The value value() would give, for a row reached by advance(): for a reader that looks at each
    // row once and keeps none.
    QVariant rawValue(int column) const;
    bool atEnd() const { return m_done; }

    int columnCount() const { return int(m_columns.size()); }
    const std::vector<ResultColumn> &columns() const { return m_columns; }
    QString columnName(int column) const;
    // Index of a column by name, case-insensitive; -1 when none.
    int columnIndex(const QString &name) const;

    // The current row (the last one next() gave).
    QVariant value(int column) const;
    QVariant value(const QString &columnName) const; // throws DbError for an unknown name
    bool isNull(int column) const { return value(column).isNull(); }
    QDateTime dateTime(int column) const; // invalid for NULL

    // Random access to rows already read (0-based).
    int rowCount() const { return m_forgotten + int(m_rows.size()); }
    int currentRow() const { return m_current; }
    const QVariantList &at(int row) const;
    QVariant value(int row, int column) const;
    // With false, a row read replaces the one before (at() then reaches only the current row): a
    // reader that copies each row elsewhere keeps no second copy of the result.
    void setKeepRows(bool keep) { m_keepRows = keep; }

private:
    friend class Connection;
    Query() = default;
    void release();
    // The statement ran out (SQLITE_DONE) or failed: the query is done, its statement given back.
    void finish(int rc);
    int step();
    // A writer waits for the file this statement reads, or its own connection must be free: the rows
    // left are read ahead (as far as the limit) and the statement gives back its lock. False when it
    // cannot be now (never stepped, done, in a step, its connection in a statement's window).
    bool letGo();
    // Lets go of every statement of this thread paused between rows on another connection than the
    // waiting one; the number let go.
    static int letGoOfPausedReaders(sqlite3 *waiting);
    // Lets go of every statement of this thread paused between rows on that connection; the number let go.
    static int letGoOfReadersOn(sqlite3 *db);
    // The next row: read ahead, or from the statement (started again where the rows read ahead ended
    // short of its end); false (and done) after the last.
    bool moveOn();
    bool nextAhead();
    // Steps the statement, started again, over the rows it gave before it let go.
    void resume();
    void track();
    void untrack();

    QVariant aheadValue(int column) const;
    const RawCell *aheadCell(int column) const;

    std::unique_ptr<CachedStatement> m_statement; // null once every row is read
    StatementCache *m_cache = nullptr;
    QString m_sql;
    std::vector<ResultColumn> m_columns;
    std::vector<QVariantList> m_rows;
    int m_current = -1;
    int m_forgotten = 0; // rows read and dropped without keepRows
    bool m_keepRows = true;
    bool m_done = false;
    bool m_onRow = false;    // the statement stands on a row
    bool m_stepping = false; // inside the engine's step
    bool m_tracked = false;  // among the statements a waiting writer may let go
    qint64 m_produced = 0;   // rows the statement gave since it (last) started
    // Once let go: the row it stood on (first, when it stood on one) and the rows after it, each cell
    // a kind byte and its value (8 bytes, or a length and the bytes of a text or blob).
    bool m_ahead = false;
    QByteArray m_aheadData;
    qsizetype m_aheadNext = 0;       // where the next row read ahead begins
    std::vector<RawCell> m_aheadRow; // the current row read ahead, its bytes in m_aheadData
    std::exception_ptr m_aheadError; // the failure that ended the reading ahead, met after the rows
    // The rows read ahead ended at the limit: the statement (reset, its values bound) is started again
    // after them, over the first m_resumeAt rows, whose last reads as m_resumeRow.
    bool m_resumePending = false;
    qint64 m_resumeAt = 0;
    QByteArray m_resumeRow;
};

// How far a reader that lets go of its statement reads ahead: the rows read in that time and space are
// kept, the rest is read from the statement again when the reader gets there.
struct ReadAheadLimit {
    qint64 bytes = 0;
    int milliseconds = 0;
};
ReadAheadLimit &readAheadLimit();

// One column of a table as the catalogue reports it.
struct ColumnInfo {
    QString name;
    QString declaredType; // the Jet type word as declared: "VARCHAR(15)", "COUNTER", "DATE", "LONGCHAR"...
    JetType type = JetType::Unknown;
    int maxLength = 0;     // characters of a text column, 0 when none
    int precision = 0;     // numeric precision, 0 when none
    bool required = false; // NOT NULL
    bool autoIncrement = false;
    bool primaryKey = false;
    int position = 0; // 0-based ordinal
};

enum class ObjectKind {
    LocalTable,  // ordinary tables of this file
    LinkedTable, // links to a table of another file
    View,        // stored select queries
    Procedure,   // stored parameter queries ("PARAMETERS ...; ...")
    SystemTable, // the engine's and the link/procedure registries
};

enum class OpenMode {
    OpenExisting, // the file must exist
    OpenOrCreate, // create an empty database when missing
    CreateNew,    // the file must not exist
    ReadOnly,     // existing file, no writes
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens the database file; attaches the sources of the file's linked tables. Throws DbError.
    void open(const QString &fileName, OpenMode mode = OpenMode::OpenExisting);
    // Closes (finalises cached statements, detaches). Safe when closed.
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString fileName() const { return m_fileName; }
    bool isReadOnly() const { return m_readOnly; }

    // Runs one Jet statement that returns no rows (DML, DDL, SELECT ... INTO, ALTER COLUMN, a stored
    // procedure by "EXECUTE name"). Returns the number of rows changed. Throws DbError.
    int execute(const QString &jetSql, const Params &params = {});
    // Runs one Jet query (SELECT, TRANSFORM ... PIVOT, the name of a view or procedure is not accepted:
    // use runProcedure). Throws DbError.
    Query query(const QString &jetSql, const Params &params = {});
    // First column of the first row, or a null QVariant when no row.
    QVariant scalar(const QString &jetSql, const Params &params = {});
    // SQLite text, not translated, for SQL of our own (PRAGMA etc.); not cached.
    void executeNative(const QString &sqliteSql);

    qint64 lastInsertId() const;

    // One-level transactions: begin while one is open throws DbError, as do commit/rollback without one.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Catalogue. Names come in the order of creation; comparisons ignore case.
    QStringList objectNames(ObjectKind kind) const;
    QStringList localTableNames() const { return objectNames(ObjectKind::LocalTable); }
    QStringList linkedTableNames() const { return objectNames(ObjectKind::LinkedTable); }
    QStringList viewNames() const { return objectNames(ObjectKind::View); }
    QStringList procedureNames() const { return objectNames(ObjectKind::Procedure); }
    bool tableExists(const QString &name) const;       // local or linked
    bool tableOrViewExists(const QString &name) const; // local, linked or view (not procedures)
    bool viewExists(const QString &name) const;
    bool procedureExists(const QString &name) const;
    // Columns of a local or linked table or of a view; empty for an unknown name.
    std::vector<ColumnInfo> columns(const QString &table) const;
    bool columnExists(const QString &table, const QString &column) const;
    // Index names of a table (for upgrade checks); empty for an unknown table.
    QStringList indexNames(const QString &table) const;

    // Linked tables: a link named `table` to the table of that name in sourceFile. The link is kept in
    // this file and re-made at every open. Throws DbError when a local table or view of that name exists,
    // the source file or its table is missing.
    void createLink(const QString &sourceFile, const QString &table);
    // Source file of a link; empty when the name is no link.
    QString linkSource(const QString &table) const;
    bool dropLink(const QString &table);

    // Stored queries. jetSelect is Jet SQL (translated once when stored).
    void createView(const QString &name, const QString &jetSelect);  // throws when the name exists
    void replaceView(const QString &name, const QString &jetSelect); // creates when missing
    bool dropView(const QString &name);

    // Parameter queries: text "PARAMETERS p1 Type, p2 Type; <statement>" (the PARAMETERS clause may
    // be missing). Kept in a registry table of this file.
    void createProcedure(const QString &name, const QString &jetText);
    void replaceProcedure(const QString &name, const QString &jetText);
    bool dropProcedure(const QString &name);
    QString procedureText(const QString &name) const;
    // Parameter names of a procedure in declaration order.
    QStringList procedureParameters(const QString &name) const;
    // Runs a procedure: a select gives its rows, other statements give an empty, finished Query.
    // Parameters are bound by name (the declared names, without brackets).
    Query runProcedure(const QString &name, const Params &params = {});

    // Removes the first local table, else link, else view, else procedure of that name; true when one
    // was removed (the catalogue's delete-by-name).
    bool dropObject(const QString &name);

    // Attaches another database file under an alias (its tables become visible by plain names where
    // this file has none of that name).
    void attach(const QString &fileName, const QString &alias);
    void detach(const QString &alias);

    // Brings the query planner's statistics up to date (ANALYZE: some 50 ms on a log of 100,000 QSOs), so
    // that a look-up by call uses the call index and not the band's. Callers run it after bulk changes:
    // an import, a sort or resequencing, an upgrade, a restore. The connection runs it itself on a file
    // it creates and on an existing file that never had statistics, and runs SQLite's PRAGMA optimize
    // (statistics of the tables the session used, where missing or old) at close.
    void optimize();

    // Writes a compacted copy of the open database to targetFile (which must not exist). The caller
    // swaps the files after closing.
    void compactInto(const QString &targetFile);

    // The translation the connection would run (TRANSFORM needs the connection for its pivot values).
    QString translate(const QString &jetSql);
    // The whole translation of a plain statement: its text and the typed columns its named values are
    // written into, for a caller that binds them on the handle itself.
    Translation translation(const QString &jetSql);
    // A statement the caller prepared on handle() from a plain statement's translation (a check that
    // prepares it under an authorizer), kept so that the next query() of the text runs it without
    // preparing it again; finalised at once when query() would not keep that text's statement.
    void keepPrepared(const QString &jetSql, const Translation &translation, sqlite3_stmt *statement);
    // Prepares a native statement (sqlite3_prepare_v2's result) that may only read and compute: anything
    // else (writes, ATTACH, PRAGMA, schema changes) is refused and `denied` set. The check leaves the
    // statements prepared before it as they are.
    int prepareReadOnly(const QByteArray &native, sqlite3_stmt **statement, const char **tail, bool *denied);
    // What the statement does beyond its translated text (a SELECT ... INTO also creates a table).
    StatementKind statementKind(const QString &jetSql);

    // Number of prepared statements held in the cache (for tests of the cache).
    int cachedStatementCount() const;

    // What tells a reader that the file is as it read it: this open, this connection's changes and the
    // file's version (which moves with every commit, of this connection or another), and the versions of
    // the linked tables' files. Invalid (never equal to another) inside a transaction that writes or may
    // write, or when a file cannot tell.
    struct DataStamp {
        quint64 openSerial = 0;
        qint64 changes = -1;
        quint64 version = 0;
        std::vector<quint64> attached;
        bool IsValid() const { return openSerial != 0; }
        bool operator==(const DataStamp &o) const
        {
            return IsValid() && openSerial == o.openSerial && changes == o.changes && version == o.version &&
                   attached == o.attached;
        }
    };
    DataStamp dataStamp() const;

    // Holds the file's read lock from its first read to its end, so that a run of short reads takes and
    // gives back the lock once, not for each. Nothing while a transaction is open. For reads only.
    class ReadTransaction {
    public:
        explicit ReadTransaction(Connection &connection);
        ~ReadTransaction();
        ReadTransaction(const ReadTransaction &) = delete;
        ReadTransaction &operator=(const ReadTransaction &) = delete;

    private:
        sqlite3 *m_db = nullptr;
    };

    sqlite3 *handle() const { return m_db; }
    // Different for every open of any connection (0 when closed): a handle's address may come again.
    quint64 openSerial() const { return m_openSerial; }

private:
    struct Impl;
    friend struct Impl;
    std::unique_ptr<CachedStatement> prepare(const QString &jetSql);
    std::unique_ptr<CachedStatement> prepareNative(const QString &sqliteSql);
    void bindAll(CachedStatement &statement, const Params &params);
    void ensureOpen() const;
    [[noreturn]] void fail(const QString &context, const QString &sql = {}) const;
    // How long a statement waits for a file another connection holds (0: not at all).
    void setBusyWait(int milliseconds);
    static int onBusy(void *self, int count);

    sqlite3 *m_db = nullptr;
    int m_busyWait = 0;
    quint64 m_openSerial = 0;
    QString m_fileName;
    bool m_readOnly = false;
    bool m_inTransaction = false;
    std::unique_ptr<StatementCache> m_cache;
    std::unique_ptr<Impl> m_impl;
};

// Creates an empty database file (overwrites nothing: throws DbError when it exists).
void createDatabaseFile(const QString &fileName);

} // namespace tnk::jet
