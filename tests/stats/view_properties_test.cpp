#include "stats/view_properties.h"

#include "core/base/settings_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

class ViewProperties : public ::testing::Test {
protected:
    tnk::test::TempHome home;
    TSpecialINI ini{home.file("TARNWIK5.INI")};
};

TEST_F(ViewProperties, DefaultsWithoutASection)
{
    TStatisticViewPropertieList list;
    list.UseText = false;
    list.ColWidth = 3;
    list.ReadSettings(ini);
    QStringList texts;
    for (int i = 0; i < TStatisticViewPropertieList::Count; ++i) {
        texts << list.Text(i);
        EXPECT_EQ(list.Color(i), TStatisticViewPropertieList::DefaultColor(i));
        EXPECT_EQ(list.ImageIndex(i), -1);
    }
    EXPECT_EQ(texts.join(' '), "- W C L CL S E A R");
    EXPECT_TRUE(list.UseText);
    EXPECT_FALSE(list.UseColor);
    EXPECT_EQ(list.ColWidth, 16);
    EXPECT_EQ(list.Font(0).family(), "MS Sans Serif");
    EXPECT_EQ(list.Color(9), 0x0000FF);
    EXPECT_EQ(list.Text(-1), "");
}

TEST_F(ViewProperties, StoredValuesAndTheirFallbacks)
{
    ini.WriteString("StatisticProperties", "Text_3", "");
    ini.WriteString("StatisticProperties", "Text_1", "wkd");
    ini.WriteString("StatisticProperties", "Font_1", "1,0,12,-16,255,Arial");
    ini.WriteString("StatisticProperties", "Font_2", "1,0,12,-16,Arial"); // five fields
    ini.WriteString("StatisticProperties", "Color_4", "0");
    ini.WriteString("StatisticProperties", "ImageIX_2", "5");
    ini.WriteString("StatisticProperties", "UseColor", "1");
    TStatisticViewPropertieList list;
    list.ReadSettings(ini);
    EXPECT_EQ(list.Text(3), "L");
    EXPECT_EQ(list.Text(1), "wkd");
    EXPECT_EQ(list.Font(1).family(), "Arial");
    EXPECT_EQ(list.Font(2).family(), "MS Sans Serif");
    EXPECT_EQ(list.Font(2).pointSize(), 8);
    EXPECT_EQ(list.Color(4), TStatisticViewPropertieList::DefaultColor(4)); // black reads as default
    EXPECT_EQ(list.ImageIndex(2), 5);
    EXPECT_TRUE(list.UseColor);

    // Written back with the defaults filled in, and read again unchanged.
    list.SetText(5, "sel");
    list.SetColor(6, 0x123456);
    list.SetColor(12, 1); // outside: ignored
    list.WriteSettings(ini);
    EXPECT_EQ(ini.ReadString("StatisticProperties", "Text_3"), "L");
    TStatisticViewPropertieList again;
    again.ReadSettings(ini);
    EXPECT_EQ(again.Text(5), "sel");
    EXPECT_EQ(again.Color(6), 0x123456);
    EXPECT_EQ(again.Font(1).family(), "Arial");
    EXPECT_TRUE(again.UseColor);
}

} // namespace
