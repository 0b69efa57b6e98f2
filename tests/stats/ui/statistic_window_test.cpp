/*
 * Drives the statistic window through its Qt widgets over a small log database and checks what its
 * grids, totals, printouts and commands show. The fixture frees the shared controller, data module
 * and band and mode lists on both sides of a test, and seeds two QSOs for key DL, a description
 * table naming DL and F, and one plain and one award report. Open puts a stored report into the
 * data module's shared current report and then constructs a window, which reads its definition
 * from there. Windows with equal definitions share one computed report, so several tests act on
 * one window and look at another.
 */
#include "stats/ui/statistic_window.h"

#include "stats/in_memory_statistics.h"
#include "stats/print_presets.h"
#include "stats/report_record.h"
#include "stats/statistics_engine.h"
#include "stats/stats_fixture.h"
#include "stats/status_line.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/seams/stats_seam.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "stats/ui/stat_cell_qsos.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPixmap>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTabBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using tnk::test::control;

// The first three are the ids QSOs and group members carry, the last two the ids of the user
// groups added in SetUp. Bands and modes are numbered apart, so 3 is both 40m and CW here.
constexpr qint32 kLog20m = 5, kLog40m = 3, kLogCW = 3, kCWGroup = 9060, kAnyGroup = 9130;

