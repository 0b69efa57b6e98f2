/*
 * Drives the program from its start to its closing. Constructing TMainForm reads the settings and
 * the language; MsgProgramCommand with code 2 then opens the statistics, country and log databases
 * in that order, and Initialized tells that the start is complete. The tests replace the callbacks
 * in StartupServices() and the seams to record calls or to fail, and read the message texts from
 * boxes. Commands go out by send where the result is checked at once, and by post where the event
 * loop has to run the start. ProgramValues() is shared by all tests, so those that close the
 * window put ProgramClosing back.
 */
#include "core/fixtures/shell_fixture.h"

#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/station_seam.h"
#include "core/shell/main_window.h"
#include "core/shell/startup.h"
#include "core/widgets/messages.h"
#include "core/widgets/splash_screen.h"
#include "platform/files/whole_file.h"
#include "platform/instance/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <stdexcept>

using Startup = ShellTest;

namespace {
// Records the exit code instead of ending the test process.
struct ExitRecorder {
    // The hook keeps a pointer to this recorder, so the destructor has to clear it before the
    // object goes. The hook returns to its caller, which means that code after an exit request
    // still runs in these tests.
    ExitRecorder()
    {
        ProcessExitHook() = [this](int c) { code = c; };
    }
    ~ExitRecorder() { ProcessExitHook() = nullptr; }
    // Stays -1 as long as no exit was requested.
    int code = -1;
};
} // namespace

TEST_F(Startup, SecondStartBringsTheRunningOneForwardAndCreatesNothing)
{
    // The running one works on this program folder.
    tnk::instance::SingleInstance running(
        tnk::instance::SingleInstance::keyForProgram(QCoreApplication::applicationFilePath(), ProgramDir()));
    ASSERT_TRUE(running.tryAcquire());
    QWidget runningWindow;
    runningWindow.showMinimized();
    QObject::connect(&running, &tnk::instance::SingleInstance::activationRequested, &runningWindow,
                     [&] { tnk::instance::bringWindowForward(&runningWindow); });
    // Counted after runningWindow exists, so that a window made by the second start is the only
    // thing that could change the number.
    const int windowsBefore = int(QApplication::topLevelWidgets().size());

    TProgramStart second = StartProgram();
    EXPECT_TRUE(second.anotherInstanceRuns);
    EXPECT_EQ(second.mainForm, nullptr);
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windowsBefore);
    EXPECT_FALSE(QFileInfo::exists(home->file(QStringLiteral("TARNWIK5.INI"))));
    // The request to come forward arrives through the event loop, hence the wait.
    EXPECT_TRUE(waitFor([&] { return !(runningWindow.windowState() & Qt::WindowMinimized); }));
}

TEST_F(Startup, FirstStartCopiesTheOldSettingsFile)
{
    // ZeroPrint holds a switch and a character code: "1,216" turns the slashed zero on and selects
    // character 216. The old file stays where it is; its values must reach the program through the
    // new one.
    home->writeFile(QStringLiteral("TARNWICK.INI"), "[COMMON]\nZeroPrint=1,216\nSaveDeskTop=1\n");
    TMainForm main;
    EXPECT_TRUE(QFileInfo::exists(home->file(QStringLiteral("TARNWICK.INI"))));
    EXPECT_TRUE(QFileInfo::exists(home->file(QStringLiteral("TARNWIK5.INI"))));
    EXPECT_TRUE(QFileInfo(home->file(QStringLiteral("INI"))).isDir());
    EXPECT_TRUE(main.SaveDesktopAtExit);
    EXPECT_TRUE(ProgramValues().PrintSlashedZero);
    EXPECT_EQ(ProgramValues().SlashedZeroChar, 216);
}

