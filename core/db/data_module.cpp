/*
 * Owns the log, statistics and temporary database connections behind one module created on first
 * use, and takes a log or statistics file from a name to an open, checked database. Opening the
 * log keeps a fixed order: settle on a file, check that it holds the expected table, connect, run
 * the upgrade hook, then load the counters. A failure the start cannot survive goes through
 * FatalError, which marks the shared TLogDBState so that closing the log writes nothing more. The
 * same state carries the transaction flag by which the begin, commit and rollback guards keep to
 * one level. Hooks let other code replace or supply steps, and a notifier tells the windows what
 * changed.
 */
#include "core/db/data_module.h"
#include "core/base/logging.h"

#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/process_exit.h"
#include "core/base/program_values.h"
#include "core/base/progress.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/db_upgrade.h"
#include "core/db/file_replace.h"
#include "core/db/stat_schema.h"
#include "core/db/stored_queries.h"
#include "core/seams/logview_seam.h"

#include "core/base/program_environment.h"
#include "core/base/text_fields.h"
#include "core/base/text_patterns.h"
#include "core/db/log_schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <functional>
#include <map>
#include <memory>

#include <sqlite3.h>

using tnk::jet::DbError;

namespace {

QPointer<TdbformP> &ModulePointer()
{
    // A QPointer turns null by itself when the module is destroyed, for instance together with its
    // parent, so DBForm and DBFormExists do not meet a dangling pointer.
    static QPointer<TdbformP> module;
    return module;
}

// Names that differ only in letter case are different files here; another path to the same file is
// not.
bool SameFile(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // The canonical path resolves links and relative parts, and is empty for a file that does not
    // exist. Without the check for empty, two missing files would count as the same one.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

bool FileExists(const QString &name)
{
    return !name.isEmpty() && QFileInfo(name).isFile();
}

void SetupConnection(TZDQ_ADOConnection &connection, TConnectMode mode)
{
    connection.SetConnectionString(QString::fromLatin1("Provider=") +
                                   QString::fromLatin1(TZDQ_ADOConnection::kDefaultProvider));
    connection.SetProvider(QString::fromLatin1(TZDQ_ADOConnection::kDefaultProvider));
    connection.SetLoginPrompt(false);
    connection.SetConnectMode(mode);
    connection.SetCheckReadOnly(false);
    connection.SetEncrypt(false);
    connection.SetISAM(QString::fromLatin1(TZDQ_ADOConnection::kAccessIsam));
}

QString MessageOf(const std::exception &error)
{
    // These exceptions carry a text of their own, so they are tried before what(), whose bytes are
    // read as UTF-8.
    if (const auto *db = dynamic_cast<const DbError *>(&error))
        return db->message();
    if (const auto *tnk = dynamic_cast<const TNKException *>(&error))
        return tnk->Message();
    if (const auto *input = dynamic_cast<const TNKInputError *>(&error))
        return input->Message();
    return QString::fromUtf8(error.what());
}

// The Info of a VERSION row; false when there is no such row.
bool ReadVersionInfo(TZDQ_ADOConnection &connection, const char *id, QString &info)
{
    // The id is put between the quotes as it is. That holds because the callers pass fixed names
    // such as DBIDS; a name with a quote in it would break the statement.
    tnk::jet::Query query = connection.OpenQuery(QStringLiteral("select Info from Version where ID = '") +
                                                 QLatin1String(id) + u'\'');
    if (!query.next())
        return false;
    info = query.value(0).toString();
    return true;
}

// A new log database in the program folder for a first start: schema, seeds and stored queries.
void CreateDefaultLogDatabase(TLogDBState &state, const TProgramValues &values, const QString &fileName)
{
    // A half-made log would be taken for a good one at the next start.
    CreateDatabaseWhole(fileName, [&](const QString &building) {
        CreateNewLogDatabase(building);
        TZDQ_ADOConnection connection;
        connection.SetDatabase(building);
        connection.Open();
        QStringList errors;
        // A failure has to leave the callback as an exception, so a false result is turned into a
        // DbError that carries the collected lines.
        if (!CreateLogStoredQueries(state, values, connection, &errors))
            throw DbError(errors.join(u'\n'));
        // The file is released before CreateDatabaseWhole goes on with it.
        connection.Close();
    });
}

} // namespace

// ---------------------------------------------------------------------------
// The module

TdbformP::TdbformP(TLogDBState &state, TProgramValues &values, QObject *parent)
    : QObject(parent), m_state(state), m_values(values)
{
    setObjectName(QStringLiteral("dbformP"));
    CommonTimerPool = new TTimerPool(this);
    CommonTimerPool->setObjectName(QStringLiteral("CommonTimerPool"));
    MTNKDB = new TZDQ_ADOConnection(this);
    MTNKDB->setObjectName(QStringLiteral("MTNKDB"));
    SetupConnection(*MTNKDB, cmShareDenyNone);
    MyStatDB = new TZDQ_ADOConnection(this);
    MyStatDB->setObjectName(QStringLiteral("MyStatDB"));
    SetupConnection(*MyStatDB, cmShareDenyNone);
    TempDB = new TZDQ_ADOConnection(this);
    TempDB->setObjectName(QStringLiteral("TempDB"));
    SetupConnection(*TempDB, cmUnknown);
    // Only the temporary database has its file set here; the other two get theirs in RequireTable.
    TempDB->SetDatabase(ProgramDir() + TempDBName);
    ScheduleState = -1;
    // The user's own short date format comes first, cut to 20 characters. The fixed tail has 42,
    // so the list is at most 62 characters long and the outer cut takes nothing from it.
    LogviewSeam().SetupQueryModel(
        ProgramDir() + QStringLiteral("Reports"),
        (m_values.ShortDateFormatCopy.left(20) + QStringLiteral(",dd.mm.yyyy,mm/dd/yy,dd/mm/yyyy,mm.dd.yyyy"))
            .left(62));
}

TdbformP::~TdbformP()
{
    // Closing may throw, and an exception that leaves a destructor ends the program through
    // std::terminate.
    try {
        CloseLogDB();
    } catch (const std::exception &) {
        // The program ends; nothing left to tell.
    }
    // After a fatal error CloseLogDB does nothing and leaves the flag as it was. The connection
    // goes with the module, so the flag must not outlive it.
    if (m_state.InTransaction)
        m_state.InTransaction = false;
}

TdbformP &DBForm()
{
    QPointer<TdbformP> &module = ModulePointer();
    // The application object becomes the parent and destroys the module with itself. Without an
    // application object there is no parent, and the module lives until ResetDBForm.
    if (!module)
        module = new TdbformP(LogDBState(), ProgramValues(), QCoreApplication::instance());
    return *module;
}

bool DBFormExists()
{
    return !ModulePointer().isNull();
}

void ResetDBForm()
{
    // The module goes first: its destructor closes the log and still reads the FatalErrorRaised
    // and InTransaction flags that are cleared below.
    delete ModulePointer().data();
    ModulePointer() = nullptr;
    LogDBState().InTransaction = false;
    LogDBState().FatalErrorRaised = false;
    LogDBState().LastDBErrorText.clear();
    LogDBState().LogDBConnectionString.clear();
    LogDBState().LogDBFileName.clear();
    LogDBState().CurrentMyQTHID = LogDBState().CurrentMyWCondID = LogDBState().CurrentMyEventID = 0;
    LogDBState().MyLatitude = LogDBState().MyLongitude = 0.0;
    LogDBState().MyQTHLocator.clear();
}

TZDQ_ADOConnection &MainConnection()
{
    // Asking for the connection creates the module if there is none yet, but does not open the
    // log.
    return *DBForm().MTNKDB;
}

TTimerPool &CommonTimerPool()
{
    return *DBForm().CommonTimerPool;
}

// ---------------------------------------------------------------------------
// Opening the databases

void TdbformP::RequireTable(TZDQ_ADOConnection &connection, QString &name, const QString &table,
                            const QString &hint, const QString &dbKind, const QString &folder,
                            const QString &title, const QString &filter)
{
    // Goes round until a file holds the table; the other ways out are FatalError and its
    // exception. Each round starts with a closed connection pointed at the current `name`.
    for (;;) {
        connection.Close();
        connection.SetDatabase(name);
        bool found = false;
        try {
            found = connection.TableOrViewExists(table);
        } catch (const std::exception &) {
            found = false; // not a database file at all
        }
        // The connection keeps this file, and `name` tells the caller which one was accepted. It
        // may differ from the one passed in.
        if (found)
            return;
        connection.Close();
        const QString text =
            FormatWithText(TranslateText(QStringLiteral("%s is not a correct DB - Type !")), name) +
            QStringLiteral("\n\n") + TranslateText(hint);
        const TMsgBox::StandardButton answer =
            ShowMessageBox(m_values.MainWindowHandle,
                           {TMsgBox::Critical, QString(), text, TMsgBox::Ok | TMsgBox::Cancel, TMsgBox::Ok});
        // One text serves both ways of giving up: Cancel in the message, and a file dialog that
        // brings no new file.
        const QString refused =
            TranslateText(QStringLiteral("Incorrect DB-Type")) + u' ' + name + QStringLiteral(", ") +
            FormatWithText(TranslateText(QStringLiteral("%s expected")), TranslateText(dbKind));
        if (answer != TMsgBox::Ok)
            FatalError(m_state, m_values, refused);
        const QString chosen = ChooseFileName(m_values.MainWindowHandle, name, filter, false, title, folder);
        // A cancelled choice gives the same file back; asking again would never end.
        if (chosen.isEmpty() || SameFile(chosen, name))
            FatalError(m_state, m_values, refused);
        name = chosen;
    }
}

namespace {

// A restore ended between moving the log aside and putting the new file in its place leaves the log
// only under its "_BAK" name: the operator gets it back under the log's name.
void OfferBackupCopy(const QString &name, QWidget *parent)
{
    const QString bak = DatabaseBackupName(name, false);
    if (!QFileInfo::exists(bak))
        return;
    const QString question =
        FormatWithTexts(TranslateText(QStringLiteral(
                            "Die Datenbank %s fehlt, aber ihre Sicherheitskopie %s ist vorhanden.")),
                        {name, bak}) +
        QStringLiteral("\r\n") +
        TranslateText(QStringLiteral(
            "Soll die Sicherheitskopie wieder unter dem Namen der Datenbank verwendet werden ?"));
    // After No, or after a move that failed, OpenLogDB looks for the name again and shows the file
    // dialog if it is still missing.
    if (!AskYesNo(question, parent))
        return;
    QString error;
    if (!MoveDatabaseOver(bak, name, &error))
        ShowErrorMessage(FormatWithTexts(TranslateText(QStringLiteral(
                                             "Die Datenbank %s konnte nicht nach %s umbenannt werden")),
                                         {bak, name}) +
                             QStringLiteral(": ") + error,
                         parent);
}

// A database the start cannot do without is made, or the start ends saying which file and why.
void CreateOrStop(TLogDBState &state, const TProgramValues &values, const QString &file, const char *pattern,
                  const std::function<void()> &create)
{
    try {
        create();
    } catch (const TFatalExit &) {
        // TFatalExit is a std::runtime_error too. Without this handler in front, the next one
        // would catch it and raise a second fatal message.
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "creating" << file << "failed:" << e.what();
        FatalError(state, values,
                   FormatPattern(TranslateText(QString::fromUtf8(pattern)),
                                 {QDir::toNativeSeparators(file), MessageOf(e)}));
    }
}

} // namespace

// The file is looked for in this order: the name given, the default name on a first start, the
// backup copy, the file dialog. A log that is already connected under the chosen name stays open
// and is not prepared again.
bool TdbformP::OpenLogDB(TTNKINI &ini, const QString &nameIn, bool ask)
{
    const QString current = MTNKDB->Database();
    FieldMapList.clear();
    // There is no provider to choose: the engine is linked in; its absence shows at connect.

    QString name = nameIn.trimmed();
    const QString title = TranslateText(QStringLiteral("LogDB"));
    const QString filter = QStringLiteral("TARNWICK-DB (*.MDB *.mdb)");
    const QString folder = current.isEmpty() ? ProgramDir() : QFileInfo(current).absolutePath();

    // A first start has no log yet: the program folder gets an empty one instead of a fatal end.
    bool madeNow = false;
    // Only a start with nothing chosen falls back to the default name. When the dialog is asked
    // for, or a log is already set on the connection, the default file is neither made nor taken.
    if (!ask && name.isEmpty() && current.isEmpty()) {
        const QString fallback = ProgramDir() + DefaultLogDBName;
        // An existing default file is opened like any other log. The difference matters on a full
        // disk, where Connect ends the start for a log made just now but opens an older one
        // read-only.
        madeNow = !QFileInfo::exists(fallback);
        if (madeNow)
            CreateOrStop(m_state, m_values, fallback,
                         "Die TARNWICK-Datenbank %s kann nicht angelegt werden: %s",
                         [&] { CreateDefaultLogDatabase(m_state, m_values, fallback); });
        name = fallback;
    }

    if (!name.isEmpty()) {
        RemoveRestoreLeftovers(name);
        RemoveCompactLeftovers(name);
        RemoveBackupLeftovers(ProgramDir() + QStringLiteral("DBSave"));
        if (!FileExists(name))
            OfferBackupCopy(name, m_values.MainWindowHandle);
    }

    if (ask || name.isEmpty() || !FileExists(name))
        name = ChooseFileName(m_values.MainWindowHandle, current, filter, false, title, folder);

    // A cancelled dialog gives `current` back. With a log connected this condition is then false
    // and the log stays open; with no log set the name is empty and the start ends below.
    if (!MTNKDB->Connected() || !SameFile(name, current)) {
        if (!FileExists(name))
            FatalError(m_state, m_values,
                       FormatWithText(
                           TranslateText(QStringLiteral("Die TARNWICK-Datenbank %s existiert nicht")), name));
        // The old log is closed while the connection still points at it, so its counters go into
        // its own file and not into the next one.
        CloseLogDB();
        RequireTable(*MTNKDB, name, QStringLiteral("Logbook"),
                     QStringLiteral("You should open a TARNWICK Log-DB for example TKLOG.MDB"),
                     QStringLiteral("TARNWICK-DB"), folder, title, filter);
        // RequireTable may have put another choice of the operator into `name`, so madeNow counts
        // only while it is still the default file.
        Connect(ini, madeNow && SameFile(name, ProgramDir() + DefaultLogDBName));
        emit DatabaseNotifier().LogReconnected();
    }
    m_state.LogDBConnectionString = MTNKDB->ConnectionString();
    emit DatabaseNotifier().HintChanged();
    return MTNKDB->Connected();
}

void TdbformP::Connect(TTNKINI &ini, bool madeNow)
{
    // A log left read-only by a full disk before opens for writing again.
    MTNKDB->SetConnectMode(cmShareDenyNone);
    try {
        MTNKDB->Open();
    } catch (const std::exception &) {
        // An exception leaves here either way: the open error itself when the engine answers, the
        // fatal exit when it does not.
        HandleMissingProvider(m_state, m_values, std::current_exception());
    }
    // Kept whole: a cut path in the settings would lose the log at the next start.
    m_state.LogDBFileName = MTNKDB->Database();
    ShowProgressText(TranslateText(QStringLiteral("INITDB")) + QStringLiteral(" =") + m_state.LogDBFileName);
    try {
        ini.WriteString(QStringLiteral("COMMON"), QStringLiteral("LOGDB"), m_state.LogDBFileName);
    } catch (const std::exception &) {
        // A read-only settings file must not stop the log from opening.
    }
    // The cached ids belong to the log that was open before. If they were kept, new records in
    // this log would be numbered from another file.
    ClearCounters();
    // A version-4 file is copied by the upgrade before anything is written to it: the copy gets the
    // missing row.
    bool version4 = false;
    try {
        QString version;
        // Without a VERSION row, or with a version below 0460, the file is treated as version 4.
        version4 = !ReadVersionInfo(*MTNKDB, "VERSION", version) || VersionBelow(version.left(15), "0460");
    } catch (const std::exception &) {
        version4 = true; // no VERSION table: the upgrade starts from the oldest version
    }
    try {
        // For a version-4 file a missing DBIDS row is only remembered here. It is written after
        // the upgrade hook has run, so that the untouched file is what gets copied.
        const bool idsMissing = !ReadVersionIds(ini, !version4);
        if (const auto &upgrade = LogDBUpgradeHook())
            upgrade(*this, ini);
        if (idsMissing && version4) {
            // The zeros only make the row exist; SaveVersionCounters then writes the ids that
            // ReadVersionIds took from the settings file.
            InsertVersionRow(QStringLiteral("DBIDS"), QStringLiteral("0,0,0"));
            SaveVersionCounters();
        }
    } catch (const DbError &e) {
        // SQLite keeps the primary result code in the low byte of an extended one, so the mask
        // covers both forms. For example 517 (SQLITE_BUSY_SNAPSHOT) gives 5 and not 13
        // (SQLITE_FULL), and is thrown on.
        if ((e.code() & 0xff) != SQLITE_FULL)
            throw;
        if (madeNow) {
            // A log made empty a moment ago holds nothing to read: the start ends at this first failure.
            // The log itself is whole; the next start, with room on the disk, prepares it again.
            MTNKDB->Close();
            FatalError(
                m_state, m_values,
                dynamic_cast<const TDiskFullError *>(&e)
                    ? e.message()
                    : FormatPattern(TranslateText(QStringLiteral(
                                        "Die TARNWICK-Datenbank %s kann nicht vorbereitet werden: %s")),
                                    {QDir::toNativeSeparators(m_state.LogDBFileName), e.message()}));
        }
        // A full disk takes none of what opening a log writes: the log is read as it is, read-only,
        // and the operator told why.
        qCWarning(lcCoreDb) << "log opened read-only:" << e.message();
        MTNKDB->Close();
        MTNKDB->SetConnectMode(cmRead);
        MTNKDB->Open();
        ShowErrorMessage(FormatPattern(TranslateText(QStringLiteral(
                                           "Die Platte ist voll: die Log-Datenbank %s ist nur zum Lesen "
                                           "geöffnet (%s).")),
                                       {m_state.LogDBFileName, e.message()}),
                         m_values.MainWindowHandle);
    }
    // The reminder comes before the counters because it may close the log for the wizard; the ids
    // are then read from the file as the wizard left it. This also runs for a read-only log, where
    // a failed insert of the row is swallowed in InsertVersionRow.
    ReadCompactCounter();
    LoadCallBookCounters();
    LoadLogBookCounters();
}

void TdbformP::CloseLogDB()
{
    // After a fatal error the log is left alone: no counters are saved, nothing is rolled back and
    // the connection is not closed here.
    if (MTNKDB->Connected() && !m_state.FatalErrorRaised) {
        SaveVersionCounters();
        if (m_state.InTransaction) {
            // Whatever was left open is not to be kept half-done.
            try {
                MTNKDB->Jet().rollback();
            } catch (const std::exception &e) {
                qCWarning(lcCoreDb) << "TdbformP::CloseLogDB:" << e.what();
            }
            // Cleared even when the rollback failed, unlike in DBRollbackTrans, because the
            // connection is closed next and an open transaction ends with it.
            m_state.InTransaction = false;
        }
        MTNKDB->Close();
    }
}

bool TdbformP::OpenStatDB(TTNKINI &ini, const QString &nameIn, bool ask)
{
    const QString current = MyStatDB->Database();
    const QString fallback = ProgramDir() + DefaultStatDBName;
    QString name = nameIn.trimmed();
    // A name that is empty or leads to no file gives way to the STATDB setting, and a missing
    // setting to the default file in the program folder.
    if (name.isEmpty() || !FileExists(name))
        name = ini.ReadString(QStringLiteral("COMMON"), QStringLiteral("STATDB"), fallback);

    // The delivered statistics database is made here when the program folder lacks it. An empty file
    // of its name is what an earlier version left on a full disk: it holds nothing and is made anew.
    if (SameFile(QFileInfo(name).absoluteFilePath(), QFileInfo(fallback).absoluteFilePath())) {
        const QFileInfo existing(fallback);
        // A folder, a file with content, or any file while the connection is up stays where it is.
        if (existing.exists() && existing.isFile() && existing.size() == 0 && !MyStatDB->Connected())
            QFile::remove(fallback);
        if (!QFileInfo::exists(fallback))
            CreateOrStop(m_state, m_values, fallback,
                         "Die Statistik-Datenbank %s kann nicht angelegt werden: %s",
                         [&] { CreateNewStatDatabase(fallback); });
    }

    const QString title = TranslateText(QStringLiteral("Statistic-DB"));
    const QString filter = QStringLiteral("Statistic-DB (*.MDB *.mdb)");
    if (ask || name.isEmpty() || !FileExists(name))
        name = ChooseFileName(m_values.MainWindowHandle, current, filter, false, title, ProgramDir());

    if (!MyStatDB->Connected() || !SameFile(name, current)) {
        if (!FileExists(name))
            FatalError(m_state, m_values,
                       FormatWithText(
                           TranslateText(QStringLiteral("Die Statistik-Datenbak %s existiert nicht")), name));
        RequireTable(*MyStatDB, name, QStringLiteral("STD_STAT"),
                     QStringLiteral("You should open a TARNWICK Statistic Log-DB for example DEZOZIV.MDB"),
                     QStringLiteral("Statistic-DB"), ProgramDir(), title, filter);
        try {
            // Only a file that passed the table check is remembered. A settings file that cannot
            // be written costs a line in the log, not the opening.
            ini.WriteString(QStringLiteral("COMMON"), QStringLiteral("STATDB"), name);
        } catch (const std::exception &e) {
            qCWarning(lcCoreDb) << "TdbformP::OpenStatDB:" << e.what();
        }
    }
    try {
        // Reached for a kept file as well as for a new one, so Open has to cope with a connection
        // that is already up.
        MyStatDB->Open();
    } catch (const std::exception &) {
        HandleMissingProvider(m_state, m_values, std::current_exception());
    }
    return MyStatDB->Connected();
}

bool TdbformP::ReadVersionIds(TTNKINI &ini, bool insertMissing)
{
    QString info;
    if (ReadVersionInfo(*MTNKDB, "DBIDS", info)) {
        // The row holds the ids of station, working condition and event as a comma list, perhaps
        // in quotes. "12","3" gives 12, 3 and 0: quotes are dropped, missing fields stay 0, and
        // fields after the third are ignored.
        const QStringList fields = info.split(u',');
        qint32 ids[3] = {0, 0, 0};
        for (int i = 0; i < 3 && i < fields.size(); ++i)
            ids[i] = StrToIntLoose(QString(fields.at(i)).remove(u'"'));
        m_state.CurrentMyQTHID = ids[0];
        m_state.CurrentMyWCondID = ids[1];
        m_state.CurrentMyEventID = ids[2];
        return true;
    }
    // Without the row the ids come from the settings file. They are in the state even when nothing
    // is inserted yet, so that Connect can save them after the upgrade.
    m_state.CurrentMyQTHID = ini.ReadInteger(QStringLiteral("COMMON"), QStringLiteral("My_Condition_ID"), 0);
    // The blank in this key belongs to it; with another spelling the stored value would no longer
    // be found.
    m_state.CurrentMyWCondID =
        ini.ReadInteger(QStringLiteral("COMMON"), QStringLiteral("My_working Condition_ID"), 0);
    m_state.CurrentMyEventID = ini.ReadInteger(QStringLiteral("COMMON"), QStringLiteral("My_Event_ID"), 0);
    if (insertMissing) {
        InsertVersionRow(QStringLiteral("DBIDS"), QStringLiteral("0,0,0"));
        SaveVersionCounters();
    }
    // False means that the row was missing before the call, even if it has just been written.
    return false;
}

void TdbformP::InsertVersionRow(const QString &id, const QString &info)
{
    try {
        MTNKDB->Execute(QStringLiteral("Insert into Version (ID,Info) values (") + tnk::jet::quoted(id) +
                        u',' + tnk::jet::quoted(info) + u')');
    } catch (const std::exception &) {
        // The row is a convenience; the log works without it.
    }
}

void TdbformP::ReadCompactCounter()
{
    QString info;
    if (!ReadVersionInfo(*MTNKDB, "COMPRESSCNT", info)) {
        // CompactCounter needs no value here, as Connect has already cleared it.
        InsertVersionRow(QStringLiteral("COMPRESSCNT"), QStringLiteral("0"));
        return;
    }
    CompactCounter = StrToIntLoose(info);
    // A counter of 25 passes in silence; 26 is the first to bring up the question.
    if (CompactCounter <= 25)
        return;
    const QString text =
        TranslateText(
            QStringLiteral("Sie sollten daran denken, die Datenbank von Zeit zu Zeit zu komprimieren")) +
        QStringLiteral("\n\n") + TranslateText(QStringLiteral("Wollen Sie Dies jetzt tun ?"));
    const TMsgBox::StandardButton answer =
        ShowMessageBox(m_values.MainWindowHandle,
                       {TMsgBox::Warning, QString(), text, TMsgBox::Yes | TMsgBox::No, TMsgBox::Yes});
    if (answer != TMsgBox::Yes)
        return;
    // The wizard runs with the log disconnected. Both ways out below open it again, since Connect
    // goes on to load the counters through this connection; the handler does so before it passes
    // the exception on.
    MTNKDB->Close();
    try {
        if (const auto &wizard = CompactWizardHook())
            wizard(*this);
    } catch (...) {
        CompactCounter = 0;
        MTNKDB->Open();
        throw;
    }
    CompactCounter = 0;
    MTNKDB->Open();
}

// ---------------------------------------------------------------------------
// Unit routines

QString EmptyJetConnectionString()
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=;");
}

