#include "platform/grid/widgets/grid_view.h"

#include "platform/grid/widgets/db_grid.h"
#include "platform/grid/widgets/grid_filter_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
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

// The view laying out or following its model fetches no rows: only a scroll of the operator's does.
struct FetchHold {
    explicit FetchHold(TGridModel &model) : m_model(model) { m_model.HoldFetching(true); }
    ~FetchHold() { m_model.HoldFetching(false); }
    FetchHold(const FetchHold &) = delete;
    FetchHold &operator=(const FetchHold &) = delete;
    TGridModel &m_model;
};

// The answer kept for the key, else the one measured, kept: the store is emptied when it holds `bound`.
template <typename Key, typename Value, typename Measure>
Value Kept(QHash<Key, Value> &kept, const Key &key, qsizetype bound, Measure measure)
{
    if (const auto it = kept.constFind(key); it != kept.constEnd())
        return *it;
    const Value value = measure();
    if (kept.size() >= bound)
        kept.clear();
    kept.insert(key, value);
    return value;
}

// What the style's size of a cell depends on: the cell's option as the delegate fills it in.
struct CellSizeKey {
    QString Text;
    QFont Font;
    const QStyle *Style = nullptr;
    QRect Rect;
    QSize DecorationSize;
    qint64 Icon = 0;
    int Features = 0;
    int State = 0;
    int Check = 0;
    int Position = 0;
    int Placing = 0; // decoration position, alignments, direction, elision
    bool operator==(const CellSizeKey &o) const
    {
        return Text == o.Text && Font == o.Font && Style == o.Style && Rect == o.Rect &&
               DecorationSize == o.DecorationSize && Icon == o.Icon && Features == o.Features &&
               State == o.State && Check == o.Check && Position == o.Position && Placing == o.Placing;
    }
};

size_t qHash(const CellSizeKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.Text, k.Font, k.Rect.width(), k.Rect.height(), k.Features, k.State, k.Check);
}

// The tree measures the cells of the first row on every layout (its rows are of one height), and the
// style lays out each cell's text to answer: the answers are kept by the cell's option.
class CellSizeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.data(Qt::SizeHintRole).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget *widget = cell.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const CellSizeKey key{cell.text,
                              cell.font,
                              style,
                              cell.rect,
                              cell.decorationSize,
                              cell.icon.isNull() ? 0 : cell.icon.cacheKey(),
                              int(cell.features),
                              int(cell.state),
                              int(cell.checkState),
                              int(cell.viewItemPosition),
                              int(cell.decorationPosition) | int(cell.displayAlignment) << 2 |
                                  int(cell.decorationAlignment) << 11 | int(cell.direction) << 20 |
                                  int(cell.textElideMode) << 22 | int(cell.showDecorationSelected) << 24};
        // Bounded: a long session shows many first rows. Measured as the base class answers, from the
        // option already filled in.
        return Kept(m_sizes, key, 4096,
                    [&] { return style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), widget); });
    }
    // A style sheet changes the style's answers without another style.
    void Forget() { m_sizes.clear(); }

private:
    mutable QHash<CellSizeKey, QSize> m_sizes;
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
    const QString key = SectionSizeKey(logicalIndex);
    if (key.isEmpty())
        return MeasuredSectionSize(logicalIndex);
    // Bounded: captions are few, but a long session may rename them often.
    return Kept(m_sectionSizes, key, 1024, [&] { return MeasuredSectionSize(logicalIndex); });
}

QSize TGridHeader::MeasuredSectionSize(int logicalIndex) const
{
    const QSize level = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (m_rotation == 0)
        return level;
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    return {fontMetrics().height() + 2 * margin, fontMetrics().horizontalAdvance(text) + 4 * margin};
}

QString TGridHeader::SectionSizeKey(int logicalIndex) const
{
    const QAbstractItemModel *source = model();
    if (!source || logicalIndex < 0)
        return {};
    // A model that sizes, sets the font of or decorates a caption itself is asked every time.
    for (const int role : {int(Qt::SizeHintRole), int(Qt::FontRole), int(Qt::DecorationRole)})
        if (source->headerData(logicalIndex, orientation(), role).isValid())
            return {};
    ensurePolished();
    int sort = 0;
    if (isSortIndicatorShown())
        sort = sortIndicatorSection() != logicalIndex ? 1 : sortIndicatorOrder() == Qt::AscendingOrder ? 2 : 3;
    QString key = source->headerData(logicalIndex, orientation()).toString();
    key += QChar(u'0' + sort + (m_rotation == 0 ? 0 : 4));
    return key;
}