TEST_F(Startup, ZeroPrintAndLanguageSettings)
{
    home->writeFile(QStringLiteral("TARNWIK5.MLD"),
                    "Deutsch\tEnglish\tFrancais\tItaliano\nJa\tYes\tOui\tSi\n");
    // The language number counts the columns after Deutsch, which is -1: English is 0 and Francais
    // 1. A number outside the file's columns, such as -5, and an empty value both fall back to -1.
    // In "1, 48" the blank before the code must not matter.
    const struct {
        const char *zeroPrint;
        bool on;
        const char *language;
        int expectedLanguage;
    } cases[] = {
        {"1,216", true, "-5", -1}, {"0,216", false, "1", 1}, {"", false, "", -1}, {"1, 48", true, "-1", -1}};
    for (const auto &c : cases) {
        // Drops the settings of the previous round, so that the file written next is the one that
        // gets read.
        ResetSettingsIni();
        home->writeFile(QStringLiteral("TARNWIK5.INI"),
                        QStringLiteral("[COMMON]\nZeroPrint=%1\nLanguage=%2\n")
                            .arg(QString::fromLatin1(c.zeroPrint), QString::fromLatin1(c.language))
                            .toUtf8());
        // Starts from the opposite value, so the check passes only if the constructor really sets
        // the switch, also for the empty ZeroPrint.
        ProgramValues().PrintSlashedZero = !c.on;
        TMainForm main;
        EXPECT_EQ(ProgramValues().PrintSlashedZero, c.on) << c.zeroPrint;
        if (c.on) {
            EXPECT_EQ(ProgramValues().SlashedZeroChar,
                      QString::fromLatin1(c.zeroPrint).section(QLatin1Char(','), 1).trimmed().toInt());
        }
        ASSERT_NE(Dictionary(), nullptr);
        EXPECT_EQ(Dictionary()->Language(), c.expectedLanguage) << c.language;
        EXPECT_EQ(ProgramValues().LanguageName, Dictionary()->LanguageName());
    }
}

TEST_F(Startup, FailedStatisticsDatabaseEndsWith999BeforeTheLogDatabase)
{
    ExitRecorder exit;
    bool logTouched = false;
    StartupServices().OpenStatDB = [](const QString &, bool) { return false; };
    // The assignment is also the return value: the callback notes the call and reports success.
    StartupServices().OpenLogDB = [&](const QString &, bool) { return logTouched = true; };
    StartupServices().DisconnectLogDB = [&] { logTouched = true; };
    TMainForm main;
    ShowSplashScreen();
    // Send handles the command before it returns, so the exit code can be checked in the next
    // line.
    tnk::messages::send(&main, MsgProgramCommand, 2, 0);
    EXPECT_EQ(exit.code, 999);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Der Start ist fehlgeschlagen")));
    EXPECT_FALSE(logTouched);
    EXPECT_FALSE(main.Initialized);
    // The recorded exit leaves the process running, so the splash screen is released here and does
    // not reach the next test.
    ReleaseSplashScreen();
}

TEST_F(Startup, ExceptionWhileOpeningStatisticsIsAFailedStart)
{
    ExitRecorder exit;
    // A throw has to count like a returned false and lead to the same exit code.
    StartupServices().OpenStatDB = [](const QString &, bool) -> bool { throw std::runtime_error("no file"); };
    TMainForm main;
    tnk::messages::send(&main, MsgProgramCommand, 2, 0);
    EXPECT_EQ(exit.code, 999);
}

TEST_F(Startup, ExceptionInALaterStepIsShownAndTheProgramGoesOn)
{
    ExitRecorder exit;
    home->writeFile(QStringLiteral("TARNWIK5.INI"), "[COMMON]\nCTRYDB=ctry.mdb\nLOGDB=mylog.mdb\n");
    // Records the order of the opening steps. Each callback appends its name and, through the
    // comma operator, returns true. The database names come from CTRYDB and LOGDB in the file
    // above.
    QStringList calls;
    StartupServices().OpenStatDB = [&](const QString &, bool) {
        return calls << QStringLiteral("stat"), true;
    };
    StartupServices().OpenCtryDB = [&](const QString &n, bool) {
        return calls << QStringLiteral("ctry:") + n, true;
    };
    StartupServices().DisconnectLogDB = [&] { calls << QStringLiteral("disconnect"); };
    StartupServices().OpenLogDB = [&](const QString &n, bool) {
        return calls << QStringLiteral("log:") + n, true;
    };
    // The databases decide whether the start fails; a throw in this step may only cost a message,
    // and the servers must still be started.
    ClusterSeam().LoadDXSoundSettings = [] { throw std::runtime_error("Sound folder missing"); };
    bool serversStarted = false;
    ClusterSeam().TCPStartAutostartServers = [&] { serversStarted = true; };
    TMainForm main;
    ShowSplashScreen();
    // Post only queues the command. The start runs inside waitFor(), which turns the event loop
    // until Initialized is set.
    tnk::messages::post(&main, MsgProgramCommand, 2, 0);
    ASSERT_TRUE(waitFor([&] { return main.Initialized; }));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("stat"), QStringLiteral("ctry:ctry.mdb"),
                                  QStringLiteral("disconnect"), QStringLiteral("log:mylog.mdb")}));
    EXPECT_EQ(exit.code, -1);
    EXPECT_EQ(SplashScreen(), nullptr);
    EXPECT_TRUE(serversStarted);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Sound folder missing"));
}

