/*
 * Brings the connected log database from the schema version stored in its Version table to the
 * current one, then repairs and prepares it for use. RunLogDBUpgrade builds a TUpdateDBVersion,
 * whose constructor reads the version into the shared UpgradeState; UpgradeLogDB then compares
 * that text with a threshold before each versioned step. Below version 0503 the ladder runs on a
 * work copy that takes the log's place at the commit, while everything after the commit works on
 * the log itself. Those later steps test the file's own content instead of the version, so they
 * can run at every connect. Error texts gather in m_errors, which is saved on success, on the
 * early exit for a replicate and on an exception.
 */
#include "core/db/db_upgrade.h"
#include "core/base/logging.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/db/db_catalogue.h"
#include "core/db/qso_sort.h"
#include "core/db/sql_script.h"
#include "core/db/stored_queries.h"
#include "core/seams/country_seam.h"
#include "core/seams/stats_seam.h"

#include "core/base/text_patterns.h"
#include "core/db/file_replace.h"
#include "platform/files/whole_file.h"
#include "platform/jet/journal_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// The comparison is strict: "0459" is below "0460", "0460" is not. An empty version is below each
// threshold used here, so a file whose version could not be read takes the whole ladder.
bool VersionBelow(const QString &version, const char *threshold)
{
    // Byte order of the texts, a prefix sorting first: what the stored four-digit text means.
    return version.toLatin1() < QByteArray(threshold);
}

// Only references are kept, so the module, its MTNKDB connection and the settings must outlive
// this object.
TUpdateDBVersion::TUpdateDBVersion(TdbformP &module, TTNKINI &ini)
    : m_module(module), m_log(*module.MTNKDB), m_ini(ini)
{
    ReadVersion();
}

void TUpdateDBVersion::ReadVersion()
{
    // The state is static and outlives a connection: without the clearing, a failed read would
    // leave the version of the log opened before.
    UpgradeState().LogDBVersion.clear();
    try {
        UpgradeState().LogDBVersion =
            m_log.Scalar(QStringLiteral("select Info from Version where ID = \"VERSION\""))
                .toString()
                .left(15);
    } catch (const std::exception &) {
        // No readable row is below every threshold.
    }
}

// Error texts go to m_errors. The ladder ignores the result, so a single statement that reports
// failure does not stop the steps after it, unlike a script run through RunScriptLogged.
bool TUpdateDBVersion::RunLogged(const QString &sql)
{
    return ExecQueryLogged(m_module.LogState(), m_module.Values(), m_log, sql, {}, &m_errors);
}

// Returns true or throws, never false. The exception text joins the whole of m_errors, so it can
// also hold messages from earlier steps that did not stop the ladder.
bool TUpdateDBVersion::RunScriptLogged(const QStringList &script)
{
    // The next steps build on this one: going on would leave a file no later connect can open.
    if (!ExecuteSQLScript(m_module.LogState(), m_module.Values(), script, m_log, &m_errors))
        throw tnk::jet::DbError(m_errors.join(u'\n'));
    return true;
}

bool TUpdateDBVersion::HasRow(const QString &sql)
{
    try {
        tnk::jet::Query query = m_log.OpenQuery(sql);
        return query.next();
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "TUpdateDBVersion::HasRow:" << e.what();
        return false;
    }
}

// With an empty list nothing is written, so a file left by an earlier upgrade stays as it is. A
// failed write is only logged, because this also runs while an exception is being handled.
void TUpdateDBVersion::SaveErrors()
{
    if (m_errors.isEmpty())
        return;
    QString error;
    if (!tnk::files::WriteFileWhole(ProgramDir() + MigrationErrorFileName,
                                    (m_errors.join(u'\n') + u'\n').toUtf8(), &error))
        qCWarning(lcCoreDb) << "upgrade errors not written:" << error;
}

void TUpdateDBVersion::ReloadStatistics()
{
    StatsSeam().ReloadSTCheckStatList();
}

void TUpdateDBVersion::ReconnectLog()
{
    m_log.Close();
    m_log.Open();
}

