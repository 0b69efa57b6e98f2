#pragma once

// The backup window, and the panels it shares with the restore window.

#include "core/maintenance/db_backup.h"
#include "core/widgets/base_forms.h"

class QComboBox;
class QDialog;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The panels of the backup and restore windows: the database with its description; the archive with
// the choice of one file or volumes and the progress meter (its grid's row 1 has room at columns 2
// and 3); and the bottom row with Close and Help, own buttons going in front.
struct TBackupPanels {
    QGroupBox *DBPanel;
    QLineEdit *DBName;
    QPushButton *DBSearch;
    QPlainTextEdit *Description;
    QGroupBox *FilePanel;
    QGridLayout *FileLayout;
    QLineEdit *FileName;
    QPushButton *FileSearch;
    QRadioButton *Single;
    QRadioButton *Segmented;
    QProgressBar *Meter;
    QHBoxLayout *Buttons;
};
TBackupPanels BuildBackupPanels(QDialog *dialog, const QString &dbTitle);

// The backup dialog.
class TSaveDLG : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TSaveDLG(QWidget *parent = nullptr);
    ~TSaveDLG() override;

    // Fills the dialog for that database file and program folder.
    void Prepare(const QString &database, const QString &baseFolder);

    // The path of a new archive name in the archive's folder, without extension.
    QString MakeUniqueArchiveName() const;
    // Segment controls, the archive name's extension and the archive settings after a change.
    void ApplyArchiveSettings();

    // The handlers.
    void SaveClick();
    void NewNameClick();
    void DBSearchClick();
    void FileSearchClick();

    QString ArchiveName() const { return m_archiveName; }
    qint64 SegmentSize() const { return m_segmentSize; }
    QString CatalogueFile() const { return m_catalogueFile; }

    QLineEdit *DBNameEdt() const { return m_panels.DBName; }
    QPlainTextEdit *DescriptionEdt() const { return m_panels.Description; }
    QLineEdit *FileNameEdt() const { return m_panels.FileName; }
    QRadioButton *SingleBtn() const { return m_panels.Single; }
    QRadioButton *SegmentedBtn() const { return m_panels.Segmented; }
    QComboBox *SegBox() const { return m_segBox; }
    QLabel *SegLabel() const { return m_segLabel; }
    QProgressBar *Meter() const { return m_panels.Meter; }

private:
    TBackupPanels m_panels;
    QString m_database;   // at most 200 characters
    QString m_baseFolder; // the program folder, ending in "/"
    QString m_archiveName;
    QString m_catalogueFile;
    QString m_ownCall; // the station's, as the database holds it
    qint64 m_segmentSize = 1440000;

    QComboBox *m_segBox;
    QLabel *m_segLabel;
};

// Shows the backup dialog modally.
void ShowBackupDialog(const QString &database, const QString &baseFolder);
