/*
 * Exercises the database module through its outward behaviour: creating, opening, refusing and
 * closing the log and statistics databases, and what happens to files left beside them by
 * interrupted work. Tests reach the module either by sending MsgProgramCommand to a TMainForm,
 * which runs the whole start, or by calling DBForm() directly. Message boxes take their replies
 * from answers and are recorded in boxes, other dialogs go to onModal, and a fatal end shows up as
 * TFatalExit together with an entry in exitCodes. Settings, module, hooks and seams are shared
 * program state, so the fixture resets hooks and seams around a test, and tests that start the
 * program repeatedly reset settings and module between starts.
 */
#include "core/db/data_module.h"
#include "core/shell/core_services.h"

#include "core/base/delivered_files.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/db_catalogue.h"
#include "core/db/db_upgrade.h"
#include "core/db/file_replace.h"
#include "core/db/maintenance_texts.h"
#include "core/db/qso_sort.h"
#include "core/db/stat_schema.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/logview_seam.h"
#include "core/seams/not_available.h"
#include "core/shell/main_window.h"
#include "core/shell/startup.h"
#include "core/widgets/messages.h"
#include "platform/messages/window_messages.h"
#include "support/small_disk.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace tnk::test;

namespace {

// Adds to the shared fixture a reset of the startup hooks and seams, plus helpers that make a
// wrong database and script the file dialog.
class DataModule : public DataModuleTest {
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the resets run while the base
        // fixture's environment is in place.
        DataModuleTest::SetUp();
        ResetStartupServices();
        ResetSeams();
    }
    void TearDown() override
    {
        // Hooks set by a test may hold references to its local variables, so they are dropped
        // before the base takes the rest down.
        ResetStartupServices();
        DataModuleTest::TearDown();
    }
    // A database file that holds one unrelated table.
    QString otherDatabase(const QString &name)
    {
        // The result is a database the engine can open but which has neither log nor statistics
        // tables. That makes the callers test the check of the contents, not a failure to open.
        // The connection is local and ends with this function.
        const QString file = home->file(name);
        tnk::jet::createDatabaseFile(file);
        TZDQ_ADOConnection connection;
        connection.SetDatabase(file);
        connection.Execute(QStringLiteral("CREATE TABLE Something (A INTEGER)"));
        return file;
    }
    void chooseInDialog(const QString &file)
    {
        // The file name is captured by value because the handler runs long after this call. A
        // dialog that is not a file dialog is rejected, so an unexpected one cannot pass as a
        // choice.
        onModal = [file](QDialog &dialog) {
            auto *fileDialog = qobject_cast<QFileDialog *>(&dialog);
            if (!fileDialog)
                return int(QDialog::Rejected);
            fileDialog->selectFile(file);
            return int(QDialog::Accepted);
        };
    }
};

// Runs the whole start in an empty folder and checks that files, tables, settings and the
// in-memory state agree on the same two paths. A box or an exit code would mean that the start
// needed the operator.
TEST_F(DataModule, FirstStartCreatesTheDatabasesAndInitializes)
{
    RegisterCoreServices();
    TMainForm main;
    tnk::messages::send(&main, MsgProgramCommand, 2, 0);
    EXPECT_TRUE(main.Initialized);
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(u'|').toStdString();

    TdbformP &module = DBForm();
    // Fatal assertion, because the table queries below need open connections.
    ASSERT_TRUE(module.MyStatDB->Connected());
    ASSERT_TRUE(module.MTNKDB->Connected());
    EXPECT_TRUE(QFileInfo(statFile).isFile());
    EXPECT_TRUE(QFileInfo(logFile).isFile());
    EXPECT_TRUE(module.MyStatDB->TableOrViewExists(QStringLiteral("STD_STAT")));
    EXPECT_TRUE(module.MTNKDB->TableOrViewExists(QStringLiteral("QSO")));
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("COMMON"), QStringLiteral("LOGDB")), logFile);
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("COMMON"), QStringLiteral("STATDB")), statFile);
    EXPECT_EQ(LogDBState().LogDBFileName, logFile);
    EXPECT_EQ(LogDBState().LogDBConnectionString, module.MTNKDB->ConnectionString());
    EXPECT_EQ(LogDBState().CurrentMyQTHID, 1); // the new log's own station
}

