/*
 * Runs wizard controllers through their pages with scripted answers in place of an operator.
 * ScriptedWizard builds numbered pages, and the fixture's onModal handler receives the modal ones,
 * notes their index and either runs the script for that index or presses the forward button. The
 * page's result goes back to the controller, which picks the next page, so the recorded order of
 * indexes shows how it moved. A non-modal page bypasses the handler: Run returns while that page
 * is open, and the wizard goes on later through a message to the main window.
 */
#include "core/fixtures/shell_fixture.h"
#include "core/shell/core_services.h"
#include "core/shell/main_window.h"
#include "core/shell/startup.h"
#include "core/widgets/messages.h"
#include "core/widgets/wizard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

// Pages 0..pageCount-1; each shown page is answered by the script of its index (or OK).
class ScriptedWizard : public TAbstractWizardCtrl {
public:
    // The flag behind destroyed is written from the destructor, so it has to outlive the wizard.
    explicit ScriptedWizard(int pageCount, bool *destroyed = nullptr)
        : m_count(pageCount), m_destroyed(destroyed)
    {
    }
    ~ScriptedWizard() override
    {
        if (m_destroyed != nullptr)
            *m_destroyed = true;
    }

    // Filled by the fixture's modal handler and not by CreatePage, so an open non-modal page does
    // not appear here.
    std::vector<int> shown;
    std::map<int, std::function<int(TWizardForm &)>> script;
    // The default -1 matches no page index, which makes every page modal.
    int nonModalIndex = -1;
    std::function<void(TWizardForm &)> fill; // the page's fields

protected:
    // An index outside 0..m_count-1 gets no page, and that is how a run ends after its last one:
    // with five pages, forward from page 4 asks for index 5.
    void CreatePage(int index) override
    {
        TAbstractWizardCtrl::CreatePage(index);
        if (index < 0 || index >= m_count)
            return;
        Page = new TWizardForm;
        Page->setObjectName(QString("Page%1").arg(index));
        if (fill)
            fill(*Page);
    }
    bool IsModalPage(int index) override { return index != nonModalIndex; }

private:
    int m_count;
    bool *m_destroyed;
};

class Wizard : public ShellTest {
protected:
    void SetUp() override
    {
        // The base class goes first, so the handler assigned below is the one that stays in place.
        ShellTest::SetUp();
        // Every modal page goes through here: record it, then press what the script says.
        onModal = [this](QDialog &dialog) {
            // The reference cast throws std::bad_cast for a dialog that is no wizard page, so an
            // unexpected dialog cannot pass unnoticed. The cast of the controller below is
            // unchecked: a page shown in these tests must belong to a ScriptedWizard.
            auto &page = dynamic_cast<TWizardForm &>(dialog);
            auto *wizard = static_cast<ScriptedWizard *>(page.Controller);
            const int index = wizard->PageIndex;
            // Recorded before the script runs, so a script that counts its visits already finds
            // the current one in the list.
            wizard->shown.push_back(index);
            modalPages.push_back(index);
            const auto it = wizard->script.find(index);
            if (it != wizard->script.end())
                return it->second(page);
            page.FwdBtn()->click();
            return page.result();
        };
    }
    // Kept in the fixture because a wizard may delete itself, after which its own list can no
    // longer be read.
    std::vector<int> modalPages; // of every wizard of the test
};

int press(TWizardForm &page, QPushButton *button)
{
    // click() emits its signal before it returns, so the result read next is the one this button
    // set.
    button->click();
    return page.result();
}

TEST_F(Wizard, PagesFollowTheButtonsAndTheForcedIndex)
{
    ScriptedWizard wizard(5);
    wizard.script[1] = [&](TWizardForm &page) {
        // The count is 1 on the first visit because the handler has already added it. The run goes
        // 0, 1, back to 0, 1 again, then by force to 3, and from there normally to 4.
        if (std::count(wizard.shown.begin(), wizard.shown.end(), 1) == 1)
            return press(page, page.BackBtn()); // first visit: back to 0
        wizard.ForcedIndex = 3;                 // second visit: jump
        return press(page, page.FwdBtn());
    };
    wizard.Run(0);
    EXPECT_EQ(wizard.shown, (std::vector<int>{0, 1, 0, 1, 3, 4}));
    EXPECT_EQ(wizard.Page, nullptr);
}

TEST_F(Wizard, TheWizardEndsOnBackAtTheFirstPageCancelCloseBoxOrNoPage)
{
    const struct {
        const char *what;
        std::function<int(TWizardForm &)> answer;
    } cases[] = {
        {"back on page 0", [](TWizardForm &p) { return press(p, p.BackBtn()); }},
        {"cancel", [](TWizardForm &p) { return press(p, p.CancelBtn()); }},
        {"close box",
         [](TWizardForm &p) {
             p.reject();
             return p.result();
         }},
        {"closed without a result", [](TWizardForm &) { return int(QDialog::Rejected); }},
    };
    for (const auto &c : cases) {
        ScriptedWizard wizard(3);
        // Page 0 is the only scripted one. If an answer failed to end the run, page 1 would be
        // shown and answered with forward, and the list would no longer be just 0.
        wizard.script[0] = c.answer;
        wizard.Run(0);
        EXPECT_EQ(wizard.shown, std::vector<int>{0}) << c.what;
    }
    // Without any page the first CreatePage makes nothing, so the handler is not called and the
    // result is wrAbort.
    ScriptedWizard none(0);
    none.Run(0);
    EXPECT_TRUE(none.shown.empty());
    EXPECT_EQ(none.PageResult, wrAbort);
}

