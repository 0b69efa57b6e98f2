/*
 * Keeps a simulated time in m_simulated and hands it to the program clock through the shared
 * DateTimeSimulation() record, whose Active flag switches the simulation on and off. The mode
 * decides what moves the time: the two buttons in Manual, a timer from CommonTimerPool in
 * Automatic, nothing in RealTime. Button clicks and timer ticks end in Apply, which publishes the
 * value and redraws the map. StartChanged only resets the time, so a new start shows with the next
 * Apply.
 */
#include "core/shell/date_simulation.h"

#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/window_pos.h"
#include "platform/dataset/widgets/date_typing.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The pointer clears itself when the window is deleted, so DTSimulationForm returns null from then
// on without any code in the destructor.
QPointer<TDTSimulationForm> &formRef()
{
    static QPointer<TDTSimulationForm> form;
    return form;
}

int seconds(const QTimeEdit *edit)
{
    return edit->time().msecsSinceStartOfDay() / 1000;
}

// The duration is held as a time of day, so it can only lie between 00:00:00 and 23:59:59; 900
// seconds appear as 00:15:00.
QTimeEdit *durationEdit(QWidget *parent, const char *name, int secs)
{
    auto *edit = new QTimeEdit(QTime(0, 0).addSecs(secs), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return edit;
}

} // namespace

TDTSimulationForm *DTSimulationForm()
{
    return formRef().data();
}

TDTSimulationForm::TDTSimulationForm(QWidget *parent)
    : TTNKBaseForm(parent), m_dateEdit(new QDateEdit(this)), m_timeEdit(new QTimeEdit(this)),
      m_intervalEdit(durationEdit(this, "IntervallEdit", 10)),
      m_stepEdit(durationEdit(this, "StepTimeEdit", 900)), m_button1(new QPushButton(this)),
      m_button2(new QPushButton(this)), m_label(new QLabel(this))
{
    formRef() = this;
    setObjectName(QStringLiteral("TDTSimulationForm"));
    setWindowTitle(QStringLiteral("Date & Time Simulation"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::DateTimeSimulation));

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto *topLayout = new QHBoxLayout(top);
    auto *caption = new QLabel(QStringLiteral("Simulated Date &Time: "), top);
    caption->setBuddy(m_label);
    m_label->setObjectName(QStringLiteral("DateTimeLabel"));
    QPalette red = m_label->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_label->setPalette(red);
    topLayout->addWidget(caption);
    topLayout->addWidget(m_label, 1);

    auto *modeBox = new QGroupBox(QStringLiteral("Mode"), this);
    modeBox->setObjectName(QStringLiteral("ModeRadio"));
    auto *modeLayout = new QHBoxLayout(modeBox);
    auto *group = new QButtonGroup(this);
    const char *const modes[] = {"Manual", "Automatic", "Real Time"};
    for (int i = 0; i < 3; ++i) {
        m_modeButtons[i] = new QRadioButton(QString::fromLatin1(modes[i]), modeBox);
        m_modeButtons[i]->setObjectName(QStringLiteral("ModeRadio%1").arg(i));
        group->addButton(m_modeButtons[i], i);
        modeLayout->addWidget(m_modeButtons[i]);
    }
    // The ids are the values of Mode, which makes the cast valid. idClicked comes from clicks and
    // not from setChecked, so ModeRadioClick can check the button itself without being called
    // again.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { ModeRadioClick(Mode(id)); });

    m_dateEdit->setObjectName(QStringLiteral("dateEdit"));
    m_dateEdit->setDisplayFormat(ShortDateFormat(ProgramValues()));
    m_dateEdit->setCalendarPopup(true);
    m_timeEdit->setObjectName(QStringLiteral("TimeEdit"));
    m_timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button2->setObjectName(QStringLiteral("Button2"));
    m_button1->hide();
    m_button2->hide();

    auto *fields = new QFormLayout();
    fields->addRow(QStringLiteral("Start  Date:"), m_dateEdit);
    fields->addRow(QStringLiteral("Start Time:"), m_timeEdit);
    fields->addRow(QStringLiteral("Intervall:"), m_intervalEdit);
    fields->addRow(QStringLiteral("Step in HH:MM:SS"), m_stepEdit);
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(m_button1);
    buttons->addWidget(m_button2);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(modeBox);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // Typed as every other date and time box: digits from the first part on; "." is now in the start
    // fields and nothing in the two durations.
    tnk::dataset::TDateTimeTyping::Attach(m_dateEdit, false);
    tnk::dataset::TDateTimeTyping::Attach(m_timeEdit, false);
    for (QTimeEdit *duration : {m_intervalEdit, m_stepEdit})
        tnk::dataset::TDateTimeTyping::Attach(duration, false)->DotEntersNow = false;

    LoadDefaultWindowPos(this);
    // The start fields are filled before their signals are connected; otherwise setDate would
    // already run StartChanged while the time box still holds its initial value.
    m_simulated = QDateTime::currentDateTime();
    m_dateEdit->setDate(m_simulated.date());
    m_timeEdit->setTime(m_simulated.time());

    connect(m_dateEdit, &QDateEdit::dateChanged, this, &TDTSimulationForm::StartChanged);
    connect(m_timeEdit, &QTimeEdit::editingFinished, this, &TDTSimulationForm::StartChanged);
    connect(m_intervalEdit, &QTimeEdit::editingFinished, this, &TDTSimulationForm::IntervallEditExit);
    connect(m_button1, &QPushButton::clicked, this, &TDTSimulationForm::Button1Click);
    connect(m_button2, &QPushButton::clicked, this, &TDTSimulationForm::Button2Click);

    m_modeButtons[RealTime]->setChecked(true);
    ModeRadioClick(RealTime);
}

