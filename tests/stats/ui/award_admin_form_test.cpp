/*
 * Drives the award administration window over a small test log and checks what it lists, asks,
 * stores and prints. A test adds QSOs and control rows first, since the window reads them as it is
 * built, then opens the window and works it through its grid models, its actions or mouse and key
 * events. Results are read from the grids, from the recorded message boxes and from the control
 * rows, written as {{award, QSO}, status} with 10 for selected, 11 for submitted and 12 for
 * credited. Rows changed directly in the database show only after a reload.
 */
#include "stats/ui/award_admin_form.h"

#include "stats/award_fixture.h"

#include "core/base/delivered_files.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/shell/main_window.h"
#include "logview/ui/report_window.h"
#include "platform/grid/widgets/grid_styles.h"
#include "stats/statistics_engine.h"
#include "stats/ui/statistic_window.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using tnk::test::AwardTest;
using tnk::test::control;
using tnk::test::k20m;
using tnk::test::k40m;
using tnk::test::kCW;

// Owns the window under test and finds cells by QSO number and column caption rather than by
// position, so the tests hold when a list is sorted or reloaded.
class AwardAdmin : public AwardTest {
protected:
    void TearDown() override
    {
        // The window goes before the base class takes the log down. The default answer No keeps a
        // question about unsaved or proposed QSOs from storing anything on the way.
        if (form) {
            defaultAnswer = TMsgBox::No;
            form.reset();
        }
        AwardTest::TearDown();
    }
    void Open(const QString &bands = "\"20m\",\"40m\"")
    {
        // A second Open builds the new window before the old one is destroyed, so anything the new
        // one is to read back must have been written by then.
        form = std::make_unique<TAwardAdminForm>(Award(bands));
        form->resize(900, 500);
    }
    // Delivers the queued events at once. The window finishes some work, such as taking in QSOs
    // ticked in a detail list, through posted events, so tests call this before they look at the
    // result.
    static void RunPosted() { QCoreApplication::sendPostedEvents(); }
    QAbstractItemModel *Model(const char *grid) { return control<QTreeView>(form.get(), grid)->model(); }
    QModelIndex Cell(const char *grid, qint32 qso, const QString &column)
    {
        QAbstractItemModel *model = Model(grid);
        const int row = form->RowOfQSO(model, qso), col = form->ColumnOf(model, column);
        // A QSO that is not listed or a caption that does not exist gives an invalid index, which
        // the callers can test with isValid.
        return row < 0 || col < 0 ? QModelIndex() : model->index(row, col);
    }
    static Qt::CheckState State(const QModelIndex &cell)
    {
        // An invalid index has no data, and that converts to 0, the value of Qt::Unchecked. Where
        // a row might be missing, check the index as well.
        return Qt::CheckState(cell.data(Qt::CheckStateRole).toInt());
    }
    // As a click on the box does it.
    static void SetState(const QModelIndex &cell, Qt::CheckState state)
    {
        ASSERT_TRUE(cell.isValid());
        // QModelIndex hands out its model as const, hence the cast. The result of setData is not
        // looked at: the model may refuse the change, and tests read the box again to see whether
        // it did.
        const_cast<QAbstractItemModel *>(cell.model())->setData(cell, state, Qt::CheckStateRole);
    }
    // The QSO numbers a list shows, in its order.
    std::vector<int> QSOs(const char *grid)
    {
        std::vector<int> nrs;
        QAbstractItemModel *model = Model(grid);
        // Counts top-level rows only; the other QSOs below a key are children of its row and do
        // not appear here. The QSO number comes from the role Qt::UserRole + 10 of the first
        // column.
        for (int r = 0; r < model->rowCount(); ++r)
            nrs.push_back(model->index(r, 0).data(Qt::UserRole + 10).toInt());
        return nrs;
    }
    void Trigger(const char *action) { form->findChild<QAction *>(action)->trigger(); }
    // A mouse click on a column's caption.
    static void ClickCaption(QTreeView *grid, int column)
    {
        QHeaderView *header = grid->header();
        // Aims at the middle of the column, three quarters of the way down. A column 100 wide that
        // starts at 200 in a header 24 high is clicked at (250, 18).
        const QPointF at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                         header->height() * 3 / 4);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // On release the left button is still the one that caused the event but is no longer
            // held down, so the set of pressed buttons is empty, as with a real mouse.
            QMouseEvent event(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(header->viewport(), &event);
        }
    }
    // The keys a list shows, in its order.
    std::vector<QString> Keys(const char *grid)
    {
        std::vector<QString> keys;
        QAbstractItemModel *model = Model(grid);
        // The caption of the key column depends on the award's statistic, so it is taken from the
        // window's helper instead of being written out here.
        const int key = form->ColumnOf(model, form->Helper().KeyCaption);
        for (int r = 0; r < model->rowCount(); ++r)
            keys.push_back(model->index(r, key).data().toString());
        return keys;
    }
    // Null once a test has handed the window to another owner; TearDown then leaves it alone.
    std::unique_ptr<TAwardAdminForm> form;
};

