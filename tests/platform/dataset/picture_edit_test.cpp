// Number pictures as the operator meets them: what each picture lets be typed, and a grid cell whose
// value the picture would not take, left as it stands.

#include "platform/dataset/widgets/picture_edit.h"
#include "support/widget_probe.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace tnk::dataset;
using namespace tnk::test;

namespace {

TEST(PictureEdit, EachPictureTakesItsDigitsItsPointAndItsSign)
{
    struct Case {
        const char *picture;
        const char *typed;
        const char *shown;
    };
    // Typed key by key into an empty field; what the picture does not take is not typed.
    const Case cases[] = {
        {"####.###", "-3", "-3"},
        {"####.###", "-999.9999", "-999.999"},
        {"####.###", "-1234", "-123"},
        {"####.###", "1234.5678", "1234.567"},
        {"####.###", "+7,25", "+7,25"},
        {"####.###", "1a-2", "12"},
        {"####.##", "-0.5", "-0.5"},
        {"###.###", "-180", "-18"},
        {"999", "-12", "12"},
        {"999", "1234", "123"},
        {"999", "4.5", "45"},
        {"@##", "-7", "7"},
        {"-###.#", "-123.45", "-123.4"},
        {"-###.#", "123.4", "123.4"},
        {"####", "-42.5", "-425"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.typed);
        QLineEdit edit;
        edit.setValidator(new TPictureValidator(QString::fromLatin1(c.picture), &edit));
        KeyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown));
    }
    EXPECT_EQ(PictureDecimals("####.###"), 3);
    EXPECT_EQ(PictureDecimals("999"), 0);
}

// A cell is opened with F2 and left with Tab: a stored value the picture would not take stands as it
// was, and the operator moves on; one typed in its place follows the picture, its sign included.
TEST(PictureEdit, ACellLeftUntouchedKeepsItsValueAndTypingFollowsThePicture)
{
    QTableWidget table(2, 2);
    table.setItemDelegateForColumn(0, new TPictureDelegate(QStringLiteral("####.###"), &table));
    table.setItemDelegateForColumn(1, new TPictureDelegate(QStringLiteral("999"), &table));
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("12345.678")));
    table.setItem(0, 1, new QTableWidgetItem(QStringLiteral("1000")));
    table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("3.000")));
    table.setItem(1, 1, new QTableWidgetItem(QStringLiteral("8")));
    table.show();
    QApplication::setActiveWindow(&table);
    const auto openAndTab = [&table](int row, int column, const QString &keys) {
        MouseClick(table.viewport(), table.visualRect(table.model()->index(row, column)).center());
        KeyClick(&table, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return;
        if (!keys.isEmpty()) {
            editor->selectAll();
            KeyClicks(editor, keys);
        }
        KeyClick(editor, Qt::Key_Tab);
        EXPECT_EQ(table.indexWidget(table.model()->index(row, column)), nullptr) << "the editor stays open";
    };
    for (int column : {0, 1}) {
        const QString stored = table.item(0, column)->text();
        openAndTab(0, column, QString());
        EXPECT_EQ(table.item(0, column)->text(), stored);
    }
    openAndTab(1, 0, QStringLiteral("-3"));
    EXPECT_EQ(table.item(1, 0)->text(), "-3");
    openAndTab(1, 1, QStringLiteral("-12"));
    EXPECT_EQ(table.item(1, 1)->text(), "12");
}

} // namespace
