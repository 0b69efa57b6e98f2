/*
 * Drives the main window's menu through its actions, found by their object names, and checks their
 * state, their captions, the seams and windows they reach and what the operator reads afterwards.
 * The tests on ShellTest work without a log, while MainMenuOnLog first opens the fixture's
 * databases for commands that need one. No dialog waits for a person: a test sets onModal or the
 * prepared answers before it triggers an item and reads the recorded boxes after it. Seams, menu
 * targets, program values and dictionary are shared by the whole program, so tests set what they
 * depend on first. Window activation and posted messages arrive through the event loop, hence the
 * waiting between a step and its check.
 */
#include "core/fixtures/log_db_fixture.h"
#include "core/fixtures/shell_fixture.h"
#include "support/shown_texts.h"
#include "support/widget_probe.h"

#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/qso_sort.h"
#include "core/maintenance/ui/log_compact_dialog.h"
#include "core/seams/convert_seam.h"
#include "core/seams/logview_seam.h"
#include "core/seams/map_seam.h"
#include "core/seams/not_available.h"
#include "core/seams/station_seam.h"
#include "core/seams/stats_seam.h"
#include "core/shell/date_simulation.h"
#include "core/shell/main_window.h"
#include "core/shell/menu_targets.h"
#include "core/shell/startup.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/help_viewer.h"
#include "core/widgets/messages.h"
#include "core/widgets/progress_display.h"
#include "core/widgets/progress_window.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTime>

#include <set>

namespace {

// A child window that records the private messages it receives.
class RecordingForm : public TTNKBaseForm {
public:
    // The capabilities are a bit mask that the main window's items follow while this form is the
    // active one. The default of 0 makes a window that offers none of them.
    explicit RecordingForm(quint16 capabilities = 0)
    {
        SetCapabilities(capabilities);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit"));
    }
    // Message number and first parameter in order of arrival. The second parameter is not kept, so
    // no test can check it here.
    QList<std::pair<uint, tnk::messages::WParam>> received;

protected:
    // Does not pass the message on to the base class, so recording it is all that happens.
    void HandleMessage(tnk::messages::MessageEvent &m) override
    {
        received.append({m.message(), m.wParam()});
    }
};

// Sends each character straight to the widget, which needs neither the focus nor the event loop.
// The key code is 0 because the line edit takes its text from the event's string.
void typeInto(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

void pressEnter(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// An unknown name is reported as a failure of its own. The false returned for it would otherwise
// satisfy a test that expects the item to be disabled.
bool enabled(TMainForm &main, const char *name)
{
    QAction *a = main.MenuAction(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a && a->isEnabled();
}

} // namespace

using MainMenu = ShellTest;

TEST_F(MainMenu, EnablingFollowsTheChildrenAndTheActiveWindowsCapabilities)
{
    TMainForm main;
    main.show();
    main.Initialized = true;
    // Set on purpose before the update: with no child open, the items must stay disabled in spite
    // of these bits.
    ProgramValues().ActiveFormCapabilities = fcOptions | fcPrint; // left over from a child that closed
    main.UpdateMenuItemsintern();
    for (const char *name : {"FileCloseItem", "CutItem", "CopyItem", "PasteItem", "WindowTileItem",
                             "WindowArrangeItem", "WindowMinimizeItem", "WindowOptMnu"})
        EXPECT_FALSE(enabled(main, name)) << name;
    EXPECT_FALSE(main.Menu(QStringLiteral("Windowmnu"))->menuAction()->isEnabled());

    auto *logView = new RecordingForm(11); // print, preview, open
    main.AddMdiChild(logView);
    // 11 is 8 + 2 + 1, three capability bits. They are taken over when the child is activated,
    // which may happen only in the event loop.
    ASSERT_TRUE(waitFor([&] { return ProgramValues().ActiveFormCapabilities == 11; }));
    for (const char *name :
         {"Drucken", "Preview", "FileOpenItem", "FileCloseItem", "CutItem", "CopyItem", "PasteItem"})
        EXPECT_TRUE(enabled(main, name)) << name;
    // The capability bits these items depend on are not among the three set, so an active child
    // alone does not enable them.
    for (const char *name : {"FileSaveItem", "FileSaveAsItem", "FileOpenNew", "WindowOptMnu"})
        EXPECT_FALSE(enabled(main, name)) << name;
    EXPECT_TRUE(main.findChild<QPushButton *>(QStringLiteral("PrintBtn"))->isEnabled());
    EXPECT_TRUE(main.Menu(QStringLiteral("Windowmnu"))->menuAction()->isEnabled());
    // Hidden, yet it follows bit 3.
    EXPECT_FALSE(main.Menu(QStringLiteral("File1"))
                     ->actions()
                     .contains(main.MenuAction(QStringLiteral("FileOpenItem"))));

    // The print command reaches the active window.
    main.MenuAction(QStringLiteral("Drucken"))->trigger();
    // The command is delivered as a message, so the test waits for it. It must also be the first
    // the form received: opening and activating the window sent nothing recorded here.
    ASSERT_TRUE(waitFor([&] { return !logView->received.isEmpty(); }));
    EXPECT_EQ(logView->received.first(), std::make_pair(MsgActiveFormCommand, tnk::messages::WParam(3)));

    // Closing goes on in the event loop. The test waits for the last child to go before it updates
    // the menu, as a child still counted would keep the items enabled.
    main.MdiArea()->closeAllSubWindows();
    ASSERT_TRUE(waitFor([&] { return main.MdiChildCount() == 0; }));
    main.UpdateMenuItemsintern();
    EXPECT_FALSE(enabled(main, "FileCloseItem"));
    EXPECT_FALSE(enabled(main, "Drucken"));
}

TEST_F(MainMenu, AWindowOfItsOwnClosedGivesTheChildsCapabilitiesBack)
{
    // A save dialog over the log view takes the activation; when it closes, the log view is
    // still the window the commands reach.
    TMainForm main;
    main.show();
    main.Initialized = true;
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return main.isActiveWindow(); }));
    auto *logView = new RecordingForm(11);
    main.AddMdiChild(logView);
    ASSERT_TRUE(waitFor([&] { return ProgramValues().ActiveFormCapabilities == 11; }));