QString DBaseConnectionString(const QString &folder)
{
    // For this driver the data source is a folder, and the tables are the files in it.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + folder +
           QStringLiteral(";Extended Properties=dBase 5.0;");
}

QString ParadoxConnectionString(const QString &folder)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + folder +
           QStringLiteral(";Extended Properties=Paradox 7.X;");
}

void RefreshJetCache(TZDQ_ADOConnection *)
{
    // Every statement reads the file as it is: there is no engine cache to refresh.
}

std::function<bool()> &DatabaseEngineCheckHook()
{
    static std::function<bool()> hook;
    return hook;
}

bool DatabaseEngineAnswers()
{
    if (const auto &hook = DatabaseEngineCheckHook())
        return hook();
    // A database in memory touches no file, so the result speaks for the engine alone and not for
    // the log or the disk.
    sqlite3 *db = nullptr;
    bool ok =
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok)
        ok = sqlite3_exec(db, "select 1", nullptr, nullptr, nullptr) == SQLITE_OK;
    // sqlite3_open_v2 can leave a handle behind even when it fails, and that has to be closed too.
    // Closing a null handle does nothing.
    sqlite3_close(db);
    return ok;
}

void HandleMissingProvider(TLogDBState &state, const TProgramValues &values, std::exception_ptr error)
{
    // When the engine answers, the trouble lies with the file or the connection, so the caller's
    // error is raised again unchanged. With no error given, this is a plain check that returns.
    if (DatabaseEngineAnswers()) {
        if (error)
            std::rethrow_exception(error);
        return;
    }
    FatalError(state, values, TranslateText(QStringLiteral("noProvider")));
}

