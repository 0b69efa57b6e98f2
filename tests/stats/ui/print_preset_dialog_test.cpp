/*
 * Exercises the print preset dialog and the page setup dialog by filling in their controls from a
 * hook and then accepting or rejecting them. The preset tests look at the print style store that
 * GetPrintStyleDM returns, both in memory and after it has been freed and read again. The page
 * setup test works on a page style owned by the caller and leaves that store alone. Common to both
 * is the rule that Cancel changes nothing.
 */
#include "stats/print_presets.h"
#include "stats/ui/print_preset_dialog.h"

#include "core/base/dialog_hooks.h"
#include "support/test_support.h"
#include "support/widget_probe.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using tnk::test::control;

// The style store is shared by the whole program, so it is freed before and after each test, and
// none sees the presets of another.
class PresetDialog : public ::testing::Test {
protected:
    void SetUp() override { FreePrintStyleDM(); }
    void TearDown() override { FreePrintStyleDM(); }

    // Runs the dialog with the fields changed by edit, answered with OK (true) or Cancel.
    bool Run(const std::function<void(QDialog &)> &edit, bool ok)
    {
        // The hooks hold until the end of this function and so cover the whole dialog. The first
        // answers message boxes, the second plays the user.
        TDialogHookScope scope(
            [this](const TMessageBoxRequest &r) {
                questions << r.text;
                return answer;
            },
            [&](QDialog &dialog) {
                edit(dialog);
                if (ok)
                    dialog.accept();
                else
                    dialog.reject();
                // The dialog's own result is returned and not the wish in ok, because accept can
                // be refused and leave the dialog open.
                return dialog.result();
            });
        return ShowPrintPresetDialog();
    }
    static void Choose(QDialog &d, const QString &preset)
    {
        auto *presets = control<QComboBox>(&d, "Presets");
        presets->setCurrentIndex(presets->findText(preset));
    }

    // Built before SetUp and destroyed after TearDown, so the style store is freed while its home
    // folder still exists.
    tnk::test::TempHome home;
    QStringList questions;
    // The reply to any question the dialog asks; a test sets it to No to decline.
    TMsgBox::StandardButton answer = TMsgBox::Yes;
};

TEST_F(PresetDialog, AChangedPageStyleBecomesAnOwnPresetAndTheChosenOne)
{
    // Used for a cancelled run and then for an accepted one. The checks on the opening state hold
    // the second time only if Cancel left nothing behind.
    const auto edit = [](QDialog &d) {
        // Opens on the chosen preset with its page style.
        EXPECT_EQ(control<QComboBox>(&d, "Presets")->currentText(), "StatisticView");
        EXPECT_EQ(control<QComboBox>(&d, "Paper")->currentData().toInt(), int(QPageSize::A4));
        EXPECT_DOUBLE_EQ(control<QDoubleSpinBox>(&d, "MarginTop")->value(), 12.7);
        EXPECT_FALSE(control<QPushButton>(&d, "RemovePreset")->isEnabled());
        // Must come before the new name is typed, since choosing a preset puts its own name into
        // PresetName.
        Choose(d, "Slate");
        EXPECT_EQ(control<QLineEdit>(&d, "PresetName")->text(), "Slate");
        auto *paper = control<QComboBox>(&d, "Paper");
        // Entries are found by their enum value, which doesn't depend on the wording shown.
        paper->setCurrentIndex(paper->findData(int(QPageSize::Letter)));
        auto *orientation = control<QComboBox>(&d, "Orientation");
        orientation->setCurrentIndex(orientation->findData(int(QPageLayout::Portrait)));
        control<QDoubleSpinBox>(&d, "MarginLeft")->setValue(20);
        tnk::test::type(control<QLineEdit>(&d, "HeaderRight"), "[Page #]");
        tnk::test::type(control<QLineEdit>(&d, "PresetName"), "Mine");
    };
    EXPECT_FALSE(Run(edit, false));
    EXPECT_EQ(GetPrintStyleDM().Current().Name, "StatisticView");
    EXPECT_FALSE(GetPrintStyleDM().Find("Mine"));
    // After Cancel not even the file with the user's presets may have been created.
    EXPECT_FALSE(QFile::exists(TPrintStyleDM::StyleSheetFile()));

    ASSERT_TRUE(Run(edit, true));
    FreePrintStyleDM(); // as read at the next start
    const TPrintPreset &mine = GetPrintStyleDM().Current();
    EXPECT_EQ(mine.Name, "Mine");
    EXPECT_EQ(mine.Page.PaperSize, QPageSize::Letter);
    EXPECT_EQ(mine.Page.Orientation, QPageLayout::Portrait);
    // The order is left, top, right, bottom: the left margin alone was changed to 20, the others
    // keep 12.7.
    EXPECT_EQ(mine.Page.Margins, QMarginsF(20, 12.7, 12.7, 12.7));
    EXPECT_EQ(mine.Page.HeaderRight, "[Page #]");
    const TPrintPreset &slate = *GetPrintStyleDM().Find("Slate");
    EXPECT_EQ(mine.HeaderColor, slate.HeaderColor); // the colours it was made from
    EXPECT_TRUE(slate.BuiltIn);
    // The new page style went to "Mine", and the built-in preset it started from keeps the default
    // one.
    EXPECT_EQ(slate.Page, TPageStyle());
}

