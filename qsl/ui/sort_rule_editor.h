#pragma once

// "Define Sort Rules": the rules by which the QSL cards of a country are ordered in the bureau stack
// (table SORTRULE): by call area or by call length, and where cards via a manager go.

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QTableView;

class TSortRuleEditForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TSortRuleEditForm(QWidget *parent = nullptr);

    tnk::dataset::TDataSet &Rules() { return m_rules; }

    void NewRule();
    void SaveRule();
    void DeleteRule();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowChoices();
    void ChoiceClicked(const char *field, int value);

    tnk::dataset::TDataSet m_rules;
    QTableView *m_grid = nullptr;
    QButtonGroup *m_order = nullptr;
    QButtonGroup *m_manager = nullptr;
};

// A new window each time; it frees itself when closed.
void OpenSortRuleEditor();
