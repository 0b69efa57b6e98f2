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

// A pick list laid over a grid cell. The arrow keys and the wheel only step through its items, as a
// closed list does; Enter, Tab or an item picked in the open list takes the choice (Chosen). Leaving
// the box otherwise (a click elsewhere) is the owner's to watch through the focus.
class TCellChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCellChoiceBox(QWidget *parent = nullptr);

signals:
    void Chosen();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_stepping = false;
};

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
