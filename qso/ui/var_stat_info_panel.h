#pragma once

// The description-table half of the variable-statistics page: the table of the statistic selected in
// the key grid, with a search box and "Kopieren", which puts the key of the table's current row into
// the statistic's row (as a double click on the table does).

#include "qso/variable_stat_page.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace tnk::dataset {
class TDataSetModel;
}

class TVarStatInfoPanel : public QWidget {
    Q_OBJECT
public:
    // `statGrid`: the key grid (name, value); `call`: the call the page was shown for.
    TVarStatInfoPanel(QTableWidget *statGrid, tnk::jet::Connection *db, std::function<QString()> call,
                      QWidget *parent = nullptr);

    TVarStatInfo &Info() { return m_info; }
    QTableView *Grid() const { return m_grid; }
    // The statistic of that row of the key grid was selected.
    void SelectRow(int row);
    // The key of the table's current row into the current row of the key grid.
    void CopyKey();

private:
    // The grid shows the table's current row and selected column.
    void ShowPosition();
    void GridCellEntered(const QModelIndex &current, const QModelIndex &previous);

    QTableWidget *m_statGrid;
    std::function<QString()> m_call;
    TVarStatInfo m_info;
    tnk::dataset::TDataSetModel *m_model = nullptr;
    QLabel *m_header = nullptr;
    QTableView *m_grid = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_copy = nullptr;
    bool m_positioning = false;
};