// A first start on a disk with no or little room ends naming the file it could not make and why, and
// leaves nothing half made; once the disk has room (the same folder, the same files) the next start
// works. The log's preparation at connect runs as in the program; the disk may also fill just after
// the new log is made, while it is prepared, or only the temporary database may find no room.
TEST_F(DataModule, AFirstStartOnAFullDiskLeavesNothingHalfMadeAndTheNextStartWorks)
{
    // Each case makes two starts in one folder: the first must fail for lack of room, the second
    // must succeed with the files the first one left.
    RegisterCoreServices();
    SmallDisk *fillWhilePreparing = nullptr;
    // Wraps the normal upgrade so the disk can be filled between the making of the log and its
    // preparation. The pointer is captured by reference, so setting it before a start arms the
    // hook and nullptr makes it a plain upgrade.
    LogDBUpgradeHook() = [&](TdbformP &module, TTNKINI &ini) {
        if (fillWhilePreparing)
            fillWhilePreparing->Fill(QStringLiteral("filler2"));
        RunLogDBUpgrade(module, ini);
    };
    // None means that the size of the disk alone causes the failure; the other two place it at a
    // chosen moment or a chosen file.
    enum class Fault { None, FullWhilePreparing, FullAtTempDB };
    // Imitates a new run of the program: settings, module and recorded boxes and exit codes from
    // the previous start are dropped before the form is made. The form is returned even after a
    // fatal exit, so the caller can look at Initialized.
    const auto start = [this] {
        ResetSettingsIni();
        ResetDBForm();
        boxes.clear();
        exitCodes.clear();
        auto main = std::make_unique<TMainForm>();
        try {
            tnk::messages::send(main.get(), MsgProgramCommand, 2, 0);
        } catch (const TFatalExit &) {
            // the message was shown and the exit recorded
        }
        return main;
    };
    // Keeps subfolders and takes hidden files too, so the copy holds what the next start would
    // find. It returns nothing because the ASSERT macros need a void function.
    const auto copyFiles = [](const QString &from, const QString &to) {
        QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
            ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
        }
    };
    // The delivered files take their room first; then the databases are made.
    qint64 delivered = 0;
    // Sums the bytes of the delivered files, so that a disk can be sized to hold them and run out
    // only when the databases are made.
    for (const QString &folder : DeliveredDataDirs()) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            delivered += QFileInfo(it.next()).size();
    }
    // The rows move the failure later and later: no room at all, 102400 bytes, the delivered files
    // plus 200 KiB, and twice the delivered files plus 1 MiB, where the trouble comes from the
    // fault and not from the size.
    const struct {
        qint64 room;
        Fault fault;
    } cases[] = {
        {0, Fault::None},
        {100 * 1024, Fault::None},
        {delivered + 200 * 1024, Fault::None},
        {delivered + 1024 * 1024, Fault::FullWhilePreparing},
        {delivered + 1024 * 1024, Fault::FullAtTempDB},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.room << " fault " << int(c.fault));
        TempHome folder;
        // A disk is made at least 65536 bytes large, so the row with room 0 gets a 64 KiB disk
        // that is then filled up.
        auto disk = std::make_unique<SmallDisk>(folder.path(), std::max(c.room, qint64(64) * 1024));
        // Where such a disk cannot be mounted the test is skipped, not failed, as nothing about
        // the program was learned.
        if (!disk->Mounted())
            GTEST_SKIP() << "no small disk here: " << disk->Reason().toStdString();
        if (c.room == 0)
            disk->Fill();
        // The temporary database's name leads to a second disk that is full.
        QTemporaryDir elsewhere;
        std::unique_ptr<SmallDisk> fullDisk;
        // Only the temporary database meets a full disk here. Its name in the program folder is a
        // link to a file on the second disk, so creating it fails while the log and statistics
        // databases still find room.
        if (c.fault == Fault::FullAtTempDB) {
            fullDisk = std::make_unique<SmallDisk>(elsewhere.path(), 64 * 1024);
            ASSERT_TRUE(fullDisk->Mounted());
            fullDisk->Fill();
            ASSERT_TRUE(QFile::link(QDir(elsewhere.path()).filePath(TempDBName), folder.file(TempDBName)));
        }
        // Armed for this one start only; the later start in the same folder must run the upgrade
        // undisturbed.
        fillWhilePreparing = c.fault == Fault::FullWhilePreparing ? disk.get() : nullptr;
        std::unique_ptr<TMainForm> main = start();
        fillWhilePreparing = nullptr;
        EXPECT_FALSE(main->Initialized);
        // Exactly one exit is expected: a second entry would mean that the start went on after its
        // first failure.
        EXPECT_EQ(exitCodes, std::vector<int>{999});
        ASSERT_EQ(boxes.size(), 1u) << boxTexts().join(u'|').toStdString();
        // The message names the missing file and says why.
        const QString text = boxes[0].text;
        // The folder path is escaped because it may hold characters with a meaning in a pattern.
        // The group takes everything up to the next blank, so "<folder>/DEZOZIV.MDB ..." gives
        // "DEZOZIV.MDB".
        const QRegularExpression named(QRegularExpression::escape(folder.path()) + QStringLiteral("/(\\S+)"));
        const QRegularExpressionMatch match = named.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        // Missing, or the new log, which is whole (below) and is prepared again at the next start.
        if (c.fault != Fault::FullWhilePreparing) {
            // For the temporary database this looks through the link, so it also shows that
            // nothing was left on the full disk.
            EXPECT_FALSE(QFileInfo::exists(folder.file(match.captured(1)))) << text.toStdString();
        } else {
            // The log was already complete when the disk filled up, so here the message names a
            // file that exists.
            EXPECT_EQ(match.captured(1), DefaultLogDBName) << text.toStdString();
        }
        if (c.fault == Fault::FullAtTempDB) {
            EXPECT_EQ(match.captured(1), TempDBName) << text.toStdString();
        }
        // The reason may be the system's own text for ENOSPC, which depends on the locale, or a
        // wording with "disk is full"; either tells the operator what to do.
        EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))) ||
                    text.contains(QStringLiteral("disk is full")))
            << text.toStdString();
        // Form and module go first so that their files are closed before the folder is examined.
        // The fillers belong to the test, not to the program, and are removed so that the check
        // below sees only what the program left.
        main.reset();
        ResetDBForm();
        QFile::remove(folder.file(QStringLiteral("filler")));
        QFile::remove(folder.file(QStringLiteral("filler2")));
        fullDisk.reset();
        // What stays is whole: no empty or unfinished file, and each database holds its tables.
        QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = QDir(folder.path()).relativeFilePath(file);
            // A file of size zero would be taken for an existing one by a mere existence check at
            // the next start.
            EXPECT_GT(QFileInfo(file).size(), 0) << relative.toStdString();
            EXPECT_FALSE(relative.endsWith(QLatin1String(".part"))) << relative.toStdString();
            EXPECT_NE(relative, MigrationErrorFileName); // the start stopped at its first failure
            if (relative.endsWith(QLatin1String(".MDB"))) {
                tnk::jet::Connection db;
                // Opened read-only so that the check itself does not alter a file the second start
                // will use.
                db.open(file, tnk::jet::OpenMode::ReadOnly);
                EXPECT_FALSE(db.localTableNames().isEmpty()) << relative.toStdString();
            }
        }
        // Room is made: the same files in the same folder on a disk with room.
        QTemporaryDir kept;
        // The order matters: the files are copied out while the small disk is still there, the
        // disk is released, and they are copied back to the same path. The second start then
        // differs from the first only in the room it has.
        copyFiles(folder.path(), kept.path());
        disk.reset();
        copyFiles(kept.path(), folder.path());

        // The fill pointer is nullptr by now, so a log left unprepared by the first start gets its
        // normal upgrade here.
        main = start();
        EXPECT_TRUE(main->Initialized) << boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(exitCodes.empty());
        EXPECT_TRUE(DBForm().MyStatDB->TableOrViewExists(QStringLiteral("STD_STAT")));
        EXPECT_TRUE(DBForm().MTNKDB->TableOrViewExists(QStringLiteral("Logbook")));
        EXPECT_TRUE(DBForm().TempDB->TableOrViewExists(QStringLiteral("GRPTemp")));
        main.reset();
        ResetDBForm();
    }
    // The hook refers to a local variable of this test and must not outlive it.
    LogDBUpgradeHook() = nullptr;
}

