#pragma once

// Two panes of which the first keeps its size in pixels: a resize of the window (maximised, restored,
// dragged at its border) goes to the second pane alone. The kept size is what the window set or what
// the operator dragged the bar to; the first pane gives way only while there is no room for it, and
// takes its size back when there is.

#include <QSplitter>

class TPaneSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TPaneSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);

    // The first pane gets that many pixels, now and on every resize.
    void SetKeptSize(int pixels);
    // The first pane's kept size; -1 until one is set.
    int KeptSize() const { return m_kept; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyKeptSize();

    int m_kept = -1;
};
