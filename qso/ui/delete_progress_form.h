#pragma once

// The progress of deleting a list of QSOs one by one through the QSO entry window, with a Cancel
// button that stops after the QSO being deleted.

#include "core/widgets/base_forms.h"

#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;

class TDeleteProgressForm : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TDeleteProgressForm(QWidget *parent = nullptr);

    // The QSO numbers to delete, one decimal number per entry; not owned.
    const QStringList *QSOList = nullptr;
    bool CancelRequested = false;

    // Deletes the listed QSOs in list order until Cancel is pressed, then closes with OK. Nothing is
    // deleted without a list or without the QSO entry window.
    void RunDeletion();

    QLabel *InfoLabel;
    QLabel *ProgLab;
    QLabel *RecLab;
    QProgressBar *ProgressBar;
    QPushButton *CancelBtn;

protected:
    void showEvent(QShowEvent *event) override;
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_running = false;
};