namespace {

// The ladder works on a copy beside the log that takes the log's place in one step when every step
// is done: a kill or a failed step leaves the log as it was, and the next connect starts over.
class TLadderCopy {
public:
    // Construction touches nothing. Without a call to Begin, m_active stays false, and both Commit
    // and the destructor do nothing.
    explicit TLadderCopy(TZDQ_ADOConnection &log) : m_log(log) {}
    // An exception between Begin and Commit ends up here during unwinding, which puts the
    // connection back on the untouched log.
    ~TLadderCopy()
    {
        if (m_active)
            Discard();
    }

    void Begin()
    {
        m_original = m_log.Database();
        const QFileInfo info(m_original);
        // The copy lies in the log's own folder and only the last suffix is replaced: "my.log.mdb"
        // gives "my.log.$up".
        m_work = QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".$up"));
        // A run that was killed may have left its copy and journal behind.
        RemoveWork();
        m_log.Close();
        QString error;
        if (!CopyDatabaseFile(m_original, m_work, &error)) {
            // The connection still has the original name here, so opening it again gives the
            // caller the old log back. The destructor would not do it, as m_active is not yet set.
            m_log.Open();
            throw tnk::jet::DbError(
                FormatWithTexts(
                    TranslateText(QStringLiteral("Die Datenbank %s konnte nicht nach %s kopiert werden")),
                    {m_original, m_work}) +
                QStringLiteral(": ") + error);
        }
        m_log.SetDatabase(m_work);
        m_log.Open();
        m_active = true;
    }

    // Puts the finished copy in the log's place. The database is closed before its file is moved,
    // and a failed move is reported only after the connection is back on the original name and
    // open, so the caller has a usable log in either case.
    void Commit()
    {
        if (!m_active)
            return;
        m_log.Close();
        // Cleared before the move, so that an exception further down does not make the destructor
        // discard a second time.
        m_active = false;
        QString error;
        const bool replaced = MoveDatabaseOver(m_work, m_original, &error);
        if (!replaced)
            RemoveWork();
        m_log.SetDatabase(m_original);
        m_log.Open();
        if (!replaced)
            throw tnk::jet::DbError(
                FormatWithTexts(
                    TranslateText(QStringLiteral("Die Datenbank %s konnte nicht nach %s umbenannt werden")),
                    {m_work, m_original}) +
                QStringLiteral(": ") + error);
    }

private:
    // The work file is closed before it is removed. A failure to reopen the log is only logged:
    // this runs in a destructor, and an exception leaving it during unwinding would end the
    // program.
    void Discard()
    {
        m_active = false;
        m_log.Close();
        RemoveWork();
        m_log.SetDatabase(m_original);
        try {
            m_log.Open();
        } catch (const std::exception &e) {
            qCWarning(lcCoreDb) << "log not reopened after a failed upgrade:" << e.what();
        }
    }

    // The journal too: a stale one would be played back into the next copy.
    void RemoveWork()
    {
        QFile::remove(m_work);
        for (const QString &journal : tnk::jet::journalFiles(m_work))
            QFile::remove(journal);
    }

    TZDQ_ADOConnection &m_log;
    QString m_original;
    QString m_work;
    // True while the connection runs on the work copy; Commit and Discard both clear it first
    // thing or right after closing.
    bool m_active = false;
};

} // namespace

