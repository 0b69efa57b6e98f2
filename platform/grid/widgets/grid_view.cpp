#include "platform/grid/widgets/grid_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace tnk::grid {

namespace {

void Disconnect(std::vector<QMetaObject::Connection> &links)
{
    for (const auto &link : links)
        QObject::disconnect(link);
    links.clear();
}

// Runs f on every node of the model, parents before children.
void ForEachNode(const TGridModel &model, const std::function<void(TGridNode *)> &f)
{
    std::function<void(TGridNode *)> walk = [&](TGridNode *n) {
        f(n);
        for (auto &c : n->Children)
            walk(c.get());
    };
    for (const auto &t : model.TopNodes())
        walk(t.get());
}

struct Guard {
    explicit Guard(int &counter) : m_counter(counter) { ++m_counter; }
    ~Guard() { --m_counter; }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
    int &m_counter;
};

} // namespace

// ---- header -----------------------------------------------------------------------------------------

TGridHeader::TGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("GridHeader"));
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
}

void TGridHeader::SetTextRotation(int degrees)
{
    degrees = degrees == 90 ? 90 : 0;
    if (degrees == m_rotation)
        return;
    m_rotation = degrees;
    updateGeometry();
    emit geometriesChanged(); // the view makes room for the new height
    viewport()->update();
}

QSize TGridHeader::sizeHint() const
{
    QSize hint = QHeaderView::sizeHint();
    if (m_rotation == 0)
        return hint;
    int height = 0;
    for (int i = 0; i < count(); ++i)
        if (!isSectionHidden(i))
            height = std::max(height, sectionSizeFromContents(i).height());
    hint.setHeight(std::max(height, fontMetrics().height()));
    return hint;
}

QSize TGridHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QSize level = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (m_rotation == 0)
        return level;
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    return {fontMetrics().height() + 2 * margin, fontMetrics().horizontalAdvance(text) + 4 * margin};
}

void TGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (m_rotation == 0 || !rect.isValid()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The frame without text, then the caption turned so that it reads upwards.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text.clear();
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        option.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                          : QStyleOptionHeader::SortUp;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);

    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    painter->save();
    painter->setClipRect(rect);
    painter->translate(rect.left(), rect.bottom());
    painter->rotate(-90);
    const QRect turned(2 * margin, 0, rect.height() - 4 * margin, rect.width());
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(turned, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

// ---- view -------------------------------------------------------------------------------------------

TGridView::TGridView(QWidget *parent) : QTreeView(parent), m_header(new TGridHeader(this))
{
    setObjectName(QStringLiteral("GridView"));
    setHeader(m_header);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_header, &QHeaderView::sectionClicked, this, &TGridView::HeaderClicked);
    connect(m_header, &QHeaderView::sectionResized, this, &TGridView::SectionResized);
    connect(m_header, &QHeaderView::sectionMoved, this, &TGridView::SectionMoved);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &i) { ExpandedChanged(i, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &i) { ExpandedChanged(i, false); });
}

TGridView::~TGridView()
{
    if (m_model)
        m_model->RedrawHook = nullptr;
}

void TGridView::SetGridModel(TGridModel *model)
{
    Disconnect(m_links);
    if (m_model)
        m_model->RedrawHook = nullptr;
    m_model = model;
    setModel(model);
    if (!model)
        return;
    model->RedrawHook = [view = QPointer<TGridView>(this)](bool on) {
        if (!view)
            return;
        view->setUpdatesEnabled(on);
        if (on)
            view->viewport()->update();
    };
    m_links.push_back(connect(model, &TGridModel::ViewStateChanged, this, [this] {
        if (!m_syncing)
            ApplyNodes();
    }));
    m_links.push_back(connect(model, &QAbstractItemModel::modelReset, this, &TGridView::SyncFromModel));
    m_links.push_back(connect(model, &TGridModel::ColumnsChanged, this, &TGridView::ApplyColumns));
    m_links.push_back(connect(model, &QAbstractItemModel::rowsInserted, this, [this] { ApplyNodes(); }));
    SyncFromModel();
}

void TGridView::SyncFromModel()
{
    ApplyColumns();
    ApplyNodes();
}

