#pragma once

// A column header whose captions run from top to bottom (turned by 90 degrees clockwise), for
// tables with many narrow columns. Captions come from the model, else from the header's own list.

#include <QHeaderView>
#include <QStringList>

namespace tnk::grid {

// The distance from a cell's left edge at which the turned text starts (its top faces right, so the
// text occupies the textHeight pixels left of that line).
int ColHeadTextOffset(Qt::Alignment alignment, int margin, int textHeight, int cellWidth);

class TTNKColHead : public QHeaderView {
    Q_OBJECT
public:
    explicit TTNKColHead(QWidget *parent = nullptr);

    QStringList Headings;
    int Margin = 2;
    Qt::Alignment Adjust = Qt::AlignCenter;

    // The caption of a column: the model's, else the heading list's; empty outside the list.
    QString HeadingText(int logicalIndex) const;
    QSize sectionSizeFromContents(int logicalIndex) const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

} // namespace tnk::grid
