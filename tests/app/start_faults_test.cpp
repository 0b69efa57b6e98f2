// Starts of the program that meet a fault of their surroundings: a disk that runs full during the first
// start, and a desktop whose windows read the databases while the start still writes to them.

#include "program_fixture.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/db_archive.h"
#include "core/db/db_upgrade.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/maintenance/db_backup.h"
#include "core/maintenance/db_restore.h"
#include "core/shell/main_window.h"
#include "core/shell/startup.h"
#include "core/widgets/form_registry.h"
#include "core/widgets/messages.h"
#include "country/country_db.h"
#include "platform/jet/connection.h"
#include "platform/messages/window_messages.h"
#include "support/small_disk.h"
#include "support/test_support.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace tnk::test {
namespace {

// ---- a first start on a small disk ------------------------------------------------------------------

// What a first start of the real program on an empty folder of `room` bytes showed and left.
struct FirstStart {
    bool ran = false; // the small disk could be made
    int code = -1;
    QStringList messages;
    QString log;              // the program folder's log database
    int groupRows = -1;       // rows of the mode groups (REPMODE)
    bool crossTables = false; // BandXREF and ModeXREF are there
};

FirstStart FirstStartOn(const QString &folder, qint64 room)
{
    FirstStart result;
    QDir().mkpath(folder);
    std::unique_ptr<SmallDisk> disk;
    if (room > 0) {
        disk = std::make_unique<SmallDisk>(folder, room);
        if (!disk->Mounted())
            return result;
    }
    result.ran = true;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNWICK_HOME"), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TARNWICK_TEST_ANSWERS"), QStringLiteral("1"));
    env.insert(QStringLiteral("TARNWICK_CLOSE_AFTER_START"), QStringLiteral("1"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TNK_PROGRAM_FILE), {});
    if (!program.waitForFinished(300000)) {
        program.kill();
        program.waitForFinished();
        return result;
    }
    result.code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    // A message runs over its lines up to the program's next line of its own.
    bool inMessage = false;
    for (const QString &line : QString::fromUtf8(program.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QLatin1String("TARNWICK message: "))) {
            result.messages << line.mid(18);
            inMessage = true;
        } else if (line.startsWith(QLatin1String("TARNWICK "))) {
            inMessage = false;
        } else if (inMessage) {
            result.messages.last() += u'\n' + line;
        }
    }
    result.log = QDir(folder).filePath(DefaultLogDBName);
    if (result.code == 0 && QFileInfo::exists(result.log)) {
        tnk::jet::Connection log;
        log.open(result.log, tnk::jet::OpenMode::ReadOnly);
        result.crossTables = log.tableOrViewExists(QStringLiteral("BandXREF")) &&
                             log.tableOrViewExists(QStringLiteral("ModeXREF"));
        result.groupRows = log.scalar(QStringLiteral("SELECT count(*) FROM REPMODE")).toInt();
    }
    return result;
}

// A first start on a disk that runs full while the log's band and mode groups are built either stops
// with the one message that names the file and says why, or leaves a whole log: never a log without its
// groups and no word said. The sizes that meet those last writes lie just below the smallest room in
// which the start succeeds: it is searched for, then each size below it is started once.
TEST(FirstStartOnASmallDisk, EverySizeJustTooSmallStopsWithTheOneMessage)
{
    QTemporaryDir work;
    const FirstStart roomy = FirstStartOn(work.filePath(QStringLiteral("roomy")), 0);
    ASSERT_EQ(roomy.code, 0) << roomy.messages.join(" | ").toStdString();
    ASSERT_TRUE(roomy.crossTables);
    ASSERT_GT(roomy.groupRows, 0);
    const auto whole = [&](const FirstStart &s) {
        return s.code == 0 && s.messages.isEmpty() && s.crossTables && s.groupRows == roomy.groupRows;
    };

    constexpr qint64 kPage = 4096;
    qint64 small = 16 * kPage, large = 16 * 1024 * 1024;
    int starts = 0;
    const auto startOn = [&](qint64 room) {
        return FirstStartOn(work.filePath(QStringLiteral("start%1").arg(++starts)), room);
    };
    const FirstStart largest = startOn(large);
    if (!largest.ran)
        GTEST_SKIP() << "no small disk here";
    ASSERT_TRUE(whole(largest)) << largest.messages.join(" | ").toStdString();
    while (large - small > kPage) {
        const qint64 middle = (small + large) / 2 / kPage * kPage;
        (whole(startOn(middle)) ? large : small) = middle;
    }
    for (qint64 room = large - kPage; room >= large - 12 * kPage; room -= kPage) {
        SCOPED_TRACE(testing::Message()
                     << room / 1024 << " kB, the smallest whole start at " << large / 1024);
        const QString folder = work.filePath(QStringLiteral("window%1").arg(room));
        const FirstStart s = FirstStartOn(folder, room);
        if (whole(s))
            continue;
        EXPECT_EQ(s.code, 999 & 0xFF); // the fatal code as Linux passes it on
        ASSERT_EQ(s.messages.size(), 1) << s.messages.join(" | ").toStdString();
        EXPECT_TRUE(s.messages[0].contains(folder)) << s.messages[0].toStdString();
        EXPECT_TRUE(s.messages[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC))) ||
                    s.messages[0].contains(QLatin1String("disk is full")))
            << s.messages[0].toStdString();
    }
}