    // Lives on the stack and is never added to the area, so it takes the activation as a window of
    // its own. It is declared after the main window and is therefore destroyed before it.
    RecordingForm dialog; // a free window of the program's, of no capabilities
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(waitFor([&] { return ProgramValues().ActiveFormCapabilities == 0; }));
    EXPECT_FALSE(enabled(main, "Drucken"));
    dialog.close();
    // Which window the platform activates after a close is not certain, so the main window is
    // activated by hand. No child is opened or clicked in between: the 11 expected below must come
    // back from the log view that stayed open.
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return main.isActiveWindow(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ProgramValues().ActiveFormCapabilities, 11);
    EXPECT_TRUE(enabled(main, "Drucken"));
    EXPECT_TRUE(main.findChild<QPushButton *>(QStringLiteral("PrintBtn"))->isEnabled());
}

TEST_F(MainMenu, PSKProgramAndPacketProgramItems)
{
    TMainForm main;
    main.Initialized = true;
    // Each row names the program set and the one item to be checked. The empty name and the
    // lower-case mixw check none, so the comparison takes case into account.
    const struct {
        const char *program;
        const char *checked;
    } cases[] = {{"MixW", "MixWmnu"},
                 {"HamScope", "HamScopeItem"},
                 {"TrueTTY", "TrueTTYItem"},
                 {"", nullptr},
                 {"mixw", nullptr}};
    for (const auto &c : cases) {
        PSKProgramName() = QString::fromLatin1(c.program);
        main.UpdateMenuItemsintern();
        for (const char *item : {"HamScopeItem", "MixWmnu", "TrueTTYItem"}) {
            const bool expected = c.checked && qstrcmp(item, c.checked) == 0;
            EXPECT_EQ(main.MenuAction(QString::fromLatin1(item))->isChecked(), expected) << c.program << item;
        }
    }
    // The name is shared by the whole program, so it is cleared for whatever runs next.
    PSKProgramName().clear();

    EXPECT_FALSE(enabled(main, "PacketProgMnu"));
    // The test creates no program at this path. An entry in the settings and an update of the menu
    // are enough to enable the item.
    SettingsIni().WriteString(QStringLiteral("Packet"), QStringLiteral("AGW_PacketProgram"),
                              QStringLiteral("/opt/agw/agwpe"));
    main.UpdateMenuItemsintern();
    EXPECT_TRUE(enabled(main, "PacketProgMnu"));
}

TEST_F(MainMenu, RotorEditTurnsTheRotorOnlyForANumber)
{
    QStringList turns;
    // Takes the place of the rotor and collects the azimuths as text, so the leading zero stays
    // visible.
    StationSeam().RotorTurnTo = [&](const QString &azimuth) { turns << azimuth; };
    TMainForm main;
    main.show();
    QLineEdit *edit = main.RotorEdit();
    typeInto(edit, QStringLiteral("45"));
    pressEnter(edit);
    // The typed 45 arrives filled up to three digits.
    EXPECT_EQ(turns, QStringList{QStringLiteral("045")});

    edit->clear();
    typeInto(edit, QStringLiteral("abc"));
    pressEnter(edit);
    // The list is the same as before: text that is no number is dropped and not sent on as a
    // direction.
    EXPECT_EQ(turns, QStringList{QStringLiteral("045")});
}

TEST_F(MainMenu, CWProgramMessageReachesEveryFormWithTheLowWord)
{
    TMainForm main;
    auto *a = new RecordingForm();
    auto *b = new RecordingForm();
    main.AddMdiChild(a);
    main.AddMdiChild(b);
    ASSERT_NE(ProgramValues().CwTypeMessageId, 0);
    // The parameter carries 1 in its high word and 7 in its low word, 65543 in all. The forms are
    // to receive just the 7, under the program's own message number.
    tnk::messages::post(&main, uint(ProgramValues().CwTypeMessageId), (tnk::messages::WParam(1) << 16) | 7,
                        42);
    ASSERT_TRUE(waitFor([&] { return !a->received.isEmpty() && !b->received.isEmpty(); }));
    for (RecordingForm *form : {a, b}) {
        // Exactly one message for each form: the posted one is neither doubled nor passed on in
        // its raw form as well.
        ASSERT_EQ(form->received.size(), 1);
        EXPECT_EQ(form->received.first(), std::make_pair(MsgCWProgram, tnk::messages::WParam(7)));
    }
}

