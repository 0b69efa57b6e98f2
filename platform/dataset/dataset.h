#pragma once

// The data set the windows are written against: the rows of a table or a query on a platform/jet
// connection, one current record, the states browse/edit/insert, and the events around posting and
// deleting. Rows are read from the engine in batches as they are asked for (a grid that scrolls, a
// Locate that searches further), so that opening a large table costs one batch.
//
// Writes go back to one table (the table of a table data set, or the UpdateTable of a query) by its key
// fields, always as bound parameters. An exception thrown by a before-event abandons the step and
// leaves the state as it was; AfterPost and AfterDelete run once the row is written.
//
// Only the main thread uses a data set.

#include "platform/dataset/row_store.h"
#include "platform/jet/bounded_statements.h"
#include "platform/jet/connection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tnk::dataset {

// Whether a value holds a number (the integer and floating types, and booleans), not text.
bool IsNumericValue(const QVariant &value);

class TDataSet;

// A misuse of the data set (a write outside edit state, an unknown field, a missing key).
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class FieldKind {
    Data,   // a column of the rows read
    Lookup, // the result field of the row of another data set whose key equals this record's key field
};

// One field of the current record. Fields are owned by their data set and live until it is destroyed
// or its field list is rebuilt by the next Open.
class TField {
public:
    QString FieldName() const { return m_name; }
    jet::JetType DataType() const { return m_type; }
    // Characters of a text field; 0 for other types.
    int Size() const { return m_size; }
    bool Required() const { return m_required; }
    bool ReadOnly() const { return m_readOnly || m_kind == FieldKind::Lookup; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    FieldKind Kind() const { return m_kind; }
    QString DisplayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void SetDisplayLabel(const QString &label) { m_label = label; }
    int Index() const { return m_index; }
    TDataSet &DataSet() const { return *m_dataSet; }

    // The value in the current record (the edit buffer while editing): qlonglong, double, QString,
    // QDateTime for date fields, or a null QVariant.
    QVariant Value() const;
    // Only in edit or insert state. Text is cut to Size(); a date field takes QDateTime, QDate or the
    // Jet date number. Runs OnChange when the value differs.
    void SetValue(const QVariant &value);
    void Clear() { SetValue(QVariant()); }
    // Whether the value was changed since the record went into edit or insert state.
    bool Modified() const { return m_modified; }
    bool IsNull() const { return Value().isNull(); }
    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;

    // The field-change event: runs after the value changed.
    std::function<void(TField &)> OnChange;

private:
    friend class TDataSet;
    TDataSet *m_dataSet = nullptr;
    QString m_name;
    QString m_label;
    jet::JetType m_type = jet::JetType::Unknown;
    FieldKind m_kind = FieldKind::Data;
    int m_index = 0;
    int m_column = -1; // column in the row values; -1 for a lookup field
    int m_lookup = -1; // index of the lookup definition
    int m_size = 0;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_modified = false;
};

// The order of a data set's lean statements term by term, so that a row is placed by a count of the rows
// before it: the rows are those of From under Where (empty: every row), ordered by the terms, one of
// which is the integer Key (so no two rows tie).
struct TLeanOrder {
    QString From;                                // "FROM <table> AS <alias>"
    QString Where;                               // a condition, bracketed where it needs it
    QString Key;                                 // the key as the statements name it ("[QSO].[L_QSONR]")
    QString KeyField;                            // the key's field of the data set
    std::vector<std::pair<QString, bool>> Terms; // expression, descending
    bool IsEmpty() const { return Terms.empty() || Key.isEmpty() || KeyField.isEmpty(); }
};

// Where a record was: the key values of a data set with key fields (stable across a re-open), else
// the row number.
struct TBookmark {
    QVariantList Keys;
    int Row = -1;
    bool IsValid() const { return !Keys.isEmpty() || Row >= 0; }
};

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    // ---- definition (while closed) ------------------------------------------------------------
    void SetConnection(jet::Connection *connection) { m_connection = connection; }
    jet::Connection *Connection() const { return m_connection; }
    // A table: every column, in the order of IndexFieldNames (";"-separated) when set. Its key fields
    // come from the table's primary key.
    void SetTableName(const QString &table);
    QString TableName() const { return m_table; }
    void SetIndexFieldNames(const QString &fields) { m_indexFields = fields; }
    // A query (Jet SQL) with its parameters. Writes need UpdateTable and KeyFields.
    void SetSQL(const QString &jetSql, const jet::Params &params = {});
    QString SQL() const { return m_sql; }
    // Statements of the same rows as the query's, cheaper to run (fewer joins), which the caller vouches
    // for: one gives the count of every row, the other the key column alone, every row in the query's
    // own order, no key twice (so keys are read only as far as a seek needs them). With the query's
    // parameters; tried before the query itself, which stands in when one fails or is empty. SetSQL forgets
    // them. The unordered statement, when given, is the query without its order: rows read by their keys
    // are placed by key, and one text for every order is prepared once.
    void SetLeanSQL(const QString &countSql, const QString &keysSql, const QString &unorderedSql = {});
    // The order of the lean statements: with it SeekKey counts the rows before a key's row in place of
    // reading their keys, and those rows are read (keys first) when they are asked for. SetSQL forgets it.
    void SetLeanOrder(const TLeanOrder &order);
    void SetUpdateTable(const QString &table) { m_updateTable = table; }
    QString UpdateTable() const { return m_updateTable.isEmpty() ? m_table : m_updateTable; }
    // ";"-separated; overrides the primary key of a table.
    void SetKeyFields(const QString &fields) { m_keyFieldsSet = fields; }
    QStringList KeyFields() const { return m_keyFields; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool ReadOnly() const { return m_readOnly; }
    // Rows read from the engine per batch.
    void SetBatchSize(int rows) { m_batchSize = rows > 0 ? rows : 1; }
    // A statement from a file or the operator: opened, read and counted under
    // jet::BoundedStatements with this caption (empty: as any other statement).
    void SetBounded(const QString &caption) { m_boundedCaption = caption; }
    int BatchSize() const { return m_batchSize; }

    // Master and detail: while open, this data set shows only the rows whose detail fields equal the
    // master's current master fields, and follows the master as it moves (";"-separated, same count).
    void SetMasterSource(TDataSet *master, const QString &masterFields, const QString &detailFields);
    TDataSet *Master() const { return m_master; }

    // A lookup field shown after the data fields: the resultField of the lookup data set's row whose
    // lookupKeyField equals this record's keyField. Defined while closed; kept across re-opens.
    void AddLookupField(const QString &name, const QString &keyField, TDataSet *lookupDataSet,
                        const QString &lookupKeyField, const QString &resultField);

    // The field-change event of a field by name, kept across re-opens (fields are rebuilt by Open).
    void SetFieldChangeHandler(const QString &field, std::function<void(TField &)> handler);

    // ---- opening ------------------------------------------------------------------------------
    // Throws jet::DbError.
    void Open();
    // Open with the row of the (integer) key field's value current and the rows around it placed, in
    // place of the first rows: with a lean order the statement's first rows are not read at all. As Open
    // then SeekKey where that cannot be done; false when the row is not in the result (then as Open).
    bool OpenAt(const QString &field, qint64 key);
    void Close();
    void SetActive(bool value) { value ? Open() : Close(); }
    bool Active() const { return m_state != DataSetState::Inactive; }
    // Close and Open, then back on the record of the bookmark where it still exists.
    void Refresh();
    DataSetState State() const { return m_state; }
    bool IsEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }

    // ---- fields -------------------------------------------------------------------------------
    int FieldCount() const { return int(m_fields.size()); }
    TField &Field(int index) const;
    TField *FindField(const QString &name) const;   // case-insensitive; null when none
    TField &FieldByName(const QString &name) const; // throws DataSetError

    // ---- rows and moving ----------------------------------------------------------------------
    // Rows read so far; every row once AllFetched.
    int FetchedCount() const { return m_rows.Size(); }
    bool AllFetched() const { return m_allFetched; }
    // Reads up to `rows` more rows (BatchSize when 0); returns how many came.
    int FetchMore(int rows = 0);
    void FetchAll();
    // For a caller about to read every row in batches: the rows left come from one pass of the
    // statement from here on, not each by its key. False (nothing changed) when the rows are not read
    // by key or the statement fails.
    bool ReadOnByStatement();
    // Room for so many rows in all, for a caller that knows how many it reads: the rows read are not
    // moved again as more come.
    void ReserveRows(int rows) { m_rows.Reserve(rows); }
    // Every row (reads the rest).
    int RecordCount();
    // How many rows the open query gives, counted by the engine without reading them; the rows read
    // so far when the statement cannot be counted so.
    int CountAllRows();
    // Makes the row whose (integer) key field equals the value current, reading it and the rows around
    // it but not the rows before it: with a lean order the rows before it are counted (their keys are
    // read when they are asked for), else the keys of the result are read in its order as far as the
    // row, and the rows between are read when they are first asked for. Rows read that far are known by their
    // place (FetchedCount covers them). Falls back to Locate where the keys do not allow it (not integers,
    // not unique). False (current row unchanged) when there is no such row.
    bool SeekKey(const QString &field, const QVariant &value);
    // Whether the row has been read (else it is read when a value of it is asked for).
    bool RowRead(int row) const { return m_rows.IsRead(row); }
    // A seek with a lean order places the sought row and a few rows either side, not the rows before
    // them: until they are placed (PlaceHead) the first row placed is not the result's first, and row
    // numbers count from it. Whatever needs the result's own places (First, Locate, every row, a
    // bookmark by row, moving before the first placed row) places them first.
    bool HeadPending() const { return m_headPending; }
    // Rows placed before the sought one (a screen) and after it (two screens): more come as the view
    // scrolls.
    static constexpr int kPlacedBefore = 40;
    static constexpr int kPlacedAfter = 60;
    // Counts the rows before the first placed one and places them in front, unread (RowsPrepended);
    // every row number kept moves on by as many. A result changed so that the first placed row is gone
    // is opened again and sought at the current row's key (DataSetReset).
    void PlaceHead();
    // Whether FetchMore adds rows at the end (or reads rows) without placing the rows before first.
    bool MoreAtEnd() const { return !m_allFetched && (!m_headPending || m_tailOpen); }
    // The rows of the result before the first placed one: 0 unless the head is pending, then counted
    // once, from the nearer end of the result; -1 when they cannot be counted (the first placed row is
    // gone).
    int RowsBefore();
    // The rows of the whole result as far as they are known without a statement (counted, or every
    // row placed); -1 when not known.
    int KnownRowCount() const;
    // Places up to count rows of the result just before the first placed one, unread (RowsPrepended),
    // as a view scrolled up from its first placed row needs them; how many came. When no row is left
    // before them the head is placed.
    int PlaceBefore(int count);
    // Places the rows around the row at that place of the whole result (0-based) in place of those
    // placed, that row current, without placing or reading the rows between (DataSetReset): a view's
    // scroll bar moved far from the rows placed, its first or its last row. False (nothing changed) when
    // the rows cannot be placed so (no lean order): then they are reached by placing the rows between.
    bool PlaceAround(int place);
    // The first row from `from` on whose integer field holds the value, without reading any row; -1
    // when none. A walk over the rows: for a few look-ups where an index of every row would cost more.
    int FindIntegerRow(int field, qint64 value, int from = 0) const;
    bool IsEmpty();
    // 0-based number of the current row; -1 when empty (or on the new row of an insert at the end).
    int RecNo() const { return m_current; }
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    // Moving posts nothing: while editing, moving throws DataSetError (post or cancel first).
    void First();
    void Last();
    void Next();
    void Prior();
    // Makes that row current (reads on as far as needed); false when there is no such row.
    bool MoveTo(int row);
    // The first row (from the first, reading on) whose fields equal the values; ";"-separated field
    // names. Text compares without regard to case when asked. Current row unchanged when none.
    bool Locate(const QString &fields, const QVariantList &values, bool caseInsensitive = false);
    // The value of a field in a row without moving there (lookup fields are resolved). A date comes as
    // local time, or with Qt::UTC as the same date and time of day without the local-time look-up that a
    // long export would do per date.
    QVariant RowValue(int row, int field, Qt::TimeSpec dates = Qt::LocalTime) const;
    // The key of a data field's cell in a read row, no value made (see TRowStore::KeyOf); None for a
    // null, a row not read, a lookup field or a row out of range. A long export asks it for every
    // cell and makes a value only for a key it has not met.
    TRowStore::CellKey RowCellKey(int row, int field) const;
    // While controls are disabled the data set sends no signals; enabling them sends one reset.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    TBookmark GetBookmark() const;
    // False (current row unchanged) when the bookmarked row is gone.
    bool GotoBookmark(const TBookmark &bookmark);
    bool BookmarkValid(const TBookmark &bookmark);

