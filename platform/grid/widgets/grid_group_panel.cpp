/*
 * Shows the columns a grid is grouped by as a row of boxes and turns drags and menu choices into
 * grouping requests. Refresh rebuilds the boxes from the model's grouping whenever the model
 * reports a reset or a column or header change. User actions don't touch the model or the boxes:
 * DropColumn and RemoveColumn work out a new list and emit GroupingRequested, and the panel
 * changes once the model reports back. Columns travel through drags as numbers in a private mime
 * format, written and read by the two functions at the top.
 */
#include "platform/grid/widgets/grid_group_panel.h"

#include "platform/grid/grid_model.h"
#include "platform/grid/widgets/db_grid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace tnk::grid {

// The column number is written as decimal text, the form GridColumnOf parses. The caller owns the
// returned object until it hands it to a drag.
QMimeData *GridColumnMimeData(int column)
{
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kGridColumnMime), QByteArray::number(column));
    return mime;
}

// Gives -1 for null, for data of another format and for content that isn't a number, so callers
// need only test for a negative result.
int GridColumnOf(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(kGridColumnMime)))
        return -1;
    bool ok = false;
    const int column = mime->data(QString::fromLatin1(kGridColumnMime)).toInt(&ok);
    return ok ? column : -1;
}

TGridGroupPanel::TGridGroupPanel(QWidget *parent)
    : QFrame(parent), m_layout(new QHBoxLayout(this)), m_prompt(new QLabel(this))
{
    setObjectName(QStringLiteral("GroupPanel"));
    setFrameShape(QFrame::StyledPanel);
    setAcceptDrops(true);
    setBackgroundRole(QPalette::Mid);
    setAutoFillBackground(true);
    m_prompt->setObjectName(QStringLiteral("GroupPanelPrompt"));
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setForegroundRole(QPalette::Light);
    m_layout->setContentsMargins(6, 4, 6, 4);
    m_layout->setSpacing(6);
    m_layout->addWidget(m_prompt);
    m_layout->addStretch(1);
    setMinimumHeight(fontMetrics().height() + 16);
}

// Disconnects through the stored handles before taking the new model, so the old one can no longer
// trigger a rebuild. A null model leaves no boxes and shows the prompt.
void TGridGroupPanel::SetGridModel(TGridModel *model)
{
    for (const auto &link : m_links)
        disconnect(link);
    m_links.clear();
    m_model = model;
    if (model) {
        m_links.push_back(connect(model, &QAbstractItemModel::modelReset, this, &TGridGroupPanel::Refresh));
        m_links.push_back(connect(model, &TGridModel::ColumnsChanged, this, &TGridGroupPanel::Refresh));
        m_links.push_back(
            connect(model, &QAbstractItemModel::headerDataChanged, this, &TGridGroupPanel::Refresh));
    }
    Refresh();
}

void TGridGroupPanel::SetPrompt(const QString &text)
{
    m_prompt->setText(text);
}

QString TGridGroupPanel::Prompt() const
{
    return m_prompt->text();
}

void TGridGroupPanel::Refresh()
{
    // A rebuild can be set off from a box's own menu while that box's event is still being
    // handled, so boxes are deleted later rather than at once. They are hidden now because they
    // would otherwise stay visible until then.
    for (QLabel *box : m_boxes) {
        m_layout->removeWidget(box);
        box->hide();
        box->deleteLater();
    }
    m_boxes.clear();
    // The pressed box is one of those being deleted, so the pointer must not outlive the rebuild.
    m_pressed = nullptr;
    const QList<int> grouping = m_model ? m_model->Grouping() : QList<int>();
    for (int level = 0; level < grouping.size(); ++level) {
        const int column = grouping[level];
        auto *box = new QLabel(m_model->Column(column).Caption, this);
        box->setObjectName(QStringLiteral("GroupBox%1").arg(level));
        box->setTextFormat(Qt::PlainText);
        box->setFrameShape(QFrame::Panel);
        box->setFrameShadow(QFrame::Raised);
        box->setAutoFillBackground(true);
        box->setBackgroundRole(QPalette::Button);
        box->setForegroundRole(QPalette::ButtonText);
        box->setMargin(3);
        // DragBox and BoxMenu read the column back from this property; the caption may not be
        // unique.
        box->setProperty("tnkColumn", column);
        box->installEventFilter(this);
        box->setContextMenuPolicy(Qt::DefaultContextMenu);
        // Inserting at the level puts the box after those of the lower levels and ahead of the
        // prompt and the stretch.
        m_layout->insertWidget(level, box);
        m_boxes.push_back(box);
    }
    m_prompt->setVisible(grouping.isEmpty());
}