void FatalError(TLogDBState &state, const TProgramValues &values, const QString &detail)
{
    QString text = TranslateText(QStringLiteral("An error occurred TARNWICK wird angehalten!"));
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") + detail;
    ShowMessageBox(values.MainWindowHandle, {TMsgBox::Warning, QString(), text, TMsgBox::Ok, TMsgBox::Ok});
    // Set before the exit, because destructors may still run on the way out and CloseLogDB must
    // then find the flag.
    state.FatalErrorRaised = true;
    ProcessExit(999);
    // Only a test's exit hook returns; the caller must still not go on.
    throw TFatalExit(999);
}

QString ExplainDatabaseError(TLogDBState &state, const TProgramValues &values, const std::exception &error,
                             const QString &context, bool show)
{
    QString message = MessageOf(error);
    // The context goes on a line of its own above the message; the engine's lines follow for a
    // DbError only.
    if (!context.isEmpty())
        message = context + u'\n' + message;
    if (const auto *db = dynamic_cast<const DbError *>(&error)) {
        message += u'\n' + TranslateText(QStringLiteral("DB-Error:"));
        // Both the whole code and its low byte are shown: 787 (SQLITE_CONSTRAINT_FOREIGNKEY)
        // appears as code 787 and number 19, the primary SQLITE_CONSTRAINT.
        const int code = db->code();
        // One pass: a "%2" in the engine's message stays as it is.
        message += u'\n' + QStringLiteral("   %1 Errorcode  %2, Errornumber %3")
                               .arg(db->message(), QString::number(code), QString::number(code & 0xff));
    }
    // Kept even when nothing is shown, so that the text can be picked up from the state later.
    state.LastDBErrorText = message;
    if (show)
        ShowErrorMessage(message, values.MainWindowHandle);
    return message;
}