void TGridHeader::changeEvent(QEvent *event)
{
    // The sizes kept are of the font and the style (a style sheet's too) they were measured in.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        m_sectionSizes.clear();
    QHeaderView::changeEvent(event);
}

void TGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (m_rotation == 0 || !rect.isValid()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        PaintFilterButton(painter, rect, logicalIndex);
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
    PaintFilterButton(painter, rect, logicalIndex);
}

void TGridHeader::SetFilterButtons(bool on)
{
    m_filterButtons = on;
    viewport()->update();
}

QRect TGridHeader::FilterButtonRect(int logicalIndex) const
{
    if (!m_filterButtons || logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex))
        return {};
    const int size = std::min(14, height() - 4);
    const int right = sectionViewportPosition(logicalIndex) + sectionSize(logicalIndex) - 3;
    return {right - size, (height() - size) / 2, size, size};
}

void TGridHeader::PaintFilterButton(QPainter *painter, const QRect &, int logicalIndex) const
{
    const QRect button = FilterButtonRect(logicalIndex);
    if (!button.isValid())
        return;
    const auto *grid = qobject_cast<const TGridModel *>(model());
    const bool filtered = grid && ColumnFilter(grid->Filter(), logicalIndex);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor colour = filtered ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
    painter->setPen(colour);
    painter->setBrush(colour);
    const QPointF c = QRectF(button).center();
    const qreal w = button.width() / 3.0;
    const QPointF arrow[3] = {{c.x() - w, c.y() - w / 2}, {c.x() + w, c.y() - w / 2}, {c.x(), c.y() + w / 2}};
    painter->drawPolygon(arrow, 3);
    painter->restore();
}

void TGridHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int section = logicalIndexAt(at);
    if (event->button() == Qt::LeftButton && FilterButtonRect(section).contains(at)) {
        m_pressed = -1;
        emit FilterButtonClicked(section);
        event->accept();
        return;
    }
    m_pressed = event->button() == Qt::LeftButton ? section : -1;
    m_pressAt = at;
    QHeaderView::mousePressEvent(event);
}

void TGridHeader::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int margin = QApplication::startDragDistance();
    if (m_pressed >= 0 && (event->buttons() & Qt::LeftButton) &&
        (at.y() < -margin || at.y() > height() + margin)) {
        const int section = m_pressed;
        m_pressed = -1;
        DragColumn(section, m_pressAt);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void TGridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = -1;
    QHeaderView::mouseReleaseEvent(event);
}

void TGridHeader::DragColumn(int logicalIndex, const QPoint &releaseAt)
{
    {
        // The header's own move of the section ends where it began, without a click.
        const QSignalBlocker quiet(this);
        QMouseEvent back(QEvent::MouseMove, releaseAt, mapToGlobal(releaseAt), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QHeaderView::mouseMoveEvent(&back);
        QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, mapToGlobal(releaseAt), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QHeaderView::mouseReleaseEvent(&release);
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(GridColumnMimeData(logicalIndex));
    const QRect section(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
    drag->setPixmap(viewport()->grab(section));
    drag->exec(Qt::MoveAction);
}

// ---- view -------------------------------------------------------------------------------------------

TGridView::TGridView(QWidget *parent) : QTreeView(parent), m_header(new TGridHeader(this))
{
    setObjectName(QStringLiteral("GridView"));
    setHeader(m_header);
    // The tree view makes its header clickable only with its own sorting, which the grid does not use.
    m_header->setSectionsClickable(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setItemDelegate(new CellSizeDelegate(this));
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_header, &QHeaderView::sectionClicked, this, &TGridView::HeaderClicked);
    // A column's new width is painted with the view's next paint: the tree view's own way, a timer,
    // paints the view a second time after a load has fitted its columns and it has been painted.
    disconnect(m_header, SIGNAL(sectionResized(int, int, int)), this, SLOT(columnResized(int, int, int)));
    connect(m_header, &QHeaderView::sectionResized, this, &TGridView::SectionResized);
    connect(m_header, &QHeaderView::sectionMoved, this, &TGridView::SectionMoved);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &i) { ExpandedChanged(i, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &i) { ExpandedChanged(i, false); });
    // The tree view's own bar scrolls the rows placed; the operator sees and moves the result's bar in
    // its place, beside it in the same frame.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_resultBar = new QScrollBar(Qt::Vertical, this);
    m_resultBar->setObjectName(QStringLiteral("ResultScrollBar"));
    addScrollBarWidget(m_resultBar, Qt::AlignBottom);
    verticalScrollBar()->hide();
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, &TGridView::UpdateResultBar);
    connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, this, &TGridView::UpdateResultBar);
    connect(m_resultBar, &QAbstractSlider::valueChanged, this, [this](int value) {
        if (!m_barSyncing)
            ShowResultRow(value);
    });
}

