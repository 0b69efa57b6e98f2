/*
 * Puts the shell's global state back to a known start around each test, with the temporary folder
 * created first and removed last.
 */
#include "shell_fixture.h"

#include "core/form_registry.h"
#include "core/neighbour_services.h"
#include "core/settings_file.h"
#include "core/shell_values.h"
#include "core/startup.h"
#include "core/translate.h"

#include <QDialog>

void ShellTest::SetUp()
{
    home = std::make_unique<tnk::test::TempHome>();
    ResetSettingsIni();
    ResetStartupServices();
    ResetNeighbourServices();
    ResetCheckDatabaseChanged();
    UnloadDictionary();
    ActiveFormCapabilities = 0;
    m_hooks = std::make_unique<TDialogHookScope>(
        [this](const TMessageBoxRequest &r) {
            boxes << r.text;
            return boxAnswer;
        },
        [this](QDialog &d) { return onModal ? onModal(d) : int(QDialog::Rejected); });
}

void ShellTest::TearDown()
{
    // The hooks go first, because their functions point to this fixture.
    m_hooks.reset();
    UnloadDictionary();
    ResetSettingsIni();
    home.reset();
}
