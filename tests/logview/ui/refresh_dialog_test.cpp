/*
 * Runs the dialog that refreshes country data of logged QSOs and checks what it writes to PQTH,
 * what it counts and how it ends. Each test ticks boxes by name, clicks RefreshBtn and reads the
 * database back. XX1A fits two entities, so ticking DXCCB opens a choice dialog in the middle of a
 * run; the onModal hook uses that moment to look at the progress window, to cancel, to close or to
 * click again. The order of QSOList therefore decides what is already done when the hook is
 * called.
 */
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "country/country_db.h"
#include "core/widgets/progress_window.h"
#include "country_fixture.h"
#include "logview/ui/refresh_dialog.h"
#include "qso/callbook.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// DL1ABC on a home QTH with zone 14; XX1A may be OLDLAND or OTHER and is stored as OTHER.
class RefreshDialogTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        // If the country data cannot be opened, this fatal failure in SetUp keeps the test body
        // from running.
        ASSERT_TRUE(tnk::test::OpenCountryFixture(home->file("CTRY.MDB")));
        int nr = 0;
        for (const char *call : {"DL1ABC", "XX1A"}) {
            ++nr;
            Exec(QString("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_OP_NAME) VALUES (%1, '%2', '')")
                     .arg(nr)
                     .arg(call));
            // The QSO, the call and the QTH share one number, so Qth(2, ...) reads the QTH of QSO
            // 2. Both start with zone 14 and no continent, neither of which the country data
            // gives: a changed value shows that the refresh wrote it.
            Exec(QString("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_WAZ, P_DXCC, P_CONTINENT) VALUES "
                         "(%1, %1, "
                         "'HomeQTH', 14, '%2', '')")
                     .arg(nr)
                     .arg(nr == 1 ? "DL" : "OTHER"));
            Exec(QString(
                     "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, L_QTHID, "
                     "L_DATE) VALUES (%1, '%2', %1, 0, 1, 1, %1, #06/01/1999#)")
                     .arg(nr)
                     .arg(call));
        }
        form.QSOList = {"1", "2"};
        // The look-up finds nothing, so the values the tests expect have to come from the country
        // fixture.
        form.LookUp = [](const QString &, TCDCallData &) { return false; };
    }
    // Boxes are only ever ticked, never cleared, so ticks add up within a test.
    void Check(const char *name) { form.findChild<QCheckBox *>(name)->setChecked(true); }
    void Click(const char *name) { form.findChild<QPushButton *>(name)->click(); }
    QString Qth(int nr, const char *column)
    {
        return Scalar(QString("select %1 from PQTH where P_QTHID = %2").arg(column).arg(nr)).toString();
    }

    TRefreshForm form;
};

TEST_F(RefreshDialogTest, NoBoxSaysSoAndStaysOpen)
{
    form.show();
    Click("RefreshBtn");
    EXPECT_EQ(boxes.size(), 1u);
    // 0 is both the initial result and QDialog::Rejected; the box count and Refreshed() carry the
    // proof that the run was turned down.
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(form.Refreshed(), 0);
}

TEST_F(RefreshDialogTest, BoxesChooseTheColumnsAndReplace)
{
    Check("ContinentB");
    Check("WAZB"); // replace off: zone 14 stays
    Click("RefreshBtn");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The continent was empty and is filled even without replace.
    EXPECT_EQ(Qth(1, "P_CONTINENT"), "EU");
    EXPECT_EQ(Qth(1, "P_WAZ"), "14");
}

TEST_F(RefreshDialogTest, TwoEntitiesOpenTheChoiceWithThePresentOneAndCancelKeepsIt)
{
    QString selected, title;
    int entries = 0;
    onModal = [&](QDialog &d) {
        // The hook is called for whichever dialog opens, so the type is checked before List and
        // Chosen are used.
        auto *choice = dynamic_cast<TDXCCListDlg *>(&d);
        EXPECT_NE(choice, nullptr);
        if (!choice)
            return int(QDialog::Rejected);
        title = choice->windowTitle();
        entries = choice->List->count();
        selected = choice->Chosen();
        choice->reject();
        return choice->result();
    };
    Check("DXCCB");
    Check("DXCCRA");
    Check("WAZB");
    Check("WAZRA");
    Click("RefreshBtn");
    EXPECT_EQ(title, "DXCC Auswahl");
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(selected, "OTHER");
    // Cancelling the choice keeps the stored entity but does not skip the QSO: its zone still goes
    // from 14 to 2. DL1ABC fits one entity and gets 15 in place of 14 without a choice.
    EXPECT_EQ(Qth(2, "P_DXCC"), "OTHER");
    EXPECT_EQ(Qth(2, "P_WAZ"), "2"); // OTHER's zone, not OLDLAND's 1
    EXPECT_EQ(Qth(1, "P_WAZ"), "15");
}