void TUpdateDBVersion::UpgradeLogDB()
{
    // Tells the handler below that the exception came out of PrepareConnectedDB, after which the
    // connection may need to be opened and refreshed again.
    bool preparing = false;
    try {
        m_errors.clear();
        // A reference to the shared text, not a copy: a step that sets LogDBVersion anew changes
        // what the later comparisons see.
        const QString &v = UpgradeState().LogDBVersion;
        // Both calls come before the ladder begins, so Begin copies whichever file the connection
        // names after them.
        if (VersionBelow(v, "0460"))
            MigrateV4ToV5();
        else if (v == QLatin1String("0500"))
            MakeSafetyCopy();
        // Declared inside the try block, so its destructor has already returned the connection to
        // the original log when the handler at the end runs.
        TLadderCopy ladder(m_log);
        // 0503 is the highest threshold below, so a log at that version has no versioned step to
        // run and needs no copy. UpgradeStatDB then works on the log directly.
        if (VersionBelow(v, "0503"))
            ladder.Begin();

        if (VersionBelow(v, "0204"))
            RunScriptLogged(UpgradeScripts::Version2001());
        if (VersionBelow(v, "0212")) {
            RunScriptLogged(UpgradeScripts::Version212());
            // The row for band 0 is added only when it is missing; a lookup that fails counts as
            // missing too.
            if (!HasRow(QStringLiteral("select Bandid from Bands where BandId = 0")))
                RunLogged(QStringLiteral(
                    "INSERT INTO Bands (BandID,Band,Low_Freq,High_Freq) VALUES (0,\"Invalid\",0,1)"));
        }
        if (VersionBelow(v, "0213"))
            RunScriptLogged(UpgradeScripts::Version213());
        if (VersionBelow(v, "0300"))
            RunScriptLogged(UpgradeScripts::Version300());
        if (VersionBelow(v, "0311")) {
            RunLogged(QStringLiteral(" Alter TABLE Stat Add COLUMN  DESCCALL    VARCHAR(32)"));
            RunScriptLogged(UpgradeScripts::ScheduleIndex());
        }
        // Exact matches, not a threshold: only logs at 0311 or 0321 get their indexes rebuilt. A
        // failure is logged and the ladder goes on.
        if (v == QLatin1String("0311") || v == QLatin1String("0321")) {
            try {
                RebuildLogBookIndexes();
            } catch (const std::exception &e) {
                qCWarning(lcCoreDb) << "TUpdateDBVersion::UpgradeLogDB:" << e.what();
            }
        }
        if (VersionBelow(v, "0330"))
            RunScriptLogged(UpgradeScripts::BandPlan());
        if (VersionBelow(v, "0401")) {
            QStringList columns;
            m_log.GetColumnNames(QStringLiteral("STATREP"), columns);
            if (!columns.contains(QStringLiteral("MYQTHS"), Qt::CaseInsensitive))
                RunLogged(QStringLiteral("Alter TABLE STATREP  Add COLUMN MYQTHS VARCHAR(200)"));
        }
        if (VersionBelow(v, "0404")) {
            // The engine keeps empty texts in every text column: nothing to allow here.
            try {
                // The changes are collected first and written once the inner block has closed the
                // query, so no row is updated while Stat is still being read. A condition such as
                // Like "DL*" becomes Like "DL%".
                std::vector<std::pair<QVariant, QString>> changed;
                {
                    tnk::jet::Query query =
                        m_log.OpenQuery(QStringLiteral("Select STATID, CheckSQL from Stat"));
                    while (query.next()) {
                        const QString sql = query.value(1).toString();
                        if (sql.contains(u'*'))
                            changed.emplace_back(query.value(0), QString(sql).replace(u'*', u'%'));
                    }
                }
                for (const auto &[id, sql] : changed)
                    m_log.Execute(QStringLiteral("Update Stat set CheckSQL = :S where STATID = :I"),
                                  {{QStringLiteral("S"), sql}, {QStringLiteral("I"), id}});
            } catch (const std::exception &e) {
                qCWarning(lcCoreDb) << "TUpdateDBVersion::UpgradeLogDB:" << e.what();
            }
        }
        if (VersionBelow(v, "0410")) {
            // Unlike the other scripts, a failure here does not end the ladder: it skips the
            // resequencing, is logged, and the next step follows.
            try {
                RunScriptLogged(UpgradeScripts::Version410());
                RefreshJetCache(&m_log);
                ResequenceQSOs(m_module);
            } catch (const std::exception &e) {
                qCWarning(lcCoreDb) << "TUpdateDBVersion::UpgradeLogDB:" << e.what();
            }
        }
        // Null, 0 and negative values all end as 0; values from 1 up stay.
        if (VersionBelow(v, "0411"))
            RunLogged(QStringLiteral(
                "Update Logbook set L_Incomplete = 0 where L_Incomplete is NULL or L_Incomplete  < 1"));
        // Turns an underscore in third place into a hyphen, for three entities only: "US_CA"
        // becomes "US" & "-" & "CA", that is "US-CA". Texts of three characters or fewer and those
        // with another third character keep their value.
        if (VersionBelow(v, "0412"))
            RunLogged(QStringLiteral("UPDATE PQTH SET PQTH.P_Sub_Region = IIf(Len([P_Sub_Region])>3,\n"
                                     "IIf(Mid([P_Sub_Region],3,1)=\"_\",Left([P_Sub_Region],2) \n"
                                     "& \"-\" & Mid([P_Sub_Region],4,Len([P_Sub_Region])-3),[P_Sub_Region]),"
                                     "[P_Sub_Region])\n"
                                     "WHERE Pqth.P_DXCC IN(\"W\", \"KL\", \"KH6\")"));
        if (VersionBelow(v, "0413")) {
            RunLogged(QStringLiteral("UPDATE Logbook set L_RSTSNR = 0 where L_RSTSNR is Null"));
            RunLogged(QStringLiteral("UPDATE Logbook set L_RSTRNR = 0 where L_RSTRNR is Null"));
        }

        // UpgradeStatDB only ever sets this flag, so it has to be cleared before the call.
        m_replicated = false;
        try {
            UpgradeStatDB();
        } catch (const std::exception &e) {
            qCWarning(lcCoreDb) << "TUpdateDBVersion::UpgradeLogDB:" << e.what();
        }
        // A replicate keeps the steps done so far, since the copy is committed, but the return
        // skips the version-5 steps, the repairs and PrepareConnectedDB.
        if (m_replicated) {
            ShowMessageBox(
                m_module.Values().MainWindowHandle,
                {TMsgBox::Information, QString(),
                 TranslateText(QStringLiteral("This is a Replicate of the original Log Database")) +
                     QStringLiteral(", ") + TranslateText(QStringLiteral("it can not be migrated")) +
                     QStringLiteral("\n\r\n\r") +
                     TranslateText(QStringLiteral("You should never use a replicate because it "
                                                  "can not be updated to a new version")),
                 TMsgBox::Ok, TMsgBox::Ok});
            ladder.Commit();
            SaveErrors();
            ReloadStatistics();
            return;
        }

        if (VersionBelow(v, "0450"))
            UpgradeToVersion5();
        if (VersionBelow(v, "0502"))
            MigrateToOwnStations();
        if (VersionBelow(v, "0503"))
            UpdateAwardsAndSortRules();
        // From here on the log itself is open, and a later exception no longer undoes the ladder.
        // Without a begun copy this does nothing.
        ladder.Commit();

        // Tried again at every opening until it can run; nothing changes meanwhile.
        if (!StatsSeam().RepairStandardStatisticField())
            qCInfo(lcCoreDb) << "the field repair of the standard statistics waits";
        // A log upgraded while the key move could not run still has the former key tables.
        const QStringList &former = FormerStatisticKeyTables();
        if (std::any_of(former.begin(), former.end(),
                        [this](const QString &table) { return m_log.TableOrViewExists(table); }) &&
            !StatsSeam().MoveStandardStatisticTables())
            qCInfo(lcCoreDb) << "the key move of the standard statistics waits";
        FixCountryCE9();
        try {
            WidenLocatorColumns();
        } catch (const std::exception &e) {
            if (tnk::jet::isDiskFull(e))
                throw; // the connect stops at the first write the disk refuses
            // The log keeps six-character locators; the next connect tries again.
            m_errors.append(QString::fromUtf8(e.what()));
            qCWarning(lcCoreDb) << "widening the locator columns failed:" << e.what();
        }
        try {
            CompleteBandsAndModes();
        } catch (const std::exception &e) {
            if (tnk::jet::isDiskFull(e))
                throw; // the connect stops at the first write the disk refuses
            // The log keeps the bands and modes it has; the next connect tries again.
            m_errors.append(QString::fromUtf8(e.what()));
            qCWarning(lcCoreDb) << "completing the bands and modes failed:" << e.what();
        }
        // Decided by an object in the file, not by the version, so a log of any version gets the
        // script while the marker is absent.
        if (!m_log.TableOrViewExists(QString::fromLatin1(kQueryDefinitionMarker)))
            RunScriptLogged(QueryDefinitionScript());
        RefreshJetCache(&m_log);
        preparing = true;
        PrepareConnectedDB();
        preparing = false;
        ReloadStatistics();
        SaveErrors();
    } catch (...) {
        SaveErrors();
        if (preparing) {
            try {
                if (!m_log.Connected())
                    m_log.Open();
                RefreshJetCache(&m_log);
            } catch (const std::exception &e) {
                qCWarning(lcCoreDb) << "TUpdateDBVersion::UpgradeLogDB:" << e.what();
            }
        }
        ReloadStatistics();
        // The inner catch has ended by now, so this passes on the first exception and not one from
        // the reopening.
        throw;
    }
}