    // ---- editing ------------------------------------------------------------------------------
    // Puts the current row into edit state (nothing while already editing). Throws DataSetError on a
    // read-only or empty data set.
    void Edit();
    // A new row before the current one (Insert) or at the end (Append); OnNewRecord fills it.
    void Insert();
    void Append();
    // BeforePost, the write, AfterPost. An exception from BeforePost or the write leaves the edit or
    // insert state and the buffer as they were. Nothing happens in browse state.
    void Post();
    // Where the new row of an insert stands among the rows (it is written there by Post); -1 when not
    // inserting.
    int InsertRow() const { return m_state == DataSetState::Insert ? m_insertAt : -1; }
    // Forgets the changes of the edit buffer; an inserted row disappears.
    void Cancel();
    // While held (counted), the data set takes no edit: Edit, Insert and Append leave it in browse
    // state and a value written outside edit state is dropped. Its owner holds it while it moves from
    // one record to the next, so that a reaction running meanwhile cannot write into whatever stored
    // row the data set happens to stand on.
    void HoldEdits() { ++m_editHolds; }
    void ReleaseEdits() { m_editHolds = m_editHolds > 0 ? m_editHolds - 1 : 0; }
    bool EditsHeld() const { return m_editHolds > 0; }
    // BeforeDelete, the delete, AfterDelete.
    void Delete();
    // Whether a field of the buffer differs from the row as read (for a new row: whether a field was
    // set after OnNewRecord).
    bool Modified() const { return m_modified; }

