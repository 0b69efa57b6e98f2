#pragma once

// The query dialog: edits a report's or query's tables, joins and values over the data model, with
// the statement it gives and a preview of its rows. Accepting writes the edits into the definition;
// "Speichern unter..." saves the definition under a new file name.

#include "core/widgets/base_forms.h"
#include "logview/query_editor.h"
#include "logview/report.h"
#include "platform/dataset/dataset.h"

#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace tnk::grid {
class TTKDBGrid;
}

class TQueryDialog : public TTNKDialogForm {
    Q_OBJECT
public:
    // The columns of the values grid; the criteria rows follow from CriteriaColumn on.
    enum Column {
        TableColumn,
        FieldColumn,
        NameColumn,
        ShowColumn,
        FunctionColumn,
        SortColumn,
        CriteriaColumn
    };

    TQueryDialog(tnk::logview::TsrwReport &definition, tnk::jet::Connection &log, QWidget *parent = nullptr);
    ~TQueryDialog() override;

    tnk::logview::TQueryEditor &Editor() { return m_editor; }
    // The number of criteria rows the grid offers.
    int CriteriaRowCount() const { return m_criteriaRows; }

    // Part of another window (the report wizard's query page): without its own OK, Cancel and
    // "Speichern unter...", every edit announced by QueryEdited.
    void SetEmbedded();
    // Shows the definition's query again, as something else changed it.
    void Reload();

    void accept() override;
    void reject() override;

signals:
    void QueryEdited();

private:
    // After every change of the query: a statement the operator wrote gives way to the builder's.
    void Edited();
    void BuildControls();
    void ShowTables();
    void ShowFields();
    void ShowJoins();
    void ShowValues();
    void ShowSQL();
    void ShowCaption();
    void ValueCellChanged(int row, int column);
    int CurrentValue() const;
    void AddTableClick();
    void AddFieldClick();
    void AddJoinClick();
    void MoveValueClick(int step);
    void SaveAsClick();
    void PreviewClick();

    tnk::logview::TsrwReport &m_definition;
    tnk::jet::Connection &m_log;
    tnk::logview::TQueryEditor m_editor;
    tnk::dataset::TDataSet m_preview;
    QVariantMap m_paramValues;
    int m_criteriaRows = 3;
    bool m_filling = false;
    bool m_embedded = false;

    QListWidget *m_modelTables;
    QListWidget *m_queryTables;
    QListWidget *m_fields;
    QListWidget *m_joins;
    QComboBox *m_joinLeft;
    QComboBox *m_joinRight;
    QComboBox *m_joinType;
    QTableWidget *m_values;
    QCheckBox *m_distinct;
    QTabWidget *m_pages;
    QPlainTextEdit *m_sql;
    tnk::grid::TTKDBGrid *m_previewGrid;
};

// Edits the definition in the query dialog; true when accepted.
bool EditQueryDefinition(tnk::logview::TsrwReport &definition, tnk::jet::Connection &log);
