#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Alt with a letter that a tab, button or labelled field of the window underlines works that control
// while the focus is in the window, also where the main menu underlines the same letter: left alone,
// Qt hands such a key to whichever of the two took it first. The letters the window does not use stay
// the menu's. Owned by the window.
class TWindowMnemonics : public QObject {
public:
    explicit TWindowMnemonics(QWidget *window);
    ~TWindowMnemonics() override;

    // Works the window's control that underlines the letter of key; false when none does.
    bool Activate(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What Alt+key does in the window; empty when no usable control underlines that letter.
    std::function<void()> ControlFor(int key) const;
    bool inWindow(QObject *object) const;

    QPointer<QWidget> m_window;
    int m_takenKey = 0; // the key whose press follows, taken from the shortcuts
};
