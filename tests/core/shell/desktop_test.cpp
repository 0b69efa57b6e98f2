/*
 * Checks that the main window can write its open child windows to the settings file as a desktop
 * and bring them back from there. The fixture replaces the openers of the log view seam and the
 * cluster seam, so a load runs from the lines of a DESKTOP section through these openers into the
 * list of opened windows. A save runs the other way, from the child windows to one line for each
 * saved window in the DESKTOP section and a numbered section such as GridLog1. The tests share the
 * settings file, so text written straight to disk is followed by ResetSettingsIni before a main
 * window is made.
 */
#include "core/fixtures/area_scrolling.h"
#include "core/fixtures/shell_fixture.h"

#include "core/base/settings_file.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/logview_seam.h"
#include "core/shell/desktop.h"
#include "core/shell/main_window.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/property_sets.h"
#include "core/widgets/window_settings.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {

// A stand-in of a log view: it keeps its section in its window settings object and stores its title
// there when asked for its properties.
class StandInLogView : public TTNKBaseForm {
public:
    StandInLogView(const QString &className, const QString &group, const QString &section)
    {
        setObjectName(className);
        auto *ini = new TFormINI(this);
        ini->SetGroup(group);
        ini->SetSection(section);
        ini->ReadIni();
        SetFormINI(ini);
    }

protected:
    // Writes to the section the settings object holds at the moment of the call. The first test
    // opens three windows on Default and later finds their titles in GridLog1 to GridLog3.
    void StoreProperties() override { FormINI()->WriteString(QStringLiteral("Title"), windowTitle()); }
};

// Gives the lines as key=value text. The tests compare them by index, so the order of the lines
// counts as well as their content.
QStringList sectionLines(const QString &section)
{
    QStringList lines;
    SettingsIni().ReadSectionValues(section, &lines);
    return lines;
}

} // namespace

class Desktop : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Records the class and section before it makes the view, and the view joins the main
        // window inside open. The section name from the desktop's line arrives here as the name.
        LogviewSeam().OpenGridLogWindow = [this](const QString &name) -> QWidget * {
            opened << QStringLiteral("TGridLogWindow:") + name;
            return open(QStringLiteral("TGridLogWindow"), QStringLiteral("GridLog"), name);
        };
        // Only records the call: no window is made, so a schedule line adds to the list of opened
        // windows but not to the child count.
        ClusterSeam().OpenScheduleWindow = [this](const QString &name) {
            opened << QStringLiteral("TSchedWindow:") + name;
        };
    }

    // Without a title the view takes the one stored in its section, and the section's name where
    // none is stored. A view on GridLog1 with Title=DX is thus shown as DX again, while one
    // without a stored title is called GridLog1.
    StandInLogView *open(const QString &className, const QString &group, const QString &section,
                         const QString &title = QString())
    {
        auto *view = new StandInLogView(className, group, section);
        view->setWindowTitle(title.isEmpty() ? view->FormINI()->ReadString(QStringLiteral("Title"), section)
                                             : title);
        // With no main window alive the view is returned unattached.
        if (TMainForm *main = MainForm())
            main->AddMdiChild(view);
        return view;
    }

    QStringList opened;
};

