// The schedules window on the log's SCHEDULE table: the next due schedule is current, an unsaved
// schedule is asked about, and a saved one is planned by the reminder.

#include "spot_window_fixture.h"

#include "cluster/ui/schedule_window.h"
#include "core/base/program_values.h"
#include "core/base/timer_pool.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/cluster_seam.h"
#include "core/shell/schedule_reminder.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>

using namespace tnk::test;

namespace {

class ScheduleWindow : public SpotWindowTest {
protected:
    void SetUp() override
    {
        SpotWindowTest::SetUp();
        ScheduleClock() = [this] { return now; };
    }
    void TearDown() override
    {
        ScheduleClock() = [] { return QDateTime::currentDateTime(); };
        SpotWindowTest::TearDown();
    }
    void addSchedule(const QString &call, const QDateTime &start)
    {
        MainConnection().Execute(QStringLiteral("INSERT INTO SCHEDULE (S_Call, S_Date) VALUES (:c, :s)"),
                                 {{QStringLiteral("c"), call}, {QStringLiteral("s"), start}});
    }
    TSchedWindow *open()
    {
        ClusterSeam().OpenScheduleWindow(QString());
        Settle();
        return ::ScheduleWindow();
    }
    QString currentCall(TSchedWindow *window) { return window->Schedules().FieldByName("S_Call").AsString(); }
    int timersAfter(int handle, int interval)
    {
        int found = 0;
        for (int h = handle + 1; h <= handle + 50; ++h)
            if (CommonTimerPool().Contains(h) && CommonTimerPool().Interval(h) == interval)
                ++found;
        return found;
    }
    int lastHandle()
    {
        const int probe = CommonTimerPool().AddOneShot([] {}, 100000);
        CommonTimerPool().Remove(probe);
        return probe;
    }

