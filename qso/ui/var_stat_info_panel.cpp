/*
 * Shows the description table of the statistic selected in the key grid and keeps the table view
 * and the dataset on the same record. A row change in the key grid goes through SelectRow to
 * TVarStatInfo, which opens the table and finds the record; ShowPosition then moves the view
 * there. In the other direction GridCellEntered moves the dataset after the view, and orders it
 * when the column changes. The flag m_positioning separates the two directions, so that moves made
 * by the program are not taken for the operator's.
 */
#include "qso/ui/var_stat_info_panel.h"

#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "platform/dataset/model.h"
#include "qso/qso_entry_services.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

TVarStatInfoPanel::TVarStatInfoPanel(QTableWidget *statGrid, tnk::jet::Connection *db,
                                     std::function<QString()> call, QWidget *parent)
    : QWidget(parent), m_statGrid(statGrid), m_call(std::move(call)), m_info(db)
{
    setObjectName(QStringLiteral("InfoPanel"));
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("InfoHeader"));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("InfoGrid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_model = new tnk::dataset::TDataSetModel(&m_info.Table(), m_grid);
    m_grid->setModel(m_model);
    auto *searchLabel = new QLabel(QStringLiteral("Suche:"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("DBSearch"));
    searchLabel->setBuddy(m_search);
    m_copy = new QPushButton(QStringLiteral("Kopieren"), this);
    m_copy->setObjectName(QStringLiteral("CopyBtn"));
    m_copy->setEnabled(false);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 3, 0);
    bottom->setSpacing(4);
    bottom->addWidget(searchLabel);
    bottom->addWidget(m_search, 1);
    bottom->addWidget(m_copy);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    // Only the new row of the signal's four arguments is used. It is -1 when the grid loses its
    // current cell, which SelectRow ignores.
    connect(m_statGrid, &QTableWidget::currentCellChanged, this, [this](int row) { SelectRow(row); });
    connect(m_copy, &QPushButton::clicked, this, &TVarStatInfoPanel::CopyKey);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { CopyKey(); });
    // This must follow setModel, which gives the view a new selection model; a connection made
    // earlier would hang on the old one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TVarStatInfoPanel::GridCellEntered);
    // A header click keeps the row and changes only the column, so the ordering itself happens in
    // GridCellEntered through the current-cell change. Without a current record, row 0 is taken.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const int row = std::max(0, m_info.Table().RecNo());
        m_grid->setCurrentIndex(m_model->index(row, column));
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_info.Search(text))
            ShowPosition();
    });
}

// Reads name and value from columns 0 and 1 of the key grid, lets TVarStatInfo open and position
// the table, then updates heading, copy button and view. A missing value cell counts as an empty
// value.
void TVarStatInfoPanel::SelectRow(int row)
{
    if (row < 0 || row >= m_statGrid->rowCount() || !m_statGrid->item(row, 0))
        return;
    const QString name = m_statGrid->item(row, 0)->text();
    const QString value = m_statGrid->item(row, 1) ? m_statGrid->item(row, 1)->text() : QString();
    const TVarStatDescription description = QsoEntryServices().VarStatDescription(name);
    // Taken before the selection to tell whether another table was opened. Two statistics sharing
    // one table leave heading and column widths alone, while going from a table to none and back
    // sets them again.
    const QString before = m_info.OpenTable();
    // Opening and locating may move the view's current cell through the model; the flag keeps
    // GridCellEntered from answering with a move of its own.
    m_positioning = true;
    m_info.SelectStatistic(description, value, m_call ? m_call() : QString());
    m_positioning = false;
    if (m_info.OpenTable().isEmpty()) {
        m_header->clear();
        m_copy->setEnabled(false);
        return;
    }
    if (m_info.OpenTable() != before) {
        m_header->setText(FormatWithText(TranslateText(QStringLiteral("INFOHDR")), m_info.OpenTable()));
        m_copy->setEnabled(true);
        if (m_model->columnCount() > 1)
            m_grid->setColumnWidth(1, 230);
    }
    ShowPosition();
}

void TVarStatInfoPanel::CopyKey()
{
    const int row = m_statGrid->currentRow();
    if (!m_info.CanCopy() || row < 0 || !m_statGrid->item(row, 1))
        return;
    // The value cell's change reaches the page's row as typing does.
    m_statGrid->item(row, 1)->setText(m_info.CurrentKey());
}

void TVarStatInfoPanel::ShowPosition()
{
    const int row = m_info.Table().RecNo();
    if (row < 0)
        return;
    // The record may lie beyond the rows the model has handed to the view so far. Without fetching
    // up to it, index() would be invalid and the view would lose its current cell.
    while (row >= m_model->rowCount() && m_model->canFetchMore(QModelIndex()))
        m_model->fetchMore(QModelIndex());
    m_positioning = true;
    const QModelIndex at = m_model->index(row, std::max(0, m_info.SelectedField()));
    m_grid->setCurrentIndex(at);
    m_grid->scrollTo(at);
    m_positioning = false;
}

void TVarStatInfoPanel::GridCellEntered(const QModelIndex &current, const QModelIndex &)
{
    if (m_positioning || !current.isValid())
        return;
    // The dataset's move can come back as a change of the view's current cell, which must not
    // start a second move.
    m_positioning = true;
    m_info.Table().MoveTo(current.row());
    m_positioning = false;
    // Entering another column orders the table by it.
    if (current.column() != m_info.SelectedField()) {
        // OrderBy reopens the table, so the record usually has another row number afterwards and
        // has to be shown again. It also stores the new column first, so ShowPosition lands in
        // that column and causes no further ordering.
        m_info.OrderBy(current.column());
        ShowPosition();
    }
}