void TGridView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange)
        if (auto *cells = dynamic_cast<CellSizeDelegate *>(itemDelegate()))
            cells->Forget();
    QTreeView::changeEvent(event);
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
    // The whole result counted, or more rows of it known.
    m_links.push_back(connect(model, &TGridModel::FooterChanged, this, &TGridView::UpdateResultBar));
    SyncFromModel();
}

bool TGridView::ResultRowsPlaced() const
{
    return m_model && m_model->Mode() == TGridMode::Partial && !m_model->HasGroups();
}

void TGridView::updateGeometries()
{
    QTreeView::updateGeometries();
    UpdateResultBar();
}

void TGridView::UpdateResultBar()
{
    if (m_barSyncing)
        return;
    const Guard guard(m_barSyncing);
    const QScrollBar *own = verticalScrollBar();
    // Showing the bar narrows the rows, which may change the page: a second round takes that in.
    for (int round = 0; round < 2; ++round) {
        int maximum = own->maximum();
        int value = own->value();
        if (ResultRowsPlaced()) {
            // Per row: the own bar's value is the first row shown, its page the rows a screen shows.
            const int before = std::max(0, m_model->RowsBefore());
            maximum = std::max(0, m_model->ResultRows() - own->pageStep());
            value = std::min(maximum, before + value);
        }
        m_resultBar->setRange(0, maximum);
        m_resultBar->setPageStep(own->pageStep());
        m_resultBar->setSingleStep(own->singleStep());
        m_resultBar->setValue(value);
        // The frame shows the bars while the result's bar has a way to go, the rows placed fitting or not.
        const Qt::ScrollBarPolicy policy =
            maximum > own->maximum() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
        if (policy == verticalScrollBarPolicy())
            break;
        setVerticalScrollBarPolicy(policy);
    }
}

void TGridView::ShowResultRow(int place)
{
    if (!ResultRowsPlaced()) {
        verticalScrollBar()->setValue(place);
        return;
    }
    QScrollBar *own = verticalScrollBar();
    const int page = std::max(1, own->pageStep());
    int before = std::max(0, m_model->RowsBefore());
    int row = place - before;
    if (row < 0 && m_model->HeadPending()) {
        // Above the rows placed: a few are placed in front, the rows shown staying; far above, the rows
        // there are placed in place of these.
        if (-row <= TGridModel::kPlacedNear)
            m_model->PlaceBefore(-row + page);
        else if (!m_model->PlaceAround(place))
            m_model->PlaceHead();
    } else if (row + page > m_model->VisibleCount() && m_model->canFetchMore({})) {
        // Below them: placed on as far as a screen from there, or far below, placed there.
        const int wanted = row + page;
        const bool far = wanted - m_model->VisibleCount() > TGridModel::kPlacedNear;
        if (!far || !m_model->PlaceAround(place))
            m_model->PlaceAfter(wanted - m_model->VisibleCount());
    }
    before = std::max(0, m_model->RowsBefore());
    executeDelayedItemsLayout();
    {
        const Guard guard(m_barSyncing);
        own->setValue(place - before);
    }
    UpdateResultBar();
}

void TGridView::wheelEvent(QWheelEvent *event)
{
    // The wheel turns the result's bar: above and below the rows placed it goes on into the result.
    if (std::abs(event->angleDelta().y()) >= std::abs(event->angleDelta().x())) {
        QCoreApplication::sendEvent(m_resultBar, event);
        return;
    }
    QTreeView::wheelEvent(event);
}