    QDateTime now = QDateTime(QDate(2026, 5, 14), QTime(8, 0));
};

TEST_F(ScheduleWindow, OpeningMakesTheNextDueScheduleCurrent)
{
    addSchedule("YESTERDAY", QDateTime(QDate(2026, 5, 13), QTime(18, 0)));
    addSchedule("TODAY", QDateTime(QDate(2026, 5, 14), QTime(10, 0)));
    addSchedule("TOMORROW", QDateTime(QDate(2026, 5, 15), QTime(7, 0)));
    TSchedWindow *window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(currentCall(window), "TODAY");
    EXPECT_EQ(window->Grid()->currentIndex().row(), 1);
    // the save button follows the edit state
    auto *save = control<QPushButton>(window, "SaveBtn");
    EXPECT_FALSE(save->isEnabled());
    control<QPushButton>(window, "EditBtn")->click();
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(ScheduleWindow, OKWithAnUnsavedScheduleAsksAndNoDropsIt)
{
    TSchedWindow *window = open();
    control<QPushButton>(window, "NewBtn")->click();
    type(control<QLineEdit>(window, "SCallEdit"), "VK0EK");
    answers = {TMsgBox::No};
    control<QPushButton>(window, "OKBtn")->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "notSaved");
    Settle();
    EXPECT_EQ(::ScheduleWindow(), nullptr);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM SCHEDULE").toInt(), 0);
}

TEST_F(ScheduleWindow, SavingAScheduleDueInAnHourPlansTheReminderForThen)
{
    TSchedWindow *window = open();
    const int before = lastHandle();
    control<QPushButton>(window, "NewBtn")->click();
    type(control<QLineEdit>(window, "SCallEdit"), "3Y0J");
    control<QDateEdit>(window, "SDateEdit")->setDate(now.date());
    control<QTimeEdit>(window, "STimeEdit")->setTime(now.time().addSecs(3600));
    control<QPushButton>(window, "SaveBtn")->click();
    EXPECT_FALSE(window->Schedules().IsEditing());
    EXPECT_EQ(Scalar("SELECT S_Call FROM SCHEDULE").toString(), "3Y0J");
    EXPECT_EQ(timersAfter(before, 3600 * 1000), 1);

    // the stored row is changed in place, not added again
    control<QPushButton>(window, "EditBtn")->click();
    type(control<QLineEdit>(window, "SCallEdit"), "3Y0K");
    control<QPushButton>(window, "SaveBtn")->click();
    EXPECT_EQ(Scalar("SELECT Count(*) FROM SCHEDULE").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT S_Call FROM SCHEDULE").toString(), "3Y0K");
}

TEST_F(ScheduleWindow, StartAndEndAreTypedFromEmpty)
{
    ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    TSchedWindow *window = open();
    ProgramValues().ShortDateFormatCopy.clear();
    control<QPushButton>(window, "NewBtn")->click();
    type(control<QLineEdit>(window, "SCallEdit"), "3Y0J");
    const std::pair<const char *, const char *> typed[] = {{"SDateEdit", "14052026"},
                                                           {"STimeEdit", "0900"},
                                                           {"SEndDateEdit", "16052026"},
                                                           {"SEndTimeEdit", "1800"}};
    EXPECT_TRUE(control<QDateEdit>(window, "SEndDateEdit")->text().trimmed().isEmpty());
    for (const auto &[name, keys] : typed)
        TypeAndLeave(control<QDateTimeEdit>(window, name), QString::fromLatin1(keys));
    control<QPushButton>(window, "SaveBtn")->click();
    EXPECT_FALSE(window->Schedules().IsEditing());
    EXPECT_EQ(window->Schedules().FieldByName("S_Date").AsDateTime(),
              QDateTime(QDate(2026, 5, 14), QTime(9, 0)));
    EXPECT_EQ(window->Schedules().FieldByName("S_EndDate").AsDateTime(),
              QDateTime(QDate(2026, 5, 16), QTime(18, 0)));
}

// "Löschen" deletes the current schedule even while it is being changed; a new one not yet stored only
// goes with its edit.
TEST_F(ScheduleWindow, DeleteWhileAStoredScheduleIsChangedDeletesIt)
{
    addSchedule("TODAY", QDateTime(QDate(2026, 5, 14), QTime(10, 0)));
    addSchedule("TOMORROW", QDateTime(QDate(2026, 5, 15), QTime(7, 0)));
    TSchedWindow *window = open();
    ASSERT_EQ(currentCall(window), "TODAY");
    const auto click = [window](const char *name) {
        auto *button = control<QPushButton>(window, name);
        MouseClick(button, button->rect().center());
    };
    click("EditBtn");
    type(control<QLineEdit>(window, "SCallEdit"), "CHANGED");
    click("DeleteBtn");
    EXPECT_FALSE(window->Schedules().IsEditing());
    EXPECT_EQ(Scalar("SELECT Count(*) FROM SCHEDULE").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT S_Call FROM SCHEDULE").toString(), "TOMORROW");
    EXPECT_EQ(window->Grid()->model()->rowCount(), 1);

    click("NewBtn");
    type(control<QLineEdit>(window, "SCallEdit"), "NEW");
    click("DeleteBtn");
    EXPECT_FALSE(window->Schedules().IsEditing());
    EXPECT_EQ(Scalar("SELECT Count(*) FROM SCHEDULE").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT S_Call FROM SCHEDULE").toString(), "TOMORROW");
    EXPECT_EQ(currentCall(window), "TOMORROW");
}

// The grid heads its columns in words, in the program's language, and follows a change of it.
TEST_F(ScheduleWindow, TheColumnsAreHeadedInTheProgramsLanguage)
{
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    TSchedWindow *window = open();
    ASSERT_NE(window, nullptr);
    const auto heads = [window] {
        QStringList shown;
        for (int c = 0; c < window->Grid()->model()->columnCount(); ++c)
            shown << window->Grid()->model()->headerData(c, Qt::Horizontal).toString();
        return shown;
    };
    EXPECT_EQ(heads(),
              QStringList({"Rufzeichen", "Datum", "End-Date", "Beschreibung", "Status", "Bemerkungen"}));
    Dictionary()->SetLanguage(0);
    EXPECT_EQ(heads(), QStringList({"Call", "Date", "End date", "Description", "Status", "Remarks"}));
    // a new schedule reads the rows again: the headings stay
    control<QPushButton>(window, "NewBtn")->click();
    type(control<QLineEdit>(window, "SCallEdit"), "3Y0J");
    control<QPushButton>(window, "SaveBtn")->click();
    EXPECT_EQ(heads().first(), "Call");
    UnloadDictionary();
}

} // namespace
