#pragma once

// The window in which the operator defines an information table (name, columns, key columns,
// delimiter, data file) and creates, refills or removes it. The grid is the operator's working copy
// of the layout file; every database step is the utility's.

#include "core/widgets/base_forms.h"
#include "country/info_table.h"

class QCheckBox;
class QComboBox;
class TCellChoiceBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TInfoTableCreate : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TInfoTableCreate(QWidget *parent = nullptr);
    ~TInfoTableCreate() override;

    TStatisticInfoTabUtility &Utility() { return m_util; }

    // The data file chosen (edit left or file dialog): its layout fills the window.
    void DataFileChosen();
    void TableNameLeft();
    // The grid into the layout file (nothing without a data file).
    void SaveLayoutFromWindow();
    void ShowGrid();
    void ShowMemo(const QStringList &lines);
    void CreateTable();
    void ExtendTable();
    void DeleteTable();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ClearGrid();
    void SetGridRows(int rows);
    // The row numbers as shown: a moved row takes the number of its new place.
    void NumberRows();
    void RowLeft(int row);
    void ShowErrors();

    TStatisticInfoTabUtility m_util;
    QCheckBox *m_std;
    QLineEdit *m_source;
    QComboBox *m_table;
    QLineEdit *m_keys;
    QComboBox *m_delimiter;
    QTableWidget *m_grid;
    TCellChoiceBox *m_typeBox;
    QPlainTextEdit *m_memo;
    QPushButton *m_delete;
};

// Creates and shows the window unless one exists.
TInfoTableCreate *ShowInfoTableCreate();
