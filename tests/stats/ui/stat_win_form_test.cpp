/*
 * Drives the statistics window as a user would, against a small test log, and checks what it
 * shows, stores, exports and prints. The fixture replaces two seams: the selection dialog becomes
 * a call that makes the stored report current with the test's layout word, and the list of a
 * cell's QSOs becomes a line of text in cells. A test therefore sets layout and adds QSOs first,
 * then calls Open, and after that reads the report, totals and widgets. Modal dialogs are answered
 * by the function put into onModal.
 */
#include "stats/ui/stat_win_form.h"

#include "stat_windows_fixture.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/seams/convert_seam.h"
#include "core/seams/stats_seam.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "stats/report_list.h"
#include "stats/ui/stat_rep_selection.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using tnk::test::control;

class StatWin : public tnk::test::StatWindowsTest {
protected:
    void SetUp() override
    {
        StatWindowsTest::SetUp();
        // The lambda captures this and so reads layout when the window asks, not when SetUp runs.
        // Changing layout later and calling ChangeStatisticClick brings the new word into an open
        // window.
        StatsSeam().ShowStatRepSelection = [this](int) {
            MakeCurrent(kDXCC, layout);
            return true;
        };
        // Each call is kept as pattern, mode and title joined by bars, for example "DL|1|DXCC: DL,
        // 20m, CW only", so a series of clicks can be compared as one list.
        StatsSeam().ShowStatCellQSOs = [this](const QString &, const TStatReportList &,
                                              const QString &pattern, int mode, const QString &title,
                                              const QString &, const QString &) {
            cells << pattern + "|" + QString::number(mode) + "|" + title;
        };
    }
    void TearDown() override
    {
        // Goes before the base teardown, because a test may have left an ExportGrid lambda there
        // that refers to its own local variables.
        ResetConvertSeam();
        StatWindowsTest::TearDown();
    }
    // EXPECT is used since ASSERT needs a function returning void; a null window therefore reaches
    // the caller, which has to check it before use. RunPosted lets the window's deferred start
    // happen before Ready is asked.
    TStatwinForm *Open(const QString &name = QString())
    {
        TStatwinForm *w = OpenStatWinForm(name);
        EXPECT_NE(w, nullptr);
        if (w) {
            w->resize(600, 400);
            RunPosted();
            EXPECT_TRUE(w->Ready());
        }
        return w;
    }
    // The 1-based detail row of a key.
    static int Row(TStatwinForm *w, const QString &key)
    {
        for (int r = 1; r <= w->Report().RowCount(); ++r)
            if (w->Report().RowKeyText(r) == key)
                return r;
        ADD_FAILURE() << "no row " << key.toStdString();
        return -1;
    }
    // Gives 13. The value 1 puts bands above modes, 2 puts modes above bands, and 8 shows the
    // totals; 16 stands for descriptions, 64 for needed keys alone and 128 for needed keys in
    // addition.
    qint32 layout = 4 | 8 | 1;
    QStringList cells;
};

TEST_F(StatWin, LayoutZeroShowsDetailOnlyAndModeBand)
{
    // With neither 1 nor 2 set the window falls back to mode over band, and the detail table shows
    // although no bit asks for it. The options dialog built from the same word has to agree on the
    // orientation.
    layout = 0;
    TStatwinForm *w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->StatPanel()->isVisibleTo(w));
    EXPECT_FALSE(w->TotPanel()->isVisibleTo(w));
    EXPECT_EQ(w->Report().Orientation(), 1);
    TStatWinOptDlg dialog(w->Report().Layout, w->Report().MyQTHs);
    EXPECT_TRUE(dialog.ModeBand()->isChecked());
    EXPECT_EQ(w->windowTitle(), TranslateText("Statistic") + " [DXCC / DX]");
}

