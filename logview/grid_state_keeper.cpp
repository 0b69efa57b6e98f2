/*
 * Carries a grid's expanded, selected and focused nodes over a rebuild of its rows. RefreshGrid
 * drives the cycle: SaveState turns nodes into ids through the virtual GetNodeId, the query runs,
 * and RestoreState turns the ids back into nodes through the virtual FindNode. A class must
 * therefore override the two as a matching pair. One keeper is shared through a static slot, so
 * m_grid and m_data live on between calls.
 */
#include "logview/grid_state_keeper.h"

#include "platform/dataset/dataset.h"

namespace tnk::logview {

using grid::TGridNode;

namespace {

TdxTreeListRefresher *&Slot()
{
    static TdxTreeListRefresher *instance = nullptr;
    return instance;
}

bool Supported(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

bool SameValue(const QVariant &a, const QVariant &b)
{
    return grid::KeyText(a) == grid::KeyText(b);
}

} // namespace

TdxTreeListRefresher::~TdxTreeListRefresher()
{
    // A keeper that was forgotten by request 2, or built outside the slot, must not empty it for
    // the current holder.
    if (Slot() == this)
        Slot() = nullptr;
}

TdxTreeListRefresher *
TdxTreeListRefresher::AccessInstance(int request, const std::function<TdxTreeListRefresher *()> &make)
{
    switch (request) {
    case 0:
        return Slot();
    case 1:
        // The maker runs on an empty slot; once a keeper is there, whatever class it has, a later
        // maker is ignored. Instance relies on this and checks the class itself.
        if (!Slot())
            Slot() = make ? make() : new TdxTreeListRefresher;
        return Slot();
    case 2:
        // Forgets without deleting: the object lives on and belongs to whoever still has its
        // pointer. ReleaseInstance is the call that destroys it.
        Slot() = nullptr;
        return nullptr;
    default:
        throw std::invalid_argument(
            QStringLiteral("Illegal request %1 in AccessInstance").arg(request).toStdString());
    }
}

void TdxTreeListRefresher::ReleaseInstance()
{
    delete Slot(); // the destructor clears the slot
}

TGridNode *TdxTreeListRefresher::FindNode(const TNodeId &) const
{
    // With this class alone a restore finds no node, so it ends with no selection, the groups
    // collapsed and just the focused column put back.
    return nullptr;
}

TNodeId TdxTreeListRefresher::GetNodeId(const TGridNode *) const
{
    return {};
}

void TdxTreeListRefresher::SaveState()
{
    // With no visible rows the record from the last save stays as it was.
    if (!m_grid || m_grid->VisibleCount() == 0)
        return;
    m_data.ExpandedNodes.clear();
    std::function<void(const TGridNode *)> walk = [&](const TGridNode *n) {
        if (!n->Expanded)
            return; // below a collapsed node nothing counts
        m_data.ExpandedNodes.push_back(GetNodeId(n));
        for (const auto &c : n->Children)
            walk(c.get());
    };
    // Rows without groups have nothing to expand (and a long log's rows are not walked).
    if (m_grid->HasGroups())
        for (const auto &t : m_grid->TopNodes())
            walk(t.get());
    m_data.SelectedNodes.clear();
    for (const TGridNode *n : m_grid->SelectedNodes())
        if (n)
            m_data.SelectedNodes.push_back(GetNodeId(n));
    m_data.FocusedNode = {};
    if (const TGridNode *focused = m_grid->FocusedNode()) {
        m_data.FocusedNode = GetNodeId(focused);
        // The focused row's distance below the top row: index 25 with top row 20 gives 5. Without
        // a focused node the old offset stays, but RestoreState reads it just when the focus id is
        // set.
        m_data.TopOffset = m_grid->AbsoluteVisibleIndex(focused) - m_grid->TopRow();
    }
    m_data.FocusedColumn = m_grid->FocusedColumn();
}

void TdxTreeListRefresher::RestoreState()
{
    if (!m_grid || m_grid->VisibleCount() == 0)
        return;
    m_grid->BeginUpdate();
    try {
        m_grid->ClearSelection();
        for (const TNodeId &id : m_data.SelectedNodes)
            if (TGridNode *n = FindNode(id))
                m_grid->SetSelected(n, true);
        // Collapsing first leaves closed any group that was not recorded as expanded. The recorded
        // ids follow with parents before their children, as the walk stored them.
        m_grid->CollapseAll();
        for (const TNodeId &id : m_data.ExpandedNodes)
            if (TGridNode *n = FindNode(id))
                m_grid->SetExpanded(n, true);
    } catch (...) {
        m_grid->EndUpdate();
        throw;
    }
    m_grid->EndUpdate();
    if (!m_data.FocusedNode.IsEmpty())
        if (TGridNode *n = FindNode(m_data.FocusedNode)) {
            m_grid->SetFocusedNode(n);
            // Puts the row back at its old height in the window: now at index 40 with offset 5,
            // the top row becomes 35. At index 2 the difference is -3, so the top row is held at
            // 0.
            m_grid->SetTopRow(std::max(0, m_grid->AbsoluteVisibleIndex(n) - m_data.TopOffset));
        }
    m_grid->SetFocusedColumn(m_data.FocusedColumn);
}

TNodeId TdxDBTreeListRefresher::GetNodeId(const TGridNode *node) const
{
    if (!node || !m_grid)
        return {};
    // A group node goes by the key of its first data row; finding that row finds the group again.
    const TGridNode *row = node;
    while (row->IsGroup() && row->HasChildren())
        row = row->Children.front().get();
    // The level is the node's own, not the data row's: a group at level 0 whose first row has key
    // 17 gets {17, 0}, while that row itself gets {17, 1}.
    return {m_grid->KeyValue(row), node->Level};
}

TGridNode *TdxDBTreeListRefresher::FindNode(const TNodeId &id) const
{
    if (!m_grid || !Supported(id.Value))
        return nullptr;
    TGridNode *found = nullptr;
    std::function<void(TGridNode *)> walk = [&](TGridNode *n) {
        if (found)
            return;
        if (SameValue(GetNodeId(n).Value, id.Value)) {
            found = n;
            return;
        }
        for (auto &c : n->Children)
            walk(c.get());
    };
    for (const auto &t : m_grid->TopNodes())
        walk(t.get());
    return found;
}

TdxDBGridRefresher &TdxDBGridRefresher::Instance()
{
    TdxTreeListRefresher *keeper = AccessInstance(1, [] { return new TdxDBGridRefresher; });
    auto *grid = dynamic_cast<TdxDBGridRefresher *>(keeper);
    if (!grid) {
        // Another class holds the slot: the log views need this one.
        ReleaseInstance();
        // The release emptied the slot, so this maker does run and the static cast holds. Pointers
        // to the former keeper are dangling from here on.
        grid = static_cast<TdxDBGridRefresher *>(AccessInstance(1, [] { return new TdxDBGridRefresher; }));
    }
    return *grid;
}

TGridNode *TdxDBGridRefresher::FindNode(const TNodeId &id) const
{
    if (!m_grid || id.IsEmpty())
        return nullptr;
    TGridNode *node = m_grid->FindNodeByKey(id.Value);
    // Climbs from the data row to the recorded depth: a row at level 2 sought for level 1 yields
    // its parent. A row already at or above that depth is returned as it is.
    while (node && node->Level > id.Level)
        node = node->Parent;
    return node;
}

void TdxDBGridRefresher::RefreshGrid(grid::TGridModel *grid,
                                     const std::function<void(grid::TGridModel &)> &procedure)
{
    // A null grid means the one used last. The QPointer turns null when that grid is destroyed,
    // which the next test catches.
    if (grid)
        m_grid = grid;
    if (!m_grid || !m_grid->IsIdle() || !m_grid->DataSet())
        return;
    grid::TGridModel &g = *m_grid;
    if (g.RedrawHook)
        g.RedrawHook(false);
    try {
        SaveState();
        if (procedure)
            procedure(g);
        else if (OnRefresh)
            OnRefresh(*this);
        else {
            g.DataSet()->Close();
            g.DataSet()->Open();
            g.Rebuild();
        }
        RestoreState();
    } catch (...) {
        // The grid is tested again because the procedure may have destroyed it. Drawing comes back
        // on before the exception goes on, or the grid would stay frozen.
        if (m_grid && m_grid->RedrawHook)
            m_grid->RedrawHook(true);
        throw;
    }
    if (m_grid && m_grid->RedrawHook)
        m_grid->RedrawHook(true);
}

} // namespace tnk::logview