int TGridView::RowsOnScreen() const
{
    const QModelIndex top = indexAt(QPoint(1, 1));
    const int height = top.isValid() ? visualRect(top).height() : fontMetrics().height();
    return std::max(1, viewport()->height() / std::max(1, height));
}

void TGridView::doItemsLayout()
{
    if (!m_model) {
        QTreeView::doItemsLayout();
        return;
    }
    {
        const FetchHold hold(*m_model);
        QTreeView::doItemsLayout();
    }
    // A row is at least a line of the font high: only fewer rows than lines ask for the row's height.
    const int rows = m_model->rowCount();
    const int lines = viewport()->height() / std::max(1, fontMetrics().height()) + 1;
    if (rows < lines && rows * std::max(1, sizeHintForRow(0)) < viewport()->height() &&
        m_model->canFetchMore({})) {
        m_model->fetchMore({});
        if (m_model->rowCount() > rows)
            QTreeView::doItemsLayout(); // again, with the next rows (it fetches for itself)
    }
    // The last rows of the result placed from a row near its end leave the screen half empty: the rows
    // before them fill it (the view then shows its last screen, the rows there staying on it).
    const int placed = m_model->rowCount();
    if (!m_filling && ResultRowsPlaced() && m_model->HeadPending() && placed < lines &&
        placed * std::max(1, sizeHintForRow(0)) < viewport()->height()) {
        const Guard filling(m_filling);
        if (m_model->PlaceBefore(lines - placed) > 0)
            QTreeView::doItemsLayout();
    }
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
    const FetchHold hold(*m_model);
    QItemSelection selection;
    const int lastColumn = std::max(0, m_model->ColumnCount() - 1);
    if (m_model->HasGroups()) {
        ForEachNode(*m_model, [&](TGridNode *n) {
            if (n->IsGroup()) {
                const QModelIndex index = m_model->IndexOf(n);
                setFirstColumnSpanned(n->IndexInParent, index.parent(), true);
                setExpanded(index, n->Expanded);
            }
            if (n->Selected)
                selection.select(m_model->IndexOf(n), m_model->IndexOf(n, lastColumn));
        });
    } else {
        // Rows alone (a long log has a million): only the selected ones, in the order of the rows.
        std::vector<TGridNode *> selected = m_model->SelectedNodes();
        std::sort(selected.begin(), selected.end(),
                  [](const TGridNode *a, const TGridNode *b) { return a->IndexInParent < b->IndexInParent; });
        for (TGridNode *n : selected)
            selection.select(m_model->IndexOf(n), m_model->IndexOf(n, lastColumn));
    }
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
    // The rows show the new width with the view's next paint; the scroll bars follow once for all the
    // columns a fit resizes.
    const int x = columnViewportPosition(section);
    viewport()->update(isRightToLeft() ? QRect(0, 0, x + columnWidth(section), viewport()->height())
                                       : QRect(x, 0, viewport()->width() - x, viewport()->height()));
    if (!m_geometriesPosted) {
        m_geometriesPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_geometriesPosted = false;
                updateGeometries();
            },
            Qt::QueuedConnection);
    }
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

QModelIndex TGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if (!ResultRowsPlaced())
        return QTreeView::moveCursor(cursorAction, modifiers);
    const int column = currentIndex().isValid() ? currentIndex().column() : m_header->logicalIndexAt(0);
    const int page = std::max(1, verticalScrollBar()->pageStep());
    // Home and End go to the result's first and last row, placed there when it is far.
    if (cursorAction == MoveHome || cursorAction == MoveEnd) {
        cursorAction == MoveHome ? m_model->PlaceToStart() : m_model->PlaceToEnd();
        const int rows = m_model->rowCount();
        return rows > 0 ? m_model->index(cursorAction == MoveHome ? 0 : rows - 1, std::max(0, column))
                        : QModelIndex();
    }
    // A row moved to by the scroll bar, far from the focused one: the keys go on from the top row shown.
    if (!currentIndex().isValid()) {
        if (const QModelIndex top = indexAt(QPoint(1, 1)); top.isValid())
            return top;
    }
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    // A step up from the first rows placed, or down from the last, places the rows beyond them first.
    if ((cursorAction == MoveUp || cursorAction == MovePrevious || cursorAction == MovePageUp) && row <= page)
        m_model->PlaceBefore(std::max(2 * page, TGridModel::kPlacedNear / 20));
    if (cursorAction == MoveDown || cursorAction == MoveNext || cursorAction == MovePageDown)
        m_model->PlaceAfter(row + page + 2 - m_model->rowCount());
    return QTreeView::moveCursor(cursorAction, modifiers);
}

