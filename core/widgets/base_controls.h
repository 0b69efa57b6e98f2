#pragma once

#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <functional>

// A list box that reports a changed selection made by a mouse click (not by keys or the program).
class TMyListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TMyListBox(QWidget *parent = nullptr);
    int LastItemIndex() const { return m_lastIndex; }
    // Stores the current index as the last one and fires OnChange.
    virtual void Change();

signals:
    void OnChange();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_lastIndex = -1;
};

// A pick list laid over the cells of one grid column. The arrow keys and the wheel only step through
// its items, as a closed list does; Enter, Tab, an item picked in the open list or leaving the box for
// another control puts the choice into the cell (Chosen follows); Escape leaves the cell as it was.
class TCellChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCellChoiceBox(QWidget *parent = nullptr);

    // Lays the box over the editable cells of the grid's column: when such a cell becomes current, and
    // with its list open on a click of the current cell or on F2, Return or Space in the grid. The grid
    // opens no editor of its own there, and Tab from the box moves on as Tab in the grid does. A cell
    // whose text is not in the list selects the item `fallback`; with -1 it selects none, and the cell
    // keeps its text unless an item is chosen.
    void AttachToGrid(QAbstractItemView *grid, int column, int fallback = -1);
    // Lays the box over the cell, focused, its list opened when asked.
    void Place(const QModelIndex &cell, bool openList);
    // Hides the box; the cell takes the choice when asked.
    void Leave(bool take);

signals:
    void Chosen();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool IsPickCell(const QModelIndex &cell) const;
    void FollowCell();
    void TakeChoice();

    bool m_stepping = false;
    QPointer<QAbstractItemView> m_grid;
    int m_column = -1;
    int m_fallback = -1;
    QPersistentModelIndex m_cell;
    QPersistentModelIndex m_pressed;
};

// A fixed cell of a string grid (a header row or column drawn in the grid): never current, so that
// Tab and the arrow keys go through the other cells only, and drawn as a header is.
void MakeFixedCell(QTableWidget *grid, int row, int column);

// The program's plain panel.
class TTnkPanel : public QFrame {
    Q_OBJECT
public:
    explicit TTnkPanel(QWidget *parent = nullptr);
};

// A page notebook with an optional linked tab set; the link clears itself when the tab set goes.
class TTnkNoteBook : public QStackedWidget {
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;
    QTabBar *Tabset() const { return m_tabset; }
    void SetTabset(QTabBar *tabset) { m_tabset = tabset; }

private:
    QPointer<QTabBar> m_tabset;
};

// A string grid with rows appended and deleted on request; a handler may veto either. The insert option
// and OnRowInsert are kept for the windows that use the grid; the grid itself acts on neither.
class TTKStringGrid : public QTableWidget {
    Q_OBJECT
public:
    enum RowOption { roAllowAppend = 1, roAllowDelete = 2, roAllowInsert = 4, roAllowKeys = 8 };
    explicit TTKStringGrid(QWidget *parent = nullptr);

    int RowOptions = roAllowAppend | roAllowDelete | roAllowInsert | roAllowKeys;
    std::function<void(TTKStringGrid *, int row)> OnRowsChanged;
    std::function<void(TTKStringGrid *, int row, bool &allow)> OnRowAppend;
    std::function<void(TTKStringGrid *, int row, bool &allow)> OnRowDelete;
    std::function<void(TTKStringGrid *, int row, bool &allow)> OnRowInsert;

    // The text and the object (Qt::UserRole data) of a cell.
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString &text);
    QVariant CellObject(int row, int column) const;
    void SetCellObject(int row, int column, const QVariant &object);

    // Adds an empty row at the end and makes it current.
    void AppendRow();
    // Removes the current row (the rows below move up); never the last remaining row.
    void DeleteRow();
};

// A rich edit whose web and mail addresses open when clicked with the left button.
class TtnkRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TtnkRichEdit(QWidget *parent = nullptr);
    // The address at a position of the viewport (a link or an address in the text), or empty.
    QString LinkAt(const QPoint &viewportPos) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
