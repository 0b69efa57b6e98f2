// Which command a key reaches in a main window with child windows: the active child's, else the menu's.

#include "core/widgets/window_keys.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A child window with a field and the commands it declares.
struct KeyChild {
    QWidget *form = new QWidget;
    QLineEdit *field = new QLineEdit(form);
    QAction *Command(const char *name, QKeyCombination key)
    {
        auto *a = new QAction(QString::fromLatin1(name), form);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(QKeySequence(key));
        form->addAction(a);
        return a;
    }
};

class WindowKeysOwner : public ::testing::Test {
protected:
    void SetUp() override
    {
        TWindowKeys::Install();
        main = std::make_unique<QMainWindow>();
        area = new QMdiArea(main.get());
        main->setCentralWidget(area);
        QMenu *menu = main->menuBar()->addMenu(QStringLiteral("&Ansicht"));
        reports = menu->addAction(QStringLiteral("Berichte"));
        reports->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
        main->resize(800, 600);
        main->show();
        QApplication::setActiveWindow(main.get());
    }
    KeyChild Add()
    {
        KeyChild child;
        new QVBoxLayout(child.form);
        child.form->layout()->addWidget(child.field);
        area->addSubWindow(child.form)->show();
        return child;
    }
    void Press(const KeyChild &child, QKeyCombination key)
    {
        area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(child.form->parentWidget()));
        child.field->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), child.field);
        QTest::keyClick(child.field, key.key(), key.keyboardModifiers());
    }
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    QAction *reports = nullptr;
};

TEST_F(WindowKeysOwner, TheActiveWindowWinsAWindowBehindGetsNothing)
{
    KeyChild behind = Add();
    KeyChild active = Add();
    QAction *behindRestore = behind.Command("restore", Qt::CTRL | Qt::Key_R);
    QAction *behindTune = behind.Command("tune", Qt::CTRL | Qt::Key_F);
    QAction *activeRestore = active.Command("restore", Qt::CTRL | Qt::Key_R);
    QSignalSpy menu(reports, &QAction::triggered), own(activeRestore, &QAction::triggered),
        back(behindRestore, &QAction::triggered), backTune(behindTune, &QAction::triggered);

    Press(active, Qt::CTRL | Qt::Key_R);
    EXPECT_EQ(own.count(), 1);
    EXPECT_EQ(menu.count(), 0);
    // The window behind has Ctrl+F as a command for its whole window; the active one does not.
    Press(active, Qt::CTRL | Qt::Key_F);
    EXPECT_EQ(backTune.count(), 0);

    // Disabled, the active window's command leaves the key to the main menu, not to the window behind.
    activeRestore->setEnabled(false);
    Press(active, Qt::CTRL | Qt::Key_R);
    EXPECT_EQ(menu.count(), 1);
    EXPECT_EQ(back.count(), 0);
}

TEST_F(WindowKeysOwner, HiddenAndPopupOnlyCommandsKeepTheirKeys)
{
    KeyChild child = Add();
    QAction *hidden = child.Command("accept", Qt::CTRL | Qt::Key_A);
    hidden->setVisible(false);
    auto *popup = new QMenu(child.form);
    QAction *print = popup->addAction(QStringLiteral("print"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QSignalSpy accepted(hidden, &QAction::triggered), printed(print, &QAction::triggered);

    // A list, not a text field: Ctrl+A is the window's.
    child.field->setReadOnly(true);
    auto *list = new QWidget(child.form);
    list->setFocusPolicy(Qt::StrongFocus);
    child.form->layout()->addWidget(list);
    list->show();
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(child.form->parentWidget()));
    list->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(accepted.count(), 1);
    QTest::keyClick(list, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(printed.count(), 1);

    // In a text field the window's Ctrl+A wins over selecting the text, and Ctrl+Q is still the
    // window's; a key no command claims (Ctrl+Z) stays the field's.
    child.field->setReadOnly(false);
    child.field->setText(QStringLiteral("DL1ABC"));
    child.field->deselect();
    Press(child, Qt::CTRL | Qt::Key_A);
    EXPECT_EQ(accepted.count(), 2);
    EXPECT_EQ(child.field->selectedText(), QString());
    Press(child, Qt::CTRL | Qt::Key_Q);
    EXPECT_EQ(printed.count(), 2);
    child.field->clear();
    QTest::keyClicks(child.field, QStringLiteral("DL"));
    Press(child, Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(child.field->text(), QString());
}

} // namespace
