/*
 * Drives TCOORDErrForm through clicks on its controls and checks two outputs, the dialog's result
 * code and the choice held in CoordLocatorChoice(). That choice outlives a form and decides which
 * option a new form shows checked, so it is set before the form is constructed, and the fixture
 * puts it back to 0 after each test.
 */
#include "country/locator.h"
#include "country/ui/coord_error_dialog.h"

#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

class CoordErrorDialog : public ::testing::Test {
protected:
    void TearDown() override { CoordLocatorChoice() = 0; }
};

TEST_F(CoordErrorDialog, StandingChoiceIsShownAndRecorded)
{
    CoordLocatorChoice() = 2;
    TCOORDErrForm form;
    EXPECT_TRUE(form.COORDCheck->isChecked());
    EXPECT_FALSE(form.OKBtn->isEnabled());
    form.QTHCheck->click();
    EXPECT_EQ(CoordLocatorChoice(), 1);
    EXPECT_TRUE(form.OKBtn->isEnabled());
    form.OKBtn->click();
    EXPECT_EQ(form.result(), TCOORDErrForm::mrRetry);
}

TEST_F(CoordErrorDialog, ButtonsGiveTheirResults)
{
    struct Case {
        const char *button;
        int result;
        int choice;
    };
    // With choice 0 MSGCheck is the checked option, so OKBtn gives mrCancel here; the same button
    // gives mrRetry after choice 1 and mrOK after choice 2.
    const Case cases[] = {{"COORDBtn", TCOORDErrForm::mrOK, 0},
                          {"QTHBtn", TCOORDErrForm::mrRetry, 0},
                          {"OKBtn", TCOORDErrForm::mrCancel, 0},
                          {"CancelBtn", TCOORDErrForm::mrCancel, 0}};
    for (const Case &c : cases) {
        CoordLocatorChoice() = 0;
        TCOORDErrForm form;
        EXPECT_TRUE(form.MSGCheck->isChecked());
        auto *button = form.findChild<QPushButton *>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        // click() does nothing on a disabled button, and OKBtn can start disabled.
        button->setEnabled(true);
        button->click();
        EXPECT_EQ(form.result(), c.result) << c.button;
        EXPECT_EQ(CoordLocatorChoice(), c.choice) << c.button;
    }
    // Choosing "always adjust the coordinates" and then OK adjusts the coordinates.
    TCOORDErrForm form;
    form.COORDCheck->click();
    EXPECT_EQ(CoordLocatorChoice(), 2);
    form.OKBtn->click();
    EXPECT_EQ(form.result(), TCOORDErrForm::mrOK);
}

} // namespace
