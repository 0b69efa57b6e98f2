#pragma once

// The wizards of the text, table and version-3 imports. The text and table wizards have the pages of
// the ADIF wizard; the version-3 wizard adds the special-country file, the notes directory and the
// options of the name/QTH and special fields.

#include "convert/ui/import_wizards.h"

class QCheckBox;
class QRadioButton;
class TConvV3;

class TConvTextWizardController : public TConvWizardController {
public:
    TConvTextWizardController();
};

class TConvDBWizardController : public TConvWizardController {
public:
    TConvDBWizardController();
};

// Pages: 0 input file, 1 special-country file, 2 notes directory, 3 field assignment, 4 options, 5 finish.
class TConv3WizardController : public TConvWizardController {
public:
    TConv3WizardController();
};

// Version 3, page 1: the special-country file. A missing file is named and the wizard goes on.
class TWizardConvOpenSpez : public TConvWizardPage {
    Q_OBJECT
public:
    explicit TWizardConvOpenSpez(QWidget *parent = nullptr);
    void FormActivate() override;
    bool FormCloseQuery(int result) override;

    QLineEdit *FileEdit;
    QToolButton *BrowseBtn;
};

// Version 3, page 2: the directory of the note files.
class TWizardV3ConvOpenNote : public TConvWizardPage {
    Q_OBJECT
public:
    explicit TWizardV3ConvOpenNote(QWidget *parent = nullptr);
    void FormActivate() override;
    bool FormCloseQuery(int result) override;

    QLineEdit *DirEdit;
    QToolButton *BrowseBtn;
    QLabel *FileCountLabel;
};

// Version 3, page 4: how the name/QTH text and the special field are used.
class TWizardV3ConvOpenOption : public TConvWizardPage {
    Q_OBJECT
public:
    explicit TWizardV3ConvOpenOption(QWidget *parent = nullptr);
    void FormActivate() override;
    bool FormCloseQuery(int result) override;

    QRadioButton *NameQTHRadio, *NameRadio, *QTHRadio, *NoneRadio;
    QLineEdit *SepEdit;
    QCheckBox *USACheck, *SubCheck;

private:
    TConvV3 *V3() const;
};

void RunTextImportWizard();
void RunDBImportWizard();
void RunV3ImportWizard();
