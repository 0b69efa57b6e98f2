/*
 * Drives the window that replaces the program's clock by a simulated one, moved by hand or by a
 * timer, and checks what CurrentDateTime() then returns. The simulation state, the one window and
 * the timer pool are global, so a test must not leave them changed for the next. The fixture opens
 * the main window, whose menu leads to the simulation window, and puts recording callbacks in
 * place of the map and the propagation chart. Each test sets a start and then chooses a mode; the
 * steps count from that start.
 */
#include "core/fixtures/shell_fixture.h"

#include "core/base/program_environment.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "core/shell/date_simulation.h"
#include "core/shell/main_window.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace {

// Forty minutes before midnight, so the third step of 15 minutes lands on the next day at 00:05.
const QDateTime kStart(QDate(2026, 3, 20), QTime(23, 20));

} // namespace

class DateSimulation : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        main = std::make_unique<TMainForm>();
        MapSeam().MapWindowExists = [] { return true; };
        MapSeam().RedrawGrayLine = [this] { ++grayLines; };
        MapSeam().PropagationChartExists = [] { return true; };
        // Records the simulated day at the moment of the call, so a test sees which day the chart
        // was told.
        MapSeam().PropagationDateChanged = [this] { chartDays << CurrentDateTime().date(); };
    }
    void TearDown() override
    {
        // The main window goes while the base fixture is still up. Without the reset of the global
        // simulation state the next test would start with a false clock.
        main.reset();
        ResetDBForm();
        DateTimeSimulation() = {};
        ShellTest::TearDown();
    }

    // Opens the window through its menu entry; when it is already open, the same form is returned.
    TDTSimulationForm *openWindow()
    {
        main->MenuAction(QStringLiteral("Datetimesimulation"))->trigger();
        return DTSimulationForm();
    }

    // Sets the start as the operator does: the date changes, the time field is left.
    static void setStart(TDTSimulationForm *form, const QDateTime &start)
    {
        form->DateEdit()->setDate(start.date());
        form->TimeEdit()->setTime(start.time());
        // setTime() called from code does not emit editingFinished, so the signal of leaving the
        // field is sent by hand.
        emit form->TimeEdit()->editingFinished();
    }

    std::unique_ptr<TMainForm> main;
    int grayLines = 0;
    QList<QDate> chartDays;
};

TEST_F(DateSimulation, ManualStepsMoveTheClockAndClosingReturnsToRealTime)
{
    TDTSimulationForm *form = openWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->CurrentMode(), TDTSimulationForm::RealTime);
    EXPECT_FALSE(DateTimeSimulation().Active);
    EXPECT_FALSE(form->Button1()->isVisible());
    EXPECT_EQ(openWindow(), form); // the one window comes to the front

    setStart(form, kStart);
    form->ModeButton(TDTSimulationForm::Manual)->click();
    EXPECT_TRUE(DateTimeSimulation().Active);
    EXPECT_EQ(form->Button2()->text(), QStringLiteral("Forward"));
    form->Button2()->click();
    form->Button2()->click();
    // Two steps of the preset 15 minutes lead from 23:20 to 23:50; the step back below gives
    // 23:35.
    EXPECT_EQ(CurrentDateTime(), kStart.addSecs(30 * 60));
    EXPECT_TRUE(form->DateTimeLabel()->text().endsWith(QStringLiteral("23:50:00")));
    form->Button1()->click();
    EXPECT_EQ(CurrentDateTime(), kStart.addSecs(15 * 60));

    QMdiSubWindow *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->close();
    EXPECT_FALSE(DateTimeSimulation().Active);
    // The two clock readings are taken one after the other, so a small difference is allowed.
    EXPECT_LE(qAbs(CurrentDateTime().secsTo(QDateTime::currentDateTime())), 2);
    EXPECT_TRUE(waitFor([] { return DTSimulationForm() == nullptr; }));
}

TEST_F(DateSimulation, GrayLineAtEveryStepChartOnlyWhenTheDayChanges)
{
    TDTSimulationForm *form = openWindow();
    setStart(form, kStart); // 23:20
    form->ModeRadioClick(TDTSimulationForm::Manual);
    // Drops whatever setting the start and choosing the mode have recorded, so only the steps
    // count.
    chartDays.clear();
    grayLines = 0;
    for (int i = 0; i < 4; ++i) // 23:35, 23:50, 00:05, 00:20
        form->Button2Click();
    EXPECT_EQ(grayLines, 4);
    // Two steps fall before midnight and two after it, and each day is reported once.
    EXPECT_EQ(chartDays, (QList<QDate>{kStart.date(), kStart.date().addDays(1)}));
}

