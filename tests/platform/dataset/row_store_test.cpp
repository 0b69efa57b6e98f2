#include "platform/dataset/row_store.h"
#include "platform/jet/connection.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

using tnk::dataset::TRowStore;

namespace {

// A new log in the folder, made by the statements.
void OpenWith(tnk::jet::Connection &db, const QTemporaryDir &dir,
              std::initializer_list<const char *> statements)
{
    db.open(dir.filePath("rows.mdb"), tnk::jet::OpenMode::CreateNew);
    for (const char *statement : statements)
        db.executeNative(statement);
}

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
    OpenWith(db, dir,
             {"CREATE TABLE T (N INTEGER, R DOUBLE, S TEXT, B BLOB)",
              "INSERT INTO T VALUES (-5, 1.25, 'Kraków', x'0001'), (NULL, NULL, '', x''), "
              "(4294967296, 0.0, 'Kraków', NULL), (7, -2.5, NULL, x'FF')"});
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
    db.executeNative("CREATE TABLE T (N INTEGER, U TEXT, B TEXT, C TEXT)");
    db.beginTransaction();
    const int rows = 5000;
    // C: short texts of one to nine bytes alike in their first and last bytes, one with a zero byte, a
    // multi-byte one; and longer ones alike in their first bytes.
    const QStringList border{"ABC", "ABCD", "ABCDEFGH", "ABCDEFXH", "ABCDEFGHI",
                             QString("ABCDEFG") + QChar(0), "ÄBCDEFG", "", "A"};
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
        const QString near = i % 11 < 9 ? border[i % 11] : QString("Lyon, Rhône %1").arg(i % 500);
        db.execute("INSERT INTO T (N, U, B, C) VALUES (:n, :u, :b, :c)",
                   {{"n", i}, {"u", unique}, {"b", QString("%1m").arg(10 * (i % 10))}, {"c", near}});
    }
    db.commit();
    const QString sql = "SELECT N, U, B, C FROM T ORDER BY N";
    std::vector<QVariantList> expected;
    for (tnk::jet::Query q = db.query(sql); q.next();)
        expected.push_back(q.at(q.currentRow()));
    ASSERT_EQ(int(expected.size()), rows);

    EXPECT_EQ(expected[5][3].toString().size(), 8); // the zero byte came back
    TRowStore store;
    store.Reset(4);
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
        for (int c = 0; c < 4; ++c) {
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

// A column whose first texts are new row after row, then repeat: every cell gives back the engine's text,
// long, empty or null ones among them, also after rows are put, inserted and erased; cells of equal keys
// hold equal texts, and texts put as values keep what they were.
TEST(RowStore, GivesBackTextsOfAColumnThatStartsNewAndThenRepeats)
{
    QTemporaryDir dir;
    tnk::jet::Connection db;
    db.open(dir.filePath("calls.mdb"), tnk::jet::OpenMode::CreateNew);
    db.executeNative("CREATE TABLE T (N INTEGER, C MEMO, B TEXT)");
    db.beginTransaction();
    const int unique = 3000, rows = 6000;
    for (int i = 0; i < rows; ++i) {
        QVariant call = QString("DL%1Ö").arg(i < unique ? i : i % 60);
        if (i % 41 == 0)
            call = QString("");
        else if (i % 43 == 0)
            call = QVariant();
        else if (i % 37 == 0)
            call = QString("Q").repeated(200 + i % 100); // past what a byte of length counts, or not
        db.execute("INSERT INTO T (N, C, B) VALUES (:n, :c, :b)",
                   {{"n", i}, {"c", call}, {"b", QString("%1m").arg(10 * (i % 7))}});
    }
    db.commit();
    const QString sql = "SELECT N, C, B FROM T ORDER BY N";
    std::vector<QVariantList> expected;
    for (tnk::jet::Query q = db.query(sql); q.next();)
        expected.push_back(q.at(q.currentRow()));
    ASSERT_EQ(int(expected.size()), rows);

    TRowStore store;
    store.Reset(3);
    store.Reserve(rows);
    for (tnk::jet::Query q = db.query(sql); q.advance();)
        store.AppendFrom(q);
    // Put as values: a text the UTF-8 does not give back, over a cell and in a new row; one row erased.
    const QString surrogate = QString("DL") + QChar(0xD800);
    store.Set(rows - 2, {qlonglong(-1), surrogate, QString("0m")});
    expected[size_t(rows - 2)] = {qlonglong(-1), surrogate, QString("0m")};
    store.Insert(unique, {qlonglong(-2), QString("DL7Ö"), QVariant()});
    expected.insert(expected.begin() + unique, QVariantList{qlonglong(-2), QString("DL7Ö"), QVariant()});
    store.Erase(10);
    expected.erase(expected.begin() + 10);

    ASSERT_EQ(size_t(store.Size()), expected.size());
    using Key = TRowStore::CellKey;
    QHash<quint64, QString> textOfKey;
    for (int r = 0; r < store.Size(); ++r)
        for (int c = 0; c < 3; ++c) {
            const QVariant v = store.Value(r, c);
            const QVariant &want = expected[size_t(r)][c];
            ASSERT_EQ(v.typeId(), want.typeId()) << r << "," << c;
            ASSERT_EQ(v, want) << r << "," << c;
            ASSERT_EQ(v.isNull(), want.isNull()) << r << "," << c;
            const Key key = store.KeyOf(r, c);
            ASSERT_EQ(key.kind == Key::Text, want.typeId() == QMetaType::QString) << r << "," << c;
            if (c == 1 && key.kind == Key::Text) {
                const auto known = textOfKey.constFind(key.bits);
                if (known != textOfKey.constEnd()) {
                    ASSERT_EQ(*known, v.toString()) << r;
                }
                textOfKey.insert(key.bits, v.toString());
            }
        }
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

namespace {

// Alike in type, nullness and bits: NaN and -0.0 compare as themselves, an empty text apart from a null
// one, a text by its UTF-16.
::testing::AssertionResult SameCell(const QVariant &got, const QVariant &want)
{
    if (got.typeId() != want.typeId() || got.isNull() != want.isNull())
        return ::testing::AssertionFailure()
               << got.typeName() << " " << got.toString().toStdString() << " for " << want.typeName() << " "
               << want.toString().toStdString();
    if (want.typeId() == QMetaType::Double) {
        const double a = got.toDouble(), b = want.toDouble();
        if (std::memcmp(&a, &b, sizeof a) != 0)
            return ::testing::AssertionFailure() << a << " for " << b;
    } else if (want.typeId() == QMetaType::QString) {
        const QString a = got.toString(), b = want.toString();
        if (a.isNull() != b.isNull() || a != b)
            return ::testing::AssertionFailure() << a.toStdString() << " for " << b.toStdString();
    } else if (got != want) {
        return ::testing::AssertionFailure()
               << got.toString().toStdString() << " for " << want.toString().toStdString();
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Columns whose numbers outgrow the bytes they started in, at any row: each cell gives back what was put,
// whether rows came in order, were placed out of it or were read in between.
TEST(RowStore, KeepsEveryValueWhateverTheBytesItsColumnStartedIn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const QString surrogate(QChar(0xD800)); // no UTF-8 of its own
    std::vector<QVariantList> columns{
        // Integers from one byte to eight, up and down from the first, and the ends of eight.
        {qlonglong(5), qlonglong(6), qlonglong(-120), qlonglong(200), qlonglong(-40000), qlonglong(1) << 40,
         qlonglong(INT64_MIN), qlonglong(INT64_MAX), qlonglong(0)},
        // An end first: every other number is far from it.
        {qlonglong(INT64_MAX), qlonglong(INT64_MIN), qlonglong(0), qlonglong(-1)},
        // Whole reals (days) kept small; then ones that are not, or not only whole.
        {45000.0, 45001.0, 38353.0, -1.0, 0.0, -0.0, 0.5, 1e300, nan, inf, -inf, 9.0e15, 9.1e15,
         9007199254740993.0, 45002.0},
        // Days, then a date with its time.
        {38353.0, 45653.0, 45653.75},
        // Times of day (minutes, seconds, milliseconds over a day), then ones no count of milliseconds
        // gives back: each as it was put.
        {780 / 1440.0, 0.0, 1 / 1440.0, 86399 / 86400.0, 1.0, 0.1, 1 / 3.0, 12345678 / 86400000.0,
         13 / 24.0 + 7 / 1440.0, 0.123456789, 1e-9, -0.25, 45653.75, -0.0, nan, 999999.5, 2.0e6, 0.75},
        // A time first, then days: the column goes to eight bytes.
        {0.5, 45000.0, 0.25, 38353.0},
        // Kinds mixed: a whole real kept narrow before the column goes to eight bytes.
        {QVariant(qlonglong(0)), QVariant(2.0), QVariant(), QVariant(QString("x")), QVariant(0.25),
         QVariant(qlonglong(3)), QVariant(qlonglong(INT64_MIN)), QVariant(2.0)},
        // Texts: empty, null, beyond one byte, longer than a block of short texts, and one the UTF-8
        // does not give back.
        {QString(""), QString(), QString("Grüße aus Köln"), QString("Ж").repeated(40000), surrogate,
         QString("DL1ABC"), QString(""), QString("Grüße aus Köln")},
        // Others: a boolean, an int, bytes, beside a long.
        {QVariant(true), QVariant(int(3)), QVariant(QByteArray("\x00\xff", 2)), QVariant(qlonglong(7)),
         QVariant(false)},
        // Null for its first rows.
        {QVariant(), QVariant(), QVariant(), QVariant(qlonglong(-3))},
    };
    // More texts than one byte counts, then the first of them again.
    QVariantList many;
    for (int i = 0; i < 300; ++i)
        many << QString("%1m").arg(i);
    many << QString("0m") << QString("299m");
    columns.push_back(many);

    size_t rows = 0;
    for (const auto &c : columns)
        rows = std::max(rows, size_t(c.size()));
    const auto cell = [&](size_t r, size_t c) {
        return r < size_t(columns[c].size()) ? columns[c][int(r)] : QVariant();
    };
    const auto row = [&](size_t r) {
        QVariantList values;
        for (size_t c = 0; c < columns.size(); ++c)
            values << cell(r, c);
        return values;
    };
    const auto expectAll = [&](const TRowStore &store, const char *how) {
        ASSERT_EQ(size_t(store.Size()), rows) << how;
        for (size_t r = 0; r < rows; ++r)
            for (size_t c = 0; c < columns.size(); ++c)
                ASSERT_TRUE(SameCell(store.Value(int(r), int(c)), cell(r, c))) << how << " " << r << "," << c;
    };

    TRowStore inOrder;
    inOrder.Reset(int(columns.size()));
    for (size_t r = 0; r < rows; ++r) {
        inOrder.Append(row(r));
        // Read while rows still come: texts made early stay right as more come.
        for (size_t c = 0; c < columns.size(); ++c)
            ASSERT_TRUE(SameCell(inOrder.Value(0, int(c)), cell(0, c))) << r << "," << c;
    }
    expectAll(inOrder, "in order");

    // Placed last row first: each column's first value is its last one.
    TRowStore backwards;
    backwards.Reset(int(columns.size()));
    backwards.Reserve(int(rows));
    backwards.AppendUnread(int(rows));
    for (size_t r = rows; r-- > 0;)
        backwards.Set(int(r), row(r));
    expectAll(backwards, "backwards");

    // Every third row first, then the others.
    TRowStore scattered;
    scattered.Reset(int(columns.size()));
    scattered.AppendUnread(int(rows));
    for (size_t r = 0; r < rows; r += 3)
        scattered.Set(int(r), row(r));
    for (size_t r = 0; r < rows; ++r)
        if (!scattered.IsRead(int(r)))
            scattered.Set(int(r), row(r));
    expectAll(scattered, "scattered");
}

// The engine's numbers and texts, read straight, at the ends of their ranges and widening a column
// mid-way: as the engine's own reading gives them.
TEST(RowStore, TakesTheEnginesNumbersAtTheirEnds)
{
    QTemporaryDir dir;
    tnk::jet::Connection db;
    OpenWith(db, dir,
             {"CREATE TABLE T (K INTEGER, N, R REAL, S TEXT, M REAL)",
              "INSERT INTO T VALUES (1, 5, 45000.0, 'a', 780 / 1440.0), (2, -128, 0.0, '', 0.0), "
              "(3, 127, -0.5, 'Ä', 0.1), (4, 40000, 45001.0, 'a', 86399 / 86400.0), "
              "(5, 9223372036854775807, 1e308, NULL, NULL), (6, -9223372036854775808, 45002.0, 'Ä', 0.75), "
              "(7, 2.5, NULL, 'zz', 0.123456789), (8, 'x', 3.0, 'a', 0.5)"});
    const QString sql = "SELECT K, N, R, S, M FROM T ORDER BY K";
    std::vector<QVariantList> expected;
    for (tnk::jet::Query q = db.query(sql); q.next();)
        expected.push_back(q.at(q.currentRow()));
    ASSERT_EQ(expected.size(), size_t(8));
    EXPECT_EQ(expected[4][1], QVariant(qlonglong(INT64_MAX)));
    EXPECT_EQ(expected[6][1], QVariant(2.5));

    TRowStore store;
    store.Reset(5);
    for (tnk::jet::Query q = db.query(sql); q.advance();)
        store.AppendFrom(q);
    ASSERT_EQ(store.Size(), 8);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_TRUE(SameCell(store.Value(r, c), expected[size_t(r)][c])) << r << "," << c;
}
