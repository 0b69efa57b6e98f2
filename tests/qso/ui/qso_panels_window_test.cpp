/*
 * Drives the QSO entry window through its widgets, actions and dataset, then checks the record
 * fields, the program-wide values, the saved settings and the rows left in the database. Calls
 * that would leave the window, such as reports, the map, an export or a dialog, are replaced by
 * lambdas that count or record them. The fixture sets up the home folder and opens the window; a
 * test then puts its handlers and options in place, acts, and compares. Window activation is
 * global state, so the activation tests first make another window active and plant foreign values
 * that only the entry window's own activation can replace.
 */
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/seams/convert_seam.h"
#include "core/seams/logview_seam.h"
#include "core/seams/map_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/station_seam.h"
#include "core/seams/stats_seam.h"
#include "core/shell/main_window.h"
#include "platform/grid/widgets/db_grid.h"
#include "platform/grid/widgets/grid_layout_dialog.h"
#include "qso/cw_link_fixture.h"
#include "qso/outside_links.h"
#include "qso/qso_entry_fixture.h"
#include "qso/qso_entry_services.h"
#include "qso/ui/qso_edit.h"
#include "qso/ui/qso_round_window.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using tnk::test::control;

namespace {

class QsoPanelsWindow : public QsoEntryTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first. The folder is handed over as a function, so ProgramDir() is
        // asked when a grid wants its layout, not at this point.
        QsoEntryTest::SetUp();
        // The lists' grids keep their layouts in the test's home, not in the working folder.
        tnk::grid::DBGridEnvironment().LayoutFolder = [] { return ProgramDir() + "/"; };
    }
    // The handlers set by the tests capture local variables by reference, and those are gone once
    // the test body ends. They have to be reset here, or a later test could call into a dead stack
    // frame. The base class is torn down last because the windows and grids work on what it set
    // up.
    void TearDown() override
    {
        // Either pointer may be null, because a test opened no such window or has already closed
        // it; deleting null does nothing.
        delete RoundWindow();
        delete QSOEditWindow();
        ResetQsoSeam();
        ResetLogviewSeam();
        ResetConvertSeam();
        ResetMapSeam();
        ResetStatsSeam();
        tnk::grid::ResetDBGridEnvironment();
        QsoEntryTest::TearDown();
    }
    TQSOEdit *Open()
    {
        // An empty number opens the window on a new QSO. The window is not shown here, which is
        // why panels are tested with isVisibleTo(window): it tells whether a panel would show
        // together with its window.
        EXPECT_TRUE(OpenQSOEntryWindow(QString()));
        return QSOEditWindow();
    }
    QString Field(TQSOEdit *window, const char *name)
    {
        return window->Entry().LogBook().FieldByName(name).AsString();
    }
    // Reads the QSO numbers that a print command left in GRPTemp. They are sorted by number, so a
    // result does not depend on the order in which the rows were marked or inserted.
    QStringList TempSelection()
    {
        QStringList numbers;
        tnk::jet::Query q = MainConnection().OpenQuery("SELECT GQSONR FROM GRPTemp ORDER BY GQSONR");
        while (q.next())
            numbers.append(q.value(0).toString());
        return numbers;
    }
};