TEST_F(MainMenu, CommandsOfMissingSubsystemsSayItInTheChosenLanguage)
{
    TMainForm main;
    // Nothing has been registered for the map, so the command ends in a box with the function's
    // name and no window.
    main.MenuAction(QStringLiteral("Landkarte1"))->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back(),
              QStringLiteral("Weltkarte: diese Funktion ist in dieser Ausgabe nicht verfügbar."));
    // Loads the dictionary with language 0, English. The same command must now speak English
    // although the main window was made before the switch.
    LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    main.MenuAction(QStringLiteral("Landkarte1"))->trigger();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes.back(), QStringLiteral("World map: this function is not available in this edition."));
    UnloadDictionary();
    boxes.clear();

    QString opened;
    // Answers with no window, which the command has to bear. What is checked is the name passed
    // on: the key's own name while the settings hold no last view, and the stored GridLog4
    // afterwards.
    LogviewSeam().OpenGridLogWindow = [&](const QString &name) {
        opened = name;
        return nullptr;
    };
    main.MenuAction(QStringLiteral("GridWindowMnu"))->trigger();
    EXPECT_EQ(opened, QStringLiteral("Last_Log_View"));
    SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("Last_Log_View"),
                              QStringLiteral("GridLog4"));
    main.MenuAction(QStringLiteral("GridWindowMnu"))->trigger();
    EXPECT_EQ(opened, QStringLiteral("GridLog4"));

    // A failing command ends in the exception box and the window goes on.
    MapSeam().OpenMapWindow = [](const QString &) { throw std::runtime_error("Karte kaputt"); };
    main.MenuAction(QStringLiteral("Landkarte1"))->trigger();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Karte kaputt")});
}

TEST_F(MainMenu, ImportSubmenuIsDisabledWhileItsWizardRunsAndAfterAFailureEnabledAgain)
{
    TMainForm main;
    QMenu *submenu = main.Menu(QStringLiteral("QSOsImportieren1"));
    // Starts as true, so a wizard that is never called also fails the check below.
    bool enabledWhileRunning = true;
    ConvertSeam().RunImportWizard = [&](TConvertSeam::ImportKind kind) {
        enabledWhileRunning = submenu->isEnabled();
        // Throws only for the ADIF kind. The box expected below therefore also proves that the
        // item asked for the right import.
        if (kind == TConvertSeam::ImportKind::Adif)
            throw std::runtime_error("ADIF defekt");
    };
    main.MenuAction(QStringLiteral("mnuADIF"))->trigger();
    EXPECT_FALSE(enabledWhileRunning);
    // The throw leaves the wizard without a normal return, so the submenu has to be enabled again
    // on the way out of a failure too.
    EXPECT_TRUE(submenu->isEnabled());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("ADIF defekt")});
}

// The hidden item writes the award window's list straight to the export file, not through the choice.
TEST_F(MainMenu, ExportAwardWritesTheAwardWindowsListWithoutTheChoice)
{
    TMainForm main;
    QWidget grid;
    // The seam hands this pointer out by reference to the local variable, so the test can open the
    // award window between two triggers just by setting it.
    QWidget *shown = nullptr;
    QList<QWidget *> written;
    StatsSeam().AwardAdministrationGrid = [&] { return shown; };
    ConvertSeam().ExportcxGrid = [&](QWidget *g) {
        written << g;
        return true;
    };
    ConvertSeam().ExportGrid = [&](QWidget *) { ADD_FAILURE() << "the choice was offered"; };
    QAction *item = main.MenuAction(QStringLiteral("ExportAward1"));
    item->trigger(); // no award window: nothing
    shown = &grid;
    item->trigger();
    // Two triggers, one entry: the first found no grid and wrote nothing.
    EXPECT_EQ(written, QList<QWidget *>{&grid});
}

