#include "platform/jet/connection.h"

#include "platform/jet/bounded_statements.h"
#include "platform/jet/jet_functions.h"
#include "platform/jet/jet_text.h"
#include "platform/jet/journal_files.h"
#include "platform/jet/logging.h"
#include "platform/jet/translator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <map>

Q_LOGGING_CATEGORY(lcJet, "tnk.jet")

namespace tnk::jet {

namespace {

// A source column's declared type as it may stand in a CREATE TABLE: type words and an optional size.
// A declared type is the source file's text, and anything more (a constraint, a default) is dropped, so
// that a crafted schema cannot add to the new table.
QString plainTypeName(const QString &declared)
{
    static const QRegularExpression plain(QStringLiteral(
        "^\\s*([A-Za-z]+(?:\\s+[A-Za-z]+)?)\\s*(\\(\\s*\\d{1,5}\\s*(?:,\\s*\\d{1,3}\\s*)?\\))?\\s*$"));
    static const QStringList words{
        QStringLiteral("ALPHANUMERIC"), QStringLiteral("AUTOINCREMENT"), QStringLiteral("BINARY"),
        QStringLiteral("BIT"),          QStringLiteral("BLOB"),          QStringLiteral("BOOLEAN"),
        QStringLiteral("BYTE"),         QStringLiteral("CHAR"),          QStringLiteral("CHARACTER"),
        QStringLiteral("COUNTER"),      QStringLiteral("CURRENCY"),      QStringLiteral("DATE"),
        QStringLiteral("DATETIME"),     QStringLiteral("DEC"),           QStringLiteral("DECIMAL"),
        QStringLiteral("DOUBLE"),       QStringLiteral("FLOAT"),         QStringLiteral("GUID"),
        QStringLiteral("IEEEDOUBLE"),   QStringLiteral("IEEESINGLE"),    QStringLiteral("IMAGE"),
        QStringLiteral("INT"),          QStringLiteral("INTEGER"),       QStringLiteral("LOGICAL"),
        QStringLiteral("LONG"),         QStringLiteral("LONGBINARY"),    QStringLiteral("LONGCHAR"),
        QStringLiteral("LONGTEXT"),     QStringLiteral("MEMO"),          QStringLiteral("MONEY"),
        QStringLiteral("NCHAR"),        QStringLiteral("NOTE"),          QStringLiteral("NTEXT"),
        QStringLiteral("NUMBER"),       QStringLiteral("NUMERIC"),       QStringLiteral("NVARCHAR"),
        QStringLiteral("OLEOBJECT"),    QStringLiteral("REAL"),          QStringLiteral("SHORT"),
        QStringLiteral("SINGLE"),       QStringLiteral("SMALLINT"),      QStringLiteral("STRING"),
        QStringLiteral("TEXT"),         QStringLiteral("TIME"),          QStringLiteral("TIMESTAMP"),
        QStringLiteral("TINYINT"),      QStringLiteral("VARBINARY"),     QStringLiteral("VARCHAR"),
        QStringLiteral("YESNO")};
    const QRegularExpressionMatch m = plain.match(declared);
    if (!m.hasMatch())
        return QString();
    const QStringList parts = m.captured(1).split(QRegularExpression(QStringLiteral("\\s+")));
    for (const QString &part : parts) {
        if (!words.contains(part, Qt::CaseInsensitive))
            return QString();
    }
    return parts.join(QLatin1Char(' ')).toUpper() + m.captured(2).remove(QLatin1Char(' '));
}

const char *const kLinkTable = "MSysTnkLinks";
const char *const kQueryTable = "MSysTnkQueries";
constexpr int kCacheLimit = 200;
// How long a statement waits for a file that another program holds.
constexpr int kBusyWait = 5000;

QString utf8(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// The Jet type word of a declared SQLite type: drops the affinity words the translator added.
QString jetDeclaredType(const QString &declared)
{
    QString t = declared.trimmed();
    for (const char *suffix : {" TEXT", " BLOB"}) {
        const QString s = QString::fromLatin1(suffix);
        if (t.endsWith(s, Qt::CaseInsensitive) && t.size() > s.size())
            return t.left(t.size() - s.size()).trimmed();
    }
    return t;
}

int defaultPrecision(JetType type)
{
    switch (type) {
    case JetType::Byte:
        return 3;
    case JetType::SmallInt:
        return 5;
    case JetType::Integer:
    case JetType::Counter:
        return 10;
    case JetType::Single:
        return 7;
    case JetType::Double:
        return 15;
    case JetType::Numeric:
        return 18;
    case JetType::Currency:
        return 19;
    default:
        return 0;
    }
}

QVariant columnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(stmt, i);
        return QVariant(QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(stmt, i)));
    }
    default:
        return QVariant();
    }
}

// Splits "a, b (c, d), 'x,y'" at the commas outside parentheses and quotes.
QStringList splitTopLevel(const QString &text)
{
    QStringList parts;
    int depth = 0;
    QChar quote;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        parts << current.trimmed();
    return parts;
}

// A bound value that a typed column takes as it is (the common case of a bulk insert): no conversion.
bool storesAsIs(const QVariant &v, const ParameterTarget &target)
{
    const int t = v.typeId();
    switch (target.type) {
    case JetType::Text:
        return t == QMetaType::QString && v.toString().size() <= target.length;
    case JetType::Byte:
    case JetType::SmallInt:
    case JetType::Integer:
    case JetType::Counter: {
        if (t != QMetaType::Int && t != QMetaType::LongLong)
            return false;
        const qlonglong i = v.toLongLong();
        return target.type == JetType::Byte       ? i >= 0 && i <= 255
               : target.type == JetType::SmallInt ? i >= -32768 && i <= 32767
                                                  : i >= -2147483648LL && i <= 2147483647LL;
    }
    case JetType::DateTime:
        return t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime ||
               t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong;
    case JetType::Single:
    case JetType::Double:
    case JetType::Numeric:
        return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong;
    case JetType::YesNo:
        return t == QMetaType::Bool;
    default:
        return false;
    }
}

// First name of a column definition, unquoted.
QString leadingName(const QString &def)
{
    const QString t = def.trimmed();
    if (t.isEmpty())
        return {};
    const QChar open = t[0];
    QChar close;
    if (open == QLatin1Char('"') || open == QLatin1Char('`'))
        close = open;
    else if (open == QLatin1Char('['))
        close = QLatin1Char(']');
    if (!close.isNull()) {
        QString name;
        for (int i = 1; i < t.size(); ++i) {
            if (t[i] == close) {
                if (i + 1 < t.size() && t[i + 1] == close) {
                    name += close;
                    ++i;
                    continue;
                }
                break;
            }
            name += t[i];
        }
        return name;
    }
    int i = 0;
    while (i < t.size() && !t[i].isSpace())
        ++i;
    return t.left(i);
}

} // namespace

// ---- statements and their cache -------------------------------------------------------------------------

struct CachedStatement {
    sqlite3_stmt *stmt = nullptr;
    QString key; // the Jet text, empty when not cached
    QString sql;
    // parameter name (lower case, without its prefix) → parameter indexes; filled on first bind
    QHash<QString, std::vector<int>> parameterIndexes;
    bool parametersRead = false;
    // parameter index → the typed column its value is written into (converted when bound)
    std::vector<std::pair<int, ParameterTarget>> targets;
    ~CachedStatement()
    {
        if (stmt)
            sqlite3_finalize(stmt);
    }
};

class StatementCache {
public:
    std::unique_ptr<CachedStatement> take(const QString &key)
    {
        auto it = m_idle.find(key);
        if (it == m_idle.end() || it->second.empty())
            return nullptr;
        auto s = std::move(it->second.back());
        it->second.pop_back();
        --m_count;
        return s;
    }
    void give(std::unique_ptr<CachedStatement> s)
    {
        if (!s)
            return;
        sqlite3_reset(s->stmt);
        sqlite3_clear_bindings(s->stmt);
        if (m_closed || s->key.isEmpty())
            return; // finalised by the destructor
        if (m_count >= kCacheLimit)
            clear();
        m_idle[s->key].push_back(std::move(s));
        ++m_count;
    }
    void clear()
    {
        m_idle.clear();
        m_count = 0;
    }
    int count() const { return m_count; }
    // Live queries that may still hand back a statement; a cache orphaned by close() is freed by the
    // last of them.
    void addUser() { ++m_users; }
    void dropUser()
    {
        if (--m_users == 0 && m_orphaned)
            delete this;
    }
    void orphan(std::unique_ptr<StatementCache> self)
    {
        clear();
        m_closed = true;
        if (m_users > 0) {
            m_orphaned = true;
            (void)self.release();
        }
    }
    bool m_closed = false;

private:
    std::map<QString, std::vector<std::unique_ptr<CachedStatement>>> m_idle;
    int m_count = 0;
    int m_users = 0;
    bool m_orphaned = false;
};

// ---- Params ---------------------------------------------------------------------------------------------

Params::Params(std::initializer_list<std::pair<QString, QVariant>> named) : m_named(named) {}

Params Params::positional(const QVariantList &values)
{
    Params p;
    p.m_positional = values;
    return p;
}

Params &Params::bind(const QString &name, const QVariant &value)
{
    m_named.emplace_back(name, value);
    return *this;
}

Params &Params::add(const QVariant &positionalValue)
{
    m_positional << positionalValue;
    return *this;
}

// ---- Query ----------------------------------------------------------------------------------------------

namespace {

// The statements of this thread that hold a file between their rows.
std::vector<Query *> &pausedReaders()
{
    thread_local std::vector<Query *> readers;
    return readers;
}

// A cell of a row read ahead: its kind, then 8 bytes of an integer or a real, or the length (4 bytes)
// and the bytes of a text or blob.
void appendCell(QByteArray &out, const Query::RawCell &cell)
{
    out.append(char(cell.kind));
    switch (cell.kind) {
    case Query::RawKind::Integer:
        out.append(reinterpret_cast<const char *>(&cell.integer), sizeof cell.integer);
        break;
    case Query::RawKind::Real:
        out.append(reinterpret_cast<const char *>(&cell.real), sizeof cell.real);
        break;
    case Query::RawKind::Text:
    case Query::RawKind::Blob: {
        const quint32 size = quint32(cell.bytes.size());
        out.append(reinterpret_cast<const char *>(&size), sizeof size);
        out.append(cell.bytes.data(), cell.bytes.size());
        break;
    }
    case Query::RawKind::Null:
        break;
    }
}

// Reads the row at `at` into row (its bytes stay in data); where the next row begins.
qsizetype decodeRow(const QByteArray &data, qsizetype at, int columns, std::vector<Query::RawCell> &row)
{
    row.assign(size_t(columns), {});
    const char *p = data.constData();
    for (Query::RawCell &cell : row) {
        cell.kind = Query::RawKind(p[at++]);
        switch (cell.kind) {
        case Query::RawKind::Integer:
            std::memcpy(&cell.integer, p + at, sizeof cell.integer);
            at += qsizetype(sizeof cell.integer);
            break;
        case Query::RawKind::Real:
            std::memcpy(&cell.real, p + at, sizeof cell.real);
            at += qsizetype(sizeof cell.real);
            break;
        case Query::RawKind::Text:
        case Query::RawKind::Blob: {
            quint32 size = 0;
            std::memcpy(&size, p + at, sizeof size);
            at += qsizetype(sizeof size);
            cell.bytes = QByteArrayView(p + at, qsizetype(size));
            at += qsizetype(size);
            break;
        }
        case Query::RawKind::Null:
            break;
        }
    }
    return at;
}

} // namespace

