/*
 * Runs the QSO group dialog as its callers do, through SelectQSOGroup, and checks the name and
 * number it hands back together with the rows left in GRPNAME and QSOGRP. In most tests the
 * fixture's modal hook receives the dialog and a lambda does the operator's part, while message
 * boxes take their replies from a prepared list and are recorded. The last test puts the hook
 * aside and works the dialog in its real modal loop, because it depends on true keyboard focus.
 */
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/widgets/base_forms.h"
#include "logview/ui/qso_group_dialog.h"
#include "qso/qso_groups.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A form that records the program commands it receives.
class CommandRecorder : public TTNKBaseForm {
public:
    // Codes in the order they arrived, so that a test can check their number as well as their
    // values.
    std::vector<int> codes;

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam) override
    {
        codes.push_back(int(code));
    }
};

// Replaces the field's text through key events, as typing would, so that the edit's own handling
// such as capitals and warnings takes part. Everything is selected and erased first; an empty text
// therefore just clears the field. The events go straight to the edit, so this works without an
// active window.
void Type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(edit, &erase);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

class GroupDialogTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
        OpenFixtureLog();
    }
    void TearDown() override
    {
        ResetQSOGroups();
        DataModuleTest::TearDown();
    }
    void AddGroup(int id, const QString &name)
    {
        Exec(
            QString(
                "INSERT INTO GRPNAME (GRPID, NAME, DESCRIPTION, CREATED) VALUES (%1, '%2', '', #01/02/2020#)")
                .arg(id)
                .arg(name));
    }
    // Runs the dialog through SelectQSOGroup, with `act` doing the operator's part.
    std::pair<QString, qint32> Select(std::function<void(TqsoGrpDLG &)> act)
    {
        // act is captured by copy because the hook stays stored in the fixture after Select has
        // returned.
        onModal = [act](QDialog &d) {
            auto *dialog = qobject_cast<TqsoGrpDLG *>(&d);
            EXPECT_NE(dialog, nullptr);
            if (dialog)
                act(*dialog);
            return d.result();
        };
        // Start values that no test expects back, so a call that left its arguments untouched
        // would be noticed. Cancelling, for instance, has to give an empty name and -1.
        QString name = "unchanged";
        qint32 id = 99;
        SelectQSOGroup(name, id);
        return {name, id};
    }
};

TEST_F(GroupDialogTest, LogWithoutGroupsStartsGroupOneAndOkPostsItInCapitals)
{
    QString shownNr, shownDate;
    const auto [name, id] = Select([&](TqsoGrpDLG &d) {
        EXPECT_EQ(d.Groups().State(), tnk::dataset::DataSetState::Insert);
        shownNr = d.GroupNrEdit->text();
        shownDate = d.DateEdit->text();
        // only the new group's row, typed into; the fixed sets -2 and -3 are not listed
        EXPECT_EQ(d.Grid->model()->rowCount(), 1);
        Type(d.NameEdit, "dx");
        Type(d.DescriptionEdit, "DX-Peditionen");
        d.OKBtn->click();
    });
    EXPECT_EQ(shownNr, "1");
    EXPECT_EQ(shownDate, QDate::currentDate().toString(ShortDateFormat(ProgramValues())));
    EXPECT_EQ(name, "DX");
    EXPECT_EQ(id, 1);
    EXPECT_EQ(Scalar("SELECT NAME FROM GRPNAME WHERE GRPID = 1").toString(), "DX");
    EXPECT_EQ(Scalar("SELECT DESCRIPTION FROM GRPNAME WHERE GRPID = 1").toString(), "DX-Peditionen");
    // The new group and the two fixed sets -2 and -3 make three rows, so OK added exactly one.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM GRPNAME").toInt(), 3);
}