TEST_F(PresetDialog, ChoosingOnlyAddsNothingAndOwnPresetsCanGo)
{
    // Picking a preset without editing it makes it the current one but must not store a copy as a
    // user preset.
    ASSERT_TRUE(Run([](QDialog &d) { Choose(d, "Rose (large)"); }, true));
    EXPECT_EQ(GetPrintStyleDM().Current().Name, "Rose (large)");
    EXPECT_TRUE(GetPrintStyleDM().UserStyleSheets().empty());

    // An own preset made directly as a renamed copy of a built-in one, with margins that differ
    // from it.
    TPrintPreset own = *GetPrintStyleDM().Find("Wheat");
    own.Name = "Contest";
    own.Page.Margins = QMarginsF(5, 5, 5, 5);
    GetPrintStyleDM().SetPreset(own);
    // Saving a changed page under the name of another preset asks first.
    answer = TMsgBox::No;
    EXPECT_FALSE(Run(
        [](QDialog &d) {
            // The preset "Contest" is edited but given the name "Wheat", so accepting it would
            // overwrite another preset and brings up the question.
            Choose(d, "Contest");
            control<QDoubleSpinBox>(&d, "MarginLeft")->setValue(30);
            tnk::test::type(control<QLineEdit>(&d, "PresetName"), "Wheat");
            d.accept(); // declined: the dialog stays
            EXPECT_FALSE(d.result() == QDialog::Accepted);
            tnk::test::type(control<QLineEdit>(&d, "PresetName"), "Contest");
        },
        false));
    // Exactly one question: the accept inside the edit raised it, and the Cancel that ends the run
    // asks nothing.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("Wheat"));
    EXPECT_TRUE(GetPrintStyleDM().Find("Wheat")->BuiltIn);

    ASSERT_TRUE(Run(
        [](QDialog &d) {
            Choose(d, "Contest");
            auto *remove = control<QPushButton>(&d, "RemovePreset");
            ASSERT_TRUE(remove->isEnabled());
            // The answer is still No from above, yet the removal is expected to go through. The
            // entry leaves the list at once, before OK.
            remove->click();
            EXPECT_EQ(control<QComboBox>(&d, "Presets")->findText("Contest"), -1);
        },
        true));
    EXPECT_FALSE(GetPrintStyleDM().Find("Contest"));
    // The preset accepted in the first run is still the current one, although "Contest" was
    // selected when it was removed.
    EXPECT_EQ(GetPrintStyleDM().Current().Name, "Rose (large)");
}

TEST_F(PresetDialog, PageSetupChangesThePageOnlyOnOk)
{
    // Name has no part in the edits below and serves to show that the dialog hands it back
    // unchanged.
    TPageStyle page;
    page.Name = "Kept";
    const auto edit = [](QDialog &dialog) {
        EXPECT_EQ(dialog.objectName(), "PageSetup");
        auto *paper = control<QComboBox>(&dialog, "Paper");
        paper->setCurrentIndex(paper->findData(int(QPageSize::A5)));
        auto *orientation = control<QComboBox>(&dialog, "Orientation");
        orientation->setCurrentIndex(orientation->findData(int(QPageLayout::Portrait)));
        control<QDoubleSpinBox>(&dialog, "MarginTop")->setValue(20);
        control<QLineEdit>(&dialog, "HeaderRight")->setText("[Page #]");
    };
    const auto run = [&](bool ok) {
        // No message box is expected here, so the first hook is left empty.
        TDialogHookScope scope({}, [&](QDialog &dialog) {
            EXPECT_EQ(control<QDoubleSpinBox>(&dialog, "MarginLeft")->value(), page.Margins.left());
            edit(dialog);
            // The value returned by the hook decides the outcome; the dialog itself is neither
            // accepted nor rejected.
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
        return ShowPageSetupDialog(page);
    };
    EXPECT_FALSE(run(false));
    // The edits were made in the dialog's controls, and after Cancel none of them may have reached
    // the caller's page.
    EXPECT_EQ(page, TPageStyle{.Name = "Kept"});
    ASSERT_TRUE(run(true));
    EXPECT_EQ(page.PaperSize, QPageSize::A5);
    EXPECT_EQ(page.Orientation, QPageLayout::Portrait);
    // This time it is the top margin that changed, the second of the four values.
    EXPECT_EQ(page.Margins, QMarginsF(12.7, 20, 12.7, 12.7));
    EXPECT_EQ(page.HeaderRight, "[Page #]");
    EXPECT_EQ(page.HeaderLeft, TPageStyle().HeaderLeft);
    EXPECT_EQ(page.Name, "Kept");
}

} // namespace
