#pragma once

// "Tabellen Ansicht": the everyday log view, with rows of tabs under the grid that narrow the shown
// QSOs by one column with a click: the field row names the selectable columns, the value row above it
// offers the initial characters of a text column, or a magnitude and a leading digit of a number
// column. The first field tab, "Manual", runs the QSO selection wizard instead.

#include "logview/ui/log_view_window.h"

class QTabBar;
class QToolButton;

class TGridLogWindow : public TLogViewWindow {
    Q_OBJECT
public:
    explicit TGridLogWindow(QWidget *parent = nullptr);

    QToolButton *TabsBtn;
    QTabBar *FieldTabs;
    QTabBar *SelectTab1;
    QWidget *YearPanel;
    QTabBar *MonthTab; // the leading digit
    QTabBar *YearTab;  // the magnitude

    int SelectionMode = 0;  // 0 text rows, 1 number rows
    QString SelectionField; // the field of the chosen tab; empty for the manual tab
    QString SelectionFieldName;
    bool Busy = false;
    bool ManualSelectionRunning = false;
    bool SuppressApply = false;

    void SaveSettings() override;
    void LoadView(int mode) override;
    void HandleCommandMessage(tnk::messages::WParam code) override;
    void AfterViewLoaded() override;

    void ShowTabRows();
    // Fills the value rows for a field tab (index < 0: the current one); with apply the selection
    // is applied afterwards.
    void BuildValueRows(int index, bool apply);
    void ApplySelection();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RebuildFieldRow();
    void RetitleFieldRow();
    QString ManualSelection();
    void ChooseValue(bool numberRow);
    QString FieldOfTab(const QString &text) const;
};

// A new table view under that window name (at most 80 characters). The view "Standard_LogView" first
// lets the operator choose its definition file and opens none (null) when the choice is cancelled.
TGridLogWindow *OpenGridLogWindow(const QString &windowName);
