// A style chosen for a window's grid in the "Grid Style Handler" is there when the window opens again,
// and each window keeps its own.

#include "program_fixture.h"

#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/shell/main_window.h"
#include "qsl/ui/qsl_manager_calls_view.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Picks grid styles through the program's own windows and tells them apart by one value, the base
// colour of the grid's palette. A test finds a form with Window(), reads Content(), picks a sheet
// with ChooseStyle() and compares the colour again after Close() and a reopening. The forms differ
// in object name while both grids are called "GridView", so a grid has to be looked up inside its
// window. Pointers from before a Close() are not used again; the test asks Window() for new ones.
class GridStyles : public tnk::test::ProgramOnLogTest {
protected:
    // Skips hidden subwindows, so one that was closed but still stands in the area's list is not
    // taken for the reopened window. Gives null if no visible form has the name.
    QWidget *Window(const char *name) const
    {
        for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
            if (sub->isVisible() && sub->widget() && sub->widget()->objectName() == QLatin1String(name))
                return sub->widget();
        return nullptr;
    }
    void OpenCallBookView()
    {
        QAction *item = main->MenuAction(QStringLiteral("N52CallbookView1"));
        ASSERT_NE(item, nullptr);
        item->trigger();
        QApplication::processEvents();
    }
    static QAbstractItemView *Grid(QWidget *window)
    {
        return window ? window->findChild<QAbstractItemView *>(QStringLiteral("GridView")) : nullptr;
    }
    // Without a window or grid this is an invalid QColor, and two invalid colours compare equal.
    // That is why the test asserts the window and its grid before it takes the first colour.
    static QColor Content(QWidget *window)
    {
        QAbstractItemView *grid = Grid(window);
        return grid ? grid->palette().color(QPalette::Base) : QColor();
    }
    // The window's "Style" button, then in the handler: "Predefined", the sheet clicked, "Close".
    void ChooseStyle(QWidget *window, const QString &sheet)
    {
        QToolButton *styleButton = nullptr;
        for (QToolButton *b : window->findChildren<QToolButton *>())
            if (b->defaultAction() && b->defaultAction()->text() == QLatin1String("Style"))
                styleButton = b;
        ASSERT_NE(styleButton, nullptr);
        bool asked = false;
        // The click on the button does not return while the handler runs modal, so the steps
        // inside it have to be set up beforehand. Any other dialog is rejected and leaves asked
        // false, which the check after the click reports.
        onModal = [&](QDialog &d) {
            if (d.objectName() != QLatin1String("StylesHandlerForm"))
                return int(QDialog::Rejected);
            asked = true;
            d.show();
            QTest::mouseClick(d.findChild<QRadioButton *>("ModePredefined"), Qt::LeftButton);
            auto *list = d.findChild<QListWidget *>("PredefinedList");
            const QList<QListWidgetItem *> found = list->findItems(sheet, Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1) << sheet.toStdString();
            // ASSERT_ macros return without a value and do not compile in a lambda that returns
            // int, hence EXPECT_EQ and a return by hand before first() is used.
            if (found.isEmpty())
                return int(QDialog::Rejected);
            // The click goes to the middle of the item's rectangle, which lies outside the
            // viewport if the item is scrolled out of sight.
            list->scrollToItem(found.first());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(found.first()).center());
            QTest::mouseClick(d.findChild<QPushButton *>("CloseButton"), Qt::LeftButton);
            return d.result();
        };
        QTest::mouseClick(styleButton, Qt::LeftButton);
        EXPECT_TRUE(asked);
        // The handler refers to the locals asked and sheet, so it must not stay installed after
        // this method returns.
        onModal = nullptr;
    }
    static void Close(QWidget *window)
    {
        window->parentWidget()->close();
        QApplication::processEvents();
    }
};

TEST_F(GridStyles, EachTableViewOpensAgainInTheStyleChosenForIt)
{
    OpenMainWindow(-1);
    OpenCallBookView();
    QWidget *callBook = Window("TCallBookViewForm");
    ASSERT_NE(callBook, nullptr);
    ASSERT_NE(Grid(callBook), nullptr);
    const QColor plain = Content(callBook);
    ChooseStyle(callBook, "Spruce");
    const QColor spruce = Content(callBook);
    // If the sheet did not change the colour, the comparisons further down would hold without any
    // style being restored.
    ASSERT_NE(spruce, plain);

    ShowQSLManagerCalls(QStringLiteral("DL1ABC"));
    QApplication::processEvents();
    QWidget *calls = Window("TQSLMgrsCallViewForm");
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(Content(calls), plain); // another window's style is not this one's
    ChooseStyle(calls, "Rose");
    const QColor rose = Content(calls);
    ASSERT_NE(rose, plain);
    ASSERT_NE(rose, spruce);

    // The second round closes windows that were themselves restored, so it shows that a style
    // survives being loaded and closed without being chosen again.
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        Close(callBook);
        Close(calls);
        OpenCallBookView();
        ShowQSLManagerCalls(QStringLiteral("DL1ABC"));
        QApplication::processEvents();
        callBook = Window("TCallBookViewForm");
        calls = Window("TQSLMgrsCallViewForm");
        ASSERT_TRUE(callBook && calls);
        EXPECT_EQ(Content(callBook), spruce);
        EXPECT_EQ(Content(calls), rose);
    }
    // Each under its own window's name, none under the grids' shared name.
    TSpecialINI styles(ProgramDir() + QStringLiteral("TNKViewStyles.STY"));
    EXPECT_FALSE(styles.ReadSection(QStringLiteral("TCallBookViewForm")).isEmpty());
    EXPECT_FALSE(styles.ReadSection(QStringLiteral("TQSLMgrsCallViewForm")).isEmpty());
    EXPECT_TRUE(styles.ReadSection(QStringLiteral("GridView")).isEmpty());
}

} // namespace