// A sort interrupted in an earlier run left its copy of the log: "No" keeps the log as it is, and the
// starts after it do not ask again; the copy stays aside, whole.
TEST_F(DataModule, NoToTheLeftSortCopyKeepsTheLogAndIsNotAskedAgain)
{
    RegisterCoreServices();
    // The upgrade run at connect is what finds the left copy, so the real one is put in place.
    LogDBUpgradeHook() = RunLogDBUpgrade;
    CreateLogFile(logFile, false);
    {
        // The inner block closes this connection before the program opens the same file.
        TZDQ_ADOConnection log;
        log.SetDatabase(logFile);
        for (int n = 1; n <= 5; ++n)
            log.Execute(QStringLiteral("INSERT INTO Logbook (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, "
                                       "L_MODEID, L_DATE, L_TIME) VALUES (:n, \"DL1AB\", :n, 0, 5, 3, "
                                       "#01/02/2003#, #12:00:00#)"),
                        {{QStringLiteral("n"), n}});
        // Rebuilds the state of a sort stopped half way: the copy holds all 5 QSOs, then the
        // delete leaves numbers 1 and 2 in the log. The counts 2 and 5 below therefore tell the
        // two tables apart.
        log.Execute(QStringLiteral("SELECT * INTO LogbookTemp FROM Logbook ORDER BY L_Date, L_Time"));
        log.Execute(QStringLiteral("DELETE FROM Logbook WHERE L_QSONR > 2"));
    }
    const QString question = MaintenanceText(QStringLiteral("LogbookSort06"));
    // Start 1 asks and gets No; starts 2 and 3 must not ask. All three must find 2 QSOs in the log
    // and 5 in the kept copy, so a later start neither restores the copy nor drops it.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        ResetSettingsIni();
        ResetDBForm();
        boxes.clear();
        // Set for every start, so that a repeated question is answered and shows up in the count
        // below instead of disturbing the run.
        answers = {TMsgBox::No};
        TMainForm main;
        tnk::messages::send(&main, MsgProgramCommand, 2, 0);
        ASSERT_TRUE(main.Initialized) << boxTexts().join(u'|').toStdString();
        EXPECT_EQ(boxTexts().count(question), start == 1 ? 1 : 0) << boxTexts().join(u'|').toStdString();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM Logbook")).toInt(), 2);
        // The copy is no longer under the name the sort uses but under SortCopyKeptName, which is
        // why later starts do not take it for an interrupted sort.
        EXPECT_FALSE(DBForm().MTNKDB->TableOrViewExists(QStringLiteral("LogbookTemp")));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ") + SortCopyKeptName).toInt(), 5);
    }
}