// The table is compared letter for letter, so access key marks, doubled spaces and spaces at the
// end count. A changed caption has to be changed here too.
TEST_F(MainMenu, EveryItemHasItsCaptionAndName)
{
    TMainForm main;
    const struct {
        const char *name;
        const char *caption;
    } items[] = {
        {"Logbuchffnen1", "&Logbuch-DB öffnen"},
        {"Sichern1", "Sichern..."},
        {"Wiederherstellen1", "Wiederherstellen..."},
        {"NewDBMnu", "Neue Logbuch-&DB erstellen"},
        {"HMnuDBComp", "Datenbank komprimieren"},
        {"OpenCtryDBmnu", "Länder-Datenbank öffnen"},
        {"MnuImpTNKDB", "TARNWICK-DB"},
        {"TARNWICKVersion3Log1", "TARNWICK Version 3 Log"},
        {"mnuADIF", "ADIF Datei"},
        {"ImportDBaseParadoxDaten1", "Import DBase/Paradox Daten"},
        {"ImportTextDaten1", "Import Text Daten"},
        {"ImportStatMnu", "Import Statistik"},
        {"ExportStatistik1", "Export Statistik"},
        {"FileOpenNew", "&Neu"},
        {"FileOpenItem", "&Öffnen"},
        {"FileSaveItem", "Speichern"},
        {"FileSaveAsItem", "Speichern unter..."},
        {"Drucken", "Drucken..."},
        {"Druckereinrichtung2", "Druckereinrichtung..."},
        {"Preview", "Seitenansicht"},
        {"FileCloseItem", "Schliessen"},
        {"FileExitItem", "Be&enden"},
        {"BandMnu", "&Band addieren / ändern"},
        {"BandplanMnu", "Bandplan  ändern"},
        {"ModeMnu", "&Mode addieren / ändern"},
        {"Lnderdatenbank1", "Länderdatenbank"},
        {"StatsitikDefMnu", "&Statistiken definieren "},
        {"EditSortRules1", "Edit Sort Rules"},
        {"EditQSLPseTnx1", "Edit QSL Pse/Tnx"},
        {"CutItem", "&Ausschneiden"},
        {"CopyItem", "&Kopieren"},
        {"PasteItem", "&Einfugen"},
        {"QSOaddieren1", "QSO eingeben"},
        {"QSORound1", "QSO Round M"},
        {"GridWindowMnu", "&Logbuch Ansicht (letzte) "},
        {"ShoeLogviewDlg", "Logbuch Ansicht Auswahl"},
        {"SQLWindowMnu", "Berichte"},
        {"QSOGroupMnu", "QSO-Gruppe"},
        {"CDCallbookMnu", "CD-Callbook"},
        {"QSLManagerMnu", "&QSL Manager "},
        {"TermineSchedules1", "Termine / Schedules"},
        {"SatisticMnu", "&Statistik"},
        {"StatistikQuickView1", "Statistik-Quick-View"},
        {"QuickInformationen1", "Statistik-Q&uick-Infos"},
        {"AusbreitungsVorhersage1", "Propagation Prediction"},
        {"Kreuztabelle1", "Kreuztabelle"},
        {"DXDEMnu", "DX-&Cluster-Meldungen"},
        {"elnetControlWindow1", "Telnet Control Window"},
        {"PacketMonitorWindow1", "Packet Monitor Window"},
        {"RotorInterfaceviewmnu", "Rotor-Interface"},
        {"TransceiverInterface1", "Transceiver-Interface"},
        {"Landkarte1", "Landkarte"},
        {"WindowOptMnu", "&Optionen für aktives Fenster"},
        {"Language", "&Sprache"},
        {"Durchstrichene0drucken1", "Durchstrichene 0 drucken..."},
        {"SetFontforallWindows1", "Set Font for all Windows"},
        {"CallbuchCD1", "&Callbuch-CD Angaben"},
        {"QSLManager1", "QSL-Manager Angaben"},
        {"RotorInterfacemnu", "Rotor-Interface"},
        {"TransceiverInterface2", "Transceiver-Interface"},
        {"CWInterfaceCWType1", "CW-Interface (CWType) "},
        {"CWInterfaceCWGet1", "CW-Interface (CWGet) "},
        {"HamScopeItem", "HamScope"},
        {"MixWmnu", "MixW"},
        {"TrueTTYItem", "TrueTTY"},
        {"MitPacketProgrammverbinden1", "Mit &Packet-Programm verbinden"},
        {"PacketProgMnu", "Start external Packetprogram"},
        {"FenstereigenschaftenSpeichern1", "Fenstereigenschaften Speichern ..."},
        {"FontforActiveWindow1", "Font for Active Window"},
        {"SaveDesktopatExit", "Desktop sichern"},
        {"Oberflchespeichern1", "Oberfläche speichern..."},
        {"NeueOberflcheLaden1", "Neue Oberfläche Laden..."},
        {"ActiveStatistics1", "Active Statistics"},
        {"QSLKartenDrucken1", "QSL-Karten Drucken"},
        {"Kreuztabellenerstellen1", "Kreuztabellen erstellen"},
        {"QSLEingang1", "QSL-Eingang"},
        {"QSLEingangalteVersion1", "QSL_Eingang (alte Version)"},
        {"LOTWSynch", "&LOTW Synchronization"},
        {"Erstellen1", "Erstellen / Löschen"},
        {"Bearbeiten1", "Export / Import / Edit"},
        {"DXCCInfTaberstellen1", "DXCC Inf-Tab erstellen"},
        {"InfoTabellenzuweisen1", "Info-Tabellen zuweisen"},
        {"UpdateQSOsforCallSignbasedStatistics1", "Update QSO's for Call Sign based Statistics"},
        {"QSOGruppedefinieren1", "QSO-Gruppe definieren"},
        {"ResequenceQSOs1", "Re-Sequence QSOs "},
        {"SortQSOsinDateTimeOrder1", "Sort QSO's in Date / Time Order"},
        {"DBZhlerneusetzen1", "DB-Zähler neu setzen"},
        {"DBVebindungauffrischen1", "DB Verbindung auffrischen"}, // the dictionary mends the caption
        {"Datetimesimulation", "Date && Time Simulation"},        // shown with its "&"
        {"UpdateCtryDB", "Update Ctry-DB"},
        {"OpenStatDB1", "Open Stat DB"},
        {"ExecuteSQLScript1", "Execute SQL Script"},
        {"DataModel1", "Data Model"},
        {"SetDXCCinCallbook1", "Set DXCC in Callbook"},
        {"AddQSLManagerEntries1", "Add QSL Manager Entries"},
        {"ResolveStatisticFieldConflicts1", "Resolve Statistic Field Conflicts"},
        {"RELAYD", "RELAYD"},
        {"SetFontMNU", "Test Font"},
        {"TestWindow1", "Test Window"},
        {"estStatistic1", "Statistic"},
        {"TestAwardMnu", "Award Administration"},
        {"CreateModifyAward1", "Create / Modify Award Definitions"},
        {"estStatisticColor1", "Statistic Colors"},
        {"ExportAward1", "Export Award"},
        {"N52CallbookView1", "Callbook View"},
        {"WindowCascadeItem", "Ü&berlappend"},
        {"WindowTileItem", "&Nebeneinander"},
        {"WindowArrangeItem", "&Symbole anordnen"},
        {"WindowMinimizeItem", "&Alle verkleinern"},
        {"mnuHelpContents", "&Inhalt"},
        {"V4Help", "New in Version 5"},
        {"Suchen1", "Suchen..."},
        {"Hilfebenutzen1", "&Hilfe benutzen"},
        {"TarnwickHomePage1", "Tarnwick Home Page"},
        {"TarnwickForum1", "Tarnwick Forum"},
        {"InfoMnu", "In&fo..."},
    };
    for (const auto &item : items) {
        QAction *a = main.MenuAction(QString::fromLatin1(item.name));
        ASSERT_NE(a, nullptr) << item.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(item.caption)) << item.name;
    }
    // These items exist and can be found by name but appear in no menu. Code that asks for them by
    // name still gets an action.
    const char *hidden[] = {"FileOpenNew",  "FileOpenItem",           "FileSaveItem",        "FileSaveAsItem",
                            "UpdateCtryDB", "QSLEingangalteVersion1", "SetFontMNU",          "TestWindow1",
                            "ExportAward1", "Hilfebenutzen1",         "DXCCInfTaberstellen1"};
    QList<QAction *> shown;
    // Gathers the entries of the menus below the menu bar. An action that merely belongs to the
    // main window does not turn up here.
    for (QMenu *menu : main.menuBar()->findChildren<QMenu *>())
        shown << menu->actions();
    for (const char *name : hidden)
        EXPECT_FALSE(shown.contains(main.MenuAction(QString::fromLatin1(name)))) << name;
    EXPECT_TRUE(main.MenuAction(QStringLiteral("RELAYD"))->isVisible()); // made visible at start
    // The counter-check to the hidden names: the gathered list does contain an item that is shown,
    // so the absences above mean something.
    EXPECT_TRUE(shown.contains(main.MenuAction(QStringLiteral("DataModel1"))));
    EXPECT_EQ(main.MenuAction(QStringLiteral("QSOaddieren1"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+A")));
    EXPECT_EQ(main.MenuAction(QStringLiteral("QuickInformationen1"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Alt+V")));
}

TEST_F(MainMenu, ScreenshotWithTheViewMenuOpen)
{
    TMainForm main;
    main.show();
    main.Initialized = true;
    main.UpdateMenuItemsintern();
    QMenu *view = main.Menu(QStringLiteral("Ansicht"));
    const QRect at = main.menuBar()->actionGeometry(view->menuAction());
    // popup returns at once, unlike exec, so the test goes on while the menu is open and can take
    // its picture.
    view->popup(main.menuBar()->mapToGlobal(at.bottomLeft()));
    ASSERT_TRUE(waitFor([&] { return view->isVisible(); }));

    // The open menu is a window of its own: paint it over the main window where it appears.
    QPixmap shot = main.grab();
    const QPixmap menu = view->grab();
    const QPoint offset = main.mapFromGlobal(view->pos());
    // High enough for a menu that reaches below the window: with a window of 600 and a menu of 700
    // starting at 20, the canvas is 720 high. The width stays that of the window.
    QPixmap canvas(shot.width(), qMax(shot.height(), offset.y() + menu.height()));
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawPixmap(0, 0, shot);
    painter.drawPixmap(offset, menu);
    // Painting has to be finished before the picture is saved and before the painter's canvas goes
    // away.
    painter.end();
    view->hide();

    const QString dir = QStringLiteral(TNK_TEST_BINARY_DIR "/core");
    QDir().mkpath(dir);
    EXPECT_TRUE(canvas.save(dir + QStringLiteral("/main_menu_open.png")));
}

// The whole menu on a program with its databases open.
class MainMenuOnLog : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // The base here is not ShellTest, so the shared services, seams, menu targets, dictionary
        // and capabilities that an earlier test may have changed are reset by hand.
        ResetStartupServices();
        ResetSeams();
        ResetMenuTargets();
        UnloadDictionary();
        ProgramValues().ActiveFormCapabilities = 0;
        OpenFixtureLog(true);
        // The paths of the opened files go into the settings, so that commands which close the log
        // and open it again find the same databases.
        SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("LOGDB"), logFile);
        SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("STATDB"), statFile);
        ASSERT_TRUE(DBForm().OpenStatDB(SettingsIni(), statFile, false));
    }
};

TEST_F(MainMenuOnLog, ChangesOfTheWholeLogAskFirstAndSayWhenDone)
{
    TMainForm main;
    QAction *counters = main.MenuAction(QStringLiteral("DBZhlerneusetzen1"));
    ASSERT_TRUE(counters);
    ProgramValues().DBCounterResetRequested = false;
    // First round: No leaves the request unset and only the question is shown. The second round
    // answers Yes and gets the closing message as well.
    answers = {TMsgBox::No};
    counters->trigger();
    EXPECT_FALSE(ProgramValues().DBCounterResetRequested);
    EXPECT_EQ(boxTexts(),
              QStringList{QStringLiteral("QSO- und Rufzeichenzähler beim nächsten Start neu berechnen?")});
    boxes.clear();
    answers = {TMsgBox::Yes};
    counters->trigger();
    EXPECT_TRUE(ProgramValues().DBCounterResetRequested);
    EXPECT_EQ(boxTexts(),
              (QStringList{QStringLiteral("QSO- und Rufzeichenzähler beim nächsten Start neu berechnen?"),
                           QStringLiteral("Die Zähler werden beim nächsten Start neu berechnet.")}));
    // The request is kept in the shared program values and would still be standing for a later
    // test.
    ProgramValues().DBCounterResetRequested = false;
}

TEST_F(MainMenuOnLog, StatusLineEndsInTheLogDatabasesVersion)
{
    TMainForm main;
    main.ShowHint();
    EXPECT_TRUE(main.StatusLine()->text().endsWith(QStringLiteral(" DB-Version=0503")))
        << main.StatusLine()->text().toStdString();
    // The hint of the item under the mouse, and back to the summary when there is none.
    QStatusTipEvent hint(QStringLiteral("Anwendung beenden"));
    // Sent straight to the main window, as Qt does when the pointer rests on a menu item. An empty
    // tip is the sign that the pointer has left.
    QApplication::sendEvent(&main, &hint);
    EXPECT_EQ(main.StatusLine()->text(), QStringLiteral("Anwendung beenden"));
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(&main, &none);
    EXPECT_TRUE(main.StatusLine()->text().endsWith(QStringLiteral(" DB-Version=0503")));
}

TEST_F(MainMenu, InternetButtonShowsTheState)
{
    TMainForm main;
    auto *button = main.findChild<QPushButton *>(QStringLiteral("InternetConnectStatus"));
    main.SetInternetState(1);
    EXPECT_EQ(button->text(), QStringLiteral("Connected"));
    // The button is as wide as its text plus 32 pixels. The width is worked out from the button's
    // own font, so the test holds with the fonts of any machine.
    EXPECT_EQ(button->width(), button->fontMetrics().horizontalAdvance(QStringLiteral("Connected")) + 32);
    main.SetInternetState(2);
    EXPECT_EQ(button->text(), QStringLiteral("Disconnected"));
}

TEST_F(MainMenuOnLog, WalkingTheWholeMenuTriggersEveryEnabledItemWithoutAFailure)
{
    TMainForm main;
    main.show();
    main.Initialized = true;
    // All 16 capability bits are set, so the items that depend on the active window are enabled
    // and take part in the walk.
    main.AddMdiChild(new RecordingForm(0xFFFF));
    main.UpdateMenuItemsintern();
    // Every dialog is closed as the operator closes it without choosing.
    onModal = [](QDialog &d) {
        d.reject();
        return d.result();
    };
    QStringList links;
    // Collects the addresses in place of opening them, so the walk starts no browser.
    ExternalLinkOpener() = [&](const QUrl &url) {
        links << url.toString();
        return true;
    };
    QStringList triggered;
    // In menu order, so that every run walks the same way.
    QList<QAction *> actions;
    for (QMenu *menu : main.menuBar()->findChildren<QMenu *>()) {
        // Adds the actions owned by a menu to those it lists, so an item that is owned but not
        // shown is walked as well. The check below keeps an action found both ways from being
        // triggered twice.
        for (QAction *a : menu->actions() + menu->findChildren<QAction *>(Qt::FindDirectChildrenOnly))
            if (!actions.contains(a))
                actions.append(a);
    }
    QAction *exit = main.MenuAction(QStringLiteral("FileExitItem"));
    for (QAction *a : actions) {
        // The exit item is kept for the end. The enabled state is asked just before each trigger,
        // since an item triggered earlier may have changed it.
        if (a == exit || a->menu() || a->isSeparator() || a->objectName().isEmpty() || !a->isEnabled())
            continue;
        a->trigger();
        QApplication::processEvents();
        triggered << a->objectName();
        // Stops at the first item that asked the program to end and names it together with the
        // boxes shown so far.
        ASSERT_TRUE(exitCodes.empty())
            << a->objectName().toStdString() << " " << boxTexts().join(QStringLiteral(" | ")).toStdString();
    }
    // Guards against a walk that passes because it skipped nearly everything, for instance when
    // the items were left disabled.
    EXPECT_GE(triggered.size(), 100);
    // The parts this test does not register say so; nothing else is reported.
    QStringList failures = boxTexts();
    // Changes of the whole log ask first; the walk answers no.
    failures.removeIf([](const QString &text) {
        // Takes out the two expected kinds of text: the notice of a function that is not
        // registered, and questions, known by the question mark at their end. What remains counts
        // as a failure.
        return text.endsWith(QStringLiteral(": diese Funktion ist in dieser Ausgabe nicht verfügbar.")) ||
               text.endsWith(u'?');
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral(" | ")).toStdString();
    links.sort();
    EXPECT_EQ(links, (QStringList{ProgramWebAddress, ProgramWebAddress + QStringLiteral("forum/")}));
    // The simulation's window may still be open after the walk. The pointer is null if it was
    // never made.
    if (TDTSimulationForm *simulation = DTSimulationForm())
        simulation->close();
    // The opener above refers to a local list, so it must not stay installed after the test.
    ExternalLinkOpener() = nullptr;
    exit->trigger();
    EXPECT_TRUE(main.isHidden());
}

// Re-sequencing from the menu shows its progress inside the main window, at the progress window's size
// with the whole caption and a gauge that moves; when it is done the window and its frame are gone
// before the closing message shows.
TEST_F(MainMenuOnLog, ReSequencingShowsItsProgressInsideTheMainWindowAndLeavesNoFrame)
{
    for (int n = 1; n <= 60; ++n)
        Exec(QStringLiteral(
                 "INSERT INTO Logbook (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, L_MODEID, L_DATE, "
                 "L_TIME) VALUES (1, \"DL1AB\", %1, 0, 5, 3, #03/01/2005#, #12:00:00#)")
                 .arg(n));
    // Keeps the shared progress display and puts it back when the test is left, also through a
    // fatal check. It stands before InstallProgressDisplay, so it holds the display from before
    // the change.
    const struct KeepDisplay {
        TProgressDisplay kept = ProgressDisplay();
        ~KeepDisplay() { ProgressDisplay() = kept; }
    } keep;
    InstallProgressDisplay();
    TMainForm main;
    main.resize(1000, 700);
    main.show();
    QApplication::processEvents();
    // What the operator sees of the gauge each time it is drawn.
    struct Seen {
        int value;
        QWidget *window;
        QSize form;
        int gaugeWidth;
        QString caption;
    };
    std::vector<Seen> seen;
    // Notes the gauge's state whenever the gauge is painted, which proves that it was drawn and
    // not only set. The watch is held by a pointer so that it can be ended before the list is
    // read.
    auto watch = std::make_unique<tnk::test::PaintWatch>([&seen](QWidget *drawn) {
        TGaugeForm *form = GaugeForm();
        if (form && drawn == form->Gauge())
            seen.push_back(
                {form->Gauge()->value(), drawn->window(), form->size(), drawn->width(), form->windowTitle()});
    });
    // Starts with one empty entry. If the closing message never comes, the list is not empty at
    // the end and the test fails.
    QList<QMdiSubWindow *> framesAtTheEnd{nullptr};
    // Answers Yes to other requests, so the renumbering goes ahead. At the closing message it
    // notes which frames are still in the area, which is the moment the operator would see one
    // left over.
    const TDialogHookScope hooks([&](const TMessageBoxRequest &r) {
        if (r.text == QStringLiteral("Die QSOs sind neu nummeriert.")) {
            framesAtTheEnd = main.MdiArea()->subWindowList();
            return TMsgBox::Ok;
        }
        return TMsgBox::Yes;
    });
    main.MenuAction(QStringLiteral("ResequenceQSOs1"))->trigger();
    watch.reset();

    // All 60 records have their number, so what was seen of the gauge belongs to a run that did
    // its work.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT max(L_QSOSeqNR) FROM Logbook")).toInt(), 60);
    ASSERT_FALSE(seen.empty());
    std::set<int> values;
    for (const Seen &s : seen) {
        // The gauge's window is the main window itself, so the progress form lay inside it and was
        // not a window of its own.
        EXPECT_EQ(s.window, &main);
        EXPECT_GE(s.form.width(), 360);
        EXPECT_GE(s.form.height(), 90);
        EXPECT_GT(s.gaugeWidth, 300);
        EXPECT_EQ(s.caption, QStringLiteral("Resequencing QSOs"));
        values.insert(s.value);
    }
    // Two values on the way must have been painted. A gauge drawn only at its start and its end
    // would not pass.
    EXPECT_TRUE(values.count(31) && values.count(51)) << values.size();
    EXPECT_TRUE(framesAtTheEnd.isEmpty()) << framesAtTheEnd.size();
    EXPECT_EQ(GaugeForm(), nullptr);
}

TEST_F(MainMenuOnLog, CompactingClosesTheLogAndReopensItAlsoAfterAFailure)
{
    TMainForm main;
    bool connectedMeanwhile = true;
    bool fail = false;
    // Takes the place of the compacting itself and notes whether the log is connected at that
    // moment. The variable starts as true, so a target that is never called fails the check.
    MenuTargets().CompactLogDatabase = [&] {
        connectedMeanwhile = DBForm().MTNKDB->Connected();
        DBForm().LastCompactSucceeded = !fail;
        if (fail)
            throw std::runtime_error("Platte voll");
    };
    for (bool failing : {false, true}) {
        fail = failing;
        DBForm().CompactCounter = 17;
        main.MenuAction(QStringLiteral("HMnuDBComp"))->trigger();
        EXPECT_FALSE(connectedMeanwhile);
        EXPECT_TRUE(DBForm().MTNKDB->Connected());
        // A success sets the counter to 0. After a failure it stays at 17, because the log still
        // needs compacting.
        EXPECT_EQ(DBForm().CompactCounter, failing ? 17 : 0);
    }
    // One box for two runs: the success is silent and the failure shows its own text.
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Platte voll")});
    // Closing the log saved the standard desktop.
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("DESKTOP_Default"), QStringLiteral("FormClass")),
              QStringLiteral("TMainForm"));
}

