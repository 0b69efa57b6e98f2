// Places of windows that change their frame or their height: the map switched between a window of its
// own and a child of the main window, its objects window chosen again and the object dialog opened from
// it, the QSO window with its optional panels and closed maximised, the award statistic window in the
// main window with its menu on Alt+F.

#include "program_fixture.h"
#include "window_choices.h"

#include "cluster/agw_link.h"
#include "cluster/packet_controller.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/shell/main_window.h"
#include "map/globe_map.h"
#include "map/layers.h"
#include "map/ui/map_window.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <map>

namespace {

using tnk::test::control;

template <class F> bool placeWait(F condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

std::string rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The windows that switch between a window of its own and a child of the main window: the menu item that
// opens each and its item that switches it.
const struct {
    const char *item, *window, *command;
} kSwitching[] = {{"Landkarte1", "TMapForm", "StandaloneWindow"},
                  {"DXDEMnu", "TDXDEForm", "Windowstylemnu"},
                  {"PacketMonitorWindow1", "TPacketWindow", "Windowstylemnu"}};

class WindowPlaceCases : public tnk::test::ProgramOnLogTest {
protected:
    void SetUp() override
    {
        ProgramOnLogTest::SetUp();
        onModal = [](QDialog &) { return int(QDialog::Rejected); };
        OpenMainWindow(-1);
        main->move(40, 30);
        main->resize(1400, 950);
        QApplication::setActiveWindow(main.get());
        QApplication::processEvents();
    }
    QMdiSubWindow *frameOf(const char *name) const
    {
        for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
            if (sub->isVisible() && sub->widget() && sub->widget()->objectName() == QLatin1String(name))
                return sub;
        return nullptr;
    }
    void choose(const char *item)
    {
        QAction *a = main->MenuAction(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
        QApplication::processEvents();
    }
    // A command of a window, chosen from its menu.
    static void command(QWidget *window, const char *name)
    {
        auto *a = window->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
        QApplication::processEvents();
    }
    // A key pressed with the focus in a field of the window, as the operator types it there.
    void press(QWidget *field, QKeyCombination key)
    {
        QApplication::setActiveWindow(main.get());
        for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->isAncestorOf(field))
                main->MdiArea()->setActiveSubWindow(sub);
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(placeWait([&] { return QApplication::focusWidget() == field; }));
        QTest::keyClick(field, key.key(), key.keyboardModifiers());
        QApplication::processEvents();
    }
    // A packet engine set up as its settings dialog leaves it, so that the packet monitor opens.
    static void packetEngineSetUp()
    {
        SettingsIni().WriteString("Packet", "Packet_Type", "PKTENG");
        SettingsIni().WriteBool("Packet", "TCP", true);
        SetCurrentPacketController(std::make_unique<TPKAGWTCP>(SettingsIni()));
    }
    // The window of its own of that name, or null.
    static QWidget *freeWindow(const char *name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String(name))
                return w;
        return nullptr;
    }
    // Where the window's own area stands on the screen.
    static QRect onScreen(const QWidget *form)
    {
        return QRect(form->mapToGlobal(QPoint(0, 0)), form->size());
    }
};

// "Standalone Window" and back, twice, in the map, the DX spot window and the packet monitor: the window
// stands where it stood on the screen at the size it had, and back in the main window its frame is where
// and as large as it was left; also a frame smaller than its window's content asks for (as a place stored
// smaller or a small main window leaves it). Closed as a window of its own, it opens as one again where
// it was left, and its menu offers to take it back into the main window, which the item then does.
TEST_F(WindowPlaceCases, AWindowMadeStandaloneAndBackKeepsItsPlaceAndSize)
{
    packetEngineSetUp();
    const auto caption = [](QWidget *form, const char *command) {
        auto *a = form->findChild<QAction *>(QString::fromLatin1(command));
        return a ? a->text() : QStringLiteral("(no item)");
    };
    for (const auto &c : kSwitching)
        for (const bool squeezed : {false, true}) {
            SCOPED_TRACE(c.window);
            SCOPED_TRACE(squeezed ? "squeezed" : "as a drag leaves it");
            choose(c.item);
            QMdiSubWindow *frame = frameOf(c.window);
            ASSERT_NE(frame, nullptr);
            QWidget *form = frame->widget();
            // As a drag of its frame leaves it (no smaller than the window's tools and status bar need), or
            // smaller than its content asks for.
            const QSize least = frame->minimumSizeHint();
            frame->setGeometry(QRect(QPoint(30, 50), squeezed ? QSize(640, 400)
                                                              : QSize(std::max(least.width(), 900),
                                                                      std::max(least.height(), 480))));
            QApplication::processEvents();
            const QRect left = frame->geometry();
            const QRect formOnScreen = onScreen(form);
            for (int trip = 1; trip <= 2; ++trip) {
                SCOPED_TRACE(trip);
                EXPECT_EQ(caption(form, c.command), "Standalone Window");
                command(form, c.command);
                ASSERT_EQ(freeWindow(c.window), form);
                EXPECT_EQ(frameOf(c.window), nullptr);
                EXPECT_EQ(caption(form, c.command), "Child Window");
                EXPECT_EQ(form->geometry(), formOnScreen)
                    << rectText(form->geometry()) << " stood at " << rectText(formOnScreen);
                command(form, c.command);
                frame = frameOf(c.window);
                ASSERT_NE(frame, nullptr);
                EXPECT_EQ(frame->geometry(), left)
                    << rectText(frame->geometry()) << " left at " << rectText(left);
                EXPECT_EQ(onScreen(form), formOnScreen);
            }
            if (squeezed) {
                form->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QApplication::processEvents();
                continue;
            }

            command(form, c.command);
            ASSERT_EQ(freeWindow(c.window), form);
            form->setGeometry(QRect(QPoint(200, 150), form->size() + QSize(20, 30)));
            QApplication::processEvents();
            const QRect free = form->geometry();
            form->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            ASSERT_EQ(freeWindow(c.window), nullptr);
            choose(c.item);
            form = freeWindow(c.window);
            ASSERT_NE(form, nullptr) << "not opened as a window of its own";
            EXPECT_EQ(form->geometry(), free) << rectText(form->geometry()) << " left at " << rectText(free);
            EXPECT_EQ(caption(form, c.command), "Child Window");
            command(form, c.command);
            frame = frameOf(c.window);
            ASSERT_NE(frame, nullptr) << "not taken back into the main window";
            EXPECT_EQ(frame->widget(), form);
            EXPECT_EQ(caption(form, c.command), "Standalone Window");
            form->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
}

// The item that switches a window between a window of its own and a child of the main window follows
// each change of language, in both styles and in both directions.
TEST_F(WindowPlaceCases, TheSwitchItemFollowsTheLanguageInBothStyles)
{
    packetEngineSetUp();
    ASSERT_NE(Dictionary(), nullptr);
    for (const auto &c : kSwitching) {
        SCOPED_TRACE(c.window);
        choose(c.item);
        QMdiSubWindow *frame = frameOf(c.window);
        ASSERT_NE(frame, nullptr);
        QWidget *form = frame->widget();
        auto *item = form->findChild<QAction *>(QString::fromLatin1(c.command));
        ASSERT_NE(item, nullptr);
        const auto in = [&](int language) {
            Dictionary()->SetLanguage(language);
            QApplication::processEvents();
            return item->text();
        };
        EXPECT_EQ(in(0), "Stand-alone window");
        EXPECT_EQ(in(-1), "Standalone Window");
        command(form, c.command);
        EXPECT_EQ(in(0), "Child Window");
        command(form, c.command);
        EXPECT_EQ(item->text(), "Stand-alone window");
        EXPECT_EQ(in(-1), "Standalone Window");
        EXPECT_EQ(in(0), "Stand-alone window");
        in(-1);
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// "Objects..." chosen again while its window stands behind another comes to the front; its "Edit" opens
// the object dialog with its bottom right corner on that of the objects window, on the screen.
TEST_F(WindowPlaceCases, TheObjectsWindowComesForwardAndItsDialogOpensOverIt)
{
    SettingsIni().WriteString("COMMON", "MapObjects", "Mine");
    choose("Landkarte1");
    TMapForm *map = MapWindow();
    ASSERT_NE(map, nullptr);
    auto layer = std::make_unique<TGlobeLayer>();
    layer->Name = "Mine";
    auto objects = std::make_unique<TGlobeMemoryObjectSource>();
    auto object = std::make_unique<TGeoDataObject>();
    object->Title = "Alpha";
    object->Location = PointFromDegrees(10, 20);
    objects->Add(std::move(object));
    layer->SetSource(std::move(objects));
    map->Map().AddLayer(std::move(layer));

    command(map, "Objects");
    QMdiSubWindow *frame = frameOf("TWrldMapObjects");
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(QRect(500, 300, 380, 420));
    QApplication::processEvents();
    choose("GridWindowMnu");
    ASSERT_NE(main->MdiArea()->activeSubWindow(), frame);
    command(map, "Objects");
    EXPECT_EQ(main->MdiArea()->activeSubWindow(), frame) << "chosen again, it stays behind";
    EXPECT_EQ(frameOf("TWrldMapObjects"), frame);

    QRect dialogAt;
    onModal = [&](QDialog &dialog) {
        if (dialog.objectName() == QLatin1String("TEditGeoObjDlg")) {
            dialog.show();
            QApplication::processEvents();
            dialogAt = dialog.frameGeometry();
        }
        dialog.reject();
        return int(QDialog::Rejected);
    };
    auto *list = control<QListWidget>(frame->widget(), "lbObjects");
    ASSERT_EQ(list->count(), 1);
    tnk::test::MouseClick(list->viewport(), list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(control<QPushButton>(frame->widget(), "bEdit"), Qt::LeftButton);
    ASSERT_TRUE(dialogAt.isValid());
    const QRect opener(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    EXPECT_EQ(dialogAt.bottomRight(), opener.bottomRight())
        << "dialog at " << rectText(dialogAt) << ", its opener at " << rectText(opener);
}

// With the satellite panel on, the QSO window closed and reopened three times keeps its size; with the
// round panel switched on by F4 before each close, it comes back without the round panel and F4 gives
// it back the size it was closed at.
TEST_F(WindowPlaceCases, TheQsoWindowWithItsPanelsKeepsItsSize)
{
    SettingsIni().WriteBool("QSO_Edit", "SatMode", true);
    choose("QSOaddieren1");
    QMdiSubWindow *frame = frameOf("TQSOEdit");
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(control<QWidget>(frame->widget(), "SatPanel")->isVisible());
    const QSize least = frame->minimumSizeHint();
    frame->setGeometry(QRect(70, 40, std::max(least.width(), 760), std::max(least.height(), 720)));
    QApplication::processEvents();
    const QRect left = frame->geometry();
    for (int opening = 2; opening <= 4; ++opening) {
        frame->close();
        QApplication::processEvents();
        choose("QSOaddieren1");
        frame = frameOf("TQSOEdit");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->geometry(), left) << "opening " << opening << ": " << rectText(frame->geometry());
    }

    press(control<QWidget>(frame->widget(), "LCallEdit"), Qt::Key_F4);
    ASSERT_TRUE(control<QWidget>(frame->widget(), "RoundQSOPanel")->isVisible());
    const QRect withRound = frame->geometry();
    EXPECT_GT(withRound.height(), left.height());
    for (int opening = 2; opening <= 4; ++opening) {
        frame->close();
        QApplication::processEvents();
        choose("QSOaddieren1");
        frame = frameOf("TQSOEdit");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->geometry(), left) << "opening " << opening << ", without the round panel";
        press(control<QWidget>(frame->widget(), "LCallEdit"), Qt::Key_F4);
        EXPECT_EQ(frame->geometry(), withRound) << "opening " << opening << ", the round panel back";
    }
}

// Closed maximised, the QSO window reopens maximised and, restored, stands at its normal place; a panel
// switched on by F4 while it is maximised adds to that place once it is restored.
TEST_F(WindowPlaceCases, TheQsoWindowClosedMaximisedComesBackToItsNormalPlace)
{
    SettingsIni().WriteBool("QSO_Edit", "SatMode", true);
    choose("QSOaddieren1");
    QMdiSubWindow *frame = frameOf("TQSOEdit");
    ASSERT_NE(frame, nullptr);
    const QSize least = frame->minimumSizeHint();
    frame->setGeometry(QRect(90, 60, std::max(least.width(), 740), std::max(least.height(), 700)));
    QApplication::processEvents();
    const QRect normal = frame->geometry();
    for (int opening = 2; opening <= 3; ++opening) {
        frame->showMaximized();
        QApplication::processEvents();
        frame->close();
        QApplication::processEvents();
        choose("QSOaddieren1");
        frame = frameOf("TQSOEdit");
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isMaximized()) << "opening " << opening;
        frame->showNormal();
        QApplication::processEvents();
        EXPECT_EQ(frame->geometry(), normal) << "opening " << opening << ": " << rectText(frame->geometry());
    }

    // F4 in the maximised window opens the round window, which takes the maximised state over: the QSO
    // window stands at its normal place, grown by the round panel.
    frame->showMaximized();
    QApplication::processEvents();
    press(control<QWidget>(frame->widget(), "LCallEdit"), Qt::Key_F4);
    EXPECT_FALSE(frame->isMaximized());
    const QRect withRound = frame->geometry();
    EXPECT_EQ(withRound.topLeft(), normal.topLeft());
    EXPECT_EQ(withRound.width(), normal.width());
    EXPECT_GT(withRound.height(), normal.height());
    // With the round window open, F4 twice in the maximised window, which stays so; closed so, it comes
    // back to its normal place.
    frame->showMaximized();
    QApplication::processEvents();
    for (int key = 0; key < 2; ++key) {
        press(control<QWidget>(frame->widget(), "LCallEdit"), Qt::Key_F4);
        EXPECT_TRUE(frame->isMaximized());
    }
    frame->close();
    QApplication::processEvents();
    choose("QSOaddieren1");
    frame = frameOf("TQSOEdit");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isMaximized());
    frame->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(frame->geometry(), normal) << rectText(frame->geometry());
}

// The log view maximised, the statistics window (Ctrl+S, DXCC chosen, Return) and then the QSO window
// (Ctrl+A) come up maximised and fill the main window's area, the one before behind them; restored,
// each stands at the place it was left at.
TEST_F(WindowPlaceCases, AWindowOpenedWhileTheActiveOneIsMaximisedComesUpMaximisedAndRestoresToItsPlace)
{
    tnk::test::DefineStatisticToChoose();
    onModal = [](QDialog &dialog) {
        auto *stats = dialog.findChild<QTreeView *>(QStringLiteral("StatView"));
        auto *pages = dialog.findChild<QTabWidget *>(QStringLiteral("SelectionPage"));
        auto *statPage = dialog.findChild<QWidget *>(QStringLiteral("StatisticTabSheet"));
        if (!stats || !pages || !statPage) {
            dialog.reject();
            return dialog.result();
        }
        dialog.show();
        QApplication::processEvents();
        QTabBar *tabs = pages->tabBar();
        tnk::test::MouseClick(tabs, tabs->tabRect(pages->indexOf(statPage)).center());
        const QModelIndexList dxcc =
            stats->model()->match(stats->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("DXCC"), 1,
                                  Qt::MatchExactly | Qt::MatchRecursive);
        if (dxcc.isEmpty()) {
            dialog.reject();
            return dialog.result();
        }
        stats->scrollTo(dxcc.front());
        tnk::test::MouseClick(stats->viewport(), stats->visualRect(dxcc.front()).center());
        QTest::keyClick(stats, Qt::Key_Return);
        return dialog.result();
    };
    const struct {
        const char *item, *window;
        QRect place;
    } windows[] = {{"GridWindowMnu", "TGridLogWindow", QRect(20, 10, 640, 420)},
                   {"SatisticMnu", "TStatwinForm", QRect(300, 60, 720, 520)},
                   {"QSOaddieren1", "TQSOEdit", QRect(120, 150, 800, 640)}};
    // Each window left once at its place, which it comes back to.
    std::map<QString, QRect> left;
    for (const auto &w : windows) {
        choose(w.item);
        QMdiSubWindow *frame = frameOf(w.window);
        ASSERT_NE(frame, nullptr) << w.window;
        const QSize least = frame->minimumSizeHint();
        frame->setGeometry(QRect(w.place.topLeft(), w.place.size().expandedTo(least)));
        QApplication::processEvents();
        left[QString::fromLatin1(w.window)] = frame->geometry();
        if (&w != &windows[0])
            frame->close();
        QApplication::processEvents();
    }
    QMdiSubWindow *logView = frameOf("TGridLogWindow");
    logView->showMaximized();
    QApplication::processEvents();
    const QRect whole(QPoint(0, 0), main->MdiArea()->viewport()->size());
    const struct {
        QKeyCombination key;
        const char *window;
    } opened[] = {{Qt::CTRL | Qt::Key_S, "TStatwinForm"}, {Qt::CTRL | Qt::Key_A, "TQSOEdit"}};
    QWidget *field = logView->widget()->findChild<QAbstractItemView *>();
    ASSERT_NE(field, nullptr);
    for (const auto &o : opened) {
        SCOPED_TRACE(o.window);
        press(field, o.key);
        QMdiSubWindow *frame = frameOf(o.window);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(main->MdiArea()->activeSubWindow(), frame);
        EXPECT_TRUE(frame->isMaximized());
        EXPECT_EQ(frame->geometry(), whole) << rectText(frame->geometry()) << " in " << rectText(whole);
        // Its own title bar merged into the main window's: the window's whole area is its own.
        EXPECT_EQ(frame->widget()->geometry().top(), frame->contentsRect().top());
        field = frame->widget()->focusWidget() ? frame->widget()->focusWidget() : frame->widget();
    }
    frameOf("TQSOEdit")->showNormal();
    QApplication::processEvents();
    for (const auto &w : windows) {
        QMdiSubWindow *frame = frameOf(w.window);
        ASSERT_NE(frame, nullptr) << w.window;
        EXPECT_FALSE(frame->isMaximized()) << w.window;
        EXPECT_EQ(frame->geometry(), left[QString::fromLatin1(w.window)])
            << w.window << " at " << rectText(frame->geometry()) << ", left at "
            << rectText(left[QString::fromLatin1(w.window)]);
    }
}

// The award statistic window opened from the menu stands inside the main window, and Alt+F from its
// filter field opens its menu "&Funktionen".
TEST_F(WindowPlaceCases, TheAwardStatisticWindowIsAChildOfTheMainWindowWithItsMenuOnAltF)
{
    tnk::test::DefineStatisticToChoose();
    onModal = [](QDialog &dialog) {
        if (!tnk::test::AnswerWindowChoice(dialog))
            dialog.reject();
        return dialog.result();
    };
    choose("estStatistic1");
    QMdiSubWindow *frame = frameOf("StatisticWinForm");
    ASSERT_NE(frame, nullptr) << "not a window of the main window";
    auto *functions = control<QMenu>(frame->widget(), "FunctionsMenu");
    ASSERT_FALSE(functions->isVisible());
    press(control<QLineEdit>(frame->widget(), "FilterBar"), Qt::ALT | Qt::Key_F);
    EXPECT_TRUE(placeWait([&] { return functions->isVisible(); }));
    functions->close();
}

// The bar between the statistics window's two tables dragged down, the window closed and reopened
// twice: the detail table keeps the height it was left with.
TEST_F(WindowPlaceCases, TheStatisticsWindowKeepsItsTablesAsTheyWereLeft)
{
    tnk::test::DefineStatisticToChoose();
    onModal = [](QDialog &dialog) {
        if (!tnk::test::AnswerWindowChoice(dialog))
            dialog.reject();
        return dialog.result();
    };
    choose("SatisticMnu");
    QMdiSubWindow *frame = frameOf("TStatwinForm");
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(QRect(40, 30, 760, 600));
    QApplication::processEvents();
    auto *bar = control<QSplitter>(frame->widget(), "Splitbar");
    QSplitterHandle *handle = bar->handle(1);
    ASSERT_TRUE(handle->isVisible());
    const QPoint middle = handle->rect().center();
    tnk::test::MouseDrag(handle, middle, middle + QPoint(0, 60));
    QApplication::processEvents();
    const int left = control<QWidget>(frame->widget(), "StatPanel")->height();
    for (int opening = 2; opening <= 3; ++opening) {
        frame->close();
        QApplication::processEvents();
        choose("SatisticMnu");
        frame = frameOf("TStatwinForm");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(control<QWidget>(frame->widget(), "StatPanel")->height(), left) << "opening " << opening;
    }
}

// A group view opened through its chooser by the name of a saved set reads the set and writes to its
// default section: it stands at the set's place each time, however it was left, until the set is saved
// again. A set saved without a place comes back where group views were left.
TEST_F(WindowPlaceCases, AGroupViewOpenedByItsNameStandsAtItsSetsPlace)
{
    SettingsIni().WriteString("GROUPVIEWS", "GROUPVIEWS1", "Evening");
    SettingsIni().WriteString("GROUPVIEWS1", "FormClass", "TGroupView");
    SettingsIni().WriteString("GROUPVIEWS1", "WindowPos", "600,380,30,40,2");
    SettingsIni().WriteString("GROUPVIEWS", "GROUPVIEWS2", "Contest");
    SettingsIni().WriteString("GROUPVIEWS2", "FormClass", "TGroupView");
    QString wanted;
    int chosen = 0;
    onModal = [&](QDialog &dialog) {
        auto *sets = dialog.findChild<QListWidget *>("SearchList");
        const QList<QListWidgetItem *> found =
            sets ? sets->findItems(wanted, Qt::MatchExactly) : QList<QListWidgetItem *>();
        if (found.isEmpty())
            return int(QDialog::Rejected);
        dialog.show();
        QApplication::processEvents();
        tnk::test::MouseClick(sets->viewport(), sets->visualItemRect(found.front()).center());
        QTest::mouseClick(control<QPushButton>(&dialog, "OKBtn"), Qt::LeftButton);
        ++chosen;
        return dialog.result();
    };
    const auto openMoveAndClose = [&](const QString &set, const QRect &expected, const QRect &moveTo) {
        wanted = set;
        const int before = chosen;
        choose("QSOGroupMnu");
        EXPECT_EQ(chosen, before + 1);
        QMdiSubWindow *frame = frameOf("TGroupView");
        if (!frame) {
            ADD_FAILURE() << set.toStdString() << " opened no group view";
            return QRect();
        }
        EXPECT_EQ(frame->geometry(), expected)
            << rectText(frame->geometry()) << " expected " << rectText(expected);
        frame->setGeometry(moveTo);
        QApplication::processEvents();
        const QRect left = frame->geometry();
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_EQ(frameOf("TGroupView"), nullptr);
        return left;
    };
    const QRect setPlace(40, 30, 600, 380);
    QRect left;
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        left = openMoveAndClose("Evening", setPlace,
                                QRect(100 + 37 * opening, 80 + 23 * opening, 640 + 10 * opening, 400));
        ASSERT_NE(left, setPlace);
    }
    // The set without a place stands where the last group view was left, and is left elsewhere in turn.
    left = openMoveAndClose("Contest", left, QRect(220, 140, 520, 330));
    openMoveAndClose("Contest", left, QRect(230, 150, 520, 330));
    // The saved set still has its own place.
    openMoveAndClose("Evening", setPlace, QRect(90, 70, 500, 300));
}

} // namespace
