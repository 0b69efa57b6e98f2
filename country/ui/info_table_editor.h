#pragma once

// The information table editor: one table of the log database (standard ones through their links) in
// a grid that edits its rows, exported to a delimited file with its layout, or refilled from one.

#include "core/widgets/base_forms.h"
#include "country/info_table.h"
#include "platform/dataset/dataset.h"

class QComboBox;
class QLineEdit;
class QTableView;

namespace tnk::grid {
class TDataSetViewLink;
}

class TInfoEditDlg : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TInfoEditDlg(const QString &propertySet, QWidget *parent = nullptr);
    ~TInfoEditDlg() override;

    QString CurrentTable() const { return m_current; }
    tnk::dataset::TDataSet &INFTable() { return m_data; }
    // Opens the table (the grid stays empty when it does not open).
    void OpenInfoTable(const QString &name);
    void FillTableList();
    void Export();
    void Import();

protected:
    void DeferredInit() override;
    void closeEvent(QCloseEvent *event) override;

private:
    TStatisticInfoTabUtility m_util;
    tnk::dataset::TDataSet m_data;
    QString m_propertySet;
    QString m_current;
    QComboBox *m_tables;
    QTableView *m_grid;
    tnk::grid::TDataSetViewLink *m_link;
    QLineEdit *m_folder;
    QLineEdit *m_importFile;
};

// Asks for a property set when none is named; a cancelled choice opens nothing.
TInfoEditDlg *ShowInfoTableEdit(const QString &propertySet = QString());