class StatWindow : public tnk::test::StatsTest {
protected:
    // The shared objects outlive a single test, so they are freed before anything is seeded;
    // otherwise lists and reports from an earlier database could still be in use. Groups come
    // before the reports that name them in BANDS and MODES.
    void SetUp() override
    {
        StatsTest::SetUp();
        FreeStatisticController();
        FreeStatisticDataModule(SettingsIni());
        FreeBandList();
        FreeModeList();
        MainConnection().Jet().createLink(statFile, QStringLiteral("INF_TNKREFT"));
        GetBandList().RebuildGroups(false);
        GetModeList().RebuildGroups(false);
        AddGroup(GetModeList(), "CW only", kCWGroup, kLogCW);
        // AddGroup can put in only one member, so 40m follows on its own. With both inside, QSO 1
        // on 20m and QSO 2 on 40m both fall into the 20+40 column.
        AddGroup(GetBandList(), "20+40", kAnyGroup, kLog20m);
        GetBandList().AddGroupMember(kAnyGroup, kLog40m, "|");
        AddStat({1, "DXCC", "P_DXCC", "PQTH", "", "M", 0, 0, 1});
        // F gets a description but no QSO, which makes it the one needed key; DL has both and is
        // the one worked key.
        Exec("CREATE TABLE DXDESC (DKEY VARCHAR(10), DTEXT VARCHAR(40))");
        Exec("INSERT INTO DXDESC (DKEY, DTEXT) VALUES ('DL', 'Germany')");
        Exec("INSERT INTO DXDESC (DKEY, DTEXT) VALUES ('F', 'France')");
        Exec("UPDATE PRIV_STAT SET DESCTABLE = 'DXDESC', DESCKEY = 'DKEY', DESCFIELD = 'DTEXT' WHERE STATID "
             "= 1");
        // QSO 1 carries the extra arguments that make it confirmed, QSO 2 keeps the defaults and
        // is merely worked. Many expected values below follow from this pair: 20m shows C, 40m
        // does not.
        AddQso(1, "DL", kLog20m, kLogCW, 1, 0, 1);
        AddQso(2, "DL", kLog40m, kLogCW);
        // Both reports have the same bands and modes and differ in StatID: 0 makes a plain report,
        // 1 ties report 7 to statistic 1 as an award.
        Exec("INSERT INTO STATREP (REPID, NAME, LAYOUT, BANDS, MODES, MYQTHS, StatID) "
             "VALUES (4, 'DX', 1, '20m,40m,20+40', 'CW only', '', 0)");
        Exec("INSERT INTO STATREP (REPID, NAME, LAYOUT, BANDS, MODES, MYQTHS, StatID) "
             "VALUES (7, 'DXCC Award', 1, '20m,40m,20+40', 'CW only', '', 1)");
    }
    // Windows go first, while the controller, data module and lists they work with still exist.
    // The status line hooks and the seam are reset because tests store lambdas there that capture
    // their own local variables.
    void TearDown() override
    {
        windows.clear();
        StatStatusLine() = {};
        FreePrintStyleDM();
        FreeStatisticController();
        FreeStatisticDataModule(SettingsIni());
        FreeBandList();
        FreeModeList();
        ResetStatsSeam();
        StatsTest::TearDown();
    }
    // The id is passed on through a local copy, so the member is added under the id the caller
    // gave. A failing ASSERT_TRUE leaves only this helper; SetUp goes on after it.
    static void AddGroup(TReportGroupSet &set, const QString &name, qint32 id, qint32 member)
    {
        qint32 repId = id;
        ASSERT_TRUE(set.AddGroup(name, repId, true));
        set.AddGroupMember(id, member, "|");
        set.ReloadGroupNames();
    }
    // A window of the stored report (4 plain, 7 the award) over statistic 1.
    TStatisticWinForm *Open(qint32 repID)
    {
        // This is a reference to the one current report of the data module, not a copy. It has to
        // be complete before the window is constructed, since the constructor is given no report.
        TStatisticReportRecord &current = GetStatisticDataModule(SettingsIni()).CurrentReport;
        current.Clear();
        current.RepID = repID;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(current.Load(MainConnection()));
        current.CurrentStatID = 1;
        current.CurrentStatName = "DXCC";
        // The vector owns the window and the caller gets a plain pointer. Opening more windows
        // moves only the owning pointers, so earlier results stay valid until windows is cleared.
        windows.push_back(std::make_unique<TStatisticWinForm>(true));
        return windows.back().get();
    }
    // A column is found by its band caption and its mode heading together, as the same mode
    // heading can stand under several bands. A miss records a failure and returns -1 but does not
    // stop the test.
    static int Column(QAbstractItemModel *model, const QString &outer, const QString &inner)
    {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal, kBandCaptionRole).toString() == outer &&
                model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == inner)
                return c;
        ADD_FAILURE() << "no column " << outer.toStdString() << "/" << inner.toStdString();
        return -1;
    }
    // Asks the view for its model on each call, so the result follows tab changes, filtering and
    // refreshes in the order the user would see.
    static QStringList Keys(QTableView *grid)
    {
        QStringList keys;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            keys << grid->model()->index(r, 0).data().toString();
        return keys;
    }
    static QStringList Headers(QAbstractItemModel *model)
    {
        QStringList texts;
        for (int c = 0; c < model->columnCount(); ++c)
            texts << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return texts;
    }
    // The text pdftotext reads from a printout, and its first page as an image.
    static QString PdfText(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // A failed start, a timeout and a missing tool all end in an empty string, so the text
        // checks fail instead of the test hanging for longer than a minute.
        return p.waitForFinished(60000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
    }
    static QImage PdfImage(const QString &pdf)
    {
        QProcess p;
        // Low resolution is enough for counting coloured pixels. With -singlefile the tool adds no
        // page number, so the image lies exactly at the PDF's name plus .png.
        p.start(QStringLiteral("pdftoppm"),
                {"-r", "50", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, pdf});
        return p.waitForFinished(60000) && p.exitCode() == 0 ? QImage(pdf + ".png") : QImage();
    }
    std::vector<std::unique_ptr<TStatisticWinForm>> windows;
};

