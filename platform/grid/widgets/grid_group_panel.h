#pragma once

// The panel above a grid that groups its rows: a column header dragged onto it groups by that column,
// one box per grouping level in the order of the levels. A box dragged to another place of the panel
// changes the order; dragged off the panel, or removed through its menu, it ends that grouping.
// Without grouping the panel shows its prompt.

#include <QFrame>
#include <QList>
#include <QPointer>

#include <vector>

class QHBoxLayout;
class QLabel;
class QMimeData;

namespace tnk::grid {

class TGridModel;

// The mime type of a column dragged from a grid's header or group panel: its index as text.
inline constexpr char kGridColumnMime[] = "application/x-tnk-grid-column";
QMimeData *GridColumnMimeData(int column);
// The column a drag carries; -1 when it carries none.
int GridColumnOf(const QMimeData *mime);

class TGridGroupPanel : public QFrame {
    Q_OBJECT
public:
    explicit TGridGroupPanel(QWidget *parent = nullptr);
    void SetGridModel(TGridModel *model);
    // The native text shown while nothing is grouped (the window translates it).
    void SetPrompt(const QString &text);
    QString Prompt() const;
    // Shows the model's grouping.
    void Refresh();
    // The grouped columns' captions, outermost first, joined by " > ".
    QString Text() const;
    // The box of a level (0 outermost); null when there is none.
    QLabel *Box(int level) const;

    // The operator's changes: the new grouping, the columns outermost first.
    void DropColumn(int column, int place);
    void RemoveColumn(int column);
    // The place among the boxes a drop at x of the panel takes.
    int PlaceAt(int x) const;

signals:
    void GroupingRequested(const QList<int> &columns);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BoxMenu(QLabel *box, const QPoint &at);
    void DragBox(QLabel *box);

    QPointer<TGridModel> m_model;
    std::vector<QMetaObject::Connection> m_links;
    QHBoxLayout *m_layout = nullptr;
    QLabel *m_prompt = nullptr;
    std::vector<QLabel *> m_boxes;
    QPoint m_pressAt;
    QLabel *m_pressed = nullptr;
};

} // namespace tnk::grid
