#pragma once

// The windows of the grid: a tree view that mirrors the state a TGridModel keeps (expanded, selected
// and focused nodes, top row, column widths and visibility), a header that can draw its captions
// turned by 90 degrees, and a bar under the grid that shows the filter and clears it.
//
// The model stays the owner of the state: what the operator does in the view is written back to it,
// and what a keeper or a loader sets in the model is shown by the view.

#include "platform/grid/grid_model.h"

#include <QHeaderView>
#include <QPointer>
#include <QTreeView>
#include <QWidget>

class QLabel;
class QToolButton;

namespace tnk::grid {

class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridHeader(QWidget *parent = nullptr);
    // 0 draws the captions level; 90 turns them to read from bottom to top.
    void SetTextRotation(int degrees);
    int TextRotation() const { return m_rotation; }

    QSize sizeHint() const override;
    // The room a caption needs, turned when the header turns its text (best fit asks for it).
    QSize sectionSizeFromContents(int logicalIndex) const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    int m_rotation = 0;
};

class TGridView : public QTreeView {
    Q_OBJECT
public:
    explicit TGridView(QWidget *parent = nullptr);
    ~TGridView() override;

    void SetGridModel(TGridModel *model);
    TGridModel *GridModel() const { return m_model; }
    TGridHeader *GridHeader() const { return m_header; }

    // Sets a column's width to the widest of its caption and its values (every data row of the model,
    // not just those on screen).
    void BestFit(int column, bool shownRowsOnly = false);
    // shownRowsOnly: the rows on screen (at most a screenful from the top row), where sizing to every
    // row read would measure a long log after each requery.
    void BestFitAll(bool shownRowsOnly = false);
    // The width BestFit gives a column.
    int BestFitWidth(int column, bool shownRowsOnly = false) const;

    // Shows the model's state: columns, expansion, selection, focus and top row.
    void SyncFromModel();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void ApplyColumns();
    void ApplyNodes();
    void HeaderClicked(int section);
    void SectionResized(int section, int oldSize, int newSize);
    void SectionMoved(int logical, int oldVisual, int newVisual);
    void ExpandedChanged(const QModelIndex &index, bool expanded);
    void WriteTopRow();

    QPointer<TGridModel> m_model;
    TGridHeader *m_header = nullptr;
    std::vector<QMetaObject::Connection> m_links;
    int m_syncing = 0; // while the view follows the model it writes nothing back
};

// The line under a filtered grid: the filter as text and a button that clears it.
class TGridFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit TGridFilterBar(QWidget *parent = nullptr);
    void SetGridModel(TGridModel *model);
    // Shows the model's filter; the bar hides itself while there is none.
    void Refresh();
    QString Text() const;

private:
    void ClearFilter();

    QPointer<TGridModel> m_model;
    std::vector<QMetaObject::Connection> m_links;
    QLabel *m_text = nullptr;
    QToolButton *m_clear = nullptr;
};

// A grid as windows place it: the view, the filter bar and the footer of all rows.
class TGridControl : public QWidget {
    Q_OBJECT
public:
    explicit TGridControl(QWidget *parent = nullptr);
    void SetGridModel(TGridModel *model);
    TGridView *View() const { return m_view; }
    TGridFilterBar *FilterBar() const { return m_filterBar; }
    QLabel *Footer() const { return m_footer; }
    // Above the rows; hidden until its owner shows it.
    QLabel *GroupPanel() const { return m_groupPanel; }

private:
    void RefreshFooter();

    QPointer<TGridModel> m_model;
    std::vector<QMetaObject::Connection> m_links;
    TGridView *m_view = nullptr;
    TGridFilterBar *m_filterBar = nullptr;
    QLabel *m_footer = nullptr;
    QLabel *m_groupPanel = nullptr;
};

} // namespace tnk::grid
