#pragma once

// "Kreuz-Tabellen Ansicht": one cross table of a *.PVT definition in a grid, with its QSO selection,
// printing, export and a bar that puts the result's QSOs into a QSO group.

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/grid_model.h"

#include <QStringList>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPrinter;
class QToolBar;
class TFormINI;

namespace tnk::grid {
class TGridControl;
}

class TPivotWindow : public TTNKBaseForm {
    Q_OBJECT
public:
    // Settings come from the section `windowName` of group "PIVOTVIEW" and go to the class section.
    // A window without a name, or under "Default" chosen by the operator, starts without a file.
    TPivotWindow(const QString &windowName, bool nameChosen, QWidget *parent = nullptr);
    ~TPivotWindow() override;

    QString FileName() const;
    bool RefreshNeeded = false;
    QStringList &Definition() { return m_definition; }
    tnk::dataset::TDataSet &Query() { return m_query; }
    tnk::grid::TGridModel &Grid() { return m_grid; }
    tnk::grid::TGridControl *GridControl() const { return m_control; }
    TFormINI *Settings() const { return m_ini; }
    QMenu *PopupMenu() const { return m_popup; }

    // An empty name asks for the file. A file read again under the same name runs without a new caption.
    void LoadDefinition(const QString &fileName);
    // Rebuilds the result unless it is open, not forced and no refresh is pending.
    void RunCrossTable(bool forced);
    // The one-page QSO selection over the definition; Cancel keeps the result as it is.
    void ChangeSelection();

    // The group bar.
    qint32 TargetGroup() const { return m_targetGroup; }
    void ChooseGroup();
    void ShowGroupBar(bool visible);
    bool GroupBarVisible() const;
    void AddSelectedToGroup();
    void AddAllToGroup();
    void ShowGroup();

    // The grid onto the printer in landscape; the number of pages.
    int PrintGrid(QPrinter &printer);
    void PrintPreview();
    void ExportGrid();

    bool BestFit() const { return m_bestFit; }
    void SetBestFit(bool on);
    bool ShowRecordCount() const { return m_showRecordCount; }
    void SetShowRecordCount(bool on);

protected:
    void DeferredInit() override;
    void StoreProperties() override;
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void HandleMessage(tnk::messages::MessageEvent &message) override;
    void closeEvent(QCloseEvent *event) override;
    void ActivationStep() override;
    void DeactivationStep() override;
    // Reads the stored font and brings a minimised window back.
    void showEvent(QShowEvent *event) override;

private:
    void BuildMenus();
    void FillGroupBar();
    void GroupChosen(int index);
    // The QSO number of the current result row: -1 when the result has no QSO number column.
    qint32 CurrentQSONr();

    TFormINI *m_ini = nullptr;
    QStringList m_definition;
    tnk::dataset::TDataSet m_query;
    tnk::grid::TGridModel m_grid;
    tnk::grid::TGridControl *m_control = nullptr;
    QMenu *m_popup = nullptr;
    QToolBar *m_toolBar = nullptr;
    QAction *m_bestFitActions[2] = {};
    QAction *m_recordCountActions[2] = {};
    QWidget *m_groupBar = nullptr;
    QComboBox *m_groupCombo = nullptr;
    QLineEdit *m_groupNr = nullptr;
    qint32 m_targetGroup = 0;
    bool m_bestFit = true;
    bool m_showRecordCount = false;
};

// Opens a cross-table window under that name (cut to 80 characters); an empty name lets the operator
// pick a stored property set of "PIVOTVIEW". Null when the choice was cancelled.
TPivotWindow *OpenPivotWindow(const QString &windowName);