TEST_F(Wizard, TheStoreTrimsAndIgnoresCase)
{
    TAbstractWizardCtrl wizard;
    // Spaces around the name and the value are dropped, while the space and the capitals inside
    // the value stay.
    wizard.Store << " NEWDB = /tmp/My Log.MDB ";
    EXPECT_EQ(wizard.GetValue("newdb"), "/tmp/My Log.MDB");
    EXPECT_EQ(wizard.GetValue("other"), "");
    wizard.SetValue(" NewDB ", "second");
    EXPECT_EQ(wizard.GetValue("NEWDB"), "second");
    // The differently written name replaced the entry and did not add a second one.
    EXPECT_EQ(wizard.Store.size(), 1);
    // An empty value removes the entry. GetValue gives an empty string for an unknown name too, so
    // a caller cannot tell the two apart.
    wizard.SetValue("newdb", "");
    EXPECT_TRUE(wizard.Store.isEmpty());
    // Values are cut to 255 characters.
    wizard.SetValue("x", QString(300, 'a'));
    EXPECT_EQ(wizard.GetValue("x").size(), 255);
}

TEST_F(Wizard, ANonModalPageResumesThroughTheMainWindow)
{
    RegisterCoreServices();
    TMainForm main;
    bool destroyed = false;
    // Must be on the heap, because FreeOnEnd lets the wizard delete itself. After the wait below
    // the pointer is dead, and the test reads just the flag and the fixture's list.
    auto *wizard = new ScriptedWizard(3, &destroyed);
    wizard->FreeOnEnd = true;
    wizard->nonModalIndex = 1;
    wizard->Run(0);
    // Run came back with page 1 open and waiting.
    ASSERT_NE(wizard->Page, nullptr);
    EXPECT_TRUE(wizard->Page->isVisible());
    EXPECT_EQ(wizard->shown, std::vector<int>{0});
    EXPECT_FALSE(destroyed);

    wizard->Page->ResumeWizard(wrOK); // posts code 29 with the controller
    // The resume message is only posted, so the event loop has to run before page 2 opens and the
    // wizard ends.
    ASSERT_TRUE(waitFor([&] { return destroyed; }));
    EXPECT_EQ(modalPages, (std::vector<int>{0, 2}));
    // Puts in an empty callback while the main window still exists, so a later call through these
    // services does nothing.
    StartupServices().ContinueWizard = [](qintptr) {};
}

// At the program's end the open page is closed, which resumes its wizard through the main window, and
// then deleted before that message comes: the wizard goes with its page, and the late message finds
// nothing to resume.
TEST_F(Wizard, AWaitingWizardGoesWithItsDeletedPage)
{
    RegisterCoreServices();
    TMainForm main;
    bool destroyed = false;
    auto *wizard = new ScriptedWizard(3, &destroyed);
    // FreeOnEnd is not set here, so the deletion of the page is what has to take the wizard along.
    wizard->nonModalIndex = 1;
    wizard->Run(0);
    ASSERT_NE(wizard->Page, nullptr);
    wizard->Page->ResumeWizard(wrCancel);
    delete wizard->Page;
    EXPECT_TRUE(destroyed);
    // Delivers the waiting message now, while the main window still exists.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(modalPages, std::vector<int>{0});
    StartupServices().ContinueWizard = [](qintptr) {};
}

// What the operator types as a page opens lands in its first field that takes typing, or in the field
// the page chose; never on the buttons made before the fields.
TEST_F(Wizard, WhatIsTypedAsAPageOpensLandsInItsField)
{
    RegisterCoreServices();
    TMainForm main;
    for (const bool pageChooses : {false, true}) {
        SCOPED_TRACE(pageChooses ? "the page chose its field" : "the page chose none");
        ScriptedWizard wizard(1);
        // These pointers become null when the page deletes its fields. They stand outside both
        // lambdas because fill sets them and the script reads them.
        QPointer<QLineEdit> name, other;
        wizard.fill = [&](TWizardForm &page) {
            auto *layout = new QVBoxLayout(page.Content());
            // The first field is disabled and a label follows, so the focus has to pass over both
            // to reach the name field.
            auto *off = new QLineEdit;
            off->setEnabled(false);
            layout->addWidget(off);
            layout->addWidget(new QLabel("Name:"));
            layout->addWidget(name = new QLineEdit);
            layout->addWidget(other = new QLineEdit);
            if (pageChooses)
                other->setFocus();
        };
        // The script shows the page itself and waits for it to be active, because keyboard focus
        // needs an active window.
        wizard.script[0] = [&](TWizardForm &page) {
            page.show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&page));
            // Without a focus widget nothing is typed, and the expectations below then fail with a
            // message instead of a crash on a null pointer.
            if (QApplication::focusWidget() != nullptr)
                QTest::keyClicks(QApplication::focusWidget(), "DL1ABC");
            EXPECT_EQ(name->text(), pageChooses ? "" : "DL1ABC");
            EXPECT_EQ(other->text(), pageChooses ? "DL1ABC" : "");
            return press(page, page.CancelBtn());
        };
        wizard.Run(0);
        EXPECT_EQ(wizard.shown, std::vector<int>{0});
    }
}

} // namespace
