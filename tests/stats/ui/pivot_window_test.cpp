/*
 * Runs the cross table window against a small log and a definition file written for each test, and
 * compares the grid with expected rows of text. A test queues the file names the load dialog is to
 * return, opens the window, then works it through its actions, found by object name, or through
 * its methods. Modal dialogs are answered by a handler set beforehand, so that handler and the
 * queued names have to be in place before the step that asks. Dialog, group and export hooks are
 * shared by the process and are put back after each test.
 */
#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/seams/convert_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "platform/grid/widgets/grid_view.h"
#include "qso/qso_groups.h"
#include "stats/cross_table_sql.h"
#include "stats/stats_fixture.h"
#include "stats/ui/pivot_window.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using tnk::test::control;

// The log holds DL on bands 5 and 3 and F on band 5 only. By entity and band this reads "DL 1 1"
// and "F 1 ", band 5 first. A further QSO of F on band 3 fills the one empty cell, which shows
// whether the query ran again.
class PivotWindowTest : public tnk::test::StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
        CreateQSOListTables();
        AddQso(1, "DL", 5, 1);
        AddQso(2, "DL", 3, 1);
        AddQso(3, "F", 5, 1);
        definition = QDir(ProgramDir()).filePath("EntitiesByBand.pvt");
        // The cells count QSOs although the calculated field is the QSO number: DL on band 3 is
        // QSO 2, and its cell shows 1.
        ASSERT_TRUE(WriteCrossTableFile(definition, {"FieldCount=1", "Field1=P_DXCC", "PivotField=Band",
                                                     "CalcField=L_QSONR", "CalcFunction=0"}));
        // Stands in for the file dialog. With no answer queued it returns the current name, which
        // the window takes as a cancel; otherwise each call uses up one answer. The title and the
        // last part of the folder are noted for the tests to compare.
        DialogPresenter().ChooseFileName = [this](QWidget *, const QString &current, const QString &, bool,
                                                  const QString &title, const QString &folder,
                                                  const QString &) {
            asked << title + " in " + QDir(folder).dirName();
            return answers.isEmpty() ? current : answers.takeFirst();
        };
    }
    void TearDown() override
    {
        // The window goes first, while the database and the hooks it was opened with are still
        // there. If it has already deleted itself on closing, the QPointer is null and the delete
        // does nothing.
        delete window.data();
        // The hook captures this fixture, so it must not outlive it.
        DialogPresenter().ChooseFileName = nullptr;
        QSOGroupMessageSender() = nullptr;
        ResetQSOGroups();
        ResetConvertSeam();
        StatsTest::TearDown();
    }
    // The window after its deferred start.
    TPivotWindow *Open(const QString &name)
    {
        window = OpenPivotWindow(name);
        // Delivers the events posted to the window at once, so that the start it put off has run
        // before the test looks at it.
        QCoreApplication::sendPostedEvents(window);
        return window;
    }
    // The top rows of the grid as text, cells joined by one space. An empty last cell leaves a
    // trailing blank, as in "F 1 ", so the expected strings must keep it. Without an open query
    // the list is empty.
    QStringList Rows()
    {
        QStringList rows;
        if (!window->Query().Active())
            return rows;
        tnk::grid::TGridModel &g = window->Grid();
        for (const auto &node : g.TopNodes()) {
            QStringList cells;
            for (int c = 0; c < g.ColumnCount(); ++c)
                cells << g.NodeValue(node.get(), c).toString();
            rows << cells.join(u' ');
        }
        return rows;
    }
    QString definition;
    QStringList answers;
    QStringList asked;
    QPointer<TPivotWindow> window;
};

TEST_F(PivotWindowTest, WithoutAStoredSetItAsksForAFileAndCancelLeavesItEmpty)
{
    ASSERT_TRUE(Open(QString()));
    EXPECT_EQ(asked, QStringList{"Laden eine Kreuztabellen Definition in Reports"});
    EXPECT_FALSE(window->Query().Active());
    EXPECT_EQ(window->Grid().ColumnCount(), 0);
    EXPECT_EQ(window->windowTitle(), "Kreuztabelle: ");

    // Asked again through "Neue Definitionen Laden", a definition shows entities by band.
    answers << definition;
    control<QAction>(window, "MnuLoad1")->trigger();
    // The one queued answer is used here; the file name is kept in upper case, and the caption
    // shows it without folder and extension.
    EXPECT_EQ(Rows(), QStringList({"DL 1 1", "F 1 "}));
    EXPECT_EQ(window->FileName(), definition.toUpper());
    EXPECT_TRUE(window->windowTitle().endsWith(", [ENTITIESBYBAND]")) << window->windowTitle().toStdString();
}

