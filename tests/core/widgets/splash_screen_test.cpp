/*
 * Checks that the splash screen steps aside while a modal question is open and returns when the
 * outermost one closes, provided it was visible before and still exists. The fixture installs the
 * real presenters and shows the splash; a TDialogHookScope then catches each dialog, notes whether
 * the splash is visible at that moment and supplies the answer.
 */
#include "core/widgets/splash_screen.h"

#include "core/widgets/dialog_presenter.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <functional>

namespace {

// SplashScreen() is null once the splash is released, so the pointer is tested before its
// visibility.
bool splashShown()
{
    return SplashScreen() && SplashScreen()->isVisible();
}

// The real presenters, no message-box hook: every box and dialog reaches the modal hook as the
// Qt window the operator would see.
class SplashAside : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallWidgetPresenters();
        ShowSplashScreen();
    }
    void TearDown() override { ReleaseSplashScreen(); }
};

} // namespace

TEST_F(SplashAside, EveryQuestionOpensWithTheSplashAsideAndTheSplashComesBackAfter)
{
    // One way of asking: the Qt class expected to open, the code the hook answers with, and the
    // call, which checks its own result where it has one.
    struct Case {
        const char *dialogClass;
        int answer;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"QMessageBox", QMessageBox::Yes,
         [] { EXPECT_TRUE(AskYesNo(QStringLiteral("Soll eine neue Datenbank erstellt werden?"))); }},
        {"QMessageBox", QMessageBox::Ok,
         [] { ShowErrorMessage(QStringLiteral("Die TARNWICK-Datenbank /x.mdb existiert nicht")); }},
        {"QFileDialog", QDialog::Rejected,
         [] {
             // A rejected file dialog gives back the name it was opened with.
             EXPECT_EQ(
                 ChooseFileName(nullptr, QStringLiteral("/tmp/TKLOG.MDB"), QStringLiteral("*.MDB"), false),
                 QStringLiteral("/tmp/TKLOG.MDB"));
         }},
        {"QDialog", QDialog::Accepted,
         [] {
             QDialog wizardPage;
             EXPECT_EQ(ExecModalDialog(wizardPage), QDialog::Accepted);
         }},
    };
    for (const Case &c : cases) {
        // From the second case on, this also relies on the case before having brought the splash
        // back.
        ASSERT_TRUE(splashShown()) << c.dialogClass;
        QStringList opened;
        // Starts as true, so a hook that never runs fails the check as well.
        bool shownMeanwhile = true;
        // The message hook is left empty, so message boxes arrive here as dialogs too.
        TDialogHookScope hooks({}, [&](QDialog &dialog) {
            opened << QString::fromLatin1(dialog.metaObject()->className());
            shownMeanwhile = splashShown();
            return c.answer;
        });
        c.ask();
        EXPECT_EQ(opened, QStringList{QString::fromLatin1(c.dialogClass)});
        EXPECT_FALSE(shownMeanwhile) << c.dialogClass;
        EXPECT_TRUE(splashShown()) << c.dialogClass;
    }
}

TEST_F(SplashAside, ABoxOverTheFileDialogLeavesTheSplashAsideUntilTheFileDialogCloses)
{
    std::vector<bool> shownMeanwhile;
    TDialogHookScope hooks({}, [&](QDialog &dialog) {
        shownMeanwhile.push_back(splashShown());
        if (qobject_cast<QFileDialog *>(&dialog)) {
            // Opens a box from inside the hook, which is thereby entered a second time before the
            // first call returns.
            ShowErrorMessage(QStringLiteral("Die Datei ist keine TARNWICK-Datenbank"));
            shownMeanwhile.push_back(splashShown());
        }
        return int(QDialog::Rejected);
    });
    ChooseFileName(nullptr, QString(), QStringLiteral("*.MDB"), false);
    // In order: file dialog open, box open on top of it, box closed again. The third false shows
    // that closing the inner box does not restore the splash.
    EXPECT_EQ(shownMeanwhile, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(splashShown());
}

TEST_F(SplashAside, AClosedOrHiddenSplashIsNotBroughtBack)
{
    // Released while the question is open: the end of the start-up does not wait for the answer.
    {
        TDialogHookScope hooks({}, [](QDialog &) {
            // The splash is destroyed while it is aside, so the code that restores it must find it
            // gone.
            ReleaseSplashScreen();
            return int(QDialog::Rejected);
        });
        ShowInfoMessage(QStringLiteral("Initialization failed"));
    }
    EXPECT_EQ(SplashScreen(), nullptr);

    // Hidden beforehand rather than by the question, so the question has nothing to restore.
    ShowSplashScreen()->hide();
    bool shownMeanwhile = true;
    TDialogHookScope hooks({}, [&](QDialog &) {
        shownMeanwhile = splashShown();
        return int(QDialog::Rejected);
    });
    ShowInfoMessage(QStringLiteral("Initialization failed"));
    EXPECT_FALSE(shownMeanwhile);
    ASSERT_NE(SplashScreen(), nullptr);
    EXPECT_FALSE(SplashScreen()->isVisible());
}
