#pragma once

// Tests on the country database the build generates from cty.dat (TNK_COUNTRY_DB of the test target):
// one copy opened for the whole suite.

#include "core/base/settings_file.h"
#include "country/country_db.h"
#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

class DeliveredCountryDBTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home() = new tnk::test::TempHome;
        ResetSettingsIni();
        const QString copy = home()->file("VORAVI.VOZ");
        ASSERT_TRUE(QFile::copy(TNK_COUNTRY_DB, copy));
        CtryLanguageID() = 2;
        ASSERT_TRUE(GetCtryDBForm().OpenCTRYDB(SettingsIni(), copy, false));
    }
    static void TearDownTestSuite()
    {
        DestroyCtryDBForm();
        ResetSettingsIni();
        delete home();
        home() = nullptr;
    }
    static tnk::test::TempHome *&home()
    {
        static tnk::test::TempHome *folder = nullptr;
        return folder;
    }
};
