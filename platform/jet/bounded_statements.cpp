#include "platform/jet/bounded_statements.h"

#include "platform/jet/connection.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace tnk::jet {

namespace {

// ---- the engine's temporary files, counted ---------------------------------------------------
//
// A layer over the system's file layer that passes every file straight through, except the engine's
// temporary ones: their writes are counted, and while a bounded statement runs, a write that would take
// them past its bound is refused as a full disk would refuse it.

struct TempBytes {
    std::atomic<qint64> live{0};   // bytes the temporary files hold now
    std::atomic<qint64> limit{-1}; // -1: no bound
    std::atomic<bool> exceeded{false};
};

TempBytes &temps()
{
    static TempBytes counter;
    return counter;
}

constexpr int kTempFlags =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL;

struct CountedFile {
    sqlite3_file base;
    sqlite3_file *real;
    qint64 size;
};
constexpr int kHeader = int((sizeof(CountedFile) + 15) / 16 * 16);

CountedFile *counted(sqlite3_file *file)
{
    return reinterpret_cast<CountedFile *>(file);
}

sqlite3_file *real(sqlite3_file *file)
{
    return counted(file)->real;
}

int countedClose(sqlite3_file *file)
{
    temps().live -= counted(file)->size;
    counted(file)->size = 0;
    return real(file)->pMethods->xClose(real(file));
}

int countedRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}

int countedWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    CountedFile *f = counted(file);
    const qint64 end = offset + amount;
    const qint64 grown = end > f->size ? end - f->size : 0;
    if (grown > 0) {
        const qint64 limit = temps().limit;
        if (limit >= 0 && temps().live + grown > limit) {
            temps().exceeded = true;
            return SQLITE_FULL;
        }
    }
    const int rc = f->real->pMethods->xWrite(f->real, buffer, amount, offset);
    if (rc == SQLITE_OK && grown > 0) {
        temps().live += grown;
        f->size = end;
    }
    return rc;
}

int countedTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    CountedFile *f = counted(file);
    const int rc = f->real->pMethods->xTruncate(f->real, size);
    if (rc == SQLITE_OK && size < f->size) {
        temps().live -= f->size - size;
        f->size = size;
    }
    return rc;
}

int countedSync(sqlite3_file *file, int flags)
{
    return real(file)->pMethods->xSync(real(file), flags);
}

int countedFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return real(file)->pMethods->xFileSize(real(file), size);
}

int countedLock(sqlite3_file *file, int level)
{
    return real(file)->pMethods->xLock(real(file), level);
}

int countedUnlock(sqlite3_file *file, int level)
{
    return real(file)->pMethods->xUnlock(real(file), level);
}

int countedCheckReservedLock(sqlite3_file *file, int *out)
{
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}

int countedFileControl(sqlite3_file *file, int op, void *arg)
{
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}

int countedSectorSize(sqlite3_file *file)
{
    return real(file)->pMethods->xSectorSize(real(file));
}

int countedDeviceCharacteristics(sqlite3_file *file)
{
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

// Version 1: temporary files are read and written, never mapped or shared.
const sqlite3_io_methods kCountedMethods = {1,
                                            countedClose,
                                            countedRead,
                                            countedWrite,
                                            countedTruncate,
                                            countedSync,
                                            countedFileSize,
                                            countedLock,
                                            countedUnlock,
                                            countedCheckReservedLock,
                                            countedFileControl,
                                            countedSectorSize,
                                            countedDeviceCharacteristics,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr};

sqlite3_vfs *systemVfs(sqlite3_vfs *vfs)
{
    return static_cast<sqlite3_vfs *>(vfs->pAppData);
}

int boundedOpen(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    sqlite3_vfs *system = systemVfs(vfs);
    if (!(flags & kTempFlags))
        return system->xOpen(system, name, file, flags, outFlags);
    CountedFile *f = counted(file);
    f->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(file) + kHeader);
    f->size = 0;
    const int rc = system->xOpen(system, name, f->real, flags, outFlags);
    // a file the system did not open is not closed either
    f->base.pMethods = rc == SQLITE_OK && f->real->pMethods ? &kCountedMethods : nullptr;
    return rc;
}

int boundedDelete(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    return systemVfs(vfs)->xDelete(systemVfs(vfs), name, syncDir);
}