TEST_F(Desktop, ThreeLogViewsAreSavedAndComeBackAfterARestart)
{
    {
        // The block ends the first main window's life before the restart, so the second one can
        // learn of the three windows only from the settings.
        TMainForm main;
        // All three start on the same section, Default. Only the save gives them sections of their
        // own.
        for (const char *title : {"Alle QSOs", "DX", "Contest"})
            open(QStringLiteral("TGridLogWindow"), QStringLiteral("GridLog"), QStringLiteral("Default"),
                 QString::fromUtf8(title));
        main.SaveDesktop();
    }
    const QStringList lines = sectionLines(QStringLiteral("DESKTOP_Default"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("FormClass=TMainForm"));
    QStringList titles;
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(lines[i], QStringLiteral("GridLog%1=TGridLogWindow").arg(i));
        titles << SettingsIni().ReadString(QStringLiteral("GridLog%1").arg(i), QStringLiteral("Title"));
        EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("GridLog%1").arg(i), QStringLiteral("FormClass")),
                  QStringLiteral("TGridLogWindow"));
    }
    // From the last window to the first.
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Contest"), QStringLiteral("DX"), QStringLiteral("Alle QSOs")}));
    // The windows keep their own section.
    EXPECT_FALSE(SettingsIni().SectionExists(QStringLiteral("GridLog4")));

    TMainForm restarted;
    restarted.OpenDesktop();
    // The direct calls of open above record nothing, since only the seam's openers do. These
    // entries therefore come from OpenDesktop alone, in the order of the section's lines.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TGridLogWindow:GridLog1"),
                                   QStringLiteral("TGridLogWindow:GridLog2"),
                                   QStringLiteral("TGridLogWindow:GridLog3")}));
    EXPECT_EQ(restarted.MdiChildCount(), 3);

    // Saving again reuses the numbers: the sections of the last save go first.
    restarted.SaveDesktop();
    EXPECT_EQ(sectionLines(QStringLiteral("DESKTOP_Default")).size(), 4);
    EXPECT_FALSE(SettingsIni().SectionExists(QStringLiteral("GridLog4")));
}

TEST_F(Desktop, OpeningSkipsUnknownClassesAndFailingWindows)
{
    // Each line tries one case: a window whose opener throws, a class name in lower case that must
    // still be found, an unknown class, a good window after the failures, and a key whose value is
    // no class at all.
    home->writeFile(QStringLiteral("TARNWIK5.INI"),
                    "[DESKTOP_Default]\nFormClass=TMainForm\nGridLog1=TGridLogWindow\n"
                    "Sched1=tschedwindow\nX1=TNoSuchWindow\nGridLog2=TGridLogWindow\n"
                    "WindowPos=800,600,0,0,0\n");
    // The text went to disk past the settings object, so the object is reset before the main
    // window uses it.
    ResetSettingsIni();
    TMainForm main;
    // The fixture's opener is copied before it is replaced. The new one calls the copy, because a
    // call through the seam would lead back to itself without end.
    auto opener = LogviewSeam().OpenGridLogWindow;
    LogviewSeam().OpenGridLogWindow = [&](const QString &name) -> QWidget * {
        if (name == QLatin1String("GridLog1"))
            throw std::runtime_error("kaputt");
        return opener(name);
    };
    main.OpenDesktop();
    // GridLog1 is absent because the throw comes before the fixture's opener can record it. The
    // two later entries show that one failure does not end the loading.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TSchedWindow:Sched1"),
                                   QStringLiteral("TGridLogWindow:GridLog2")}));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Desktop, AGroupsOwnViewStaysOutOfTheStandardDesktop)
{
    TMainForm main;
    open(QStringLiteral("TGridLogWindow"), QStringLiteral("GridLog"), QStringLiteral("Default"));
    StandInLogView *group =
        open(QStringLiteral("TGroupView"), QStringLiteral("Groupview"), QStringLiteral("Groupview7"));
    // With its section kept as Groupview7, this view is left out of the saved lines, while the log
    // view beside it is still saved.
    group->FormINI()->SetKeepSection(true);
    main.SaveDesktop();
    EXPECT_EQ(
        sectionLines(QStringLiteral("DESKTOP_Default")),
        (QStringList{QStringLiteral("FormClass=TMainForm"), QStringLiteral("GridLog1=TGridLogWindow")}));

    // The keep flag stays set and only the section's name changes. That is enough for the view to
    // join the standard desktop, so the flag alone does not shut a view out.
    group->FormINI()->SetSection(QStringLiteral("Groupview_DESKTOP_Default"));
    main.SaveDesktop();
    EXPECT_TRUE(
        sectionLines(QStringLiteral("DESKTOP_Default")).contains(QStringLiteral("Groupview1=TGroupView")));
}

