#include "core/widgets/base_controls.h"

#include "core/widgets/help_viewer.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QWheelEvent>

TMyListBox::TMyListBox(QWidget *parent) : QListWidget(parent) {}

void TMyListBox::Change()
{
    m_lastIndex = currentRow();
    emit OnChange();
}

void TMyListBox::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && currentRow() != m_lastIndex)
        Change();
}

namespace {

// A cell of a pick column is edited through its pick list only: typing, F2 or Tab from the cell before
// opens no text editor over it.
class TNoCellEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }
};

bool isPlainKey(const QKeyEvent *key)
{
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

TCellChoiceBox::TCellChoiceBox(QWidget *parent) : QComboBox(parent)
{
    // The list reports each step of the keys as an activation too; only a pick from the open list counts.
    connect(this, &QComboBox::activated, this, [this] {
        if (!m_stepping)
            TakeChoice();
    });
}

void TCellChoiceBox::AttachToGrid(QAbstractItemView *grid, int column, int fallback)
{
    m_grid = grid;
    m_column = column;
    m_fallback = fallback;
    setParent(grid->viewport());
    hide();
    grid->setItemDelegateForColumn(column, new TNoCellEditor(grid));
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    installEventFilter(this);
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (IsPickCell(current))
                    Place(current, false);
                else if (m_cell.isValid())
                    Leave(true);
            });
}

bool TCellChoiceBox::IsPickCell(const QModelIndex &cell) const
{
    return m_grid && cell.isValid() && cell.model() == m_grid->model() && cell.column() == m_column &&
           (cell.flags() & Qt::ItemIsEditable);
}

void TCellChoiceBox::FollowCell()
{
    if (!m_cell.isValid() || !m_grid)
        return;
    const QRect rect = m_grid->visualRect(m_cell);
    if (rect != geometry())
        setGeometry(rect);
}

void TCellChoiceBox::Place(const QModelIndex &cell, bool openList)
{
    if (!IsPickCell(cell))
        return;
    if (m_cell.isValid() && m_cell != cell)
        Leave(true);
    m_cell = cell;
    m_grid->scrollTo(cell);
    setGeometry(m_grid->visualRect(cell));
    const QString text = cell.data(Qt::EditRole).toString();
    const int found = text.isEmpty() ? -1 : findText(text);
    setCurrentIndex(found >= 0 ? found : m_fallback);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    if (openList)
        showPopup();
}

void TCellChoiceBox::Leave(bool take)
{
    const QPersistentModelIndex cell = m_cell;
    m_cell = QPersistentModelIndex();
    // With nothing chosen the cell keeps its text: a value no longer listed is not lost by passing.
    const int index = currentIndex() >= 0 ? currentIndex() : m_fallback;
    if (take && cell.isValid() && index >= 0)
        m_grid->model()->setData(cell, itemText(index), Qt::EditRole);
    // The grid takes the focus before the box goes, or it would pass to the next control.
    if (hasFocus() && m_grid)
        m_grid->setFocus(Qt::OtherFocusReason);
    hide();
}

void TCellChoiceBox::TakeChoice()
{
    if (m_grid)
        Leave(true);
    emit Chosen();
}

bool TCellChoiceBox::event(QEvent *event)
{
    // Over a cell the box keeps Escape and Return from the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && m_cell.isValid()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isPlainKey(key) &&
            (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            key->accept();
            return true;
        }
    }
    // Tab would go to the grid below, which moves its own current cell and leaves the box standing.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            key->accept();
            TakeChoice();
            // On to the next cell, as Tab in the grid goes.
            if (m_grid) {
                QKeyEvent tab(QEvent::KeyPress, key->key(), key->modifiers());
                QCoreApplication::sendEvent(m_grid, &tab);
            }
            return true;
        }
    }
    return QComboBox::event(event);
}

bool TCellChoiceBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        // Leaving the box for another control takes the choice; its own open list is no leaving.
        if (event->type() == QEvent::FocusOut && m_cell.isValid() && !view()->isVisible() &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            TakeChoice();
        return false;
    }
    if (!m_grid)
        return false;
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool opens = key->key() == Qt::Key_F2 || key->key() == Qt::Key_Return ||
                           key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        if (opens && isPlainKey(key) && IsPickCell(m_grid->currentIndex())) {
            Place(m_grid->currentIndex(), true);
            return true;
        }
        return false;
    }
    // Columns stretched or sized after the box was laid (the first showing among them) move its cell.
    if (watched == m_grid->viewport() && event->type() == QEvent::Paint) {
        FollowCell();
        return false;
    }
    if (watched == m_grid->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // A click on the current cell, whose list was taken, opens the list again; a click on another
        // cell makes that one current, which lays the box over it.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QModelIndex at = m_grid->indexAt(mouse->position().toPoint());
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = QPersistentModelIndex();
            if (!isVisible() && at == m_grid->currentIndex() && IsPickCell(at)) {
                m_pressed = at;
                return true;
            }
            return false;
        }
        const QPersistentModelIndex pressed = m_pressed;
        m_pressed = QPersistentModelIndex();
        if (pressed.isValid() && at == pressed) {
            Place(at, true);
            return true;
        }
        return false;
    }
    return false;
}

void TCellChoiceBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isPlainKey(event)) {
        event->accept();
        TakeChoice();
        return;
    }
    if (event->key() == Qt::Key_Escape && isPlainKey(event) && m_cell.isValid()) {
        event->accept();
        Leave(false);
        return;
    }
    const bool stepping = m_stepping;
    m_stepping = true;
    QComboBox::keyPressEvent(event);
    m_stepping = stepping;
}

void TCellChoiceBox::wheelEvent(QWheelEvent *event)
{
    const bool stepping = m_stepping;
    m_stepping = true;
    QComboBox::wheelEvent(event);
    m_stepping = stepping;
}

void MakeFixedCell(QTableWidget *grid, int row, int column)
{
    QTableWidgetItem *item = grid->item(row, column);
    if (!item)
        grid->setItem(row, column, item = new QTableWidgetItem);
    item->setFlags(Qt::NoItemFlags);
    item->setBackground(grid->palette().button());
    item->setForeground(grid->palette().buttonText());
}

TTnkPanel::TTnkPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    resize(625, 230);
}

TTKStringGrid::TTKStringGrid(QWidget *parent) : QTableWidget(parent) {}

QString TTKStringGrid::Cell(int row, int column) const
{
    const QTableWidgetItem *i = item(row, column);
    return i ? i->text() : QString();
}

void TTKStringGrid::SetCell(int row, int column, const QString &text)
{
    QTableWidgetItem *i = item(row, column);
    if (!i)
        setItem(row, column, i = new QTableWidgetItem());
    i->setText(text);
}

QVariant TTKStringGrid::CellObject(int row, int column) const
{
    const QTableWidgetItem *i = item(row, column);
    return i ? i->data(Qt::UserRole) : QVariant();
}

void TTKStringGrid::SetCellObject(int row, int column, const QVariant &object)
{
    QTableWidgetItem *i = item(row, column);
    if (!i)
        setItem(row, column, i = new QTableWidgetItem());
    i->setData(Qt::UserRole, object);
}

void TTKStringGrid::AppendRow()
{
    if (!(RowOptions & roAllowAppend))
        return;
    bool allow = true;
    if (OnRowAppend)
        OnRowAppend(this, currentRow(), allow);
    if (!allow)
        return;
    const int row = rowCount();
    insertRow(row);
    for (int c = 0; c < columnCount(); ++c)
        setItem(row, c, new QTableWidgetItem());
    setCurrentCell(row, qMax(0, currentColumn()));
    if (OnRowsChanged)
        OnRowsChanged(this, currentRow());
}

void TTKStringGrid::DeleteRow()
{
    if (!(RowOptions & roAllowDelete) || rowCount() <= 1)
        return;
    const int current = qMax(0, currentRow());
    bool allow = true;
    if (OnRowDelete)
        OnRowDelete(this, current, allow);
    if (!allow)
        return;
    for (int r = current; r < rowCount() - 1; ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            SetCell(r, c, Cell(r + 1, c));
            if (CellObject(r, c).isValid())
                SetCellObject(r, c, CellObject(r + 1, c));
        }
    }
    removeRow(rowCount() - 1);
    if (OnRowsChanged)
        OnRowsChanged(this, currentRow());
}

TtnkRichEdit::TtnkRichEdit(QWidget *parent) : QTextEdit(parent) {}

QString TtnkRichEdit::LinkAt(const QPoint &viewportPos) const
{
    const QString anchor = anchorAt(viewportPos);
    if (!anchor.isEmpty())
        return anchor;
    // An address typed as plain text is a link too: operators paste them into notes without markup.
    static const QRegularExpression address(QStringLiteral(R"((?:https?://|mailto:|www\.)[^\s<>"]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QTextCursor cursor = cursorForPosition(viewportPos);
    const QTextBlock block = cursor.block();
    const int pos = cursor.position() - block.position();
    auto it = address.globalMatch(block.text());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (pos >= m.capturedStart() && pos < m.capturedEnd()) {
            QString url = m.captured();
            while (url.endsWith(QLatin1Char('.')) || url.endsWith(QLatin1Char(',')) ||
                   url.endsWith(QLatin1Char(')')))
                url.chop(1);
            return url.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                       ? QStringLiteral("http://") + url
                       : url;
        }
    }
    return QString();
}

void TtnkRichEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QString link = LinkAt(event->position().toPoint());
        if (!link.isEmpty())
            OpenExternalLink(QUrl(link)); // only web and mail addresses; failures are ignored
    }
    QTextEdit::mousePressEvent(event);
}
