/*
 * Checks the dialog for the texts, colours, fonts and images of the statistic's status rows, from
 * the click to the live data module and the settings. Each test puts a hook in place of the user;
 * ShowStatisticColorDialog then leads into the hook, which edits the widgets and ends the dialog
 * by accept or reject. Edits show in the dialog's grid at once but reach the data module and the
 * settings on accept. Dropping the data module makes the next access read the settings again, so a
 * test can also see what lasts.
 */
#include "stats/report_record.h"
#include "stats/status_images.h"
#include "stats/ui/statistic_color_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "support/test_support.h"
#include "support/widget_probe.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using tnk::test::control;

class ColorDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are emptied first, so the data module made on the next access starts from
        // defaults.
        ResetSettingsIni();
        FreeStatisticDataModule(SettingsIni());
    }
    void TearDown() override
    {
        FreeStatisticDataModule(SettingsIni());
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
            // the grid stands under "Current Settings", the row's fields under "Selected Item"
            EXPECT_EQ(grid->parentWidget()->objectName(), "CurrentSettings");
            EXPECT_EQ(control<QGroupBox>(&dialog, "CurrentSettings")->title(), "Current Settings");
            EXPECT_EQ(control<QLineEdit>(&dialog, "TextEdit")->parentWidget(),
                      control<QGroupBox>(&dialog, "SelectedItem"));
            EXPECT_EQ(control<QGroupBox>(&dialog, "SelectedItem")->title(), "Selected Item");
            EXPECT_EQ(grid->item(8, 1)->text(), "R");
            // Choosing a row loads its values into the fields, and typing there writes back to the
            // same row, so the row must be set before TextEdit is touched.
            grid->setCurrentCell(2, 0);
            auto *text = control<QLineEdit>(&dialog, "TextEdit");
            EXPECT_EQ(text->text(), "C");
            tnk::test::type(text, "QSL");
            EXPECT_EQ(grid->item(2, 1)->text(), "QSL");
            control<QCheckBox>(&dialog, "UseText")->setChecked(false);
            control<QSpinBox>(&dialog, "ColWidth")->setValue(24);
            // The dialog is ended through its own slots, because returning a code alone would not
            // run them.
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
    EXPECT_EQ(GetStatisticDataModule(SettingsIni()).ViewProperties.Text(2), "C");
    // Cancel is held to more than equal values: the section may not even be created.
    EXPECT_FALSE(SettingsIni().SectionExists("StatisticProperties"));
}

TEST_F(ColorDialog, OkTakesTheCopyAndWritesTheSection)
{
    Run(QDialog::Accepted);
    const TStatisticViewPropertieList &live = GetStatisticDataModule(SettingsIni()).ViewProperties;
    EXPECT_EQ(live.Text(2), "QSL");
    EXPECT_FALSE(live.UseText);
    EXPECT_EQ(live.ColWidth, 24);
    EXPECT_EQ(SettingsIni().ReadString("StatisticProperties", "Text_2"), "QSL");
    EXPECT_EQ(SettingsIni().ReadString("StatisticProperties", "ColWidth"), "24");
}

