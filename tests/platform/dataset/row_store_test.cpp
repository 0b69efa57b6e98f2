#include "platform/dataset/row_store.h"

#include <QByteArray>
#include <gtest/gtest.h>

using tnk::dataset::TRowStore;

namespace {

TEST(RowStore, GivesBackEachValueWithItsType)
{
    const QVariantList values{QVariant(qlonglong(-7)),
                              QVariant(2.5),
                              QVariant(QString("DL1ABC")),
                              QVariant(QString("")),
                              QVariant(QString()),
                              QVariant(),
                              QVariant(int(3)),
                              QVariant(true),
                              QVariant(QByteArray("\x01\x02", 2)),
                              QVariant(qlonglong(1) << 40)};
    TRowStore store;
    store.Reset(int(values.size()));
    store.Append(values);
    ASSERT_EQ(store.Size(), 1);
    for (int c = 0; c < values.size(); ++c) {
        const QVariant v = store.Value(0, c);
        EXPECT_EQ(v.typeId(), values[c].typeId()) << c;
        EXPECT_EQ(v, values[c]) << c;
        EXPECT_EQ(v.isNull(), values[c].isNull()) << c;
    }
    EXPECT_EQ(store.Row(0), values);
    EXPECT_FALSE(store.Value(0, int(values.size())).isValid());
    EXPECT_FALSE(store.Value(1, 0).isValid());
}

TEST(RowStore, KeepsATextOnceAndMovesRowsOnInsertAndErase)
{
    TRowStore store;
    store.Reset(2);
    for (int i = 0; i < 4; ++i)
        store.Append({qlonglong(i), QString("20m")});
    // Every cell shares the one copy of the text.
    EXPECT_EQ(store.Value(0, 1).toString().constData(), store.Value(3, 1).toString().constData());

    store.Insert(1, {qlonglong(10), QString("40m")});
    store.Erase(3);
    store.Set(0, {qlonglong(20)}); // a short row: the rest is null
    ASSERT_EQ(store.Size(), 4);
    const QVariantList nrs{store.Value(0, 0), store.Value(1, 0), store.Value(2, 0), store.Value(3, 0)};
    EXPECT_EQ(nrs, (QVariantList{qlonglong(20), qlonglong(10), qlonglong(1), qlonglong(3)}));
    EXPECT_TRUE(store.Value(0, 1).isNull());
    EXPECT_EQ(store.Value(1, 1).toString(), "40m");

    store.AppendUnread(2);
    EXPECT_EQ(store.Size(), 6);
    EXPECT_TRUE(store.IsRead(3));
    EXPECT_FALSE(store.IsRead(4));
    EXPECT_FALSE(store.Value(5, 0).isValid());
    store.Set(5, {qlonglong(5), QString("80m")});
    EXPECT_TRUE(store.IsRead(5));
    EXPECT_FALSE(store.IsRead(4));
    EXPECT_EQ(store.Value(5, 1).toString(), "80m");
}

} // namespace
