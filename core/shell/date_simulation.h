#pragma once

// The window that runs the program clock (CurrentDateTime) on a simulated date and time, by hand or
// automatically, so that the grey line and the propagation chart can be looked at for another moment.

#include "core/widgets/base_forms.h"

#include <QDate>
#include <QDateTime>

class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class TMainForm;

class TDTSimulationForm : public TTNKBaseForm {
    Q_OBJECT
public:
    enum Mode { Manual = 0, Automatic = 1, RealTime = 2 };

    explicit TDTSimulationForm(QWidget *parent = nullptr);
    ~TDTSimulationForm() override;

    void ModeRadioClick(Mode mode);
    Mode CurrentMode() const { return m_mode; }
    void Button1Click();
    void Button2Click();
    // The start date changed, or the start time was left: the simulated time starts there.
    void StartChanged();
    void IntervallEditExit();
    // Hands the simulated time to the clock, the label, the map and the propagation chart.
    void Apply();

    QDateTime Simulated() const { return m_simulated; }
    bool TimerRunning() const { return m_timer > 0; }

    QDateEdit *DateEdit() const { return m_dateEdit; }
    QTimeEdit *TimeEdit() const { return m_timeEdit; }
    QTimeEdit *IntervallEdit() const { return m_intervalEdit; }
    QTimeEdit *StepTimeEdit() const { return m_stepEdit; }
    QPushButton *Button1() const { return m_button1; }
    QPushButton *Button2() const { return m_button2; }
    QLabel *DateTimeLabel() const { return m_label; }
    QRadioButton *ModeButton(Mode mode) const { return m_modeButtons[mode]; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void stopTimer();
    void startTimer();
    void step(int direction);

    QDateTime m_simulated;
    int m_timer = -1;
    QDate m_chartDay;
    Mode m_mode = RealTime;
    QRadioButton *m_modeButtons[3] = {};
    QDateEdit *m_dateEdit;
    QTimeEdit *m_timeEdit;
    QTimeEdit *m_intervalEdit;
    QTimeEdit *m_stepEdit;
    QPushButton *m_button1;
    QPushButton *m_button2;
    QLabel *m_label;
};

// The window while it exists.
TDTSimulationForm *DTSimulationForm();
// Brings the window to the front, creating it as a child of the main window when there is none.
void ShowDateTimeSimulation(TMainForm *owner);