TEST_F(GroupDialogTest, OkWithAnEmptyNameKeepsTheDialogOpenAndCancelTellsEveryForm)
{
    // Made before the dialog runs, so that it is already there to receive the command sent on
    // cancelling.
    CommandRecorder form;
    bool stillOpen = false;
    const auto [name, id] = Select([&](TqsoGrpDLG &d) {
        d.OKBtn->click();
        // Refusing the empty name means two things: the dialog was not accepted, and the new row
        // is still being edited.
        stillOpen = d.result() != QDialog::Accepted && d.Groups().IsEditing();
        d.CancelBtn->click();
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().join("|").contains("NAME"));
    EXPECT_EQ(name, "");
    EXPECT_EQ(id, -1);
    // The condition leaves out the fixed sets with their negative numbers; no group of the
    // operator's may remain.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM GRPNAME WHERE GRPID > 0").toInt(), 0);
    // The command is posted, not sent directly, so it reaches the form only once the posted events
    // are delivered; without this the list would still be empty.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(form.codes, std::vector<int>({20}));
}

TEST_F(GroupDialogTest, NumbersAreNotReusedAndDeletingEmptiesTheGroup)
{
    // With groups 1 to 5 and 3 deleted, the next number tells the rules apart: filling the gap
    // would give 3, counting the remaining four rows 5, and going on from the highest number gives
    // the expected 6.
    for (int i = 1; i <= 5; ++i)
        AddGroup(i, QString("G%1").arg(i));
    // One member in the group to be deleted and one in its neighbour, to show that deleting clears
    // the first and leaves the second.
    Exec("INSERT INTO QSOGRP (GQSONR, QGRPID) VALUES (10, 3)");
    Exec("INSERT INTO QSOGRP (GQSONR, QGRPID) VALUES (11, 4)");
    // Replies are used in the order of the questions: the first click on Delete is declined, the
    // second confirmed.
    answers = {TMsgBox::No, TMsgBox::Yes};
    QString newNr;
    const auto [name, id] = Select([&](TqsoGrpDLG &d) {
        ASSERT_TRUE(d.Groups().Locate("GRPID", {3}));
        d.DeleteBtn->click(); // No: nothing happens
        EXPECT_EQ(d.Groups().RecordCount(), 5);
        d.DeleteBtn->click();
        EXPECT_EQ(d.Groups().RecordCount(), 4);
        d.NewBtn->click();
        newNr = d.GroupNrEdit->text();
        Type(d.NameEdit, "neu");
        d.SaveBtn->click();
        d.OKBtn->click();
    });
    EXPECT_EQ(newNr, "6");
    EXPECT_EQ(id, 6);
    EXPECT_EQ(name, "NEU");
    EXPECT_EQ(Scalar("SELECT Count(*) FROM GRPNAME WHERE GRPID = 3").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM QSOGRP WHERE QGRPID = 3").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM QSOGRP WHERE QGRPID = 4").toInt(), 1);
}

