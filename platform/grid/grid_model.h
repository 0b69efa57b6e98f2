#pragma once

// The grid of the log views over a data set: columns bound to fields, rows grouped by columns into
// group nodes with footer summaries, a multi-column sort, a filter kept as a criteria tree, and the
// view state a keeper or a view needs (expanded, selected and focused nodes, top row, focused column).
//
// Load-all mode reads every row and groups, sorts and filters them itself. Partial mode shows the rows
// as the data set reads them in batches (fetchMore as the view scrolls); it neither groups nor filters:
// its owner turns the filter into SQL and re-runs the query.
//
// The model holds no widget: a view mirrors the state kept here and sets RedrawHook to switch its own
// drawing off and on.

#include "platform/dataset/dataset.h"
#include "platform/grid/criteria.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace tnk::grid {

enum class TGridMode { LoadAll, Partial };
enum class TColumnKind { Text, Check };
enum class TSummaryKind { None, Count, Sum };

struct TGridColumn {
    QString Name; // component name of the column
    QString FieldName;
    QString Caption;
    int Width = 64;
    bool Visible = true;
    int Tag = 0;
    TColumnKind Kind = TColumnKind::Text;
    QString CheckedValue = QStringLiteral("1");
    QString UncheckedValue = QStringLiteral("0");
    int SortIndex = -1; // position in the multi-column sort, -1 unsorted
    Qt::SortOrder SortOrder = Qt::AscendingOrder;
    int GroupIndex = -1; // grouping level, -1 not grouped
};

// One summary of the footer: of a column, with text around the value.
struct TFooterItem {
    int Column = -1;
    TSummaryKind Kind = TSummaryKind::None;
    QString Prefix;
    QString Suffix;
    int FieldWidth = 0; // right-aligned in so many characters ("#######" = 7, blanks dropped)
};

struct TGridNode;
// The nodes belong to their model, which makes them in blocks and drops them all at once when it
// builds its rows again (a long log has a node per QSO): the pointers of the tree own nothing.
struct TGridNodeKept {
    void operator()(TGridNode *) const noexcept {}
};
using TGridNodePtr = std::unique_ptr<TGridNode, TGridNodeKept>;

struct TGridNode {
    TGridNode *Parent = nullptr;
    std::vector<TGridNodePtr> Children;
    int Row = -1;         // row of the data set; -1 for a group node
    int GroupColumn = -1; // the column a group node groups by
    QVariant GroupValue;
    int Level = 0;
    int IndexInParent = 0;
    int RecordCount = 0; // data rows at and below the node
    bool Expanded = false;
    bool Selected = false;

    bool IsGroup() const { return Row < 0; }
    bool HasChildren() const { return !Children.empty(); }
};

// Integer keys to the grid's nodes (a QSO number to its row), the first node of a key kept.
class TGridKeyIndex {
public:
    void Clear();
    void Reserve(size_t keys);
    void Insert(qint64 key, TGridNode *node);
    TGridNode *Find(qint64 key) const;

private:
    struct Slot {
        qint64 Key = 0;
        TGridNode *Node = nullptr; // null: free
    };
    size_t SlotOf(qint64 key) const;
    void Grow(size_t least);
    std::vector<Slot> m_slots;
    size_t m_used = 0;
    int m_shift = 64;
};

class TGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TGridModel(QObject *parent = nullptr);
    ~TGridModel() override;

    // ---- source and columns -------------------------------------------------------------------
    void SetDataSet(dataset::TDataSet *dataSet);
    dataset::TDataSet *DataSet() const { return m_dataSet; }
    void SetMode(TGridMode mode);
    TGridMode Mode() const { return m_mode; }
    // The field whose value identifies a data row across a re-run (L_QSONR in the log views).
    void SetKeyFieldName(const QString &name) { m_keyField = name; }
    QString KeyFieldName() const { return m_keyField; }

    int ColumnCount() const { return int(m_columns.size()); }
    TGridColumn &Column(int index) { return m_columns.at(size_t(index)); }
    const TGridColumn &Column(int index) const { return m_columns.at(size_t(index)); }
    // One column per field of the open data set, in field order.
    void CreateDefaultColumns();
    int AddColumn(const TGridColumn &column);
    void RemoveColumn(int index);
    void MoveColumn(int from, int to);
    void ClearColumns();
    int FindColumnByField(const QString &fieldName) const; // -1 when none
    int FindColumnByName(const QString &name) const;

    // ---- grouping, sorting, filter ------------------------------------------------------------
    // Groups by the columns in order (outermost first); replaces the grouping.
    void SetGrouping(const QList<int> &columns);
    QList<int> Grouping() const;
    void ClearGrouping();
    // Sorts by one column; with `add` the column joins the sort after those there are.
    void SortBy(int column, Qt::SortOrder order, bool add = false);
    // Removes the sorting of every column, or of the ungrouped ones only.
    void ClearSorting(bool ungroupedOnly = false);
    TCriteriaList &Filter() { return m_filter; }
    const TCriteriaList &Filter() const { return m_filter; }
    void ClearFilter() { m_filter.Clear(); }
    // A filter switched off stays as it is but lets every row pass until it is switched on again.
    void SetFilterActive(bool active) { m_filterActive = active; }
    bool FilterActive() const { return m_filterActive; }
    // The filter that holds: empty while it is switched off.
    bool Filtering() const { return m_filterActive && !m_filter.IsEmpty(); }
    // The filter bar's text: the filter in words, values as the columns show them.
    QString FilterText(const std::function<QString(const QString &)> &translate = {}) const;
    // The value a text typed for a column stands for, read in the format the column shows (ParseTextHook,
    // else by the field's kind in the system's formats); an invalid value when it does not read.
    QVariant ParseText(int column, const QString &text) const;
    std::function<QVariant(int column, const QString &text)> ParseTextHook;
    // Distinct values of a column for its filter drop-down (sorted); "(Blanks)" and "(NonBlanks)"
    // are the view's.
    QVariantList ColumnValues(int column) const;

    std::vector<TFooterItem> &Footer() { return m_footer; }
    QVariant SummaryValue(const TGridNode *node, const TFooterItem &item) const; // node null: all rows
    QString FooterText(const TGridNode *node) const;                             // node null: all rows

    // Reads (load-all: every row) and builds the nodes again from the data set. The view state is
    // dropped: nodes collapsed, nothing selected or focused.
    void Rebuild();
    // Drops rows and nodes (the data set stays as it is).
    void ClearRows();

    // ---- nodes --------------------------------------------------------------------------------
    // Every top node (rows read in batches get their nodes when first asked for: this makes them all).
    const std::vector<TGridNodePtr> &TopNodes() const;
    // The top node of a row, made when it has none yet.
    TGridNode *TopNode(int row) const;
    int DataRowCount() const { return m_dataRows; }
    // The rows of the whole result while only part of it is read, for the footer's count; -1: unknown.
    void SetTotalRows(int rows);
    QVariant NodeValue(const TGridNode *node, int column) const;
    QVariant KeyValue(const TGridNode *node) const; // a group node: its group value
    // The data node whose key value equals the value; null when none.
    TGridNode *FindNodeByKey(const QVariant &value) const;
    TGridNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TGridNode *node, int column = 0) const;

    // ---- view state ---------------------------------------------------------------------------
    void SetExpanded(TGridNode *node, bool expanded);
    void CollapseAll();
    void ExpandAll();
    // Index of the node among the displayed rows (children of expanded nodes); -1 when hidden.
    int AbsoluteVisibleIndex(const TGridNode *node) const;
    TGridNode *VisibleNode(int index) const;
    int VisibleCount() const;
    // Whether any row is a group's: without groups every node is a top row, shown at its own index.
    bool HasGroups() const { return m_groupNodes > 0; }
    int TopRow() const { return m_topRow; }
    void SetTopRow(int row);
    TGridNode *FocusedNode() const { return m_focused; }
    void SetFocusedNode(TGridNode *node);
    int FocusedColumn() const { return m_focusedColumn; }
    void SetFocusedColumn(int column);
    std::vector<TGridNode *> SelectedNodes() const { return m_selected; }
    void SetSelected(TGridNode *node, bool selected);
    void ClearSelection();
    // Busy while a cell is edited, a column dragged or sized; a keeper leaves a busy grid alone.
    bool IsIdle() const { return m_busy == 0; }
    void SetBusy(bool busy) { m_busy += busy ? 1 : -1; }
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();
    bool Updating() const { return m_updating > 0; }
    // Set by a view: false switches its drawing off, true on again with a full repaint.
    std::function<void(bool)> RedrawHook;
    // Set by an owner that orders a column its own way (load-all mode): below 0, 0 or above 0.
    std::function<int(int column, const QVariant &a, const QVariant &b)> CompareHook;
    // Set by an owner that shows a column's values in display formats of its own: the text shown.
    std::function<QString(int column, const QVariant &value)> DisplayTextHook;
    // The text shown for a value of the column (DisplayTextHook, else the value as text).
    QString DisplayText(int column, const QVariant &value) const;

    // ---- layout files -------------------------------------------------------------------------
    // Columns (order, captions, widths, visibility), sorting and grouping in an INI-style text file.
    bool SaveLayout(const QString &fileName) const;
    // Applies a layout to the columns of the same fields; columns not named stay where they are.
    bool LoadLayout(const QString &fileName);

    // ---- QAbstractItemModel -------------------------------------------------------------------
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // While held (the view laying out its rows) no more rows are offered: every layout would read
    // another batch. The view asks for more itself when the rows do not fill its screen.
    void HoldFetching(bool hold) { m_fetchHeld += hold ? 1 : -1; }
    // Partial mode after a seek or a jump: the rows before the first placed one are not placed yet (the
    // view's first row is not the result's first). PlaceHead places them in front, the same rows staying
    // focused, selected and at the top.
    bool HeadPending() const;
    void PlaceHead();
    // Partial mode: the rows of the result before the first row (0 unless the head is pending; -1 when
    // they cannot be counted), and the rows of the whole result as far as the data set knows them
    // (else the rows there are). A view's scroll bar stands for them all.
    int RowsBefore() const;
    int ResultRows() const;
    // Places up to count rows before the first row, the rows there are keeping their nodes (a view
    // scrolled up from its first row); how many came.
    int PlaceBefore(int count);
    // Places at least count rows after the last row, as far as there are; how many came.
    int PlaceAfter(int count);
    // Places the rows around the result's row at that place (0-based) in place of the rows there are,
    // for a view going far from them; the focused row stays focused when it is among them. False when
    // the data set cannot (then the rows between are placed as the view goes on).
    bool PlaceAround(int place);
    // Makes the result's first (last) row a row of the grid, as the view's first (last) row goes: the
    // rows between placed when they are few, else the rows there placed in place of those there are.
    void PlaceToStart();
    void PlaceToEnd();
    // Rows placed one batch after another rather than from a new place: so many cost the view little.
    static constexpr int kPlacedNear = 2000;

