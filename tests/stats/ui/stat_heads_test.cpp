// Every head of the statistics window and the award statistic window shows its whole text: each text
// measured in the font its header paints with, against the room its section leaves inside the style's
// margins, for long band names and in each language.

#include "stat_windows_fixture.h"

#include "core/base/translate.h"
#include "core/seams/stats_seam.h"
#include "platform/grid/widgets/tnk_col_head.h"
#include "stats/grid_print.h"
#include "stats/report_record.h"
#include "stats/statistics_engine.h"
#include "stats/ui/stat_win_form.h"
#include "stats/ui/statistic_window.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using tnk::test::control;

int Advance(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

int HeaderMargin(const QHeaderView *header)
{
    return header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
}

QString Cut(const QString &where, const QString &text, int needed, int room)
{
    return QStringLiteral("%1 \"%2\": %3 px in %4").arg(where, text).arg(needed).arg(room);
}

// A plain header: each shown section's text; a vertical header's sections share its width.
void PlainHeads(const QHeaderView *header, const QString &where, QStringList &cut)
{
    const int margins = 2 * HeaderMargin(header);
    for (int s = 0; s < header->count(); ++s) {
        if (header->isSectionHidden(s))
            continue;
        const QString text =
            header->model()->headerData(s, header->orientation(), Qt::DisplayRole).toString();
        const int room =
            (header->orientation() == Qt::Horizontal ? header->sectionSize(s) : header->width()) - margins;
        if (Advance(header->font(), text) > room)
            cut << Cut(where, text, Advance(header->font(), text), room);
    }
}

// A header of two lines: each section's own caption below, each run of sections under one outer
// caption above.
void BandedHeads(const QHeaderView *header, const QString &where, QStringList &cut)
{
    PlainHeads(header, where, cut);
    const int margins = 2 * HeaderMargin(header);
    const QAbstractItemModel *model = header->model();
    for (int s = 0; s < header->count();) {
        const QString outer = model->headerData(s, Qt::Horizontal, kBandCaptionRole).toString();
        int room = header->sectionSize(s);
        int next = s + 1;
        while (next < header->count() && !outer.isEmpty() &&
               model->headerData(next, Qt::Horizontal, kBandCaptionRole).toString() == outer)
            room += header->sectionSize(next++);
        room -= margins;
        if (Advance(header->font(), outer) > room)
            cut << Cut(where + QStringLiteral(" (outer)"), outer, Advance(header->font(), outer), room);
        s = next;
    }
}

// Captions turned to run downwards: the text's length in the header's height, its height in the
// section's width.
void TurnedHeads(const tnk::grid::TTNKColHead *header, const QString &where, QStringList &cut)
{
    const int length = header->height() - 2 * header->Margin;
    for (int s = 0; s < header->count(); ++s) {
        const QString text = header->HeadingText(s);
        if (Advance(header->font(), text) > length)
            cut << Cut(where, text, Advance(header->font(), text), length);
        if (QFontMetrics(header->font()).height() > header->sectionSize(s))
            cut << Cut(where + QStringLiteral(" (across)"), text, QFontMetrics(header->font()).height(),
                       header->sectionSize(s));
    }
}

// The group titles over the columns, each in its framed cell.
void BarHeads(const TGroupHeaderBar *bar, const QString &where, QStringList &cut)
{
    for (const TGroupHeaderBar::Section &s : bar->Sections)
        if (Advance(bar->font(), s.title) > s.width - 2)
            cut << Cut(where, s.title, Advance(bar->font(), s.title), s.width - 2);
}

struct Language {
    const char *name;
    int column;     // of the dictionary; -1 the native German
    bool longWords; // a dictionary whose words for the totals are longer than the delivered ones
};

class StatHeads : public tnk::test::StatWindowsTest, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        StatWindowsTest::SetUp();
        FreeStatisticController();
        // Long band names over narrow status columns, as a statistic of the low bands shows them.
        Exec("UPDATE STATREP SET BANDS = '160m,60m,2190m,1.25cm,20m' WHERE REPID = 4");
        Exec("INSERT INTO STATREP (REPID, NAME, LAYOUT, BANDS, MODES, MYQTHS, StatID) "
             "VALUES (7, 'Low bands award', 1, '160m,60m,2190m,1.25cm,20m', 'CW only', '', 1)");
        QString file = QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD");
        if (GetParam().longWords) {
            file = home->file("LONG.MLD");
            QFile text(file);
            ASSERT_TRUE(text.open(QIODevice::WriteOnly));
            text.write("Deutsch\tLang\n"
                       "worked\tGearbeitet (alle)\nconfirmed\tBestätigt (Karte)\nneeded\tNoch benötigt\n"
                       "Total\tSumme aller Bänder\nWorked\tGearbeitet (alle)\nConfirmed\tBestätigt (Karte)\n"
                       "Sel.Award\tFür das Diplom gewählt\nSubmitted\tEingereicht\nAccepted\tAnerkannt\n"
                       "Total all Bands\tSumme aller Bänder\nKey\tSchlüssel\n");
        }
        LoadDictionary(GetParam().column, file);
    }
    void TearDown() override
    {
        UnloadDictionary();
        ResetStatsSeam();
        StatWindowsTest::TearDown();
        FreeStatisticController();
    }
    void MakeCurrentReport(qint32 repID, qint32 layout)
    {
        Exec(QStringLiteral("UPDATE STATREP SET LAYOUT = %1 WHERE REPID = %2").arg(layout).arg(repID));
        TStatisticReportRecord &current = GetStatisticDataModule(SettingsIni()).CurrentReport;
        current.Clear();
        current.RepID = repID;
        ASSERT_TRUE(current.Load(MainConnection()));
        current.CurrentStatID = kDXCC;
        current.CurrentStatName = QStringLiteral("DXCC");
    }
};