int TGridView::TextWidth(const QFontMetrics &metrics, const QString &text) const
{
    // Bounded: a long session of fits over many rows keeps no more than a few screens' worth.
    return Kept(m_textWidths, text, 8192, [&] { return metrics.horizontalAdvance(text); });
}

std::vector<TGridNode *> TGridView::ShownNodes() const
{
    std::vector<TGridNode *> nodes;
    // indexAt lays out a hidden view too, over the size it has before it is shown: not its screen.
    QModelIndex index = isVisible() ? indexAt(QPoint(1, 1)) : QModelIndex();
    if (index.isValid()) {
        // The rows the screen shows, the last one in part too.
        for (; index.isValid() && visualRect(index).top() < viewport()->height(); index = indexBelow(index))
            nodes.push_back(m_model->NodeOf(index));
        return nodes;
    }
    // A view not laid out yet counts a screenful from the first row.
    const int rows = std::max(viewport()->height() / std::max(1, fontMetrics().height()) + 1, 40);
    index = m_model->rowCount() > 0 ? m_model->index(0, 0) : QModelIndex();
    for (int i = 0; i < rows && index.isValid(); ++i, index = indexBelow(index))
        nodes.push_back(m_model->NodeOf(index));
    return nodes;
}

void TGridView::KeepTextWidthsOfFont() const
{
    if (const QString key = font().key(); key != m_textWidthsFont) {
        m_textWidths.clear();
        m_textWidthsFont = key;
    }
}

int TGridView::BestFitWidth(int column, bool shownRowsOnly) const
{
    if (!m_model || column < 0 || column >= m_model->ColumnCount())
        return 0;
    KeepTextWidthsOfFont();
    return FitWidth(column, shownRowsOnly ? ShownNodes() : std::vector<TGridNode *>{}, shownRowsOnly);
}

int TGridView::FitWidth(int column, const std::vector<TGridNode *> &shown, bool shownRowsOnly) const
{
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
        int w = TextWidth(metrics, m_model->DisplayText(column, m_model->NodeValue(n, column))) + margin;
        if (column == 0 && header()->logicalIndexAt(0) == 0)
            w += indentation() * (n->Level + (rootIsDecorated() ? 1 : 0));
        width = std::max(width, w);
    };
    if (!shownRowsOnly)
        ForEachNode(*m_model, measure);
    for (TGridNode *n : shown)
        measure(n);
    return width;
}

void TGridView::BestFit(int column, bool shownRowsOnly)
{
    ApplyFit(column, BestFitWidth(column, shownRowsOnly));
}

void TGridView::ApplyFit(int column, int width)
{
    if (width > 0) {
        setColumnWidth(column, width); // SectionResized writes it to the model
        if (m_model)
            m_model->Column(column).Width = width;
    }
}

void TGridView::BestFitAll(bool shownRowsOnly)
{
    if (!m_model)
        return;
    KeepTextWidthsOfFont();
    // The rows on screen stay while the columns change width: found once.
    const std::vector<TGridNode *> shown = shownRowsOnly ? ShownNodes() : std::vector<TGridNode *>{};
    for (int i = 0; i < m_model->ColumnCount(); ++i)
        if (m_model->Column(i).Visible)
            ApplyFit(i, FitWidth(i, shown, shownRowsOnly));
}

// ---- filter bar -------------------------------------------------------------------------------------

