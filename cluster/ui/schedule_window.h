#pragma once

// The window "Termine / Schedules  Ansicht": the appointments with other stations kept in the log's
// table SCHEDULE, to add, change and delete. Whenever schedules were saved, and when it closes, the
// reminder plans its alerts anew. At most one exists.

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class TFormINI;

namespace tnk::dataset {
class TDataBinder;
}

class TSchedWindow : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TSchedWindow(QWidget *parent = nullptr);
    ~TSchedWindow() override;

    tnk::dataset::TDataSet &Schedules() { return m_schedules; }
    QTableView *Grid() const { return m_grid; }
    bool ShowNrOfRecords = false;

    // The first schedule that starts today or later becomes the current one.
    void GoToNextDue();
    void NewClick();
    void EditClick();
    void DeleteClick();
    // Writes the row being edited; false (the row stays in edit) when it cannot be written.
    bool SaveClick();
    void CancelClick();
    void OKClick();
    void ExportClick();
    void ShowNrOfRecordsClick();
    void ShowPopupMenu();

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void ActivationStep() override;
    void DeactivationStep() override;

private:
    void stateChanged();
    void showRecordCount();

    tnk::dataset::TDataSet m_schedules;
    tnk::dataset::TDataBinder *m_binder = nullptr;
    TFormINI *m_ini = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_count = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_countAction = nullptr;
    bool m_shown = false;
};

// Creates the window once and shows it; the configuration name is not used.
void OpenScheduleWindow(const QString &configName);
TSchedWindow *ScheduleWindow();