// ---- a start after a desktop of windows that read the log ---------------------------------------

// Starts of the program in this process, as its entry runs them: every subsystem registered, the main
// window and its deferred start; and its end, as File > Exit and the end of the process release it.
class StartsInProcess : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        LogDBUpgradeHook() = RunLogDBUpgrade;
        defaultAnswer = TMsgBox::Yes;
    }
    void TearDown() override
    {
        End();
        DataModuleTest::TearDown();
    }
    void Start()
    {
        ResetSettingsIni();
        ResetDBForm();
        ResetCheckDatabaseChanged();
        RegisterProgramServices();
        main = new TMainForm();
        main->show();
        try {
            tnk::messages::send(main.data(), MsgProgramCommand, 2, 0);
        } catch (const TFatalExit &) {
            // the fatal message was shown
        }
        QApplication::processEvents();
    }
    void End()
    {
        if (main) {
            main->close();
            delete main.data();
        }
        QList<QPointer<QWidget>> left;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parentWidget())
                left << w;
        for (const QPointer<QWidget> &w : left)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RunProcessEndReleases();
        FreePKList();
        SetSpotCheckFactory({});
        ResetSeams();
        ResetQsoEntryServices();
        ResetDBForm();
        UnloadDictionary();
        ResetSettingsIni();
    }
    void Menu(const char *name)
    {
        QAction *item = main->MenuAction(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
        QApplication::processEvents();
    }
    // Optionen > Sprache, the language typed into the dialog's list and taken with Return.
    void ChooseLanguage(const char *name)
    {
        onModal = [name](QDialog &dialog) {
            auto *language = dialog.findChild<QComboBox *>();
            if (dialog.objectName() != QLatin1String("LanguageDialog") || !language)
                return int(QDialog::Rejected);
            dialog.show();
            language->setFocus();
            KeyClicks(language, QString::fromLatin1(name));
            KeyClick(language, Qt::Key_Return);
            return dialog.result();
        };
        Menu("Language");
        onModal = nullptr;
    }
    // The classes of the windows open in the main window, sorted.
    QStringList OpenWindows() const
    {
        QStringList names;
        for (QWidget *w : FormRegistry().Forms())
            if (w != main.data())
                names << w->objectName();
        names.sort();
        return names;
    }
    // A log of `count` QSOs with their call-book rows and worked QTHs.
    static void AddQSOs(TZDQ_ADOConnection &log, int count)
    {
        log.Jet().beginTransaction();
        for (int n = 1; n <= count; ++n) {
            const QString call = QStringLiteral("DL%1A%2").arg(n % 10).arg(n, 4, 10, QLatin1Char('0'));
            log.Execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (:n, :call)",
                        {{"n", n}, {"call", call}});
            log.Execute(
                "INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_DXCC) VALUES (:n, :n, 'Home', 'DL')",
                {{"n", n}});
            log.Execute(
                "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
                "L_MyQTHID, L_Incomplete, L_QSL_SEND, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED, "
                "L_DATE, L_TIME) VALUES (:n, :call, :n, :n, 0, 5, 3, 1, 0, 0, 0, 0, 0, #05/01/2024#, "
                "#12:00:00#)",
                {{"n", n}, {"call", call}});
        }
        log.Jet().commit();
    }
    // Answers the dialogs the windows of the desktop open with: the call-book settings are taken as
    // they are, a report is chosen for the second log view, and the DXCC award is made and chosen.
    int AnswerWindowDialog(QDialog &dialog)
    {
        if (dialog.objectName() == QLatin1String("TRACBOptiondialog"))
            return int(QDialog::Accepted);
        if (auto *reports = dialog.findChild<QTreeWidget *>(QStringLiteral("ReportList"))) {
            if (reports->topLevelItemCount() == 0)
                return int(QDialog::Rejected);
            reports->setCurrentItem(reports->topLevelItem(0));
            control<QPushButton>(&dialog, "OKBtn")->click();
            return dialog.result();
        }
        if (auto *awards = dialog.findChild<QTreeView *>(QStringLiteral("AwardView"))) {
            dialog.show();
            if (awards->model()->rowCount() == 0) {
                TypeAndLeave(control<QLineEdit>(&dialog, "RepNameEdt"), QStringLiteral("DXCC"));
                auto *statistic = control<QComboBox>(&dialog, "statBox");
                statistic->setFocus();
                KeyClick(statistic, Qt::Key_Down); // the first statistic after the empty line: DXCC
                // All modes and all bands, the last items, checked with the space bar.
                for (const char *list : {"ModeBox", "Bandbox"}) {
                    auto *box = control<QListWidget>(&dialog, list);
                    box->setFocus();
                    box->setCurrentRow(box->count() - 1);
                    KeyClick(box, Qt::Key_Space);
                }
                control<QPushButton>(&dialog, "SaveBtn")->click();
            }
            // The awards stand under their group ("Private").
            const QModelIndex group = awards->model()->index(0, 0);
            awards->setCurrentIndex(awards->model()->index(0, 0, group));
            control<QPushButton>(&dialog, "OKBtn")->click();
            return dialog.result();
        }
        return int(QDialog::Rejected);
    }

    QPointer<TMainForm> main;
};