TEST_F(GroupDialogTest, NewAsksToSaveTheChangedRowAndDoubleClickChooses)
{
    AddGroup(1, "ALPHA");
    AddGroup(2, "BETA");
    answers = {TMsgBox::Yes};
    const auto [name, id] = Select([&](TqsoGrpDLG &d) {
        EXPECT_EQ(d.Groups().State(), tnk::dataset::DataSetState::Browse);
        Type(d.NameEdit, "alpha2");
        // The changed name has not been saved yet, so New has to ask first. The prepared Yes
        // stores ALPHA2 before the new row begins.
        d.NewBtn->click();
        EXPECT_EQ(d.GroupNrEdit->text(), "3");
        // Drops the unsaved group 3, so that the grid holds the two stored groups again and row 1
        // is BETA.
        d.CancelRowBtn->click();
        const QModelIndex beta = d.Grid->model()->index(1, 0);
        EXPECT_EQ(d.Grid->model()->data(d.Grid->model()->index(1, 1)).toString(), "BETA");
        // The signal is emitted directly, so the row chosen is the one in the index and does not
        // depend on where the grid draws it.
        emit d.Grid->doubleClicked(beta);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("ALPHA2"));
    EXPECT_EQ(Scalar("SELECT NAME FROM GRPNAME WHERE GRPID = 1").toString(), "ALPHA2");
    EXPECT_EQ(name, "BETA");
    EXPECT_EQ(id, 2);
}

TEST_F(GroupDialogTest, EmptyNameWarnsWhileTypingWithoutHoldingTheOperator)
{
    AddGroup(1, "ALPHA");
    bool warnedOnNew = false;
    const auto [name, id] = Select([&](TqsoGrpDLG &d) {
        // isVisibleTo asks whether the label would show if the dialog did, so the check holds even
        // while the dialog itself is not on screen.
        EXPECT_FALSE(d.NameWarning->isVisibleTo(&d)); // browsing a named group
        Type(d.NameEdit, "");
        EXPECT_TRUE(d.NameWarning->isVisibleTo(&d));
        Type(d.DescriptionEdit, "weiter"); // the next field takes input
        EXPECT_EQ(d.DescriptionEdit->text(), "weiter");
        Type(d.NameEdit, "b");
        EXPECT_FALSE(d.NameWarning->isVisibleTo(&d));
        d.CancelRowBtn->click();
        EXPECT_EQ(d.NameEdit->text(), "ALPHA");
        EXPECT_FALSE(d.NameWarning->isVisibleTo(&d));
        d.NewBtn->click();
        // A new row starts without a name, so the warning is due at once. The state is copied out
        // because it is checked after the dialog has gone.
        warnedOnNew = d.NameWarning->isVisibleTo(&d);
        d.CancelBtn->click();
    });
    EXPECT_TRUE(warnedOnNew);
    EXPECT_TRUE(boxes.empty()); // a warning, no box
    EXPECT_EQ(id, -1);
    EXPECT_EQ(Scalar("SELECT NAME FROM GRPNAME WHERE GRPID = 1").toString(), "ALPHA");
}

// Opened on a group, the dialog stands in its name with the name selected: a name typed at once
// replaces the one shown, as it does after "Anullieren". The dialog runs as the menu runs it.
TEST_F(GroupDialogTest, ANameTypedAtOnceReplacesTheOneShown)
{
    AddGroup(1, "CONTEST A");
    // The fixture's hook is taken out so that SelectQSOGroup runs the real modal loop, and it is
    // put back after the call.
    const TModalDialogHook hook = std::exchange(ModalDialogHook(), nullptr);
    bool acted = false;
    // Queued before the call, since SelectQSOGroup does not return until the dialog closes; the
    // timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&acted] {
        auto *d = qobject_cast<TqsoGrpDLG *>(QApplication::activeModalWidget());
        // Without an active window there is no keyboard focus to test. Rejecting ends the modal
        // loop, so the test fails on acted instead of hanging.
        if (!d || !QTest::qWaitForWindowActive(d)) {
            if (d)
                d->reject();
            return;
        }
        acted = true;
        EXPECT_EQ(QApplication::focusWidget(), d->NameEdit);
        // Typed at whatever has the focus and without selecting first, unlike Type: only a name
        // already selected gives "CONTEST B" and not a mixture with "CONTEST A".
        QTest::keyClicks(QApplication::focusWidget(), "contest b");
        EXPECT_EQ(d->NameEdit->text(), "CONTEST B");
        QTest::mouseClick(d->CancelRowBtn, Qt::LeftButton);
        EXPECT_EQ(d->NameEdit->text(), "CONTEST A");
        // Goes to the focus widget again, so the final "CONTEST C" also proves that the click on
        // the cancel button brought focus and selection back to the name.
        QTest::keyClicks(QApplication::focusWidget(), "contest c");
        QTest::mouseClick(d->OKBtn, Qt::LeftButton);
    });
    QString name;
    qint32 id = 0;
    SelectQSOGroup(name, id);
    ModalDialogHook() = hook;
    EXPECT_TRUE(acted);
    EXPECT_EQ(name, "CONTEST C");
    EXPECT_EQ(id, 1);
    EXPECT_EQ(Scalar("SELECT NAME FROM GRPNAME WHERE GRPID = 1").toString(), "CONTEST C");
}

} // namespace