// The grid's image of a row, as shown.
QImage GridImage(QTableWidget *grid, int row)
{
    // Column 2 keeps the picture as a pixmap. QImage takes images of different formats as unequal
    // even if they look alike, so both sides of a comparison need one format.
    return grid->item(row, 2)
        ->data(Qt::DecorationRole)
        .value<QPixmap>()
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST_F(ColorDialog, ImagesChosenFromTheSetOrAFile)
{
    const QString bmp = home.file("own.bmp");
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(bmp, "BMP"));
    // Row 1 starts with the name of a file that does not exist; the designed image is expected in
    // spite of it, and after OK the name must be cleared.
    SettingsIni().WriteString("StatisticProperties", "ImageFile_1", home.file("old.bmp"));
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &, const QString &, bool, const QString &,
                                           const QString &, const QString &) { return bmp; };
    // Cancel runs first, since OK changes the settings that a later round would start from.
    for (const int result : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        FreeStatisticDataModule(SettingsIni());
        TDialogHookScope scope({}, [&](QDialog &dialog) {
            auto *grid = control<QTableWidget>(&dialog, "Grid");
            auto *combo = control<QComboBox>(&dialog, "StandardImages");
            if (!grid || !combo)
                return int(QDialog::Rejected);
            EXPECT_EQ(combo->count(), TStatusImages::SelectionCount);
            EXPECT_EQ(GridImage(grid, 1), TStatusImages::Designed(1));
            // "Worked" (row 1) takes choosable image 5, "Confirmed by Card" (row 2) the file.
            grid->setCurrentCell(1, 0);
            combo->setCurrentIndex(5);
            // setCurrentIndex changes the box without sending activated, which Qt keeps for a
            // user's choice, so the signal is sent by hand.
            emit combo->activated(5);
            EXPECT_EQ(GridImage(grid, 1), TStatusImages::Selection(5));
            grid->setCurrentCell(2, 0);
            // Row 2 has no choosable image, shown as -1. Coming back to row 1 later has to bring 5
            // again, so the choice belongs to the row and not to the box.
            EXPECT_EQ(combo->currentIndex(), -1);
            control<QPushButton>(&dialog, "LoadImage")->click();
            EXPECT_EQ(GridImage(grid, 2).pixelColor(8, 8), QColor(Qt::red));
            EXPECT_EQ(control<QLabel>(&dialog, "SampleImage")->pixmap().toImage().pixelColor(8, 8),
                      QColor(Qt::red));
            grid->setCurrentCell(1, 0);
            EXPECT_EQ(combo->currentIndex(), 5);
            if (result == QDialog::Accepted)
                dialog.accept();
            else
                dialog.reject();
            return dialog.result();
        });
        ShowStatisticColorDialog();
        const TStatisticDataModule &dm = GetStatisticDataModule(SettingsIni());
        if (result == QDialog::Rejected) {
            EXPECT_EQ(dm.StatisticImageList[1], TStatusImages::Designed(1));
            // -1 means that no image is chosen from the set, so the cancelled 5 has left no trace.
            EXPECT_EQ(dm.ViewProperties.ImageIndex(1), -1);
            continue;
        }
        EXPECT_EQ(dm.StatisticImageList[1], TStatusImages::Selection(5));
        EXPECT_EQ(dm.StatisticImageList[2].pixelColor(8, 8), QColor(Qt::red));
        EXPECT_EQ(SettingsIni().ReadString("StatisticProperties", "ImageIX_1"), "5");
        EXPECT_EQ(SettingsIni().ReadString("StatisticProperties", "ImageFile_1"), ""); // the choice wins
        EXPECT_EQ(SettingsIni().ReadString("StatisticProperties", "ImageFile_2"), bmp);
    }
    // The function refers to the local bmp and would outlive it if it stayed in the presenter.
    DialogPresenter().ChooseFileName = nullptr;
    // A new start shows the same images.
    FreeStatisticDataModule(SettingsIni());
    EXPECT_EQ(GetStatisticDataModule(SettingsIni()).StatisticImageList[1], TStatusImages::Selection(5));
    EXPECT_EQ(GetStatisticDataModule(SettingsIni()).StatisticImageList[2].pixelColor(8, 8), QColor(Qt::red));
}

TEST_F(ColorDialog, ColourAndFontOfARowAndBlackMeaningTheDefault)
{
    QColor nextColor;
    // One hook answers three kinds of dialog and is entered again while it is still running: a
    // click on ColorButton opens the colour chooser, whose call returns before the click does. The
    // choosers must therefore be sorted out before the grid is looked for, and nextColor must be
    // set before the click.
    TDialogHookScope scope({}, [&](QDialog &d) {
        if (auto *color = qobject_cast<QColorDialog *>(&d)) {
            color->setCurrentColor(nextColor);
            return int(QDialog::Accepted);
        }
        if (auto *font = qobject_cast<QFontDialog *>(&d)) {
            // The text colour too, on the chooser's own button.
            control<QPushButton>(font, "FontColorBtn")->click();
            QFont f = font->currentFont();
            f.setPointSize(14);
            font->setCurrentFont(f);
            return int(QDialog::Accepted);
        }
        auto *grid = control<QTableWidget>(&d, "Grid");
        auto *sample = control<QLabel>(&d, "SampleText");
        if (!grid || !sample)
            return int(QDialog::Rejected);
        grid->setCurrentCell(1, 0); // Worked
        nextColor = QColor(0, 255, 0);
        control<QPushButton>(&d, "ColorButton")->click();
        // nextColor is still green here, so the colour chooser opened from the font dialog gives
        // row 1 a green text as well; FontColor(1) below depends on it.
        control<QPushButton>(&d, "FontButton")->click();
        EXPECT_EQ(grid->item(1, 1)->background().color(), QColor(0, 255, 0));
        EXPECT_EQ(sample->palette().color(QPalette::Window), QColor(0, 255, 0));
        EXPECT_EQ(sample->font().pointSize(), 14);
        EXPECT_EQ(sample->text(), "W");
        grid->setCurrentCell(4, 0);
        EXPECT_EQ(control<QLabel>(&d, "SelectedStatus")->text(), "Confirmed by Card and electronically");
        nextColor = Qt::black;
        control<QPushButton>(&d, "ColorButton")->click();
        d.accept();
        return d.result();
    });
    ShowStatisticColorDialog();
    const TStatisticViewPropertieList &live = GetStatisticDataModule(SettingsIni()).ViewProperties;
    EXPECT_EQ(live.Color(1), 0x00FF00);
    EXPECT_EQ(live.Font(1).pointSize(), 14);
    EXPECT_EQ(live.FontColor(1), QColor(0, 255, 0));
    // Row 2 was not edited, so its size of 8 shows that the 14 of row 1 did not spread to it.
    EXPECT_EQ(live.Font(2).pointSize(), 8);
    // Black cannot be kept: it is the default colour again, also in the settings.
    EXPECT_EQ(live.Color(4), TStatisticViewPropertieList::DefaultColor(4));
    EXPECT_EQ(SettingsIni().ReadInteger("StatisticProperties", "Color_4"),
              TStatisticViewPropertieList::DefaultColor(4));
}

} // namespace
