#include "stats/report_record.h"
#include "stats/ui/statistic_color_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "support/test_support.h"
#include "support/widget_probe.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using tnk::test::control;

class ColorDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsIni();
        FreeStatisticDataModule();
    }
    void TearDown() override
    {
        FreeStatisticDataModule();
        ResetSettingsIni();
    }
    // Runs the dialog, changes the text of "Confirmed by Card" and the switches, and answers with result.
    void Run(int result)
    {
        TDialogHookScope scope({}, [result](QDialog &dialog) {
            auto *grid = control<QTableWidget>(&dialog, "Grid");
            if (!grid)
                return int(QDialog::Rejected);
            EXPECT_EQ(grid->rowCount(), 9);
            EXPECT_EQ(grid->item(8, 1)->text(), "R");
            grid->setCurrentCell(2, 0);
            auto *text = control<QLineEdit>(&dialog, "TextEdit");
            EXPECT_EQ(text->text(), "C");
            tnk::test::type(text, "QSL");
            EXPECT_EQ(grid->item(2, 1)->text(), "QSL");
            control<QCheckBox>(&dialog, "UseText")->setChecked(false);
            control<QSpinBox>(&dialog, "ColWidth")->setValue(24);
            if (result == QDialog::Accepted)
                dialog.accept();
            else
                dialog.reject();
            return dialog.result();
        });
        ShowStatisticColorDialog();
    }
    tnk::test::TempHome home;
};

TEST_F(ColorDialog, CancelKeepsEverything)
{
    Run(QDialog::Rejected);
    EXPECT_EQ(GetStatisticDataModule().ViewProperties.Text(2), "C");
    EXPECT_FALSE(SettingsIni().SectionExists("StatisticProperties"));
}

TEST_F(ColorDialog, OkTakesTheCopyAndWritesTheSection)
{
    Run(QDialog::Accepted);
    const TStatisticViewPropertieList &live = GetStatisticDataModule().ViewProperties;
    EXPECT_EQ(live.Text(2), "QSL");
    EXPECT_FALSE(live.UseText);
    EXPECT_EQ(live.ColWidth, 24);
    EXPECT_EQ(SettingsIni().ReadString("StatisticProperties", "Text_2"), "QSL");
    EXPECT_EQ(SettingsIni().ReadString("StatisticProperties", "ColWidth"), "24");
}

} // namespace
