#pragma once

// The dialog in which the operator assigns an import's input fields to the log's fields, its bands and
// modes to the log's, and its QSL values to QSL flags and actions; it works on the conversion service's
// lists directly. "$" in the second column means "not assigned, do not ask again".

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TConvData;

class TAssgnFields : public QDialog {
    Q_OBJECT
public:
    enum Page { FieldPage, FormatPage, BandPage, ModePage, QSLPage };
    explicit TAssgnFields(int startPage, QWidget *parent = nullptr);

    // Fills the choice lists and every page from the conversion service.
    void FormActivate();
    void OKButClick();
    void cancelbtnClick();
    void LoadBtnClick();
    void SaveBtnClick();

    void EinfBtnClick();
    void DelBtnClick();
    void AddFldBtnClick();
    void FldDelBtnClick();
    void BandInsertBtnClick();
    void BandDelBtnClick();
    void NewBandBtnClick();
    void RemBandBtnClick();
    void ModeInsertBtnClick();
    void ModeDelBtnClick();
    void NewModeBtnClick();
    void RemModeBtnClick();
    void QSLInsertBtnClick();
    void QSLDeletBtnClick();

    QTabWidget *OvcNotebook1;
    QPlainTextEdit *MemoFld;
    QPushButton *OKBut, *cancelbtn, *HelpBtn, *LoadBtn, *SaveBtn;
    // fields
    QTableWidget *FldsGrid;
    QListWidget *FldsBox;
    QPushButton *EinfBtn, *DelBtn, *AddFldBtn, *FldDelBtn;
    // the first lines of a text file and whether the first one names the fields
    QWidget *PreviewPanel;
    QPlainTextEdit *PreviewMemo;
    QCheckBox *HeaderCheck;
    // formats
    QLineEdit *TimeEdt, *DateEdt;
    QWidget *TextPanel;
    QRadioButton *DelRadio, *RadioFix;
    QLineEdit *DelEdit, *QuoteEdit;
    // bands and modes
    QTableWidget *BandGrid, *ModeGrid;
    QListWidget *BandBox, *ModeBox;
    QPushButton *BandInsertBtn, *BandDelBtn, *NewBandBtn, *RemBandBtn, *AddTNKBandBtn;
    QPushButton *ModeInsertBtn, *ModeDelBtn, *NewModeBtn, *RemModeBtn, *BitBtn1;
    // QSL
    QTableWidget *QSLGrid;
    QLineEdit *QSLImpEdit;
    QRadioButton *QSLIndYes, *QSLINdYesNo, *QSLIndno;
    QComboBox *QSLActionBox;
    QRadioButton *QSLBaseRec, *QSLBaseSend;
    QCheckBox *QSLRuleCheck;
    QPushButton *QSLInsertBtn, *QSLDeletBtn;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void PageChanged(int page);
    void FillChoiceLists();
    void LoadAll();
    void StoreAll();
    void LoadFieldPage();
    void StoreFieldPage();
    void LoadPreview();
    // Fills the field page from the first line's field names; false when it names too few.
    bool ProposeFromHeaderLine();
    static constexpr int kPreviewLines = 10;
    QStringList m_previewLines;
    void LoadListPage(QTableWidget *grid, const QStringList &list, const char *inputTitle,
                      const char *newTitle);
    static QStringList StoredList(QTableWidget *grid);
    void LoadQSLPage();
    void StoreQSLPage();
    void ShowQSLRow(int row);
    void StoreQSLRow();
    // Asks for a name of up to 80 characters; empty when cancelled.
    QString AskName(const QString &title, const QString &prompt);
    void InsertChoice(QTableWidget *grid, QListWidget *box);
    void NewListEntry(QStringList &list, QTableWidget *grid, const char *title, const char *prompt);
    TConvData *Converter() const;

    int m_startPage = 0;
    int m_qslRow = -1;
    QButtonGroup *m_qslIndicators = nullptr;
    bool m_updating = false;
    bool m_textFormat = false;
    bool m_fixFormat = false;
    bool m_oldVersion = false;
    bool m_activated = false;
};

// Installs the dialog as the conversion's field-assignment hook and the table choice of the table import.
void InstallFieldAssignmentDialog();
