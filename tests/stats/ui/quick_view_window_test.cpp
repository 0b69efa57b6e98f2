/*
 * Checks the quick views, windows that show the statuses of one key of a statistic by band and
 * mode, and the controller that keeps them current. The fixture replaces two seam functions: the
 * report selection answers with the statistic in chosen, and the request for a cell's QSOs is
 * written to cells. Open sets chosen, requests a view, runs the posted work and finds the window
 * in the controller's list by its statistic. From there the tests either give the view a key
 * directly with ShowKey, or report spots, field changes and loaded QSOs and expect the controller
 * to pass them on.
 */
#include "stats/ui/quick_view_window.h"

#include "stat_windows_fixture.h"

#include "core/base/settings_file.h"
#include "core/seams/stats_seam.h"
#include "core/shell/main_window.h"
#include "stats/in_memory_statistics.h"
#include "stats/report_list.h"
#include "stats/stat_check.h"
#include "stats/ui/quick_views.h"
#include "stats/ui/status_cells.h"
#include "support/widget_probe.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using tnk::test::control;

class QuickView : public tnk::test::StatWindowsTest {
protected:
    void SetUp() override
    {
        StatWindowsTest::SetUp();
        // The description table knows DL and nothing else, so the key F stands for a key without
        // description.
        Exec("CREATE TABLE DXDESC (DKEY VARCHAR(10), DTEXT VARCHAR(40))");
        Exec("INSERT INTO DXDESC (DKEY, DTEXT) VALUES ('DL', 'Germany')");
        Exec("UPDATE PRIV_STAT SET DESCTABLE = 'DXDESC', DESCKEY = 'DKEY', DESCFIELD = 'DTEXT' WHERE STATID "
             "= 1");
        AddStat({4, "Suffix", "P_DXCC", "PQTH", "", "M", 2, 0});
        // Answers in place of the selection dialog: makes the chosen statistic current and reports
        // that a choice was made.
        StatsSeam().ShowStatRepSelection = [this](int) {
            MakeCurrent(chosen);
            return true;
        };
        StatsSeam().ShowStatCellQSOs = [this](const QString &, const TStatReportList &,
                                              const QString &pattern, int mode, const QString &title,
                                              const QString &modes, const QString &bands) {
            // Joins the arguments in a fixed order, pattern, mode, title, modes, bands, so a test
            // can check them in one string.
            cells << pattern + "|" + QString::number(mode) + "|" + title + "|" + modes + "|" + bands;
        };
    }
    TQuickViewForm *Open(qint32 statID)
    {
        chosen = statID;
        ShowQuickView(QString());
        // The view is not there when ShowQuickView returns; the posted work has to run before the
        // controller is searched.
        RunPosted();
        TStQuickViewController &views = GetStQuickViewController();
        for (int i = 0; i < views.Count(); ++i) {
            auto &item = static_cast<TStQuickViewWindowItem &>(views.Item(i));
            if (item.StatID == statID)
                return qobject_cast<TQuickViewForm *>(item.Window.data());
        }
        ADD_FAILURE() << "no quick view of " << statID;
        return nullptr;
    }
    static QString Cell(TQuickViewForm *w, int row, int column, int role = Qt::DisplayRole)
    {
        return w->Table()->model()->index(row, column).data(role).toString();
    }
    qint32 chosen = kDXCC;
    QStringList cells;
};

// 20m and 40m are the columns, "CW only" the row: the key's statuses, the held band and mode marked.
TEST_F(QuickView, ShowsKeyWithCurrentCellMarked)
{
    TQuickViewForm *w = Open(kDXCC);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Table()->model()->columnCount(), 2);
    EXPECT_EQ(w->Table()->model()->rowCount(), 1);
    GetSTCheck(MainConnection()).SetCall("DL1ABC");
    w->ShowKey("DL", k20m, kCW);
    EXPECT_EQ(Cell(w, 0, 0) + Cell(w, 0, 1), "CW");
    // Background 5 belongs to the marked cell and replaces the one of its status. The 40m cell
    // beside it is not marked and keeps the background of status 3, "W".
    const QColor selected = StatusBackground(w->Colors(), 5);
    EXPECT_EQ(w->Table()->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), selected);
    EXPECT_EQ(w->Table()->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
              StatusBackground(w->Colors(), 3));
    EXPECT_EQ(w->KeyLabel()->text(), "DL=Germany    (DL1ABC)");

    // a band that is no single-band group of the report marks nothing
    w->ShowKey("DL", 99, kCW);
    for (int c = 0; c < 2; ++c)
        EXPECT_NE(w->Table()->model()->index(0, c).data(Qt::BackgroundRole).value<QColor>(), selected);

    // no key: status 0 shows as needed
    w->ShowKey("", 99, kCW);
    EXPECT_EQ(Cell(w, 0, 0) + Cell(w, 0, 1), "--");
    EXPECT_EQ(w->Table()->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
              StatusBackground(w->Colors(), 2));
}