TEST_F(MainMenuOnLog, CompactingRightAfterASortDoesNotAskToCompactAgain)
{
    // Numbers rising while the dates fall: the log needs sorting.
    for (int n = 1; n <= 5; ++n)
        DBForm().MTNKDB->Execute(
            QStringLiteral("INSERT INTO Logbook (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, L_MODEID, "
                           "L_DATE, L_TIME, L_QSOSeqNR) VALUES (1, :call, :nr, 0, 5, 3, :d, :t, 0)"),
            {{QStringLiteral("call"), QStringLiteral("DL%1ABC").arg(n)},
             {QStringLiteral("nr"), n},
             {QStringLiteral("d"), QDate(2005, 3, 10).addDays(-n)},
             {QStringLiteral("t"), QTime(12, 0)}});
    answers = {TMsgBox::Yes};
    ASSERT_EQ(SortLogbookByDateTime(DBForm(), false), TSortResult::Sorted);
    // The sort leaves the counter at 26, so the 0 expected at the end can only come from the
    // compacting.
    ASSERT_EQ(DBForm().CompactCounter, 26);
    boxes.clear();

    TMainForm main;
    QStringList opened;
    // Serves only the page that compacts. Another dialog is turned down but still noted, so an
    // extra question would show in the list of opened dialogs.
    onModal = [&](QDialog &dialog) {
        opened << dialog.objectName();
        auto *page = qobject_cast<TWIZComprForm1 *>(&dialog);
        if (!page)
            return int(QDialog::Rejected);
        // The page gets the log's own file and its button is clicked, so here the real compacting
        // runs and not a replaced target.
        page->FilenameEdit()->setText(logFile);
        page->FwdBtn()->click();
        return page->result();
    };
    main.MenuAction(QStringLiteral("HMnuDBComp"))->trigger();

    EXPECT_EQ(opened, QStringList{QStringLiteral("WIZComprForm1")});
    EXPECT_TRUE(DBForm().LastCompactSucceeded);
    // The reopened log asked nothing: no reminder to compact.
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(DBForm().MTNKDB->Connected());
    EXPECT_EQ(DBForm().CompactCounter, 0);
    // The counter is also kept in the database, as text in the Version table. It must be 0 there
    // too, or the next opening would find the old value.
    EXPECT_EQ(Scalar(QStringLiteral("select Info from Version where ID = 'COMPRESSCNT'")).toString(),
              QStringLiteral("0"));
}

