// The band, mode and status choice of a DX spot window: the readable lists it keeps and the id
// characters its filter list uses.

#include "spot_window_fixture.h"

#include "cluster/ui/spot_selection_dialog.h"
#include "country/band_list.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace tnk::test;

namespace {

QString chars(std::initializer_list<int> ids)
{
    QString s;
    for (int id : ids)
        s += QChar(char16_t(id));
    return s;
}

QStringList checked(QListWidget *box)
{
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        if (box->item(i)->checkState() == Qt::Checked)
            names << box->item(i)->text();
    return names;
}

class SpotSelection : public SpotWindowTest {
protected:
    // Shows the dialog, lets the test work on it, presses OK.
    void run(TDXCMSGSelection &dialog, const std::function<void()> &work = {})
    {
        dialog.show();
        if (work)
            work();
        control<QPushButton>(&dialog, "OKBtn")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
};

TEST_F(SpotSelection, AnEmptyListChecksEveryBandAndOKReturnsThemAll)
{
    TDXCMSGSelection dialog;
    QStringList shown;
    run(dialog, [&] {
        shown = checked(dialog.BandBox());
        EXPECT_EQ(shown.size(), dialog.BandBox()->count());
    });
    // every band of the log, in the box's order, by name and by id
    ASSERT_GE(shown.size(), 18);
    EXPECT_TRUE(shown.contains("20m") && shown.contains("1.25cm"));
    EXPECT_EQ(dialog.BandList, shown.join(','));
    QString ids;
    for (const QString &band : shown)
        ids += QChar(char16_t(GetBandList().BandIDOfName(band)));
    EXPECT_EQ(dialog.BandChars, ids);
    EXPECT_FALSE(ids.contains(QChar(0)));
}

TEST_F(SpotSelection, AVanishedBandIsDroppedAndCheckedModesKeepTheirIds)
{
    TDXCMSGSelection dialog;
    dialog.BandList = "20m,11m,40m";
    dialog.ModeList = "CW,RTTY";
    run(dialog, [&] {
        EXPECT_EQ(checked(dialog.BandBox()), QStringList({"40m", "20m"}));
        EXPECT_EQ(checked(dialog.ModeBox()), QStringList({"CW", "RTTY"}));
    });
    EXPECT_EQ(dialog.BandList, "40m,20m");
    EXPECT_EQ(dialog.BandChars, chars({3, 5}));
    EXPECT_EQ(dialog.ModeList, "CW,RTTY");
    EXPECT_EQ(dialog.ModeChars, chars({3, 8}));
}

TEST_F(SpotSelection, AModeWithoutAnIdIsNeverStored)
{
    Exec("INSERT INTO MODES (MODEID, MODE) VALUES (0, \"ZERO\")");
    TDXCMSGSelection dialog;
    run(dialog, [&] { EXPECT_TRUE(checked(dialog.ModeBox()).contains("ZERO")); });
    EXPECT_FALSE(dialog.ModeList.contains("ZERO"));
    EXPECT_FALSE(dialog.ModeChars.contains(QChar(char16_t(0))));
    EXPECT_TRUE(dialog.ModeList.startsWith("AM,"));
}

TEST_F(SpotSelection, TheStatusButtonsStandForTheNeededStatus)
{
    const struct {
        int stored;
        const char *shown; // nullptr: no button
        const char *pressed;
        int result;
    } cases[] = {
        {3, "WorkedRadio", nullptr, 3}, {1, "NewRadio", "AllRadio", 4}, {4, "AllRadio", "NeededRadio", 2},
        {7, nullptr, nullptr, 7},       {7, nullptr, "NewRadio", 1},
    };
    for (const auto &c : cases) {
        TDXCMSGSelection dialog;
        dialog.NeededStatus = c.stored;
        run(dialog, [&] {
            for (const char *name : {"NewRadio", "NeededRadio", "WorkedRadio", "AllRadio"})
                EXPECT_EQ(control<QRadioButton>(&dialog, name)->isChecked(),
                          c.shown && std::string(c.shown) == name)
                    << c.stored << " " << name;
            if (c.pressed)
                control<QRadioButton>(&dialog, c.pressed)->click();
        });
        EXPECT_EQ(dialog.NeededStatus, c.result) << c.stored;
    }
}

} // namespace