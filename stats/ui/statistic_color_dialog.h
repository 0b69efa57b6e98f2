#pragma once

// The operator's choice of text, colour and font of the nine statistic status codes and of the view
// switches; works on a copy that replaces the data module's properties, and the settings, on OK only.

#include "stats/view_properties.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;

class TStatisticColorDLG : public QDialog {
    Q_OBJECT
public:
    explicit TStatisticColorDLG(QWidget *parent = nullptr);

    // The working copy.
    TStatisticViewPropertieList &Copy() { return m_copy; }
    // The status index of a grid row.
    int RowIndex(int row) const;
    void accept() override;

private:
    void ShowRow(int row);
    void Refresh();
    void ChooseColor();
    void ChooseFont();

    TStatisticViewPropertieList m_copy;
    QTableWidget *m_grid = nullptr;
    QCheckBox *m_useText = nullptr;
    QCheckBox *m_useColor = nullptr;
    QSpinBox *m_colWidth = nullptr;
    QLineEdit *m_text = nullptr;
};

// Shows the dialog modally.
void ShowStatisticColorDialog();