// The choice opens while the second QSO is refreshed: the gauge stands on it.
TEST_F(RefreshDialogTest, ProgressWindowCountsTheQSOsAndClosesAtTheEnd)
{
    QString caption, counter, count;
    int maximum = -1, value = -1;
    onModal = [&](QDialog &d) {
        // Read inside the hook because the progress window exists only during the run; after it
        // GaugeForm() is null. The values of -1 would remain if no choice had opened.
        if (TGaugeForm *gauge = GaugeForm()) {
            caption = gauge->windowTitle();
            counter = gauge->RecLab()->text();
            count = gauge->RecCntLab()->text();
            maximum = gauge->Gauge()->maximum();
            value = gauge->Gauge()->value();
        }
        d.reject();
        return d.result();
    };
    Check("DXCCB");
    Click("RefreshBtn");
    EXPECT_EQ(caption, QString::fromUtf8("Datensätze, werden geändert"));
    EXPECT_EQ(counter, QString::fromUtf8("Anzahl Datensätze :"));
    EXPECT_EQ(count, "2");
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(GaugeForm(), nullptr);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Cancel while the run waits on the operator: the QSO at hand is finished, no later one is begun.
TEST_F(RefreshDialogTest, CancelDuringTheRunStopsAfterTheCurrentQSO)
{
    Exec("UPDATE PQTH SET P_CONTINENT = '' WHERE P_QTHID = 2");
    // XX1A goes first because only it opens the choice. DL1ABC is then still waiting when Cancel
    // is clicked, and its empty continent shows that it was not begun.
    form.QSOList = {"2", "1"};
    onModal = [&](QDialog &d) {
        Click("CancelBtn");
        d.reject();
        return d.result();
    };
    Check("ContinentB");
    Check("DXCCB");
    Click("RefreshBtn");
    EXPECT_EQ(Qth(1, "P_CONTINENT"), "");
    EXPECT_EQ(form.Refreshed(), 1);
    EXPECT_EQ(GaugeForm(), nullptr);
}

// Escape or the window's close button while the run waits on the operator act as Cancel: the QSO
// at hand is finished, no later one is begun, and the dialog stays until then and closes cancelled.
TEST_F(RefreshDialogTest, EscapeOrClosingDuringTheRunStopsItAsCancelDoes)
{
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"Escape",
         [&] {
             // Escape is sent to a focused child, as it would arrive from the keyboard, and not
             // straight to the form.
             auto *field = form.findChild<QCheckBox *>("ContinentB");
             field->setFocus();
             QTest::keyClick(field, Qt::Key_Escape);
         }},
        {"close", [&] { form.close(); }},
    };
    for (const auto &[way, stop] : ways) {
        SCOPED_TRACE(way);
        // Both passes use the same form and database, so the continents, the list, the result and
        // the visibility are put back at the start of each.
        Exec("UPDATE PQTH SET P_CONTINENT = ''");
        form.QSOList = {"2", "1"};
        bool shownDuringRun = false;
        onModal = [&](QDialog &d) {
            stop();
            // Taken after stop() has returned: the form must still be visible, because its run has
            // not ended yet.
            shownDuringRun = form.isVisible();
            d.reject();
            return d.result();
        };
        form.setResult(0);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        Check("ContinentB");
        Check("DXCCB");
        QTest::mouseClick(form.findChild<QPushButton *>("RefreshBtn"), Qt::LeftButton);
        EXPECT_TRUE(shownDuringRun);
        EXPECT_EQ(Qth(2, "P_CONTINENT"), "EU");
        EXPECT_EQ(Qth(1, "P_CONTINENT"), "");
        EXPECT_EQ(form.Refreshed(), 1);
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(GaugeForm(), nullptr);
    }
}

// "Refresh QSOs" clicked again while a run works starts nothing: the QSOs are walked once.
TEST_F(RefreshDialogTest, ASecondClickDuringTheRunStartsNoSecondRun)
{
    int choices = 0;
    bool buttonEnabled = true;
    onModal = [&](QDialog &d) {
        // Only the first choice clicks again. A second run would meet XX1A too and open another
        // choice, raising the count to 2.
        if (++choices == 1) {
            auto *button = form.findChild<QPushButton *>("RefreshBtn");
            buttonEnabled = button->isEnabled();
            QTest::mouseClick(button, Qt::LeftButton);
        }
        d.reject();
        return d.result();
    };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Check("DXCCB");
    QTest::mouseClick(form.findChild<QPushButton *>("RefreshBtn"), Qt::LeftButton);
    EXPECT_EQ(choices, 1);
    EXPECT_FALSE(buttonEnabled);
    // XX1A counts as refreshed although its choice was cancelled.
    EXPECT_EQ(form.Refreshed(), 2);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.findChild<QPushButton *>("RefreshBtn")->isEnabled());
}

} // namespace