void TGridView::ApplyColumns()
{
    if (!m_model)
        return;
    Guard guard(m_syncing);
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    for (int i = 0; i < m_model->ColumnCount(); ++i) {
        const TGridColumn &c = m_model->Column(i);
        // The model keeps the order of the columns; the header shows it as it is.
        if (m_header->visualIndex(i) != i)
            m_header->moveSection(m_header->visualIndex(i), i);
        setColumnHidden(i, !c.Visible);
        setColumnWidth(i, c.Width);
        if (c.SortIndex == 0)
            sortColumn = i, sortOrder = c.SortOrder;
    }
    m_header->setSortIndicatorShown(sortColumn >= 0);
    m_header->setSortIndicator(sortColumn, sortOrder);
}

void TGridView::ApplyNodes()
{
    if (!m_model || !selectionModel())
        return;
    Guard guard(m_syncing);
    QItemSelection selection;
    const int lastColumn = std::max(0, m_model->ColumnCount() - 1);
    ForEachNode(*m_model, [&](TGridNode *n) {
        if (n->IsGroup()) {
            const QModelIndex index = m_model->IndexOf(n);
            setFirstColumnSpanned(n->IndexInParent, index.parent(), true);
            setExpanded(index, n->Expanded);
        }
        if (n->Selected)
            selection.select(m_model->IndexOf(n), m_model->IndexOf(n, lastColumn));
    });
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (TGridNode *focused = m_model->FocusedNode())
        selectionModel()->setCurrentIndex(m_model->IndexOf(focused, m_model->FocusedColumn()),
                                          QItemSelectionModel::NoUpdate);
    else
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    if (TGridNode *top = m_model->VisibleNode(m_model->TopRow())) {
        executeDelayedItemsLayout();
        scrollTo(m_model->IndexOf(top), QAbstractItemView::PositionAtTop);
    }
}

void TGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (!m_model || m_syncing)
        return;
    Guard guard(m_syncing);
    m_model->SetFocusedNode(m_model->NodeOf(current));
    if (current.isValid())
        m_model->SetFocusedColumn(current.column());
}

void TGridView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    if (!m_model || m_syncing)
        return;
    Guard guard(m_syncing);
    m_model->BeginUpdate();
    for (const QModelIndex &i : deselected.indexes())
        if (i.column() == 0 && !selectionModel()->isRowSelected(i.row(), i.parent()))
            m_model->SetSelected(m_model->NodeOf(i), false);
    for (const QModelIndex &i : selected.indexes())
        if (i.column() == 0)
            m_model->SetSelected(m_model->NodeOf(i), true);
    m_model->EndUpdate();
}

void TGridView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    if (dy != 0)
        WriteTopRow();
}

void TGridView::WriteTopRow()
{
    if (!m_model || m_syncing)
        return;
    const QModelIndex top = indexAt(QPoint(0, 0));
    if (!top.isValid())
        return;
    Guard guard(m_syncing);
    m_model->SetTopRow(m_model->AbsoluteVisibleIndex(m_model->NodeOf(top)));
}

void TGridView::ExpandedChanged(const QModelIndex &index, bool expanded)
{
    if (!m_model || m_syncing)
        return;
    Guard guard(m_syncing);
    m_model->SetExpanded(m_model->NodeOf(index), expanded);
}

