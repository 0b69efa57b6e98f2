#pragma once

// The window in which the operator assigns an information table to QSO, call-book and worked-QTH
// fields; the assignment lives in the settings section "InfoTables", written when the window closes.

#include "core/widgets/base_forms.h"

class TCellChoiceBox;
class QTableWidget;

class TInfoFldsDlg : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TInfoFldsDlg(QWidget *parent = nullptr);
    ~TInfoFldsDlg() override;

    // The grid into the window's in-memory settings (an empty table removes the field's key).
    void CopyGridToSettings();

protected:
    void StoreProperties() override { CopyGridToSettings(); }
    void closeEvent(QCloseEvent *event) override;

private:
    QTableWidget *m_grid;
    TCellChoiceBox *m_tables;
};

// Shows the window, creating it when none exists.
TInfoFldsDlg *ShowInfoFieldsDialog();
