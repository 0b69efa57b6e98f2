#pragma once

// "Kreuz-Tabellen Ansicht": every field of the stored query QSO in one grid that reads rows as it
// scrolls. The column filters are not applied to the rows read so far: they become the WHERE line of
// the window's statement, and the database runs it again.

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/grid_model.h"

#include <QStringList>

class TFormINI;
class QPushButton;

namespace tnk::grid {
class TGridControl;
}

class TTestWindowForm : public TTNKBaseForm {
    Q_OBJECT
public:
    // Reads the window's settings from the section `windowName` of group "TestVIEW" and opens the query.
    explicit TTestWindowForm(const QString &windowName, QWidget *parent = nullptr);
    ~TTestWindowForm() override;

    static QString InitialSQL();

    tnk::grid::TGridModel &Grid() { return m_grid; }
    tnk::dataset::TDataSet &Query() { return m_query; }
    tnk::grid::TGridControl *GridControl() const { return m_control; }
    TFormINI *Settings() const { return m_ini; }
    // The statement's lines as last set.
    QStringList SQLLines() const { return m_sql; }

    // The grid's filter changed: the statement is rebuilt from it and run again. A statement the
    // database refuses leaves the query closed until the next change.
    void FilterChanged();
    // The WHERE condition of a filter: column BAND as [Band], values as quoted literals.
    static QString FilterCondition(const tnk::grid::TGridModel &grid);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void OpenQuery();
    void ArrangeColumns();

    TFormINI *m_ini = nullptr;
    tnk::dataset::TDataSet m_query;
    tnk::grid::TGridModel m_grid;
    tnk::grid::TGridControl *m_control = nullptr;
    QPushButton *m_closeBtn = nullptr;
    QStringList m_sql;
};

// Opens a new window under that name (at most 80 characters); an empty name lets the operator pick a
// stored set of the group "TestVIEW". Null when the choice was cancelled.
TTestWindowForm *OpenCrossTableView(const QString &windowName);