// Detail and totals, band over mode and mode over band, with and without the needed counts.
TEST_P(StatHeads, TheStatisticsWindowShowsEveryHeadWhole)
{
    for (const qint32 layout : {4 | 8 | 1, 4 | 8 | 2 | 128}) {
        SCOPED_TRACE(layout);
        StatsSeam().ShowStatRepSelection = [this, layout](int) {
            MakeCurrentReport(4, layout);
            return true;
        };
        TStatwinForm *w = OpenStatWinForm(QString());
        ASSERT_NE(w, nullptr);
        w->resize(900, 500);
        w->show();
        RunPosted();
        QApplication::processEvents();
        ASSERT_TRUE(w->Ready());
        ASSERT_GE(w->StatTable()->model()->columnCount(), 5);

        QStringList cut;
        TurnedHeads(static_cast<tnk::grid::TTNKColHead *>(w->StatTable()->horizontalHeader()), "detail", cut);
        BarHeads(control<TGroupHeaderBar>(w, "MainHdr"), "detail groups", cut);
        PlainHeads(w->TotalGrid()->horizontalHeader(), "totals", cut);
        PlainHeads(w->TotalGrid()->verticalHeader(), "totals' rows", cut);
        BarHeads(control<TGroupHeaderBar>(w, "TotalRowHdr"), "totals' groups", cut);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
        Close(w);
    }
}

// The status grid's two lines of heads and the totals' tiers, of a report and of an award.
TEST_P(StatHeads, TheAwardStatisticWindowShowsEveryHeadWhole)
{
    for (const qint32 repID : {4, 7})
        for (const qint32 layout : {1, 2}) {
            SCOPED_TRACE(QStringLiteral("report %1, layout %2").arg(repID).arg(layout).toStdString());
            MakeCurrentReport(repID, layout);
            auto w = std::make_unique<TStatisticWinForm>(true);
            w->resize(900, 500);
            w->show();
            QApplication::processEvents();
            ASSERT_EQ(w->IsAward(), repID == 7);
            ASSERT_GE(w->StatGrid()->model()->columnCount(), 7);

            QStringList cut;
            BandedHeads(w->StatGrid()->horizontalHeader(), "status", cut);
            BandedHeads(w->TotalGrid()->horizontalHeader(), "totals", cut);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
        }
}

INSTANTIATE_TEST_SUITE_P(Languages, StatHeads,
                         ::testing::Values(Language{"German", -1, false}, Language{"English", 0, false},
                                           Language{"LongWords", 0, true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
