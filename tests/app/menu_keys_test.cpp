// The main menu's keys reach their windows whichever child window has the focus.

#include "program_fixture.h"

#include "core/seams/logview_seam.h"
#include "core/shell/main_window.h"
#include "logview/grid_loading.h"
#include "logview/ui/grid_log_window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace {

template <class F> bool menuKeysWait(F condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Pressed as the operator presses it: the key goes through the program's shortcuts first.
void PressCtrl(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
    QApplication::sendEvent(target, &release);
}

class MenuKeys : public tnk::test::ProgramOnLogTest {
protected:
    int LogViews() const
    {
        int count = 0;
        for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
            count += qobject_cast<TGridLogWindow *>(sub->widget()) != nullptr;
        return count;
    }
};

TEST_F(MenuKeys, CtrlWOpensTheLogViewChoiceWhileAChildWindowHasTheFocus)
{
    OpenMainWindow();
    QApplication::setActiveWindow(main.get());
    int asked = 0;
    // The operator cancels the choice of a definition: no view opens for it.
    tnk::logview::GridLoadingHooks().ChooseDefinitionFile = [&](const QString &) {
        ++asked;
        return QString();
    };
    QWidget *first = LogviewSeam().OpenGridLogWindow("MyView");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(menuKeysWait([&] { return first->isVisible() && asked == 0 && LogViews() == 1; }));
    QMdiSubWindow *frame = main->MdiArea()->activeSubWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->widget(), first);
    first->setFocus();

    PressCtrl(QApplication::focusWidget() ? QApplication::focusWidget() : first, Qt::Key_W);
    EXPECT_TRUE(menuKeysWait([&] { return asked == 1; })) << "not asked";
    EXPECT_EQ(LogViews(), 1);
    // The child that had the focus stays open: the key is the menu's, not its frame's.
    EXPECT_TRUE(first->isVisible());
}

} // namespace