// Tab 0 lists keys that have a QSO, tab 1 described keys without one, tab 2 the totals in a grid
// of their own. Columns 0 and 1 hold key and description, so status columns start at 2.
TEST_F(StatWindow, TabsSplitWorkedFromNeededKeys)
{
    TStatisticWinForm *w = Open(4);
    auto *tabs = control<QTabBar>(w, "TabControl");
    auto *grid = control<QTableView>(w, "StatGrid");
    ASSERT_TRUE(tabs && grid);
    EXPECT_EQ(tabs->tabText(0), "Worked");
    EXPECT_EQ(Keys(grid), QStringList({"DL"}));
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "Germany");
    const int cell20 = Column(grid->model(), "20m", "CW only");
    EXPECT_EQ(grid->model()->index(0, cell20).data().toString(), "C");
    EXPECT_EQ(grid->model()->index(0, Column(grid->model(), "20+40", "CW only")).data(kStatusValueRole), 1);
    // Every status column shows its whole heading.
    for (int c = 2; c < grid->model()->columnCount(); ++c)
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->fontMetrics().horizontalAdvance(
                                            grid->model()->headerData(c, Qt::Horizontal).toString()))
            << c;

    tabs->setCurrentIndex(1);
    EXPECT_EQ(Keys(grid), QStringList({"F"}));
    // The window is never shown here, so isVisible would be false for everything. isVisibleTo asks
    // whether the grid would appear if the window did.
    EXPECT_FALSE(control<QTableView>(w, "TotalGrid")->isVisibleTo(w));
    tabs->setCurrentIndex(2);
    EXPECT_TRUE(control<QTableView>(w, "TotalGrid")->isVisibleTo(w));
    EXPECT_FALSE(grid->isVisibleTo(w));
}

TEST_F(StatWindow, TotalsShowTwoTiersForAReportAndFiveForAnAward)
{
    TStatisticWinForm *plain = Open(4);
    auto *totals = control<QTableView>(plain, "TotalGrid")->model();
    EXPECT_EQ(Headers(totals), QStringList({"Band", "Worked", "Confirmed"}));
    // Three rows for the report's bands, the user group among them, and one for the sum. Worked
    // adds up to 1 + 1 = 2 and not 3, as 20+40 only repeats the QSOs of its members.
    ASSERT_EQ(totals->rowCount(), 4);
    const QStringList rows = {"20m", "40m", "20+40", "Total all Bands"};
    const int worked[] = {1, 1, 1, 2}; // the user group does not enter the sum
    const int confirmed[] = {1, 0, 1, 1};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(totals->index(r, 0).data().toString(), rows[r]);
        EXPECT_EQ(totals->index(r, 1).data().toInt(), worked[r]) << r;
        EXPECT_EQ(totals->index(r, 2).data().toInt(), confirmed[r]) << r;
    }

    // Has to be stored before the award window opens, because the report is calculated at that
    // point. Status 11 on QSO 1 counts as submitted on 20m, in column 4, and not as accepted in
    // column 5.
    Exec("INSERT INTO AWARD_CTRL (A_REPID, A_QSONR, A_STATUS) VALUES (7, 1, 11)");
    TStatisticWinForm *award = Open(7);
    EXPECT_TRUE(award->IsAward());
    // Statistic, bands and modes are equal in both windows, yet the award must get a report of its
    // own. A further window on report 7 then shares that one.
    EXPECT_NE(award->Report(), plain->Report());
    auto *awardTotals = control<QTableView>(award, "TotalGrid")->model();
    EXPECT_EQ(Headers(awardTotals),
              QStringList({"Band", "Worked", "Confirmed", "Sel.Award", "Submitted", "Accepted"}));
    EXPECT_EQ(awardTotals->index(0, 4).data().toInt(), 1);
    EXPECT_EQ(awardTotals->index(0, 5).data().toInt(), 0);
    EXPECT_EQ(award->Report(), Open(7)->Report()) << "equal windows share the report";
}

TEST_F(StatWindow, RefreshingOneWindowUpdatesEveryWindowOnTheReport)
{
    TStatisticWinForm *first = Open(4);
    TStatisticWinForm *second = Open(4);
    ASSERT_EQ(first->Report(), second->Report());
    auto *grid = control<QTableView>(second, "StatGrid");
    // The model is fetched once and read again after the refresh, so the check also needs the
    // second window to keep its totals model and update it.
    auto *totals = control<QTableView>(second, "TotalGrid")->model();
    ASSERT_EQ(Keys(grid), QStringList({"DL"}));
    // F was a needed key; this QSO makes it a worked one and raises the 20m total from 1 to 2. The
    // refresh is triggered in the first window and read in the second.
    AddQso(3, "F", kLog20m, kLogCW);
    control<QAction>(first, "actRefresh")->trigger();
    EXPECT_EQ(Keys(grid), QStringList({"DL", "F"}));
    EXPECT_EQ(totals->index(0, 1).data().toInt(), 2);
}

