// What the start-up reaches of country resolution through the registered services.

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/db/ado_connection.h"
#include "core/seams/country_seam.h"
#include "core/seams/not_available.h"
#include "core/shell/startup.h"
#include "country/country_db.h"
#include "country/ui/country_services.h"
#include "support/test_support.h"

#include <QDialog>
#include <QFile>
#include <gtest/gtest.h>

TEST(CountryServices, FirstStartOpensTheDeliveredDatabaseWithoutAsking)
{
    tnk::test::TempHome home;
    ResetSettingsIni();
    const QString delivered = home.file(DeliveredCountryDBName);
    ASSERT_TRUE(QFile::copy(TNK_COUNTRY_DB, delivered));
    int dialogs = 0;
    int boxes = 0;
    // Both hooks count and refuse, so an unexpected question ends in a failed expectation below
    // rather than in a test waiting for input.
    TDialogHookScope hooks(
        [&](const TMessageBoxRequest &) {
            ++boxes;
            return TMsgBox::Cancel;
        },
        [&](QDialog &) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
    RegisterCountryServices();

    // With an empty file name the service has to find the database itself; it must settle on the
    // copy in the temporary home and write that path to the settings.
    EXPECT_TRUE(StartupServices().OpenCtryDB(QString(), false));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(SettingsIni().ReadString("COMMON", "CTRYDB"), delivered);
    // The delivered database names Antarctica by its primary prefix CE9; the upgrade asks for KC4.
    EXPECT_FALSE(CountrySeam().CountryHasKC4());
    GetCtryDBForm().MCtryDB->Execute("UPDATE DXCC_TAB SET DXCC_ABBR = 'KC4' WHERE DXCC_ABBR = 'CE9'");
    // The seam was already asked once above, so an answer remembered from that call would fail
    // here; it has to reflect the table as just updated.
    EXPECT_TRUE(CountrySeam().CountryHasKC4());

    // There is no fixture, so the global state set up above is undone by hand.
    DestroyCtryDBForm();
    ResetStartupServices();
    ResetSeams();
    ResetSettingsIni();
}
