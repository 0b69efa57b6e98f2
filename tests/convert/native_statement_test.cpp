// Values written through a kept statement: named values converted as they are bound store the same
// rows, and are refused with the same messages, as values converted inside the statement.
#include "convert/native_statement.h"
#include "platform/jet/jet_types.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What one column holds after a write: its SQLite type and text, or the write's error.
QString Stored(tnk::jet::Connection &jet, const QString &column)
{
    // Stays empty when T holds no row. The tests check their results for emptiness, so a write
    // that stored nothing cannot pass as two equal answers.
    QString shown;
    // typeof and quote together tell apart values that look alike as text: the integer 12 reads
    // "integer 12", the text "text '12'". The column name goes into the SQL as it is, so it must
    // be a plain identifier.
    TNativeStatement read(jet, QStringLiteral("SELECT typeof(") + column + QStringLiteral("), quote(") +
                                   column + QStringLiteral(") FROM T"));
    read.Run({}, [&shown](sqlite3_stmt *stmt) {
        shown = TNativeStatement::Value(stmt, 0).toString() + QLatin1Char(' ') +
                TNativeStatement::Value(stmt, 1).toString();
        return false;
    });
    return shown;
}

// One value for one column. The value is held as a function that binds it at a given parameter
// index, so the same case can run against three statements: both INSERTs and the UPDATE.
struct TCase {
    const char *Column;
    std::function<void(TNativeStatement &, int)> Bind;
};

// The table names no expected results. The INSERT with "?" sets the reference in results[0], be it
// a stored value or a refusal, and the INSERT and UPDATE with named values must give the same
// string.
TEST(NativeStatement, NamedValuesStoreWhatConvertedValuesStore)
{
    // Declared before the connection, so it is destroyed after it: the database is closed before
    // its directory is removed.
    QTemporaryDir dir;
    tnk::jet::Connection jet;
    jet.open(dir.filePath(QStringLiteral("t.mdb")), tnk::jet::OpenMode::OpenOrCreate);
    // One column for each type under test. K only identifies the row, which the UPDATE below
    // needs.
    jet.execute(QStringLiteral("CREATE TABLE T (K INTEGER, X VARCHAR(5), L INTEGER, S SMALLINT, B BYTE, "
                               "D DATETIME, R DOUBLE, Y YESNO, M MEMO)"));
    // The lambda keeps the bare pointer, which is enough for the string literals passed here.
    // Decoding as UTF-8 matters for the length cases, where ten bytes must count as five
    // characters.
    const auto text = [](const char *value) {
        return [value](TNativeStatement &s, int i) { s.BindText(i, QString::fromUtf8(value)); };
    };
    const auto number = [](qint64 value) {
        return [value](TNativeStatement &s, int i) { s.BindInt(i, value); };
    };
    const auto real = [](double value) {
        return [value](TNativeStatement &s, int i) { s.BindDouble(i, value); };
    };
    const auto null = [](TNativeStatement &s, int i) { s.BindNull(i); };
    // Many cases sit on either side of a limit: 12345 and 123456 for five characters, 2147483647
    // and 2147483648 for 32 bits, -32768 and -32769 for 16 bits, 255 and 256 for a byte. The reals
    // 2.5 and 3.5 show how ties round: to even gives 2 and 4, upwards 3 and 4.
    const std::vector<TCase> cases = {
        {"X", text("")},
        {"X", text("abcde")},
        {"X", text("abcdef")},                                   // too long
        {"X", text("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9")}, // five characters of ten bytes
        {"X", text("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9x")},
        {"X", number(12345)},
        {"X", number(123456)},
        {"X", real(1.5)},
        {"X", null},
        {"L", text("1,5")},
        {"L", text("12")},
        {"L", text(" 7 ")},
        {"L", text("abc")},
        {"L", text("")},
        {"L", real(2.5)},
        {"L", real(3.5)},
        {"L", number(2147483647)},
        {"L", number(2147483648LL)},
        {"L", null},
        {"S", number(-32769)},
        {"S", number(-32768)},
        {"S", text("True")},
        {"B", number(256)},
        {"B", number(-1)},
        {"B", number(255)},
        {"D", text("2024-02-29")},
        {"D", text("31.12.2023 10:15")},
        {"D", text("20240230")},
        {"D", text("no date")},
        {"D", real(45000.25)},
        {"D", number(45000)},
        {"D", null},
        {"R", text("1,25")},
        {"R", text("1.25")},
        {"R", text("")},
        {"R", number(3)},
        {"Y", null},
        {"Y", number(1)},
        {"Y", number(-1)},
        {"Y", text("yes")},
        {"Y", text("off")},
        {"Y", real(0.0)},
        {"M", text("a long note that no text field would take, as it is")},
        {"M", number(5)},
    };
    for (const TCase &c : cases) {
        const QString column = QString::fromLatin1(c.Column);
        QString results[2];
        // Written inside the statement's conversion, then as a named value, then updated as one.
        const QString texts[2] = {
            QStringLiteral("INSERT INTO T (K, ") + column + QStringLiteral(") VALUES (1, ?)"),
            QStringLiteral("INSERT INTO T (K, ") + column + QStringLiteral(") VALUES (1, :v1)")};
        // T is emptied before each pass, because Stored reads without a WHERE and must find only
        // the row of this pass. Both placeholders are bound at index 1.
        for (int way = 0; way < 2; ++way) {
            jet.execute(QStringLiteral("DELETE FROM T"));
            TNativeStatement insert(jet, texts[way], TNativeStatement::Jet);
            // Binding and Exec share one try block: a named value can be refused while it is
            // bound, the other only when the statement runs, and both must end in the same
            // "refused" text.
            try {
                c.Bind(insert, 1);
                insert.Exec();
                results[way] = Stored(jet, column);
            } catch (const tnk::jet::DbError &e) {
                results[way] = QStringLiteral("refused: ") + e.message();
            }
        }
        // The pointer difference is the case's index in the table, counted from 0. It tells apart
        // the many cases of one column.
        EXPECT_EQ(results[1], results[0]) << c.Column << " case " << (&c - cases.data());
        EXPECT_FALSE(results[0].isEmpty());

        // The UPDATE needs a row to change. Its tested column starts as NULL, so an update that
        // changed nothing would read "null NULL" and differ from any case that stores a value.
        jet.execute(QStringLiteral("DELETE FROM T"));
        jet.execute(QStringLiteral("INSERT INTO T (K) VALUES (1)"));
        TNativeStatement update(
            jet, QStringLiteral("UPDATE T SET ") + column + QStringLiteral(" = :v1 WHERE K = :v2"),
            TNativeStatement::Jet);
        QString updated;
        try {
            c.Bind(update, 1);
            update.BindInt(2, 1);
            update.Exec();
            updated = Stored(jet, column);
        } catch (const tnk::jet::DbError &e) {
            updated = QStringLiteral("refused: ") + e.message();
        }
        EXPECT_EQ(updated, results[0]) << c.Column << " case " << (&c - cases.data());
    }
}