// The drops go through RunLogged, so an index that is not there does not keep the others from
// being dropped. The script that creates them again throws on failure, which UpgradeLogDB catches.
void TUpdateDBVersion::RebuildLogBookIndexes()
{
    for (const char *index : {"LOGBOOK_PK", "LOGBOOK_CALL", "LOGBOOK_QSONR", "LOGBOOK_L_CALLID",
                              "LOGBOOK_L_MODEID", "LOGBOOK_L_BANDID", "LOGBOOK_DATETIME"})
        RunLogged(QStringLiteral("Drop INDEX %1 ON LOGBOOK").arg(QLatin1String(index)));
    RunScriptLogged(UpgradeScripts::RestoreLogBookIndexes());
}

bool TUpdateDBVersion::WidenLocatorColumns()
{
    constexpr int kWidth = 10;
    bool widened = false;
    tnk::jet::Connection &jet = m_log.Jet();
    const QStringList local = jet.localTableNames();
    for (const char *name : {"PQTH", "STCHECK"}) {
        const QString table = QLatin1String(name);
        // Only tables stored in the log itself are altered; a linked one has its columns in
        // another file.
        if (!local.contains(table, Qt::CaseInsensitive))
            continue;
        for (const tnk::jet::ColumnInfo &column : jet.columns(table)) {
            // Skips columns that report no length and those already wide enough: 6 is widened to
            // 10, 10 is left alone, so a repeated run changes nothing.
            if (column.name.compare(QLatin1String("P_QTHLOCATOR"), Qt::CaseInsensitive) != 0 ||
                column.maxLength <= 0 || column.maxLength >= kWidth)
                continue;
            jet.execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN P_QTHLOCATOR VARCHAR(%2)")
                            .arg(table)
                            .arg(kWidth));
            widened = true;
        }
    }
    return widened;
}

