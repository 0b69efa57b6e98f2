#pragma once

// The windows of the grid: a tree view that mirrors the state a TGridModel keeps (expanded, selected
// and focused nodes, top row, column widths and visibility), a header that can draw its captions
// turned by 90 degrees and offers each column's filter drop-down, the group panel above the rows, and
// a bar under the grid that shows the filter in words, switches it off and on, clears it and brings
// back one of the last filters.
//
// The model stays the owner of the state: what the operator does in the view is written back to it,
// and what a keeper or a loader sets in the model is shown by the view.

#include "platform/grid/grid_model.h"
#include "platform/grid/widgets/grid_group_panel.h"

#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QTreeView>
#include <QWidget>

class QCheckBox;
class QFontMetrics;
class QLabel;
class QMenu;
class QScrollBar;
class QToolButton;
class QWheelEvent;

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

    // Each section shows the button of its column's filter drop-down at its right end (drawn stronger
    // while the column is filtered).
    void SetFilterButtons(bool on);
    bool FilterButtons() const { return m_filterButtons; }
    QRect FilterButtonRect(int logicalIndex) const;

signals:
    void FilterButtonClicked(int logicalIndex);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void PaintFilterButton(QPainter *painter, const QRect &rect, int logicalIndex) const;
    // A header pulled off the header (up or down) is dragged as its column, for the group panel.
    void DragColumn(int logicalIndex, const QPoint &releaseAt);

    QSize MeasuredSectionSize(int logicalIndex) const;
    // What the room of a caption depends on besides the font and the style: its text, the sort
    // indicator (shown, on this section, its order) and the rotation; empty when the model has more
    // to say about the caption. A requery's fit and layout ask for every caption again, and each
    // answer of the style shapes the caption's text: the rooms are kept by this key until the font
    // or the style changes.
    QString SectionSizeKey(int logicalIndex) const;

    int m_rotation = 0;
    bool m_filterButtons = false;
    int m_pressed = -1;
    QPoint m_pressAt;
    mutable QHash<QString, QSize> m_sectionSizes;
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
    // Whole rows the screen shows (at least one).
    int RowsOnScreen() const;
    // Lays out the rows there are; more are fetched only while they do not fill the screen.
    void doItemsLayout() override;
    // The scroll bar beside the rows, the one the operator moves: it stands for every row of the result,
    // also those not placed yet (before the first row placed, after the last), and moved far from the
    // rows placed it has the rows there placed. The tree view's own bar, hidden, scrolls the rows placed.
    QScrollBar *ResultScrollBar() const { return m_resultBar; }

protected:
    void changeEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void wheelEvent(QWheelEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void ApplyColumns();
    void ApplyNodes();
    void HeaderClicked(int section);
    void SectionResized(int section, int oldSize, int newSize);
    void SectionMoved(int logical, int oldVisual, int newVisual);
    void ExpandedChanged(const QModelIndex &index, bool expanded);
    void WriteTopRow();
    // The result's scroll bar follows the rows placed, the rows before them and the whole result.
    void UpdateResultBar();
    // Shows the result's row at that place at the top, placing the rows there first.
    void ShowResultRow(int place);
    // Whether the rows are the result's rows in its order (partial loading, no groups): then the rows of
    // the result not placed yet are reached through the scroll bar and the keys.
    bool ResultRowsPlaced() const;
    // The nodes of the rows on screen (a screenful from the first row while the view is not laid out).
    std::vector<TGridNode *> ShownNodes() const;
    // The best-fit width of a column over every data row, or over the shown nodes only.
    int FitWidth(int column, const std::vector<TGridNode *> &shown, bool shownRowsOnly) const;
    void ApplyFit(int column, int width);
    // The widths kept are of the view's font: another font forgets them.
    void KeepTextWidthsOfFont() const;
    int TextWidth(const QFontMetrics &metrics, const QString &text) const;

    QPointer<TGridModel> m_model;
    TGridHeader *m_header = nullptr;
    std::vector<QMetaObject::Connection> m_links;
    int m_syncing = 0; // while the view follows the model it writes nothing back
    QScrollBar *m_resultBar = nullptr;
    int m_barSyncing = 0;            // while the result's bar follows the rows it moves none
    int m_filling = 0;               // while rows before the first are placed to fill the screen
    bool m_geometriesPosted = false; // the scroll bars follow resized columns once the resizing is done
    // Widths of texts measured for best fit, in the font they were measured in: shaping a text costs
    // more than the rest of a requery's fit, and the same texts come back on every click.
    mutable QHash<QString, int> m_textWidths;
    mutable QString m_textWidthsFont;
};