// A full disk refuses every write of the settings file: the databases still open, and the start ends
// with one message that names the file and says why.
TEST_F(Startup, OnAFullDiskTheLogStillOpensAndTheMessageNamesTheFileAndTheCause)
{
    ExitRecorder exit;
    QStringList calls;
    StartupServices().OpenStatDB = [&](const QString &, bool) {
        return calls << QStringLiteral("stat"), true;
    };
    // As the country database does: its settings write comes once the database is open.
    StartupServices().OpenCtryDB = [&](const QString &, bool) {
        calls << QStringLiteral("ctry");
        SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("CTRYDB"),
                                  QStringLiteral("c.mdb"));
        return true;
    };
    StartupServices().DisconnectLogDB = [] {};
    StartupServices().OpenLogDB = [&](const QString &, bool) { return calls << QStringLiteral("log"), true; };
    TMainForm main;
    // Set up after main, so the constructor still writes normally, and destroyed before main, so
    // its destructor does too. Only writes to a file of this name fail.
    tnk::files::InjectedWriteFailure full(tnk::files::WriteStep::Flush, ENOSPC,
                                          QStringLiteral("TARNWIK5.INI"));
    tnk::messages::post(&main, MsgProgramCommand, 2, 0);
    ASSERT_TRUE(waitFor([&] { return main.Initialized; }));
    // The failed write in the country step must not break the chain: the log comes after it and
    // still has to open.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("stat"), QStringLiteral("ctry"), QStringLiteral("log")}));
    EXPECT_EQ(exit.code, -1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                            .arg(QDir::toNativeSeparators(SettingsIni().GetFileName()),
                                 QString::fromLocal8Bit(std::strerror(ENOSPC))));
}

// The operator closes the program while its log opens: the start ends there, and nothing touches the
// window that is gone.
TEST_F(Startup, AWindowClosedWhileItStartsEndsTheStartQuietly)
{
    ExitRecorder exit;
    int started = 0;
    // On the heap, because the window is deleted in the middle of its own start; alive turns null
    // at that moment.
    auto *main = new TMainForm;
    QPointer<TMainForm> alive(main);
    QObject::connect(main, &TMainForm::Started, [&] { ++started; });
    StartupServices().OpenStatDB = [](const QString &, bool) { return true; };
    StartupServices().OpenCtryDB = [](const QString &, bool) { return true; };
    StartupServices().DisconnectLogDB = [] {};
    StartupServices().OpenLogDB = [&](const QString &, bool) {
        // The timer fires only when events are processed after this callback has returned. The
        // start therefore has to notice, once it has let events run, that its window no longer
        // exists.
        QTimer::singleShot(0, [&] { delete alive.data(); });
        return true;
    };
    tnk::messages::post(main, MsgProgramCommand, 2, 0);
    ASSERT_TRUE(waitFor([&] { return alive.isNull(); }));
    // One more round of events, so that anything still queued for the deleted window would show up
    // before the checks.
    QApplication::processEvents();
    EXPECT_EQ(started, 0);
    EXPECT_EQ(exit.code, -1);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Startup, ClosingSavesLanguageDesktopSwitchAndWindowPosition)
{
    int desktopSaves = 0;
    bool transFreed = false;
    StationSeam().FreeTransControl = [&] { transFreed = true; };
    {
        // The block destroys the window before the file is checked, so whatever is saved by the
        // closing or by the destructor is in place.
        TMainForm main;
        main.SaveDesktopAtExit = true;
        main.SaveDesktop = [&] { ++desktopSaves; };
        main.close();
        EXPECT_TRUE(ProgramValues().ProgramClosing);
    }
    // This value is global and would make the following tests look like a program that is closing.
    ProgramValues().ProgramClosing = false;
    TTNKINI &ini = SettingsIni();
    EXPECT_EQ(ini.ReadString(QStringLiteral("COMMON"), QStringLiteral("SaveDeskTop")), QStringLiteral("1"));
    // The default 7 tells a missing entry from a saved -1.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("COMMON"), QStringLiteral("Language"), 7), -1);
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Rotor"), QStringLiteral("Left")));
    EXPECT_FALSE(ini.ReadString(QStringLiteral("DESKTOP_Default"), QStringLiteral("WindowPos")).isEmpty());
    EXPECT_EQ(desktopSaves, 1);
    EXPECT_TRUE(transFreed);
}

