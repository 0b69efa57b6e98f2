/*
 * Moves a grid's focus to a data row whose value in one column starts with the text typed so far.
 * Type and FindNext ask Find for a row and hand it to Focus, which opens the groups above it. The
 * text, the column and the row focused last are the state they share: once the model's focus is on
 * another node, Type starts over and FindNext does nothing. A model reset ends the search, because
 * its nodes may be gone by then.
 */
#include "platform/grid/grid_inc_search.h"

#include <algorithm>
#include <functional>

namespace tnk::grid {

TGridIncSearch::TGridIncSearch(TGridModel *model, QObject *parent) : QObject(parent), m_model(model)
{
    // the nodes are new after a rebuild
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, &TGridIncSearch::Clear);
}

void TGridIncSearch::SetColumn(int column)
{
    if (column != m_column)
        Clear();
    m_column = column;
}

void TGridIncSearch::Clear()
{
    m_text.clear();
    m_found = nullptr;
}

bool TGridIncSearch::Matches(const TGridNode *node, const QString &text) const
{
    return node && !node->IsGroup() &&
           m_model->NodeValue(node, m_column).toString().startsWith(text, Qt::CaseInsensitive);
}

std::vector<TGridNode *> TGridIncSearch::DataRows() const
{
    std::vector<TGridNode *> rows;
    std::function<void(TGridNode *)> walk = [&](TGridNode *node) {
        if (!node->IsGroup())
            rows.push_back(node);
        for (const auto &child : node->Children)
            walk(child.get());
    };
    for (const auto &top : m_model->TopNodes())
        walk(top.get());
    return rows;
}

TGridNode *TGridIncSearch::Find(const QString &text, bool forward, bool skipSelf) const
{
    const std::vector<TGridNode *> rows = DataRows();
    if (rows.empty())
        return nullptr;
    const int count = int(rows.size());
    // a focused group row: its first data row is where the search starts
    const TGridNode *focused = m_model->FocusedNode();
    while (focused && focused->IsGroup() && focused->HasChildren())
        focused = focused->Children.front().get();
    const auto at = std::find(rows.begin(), rows.end(), focused);
    const int start = at == rows.end() ? 0 : int(at - rows.begin());
    const int step = forward ? 1 : -1;
    for (int i = skipSelf ? 1 : 0; i < count; ++i) {
        // The double remainder keeps the place in range going backwards: with 5 rows, start 0 and
        // step -1, i = 1 gives (-1 % 5 + 5) % 5 = 4, the last row.
        TGridNode *row = rows[size_t(((start + i * step) % count + count) % count)];
        if (Matches(row, text))
            return row;
    }
    return nullptr;
}

void TGridIncSearch::Focus(TGridNode *node)
{
    // The bracket joins the changes below into one view-state signal, sent by EndUpdate.
    m_model->BeginUpdate();
    for (TGridNode *group = node->Parent; group; group = group->Parent)
        m_model->SetExpanded(group, true);
    m_model->ClearSelection();
    m_model->SetSelected(node, true);
    m_model->SetFocusedNode(node);
    m_model->SetFocusedColumn(m_column);
    m_model->EndUpdate();
    m_found = node;
}

bool TGridIncSearch::Type(const QString &chars)
{
    if (!m_model || m_column < 0 || m_column >= m_model->ColumnCount() || chars.isEmpty())
        return false;
    if (m_model->FocusedNode() != m_found)
        Clear(); // the operator moved: a new search from there
    // The longer text is tried before it is stored, so a character that finds nothing leaves the
    // text and the focus as they were. The search includes the focused row itself, which may still
    // match.
    const QString text = m_text + chars;
    TGridNode *row = Find(text, true, false);
    if (!row)
        return false;
    m_text = text;
    Focus(row);
    return true;
}

void TGridIncSearch::Backspace()
{
    m_text.chop(1);
    if (m_text.isEmpty())
        Clear();
}

bool TGridIncSearch::FindNext(bool forward)
{
    if (!m_model || !Active() || m_model->FocusedNode() != m_found)
        return false;
    TGridNode *row = Find(m_text, forward, true);
    if (!row || row == m_found)
        return false;
    Focus(row);
    return true;
}

} // namespace tnk::grid