TEST_F(StatWindow, FreeingTheCacheEmptiesAnOpenWindow)
{
    TStatisticWinForm *w = Open(4);
    auto *grid = control<QTableView>(w, "StatGrid");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    // Frees the report while a window still displays it. The window must drop its pointer and show
    // no rows instead of reading freed data.
    FreeStatisticController();
    EXPECT_EQ(w->Report(), nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    // Nothing is expected of the result; the command and the destruction of the window that
    // follows just have to get through after the controller was freed.
    control<QAction>(w, "actRefresh")->trigger();
    windows.clear();
}

TEST_F(StatWindow, DoubleClickListsTheQsosOfTheCell)
{
    QStringList lines;
    QString title;
    // A recorder takes the place of the QSO list window, so this test sees the SQL and the title
    // the grid hands over.
    StatsSeam().ShowCellQSOList = [&](const QStringList &sql, const QString &t) {
        lines = sql;
        title = t;
    };
    TStatisticWinForm *w = Open(4);
    auto *grid = control<QTableView>(w, "StatGrid");
    ASSERT_TRUE(grid);
    const QModelIndex cell = grid->model()->index(0, Column(grid->model(), "20+40", "CW only"));
    // Emits the view's own signal, so neither a visible window nor mouse coordinates are needed.
    emit grid->doubleClicked(cell);
    EXPECT_EQ(title, "DL, Band=20+40,Mode=CW only");
    // The SQL comes as separate lines and must form a runnable query when joined. It has to return
    // both members of the band group: QSO 1 as C and QSO 2 as W.
    tnk::jet::Query query = MainConnection().Jet().query(lines.join(u'\n'));
    QStringList found;
    while (query.next())
        found << query.value("L_QSONR").toString() + u'=' + query.value("Status").toString();
    // Sorted here so that the check does not depend on the row order of the query.
    found.sort();
    EXPECT_EQ(found, QStringList({"1=C", "2=W"}));

    // Emptied first, since the recorder would otherwise still hold the SQL of the previous cell
    // and hide that no call was made.
    lines.clear();
    emit grid->doubleClicked(grid->model()->index(0, 0));
    EXPECT_TRUE(lines.isEmpty()) << "the key column has no QSO list";
}

TEST_F(StatWindow, DoubleClickOpensTheCellsQsoList)
{
    // Puts the real function behind the seam, so the double click goes all the way to a list
    // window and its data set.
    StatsSeam().ShowCellQSOList = ShowCellQSOList;
    TStatisticWinForm *w = Open(4);
    auto *grid = control<QTableView>(w, "StatGrid");
    ASSERT_TRUE(grid);
    emit grid->doubleClicked(grid->model()->index(0, Column(grid->model(), "20+40", "CW only")));
    TStatCellQSOForm *list = StatCellQSOWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), "QSOs for : DL, Band=20+40,Mode=CW only");
    QStringList found;
    tnk::dataset::TDataSet &q = list->Query();
    for (q.First(); !q.Eof(); q.Next())
        found << q.FieldByName("L_QSONR").AsString() + u'=' + q.FieldByName("Status").AsString();
    found.sort();
    EXPECT_EQ(found, QStringList({"1=C", "2=W"}));
    // The list is not held in windows, so the test has to delete it itself before the fixture
    // tears down the database.
    delete list;
}