// An empty statistics database, as an earlier start on a full disk left it, is made anew.
TEST_F(DataModule, AnEmptyStatisticsDatabaseIsMadeAnew)
{
    // The file exists but has no bytes, so its presence alone must not count as a usable database.
    home->writeFile(QStringLiteral("DEZOZIV.MDB"), QByteArray());
    EXPECT_TRUE(DBForm().OpenStatDB(SettingsIni(), QString(), false));
    EXPECT_TRUE(boxes.empty()) << boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(DBForm().MyStatDB->TableOrViewExists(QStringLiteral("STD_STAT")));
}

// The status line must react to both signals. The row count is set before each signal, because the
// text is brought up to date when the signal arrives; 4 and 388 differ so that the second check
// cannot pass on the first text.
TEST_F(DataModule, TheStatusLineCountFollowsEverySavedQSOAndEveryImport)
{
    RegisterCoreServices();
    TMainForm main;
    tnk::messages::send(&main, MsgProgramCommand, 2, 0);
    ASSERT_TRUE(main.StatusLine()->text().startsWith(QStringLiteral("0 QSOs")))
        << main.StatusLine()->text().toStdString();
    // A saved QSO is announced by its typed notice; an import's end by the hint.
    DBForm().QSORowCount = 4;
    emit DatabaseNotifier().QSOsChanged(1, 4);
    EXPECT_TRUE(main.StatusLine()->text().startsWith(QStringLiteral("4 QSOs")))
        << main.StatusLine()->text().toStdString();
    DBForm().QSORowCount = 388;
    emit DatabaseNotifier().HintChanged();
    EXPECT_TRUE(main.StatusLine()->text().startsWith(QStringLiteral("388 QSOs")))
        << main.StatusLine()->text().toStdString();
}

// Cancel at the question turns a wrong file into a fatal end: first the question with Ok and
// Cancel, then the fatal message, both naming the file. The connection must not stay open on the
// refused database.
TEST_F(DataModule, LogFileWithoutLogbookAsksAndCancelEndsTheProgram)
{
    const QString bad = otherDatabase(QStringLiteral("notalog.mdb"));
    answers = {TMsgBox::Cancel};
    EXPECT_THROW(DBForm().OpenLogDB(SettingsIni(), bad, false), TFatalExit);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, bad + QStringLiteral(" is not a correct DB - Type !\n\n"
                                                  "You should open a TARNWICK Log-DB for example TKLOG.MDB"));
    EXPECT_EQ(boxes[0].buttons, TMsgBox::Ok | TMsgBox::Cancel);
    EXPECT_EQ(boxes[1].text,
              QStringLiteral("An error occurred TARNWICK wird angehalten!\n\nIncorrect DB-Type ") + bad +
                  QStringLiteral(", TARNWICK-DB expected"));
    EXPECT_EQ(exitCodes, std::vector<int>{999});
    EXPECT_TRUE(LogDBState().FatalErrorRaised);
    EXPECT_FALSE(DBForm().MTNKDB->Connected());
}

// Ok leads to the file dialog, whose choice is opened within the same call. One box in total shows
// that the second file was accepted without a further question.
TEST_F(DataModule, OkOnAWrongFileLetsTheOperatorChooseAnother)
{
    const QString bad = otherDatabase(QStringLiteral("notalog.mdb"));
    const QString good = home->file(QStringLiteral("mylog.mdb"));
    CreateLogFile(good);
    answers = {TMsgBox::Ok};
    chooseInDialog(good);
    EXPECT_TRUE(DBForm().OpenLogDB(SettingsIni(), bad, false));
    EXPECT_EQ(DBForm().MTNKDB->Database(), good);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(exitCodes.empty());
}

