#include "platform/dataset/row_store.h"
#include "platform/jet/connection.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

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

TEST(RowStore, TakesTheEnginesRowsAsTheyComeWithoutValuesFirst)
{
    QTemporaryDir dir;
    tnk::jet::Connection db;
    db.open(dir.filePath("rows.mdb"), tnk::jet::OpenMode::CreateNew);
    db.executeNative("CREATE TABLE T (N INTEGER, R DOUBLE, S TEXT, B BLOB)");
    db.executeNative("INSERT INTO T VALUES (-5, 1.25, 'Kraków', x'0001'), (NULL, NULL, '', x''), "
                     "(4294967296, 0.0, 'Kraków', NULL), (7, -2.5, NULL, x'FF')");
    const QString sql = "SELECT N, R, S, B FROM T ORDER BY rowid";
    std::vector<QVariantList> expected;
    for (tnk::jet::Query q = db.query(sql); q.next();)
        expected.push_back(q.at(q.currentRow()));

    // Read straight from the engine, into rows appended, placed later, and one short of a column.
    TRowStore store;
    store.Reset(4);
    store.AppendUnread(1);
    tnk::jet::Query q = db.query(sql);
    int read = 0;
    while (q.advance()) {
        if (read == 3)
            store.SetFrom(0, q); // the unread place takes the last row
        else
            store.AppendFrom(q);
        ++read;
    }
    ASSERT_EQ(read, 4);
    ASSERT_EQ(store.Size(), 4);
    const std::vector<int> placeOf{1, 2, 3, 0};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const QVariant v = store.Value(placeOf[size_t(r)], c);
            const QVariant &want = expected[size_t(r)][c];
            EXPECT_EQ(v.typeId(), want.typeId()) << r << "," << c;
            EXPECT_EQ(v, want) << r << "," << c;
            EXPECT_EQ(v.isNull(), want.isNull()) << r << "," << c;
        }

    // A text read so and the same text put as a value share one copy.
    store.Append({qlonglong(1), 1.0, QString("Kraków"), QVariant()});
    EXPECT_EQ(store.Value(4, 2).toString().constData(), store.Value(1, 2).toString().constData());
    EXPECT_EQ(store.Value(3, 2).toString().constData(), store.Value(1, 2).toString().constData());
    EXPECT_EQ(store.Value(2, 2).toString(), QString(""));
    EXPECT_FALSE(store.Value(2, 2).toString().isNull());
}

// Texts that come again, often or seldom, alike in length and ends or not: each cell gives back the
// engine's text, appended or placed, and a repeating column shares its copies.
TEST(RowStore, GivesTheEnginesTextsWhetherTheyRepeatOrNot)
{
    QTemporaryDir dir;
    tnk::jet::Connection db;
    db.open(dir.filePath("texts.mdb"), tnk::jet::OpenMode::CreateNew);
    db.executeNative("CREATE TABLE T (N INTEGER, U TEXT, B TEXT)");
    db.beginTransaction();
    const int rows = 5000;
    for (int i = 0; i < rows; ++i) {
        // U: a new text nearly every row, now and then an empty one, a null, a multi-byte one or one
        // seen before; B: ten texts over and over.
        QVariant unique = QString("DL%1Ä").arg(i);
        if (i % 97 == 0)
            unique = QString("");
        else if (i % 89 == 0)
            unique = QVariant();
        else if (i % 83 == 0)
            unique = QString("DL%1Ä").arg(i / 2);
        db.execute("INSERT INTO T (N, U, B) VALUES (:n, :u, :b)",
                   {{"n", i}, {"u", unique}, {"b", QString("%1m").arg(10 * (i % 10))}});
    }
    db.commit();
    const QString sql = "SELECT N, U, B FROM T ORDER BY N";
    std::vector<QVariantList> expected;
    for (tnk::jet::Query q = db.query(sql); q.next();)
        expected.push_back(q.at(q.currentRow()));
    ASSERT_EQ(int(expected.size()), rows);

    TRowStore store;
    store.Reset(3);
    store.AppendUnread(1); // the last row comes to the front, read after every other
    tnk::jet::Query q = db.query(sql);
    int read = 0;
    while (q.advance()) {
        if (read == rows - 1)
            store.SetFrom(0, q);
        else
            store.AppendFrom(q);
        ++read;
    }
    ASSERT_EQ(store.Size(), rows);
    for (int r = 0; r < rows; ++r) {
        const int at = r == rows - 1 ? 0 : r + 1;
        for (int c = 0; c < 3; ++c) {
            const QVariant v = store.Value(at, c);
            const QVariant &want = expected[size_t(r)][c];
            ASSERT_EQ(v.typeId(), want.typeId()) << r << "," << c;
            ASSERT_EQ(v, want) << r << "," << c;
            ASSERT_EQ(v.isNull(), want.isNull()) << r << "," << c;
        }
    }
    // The repeating column still shares its texts, last rows with first ones (store rows 1 and
    // rows - 9 are the log's rows 0 and rows - 10).
    EXPECT_EQ(store.Value(rows - 9, 2).toString().constData(), store.Value(1, 2).toString().constData());
    EXPECT_EQ(store.Value(rows - 9, 2).toString(), "0m");
}