    // Events (std::function so that an exception reaches the caller of Post or Delete).
    std::function<void(TDataSet &)> BeforePost;
    std::function<void(TDataSet &)> AfterPost;
    std::function<void(TDataSet &)> BeforeDelete;
    std::function<void(TDataSet &)> AfterDelete;
    std::function<void(TDataSet &)> OnNewRecord;
    // After the current record changed to another row (scroll), also after Open.
    std::function<void(TDataSet &)> AfterScroll;

    // Post runs these first, so that bound controls write what was typed into them to the fields; an
    // exception (a text that is no number) abandons the post. Dropped when the owner is destroyed.
    void AddRecordUpdater(QObject *owner, std::function<void()> updater);
    // Runs the record updaters: what is typed into bound controls reaches the edit buffer.
    void UpdateRecord();

signals:
    // Everything may have changed (opened, closed, refreshed, controls enabled again).
    void DataSetReset();
    // Rows [first, last] were read from the engine and appended.
    void RowsFetched(int first, int last);
    // So many rows were placed before the first one (PlaceHead): every row moved on by count.
    void RowsPrepended(int count);
    void RowInserted(int row);
    void RowRemoved(int row);
    void RowChanged(int row);
    // The current record moved to another row (or to the new row).
    void RecordChanged();
    void StateChanged(tnk::dataset::DataSetState state);
    // A field of the current record changed its value (by SetValue, Cancel or Post).
    void FieldChanged(int field);

private:
    friend class TField;
    using Row = QVariantList;