TEST_F(Desktop, NamedDesktopsAreNumberedAndLeaveTheirNeighboursAlone)
{
    TTNKINI &ini = SettingsIni();
    // Ten sections whose names begin with DESKTOP1. Code that matched the new desktop's sections
    // by prefix would hit them too, which the last loop of the test would show.
    for (int n = 10; n <= 19; ++n)
        ini.WriteString(QStringLiteral("DESKTOP%1").arg(n), QStringLiteral("FormClass"),
                        QStringLiteral("TMainForm"));
    TMainForm main;
    open(QStringLiteral("TGridLogWindow"), QStringLiteral("GridLog"), QStringLiteral("Default"),
         QStringLiteral("DX"));

    QString description;
    // Stands in for the operator at the chooser. The description is captured by reference, so each
    // round of the loop below sets the text before it triggers the menu item.
    onModal = [&](QDialog &d) {
        auto &chooser = static_cast<TWindowselection &>(d);
        chooser.NewBtnClick();
        chooser.Edit1()->setText(description);
        chooser.OKBtnClick();
        return chooser.result();
    };
    for (const char *text : {"Contest", "Abends"}) {
        description = QString::fromUtf8(text);
        main.MenuAction(QStringLiteral("Oberflchespeichern1"))->trigger();
    }
    // The new desktops get the numbers 1 and 2 although 10 to 19 exist, and the DESKTOP section
    // maps each number to its description.
    EXPECT_EQ(ini.ReadString(QStringLiteral("DESKTOP"), QStringLiteral("DESKTOP1")),
              QStringLiteral("Contest"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("DESKTOP"), QStringLiteral("DESKTOP2")),
              QStringLiteral("Abends"));
    EXPECT_EQ(
        sectionLines(QStringLiteral("DESKTOP1")),
        (QStringList{QStringLiteral("FormClass=TMainForm"), QStringLiteral("GridLog1=TGridLogWindow")}));
    // Saving under a name must not leave the main window on that desktop: its own settings are
    // back on Default.
    EXPECT_EQ(main.DesktopIni()->Section(), QStringLiteral("Default"));

    // Saving DESKTOP1 once more (the chooser picks it) keeps its description and DESKTOP10 to 19.
    onModal = [](QDialog &d) {
        auto &chooser = static_cast<TWindowselection &>(d);
        // The row is looked up by its text, so the test does not depend on the order in which the
        // chooser lists the desktops.
        for (int i = 0; i < chooser.SearchList()->count(); ++i) {
            if (chooser.SearchList()->item(i)->text() == QLatin1String("Contest")) {
                chooser.SearchList()->setCurrentRow(i);
                chooser.ItemClicked(chooser.SearchList()->item(i));
            }
        }
        chooser.OKBtnClick();
        return chooser.result();
    };
    main.MenuAction(QStringLiteral("Oberflchespeichern1"))->trigger();
    EXPECT_EQ(ini.ReadString(QStringLiteral("DESKTOP"), QStringLiteral("DESKTOP1")),
              QStringLiteral("Contest"));
    for (int n = 10; n <= 19; ++n)
        EXPECT_TRUE(ini.SectionExists(QStringLiteral("DESKTOP%1").arg(n))) << n;
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Desktop, LoadingANamedDesktopClosesTheOpenWindowsFirstUnlessCancelled)
{
    TTNKINI &ini = SettingsIni();
    // A named desktop has two parts: the description in the DESKTOP section, which the chooser
    // lists, and the section of that name with the windows.
    ini.WriteString(QStringLiteral("DESKTOP"), QStringLiteral("DESKTOP1"), QStringLiteral("Contest"));
    ini.WriteStrings(QStringLiteral("DESKTOP1"),
                     {QStringLiteral("FormClass=TMainForm"), QStringLiteral("GridLog5=TGridLogWindow")});
    TMainForm main;
    open(QStringLiteral("TGridLogWindow"), QStringLiteral("GridLog"), QStringLiteral("Default"));
    open(QStringLiteral("TGridLogWindow"), QStringLiteral("GridLog"), QStringLiteral("Default"));

    // Cancel, and the chooser's close box, which is no choice of the standard desktop either.
    const std::function<int(QDialog &)> cancels[] = {
        [](QDialog &) { return 2; },
        [](QDialog &d) {
            // A dialog's close event runs reject only while the dialog is visible, so it is shown
            // before it is closed.
            d.show();
            d.close();
            return d.result();
        },
    };
    for (const auto &cancel : cancels) {
        onModal = cancel;
        main.MenuAction(QStringLiteral("NeueOberflcheLaden1"))->trigger();
        // Lets postponed closings and openings run first. Otherwise two children could be counted
        // just because nothing had happened yet.
        QCoreApplication::processEvents();
        EXPECT_EQ(main.MdiChildCount(), 2);
        EXPECT_TRUE(opened.isEmpty());
    }

    onModal = [](QDialog &d) {
        auto &chooser = static_cast<TWindowselection &>(d);
        for (int i = 0; i < chooser.SearchList()->count(); ++i) {
            if (chooser.SearchList()->item(i)->text() == QLatin1String("Contest"))
                chooser.ItemClicked(chooser.SearchList()->item(i));
        }
        chooser.OKBtnClick();
        return chooser.result();
    };
    main.MenuAction(QStringLiteral("NeueOberflcheLaden1"))->trigger();
    // The count goes from two to one: both old windows close and GridLog5 opens. Closing may
    // finish in the event loop, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return main.MdiChildCount() == 1; }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("TGridLogWindow:GridLog5")});
    EXPECT_EQ(main.DesktopIni()->Section(), QStringLiteral("Default"));
}

