/*
 * Runs CheckSchedules() against the SCHEDULE table of a fixture log and looks at what comes out:
 * the rows and headline of the alert, the timers armed in CommonTimerPool(), and the calls that
 * open the schedule window. The clock returns the member now, so the day and the delays are fixed
 * numbers. The modal hook reads the alert while it is open and closes it with answer. Tests that
 * check timers take lastHandle() just before the check, because armedSince() counts from there.
 */
#include "core/fixtures/log_db_fixture.h"
#include "core/fixtures/shell_fixture.h"

#include "core/seams/cluster_seam.h"
#include "core/seams/not_available.h"
#include "core/shell/schedule_reminder.h"

#include <QLabel>
#include <QTableWidget>

using tnk::test::DataModuleTest;

namespace {

const QDateTime kTenOClock(QDate(2026, 5, 14), QTime(10, 0));

} // namespace

class ScheduleReminder : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ResetSeams();
        OpenFixtureLog();
        // Reads now through this at each call, so a test can move the time before a check.
        // TearDown() replaces the function again because it must not outlive the fixture.
        ScheduleClock() = [this] { return now; };
        onModal = [this](QDialog &d) {
            auto &alert = static_cast<TSchedMsgDlg &>(d);
            QStringList calls;
            for (int row = 0; row < alert.TabGrid()->rowCount(); ++row)
                calls << alert.TabGrid()->item(row, 0)->text();
            shown << calls.join(QLatin1Char(','));
            headline = alert.Label1()->text();
            return answer;
        };
        ClusterSeam().OpenScheduleWindow = [this](const QString &) { ++scheduleWindows; };
    }
    void TearDown() override
    {
        ScheduleClock() = [] { return QDateTime::currentDateTime(); };
        DataModuleTest::TearDown();
    }

    // Without a valid end the row stores NULL in S_EndDate.
    void addSchedule(const QString &call, const QDateTime &start, const QDateTime &end = QDateTime())
    {
        MainConnection().Execute(
            QStringLiteral(
                "INSERT INTO SCHEDULE (S_Call, S_Date, S_EndDate, S_Description) VALUES (:c, :s, :e, :d)"),
            {{QStringLiteral("c"), call},
             {QStringLiteral("s"), start},
             {QStringLiteral("e"), end.isValid() ? QVariant(end) : QVariant()},
             {QStringLiteral("d"), QStringLiteral("Sked")}});
    }

    // The intervals of the timers armed since `before`.
    QList<int> armedSince(int before) const
    {
        QList<int> intervals;
        // Looks at the 50 handles after before: with before = 7 it asks for 8 to 57. A timer with
        // a handle beyond that range would go unseen.
        for (int handle = before + 1; handle <= before + 50; ++handle) {
            if (CommonTimerPool().Contains(handle))
                intervals << CommonTimerPool().Interval(handle);
        }
        return intervals;
    }
    int lastHandle()
    {
        // The throwaway timer is armed only to learn its handle; this relies on later timers
        // getting higher numbers.
        const int probe = CommonTimerPool().AddOneShot([] {}, 100000);
        CommonTimerPool().Remove(probe);
        return probe;
    }

    QDateTime now = kTenOClock;
    QStringList shown;
    QString headline;
    int answer = QDialog::Accepted;
    int scheduleWindows = 0;
};

TEST_F(ScheduleReminder, ListsTheDaysSchedulesAndArmsATimerForThoseAhead)
{
    addSchedule(QStringLiteral("VK0EK"), kTenOClock.addSecs(13 * 3600 + 1800));           // today 23:30
    addSchedule(QStringLiteral("3Y0J"), kTenOClock.addDays(-1), kTenOClock.addDays(1));   // still running
    addSchedule(QStringLiteral("DL1ABC"), kTenOClock);                                    // exactly now
    addSchedule(QStringLiteral("K1JT"), kTenOClock.addDays(1).addSecs(-3600 * 9));        // tomorrow 01:00
    addSchedule(QStringLiteral("OH2BH"), kTenOClock.addDays(-2), kTenOClock.addDays(-1)); // over
    const int before = lastHandle();

    CheckSchedules(false);
    EXPECT_EQ(shown, QStringList{QStringLiteral("3Y0J,DL1ABC,VK0EK")});
    EXPECT_EQ(headline, QStringLiteral("Schedules are due! (10:00)"));
    // VK0EK is the one schedule still ahead today: 13 h 30 min are 48,600,000 ms. Tomorrow's K1JT
    // arms nothing.
    EXPECT_EQ(armedSince(before), QList<int>{13 * 3600 * 1000 + 30 * 60 * 1000});
    EXPECT_EQ(ScheduleAlert(), nullptr);
    EXPECT_EQ(scheduleWindows, 0);
}

TEST_F(ScheduleReminder, SilentArmsWithoutShowingAndNoRowsDoNothing)
{
    int before = lastHandle();
    CheckSchedules(false);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(armedSince(before).isEmpty());

    addSchedule(QStringLiteral("VK0EK"), kTenOClock.addSecs(60));
    before = lastHandle();
    CheckSchedules(true);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(armedSince(before), QList<int>{60000});
}

TEST_F(ScheduleReminder, ShowSchedulesOpensTheScheduleWindowAndAnOpenAlertBlocksANewOne)
{
    addSchedule(QStringLiteral("VK0EK"), kTenOClock.addSecs(-60));
    answer = TSchedMsgDlg::ShowSchedulesResult;
    auto show = onModal;
    // The inner check runs while the alert is open. If it opened a second one, this handler would
    // call itself again without end.
    onModal = [&](QDialog &d) {
        CheckSchedules(false); // a timer coming due meanwhile
        return show(d);
    };
    CheckSchedules(false);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(scheduleWindows, 1);
}

TEST_F(ScheduleReminder, TheTimerBringsTheAlertBackWhenTheScheduleIsDue)
{
    // The pool's timer runs in real time, so the schedule has to lie 300 ms after the real time.
    // The value stands still from here on.
    now = QDateTime::currentDateTime();
    addSchedule(QStringLiteral("VK0EK"), now.addMSecs(300));
    CheckSchedules(false);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(waitFor([&] { return shown.size() == 2; }));
}

TEST_F(ScheduleReminder, AFailingQueryLeavesNoAlertBehind)
{
    MainConnection().Execute(QStringLiteral("DROP TABLE SCHEDULE"));
    EXPECT_ANY_THROW(CheckSchedules(false));
    // An alert left registered would block later checks, as the open one does in the test above.
    EXPECT_EQ(ScheduleAlert(), nullptr);
}
