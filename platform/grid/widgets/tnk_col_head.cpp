/*
 * Draws a horizontal header whose captions are turned by 90 degrees and read downwards. Measuring
 * and painting take the caption from the same lookup, and painting then asks a free function where
 * the turned text goes across the cell.
 */
#include "platform/grid/widgets/tnk_col_head.h"

#include <QFontMetrics>
#include <QPainter>

namespace tnk::grid {

// Returns the x of the turned text's right edge, since after the rotation its lines extend
// leftwards from the origin. Centred, height 16 in width 40 gives 12 + 16 = 28, covering 12 to 28.
int ColHeadTextOffset(Qt::Alignment alignment, int margin, int textHeight, int cellWidth)
{
    const int h = textHeight, w = cellWidth;
    if (margin + h < w) {
        if (alignment & Qt::AlignLeft)
            return margin + h;
        if (alignment & Qt::AlignRight)
            return w - margin;
        return (w - h) / 2 + h;
    }
    // Without room for the margin the alignment is ignored; text as wide as the cell or wider
    // starts 2 pixels in and overruns the right edge.
    return h < w ? (w - h) / 2 + h : h + 2;
}

TTNKColHead::TTNKColHead(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("TTNKColHead"));
    setHighlightSections(false);
}

QString TTNKColHead::HeadingText(int logicalIndex) const
{
    if (model()) {
        const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        // A non-empty model caption wins over Headings.
        if (!text.isEmpty())
            return text.left(254);
    }
    return logicalIndex >= 0 && logicalIndex < Headings.size() ? Headings[logicalIndex].left(254) : QString();
}

QSize TTNKColHead::sectionSizeFromContents(int logicalIndex) const
{
    const QFontMetrics metrics(font());
    return {metrics.height() + 2 * Margin, metrics.horizontalAdvance(HeadingText(logicalIndex)) + 2 * Margin};
}

void TTNKColHead::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    const QString text = HeadingText(logicalIndex);
    if (!text.isEmpty()) {
        const QFontMetrics metrics(font());
        const int h = metrics.height();
        const int x = ColHeadTextOffset(Adjust, Margin, h, rect.width());
        painter->setFont(font());
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->translate(rect.left() + x, rect.top() + Margin);
        painter->rotate(90); // the text runs downwards, its top towards the right
        painter->drawText(QRect(0, 0, rect.height() - Margin, h), Qt::AlignLeft | Qt::AlignTop, text);
    }
    painter->restore();
}

} // namespace tnk::grid
