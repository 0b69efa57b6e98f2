#pragma once

// The compacting page of the log database.

#include "core/maintenance/log_compact.h"
#include "core/widgets/wizard.h"

class QLineEdit;

// The compacting page, shown by itself without a controller.
class TWIZComprForm1 : public TWizardForm {
    Q_OBJECT
public:
    explicit TWIZComprForm1(QWidget *parent = nullptr);

    // Takes the double quotes out of the edit's text; true when the file exists.
    bool ValidateFileName();
    void FormActivate() override;

    QLineEdit *FilenameEdit() const { return m_fileName; }
    QString DatabaseName() const { return m_database; }
    QString BackupName() const { return m_backup; }

protected:
    void FwdBtnClick() override;

private:
    QLineEdit *m_fileName;
    QString m_database; // at most 255 characters each
    QString m_backup;
};

// Shows the page modally; the data module's last-compact flag tells whether it compacted.
void ShowCompactWizard();