TEST_F(PivotWindowTest, TheSameFileRunsAgainButKeepsTheCaption)
{
    answers << definition;
    ASSERT_TRUE(Open(QString()));
    // A caption the window would not set itself: if it is still there after the load, the caption
    // was not built anew, while the new QSO in the rows shows that the query was.
    window->setWindowTitle("mine");
    AddQso(4, "F", 3, 1);
    window->LoadDefinition(definition);
    EXPECT_EQ(window->windowTitle(), "mine");
    EXPECT_EQ(Rows(), QStringList({"DL 1 1", "F 1 1"}));

    // A file that cannot be read keeps what the window had.
    window->LoadDefinition(definition + ".gone");
    EXPECT_TRUE(boxTexts().last().contains("konnte nicht geöffnet werden"));
    EXPECT_EQ(window->FileName(), definition.toUpper());
    EXPECT_EQ(Rows().size(), 2);
}

TEST_F(PivotWindowTest, ChangingTheSelectionRebuildsUnlessCancelled)
{
    answers << definition;
    ASSERT_TRUE(Open(QString()));
    // The log changes before the dialog is cancelled. OK staying out of the rows proves that
    // nothing was run again.
    AddQso(4, "OK", 5, 1);
    onModal = [](QDialog &dialog) {
        control<QPushButton>(&dialog, "CancelBtn")->click();
        return dialog.result();
    };
    control<QAction>(window, "MnuSelection2")->trigger();
    EXPECT_EQ(Rows(), QStringList({"DL 1 1", "F 1 "}));

    onModal = [](QDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Auswahlkriterien für Kreuztabelle");
        QListWidget *bands = control<QListWidget>(&dialog, "BandList");
        // 20m is band 5, so the definition gains BandList=5. The column of band 3 disappears, DL
        // shrinks to "DL 1", and OK, logged before the cancelled attempt, now appears.
        for (QListWidgetItem *item : bands->findItems("20m", Qt::MatchExactly))
            item->setCheckState(Qt::Checked);
        control<QPushButton>(&dialog, "FwdBtn")->click();
        return dialog.result();
    };
    window->ChangeSelection();
    EXPECT_EQ(Rows(), QStringList({"DL 1", "F 1", "OK 1"}));
    EXPECT_TRUE(window->Definition().contains("BandList=5"));
    // The changed selection stays with the window, not in the file.
    QStringList file;
    ASSERT_TRUE(ReadCrossTableFile(definition, file));
    EXPECT_FALSE(file.join(u'\n').contains("BandList"));
}

// The settings are read from the section the window was opened with, but on closing they are
// written to the section of its class; the named section does not receive the changed value.
TEST_F(PivotWindowTest, AStoredNameGivesTheSettingsAndTheClassSectionTakesThem)
{
    SettingsIni().WriteString("MyPivot", "File_Name", definition.toUpper());
    SettingsIni().WriteString("MyPivot", "BestFitforGrid", "0");
    // The name is stored upper-cased; this file system tells case apart, and the file is still found.
    ASSERT_TRUE(Open("MyPivot"));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(Rows().size(), 2);
    EXPECT_FALSE(window->BestFit());
    window->SetShowRecordCount(true);
    window->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(SettingsIni().ReadString("TPivotWindow_Default", "File_Name"), definition.toUpper());
    EXPECT_EQ(SettingsIni().ReadString("TPivotWindow_Default", "ShowNrOfRecords"), "1");
    EXPECT_EQ(SettingsIni().ReadString("MyPivot", "ShowNrOfRecords"), "");
}