TEST_F(QuickView, DescriptionReadOncePerKey)
{
    TQuickViewForm *w = Open(kDXCC);
    ASSERT_NE(w, nullptr);
    w->ShowKey("DL", k20m, kCW);
    w->ShowKey("DL", k40m, kCW);
    // Changing the band with the same key must not read the description table again.
    EXPECT_EQ(w->DescriptionLookups(), 1);
    w->ShowKey("F", k40m, kCW);
    // F has no row in the table: the lookup is made and counted, and the label stays without "=".
    EXPECT_EQ(w->DescriptionLookups(), 2);
    EXPECT_FALSE(w->KeyLabel()->text().contains(u'='));
}

// KEYSTART 2 without KEYLENGTH: the key part from the second character, the pattern one "_" before it.
TEST_F(QuickView, KeyPartAndCellQSOs)
{
    TQuickViewForm *w = Open(4);
    ASSERT_NE(w, nullptr);
    w->ShowKey("AB123", k20m, kCW);
    EXPECT_EQ(w->ShownKey(), "B123");
    // Emits the signal a real double click would cause, for the cell of 20m and "CW only".
    emit w->Table()->doubleClicked(w->Table()->model()->index(0, 0));
    ASSERT_EQ(cells.size(), 1);
    EXPECT_TRUE(cells[0].startsWith("_B123|0|Suffix: B123, 20m, CW only|")) << cells[0].toStdString();
    EXPECT_TRUE(cells[0].endsWith(QString::number(k20m))) << cells[0].toStdString();

    struct Case {
        QString key;
        int start, length;
        QString pattern;
    };
    // One "_" is set for each character before the key part: start 3 gives two. A length adds "%"
    // for the rest, so "CD" becomes "__CD%". With neither start nor length the key stays as it is.
    for (const Case &c : {Case{"B123", 2, 0, "_B123"}, Case{"CD", 3, 2, "__CD%"}, Case{"DL", 0, 0, "DL"}})
        EXPECT_EQ(StatKeyPattern(c.key, c.start, c.length), c.pattern);
}

// One view per statistic; the controller hands it every checked spot and changed field.
TEST_F(QuickView, ControllerFollowsSpotsAndFields)
{
    TQuickViewForm *w = Open(kDXCC);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Open(kDXCC), w);
    EXPECT_EQ(GetStQuickViewController().Count(), 1);

    CheckSpot("DL1ABC", kCW, k40m);
    EXPECT_EQ(w->ShownKey(), "DL");
    EXPECT_EQ(Cell(w, 0, 1), "W");
    // The checked band and mode are marked here as with ShowKey: the cell keeps its "W" but takes
    // background 5.
    EXPECT_EQ(w->Table()->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
              StatusBackground(w->Colors(), 5));

    GetSTCheck(MainConnection()).SetDXCC("F");
    // The name comes in lower case and still matches the statistic's field P_DXCC. P_WAZ below is
    // not the field of this statistic and leaves the key alone.
    QSOFieldChanged("p_dxcc");
    EXPECT_EQ(w->ShownKey(), "F");
    QSOFieldChanged("P_WAZ");
    EXPECT_EQ(w->ShownKey(), "F");

    LoadQSO(2);
    EXPECT_EQ(w->ShownKey(), "DL");
    LoadQSO(999); // no such QSO: nothing changes
    EXPECT_EQ(w->ShownKey(), "DL");

    Close(w);
    // Closing also takes the view out of the controller, so it is no longer handed spots.
    EXPECT_EQ(GetStQuickViewController().Count(), 0);
    EXPECT_EQ(SettingsIni().ReadString("DXCC", "Statistic", ""), "DXCC,1");
    EXPECT_EQ(SettingsIni().ReadString("DXCC", "Report", ""), "DX,4,PRIV");
}

// Inside the main window the frame fits the table as closely as a window of its own does, instead of
// keeping the size it opened with (a window reopened comes back at the size it was left at).
TEST_F(QuickView, FrameFitsTheTable)
{
    TQuickViewForm *alone = Open(kDXCC);
    ASSERT_NE(alone, nullptr);
    ASSERT_EQ(alone->parentWidget(), nullptr);
    // Without a main window the view is a window of its own, and its size serves as the measure
    // for the embedded one.
    const QSize fitted = alone->size();
    const QFont font = alone->font();
    Close(alone);
    // Closing stored the position and size. With them still there, the second view would get the
    // right size from the settings and not from fitting the table.
    SettingsIni().DeleteKey("DXCC", "WindowPos");

    TMainForm main;
    main.setFont(font); // the table is measured in the inherited font
    main.show();
    TQuickViewForm *w = Open(kDXCC);
    ASSERT_NE(w, nullptr);
    // With a main window present the view sits in an MDI frame, which is then its parent widget.
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(w->size(), fitted);
    Close(w);
}

} // namespace