TEST(RowStore, FirstUnreadFollowsReadsInsertsAndErases)
{
    TRowStore store;
    store.Reset(1);
    EXPECT_EQ(store.FirstUnread(), -1);
    store.Append({qlonglong(0)});
    store.AppendUnread(5); // rows 1..5 unread
    EXPECT_EQ(store.FirstUnread(), 1);
    store.Set(1, {qlonglong(1)});
    store.Set(2, {qlonglong(2)});
    store.Set(4, {qlonglong(4)});
    EXPECT_EQ(store.FirstUnread(), 3);
    EXPECT_EQ(store.FirstUnread(4), 5);
    store.Insert(0, {qlonglong(-1)}); // the gap moves down one row
    EXPECT_EQ(store.FirstUnread(), 4);
    store.Erase(1);
    EXPECT_EQ(store.FirstUnread(), 3);
    EXPECT_FALSE(store.IsRead(3));
    EXPECT_EQ(store.Value(3, 0), QVariant());
    store.Set(3, {qlonglong(3)});
    EXPECT_EQ(store.FirstUnread(), 5);
    store.Set(5, {qlonglong(5)});
    EXPECT_EQ(store.FirstUnread(), -1);
    QVariantList values;
    for (int r = 0; r < store.Size(); ++r)
        values << store.Value(r, 0);
    EXPECT_EQ(values, (QVariantList{qlonglong(-1), qlonglong(1), qlonglong(2), qlonglong(3), qlonglong(4),
                                    qlonglong(5)}));
}

