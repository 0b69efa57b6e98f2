#include "core/fixtures/area_scrolling.h"
#include "core/fixtures/shell_fixture.h"

#include "core/base/program_values.h"
#include "core/shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using MainWindow = ShellTest;

TEST_F(MainWindow, ScreenshotWithMenuToolPanelAndStatusPanels)
{
    TMainForm main;
    main.show();
    main.Initialized = true;
    main.UpdateMenuItemsintern();
    main.StatusLine()->setText(QStringLiteral("Bereit"));
    ShellState().SecondStatusPanel->setText(QStringLiteral("0 QSOs"));

    EXPECT_EQ(main.windowTitle(), QStringLiteral("TARNWICK V5"));
    EXPECT_EQ(ProgramValues().MainWindowHandle, &main);
    EXPECT_TRUE(main.menuBar()->isVisible());
    QStringList menus;
    for (QAction *a : main.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(
        menus,
        (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Bearbeiten"), QStringLiteral("&Ansicht"),
                     QStringLiteral("&Optionen"), QStringLiteral("Assistenten"), QStringLiteral("&Werkzeuge"),
                     QStringLiteral("New Functions"), QStringLiteral("&Fenster"), QStringLiteral("&Hilfe")}));
    EXPECT_TRUE(main.findChild<QToolBar *>(QStringLiteral("ToolPanel"))->isVisible());
    for (const char *name : {"TerminateBtn", "ExitBtn", "PrintBtn", "QSOWindowButton",
                             "InternetConnectStatus", "inetCallbookButton"}) {
        auto *b = main.findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_TRUE(b->isVisible()) << name;
    }
    EXPECT_FALSE(main.RotorPanel()->isVisible()); // until the rotor control shows it
    EXPECT_EQ(ShellState().RotorAzimuthEdit, main.RotorEdit());
    EXPECT_TRUE(main.findChild<QLabel *>(QStringLiteral("StatusLine"))->isVisible());
    QLabel *second = main.findChild<QLabel *>(QStringLiteral("SecondSatusLine"));
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second, ShellState().SecondStatusPanel);
    EXPECT_EQ(second->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(main.MenuAction(QStringLiteral("RELAYD"))->isVisible());
    EXPECT_FALSE(main.MenuAction(QStringLiteral("Drucken"))->isEnabled()); // no window: nothing to print

    const QString dir = QStringLiteral(TNK_TEST_BINARY_DIR "/core");
    QDir().mkpath(dir);
    EXPECT_TRUE(main.grab().save(dir + QStringLiteral("/main_window.png")));
}

TEST_F(MainWindow, WindowsOpenAtTheSizeTheyAskForWithinTheScreenAndGoWithTheMainWindow)
{
    TMainForm main;
    main.show();
    // The main window takes most of the screen; a child the size it asked for, but never more than
    // the area.
    const QRect screen = main.screen()->availableGeometry();
    EXPECT_GE(main.width(), screen.width() * 8 / 10);
    EXPECT_GE(main.height(), screen.height() * 8 / 10);
    auto *view = new QWidget;
    view->resize(500, 300);
    main.AddMdiChild(view);
    EXPECT_GE(view->width(), 500);
    EXPECT_GE(view->height(), 300);
    auto *huge = new QWidget;
    huge->resize(5000, 5000);
    main.AddMdiChild(huge);
    const QRect area = main.MdiArea()->viewport()->rect();
    EXPECT_TRUE(area.contains(huge->parentWidget()->geometry()))
        << huge->parentWidget()->geometry().width() << "x" << huge->parentWidget()->geometry().height();

    // A free window (the report window, the help) closes with the main window.
    QPointer<QWidget> free = new QWidget(nullptr, Qt::Window);
    free->show();
    main.close();
    EXPECT_FALSE(free->isVisible());
    delete free.data();
}

TEST_F(MainWindow, AWindowClosedByItsOwnButtonTakesItsFrameAlong)
{
    TMainForm main;
    main.show();
    // Closed from inside (a Close button) and closed by the frame's own button.
    for (const bool byFrame : {false, true}) {
        auto *form = new QWidget;
        form->setAttribute(Qt::WA_DeleteOnClose);
        main.AddMdiChild(form);
        ASSERT_EQ(main.MdiArea()->subWindowList().size(), 1);
        if (byFrame)
            main.MdiArea()->subWindowList().first()->close();
        else
            form->close();
        // The window goes first, then its frame.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(main.MdiArea()->subWindowList().isEmpty()) << "by frame: " << byFrame;
    }
}