// The file is plain text, not a database at all, so even the attempt to open it must leave its
// bytes as they were.
TEST_F(DataModule, CancelInTheFileDialogAfterAForeignFileEndsWithoutTouchingIt)
{
    const QString foreign = home->file(QStringLiteral("letter.mdb"));
    const QByteArray letter = QByteArrayLiteral("Dear OM, thanks for the QSO on 20 m.\n");
    {
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(letter);
    }
    answers = {TMsgBox::Ok}; // choose another file, then cancel the file dialog
    onModal = [](QDialog &) { return int(QDialog::Rejected); };
    EXPECT_THROW(DBForm().OpenLogDB(SettingsIni(), foreign, false), TFatalExit);
    EXPECT_EQ(exitCodes, std::vector<int>{999});
    ASSERT_EQ(boxes.size(), 2u); // the question, then the fatal message; never the question again
    EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("Incorrect DB-Type")));
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), letter);
    // A database engine may put a journal or similar file beside the one it opens; none may remain
    // next to a foreign file.
    EXPECT_EQ(QDir(home->path()).entryList({QStringLiteral("letter.mdb-*")}, QDir::Files), QStringList());
}

// A restore ended between moving the log aside and putting the new one in leaves it as "_BAK" only;
// a killed restore's unfinished file goes.
TEST_F(DataModule, ALogLeftOnlyAsItsBakCopyIsOfferedByName)
{
    // First half: only MYLOG_BAK.MDB and an unfinished part file exist, and Yes puts the copy back
    // as MYLOG.MDB. The copy's old name is gone afterwards, so it was moved and not duplicated.
    const QString log = home->file(QStringLiteral("MYLOG.MDB"));
    const QString bak = home->file(QStringLiteral("MYLOG_BAK.MDB"));
    CreateLogFile(bak);
    home->writeFile(QStringLiteral("MYLOG.MDB.$rs.part"), "half");
    answers = {TMsgBox::Yes};
    EXPECT_TRUE(DBForm().OpenLogDB(SettingsIni(), log, false));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(log) && boxes[0].text.contains(bak)) << boxes[0].text.toStdString();
    EXPECT_EQ(DBForm().MTNKDB->Database(), log);
    EXPECT_FALSE(QFileInfo::exists(bak));
    EXPECT_FALSE(QFileInfo::exists(home->file(QStringLiteral("MYLOG.MDB.$rs.part"))));

    // No keeps the copy and goes on as for any missing log.
    DBForm().CloseLogDB();
    // The first log is closed before this, so the second open starts without a connection. The log
    // restored above serves as the file chosen in the dialog, while the copy of OTHER.MDB must
    // survive the No.
    const QString other = home->file(QStringLiteral("OTHER.MDB"));
    CreateLogFile(DatabaseBackupName(other, false));
    boxes.clear();
    answers = {TMsgBox::No};
    chooseInDialog(log);
    EXPECT_TRUE(DBForm().OpenLogDB(SettingsIni(), other, false));
    EXPECT_EQ(DBForm().MTNKDB->Database(), log);
    EXPECT_TRUE(QFileInfo::exists(DatabaseBackupName(other, false)));
}

