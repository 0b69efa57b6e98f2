#pragma once

// The import of a table: a dBase table (.DBF, read through shapelib without an index), a Paradox table
// (.DB, through pxlib), a table of an Access database (.MDB, through mdbtools) or of one of our log
// databases (.MDB holding SQLite, opened read-only). Each row is a QSO, each column an input
// field named by its column name; the values go through the text import's field conversion. The input
// file is never written.

#include "convert/text_converter.h"

#include <QSet>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// One table being read: its columns and its rows, one at a time.
class TImportTable {
public:
    enum class Kind { Text, Date, Time, DateTime, Memo };
    struct Column {
        QString Name;
        Kind Type = Kind::Text;
    };
    virtual ~TImportTable() = default;
    std::vector<Column> Columns;
    // Moves to the next row; false at the end.
    virtual bool Next() = 0;
    // The value of a column of the current row: a text, or a QDate / QTime / QDateTime for those kinds;
    // null when empty.
    virtual QVariant Value(int column) const = 0;
    // What the reading met that the run's summary reports (a memo file missing or damaged).
    mutable QSet<QString> Notes;
};

// Asks the operator for the table of a database; empty when cancelled.
std::function<QString(const QString &prompt, const QStringList &names)> &SelectTableHook();

class TConvDBase : public TConvASCI {
public:
    TConvDBase();
    ~TConvDBase() override;

    bool Prepare() override;
    bool Convert() override;

    // The table Prepare opened (tests may hand one in).
    void SetTable(std::unique_ptr<TImportTable> table);
    QString TableName;

private:
    std::unique_ptr<TImportTable> OpenTable();
    void ListColumns();
    std::unique_ptr<TImportTable> m_table;
};

// The readers open the file read-only and give null when it cannot be opened as such a table; a
// table whose header counts more records than the file can hold is refused with a TNKException that
// says so (DamagedTableMessage).
std::unique_ptr<TImportTable> OpenDBaseTable(const QString &fileName);
std::unique_ptr<TImportTable> OpenParadoxTable(const QString &fileName);
std::unique_ptr<TImportTable> OpenAccessTable(const QString &fileName, const QString &tableName);
// The user tables of an Access (Jet) database; none when the file is not one. A file the library loses
// itself in (it reads on without a row, repeats its warnings or takes more memory than a reading needs)
// is refused with a TNKException that says so (DamagedFileMessage); so is a table of it.
std::optional<QStringList> AccessTableNames(const QString &fileName);
// What the operator sees while an Access file is read in its child process: Tick is called every 50 ms
// with the rows come so far and answers false when the operator cancelled. Filled by the windows;
// without it nothing is shown and only the time limit ends a read.
struct TTableReadProgress {
    std::function<void(const QString &caption)> Begin;
    std::function<bool(int rows)> Tick;
    std::function<void()> End;
};
TTableReadProgress &TableReadProgress();

// The operator cancelled the reading of a table.
class TImportCancelled : public std::runtime_error {
public:
    TImportCancelled() : std::runtime_error("reading cancelled") {}
};

// How long reading an Access file may go on without a new row before the file is taken for damaged.
std::chrono::milliseconds &AccessReadLimit();
// The refusal of a file the reader's library lost itself in; `cause` says how.
QString DamagedFileMessage(const QString &fileName, const QString &cause);
// The refusal of a table whose header claims more records than its file can hold.
QString DamagedTableMessage(const QString &fileName, qint64 claimed, qint64 capacity);