// A restored log with the QSO window, two log views, the DXCC statistics window and the DXCC quick view
// on the desktop, saved at the end: the next starts bring the windows back with no database error. The
// log views read the log as they scroll and so hold the read lock of the country database, whose tables
// the log links; the start writes the country database's language before they open.
TEST_F(StartsInProcess, ARestoredDesktopOfReadingWindowsStartsWithoutALockError)
{
    QDir().mkpath(home->file(QStringLiteral("Queries")));
    QFile::copy(QStringLiteral(TNK_DATA_SOURCE_DIR "/Reports/Logbuch.RPT"),
                home->file(QStringLiteral("Queries/Logbuch.RPT")));
    Start();
    ASSERT_TRUE(main->Initialized) << boxTexts().join(" | ").toStdString();
    AddQSOs(*DBForm().MTNKDB, 1500);
    // The log backed up and restored under another name, which the program opens from now on.
    DBForm().CloseLogDB();
    const QString archive = home->file(QStringLiteral("DBSave/TKLOG.ZIP"));
    ASSERT_TRUE(BackupDatabaseFile(logFile, archive, 0, QStringLiteral("evening"),
                                   home->file(QStringLiteral("DBSAVES.INI"))));
    const QString restored = home->file(QStringLiteral("RESTORED.MDB"));
    ASSERT_EQ(RestoreDatabaseFile(archive, false, restored), TRestoreOutcome::Restored);
    SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("LOGDB"), restored);
    End();

    Start();
    ASSERT_TRUE(main->Initialized) << boxTexts().join(" | ").toStdString();
    ASSERT_EQ(DBForm().MTNKDB->Database(), restored);
    onModal = [this](QDialog &dialog) { return AnswerWindowDialog(dialog); };
    for (const char *item :
         {"QSOaddieren1", "GridWindowMnu", "ShoeLogviewDlg", "SatisticMnu", "StatistikQuickView1"})
        Menu(item);
    const QStringList desktop = OpenWindows();
    ASSERT_EQ(desktop.size(), 5) << desktop.join(", ").toStdString();
    Menu("SaveDesktopatExit");
    ASSERT_TRUE(main->SaveDesktopAtExit);
    End();

    for (int again = 1; again <= 2; ++again) {
        SCOPED_TRACE(again);
        boxes.clear();
        Start();
        ASSERT_TRUE(main->Initialized);
        for (const QString &text : boxTexts())
            EXPECT_FALSE(text.contains(QLatin1String("locked"))) << text.toStdString();
        EXPECT_EQ(OpenWindows(), desktop);
        End();
    }
}

