#pragma once

// Incremental search in a grid: what the operator types finds the first data row, from the focused
// one on, whose value in the search column starts with the typed text (case ignored). That row is
// focused and selected, and the groups above it are opened. Rows inside closed groups are found too.

#include "platform/grid/grid_model.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

namespace tnk::grid {

class TGridIncSearch : public QObject {
    Q_OBJECT
public:
    explicit TGridIncSearch(TGridModel *model, QObject *parent = nullptr);

    // The column searched; another column starts a new search.
    void SetColumn(int column);
    int Column() const { return m_column; }
    // The text typed so far; empty when no search runs.
    QString Text() const { return m_text; }
    bool Active() const { return !m_text.isEmpty(); }

    // Adds typed characters. False when no row starts with the longer text: the text stays as it was.
    // When the focus was moved since the last find, the search starts anew from the focused row.
    bool Type(const QString &chars);
    // Drops the last character; the focused row still matches and stays.
    void Backspace();
    // The next (or previous) other row that starts with the text, wrapping round; false when none.
    bool FindNext(bool forward = true);
    void Clear();

private:
    bool Matches(const TGridNode *node, const QString &text) const;
    // The data rows in the order the grid shows them (group rows left out).
    std::vector<TGridNode *> DataRows() const;
    // The matching row nearest to the focused one: at or after it (skipSelf: after it), or before.
    TGridNode *Find(const QString &text, bool forward, bool skipSelf) const;
    void Focus(TGridNode *node);

    QPointer<TGridModel> m_model;
    int m_column = -1;
    QString m_text;
    const TGridNode *m_found = nullptr; // compared, never read: the row the search focused last
};

} // namespace tnk::grid
