#pragma once

// The wizard of a new log database: the file name, then the tables of the current log database to
// copy.

#include "core/maintenance/new_log_database.h"
#include "core/widgets/wizard.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

class TDBCreateWizardController : public TAbstractWizardCtrl {
protected:
    void CreatePage(int index) override;
};

// Page 1: the new file's name.
class TWizardCreateDB1 : public TWizardForm {
    Q_OBJECT
public:
    explicit TWizardCreateDB1(QWidget *parent = nullptr);

    // Extension MDB, the program folder's DB/ when no folder is named; fails when the file exists.
    bool ValidateFileName();
    void FormActivate() override;
    bool FormCloseQuery(int result) override;

    QLineEdit *FilenameEdit;
    QToolButton *BrowseBtn;

private:
    void Browse();
};

// Page 2: the tables to copy, then the creation.
class TWizardCreateDB2 : public TWizardForm {
    Q_OBJECT
public:
    explicit TWizardCreateDB2(QWidget *parent = nullptr);

    void FormActivate() override;
    // Handler of all five group boxes: marks the entries of every group from its box.
    void BandCheckClick();
    // The ticked entries, in list order: these are copied.
    QStringList SelectedTables() const;

    QLabel *Label1; // status
    QLabel *Label2; // information
    QCheckBox *BandCheck;
    QCheckBox *ModeCheck;
    QCheckBox *MyQTHCheck;
    QCheckBox *StatCheck;
    QCheckBox *InfCheck;
    QListWidget *tableBox;

protected:
    void FwdBtnClick() override;

private:
    void tableBoxStateChange(QListWidgetItem *item);
    void tableBoxClick(QListWidgetItem *item);
    void MarkGroup(const QStringList &names, bool on);
    void MarkContaining(const QString &part, bool on);

    // The entry whose tick changed during the current mouse click, if any.
    QListWidgetItem *m_tickedByClick = nullptr;
};

// The main menu's command: runs the wizard modally.
void RunNewLogDatabaseWizard();
