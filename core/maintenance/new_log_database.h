#pragma once

// Creating a new log database: a two-page wizard (the file name, then the tables of the current log
// database to copy) and the creation itself (empty file, schema script, seeds, copied tables). The
// current log database stays open.

#include "core/widgets/wizard.h"

#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class TZDQ_ADOConnection;

class TDBCreateWizardController : public TAbstractWizardCtrl {
protected:
    void CreatePage(int index) override;
};

// One creation: the connection to the new file and the steps that build it.
class TDBCreateSQL {
public:
    TDBCreateSQL();
    ~TDBCreateSQL();
    TDBCreateSQL(const TDBCreateSQL &) = delete;
    TDBCreateSQL &operator=(const TDBCreateSQL &) = delete;

    // Empty file, schema and stored queries; then the report groups of the current log database are
    // rebuilt with their cross tables. False after the failure was shown.
    bool CreateLogDatabase(const QString &fileName);
    // The file itself; asks before it overwrites one.
    bool CreateEmptyDatabase(const QString &fileName);
    void ConnectNewDB(const QString &fileName);

    std::unique_ptr<TZDQ_ADOConnection> NewDB;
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
    // The entries whose names are selected for copying, in list order.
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
    void MarkGroup(const QStringList &names, bool on);
    void MarkContaining(const QString &part, bool on);
    bool IsSelected(const QString &name) const;
    void CopyTables(const QString &newFile, TZDQ_ADOConnection &newDB);
};

// The main menu's command: runs the wizard modally.
void RunNewLogDatabaseWizard();
