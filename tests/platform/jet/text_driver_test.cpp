// The text driver: Schema.ini sections, code pages, field splitting, and a table through a file and
// back.

#include "platform/jet/text_driver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace tnk::jet;

namespace {

// A failed open returns from this helper only, since ASSERT_TRUE leaves the function it stands in;
// the calling test runs on. The file is closed when f goes out of scope, so it can be read right
// after the call.
void writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString &file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Each test gets its own folder and new database, so keys imported by one cannot collide with
// another's.
class TextDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.open(dir.filePath(QStringLiteral("t.mdb")), OpenMode::CreateNew);
        db.execute(QStringLiteral("Create Table INF_IOTA (IOTA Varchar(10) NOT NULL, Name Varchar(60), "
                                  "Nr Integer, Seen Date, CONSTRAINT PK_INF_IOTA PRIMARY KEY (IOTA))"));
    }
    QString file(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Prints a table as one text for comparison. Sorting by the first column makes the result
    // independent of the order of insertion, and Null gets a mark of its own so that it differs
    // from an empty text.
    QString rows(const QString &table = QStringLiteral("INF_IOTA"))
    {
        QStringList out;
        Query q = db.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY 1"));
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < q.columnCount(); ++c)
                values.append(q.isNull(c) ? QStringLiteral("<null>") : q.value(c).toString());
            out.append(values.join(u'|'));
        }
        return out.join(QStringLiteral(" / "));
    }

    // Declared before the connection and so destroyed after it: the folder outlives the open
    // database file.
    QTemporaryDir dir;
    Connection db;
};

} // namespace

TEST(TextFormat, FormatValueGivesTheDelimiter)
{
    // FixedLength and the unclosed "Delimited(" both fall back to the comma; "delimited(#)" shows
    // that case does not matter.
    const struct {
        const char *format;
        QChar delimiter;
    } cases[] = {
        {"Delimited(|)", u'|'},    {"Delimited(;)", u';'}, {"delimited(#)", u'#'}, {"TabDelimited", u'\t'},
        {"Delimited(Tab)", u'\t'}, {"CSVDelimited", u','}, {"Delimited(", u','},   {"FixedLength", u','},
    };
    for (const auto &c : cases)
        EXPECT_EQ(delimiterOfFormat(QString::fromUtf8(c.format)), c.delimiter) << c.format;
    EXPECT_EQ(formatValueOf(u'\t'), QStringLiteral("TabDelimited"));
    EXPECT_EQ(formatValueOf(u'|'), QStringLiteral("Delimited(|)"));
}

TEST(TextFormat, SectionIsReadAndWrittenInJetsForm)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("INF_X.txt"));
    // The section name differs from INF_X.txt in case and must still match, and the # of the other
    // section must not leak in. The data file is never created: its path alone finds the section.
    writeBytes(
        dir.filePath(QStringLiteral("Schema.ini")),
        "[Other.txt]\r\nFormat=Delimited(#)\r\n[inf_x.TXT]\r\nColNameHeader=True\r\nCharacterSet=OEM\r\n"
        "Format=Delimited(|)\r\nCol2=Name Text Width 40\r\nCol1=ID Integer\r\n");
    const std::optional<TextFormat> read = readTextFormat(data);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->colNameHeader);
    EXPECT_EQ(read->characterSet, QStringLiteral("OEM"));
    EXPECT_EQ(read->delimiter, u'|');
    ASSERT_EQ(read->columns.size(), 2u);
    EXPECT_EQ(read->columns[0].name, QStringLiteral("ID")); // by number, not by line order
    EXPECT_EQ(read->columns[1].type, QStringLiteral("Text"));
    EXPECT_EQ(read->columns[1].width, 40);

    TextFormat format;
    format.delimiter = u'\t';
    format.columns = {{QStringLiteral("A"), QStringLiteral("Text"), 5}};
    writeTextFormat(data, format);
    const QString ini = QString::fromUtf8(readBytes(dir.filePath(QStringLiteral("Schema.ini"))));
    EXPECT_TRUE(ini.contains(QStringLiteral("Format=TabDelimited"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("Col1=A Text Width 5")));
    EXPECT_FALSE(ini.contains(QStringLiteral("Col2="))) << "the old section is replaced";
    EXPECT_TRUE(ini.contains(QStringLiteral("Format=Delimited(#)"))) << "other sections stay";
}

TEST(TextFormat, OtherExtensionFallsBackToTheTxtSection)
{
    QTemporaryDir dir;
    // Only a TXT section exists: islands.csv finds it by its base name, whereas other.csv has no
    // section under either extension and gives an empty optional.
    writeBytes(dir.filePath(QStringLiteral("Schema.ini")), "[islands.TXT]\r\nFormat=Delimited(~)\r\n");
    const auto format = readTextFormat(dir.filePath(QStringLiteral("islands.csv")));
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->delimiter, u'~');
    EXPECT_FALSE(readTextFormat(dir.filePath(QStringLiteral("other.csv"))).has_value());
}