    // The row index that stands for the edit buffer.
    static constexpr int kBufferRow = -2;

    QString SelectText(jet::Params &params) const;
    void BuildFields();
    void ReadMasterValues();
    void MasterScrolled();
    int ColumnOf(const QString &name) const;
    // A value of a row (kBufferRow: the edit buffer); a row not read yet is read first.
    QVariant ColumnValue(int row, int column, Qt::TimeSpec dates = Qt::LocalTime) const;
    QVariant LookupValue(const TField &field, int row) const;
    // The current record's row: kBufferRow while editing, -1 when none.
    int CurrentRowIndex() const;
    // Reads the keys in the result's order as far as the wanted one (every key when they need checking).
    bool ReadOrderKeys(int column, qint64 wanted);
    // Reads keys on to the least count and, when wanted is given, to that key and a few rows past it;
    // false on a key that is no integer.
    // At most `most` keys when it is not negative.
    bool TakeKeys(jet::Query &query, std::vector<qint64> &keys, int least, const qint64 *wanted,
                  int most = -1) const;
    // Places the next keys (count of them, or as far as the wanted key) as unread rows; how many came.
    int PlaceKeys(int count, const qint64 *wanted);
    // Reads the unread rows near the row by their keys: a screen either side (scrolling goes both ways,
    // and reads on by key when it goes further).
    void ReadAround(int row) const;
    static constexpr int kReadAround = 40;
    // Places the row of the key by a count of the rows before it (lean order); Failed leaves the data set
    // as it was.
    enum class CountedSeek { Placed, Absent, Failed };
    CountedSeek SeekCounted(int column, qint64 wanted);
    // The row of the key with a few rows read either side by their keys, the rows before them left to
    // PlaceHead; straight after Open (no row placed yet).
    CountedSeek SeekAnchored(int column, qint64 wanted);
    // Places up to count rows after the last placed one while the head is pending; how many came.
    int PlaceTail(int count);
    void OpenStatement(const QString *field, qint64 key);
    // Places the first rows by the lean keys statement and reads them by key, when the lean statements
    // allow it; false (nothing changed) when they do not.
    bool OpenByKeys();
    // Opens the statement again and seeks the key by counting (a result that changed under its anchor).
    void ReopenAt(qint64 key);
    // Whether the result has rows not placed yet (a key cursor, or counted rows past the last place).
    bool MorePlaces() const;
    // Places count more rows at the end, their keys unknown.
    void PlaceUnknown(int count);
    // Makes the keys of the rows [first, last) known (counted placing), reading them next to known ones.
    void FillKeys(int first, int last) const;
    // The order values of the key's row under the lean order; false when no row of the result has it.
    bool LeanOrderValues(qint64 key, QVariantList &values) const;
    // Up to count keys next to the row of the values: after it in order, or before it nearest first;
    // from the first row (or, backward, the last) without values.
    std::vector<qint64> LeanKeysNextTo(const QVariantList *values, bool backward, int count) const;
    // How many rows come before the row of the order values; -1 when a count gives no answer.
    int CountBefore(const QVariantList &values) const;
    // How many rows come after (or before) the row of the order values; at most `most` counted when it
    // is not negative (-2 when there are as many), -1 when a count gives no answer.
    int CountBeyond(const QVariantList &values, bool after, int most) const;
    QString LeanSelect(const QString &what, const QString &condition) const;
    QString LeanOrderBy(bool reversed) const;
    void ReadKeyedRows(const std::vector<int> &rows) const;
    // Reads every unread row in one pass; the data set is then an ordinary one again.
    void ReadAllUnread();
    // Runs the statement once and fills the placed rows not read yet from it, in their places; the query
    // is left after the last placed row. Throws when it cannot run or has other columns than the rows.
    std::unique_ptr<jet::Query> FillPlacedRowsByStatement();
    int FirstUnread() const;
    void SetCurrent(int row);
    void BeginInsert(bool atEnd);
    void SetState(DataSetState state);
    void RequireBrowse(const char *what) const;
    void FieldWritten(TField &field, const QVariant &value);
    void WriteRow();
    void ClearFieldModified();
    QVariantList KeyValuesOf(int row) const;
    void EmitFieldsChanged();
    bool Quiet() const { return m_disableCount > 0; }