// What killed work left beside the log goes when the log is opened next; finished files stay.
TEST_F(DataModule, LeftoversOfKilledWorkGoWhenTheLogIsOpened)
{
    // The leftovers cover compaction with its journal, the backup copy, the staged restore and the
    // archive volumes in DBSave. A part name carries either nothing or six random characters
    // before ".part".
    const QString log = home->file(QStringLiteral("MYLOG.MDB"));
    CreateLogFile(log);
    const QString compacted = TADOXCatalog::CompactTempFileName(log);
    const QString copy = DatabaseBackupName(log, true);
    const QStringList leftovers = {compacted,
                                   compacted + QStringLiteral("-journal"),
                                   copy + QStringLiteral(".Xy12Ab.part"),
                                   copy + QStringLiteral(".part"),
                                   RestoreStagingName(log) + QStringLiteral(".AbCd12.part"),
                                   home->file(QStringLiteral("DBSave/DL1ABC_20050301.ZIP.q1W2e3.part")),
                                   home->file(QStringLiteral("DBSave/DL1ABC_20050301.002.q1W2e3.part"))};
    // The last name starts like the log and ends in ".part", but "notes" has five letters and is
    // no random part, so it must be taken for the operator's own file.
    const QStringList kept = {copy, home->file(QStringLiteral("DBSave/DL1ABC_20050301.ZIP")),
                              home->file(QStringLiteral("MYLOG.MDB.notes.part"))};
    ASSERT_TRUE(QDir().mkpath(home->file(QStringLiteral("DBSave"))));
    // The helper takes names relative to the program folder, while the lists hold full paths.
    for (const QString &file : leftovers + kept)
        home->writeFile(QDir(home->path()).relativeFilePath(file), "x");

    EXPECT_TRUE(DBForm().OpenLogDB(SettingsIni(), log, false));
    for (const QString &file : leftovers)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    for (const QString &file : kept)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

// The start takes away what killed exports, settings writes and compactions left in the program
// folder, whichever file they were for; finished files and names that only look alike stay.
TEST_F(DataModule, LeftoversInTheProgramFolderGoAtTheStart)
{
    // Part files for any base name go, and so do compaction files in either letter case, "$mb" and
    // "$MB", with their journals.
    const QStringList leftovers = {"TARNWIK5.INI.q1W2e3.part", "Exporttest.txt.Ab12Cd.part", "DEZOZIV.$mb",
                                   "DEZOZIV.$mb-journal", "TKTEMP.$MB"};
    // Near misses: "notes.part" has no random part, "Ab12C" has five characters instead of six,
    // and "mb.txt" only resembles the compaction ending. The part file in DBSave would match by
    // name but lies in a subfolder, which this cleanup leaves alone.
    const QStringList kept = {"TARNWIK5.INI",       "DEZOZIV.MDB", "notes.part",
                              "LOG.DAT.Ab12C.part", "mb.txt",      "DBSave/DL1ABC.ZIP.q1W2e3.part"};
    ASSERT_TRUE(QDir().mkpath(home->file(QStringLiteral("DBSave"))));
    for (const QString &name : leftovers + kept)
        home->writeFile(name, "x");
    RemoveProgramFolderLeftovers(home->path());
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(home->file(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(home->file(name))) << name.toStdString();
}

// Two witnesses tell whether the log was connected again: the hook counts upgrades, which come
// with every connect, and the sequence number set to 41 must still give 42 as the next one.
TEST_F(DataModule, TheOpenLogIsNotReopenedWhenTheDialogIsCancelled)
{
    OpenFixtureLog();
    DBForm().SetQSOSeqNr(41);
    int upgrades = 0;
    LogDBUpgradeHook() = [&](TdbformP &, TTNKINI &) { ++upgrades; };
    // Another letter case names no file here, so the dialog comes; Cancel keeps the current log.
    EXPECT_TRUE(DBForm().OpenLogDB(SettingsIni(), logFile.toUpper(), false));
    EXPECT_EQ(upgrades, 0);
    EXPECT_EQ(DBForm().PeekQSOSeqNr(), 42);
    EXPECT_TRUE(boxes.empty());

    // Another file is connected anew, with the upgrade of every connect.
    const QString other = home->file(QStringLiteral("other.mdb"));
    CreateLogFile(other);
    EXPECT_TRUE(DBForm().OpenLogDB(SettingsIni(), other, false));
    EXPECT_EQ(upgrades, 1);
    EXPECT_EQ(DBForm().MTNKDB->Database(), other);
}

// A log is recognised by the file it leads to, not by the text of its path: the link ends at the
// open file and changes nothing. The lower-case name is a separate file, which needs a file system
// that tells letter case apart.
TEST_F(DataModule, AnotherPathToTheOpenLogKeepsItButAnotherLetterCaseIsAnotherLog)
{
    OpenFixtureLog();
    DBForm().SetQSOSeqNr(41);
    int upgrades = 0;
    LogDBUpgradeHook() = [&](TdbformP &, TTNKINI &) { ++upgrades; };
    const QString link = home->file(QStringLiteral("link.mdb"));
    ASSERT_TRUE(QFile::link(logFile, link));
    EXPECT_TRUE(DBForm().OpenLogDB(SettingsIni(), link, false));
    EXPECT_EQ(upgrades, 0);
    EXPECT_EQ(DBForm().PeekQSOSeqNr(), 42);

    const QString lower = home->file(QStringLiteral("tklog.mdb"));
    CreateLogFile(lower);
    EXPECT_TRUE(DBForm().OpenLogDB(SettingsIni(), lower, false));
    EXPECT_EQ(upgrades, 1);
    EXPECT_EQ(DBForm().MTNKDB->Database(), lower);
    EXPECT_TRUE(boxes.empty());
}

// The folder name alone has 90 characters, so both paths are longer than that. The same full path
// must come back from the state, the settings and the connection; a field of limited length on the
// way would cut it.
TEST_F(DataModule, LongPathsAreKeptWhole)
{
    const QString folder = home->file(QString(90, u'd'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString log = folder + QStringLiteral("/log.mdb");
    const QString stat = folder + QStringLiteral("/stat.mdb");
    CreateLogFile(log);
    CreateNewStatDatabase(stat);
    EXPECT_TRUE(DBForm().OpenLogDB(SettingsIni(), log, false));
    EXPECT_EQ(LogDBState().LogDBFileName, log);
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("COMMON"), QStringLiteral("LOGDB")), log);
    EXPECT_TRUE(DBForm().OpenStatDB(SettingsIni(), stat, false));
    EXPECT_TRUE(
        DBForm().OpenStatDB(SettingsIni(), stat, true)); // the dialog is cancelled: the open file stays
    EXPECT_EQ(DBForm().MyStatDB->Database(), stat);
    EXPECT_TRUE(exitCodes.empty());
}

// The seam has to be set before the first DBForm() call, because the module hands over folder and
// formats while it is being made.
TEST_F(DataModule, TheQueryModelGetsItsFolderAndDateFormatsWhenTheModuleIsMade)
{
    const QString saved = ProgramValues().ShortDateFormatCopy;
    // A known value makes the result independent of the locale: it comes first in the list,
    // followed by four fixed formats. The old value is put back as soon as the module exists.
    ProgramValues().ShortDateFormatCopy = QStringLiteral("dd.MM.yyyy");
    QString folder, formats;
    LogviewSeam().SetupQueryModel = [&](const QString &f, const QString &d) {
        folder = f;
        formats = d;
    };
    DBForm();
    ProgramValues().ShortDateFormatCopy = saved;
    EXPECT_EQ(folder, ProgramDir() + QStringLiteral("Reports"));
    EXPECT_EQ(formats, QStringLiteral("dd.MM.yyyy,dd.mm.yyyy,mm/dd/yy,dd/mm/yyyy,mm.dd.yyyy"));
}

// Without a statistics file a new one is made and filled, with no question asked; a database of
// another kind is refused like a wrong log, by a question and then a fatal end.
TEST_F(DataModule, MissingStatisticsFileIsCreatedAndAWrongOneRefused)
{
    EXPECT_TRUE(DBForm().OpenStatDB(SettingsIni(), QString(), false));
    EXPECT_TRUE(QFileInfo(statFile).isFile());
    QStringList constants;
    tnk::jet::Query query = DBForm().MyStatDB->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM INF_TNKCONST"));
    ASSERT_TRUE(query.next());
    // The new file must hold 58 constants, written as the sum of its four groups so that a change
    // to one group is easy to follow.
    EXPECT_EQ(query.value(0).toInt(), 6 + 6 + 22 + 24);
    EXPECT_EQ(DBForm()
                  .MyStatDB
                  ->Scalar(QStringLiteral("SELECT RValueShort FROM INF_TNKREFT WHERE RName = "
                                          "'AWDSTATUS' AND RKey = 11"))
                  .toString(),
              QStringLiteral("Submitted"));

    const QString bad = otherDatabase(QStringLiteral("notstat.mdb"));
    answers = {TMsgBox::Cancel};
    EXPECT_THROW(DBForm().OpenStatDB(SettingsIni(), bad, false), TFatalExit);
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("DEZOZIV.MDB")));
    EXPECT_TRUE(boxes[1].text.endsWith(QStringLiteral("Statistic-DB expected")));
}