// The program started on a full disk ends when its main window is closed: the window position and the
// desktop are not kept, the rest of the closing still runs, and the message names the file and the cause.
TEST_F(Startup, AfterAStartOnAFullDiskClosingTheMainWindowEndsTheProgram)
{
    ExitRecorder exit;
    bool transFreed = false;
    int desktopSaves = 0;
    StationSeam().FreeTransControl = [&] { transFreed = true; };
    StartupServices().OpenCtryDB = [](const QString &, bool) {
        SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("CTRYDB"),
                                  QStringLiteral("c.mdb"));
        return true;
    };
    // Set up before StartProgram() and in force to the end of the test, so that the start and the
    // closing both meet the full disk.
    tnk::files::InjectedWriteFailure full(tnk::files::WriteStep::Flush, ENOSPC,
                                          QStringLiteral("TARNWIK5.INI"));
    TProgramStart start = StartProgram();
    ASSERT_NE(start.mainForm, nullptr);
    // The window is deleted in the course of the closing, which the null check after exec() relies
    // on.
    QPointer<TMainForm> main(start.mainForm);
    main->SaveDesktopAtExit = true;
    main->SaveDesktop = [&] {
        // Counted before the write, so the call is seen even if the write throws.
        ++desktopSaves;
        SettingsIni().WriteString(QStringLiteral("DESKTOP_Default"), QStringLiteral("Windows"),
                                  QStringLiteral("1"));
    };
    QObject::connect(main, &TMainForm::Started, main, [&] {
        main->move(main->pos() + QPoint(7, 5)); // a position to keep
        // Closes from the next round of the event loop, after the handlers of Started have
        // returned.
        QTimer::singleShot(0, main, [&] { main->close(); });
    });
    // Ends the loop when the program does not.
    QTimer stuck;
    // After 30 seconds exec() returns 1, and the test fails where it would otherwise hang.
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(exit.code, -1);
    EXPECT_EQ(desktopSaves, 1);
    EXPECT_TRUE(transFreed);
    const QString unwritable = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                   .arg(QDir::toNativeSeparators(SettingsIni().GetFileName()),
                                        QString::fromLocal8Bit(std::strerror(ENOSPC)));
    // At the closing both the window position and the desktop fail to be written, yet they add one
    // message between them.
    EXPECT_EQ(boxes, QStringList(2, unwritable)); // one at the end of the start, one at the closing
    ProgramValues().ProgramClosing = false;
}

TEST_F(Startup, AnotherDatabaseRebuildsTheListsAndAsksForTheOwnStation)
{
    int rebuilds = 0;
    int ownStation = 0;
    // The callback reads this variable by reference, so each new value below is what the next
    // check sees.
    QString connection = QStringLiteral("Provider=x;Data Source=/logs/A.MDB;Mode=Share");
    StartupServices().LogConnectionString = [&] { return connection; };
    StartupServices().RecreateBandModeLists = [&] { ++rebuilds; };
    StartupServices().LoadCurrentMyQTH = [] { return false; };
    QsoSeam().EditOwnStationConditions = [&] { ++ownStation; };
    // SetUp() has cleared the remembered database, so the first check counts as a change.
    // LoadCurrentMyQTH reports false, which brings the message and then the own station dialog.
    CheckDatabaseChanged();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(ownStation, 1);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("NEEDMYCONDS")});
    // Only the Data Source part is compared, without regard to case: /logs/A.MDB and /logs/a.mdb
    // are one database although the rest of the string differs.
    connection = QStringLiteral("Provider=x;Data Source=/logs/a.mdb");
    CheckDatabaseChanged(); // the same source in other letters
    EXPECT_EQ(rebuilds, 1);
    connection = QStringLiteral("Data Source=/logs/b.mdb");
    CheckDatabaseChanged();
    EXPECT_EQ(rebuilds, 2);
}