TGridFilterBar::TGridFilterBar(QWidget *parent)
    : QWidget(parent), m_active(new QCheckBox(this)), m_text(new QLabel(this)),
      m_clear(new QToolButton(this)), m_history(new QToolButton(this))
{
    setObjectName(QStringLiteral("FilterBar"));
    m_active->setObjectName(QStringLiteral("FilterActive"));
    m_active->setChecked(true);
    m_active->setToolTip(QStringLiteral("Filter ein- und ausschalten"));
    m_text->setObjectName(QStringLiteral("FilterText"));
    m_text->setTextFormat(Qt::PlainText);
    m_clear->setObjectName(QStringLiteral("ClearFilter"));
    m_clear->setText(QStringLiteral("X"));
    m_clear->setToolTip(QStringLiteral("Filter löschen"));
    m_clear->setAutoRaise(true);
    m_history->setObjectName(QStringLiteral("FilterHistory"));
    m_history->setArrowType(Qt::DownArrow);
    m_history->setToolTip(QStringLiteral("Letzte Filter"));
    m_history->setAutoRaise(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(m_clear);
    layout->addWidget(m_active);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_history);
    connect(m_clear, &QToolButton::clicked, this, &TGridFilterBar::ClearFilter);
    connect(m_history, &QToolButton::clicked, this, &TGridFilterBar::ShowHistory);
    connect(m_active, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_model)
            return;
        m_model->SetFilterActive(on);
        emit FilterEdited();
        Refresh();
    });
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
    const QString grid = m_model ? m_model->FilterText(DBGridEnvironment().TranslateText) : QString();
    const QString text = TextHook ? TextHook(grid) : grid;
    m_text->setText(text);
    const bool filter = m_model && !m_model->Filter().IsEmpty();
    m_active->setChecked(!m_model || m_model->FilterActive());
    m_active->setEnabled(filter);
    m_clear->setEnabled(filter);
    m_history->setEnabled(!m_recent.empty());
    setVisible(ShowHook ? ShowHook() : !text.isEmpty());
}

QString TGridFilterBar::Text() const
{
    return m_text->text();
}

void TGridFilterBar::Remember(const TCriteriaList &filter)
{
    if (filter.IsEmpty() || !m_model)
        return;
    const QString text = m_model->FilterText(DBGridEnvironment().TranslateText);
    m_recent.erase(
        std::remove_if(m_recent.begin(), m_recent.end(), [&](const auto &r) { return r.first == text; }),
        m_recent.end());
    m_recent.insert(m_recent.begin(), {text, filter});
    if (m_recent.size() > size_t(kHistorySize))
        m_recent.resize(size_t(kHistorySize));
    m_history->setEnabled(true);
}

QStringList TGridFilterBar::History() const
{
    QStringList texts;
    for (const auto &r : m_recent)
        texts << r.first;
    return texts;
}

void TGridFilterBar::Recall(int index)
{
    if (!m_model || index < 0 || index >= int(m_recent.size()))
        return;
    m_model->Filter() = m_recent[size_t(index)].second;
    m_model->SetFilterActive(true);
    emit FilterEdited();
    Refresh();
}

void TGridFilterBar::ShowHistory()
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("FilterHistoryMenu"));
    for (int i = 0; i < int(m_recent.size()); ++i)
        connect(menu.addAction(m_recent[size_t(i)].first), &QAction::triggered, this,
                [this, i] { Recall(i); });
    menu.exec(m_history->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu.sizeHint().height()));
}

void TGridFilterBar::ClearFilter()
{
    if (!m_model)
        return;
    m_model->ClearFilter();
    m_model->SetFilterActive(true);
    emit FilterEdited();
    Refresh();
}

// ---- control ----------------------------------------------------------------------------------------

TGridControl::TGridControl(QWidget *parent)
    : QWidget(parent), m_view(new TGridView(this)), m_filterBar(new TGridFilterBar(this)),
      m_footer(new QLabel(this)), m_groupPanel(new TGridGroupPanel(this))
{
    setObjectName(QStringLiteral("GridControl"));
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
    connect(m_filterBar, &TGridFilterBar::FilterEdited, this, &TGridControl::FilterEdited);
    connect(m_groupPanel, &TGridGroupPanel::GroupingRequested, this, &TGridControl::GroupingRequested);
    connect(m_view->GridHeader(), &TGridHeader::FilterButtonClicked, this, [this](int column) {
        TGridHeader *header = m_view->GridHeader();
        const QRect button = header->FilterButtonRect(column);
        ShowFilterDropDown(column, header->viewport()->mapToGlobal(button.bottomLeft()));
    });
    connect(m_view->GridHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint &at) {
        TGridHeader *header = m_view->GridHeader();
        if (m_dropDowns)
            ShowFilterDropDown(header->logicalIndexAt(at), header->viewport()->mapToGlobal(at));
    });
}