TEST_F(MainMenuOnLog, ChoosingEnglishInTheLanguageItemSwitchesMenusAndStatusLineAndBack)
{
    TMainForm main;
    main.ShowHint();
    ASSERT_NE(Dictionary(), nullptr) << "the delivered dictionary is loaded at start";
    QStringList offered;
    QString choice;
    // Plays the operator in the language dialog: it notes the languages on offer and enters the
    // one the current round asks for. Other dialogs are turned down.
    onModal = [&](QDialog &dialog) {
        auto *languages = qobject_cast<QInputDialog *>(&dialog);
        if (!languages)
            return int(QDialog::Rejected);
        offered = languages->comboBoxItems();
        languages->setTextValue(choice);
        return int(QDialog::Accepted);
    };
    struct Item {
        const char *name;
        const char *german;
        const char *english;
    };
    const Item items[] = {
        {"File1Action", "&Datei", "&File"},
        {"FileExitItem", "Be&enden", "E&xit"},
        {"NewDBMnu", "Neue Logbuch-&DB erstellen", "Create new log &database"},
        {"Language", "&Sprache", "&Language"},
        {"Hilfe1Action", "&Hilfe", "&Help"},
        {"mnuHelpContents", "&Inhalt", "&Contents"},
    };
    const QString logName = LogDBState().LogDBFileName;
    const QString summary[] = {
        QStringLiteral("%1 QSOs, %2 Rufzeichen in %3 DB-Version=0503"),
        QStringLiteral("%1 QSOs, %2 calls in %3 DB-Version=0503"),
    };
    // English first and then German, so the way back is tested from a menu that is already
    // translated.
    for (const bool english : {true, false}) {
        choice = english ? QStringLiteral("English") : QStringLiteral("Deutsch");
        const QString summaryText =
            summary[english ? 1 : 0].arg(DBForm().QSORowCount).arg(DBForm().CallBookRowCount).arg(logName);
        main.MenuAction(QStringLiteral("Language"))->trigger();
        // German is offered as well, although the dictionary names only English: it is the native
        // language and needs no entry.
        EXPECT_EQ(offered, (QStringList{QStringLiteral("Deutsch"), QStringLiteral("English")}));
        EXPECT_EQ(ProgramValues().LanguageName, choice);
        // The summary on show follows at once, not only at the next pointer move.
        EXPECT_EQ(main.StatusLine()->text(), summaryText);
        for (const Item &item : items) {
            QAction *a = main.MenuAction(QString::fromLatin1(item.name));
            ASSERT_NE(a, nullptr) << item.name;
            EXPECT_EQ(a->text(), QString::fromUtf8(english ? item.english : item.german)) << item.name;
        }
        EXPECT_EQ(main.Menu(QStringLiteral("File1"))->title(),
                  english ? QStringLiteral("&File") : QStringLiteral("&Datei"));
        // The exit button and the end of a QSO are two words in English.
        EXPECT_EQ(main.findChild<QPushButton *>(QStringLiteral("TerminateBtn"))->text(),
                  english ? QStringLiteral("Exit") : QStringLiteral("Ende"));
        // The search for German words makes sense only in the English round. It looks at the texts
        // the whole window shows and so finds those that the short table above does not name.
        if (english) {
            QStringList german;
            for (const QString &text : tnk::test::ShownTexts(&main))
                if (tnk::test::LooksGerman(text))
                    german << text;
            EXPECT_TRUE(german.isEmpty()) << german.join(" | ").toStdString();
        }
        // The tip is read after the switch, so it has to be in the new language. The empty tip
        // that follows must bring back the summary in that language too.
        QStatusTipEvent hint(main.MenuAction(QStringLiteral("FileExitItem"))->statusTip());
        QApplication::sendEvent(&main, &hint);
        EXPECT_EQ(main.StatusLine()->text(),
                  english ? QStringLiteral("Leave the application") : QStringLiteral("Anwendung beenden"));
        QStatusTipEvent none{QString()};
        QApplication::sendEvent(&main, &none);
        EXPECT_EQ(main.StatusLine()->text(), summaryText);
    }
    // The dictionary is shared by the whole program and is taken away again, so later tests start
    // with the built-in texts.
    UnloadDictionary();
}
