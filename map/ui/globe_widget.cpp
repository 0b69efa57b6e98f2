/*
 * Shows the map's picture in a Qt widget and passes mouse, scroll bar and resize events on to the
 * map. The map answers through callbacks set in the constructor, which repaint the widget, adjust
 * its two scroll bars or go out as Qt signals. In the layout the bars take their strips first, and
 * what is left becomes the map's size. A right press is remembered until its release, which
 * decides between a menu click and a drag.
 */
#include "map/ui/globe_widget.h"

#include "core/base/program_values.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

TGlobeWidget::TGlobeWidget(QWidget *parent) : QWidget(parent), fMap(ProgramValues())
{
    setObjectName(QStringLiteral("Globe"));
    // the picture covers every pixel: nothing to erase first
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events arrive only while a mouse button is held.
    setMouseTracking(false);
    resize(150, 150);
    fMap.PixelsPerInch = logicalDpiX();
    fMap.ScreenPixelsPerInch = logicalDpiX();
    fMap.OnRedrawRequested = [this] { update(); };
    fMap.OnZoomed = [this] { emit Zoomed(); };
    fMap.OnPanned = [this] { emit Panned(); };
    fMap.OnObjectClick = [this](TGeoDataObject *o) { emit ObjectClicked(o); };
    fMap.OnObjectSelectChange = [this] { emit SelectionChanged(); };
    fHorzBar = new QScrollBar(Qt::Horizontal, this);
    fVertBar = new QScrollBar(Qt::Vertical, this);
    fHorzBar->setObjectName(QStringLiteral("HorzScrollBar"));
    fVertBar->setObjectName(QStringLiteral("VertScrollBar"));
    // actionTriggered comes from the operator's use of the bar and not from setValue(), so
    // positions set by showScrollBars() do not return as scrolling.
    connect(fHorzBar, &QScrollBar::actionTriggered, this,
            [this](int action) { scrollAction(fHorzBar, Qt::Horizontal, action); });
    connect(fVertBar, &QScrollBar::actionTriggered, this,
            [this](int action) { scrollAction(fVertBar, Qt::Vertical, action); });
    fMap.OnScrollBarsChanged = [this] { showScrollBars(); };
    fMap.OnRecreateWindow = [this] {
        // see-through: what lies under the widget shows where the map paints nothing
        setAttribute(Qt::WA_OpaquePaintEvent, !(fMap.GlobeOptions & goTransparentBackground));
        layoutScrollBars();
        update();
    };
    layoutScrollBars();
    fMap.UpdateScrollBars();
}

void TGlobeWidget::showScrollBars()
{
    const auto apply = [](QScrollBar *bar, const TScrollBarState &state) {
        const QSignalBlocker block(bar);
        // The range comes first, because the bar clamps position and value to it.
        bar->setRange(state.Min, state.Max);
        bar->setPageStep(state.PageStep());
        bar->setSingleStep(state.LineStep());
        bar->setSliderPosition(state.Position);
        bar->setValue(state.Position);
    };
    apply(fHorzBar, fMap.HorzScrollBar());
    apply(fVertBar, fMap.VertScrollBar());
    // isVisibleTo() tells whether a bar would show along with the widget; isVisible() would be
    // false for both bars while the widget itself is hidden.
    if (fHorzBar->isVisibleTo(this) != fMap.HorzScrollBar().Visible ||
        fVertBar->isVisibleTo(this) != fMap.VertScrollBar().Visible)
        layoutScrollBars();
}

void TGlobeWidget::layoutScrollBars()
{
    const TScrollStyle style = fMap.ScrollBars();
    const bool h = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
    const bool v = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
    // A hidden bar takes no room. In a widget of 400 by 300 with both bars 17 thick, the map gets
    // 383 by 283 and the corner between the bars stays free.
    const int hh = h ? fHorzBar->sizeHint().height() : 0;
    const int vw = v ? fVertBar->sizeHint().width() : 0;
    fHorzBar->setVisible(h);
    fVertBar->setVisible(v);
    fHorzBar->setGeometry(0, height() - hh, width() - vw, hh);
    fVertBar->setGeometry(width() - vw, 0, vw, height() - hh);
    // the map fills what the bars leave
    fMap.SetSize(width() - vw, height() - hh);
}

void TGlobeWidget::scrollAction(QScrollBar *bar, Qt::Orientation orientation, int action)
{
    TScrollCode code = TScrollCode::Other;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = TScrollCode::LineUp;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = TScrollCode::LineDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = TScrollCode::PageUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = TScrollCode::PageDown;
        break;
    case QAbstractSlider::SliderMove:
        code = TScrollCode::ThumbTrack;
        break;
    default:
        break;
    }
    // When actionTriggered is emitted, sliderPosition() already holds the new position while
    // value() still has the old one.
    fMap.Scroll(orientation, code, bar->sliderPosition());
}

void TGlobeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, fMap.Picture());
    // Drawn over the picture on each paint, so the rectangle leaves no trace in the picture
    // itself.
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
    // The map's size, not the widget's, read before the layout changes it: Resized goes out only
    // when the map's own area has changed.
    const QSize old(fMap.Width(), fMap.Height());
    layoutScrollBars();
    QWidget::resizeEvent(event);
    if (old != QSize(fMap.Width(), fMap.Height()))
        emit Resized(old);
}

void TGlobeWidget::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Any new press drops a remembered right press, so pressing another button in between cancels
    // the menu.
    fMenuPress.reset();
    if (event->button() == Qt::RightButton)
        fMenuPress = at;
    fMap.MouseDown(event->button(), event->modifiers(), at);
    update();
}

void TGlobeWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    fMap.MouseDown(event->button(), event->modifiers(), event->position().toPoint(), true);
    // The base class hands a double click on to mousePressEvent(), so the map receives an ordinary
    // press after this one.
    QWidget::mouseDoubleClickEvent(event);
}

void TGlobeWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Once the pointer has gone the drag distance, the press is forgotten for good; moving back to
    // the start does not bring the menu back.
    if (fMenuPress &&
        (event->position().toPoint() - *fMenuPress).manhattanLength() >= QApplication::startDragDistance())
        fMenuPress.reset();
    fMap.MouseMove(event->position().toPoint());
    if (fMap.ZoomRectangleOpen())
        update();
}

void TGlobeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    fMap.MouseUp(event->button(), event->modifiers(), at);
    update();
    // A right press that became a drag was a zoom, never a click for the menu.
    const bool click = event->button() == Qt::RightButton && fMenuPress &&
                       (at - *fMenuPress).manhattanLength() < QApplication::startDragDistance();
    // Cleared before the signal, since its receiver may open a menu that runs an event loop of its
    // own.
    if (event->button() == Qt::RightButton)
        fMenuPress.reset();
    if (click)
        emit MenuRequested(at);
}

void TGlobeWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // The mouse's request comes on the press on some platforms, before the press can become a zoom
    // drag: the release above decides instead.
    event->accept();
    // Requests from the keyboard have no release to wait for and are passed on at once.
    if (event->reason() != QContextMenuEvent::Mouse)
        emit MenuRequested(event->pos());
}

void TGlobeWidget::changeEvent(QEvent *event)
{
    // a new palette or style: draw again
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        fMap.RequestRedraw();
    QWidget::changeEvent(event);
}