// Moves CE9 entries to KC4 once, with the COUNTRY row of Version as the marker: "0000" means still
// to do. A missing or unreadable row counts as "0000", and an attempt is made to insert it.
void TUpdateDBVersion::FixCountryCE9()
{
    QString value = QStringLiteral("0000");
    bool found = false;
    try {
        tnk::jet::Query query =
            m_log.OpenQuery(QStringLiteral("select Info from Version where ID = \"COUNTRY\""));
        if (query.next()) {
            found = true;
            value = query.value(0).toString();
        }
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "TUpdateDBVersion::FixCountryCE9:" << e.what();
    }
    if (!found) {
        try {
            m_log.Execute(QStringLiteral("Insert into Version (ID,Info) values(\"COUNTRY\",\"0000\")"));
        } catch (const std::exception &e) {
            if (tnk::jet::isDiskFull(e))
                throw; // the connect stops at the first write the disk refuses
            qCWarning(lcCoreDb) << "TUpdateDBVersion::FixCountryCE9:" << e.what();
        }
    }
    // While the country data has no KC4 the marker stays at "0000", so each connect asks again.
    if (value != QLatin1String("0000") || !CountrySeam().CountryHasKC4())
        return;
    RunLogged(QStringLiteral("UPDATE PQTH SET P_DXCC ='KC4' where  P_DXCC= 'CE9'"));
    RunLogged(QStringLiteral("UPDATE CallBook SET C_DXCC ='KC4' where  C_DXCC= 'CE9'"));
    // The marker is written last: a run killed before this line repeats the two updates, which
    // then find only the rows still at CE9.
    RunLogged(QStringLiteral("Update Version set Info = \"0001\" where ID =\"COUNTRY\""));
}

namespace {

bool IsStatisticTableName(const QString &name)
{
    // The match is on any part of the name and ignores case, so "std_x" and "PRIV_STD_X" both
    // count.
    const QString upper = name.toUpper();
    return upper.contains(QLatin1String("INF_")) || upper.contains(QLatin1String("STD_"));
}

} // namespace