void TGridControl::SetGridModel(TGridModel *model)
{
    Disconnect(m_links);
    m_model = model;
    m_view->SetGridModel(model);
    m_filterBar->SetGridModel(model);
    m_groupPanel->SetGridModel(model);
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

void TGridControl::SetFilterDropDowns(bool on)
{
    m_dropDowns = on;
    m_view->GridHeader()->SetFilterButtons(on);
    m_view->GridHeader()->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

QVariantList TGridControl::FilterValues(int column) const
{
    if (FilterValuesHook)
        return FilterValuesHook(column);
    return m_model ? m_model->ColumnValues(column) : QVariantList();
}

void TGridControl::ShowFilterDropDown(int column, const QPoint &globalPos)
{
    if (!m_model || column < 0 || column >= m_model->ColumnCount())
        return;
    emit FilterDropDownOpening(column);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("FilterMenu"));
    auto add = [&](const QString &text, const std::function<void()> &run) {
        QAction *a = menu.addAction(text);
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    add(QStringLiteral("(All)"), [this, column] { FilterColumn(column, nullptr); });
    add(QStringLiteral("(Custom...)"), [this, column] {
        // After the menu has closed: the dialog is modal.
        QMetaObject::invokeMethod(
            this, [this, column] { CustomFilter(column); }, Qt::QueuedConnection);
    });
    add(QStringLiteral("(Blanks)"), [this, column] { FilterColumnBlanks(column, false); });
    add(QStringLiteral("(NonBlanks)"), [this, column] { FilterColumnBlanks(column, true); });
    const QVariantList values = FilterValues(column);
    // A longer list is no use as a menu; the custom dialog still offers every value.
    constexpr int kMostValues = 200;
    for (int i = 0; i < values.size() && i < kMostValues; ++i) {
        const QVariant v = values[i];
        add(m_model->DisplayText(column, v), [this, column, v] { FilterColumnByValue(column, v); });
    }
    menu.exec(globalPos);
}

void TGridControl::FilterColumn(int column, const TCriteriaItem *item)
{
    if (!m_model || column < 0 || column >= m_model->ColumnCount())
        return;
    SetColumnFilter(m_model->Filter(), column, item);
    m_model->SetFilterActive(true);
    FilterEdited();
}

void TGridControl::FilterColumnByValue(int column, const QVariant &value)
{
    if (!m_model || column < 0 || column >= m_model->ColumnCount())
        return;
    TCriteriaItem item;
    item.Criterion = CriterionOf(TFilterCondition::Equal, column, m_model->Column(column).FieldName, value);
    FilterColumn(column, &item);
}

void TGridControl::FilterColumnBlanks(int column, bool nonBlanks)
{
    if (!m_model || column < 0 || column >= m_model->ColumnCount())
        return;
    TCriteriaItem item;
    item.Criterion = CriterionOf(nonBlanks ? TFilterCondition::NonBlank : TFilterCondition::Blank, column,
                                 m_model->Column(column).FieldName, {});
    FilterColumn(column, &item);
}

bool TGridControl::CustomFilter(int column)
{
    if (!m_model || column < 0 || column >= m_model->ColumnCount())
        return false;
    TGridCustomFilterDlg dialog(*m_model, column, FilterValues(column), this);
    const TDBGridEnvironment &env = DBGridEnvironment();
    if ((env.RunDialog ? env.RunDialog(dialog) : dialog.exec()) != QDialog::Accepted)
        return false;
    FilterColumn(column, &dialog.Result());
    return true;
}

void TGridControl::FilterEdited()
{
    if (!m_model)
        return;
    if (m_model->Filtering())
        m_filterBar->Remember(m_model->Filter());
    if (ApplyFilter)
        ApplyFilter();
    else
        m_model->Rebuild();
    m_filterBar->Refresh();
    m_view->GridHeader()->viewport()->update();
}

void TGridControl::GroupingRequested(const QList<int> &columns)
{
    if (!m_model)
        return;
    if (ApplyGrouping) {
        ApplyGrouping(columns);
    } else {
        m_model->SetGrouping(columns);
        m_model->Rebuild();
    }
    m_groupPanel->Refresh();
}

} // namespace tnk::grid
