#pragma once

// The import wizards: the operator names the input file, may load or build a field assignment, and
// finishes; the Finish page hands the prepared converter to the import window, which runs it. Each
// controller creates its converter when it is created and frees it only when the wizard is cancelled.

#include "convert/conv_data.h"
#include "core/widgets/wizard.h"

#include <memory>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TConvWizardController : public TAbstractWizardCtrl {
public:
    // Makes the page of one index.
    using TPageFactory = TWizardForm *(*)();
    // Pages: the input file, the field assignment and the finish page unless others are given.
    explicit TConvWizardController(std::unique_ptr<TConvData> converter,
                                   std::vector<TPageFactory> pages = {});
    ~TConvWizardController() override;

    TConvData *Converter() const { return m_converter.get(); }
    // The Finish page takes the converter for the import window.
    std::unique_ptr<TConvData> TakeConverter() { return std::move(m_converter); }

protected:
    void CreatePage(int index) override;

private:
    std::unique_ptr<TConvData> m_converter;
    std::vector<TPageFactory> m_pages;
};

class TConvAdifWizardController : public TConvWizardController {
public:
    TConvAdifWizardController();
};

// The base of the import pages: reaches the controller's converter.
class TConvWizardPage : public TWizardForm {
    Q_OBJECT
public:
    using TWizardForm::TWizardForm;
    TConvWizardController *ConvController() const { return static_cast<TConvWizardController *>(Controller); }
    TConvData *Converter() const;

protected:
    static QLabel *WrappedLabel(const QString &text, QWidget *parent);
    // Lays the page out as one that asks for a path: the explanation, then in row 1 the caption, the
    // edit and its browse button (named BrowseBtn, "..."); a page adds its own rows from row 2 on.
    QGridLayout *PathLayout(const QString &explanation, const QString &caption, QLineEdit *edit,
                            QToolButton *browse);
};

// Page 0: the input file.
class TWizardConvOpenFile : public TConvWizardPage {
    Q_OBJECT
public:
    explicit TWizardConvOpenFile(QWidget *parent = nullptr);
    void FormActivate() override;
    bool FormCloseQuery(int result) override;
    // Cleans the name in the edit of double quotes; false (after its message) when it is refused.
    bool ValidateName();

    QLineEdit *FileEdit;
    QToolButton *BrowseBtn;

private:
    void Browse();
};

// Page 1: the field assignment.
class TWizardConvOpenFld : public TConvWizardPage {
    Q_OBJECT
public:
    explicit TWizardConvOpenFld(QWidget *parent = nullptr);
    bool FormCloseQuery(int result) override;
    void LoadBtnClick();
    void CreateBtnClick();

    QPushButton *CreateBtn;
    QPushButton *LoadBtn;
};

// The last page: what the import will do.
class TWizardv3Finish : public TConvWizardPage {
    Q_OBJECT
public:
    explicit TWizardv3Finish(QWidget *parent = nullptr);
    void FormActivate() override;
    bool FormCloseQuery(int result) override;

    QLabel *KindLabel;
    QLabel *DatabaseLabel;
    QLabel *InputLabel;
    QLabel *FldLabel;

protected:
    void FwdBtnClick() override { done(wrYes); }
};

// The main menu's ADIF import.
void RunAdifImportWizard();