void DBBeginTrans(TZDQ_ADOConnection &log, TLogDBState &state)
{
    // Nested begins are not counted: after two begins the first commit or rollback ends the
    // transaction for both callers. The outermost caller should therefore be the one to end it.
    if (state.InTransaction)
        return;
    log.Open();
    log.Jet().beginTransaction();
    // Set only after the engine has begun, so a begin that throws leaves the flag false.
    state.InTransaction = true;
}

void DBCommitTrans(TZDQ_ADOConnection &log, TLogDBState &state)
{
    if (!state.InTransaction)
        return;
    log.Jet().commit();
    // If the commit throws, the flag stays set and DBRollbackTrans can still undo the work.
    state.InTransaction = false;
}

void DBRollbackTrans(TZDQ_ADOConnection &log, TLogDBState &state)
{
    // After a successful commit this does nothing, so a cleanup path may call it without asking
    // first.
    if (!state.InTransaction)
        return;
    log.Jet().rollback();
    state.InTransaction = false;
}

void TransactionStartHook() {}
void TransactionCommitHook() {}
void TransactionRollbackHook() {}

std::function<void(TdbformP &, TTNKINI &)> &LogDBUpgradeHook()
{
    static std::function<void(TdbformP &, TTNKINI &)> hook = RunLogDBUpgrade;
    return hook;
}