// A refused value leaves the statement ready for the next row.
TEST(NativeStatement, RefusedNamedValueLeavesStatementUsable)
{
    QTemporaryDir dir;
    tnk::jet::Connection jet;
    jet.open(dir.filePath(QStringLiteral("t.mdb")), tnk::jet::OpenMode::OpenOrCreate);
    jet.execute(QStringLiteral("CREATE TABLE T (K INTEGER, X VARCHAR(3))"));
    TNativeStatement insert(jet, QStringLiteral("INSERT INTO T (K, X) VALUES (:v1, :v2)"),
                            TNativeStatement::Jet);
    // The 1 bound here is never executed, as the next value is refused. Reading "integer 2" from K
    // at the end shows that the later binding replaced it.
    insert.BindInt(1, 1);
    // The refusal must come from BindText itself, not from Exec: four characters for a VARCHAR(3).
    EXPECT_THROW(insert.BindText(2, QStringLiteral("abcd")), tnk::jet::DbError);
    insert.BindInt(1, 2);
    insert.BindText(2, QStringLiteral("abc"));
    insert.Exec();
    EXPECT_EQ(Stored(jet, QStringLiteral("K")), QStringLiteral("integer 2"));
    EXPECT_EQ(Stored(jet, QStringLiteral("X")), QStringLiteral("text 'abc'"));
}

} // namespace

// A row's value bound by its own type stores what the value's conversion to a double, a text or an
// integer stored, in every column type.
TEST(NativeStatement, AValueBoundInItsTypeStoresWhatItsConversionStores)
{
    QTemporaryDir dir;
    tnk::jet::Connection jet;
    jet.open(dir.filePath(QStringLiteral("t.mdb")), tnk::jet::OpenMode::OpenOrCreate);
    jet.execute(QStringLiteral("CREATE TABLE T (K INTEGER, X VARCHAR(5), L INTEGER, D DATETIME, Y YESNO)"));
    const QVariant values[] = {QVariant(),
                               QVariant(QString()),
                               QVariant(QStringLiteral("12")),
                               QVariant(QStringLiteral("abcdef")),
                               QVariant(int(-7)),
                               QVariant(qlonglong(2147483648LL)),
                               QVariant(45000.25),
                               QVariant(true),
                               QVariant(uint(9)),
                               QVariant(QDate(2024, 2, 29))};
    for (const char *column : {"X", "L", "D", "Y"}) {
        for (const QVariant &value : values) {
            QString results[2];
            // Pass 0 picks the conversion by hand and is the reference; pass 1 leaves the choice
            // to Bind.
            for (int way = 0; way < 2; ++way) {
                jet.execute(QStringLiteral("DELETE FROM T"));
                TNativeStatement insert(
                    jet, QStringLiteral("INSERT INTO T (K, %1) VALUES (1, :v1)").arg(QLatin1String(column)),
                    TNativeStatement::Jet);
                try {
                    // In pass 0 null is tested first, then double and text keep their own kind,
                    // and the rest goes through toLongLong: true is bound as 1, uint 9 as 9.
                    if (way == 1)
                        insert.Bind(1, value);
                    else if (value.isNull())
                        insert.BindNull(1);
                    else if (value.typeId() == QMetaType::Double)
                        insert.BindDouble(1, value.toDouble());
                    else if (value.typeId() == QMetaType::QString)
                        insert.BindText(1, value.toString());
                    else
                        insert.BindInt(1, value.toLongLong());
                    insert.Exec();
                    results[way] = Stored(jet, QLatin1String(column));
                } catch (const tnk::jet::DbError &e) {
                    results[way] = QStringLiteral("refused: ") + e.message();
                }
            }
            EXPECT_EQ(results[1], results[0]) << column << " " << value.toString().toStdString();
            EXPECT_FALSE(results[0].isEmpty());
        }
    }
}
