/*
 * Covers the text form of a window's place, "width,height,top,left,state", where state 1 is
 * minimised, 2 normal and 3 maximised. ApplyWindowPos() and WindowPosString() convert between
 * window and text; the load and save functions move that text through the settings file. For an
 * MDI child the place is that of its frame. A place given before the first show is held back until
 * then.
 */
#include "core/fixtures/settings_fixture.h"
#include "core/widgets/window_pos.h"

#include "core/base/settings_file.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <gtest/gtest.h>

using tnk::test::TempHome;

namespace {

class WindowPosTest : public SettingsFolderTest {};

} // namespace

// ---------------------------------------------------------------------------
// Window positions

TEST_F(WindowPosTest, WindowPositionTexts)
{
    QWidget form;
    form.setGeometry(20, 10, 640, 480);
    form.show();
    // Top comes before left in the text: the geometry x 20, y 10 is written as "10,20".
    EXPECT_EQ(WindowPosString(&form), "640,480,10,20,2");

    ApplyWindowPos(&form, "100,200");
    // The missing top and left count as 0, and the missing state leaves the window normal.
    EXPECT_EQ(form.geometry(), QRect(0, 0, 100, 200));
    EXPECT_FALSE(form.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));

    for (const char *ignored : {"", "   "}) {
        ApplyWindowPos(&form, ignored);
        EXPECT_EQ(form.geometry(), QRect(0, 0, 100, 200));
    }

    // Fields read leniently: "x" counts as 0, "7 px" as 7.
    ApplyWindowPos(&form, "300,x,5,7 px,2");
    // The third field is top and the fourth left, so "5,7 px" gives the point (7, 5).
    EXPECT_EQ(form.geometry().topLeft(), QPoint(7, 5));
    EXPECT_EQ(form.geometry().width(), 300);
}

TEST_F(WindowPosTest, WindowStateRoundTripsWithItsRestoredRectangle)
{
    QWidget form;
    form.show();
    ApplyWindowPos(&form, "640,480,10,20,3");
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    // A maximised window writes the rectangle it will return to, not the screen-filling one.
    EXPECT_EQ(WindowPosString(&form), "640,480,10,20,3");

    ApplyWindowPos(&form, "300,200,30,40,1");
    EXPECT_TRUE(form.windowState() & Qt::WindowMinimized);
    // Only the state is checked for the minimised window.
    EXPECT_TRUE(WindowPosString(&form).endsWith(",1"));

    ApplyWindowPos(&form, "300,200,30,40,2");
    EXPECT_FALSE(form.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    EXPECT_EQ(form.geometry(), QRect(40, 30, 300, 200));
}

TEST_F(WindowPosTest, MdiChildrenKeepTheirFramesPosition)
{
    QMdiArea area;
    area.resize(1000, 800);
    area.show();
    auto *form = new QWidget;
    QMdiSubWindow *frame = area.addSubWindow(form);
    frame->show();
    ApplyWindowPos(form, "300,200,10,20,2");
    // The frame takes the place, though the function was given the widget inside it.
    EXPECT_EQ(frame->geometry(), QRect(20, 10, 300, 200));
    EXPECT_EQ(WindowPosString(form), "300,200,10,20,2");

    ApplyWindowPos(form, "320,240,30,40,3");
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(WindowPosString(form), "320,240,30,40,3");
    // Leaving the maximised state shows that the rectangle was really set and not just remembered
    // as text.
    frame->showNormal();
    EXPECT_EQ(frame->geometry(), QRect(40, 30, 320, 240));

    // Maximised by the operator: the restored rectangle is still the one written.
    frame->setGeometry(50, 60, 310, 210);
    frame->showMaximized();
    EXPECT_EQ(WindowPosString(form), "310,210,60,50,3");
}

TEST_F(WindowPosTest, FormPositionsLiveInTheDefaultSection)
{
    QWidget form;
    form.setGeometry(20, 10, 640, 480);
    SaveFormPos(&form);
    EXPECT_EQ(DefaultWindowPosSection(&form), "QWidget_Default");
    EXPECT_EQ(SettingsIni().ReadString("QWidget_Default", "WindowPos"), "640,480,10,20,2");

    QWidget other;
    LoadFormPos(&other);
    // This window was never shown, so the text returned is the one LoadFormPos() read from the
    // default section.
    EXPECT_EQ(SaveWindowPos(&other, "Mine"), "640,480,10,20,2");
    QWidget third;
    // Saved as "Mine" and read as "mine": section names ignore case.
    LoadWindowPos(&third, "mine");
    third.show();
    EXPECT_EQ(third.geometry(), QRect(20, 10, 640, 480));
}

// A place read while the window is built waits for its first show, so that nothing the window does
// until then (its own size, a default place) replaces it; it is still the one written meanwhile.
TEST_F(WindowPosTest, APlaceReadBeforeTheFirstShowIsTakenThen)
{
    QWidget form;
    ApplyWindowPos(&form, "300,200,30,40,2");
    form.resize(500, 400);
    // The resize before the first show does not count; the waiting place is still what gets
    // written.
    EXPECT_EQ(WindowPosString(&form), "300,200,30,40,2");
    form.show();
    EXPECT_EQ(form.geometry(), QRect(40, 30, 300, 200));
    // Once shown, a place given is taken at once.
    ApplyWindowPos(&form, "310,210,50,60,2");
    EXPECT_EQ(form.geometry(), QRect(60, 50, 310, 210));
}

TEST_F(WindowPosTest, WidgetFontAndTextColour)
{
    QWidget label;
    FontFromString("1,0,10,-13,32768,Arial", &label);
    EXPECT_TRUE(label.font().bold());
    // The colour number keeps red in its lowest byte: 32768 is 0x008000, so green is 128 and the
    // others 0.
    EXPECT_EQ(label.palette().color(label.foregroundRole()), QColor(0, 128, 0));
    EXPECT_EQ(FontToString(&label), "1,0,10,-13,32768,Arial");
    // One field too many makes the whole text invalid, so even the changed colour 255 is not taken
    // over.
    FontFromString("1,0,10,-13,255,Arial,x", &label);
    EXPECT_EQ(FontToString(&label), "1,0,10,-13,32768,Arial");
}
