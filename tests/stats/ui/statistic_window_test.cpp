#include "stats/ui/statistic_window.h"

#include "stats/in_memory_statistics.h"
#include "stats/report_record.h"
#include "stats/statistics_engine.h"
#include "stats/stats_fixture.h"

#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/seams/stats_seam.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPdfWriter>
#include <QPixmap>
#include <QPointer>
#include <QTabBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using tnk::test::control;

constexpr qint32 k20m = 5, k40m = 3, kCW = 3, kCWGroup = 60, kAnyGroup = 130;

class StatWindow : public tnk::test::StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        FreeStatisticController();
        FreeStatisticDataModule();
        FreeBandList();
        FreeModeList();
        MainConnection().Jet().createLink(statFile, QStringLiteral("INF_TNKREFT"));
        GetBandList().RebuildGroups(false);
        GetModeList().RebuildGroups(false);
        AddGroup(GetModeList(), "CW only", kCWGroup, kCW);
        AddGroup(GetBandList(), "20+40", kAnyGroup, k20m);
        GetBandList().AddGroupMember(kAnyGroup, k40m, "|");
        AddStat({1, "DXCC", "P_DXCC", "PQTH", "", "M", 0, 0, 1});
        Exec("CREATE TABLE DXDESC (DKEY VARCHAR(10), DTEXT VARCHAR(40))");
        Exec("INSERT INTO DXDESC (DKEY, DTEXT) VALUES ('DL', 'Germany')");
        Exec("INSERT INTO DXDESC (DKEY, DTEXT) VALUES ('F', 'France')");
        Exec("UPDATE PRIV_STAT SET DESCTABLE = 'DXDESC', DESCKEY = 'DKEY', DESCFIELD = 'DTEXT' WHERE STATID "
             "= 1");
        AddQso(1, "DL", k20m, kCW, 1, 0, 1);
        AddQso(2, "DL", k40m, kCW);
        Exec("INSERT INTO STATREP (REPID, NAME, LAYOUT, BANDS, MODES, MYQTHS, StatID) "
             "VALUES (4, 'DX', 1, '20m,40m,20+40', 'CW only', '', 0)");
        Exec("INSERT INTO STATREP (REPID, NAME, LAYOUT, BANDS, MODES, MYQTHS, StatID) "
             "VALUES (7, 'DXCC Award', 1, '20m,40m,20+40', 'CW only', '', 1)");
    }
    void TearDown() override
    {
        windows.clear();
        FreeStatisticController();
        FreeStatisticDataModule();
        FreeBandList();
        FreeModeList();
        ResetStatsSeam();
        StatsTest::TearDown();
    }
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
        TStatisticReportRecord &current = GetStatisticDataModule().CurrentReport;
        current.Clear();
        current.RepID = repID;
        EXPECT_TRUE(current.Load());
        current.CurrentStatID = 1;
        current.CurrentStatName = "DXCC";
        windows.push_back(std::make_unique<TStatisticWinForm>(true));
        return windows.back().get();
    }
    static int Column(QAbstractItemModel *model, const QString &outer, const QString &inner)
    {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal, kBandCaptionRole).toString() == outer &&
                model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == inner)
                return c;
        ADD_FAILURE() << "no column " << outer.toStdString() << "/" << inner.toStdString();
        return -1;
    }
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
    std::vector<std::unique_ptr<TStatisticWinForm>> windows;
};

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

    tabs->setCurrentIndex(1);
    EXPECT_EQ(Keys(grid), QStringList({"F"}));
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
    ASSERT_EQ(totals->rowCount(), 4);
    const QStringList rows = {"20m", "40m", "20+40", "Total all Bands"};
    const int worked[] = {1, 1, 1, 2}; // the user group does not enter the sum
    const int confirmed[] = {1, 0, 1, 1};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(totals->index(r, 0).data().toString(), rows[r]);
        EXPECT_EQ(totals->index(r, 1).data().toInt(), worked[r]) << r;
        EXPECT_EQ(totals->index(r, 2).data().toInt(), confirmed[r]) << r;
    }

    Exec("INSERT INTO AWARD_CTRL (A_REPID, A_QSONR, A_STATUS) VALUES (7, 1, 11)");
    TStatisticWinForm *award = Open(7);
    EXPECT_TRUE(award->IsAward());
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
    auto *totals = control<QTableView>(second, "TotalGrid")->model();
    ASSERT_EQ(Keys(grid), QStringList({"DL"}));
    AddQso(3, "F", k20m, kCW);
    control<QAction>(first, "actRefresh")->trigger();
    EXPECT_EQ(Keys(grid), QStringList({"DL", "F"}));
    EXPECT_EQ(totals->index(0, 1).data().toInt(), 2);
}