TEST_F(StatWindow, SwitchingTextModeRebuildsKeepingKeyWidths)
{
    TStatisticWinForm *w = Open(4);
    auto *grid = control<QTableView>(w, "StatGrid");
    ASSERT_TRUE(grid);
    // Two arbitrary widths, easy to tell from computed ones, so that it shows whether the rebuild
    // keeps them.
    grid->setColumnWidth(0, 123);
    grid->setColumnWidth(1, 77);
    const int cell20 = Column(grid->model(), "20m", "CW only");
    ASSERT_EQ(grid->model()->index(0, cell20).data().toString(), "C");

    // Changing the shared property is not enough for an open window; RefreshDisplayMode makes it
    // take over the new mode and rebuild its columns.
    GetStatisticDataModule(SettingsIni()).ViewProperties.UseText = false;
    w->RefreshDisplayMode();
    EXPECT_FALSE(w->UsesText());
    // Images in place of texts: the image the data module holds for "confirmed by card".
    const QModelIndex index = grid->model()->index(0, cell20);
    EXPECT_EQ(index.data().toString(), "");
    const QImage shown = index.data(Qt::DecorationRole).value<QPixmap>().toImage();
    const int confirmed = 2; // the index shown as "C" above
    // Both sides are converted to one format because QImage compares unequal when formats differ.
    // The check against the next image in the list proves that the match is not due to all images
    // being alike.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), GetStatisticDataModule(SettingsIni())
                                                                .StatisticImageList[size_t(confirmed)]
                                                                .convertToFormat(QImage::Format_ARGB32));
    EXPECT_NE(shown.convertToFormat(QImage::Format_ARGB32), GetStatisticDataModule(SettingsIni())
                                                                .StatisticImageList[size_t(confirmed + 1)]
                                                                .convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(grid->columnWidth(0), 123);
    EXPECT_EQ(grid->columnWidth(1), 77);
}

TEST_F(StatWindow, ClosingRemembersReportAndStatisticForTheNextOpening)
{
    TStatisticWinForm *w = Open(4);
    w->show();
    w->close();
    // Report and statistic are stored as comma lists that begin with the name, followed by the
    // number. The section name is the key by which the window is opened again below.
    EXPECT_EQ(SettingsIni().ReadString("Statistic-DXCC", "Report"), "DX,4,PRIV");
    EXPECT_EQ(SettingsIni().ReadString("Statistic-DXCC", "Statistic"), "DXCC,1");
    windows.clear();
    EXPECT_EQ(GetStatisticController().Count(), 0) << "the last window frees the report";

    // Empties the shared current report, so the reopened window can get report 4 and statistic 1
    // only from the settings just written.
    GetStatisticDataModule(SettingsIni()).CurrentReport.Clear();
    const int before = QApplication::topLevelWidgets().size();
    StatsSeam().OpenStatisticWinForm = [](const QString &s) { OpenStatisticWinForm(s); };
    StatsSeam().OpenStatisticWinForm("Statistic-DXCC");
    // The opener returns nothing, so the new window is searched among the visible top-level
    // widgets. The QPointer turns null when the window is deleted, which the last check relies on.
    QPointer<TStatisticWinForm> opened;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TStatisticWinForm *>(top); form && form->isVisible())
            opened = form;
    ASSERT_TRUE(opened);
    EXPECT_GT(QApplication::topLevelWidgets().size(), before);
    EXPECT_EQ(opened->Definition().RepID, 4);
    EXPECT_EQ(opened->Report()->StatID, 1);
    opened->close(); // frees itself
    // No event loop runs in the test, so the deletion that closing has posted must be delivered by
    // hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(opened);
}

