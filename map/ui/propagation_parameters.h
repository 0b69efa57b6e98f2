#pragma once

// The parameters of the propagation prediction: sunspot number or solar flux, probability level and,
// per frequency slot, frequency, gain, minimum angle, power and colour. The slot values are edited in
// the engine at once (Cancel keeps them); OK takes the sunspot number and the level.

#include "core/widgets/base_forms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class TtnkProp;

class TPropParameterForm : public TBtnBottomDlg {
    Q_OBJECT
public:
    // Table columns, one per edited array.
    enum Column { FrequencyColumn, GainColumn, AngleColumn, PowerColumn };
    static constexpr int kRows = 14;

    explicit TPropParameterForm(TtnkProp &engine, QWidget *parent = nullptr);

    // The selected row's colour (rows 0..10 are slots 2..12).
    void SetSelectedColor(const QColor &color);
    QTableWidget *Table() const { return m_table; }
    double Scratch(int row, int column) const { return m_scratch[row - 11][column]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillTable();
    void paintRow(int row);
    void cellEdited(int row, int column);
    void rowSelected();
    void okClicked();
    void fluxEdited();

    TtnkProp &m_engine;
    QLabel *m_updateLabel;
    QLineEdit *m_ssn;
    QLineEdit *m_flux;
    QComboBox *m_probability;
    QTableWidget *m_table;
    QPushButton *m_color;
    double m_scratch[3][4] = {};
    int m_rememberedFlux = 0;
    bool m_filling = false;
};
