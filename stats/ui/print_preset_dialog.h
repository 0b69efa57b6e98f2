#pragma once

// The operator's choice of the print preset for statistic printouts, and of its page style (paper,
// orientation, margins, header texts). A changed page style is kept as the operator's own preset under
// the name in the name field; OK makes the preset the chosen one.

#include "stats/print_presets.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

// The fields of a page style, as both dialogs below show them.
class TPageStyleFields {
public:
    // Makes the fields as children of owner and adds their rows to form.
    void Build(QWidget *owner, QFormLayout *form);
    void Show(const TPageStyle &page);
    // The page with the fields' values; what the fields do not show stays as in page.
    TPageStyle Read(TPageStyle page) const;

private:
    QComboBox *m_paper = nullptr;
    QComboBox *m_orientation = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
    QLineEdit *m_headerLeft = nullptr;
    QLineEdit *m_headerRight = nullptr;
};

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
    TPageStyleFields m_page;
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
    TPageStyleFields m_fields;
};

// Shows the dialog modally; on OK the page takes the fields and the result is true.
bool ShowPageSetupDialog(TPageStyle &page, QWidget *parent = nullptr);

// Which preset one printout prints with (the first entry follows the print style chosen for every
// printout), kept in the link's file. False when cancelled.
bool ShowPrintDesigner(TPrintLink &link, QWidget *parent = nullptr);
// The page of one printout, kept in the link's file. False when cancelled.
bool ShowLinkPageSetup(TPrintLink &link, QWidget *parent = nullptr);