TEST_F(StatWindow, FreeingTheCacheEmptiesAnOpenWindow)
{
    TStatisticWinForm *w = Open(4);
    auto *grid = control<QTableView>(w, "StatGrid");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    FreeStatisticController();
    EXPECT_EQ(w->Report(), nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    control<QAction>(w, "actRefresh")->trigger();
    windows.clear();
}

TEST_F(StatWindow, DoubleClickListsTheQsosOfTheCell)
{
    QStringList lines;
    QString title;
    StatsSeam().ShowCellQSOList = [&](const QStringList &sql, const QString &t) {
        lines = sql;
        title = t;
    };
    TStatisticWinForm *w = Open(4);
    auto *grid = control<QTableView>(w, "StatGrid");
    ASSERT_TRUE(grid);
    const QModelIndex cell = grid->model()->index(0, Column(grid->model(), "20+40", "CW only"));
    emit grid->doubleClicked(cell);
    EXPECT_EQ(title, "DL, Band=20+40,Mode=CW only");
    tnk::jet::Query query = MainConnection().Jet().query(lines.join(u'\n'));
    QStringList found;
    while (query.next())
        found << query.value("L_QSONR").toString() + u'=' + query.value("Status").toString();
    found.sort();
    EXPECT_EQ(found, QStringList({"1=C", "2=W"}));

    lines.clear();
    emit grid->doubleClicked(grid->model()->index(0, 0));
    EXPECT_TRUE(lines.isEmpty()) << "the key column has no QSO list";
}

TEST_F(StatWindow, SwitchingTextModeRebuildsKeepingKeyWidths)
{
    TStatisticWinForm *w = Open(4);
    auto *grid = control<QTableView>(w, "StatGrid");
    ASSERT_TRUE(grid);
    grid->setColumnWidth(0, 123);
    grid->setColumnWidth(1, 77);
    const int cell20 = Column(grid->model(), "20m", "CW only");
    ASSERT_EQ(grid->model()->index(0, cell20).data().toString(), "C");

    GetStatisticDataModule().ViewProperties.UseText = false;
    w->RefreshDisplayMode();
    EXPECT_FALSE(w->UsesText());
    // Images in place of texts: the image the data module holds for "confirmed by card".
    const QModelIndex index = grid->model()->index(0, cell20);
    EXPECT_EQ(index.data().toString(), "");
    const QImage shown = index.data(Qt::DecorationRole).value<QPixmap>().toImage();
    const int confirmed = 2; // the index shown as "C" above
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
              GetStatisticDataModule().StatisticImageList[size_t(confirmed)].convertToFormat(
                  QImage::Format_ARGB32));
    EXPECT_NE(shown.convertToFormat(QImage::Format_ARGB32),
              GetStatisticDataModule().StatisticImageList[size_t(confirmed + 1)].convertToFormat(
                  QImage::Format_ARGB32));
    EXPECT_EQ(grid->columnWidth(0), 123);
    EXPECT_EQ(grid->columnWidth(1), 77);
}

TEST_F(StatWindow, ClosingRemembersReportAndStatisticForTheNextOpening)
{
    TStatisticWinForm *w = Open(4);
    w->show();
    w->close();
    EXPECT_EQ(SettingsIni().ReadString("Statistic-DXCC", "Report"), "DX,4,PRIV");
    EXPECT_EQ(SettingsIni().ReadString("Statistic-DXCC", "Statistic"), "DXCC,1");
    windows.clear();
    EXPECT_EQ(GetStatisticController().Count(), 0) << "the last window frees the report";

    GetStatisticDataModule().CurrentReport.Clear();
    const int before = QApplication::topLevelWidgets().size();
    StatsSeam().OpenStatisticWinForm = [](const QString &s) { OpenStatisticWinForm(s); };
    StatsSeam().OpenStatisticWinForm("Statistic-DXCC");
    QPointer<TStatisticWinForm> opened;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TStatisticWinForm *>(top); form && form->isVisible())
            opened = form;
    ASSERT_TRUE(opened);
    EXPECT_GT(QApplication::topLevelWidgets().size(), before);
    EXPECT_EQ(opened->Definition().RepID, 4);
    EXPECT_EQ(opened->Report()->StatID, 1);
    opened->close(); // frees itself
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(opened);
}

TEST_F(StatWindow, WorkedTabOfAnAwardRendersAndPrints)
{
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

} // namespace
