#include "core/widgets/base_controls.h"

#include "core/widgets/help_viewer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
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

TCellChoiceBox::TCellChoiceBox(QWidget *parent) : QComboBox(parent)
{
    // The list reports each step of the keys as an activation too; only a pick from the open list counts.
    connect(this, &QComboBox::activated, this, [this] {
        if (!m_stepping)
            emit Chosen();
    });
}

bool TCellChoiceBox::event(QEvent *event)
{
    // Tab would go to the grid below, which moves its own current cell and leaves the box standing.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            key->accept();
            emit Chosen();
            return true;
        }
    }
    return QComboBox::event(event);
}

void TCellChoiceBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit Chosen();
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