// The timer's callback holds this, so the timer has to go before the object does. Clearing Active
// here also covers a window that is deleted without a close event.
TDTSimulationForm::~TDTSimulationForm()
{
    stopTimer();
    DateTimeSimulation().Active = false;
}

// Picking Automatic does not start the timer, the Start button does; a timer that already runs is
// left alone. Manual and RealTime stop it, since it would go on moving the time.
void TDTSimulationForm::ModeRadioClick(Mode mode)
{
    m_mode = mode;
    m_modeButtons[mode]->setChecked(true);
    DateTimeSimulation().Active = true;
    switch (mode) {
    case Manual:
        stopTimer();
        m_button1->setText(TranslateText(QStringLiteral("Backward")));
        m_button2->setText(TranslateText(QStringLiteral("Forward")));
        m_button1->show();
        m_button2->show();
        break;
    case Automatic:
        m_button1->setText(TranslateText(QStringLiteral("Start")));
        m_button2->setText(TranslateText(QStringLiteral("Stop")));
        m_button1->show();
        m_button2->show();
        break;
    case RealTime:
        stopTimer();
        // Cleared before Apply, so that the map and the chart are updated with the simulation off.
        DateTimeSimulation().Active = false;
        m_button1->hide();
        m_button2->hide();
        Apply();
        break;
    }
}

// The date moves along with the time: with a step of 00:15:00, 23:50 goes forward to 00:05 of the
// next day. The step box is read on each call, so a new step holds from the next tick without
// restarting the timer.
void TDTSimulationForm::step(int direction)
{
    m_simulated = m_simulated.addSecs(qint64(direction) * seconds(m_stepEdit));
}

void TDTSimulationForm::Button1Click()
{
    if (m_mode == Manual) {
        step(-1);
    } else if (m_mode == Automatic) {
        // Start pressed twice must not leave two timers: startTimer overwrites m_timer, and the
        // first one could then no longer be removed.
        stopTimer();
        startTimer();
    }
    Apply();
}

void TDTSimulationForm::Button2Click()
{
    if (m_mode == Manual)
        step(+1);
    else if (m_mode == Automatic)
        stopTimer();
    Apply();
}

void TDTSimulationForm::StartChanged()
{
    m_simulated = QDateTime(m_dateEdit->date(), m_timeEdit->time());
}

void TDTSimulationForm::IntervallEditExit()
{
    // A timer keeps the interval it was added with, so a running one has to be replaced. With none
    // running, the next startTimer reads the box anyway.
    if (!TimerRunning())
        return;
    stopTimer();
    startTimer();
    Apply();
}

void TDTSimulationForm::startTimer()
{
    m_timer = CommonTimerPool().Add(
        [this] {
            step(+1);
            Apply();
        },
        seconds(m_intervalEdit) * 1000);
}

void TDTSimulationForm::stopTimer()
{
    // Without the database form the pool is not touched and the id is merely forgotten. The -1
    // makes TimerRunning false, so stopTimer may be called again at no cost.
    if (m_timer > 0 && DBFormExists())
        CommonTimerPool().Remove(m_timer);
    m_timer = -1;
}

void TDTSimulationForm::Apply()
{
    DateTimeSimulation().Value = m_simulated;
    const QLocale locale;
    m_label->setText(locale.toString(m_simulated.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                     m_simulated.time().toString(QStringLiteral("HH:mm:ss")));
    if (MapSeam().MapWindowExists())
        MapSeam().RedrawGrayLine();
    // The chart is told only when the day changes: with steps of 00:15:00, going from 23:45 to
    // 00:00 reaches it, going on to 00:15 does not. m_chartDay starts as a null date, so the first
    // call with a chart open gets through.
    const QDate day = CurrentDateTime().date();
    if (MapSeam().PropagationChartExists() && day != m_chartDay) {
        // Noted before the call, so a chart that throws is not asked again for the same day.
        m_chartDay = day;
        try {
            MapSeam().PropagationDateChanged();
        } catch (...) {
            // the chart keeps its date
        }
    }
}

void TDTSimulationForm::closeEvent(QCloseEvent *event)
{
    m_intervalEdit->setFocus(); // takes a pending edit
    DateTimeSimulation().Active = false;
    SaveDefaultWindowPos(this);
    Apply();
    stopTimer();
    DateTimeSimulation().Active = false;
    TTNKBaseForm::closeEvent(event);
}

void ShowDateTimeSimulation(TMainForm *owner)
{
    if (TDTSimulationForm *form = DTSimulationForm()) {
        BringWindowToFront(form);
        return;
    }
    auto *form = new TDTSimulationForm();
    // Deletion on close empties formRef, so the next call builds a new window instead of finding a
    // closed one.
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (owner)
        owner->AddMdiChild(form);
    else
        form->show();
}