void TGridView::HeaderClicked(int section)
{
    if (!m_model || section < 0 || section >= m_model->ColumnCount())
        return;
    const TGridColumn &c = m_model->Column(section);
    const Qt::SortOrder order =
        c.SortIndex >= 0 && c.SortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // Shift adds the column to the sort, as in the grids the operators know.
    m_model->SortBy(section, order, QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
    m_model->Rebuild();
}

void TGridView::SectionResized(int section, int, int newSize)
{
    if (m_model && !m_syncing && section < m_model->ColumnCount() && newSize > 0)
        m_model->Column(section).Width = newSize;
}

void TGridView::SectionMoved(int logical, int oldVisual, int newVisual)
{
    Q_UNUSED(logical);
    if (!m_model || m_syncing)
        return;
    {
        // Put the header back; the model's reset then shows the new order.
        Guard guard(m_syncing);
        m_header->moveSection(newVisual, oldVisual);
    }
    m_model->MoveColumn(oldVisual, newVisual);
}

int TGridView::BestFitWidth(int column, bool shownRowsOnly) const
{
    if (!m_model || column < 0 || column >= m_model->ColumnCount())
        return 0;
    const QFontMetrics metrics(font());
    const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 6;
    const TGridColumn &c = m_model->Column(column);
    int width = m_header->sectionSizeFromContents(column).width();
    if (c.Kind == TColumnKind::Check) {
        width = std::max(width, style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + margin);
        return width;
    }
    // Group rows span the whole line and do not count.
    const auto measure = [&](TGridNode *n) {
        if (!n || n->IsGroup())
            return;
        int w =
            metrics.horizontalAdvance(m_model->DisplayText(column, m_model->NodeValue(n, column))) + margin;
        if (column == 0 && header()->logicalIndexAt(0) == 0)
            w += indentation() * (n->Level + (rootIsDecorated() ? 1 : 0));
        width = std::max(width, w);
    };
    if (!shownRowsOnly) {
        ForEachNode(*m_model, measure);
        return width;
    }
    // A view not laid out yet counts a screenful from the first row.
    const int rowHeight = std::max(1, metrics.height());
    const int rows = std::max(viewport()->height() / rowHeight + 1, 40);
    QModelIndex index = indexAt(QPoint(1, 1));
    if (!index.isValid() && m_model->rowCount() > 0)
        index = m_model->index(0, 0);
    for (int i = 0; i < rows && index.isValid(); ++i, index = indexBelow(index))
        measure(m_model->NodeOf(index));
    return width;
}

void TGridView::BestFit(int column, bool shownRowsOnly)
{
    const int width = BestFitWidth(column, shownRowsOnly);
    if (width > 0) {
        setColumnWidth(column, width); // SectionResized writes it to the model
        if (m_model)
            m_model->Column(column).Width = width;
    }
}

void TGridView::BestFitAll(bool shownRowsOnly)
{
    if (m_model)
        for (int i = 0; i < m_model->ColumnCount(); ++i)
            if (m_model->Column(i).Visible)
                BestFit(i, shownRowsOnly);
}

// ---- filter bar -------------------------------------------------------------------------------------

TGridFilterBar::TGridFilterBar(QWidget *parent)
    : QWidget(parent), m_text(new QLabel(this)), m_clear(new QToolButton(this))
{
    setObjectName(QStringLiteral("FilterBar"));
    m_text->setObjectName(QStringLiteral("FilterText"));
    m_text->setTextFormat(Qt::PlainText);
    m_clear->setObjectName(QStringLiteral("ClearFilter"));
    m_clear->setText(QStringLiteral("X"));
    m_clear->setAutoRaise(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(m_clear);
    layout->addWidget(m_text, 1);
    connect(m_clear, &QToolButton::clicked, this, &TGridFilterBar::ClearFilter);
    setVisible(false);
}

void TGridFilterBar::SetGridModel(TGridModel *model)
{
    Disconnect(m_links);
    m_model = model;
    if (model) {
        m_links.push_back(connect(model, &QAbstractItemModel::modelReset, this, &TGridFilterBar::Refresh));
        m_links.push_back(connect(model, &TGridModel::ViewStateChanged, this, &TGridFilterBar::Refresh));
    }
    Refresh();
}

void TGridFilterBar::Refresh()
{
    const QString text = m_model ? m_model->FilterText() : QString();
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

QString TGridFilterBar::Text() const
{
    return m_text->text();
}

void TGridFilterBar::ClearFilter()
{
    if (!m_model)
        return;
    m_model->ClearFilter();
    m_model->Rebuild(); // the reset refreshes the bar
}

// ---- control ----------------------------------------------------------------------------------------

TGridControl::TGridControl(QWidget *parent)
    : QWidget(parent), m_view(new TGridView(this)), m_filterBar(new TGridFilterBar(this)),
      m_footer(new QLabel(this)), m_groupPanel(new QLabel(this))
{
    setObjectName(QStringLiteral("GridControl"));
    m_groupPanel->setObjectName(QStringLiteral("GroupPanel"));
    m_groupPanel->setVisible(false);
    m_footer->setObjectName(QStringLiteral("GridFooter"));
    m_footer->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_groupPanel);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_filterBar);
}

void TGridControl::SetGridModel(TGridModel *model)
{
    Disconnect(m_links);
    m_model = model;
    m_view->SetGridModel(model);
    m_filterBar->SetGridModel(model);
    if (model) {
        m_links.push_back(
            connect(model, &QAbstractItemModel::modelReset, this, &TGridControl::RefreshFooter));
        m_links.push_back(connect(model, &TGridModel::FooterChanged, this, &TGridControl::RefreshFooter));
    }
    RefreshFooter();
}

void TGridControl::RefreshFooter()
{
    const QString text = m_model ? m_model->FooterText(nullptr).trimmed() : QString();
    m_footer->setText(text);
    m_footer->setVisible(!text.isEmpty());
}

} // namespace tnk::grid
