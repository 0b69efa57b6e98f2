#pragma once

// The window that moves a private statistic's keys out of a column a standard statistic uses: the
// active private statistics and all standard ones with their fields, a proposed free column for each
// private one, and "Change Field".

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TStatConflicts : public QDialog {
    Q_OBJECT
public:
    explicit TStatConflicts(QWidget *parent = nullptr);

    void Fill();
    // Moves the selected private statistic to "New Field"; false when nothing moved.
    bool ChangeField();

private:
    void ShowSelected();

    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_statistic = nullptr;
    QLineEdit *m_actual = nullptr;
    QComboBox *m_newField = nullptr;
    QPushButton *m_change = nullptr;
};

void ShowStatConflictsDialog();
