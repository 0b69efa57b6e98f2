#pragma once

// The information table viewer: one table in a grid, positioned on the value the operator is about to
// enter, searched as the operator types, and a picked value handed back to the field or tree cell
// that asked.

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"

#include <QPointer>

class QLineEdit;
class QPushButton;
class QTableView;
class QTreeWidgetItem;
class TFormINI;

class TInfoShowWin : public TTNKBaseForm {
    Q_OBJECT
public:
    // For a control (line edit, combo box or any widget with a paste slot).
    TInfoShowWin(const QString &table, QWidget *control, QWidget *parent = nullptr);
    // For a tree cell: the node's value in `column`, else `fallback` searched in the second column of
    // the description ("searchColumn;fallbackColumn").
    TInfoShowWin(const QString &table, QTreeWidgetItem *node, int column, const QString &fallback,
                 const QString &description, QWidget *parent = nullptr);

    // Opens the table and positions the grid; throws the database error when it does not open.
    void Prepare();
    // Goes to the first row whose column starts with the text (any case); without one, behind the
    // last row (which stays current). Nothing for an empty text or an unknown column.
    void Search(int column, const QString &text);
    // Hands the current cell's value to the caller.
    void Pick();
    bool Pasted() const { return m_pasted; }
    tnk::dataset::TDataSet &Table() { return m_data; }
    QTableView *Grid() const { return m_grid; }

protected:
    // Keeps the window position under the table's name.
    void done(int result) override;

private:
    void Build();
    int CurrentColumn() const;
    void SetCurrent(int row, int column);

    QString m_table;
    QPointer<QWidget> m_control;
    QTreeWidgetItem *m_node = nullptr;
    int m_nodeColumn = 0;
    QString m_fallback;
    QString m_description;
    tnk::dataset::TDataSet m_data;
    QTableView *m_grid = nullptr;
    QLineEdit *m_search = nullptr;
    QLineEdit *m_clip = nullptr;
    QPushButton *m_copy = nullptr;
    TFormINI *m_ini = nullptr;
    bool m_pasted = false;
    bool m_showing = false;
};

// The viewer for a control; without a table name, the table assigned to the control's data field.
void ShowInfoTableForControl(const QString &table, QWidget *control);
// The viewer for a tree cell; nothing without a table name.
void ShowInfoTableForNode(const QString &table, QTreeWidgetItem *node, int column, const QString &fallback,
                          const QString &description);
