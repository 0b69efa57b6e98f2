#include "map/ui/globe_widget.h"

#include <QMouseEvent>
#include <QPainter>

TGlobeWidget::TGlobeWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Globe"));
    // the picture covers every pixel: nothing to erase first
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    resize(150, 150);
    fMap.PixelsPerInch = logicalDpiX();
    fMap.OnRedrawRequested = [this] { update(); };
    fMap.OnZoomed = [this] { emit Zoomed(); };
    fMap.OnPanned = [this] { emit Panned(); };
    fMap.OnObjectClick = [this](TGeoDataObject *o) { emit ObjectClicked(o); };
    fMap.OnObjectSelectChange = [this] { emit SelectionChanged(); };
}

void TGlobeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, fMap.Picture());
    if (fMap.ZoomRectangleOpen()) {
        QPen pen(palette().color(QPalette::WindowText));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(fMap.ZoomRectangle());
    }
}

void TGlobeWidget::resizeEvent(QResizeEvent *event)
{
    fMap.SetSize(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

void TGlobeWidget::mousePressEvent(QMouseEvent *event)
{
    fMap.MouseDown(event->button(), event->modifiers(), event->position().toPoint());
    update();
}

void TGlobeWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    fMap.MouseDown(event->button(), event->modifiers(), event->position().toPoint(), true);
    QWidget::mouseDoubleClickEvent(event);
}

void TGlobeWidget::mouseMoveEvent(QMouseEvent *event)
{
    fMap.MouseMove(event->position().toPoint());
    if (fMap.ZoomRectangleOpen())
        update();
}

void TGlobeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    fMap.MouseUp(event->button(), event->modifiers(), event->position().toPoint());
    update();
}

void TGlobeWidget::changeEvent(QEvent *event)
{
    // a new palette or style: draw again
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        fMap.RequestRedraw();
    QWidget::changeEvent(event);
}
