#pragma once

// The map control on the screen: shows the map's picture and hands it the mouse.

#include "map/globe_map.h"

#include <QWidget>

#include <optional>

class QScrollBar;

class TGlobeWidget : public QWidget {
    Q_OBJECT
public:
    explicit TGlobeWidget(QWidget *parent = nullptr);
    TGlobe4 &Map() { return fMap; }

signals:
    void Zoomed();
    void Panned();
    void ObjectClicked(TGeoDataObject *object);
    void SelectionChanged();
    // the map got a new size; oldMapSize is the one it had before
    void Resized(const QSize &oldMapSize);
    // a right click that did not drag, or the menu key: the place for a pop-up menu
    void MenuRequested(const QPoint &at);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showScrollBars();
    void layoutScrollBars();
    void scrollAction(QScrollBar *bar, Qt::Orientation orientation, int action);

    TGlobe4 fMap;
    QScrollBar *fHorzBar = nullptr;
    QScrollBar *fVertBar = nullptr;
    // where the right button went down, while it has not moved past the drag distance
    std::optional<QPoint> fMenuPress;
};