TEST_F(DateSimulation, AutomaticModeStepsOnItsTimerUntilStoppedOrClosed)
{
    TDTSimulationForm *form = openWindow();
    setStart(form, kStart);
    form->IntervallEdit()->setTime(QTime(0, 0, 1));
    form->ModeRadioClick(TDTSimulationForm::Automatic);
    EXPECT_EQ(form->Button1()->text(), QStringLiteral("Start"));
    form->Button1Click();
    ASSERT_TRUE(form->TimerRunning());
    EXPECT_EQ(CommonTimerPool().Count(), 1);
    // One real second passes between steps, so the clock has to be caught at 23:35 before the next
    // step moves it to 23:50.
    ASSERT_TRUE(waitFor([&] { return CurrentDateTime() == kStart.addSecs(15 * 60); }, 3000));

    form->Button2Click();
    EXPECT_FALSE(form->TimerRunning());
    EXPECT_EQ(CommonTimerPool().Count(), 0);

    // Started again and closed while running: closing alone has to release the timer and end the
    // simulation.
    form->Button1Click();
    form->close();
    EXPECT_EQ(CommonTimerPool().Count(), 0);
    EXPECT_FALSE(DateTimeSimulation().Active);
}

// The start time and the two durations take typed digits as hours, minutes and seconds, as every time
// box does: after a click into the hours, or over the whole text; in a duration "." is no clock time.
TEST_F(DateSimulation, TimeFieldsTakeTypedDigits)
{
    // In the last case the typed "." is not accepted, and the preset step of 15 minutes has to
    // stay.
    const struct {
        const char *what;
        const char *field;
        bool click; // a click into the hours, else Ctrl+A
        QString keys;
        QTime shown;
    } cases[] = {
        {"start time after a click", "TimeEdit", true, "101500", QTime(10, 15)},
        {"start time over everything, with separators", "TimeEdit", false, "10:15:00", QTime(10, 15)},
        {"step over everything", "StepTimeEdit", false, "010000", QTime(1, 0)},
        {"step after a click", "StepTimeEdit", true, "003000", QTime(0, 30)},
        {"interval over everything", "IntervallEdit", false, "000005", QTime(0, 0, 5)},
        {"\".\" in the step", "StepTimeEdit", false, ".", QTime(0, 15)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TDTSimulationForm *form = openWindow();
        ASSERT_NE(form, nullptr);
        // The program's window in front, the new window active in it, as the operator sees it.
        main->show();
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(waitFor([&] { return form->isAncestorOf(QApplication::focusWidget()); }));
        auto *edit = tnk::test::control<QTimeEdit>(form, c.field);
        ASSERT_NE(edit, nullptr);
        setStart(form, QDateTime(kStart.date(), QTime(3, 58, 6)));
        const QString keys = c.keys;
        if (c.click) {
            auto *line = edit->findChild<QLineEdit *>();
            ASSERT_NE(line, nullptr);
            // Between the two digits of the hours.
            const int x = line->contentsRect().left() + line->textMargins().left() + 2 +
                          line->fontMetrics().horizontalAdvance(QLatin1Char('0'));
            // The focus a click gives, then the click itself, which places the cursor.
            edit->setFocus(Qt::MouseFocusReason);
            tnk::test::MouseClick(line, QPoint(x, line->height() / 2));
            ASSERT_TRUE(edit->hasFocus());
            tnk::test::KeyClicks(QApplication::focusWidget(), keys);
            tnk::test::KeyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } else {
            // The leading control character is Ctrl+A, which selects the whole text, so the typed
            // digits replace it.
            tnk::test::TypeAndLeave(edit, QStringLiteral("\x01") + keys);
        }
        EXPECT_FALSE(edit->hasFocus());
        EXPECT_EQ(edit->time().toString(), c.shown.toString());

        // What is shown is what the clock runs on.
        const QDateTime start(form->DateEdit()->date(), form->TimeEdit()->time());
        form->ModeButton(TDTSimulationForm::Manual)->click();
        form->Button2()->click();
        EXPECT_EQ(CurrentDateTime(),
                  start.addSecs(form->StepTimeEdit()->time().msecsSinceStartOfDay() / 1000));
        // The check above reads the step from the field itself; this one takes it from the table,
        // so 01:00 has to move 03:58:06 to 04:58:06.
        if (std::string(c.field) == "StepTimeEdit") {
            EXPECT_EQ(CurrentDateTime(), start.addSecs(c.shown.msecsSinceStartOfDay() / 1000));
        }
        auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        ASSERT_NE(frame, nullptr);
        frame->close();
        // The window must be gone before the next case, or openWindow() would return this form
        // with its changed values.
        ASSERT_TRUE(waitFor([] { return DTSimulationForm() == nullptr; }));
    }
}