TEST_F(AwardAdmin, SelectPageRefusesStatusBoxesItMustNotChangeAndSavesTheRest)
{
    AddQso(1, "DL", k20m, kCW, 1, 0, 1); // submitted
    AddQso(2, "F", k20m, kCW, 1, 0, 1);  // selected
    AddQso(3, "VK", k20m, kCW, 1, 0, 1); // proposed
    // QSO 3 gets no control row, and that is what makes it a proposed one.
    Control(1, 11);
    Control(2, 10);
    Open();
    ASSERT_EQ(QSOs("SelectGrid"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(State(Cell("SelectGrid", 1, "Submit.")), Qt::Checked);
    EXPECT_EQ(State(Cell("SelectGrid", 3, "New")), Qt::Checked);
    EXPECT_TRUE(form->ProposedPending());

    // Both refused clicks leave their box unticked and raise one message each, and the window
    // still counts as unchanged.
    SetState(Cell("SelectGrid", 1, "Selected"), Qt::Checked);
    EXPECT_EQ(State(Cell("SelectGrid", 1, "Selected")), Qt::Unchecked);
    SetState(Cell("SelectGrid", 2, "New"), Qt::Checked);
    EXPECT_EQ(State(Cell("SelectGrid", 2, "New")), Qt::Unchecked);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "You can not change the 'Submitted' or 'Accepted' Status!");
    EXPECT_TRUE(boxes[1].text.startsWith("You can not set a QSO to 'New Proposed' !"));
    EXPECT_FALSE(form->Changed());

    // Neither "New" nor "Selected": saving removes only the selected row.
    SetState(Cell("SelectGrid", 2, "Selected"), Qt::Unchecked);
    EXPECT_TRUE(form->Changed());
    Trigger("actSaveSelection");
    // QSO 1 keeps its 11, QSO 2 has lost its row, and QSO 3, still marked "New", has been stored
    // as selected with 10.
    EXPECT_EQ(ControlRows(), (Rows{{{7, 1}, 11}, {{7, 3}, 10}}));
    EXPECT_FALSE(form->Changed());
}

// The status buttons show the images the statistics show for their statuses, an image of the
// operator's own among them.
TEST_F(AwardAdmin, StatusButtonsCarryTheStatusImages)
{
    const QString own = home->file("credited.bmp");
    QImage green(16, 16, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(own, "BMP"));
    // Freed first: the module writes its properties back as it goes.
    FreeStatisticDataModule(SettingsIni());
    SettingsIni().WriteString("StatisticProperties", "ImageFile_7", own);
    AddQso(1, "DL", k20m, kCW, 1, 0, 1);
    Open();
    const auto shown = [this](const char *action) {
        // Both sides are converted to the same format, since QImage comparison fails on a
        // different format even where the pixels match.
        return form->findChild<QAction *>(action)->icon().pixmap(16, 16).toImage().convertToFormat(
            QImage::Format_ARGB32);
    };
    const auto &images = GetStatisticDataModule(SettingsIni()).StatisticImageList;
    // Pairs a button's action with the slot of its status in the image list. Slot 7 is the one
    // that ImageFile_7 replaced above, so "actCredited" has to come out green.
    const struct {
        const char *action;
        int index;
    } buttons[] = {{"actAcceptProposed", 5}, {"actSubmitted", 6}, {"actCredited", 7}, {"actRejected", 8}};
    for (const auto &b : buttons)
        EXPECT_EQ(shown(b.action), images[size_t(b.index)].convertToFormat(QImage::Format_ARGB32))
            << b.action;
    EXPECT_EQ(shown("actCredited").pixelColor(8, 8), QColor(Qt::green));
    // Guards against a comparison that passes only because the buttons share one picture.
    EXPECT_NE(shown("actSubmitted"), shown("actRejected"));
    // The buttons keep their captions beside the images.
    auto *bar = control<QToolBar>(form.get(), "MarkQSOs");
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

TEST_F(AwardAdmin, AcceptQuestionOnClosingStoresProposedAndCancelKeepsTheWindow)
{
    AddQso(1, "DL", k20m, kCW, 1, 0, 1);
    AddQso(2, "F", k40m, kCW, 1, 0, 1);
    Open();
    form->show();
    // Cancel vetoes the close: the window stays visible and no control row is written. Nothing was
    // edited here, so the proposed QSOs alone are enough to raise the question.
    answers = {TMsgBox::Cancel};
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Would You like to accept the proposed QSOs as selected?");
    EXPECT_TRUE(ControlRows().empty());

    answers = {TMsgBox::Yes};
    EXPECT_TRUE(form->close());
    // Yes turns both proposed QSOs into selected ones for award 7 before the window closes.
    EXPECT_EQ(ControlRows(), (Rows{{{7, 1}, 10}, {{7, 2}, 10}}));
}

// The main window as the program has it; its language goes with it.
struct MainWindowScope {
    // The member initialiser below has already built the window when this body runs.
    MainWindowScope() { form->show(); }
    ~MainWindowScope()
    {
        // The window is destroyed first, so it never outlives the dictionary its texts came from.
        form.reset();
        UnloadDictionary();
    }
    std::unique_ptr<TMainForm> form = std::make_unique<TMainForm>();
};

// The hidden "&Accept Proposed" keeps its key Ctrl+A inside the main window, whose menu also has it.
TEST_F(AwardAdmin, CtrlAInTheListAcceptsTheProposedQSOsAndOpensNoQSOWindow)
{
    AddQso(1, "DL", k20m, kCW, 1, 0, 1);
    AddQso(2, "F", k40m, kCW, 1, 0, 1);
    MainWindowScope main;
    // Qt delivers shortcuts and reports a focus widget only for the active window, so the main
    // window is made active before the list gets the focus.
    QApplication::setActiveWindow(main.form.get());
    Open();
    TAwardAdminForm *admin = form.release(); // the main window's area owns it now
    main.form->AddMdiChild(admin);
    // Counts the main window's own action on the same key. Qt fires neither of two shortcuts that
    // are equally in reach, so one hit on "actAcceptProposed" and none here shows that the key
    // belongs to the list alone.
    QSignalSpy newQSO(main.form->findChild<QAction *>("QSOaddieren1"), &QAction::triggered);
    QSignalSpy accepted(admin->findChild<QAction *>("actAcceptProposed"), &QAction::triggered);
    ASSERT_FALSE(admin->Changed());
    QWidget *list = control<QTreeView>(admin, "SelectGrid");
    list->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(newQSO.count(), 0);
    EXPECT_TRUE(admin->Changed());
    // The window now has unsaved changes and goes down with the main window at the end of this
    // scope, before TearDown runs, so the answer to its question has to be set here.
    defaultAnswer = TMsgBox::No;
}

TEST_F(AwardAdmin, DetailRowsTakenInJoinTheWorkingSetAsSelected)
{
    AddQso(1, "DL", k20m, kCW, 1, 0, 1, 1); // LoTW: proposed before QSO 2
    AddQso(2, "DL", k20m, kCW, 1, 0, 1);
    Open();
    // Both QSOs fall on the same key, band and mode, so one stands for the key and the other
    // appears only in its detail list.
    ASSERT_EQ(QSOs("SelectGrid"), (std::vector<int>{1}));
    auto *grid = control<QTreeView>(form.get(), "SelectGrid");
    form->OpenDetail(grid, 0);
    const QModelIndex master = Model("SelectGrid")->index(0, 0);
    ASSERT_EQ(Model("SelectGrid")->rowCount(master), 1);
    EXPECT_EQ(Model("SelectGrid")->index(0, 0, master).data(Qt::UserRole + 10).toInt(), 2);
    // The other QSOs are captioned as such; the master row is not.
    EXPECT_EQ(Model("SelectGrid")->index(0, 3, master).data(Qt::ToolTipRole).toString(),
              "Other QSOs which qualify for the Award");
    EXPECT_FALSE(master.data(Qt::ToolTipRole).isValid());
    SetState(Model("SelectGrid")->index(0, form->ColumnOf(Model("SelectGrid"), "Select"), master), Qt::Checked);
    // The ticked QSO is expected in the list only once the detail is closed and the posted events
    // have run.
    form->CloseDetail(grid);
    RunPosted();
    // Selected beats proposed in one band and mode.
    EXPECT_EQ(QSOs("SelectGrid"), (std::vector<int>{2}));
    EXPECT_EQ(State(Cell("SelectGrid", 2, "Selected")), Qt::Checked);
    EXPECT_TRUE(form->Changed());
    ASSERT_TRUE(form->SaveSelection());
    // QSO 2 has taken the place of QSO 1, which was merely proposed and therefore gets no row.
    EXPECT_EQ(ControlRows(), (Rows{{{7, 2}, 10}}));
}

// A key's other QSOs are taken in as the operator does it: the key opened by its arrow, the
// "Select" box of the other QSO clicked, the key closed by its arrow. The box shows beside the
// deeper indentation of the other QSOs, on both list pages.
TEST_F(AwardAdmin, TheSelectBoxOfAnotherQSOIsClickedAndTakesItIn)
{
    AddQso(1, "DL", k20m, kCW, 1, 0, 1, 1); // LoTW: proposed before QSO 2
    AddQso(2, "DL", k20m, kCW, 1, 0, 1);
    AddQso(3, "F", k20m, kCW, 1, 0, 1);
    Control(3, 10);
    AddQso(4, "F", k40m, kCW, 1, 0, 1);
    Open();
    form->show();
    const auto arrow = [](QTreeView *grid, const QModelIndex &row) {
        const QRect at = grid->visualRect(row);
        // A top-level arrow is drawn in the first indentation step, so half of that step from the
        // left edge, at the height of the row, hits it. This works for top-level rows only.
        tnk::test::MouseClick(grid->viewport(), QPoint(grid->indentation() / 2, at.center().y()));
    };
    const auto clickBox = [](QTreeView *grid, const QModelIndex &cell) {
        const QRect at = grid->visualRect(cell);
        // The click below lands 9 pixels inside the cell, so a cell squeezed narrower than the box
        // by the indentation has to fail here. The ASSERT leaves only this lambda; the state check
        // after the call catches a box that was not clicked.
        ASSERT_GE(at.width(), 14) << "no room for the box beside the indentation";
        tnk::test::MouseClick(grid->viewport(), QPoint(at.left() + 9, at.center().y()));
    };
    struct Case {
        const char *grid;
        qint32 master;
        qint32 other;
    };
    // On the first page QSO 1 stands for DL with QSO 2 below it. On the second, QSO 3 has a
    // control row and QSO 4 shares its key F without one.
    for (const Case &c : {Case{"SelectGrid", 1, 2}, Case{"OrganizeGrid", 3, 4}}) {
        SCOPED_TRACE(c.grid);
        if (std::string(c.grid) == "OrganizeGrid") {
            control<QTabWidget>(form.get(), "PageControl")->setCurrentIndex(TAwardAdminForm::OrganizePage);
            RunPosted();
        }
        auto *grid = control<QTreeView>(form.get(), c.grid);
        QAbstractItemModel *model = grid->model();
        const QModelIndex master = model->index(form->RowOfQSO(model, c.master), 0);
        ASSERT_TRUE(master.isValid());
        arrow(grid, master);
        ASSERT_TRUE(grid->isExpanded(master));
        int other = -1;
        // Finds the row by QSO number, so the test does not depend on the order of the detail
        // list.
        for (int r = 0; r < model->rowCount(master); ++r)
            if (model->index(r, 0, master).data(Qt::UserRole + 10).toInt() == c.other)
                other = r;
        ASSERT_GE(other, 0);
        const QModelIndex box = model->index(other, form->ColumnOf(model, "Select"), master);
        clickBox(grid, box);
        EXPECT_EQ(State(box), Qt::Checked);
        arrow(grid, master);
        RunPosted();
        if (std::string(c.grid) == "SelectGrid") {
            EXPECT_EQ(State(Cell("SelectGrid", 2, "Selected")), Qt::Checked) << "taken into the working set";
        }
    }
    // The organize page stores a QSO as soon as it is taken in, hence the row for QSO 4. QSO 2
    // only joined the working set of the select page, which was never saved, so it has no row.
    EXPECT_EQ(ControlRows(), (Rows{{{7, 3}, 10}, {{7, 4}, 10}}));
}

TEST_F(AwardAdmin, OrganizePageSetsStatusesDatesAndDeletesOnlyThisAward)
{
    AddQso(1, "DL", k20m, kCW, 1, 0, 1);
    AddQso(2, "F", k20m, kCW, 1, 0, 1);
    AddQso(3, "DL", k40m, kCW, 1, 0, 1); // qualifies, without a control row
    Control(1, 10);
    Control(2, 10);
    // The same QSO under award 99 must come through each of the following steps untouched.
    Control(1, 10, 99);
    Open();
    auto *pages = control<QTabWidget>(form.get(), "PageControl");
    pages->setCurrentIndex(TAwardAdminForm::OrganizePage);
    ASSERT_EQ(QSOs("OrganizeGrid"), (std::vector<int>{1, 2}));
    EXPECT_EQ(boxes.size(), 1u) << "the question about the proposed QSO"; // answered Ok: nothing saved
    for (int nr : {1, 2})
        SetState(Cell("OrganizeGrid", nr, "Select"), Qt::Checked);

    // The action works on the ticked rows, sets their status and enters today's date in the same
    // step.
    Trigger("actSubmitted");
    EXPECT_EQ(ControlRows(), (Rows{{{7, 1}, 11}, {{7, 2}, 11}, {{99, 1}, 10}}));
    EXPECT_EQ(Scalar("SELECT Count(*) FROM AWARD_CTRL WHERE A_REPID = 7 AND A_SUBMit_Date = Date()").toInt(),
              2);
    EXPECT_EQ(State(Cell("OrganizeGrid", 1, "Select")), Qt::Checked) << "the marks survive the reload";
    EXPECT_EQ(Cell("OrganizeGrid", 2, "Status").data().toString(), "Submitted");

    // No ticks are set again here; this relies on the marks having survived the reload after the
    // previous action.
    Trigger("actCredited");
    EXPECT_EQ(ControlRows(), (Rows{{{7, 1}, 12}, {{7, 2}, 12}, {{99, 1}, 10}}));
    EXPECT_EQ(Scalar("SELECT Count(*) FROM AWARD_CTRL WHERE A_REPID = 7 AND A_Credit_Date = Date()").toInt(),
              2);

    // Deletes by award and QSO together: QSO 1 loses its row for award 7 and keeps the one for
    // award 99.
    Trigger("actDelete");
    EXPECT_EQ(ControlRows(), (Rows{{{99, 1}, 10}}));

    // Taken in below a key: listed as selected, and no longer among the QSOs without a row.
    Control(1, 10);
    // The row was written past the window, so the list has to be read again before QSO 1 can be
    // found in it.
    form->ReloadOrganizePage();
    auto *grid = control<QTreeView>(form.get(), "OrganizeGrid");
    form->OpenDetail(grid, form->RowOfQSO(Model("OrganizeGrid"), 1));
    const QModelIndex master = Model("OrganizeGrid")->index(form->RowOfQSO(Model("OrganizeGrid"), 1), 0);
    // The one child is QSO 3, which has the key DL like QSO 1 but no control row yet.
    ASSERT_EQ(Model("OrganizeGrid")->rowCount(master), 1);
    SetState(Model("OrganizeGrid")->index(0, form->ColumnOf(Model("OrganizeGrid"), "Select"), master),
             Qt::Checked);
    form->CloseDetail(grid);
    RunPosted();
    ASSERT_TRUE(Cell("OrganizeGrid", 3, "Status").isValid());
    EXPECT_EQ(Cell("OrganizeGrid", 3, "Status").data().toString(), "Selected");
    // The row is looked up again, as the list now also holds QSO 3 and earlier positions need not
    // fit.
    form->OpenDetail(grid, form->RowOfQSO(Model("OrganizeGrid"), 1));
    EXPECT_EQ(Model("OrganizeGrid")->rowCount(Model("OrganizeGrid")->index(form->RowOfQSO(Model("OrganizeGrid"), 1), 0)),
              0);
}

TEST_F(AwardAdmin, ACaptionClickedSortsTheListAndEachKeyStillOpensItsOwnQSOs)
{
    AddQso(1, "F", k20m, kCW, 1, 0, 1);
    AddQso(2, "DL", k20m, kCW, 1, 0, 1);
    AddQso(3, "VK", k20m, kCW, 1, 0, 1);
    AddQso(4, "DL", k20m, kCW, 1, 0, 1);
    Control(3, 11);
    Open();
    form->show();
    // Lets the shown window finish its layout, because the column positions and the header picture
    // below are taken from it.
    QCoreApplication::processEvents();
    auto *grid = control<QTreeView>(form.get(), "SelectGrid");
    const int key = form->ColumnOf(Model("SelectGrid"), form->Helper().KeyCaption);
    ASSERT_GE(key, 0);
    // Four QSOs give three rows, since QSOs 2 and 4 share the key DL, band and mode.
    ASSERT_EQ(QSOs("SelectGrid").size(), 3u);
    // Where the caption shows the order.
    const QRect keyCorner(grid->header()->sectionViewportPosition(key) + grid->header()->sectionSize(key) - 16,
                          grid->header()->height() / 2, 16, grid->header()->height() / 2);
    // Taken before the first click, as the reference for the check that a sorted caption looks
    // different.
    const QImage unsortedCorner = grid->header()->grab(keyCorner).toImage();

    // The first click on a caption sorts upwards and the second turns the order round.
    ClickCaption(grid, key);
    EXPECT_EQ(Keys("SelectGrid"), (std::vector<QString>{"DL", "F", "VK"}));
    ClickCaption(grid, key);
    EXPECT_EQ(Keys("SelectGrid"), (std::vector<QString>{"VK", "F", "DL"}));
    EXPECT_EQ(grid->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_NE(grid->header()->grab(keyCorner).toImage(), unsortedCorner) << "the caption shows the order";
    // The boxes go with their QSO.
    EXPECT_EQ(State(Cell("SelectGrid", 3, "Submit.")), Qt::Checked);
    EXPECT_EQ(State(Cell("SelectGrid", 1, "Submit.")), Qt::Unchecked);

    // Opened after the sort, the last row shows the other QSO of its own key below it.
    form->OpenDetail(grid, 2);
    const QModelIndex master = Model("SelectGrid")->index(2, 0);
    ASSERT_EQ(Model("SelectGrid")->rowCount(master), 1);
    const QModelIndex detail = Model("SelectGrid")->index(0, key, master);
    EXPECT_EQ(detail.data().toString(), "DL");
    EXPECT_EQ(detail.parent(), master);
    const int shown = master.data(Qt::UserRole + 10).toInt();
    // Either of the two DL QSOs may stand for the key; if 2 is shown, 4 must be below it, and the
    // other way round.
    EXPECT_EQ(Model("SelectGrid")->index(0, 0, master).data(Qt::UserRole + 10).toInt(), shown == 2 ? 4 : 2);

    // A reload keeps the order chosen.
    form->ReloadSelectPage();
    EXPECT_EQ(Keys("SelectGrid"), (std::vector<QString>{"VK", "F", "DL"}));

    // Dates go by the day, not by the text shown ("10 Jan 2010" before "9 Feb 2009").
    Exec("UPDATE LOGBOOK SET L_DATE = #02/09/2009# WHERE L_QSONR = 1");
    Exec("UPDATE LOGBOOK SET L_DATE = #01/10/2010# WHERE L_QSONR IN (2, 4)");
    Exec("UPDATE LOGBOOK SET L_DATE = #12/25/2008# WHERE L_QSONR = 3");
    form->ReloadSelectPage();
    // A new column starts upwards: 25 Dec 2008, 9 Feb 2009, 10 Jan 2010 gives VK, F, DL. Sorted as
    // text it would be DL, VK, F. The result equals the order already on screen, so the second
    // click, which must reverse it, shows that the dates were really sorted.
    ClickCaption(grid, form->ColumnOf(Model("SelectGrid"), "Date"));
    EXPECT_EQ(Keys("SelectGrid"), (std::vector<QString>{"VK", "F", "DL"}));
    ClickCaption(grid, form->ColumnOf(Model("SelectGrid"), "Date"));
    EXPECT_EQ(Keys("SelectGrid"), (std::vector<QString>{"DL", "F", "VK"}));
}

TEST_F(AwardAdmin, StatisticRecalculatesAfterAStatusChangeAndReportsAndListsPrint)
{
    AddQso(1, "DL", k20m, kCW, 1, 0, 1);
    Control(1, 10);
    const QString report = "Reports/Awards/Generic Award QSO List.rpt";
    QDir().mkpath(ProgramDir() + "Reports/Awards");
    // QFile::copy does not overwrite, so the first directory that has the report supplies it and
    // the later copies fail without harm. The assertion below is what catches a report found
    // nowhere.
    for (const QString &dir : DeliveredDataDirs())
        QFile::copy(dir + "/" + report, ProgramDir() + report);
    ASSERT_TRUE(QFileInfo::exists(ProgramDir() + "Reports/Awards/Generic Award QSO List.rpt"));
    Open("\"20m\"");
    auto *pages = control<QTabWidget>(form.get(), "PageControl");

    // The statistic window is looked up only after its page has been opened and the posted events
    // have run.
    pages->setCurrentIndex(TAwardAdminForm::StatisticPage);
    RunPosted();
    ASSERT_TRUE(form->StatisticWindow());
    int recalculated = 0;
    QObject::connect(form->StatisticWindow()->Report(), &TInMemoryStatisticReport::Changed,
                     [&recalculated] { ++recalculated; });
    pages->setCurrentIndex(TAwardAdminForm::OrganizePage);
    SetState(Cell("OrganizeGrid", 1, "Select"), Qt::Checked);
    Trigger("actSubmitted");
    pages->setCurrentIndex(TAwardAdminForm::StatisticPage);
    // Changing a status on the organize page and coming back must recalculate the statistic
    // exactly once.
    EXPECT_EQ(recalculated, 1);

    pages->setCurrentIndex(TAwardAdminForm::ReportsPage);
    ASSERT_TRUE(form->ReportWindow());
    // The texts of the message boxes go into the failure output, since they may say why the report
    // has no pages.
    EXPECT_GE(form->ReportWindow()->Preview().PageCount(), 1) << boxTexts().join('\n').toStdString();

    for (int page : {TAwardAdminForm::SelectPage, TAwardAdminForm::OrganizePage}) {
        pages->setCurrentIndex(page);
        const QString file = ProgramDir() + QStringLiteral("award_list_%1.pdf").arg(page);
        QPdfWriter pdf(file);
        EXPECT_EQ(form->PrintCurrentList(pdf), 1) << page;
        EXPECT_EQ(pdf.pageLayout().pageSize().id(), QPageSize::A4);
        // A page count of 1 alone would not show that anything reached the file, so its size is
        // checked too.
        EXPECT_GT(QFileInfo(file).size(), 1000);
    }
}

TEST_F(AwardAdmin, PrintCommandsReachTheirDialogsAndEachListKeepsItsPage)
{
    AddQso(1, "DL", k20m, kCW, 1, 0, 1);
    Control(1, 10);
    Open();
    const QString printed = ProgramDir() + "printed.pdf";
    {
        QStringList asked;
        // Stands in for the operator at each dialog while this block lasts. The print dialog is
        // sent to a PDF file and accepted, the page setup is switched to Letter and accepted, and
        // the others are only noted by name and cancelled.
        TDialogHookScope scope(MessageBoxHook(), [&](QDialog &dialog) {
            asked << dialog.objectName();
            if (auto *print = qobject_cast<QPrintDialog *>(&dialog)) {
                print->printer()->setOutputFormat(QPrinter::PdfFormat);
                print->printer()->setOutputFileName(printed);
                return int(QDialog::Accepted);
            }
            if (dialog.objectName() == "PageSetup") {
                auto *paper = dialog.findChild<QComboBox *>("Paper");
                // The entry is found by the page size stored with it, not by its text, so the
                // translation of the list does not matter.
                paper->setCurrentIndex(paper->findData(int(QPageSize::Letter)));
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        const struct {
            const char *action;
            const char *dialog;
        } cases[] = {{"actStyle", "StylesHandlerForm"}, {"actPrintStyles", "PrintPresetDialog"},
                     {"actPageSetup", "PageSetup"},     {"actPrintDesigner", "PrintDesigner"},
                     {"actPreview", "PrintPreview"},    {"actPrint", "PrintDialog"}};
        // The list is cleared before each command, so the comparison also fails if a command opens
        // no dialog or a second one.
        for (const auto &c : cases) {
            asked.clear();
            Trigger(c.action);
            EXPECT_EQ(asked, QStringList({c.dialog})) << c.action;
        }
    }
    EXPECT_GT(QFileInfo(printed).size(), 1000);

    // The select list's page setup is its own: the organize list stays on A4.
    auto *pages = control<QTabWidget>(form.get(), "PageControl");
    // The accepted page setup was made on the page the window opens with, so Letter must show up
    // there and nowhere else.
    for (const auto &[page, paper] : {std::pair{TAwardAdminForm::SelectPage, QPageSize::Letter},
                                      std::pair{TAwardAdminForm::OrganizePage, QPageSize::A4}}) {
        pages->setCurrentIndex(page);
        QPdfWriter pdf(ProgramDir() + QStringLiteral("page_%1.pdf").arg(page));
        EXPECT_EQ(form->PrintCurrentList(pdf), 1) << page;
        EXPECT_EQ(pdf.pageLayout().pageSize().id(), paper) << page;
    }
    // Read from the file while the window is still open, so the setup has to be stored when the
    // dialog is accepted and not at closing.
    const TPrintLink kept = TPrintLink::Open("AWDSelectPrintStyles.INI");
    ASSERT_TRUE(kept.Page) << "kept for the next window";
    EXPECT_EQ(kept.Page->PaperSize, QPageSize::Letter);
}

TEST_F(AwardAdmin, AwardsOverALogbookKeyAndAVariableStatisticOpen)
{
    AddStat({2, "Calls", "L_CALL", "LOGBOOK", ""});
    ASSERT_TRUE(CreateStatKeyTable(MainConnection(), "VS_CLUB", false));
    // Type "V" makes AddStat put VS_CLUB into STATTABLE, so the keys come from that table and not
    // from a field of the log.
    tnk::test::StatDef club{3, "Club", "S_Key", "VS_CLUB", ""};
    club.type = "V";
    AddStat(club);
    for (int nr = 1; nr <= 2; ++nr)
        AddQso(nr, "DL", k20m, kCW, 1, 0, 1);
    // AddQso gives both QSOs the same call; this makes them DL1 and DL2, two keys for statistic 2.
    // For statistic 3 only QSO 2 has an entry in VS_CLUB, so one row is expected.
    Exec("UPDATE LOGBOOK SET L_CALL = 'DL' || L_QSONR");
    Exec("INSERT INTO VS_CLUB (S_Key, S_QSONR) VALUES ('A1', 2)");
    for (const auto &[statId, listed] : {std::pair{2, 2}, std::pair{3, 1}}) {
        TStatisticReportRecord award = Award("\"20m\"", QStringLiteral("Award %1").arg(statId));
        award.StatID = award.CurrentStatID = statId;
        form = std::make_unique<TAwardAdminForm>(award);
        EXPECT_EQ(int(QSOs("SelectGrid").size()), listed) << statId;
        // Stores the proposed QSOs as selected; without control rows the organize list would have
        // nothing to show for them.
        ASSERT_TRUE(form->SaveSelection());
        form->ReloadOrganizePage();
        EXPECT_EQ(int(QSOs("OrganizeGrid").size()), listed) << statId;
        form.reset();
        // Both rounds use award number 7, so the rows of the first would otherwise count as
        // already selected in the second.
        Exec("DELETE FROM AWARD_CTRL WHERE A_REPID = 7");
    }
}

TEST_F(AwardAdmin, GridLookAndStylesChangedComeBackInTheNextWindow)
{
    using tnk::grid::TLookAndFeel;
    AddQso(1, "DL", k20m, kCW, 1, 0, 1);
    Control(1, 10);
    Open();
    auto *select = control<QTreeView>(form.get(), "SelectGrid");
    ASSERT_TRUE(tnk::grid::ViewStyleSheet(select));
    // A copy, because the sheet held by the view is what the dialog is about to change.
    const tnk::grid::TStyleSheet before = *tnk::grid::ViewStyleSheet(select);
    {
        TDialogHookScope scope(MessageBoxHook(), [](QDialog &dialog) {
            // Index 2 and the native style are the values that the next window must bring back as
            // TLookAndFeel{2, true}.
            control<QComboBox>(&dialog, "KindBox")->setCurrentIndex(2);
            control<QCheckBox>(&dialog, "NativeStyle")->setChecked(true);
            control<QRadioButton>(&dialog, "ModePredefined")->click();
            auto *list = control<QListWidget>(&dialog, "PredefinedList");
            const auto found = list->findItems("StatisticView", Qt::MatchExactly);
            if (!found.isEmpty())
                list->setCurrentItem(found.front());
            return int(QDialog::Accepted);
        });
        Trigger("actStyle");
    }
    const tnk::grid::TStyleSheet chosen = *tnk::grid::ViewStyleSheet(select);
    // Also catches the case where the predefined list has no "StatisticView" entry and the dialog
    // was accepted without a choice.
    ASSERT_NE(chosen.Styles, before.Styles) << "the style handler changed nothing";
    // The view takes over the styles of the chosen sheet but keeps its own caption.
    EXPECT_EQ(chosen.Caption, "AwardSelectView");
    EXPECT_TRUE(QFileInfo::exists(ProgramDir() + "INI/AwardForm.ini"));

    ASSERT_TRUE(form->close());
    Open();
    select = control<QTreeView>(form.get(), "SelectGrid");
    EXPECT_EQ(tnk::grid::ViewLookAndFeel(select), (TLookAndFeel{2, true}));
    // The look was changed for the select list alone, so the organize list has to come back with
    // the default.
    EXPECT_EQ(tnk::grid::ViewLookAndFeel(control<QTreeView>(form.get(), "OrganizeGrid")), TLookAndFeel{});
    ASSERT_TRUE(tnk::grid::ViewStyleSheet(select));
    EXPECT_EQ(tnk::grid::ViewStyleSheet(select)->Styles, chosen.Styles);
}

TEST_F(AwardAdmin, ScreenshotOfTheSelectPage)
{
    // The three QSOs put a LoTW confirmation, a proposed QSO and a submitted one into the same
    // picture.
    AddQso(1, "DL", k20m, kCW, 1, 0, 1, 1);
    AddQso(2, "F", k40m, kCW, 1, 0, 1);
    AddQso(3, "F", k20m, kCW, 1, 0, 1);
    Control(3, 11);
    Open();
    form->show();
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/stats";
    QDir().mkpath(folder);
    // The picture stays in the test build directory, where it can be looked at after the run.
    const QString png = folder + "/award_select_page.png";
    ASSERT_TRUE(form->grab().save(png));
    // A lower bound on the file size, to notice a grab that came out practically empty; the
    // contents are not compared.
    EXPECT_GT(QFileInfo(png).size(), 5000);
}

} // namespace
