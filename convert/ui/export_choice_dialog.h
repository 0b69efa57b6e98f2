#pragma once

// The dialog before an export: the export type, view on screen or export to a file, the row options
// and, for HTML, the look of the table. The type chosen last is kept in [COMMON] "ExportType".

#include "convert/export_component.h"
#include "core/widgets/base_forms.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TExportChoiceForm : public TBtnBottomDlg {
    Q_OBJECT
public:
    // Fills itself from the component: its allowed types, options and row count.
    explicit TExportChoiceForm(TExportXComponent &component, QWidget *parent = nullptr);

    TExportChoice Choice() const { return m_choice; }

    void SetCaption();
    void ExportTypeComboBoxChange();
    void SelectedCheckBoxClick();
    void OKBtnClick();

    // ";" where the decimal separator is a comma, else ",".
    static QString DefaultSeparator();

private:
    TExportXComponent &m_component;
    TExportChoice m_choice;
    QGroupBox *m_typeBox;
    QComboBox *m_typeList;
    QRadioButton *m_view;
    QRadioButton *m_file;
    QLabel *m_image;
    QCheckBox *m_lineNr;
    QCheckBox *m_selected;
    QCheckBox *m_header;
    QCheckBox *m_detail;
    QLabel *m_sepLabel;
    QLineEdit *m_sepEdit;
    QGroupBox *m_htmlBox;
    QComboBox *m_template;
    QCheckBox *m_gridLines;
    QCheckBox *m_headersBold;
    QCheckBox *m_oddRows;
};

// The icon of a type's files in the desktop's theme (the clipboard's for the clipboard); none when the
// theme has none.
QIcon ExportTypeIcon(TExportType type);
// Whether the desktop names a program for files with the extension (its associations, then the
// programs' own lists of types, the parent types too).
bool DesktopHasProgramFor(const QString &extension);