TEST(TextCodePages, EachLineIsUtf8WhereValidElseTheSectionsSet)
{
    // Line 1 UTF-8, line 2 single bytes: 0x81 is "ü" in code page 850 and a control in 1252.
    const QByteArray bytes = "M\xC3\xBCller\r\nM\x81ller \xE9\r\n";
    const QString oem = decodeTextBytes(bytes, QStringLiteral("OEM"));
    EXPECT_EQ(oem, QStringLiteral("Müller\r\nMüller Ú\r\n"));
    const QString latin = decodeTextBytes("Caf\xE9;\x80", QStringLiteral("1252"));
    EXPECT_EQ(latin, QStringLiteral("Café;€"));
    // A lone 0xE9 is not valid UTF-8, so even under 65001 the text is read as single bytes, here
    // giving é.
    EXPECT_EQ(decodeTextBytes("Caf\xE9", QStringLiteral("65001")), QStringLiteral("Café"));

    EXPECT_TRUE(fitsWindows1252(QStringLiteral("Café € ß")));
    EXPECT_FALSE(fitsWindows1252(QStringLiteral("Москва")));
    EXPECT_EQ(encodeWindows1252(QStringLiteral("€é")), QByteArray("\x80\xE9"));
    // A character the code page lacks becomes "?" and makes the text not fit.
    EXPECT_EQ(encodeWindows1252(QStringLiteral("aЖb")), QByteArray("a?b"));
    EXPECT_FALSE(fitsWindows1252(QStringLiteral("fine until Ж")));
}

TEST(TextLines, QuotesProtectTheDelimiterAndFieldsAreTrimmed)
{
    // Within quotes a doubled quote stands for one; an apostrophe is plain text. Neighbouring
    // delimiters and a trailing one give empty fields, so "a|" has two fields, not one.
    const struct {
        const char *line;
        QChar delimiter;
        QStringList fields;
    } cases[] = {
        {"EU-005;Great Britain's;x", u';', {"EU-005", "Great Britain's", "x"}},
        {"\"a;b\";\"say \"\"hi\"\"\"; c ", u';', {"a;b", "say \"hi\"", "c"}},
        {"1\t\t3", u'\t', {"1", "", "3"}},
        {"only", u'|', {"only"}},
        {"a|", u'|', {"a", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitTextLine(QString::fromUtf8(c.line), c.delimiter), c.fields) << c.line;
}

TEST_F(TextDriverTest, ImportHonoursTheSectionAndStopsAtARepeatedKey)
{
    TextFormat format;
    format.delimiter = u'|';
    format.colNameHeader = true;
    const QString data = file("iota.txt");
    writeTextFormat(data, format);
    writeBytes(
        data,
        "IOTA|Name|Nr|Seen\r\nEU-005|\"Great Britain's | isle\"|5|2004-05-06\r\n\r\nAF-001|Ag\xE9gua||\r\n");
    // Neither the header nor the blank line counts. The bar inside the quotes stays in the name,
    // the empty Nr and Seen become Null, and 2004-05-06 is stored as 38113, the days since
    // 1899-12-30.
    EXPECT_EQ(importTextFile(db, QStringLiteral("INF_IOTA"), data), 2);
    EXPECT_EQ(rows(), QStringLiteral("AF-001|Agégua|<null>|<null> / EU-005|Great Britain's | isle|5|38113"));

    writeBytes(data, "IOTA\r\nNA-001|x\r\nEU-005|again\r\n");
    try {
        importTextFile(db, QStringLiteral("INF_IOTA"), data);
        FAIL() << "a repeated key must fail";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_PRIMARYKEY);
        EXPECT_TRUE(e.message().contains(QStringLiteral("line 3"))) << e.message().toStdString();
    }
    EXPECT_THROW(importTextFile(db, QStringLiteral("INF_NONE"), data), DbError);
}

TEST_F(TextDriverTest, ExportReadsBackTheSameRowsInEitherCodePage)
{
    // The name holds both quotes and the delimiter ";", so the export has to quote the field and
    // double its quotes for the row to come back unchanged.
    db.execute(QStringLiteral("INSERT INTO INF_IOTA VALUES (\"EU-005\", \"Great \"\"Britain\"\"; UK\", 5, "
                              "#05/06/2004#)"));
    db.execute(QStringLiteral("INSERT INTO INF_IOTA (IOTA, Name) VALUES (\"AF-001\", \"Agégua\")"));
    const QString before = rows();
    const QString latin = file("INF_IOTA.txt");
    EXPECT_EQ(exportTextFile(db, QStringLiteral("INF_IOTA"), latin), 2);
    const QByteArray bytes = readBytes(latin);
    EXPECT_TRUE(bytes.contains("\"Ag\xE9gua\"")) << "Latin text stays in code page 1252";
    EXPECT_TRUE(bytes.contains("2004-05-06"));
    const auto format = readTextFormat(latin);
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->characterSet, QStringLiteral("1252"));
    EXPECT_EQ(format->delimiter, u';');
    ASSERT_EQ(format->columns.size(), 4u);
    EXPECT_EQ(format->columns[0].type + QString::number(format->columns[0].width), QStringLiteral("Text10"));
    EXPECT_EQ(format->columns[3].type, QStringLiteral("DateTime"));
    // The rows must go first, or the import would fail on their repeated keys.
    db.execute(QStringLiteral("DELETE FROM INF_IOTA"));
    EXPECT_EQ(importTextFile(db, QStringLiteral("INF_IOTA"), latin), 2);
    EXPECT_EQ(rows(), before);

    // Cyrillic letters and the snowman are not in code page 1252, so this export must switch to
    // UTF-8, named 65001.
    db.execute(QStringLiteral("UPDATE INF_IOTA SET Name = \"Остров ☃\" WHERE IOTA = \"AF-001\""));
    const QString after = rows();
    const QString wide = file("wide.txt");
    exportTextFile(db, QStringLiteral("INF_IOTA"), wide);
    EXPECT_EQ(readTextFormat(wide)->characterSet, QStringLiteral("65001"));
    db.execute(QStringLiteral("DELETE FROM INF_IOTA"));
    importTextFile(db, QStringLiteral("INF_IOTA"), wide);
    EXPECT_EQ(rows(), after);
    // Comparing the rows alone would also pass if the UPDATE had already stored question marks, so
    // the text itself is checked.
    EXPECT_TRUE(after.contains(QStringLiteral("Остров ☃")));
}