ReadAheadLimit &readAheadLimit()
{
    // A million keys of a view's order fit; of whole rows of QSOs, some 40,000.
    static ReadAheadLimit limit{qint64(16) << 20, 250};
    return limit;
}

Query::Query(Query &&other) noexcept
    : m_statement(std::move(other.m_statement)), m_cache(other.m_cache), m_sql(std::move(other.m_sql)),
      m_columns(std::move(other.m_columns)), m_rows(std::move(other.m_rows)), m_current(other.m_current),
      m_forgotten(other.m_forgotten), m_keepRows(other.m_keepRows), m_done(other.m_done),
      m_onRow(other.m_onRow), m_produced(other.m_produced), m_ahead(other.m_ahead),
      m_aheadData(std::move(other.m_aheadData)), m_aheadNext(other.m_aheadNext),
      m_aheadRow(std::move(other.m_aheadRow)), m_aheadError(std::move(other.m_aheadError)),
      m_resumePending(other.m_resumePending), m_resumeAt(other.m_resumeAt),
      m_resumeRow(std::move(other.m_resumeRow))
{
    if (other.m_tracked) {
        other.untrack();
        track();
    }
    other.m_cache = nullptr;
    other.m_done = true;
    other.m_ahead = false;
    other.m_resumePending = false;
}

Query &Query::operator=(Query &&other) noexcept
{
    if (this != &other) {
        release();
        m_statement = std::move(other.m_statement);
        m_cache = other.m_cache;
        m_sql = std::move(other.m_sql);
        m_columns = std::move(other.m_columns);
        m_rows = std::move(other.m_rows);
        m_current = other.m_current;
        m_forgotten = other.m_forgotten;
        m_keepRows = other.m_keepRows;
        m_done = other.m_done;
        m_onRow = other.m_onRow;
        m_produced = other.m_produced;
        m_ahead = other.m_ahead;
        m_aheadData = std::move(other.m_aheadData);
        m_aheadNext = other.m_aheadNext;
        m_aheadRow = std::move(other.m_aheadRow);
        m_aheadError = std::move(other.m_aheadError);
        m_resumePending = other.m_resumePending;
        m_resumeAt = other.m_resumeAt;
        m_resumeRow = std::move(other.m_resumeRow);
        if (other.m_tracked) {
            other.untrack();
            track();
        }
        other.m_cache = nullptr;
        other.m_done = true;
        other.m_ahead = false;
        other.m_resumePending = false;
    }
    return *this;
}

Query::~Query()
{
    release();
}

void Query::track()
{
    if (!m_tracked) {
        pausedReaders().push_back(this);
        m_tracked = true;
    }
}

void Query::untrack()
{
    if (!m_tracked)
        return;
    auto &readers = pausedReaders();
    readers.erase(std::remove(readers.begin(), readers.end(), this), readers.end());
    m_tracked = false;
}

void Query::release()
{
    untrack();
    m_onRow = false;
    m_resumePending = false;
    if (m_statement) {
        if (m_cache)
            m_cache->give(std::move(m_statement));
        else
            m_statement.reset();
    }
    if (m_cache) {
        m_cache->dropUser();
        m_cache = nullptr;
    }
}

int Query::step()
{
    refuseWhileHeld(sqlite3_db_handle(m_statement->stmt));
    m_stepping = true;
    const int rc = sqlite3_step(m_statement->stmt);
    m_stepping = false;
    m_onRow = rc == SQLITE_ROW;
    if (m_onRow)
        ++m_produced;
    return rc;
}

bool Query::moveOn()
{
    if (m_ahead) {
        if (nextAhead())
            return true;
        m_ahead = false;
        m_aheadData.clear();
        m_aheadRow.clear();
        m_aheadNext = 0;
        if (m_aheadError) {
            m_done = true;
            std::rethrow_exception(std::exchange(m_aheadError, nullptr));
        }
        if (!m_resumePending) {
            m_done = true;
            return false;
        }
        resume();
    }
    if (m_done || !m_statement)
        return false;
    if (const int rc = step(); rc != SQLITE_ROW) {
        finish(rc);
        return false;
    }
    return true;
}

bool Query::next()
{
    if (!moveOn())
        return false;
    QVariantList row;
    row.reserve(int(m_columns.size()));
    for (int i = 0; i < int(m_columns.size()); ++i)
        row << (m_ahead ? aheadValue(i) : columnValue(m_statement->stmt, i));
    if (!m_keepRows && !m_rows.empty()) {
        m_forgotten += int(m_rows.size());
        m_rows.clear();
    }
    m_rows.push_back(std::move(row));
    m_current = rowCount() - 1;
    return true;
}

bool Query::advance()
{
    return moveOn();
}

bool Query::nextAhead()
{
    if (m_aheadNext >= m_aheadData.size())
        return false;
    m_aheadNext = decodeRow(m_aheadData, m_aheadNext, columnCount(), m_aheadRow);
    return true;
}

bool Query::letGo()
{
    if (m_ahead || m_done || !m_statement || m_stepping)
        return false;
    sqlite3_stmt *stmt = m_statement->stmt;
    sqlite3 *db = sqlite3_db_handle(stmt);
    // Never stepped, or its connection inside a statement that lets the program run meanwhile.
    if (!sqlite3_stmt_busy(stmt) || isHeld(db))
        return false;
    const ReadAheadLimit limit = readAheadLimit();
    QByteArray data;
    qsizetype lastRow = -1; // where the last row the statement gave begins in data
    const auto keepRow = [&] {
        lastRow = data.size();
        for (int i = 0; i < columnCount(); ++i)
            appendCell(data, rawCell(i));
    };
    // The row reached stays readable: a reader may write between reading its rows.
    const bool onRow = m_onRow;
    if (onRow)
        keepRow();
    QElapsedTimer clock;
    clock.start();
    int rc = SQLITE_ROW;
    bool cut = false;
    m_stepping = true;
    for (qint64 rows = 0;; ++rows) {
        if (data.size() >= limit.bytes || (rows % 64 == 0 && clock.elapsed() >= limit.milliseconds)) {
            cut = true;
            break;
        }
        if ((rc = sqlite3_step(stmt)) != SQLITE_ROW)
            break;
        ++m_produced;
        keepRow();
    }
    m_stepping = false;
    if (cut) {
        // The statement starts again after these rows when the reader gets there; reset, it holds
        // nothing and keeps its values.
        m_resumeRow = lastRow >= 0 ? data.mid(lastRow) : QByteArray();
        m_resumeAt = m_produced;
        sqlite3_reset(stmt);
        untrack();
        m_onRow = false;
        m_resumePending = true;
    } else {
        if (rc != SQLITE_DONE) {
            try {
                throwEngineError(db, m_sql, rc);
            } catch (...) {
                m_aheadError = std::current_exception();
            }
        }
        release();
    }
    m_ahead = true;
    m_aheadData = std::move(data);
    m_aheadNext = 0;
    m_aheadRow.clear();
    if (onRow)
        nextAhead();
    return true;
}

void Query::resume()
{
    m_resumePending = false;
    const qint64 at = std::exchange(m_resumeAt, 0);
    const QByteArray wanted = std::exchange(m_resumeRow, QByteArray());
    sqlite3_stmt *stmt = m_statement->stmt;
    track();
    m_produced = 0;
    if (at == 0)
        return;
    const auto current = [&] {
        QByteArray row;
        for (int i = 0; i < columnCount(); ++i)
            appendCell(row, rawCell(i));
        return row;
    };
    const auto restart = [&] {
        sqlite3_reset(stmt);
        m_onRow = false;
        m_produced = 0;
    };
    int rc = SQLITE_ROW;
    while (m_produced < at && (rc = step()) == SQLITE_ROW) {
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        finish(rc);
    if (sqlite3_column_count(stmt) != columnCount()) {
        m_done = true;
        release();
        throw DbError(QStringLiteral("The columns of the statement changed while it was read"), m_sql);
    }
    if (rc == SQLITE_ROW && (wanted.isEmpty() || current() == wanted))
        return;
    // The result changed meanwhile: the rows go on after the row read last, where it now stands.
    restart();
    if (!wanted.isEmpty()) {
        while ((rc = step()) == SQLITE_ROW)
            if (current() == wanted)
                return;
        if (rc != SQLITE_DONE)
            finish(rc);
        restart();
    }
    // That row is gone: the rows go on at the same place.
    qCWarning(lcJet) << "the rows of a paused statement changed; it reads on at row" << at << ":" << m_sql;
    while (m_produced < at && (rc = step()) == SQLITE_ROW) {
    }
    if (rc != SQLITE_ROW)
        finish(rc);
}

int Query::letGoOfPausedReaders(sqlite3 *waiting)
{
    int count = 0;
    // A reader let go leaves the list.
    const std::vector<Query *> readers = pausedReaders();
    for (Query *q : readers)
        if (q->m_statement && sqlite3_db_handle(q->m_statement->stmt) != waiting && q->letGo())
            ++count;
    return count;
}

int Query::letGoOfReadersOn(sqlite3 *db)
{
    int count = 0;
    const std::vector<Query *> readers = pausedReaders();
    for (Query *q : readers)
        if (q->m_statement && sqlite3_db_handle(q->m_statement->stmt) == db && q->letGo())
            ++count;
    return count;
}

const Query::RawCell *Query::aheadCell(int column) const
{
    if (!m_ahead || column < 0 || column >= int(m_aheadRow.size()))
        return nullptr;
    return &m_aheadRow[size_t(column)];
}

QVariant Query::aheadValue(int column) const
{
    const RawCell *cell = aheadCell(column);
    if (!cell)
        return {};
    switch (cell->kind) {
    case RawKind::Integer:
        return QVariant(qlonglong(cell->integer));
    case RawKind::Real:
        return QVariant(cell->real);
    case RawKind::Text:
        return QVariant(QString::fromUtf8(cell->bytes));
    case RawKind::Blob:
        return QVariant(cell->bytes.toByteArray());
    default:
        return {};
    }
}

void Query::finish(int rc)
{
    m_done = true;
    if (rc != SQLITE_DONE) {
        sqlite3 *db = sqlite3_db_handle(m_statement->stmt);
        // the error as it stands before the statement is given back
        std::exception_ptr error;
        try {
            throwEngineError(db, m_sql, rc);
        } catch (...) {
            error = std::current_exception();
        }
        release();
        std::rethrow_exception(error);
    }
    release();
}

namespace {

Query::RawKind RawKindOf(int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return Query::RawKind::Integer;
    case SQLITE_FLOAT:
        return Query::RawKind::Real;
    case SQLITE_TEXT:
        return Query::RawKind::Text;
    case SQLITE_BLOB:
        return Query::RawKind::Blob;
    default:
        return Query::RawKind::Null;
    }
}

// The bytes are asked for after the pointer, as the engine wants it.
QByteArrayView RawBytesOf(sqlite3_stmt *stmt, int column, int type)
{
    const char *data = type == SQLITE_BLOB
                           ? static_cast<const char *>(sqlite3_column_blob(stmt, column))
                           : reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return QByteArrayView(data, sqlite3_column_bytes(stmt, column));
}

} // namespace

Query::RawKind Query::rawKind(int column) const
{
    if (m_ahead) {
        const RawCell *cell = aheadCell(column);
        return cell ? cell->kind : RawKind::Null;
    }
    if (!m_statement || column < 0 || column >= columnCount())
        return RawKind::Null;
    return RawKindOf(sqlite3_column_type(m_statement->stmt, column));
}

