#pragma once

// The schedule reminder: the schedules of the day in an alert, and a one-shot timer for every one of
// them that still lies ahead, so that the alert comes up again when it is due.

#include "core/widgets/base_forms.h"

#include <QDateTime>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// The alert of the schedules that are due.
class TSchedMsgDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    // The dialog result of "Show Schedules".
    static constexpr int ShowSchedulesResult = 6;

    explicit TSchedMsgDlg(QWidget *parent = nullptr);

    QLabel *Label1() const { return m_label; }
    QTableWidget *TabGrid() const { return m_grid; }
    // Fills the grid with the rows of the query (columns S_Call, S_Date, S_Description, S_Status, S_Remark).
    void Load(const QString &sql);
    int RowCount() const;
    QDateTime RowDate(int row) const;
    // "Schedules are due! (hh:nn)".
    void UpdateHeadline();

protected:
    void ActivationStep() override;

private:
    QLabel *m_label;
    QTableWidget *m_grid;
    QPushButton *m_ok;
    QPushButton *m_show;
    QList<QDateTime> m_dates;
};

// Lists the schedules of today (and those that started earlier and still run) in the alert, and arms a
// timer for every one that starts later today. silent: arm the timers only. Does nothing while an alert
// is open. A failing query leaves no alert behind; the error goes to the caller.
void CheckSchedules(bool silent);

// The alert while it exists.
TSchedMsgDlg *ScheduleAlert();

// The host clock the reminder reads (not the simulated one); tests replace it.
std::function<QDateTime()> &ScheduleClock();
