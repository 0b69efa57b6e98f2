#include "core/widgets/pane_splitter.h"

#include <algorithm>

TPaneSplitter::TPaneSplitter(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent)
{
    connect(this, &QSplitter::splitterMoved, this, [this] {
        if (count() > 0)
            m_kept = sizes().constFirst();
    });
}

void TPaneSplitter::SetKeptSize(int pixels)
{
    m_kept = std::max(pixels, 0);
    applyKeptSize();
}

void TPaneSplitter::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    applyKeptSize();
}

void TPaneSplitter::applyKeptSize()
{
    if (m_kept < 0 || count() < 2 || widget(0)->isHidden() || widget(1)->isHidden())
        return;
    const bool vertical = orientation() == Qt::Vertical;
    const int room = (vertical ? height() : width()) - handleWidth();
    const QSize least = widget(1)->minimumSizeHint().expandedTo(widget(1)->minimumSize());
    const int first = std::clamp(m_kept, 0, std::max(room - (vertical ? least.height() : least.width()), 0));
    setSizes({first, std::max(room - first, 0)});
}