TEST_F(StatWindow, WorkedTabOfAnAwardRendersAndPrints)
{
    // Status 10 on QSO 2 marks its 40m cell as selected, which is why that cell reads S below.
    Exec("INSERT INTO AWARD_CTRL (A_REPID, A_QSONR, A_STATUS) VALUES (7, 2, 10)");
    TStatisticWinForm *w = Open(7);
    w->resize(520, 260);
    w->show();
    const QImage shot = w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Kept beside the test program for a look.
    const QString file = QDir::currentPath() + "/statistic_window_award_worked.png";
    ASSERT_TRUE(shot.save(file));
    EXPECT_EQ(QImage(file).size(), shot.size());
    // The selected cell is painted in its status colour.
    const QColor selected(0x35, 0xFF, 0x9A);
    // Each matching pixel adds 1. The limit asks for a visible patch and not an exact area, as
    // cell size and text depend on font and style.
    int painted = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            painted += QColor(shot.pixel(x, y)) == selected;
    EXPECT_GT(painted, 20);
    auto *grid = control<QTableView>(w, "StatGrid");
    EXPECT_EQ(grid->model()->index(0, Column(grid->model(), "40m", "CW only")).data().toString(), "S");

    QPdfWriter pdf(ProgramDir() + "award.pdf");
    EXPECT_GE(w->PrintCurrentTab(pdf), 1);
}

TEST_F(StatWindow, AnAwardWindowToEmbedRecalculatesOnRequest)
{
    TStatisticReportRecord definition;
    definition.RepID = 7;
    ASSERT_TRUE(definition.Load(MainConnection()));
    definition.CurrentStatID = 1;
    definition.CurrentStatName = "DXCC";
    // Cleared so that the RepID of 7 found afterwards proves that creating the window sets the
    // shared current report from the definition passed in.
    GetStatisticDataModule(SettingsIni()).CurrentReport.Clear();
    windows.emplace_back(CreateAwardStatisticWindow(definition));
    TStatisticWinForm *w = windows.back().get();
    EXPECT_FALSE(w->RunsAsFreeWindow);
    EXPECT_EQ(GetStatisticDataModule(SettingsIni()).CurrentReport.RepID, 7);
    EXPECT_EQ(w->Definition().RepID, 7);
    EXPECT_TRUE(w->IsAward());
    auto *grid = control<QTableView>(w, "StatGrid");
    auto *totals = control<QTableView>(w, "TotalGrid")->model();
    ASSERT_EQ(Keys(grid), QStringList({"DL"}));

    // Writes to the log only. The open window keeps its computed rows until Recalculate, after
    // which F appears and the 20m total goes from 1 to 2.
    AddQso(3, "F", kLog20m, kLogCW);
    EXPECT_EQ(Keys(grid), QStringList({"DL"})) << "QSO changes wait for a recalculation";
    w->Recalculate();
    EXPECT_EQ(Keys(grid), QStringList({"DL", "F"}));
    EXPECT_EQ(totals->index(0, 1).data().toInt(), 2);
}

TEST_F(StatWindow, CalculatingShowsTheStatusTextOnceAndNoCursorOfItsOwn)
{
    int shown = 0, restored = 0;
    bool cursorBefore = false;
    // Notes whether an override cursor was already set when the hook ran, and keeps a hit over
    // later calls. The wait cursor belongs to the hooks of the stats services, so with these plain
    // hooks none may appear.
    StatStatusLine().Show = [&](const QString &) {
        ++shown;
        cursorBefore = cursorBefore || QGuiApplication::overrideCursor();
    };
    StatStatusLine().Restore = [&] { ++restored; };
    TStatisticWinForm *w = Open(4);
    EXPECT_EQ(shown, 1) << "the first calculation as the window opens";
    Open(4);
    EXPECT_EQ(shown, 1) << "an equal window shares the computed report";
    control<QAction>(w, "actRefresh")->trigger();
    EXPECT_EQ(shown, 2);
    // One Restore for each Show: the first opening and the refresh. The second window causes
    // neither.
    EXPECT_EQ(restored, 2);
    EXPECT_FALSE(cursorBefore);
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}

