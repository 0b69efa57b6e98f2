#pragma once

// The shared database data module: the connections to the log, statistics and temporary databases,
// the program-wide timer pool, the record-id counters of the log, and the unit routines every window
// uses to reach the databases (opening, the fatal exit, the database error text, the transaction
// guard).

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/timer_pool.h"
#include "core/db/ado_connection.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Process-wide values of the database unit

// What the program knows of the log database it works on.
struct TLogDBState {
    QString LogDBConnectionString; // of the log connection after the last open
    QString LogDBFileName;         // the whole path
    QString LastDBErrorText;       // built by the last ExplainDatabaseError
    bool FatalErrorRaised = false;
    bool InTransaction = false;

    // The current own station, working condition and event, and the own position.
    qint32 CurrentMyQTHID = 0;
    qint32 CurrentMyWCondID = 0;
    qint32 CurrentMyEventID = 0;
    double MyLatitude = 0.0;
    double MyLongitude = 0.0;
    QString MyQTHLocator; // at most 6 characters
};
TLogDBState &LogDBState();
// Forgets every value (tests).
void ResetLogDBState();

// A table name listed here is a standard table of the log database (STCHECK is listed twice).
inline const QString StandardTableNames = QStringLiteral(
    "LOGBOOK,QSO,QSLCARD,CALLBOOK,PQTH,MYCONDS,BANDS,MODES,BANDPLAN,GRPNAME,QSL_MANAGER,QSLGRP,REPBAND,"
    "REPBNAME,REPMODE,REPMNAME,RNDNAME,RNDQSO,SCHEDULE,STCHECK,STCHECK,VERSION,AWARD_CTRL,EVENTS,MYQTH,"
    "PRIV_STAT,WCONDS");

// The file names the program folder holds when nothing else is chosen.
inline const QString DefaultStatDBName = QStringLiteral("DEZOZIV.MDB");
inline const QString DefaultLogDBName = QStringLiteral("TKLOG.MDB");
inline const QString TempDBName = QStringLiteral("TNKTemp.MDB");