TDatabaseNotifier &DatabaseNotifier()
{
    // It does not belong to the module, so handlers connected to it stay connected across
    // ResetDBForm.
    static TDatabaseNotifier notifier;
    return notifier;
}

void ConnectQSOsChanged(const QString &key, std::function<void(int kind, qint32 qsoNr)> handler)
{
    // One context object a key: deleting it drops the connection it holds.
    static std::map<QString, std::unique_ptr<QObject>> contexts;
    std::unique_ptr<QObject> &context = contexts[key];
    // The assignment destroys the previous object of this key, and its connection with it, before
    // the new connection is made.
    context = std::make_unique<QObject>();
    QObject::connect(&DatabaseNotifier(), &TDatabaseNotifier::QSOsChanged, context.get(), std::move(handler));
}

void ConnectQSOsAboutToChange(const QString &key, std::function<void(const QList<qint32> &qsoNrs)> handler)
{
    // A map of its own lets one key serve both signals without either registration displacing the
    // other.
    static std::map<QString, std::unique_ptr<QObject>> contexts;
    std::unique_ptr<QObject> &context = contexts[key];
    context = std::make_unique<QObject>();
    QObject::connect(&DatabaseNotifier(), &TDatabaseNotifier::QSOsAboutToChange, context.get(),
                     std::move(handler));
}

