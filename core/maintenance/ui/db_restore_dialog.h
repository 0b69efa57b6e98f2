#pragma once

// The restore window: the catalogue's backups, the one chosen, and where it goes.

#include "core/maintenance/db_restore.h"
#include "core/maintenance/ui/db_backup_dialog.h"
#include "core/widgets/base_forms.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;

class TRestoreDLG : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TRestoreDLG(QWidget *parent = nullptr);
    ~TRestoreDLG() override;

    // Fills the dialog from the catalogue of that program folder.
    void Prepare(const QString &baseFolder);

    void FillBackupList();
    // Reads the record of the selected list item into the dialog.
    void ShowSelectedBackup();
    // Renames an existing database to its "_BAK" name (asking before an older copy is deleted);
    // false when that did not happen.
    bool MoveAsideExistingDB(const QString &database);

    // The handlers.
    void RestoreClick();
    void DeleteBackupClick();
    void DBSearchClick();
    void FileSearchClick();

    const TBackupRecord &Record() const { return m_record; }
    bool Progressed() const { return m_progressed; }

    QListWidget *BackupList() const { return m_list; }
    QLineEdit *DBNameEdt() const { return m_panels.DBName; }
    QPlainTextEdit *DescriptionEdt() const { return m_panels.Description; }
    QLineEdit *FileNameEdt() const { return m_panels.FileName; }
    QRadioButton *SingleBtn() const { return m_panels.Single; }
    QRadioButton *SegmentedBtn() const { return m_panels.Segmented; }
    QProgressBar *Meter() const { return m_panels.Meter; }

private:
    TBackupPanels m_panels;
    QString m_baseFolder; // at most 200 characters, ending in "/"
    QString m_catalogueFile;
    TBackupRecord m_record;
    bool m_progressed = false;

    QListWidget *m_list;
};

// Shows the restore dialog modally.
void ShowRestoreDialog(const QString &baseFolder);