TEST_F(StatWindow, FilterBarNarrowsTheRowsOfBothTabs)
{
    Exec("INSERT INTO DXDESC (DKEY, DTEXT) VALUES ('I', 'Italy')");
    AddQso(3, "I", kLog40m, kLogCW);
    TStatisticWinForm *w = Open(4);
    auto *filter = control<QLineEdit>(w, "FilterBar");
    auto *tabs = control<QTabBar>(w, "TabControl");
    auto *grid = control<QTableView>(w, "StatGrid");
    ASSERT_TRUE(filter && tabs && grid);
    // The text matches in either case and also finds descriptions: GERM keeps DL through Germany,
    // while i drops it, as neither DL nor Germany contains that letter. On tab 1 germ finds
    // nothing because DL is not a needed key.
    const struct {
        const char *text;
        int tab;
        QStringList keys;
    } cases[] = {
        {"", 0, {"DL", "I"}}, {"GERM", 0, {"DL"}}, {"i", 0, {"I"}}, {"fra", 1, {"F"}}, {"germ", 1, {}},
    };
    for (const auto &c : cases) {
        tabs->setCurrentIndex(c.tab);
        tnk::test::type(filter, QString::fromLatin1(c.text));
        EXPECT_EQ(Keys(grid), c.keys) << c.text << " on tab " << c.tab;
    }
    tabs->setCurrentIndex(2);
    EXPECT_FALSE(filter->isVisibleTo(w));
}

TEST_F(StatWindow, StatusCellsTakeThePropertyFontAndColours)
{
    TStatisticViewPropertieList &view = GetStatisticDataModule(SettingsIni()).ViewProperties;
    QFont font(QStringLiteral("Arial"), 14);
    font.setBold(true);
    view.SetFont(2, font, Qt::blue);
    // Colour numbers hold red in the lowest byte, so 0x0000FF has to come back as Qt::red.
    // Property 2 is the one behind cells that read C.
    view.SetColor(2, 0x0000FF);
    TStatisticWinForm *w = Open(4);
    auto *grid = control<QTableView>(w, "StatGrid");
    const QModelIndex cell = grid->model()->index(0, Column(grid->model(), "20m", "CW only"));
    ASSERT_EQ(cell.data().toString(), "C");
    const QFont shown = cell.data(Qt::FontRole).value<QFont>();
    EXPECT_EQ(shown.pointSize(), 14);
    EXPECT_TRUE(shown.bold());
    EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(grid->model()->index(0, 0).data(Qt::FontRole).isValid()) << "the key keeps the grid's font";
}

TEST_F(StatWindow, PrintoutShowsTheTabsRowsInPropertyTextsAndColoursWhenAsked)
{
    TStatisticViewPropertieList &view = GetStatisticDataModule(SettingsIni()).ViewProperties;
    // Replaces the C of confirmed cells, so finding QSL in the PDF shows that the printout takes
    // its texts from the properties.
    view.SetText(2, "QSL");
    view.SetColor(2, 0xFF0000); // blue, written blue-green-red
    TStatisticWinForm *w = Open(4);
    auto *tabs = control<QTabBar>(w, "TabControl");
    // The writer is destroyed when the lambda returns, which completes the file before pdftotext
    // or pdftoppm opens it.
    const auto print = [&](const QString &name) {
        const QString file = ProgramDir() + name + ".pdf";
        QPdfWriter pdf(file);
        EXPECT_EQ(w->PrintCurrentTab(pdf), 1);
        return file;
    };
    const auto blue = [](const QImage &page) {
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // Leaves room for blending at edges. Pure blue (0, 0, 255) counts, black text
                // fails on its blue part and white paper on its red part.
                n += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        return n;
    };

    view.UseColor = false;
    const QString plain = print("worked");
    const QString text = PdfText(plain);
    for (const char *shown : {"DL", "Germany", "QSL", "20+40", "CW only"})
        EXPECT_TRUE(text.contains(shown)) << shown;
    EXPECT_FALSE(text.contains("France")) << "the needed key is not on the Worked tab";
    EXPECT_EQ(blue(PdfImage(plain)), 0);

    // Changed while the window is open and with no refresh in between; the next printout has to
    // follow it.
    view.UseColor = true;
    EXPECT_GT(blue(PdfImage(print("coloured"))), 10);

    tabs->setCurrentIndex(1);
    EXPECT_TRUE(PdfText(print("needed")).contains("France"));
    tabs->setCurrentIndex(2);
    const QString totals = PdfText(print("totals"));
    EXPECT_TRUE(totals.contains("Total all Bands") && totals.contains("Worked")) << totals.toStdString();
}

