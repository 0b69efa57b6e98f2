#include "convert/conv_util.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The sparse values of a row read and change as a plain array of its columns does, whatever order
// columns are filled, changed and emptied in.
TEST(RunRowsTest, ColumnValuesReadAsAPlainArray)
{
    std::mt19937 random(7);
    const auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    TColumnValues<TQTHRow::ColumnCount> values;
    std::array<QVariant, TQTHRow::ColumnCount> plain;
    const QVariant kinds[] = {QVariant(), QVariant(QString()), QVariant(QStringLiteral("JO31")),
                              QVariant(qlonglong(7)), QVariant(2.5)};
    for (int step = 0; step < 4000; ++step) {
        const int column = pick(TQTHRow::ColumnCount);
        const QVariant &value = kinds[pick(5)];
        values.Set(column, value);
        plain[size_t(column)] = value;
        if (step % 97 == 0)
            values.Compact();
        for (int c = 0; c < TQTHRow::ColumnCount; ++c) {
            ASSERT_EQ(values[c].isValid(), plain[size_t(c)].isValid()) << "step " << step << ", column " << c;
            ASSERT_EQ(values[c], plain[size_t(c)]) << "step " << step << ", column " << c;
        }
    }
    values.Clear();
    for (int c = 0; c < TQTHRow::ColumnCount; ++c)
        EXPECT_FALSE(values[c].isValid());
}

// Setting a row's column keeps the value before in its SaveTo once, as the record's undo needs it.
TEST(RunRowsTest, AChangedColumnKeepsItsFirstValueForTheUndo)
{
    TCallRow before;
    TCallRow row;
    row.Values.Set(TCallRow::OpName, QStringLiteral("Hans"));
    row.SaveTo = &before;
    row.Set(TCallRow::OpName, QStringLiteral("Eva"));
    row.Set(TCallRow::OpName, QStringLiteral("Ida"));
    row.Set(TCallRow::Special1 + 14, QStringLiteral("x"));
    EXPECT_EQ(row.Text(TCallRow::OpName), "Ida");
    EXPECT_EQ(before.Text(TCallRow::OpName), "Hans");
    EXPECT_FALSE(before.Value(TCallRow::Special1 + 14).isValid());
    EXPECT_EQ(before.Changed, (quint64(1) << TCallRow::OpName) | (quint64(1) << (TCallRow::Special1 + 14)));
    EXPECT_EQ(row.Text(TCallRow::Special1 + 14), "x");
}

} // namespace