qint64 Query::rawInteger(int column) const
{
    if (m_ahead) {
        const RawCell *cell = aheadCell(column);
        return !cell                            ? 0
               : cell->kind == RawKind::Real    ? qint64(cell->real)
               : cell->kind == RawKind::Integer ? cell->integer
                                                : cell->bytes.toByteArray().toLongLong();
    }
    return m_statement ? sqlite3_column_int64(m_statement->stmt, column) : 0;
}

double Query::rawReal(int column) const
{
    if (m_ahead) {
        const RawCell *cell = aheadCell(column);
        return !cell                            ? 0
               : cell->kind == RawKind::Real    ? cell->real
               : cell->kind == RawKind::Integer ? double(cell->integer)
                                                : cell->bytes.toByteArray().toDouble();
    }
    return m_statement ? sqlite3_column_double(m_statement->stmt, column) : 0;
}

QByteArrayView Query::rawBytes(int column) const
{
    if (m_ahead) {
        const RawCell *cell = aheadCell(column);
        return cell ? cell->bytes : QByteArrayView();
    }
    if (!m_statement)
        return {};
    sqlite3_stmt *stmt = m_statement->stmt;
    return RawBytesOf(stmt, column, sqlite3_column_type(stmt, column));
}

Query::RawCell Query::rawCell(int column) const
{
    RawCell cell;
    if (m_ahead) {
        if (const RawCell *ahead = aheadCell(column))
            cell = *ahead;
        return cell;
    }
    if (!m_statement || column < 0 || column >= columnCount())
        return cell;
    // The cell's value is fetched once; each sqlite3_column_* call would fetch it again. The handle is
    // opened without the engine's mutex and used by one thread, so the unprotected value is safe here.
    sqlite3_value *value = sqlite3_column_value(m_statement->stmt, column);
    const int type = sqlite3_value_type(value);
    cell.kind = RawKindOf(type);
    switch (cell.kind) {
    case RawKind::Integer:
        cell.integer = sqlite3_value_int64(value);
        break;
    case RawKind::Real:
        cell.real = sqlite3_value_double(value);
        break;
    case RawKind::Text:
        cell.bytes = QByteArrayView(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                    sqlite3_value_bytes(value));
        break;
    case RawKind::Blob:
        cell.bytes =
            QByteArrayView(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
        break;
    default:
        break;
    }
    return cell;
}

QVariant Query::rawValue(int column) const
{
    if (m_ahead)
        return aheadValue(column);
    if (!m_statement || column < 0 || column >= columnCount())
        return {};
    return columnValue(m_statement->stmt, column);
}

int Query::fetchAll()
{
    while (next()) {
    }
    return rowCount();
}

QString Query::columnName(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[size_t(column)].name : QString();
}

int Query::columnIndex(const QString &name) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (m_columns[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Query::value(int column) const
{
    if (m_current < 0 || column < 0 || column >= columnCount())
        return {};
    return m_rows[size_t(m_current - m_forgotten)][column];
}

QVariant Query::value(const QString &columnName) const
{
    const int i = columnIndex(columnName);
    if (i < 0)
        throw DbError(QStringLiteral("Item cannot be found in the collection: %1").arg(columnName), m_sql);
    return value(i);
}

QDateTime Query::dateTime(int column) const
{
    const QVariant v = value(column);
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        return parseJetDateText(v.toString(), d) ? fromJetDate(d) : QDateTime();
    }
    return fromJetDate(v.toDouble());
}

const QVariantList &Query::at(int row) const
{
    if (row < m_forgotten || row >= rowCount())
        throw DbError(QStringLiteral("Row %1 has not been read").arg(row), m_sql);
    return m_rows[size_t(row - m_forgotten)];
}

QVariant Query::value(int row, int column) const
{
    const QVariantList &r = at(row);
    return column >= 0 && column < r.size() ? r[column] : QVariant();
}

// ---- Connection -----------------------------------------------------------------------------------------

struct Connection::Impl {
    std::map<QString, QString> aliasOfSource; // canonical source path → attached schema
    int nextAlias = 1;

    // The read-only check of prepareReadOnly: the authorizer stays installed on the handle (setting one
    // expires every statement prepared before) and judges only while a check runs.
    sqlite3 *authorizedHandle = nullptr;
    bool checking = false;
    bool denied = false;
    static int authorize(void *impl, int action, const char *, const char *, const char *, const char *)
    {
        auto *self = static_cast<Impl *>(impl);
        if (!self->checking)
            return SQLITE_OK;
        switch (action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        default:
            self->denied = true;
            return SQLITE_DENY;
        }
    }

    // What the translator learns of the tables (see SchemaLookup): the catalogue's names read once,
    // columns per table on demand; forgotten at every change of the schema.
    struct KnownObject {
        QString schema;
        bool view = false;
    };
    bool objectsRead = false;
    QHash<QString, KnownObject> objects; // lower-case name → where it lives
    QHash<QString, TableShape> shapes;   // lower-case name → shape
    SchemaLookup lookup;

    void schemaChanged()
    {
        objectsRead = false;
        objects.clear();
        shapes.clear();
    }
    static TableShape shapeOf(Connection &c, const QString &name);
    static Translation translate(Connection &c, const QString &jetSql, const QStringList &params = {});
    static void setTargets(Connection &c, CachedStatement &s, const Translation &tr);
    static void guardNulls(Connection &c, const NullGuard &guard, const QString &jetSql);
    static void dropNullGuard(Connection &c, const QString &index);

    static std::vector<QVariantList> rows(Connection &c, const QString &sql, const Params &params = {});
    static void rebuildColumn(Connection &c, const AlterColumnParts &p, const QString &jetSql);
    static QString transformSql(Connection &c, const TransformParts &p, const Params &params);
    static void ensureRegistry(Connection &c, const char *table);
    static QString schemaOf(const Connection &c, const QString &table);
    static void storeQuery(Connection &c, const QString &name, const QString &jetText, bool replace);
    // Steps a statement to its end; when the engine refuses it for the statements of this connection
    // paused between rows, they let go and it runs once more. The engine's result.
    static int runToEnd(Connection &c, sqlite3_stmt *stmt);
    // Takes a savepoint back and ends it; the paused statements let go first, as the savepoint may
    // have changed the schema.
    static void rollbackTo(Connection &c, const char *savepoint);
};

namespace {

// Whether the engine refused a statement because statements of its own connection are paused between
// rows: a table or index dropped, a file detached, a compaction, a write on the file as it stood
// when they began reading.
bool ownReadersInTheWay(sqlite3 *db, int rc)
{
    if ((rc & 0xff) == SQLITE_LOCKED || sqlite3_extended_errcode(db) == SQLITE_BUSY_SNAPSHOT)
        return true;
    if ((rc & 0xff) != SQLITE_ERROR)
        return false;
    const QByteArray message(sqlite3_errmsg(db));
    return message.startsWith("cannot VACUUM - SQL statements in progress") ||
           (message.startsWith("database ") && message.endsWith(" is locked"));
}

} // namespace

int Connection::Impl::runToEnd(Connection &c, sqlite3_stmt *stmt)
{
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE || !ownReadersInTheWay(c.m_db, rc) || Query::letGoOfReadersOn(c.m_db) == 0)
        return rc;
    sqlite3_reset(stmt);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    return rc;
}

void Connection::Impl::rollbackTo(Connection &c, const char *savepoint)
{
    Query::letGoOfReadersOn(c.m_db);
    const QByteArray name(savepoint);
    sqlite3_exec(c.m_db, ("ROLLBACK TO " + name + "; RELEASE " + name).constData(), nullptr, nullptr,
                 nullptr);
}

std::vector<QVariantList> Connection::Impl::rows(Connection &c, const QString &sql, const Params &params)
{
    auto s = c.prepareNative(sql);
    c.bindAll(*s, params);
    std::vector<QVariantList> result;
    const int n = sqlite3_column_count(s->stmt);
    int rc;
    while ((rc = sqlite3_step(s->stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < n; ++i)
            row << columnValue(s->stmt, i);
        result.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        c.fail({}, sql);
    return result;
}

TableShape Connection::Impl::shapeOf(Connection &c, const QString &name)
{
    Impl &self = *c.m_impl;
    if (!c.m_db)
        return {}; // a closed connection knows no tables: the text alone is translated
    const QString key = name.toLower();
    const auto cached = self.shapes.constFind(key);
    if (cached != self.shapes.constEnd())
        return *cached;
    if (!self.objectsRead) {
        self.objectsRead = true;
        for (const QVariantList &r : rows(
                 c,
                 QStringLiteral("SELECT name, type FROM main.sqlite_master WHERE type IN ('table', 'view')")))
            self.objects.insert(r[0].toString().toLower(),
                                {QStringLiteral("main"), r[1].toString() == QLatin1String("view")});
        for (const QVariantList &r :
             rows(c, QStringLiteral("SELECT name FROM temp.sqlite_master WHERE type = 'view'")))
            if (!self.objects.contains(r[0].toString().toLower()))
                self.objects.insert(r[0].toString().toLower(), {QStringLiteral("temp"), true});
        if (self.objects.contains(QString::fromLatin1(kLinkTable).toLower())) {
            for (const QVariantList &r : rows(c, QStringLiteral("SELECT Name, Source FROM MSysTnkLinks"))) {
                const auto it = self.aliasOfSource.find(QFileInfo(r[1].toString()).absoluteFilePath());
                if (it != self.aliasOfSource.end() && !self.objects.contains(r[0].toString().toLower()))
                    self.objects.insert(r[0].toString().toLower(), {it->second, false});
            }
        }
    }
    TableShape shape;
    const auto object = self.objects.constFind(key);
    if (object != self.objects.constEnd()) {
        shape.exists = true;
        shape.view = object->view;
        for (const QVariantList &r :
             rows(c, QStringLiteral("SELECT name, type FROM pragma_table_info(?1, ?2)"),
                  Params::positional({name, object->schema})))
            shape.columns.emplace_back(r[0].toString(), jetDeclaredType(r[1].toString()));
        classifyColumns(shape);
    }
    self.shapes.insert(key, shape);
    return shape;
}

Translation Connection::Impl::translate(Connection &c, const QString &jetSql, const QStringList &params)
{
    if (!c.m_impl->lookup)
        c.m_impl->lookup = [&c](const QString &name) { return shapeOf(c, name); };
    return translateJet(jetSql, params, c.m_impl->lookup);
}

void Connection::Impl::setTargets(Connection &, CachedStatement &s, const Translation &tr)
{
    s.targets.clear();
    for (auto it = tr.parameterTargets.constBegin(); it != tr.parameterTargets.constEnd(); ++it) {
        const QByteArray name = (QLatin1Char(':') + it.key()).toUtf8();
        const int index = sqlite3_bind_parameter_index(s.stmt, name.constData());
        if (index > 0)
            s.targets.emplace_back(index, it.value());
    }
}

namespace {
QString guardTriggerName(const QString &index, const char *suffix)
{
    return QStringLiteral("tnk_nn_") + index + QString::fromLatin1(suffix);
}
const char *const kNullInIndex = "Index or primary key cannot contain a Null value.";
} // namespace

// CREATE INDEX ... WITH PRIMARY | DISALLOW NULL: the rows there are must have values, and two triggers
// refuse Nulls from then on (SQLite's indexes take them).
void Connection::Impl::guardNulls(Connection &c, const NullGuard &guard, const QString &jetSql)
{
    QStringList isNull, columns;
    for (const QString &column : guard.columns) {
        isNull << QStringLiteral("NEW.") + sqlName(column) + QStringLiteral(" IS NULL");
        columns << sqlName(column);
    }
    QStringList existing;
    for (const QString &column : guard.columns)
        existing << sqlName(column) + QStringLiteral(" IS NULL");
    if (!rows(c, QStringLiteral("SELECT 1 FROM ") + sqlName(guard.table) + QStringLiteral(" WHERE ") +
                     existing.join(QStringLiteral(" OR ")) + QStringLiteral(" LIMIT 1"))
             .empty())
        throw DbError(QString::fromLatin1(kNullInIndex), jetSql);
    const QString when = QStringLiteral(" WHEN ") + isNull.join(QStringLiteral(" OR ")) +
                         QStringLiteral(" BEGIN SELECT RAISE(ABORT, ") +
                         sqlString(QString::fromLatin1(kNullInIndex)) + QStringLiteral("); END");
    c.executeNative(QStringLiteral("CREATE TRIGGER ") + sqlName(guardTriggerName(guard.index, "_i")) +
                    QStringLiteral(" BEFORE INSERT ON ") + sqlName(guard.table) + when);
    c.executeNative(QStringLiteral("CREATE TRIGGER ") + sqlName(guardTriggerName(guard.index, "_u")) +
                    QStringLiteral(" BEFORE UPDATE OF ") + columns.join(QStringLiteral(", ")) +
                    QStringLiteral(" ON ") + sqlName(guard.table) + when);
}

void Connection::Impl::dropNullGuard(Connection &c, const QString &index)
{
    c.executeNative(QStringLiteral("DROP TRIGGER IF EXISTS ") + sqlName(guardTriggerName(index, "_i")));
    c.executeNative(QStringLiteral("DROP TRIGGER IF EXISTS ") + sqlName(guardTriggerName(index, "_u")));
}

Connection::Connection() : m_cache(std::make_unique<StatementCache>()), m_impl(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    close();
}

void createDatabaseFile(const QString &fileName)
{
    Connection c;
    c.open(fileName, OpenMode::CreateNew);
    try {
        c.executeNative(QStringLiteral("PRAGMA user_version = 0"));
        c.optimize();
        c.close();
    } catch (...) {
        // An empty or cut file would be taken for a database at the next opening.
        c.close();
        for (const QString &file : QStringList{fileName} + journalFiles(fileName))
            QFile::remove(file);
        throw;
    }
}

void Connection::fail(const QString &context, const QString &sql) const
{
    if (!m_db)
        throw DbError(QStringLiteral("Database is not open"), sql);
    const int code = sqlite3_extended_errcode(m_db);
    if (context.isEmpty())
        throwEngineError(m_db, sql, code);
    DbError error(context + QStringLiteral(": ") + engineMessage(m_db), sql, code);
    error.setFileName(mainFileOf(m_db));
    throw error;
}

void Connection::setBusyWait(int milliseconds)
{
    m_busyWait = milliseconds;
    sqlite3_busy_handler(m_db, milliseconds > 0 ? &Connection::onBusy : nullptr, this);
}

int Connection::onBusy(void *self, int count)
{
    const auto *connection = static_cast<Connection *>(self);
    // The file is mostly held by a reader of this program paused between rows (a view reading as it
    // scrolls): it lets go at once, on the same thread, where waiting would only wait for the time.
    if (count == 0 && Query::letGoOfPausedReaders(connection->m_db) > 0)
        return 1;
    // Another program's hold is waited for as the engine's own timeout waits.
    constexpr int kStep = 10;
    if (count * kStep >= connection->m_busyWait)
        return 0;
    sqlite3_sleep(kStep);
    return 1;
}

void Connection::ensureOpen() const
{
    if (!m_db)
        throw DbError(QStringLiteral("Operation is not allowed when the connection is closed."));
    refuseWhileHeld(m_db);
}

void Connection::open(const QString &fileName, OpenMode mode)
{
    close();
    const bool exists = QFileInfo::exists(fileName);
    if ((mode == OpenMode::OpenExisting || mode == OpenMode::ReadOnly) && !exists)
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(fileName));
    if (mode == OpenMode::CreateNew && exists)
        throw DbError(QStringLiteral("Database '%1' already exists.").arg(fileName));
    int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::OpenOrCreate || mode == OpenMode::CreateNew)
        flags |= SQLITE_OPEN_CREATE;
    // No memory statistics: nothing reads them, and keeping them takes a global lock around every
    // allocation of the engine. Only possible before its first use; refused (and harmless) after.
    static const int noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(noMemoryStatistics);
    sqlite3 *db = nullptr;
    // the engine's temporary files are counted, so that a bounded statement can be held to its bound
    const int rc =
        sqlite3_open_v2(fileName.toUtf8().constData(), &db, flags | SQLITE_OPEN_NOMUTEX, boundedVfsName());
    if (rc != SQLITE_OK) {
        const QString message = db ? utf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw DbError(QStringLiteral("Cannot open database '%1': %2").arg(fileName, message), {}, rc);
    }
    m_db = db;
    static std::atomic<quint64> openSerials{0};
    m_openSerial = ++openSerials;
    m_fileName = fileName;
    m_readOnly = mode == OpenMode::ReadOnly;
    m_cache = std::make_unique<StatementCache>();
    m_impl = std::make_unique<Impl>();
    try {
        sqlite3_extended_result_codes(m_db, 1);
        // a double-quoted name is always a name: an unknown one must fail, not turn into a text
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        setBusyWait(kBusyWait);
        // A log view reads every QSO with its call-book and QTH rows, which lie scattered over the file:
        // through the engine's small default page cache each such row costs a read call. Mapped, the
        // pages are read from the system's file cache directly (and are the system's to reclaim). Also
        // the default for files attached later.
        executeNative(QStringLiteral("PRAGMA mmap_size = %1").arg(qint64(1) << 30));
        // reading the schema proves the file is a database
        executeNative(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // A bulk write switches to the write-ahead log for its run; a file a run left so (the program
        // ended during it) takes its committed pages back and returns to the rollback journal, which
        // copies of the one file rely on.
        if (!m_readOnly) {
            try {
                const auto journal = Impl::rows(*this, QStringLiteral("PRAGMA main.journal_mode"));
                if (!journal.empty() && journal.front().value(0).toString().compare(QLatin1String("wal"),
                                                                                    Qt::CaseInsensitive) == 0)
                    executeNative(QStringLiteral("PRAGMA main.journal_mode = DELETE"));
            } catch (const DbError &e) {
                // another program has the file open: it stays in the write-ahead log, which keeps
                // every commit
                qCWarning(lcJet).noquote()
                    << QStringLiteral("Journal of '%1' unchanged: %2").arg(fileName, e.message());
            }
        }
        registerJetFunctions(m_db);
        // links: attach each source file once
        if (tableExists(QString::fromLatin1(kLinkTable))) {
            Query q = query(QStringLiteral("SELECT Source FROM MSysTnkLinks ORDER BY rowid"));
            QStringList sources;
            while (q.next())
                sources << q.value(0).toString();
            for (const QString &source : sources) {
                const QString canonical = QFileInfo(source).absoluteFilePath();
                if (m_impl->aliasOfSource.count(canonical) || !QFileInfo::exists(source))
                    continue; // a link to a missing file stays listed but broken, as in Jet
                const QString alias = QStringLiteral("link%1").arg(m_impl->nextAlias++);
                try {
                    attach(source, alias);
                    m_impl->aliasOfSource[canonical] = alias;
                } catch (const DbError &) {
                    // an unreadable source leaves its links broken; the file itself opens
                }
            }
        }
        // stored queries live as temporary views so that they may read linked tables
        if (tableExists(QString::fromLatin1(kQueryTable))) {
            Query q = query(
                QStringLiteral("SELECT Name, JetText FROM MSysTnkQueries WHERE Kind = 'V' ORDER BY rowid"));
            q.fetchAll();
            for (int r = 0; r < q.rowCount(); ++r) {
                try {
                    const Translation tr = Impl::translate(*this, q.value(r, 1).toString());
                    executeNative(QStringLiteral("CREATE TEMP VIEW ") + sqlName(q.value(r, 0).toString()) +
                                  QStringLiteral(" AS ") + tr.sql);
                } catch (const DbError &e) {
                    // the query stays in the registry (running it reports why); the log opens without it
                    qCWarning(lcJet).noquote() << QStringLiteral("Stored query '%1' skipped: %2")
                                                      .arg(q.value(r, 0).toString(), e.message());
                }
            }
        }
        m_impl->schemaChanged();
        // a file that never had the planner's statistics gets them now (files made here have them)
        if (mode == OpenMode::OpenExisting || mode == OpenMode::OpenOrCreate) {
            if (Impl::rows(*this,
                           QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE name = 'sqlite_stat1'"))
                    .empty()) {
                setBusyWait(0); // a file busy elsewhere is not waited for
                try {
                    optimize();
                } catch (const DbError &) {
                    // a file busy elsewhere: the statistics only speed queries up and come at close
                }
                setBusyWait(kBusyWait);
            }
        }
    } catch (...) {
        close();
        throw;
    }
}

void Connection::close()
{
    if (!m_db)
        return;
    if (!m_readOnly && !m_inTransaction) {
        // the planner's statistics of the tables this session's queries used, where they are missing or
        // old (SQLite's advice for every close); a failure (a busy file) loses nothing
        setBusyWait(0);
        sqlite3_exec(m_db, "PRAGMA optimize", nullptr, nullptr, nullptr);
    }
    forgetGuardOf(m_db);
    // The read-only check's authorizer points into m_impl, which the next open replaces; live queries
    // keep this handle and may prepare their statements again on it after that.
    if (m_impl && m_impl->authorizedHandle == m_db) {
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
        m_impl->authorizedHandle = nullptr;
    }
    // statements still held by live queries keep the handle until they are finalised
    StatementCache *cache = m_cache.get();
    cache->orphan(std::move(m_cache));
    m_cache = std::make_unique<StatementCache>();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_openSerial = 0;
    m_inTransaction = false;
    m_fileName.clear();
}

std::unique_ptr<CachedStatement> Connection::prepareNative(const QString &sqliteSql)
{
    ensureOpen();
    // SQLite drops every temporary object when temp_store changes, and the stored queries live as
    // temporary views: the setting stays as the connection opened.
    static const QRegularExpression tempStore(
        QStringLiteral("^\\s*PRAGMA\\s+(\\w+\\s*\\.\\s*)?temp_store\\s*[=(]"),
        QRegularExpression::CaseInsensitiveOption);
    if (tempStore.match(sqliteSql).hasMatch())
        throw DbError(QStringLiteral("temp_store cannot change on an open connection: its stored queries "
                                     "would be lost"),
                      sqliteSql);
    auto s = std::make_unique<CachedStatement>();
    s->sql = sqliteSql;
    const QByteArray text = sqliteSql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &s->stmt, &tail) != SQLITE_OK)
        fail({}, sqliteSql);
    if (tail) {
        for (const char *p = tail; *p; ++p)
            if (!isspace(static_cast<unsigned char>(*p)) && *p != ';')
                throw DbError(QStringLiteral("Characters found after end of SQL statement."), sqliteSql);
    }
    if (!s->stmt)
        throw DbError(QStringLiteral("Empty SQL statement"), sqliteSql);
    return s;
}

std::unique_ptr<CachedStatement> Connection::prepare(const QString &jetSql)
{
    ensureOpen();
    if (auto s = m_cache->take(jetSql))
        return s;
    const Translation tr = Impl::translate(*this, jetSql);
    if (tr.kind != StatementKind::Plain && tr.kind != StatementKind::CreateTable &&
        tr.kind != StatementKind::DropIndex)
        return nullptr;
    if (!tr.attachFile.isEmpty())
        return nullptr;
    auto s = prepareNative(tr.sql);
    Impl::setTargets(*this, *s, tr);
    s->key = jetSql;
    return s;
}

void Connection::bindAll(CachedStatement &statement, const Params &params)
{
    sqlite3_stmt *stmt = statement.stmt;
    const int count = sqlite3_bind_parameter_count(stmt);
    std::vector<bool> bound(size_t(count) + 1, false);
    auto bindOne = [&](int index, const QVariant &given) {
        int rc = SQLITE_OK;
        QVariant v = given;
        for (const auto &[targetIndex, target] : statement.targets) {
            if (targetIndex != index)
                continue;
            if (storesAsIs(given, target))
                break;
            try {
                v = jetStoreValue(given, target.type, target.length, target.column);
            } catch (const DbError &e) {
                throw DbError(e.message(), statement.key.isEmpty() ? statement.sql : statement.key);
            }
            break;
        }
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, index, v.toBool() ? -1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::Char:
            case QMetaType::UChar:
            case QMetaType::SChar:
                rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, index, v.toDouble());
                break;
            case QMetaType::QDateTime:
                rc = sqlite3_bind_double(stmt, index, toJetDate(v.toDateTime()));
                break;
            case QMetaType::QDate:
                rc = sqlite3_bind_double(stmt, index, toJetDate(v.toDate()));
                break;
            case QMetaType::QTime:
                rc = sqlite3_bind_double(stmt, index, toJetTime(v.toTime()));
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray b = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(QStringLiteral("Binding parameter %1").arg(index), statement.sql);
        bound[size_t(index)] = true;
    };
    int position = 1;
    for (const QVariant &v : params.positionalValues()) {
        if (position > count)
            throw DbError(QStringLiteral("Too many parameters for the statement"), statement.sql);
        bindOne(position++, v);
    }
    if (!statement.parametersRead) {
        for (int i = 1; i <= count; ++i) {
            const QString pn = utf8(sqlite3_bind_parameter_name(stmt, i));
            if (pn.size() > 1)
                statement.parameterIndexes[pn.mid(1).toLower()].push_back(i);
        }
        statement.parametersRead = true;
    }
    for (const auto &[name, value] : params.named()) {
        QString key =
            name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@')) ? name.mid(1) : name;
        // names are matched without regard to case, as Jet does
        const auto it = statement.parameterIndexes.constFind(parameterKey(key).toLower());
        if (it == statement.parameterIndexes.constEnd())
            throw DbError(QStringLiteral("Unknown parameter '%1'").arg(name), statement.sql);
        for (int index : *it)
            bindOne(index, value);
    }
    for (int i = 1; i <= count; ++i)
        if (!bound[size_t(i)])
            throw DbError(QStringLiteral("No value given for one or more required parameters."),
                          statement.sql);
}

