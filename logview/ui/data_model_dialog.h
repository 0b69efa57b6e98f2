#pragma once

// The data model dialog (Werkzeuge, For Experts): the tables of the query builder's model with their
// fields and joins, tables added from a connected database, and the rows of a model table with the
// rows its join leads to in another (master and detail).

#include "core/widgets/base_forms.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QTabWidget;
class QTreeWidget;

namespace tnk::grid {
class TTKDBGrid;
}

class TDataModelDialog : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TDataModelDialog(QWidget *parent = nullptr);
    ~TDataModelDialog() override;

    // The master table's rows and, for the current one, the detail table's rows its join leads to.
    bool ShowMasterDetail();

private:
    void ShowModelTables();
    void ShowTable();
    void ShowDatabaseTables();
    void AddTableClick();
    void ShowDetailChoices();

    QListWidget *m_tables;
    QTreeWidget *m_fields;
    QListWidget *m_joins;
    QComboBox *m_databases;
    QCheckBox *m_systemTables;
    QListWidget *m_databaseTables;
    QComboBox *m_master;
    QComboBox *m_detail;
    tnk::grid::TTKDBGrid *m_masterGrid;
    tnk::grid::TTKDBGrid *m_detailGrid;
};

// The dialog, modal.
void ShowDataModelDialog();