// The explanation is built from the context, the error's message, a heading and one indented line
// for the engine error. It is stored in LastDBErrorText in every case, and the last argument
// decides whether it is also shown in a box.
TEST_F(DataModule, DatabaseErrorTextHasContextMessageAndEngineLines)
{
    OpenFixtureLog();
    try {
        MainConnection().Execute(QStringLiteral("INSERT INTO NOPE (A) VALUES (1)"));
        FAIL() << "the statement must fail";
    } catch (const tnk::jet::DbError &error) {
        const QStringList lines = ExplainDatabaseError(LogDBState(), ProgramValues(), error,
                                                       QStringLiteral("Saving the QSO"), false)
                                      .split(u'\n');
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], QStringLiteral("Saving the QSO"));
        EXPECT_EQ(lines[1], error.message());
        EXPECT_EQ(lines[2], QStringLiteral("DB-Error:"));
        EXPECT_TRUE(
            lines[3].startsWith(QStringLiteral("   ") + error.message() + QStringLiteral(" Errorcode  ")));
        EXPECT_EQ(LogDBState().LastDBErrorText, lines.join(u'\n'));
        EXPECT_TRUE(boxes.empty());

        // Without a context the text begins with the message itself, with no empty line before it.
        ExplainDatabaseError(LogDBState(), ProgramValues(), error, QString(), true);
        EXPECT_TRUE(LogDBState().LastDBErrorText.startsWith(error.message() + QStringLiteral("\nDB-Error:")));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, LogDBState().LastDBErrorText);
    }
    // "%2" in an engine message looks like a placeholder of QString::arg and must come through
    // unchanged in both places. The 1 given to the error appears as code and as number.
    ExplainDatabaseError(LogDBState(), ProgramValues(),
                         tnk::jet::DbError(QStringLiteral("near \"%2\": syntax error"), {}, 1), QString(),
                         false);
    EXPECT_EQ(LogDBState().LastDBErrorText,
              QStringLiteral("near \"%2\": syntax error\nDB-Error:\n"
                             "   near \"%2\": syntax error Errorcode  1, Errornumber 1"));
    // Not a database error: context and message only.
    ExplainDatabaseError(LogDBState(), ProgramValues(), std::runtime_error("plain"), QStringLiteral("ctx"),
                         false);
    EXPECT_EQ(LogDBState().LastDBErrorText, QStringLiteral("ctx\nplain"));
}

