/*
 * Checks what RegisterStatsServices connects: status texts and the wait cursor around long work,
 * and the saving of the view properties when the process ends. Each test registers the services
 * itself, and TearDown removes the hooks again.
 */
#include "stats/report_record.h"
#include "stats/status_line.h"
#include "stats/ui/stats_services.h"

#include "core/base/process_exit.h"
#include "core/base/settings_file.h"
#include "core/fixtures/shell_fixture.h"
#include "core/seams/not_available.h"
#include "core/shell/main_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>

namespace {

class StatsServices : public ShellTest {
protected:
    void TearDown() override
    {
        StatStatusLine() = {};
        ResetSeams();
        ShellTest::TearDown();
    }
};

TEST_F(StatsServices, LongWorkShowsInTheStatusLineWithTheWaitCursor)
{
    TMainForm main;
    main.ShowHint();
    const QString hint = main.StatusLine()->text();
    ASSERT_FALSE(hint.isEmpty());
    RegisterStatsServices();
    // Override cursors form a stack in Qt. The scope must take off exactly what it put on, even
    // after two Show calls, so that this cursor returns and a single restore at the end leaves
    // none.
    QGuiApplication::setOverrideCursor(Qt::IBeamCursor); // someone else's, kept throughout
    {
        TStatusLineScope status;
        status.Show("Berechne Statistik DXCC ...");
        EXPECT_EQ(main.StatusLine()->text(), "Berechne Statistik DXCC ...");
        ASSERT_TRUE(QGuiApplication::overrideCursor());
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        status.Show("Berechne Statistik WAE ...");
        EXPECT_EQ(main.StatusLine()->text(), "Berechne Statistik WAE ...");
    }
    EXPECT_EQ(main.StatusLine()->text(), hint);
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}

TEST_F(StatsServices, TheViewPropertiesAreWrittenAtTheEndWhileTheSettingsFileIsThere)
{
    ResetSettingsIni();
    FreeStatisticDataModule(SettingsIni());
    RegisterStatsServices();
    GetStatisticDataModule(SettingsIni()).ViewProperties.SetText(2, "QSL");
    // Runs the releases of a program end without ending the process. The test never saves the text
    // itself, so finding it in the settings shows that a release did.
    RunProcessEndReleases();
    EXPECT_EQ(SettingsIni().ReadString("StatisticProperties", "Text_2"), "QSL");
    ResetSettingsIni();
}

} // namespace