TEST_F(PivotWindowTest, GroupBarAddsTheResultsQSOsWithOneNotification)
{
    Exec("INSERT INTO GRPNAME (GRPID, NAME) VALUES (7, 'Pivot')");
    const QString byNumber = QDir(ProgramDir()).filePath("ByNumber.PVT");
    // Grouping by QSO number gives one row for each QSO, from which the group bar can take the
    // numbers: three QSOs, three group records, but a single message.
    ASSERT_TRUE(WriteCrossTableFile(byNumber, {"FieldCount=1", "Field1=L_QSONR", "PivotField=Band",
                                               "CalcField=L_QSONR", "CalcFunction=0"}));
    answers << byNumber;
    ASSERT_TRUE(Open(QString()));
    QObject listener;
    QSOGroups().AddListener(&listener);
    int notices = 0;
    QSOGroupMessageSender() = [&](QObject *, qint32 group) {
        EXPECT_EQ(group, 7);
        ++notices;
    };

    window->ShowGroupBar(true);
    QComboBox *groups = control<QComboBox>(window, "GroupCombo");
    const int pivot = groups->findText("Pivot");
    ASSERT_GE(pivot, 0);
    groups->setCurrentIndex(pivot);
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the test emits
    // it itself.
    emit groups->activated(pivot);
    EXPECT_EQ(control<QLineEdit>(window, "GroupNr")->text(), "7");
    control<QToolButton>(window, "AddAllBtn")->click();
    EXPECT_EQ(Scalar("SELECT Count(*) FROM QSOGRP WHERE QGRPID = 7").toInt(), 3);
    EXPECT_EQ(notices, 1);

    // A result without QSO numbers adds nothing and says why.
    answers << definition;
    control<QAction>(window, "MnuLoad1")->trigger();
    // Emptied first, so that a count of 0 afterwards shows that neither button added anything.
    // Each of the two gives its own message box, hence two texts.
    Exec("DELETE FROM QSOGRP");
    control<QToolButton>(window, "AddAllBtn")->click();
    control<QToolButton>(window, "AddSelectedBtn")->click();
    EXPECT_EQ(Scalar("SELECT Count(*) FROM QSOGRP").toInt(), 0);
    EXPECT_EQ(boxTexts().filter("GWnoQSONr").size(), 2);
    // The listener is a local object and has to be off the list before it is destroyed.
    QSOGroups().RemoveListener(&listener);
}

TEST_F(PivotWindowTest, PrintsInLandscapeAndHandsTheGridToTheExport)
{
    answers << definition;
    ASSERT_TRUE(Open(QString()));
    const QString pdf = QDir(ProgramDir()).filePath("pivot.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The test sets no orientation on the printer; landscape comes from PrintGrid.
    EXPECT_EQ(window->PrintGrid(printer), 1);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));

    QWidget *exported = nullptr;
    ConvertSeam().ExportGrid = [&](QWidget *grid) { exported = grid; };
    control<QAction>(window, "MnuExport1")->trigger();
    EXPECT_EQ(exported, window->GridControl());

    // The preview opens modally over the window.
    QString previewName;
    // Only the dialog's name is taken; it is answered as rejected.
    onModal = [&](QDialog &dialog) {
        previewName = dialog.objectName();
        return int(QDialog::Rejected);
    };
    control<QAction>(window, "MnuPrint2")->trigger();
    EXPECT_EQ(previewName, "PivotPrintPreview");
}

TEST_F(PivotWindowTest, TheToolBarRunsTheWindowsCommands)
{
    answers << definition;
    ASSERT_TRUE(Open(QString()));
    const auto press = [this](const char *name) { control<QAction>(window, name)->trigger(); };

    AddQso(4, "F", 3, 1);
    press("RefreshBtn");
    EXPECT_EQ(Rows(), QStringList({"DL 1 1", "F 1 1"}));

    QString modalTitle;
    onModal = [&](QDialog &dialog) {
        modalTitle = dialog.windowTitle();
        control<QPushButton>(&dialog, "CancelBtn")->click();
        return dialog.result();
    };
    press("SelectionBtn");
    EXPECT_EQ(modalTitle, "Auswahlkriterien für Kreuztabelle");

    press("LoadBtn"); // cancelled: the loaded definition stays
    // One question came from opening the window, the second from this button.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(window->FileName(), definition.toUpper());

    press("GroupBarBtn");
    EXPECT_TRUE(window->GroupBarVisible());
    press("GroupBarBtn");
    EXPECT_FALSE(window->GroupBarVisible());

    QWidget *exported = nullptr;
    ConvertSeam().ExportGrid = [&](QWidget *grid) { exported = grid; };
    press("ExportBtn");
    EXPECT_EQ(exported, window->GridControl());

    window->show();
    press("CloseBtn");
    // Closing may delete the window, so the QPointer is tested before it is used.
    EXPECT_FALSE(window && window->isVisible());
}