// Each click changes the word at once; "nur benötigte" also switches descriptions and needed keys on
// while their boxes stay; OK gives the word and the own QTHs to the window's report list only.
TEST_F(StatWin, OptionsWord)
{
    TStatwinForm *w = Open();
    ASSERT_NE(w, nullptr);
    onModal = [](QDialog &d) {
        auto &dialog = dynamic_cast<TStatWinOptDlg &>(d);
        EXPECT_TRUE(dialog.BandMode()->isChecked());
        dialog.Box("NeededOnlyCB")->click();
        // 208 is 128 + 64 + 16, so one click sets three bits and the word becomes 221. The second
        // click takes away 64 alone and leaves 144, which is 128 + 16.
        EXPECT_EQ(dialog.Layout(), 13 | 208);
        EXPECT_FALSE(dialog.Box("DescriptionCB")->isChecked());
        dialog.Box("NeededOnlyCB")->click();
        EXPECT_EQ(dialog.Layout(), 13 | 144);
        dialog.ModeBand()->click();
        // The orientation is a choice, not an added bit: 1 goes out as 2 comes in, so 13 becomes
        // 12 | 2.
        EXPECT_EQ(dialog.Layout(), 12 | 144 | 2);
        dialog.Box("TotalCB")->click();
        dialog.QTHBox()->findItems("Portable", Qt::MatchExactly).front()->setCheckState(Qt::Checked);
        return int(QDialog::Accepted);
    };
    w->OptionsClick();
    // Clicking the totals box removed 8 from 12, hence 4. The "3" is the MY_QTHID of "Portable" in
    // the fixture's MYQTH table.
    EXPECT_EQ(w->Report().Layout, 4 | 144 | 2);
    EXPECT_EQ(w->Report().MyQTHs, "3");
    EXPECT_FALSE(w->TotPanel()->isVisibleTo(w));
    // The stored row still holds the 13 that MakeCurrent wrote, so OK has not touched the layout
    // in the database.
    EXPECT_EQ(Scalar("SELECT LAYOUT FROM STATREP WHERE REPID = 4").toInt(), 13);

    onModal = [](QDialog &d) {
        dynamic_cast<TStatWinOptDlg &>(d).Box("DetailCB")->click();
        return int(QDialog::Rejected);
    };
    w->OptionsClick();
    EXPECT_EQ(w->Report().Layout, 4 | 144 | 2);
}

TEST_F(StatWin, StatHeightRule)
{
    struct Case {
        int client, saved, expected;
    };
    // For a client height of 400, saved heights of 100 and 370 come back unchanged while 371
    // becomes 198; the two neighbouring values pin the limit.
    for (const Case &c : {Case{400, 100, 100}, Case{400, 370, 370}, Case{400, 371, 198}})
        EXPECT_EQ(StatPaneHeight(c.client, c.saved), c.expected) << c.saved;
}

// k = 2: worked and confirmed per mode group, then the total group; k = 3 adds needed.
TEST_F(StatWin, TotalsColumns)
{
    TStatwinForm *w = Open();
    ASSERT_NE(w, nullptr);
    const TStatTotalCol &totals = w->Report().Totals();
    ASSERT_EQ(w->Report().BandGroups.size(), 2u);
    SaveShot(w, "statistics_window");
    EXPECT_EQ(totals.Worked(1, 1), 2); // DL and F on 20m
    EXPECT_EQ(totals.Confirmed(1, 1), 1);
    // Two columns for "CW only" and two for the total group make 4; with needed added it is three
    // each, so 6.
    EXPECT_EQ(w->TotalGrid()->model()->columnCount(), 4);
    QStringList row;
    // Column 0 carries the row titles and is not in the model's count, so the texts run from 0 to
    // 4. Each entry joins heading and value, as in "=20m" for the empty corner.
    for (int c = 0; c <= 4; ++c)
        row << w->TotalText(0, c) + "=" + w->TotalText(1, c);
    const QString worked = TranslateText("worked") + "=", confirmed = TranslateText("confirmed") + "=";
    EXPECT_EQ(row, QStringList({"=20m", worked + "2", confirmed + "1",
                                worked + QString::number(totals.Worked(1, 2)),
                                confirmed + QString::number(totals.Confirmed(1, 2))}));
    EXPECT_EQ(w->TotalText(3, 0), TranslateText("Total"));

    // The window does not see this member itself: the click goes through the selection seam, which
    // stores 13 | 128 = 141 in the report and loads it again.
    layout |= 128;
    w->ChangeStatisticClick();
    EXPECT_EQ(w->TotalGrid()->model()->columnCount(), 6);
    EXPECT_EQ(w->TotalText(0, 3), TranslateText("needed"));
    EXPECT_EQ(w->TotalText(1, 3), QString::number(w->Report().Totals().Needed(1, 1)));
    EXPECT_EQ(w->TotalText(0, 2), TranslateText("confirmed"));
}

