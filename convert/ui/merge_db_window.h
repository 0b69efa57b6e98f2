#pragma once

// The window that imports the QSOs of another log database of this program: the source, the
// selection by date, time, bands, modes and own QTHs, the selected QSOs of source and log side by
// side, and the list of QSOs that were not imported. Its work is TMergeDB.

#include "convert/merge_db.h"
#include "core/widgets/base_forms.h"

class QDateEdit;
class QLineEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimeEdit;

class TMergeDBForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TMergeDBForm(QWidget *parent = nullptr);
    ~TMergeDBForm() override;

    TMergeDB &Merge() { return m_merge; }

    void SourceBrowseBtnClick();
    void SelectBtnClick();
    void ImportBtnClick();
    void ErrorSaveBtnClick();

    QLineEdit *srcEdit;
    QPushButton *BrowseBtn;
    QPushButton *ExitBtn;
    QTabWidget *Notebook;
    QDateEdit *QSOFROM;
    QDateEdit *QSOto;
    QTimeEdit *QSOFromTime;
    QTimeEdit *QSOtoTime;
    QListWidget *BandBox;
    QListWidget *ModeBox;
    QListWidget *MyQTHBox;
    QTableWidget *SourceGrid;
    QTableWidget *TargetGrid;
    QPlainTextEdit *Memo1;
    QPushButton *ErrorSaveBtn;
    QPushButton *SelectBtn;
    QPushButton *ImportBtn;
    QProgressBar *Meter;
    // What "Lesen" found: the QSOs of the source and of the log that fit the selection.
    QLabel *ReadCountLabel;

private:
    void srcEditChange();
    void OpenSource();
    void FillLists();
    // The selection from the controls into the merge.
    void TakeSelection();
    // The selection as read from the connection; on the log, in the log's ids.
    void ShowSelection(tnk::jet::Connection &connection, QTableWidget *grid, bool inLog);

    TMergeDB m_merge;
};

// The window (created when none is open), shown.
TMergeDBForm *OpenMergeDBWindow();
TMergeDBForm *MergeDBForm();