TEST_F(PivotWindowTest, ShowingTakesTheStoredFontAndBringsAMinimisedWindowBack)
{
    QWidget plain;
    QWidget probe;
    QFont font = probe.font();
    font.setPointSize(17);
    probe.setFont(font);
    SettingsIni().WriteString("MyPivot", "FormFont", FontToString(&probe));
    SettingsIni().WriteString("MyPivot", "File_Name", definition.toUpper());
    ASSERT_TRUE(Open("MyPivot"));
    window->show();
    EXPECT_EQ(FontToString(window), FontToString(&probe));
    // Guards the check above: were the stored font the default one, the two would agree even if
    // the setting were ignored.
    EXPECT_NE(FontToString(window), FontToString(&plain));

    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    window->hide();
    window->show();
    EXPECT_FALSE(window->isMinimized());

    // In the main window the frame is minimised; activating it brings it back.
    TMainForm main;
    main.show();
    main.AddMdiChild(window);
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->showMinimized();
    // With no active window first, the activation below is a real change and reaches the frame.
    main.MdiArea()->setActiveSubWindow(nullptr);
    ASSERT_TRUE(frame->isMinimized());
    main.MdiArea()->setActiveSubWindow(frame);
    // The restoring may come only with later events, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isMinimized(); }));
    main.MdiArea()->removeSubWindow(window);
    // The window must have no parent when main goes out of scope, since a Qt parent deletes its
    // children; TearDown deletes it instead.
    window->setParent(nullptr);
}

// The grouping fields head their columns with their captions in the user's language, also after a
// change of it; the pivot's columns are values and keep them.
TEST_F(PivotWindowTest, GroupingColumnsAreHeadedByTheirCaptions)
{
    ASSERT_TRUE(WriteCrossTableFile(definition, {"FieldCount=2", "Field1=P_DXCC", "Field2=P_CONTINENT",
                                                 "PivotField=Band", "CalcField=L_QSONR", "CalcFunction=0"}));
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    answers << definition;
    ASSERT_TRUE(Open(QString()));
    const auto heads = [this] {
        QStringList shown;
        for (int c = 0; c < window->Grid().ColumnCount(); ++c)
            shown << window->Grid().headerData(c, Qt::Horizontal).toString();
        return shown;
    };
    // Two grouping columns and at least one band, so that the comparison of the band headings
    // below is not one of empty lists.
    ASSERT_GE(heads().size(), 3);
    const QStringList values = heads().mid(2);
    EXPECT_EQ(heads().mid(0, 2), QStringList({"DXCC", "Kontinent"}));
    // The language changes while the window is open. "Kontinent" becomes "Continent" without
    // loading the definition again, and DXCC reads the same in both.
    Dictionary()->SetLanguage(0);
    EXPECT_EQ(heads().mid(0, 2), QStringList({"DXCC", "Continent"}));
    EXPECT_EQ(heads().mid(2), values);
    UnloadDictionary();
}

TEST_F(PivotWindowTest, ScreenshotOverEntitiesByBand)
{
    answers << definition;
    ASSERT_TRUE(Open(QString()));
    window->resize(520, 260);
    window->show();
    QApplication::processEvents();
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/stats";
    QDir().mkpath(folder);
    const QString shot = folder + "/pivot_window.png";
    ASSERT_TRUE(window->grab().save(shot));
    // A rough lower limit in bytes, so that a nearly empty picture file fails; the content of the
    // picture is not compared.
    EXPECT_GT(QFileInfo(shot).size(), 1000);
}

} // namespace