TEST_F(StatWin, GroupTitleOncePerGroup)
{
    layout = 4 | 2; // mode / band: one group "CW only" over 20m and 40m
    TStatwinForm *w = Open();
    ASSERT_NE(w, nullptr);
    // Asking for a title changes state: the first column of a group gives the name and the next
    // one of the same group an empty text. The reset starts this afresh, which is why column 2
    // yields "CW only" when it is asked first.
    w->ResetGroupTitles();
    EXPECT_EQ(w->DetailGroupTitle(1), "CW only");
    EXPECT_EQ(w->DetailGroupTitle(2), "");
    EXPECT_EQ(w->DetailText(0, 1) + w->DetailText(0, 2), "20m40m");
    w->ResetGroupTitles();
    EXPECT_EQ(w->DetailGroupTitle(2), "CW only");
}

// A needed cell passes -1, a confirmed one 1, the menu 0; nothing right after a heading click.
TEST_F(StatWin, CellQSOsByStatus)
{
    TStatwinForm *w = Open();
    ASSERT_NE(w, nullptr);
    const int dl = Row(w, "DL");
    const int f = Row(w, "F");
    // Column 0 is the row title and adds no entry, so the five calls below leave four lines. A
    // double click takes the mode from the cell's status, whereas ShowCellQSOs passes on the 0 it
    // is given even for the confirmed cell.
    w->CellDoubleClicked(dl, 1); // 20m confirmed
    w->CellDoubleClicked(f, 2);  // 40m needed
    w->CellDoubleClicked(f, 1);  // 20m worked
    w->ShowCellQSOs(dl, 1, 0);
    w->CellDoubleClicked(dl, 0);
    EXPECT_EQ(cells, QStringList({"DL|1|DXCC: DL, 20m, CW only", "F|-1|DXCC: F, 40m, CW only",
                                  "F|0|DXCC: F, 20m, CW only", "DL|0|DXCC: DL, 20m, CW only"}));
    cells.clear();
    w->HeadingClicked();
    w->CellDoubleClicked(dl, 1);
    EXPECT_TRUE(cells.isEmpty());
    w->StatTable()->setCurrentIndex(w->StatTable()->model()->index(0, 1));
    w->CellDoubleClicked(dl, 1);
    EXPECT_EQ(cells.size(), 1);
}

TEST_F(StatWin, SearchKeepsTopRowWithoutMatch)
{
    for (int n = 10; n < 40; ++n)
        AddQso(n, QString("Z%1").arg(n), k20m, kCW);
    TStatwinForm *w = Open();
    ASSERT_NE(w, nullptr);
    // The text matches from the start of a key and the first hit goes to the top: "Z2" finds Z20
    // before Z21.
    w->Search("Z2");
    const int top = w->TopRow();
    EXPECT_EQ(w->Report().RowKeyText(top), "Z20");
    w->Search("QQ");
    EXPECT_EQ(w->TopRow(), top);
}