signals:
    // Expansion, selection, focus or top row changed (the view follows).
    void ViewStateChanged();
    void ColumnsChanged();
    // The footer's values may have changed without a reset (rows added, the whole count known).
    void FooterChanged();

private:
    // The columns added at the end, the model reset once for all of them.
    void AppendColumns(const std::vector<TGridColumn> &columns);
    int FieldOf(int column) const;
    void RowsArrived(int first, int last);
    void RowsPrepended(int count);
    void IndexKeys();
    void IndexKey(const QVariant &value, TGridNode *node) const;
    void ClearKeys();
    TGridNodePtr NewNode() const;
    // Drops every row's node (the caller resets the model around it).
    void DropNodes();
    void Dropped(TGridNode *node);
    void Changed();

    QPointer<dataset::TDataSet> m_dataSet;
    std::vector<QMetaObject::Connection> m_links;
    TGridMode m_mode = TGridMode::LoadAll;
    int m_fetchHeld = 0;
    QString m_keyField;
    std::vector<TGridColumn> m_columns;
    mutable std::vector<int> m_fieldCache;
    TCriteriaList m_filter;
    bool m_filterActive = true;
    std::vector<TFooterItem> m_footer;

    // Partial mode: a row's node is made when the row is first asked for (a seek places hundreds of
    // thousands of rows, a screen of them is shown), and its model index carries no node.
    mutable std::vector<TGridNodePtr> m_top;
    mutable size_t m_topMade = 0; // the rows before it have their nodes
    bool m_flat = false;
    int m_groupNodes = 0;
    // Blocks of nodes, kept from one build of the rows to the next (a requery of a long log makes as many
    // nodes again): m_block is the one in use, m_blockUsed its nodes given out.
    struct NodeBlock {
        std::unique_ptr<TGridNode[]> Nodes;
        int Size = 0;
    };
    mutable std::vector<NodeBlock> m_nodeBlocks;
    mutable size_t m_block = 0;
    mutable int m_blockUsed = 0;
    // Gives the blocks back (no row left to show, or the model's end).
    void FreeNodes();
    // Integer keys (the QSO numbers) by their number, other keys by KeyText.
    // In partial mode only the rows read when they came are indexed at once (rows placed by their key
    // and read later would cost an index entry each for nothing): rows from m_keysIndexed on are found
    // by a walk, and indexed once the walks add up.
    mutable TGridKeyIndex m_intKeys;
    mutable int m_keysIndexed = 0;
    mutable int m_keyWalks = 0;
    void IndexKeysFrom(int row) const;
    // Partial mode: the rows from m_keysIndexed on as far as they are read.
    void IndexReadRows();
    mutable QHash<QString, TGridNode *> m_keys;
    int m_dataRows = 0;
    int m_totalRows = -1;

    int m_topRow = -1;
    TGridNode *m_focused = nullptr;
    int m_focusedColumn = 0;
    std::vector<TGridNode *> m_selected;
    int m_busy = 0;
    int m_updating = 0;
    bool m_pendingChange = false;
};

// The text of a key for look-up tables: kind and value, so that 7 and "7" stay apart.
QString KeyText(const QVariant &value);

} // namespace tnk::grid