// Raised where the process would have ended (only while a test replaced the exit).
class TFatalExit : public std::runtime_error {
public:
    explicit TFatalExit(int code) : std::runtime_error("fatal exit"), m_code(code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

// Works on the log's state and the program values it is given; the settings file reaches the methods
// that read or write it as a parameter.
class TdbformP : public QObject {
    Q_OBJECT
public:
    TdbformP(TLogDBState &state, TProgramValues &values, QObject *parent = nullptr);
    ~TdbformP() override;

    TLogDBState &LogState() const { return m_state; }
    TProgramValues &Values() const { return m_values; }

    // The components.
    TTimerPool *CommonTimerPool = nullptr;
    TZDQ_ADOConnection *MTNKDB = nullptr;   // the log database
    TZDQ_ADOConnection *MyStatDB = nullptr; // the statistics database
    TZDQ_ADOConnection *TempDB = nullptr;   // the temporary database (connected by the upgrade)

    // The list BuildQueryFieldMap fills (upper-case entries).
    QStringList FieldMapList;
    qint32 CompactCounter = 0; // the VERSION row COMPRESSCNT
    bool LastCompactSucceeded = false;
    qint32 ScheduleState = -1; // owned by the schedule reminder
    qint32 QSORowCount = 0;
    qint32 CallBookRowCount = 0;

    // ---- opening (connect, close) -------------------------------------------------------------
    // Opens the log database; ask shows the open dialog. True when the log connection is connected.
    bool OpenLogDB(TTNKINI &ini, const QString &name, bool ask);
    // Connects the log connection to the file already set and prepares the database.
    // madeNow: the log was made empty by this very opening (a first start); a disk too full to
    // prepare it then ends the start rather than leaving an unprepared log.
    void Connect(TTNKINI &ini, bool madeNow = false);
    // Saves the VERSION rows and disconnects (nothing after a fatal error).
    void CloseLogDB();
    bool OpenStatDB(TTNKINI &ini, const QString &name, bool ask);

    // ---- record identifiers -------------------------------------------------------------------
    qint32 NextQTHID();
    qint32 NextCallID();
    qint32 NextQSONr();
    qint32 NextAddrID();
    qint32 NextQSOSeqNr();
    qint32 PeekQSOSeqNr() const;
    void SetQSOSeqNr(qint32 value);
    qint32 NextBandID();
    qint32 LastBandID();
    qint32 NextModeID();
    qint32 LastModeID();
    qint32 NextMyQTHID();
    qint32 NextWCondID();
    qint32 NextEventID();
    // The id for a new report band or mode group of that table (REPBNAME, REPMNAME).
    qint32 FreeRepID(const QString &table);
    void ResetCounters();
    void LoadCallBookCounters();
    void LoadLogBookCounters();
    void LoadMaxQTHID();
    void LoadMaxAddrID();
    void LoadBandIDs();
    void LoadModeIDs();
    // Clears every cached id, both row counts and the compact counter.
    void ClearCounters();
    // Writes DBIDS and COMPRESSCNT; errors are ignored.
    void SaveVersionCounters();
    // False when the log holds no own station at all.
    bool LoadCurrentMyQTH(TTNKINI &ini);
    // The own stations (My_Station, My_QTHID) and events (My_Event, My_EventID); false on any error.
    bool GetStationList(std::vector<std::pair<QString, qint32>> *list);
    bool GetEventList(std::vector<std::pair<QString, qint32>> *list);
    // The CValue texts of the INF_TNKCONST rows of that name (any case), in the order read.
    void ReadConstants(const QString &name, QStringList &list);

private:
    TLogDBState &m_state;
    TProgramValues &m_values;

    // Asks until the connection's file holds `table`; Cancel is fatal.
    void RequireTable(TZDQ_ADOConnection &connection, QString &name, const QString &table,
                      const QString &hint, const QString &dbKind, const QString &folder, const QString &title,
                      const QString &filter);
    // True when the DBIDS row exists; a missing one is written when insertMissing.
    bool ReadVersionIds(TTNKINI &ini, bool insertMissing);
    void ReadCompactCounter();
    // Inserts a VERSION row; errors are ignored.
    void InsertVersionRow(const QString &id, const QString &info);
    qint32 LoadMax(const QString &sql);
    qint32 LoadLimitedIds(const QString &maxSql, const QString &listSql, qint32 limit, const QString &tooMany,
                          bool *gap);
    qint32 NextLimited(qint32 &cache, bool &afterGap, const QString &maxSql, const QString &listSql,
                       qint32 limit, const QString &tooMany);

    qint32 m_qthId = 0;
    qint32 m_callId = 0;
    qint32 m_qsoNr = 0;
    qint32 m_qsoSeqNr = 0;
    qint32 m_addrId = 0;
    qint32 m_bandId = 0;
    qint32 m_modeId = 0;
    bool m_bandAfterGap = false; // the band cache holds a free id found in a gap
    bool m_modeAfterGap = false;
    qint32 m_myQthId = 0;
    qint32 m_wCondId = 0;
    qint32 m_eventId = 0;
    // What the last pass over LOGBOOK read, and the state of the file it read: another pass over the
    // same committed file gives the same.
    struct TLogBookPass {
        tnk::jet::Connection::DataStamp Stamp;
        qint32 QSONr = 0;
        qint32 RowCount = 0;
        qint32 SeqNr = 0;
    };
    TLogBookPass m_lastPass;
};

// The module, created on first use; the main connection and the timer pool of it.
TdbformP &DBForm();
TZDQ_ADOConnection &MainConnection();
TTimerPool &CommonTimerPool();
// Destroys the module (tests; the next DBForm() creates a fresh one).
void ResetDBForm();
bool DBFormExists();

// Connection strings of the flat-file drivers and of no database.
QString EmptyJetConnectionString();
QString DBaseConnectionString(const QString &folder);
QString ParadoxConnectionString(const QString &folder);
// The engine keeps no cache between connections; kept for its callers.
void RefreshJetCache(TZDQ_ADOConnection *connection = nullptr);

// Whether the database engine answers (the check that replaces the provider look-up).
bool DatabaseEngineAnswers();
// The check after a failed connect: a silent engine is fatal ("noProvider"); otherwise the error
// passes on.
void HandleMissingProvider(TLogDBState &state, const TProgramValues &values, std::exception_ptr error);
// Replaces DatabaseEngineAnswers in tests; empty for the real check.
std::function<bool()> &DatabaseEngineCheckHook();

// Shows the fatal message over the main window and ends the process with exit code 999. Never returns:
// when a test replaced the exit, TFatalExit is raised instead.
[[noreturn]] void FatalError(TLogDBState &state, const TProgramValues &values, const QString &detail);

// The database error text: the context, the message and the engine's lines. Stored in the state's
// LastDBErrorText, shown over the main window when asked; returned. The error is not raised again.
QString ExplainDatabaseError(TLogDBState &state, const TProgramValues &values, const std::exception &error,
                             const QString &context, bool show);

// The transaction guard on the log connection: one level; a second begin is absorbed. The state
// knows whether one is open.
void DBBeginTrans(TZDQ_ADOConnection &log, TLogDBState &state);
void DBCommitTrans(TZDQ_ADOConnection &log, TLogDBState &state);
void DBRollbackTrans(TZDQ_ADOConnection &log, TLogDBState &state);
// Marks of the paths that run without a transaction; they do nothing.
void TransactionStartHook();
void TransactionCommitHook();
void TransactionRollbackHook();

// The version upgrade and preparation at every connect of the log database (RunLogDBUpgrade; a
// test may replace or clear it), with the settings file the connect was given. Its exceptions leave
// Connect and OpenLogDB.
std::function<void(TdbformP &module, TTNKINI &ini)> &LogDBUpgradeHook();

// The compacting wizard shown when the reminder at connect is answered with Yes (the log is
// disconnected meanwhile); set by the program at start.
std::function<void(TdbformP &module)> &CompactWizardHook();

// What happened to the QSOs a QSOsChanged notice reports.
enum QSOChangeKind : int {
    QSONewSaved = 1,
    QSOEditedSaved = 2,
    QSOsDeleted = 3,
    // Several QSOs changed at once by an operation on chosen QSOs (the number is 0).
    QSOsChangedTogether = 4,
    // QSOs stored by an import or a merge (the number is 0).
    QSOsImported = 5,
    QSOSavedFromRound = 7,
};

// Tells the windows what changed in the databases.
class TDatabaseNotifier : public QObject {
    Q_OBJECT
signals:
    // The QSO count or the log database changed: the status line's hint is stale.
    void HintChanged();
    // Another log database was chosen and connected while the program runs.
    void LogReconnected();
    // QSOs were saved, changed or deleted: kind is a QSOChangeKind, qsoNr the QSO (for a deletion of
    // several, the number the caller reports). Sent once per change; an import sends none.
    void QSOsChanged(int kind, qint32 qsoNr);
    // The listed stored QSOs are about to be changed or deleted, one by one (a new QSO is not listed):
    // caches that count them read what they hold now, and take the difference at the QSOsChanged that
    // follows the write. A write rolled back leaves them as they were, so the difference is nothing.
    void QSOsAboutToChange(const QList<qint32> &qsoNrs);
};
TDatabaseNotifier &DatabaseNotifier();
// Runs the handler on every QSOsChanged notice. A second connection under the same key replaces the
// first, so that a registration run again reacts once.
void ConnectQSOsChanged(const QString &key, std::function<void(int kind, qint32 qsoNr)> handler);
void ConnectQSOsAboutToChange(const QString &key, std::function<void(const QList<qint32> &qsoNrs)> handler);
// The stored QSOs a write of the QSO, its worked-QTH row or its call-book row changes: the QSO, every
// QSO of that QTH and every QSO of that call (ids of 0 or less stand for none).
QList<qint32> QSOsSharingRows(TZDQ_ADOConnection &log, qint32 qsoNr, qint32 qthID, qint32 callID);