// Renames the log's own MYCONDS and STAT tables out of the way, then brings its links to the
// statistics database in line with the tables found there. MyStatDB has to be connected before
// this is called.
void TUpdateDBVersion::UpgradeStatDB()
{
    // The hook is empty until the call-book upkeep registers it, and calling an empty
    // std::function would throw.
    if (const auto &link = CallbookUpkeepHooks().LinkCountryTables)
        link(m_log);
    m_log.Open();
    tnk::jet::Connection &jet = m_log.Jet();
    const QStringList local = jet.localTableNames();
    // Gives the name as the file spells it, or an empty text when there is no such local table.
    // The list was read before the renames and is not refreshed.
    const auto localName = [&local](const char *name) {
        for (const QString &table : local)
            if (table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return table;
        return QString();
    };

    const QString myConds = localName("MYCONDS");
    if (!myConds.isEmpty()) {
        try {
            RenameLocalTable(m_log, myConds, QStringLiteral("MYCONDSO"));
        } catch (const std::exception &e) {
            qCWarning(lcCoreDb) << "TUpdateDBVersion::UpgradeStatDB:" << e.what();
        }
    }
    const QString stat = localName("STAT");
    if (!stat.isEmpty()) {
        try {
            RenameLocalTable(m_log, stat, QStringLiteral("PRIV_STAT"));
        } catch (const std::exception &e) {
            qCWarning(lcCoreDb) << "TUpdateDBVersion::UpgradeStatDB:" << e.what();
            // A STAT table that refuses the rename is taken as the sign of a replicate:
            // UpgradeLogDB tells the user and stops early, and no links are made. A failed rename
            // of MYCONDS is only logged.
            m_replicated = true;
            return;
        }
    }

    QStringList linked;
    m_log.GetLinkedTableNames(linked);
    QStringList statTables;
    m_module.MyStatDB->GetLocalTableNames(statTables);
    const QString statFile = m_module.MyStatDB->Database();
    // Links to statistic tables that the statistics database no longer has are removed before the
    // present ones are linked.
    for (const QString &name : linked) {
        if (IsStatisticTableName(name) && !statTables.contains(name, Qt::CaseInsensitive))
            m_log.DeleteCatalogObject(name);
    }
    for (const QString &name : statTables) {
        if (!IsStatisticTableName(name))
            continue;
        LinkTableInto(m_log, name, statFile);
    }
}

// A link that already names sourceFile is kept, one to another file is dropped and made anew, and
// a local table is deleted with its rows before the link takes its name. Exceptions end here, so
// one bad table does not stop the loop in UpgradeStatDB.
void LinkTableInto(TZDQ_ADOConnection &log, const QString &table, const QString &sourceFile)
{
    try {
        tnk::jet::Connection &jet = log.Jet();
        const QString source = jet.linkSource(table);
        if (!source.isEmpty()) {
            // Paths are compared without regard to case, so another spelling of the same file does
            // not cause a relink.
            if (source.compare(sourceFile, Qt::CaseInsensitive) != 0) {
                jet.dropLink(table);
                jet.createLink(sourceFile, table);
            }
            return;
        }
        // An empty link source means the name is not a link, so a table found here is a local one.
        if (jet.tableExists(table))
            log.DeleteCatalogObject(table);
        log.CreateLinkedTable(sourceFile, table);
    } catch (const std::exception &e) {
        qCWarning(lcCoreDb) << "LinkTableInto:" << e.what();
    }
}

TCallbookUpkeepHooks &CallbookUpkeepHooks()
{
    // Built at the first call, so hooks can be registered during static initialisation, whatever
    // the order of the source files.
    static TCallbookUpkeepHooks hooks;
    return hooks;
}

// The upgrade object and its error list live for this call only; what remains afterwards is the
// error file and UpgradeState. Exceptions from the upgrade reach the caller.
void RunLogDBUpgrade(TdbformP &module, TTNKINI &ini)
{
    TUpdateDBVersion upgrade(module, ini);
    upgrade.UpgradeLogDB();
}

TUpgradeState &UpgradeState()
{
    static TUpgradeState state;
    return state;
}

void ResetUpgradeState()
{
    // Assigns into the existing object, so references obtained from UpgradeState stay valid and
    // see the emptied values.
    UpgradeState() = TUpgradeState();
}
