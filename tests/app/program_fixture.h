#pragma once

// The program's log and wiring as the program has them while it runs: the country database, the
// statistics, then the log, upgraded and prepared, with every subsystem registered. Message boxes and
// modal dialogs are answered by the test.

#include "app/program_services.h"
#include "cluster/spot_check.h"
#include "cluster/spot_list.h"
#include "core/base/process_exit.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"
#include "core/db/stat_schema.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/not_available.h"
#include "core/shell/main_window.h"
#include "country/country_fixture.h"
#include "qso/qso_entry_services.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

namespace tnk::test {

class ProgramOnLogTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        QDir().mkpath(ProgramDir() + "Reports");
        QDir().mkpath(ProgramDir() + "Queries");
        SettingsIni().WriteString("Callbook-CD", "CDType", "None");
        RegisterProgramServices();
        ASSERT_TRUE(OpenCountryFixture(home->file("VORAVI.VOZ")));
        CreateLogFile(logFile);
        CreateNewStatDatabase(statFile);
        DBForm().MyStatDB->SetDatabase(statFile);
        DBForm().MyStatDB->Open();
        LogDBUpgradeHook() = RunLogDBUpgrade;
        DBForm().MTNKDB->SetDatabase(logFile);
        DBForm().Connect(SettingsIni());
    }
    void TearDown() override
    {
        main.reset();
        QList<QPointer<QWidget>> left;
        // A window with a parent (a combo box's popup, a child dialog) goes with it: deleted on its own
        // first, its owner would later reach for it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parentWidget())
                left << w;
        for (const QPointer<QWidget> &w : left)
            delete w.data(); // one may have taken others with it
        // What the program releases at its end, then the wiring back to its defaults.
        RunProcessEndReleases();
        FreePKList();
        SetSpotCheckFactory({});
        ResetSeams();
        ResetQsoEntryServices();
        DataModuleTest::TearDown();
    }
    // The main window, as the program has it while it runs; in the given language when one is given.
    void OpenMainWindow(std::optional<int> language = std::nullopt)
    {
        if (language)
            SettingsIni().WriteInteger("COMMON", "Language", *language);
        main = std::make_unique<TMainForm>();
        main->Initialized = true;
        main->show();
    }
    QAction *MenuItem(const char *name) const
    {
        return main->findChild<QAction *>(QString::fromLatin1(name));
    }
    // The items of the main menu that open something, in menu order, but for those named in `skipped`.
    QList<QAction *> MainMenuItems(const QSet<QString> &skipped) const
    {
        QList<QAction *> items;
        for (QMenu *menu : main->menuBar()->findChildren<QMenu *>())
            for (QAction *a : menu->actions())
                if (!a->menu() && !a->isSeparator() && !a->objectName().isEmpty() &&
                    !skipped.contains(a->objectName()) && !a->property("tnkWindowListEntry").toBool() &&
                    !items.contains(a))
                    items << a;
        return items;
    }

    std::unique_ptr<TMainForm> main;
};

} // namespace tnk::test