// Windows whose content needs at least `least`, added to the main window.
QList<QWidget *> AddWindowsNeeding(TMainForm &main, int count, QSize least)
{
    QList<QWidget *> forms;
    for (int i = 0; i < count; ++i) {
        auto *form = new QWidget;
        auto *layout = new QVBoxLayout(form);
        auto *content = new QWidget;
        content->setMinimumSize(least);
        layout->addWidget(content);
        main.AddMdiChild(form);
        forms << form;
    }
    return forms;
}

// Fenster › Nebeneinander with windows whose content needs more than their share of the area: the
// main window keeps its size, and every window is reached by scrolling the area.
TEST_F(MainWindow, WindowsTiledBeyondTheAreaScrollInsteadOfGrowingTheMainWindow)
{
    TMainForm main;
    main.resize(900, 600);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    main.Initialized = true;
    const QList<QWidget *> forms = AddWindowsNeeding(main, 3, QSize(600, 400));
    main.UpdateMenuItemsintern();
    const QSize before = main.size();

    QTest::keyClick(main.MdiArea()->activeSubWindow()->widget(), Qt::Key_F, Qt::AltModifier);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_N);
    QCoreApplication::processEvents();

    EXPECT_EQ(main.size(), before);
    QMdiArea *area = main.MdiArea();
    const QRect viewport = area->viewport()->rect();
    QRect tiled;
    for (QWidget *form : forms)
        tiled |= form->parentWidget()->geometry();
    // Side by side, not stacked over each other.
    EXPECT_GT(tiled.width(), 2 * 600);
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    // Scrolled to the far corner, the farthest window stands within the area.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QRect now;
    for (QWidget *form : forms)
        now |= form->parentWidget()->geometry();
    EXPECT_LE(now.right(), viewport.right());
    EXPECT_LE(now.bottom(), viewport.bottom());
}

// Tiled beyond the area and scrolled to its far corner, "Überlappend" stacks every window from the
// area's corner, and "Alle verkleinern" with "Symbole anordnen" lines the icons up along the area's
// bottom with no scroll bar left where no window stands.
TEST_F(MainWindow, CascadingAndArrangingAfterScrollingStartFromTheAreasCorner)
{
    TMainForm main;
    main.resize(900, 600);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    main.Initialized = true;
    AddWindowsNeeding(main, 4, QSize(420, 300));
    main.UpdateMenuItemsintern();
    QMdiArea *area = main.MdiArea();
    const auto choose = [&](Qt::Key key) {
        // "Fenster" clicked in the menu bar, then the item's key.
        QMenuBar *bar = main.menuBar();
        QAction *window = main.findChild<QMenu *>(QStringLiteral("Windowmnu"))->menuAction();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window).center());
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu, key);
        QCoreApplication::processEvents();
    };
    const auto tileAndScroll = [&] {
        choose(Qt::Key_N);
        ScrollToFarCorner(*area);
    };
    tileAndScroll();
    choose(Qt::Key_B);
    QList<QPoint> corners;
    for (QMdiSubWindow *sub : area->subWindowList())
        corners << sub->pos();
    std::sort(corners.begin(), corners.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    EXPECT_EQ(corners.first(), QPoint(0, 0));
    for (int i = 1; i < corners.size(); ++i) {
        EXPECT_GT(corners[i].x(), corners[i - 1].x());
        EXPECT_GT(corners[i].y(), corners[i - 1].y());
    }
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());

    tileAndScroll();
    choose(Qt::Key_A);
    choose(Qt::Key_S);
    const QRect viewport = area->viewport()->rect();
    for (QMdiSubWindow *sub : area->subWindowList()) {
        EXPECT_TRUE(sub->isMinimized());
        EXPECT_TRUE(viewport.contains(sub->geometry()));
        EXPECT_EQ(sub->geometry().bottom(), viewport.bottom());
    }
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
}
