#pragma once

// The custom filter of one grid column: two conditions joined by AND or OR, each a comparison and a
// value typed in the column's format or picked from the column's values.

#include "platform/grid/criteria.h"

#include <QDialog>
#include <QVariantList>

class QComboBox;
class QLabel;
class QRadioButton;

namespace tnk::grid {

class TGridModel;

class TGridCustomFilterDlg : public QDialog {
    Q_OBJECT
public:
    // values: the column's values to pick from. The column's present filter is shown when the dialog
    // can show it.
    TGridCustomFilterDlg(TGridModel &model, int column, const QVariantList &values,
                         QWidget *parent = nullptr);

    QComboBox *Condition1 = nullptr;
    QComboBox *Value1 = nullptr;
    QRadioButton *AndBtn = nullptr;
    QRadioButton *OrBtn = nullptr;
    // Its first entry is empty: no second condition.
    QComboBox *Condition2 = nullptr;
    QComboBox *Value2 = nullptr;
    QLabel *ErrorLabel = nullptr;

    // The filter of the column the entries give (valid after OK): one criterion or a list of two.
    const TCriteriaItem &Result() const { return m_result; }
    // Reads the entries; false (and the reason shown) when a value does not read.
    bool TakeEntries();

    void accept() override;

private:
    void Fill(QComboBox *condition, QComboBox *value, const TCriterion &criterion, bool second);
    // The value of a row's entry: the picked value while its text is shown, else the text read.
    bool ValueOf(QComboBox *value, QVariant &result);

    TGridModel &m_model;
    int m_column;
    TCriteriaItem m_result;
};

} // namespace tnk::grid