int boundedAccess(sqlite3_vfs *vfs, const char *name, int flags, int *out)
{
    return systemVfs(vfs)->xAccess(systemVfs(vfs), name, flags, out);
}

int boundedFullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
{
    return systemVfs(vfs)->xFullPathname(systemVfs(vfs), name, size, out);
}

void *boundedDlOpen(sqlite3_vfs *vfs, const char *name)
{
    return systemVfs(vfs)->xDlOpen(systemVfs(vfs), name);
}

void boundedDlError(sqlite3_vfs *vfs, int size, char *out)
{
    systemVfs(vfs)->xDlError(systemVfs(vfs), size, out);
}

void (*boundedDlSym(sqlite3_vfs *vfs, void *handle, const char *symbol))(void)
{
    return systemVfs(vfs)->xDlSym(systemVfs(vfs), handle, symbol);
}

void boundedDlClose(sqlite3_vfs *vfs, void *handle)
{
    systemVfs(vfs)->xDlClose(systemVfs(vfs), handle);
}

int boundedRandomness(sqlite3_vfs *vfs, int size, char *out)
{
    return systemVfs(vfs)->xRandomness(systemVfs(vfs), size, out);
}

int boundedSleep(sqlite3_vfs *vfs, int micros)
{
    return systemVfs(vfs)->xSleep(systemVfs(vfs), micros);
}

int boundedCurrentTime(sqlite3_vfs *vfs, double *out)
{
    return systemVfs(vfs)->xCurrentTime(systemVfs(vfs), out);
}

int boundedGetLastError(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *system = systemVfs(vfs);
    return system->xGetLastError ? system->xGetLastError(system, size, out) : 0;
}

int boundedCurrentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *out)
{
    sqlite3_vfs *system = systemVfs(vfs);
    if (system->iVersion >= 2 && system->xCurrentTimeInt64)
        return system->xCurrentTimeInt64(system, out);
    double days = 0;
    const int rc = system->xCurrentTime(system, &days);
    *out = sqlite3_int64(days * 86400000.0);
    return rc;
}

const char kVfsName[] = "tnk-bounded";

sqlite3_vfs *registeredVfs()
{
    static sqlite3_vfs *vfs = [] {
        sqlite3_initialize();
        sqlite3_vfs *system = sqlite3_vfs_find(nullptr);
        auto *v = new sqlite3_vfs();
        v->iVersion = 2;
        v->szOsFile = system->szOsFile + kHeader;
        v->mxPathname = system->mxPathname;
        v->zName = kVfsName;
        v->pAppData = system;
        v->xOpen = boundedOpen;
        v->xDelete = boundedDelete;
        v->xAccess = boundedAccess;
        v->xFullPathname = boundedFullPathname;
        v->xDlOpen = boundedDlOpen;
        v->xDlError = boundedDlError;
        v->xDlSym = boundedDlSym;
        v->xDlClose = boundedDlClose;
        v->xRandomness = boundedRandomness;
        v->xSleep = boundedSleep;
        v->xCurrentTime = boundedCurrentTime;
        v->xGetLastError = boundedGetLastError;
        v->xCurrentTimeInt64 = boundedCurrentTimeInt64;
        sqlite3_vfs_register(v, 0);
        return v;
    }();
    return vfs;
}

// ---- the guards of the connections --------------------------------------------------------------

// Only the main thread runs statements: the guards and the held connections need no lock.
std::map<sqlite3 *, BoundedStatements *> &guards()
{
    static std::map<sqlite3 *, BoundedStatements *> map;
    return map;
}

std::set<sqlite3 *> &held()
{
    static std::set<sqlite3 *> set;
    return set;
}

constexpr int kInstructionsPerLook = 1000;
constexpr std::chrono::milliseconds kLookEvery{50};

QString cancelledText()
{
    const auto &text = LongStatementProgress().CancelledText;
    return text ? text() : QStringLiteral("The statement was cancelled.");
}

QString tooLargeText()
{
    const qint64 megabytes = BoundedTempLimit() >> 20;
    const auto &text = LongStatementProgress().TooLargeText;
    return text ? text(megabytes)
                : QStringLiteral("The statement needs more than %1 MB of temporary storage and was ended.")
                      .arg(megabytes);
}

