#pragma once

// Keeps a log grid's expanded, selected and focused rows across a re-run of its query: the state is
// recorded by key value and depth before the query runs and put back afterwards, with the grid's
// drawing off in between so that the operator sees one redraw.

#include "platform/grid/grid_model.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

namespace tnk::logview {

struct TNodeId {
    QVariant Value;
    int Level = 0;
    bool IsEmpty() const { return !Value.isValid(); }
};

struct TUpdateData {
    std::vector<TNodeId> ExpandedNodes;
    std::vector<TNodeId> SelectedNodes;
    TNodeId FocusedNode;
    int TopOffset = 0;
    int FocusedColumn = 0;
};

class TdxTreeListRefresher {
public:
    TdxTreeListRefresher() = default;
    virtual ~TdxTreeListRefresher();
    TdxTreeListRefresher(const TdxTreeListRefresher &) = delete;
    TdxTreeListRefresher &operator=(const TdxTreeListRefresher &) = delete;

    // 0 the instance (null when none), 1 the instance made on first need by `make`, 2 forget it.
    // Throws std::invalid_argument "Illegal request %d in AccessInstance" for any other request.
    static TdxTreeListRefresher *AccessInstance(int request,
                                                const std::function<TdxTreeListRefresher *()> &make = {});
    static void ReleaseInstance();

    virtual grid::TGridNode *FindNode(const TNodeId &id) const;
    virtual TNodeId GetNodeId(const grid::TGridNode *node) const;

    void SaveState();
    void RestoreState();
    grid::TGridModel *Grid() const { return m_grid; }
    void SetGrid(grid::TGridModel *grid) { m_grid = grid; }
    const TUpdateData &UpdateData() const { return m_data; }

protected:
    QPointer<grid::TGridModel> m_grid;
    TUpdateData m_data;
};

// For data-aware trees: a node by its key value, searched depth first.
class TdxDBTreeListRefresher : public TdxTreeListRefresher {
public:
    grid::TGridNode *FindNode(const TNodeId &id) const override;
    TNodeId GetNodeId(const grid::TGridNode *node) const override;
};

// For the log views' grid: a node through the grid's key look-up, then up to the recorded depth, so a
// group is found again through a data row inside it.
class TdxDBGridRefresher : public TdxDBTreeListRefresher {
public:
    static TdxDBGridRefresher &Instance(); // AccessInstance(1) on this class

    grid::TGridNode *FindNode(const TNodeId &id) const override;
    // Re-runs the grid's query; receives the keeper.
    std::function<void(TdxDBGridRefresher &)> OnRefresh;
    // Records, runs the query again (the procedure, else OnRefresh, else a re-open of the data set),
    // restores. Nothing unless the grid is idle and has an open data set.
    void RefreshGrid(grid::TGridModel *grid, const std::function<void(grid::TGridModel &)> &procedure = {});
    void Refresh(grid::TGridModel *grid) { RefreshGrid(grid); }
};

} // namespace tnk::logview