TEST_F(StatWin, NamedSectionWritesDefaultSection)
{
    SettingsIni().WriteString("MyStats", "Statistic", "DXCC,1");
    SettingsIni().WriteString("MyStats", "Report", "DX,4,PRIV");
    StatsSeam().ShowStatRepSelection = [](int) {
        ADD_FAILURE() << "the section names statistic and report";
        return false;
    };
    TStatwinForm *w = Open("MyStats");
    ASSERT_NE(w, nullptr);
    // This marker tells the two sections apart: if closing wrote back to the section the window
    // was opened with, "changed" would be gone.
    SettingsIni().WriteString("MyStats", "Report", "changed");
    Close(w);
    EXPECT_EQ(SettingsIni().ReadString("TStatwinForm_Default", "Statistic", ""), "DXCC,1");
    EXPECT_EQ(SettingsIni().ReadString("TStatwinForm_Default", "Report", ""), "DX,4,PRIV");
    EXPECT_EQ(SettingsIni().ReadString("MyStats", "Report", ""), "changed");
}

TEST_F(StatWin, ExportAndPrint)
{
    TStatwinForm *w = Open();
    ASSERT_NE(w, nullptr);
    QWidget *exported = nullptr;
    ConvertSeam().ExportGrid = [&](QWidget *grid) { exported = grid; };
    w->ExportDetails();
    EXPECT_EQ(exported, w->StatTable());
    EXPECT_FALSE(static_cast<QTableView *>(exported)->horizontalHeader()->isHidden());

    const QString pdf = home->file("detail.pdf");
    onModal = [&](QDialog &d) {
        auto *dialog = qobject_cast<QPrintDialog *>(&d);
        EXPECT_NE(dialog, nullptr);
        // Sending the output to a PDF file keeps the test off real printers. Doing so before
        // Rejected as well lets the missing file prove that cancelling prints nothing.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(w->PrintDetail());
    EXPECT_FALSE(QFile::exists(pdf));
    onModal = [&](QDialog &d) {
        auto *dialog = qobject_cast<QPrintDialog *>(&d);
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(w->PrintDetail());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

// The saved window font reaches both tables when the window shows; command 11 applies a changed window
// font and measures the columns again.
TEST_F(StatWin, WindowFont)
{
    QWidget probe;
    QFont saved = probe.font();
    saved.setPixelSize(21);
    probe.setFont(saved);
    SettingsIni().WriteString("TStatwinForm_Default", "FormFont", FontToString(&probe));
    TStatwinForm *w = Open();
    ASSERT_NE(w, nullptr);
    for (QTableView *table : {w->StatTable(), w->TotalGrid()}) {
        EXPECT_EQ(table->font().pixelSize(), 21) << table->objectName().toStdString();
        EXPECT_EQ(table->verticalHeader()->font().pixelSize(), 21);
    }
    EXPECT_TRUE(w->StatTable()->horizontalHeader()->font().bold());
    EXPECT_FALSE(w->TotalGrid()->font().bold());

    // The width at 21 pixels is kept because a smaller font by itself does not prove a new
    // measurement; the narrower row titles further down do.
    const int rowTitles = w->TotalGrid()->verticalHeader()->width();
    QFont small = w->font();
    small.setPixelSize(8);
    w->setFont(small);
    tnk::messages::send(w, MsgActiveFormCommand, 11, 0);
    for (QTableView *table : {w->StatTable(), w->TotalGrid()})
        EXPECT_EQ(table->font().pixelSize(), 8) << table->objectName().toStdString();
    EXPECT_EQ(w->StatTable()->horizontalHeader()->font().pixelSize(), 8);
    EXPECT_LT(w->TotalGrid()->verticalHeader()->width(), rowTitles);
    EXPECT_TRUE(w->Ready());
    Close(w);
}

// Scrolled by half a column, the first group's title covers only what is left of that column.
TEST_F(StatWin, HeadingBarFollowsAHalfScrolledColumn)
{
    TStatwinForm *w = Open();
    ASSERT_NE(w, nullptr);
    QTableView *table = w->StatTable();
    // Scrolling by item would jump whole columns; by pixel the table can stop inside one. Two
    // columns of 400 in a window 300 wide leave enough range for the value 150.
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ASSERT_EQ(table->model()->columnCount(), 2);
    // columns wider than the window, so that it scrolls
    for (int c = 0; c < 2; ++c)
        table->setColumnWidth(c, 400);
    w->resize(300, 400);
    RunPosted();
    auto *bar = control<TGroupHeaderBar>(w, "MainHdr");
    ASSERT_FALSE(bar->Sections.empty());
    const int before = bar->Sections.front().width;
    table->horizontalScrollBar()->setValue(150);
    ASSERT_EQ(table->columnViewportPosition(0), -150);
    EXPECT_EQ(bar->Sections.front().width, before - 150);
}

// The window's commands under "&Funktionen", and the same pop-up menu from both tables, both heading
// bars and the splitter.
TEST_F(StatWin, CommandsUnderFunktionenAndOnEveryPane)
{
    TStatwinForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    RunPosted();
    auto *bar = w->findChild<QMenuBar *>("MainMenu");
    ASSERT_NE(bar, nullptr);
    auto *functions = bar->findChild<QMenu *>("FunctionsMenu");
    ASSERT_NE(functions, nullptr);
    EXPECT_EQ(functions->title(), "&Funktionen");
    QStringList items;
    for (QAction *a : functions->actions())
        items << a->objectName();
    EXPECT_EQ(items,
              (QStringList{"AnsichtMnu", "MnuRefresh", "AllQSOMnu", "MnuChange", "PrintMnu", "PrintTotalmnu",
                           "mnuExport", "MnuExportTotals", "ColorMnuP", "Schliessen1"}));
    auto *splitter = control<QSplitter>(w, "Splitbar");
    for (QWidget *pane :
         {static_cast<QWidget *>(w->StatTable()->viewport()),
          static_cast<QWidget *>(w->TotalGrid()->viewport()), static_cast<QWidget *>(w->MainHdr()),
          static_cast<QWidget *>(w->TotalRowHdr()), static_cast<QWidget *>(splitter->handle(1))}) {
        SCOPED_TRACE(pane->objectName().toStdString() + " " + pane->metaObject()->className());
        // A menu left over from the previous pane would pass for this one's, so none may be open
        // here and the loop hides each after use.
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        const QPoint at(2, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane->mapToGlobal(at));
        QApplication::sendEvent(pane, &event);
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->actions(), functions->actions());
        popup->hide();
    }
    Close(w);
}

// "Statistik wählen / anpassen " chosen from the window's menu and the selection left with Cancel,
// nothing chosen: the window keeps the statistic and report it shows.
TEST_F(StatWin, ChoosingAnotherStatisticCancelledKeepsTheWindow)
{
    TStatwinForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    RunPosted();
    const QString caption = w->windowTitle();
    const int rows = w->Report().RowCount();
    ASSERT_GT(rows, 0);
    // Undoes the fixture's replacement so that the real selection dialog opens and can be
    // cancelled.
    StatsSeam().ShowStatRepSelection = [](int mode) { return ShowStatRepSelection(mode); };
    bool shown = false;
    onModal = [&](QDialog &d) {
        auto *cancel = control<QPushButton>(&d, "CancelBtn");
        QObject::connect(&d, &QDialog::rejected, [&] { shown = true; });
        tnk::test::MouseClick(cancel, cancel->rect().center());
        return d.result();
    };
    auto *functions = w->findChild<QMenuBar *>("MainMenu")->findChild<QMenu *>("FunctionsMenu");
    QAction *change = nullptr;
    for (QAction *a : functions->actions())
        if (a->objectName() == "MnuChange")
            change = a;
    ASSERT_NE(change, nullptr);
    functions->popup(w->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    QTest::mouseClick(functions, Qt::LeftButton, {}, functions->actionGeometry(change).center());
    // The command may run after the click returns, so the test waits until the dialog was rejected
    // and no modal window is left.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown && !QApplication::activeModalWidget(); }));
    RunPosted();
    EXPECT_TRUE(w->Ready());
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_EQ(w->Report().RowCount(), rows);
    EXPECT_FALSE(w->Report().InnerList().empty());
    Close(w);
}

} // namespace