// A second begin joins the open transaction instead of nesting, so one rollback undoes both
// inserts and one commit or rollback ends everything. Code that calls begin twice must not expect
// the inner part to be undone alone.
TEST_F(DataModule, TransactionGuardHasOneLevel)
{
    OpenFixtureLog();
    const auto count = [this] { return Scalar(QStringLiteral("SELECT COUNT(*) FROM GRPNAME")).toInt(); };
    const int before = count();
    DBBeginTrans(MainConnection(), LogDBState());
    Exec(QStringLiteral("INSERT INTO GRPNAME (GRPID, NAME) VALUES (1, \"a\")"));
    DBBeginTrans(MainConnection(), LogDBState()); // absorbed
    Exec(QStringLiteral("INSERT INTO GRPNAME (GRPID, NAME) VALUES (2, \"b\")"));
    EXPECT_TRUE(LogDBState().InTransaction);
    DBRollbackTrans(MainConnection(), LogDBState());
    EXPECT_FALSE(LogDBState().InTransaction);
    // Rows 1 and 2 are both gone, although the second was inserted after the absorbed begin.
    EXPECT_EQ(count(), before);
    DBRollbackTrans(MainConnection(), LogDBState()); // nothing open: nothing happens
    DBCommitTrans(MainConnection(), LogDBState());

    DBBeginTrans(MainConnection(), LogDBState());
    Exec(QStringLiteral("INSERT INTO GRPNAME (GRPID, NAME) VALUES (3, \"c\")"));
    DBCommitTrans(MainConnection(), LogDBState());
    // Asks the engine itself, not only the program's own flag, so the two cannot drift apart
    // unnoticed.
    EXPECT_FALSE(MainConnection().Jet().inTransaction());
    EXPECT_EQ(count(), before + 1);
}

// The same failing connect is tried twice. With the engine answering, the missing file gives an
// ordinary DbError for the caller to handle; once the check reports no answer, it becomes a fatal
// end with a message.
TEST_F(DataModule, ASilentEngineIsFatalOtherConnectErrorsPassOn)
{
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD")); // the message is a key's text
    TdbformP &module = DBForm();
    module.MTNKDB->SetDatabase(home->file(QStringLiteral("gone.mdb")));
    EXPECT_THROW(module.Connect(SettingsIni()), tnk::jet::DbError);
    EXPECT_TRUE(exitCodes.empty());

    DatabaseEngineCheckHook() = [] { return false; };
    EXPECT_THROW(module.Connect(SettingsIni()), TFatalExit);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("\n\nDie Datenbank-Maschine antwortet nicht.")));
    EXPECT_EQ(exitCodes, std::vector<int>{999});
}

// Closing normally stores the compaction counter. After a fatal error the state cannot be relied
// on, so the stored value must stay 0 and not become 7, and the connection stays open, which lets
// the test read the value back.
TEST_F(DataModule, AfterAFatalErrorClosingWritesNothing)
{
    OpenFixtureLog();
    DBForm().CompactCounter = 7;
    EXPECT_THROW(FatalError(LogDBState(), ProgramValues(), QStringLiteral("stop")), TFatalExit);
    DBForm().CloseLogDB();
    EXPECT_TRUE(DBForm().MTNKDB->Connected()); // left as it was
    EXPECT_EQ(Scalar(QStringLiteral("select Info from Version where ID = 'COMPRESSCNT'")).toString(),
              QStringLiteral("0"));
}

// The repeating handler removes its own timer while it runs, and the one-shot timer goes by
// itself. Both handles must be unknown to the pool afterwards.
TEST_F(DataModule, TimerPoolRunsRepeatingAndOneShotHandlers)
{
    TTimerPool &pool = CommonTimerPool();
    int repeats = 0, once = 0;
    // Declared before Add so that the handler can capture it by reference. It is assigned when Add
    // returns, and the handler first runs in the event loop below, so it sees the real handle.
    int handle = 0;
    handle = pool.Add(
        [&] {
            if (++repeats == 3)
                pool.Remove(handle);
        },
        1);
    const int shot = pool.AddOneShot([&] { ++once; }, 1);
    EXPECT_EQ(pool.Interval(handle), 1);
    // Limits the wait to 3 seconds, so a timer that does not fire fails the checks below instead
    // of hanging the run.
    QDeadlineTimer deadline(3000);
    while ((repeats < 3 || once < 1) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Further rounds of events give a timer that was not really stopped the chance to fire again
    // and spoil the exact counts.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(pool.Contains(handle));
    EXPECT_FALSE(pool.Contains(shot));
    EXPECT_FALSE(pool.Remove(shot));
    // The pool is a child of the module, so it is destroyed together with it.
    EXPECT_EQ(pool.parent(), &DBForm());
}

} // namespace