// The language chosen (Optionen > Sprache) while a log view the desktop brought back still reads its
// 1,000 QSOs, scrolled part of the way: no lock error, the country database's language row is written,
// the view's column heads read the new language, and the view reads on to its last QSO.
TEST_F(StartsInProcess, TheLanguageChosenWhileARestoredLogViewReadsChangesEverywhere)
{
    Start();
    ASSERT_TRUE(main->Initialized) << boxTexts().join(" | ").toStdString();
    AddQSOs(*DBForm().MTNKDB, 1000);
    Menu("GridWindowMnu");
    Menu("SaveDesktopatExit");
    ASSERT_TRUE(main->SaveDesktopAtExit);
    End();

    boxes.clear();
    Start();
    ASSERT_TRUE(main->Initialized) << boxTexts().join(" | ").toStdString();
    ASSERT_EQ(OpenWindows(), QStringList{QStringLiteral("TGridLogWindow")});
    QWidget *logView = FormRegistry().Forms().constLast();
    auto *grid = logView->findChild<QTreeView *>();
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    for (int page = 0; page < 3; ++page)
        KeyClick(grid, Qt::Key_PageDown);
    QApplication::processEvents();
    ASSERT_TRUE(grid->model()->canFetchMore(QModelIndex())) << "the view read all its rows at once";

    ChooseLanguage("English");
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    ASSERT_NE(Dictionary(), nullptr);
    EXPECT_EQ(Dictionary()->Language(), 0);
    TZDQ_ADOConnection &country = *GetCtryDBForm().MCtryDB;
    EXPECT_EQ(country.Scalar(QStringLiteral("SELECT [Language] FROM Language_Tab WHERE ID = 0")).toString(),
              country.Scalar(QStringLiteral("SELECT ID FROM Language_Tab WHERE [Language] LIKE 'Eng%'"))
                  .toString());
    QStringList heads;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        heads << grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(heads.join(", "),
              "QSO no., Call, Date, Time, Band, Mode, QRG, RST sent, RST rcvd, Name, QTH, DXCC, "
              "QSL sent, QSL rcvd, Note");

    KeyClick(grid, Qt::Key_End, QString(), Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(grid->model()->rowCount(), 1000);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
}

// Another program holds the country database while the language is chosen: the program takes the
// language, and the message says what stays as it was.
TEST_F(StartsInProcess, TheLanguageChosenWhileAnotherProgramHoldsTheCountryDatabaseSaysWhatStays)
{
    Start();
    ASSERT_TRUE(main->Initialized) << boxTexts().join(" | ").toStdString();
    tnk::jet::Connection other;
    other.open(SettingsIni().ReadString(QStringLiteral("COMMON"), QStringLiteral("CTRYDB")));
    other.beginTransaction();
    other.scalar(QStringLiteral("SELECT count(*) FROM DXCC_Tab"));
    ChooseLanguage("English");
    other.rollback();
    ASSERT_NE(Dictionary(), nullptr);
    EXPECT_EQ(Dictionary()->Language(), 0);
    EXPECT_EQ(main->MenuAction(QStringLiteral("Language"))->text(), QStringLiteral("&Language"));
    ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join(" | ").toStdString();
    EXPECT_TRUE(boxTexts()[0].startsWith(
        QStringLiteral("The country database goes on naming the countries in the previous language: ")))
        << boxTexts()[0].toStdString();
}

// A database that fails in a step of the start is named in the message together with the step.
TEST_F(StartsInProcess, ADatabaseFailureOfTheStartNamesTheFileAndTheStep)
{
    Start();
    ASSERT_TRUE(main->Initialized) << boxTexts().join(" | ").toStdString();
    const QString country = SettingsIni().ReadString(QStringLiteral("COMMON"), QStringLiteral("CTRYDB"));
    End();
    // Another program reads the country database while the start would store its language there.
    tnk::jet::Connection other;
    other.open(country);
    other.execute(QStringLiteral("UPDATE Language_Tab SET [Language] = '0' WHERE ID = 0"));
    other.beginTransaction();
    other.scalar(QStringLiteral("SELECT count(*) FROM DXCC_Tab"));
    boxes.clear();
    Start();
    other.rollback();
    ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join(" | ").toStdString();
    EXPECT_TRUE(boxTexts()[0].contains(QDir::toNativeSeparators(country))) << boxTexts()[0].toStdString();
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("Sprache an die Länder-Datenbank übergeben")))
        << boxTexts()[0].toStdString();
}

} // namespace
} // namespace tnk::test
