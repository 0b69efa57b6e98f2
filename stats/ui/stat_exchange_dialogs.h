#pragma once

// The export of one statistic definition to an exchange file (*.INS) and the import of such a file.

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TStatExportdlg : public QDialog {
    Q_OBJECT
public:
    explicit TStatExportdlg(QWidget *parent = nullptr);

    void FillGrid();
    // "Datei:" completed (extension, folder) and the information file proposed.
    void FileNameChanged();
    bool Export();

private:
    void RowSelected();
    bool standard() const;

    QRadioButton *m_private = nullptr;
    QRadioButton *m_standard = nullptr;
    QTableWidget *m_grid = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_file = nullptr;
    QLineEdit *m_info = nullptr;
    QPushButton *m_fileSearch = nullptr;
    QPushButton *m_infoSearch = nullptr;
    QPushButton *m_export = nullptr;
};

class TStatImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit TStatImportDialog(QWidget *parent = nullptr);

    void SetFolder(const QString &folder);
    bool Import();
    void done(int result) override;

private:
    void FileSelected();

    QLineEdit *m_folder = nullptr;
    QListWidget *m_files = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_info = nullptr;
    QRadioButton *m_private = nullptr;
    QRadioButton *m_standard = nullptr;
    QPushButton *m_import = nullptr;
};

void ShowStatExportDialog();
void ShowStatImportDialog();