QList<qint32> QSOsSharingRows(TZDQ_ADOConnection &log, qint32 qsoNr, qint32 qthID, qint32 callID)
{
    QList<qint32> numbers;
    // The set keeps repeats out while the list keeps the order of arrival. With QSO 7, a QTH that
    // yields 5 and 7 and a call that yields 7 and 9, the result is 7, 5, 9.
    QSet<qint32> listed;
    const auto note = [&](qint32 nr) {
        if (!listed.contains(nr)) {
            listed.insert(nr);
            numbers << nr;
        }
    };
    if (qsoNr > 0)
        note(qsoNr);
    const auto add = [&](const QString &sql, qint32 id) {
        // Without this check an id of 0 would gather every QSO whose column holds 0, though they
        // share no row.
        if (id <= 0)
            return;
        tnk::jet::Query q = log.OpenQuery(sql, {{QStringLiteral("id"), id}});
        while (q.next())
            note(qint32(q.value(0).toLongLong()));
    };
    add(QStringLiteral("select L_QSONR from LogBook where L_QTHID = :id"), qthID);
    add(QStringLiteral("select L_QSONR from LogBook where L_CallID = :id"), callID);
    return numbers;
}

std::function<void(TdbformP &)> &CompactWizardHook()
{
    // Empty until the program sets it, so ReadCompactCounter tests it before the call.
    static std::function<void(TdbformP &)> hook;
    return hook;
}

TLogDBState &LogDBState()
{
    static TLogDBState state;
    return state;
}

void ResetLogDBState()
{
    // The value is overwritten in place, so the reference the module holds to this state stays
    // valid.
    LogDBState() = TLogDBState();
}