// A number is found in the cells as a reading of every row's value finds it, whatever the column keeps:
// narrow or wide numbers, numbers mixed with texts, nulls and other kinds, numbers put as ints (an owner's
// appended row), rows not read, moved rows.
TEST(RowStore, FindsANumberWhereAPlainReadingFindsIt)
{
    const auto plainFind = [](const TRowStore &store, int column, qint64 value, int from) {
        for (int r = std::max(from, 0); r < store.Size(); ++r) {
            const QVariant v = store.Value(r, column);
            const int type = v.typeId();
            if ((type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::UInt ||
                 type == QMetaType::ULongLong) &&
                v.toLongLong() == value)
                return r;
        }
        return -1;
    };
    const qlonglong wide = qlonglong(1) << 40;
    const struct {
        const char *what;
        QVariantList cells;
    } cases[] = {
        {"narrow", {qlonglong(5), qlonglong(-3), qlonglong(5), qlonglong(7)}},
        {"wide after narrow", {qlonglong(5), qlonglong(-3), QVariant(wide), qlonglong(-3)}},
        {"mixed with texts and nulls", {QString("5"), qlonglong(5), QVariant(), 5.0, qlonglong(-3)}},
        {"other kinds of the same number", {int(5), true, QVariant(), qlonglong(1), qlonglong(5)}},
        {"ints only", {int(-3), QVariant(uint(7)), int(5), QVariant(qulonglong(5))}},
        {"texts only", {QString("5"), QString("x")}},
        {"nulls only", {QVariant(), QVariant()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TRowStore store;
        store.Reset(2);
        for (const QVariant &cell : c.cells)
            store.Append({cell, QVariant()});
        store.AppendUnread(2);
        store.Insert(1, {qlonglong(7), QVariant()});
        store.Erase(3);
        for (const qint64 value : {qint64(5), qint64(-3), qint64(7), qint64(1), wide, qint64(0)})
            for (int from = -1; from <= store.Size(); ++from) {
                ASSERT_EQ(store.FindInteger(0, value, from), plainFind(store, 0, value, from))
                    << value << " from " << from;
                ASSERT_EQ(store.FindInteger(1, value, from), -1);
            }
        EXPECT_EQ(store.FindInteger(2, 5), -1);
        EXPECT_EQ(store.FindInteger(-1, 5), -1);
    }
}

// A cell's key stands for its value: two cells of a column with the same key hold the same value of the
// same type, whatever the column keeps; a null or a row not read has none; a text that repeats in a
// column whose texts are shared keeps one key, so a reader of keys meets it once.
TEST(RowStore, EqualKeysHoldEqualValues)
{
    using Key = TRowStore::CellKey;
    const qlonglong wide = qlonglong(1) << 40;
    const struct {
        const char *what;
        QVariantList cells;
    } cases[] = {
        {"narrow numbers", {qlonglong(5), qlonglong(-3), qlonglong(5), qlonglong(-1)}},
        {"wide after narrow", {qlonglong(-1), QVariant(wide), qlonglong(-1), QVariant(-wide)}},
        {"reals and whole numbers of a date", {40000.5, qlonglong(40000), 40000.0, 40000.5, -0.25}},
        {"repeated texts, empty and null",
         {QString("20m"), QString(""), QVariant(), QString("20m"), QString(), QString("")}},
        {"numbers mixed with texts",
         {QString("5"), qlonglong(5), 5.0, QString("5"), QVariant(), qlonglong(5)}},
        {"other kinds", {int(5), true, QVariant(QByteArray("5")), int(5), qlonglong(5)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TRowStore store;
        store.Reset(1);
        for (const QVariant &cell : c.cells)
            store.Append({cell});
        store.AppendUnread(2);
        store.Insert(1, {c.cells.front()});
        store.Erase(3);
        std::vector<Key> keys;
        for (int r = 0; r < store.Size(); ++r) {
            const Key key = store.KeyOf(r, 0);
            const QVariant value = store.Value(r, 0);
            EXPECT_EQ(key.kind == Key::None, !value.isValid()) << "row " << r;
            const int typeOfKind = key.kind == Key::Integer ? QMetaType::LongLong
                                   : key.kind == Key::Real  ? QMetaType::Double
                                   : key.kind == Key::Text  ? QMetaType::QString
                                                            : -1;
            if (typeOfKind >= 0) {
                EXPECT_EQ(value.typeId(), typeOfKind) << "row " << r;
            }
            keys.push_back(key);
        }
        for (int a = 0; a < store.Size(); ++a)
            for (int b = 0; b < store.Size(); ++b)
                if (keys[size_t(a)].kind != Key::None && keys[size_t(a)].kind == keys[size_t(b)].kind &&
                    keys[size_t(a)].bits == keys[size_t(b)].bits) {
                    const QVariant va = store.Value(a, 0), vb = store.Value(b, 0);
                    EXPECT_TRUE(va.typeId() == vb.typeId() && va == vb) << "rows " << a << " and " << b;
                }
        EXPECT_EQ(store.KeyOf(store.Size(), 0).kind, Key::None);
        EXPECT_EQ(store.KeyOf(0, 1).kind, Key::None);
        EXPECT_EQ(store.KeyOf(-1, 0).kind, Key::None);
    }
    // The same text put twice shares one key.
    TRowStore store;
    store.Reset(1);
    store.Append({QString("DL1ABC")});
    store.Append({QString("20m")});
    store.Append({QString("DL1ABC")});
    EXPECT_EQ(store.KeyOf(0, 0).kind, Key::Text);
    EXPECT_EQ(store.KeyOf(0, 0).bits, store.KeyOf(2, 0).bits);
    EXPECT_NE(store.KeyOf(0, 0).bits, store.KeyOf(1, 0).bits);
}

} // namespace