TEST_F(StatWindow, PrintCommandsReachTheirDialogs)
{
    TStatisticWinForm *w = Open(4);
    const QString pdf = ProgramDir() + "printed.pdf";
    QStringList asked;
    // While the scope lives, each dialog is answered by this function, whose return value is the
    // dialog's result, so nothing waits for a user.
    TDialogHookScope scope({}, [&](QDialog &dialog) {
        asked << dialog.objectName();
        if (auto *print = qobject_cast<QPrintDialog *>(&dialog)) {
            // Sends the job to a file, so no printer is needed. Only the print dialog is accepted;
            // the others are rejected once their name is noted.
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf);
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
    for (const auto &c : cases) {
        // Cleared for each command, so the comparison proves that it opened exactly one dialog,
        // and the right one.
        asked.clear();
        control<QAction>(w, c.action)->trigger();
        EXPECT_EQ(asked, QStringList({c.dialog})) << c.action;
    }
    EXPECT_TRUE(PdfText(pdf).contains("Germany"));
}

TEST_F(StatWindow, PageSetupAndDesignerBelongToTheTabsPrintout)
{
    TStatisticWinForm *w = Open(4);
    TDialogHookScope scope({}, [&](QDialog &dialog) {
        if (dialog.objectName() == "PageSetup") {
            auto *paper = dialog.findChild<QComboBox *>("Paper");
            // Entries are looked up by their stored value and not by their caption, so the test
            // does not depend on wording or order.
            paper->setCurrentIndex(paper->findData(int(QPageSize::Letter)));
            auto *orientation = dialog.findChild<QComboBox *>("Orientation");
            orientation->setCurrentIndex(orientation->findData(int(QPageLayout::Portrait)));
            // Left, top, right, bottom get 10, 11, 12 and 13, the same order QMarginsF takes them
            // in the last check.
            const char *margins[] = {"MarginLeft", "MarginTop", "MarginRight", "MarginBottom"};
            for (int i = 0; i < 4; ++i)
                dialog.findChild<QDoubleSpinBox *>(margins[i])->setValue(10 + i);
        } else if (auto *preset = dialog.findChild<QComboBox *>("LinkPreset"))
            preset->setCurrentIndex(preset->findData(QStringLiteral("Brick")));
        return int(QDialog::Accepted);
    });
    // Both commands run while the first tab is current, so page and preset go to the printout of
    // that tab only.
    control<QAction>(w, "actPageSetup")->trigger();
    control<QAction>(w, "actPrintDesigner")->trigger();

    // Returns the layout the window has set on the writer. A new QPdfWriter starts in portrait, so
    // the landscape found for the totals must come from the window.
    const auto printed = [&](const QString &name) {
        QPdfWriter pdf(ProgramDir() + name + ".pdf");
        EXPECT_EQ(w->PrintCurrentTab(pdf), 1);
        return pdf.pageLayout();
    };
    const QPageLayout worked = printed("worked");
    EXPECT_EQ(worked.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(worked.orientation(), QPageLayout::Portrait);
    control<QTabBar>(w, "TabControl")->setCurrentIndex(2);
    const QPageLayout totals = printed("totals");
    EXPECT_EQ(totals.pageSize().id(), QPageSize::A4) << "the totals keep a page of their own";
    EXPECT_EQ(totals.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(w->CurrentLink().Effective().Name, "StatisticView");

    // A window opened later gets the same preset and page, so the choice is kept outside the
    // window in which it was made.
    TStatisticWinForm *later = Open(4);
    EXPECT_EQ(later->CurrentLink().PresetName, "Brick");
    ASSERT_TRUE(later->CurrentLink().Page);
    EXPECT_EQ(later->CurrentLink().Page->Margins, QMarginsF(10, 11, 12, 13));
}

} // namespace