void Connection::executeNative(const QString &sqliteSql)
{
    static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|ALTER|DROP|ATTACH|DETACH)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^\\s*ROLLBACK\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (ddl.match(sqliteSql).hasMatch()) {
        m_impl->schemaChanged();
        m_cache->clear();
    } else if (rollback.match(sqliteSql).hasMatch()) {
        // Taking back a change of the schema breaks off the statements paused on this connection.
        Query::letGoOfReadersOn(m_db);
    }
    auto s = prepareNative(sqliteSql);
    if (Impl::runToEnd(*this, s->stmt) != SQLITE_DONE)
        fail({}, sqliteSql);
}

namespace {
struct Routed {
    enum Kind { None, DropTable, DropView, DropProcedure, CreateView, CreateProcedure, Execute } kind = None;
    QString name;
    QString body;
};

QString stripName(QString n)
{
    n = n.trimmed();
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']')))
        n = n.mid(1, n.size() - 2);
    return n;
}

// Statements that act on the catalogue rather than on SQLite directly.
Routed route(const QString &jet)
{
    static const QRegularExpression dropRe(
        QStringLiteral("^\\s*DROP\\s+(TABLE|VIEW|PROCEDURE)\\s+(\\[[^\\]]+\\]|[\\w$]+)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createRe(
        QStringLiteral("^\\s*CREATE\\s+(VIEW|PROCEDURE|PROC)\\s+(\\[[^\\]]+\\]|[\\w$]+)\\s*(?:\\([^)]*\\)\\s*"
                       ")?AS\\s+(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression execRe(
        QStringLiteral("^\\s*EXEC(?:UTE)?\\s+(\\[[^\\]]+\\]|[\\w$]+)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    Routed r;
    auto m = dropRe.match(jet);
    if (m.hasMatch()) {
        const QString what = m.captured(1).toUpper();
        r.kind = what == QLatin1String("TABLE")  ? Routed::DropTable
                 : what == QLatin1String("VIEW") ? Routed::DropView
                                                 : Routed::DropProcedure;
        r.name = stripName(m.captured(2));
        return r;
    }
    m = createRe.match(jet);
    if (m.hasMatch()) {
        r.kind =
            m.captured(1).toUpper() == QLatin1String("VIEW") ? Routed::CreateView : Routed::CreateProcedure;
        r.name = stripName(m.captured(2));
        r.body = m.captured(3).trimmed();
        return r;
    }
    m = execRe.match(jet);
    if (m.hasMatch()) {
        r.kind = Routed::Execute;
        r.name = stripName(m.captured(1));
    }
    return r;
}
} // namespace

int Connection::execute(const QString &jetSql, const Params &params)
{
    ensureOpen();
    if (auto s = m_cache->take(jetSql)) {
        const int before = sqlite3_total_changes(m_db);
        bindAll(*s, params);
        if (Impl::runToEnd(*this, s->stmt) != SQLITE_DONE) {
            const int code = sqlite3_extended_errcode(m_db);
            std::exception_ptr error;
            try {
                throwEngineError(m_db, jetSql, code);
            } catch (...) {
                error = std::current_exception();
            }
            m_cache->give(std::move(s));
            std::rethrow_exception(error);
        }
        m_cache->give(std::move(s));
        return sqlite3_total_changes(m_db) - before;
    }
    const Routed routed = route(jetSql);
    switch (routed.kind) {
    case Routed::DropTable:
        if (!linkSource(routed.name).isEmpty()) {
            dropLink(routed.name);
            return 0;
        }
        break;
    case Routed::DropView:
        if (!dropView(routed.name))
            throw DbError(QStringLiteral("Query '%1' not found").arg(routed.name), jetSql);
        return 0;
    case Routed::DropProcedure:
        if (!dropProcedure(routed.name) && !dropView(routed.name))
            throw DbError(QStringLiteral("Procedure '%1' not found").arg(routed.name), jetSql);
        return 0;
    case Routed::CreateView:
        createView(routed.name, routed.body);
        return 0;
    case Routed::CreateProcedure:
        createProcedure(routed.name, routed.body);
        return 0;
    case Routed::Execute:
        runProcedure(routed.name, params).fetchAll();
        return 0;
    case Routed::None:
        break;
    }

    const Translation tr = Impl::translate(*this, jetSql);
    const int before = sqlite3_total_changes(m_db);
    // prepared statements keep the column list they were made with: a schema change drops them
    static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|ALTER|DROP)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (tr.kind != StatementKind::Plain || ddl.match(tr.sql).hasMatch())
        m_cache->clear();
    auto runPlain = [&](const QString &sql, const Translation *translation = nullptr) {
        auto s = prepareNative(sql);
        if (translation)
            Impl::setTargets(*this, *s, *translation);
        bindAll(*s, params);
        if (Impl::runToEnd(*this, s->stmt) != SQLITE_DONE)
            fail({}, jetSql);
    };
    switch (tr.kind) {
    case StatementKind::Plain:
    case StatementKind::CreateTable:
    case StatementKind::DropIndex: {
        if (!tr.attachFile.isEmpty()) {
            attach(tr.attachFile, QString::fromLatin1(kInSchema));
            try {
                runPlain(tr.sql);
            } catch (...) {
                detach(QString::fromLatin1(kInSchema));
                throw;
            }
            detach(QString::fromLatin1(kInSchema));
            break;
        }
        if (!tr.nullGuard.index.isEmpty()) {
            const bool ownTransaction = !m_inTransaction;
            if (ownTransaction)
                executeNative(QStringLiteral("SAVEPOINT tnk_null_guard"));
            try {
                Impl::guardNulls(*this, tr.nullGuard, jetSql);
                runPlain(tr.sql);
                if (ownTransaction)
                    executeNative(QStringLiteral("RELEASE tnk_null_guard"));
            } catch (...) {
                if (ownTransaction)
                    Impl::rollbackTo(*this, "tnk_null_guard");
                m_impl->schemaChanged();
                throw;
            }
            break;
        }
        auto s = prepareNative(tr.sql);
        Impl::setTargets(*this, *s, tr);
        if (!ddl.match(tr.sql).hasMatch())
            s->key = jetSql;
        bindAll(*s, params);
        if (Impl::runToEnd(*this, s->stmt) != SQLITE_DONE)
            throwEngineError(m_db, jetSql, sqlite3_extended_errcode(m_db));
        m_cache->give(std::move(s));
        if (ddl.match(tr.sql).hasMatch())
            m_impl->schemaChanged();
        if (!tr.droppedIndex.isEmpty())
            Impl::dropNullGuard(*this, tr.droppedIndex);
        break;
    }
    case StatementKind::SelectInto: {
        const SelectIntoParts &p = tr.selectInto;
        QString schema = QStringLiteral("main");
        if (!p.targetFile.isEmpty()) {
            attach(p.targetFile, QString::fromLatin1(kInSchema));
            schema = QString::fromLatin1(kInSchema);
        }
        const bool ownTransaction = !m_inTransaction;
        try {
            {
                Query exists =
                    query(QStringLiteral("SELECT 1 FROM ") + schema +
                              QStringLiteral(".sqlite_master WHERE type IN ('table','view') AND name = "
                                             "?1 COLLATE NOCASE"),
                          Params::positional({p.table}));
                if (exists.next())
                    throw DbError(QStringLiteral("Table '%1' already exists.").arg(p.table), jetSql);
            }
            auto s = prepareNative(p.select);
            bindAll(*s, params);
            const int n = sqlite3_column_count(s->stmt);
            const bool hasRow = sqlite3_step(s->stmt) == SQLITE_ROW;
            QStringList defs, seen;
            for (int i = 0; i < n; ++i) {
                QString name = utf8(sqlite3_column_name(s->stmt, i));
                QString unique = name;
                for (int k = 1; seen.contains(unique, Qt::CaseInsensitive); ++k)
                    unique = name + QString::number(k);
                seen << unique;
                QString type = utf8(sqlite3_column_decltype(s->stmt, i));
                if (type.isEmpty() && hasRow) {
                    switch (sqlite3_column_type(s->stmt, i)) {
                    case SQLITE_INTEGER:
                        type = QStringLiteral("INTEGER");
                        break;
                    case SQLITE_FLOAT:
                        type = QStringLiteral("DOUBLE");
                        break;
                    case SQLITE_TEXT:
                        type = QStringLiteral("VARCHAR(255)");
                        break;
                    case SQLITE_BLOB:
                        type = QStringLiteral("LONGBINARY BLOB");
                        break;
                    default:
                        break;
                    }
                }
                if (type.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
                    type = QStringLiteral("INTEGER");
                type = plainTypeName(type);
                const JetType jt = jetTypeOf(type);
                QString def = sqlName(unique);
                if (!type.isEmpty())
                    def += QLatin1Char(' ') + type;
                if (jt == JetType::Text || jt == JetType::Memo)
                    def += QStringLiteral(" COLLATE ") + QLatin1String(kTextCollation);
                defs << def;
            }
            s.reset();
            if (ownTransaction)
                executeNative(QStringLiteral("SAVEPOINT tnk_select_into"));
            try {
                const QString target = schema + QLatin1Char('.') + sqlName(p.table);
                executeNative(QStringLiteral("CREATE TABLE ") + target + QStringLiteral(" (") +
                              defs.join(QStringLiteral(", ")) + QLatin1Char(')'));
                runPlain(QStringLiteral("INSERT INTO ") + target + QLatin1Char(' ') + p.select);
                if (ownTransaction)
                    executeNative(QStringLiteral("RELEASE tnk_select_into"));
            } catch (...) {
                if (ownTransaction) {
                    Impl::rollbackTo(*this, "tnk_select_into");
                }
                throw;
            }
        } catch (...) {
            if (!p.targetFile.isEmpty())
                detach(QString::fromLatin1(kInSchema));
            throw;
        }
        if (!p.targetFile.isEmpty())
            detach(QString::fromLatin1(kInSchema));
        break;
    }
    case StatementKind::AlterColumn:
        Impl::rebuildColumn(*this, tr.alterColumn, jetSql);
        return 0;
    case StatementKind::Parameters: {
        const Translation inner = Impl::translate(*this, tr.parameters.statement, tr.parameters.names);
        if (inner.kind != StatementKind::Plain)
            throw DbError(QStringLiteral("This kind of statement cannot take PARAMETERS"), jetSql);
        runPlain(inner.sql, &inner);
        break;
    }
    case StatementKind::Transform:
        query(jetSql, params).fetchAll();
        return 0;
    }
    return sqlite3_total_changes(m_db) - before;
}

// ---- queries --------------------------------------------------------------------------------------------

Query Connection::query(const QString &jetSql, const Params &params)
{
    ensureOpen();
    std::unique_ptr<CachedStatement> s = m_cache->take(jetSql);
    if (!s) {
        const Translation tr = Impl::translate(*this, jetSql);
        QString sql;
        switch (tr.kind) {
        case StatementKind::Plain:
            if (!tr.attachFile.isEmpty())
                throw DbError(QStringLiteral("IN 'file' is not supported in a query"), jetSql);
            sql = tr.sql;
            break;
        case StatementKind::Transform:
            sql = Impl::transformSql(*this, tr.transform, params);
            break;
        case StatementKind::Parameters: {
            const Translation inner = Impl::translate(*this, tr.parameters.statement, tr.parameters.names);
            if (inner.kind != StatementKind::Plain)
                throw DbError(QStringLiteral("This kind of statement cannot take PARAMETERS"), jetSql);
            sql = inner.sql;
            break;
        }
        default:
            throw DbError(QStringLiteral("The statement returns no rows; run it with execute"), jetSql);
        }
        s = prepareNative(sql);
        if (tr.kind == StatementKind::Plain)
            s->key = jetSql;
    }
    try {
        bindAll(*s, params);
    } catch (...) {
        m_cache->give(std::move(s));
        throw;
    }
    Query q;
    q.m_sql = jetSql;
    q.m_cache = m_cache.get();
    m_cache->addUser();
    const int n = sqlite3_column_count(s->stmt);
    q.m_columns.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        ResultColumn c;
        c.name = utf8(sqlite3_column_name(s->stmt, i));
        c.declaredType = jetDeclaredType(utf8(sqlite3_column_decltype(s->stmt, i)));
        c.type = jetTypeOf(c.declaredType);
        q.m_columns.push_back(std::move(c));
    }
    q.m_statement = std::move(s);
    q.track();
    return q;
}

QVariant Connection::scalar(const QString &jetSql, const Params &params)
{
    Query q = query(jetSql, params);
    return q.next() ? q.value(0) : QVariant();
}

qint64 Connection::lastInsertId() const
{
    ensureOpen();
    return sqlite3_last_insert_rowid(m_db);
}

QString Connection::Impl::transformSql(Connection &c, const TransformParts &p, const Params &params)
{
    std::vector<QVariant> values;
    if (!p.pivotIn.isEmpty()) {
        for (const QString &literal : p.pivotIn)
            values.push_back(rows(c, QStringLiteral("SELECT ") + literal).front().front());
    } else {
        const QString sql = QStringLiteral("SELECT DISTINCT ") + p.pivotExpr + QLatin1Char(' ') + p.fromRest +
                            QStringLiteral(" ORDER BY 1");
        for (const QVariantList &row : rows(c, sql, params))
            values.push_back(row.front());
    }
    QStringList columns;
    for (const QVariant &v : values) {
        QString literal, name;
        if (!v.isValid() || v.isNull()) {
            literal = QStringLiteral("NULL");
            name = pivotColumnName(QString());
        } else if (v.typeId() == QMetaType::LongLong) {
            literal = name = QString::number(v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            literal = QString::number(v.toDouble(), 'g', 17);
            name = QString::number(v.toDouble(), 'g', 15);
        } else if (v.typeId() == QMetaType::QByteArray) {
            literal = QStringLiteral("X'") + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('\'');
            name = QString::fromLatin1(v.toByteArray().toHex());
        } else {
            literal = sqlString(v.toString());
            name = pivotColumnName(v.toString());
        }
        const QString filter = QStringLiteral(" FILTER (WHERE (") + p.pivotExpr + QStringLiteral(") IS ") +
                               literal + QLatin1Char(')');
        QString cell = p.aggregate;
        cell.replace(kFilterMark, filter);
        // a cell without rows is Null in Jet, not the aggregate of nothing
        columns << QStringLiteral("CASE WHEN count(*)") + filter + QStringLiteral(" > 0 THEN ") + cell +
                       QStringLiteral(" END AS ") + sqlName(name);
    }
    QString sql = p.selectHead;
    if (!columns.isEmpty())
        sql += QStringLiteral(", ") + columns.join(QStringLiteral(", "));
    sql += QLatin1Char(' ') + p.fromRest;
    if (!p.groupBy.isEmpty())
        sql += QLatin1Char(' ') + p.groupBy;
    if (!p.orderBy.isEmpty())
        sql += QLatin1Char(' ') + p.orderBy;
    return sql;
}

StatementKind Connection::statementKind(const QString &jetSql)
{
    return Impl::translate(*this, jetSql).kind;
}

Translation Connection::translation(const QString &jetSql)
{
    return Impl::translate(*this, jetSql);
}

QString Connection::translate(const QString &jetSql)
{
    const Translation tr = Impl::translate(*this, jetSql);
    switch (tr.kind) {
    case StatementKind::Transform:
        ensureOpen();
        return Impl::transformSql(*this, tr.transform, {});
    case StatementKind::SelectInto:
        return tr.selectInto.select;
    case StatementKind::AlterColumn:
        return tr.alterColumn.newDefinition;
    case StatementKind::Parameters:
        return Impl::translate(*this, tr.parameters.statement, tr.parameters.names).sql;
    default:
        return tr.sql;
    }
}

void Connection::keepPrepared(const QString &jetSql, const Translation &translation, sqlite3_stmt *statement)
{
    auto s = std::make_unique<CachedStatement>();
    s->stmt = statement;
    if (!statement || !m_cache || translation.kind != StatementKind::Plain ||
        !translation.attachFile.isEmpty())
        return;
    s->sql = translation.sql;
    Impl::setTargets(*this, *s, translation);
    s->key = jetSql;
    m_cache->give(std::move(s));
}

Connection::ReadTransaction::ReadTransaction(Connection &connection)
{
    sqlite3 *db = connection.m_db;
    if (db && !connection.m_inTransaction && sqlite3_get_autocommit(db) &&
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
        m_db = db;
}

Connection::ReadTransaction::~ReadTransaction()
{
    if (!m_db || sqlite3_get_autocommit(m_db))
        return;
    // Reads only: the end gives the lock back. Where it cannot end, the reads still running elsewhere
    // keep it until they finish; a rollback would break them off.
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        bool busy = false;
        for (sqlite3_stmt *s = sqlite3_next_stmt(m_db, nullptr); s && !busy; s = sqlite3_next_stmt(m_db, s))
            busy = sqlite3_stmt_busy(s);
        if (!busy)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

Connection::DataStamp Connection::dataStamp() const
{
    // A read transaction sees a file that stands still; a written one may still be rolled back.
    if (!m_db || m_inTransaction || sqlite3_txn_state(m_db, nullptr) == SQLITE_TXN_WRITE)
        return {};
    // Reading PRAGMA data_version brings in the commits of other connections; the pager's counter
    // then moves with those and with every commit of this connection, its schema changes included.
    const auto versionOf = [this](const QByteArray &schema, quint64 &version) {
        sqlite3_stmt *pragma = nullptr;
        const QByteArray text = "PRAGMA \"" + QByteArray(schema).replace('"', "\"\"") + "\".data_version";
        if (sqlite3_prepare_v2(m_db, text.constData(), -1, &pragma, nullptr) != SQLITE_OK)
            return false;
        const bool read = sqlite3_step(pragma) == SQLITE_ROW;
        const quint64 others = read ? quint64(sqlite3_column_int64(pragma, 0)) : 0;
        sqlite3_finalize(pragma);
        unsigned int own = 0;
        if (!read ||
            sqlite3_file_control(m_db, schema.constData(), SQLITE_FCNTL_DATA_VERSION, &own) != SQLITE_OK)
            return false;
        version = (others << 32) | own;
        return true;
    };
    DataStamp stamp{m_openSerial, sqlite3_total_changes64(m_db), 0, {}};
    if (!versionOf("main", stamp.version))
        return {};
    // The files of linked tables (attached): another connection's commit there changes their rows too.
    std::vector<QByteArray> attached;
    sqlite3_stmt *list = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA database_list", -1, &list, nullptr) != SQLITE_OK)
        return {};
    while (sqlite3_step(list) == SQLITE_ROW) {
        const QByteArray name(reinterpret_cast<const char *>(sqlite3_column_text(list, 1)));
        if (name != "main" && name != "temp")
            attached.push_back(name);
    }
    sqlite3_finalize(list);
    for (const QByteArray &schema : attached) {
        stamp.attached.emplace_back();
        if (!versionOf(schema, stamp.attached.back()))
            return {};
    }
    return stamp;
}

int Connection::prepareReadOnly(const QByteArray &native, sqlite3_stmt **statement, const char **tail,
                                bool *denied)
{
    ensureOpen();
    if (m_impl->authorizedHandle != m_db) {
        sqlite3_set_authorizer(m_db, &Impl::authorize, m_impl.get());
        m_impl->authorizedHandle = m_db;
    }
    m_impl->checking = true;
    m_impl->denied = false;
    const int rc = sqlite3_prepare_v2(m_db, native.constData(), int(native.size()), statement, tail);
    m_impl->checking = false;
    if (denied)
        *denied = m_impl->denied;
    return rc;
}

int Connection::cachedStatementCount() const
{
    return m_cache->count();
}

// ---- transactions ---------------------------------------------------------------------------------------

void Connection::beginTransaction()
{
    ensureOpen();
    if (m_inTransaction)
        throw DbError(QStringLiteral("A transaction is already active on this connection."));
    executeNative(QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void Connection::commit()
{
    ensureOpen();
    if (!m_inTransaction)
        throw DbError(QStringLiteral("No transaction is active."));
    if (sqlite3_get_autocommit(m_db)) {
        m_inTransaction = false;
        throw DbError(QStringLiteral("The transaction was rolled back by the engine."));
    }
    executeNative(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void Connection::rollback()
{
    ensureOpen();
    if (!m_inTransaction)
        throw DbError(QStringLiteral("No transaction is active."));
    m_inTransaction = false;
    if (!sqlite3_get_autocommit(m_db))
        executeNative(QStringLiteral("ROLLBACK"));
}

// ---- catalogue ------------------------------------------------------------------------------------------

QStringList Connection::objectNames(ObjectKind kind) const
{
    ensureOpen();
    auto &self = const_cast<Connection &>(*this);
    QString sql;
    switch (kind) {
    case ObjectKind::LocalTable:
        sql = QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE "
                             "'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE 'MSys%' ORDER BY rowid");
        break;
    case ObjectKind::SystemTable:
        sql = QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' AND (name LIKE "
                             "'sqlite\\_%' ESCAPE '\\' OR name LIKE 'MSys%') ORDER BY rowid");
        break;
    case ObjectKind::LinkedTable:
        if (!tableExists(QString::fromLatin1(kLinkTable)))
            return {};
        sql = QStringLiteral("SELECT Name FROM MSysTnkLinks ORDER BY rowid");
        break;
    case ObjectKind::View:
    case ObjectKind::Procedure: {
        QStringList names;
        if (tableExists(QString::fromLatin1(kQueryTable)))
            for (const QVariantList &r :
                 Impl::rows(self,
                            QStringLiteral("SELECT Name FROM MSysTnkQueries WHERE Kind = ?1 "
                                           "ORDER BY rowid"),
                            Params::positional({kind == ObjectKind::View ? "V" : "P"})))
                names << r.front().toString();
        if (kind == ObjectKind::View)
            for (const QVariantList &r : Impl::rows(
                     self, QStringLiteral(
                               "SELECT name FROM main.sqlite_master WHERE type = 'view' ORDER BY rowid")))
                names << r.front().toString();
        return names;
    }
    }
    QStringList names;
    for (const QVariantList &r : Impl::rows(self, sql))
        names << r.front().toString();
    return names;
}

bool Connection::tableExists(const QString &name) const
{
    ensureOpen();
    auto &self = const_cast<Connection &>(*this);
    if (!Impl::rows(self,
                    QStringLiteral(
                        "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"),
                    Params::positional({name}))
             .empty())
        return true;
    return !linkSource(name).isEmpty();
}

bool Connection::viewExists(const QString &name) const
{
    ensureOpen();
    auto &self = const_cast<Connection &>(*this);
    if (!Impl::rows(self,
                    QStringLiteral(
                        "SELECT 1 FROM main.sqlite_master WHERE type = 'view' AND name = ?1 COLLATE NOCASE"),
                    Params::positional({name}))
             .empty())
        return true;
    if (!tableExists(QString::fromLatin1(kQueryTable)))
        return false;
    return !Impl::rows(self, QStringLiteral("SELECT 1 FROM MSysTnkQueries WHERE Kind = 'V' AND Name = ?1"),
                       Params::positional({name}))
                .empty();
}

bool Connection::procedureExists(const QString &name) const
{
    ensureOpen();
    if (!tableExists(QString::fromLatin1(kQueryTable)))
        return false;
    return !Impl::rows(const_cast<Connection &>(*this),
                       QStringLiteral("SELECT 1 FROM MSysTnkQueries WHERE Kind = 'P' AND Name = ?1"),
                       Params::positional({name}))
                .empty();
}

bool Connection::tableOrViewExists(const QString &name) const
{
    return tableExists(name) || viewExists(name);
}

QString Connection::Impl::schemaOf(const Connection &c, const QString &table)
{
    auto &self = const_cast<Connection &>(c);
    if (!rows(self,
              QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type IN ('table','view') AND name = ?1 "
                             "COLLATE NOCASE"),
              Params::positional({table}))
             .empty())
        return QStringLiteral("main");
    const QString source = c.linkSource(table);
    if (!source.isEmpty()) {
        const auto it = c.m_impl->aliasOfSource.find(QFileInfo(source).absoluteFilePath());
        return it == c.m_impl->aliasOfSource.end() ? QString() : it->second;
    }
    if (!rows(self,
              QStringLiteral(
                  "SELECT 1 FROM temp.sqlite_master WHERE type = 'view' AND name = ?1 COLLATE NOCASE"),
              Params::positional({table}))
             .empty())
        return QStringLiteral("temp");
    return {};
}

std::vector<ColumnInfo> Connection::columns(const QString &table) const
{
    ensureOpen();
    auto &self = const_cast<Connection &>(*this);
    const QString schema = Impl::schemaOf(*this, table);
    if (schema.isEmpty())
        return {};
    const auto sqlRows = Impl::rows(self,
                                    QStringLiteral("SELECT sql FROM ") + schema +
                                        QStringLiteral(".sqlite_master WHERE name = ?1 COLLATE NOCASE"),
                                    Params::positional({table}));
    const bool autoIncrement = !sqlRows.empty() && sqlRows.front().front().toString().contains(
                                                       QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    std::vector<ColumnInfo> result;
    for (const QVariantList &r : Impl::rows(
             self, QStringLiteral("SELECT cid, name, type, \"notnull\", pk FROM pragma_table_info(?1, ?2)"),
             Params::positional({table, schema}))) {
        ColumnInfo c;
        c.position = r[0].toInt();
        c.name = r[1].toString();
        c.declaredType = jetDeclaredType(r[2].toString());
        c.required = r[3].toInt() != 0;
        c.primaryKey = r[4].toInt() != 0;
        c.autoIncrement = autoIncrement && c.primaryKey &&
                          c.declaredType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        if (c.autoIncrement) {
            c.declaredType = QStringLiteral("COUNTER");
            c.required = true;
        }
        c.type = jetTypeOf(c.declaredType);
        if (c.type == JetType::Text)
            c.maxLength = declaredLength(c.declaredType);
        c.precision = defaultPrecision(c.type);
        result.push_back(std::move(c));
    }
    return result;
}

bool Connection::columnExists(const QString &table, const QString &column) const
{
    for (const ColumnInfo &c : columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList Connection::indexNames(const QString &table) const
{
    ensureOpen();
    const QString schema = Impl::schemaOf(*this, table);
    if (schema.isEmpty())
        return {};
    QStringList names;
    for (const QVariantList &r :
         Impl::rows(const_cast<Connection &>(*this),
                    QStringLiteral("SELECT name FROM pragma_index_list(?1, ?2) ORDER BY seq DESC"),
                    Params::positional({table, schema})))
        names << r.front().toString();
    return names;
}

void Connection::Impl::ensureRegistry(Connection &c, const char *table)
{
    if (c.tableExists(QString::fromLatin1(table)))
        return;
    if (qstrcmp(table, kLinkTable) == 0)
        c.executeNative(
            QStringLiteral("CREATE TABLE MSysTnkLinks (Name TEXT NOT NULL COLLATE NOCASE PRIMARY KEY, "
                           "Source TEXT NOT NULL)"));
    else
        c.executeNative(
            QStringLiteral("CREATE TABLE MSysTnkQueries (Name TEXT NOT NULL COLLATE NOCASE PRIMARY KEY, "
                           "Kind TEXT NOT NULL, JetText TEXT NOT NULL, Params TEXT)"));
}

// ---- links ----------------------------------------------------------------------------------------------

QString Connection::linkSource(const QString &table) const
{
    ensureOpen();
    auto &self = const_cast<Connection &>(*this);
    if (Impl::rows(
            self,
            QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'MSysTnkLinks'"))
            .empty())
        return {};
    const auto r = Impl::rows(self, QStringLiteral("SELECT Source FROM MSysTnkLinks WHERE Name = ?1"),
                              Params::positional({table}));
    return r.empty() ? QString() : r.front().front().toString();
}

void Connection::createLink(const QString &sourceFile, const QString &table)
{
    ensureOpen();
    if (tableOrViewExists(table) || procedureExists(table))
        throw DbError(QStringLiteral("Table '%1' already exists.").arg(table));
    if (!QFileInfo::exists(sourceFile))
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(sourceFile));
    const QString canonical = QFileInfo(sourceFile).absoluteFilePath();
    if (canonical == QFileInfo(m_fileName).absoluteFilePath())
        throw DbError(QStringLiteral("A table cannot be linked into its own database."));
    bool attachedHere = false;
    auto it = m_impl->aliasOfSource.find(canonical);
    QString alias;
    if (it == m_impl->aliasOfSource.end()) {
        alias = QStringLiteral("link%1").arg(m_impl->nextAlias++);
        attach(canonical, alias);
        m_impl->aliasOfSource[canonical] = alias;
        attachedHere = true;
    } else {
        alias = it->second;
    }
    const bool found =
        !Impl::rows(*this,
                    QStringLiteral("SELECT 1 FROM ") + alias +
                        QStringLiteral(".sqlite_master WHERE type IN ('table','view') AND name = ?1 "
                                       "COLLATE NOCASE AND name NOT LIKE 'MSys%'"),
                    Params::positional({table}))
             .empty();
    if (!found) {
        if (attachedHere) {
            detach(alias);
            m_impl->aliasOfSource.erase(canonical);
        }
        throw DbError(
            QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(table));
    }
    Impl::ensureRegistry(*this, kLinkTable);
    Impl::rows(*this, QStringLiteral("INSERT INTO MSysTnkLinks (Name, Source) VALUES (?1, ?2)"),
               Params::positional({table, canonical}));
    m_impl->schemaChanged();
}

bool Connection::dropLink(const QString &table)
{
    const QString source = linkSource(table);
    if (source.isEmpty())
        return false;
    Impl::rows(*this, QStringLiteral("DELETE FROM MSysTnkLinks WHERE Name = ?1"),
               Params::positional({table}));
    m_impl->schemaChanged();
    const bool stillUsed = !Impl::rows(*this, QStringLiteral("SELECT 1 FROM MSysTnkLinks WHERE Source = ?1"),
                                       Params::positional({source}))
                                .empty();
    const QString canonical = QFileInfo(source).absoluteFilePath();
    const auto it = m_impl->aliasOfSource.find(canonical);
    if (!stillUsed && it != m_impl->aliasOfSource.end() && !m_inTransaction) {
        detach(it->second);
        m_impl->aliasOfSource.erase(it);
    }
    return true;
}

void Connection::attach(const QString &fileName, const QString &alias)
{
    ensureOpen();
    // An alias left attached by a detach that failed would refuse the attach.
    if (!Impl::rows(*this,
                    QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = ?1 COLLATE NOCASE"),
                    Params::positional({alias}))
             .empty())
        detach(alias);
    auto s = prepareNative(QStringLiteral("ATTACH DATABASE ?1 AS ") + sqlName(alias));
    bindAll(*s, Params::positional({fileName}));
    m_impl->schemaChanged();
    if (Impl::runToEnd(*this, s->stmt) != SQLITE_DONE)
        fail(QStringLiteral("Cannot attach '%1'").arg(fileName));
}

void Connection::detach(const QString &alias)
{
    ensureOpen();
    m_cache->clear();
    executeNative(QStringLiteral("DETACH DATABASE ") + sqlName(alias));
}

// ---- stored queries -------------------------------------------------------------------------------------

// Stores a query as a view, or as a procedure when it declares PARAMETERS or names values that no
// table supplies ([Fromdate] in a select is a parameter to Jet).
void Connection::Impl::storeQuery(Connection &c, const QString &name, const QString &jetText, bool replace)
{
    Translation tr;
    try {
        tr = translate(c, jetText);
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("Query '%1': %2").arg(name, e.message()), e.sql(), e.code());
    }
    QStringList implicitParams;
    bool procedure = tr.kind == StatementKind::Parameters;
    if (tr.kind == StatementKind::Plain && !procedure) {
        static const QRegularExpression noColumn(QStringLiteral("no such column: (.+)$"));
        for (int attempt = 0; attempt < 16; ++attempt) {
            sqlite3_stmt *stmt = nullptr;
            const QByteArray sql =
                (QStringLiteral("SELECT * FROM (") + tr.sql + QStringLiteral(") LIMIT 0")).toUtf8();
            const int rc = sqlite3_prepare_v2(c.m_db, sql.constData(), int(sql.size()), &stmt, nullptr);
            sqlite3_finalize(stmt);
            if (rc == SQLITE_OK)
                break;
            const auto m = noColumn.match(utf8(sqlite3_errmsg(c.m_db)));
            if (!m.hasMatch())
                break;
            const QString missing = m.captured(1).trimmed();
            if (!jetText.contains(QLatin1Char('[') + missing + QLatin1Char(']'), Qt::CaseInsensitive))
                break;
            implicitParams << missing;
            tr = translate(c, jetText, implicitParams);
        }
        procedure = !implicitParams.isEmpty();
    } else if (tr.kind != StatementKind::Parameters) {
        procedure = true; // action queries are procedures in Jet
    }
    ensureRegistry(c, kQueryTable);
    const bool ownTransaction = !c.m_inTransaction;
    if (ownTransaction)
        c.executeNative(QStringLiteral("SAVEPOINT tnk_store_query"));
    try {
        if (replace) {
            c.executeNative(QStringLiteral("DROP VIEW IF EXISTS temp.") + sqlName(name));
            rows(c, QStringLiteral("DELETE FROM MSysTnkQueries WHERE Name = ?1"), Params::positional({name}));
        }
        rows(c,
             QStringLiteral(
                 "INSERT INTO MSysTnkQueries (Name, Kind, JetText, Params) VALUES (?1, ?2, ?3, ?4)"),
             Params::positional(
                 {name, procedure ? "P" : "V", jetText, implicitParams.join(QLatin1Char(';'))}));
        if (!procedure)
            c.executeNative(QStringLiteral("CREATE TEMP VIEW ") + sqlName(name) + QStringLiteral(" AS ") +
                            tr.sql);
        if (ownTransaction)
            c.executeNative(QStringLiteral("RELEASE tnk_store_query"));
    } catch (...) {
        if (ownTransaction)
            rollbackTo(c, "tnk_store_query");
        throw;
    }
}

void Connection::createView(const QString &name, const QString &jetSelect)
{
    ensureOpen();
    if (tableOrViewExists(name) || procedureExists(name))
        throw DbError(QStringLiteral("Object '%1' already exists.").arg(name));
    Impl::storeQuery(*this, name, jetSelect, false);
}

void Connection::replaceView(const QString &name, const QString &jetSelect)
{
    ensureOpen();
    if (tableExists(name))
        throw DbError(QStringLiteral("Table '%1' already exists.").arg(name));
    Impl::storeQuery(*this, name, jetSelect, true);
}

bool Connection::dropView(const QString &name)
{
    ensureOpen();
    if (!Impl::rows(*this,
                    QStringLiteral(
                        "SELECT 1 FROM main.sqlite_master WHERE type = 'view' AND name = ?1 COLLATE NOCASE"),
                    Params::positional({name}))
             .empty()) {
        executeNative(QStringLiteral("DROP VIEW main.") + sqlName(name));
        return true;
    }
    if (!viewExists(name))
        return false;
    executeNative(QStringLiteral("DROP VIEW IF EXISTS temp.") + sqlName(name));
    Impl::rows(*this, QStringLiteral("DELETE FROM MSysTnkQueries WHERE Name = ?1"),
               Params::positional({name}));
    return true;
}

void Connection::createProcedure(const QString &name, const QString &jetText)
{
    createView(name, jetText);
}

void Connection::replaceProcedure(const QString &name, const QString &jetText)
{
    replaceView(name, jetText);
}

bool Connection::dropProcedure(const QString &name)
{
    if (!procedureExists(name))
        return false;
    Impl::rows(*this, QStringLiteral("DELETE FROM MSysTnkQueries WHERE Name = ?1"),
               Params::positional({name}));
    return true;
}

QString Connection::procedureText(const QString &name) const
{
    ensureOpen();
    if (!tableExists(QString::fromLatin1(kQueryTable)))
        return {};
    const auto r = Impl::rows(const_cast<Connection &>(*this),
                              QStringLiteral("SELECT JetText FROM MSysTnkQueries WHERE Name = ?1"),
                              Params::positional({name}));
    return r.empty() ? QString() : r.front().front().toString();
}

QStringList Connection::procedureParameters(const QString &name) const
{
    ensureOpen();
    if (!procedureExists(name))
        return {};
    const auto r = Impl::rows(const_cast<Connection &>(*this),
                              QStringLiteral("SELECT JetText, Params FROM MSysTnkQueries WHERE Name = ?1"),
                              Params::positional({name}));
    const Translation tr = Impl::translate(const_cast<Connection &>(*this), r.front()[0].toString());
    if (tr.kind == StatementKind::Parameters)
        return tr.parameters.names;
    const QString implicit = r.front()[1].toString();
    return implicit.isEmpty() ? QStringList() : implicit.split(QLatin1Char(';'));
}

Query Connection::runProcedure(const QString &name, const Params &params)
{
    ensureOpen();
    if (!procedureExists(name)) {
        if (viewExists(name))
            return query(QStringLiteral("SELECT * FROM ") + quotedName(name), params);
        throw DbError(
            QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(name));
    }
    const QString text = procedureText(name);
    const QStringList names = procedureParameters(name);
    Translation tr = Impl::translate(*this, text);
    const QString statement = tr.kind == StatementKind::Parameters ? tr.parameters.statement : text;
    const Translation inner = Impl::translate(*this, statement, names);
    if (inner.kind != StatementKind::Plain)
        throw DbError(QStringLiteral("This kind of stored procedure cannot be run"), text);
    auto s = prepareNative(inner.sql);
    Impl::setTargets(*this, *s, inner);
    bindAll(*s, params);
    Query q;
    q.m_sql = text;
    q.m_cache = m_cache.get();
    m_cache->addUser();
    const int n = sqlite3_column_count(s->stmt);
    if (n == 0) {
        if (Impl::runToEnd(*this, s->stmt) != SQLITE_DONE)
            fail({}, text);
        q.m_done = true;
        return q;
    }
    for (int i = 0; i < n; ++i) {
        ResultColumn c;
        c.name = utf8(sqlite3_column_name(s->stmt, i));
        c.declaredType = jetDeclaredType(utf8(sqlite3_column_decltype(s->stmt, i)));
        c.type = jetTypeOf(c.declaredType);
        q.m_columns.push_back(std::move(c));
    }
    q.m_statement = std::move(s);
    q.track();
    return q;
}

bool Connection::dropObject(const QString &name)
{
    ensureOpen();
    if (!Impl::rows(*this,
                    QStringLiteral(
                        "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE "
                        "AND name NOT LIKE 'MSys%'"),
                    Params::positional({name}))
             .empty()) {
        m_cache->clear();
        executeNative(QStringLiteral("DROP TABLE main.") + sqlName(name));
        return true;
    }
    if (dropLink(name))
        return true;
    if (dropView(name))
        return true;
    return dropProcedure(name);
}

// ---- rebuild, compact ----------------------------------------------------------------------------------

void Connection::Impl::rebuildColumn(Connection &c, const AlterColumnParts &p, const QString &jetSql)
{
    const auto sqlRows =
        rows(c,
             QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = 'table' AND name = "
                            "?1 COLLATE NOCASE"),
             Params::positional({p.table}));
    if (sqlRows.empty())
        throw DbError(QStringLiteral("Table '%1' not found (a linked table cannot be altered).").arg(p.table),
                      jetSql);
    const QString table = sqlRows.front()[0].toString();
    const QString createSql = sqlRows.front()[1].toString();
    const int open = int(createSql.indexOf(QLatin1Char('(')));
    const int close = int(createSql.lastIndexOf(QLatin1Char(')')));
    if (open < 0 || close < open)
        throw DbError(QStringLiteral("Cannot read the definition of table '%1'").arg(table), jetSql);
    QStringList defs = splitTopLevel(createSql.mid(open + 1, close - open - 1));
    bool found = false;
    for (QString &def : defs) {
        if (leadingName(def).compare(p.column, Qt::CaseInsensitive) == 0) {
            def = p.newDefinition;
            found = true;
        }
    }
    if (!found)
        throw DbError(QStringLiteral("Field '%1' not found in table '%2'").arg(p.column, table), jetSql);
    QStringList columnNames;
    for (const QVariantList &r :
         rows(c, QStringLiteral("SELECT name FROM pragma_table_info(?1)"), Params::positional({table})))
        columnNames << sqlName(r.front().toString());
    QStringList indexSql; // and the triggers that guard indexes against Nulls
    for (const QVariantList &r :
         rows(c,
              QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type IN "
                             "('index', 'trigger') AND tbl_name = ?1 AND sql IS NOT NULL "
                             "ORDER BY type = 'trigger'"),
              Params::positional({table})))
        indexSql << r.front().toString();
    const QString temp = QStringLiteral("tnk_rebuild_") + QString::number(quintptr(&c), 16);
    const bool ownTransaction = !c.m_inTransaction;
    c.m_cache->clear();
    c.executeNative(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    if (ownTransaction)
        c.executeNative(QStringLiteral("SAVEPOINT tnk_rebuild"));
    try {
        c.executeNative(QStringLiteral("CREATE TABLE main.") + sqlName(temp) + QStringLiteral(" (") +
                        defs.join(QStringLiteral(", ")) + QLatin1Char(')'));
        const QString cols = columnNames.join(QStringLiteral(", "));
        c.executeNative(QStringLiteral("INSERT INTO main.") + sqlName(temp) + QStringLiteral(" (") + cols +
                        QStringLiteral(") SELECT ") + cols + QStringLiteral(" FROM main.") + sqlName(table));
        c.executeNative(QStringLiteral("DROP TABLE main.") + sqlName(table));
        c.executeNative(QStringLiteral("ALTER TABLE main.") + sqlName(temp) + QStringLiteral(" RENAME TO ") +
                        sqlName(table));
        for (const QString &sql : indexSql)
            c.executeNative(sql);
        if (ownTransaction)
            c.executeNative(QStringLiteral("RELEASE tnk_rebuild"));
    } catch (...) {
        if (ownTransaction)
            rollbackTo(c, "tnk_rebuild");
        sqlite3_exec(c.m_db, "PRAGMA legacy_alter_table = OFF", nullptr, nullptr, nullptr);
        throw;
    }
    c.executeNative(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
}

void Connection::optimize()
{
    ensureOpen();
    if (m_readOnly)
        return;
    // every index read in full (some 50 ms on a log of 100,000 QSOs): a sample (analysis_limit) gives
    // each index of a table its own row count, and SQLite 3.40 then scans a whole table through an index
    m_cache->clear();
    executeNative(QStringLiteral("ANALYZE"));
}

void Connection::compactInto(const QString &targetFile)
{
    ensureOpen();
    if (QFileInfo::exists(targetFile))
        throw DbError(QStringLiteral("Database '%1' already exists.").arg(targetFile));
    if (m_inTransaction)
        throw DbError(QStringLiteral("Cannot compact while a transaction is active."));
    m_cache->clear();
    auto s = prepareNative(QStringLiteral("VACUUM main INTO ?1"));
    bindAll(*s, Params::positional({targetFile}));
    if (Impl::runToEnd(*this, s->stmt) != SQLITE_DONE)
        fail(QStringLiteral("Compacting into '%1'").arg(targetFile));
}

} // namespace tnk::jet