// A desktop with a window beyond the area's corner: it comes back where it stood, and saving it again
// after the operator scrolled to that window keeps every place as it was, not shifted by the scroll.
TEST_F(Desktop, PlacesSavedWhileTheAreaIsScrolledComeBackUnshifted)
{
    // A place is written as width, height, top, left and one more number. So 400,300,700,1200,2
    // stands for the rectangle at x 1200 and y 700, and the rectangles below give x first.
    home->writeFile(
        QStringLiteral("TARNWIK5.INI"),
        "[DESKTOP_Default]\nFormClass=TMainForm\nGridLog1=TGridLogWindow\nGridLog2=TGridLogWindow\n"
        "[GridLog1]\nWindowPos=400,300,10,20,2\n[GridLog2]\nWindowPos=400,300,700,1200,2\n");
    ResetSettingsIni();
    auto opener = LogviewSeam().OpenGridLogWindow;
    // The position is restored after the fixture's opener has put the view into the area, so it
    // applies to the frame there. The cast holds because that opener makes nothing but
    // StandInLogView.
    LogviewSeam().OpenGridLogWindow = [&](const QString &name) -> QWidget * {
        auto *view = static_cast<StandInLogView *>(opener(name));
        view->FormINI()->RestoreWindowPos(view);
        return view;
    };
    const QRect near(20, 10, 400, 300);
    const QRect far(1200, 700, 400, 300);
    // The first run reads the text written above, the second what the first run saved while
    // scrolled. A shift by the scroll offset would show in the second run's rectangles.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TMainForm main;
        // Smaller than the far window's corner at 1200, 700, so that window lies outside the
        // visible part and the area can be scrolled.
        main.resize(900, 600);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        main.OpenDesktop();
        QMdiArea *area = main.MdiArea();
        ASSERT_EQ(area->subWindowList().size(), 2);
        // Keyed by title, not by section: a save numbers the windows anew, and GridLog1 may then
        // be the section of the other window. The title is stored with the window and follows it.
        QMap<QString, QRect> at;
        for (QMdiSubWindow *sub : area->subWindowList())
            at[sub->widget()->windowTitle()] = sub->geometry();
        EXPECT_EQ(at.value(QStringLiteral("GridLog1")), near);
        EXPECT_EQ(at.value(QStringLiteral("GridLog2")), far);
        // Scrolled with the mouse to the far window's corner.
        ScrollToFarCorner(*area);
        // A fatal failure inside the helper ends only the helper, so the test has to leave by
        // itself.
        if (HasFatalFailure())
            return;
        main.SaveDesktop();
    }
    // Saved twice while scrolled, the sections hold the places first given.
    const QStringList places{
        SettingsIni().ReadString(QStringLiteral("GridLog1"), QStringLiteral("WindowPos")),
        SettingsIni().ReadString(QStringLiteral("GridLog2"), QStringLiteral("WindowPos"))};
    // Either section may hold either place after the renumbering, so both places are looked for in
    // the list as a whole.
    EXPECT_TRUE(places.contains(QStringLiteral("400,300,10,20,2"))) << places.join(u' ').toStdString();
    EXPECT_TRUE(places.contains(QStringLiteral("400,300,700,1200,2"))) << places.join(u' ').toStdString();
}
