/*
 * Checks the helpers that tick items of a check list by tag or by text and read the ticked ones
 * back. Each test starts from four unticked items a to d with the tags 1, 3, 5 and 7.
 */
#include "logview/ui/check_list_helpers.h"

#include <QListWidget>
#include <gtest/gtest.h>

namespace {

class CheckListHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { FillCheckListBox({{"a", 1}, {"b", 3}, {"c", 5}, {"d", 7}}, &box); }

    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < box.count(); ++i)
            texts << box.item(i)->text();
        return texts;
    }

    QListWidget box;
};

TEST_F(CheckListHelpersTest, ChecksByTagsInListedOrder)
{
    box.item(3)->setCheckState(Qt::Checked); // unchecked again by the call
    // The last argument moves the matches to the top in the order listed: 5 then 3 puts c before
    // b.
    CheckItemsByTags(&box, "5,3", true);
    EXPECT_EQ(Texts(), (QStringList{"c", "b", "a", "d"}));
    EXPECT_EQ(CheckedItemTags(&box, ";"), "5;3");
    EXPECT_EQ(CheckedItemTexts(&box, true, ", "), "\"c\", \"b\"");

    // Blanks around a tag are ignored, so " 7 " still finds d.
    CheckItemsByTags(&box, "9, 7 ,x", false); // 9 and x match nothing
    EXPECT_EQ(Texts(), (QStringList{"c", "b", "a", "d"}));
    EXPECT_EQ(CheckedItemTexts(&box, false, "|"), "d");
}

TEST_F(CheckListHelpersTest, ChecksByTexts)
{
    // Quotes are stripped and case is ignored, so "B" finds b.
    CheckItemsByTexts(&box, "\"B\" ; \"a\"", true, ";", true);
    EXPECT_EQ(Texts(), (QStringList{"b", "a", "c", "d"}));
    EXPECT_EQ(CheckedItemTexts(&box, true, ", "), "\"b\", \"a\"");

    CheckItemsByTexts(&box, " c,d", false);
    EXPECT_EQ(CheckedItemTexts(&box, false, ","), "d"); // " c" is no item's text without stripping
    EXPECT_EQ(CheckedItemTexts(&box, true, ", "), "\"d\"");
}

} // namespace