TEST_F(Startup, CommandCodesOfTheMainWindow)
{
    qintptr wizard = 0;
    int icomRuns = 0;
    bool icom = false;
    StartupServices().ContinueWizard = [&](qintptr c) { wizard = c; };
    StationSeam().IsICOMControl = [&] { return icom; };
    StationSeam().TransExecuteNextFunction = [&] { ++icomRuns; };
    TMainForm main;
    // Code 29 hands its second value on to the wizard. Code 31 runs the next radio function, but
    // only while IsICOMControl reports true.
    tnk::messages::send(&main, MsgProgramCommand, 29, 4711);
    EXPECT_EQ(wizard, 4711);
    tnk::messages::send(&main, MsgProgramCommand, 31, 0);
    EXPECT_EQ(icomRuns, 0); // not the ICOM driver
    icom = true;
    tnk::messages::send(&main, MsgProgramCommand, 31, 0);
    EXPECT_EQ(icomRuns, 1);
    tnk::messages::send(&main, MsgProgramCommand, 20, 0); // not the main window's
    // Code 20 must not be taken for the start command, which would set Initialized.
    EXPECT_FALSE(main.Initialized);
}

// What the operator chooses while the splash shows waits for nothing half opened: the menu, the tool
// panel and their keys do nothing until the databases are open, and work from then on.
TEST_F(Startup, MenuToolPanelAndKeysWorkOnlyOnceTheStartHasFinished)
{
    ExitRecorder exit;
    int qsoWindows = 0;
    QsoSeam().OpenQSOEntryWindow = [&](const QString &) { ++qsoWindows; };
    const auto pressCtrlA = [](QWidget *target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(target, &release);
    };
    QPointer<TMainForm> main;
    bool triedDuringStart = false;
    StartupServices().OpenStatDB = [](const QString &, bool) { return true; };
    StartupServices().OpenCtryDB = [](const QString &, bool) { return true; };
    StartupServices().DisconnectLogDB = [] {};
    // Uses main, which is assigned only after StartProgram() has returned. This works because the
    // databases are opened later, from the event loop in waitFor().
    StartupServices().OpenLogDB = [&](const QString &, bool) {
        // the databases are being opened: the operator tries the key, the menu and the tool panel
        triedDuringStart = true;
        EXPECT_FALSE(main->CommandsEnabled());
        // The window is made active in both rounds, so a key without effect here is due to the
        // unfinished start and not to a missing focus.
        QApplication::setActiveWindow(main);
        pressCtrlA(main);
        main->findChild<QPushButton *>(QStringLiteral("QSOWindowButton"))->click();
        EXPECT_FALSE(main->menuBar()->isEnabled());
        return true;
    };
    TProgramStart start = StartProgram(QStringLiteral("tnk-test-start-commands"));
    main = start.mainForm;
    ASSERT_TRUE(main);
    ASSERT_TRUE(waitFor([&] { return main->Initialized; }));
    // Without this check the test would pass even if the callback, with its own expectations, had
    // never run.
    EXPECT_TRUE(triedDuringStart);
    EXPECT_EQ(qsoWindows, 0);

    EXPECT_TRUE(main->CommandsEnabled());
    QApplication::setActiveWindow(main);
    pressCtrlA(main);
    main->findChild<QPushButton *>(QStringLiteral("QSOWindowButton"))->click();
    // One window from Ctrl+A and one from the button; the attempts during the start are not made
    // up for later.
    EXPECT_EQ(qsoWindows, 2);
    // Deleted here, while the local variables that the callbacks refer to still exist.
    delete main.data();
}
