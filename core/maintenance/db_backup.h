#pragma once

// Backing up a database file into an archive (one file or numbered volumes), and the catalogue of
// backups DBSAVES.INI from which the restore offers them again.

#include "core/widgets/base_forms.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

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
class TSpecialINI;

// Types of a catalogue record.
inline const QString BackupTypeSingle = QStringLiteral("LHARC");
inline const QString BackupTypeSegmented = QStringLiteral("LHASEG");

struct TBackupRecord {
    QString FileName;    // the archive (for a split one its first volume, extension 001)
    QString DBName;      // the database file that was saved
    QString CreateDate;  // the key: "yyyy/mm/dd", or "yyyy/mm/dd / n" for the n-th more that day
    QString Description; // the operator's words
    QString Type;        // BackupTypeSingle or BackupTypeSegmented
};

// The backup catalogue: one section per record, named by its key.
class TBackupCatalogue {
public:
    explicit TBackupCatalogue(const QString &fileName);
    ~TBackupCatalogue();

    // Every record, sorted by key.
    QList<TBackupRecord> Records() const;
    bool Find(const QString &createDate, TBackupRecord *record) const;
    // The key for a new record of that day: the date, else the date + " / n" for the first free n
    // (1 to 998); empty when all are taken.
    QString UniqueKey(const QDate &day) const;
    // Writes the record under its key (each field cut to its length). Throws when the file cannot be
    // written.
    void Add(const TBackupRecord &record);
    void Remove(const QString &createDate);

private:
    std::unique_ptr<TSpecialINI> m_ini;
};

// "_BAK" copy beside a database: its folder, the name cut at the first "." (cutAtFirstDot) or
// without its last extension, then "_BAK.MDB".
QString DatabaseBackupName(const QString &database, bool cutAtFirstDot);

// Before a database gets a new "_BAK" copy, an older one is deleted, if the operator agrees (asked
// with `reason` as the first line). False when not agreed or not deleted.
bool DeleteOlderCopy(const QString &reason, const QString &copy, QWidget *parent);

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
    qint64 m_segmentSize = 1440000;

    QComboBox *m_segBox;
    QLabel *m_segLabel;
};

// Shows the backup dialog modally.
void ShowBackupDialog(const QString &database, const QString &baseFolder);