// The stop of the guard of `db`, once its statement failed.
StatementStop stopOf(sqlite3 *db)
{
    const auto it = guards().find(db);
    if (it == guards().end())
        return StatementStop::None;
    if (it->second->stopped() == StatementStop::None && temps().exceeded)
        return StatementStop::TempLimit;
    return it->second->stopped();
}

} // namespace

LongStatementHooks &LongStatementProgress()
{
    static LongStatementHooks hooks;
    return hooks;
}

qint64 &BoundedTempLimit()
{
    static qint64 limit = qint64(512) << 20;
    return limit;
}

std::chrono::milliseconds &LongStatementDelay()
{
    static std::chrono::milliseconds delay{1000};
    return delay;
}

StatementStopped::StatementStopped(StatementStop reason, const QString &message, const QString &sql, int code)
    : DbError(message, sql, code), m_reason(reason)
{
}

BoundedStatements::BoundedStatements(Connection &connection, const QString &caption)
    : m_db(connection.handle()), m_caption(caption), m_start(std::chrono::steady_clock::now()),
      m_nextLook(m_start)
{
    if (!m_db)
        return;
    const auto found = guards().find(m_db);
    if (found != guards().end()) {
        // The statement of an outer guard on this connection goes on under that guard.
        m_outer = found->second;
        return;
    }
    guards()[m_db] = this;
    m_tempBase = temps().limit;
    temps().exceeded = false;
    temps().limit = temps().live + BoundedTempLimit();
    sqlite3_progress_handler(m_db, kInstructionsPerLook, &BoundedStatements::progress, this);
}

BoundedStatements::~BoundedStatements()
{
    if (m_db && !m_outer)
        letGo();
    if (m_shown && LongStatementProgress().End)
        LongStatementProgress().End();
}

void BoundedStatements::letGo()
{
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    guards().erase(m_db);
    held().erase(m_db);
    temps().limit = m_tempBase;
    temps().exceeded = false;
    m_db = nullptr;
}

int BoundedStatements::progress(void *self)
{
    return static_cast<BoundedStatements *>(self)->onProgress();
}

int BoundedStatements::onProgress()
{
    if (m_stop != StatementStop::None)
        return 1;
    // the window's own events may reach the engine again; its look is not repeated meanwhile
    if (m_ticking)
        return 0;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextLook)
        return 0;
    m_nextLook = now + kLookEvery;
    const LongStatementHooks &hooks = LongStatementProgress();
    if (!m_shown) {
        if (now - m_start < LongStatementDelay())
            return 0;
        m_shown = true;
        if (hooks.Begin)
            hooks.Begin(m_caption);
    }
    if (!hooks.Tick)
        return 0;
    m_ticking = true;
    held().insert(m_db);
    bool goOn = true;
    try {
        goOn = hooks.Tick();
    } catch (...) {
        goOn = false; // nothing may leave through the engine; the statement ends as cancelled
    }
    held().erase(m_db);
    m_ticking = false;
    if (goOn)
        return 0;
    m_stop = StatementStop::Cancelled;
    return 1;
}

QString engineMessage(sqlite3 *db)
{
    switch (stopOf(db)) {
    case StatementStop::Cancelled:
        return cancelledText();
    case StatementStop::TempLimit:
        return tooLargeText();
    case StatementStop::None:
        break;
    }
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QString mainFileOf(sqlite3 *db)
{
    const char *file = db ? sqlite3_db_filename(db, "main") : nullptr;
    return file ? QString::fromUtf8(file) : QString();
}

void throwEngineError(sqlite3 *db, const QString &sql, int code)
{
    const StatementStop stop = stopOf(db);
    if (stop != StatementStop::None) {
        StatementStopped stopped(stop, engineMessage(db), sql, code);
        stopped.setFileName(mainFileOf(db));
        throw stopped;
    }
    DbError error(QString::fromUtf8(sqlite3_errmsg(db)), sql, code);
    error.setFileName(mainFileOf(db));
    throw error;
}

bool isHeld(sqlite3 *db)
{
    return db && held().count(db);
}

void refuseWhileHeld(sqlite3 *db)
{
    if (isHeld(db))
        throw DbError(QStringLiteral("The database is busy with a long statement."));
}

void forgetGuardOf(sqlite3 *db)
{
    const auto it = guards().find(db);
    if (it != guards().end())
        it->second->letGo();
}

const char *boundedVfsName()
{
    return registeredVfs()->zName;
}

} // namespace tnk::jet
