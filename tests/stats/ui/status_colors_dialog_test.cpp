#include "stats/ui/status_colors_dialog.h"

#include "stat_windows_fixture.h"

#include "core/base/settings_file.h"
#include "support/widget_probe.h"

#include <QColorDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using tnk::test::control;

class StatusColors : public tnk::test::StatWindowsTest {
protected:
    TStatusColors Sample()
    {
        TStatusColors c;
        c.NotNeededBackground = 0x010101;
        c.NewBackground = 0x020202;
        c.NeededBackground = 0x030303;
        c.WorkedBackground = 0x040404;
        c.ConfirmedBackground = 0x050505;
        c.SelectedBackground = 0x060606;
        return c;
    }
    static bool Same(const TStatusColors &a, const TStatusColors &b) { return memcmp(&a, &b, sizeof a) == 0; }
};

// The extra row edits "Not Needed" (mode 2) or "Selected" (mode 1), is hidden in mode 0; only OK copies
// the chosen colour back.
TEST_F(StatusColors, ExtraRowAndOKCancel)
{
    struct Case {
        int mode;
        bool ok;
        qint32 TStatusColors::*changed;
    };
    const Case cases[] = {{2, true, &TStatusColors::NotNeededBackground},
                          {1, true, &TStatusColors::SelectedBackground},
                          {2, false, nullptr}};
    for (const Case &c : cases) {
        TStatusColors colors = Sample();
        const TStatusColors before = colors;
        onModal = [&](QDialog &dialog) {
            if (auto *picker = qobject_cast<QColorDialog *>(&dialog)) {
                picker->setCurrentColor(QColor(0x12, 0x34, 0x56));
                return int(QDialog::Accepted);
            }
            EXPECT_FALSE(control<QPushButton>(&dialog, "BackBtn4")->isHidden());
            control<QPushButton>(&dialog, "BackBtn4")->click();
            // the sample shows the new colour at once
            EXPECT_EQ(control<QLabel>(&dialog, "Sample4")->palette().color(QPalette::Window),
                      QColor(0x12, 0x34, 0x56));
            return int(c.ok ? QDialog::Accepted : QDialog::Rejected);
        };
        EXPECT_EQ(EditStatusColors(colors, c.mode), c.ok);
        if (c.ok) {
            EXPECT_EQ(colors.*c.changed, QColorToTColor(QColor(0x12, 0x34, 0x56))) << c.mode;
            colors.*c.changed = before.*c.changed;
        }
        EXPECT_TRUE(Same(colors, before)) << "mode " << c.mode << " ok " << c.ok;
    }
    TStatColorDlg plain(Sample(), 0);
    EXPECT_TRUE(control<QPushButton>(&plain, "BackBtn4")->isHidden());
}

// The dialog checks the given statistics; OK hands back the checked ones in list (name) order, and the
// own QTHs as they were checked, although the operator cannot see them.
TEST_F(StatusColors, StatisticSelection)
{
    QString stats = "3,1,999";
    QString qths = "3,77";
    onModal = [](QDialog &dialog) {
        auto *box = control<QListWidget>(&dialog, "StatBox");
        QStringList checked;
        for (int i = 0; i < box->count(); ++i)
            if (box->item(i)->checkState() == Qt::Checked)
                checked << box->item(i)->text();
        EXPECT_EQ(checked, QStringList({"DL only", "DXCC"}));
        EXPECT_FALSE(control<QWidget>(&dialog, "MyQTHPanel")->isVisible());
        box->findItems("WAZ", Qt::MatchExactly).front()->setCheckState(Qt::Checked);
        box->findItems("DL only", Qt::MatchExactly).front()->setCheckState(Qt::Unchecked);
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(SelectStatistics(stats, qths));
    EXPECT_EQ(stats, "1,2");
    EXPECT_EQ(qths, "3"); // rebuilt from the own QTHs the log knows

    onModal = [](QDialog &) { return int(QDialog::Rejected); };
    EXPECT_FALSE(SelectStatistics(stats, qths));
    EXPECT_EQ(stats, "1,2");
}

} // namespace
