#pragma once

// Statements that come from a file or the operator (statistic checks, report and view definitions, cross
// tables, the query dialog) can be written to run for ever or to fill the disk with the engine's
// temporary files. Such a statement runs while a BoundedStatements object lives on its connection: after
// a second the operator sees a window with Cancel, which interrupts it, and its temporary storage is
// bounded. Either way the statement ends with StatementStopped, whose message says which.

#include "platform/jet/jet_types.h"

#include <QString>

#include <chrono>
#include <functional>

struct sqlite3;

namespace tnk::jet {

class Connection;

// What the operator sees; filled by the windows' registration. Without it nothing is shown and only
// the storage bound ends a statement.
struct LongStatementHooks {
    // The window opens (a second after the statement began).
    std::function<void(const QString &caption)> Begin;
    // Called about every 50 ms while the window is open; false when the operator cancelled.
    std::function<bool()> Tick;
    std::function<void()> End;
    // The messages of a stopped statement, in the operator's language.
    std::function<QString()> CancelledText;
    std::function<QString(qint64 megabytes)> TooLargeText;
};
LongStatementHooks &LongStatementProgress();

// How much temporary storage (the engine's files for sorting, DISTINCT, recursive queues and the like)
// one bounded statement may take, in bytes.
qint64 &BoundedTempLimit();
// How long a statement runs before the window opens.
std::chrono::milliseconds &LongStatementDelay();

enum class StatementStop { None, Cancelled, TempLimit };

// The error that ends a statement stopped by the operator or by its storage bound.
class StatementStopped : public DbError {
public:
    StatementStopped(StatementStop reason, const QString &message, const QString &sql, int code);
    StatementStop reason() const { return m_reason; }

private:
    StatementStop m_reason;
};

class BoundedStatements {
public:
    // `caption` says what runs ("Statistik DXCC wird berechnet").
    BoundedStatements(Connection &connection, const QString &caption);
    ~BoundedStatements();
    BoundedStatements(const BoundedStatements &) = delete;
    BoundedStatements &operator=(const BoundedStatements &) = delete;

    StatementStop stopped() const { return m_stop; }

private:
    friend void forgetGuardOf(sqlite3 *db);
    void letGo();
    int onProgress();
    static int progress(void *self);

    sqlite3 *m_db = nullptr;
    QString m_caption;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_nextLook;
    bool m_shown = false;
    bool m_ticking = false;
    StatementStop m_stop = StatementStop::None;
    qint64 m_tempBase = 0;
    BoundedStatements *m_outer = nullptr; // a guard of the same connection that this one stands in for
};

// For the connection: the message of a failed step, which is the guard's when it stopped the statement;
// and whether the connection is held by a guard's window (its statements may not run meanwhile).
QString engineMessage(sqlite3 *db);
// Throws StatementStopped when the guard of `db` stopped it, else DbError with the engine's message.
[[noreturn]] void throwEngineError(sqlite3 *db, const QString &sql, int code);
// The file of the handle's main database; empty for none or a database in memory.
QString mainFileOf(sqlite3 *db);
void refuseWhileHeld(sqlite3 *db);
bool isHeld(sqlite3 *db);
// The connection closes: its guard lets go of it.
void forgetGuardOf(sqlite3 *db);
// The name of the file-system layer that counts the engine's temporary files.
const char *boundedVfsName();

} // namespace tnk::jet