QString TGridGroupPanel::Text() const
{
    QStringList captions;
    for (const QLabel *box : m_boxes)
        captions << box->text();
    return captions.join(QStringLiteral(" > "));
}

QLabel *TGridGroupPanel::Box(int level) const
{
    return level >= 0 && level < int(m_boxes.size()) ? m_boxes[size_t(level)] : nullptr;
}

// Counts the boxes whose centre lies left of x. With centres at 30, 90 and 150, x = 100 gives
// place 2, between the second and third box.
int TGridGroupPanel::PlaceAt(int x) const
{
    int place = 0;
    for (const QLabel *box : m_boxes)
        if (x > box->geometry().center().x())
            ++place;
    return place;
}

void TGridGroupPanel::DropColumn(int column, int place)
{
    if (!m_model || column < 0 || column >= m_model->ColumnCount())
        return;
    QList<int> grouping = m_model->Grouping();
    const int was = int(grouping.indexOf(column));
    if (was >= 0) {
        grouping.removeAt(was);
        // The place was counted with the column still in the list, so taking it out from further
        // left shifts the target by one. Moving column 4 to place 2 in [4, 7, 2] leaves [7, 2] and
        // place 1, giving [7, 4, 2].
        if (was < place)
            --place;
    }
    grouping.insert(std::clamp(place, 0, int(grouping.size())), column);
    // Dropping a box back on its own spot yields the same list and requests nothing.
    if (grouping != m_model->Grouping())
        emit GroupingRequested(grouping);
}

void TGridGroupPanel::RemoveColumn(int column)
{
    if (!m_model)
        return;
    QList<int> grouping = m_model->Grouping();
    // No request is sent if the column isn't grouped, which can be so by the time a queued call
    // arrives.
    if (grouping.removeAll(column) > 0)
        emit GroupingRequested(grouping);
}

void TGridGroupPanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (GridColumnOf(event->mimeData()) >= 0)
        event->acceptProposedAction();
}

void TGridGroupPanel::dragMoveEvent(QDragMoveEvent *event)
{
    if (GridColumnOf(event->mimeData()) >= 0)
        event->acceptProposedAction();
}

void TGridGroupPanel::dropEvent(QDropEvent *event)
{
    const int column = GridColumnOf(event->mimeData());
    if (column < 0)
        return;
    // Accepting makes the drag end with an action other than IgnoreAction; otherwise DragBox would
    // take a box dropped on the panel as dropped outside and end its grouping.
    event->acceptProposedAction();
    // After the drag has ended: the drop changes the boxes that started it.
    const int place = PlaceAt(event->position().toPoint().x());
    QMetaObject::invokeMethod(
        this, [this, column, place] { DropColumn(column, place); }, Qt::QueuedConnection);
}

bool TGridGroupPanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLabel *>(watched);
    // Only events of the current boxes are handled here; boxes already replaced but not yet
    // deleted fall through to the base class.
    if (!box || std::find(m_boxes.begin(), m_boxes.end(), box) == m_boxes.end())
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = box;
            m_pressAt = mouse->position().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A drag starts once the pointer has moved far enough from the press, summed over both
        // axes: with a start distance of 10, a move of 6 across and 4 down is enough.
        if (m_pressed == box && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - m_pressAt).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Cleared before the drag, which runs its own event loop, so that further moves can't
            // start a second one.
            m_pressed = nullptr;
            DragBox(box);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = nullptr;
        break;
    case QEvent::ContextMenu:
        BoxMenu(box, static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void TGridGroupPanel::DragBox(QLabel *box)
{
    // The number is copied before exec because the grouping, and with it the box, may change while
    // the drag runs; afterwards only the number is used.
    const int column = box->property("tnkColumn").toInt();
    auto *drag = new QDrag(box);
    drag->setMimeData(GridColumnMimeData(column));
    drag->setPixmap(box->grab());
    // Dropped where nothing takes it (off the panel): that grouping ends.
    if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction)
        QMetaObject::invokeMethod(
            this, [this, column] { RemoveColumn(column); }, Qt::QueuedConnection);
}

void TGridGroupPanel::BoxMenu(QLabel *box, const QPoint &at)
{
    const int column = box->property("tnkColumn").toInt();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("GroupBoxMenu"));
    QAction *remove = menu.addAction(GridText(QStringLiteral("Gruppierung aufheben")));
    remove->setObjectName(QStringLiteral("UngroupMnu"));
    // The lambda holds the column number and not the box, so it doesn't depend on the box still
    // existing.
    connect(remove, &QAction::triggered, this, [this, column] { RemoveColumn(column); });
    menu.exec(at);
}

} // namespace tnk::grid
