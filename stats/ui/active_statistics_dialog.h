#pragma once

// The choice of the statistics the check evaluates when a QSO is entered: every definition by name,
// checked when active; OK writes the unchecked ones to InactiveStatistics.txt and reloads the list.

#include <QDialog>

class QListWidget;

class TStatisticInactiveDialog : public QDialog {
    Q_OBJECT
public:
    explicit TStatisticInactiveDialog(QWidget *parent = nullptr);
    void accept() override;

private:
    void CheckAll(bool checked);

    QListWidget *m_list = nullptr;
};

void ShowActiveStatisticsDialog();
