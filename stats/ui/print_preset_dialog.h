#pragma once

// The operator's choice of the print preset for statistic printouts, and of its page style (paper,
// orientation, margins, header texts). A changed page style is kept as the operator's own preset under
// the name in the name field; OK makes the preset the chosen one.

#include "stats/print_presets.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

class TPrintPresetDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPrintPresetDialog(QWidget *parent = nullptr);
    // The preset as the fields show it.
    TPrintPreset Edited() const;
    void accept() override;

private:
    void FillPresets(const QString &selected);
    void ShowPreset(int row);
    void RemovePreset();

    QComboBox *m_presets = nullptr;
    QComboBox *m_paper = nullptr;
    QComboBox *m_orientation = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
    QLineEdit *m_headerLeft = nullptr;
    QLineEdit *m_headerRight = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_remove = nullptr;
};

// Shows the dialog modally; true when it was closed with OK.
bool ShowPrintPresetDialog(QWidget *parent = nullptr);

// The page of one printout: paper, orientation, margins and header texts.
class TPageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPageSetupDialog(const TPageStyle &page, QWidget *parent = nullptr);
    // The page as the fields show it.
    TPageStyle Page() const;

private:
    TPageStyle m_page;
    QComboBox *m_paper = nullptr;
    QComboBox *m_orientation = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
    QLineEdit *m_headerLeft = nullptr;
    QLineEdit *m_headerRight = nullptr;
};

// Shows the dialog modally; on OK the page takes the fields and the result is true.
bool ShowPageSetupDialog(TPageStyle &page, QWidget *parent = nullptr);
