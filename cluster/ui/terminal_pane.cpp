#include "cluster/ui/terminal_pane.h"

#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TTerminalPane::TTerminalPane(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    document()->setMaximumBlockCount(kMaxLines);
}

void TTerminalPane::AppendLine(const QString &text, const QColor &colour, bool bold)
{
    if (colour.isValid())
        m_colour = colour;
    QTextCharFormat format;
    format.setForeground(m_colour);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // the empty document already has its first line
    if (!document()->isEmpty() || document()->blockCount() > 1)
        cursor.insertBlock();
    cursor.setBlockCharFormat(format);
    // insertText takes the text as it stands: no markup is read from it
    cursor.insertText(text, format);
    setTextCursor(cursor);
    ensureCursorVisible();
}

int TTerminalPane::LineCount() const
{
    return document()->isEmpty() ? 0 : document()->blockCount();
}

QString TTerminalPane::LineText(int line) const
{
    return document()->findBlockByNumber(line).text();
}

namespace {

QTextCharFormat formatOf(const QTextBlock &block)
{
    const QTextBlock::iterator it = block.begin();
    return it.atEnd() ? block.charFormat() : it.fragment().charFormat();
}

} // namespace

QColor TTerminalPane::LineColour(int line) const
{
    return formatOf(document()->findBlockByNumber(line)).foreground().color();
}

bool TTerminalPane::LineBold(int line) const
{
    return formatOf(document()->findBlockByNumber(line)).fontWeight() >= QFont::Bold;
}

TMarkedTabs::TMarkedTabs(QWidget *parent) : QTabWidget(parent)
{
    setDocumentMode(true); // flat
    connect(this, &QTabWidget::currentChanged, this, [this](int index) { ClearMark(index); });
}

void TMarkedTabs::MarkTabOf(QWidget *page)
{
    int index = -1;
    for (QWidget *w = page; w && index < 0; w = w->parentWidget())
        index = indexOf(w);
    if (index >= 0) {
        tabBar()->setTabData(index, true);
        tabBar()->setTabTextColor(index, Qt::red);
    }
    ClearMark(currentIndex());
}

bool TMarkedTabs::IsMarked(int index) const
{
    return tabBar()->tabData(index).toBool();
}

void TMarkedTabs::ClearMark(int index)
{
    if (index < 0 || index >= count() || !IsMarked(index))
        return;
    tabBar()->setTabData(index, false);
    tabBar()->setTabTextColor(index, QColor());
}