TEST_F(QsoPanelsWindow, SatelliteFieldsFollowTheOption)
{
    TQSOEdit *window = Open();
    TQSOEntry &e = window->Entry();
    auto *panel = control<QWidget>(window, "SatPanel");
    auto *mode = control<QComboBox>(window, "LSatModeEdit");
    EXPECT_FALSE(panel->isVisibleTo(window));
    EXPECT_FALSE(mode->isEnabled());
    // The mode list is filled even while the option is off and the box disabled.
    EXPECT_EQ(mode->itemText(0), "Mode A");

    // Switched on, the stored values wait for the next new QSO.
    e.SetSettingsValue("SatModeUsed", "Mode B");
    e.SetSettingsValue("SatName", "AO-7");
    // Setting the option alone changes nothing on screen; ApplySatMode() carries it to the panel
    // and reads the stored mode into SatModeUsed.
    e.Options.SATMode = true;
    window->ApplySatMode();
    EXPECT_TRUE(panel->isVisibleTo(window));
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_EQ(e.SatModeUsed, "Mode B");
    // The QSO already begun stays as it was. Only ResetEntry(true), which starts a new one, copies
    // the stored mode and name into the record.
    EXPECT_EQ(Field(window, "L_SAT_Mode"), "");
    e.ResetEntry(true);
    EXPECT_EQ(Field(window, "L_SAT_Mode"), "Mode B");
    EXPECT_EQ(Field(window, "L_SAT_NAME"), "AO-7");

    // A typed mode that is new joins the list, once.
    QLineEdit *text = mode->lineEdit();
    // Two passes type the same text: the first adds an item, the second has to find it again, so
    // the count ends at items + 1 and not items + 2.
    const int items = mode->count();
    for (int i = 0; i < 2; ++i) {
        tnk::test::type(text, "Mode U/V ");
        // The signal is emitted by hand, as Qt sends it only on Return or when the field loses
        // focus.
        emit text->editingFinished();
    }
    // The record keeps the text as typed, with its trailing space, while the list holds it
    // trimmed. Without the trimming, "Mode U/V " and "Mode U/V" would become two entries.
    EXPECT_EQ(Field(window, "L_SAT_Mode"), "Mode U/V ");
    EXPECT_EQ(mode->count(), items + 1);
    EXPECT_TRUE(e.SatModeList.contains("Mode U/V"));

    // Switched off, the new QSO loses its satellite values and the stored ones are forgotten.
    e.Options.SATMode = false;
    window->ApplySatMode();
    EXPECT_EQ(Field(window, "L_SAT_Mode"), "");
    EXPECT_EQ(Field(window, "L_SAT_NAME"), "");
    EXPECT_TRUE(e.SatModeUsed.isEmpty());
    EXPECT_FALSE(panel->isVisibleTo(window));

    // The list reaches its file when the window closes.
    window->close();
    QCoreApplication::processEvents();
    QFile file(ProgramDir() + "/SatModes.Txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Text mode turns line ends into a plain '\n', and the empty piece after the last one is
    // dropped, so whole lines can be compared exactly.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("Mode U/V")) << lines.join(",").toStdString();
    // A mode that was in the list from the start is saved as well, so the file holds more than the
    // additions.
    EXPECT_TRUE(lines.contains("Mode A"));
}

TEST_F(QsoPanelsWindow, RoundSupportOpensOneRoundWindow)
{
    int opened = 0;
    // The handler counts and still opens the real round window, so both the number of requests and
    // RoundWindow() can be checked.
    QsoSeam().ShowQSORoundWindow = [&opened] {
        ++opened;
        ShowQSORoundWindow();
    };
    TQSOEdit *window = Open();
    auto *panel = control<QWidget>(window, "RoundQSOPanel");
    EXPECT_FALSE(panel->isVisibleTo(window));
    // Without a round window the round buttons do nothing.
    control<QAction>(window, "AddToRoundAct")->trigger();
    control<QAction>(window, "NextStationAct")->trigger();
    // An empty logbook shows that neither command stored a QSO.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK"), 0);

    // Three triggers show, hide and show the panel again. The round window is asked for at the
    // first one only, so the counter stays at 1.
    control<QAction>(window, "SwapRoundSupAct")->trigger();
    EXPECT_TRUE(window->RoundPanelShown);
    EXPECT_TRUE(panel->isVisibleTo(window));
    ASSERT_NE(RoundWindow(), nullptr);
    control<QAction>(window, "SwapRoundSupAct")->trigger();
    EXPECT_FALSE(panel->isVisibleTo(window));
    control<QAction>(window, "SwapRoundSupAct")->trigger();
    EXPECT_TRUE(panel->isVisibleTo(window));
    EXPECT_EQ(opened, 1);
}

TEST_F(QsoPanelsWindow, TheWindowClosesWithoutItsPanelsAndTheNextOneOpensWithout)
{
    // With an empty handler no round window appears, and the command changes only the entry window
    // and its panel.
    QsoSeam().ShowQSORoundWindow = [] {};
    TLoopbackCWLinkScope loopback;
    QTemporaryDir cwFolder;
    ProgramValues().CWProgramFolder = cwFolder.path();
    TQSOEdit *window = Open();
    window->resize(460, window->height());
    window->show();
    QCoreApplication::processEvents();
    // The operator makes the window taller: the panels come and go without undoing that.
    window->resize(460, window->height() + 120);
    // This height, taken after the manual resize, is the one that has to be stored on closing.
    const int plainHeight = window->height();

    window->Entry().Options.SATMode = true;
    window->ApplySatMode();
    control<QAction>(window, "SwapRoundSupAct")->trigger();
    // With a plain height of 600, a satellite panel of 40 and a round panel of 70, for example,
    // the heights run 710, 640 and 710 again. Hiding a panel has to give back exactly what showing
    // it added, or the window would creep with every switch.
    const int withRound = window->height();
    control<QAction>(window, "SwapRoundSupAct")->trigger();
    const int withSatellite = window->height();
    EXPECT_GT(withSatellite, plainHeight);
    EXPECT_GT(withRound, withSatellite);
    control<QAction>(window, "SwapRoundSupAct")->trigger();
    EXPECT_EQ(window->height(), withRound);
    control<QPushButton>(window, "CWTypeButton")->click();
    ASSERT_TRUE(window->Links().CWPanelShown);
    EXPECT_TRUE(control<QWidget>(window, "CWTypePanel")->isVisibleTo(window));
    // The pending layout events have to run before the new height is compared.
    QCoreApplication::processEvents();
    EXPECT_GT(window->height(), withRound);
    // These values give the saved picture some content; the size check below only tells that an
    // image of more than 1000 bytes was written.
    tnk::test::type(control<QLineEdit>(window, "LCallEdit"), "DL1ABC");
    window->Entry().LogBook().FieldByName("L_SAT_Mode").SetValue("Mode B");
    window->Entry().LogBook().FieldByName("L_SAT_NAME").SetValue("AO-7");
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/qso";
    QDir().mkpath(folder);
    const QString png = folder + "/qso_entry_panels.png";
    EXPECT_TRUE(window->grab().save(png));
    EXPECT_GT(QFileInfo(png).size(), 1000);

    // Closing clears both flags and stores the height of the window without its optional panels; the
    // satellite option itself is kept, and its panel adds to the stored height again.
    window->Entry().ResetEntry(true);
    window->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(QSOEditWindow(), nullptr);
    const QStringList stored = SettingsIni().ReadString("QSO_Edit", "WindowPos").split(',');
    // WindowPos is a comma-separated list whose second number is the height. The size is asserted
    // first because stored[1] on a shorter list would be out of range.
    ASSERT_GE(stored.size(), 2);
    EXPECT_EQ(stored[1].toInt(), plainHeight);

    TQSOEdit *next = Open();
    next->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(next->RoundPanelShown);
    EXPECT_FALSE(next->Links().CWPanelShown);
    EXPECT_FALSE(control<QWidget>(next, "RoundQSOPanel")->isVisibleTo(next));
    EXPECT_FALSE(control<QWidget>(next, "CWTypePanel")->isVisibleTo(next));
    EXPECT_TRUE(next->Entry().Options.SATMode);
    EXPECT_TRUE(control<QWidget>(next, "SatPanel")->isVisibleTo(next));
    // The stored plain height is the starting point and the satellite panel is added to it. Had
    // the height been stored with the panels included, it would grow at each opening.
    EXPECT_GT(next->height(), plainHeight);
}

TEST_F(QsoPanelsWindow, PrintCommandsFillTheTemporarySelection)
{
    MainConnection().Execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (9, 'DL9AA')");
    // The three QSOs fall on 1, 2 and 3 March 2005, so number and date rise together. The time is
    // kept on 30 December 1899, the zero day of Access date values.
    for (int nr = 1; nr <= 3; ++nr)
        MainConnection().Execute(
            "INSERT INTO LOGBOOK (L_QSONR, L_CALLID, L_CALL, L_QTHID, L_CONDID, L_BANDID, "
            "L_MODEID, L_DATE, L_TIME) VALUES (:nr, 9, :call, 0, 0, 5, 3, :d, :t)",
            {{"nr", nr},
             {"call", "DL9AA"},
             {"d", QDateTime(QDate(2005, 3, nr), QTime(0, 0))},
             {"t", QDateTime(QDate(1899, 12, 30), QTime(10, 0))}});
    int reports = 0;
    LogviewSeam().ShowReportForm = [&reports](QWidget *, const QString &) { ++reports; };
    QWidget *exported = nullptr;
    ConvertSeam().ExportGrid = [&exported](QWidget *grid) { exported = grid; };
    TQSOEdit *window = Open();
    auto *grid = control<QTableView>(window, "NewQSOGrid");
    control<QTabWidget>(window, "NoteBook")->setCurrentIndex(7);
    control<QDateEdit>(window, "NewQSOFrom")->setDate(QDate(2005, 3, 1));
    auto *to = control<QDateEdit>(window, "NewQSOto");
    to->setDate(QDate(2005, 3, 31));
    // Setting a date from code does not emit editingFinished, so it is sent by hand once both ends
    // of the range are in place; the list is then filled for that range.
    emit to->editingFinished();
    ASSERT_EQ(grid->model()->rowCount(), 3); // newest first: 3, 2, 1

    // The QSO itself prints only while it is edited.
    control<QAction>(window, "MnuQSOPrt")->trigger();
    EXPECT_EQ(reports, 0);

    // One marked row: the focused row is printed.
    const auto row = [grid](int r) { return grid->model()->index(r, 0); };
    grid->selectionModel()->select(row(0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the focus without touching the marks: row 0 (QSO 3) stays marked while row 2
    // (QSO 1) has the focus. That tells the two apart, and the result has to be QSO 1.
    grid->selectionModel()->setCurrentIndex(row(2), QItemSelectionModel::NoUpdate);
    control<QAction>(window, "MnuQSOPrtNew")->trigger();
    EXPECT_EQ(TempSelection(), QStringList{"1"});
    EXPECT_EQ(reports, 1);

    grid->selectionModel()->select(row(0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // With two rows marked the marks decide: rows 0 and 1 are QSOs 3 and 2, and the focused QSO 1
    // is left out. Its absence also shows that the table is emptied before it is filled again.
    grid->selectionModel()->select(row(1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    control<QAction>(window, "MnuQSOPrtNew")->trigger();
    EXPECT_EQ(TempSelection(), (QStringList{"2", "3"}));
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 2);
    // The list report takes all rows in the grid whatever is marked, so QSO 1 is back beside 2 and
    // 3.
    control<QAction>(window, "MnuPrtRepNew")->trigger();
    EXPECT_EQ(TempSelection(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(reports, 3);
    control<QAction>(window, "NewExportMnu")->trigger();
    EXPECT_EQ(exported, grid);

    // An empty previous-QSO list prints nothing.
    control<QAction>(window, "MnuQSOPrtPrev")->trigger();
    EXPECT_EQ(reports, 3);

    // Now a stored QSO is being edited, so the command that did nothing at the start prints that
    // one QSO and replaces the three rows from before.
    ASSERT_TRUE(EditQSO(2));
    control<QAction>(window, "MnuQSOPrt")->trigger();
    EXPECT_EQ(TempSelection(), QStringList{"2"});
    EXPECT_EQ(reports, 4);
}

TEST_F(QsoPanelsWindow, LayoutCommandOfEachListOpensItsGridsLayoutDialog)
{
    QStringList shown;
    // Stands in for running the dialog modally, which would block the test. The parent's name
    // tells which grid the dialog belongs to, and Rejected answers as if the user had cancelled.
    tnk::grid::DBGridEnvironment().RunDialog = [&shown](QDialog &d) {
        if (qobject_cast<tnk::grid::TGridlayoutDlg *>(&d) && d.parentWidget())
            shown.append(d.parentWidget()->objectName());
        return int(QDialog::Rejected);
    };
    TQSOEdit *window = Open();
    control<QAction>(window, "MenuItem1")->trigger();
    control<QAction>(window, "prevgridlayoutmnu")->trigger();
    EXPECT_EQ(shown, (QStringList{"NewQSOGrid", "PrevQSOGrid"}));
}

TEST_F(QsoPanelsWindow, ActivationPublishesThisWindowsStation)
{
    TQSOEdit *window = Open();
    window->show();
    auto *call = control<QLineEdit>(window, "LCallEdit");
    tnk::test::type(call, "PA/DL1ABC");
    emit call->editingFinished();
    QCoreApplication::processEvents();
    // Another window is active first; then the entry window is activated.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QCoreApplication::processEvents();
    // Foreign values are planted after the window has lost activation, so the expected ones can
    // only come from its being activated again.
    ProgramValues().CurrentCallSign = "OTHER";
    ProgramValues().ActiveFormCapabilities = 0xFF;
    // The quick views show this window's QSO again.
    int quickViews = 0;
    QsoEntryServices().RefreshQuickViews = [&quickViews] { ++quickViews; };
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
    // At least one refresh is asked for, not exactly one, as an activation may refresh more than
    // once.
    EXPECT_GE(quickViews, 1);
    EXPECT_EQ(ProgramValues().ActiveFormCapabilities, fcOptions);
    // The published call is cut to ten characters, so the comparison cuts BaseCall the same way.
    // The check after it rules out that both sides are merely empty.
    EXPECT_EQ(ProgramValues().CurrentCallSign, window->Entry().BaseCall.left(10));
    EXPECT_FALSE(ProgramValues().CurrentCallSign.isEmpty());

    // The note tab is marked while the QSO has a note.
    QTabBar *tabs = control<QTabWidget>(window, "NoteBook")->tabBar();
    EXPECT_NE(tabs->tabTextColor(4), QColor(Qt::red));
    window->Entry().EditLogBook();
    // The note is written to the field, not typed, and no events are processed before the check:
    // the tab has to follow the dataset at once.
    window->Entry().LogBook().FieldByName("L_NOTE").SetValue("QSL via bureau");
    EXPECT_EQ(tabs->tabTextColor(4), QColor(Qt::red));
    EXPECT_TRUE(tabs->tabData(4).toBool()); // drawn bold
    window->Entry().LogBook().FieldByName("L_NOTE").SetValue(QString());
    EXPECT_NE(tabs->tabTextColor(4), QColor(Qt::red));
    EXPECT_FALSE(tabs->tabData(4).toBool());
}

TEST_F(QsoPanelsWindow, ToolButtonsOpenTheMapAndTheQuickInformation)
{
    QStringList calls;
    MapSeam().OpenMapWindow = [&calls](const QString &name) { calls.append("map:" + name); };
    StatsSeam().OpenQuickInfoWindow = [&calls](const QString &name) { calls.append("quick:" + name); };
    TQSOEdit *window = Open();
    control<QPushButton>(window, "Mapbtn")->click();
    control<QPushButton>(window, "QuickIbtn")->click();
    // Nothing follows the colon because both buttons pass an empty name.
    EXPECT_EQ(calls, (QStringList{"map:", "quick:"}));
}

// What a statistic check was last loaded with.
class RecordingCheck : public TEntryStatCheck {
public:
    // Each setter overwrites the value before it, so a test can plant a value and see whether a
    // fresh load replaced it.
    void SetCall(const QString &c) override { call = c; }
    void SetBandID(qint32 id) override { band = id; }
    void SetModeID(qint32 id) override { mode = id; }
    QString call;
    qint32 band = 0, mode = 0;
};

// The quick views read the program-wide check: activating the window and its quick button load it
// with this window's QSO again after another window loaded its own.
TEST_F(QsoPanelsWindow, ActivationAndTheQuickButtonLoadTheProgramWideCheck)
{
    RecordingCheck program;
    QsoEntryServices().ProgramStatCheck = [&program] { return &program; };
    TQSOEdit *window = Open();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    auto *call = control<QLineEdit>(window, "LCallEdit");
    call->setFocus();
    tnk::test::KeyClicks(call, "dl1abc");
    tnk::test::KeyClick(call, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Return in the call box loads the check, with the call in capitals. This has to hold first,
    // or the two ways below would have no load to repeat.
    ASSERT_EQ(program.call, "DL1ABC");
    QWidget other;
    other.show();
    // The order matters: the first way leaves the entry window active, so in the second one the
    // click on the button is what loads the check, not a change of window.
    const std::function<void()> ways[] = {
        [window, &other] {
            // Another window is active first.
            QApplication::setActiveWindow(&other);
            QCoreApplication::processEvents();
            window->activateWindow();
            QApplication::setActiveWindow(window);
            QCoreApplication::processEvents();
        },
        [window] {
            auto *quick = window->findChild<QPushButton *>("QuickIbtn");
            tnk::test::MouseClick(quick, quick->rect().center());
        },
    };
    for (const auto &way : ways) {
        // Stands for the call another window has loaded, and is planted anew before each way so
        // that the second cannot pass on the first one's result.
        program.call = "K1SPOT";
        way();
        EXPECT_EQ(program.call, "DL1ABC");
    }
}

// Leaving the band or the mode box loads the window's own check with the new pick.
TEST_F(QsoPanelsWindow, LeavingBandOrModeBoxLoadsTheWindowsOwnCheck)
{
    TQSOEdit *window = Open();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    auto own = std::make_unique<RecordingCheck>();
    RecordingCheck *check = own.get();
    // The panel owns the check from here on; the raw pointer is only for reading and is valid as
    // long as the panel keeps this object. The swap comes before the call is typed so that the
    // call is recorded too.
    window->Entry().StatPanel().Check = std::move(own);
    auto *call = control<QLineEdit>(window, "LCallEdit");
    call->setFocus();
    tnk::test::KeyClicks(call, "dl1abc");
    tnk::test::KeyClick(call, Qt::Key_Return);
    QCoreApplication::processEvents();
    for (const char *name : {"LBandEdit", "LModeEdit"}) {
        SCOPED_TRACE(name);
        auto *box = control<QComboBox>(window, name);
        box->setFocus();
        const QString before = box->currentText();
        tnk::test::KeyClick(box, Qt::Key_Down);
        // If Down did not change the pick, the comparison below would say nothing about loading a
        // new one.
        ASSERT_NE(box->currentText(), before);
        tnk::test::KeyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents();
        // Both numbers are compared after each box, so leaving the mode box must not lose the band
        // picked before it.
        EXPECT_EQ(check->band, window->Entry().LogBook().FieldByName("L_BANDID").AsInteger());
        EXPECT_EQ(check->mode, window->Entry().LogBook().FieldByName("L_MODEID").AsInteger());
    }
    EXPECT_EQ(check->call, "DL1ABC");
}

TEST_F(QsoPanelsWindow, ActivationInTheMainWindowsArea)
{
    TMainForm main;
    auto *other = new QWidget;
    main.AddMdiChild(other);
    // Taken before the entry window opens, while the plain widget's subwindow is still the active
    // one.
    QMdiSubWindow *otherSub = main.MdiArea()->activeSubWindow();
    TQSOEdit *window = Open();
    // With a main window present, the entry window is placed in a subwindow of its area, so
    // activation comes from the area and not from the application.
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    window->Entry().EditLogBook();
    window->Entry().LogBook().FieldByName("L_CALL").SetValue("DL7XYZ/P");
    QCoreApplication::processEvents();
    main.MdiArea()->setActiveSubWindow(otherSub);
    ProgramValues().CurrentCallSign = "OTHER";
    bool trxManager = true;
    StationSeam().IsTRXManagerControl = [&trxManager] { return trxManager; };
    main.MdiArea()->setActiveSubWindow(sub);
    // The published call lacks the "/P": "DL7XYZ/P" in the record gives "DL7XYZ".
    EXPECT_EQ(ProgramValues().CurrentCallSign, "DL7XYZ");
    // The TRX-Manager button follows the transceiver setting at each activation.
    auto *trx = control<QPushButton>(window, "TRXMgrCallBtn");
    // isHidden() reports the button's own state. isVisible() would be false in any case, as the
    // main window is not shown here.
    EXPECT_FALSE(trx->isHidden());
    trxManager = false;
    // Activating the subwindow that is already active would change nothing, so the other one has
    // to come in between.
    main.MdiArea()->setActiveSubWindow(otherSub);
    main.MdiArea()->setActiveSubWindow(sub);
    EXPECT_TRUE(trx->isHidden());
}

} // namespace

#include <QAbstractItemView>
#include <QTest>

namespace {

// A satellite mode and name chosen from their boxes' lists, by mouse or by the arrow keys, are the QSO's.
TEST_F(QsoPanelsWindow, ASatelliteModeChosenFromTheListIsStored)
{
    // Written before the window opens, so that the name list has known entries in a known order.
    QFile names(ProgramDir() + "/SatNames.Txt");
    ASSERT_TRUE(names.open(QIODevice::WriteOnly | QIODevice::Text));
    names.write("AO-7\nFO-29\nRS-44\nSO-50\n");
    names.close();
    TQSOEdit *window = Open();
    window->Entry().Options.SATMode = true;
    window->ApplySatMode();
    window->show();
    QApplication::setActiveWindow(window);
    auto *call = control<QLineEdit>(window, "LCallEdit");
    call->setFocus();
    QTest::keyClicks(call, "DL1ABC");

    // The last column has to be the entry right after the clicked one, because a single Down is
    // expected to reach it: RS-44 is followed by SO-50 in the file above.
    const struct {
        const char *box, *field, *clicked, *next;
    } cases[] = {{"LSatModeEdit", "L_SAT_Mode", "Mode J", "Mode K"},
                 {"LSatNameEdit", "L_SAT_NAME", "RS-44", "SO-50"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        auto *box = control<QComboBox>(window, c.box);
        box->setFocus();
        box->showPopup();
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        const int row = box->findText(c.clicked);
        ASSERT_GE(row, 0);
        // An item view takes mouse events on its viewport, and visualRect() gives the row's place
        // in the viewport's coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
        QTRY_VERIFY(!list->isVisible());
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->currentText(), c.clicked);
        EXPECT_EQ(Field(window, c.field), c.clicked);

        box->setFocus();
        // The list is closed by now, so Down steps the box itself on from the clicked entry, and
        // Tab leaves the box to store the new pick.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(box->currentText(), c.next);
        EXPECT_EQ(Field(window, c.field), c.next);
    }

    QTest::keyClick(call, Qt::Key_F10);
    QCoreApplication::processEvents();
    // F10 saved the QSO, and the row holds the picks made with the arrow key, as they replaced the
    // clicked ones.
    EXPECT_EQ(Scalar("SELECT L_SAT_Mode FROM LOGBOOK WHERE L_CALL = 'DL1ABC'").toString(), "Mode K");
    EXPECT_EQ(Scalar("SELECT L_SAT_NAME FROM LOGBOOK WHERE L_CALL = 'DL1ABC'").toString(), "SO-50");
}

} // namespace