    jet::Connection *m_connection = nullptr;
    QString m_table;
    QString m_indexFields;
    QString m_sql;
    QString m_leanCountSql, m_leanKeysSql, m_leanUnorderedSql;
    TLeanOrder m_leanOrder;
    jet::Params m_params;
    QString m_updateTable;
    QString m_keyFieldsSet;
    QStringList m_keyFields;
    bool m_readOnly = false;
    int m_batchSize = 100;
    QString m_boundedCaption;
    std::unique_ptr<jet::BoundedStatements> Bounded() const;

    QPointer<TDataSet> m_master;
    QStringList m_masterFields;
    QStringList m_detailFields;
    QVariantList m_masterValues;

    struct LookupDef {
        QString name, keyField, lookupKeyField, resultField;
        QPointer<TDataSet> dataSet;
    };
    std::vector<LookupDef> m_lookups;
    std::vector<std::pair<QString, std::function<void(TField &)>>> m_changeHandlers;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<jet::ResultColumn> m_columns;

    std::unique_ptr<jet::Query> m_query;
    mutable TRowStore m_rows;
    // The key of every placed row of the result in its order, while rows are read from the middle;
    // kNoKey for a row placed by counting whose key is not read yet.
    static constexpr qint64 kNoKey = std::numeric_limits<qint64>::min();
    mutable std::vector<qint64> m_orderKeys;
    // Rows placed by counting: the rows of the whole result (counted), placed as they are asked for.
    bool m_counted = false;
    int m_countedRows = -1;
    // The last counts and what they counted, kept across opens and data sets (the stamp names the
    // connection's open of the file); the data set runs on the main thread only.
    struct LastCount {
        jet::Connection::DataStamp Stamp;
        QString Sql;
        jet::Params Params;
        int Rows = -1;
    };
    static std::deque<LastCount> &LastCounts();
    // Rows placed from a key's row (SeekAnchored), the rows before the first placed one not placed yet;
    // while so, whether rows follow the last placed one.
    bool m_headPending = false;
    bool m_tailOpen = false;
    // A seek that must count (the reopen of a changed result).
    bool m_noAnchor = false;
    // The rows of the result before the first placed one while the head is pending; -1 not counted yet,
    // -2 not countable.
    int m_rowsBefore = -1;
    // The keys of up to count rows from that place of the result's order on (backward: of the reversed
    // order).
    std::vector<qint64> LeanKeysAt(int place, int count, bool backward) const;
    // The keys not placed yet, in the same order; null once every row is placed.
    std::unique_ptr<jet::Query> m_keyQuery;
    int m_orderColumn = -1;
    bool m_allFetched = false;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    DataSetState m_state = DataSetState::Inactive;
    Row m_buffer;            // the record being edited or inserted
    int m_insertAt = -1;     // where an inserted row goes
    int m_beforeInsert = -1; // the current row before Insert/Append
    bool m_modified = false;
    int m_disableCount = 0;
    int m_editHolds = 0;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_updaters;
};

// The data set behind a control's "DataSource" property (the data set itself): into edit state unless
// it is editing already. What the edit hook of the windows calls.
void EditDataSource(QObject *dataSource);

} // namespace tnk::dataset