// The line under a filtered grid: a check box that switches the filter off and on, a button that
// clears it, the filter in words and a drop-down of the last filters.
class TGridFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit TGridFilterBar(QWidget *parent = nullptr);
    void SetGridModel(TGridModel *model);
    // Shows the model's filter; the bar hides itself while there is nothing to show.
    void Refresh();
    QString Text() const;
    QCheckBox *ActiveBox() const { return m_active; }
    QToolButton *HistoryButton() const { return m_history; }

    // Set by an owner that adds conditions of its own to the text (the grid's filter in words comes
    // in) and decides when the bar shows; unset: the grid's filter alone, shown while there is one.
    std::function<QString(const QString &gridText)> TextHook;
    std::function<bool()> ShowHook;

    // The last filters, newest first (at most kHistorySize); a filter already there moves to the top.
    static constexpr int kHistorySize = 10;
    void Remember(const TCriteriaList &filter);
    QStringList History() const;
    // Makes a remembered filter the grid's again (switched on).
    void Recall(int index);

signals:
    // The operator changed the filter through the bar; the grid's owner applies it.
    void FilterEdited();

private:
    void ClearFilter();
    void ShowHistory();

    QPointer<TGridModel> m_model;
    std::vector<QMetaObject::Connection> m_links;
    QCheckBox *m_active = nullptr;
    QLabel *m_text = nullptr;
    QToolButton *m_clear = nullptr;
    QToolButton *m_history = nullptr;
    std::vector<std::pair<QString, TCriteriaList>> m_recent;
};

// A grid as windows place it: the group panel, the view, the footer of all rows and the filter bar.
// The operator's grouping and filter changes end in ApplyGrouping and ApplyFilter; without them the
// grid regroups and filters its own rows.
class TGridControl : public QWidget {
    Q_OBJECT
public:
    explicit TGridControl(QWidget *parent = nullptr);
    void SetGridModel(TGridModel *model);
    TGridView *View() const { return m_view; }
    TGridFilterBar *FilterBar() const { return m_filterBar; }
    QLabel *Footer() const { return m_footer; }
    // Above the rows; hidden until its owner shows it.
    TGridGroupPanel *GroupPanel() const { return m_groupPanel; }

    // The columns' filter drop-downs: the header's buttons and its right click.
    void SetFilterDropDowns(bool on);
    bool FilterDropDowns() const { return m_dropDowns; }
    // The values a column's drop-down offers; unset: the distinct values of the rows read.
    std::function<QVariantList(int column)> FilterValuesHook;
    // The model's filter or grouping was changed by the operator: the owner runs it.
    std::function<void()> ApplyFilter;
    std::function<void(const QList<int> &columns)> ApplyGrouping;

    // The drop-down of a column at a point of the screen: "(All)", "(Custom...)", "(Blanks)",
    // "(NonBlanks)" and the column's values. Each replaces only that column's part of the filter.
    void ShowFilterDropDown(int column, const QPoint &globalPos);
    QVariantList FilterValues(int column) const;
    // What the drop-down's entries do.
    void FilterColumn(int column, const TCriteriaItem *item);
    void FilterColumnByValue(int column, const QVariant &value);
    void FilterColumnBlanks(int column, bool nonBlanks);
    // The custom filter dialog of the column; false when cancelled.
    bool CustomFilter(int column);

signals:
    // A filter drop-down is about to open (a window may move the focus first).
    void FilterDropDownOpening(int column);

private:
    void RefreshFooter();
    void FilterEdited();
    void GroupingRequested(const QList<int> &columns);

    QPointer<TGridModel> m_model;
    std::vector<QMetaObject::Connection> m_links;
    TGridView *m_view = nullptr;
    TGridFilterBar *m_filterBar = nullptr;
    QLabel *m_footer = nullptr;
    TGridGroupPanel *m_groupPanel = nullptr;
    bool m_dropDowns = false;
};

} // namespace tnk::grid
