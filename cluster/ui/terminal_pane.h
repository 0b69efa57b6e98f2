#pragma once

// The text panes and tab controls of the telnet and IRC windows. What a server sends comes from
// strangers: it goes into a pane as plain text, never as markup, and a pane keeps only its newest
// lines.

#include <QColor>
#include <QTabWidget>
#include <QTextEdit>

class TTerminalPane : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 1000;

    explicit TTerminalPane(QWidget *parent = nullptr);

    // Appends the text as a line of its own (the oldest line goes beyond kMaxLines) and scrolls to it.
    // Without a colour the line keeps the colour the pane wrote last.
    void AppendLine(const QString &text, const QColor &colour = QColor(), bool bold = false);
    QColor LastColour() const { return m_colour; }
    int LineCount() const;
    // The text of a line, 0 the oldest kept; the colour and weight it was written in.
    QString LineText(int line) const;
    QColor LineColour(int line) const;
    bool LineBold(int line) const;

    // A talk page of an IRC channel window (one user's private messages).
    bool IsTalkPage = false;

private:
    QColor m_colour = Qt::black;
};

// A tab control whose tabs are marked when their pane got a line while another tab was shown.
class TMarkedTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit TMarkedTabs(QWidget *parent = nullptr);

    // The tab holding the widget is marked, then the mark of the shown tab is cleared.
    void MarkTabOf(QWidget *page);
    bool IsMarked(int index) const;
    void ClearMark(int index);
};
