// Table import: dBase and Paradox files read without writing them, our own databases read-only, other
// files refused.
#include "convert_fixture.h"

#include "convert/table_converter.h"
#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"
#include "support/test_support.h"
#include "support/work_time.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstring>
#include <iostream>
#include <string_view>

#include <sys/resource.h>

#include <gtest/gtest.h>
// The Paradox header declares no C linkage of its own.
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray FileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One row of the Paradox table the tests write; a null date is an empty field.
struct ParadoxRow {
    const char *call;
    QDate date;
    // Milliseconds since midnight: 14:07 is (14 * 60 + 7) * 60000 = 50820000. The writer does not
    // check the range, which lets a test store 25 hours.
    long msecOfDay;
    // In MHz. The import turns 14.025 into a QRG of 14025.
    double freq;
    const char *mode;
    int rst;
    const char *name; // Windows-1252 bytes
    bool qsl;
};

// Builds dBase and Paradox tables with the libraries' own writers, so that a test can import them,
// or damage single bytes of them first. The assignments set here fit the dBase layout; tests with
// other columns replace Util().Fields before they import.
class TableImport : public ConvertTest {
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        // Each entry reads source column, then target field. The tables' EXTRA column is left out
        // on purpose: the import has to add it with "@".
        Util().Fields = {"CALL=CALL", "QSODATE=QSO_DATE", "TIME=START_TIME",
                         "BAND=BAND", "MODE=MODE",        "TDIFF=P_TIMEDIFF"};
        // A picture no date column matches: dates of a date column are taken as they are.
        Util().SetDateFormat("yyyy/mm/dd");
    }

    // Values come in the order of the fields added below. The date must be its eight digits, since
    // it is written without conversion. Callers must use the returned path, not the name they
    // passed, because the extension's case differs.
    QString WriteDBase(const QString &name, const std::vector<std::vector<const char *>> &rows)
    {
        const QString file = home->file(name);
        DBFHandle dbf = DBFCreate(QFile::encodeName(file).constData());
        EXPECT_NE(dbf, nullptr);
        DBFAddField(dbf, "CALL", FTString, 15, 0);
        DBFAddNativeFieldType(dbf, "QSODATE", 'D', 8, 0);
        DBFAddField(dbf, "TIME", FTString, 4, 0);
        DBFAddField(dbf, "BAND", FTString, 6, 0);
        DBFAddField(dbf, "MODE", FTString, 6, 0);
        DBFAddField(dbf, "TDIFF", FTString, 5, 0);
        DBFAddField(dbf, "EXTRA", FTString, 5, 0);
        for (int row = 0; row < int(rows.size()); ++row) {
            for (int column = 0; column < int(rows[size_t(row)].size()); ++column) {
                // shapelib writes texts into a date column as numbers: the date goes in as its bytes.
                const char *value = rows[size_t(row)][size_t(column)];
                // Column 1 is QSODATE.
                if (column == 1)
                    DBFWriteAttributeDirectly(dbf, row, column, const_cast<char *>(value));
                else
                    DBFWriteStringAttribute(dbf, row, column, value);
            }
        }
        // The patch below must wait for this close: until then the library still holds the header
        // and would write it over the changed byte.
        DBFClose(dbf);
        // shapelib spells the extension in lower case.
        const QString written = file.left(file.size() - 3) + "dbf";
        // The production-index flag that the operator's dBase program sets.
        QFile patch(written);
        EXPECT_TRUE(patch.open(QIODevice::ReadWrite));
        // Byte 28 of a dBase header holds the flag. No index file lies beside the table, so the
        // import has to open a table that announces an index it does not find.
        patch.seek(28);
        patch.write("\x01", 1);
        patch.close();
        return written;
    }

    // A Paradox table written through pxlib.
    QString WriteParadox(const QString &name, const std::vector<ParadoxRow> &rows)
    {
        // The casts are needed because pxlib declares names as writable; the names themselves are
        // duplicated before the library gets them. The lengths of text fields are free, those of
        // the other types are fixed: 4 for date and time, 8 for a number, 2 for a short, 1 for a
        // logical.
        static const pxfield_t layout[] = {
            {const_cast<char *>("CALL"), pxfAlpha, 15, 0},   {const_cast<char *>("QSODATE"), pxfDate, 4, 0},
            {const_cast<char *>("TIME"), pxfTime, 4, 0},     {const_cast<char *>("FREQ"), pxfNumber, 8, 0},
            {const_cast<char *>("MODE"), pxfAlpha, 6, 0},    {const_cast<char *>("RST"), pxfShort, 2, 0},
            {const_cast<char *>("OPNAME"), pxfAlpha, 20, 0}, {const_cast<char *>("QSL"), pxfLogical, 1, 0},
            {const_cast<char *>("EXTRA"), pxfAlpha, 5, 0}};
        constexpr int count = int(std::size(layout));
        const QString file = home->file(name);
        pxdoc_t *doc = PX_new();
        // The library takes the field list over and frees it with the document.
        auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, sizeof(layout), "fields"));
        // The names need their own copies from the library's allocator, as it frees them along
        // with the list. The string literals of the layout could not be freed.
        for (int i = 0; i < count; ++i) {
            fields[i] = layout[i];
            fields[i].px_fname = PX_strdup(doc, layout[i].px_fname);
        }
        EXPECT_EQ(
            PX_create_file(doc, fields, count, QFile::encodeName(file).constData(), pxfFileTypNonIndexDB), 0);
        for (const ParadoxRow &row : rows) {
            // Zeroed for every row, so no null mark or length carries over from the row before.
            pxval_t values[count] = {};
            // Keeps only a pointer to the text, which therefore has to live until PX_insert_record
            // has run.
            const auto text = [&](int i, const char *value) {
                values[i].type = pxfAlpha;
                values[i].value.str.val = const_cast<char *>(value);
                values[i].value.str.len = int(std::strlen(value));
            };
            text(0, row.call);
            values[1].type = pxfDate;
            values[1].isnull = !row.date.isValid();
            // Paradox counts days from 1 January of the year 1 as day 1, which is Julian day
            // 1721426. So 5 March 2024, Julian day 2460375, becomes 738950.
            values[1].value.lval = long(row.date.toJulianDay() - 1721425);
            values[2].type = pxfTime;
            values[2].value.lval = row.msecOfDay;
            values[3].type = pxfNumber;
            values[3].value.dval = row.freq;
            text(4, row.mode);
            values[5].type = pxfShort;
            values[5].value.lval = row.rst;
            text(6, row.name);
            values[7].type = pxfLogical;
            values[7].value.lval = row.qsl;
            text(8, "x");
            // The library takes an array of pointers to the values, in the order of the fields,
            // not the values themselves.
            pxval_t *pointers[count];
            for (int i = 0; i < count; ++i)
                pointers[i] = &values[i];
            EXPECT_GE(PX_insert_record(doc, pointers), 0);
        }
        PX_close(doc);
        PX_delete(doc);
        return file;
    }

    // A Paradox table of QSOs with a memo column of 10 bytes in the table, its longer memos in the .MB
    // beside it, both written through pxlib.
    QString WriteParadoxMemos(const QString &name,
                              const std::vector<std::pair<const char *, QByteArray>> &rows)
    {
        // NOTE takes 20 bytes of the record: 10 for the start of the text and 10 that refer to the
        // memo file. TIME is a text here, unlike in the other Paradox table.
        static const pxfield_t layout[] = {
            {const_cast<char *>("CALL"), pxfAlpha, 15, 0}, {const_cast<char *>("QSODATE"), pxfDate, 4, 0},
            {const_cast<char *>("TIME"), pxfAlpha, 4, 0},  {const_cast<char *>("BAND"), pxfAlpha, 6, 0},
            {const_cast<char *>("MODE"), pxfAlpha, 6, 0},  {const_cast<char *>("NOTE"), pxfMemoBLOb, 20, 0}};
        constexpr int count = int(std::size(layout));
        const QString file = home->file(name);
        pxdoc_t *doc = PX_new();
        auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, sizeof(layout), "fields"));
        for (int i = 0; i < count; ++i) {
            fields[i] = layout[i];
            fields[i].px_fname = PX_strdup(doc, layout[i].px_fname);
        }
        EXPECT_EQ(
            PX_create_file(doc, fields, count, QFile::encodeName(file).constData(), pxfFileTypNonIndexDB), 0);
        // Swaps the last two characters, so the name must end in a two-letter extension: MEMOS.DB
        // gets MEMOS.MB.
        const QString memoFile = file.left(file.size() - 2) + "MB";
        // Has to come before the first insert, or the longer memos would have no file to go to.
        EXPECT_EQ(PX_set_blob_file(doc, QFile::encodeName(memoFile).constData()), 0);
        for (const auto &[call, memo] : rows) {
            pxval_t values[count] = {};
            // The type comes from the layout, so the same helper fills text fields and the memo.
            // The length is passed in because the memo is a byte array that knows its own size.
            const auto text = [&](int i, const char *value, int length) {
                values[i].type = layout[i].px_ftype;
                values[i].value.str.val = const_cast<char *>(value);
                values[i].value.str.len = length;
            };
            text(0, call, int(std::strlen(call)));
            values[1].type = pxfDate;
            values[1].value.lval = long(QDate(2024, 3, 5).toJulianDay() - 1721425);
            text(2, "1407", 4);
            text(3, "20m", 3);
            text(4, "CW", 2);
            text(5, memo.constData(), int(memo.size()));
            pxval_t *pointers[count];
            for (int i = 0; i < count; ++i)
                pointers[i] = &values[i];
            EXPECT_GE(PX_insert_record(doc, pointers), 0);
        }
        PX_close(doc);
        PX_delete(doc);
        return file;
    }

    // The file is written with the content; the import refuses it with the message naming it, and the
    // file keeps its bytes.
    void ExpectRefused(const QString &name, const QByteArray &content)
    {
        const QString file = home->file(name);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        // Cleared so that the count below covers this file's messages alone. The size is asserted
        // before the first message is read.
        boxes.clear();
        TConvDBase refused;
        refused.InputFile = file;
        EXPECT_FALSE(refused.Prepare());
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_EQ(boxTexts()[0],
                  TranslateText("Input Datenbank %s konnte nicht geöffnet werden").replace("%s", file));
        EXPECT_EQ(FileBytes(file), content);
    }

    // Only fills in the converter: the input file and fixed IDs for the operator's own QTH,
    // condition and event. The caller still has to call converter.Prepare() itself.
    void Prepare(TConvDBase &converter, const QString &file)
    {
        converter.InputFile = file;
        converter.OwnQTHID = 1;
        converter.OwnCondID = 2;
        converter.OwnEventID = 3;
    }
};

TEST_F(TableImport, DBaseRowsBecomeQSOsAndTheFileStaysAsItWas)
{
    // The last but one column, TDIFF, holds a number, a text that is no number, and nothing. All
    // three rows must still be imported.
    const QString file = WriteDBase("QSOS.DBF", {{"DL1ABC", "20240305", "1407", "20m", "CW", "1", "x"},
                                                 {"DL2XY", "20240306", "0800", "20m", "CW", "abc", "y"},
                                                 {"DL3C", "20240307", "0900", "40m", "SSB", "", ""}});
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    // Makes sure the index flag is really set; without it the comparison at the end would not
    // cover a flagged file.
    ASSERT_EQ(bytes.at(28), 1);
    {
        // Checks the written table, not the import: the date column is a true date type and holds
        // the digits unchanged. The handle is closed before the converter opens the file.
        DBFHandle check = DBFOpen(QFile::encodeName(file).constData(), "rb");
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(DBFGetNativeFieldType(check, 1), 'D');
        EXPECT_STREQ(DBFReadStringAttribute(check, 2, 1), "20240307");
        DBFClose(check);
    }

    TConvDBase converter;
    converter.InputFile = file;
    converter.OwnQTHID = 1;
    converter.OwnCondID = 2;
    converter.OwnEventID = 3;
    ASSERT_TRUE(converter.Prepare()) << (boxTexts().isEmpty() ? "" : boxTexts()[0].toStdString());
    // The table takes its name from the file, without the extension.
    EXPECT_EQ(converter.TableName, "QSOS");
    // The column the assignment does not name is listed for the operator.
    EXPECT_EQ(TTNKConvUtil::EntryOf(Util().Fields, "EXTRA"), "@");
    ASSERT_TRUE(converter.Convert());

    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 3)
        << Util().Fields.join(" ").toStdString() << Util().ErrorLines.join('\n').toStdString();
    // The date is stored as a number, so it is converted back before it is compared.
    EXPECT_EQ(tnk::jet::jetDateToDate(Scalar("SELECT L_DATE FROM LOGBOOK WHERE L_CALL = 'DL3C'").toDouble()),
              QDate(2024, 3, 7));
    // The date column needed no picture.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 1), 0);

    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

// A source whose second row fails while it is read.
class TFailingTable : public TImportTable {
public:
    // The column names match the fixture's assignments, so every column has its target without a
    // question to the operator.
    TFailingTable()
    {
        Columns = {{"CALL", Kind::Text},
                   {"QSODATE", Kind::Date},
                   {"TIME", Kind::Text},
                   {"BAND", Kind::Text},
                   {"MODE", Kind::Text}};
    }
    // The row starts at -1, so the first call moves to row 0. Rows 0, 1 and 2 are offered, then
    // the table ends. Value indexes the calls by this row and may be called only after Next
    // returned true.
    bool Next() override { return ++m_row < 3; }
    QVariant Value(int column) const override
    {
        // Row 1 is DL2B and column 2 is TIME. A plain standard exception is thrown, so the import
        // has to cope with more than the program's own exception types.
        if (m_row == 1 && column == 2)
            throw std::runtime_error("read error");
        static const char *const calls[] = {"DL1A", "DL2B", "DL3C"};
        switch (column) {
        case 0:
            return QString(calls[m_row]);
        case 1:
            return QDate(2024, 3, 5);
        case 2:
            return QString("1407");
        case 3:
            return QString("20m");
        default:
            return QString("CW");
        }
    }

private:
    int m_row = -1;
};

TEST_F(TableImport, ParadoxRowsBecomeQSOsAndTheFileStaysAsItWas)
{
    Util().Fields = {"CALL=CALL", "QSODATE=QSO_DATE", "TIME=START_TIME", "FREQ=QRG",
                     "MODE=MODE", "RST=RST_SENT",     "OPNAME=NAME",     "QSL=QSL_SENT"};
    // The second row tests the edges: a year after the current century's first decades, a time
    // with seconds (23:59:30), an empty name and a false logical.
    const QString file = WriteParadox(
        "QSOS.DB",
        {{"DL1ABC", QDate(2024, 3, 5), (14 * 60 + 7) * 60000L, 14.025, "CW", 599, "J\xfcrgen", true},
         {"DL2XY", QDate(2031, 12, 31), (23 * 60 + 59) * 60000L + 30000, 7.01, "SSB", 59, "", false}});
    const QByteArray bytes = FileBytes(file);
    ASSERT_FALSE(bytes.isEmpty());
    std::vector<TConvRecord> seen;
    // Copies each record as the import reports it, so that values can be checked before the
    // database has converted them.
    Util().RecordEvent = [&](qint32, TConvData &c) { seen.push_back(c.Fields().Rec); };

    TConvDBase converter;
    Prepare(converter, file);
    ASSERT_TRUE(converter.Prepare()) << (boxTexts().isEmpty() ? "" : boxTexts()[0].toStdString());
    EXPECT_EQ(converter.TableName, "QSOS");
    EXPECT_EQ(TTNKConvUtil::EntryOf(Util().Fields, "EXTRA"), "@");
    ASSERT_TRUE(converter.Convert());

    ASSERT_EQ(seen.size(), 2u) << Util().ErrorLines.join('\n').toStdString();
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 2);
    EXPECT_EQ(seen[0].Call, "DL1ABC");
    EXPECT_EQ(tnk::jet::jetDateToDate(seen[0].QSODate), QDate(2024, 3, 5));
    // StartTime is a fraction of a day. Times 86400 and rounded it gives whole seconds, 50820 for
    // 14:07, without comparing doubles exactly.
    EXPECT_EQ(qRound(seen[0].StartTime * 86400), 14 * 3600 + 7 * 60);
    EXPECT_EQ(seen[0].QRG, 14025);
    EXPECT_NE(seen[0].BandID, 0);
    EXPECT_EQ(seen[0].ModeText, "CW");
    EXPECT_EQ(seen[0].RSTSent, "599");
    // The table holds the single Windows-1252 byte FC; the import must decode it to the right
    // letter.
    EXPECT_EQ(seen[0].OpName, QString::fromUtf8("J\u00fcrgen"));
    // The date column of every row went in without a date picture, the years as they are.
    EXPECT_EQ(tnk::jet::jetDateToDate(seen[1].QSODate), QDate(2031, 12, 31));
    EXPECT_EQ(qRound(seen[1].StartTime * 86400), 23 * 3600 + 59 * 60 + 30);
    EXPECT_EQ(seen[1].QRG, 7010);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 1), 0);
    EXPECT_EQ(FileBytes(file), bytes);
}

TEST_F(TableImport, ParadoxRowsThatCannotBeReadAreErrorLines)
{
    Util().Fields = {"CALL=CALL", "QSODATE=QSO_DATE", "TIME=START_TIME", "FREQ=QRG", "MODE=MODE"};
    // Only the middle row is bad: 25 hours is no time of day. The rows around it must still be
    // imported.
    const QString file =
        WriteParadox("BAD.DB", {{"DL1A", QDate(2024, 3, 5), 3600000L, 14.0, "CW", 599, "", false},
                                {"DL2B", QDate(2024, 3, 5), 25 * 3600000L, 14.0, "CW", 599, "", false},
                                {"DL3C", QDate(2024, 3, 5), 7200000L, 14.0, "CW", 599, "", false}});
    // The header promises a fourth record that no block holds.
    {
        // The record count lies at offset 6, four bytes with the low byte first, and goes from 3
        // to 4. The block closes the file, so the change is on disk before the bytes are read for
        // the comparison.
        QFile patch(file);
        ASSERT_TRUE(patch.open(QIODevice::ReadWrite));
        patch.seek(6);
        patch.write(QByteArray("\x04\x00\x00\x00", 4));
    }
    const QByteArray bytes = FileBytes(file);

    TConvDBase converter;
    Prepare(converter, file);
    ASSERT_TRUE(converter.Prepare()) << (boxTexts().isEmpty() ? "" : boxTexts()[0].toStdString());
    ASSERT_TRUE(converter.Convert());
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 2);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK WHERE L_CALL = 'DL2B'"), 0);
    // Two lines for two failures, each naming the column at which reading stopped: TIME for the 25
    // hours, CALL for the record that does not exist, as that one fails at its first column.
    ASSERT_EQ(Util().ErrorLines.size(), 2) << Util().ErrorLines.join('\n').toStdString();
    EXPECT_TRUE(Util().ErrorLines[0].startsWith(TranslateText("FIELDNAME") + " TIME"))
        << Util().ErrorLines[0].toStdString();
    EXPECT_TRUE(Util().ErrorLines[1].startsWith(TranslateText("FIELDNAME") + " CALL"))
        << Util().ErrorLines[1].toStdString();
    EXPECT_EQ(FileBytes(file), bytes);
}

TEST_F(TableImport, EncryptedOrLoopingParadoxTablesAreRefused)
{
    const QByteArray sound = FileBytes(
        WriteParadox("SOUND.DB", {{"DL1A", QDate(2024, 3, 5), 3600000L, 14.0, "CW", 599, "", false}}));
    ASSERT_GT(sound.size(), 2048 + 2);
    // Bytes 2 and 3 give the header's size, low byte first. The first data block starts right
    // after the header.
    const quint16 headerSize = quint16(uchar(sound[2]) | uchar(sound[3]) << 8);
    // Either would hold the reading library in an endless walk over the blocks.
    const std::pair<const char *, std::pair<int, QByteArray>> damages[] = {
        {"ENCRYPTED.DB", {0x5C, QByteArray("\x01\x02\x03\x04", 4)}},
        {"OLDCRYPT.DB", {0x25, QByteArray("\x01\x02\x03\x04", 4)}},
        {"LOOP.DB", {headerSize, QByteArray("\x01\x00", 2)}},
    };
    for (const auto &[name, damage] : damages) {
        SCOPED_TRACE(name);
        QByteArray bytes = sound;
        // Replaces as many bytes as it inserts, so the file keeps its size and only the damaged
        // field differs.
        bytes.replace(damage.first, damage.second.size(), damage.second);
        ExpectRefused(name, bytes);
    }
}

TEST_F(TableImport, ARowThatRaisesIsOneErrorLineAndTheNextImports)
{
    TConvDBase converter;
    converter.OwnQTHID = 1;
    converter.OwnCondID = 2;
    converter.OwnEventID = 3;
    // Hands the converter a finished source in place of a file, so Prepare is not called.
    converter.SetTable(std::make_unique<TFailingTable>());
    ASSERT_TRUE(converter.Convert());
    // Rows 0 and 2 are stored; the row that threw leaves one error line and no QSO.
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 2);
    ASSERT_EQ(Util().ErrorLines.size(), 1);
    EXPECT_TRUE(Util().ErrorLines[0].startsWith(TranslateText("FIELDNAME") + " TIME"))
        << Util().ErrorLines[0].toStdString();
    EXPECT_EQ(Text("SELECT L_CALL FROM LOGBOOK WHERE L_CALL = 'DL3C'"), "DL3C");
}

TEST_F(TableImport, OurOwnDatabaseIsReadAndOtherFilesAreRefused)
{
    // The table has the columns the fixture assigns. The inner block closes the connection before
    // the import opens the file.
    const QString mdb = home->file("OTHER.MDB");
    {
        tnk::jet::Connection db;
        db.open(mdb, tnk::jet::OpenMode::OpenOrCreate);
        db.execute("CREATE TABLE QSOS (CALL VARCHAR(15), QSODATE DATETIME, TIME VARCHAR(4), BAND VARCHAR(6), "
                   "MODE VARCHAR(6))");
        db.execute("INSERT INTO QSOS VALUES (:c, :d, '1407', '20m', 'CW')",
                   {{"c", "DL1ABC"}, {"d", tnk::jet::toJetDate(QDate(2024, 3, 5))}});
    }
    QStringList offered;
    // Answers the table selection in the operator's place and records what was offered. It refers
    // to a local variable, so it is removed again before the test ends.
    SelectTableHook() = [&](const QString &, const QStringList &names) {
        offered = names;
        return QStringLiteral("QSOS");
    };
    TConvDBase converter;
    converter.InputFile = mdb;
    converter.OwnQTHID = 1;
    converter.OwnCondID = 2;
    converter.OwnEventID = 3;
    ASSERT_TRUE(converter.Prepare()) << (boxTexts().isEmpty() ? "" : boxTexts()[0].toStdString());
    EXPECT_TRUE(offered.contains("QSOS"));
    ASSERT_TRUE(converter.Convert());
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 1) << Util().ErrorLines.join('\n').toStdString();
    SelectTableHook() = nullptr;

    // Files that are no table of their kind: the operator reads which file was not opened, nothing is
    // stored and the file keeps its bytes.
    const int stored = Int("SELECT Count(*) FROM LOGBOOK");
    // Computed rather than random, so each run sees the same bytes: 13, then 151, and so on, all
    // below 251.
    QByteArray noise(5000, 0);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    // The lengths are given because the contents start with a zero byte, at which a plain literal
    // would end: 4 bytes plus the 15 of "Standard Jet DB" make 19. The same contents appear under
    // .MDB and .DB names, as the extension decides which reader gets them.
    const std::pair<const char *, QByteArray> files[] = {
        {"JET.MDB", QByteArray("\x00\x01\x00\x00Standard Jet DB", 19)},
        {"NOISE.MDB", noise},
        {"EMPTY.MDB", QByteArray()},
        {"PARADOX.DB", QByteArray("\x00\x01\x00\x00Standard Jet DB", 19)},
        {"NOISE.DB", noise},
        {"EMPTY.DB", QByteArray()},
        {"QSOS.TXT", QByteArray("DL1ABC;20240305")},
    };
    for (const auto &[name, content] : files) {
        SCOPED_TRACE(name);
        ExpectRefused(name, content);
    }
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), stored);
}

TEST_F(TableImport, AnAccessFileWrittenByAccessGivesItsTablesColumnsAndRows)
{
    const QString file = home->file("FRUIT.MDB");
    // Works on a copy, so the shared sample file is never at risk.
    ASSERT_TRUE(QFile::copy(tnk::test::sourceDir() + "/convert/data/fruit.mdb", file));
    const QByteArray before = FileBytes(file);

    const auto names = AccessTableNames(file);
    ASSERT_TRUE(names.has_value());
    // The names come in the order of the file's catalog. The selection offered to the operator
    // further down has them sorted.
    EXPECT_EQ(*names, (QStringList{"Fruit", "Fruit Salad", "Veggie Salad", "Muffin/Bread", "Dried"}));

    auto table = OpenAccessTable(file, "Fruit");
    ASSERT_NE(table, nullptr);
    QStringList columns;
    for (const auto &column : table->Columns) {
        columns << column.Name;
        EXPECT_EQ(column.Type, TImportTable::Kind::Text) << column.Name.toStdString();
    }
    EXPECT_EQ(columns, (QStringList{"Fruit", "Fiber", "Fat", "Protien", "Sugar", "Vit A", "Vit C", "Vit B1",
                                    "Vit B2", "Vit B6", "Vit E"}));
    std::vector<QStringList> rows;
    while (table->Next()) {
        QStringList row;
        for (int i = 0; i < int(table->Columns.size()); ++i)
            row << table->Value(i).toString();
        rows.push_back(row);
    }
    // Asserted before rows are picked by index, which would otherwise reach past the end of a
    // short list.
    ASSERT_EQ(rows.size(), 37u);
    EXPECT_EQ(rows[1], (QStringList{"Apricot", "2", "0", "1", "8", "420", "5", "0", "0", "0", "0"}));
    EXPECT_EQ(rows.back(), (QStringList{"Tomato", "1", "0", "1", "2", "140", "15", "0", "0", "0", "1"}));

    // A table named with a slash, as the catalog spells it; an unknown name opens nothing.
    auto bread = OpenAccessTable(file, "Muffin/Bread");
    ASSERT_NE(bread, nullptr);
    int breads = 0;
    QString first;
    while (bread->Next())
        if (breads++ == 0)
            first = bread->Value(0).toString();
    EXPECT_EQ(breads, 13);
    EXPECT_EQ(first, "Banana");
    EXPECT_EQ(OpenAccessTable(file, "Vegetables"), nullptr);

    // Through the import: the operator picks the table among the file's, each row is read and, having no
    // call sign, reported; nothing is stored and the file keeps its bytes.
    QStringList offered;
    SelectTableHook() = [&](const QString &, const QStringList &list) {
        offered = list;
        return QStringLiteral("Veggie Salad");
    };
    Util().Fields = {"fruit=NAME"};
    TConvDBase converter;
    Prepare(converter, file);
    // The result is kept and the hook removed before the assertion. A failed assertion leaves the
    // test at once and would otherwise leave a hook behind that refers to a local variable.
    const bool prepared = converter.Prepare();
    SelectTableHook() = nullptr;
    ASSERT_TRUE(prepared) << (boxTexts().isEmpty() ? "" : boxTexts()[0].toStdString());
    EXPECT_EQ(offered, (QStringList{"Dried", "Fruit", "Fruit Salad", "Muffin/Bread", "Veggie Salad"}));
    converter.Convert();
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 0);
    EXPECT_EQ(Util().ErrorLines.size(), 4) << Util().ErrorLines.join('\n').toStdString();

    // Ten columns still unassigned: the operator cancels the first question and is not asked about the
    // other nine.
    SelectTableHook() = [](const QString &, const QStringList &) { return QStringLiteral("Fruit"); };
    // Hides the fixture's member of the same name; this one counts only the calls of the hook
    // below.
    int asked = 0;
    // Returning false is the operator's Cancel.
    FieldAssignmentHook() = [&](TConvData &, int) {
        ++asked;
        return false;
    };
    // Names one of the table's eleven columns, which leaves ten open.
    Util().Fields = {"Fruit=NAME"};
    TConvDBase cancelled;
    Prepare(cancelled, file);
    const bool opened = cancelled.Prepare();
    SelectTableHook() = nullptr;
    ASSERT_TRUE(opened);
    cancelled.Convert();
    FieldAssignmentHook() = nullptr;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 0);
    EXPECT_EQ(FileBytes(file), before);
}

TEST_F(TableImport, AnAccessFileOnWhichTheLibraryWouldNeverEndIsRefused)
{
    // One property record of the catalog given length zero: the library would read it for ever.
    QByteArray bytes = FileBytes(tnk::test::sourceDir() + "/convert/data/fruit.mdb");
    // "MR2" and a zero byte mark a property block. The length 4 is given so that the zero byte is
    // part of the search.
    const qsizetype properties = bytes.indexOf(QByteArray("MR2\0", 4));
    ASSERT_GT(properties, 0);
    // The four bytes after the mark are the length of the first record. At zero a reader that
    // steps on by this length never moves.
    bytes.replace(properties + 4, 4, QByteArray(4, '\0'));
    // The limit is shared by the whole process, so it is put back at the end; another test relies
    // on its default.
    const auto limit = AccessReadLimit();
    AccessReadLimit() = std::chrono::milliseconds(tnk::test::boundMs(1500));
    const QString file = home->file("DAMAGED.MDB");
    home->writeFile("DAMAGED.MDB", bytes);
    EXPECT_THROW(AccessTableNames(file), TNKException);
    // The sound file still reads within the same limit.
    const QString sound = home->file("FRUIT.MDB");
    ASSERT_TRUE(QFile::copy(tnk::test::sourceDir() + "/convert/data/fruit.mdb", sound));
    EXPECT_TRUE(AccessTableNames(sound).has_value());
    EXPECT_NE(OpenAccessTable(sound, "Fruit"), nullptr);
    AccessReadLimit() = limit;
    EXPECT_EQ(FileBytes(file), bytes);
}

// A memo longer than its part in the table: the long one fills a block of the .MB alone, the shorter
// one shares a block with others, the shortest stays in the table.
TEST_F(TableImport, ParadoxMemosAreReadWholeFromTheirMemoFile)
{
    // Grows line by line to at least 6000 bytes, then loses its last line break. The import splits
    // notes into lines, so the expected text has "\n" where the memo has "\r\n".
    QByteArray longMemo;
    for (int i = 0; longMemo.size() < 6000; ++i)
        longMemo += "Line " + QByteArray::number(i) + " of a long QSO story.\r\n";
    longMemo.chop(2);
    const QByteArray shortMemo = "Met at the Ham Radio fair, sent a card via bureau, got one back.";
    const QString file =
        WriteParadoxMemos("MEMOS.DB", {{"DL1ABC", longMemo}, {"DL2XY", shortMemo}, {"DL3C", "tnx"}});
    const QString memoFile = home->file("MEMOS.MB");
    ASSERT_TRUE(QFile::exists(memoFile));
    const QByteArray tableBytes = FileBytes(file);
    const QByteArray memoBytes = FileBytes(memoFile);
    Util().Fields = {"CALL=CALL", "QSODATE=QSO_DATE", "TIME=START_TIME",
                     "BAND=BAND", "MODE=MODE",        "NOTE=L_NOTE"};
    std::map<QString, QString> notes;
    Util().RecordEvent = [&](qint32, TConvData &c) {
        notes[c.Fields().Rec.Call] = c.Fields().QSONote.join('\n');
    };

    // Runs the whole import again for each state of the memo file. LOGBOOK is emptied first, so
    // the QSOs of an earlier pass cannot affect the next.
    const auto import = [&] {
        notes.clear();
        MainConnection().Jet().execute("DELETE FROM LOGBOOK");
        TConvDBase converter;
        Prepare(converter, file);
        EXPECT_TRUE(converter.Prepare()) << (boxTexts().isEmpty() ? "" : boxTexts()[0].toStdString());
        EXPECT_TRUE(converter.Convert());
    };
    import();
    ASSERT_EQ(notes.size(), 3u) << Util().ErrorLines.join('\n').toStdString();
    EXPECT_EQ(notes["DL1ABC"], QString::fromLatin1(longMemo).replace("\r\n", "\n"));
    EXPECT_EQ(notes["DL2XY"], QString::fromLatin1(shortMemo));
    EXPECT_EQ(notes["DL3C"], "tnx");
    // With a sound memo file the summary does not mention it. The damaged passes below must add
    // exactly one line.
    EXPECT_TRUE(Util().SummaryLines().filter("MEMOS.MB").isEmpty());

    // Missing or damaged (a block that claims no length would hold a reader for ever): the part the
    // table holds, and the summary says why.
    QByteArray noLength = memoBytes;
    // The long memo's block starts at offset 4096. Its first byte is the block's type and the next
    // two its length, so these lines clear the length, while the 7 below changes the type.
    noLength[4096 + 1] = 0;
    noLength[4096 + 2] = 0;
    QByteArray badPointer = memoBytes;
    badPointer[4096] = 7;
    // The entry "missing" has a null array, which is not the same as an empty one: the loop tests
    // isNull and then writes no file at all.
    const std::pair<const char *, QByteArray> damages[] = {{"missing", {}},
                                                           {"no block length", noLength},
                                                           {"unknown block", badPointer},
                                                           {"cut short", memoBytes.left(5000)}};
    for (const auto &[what, bytes] : damages) {
        SCOPED_TRACE(what);
        // Removes what the pass before left, without which "missing" would find an old file.
        QFile::remove(memoFile);
        if (!bytes.isNull())
            home->writeFile("MEMOS.MB", bytes);
        QElapsedTimer timer;
        timer.start();
        import();
        EXPECT_LT(timer.elapsed(), 2000);
        ASSERT_EQ(notes.size(), 3u);
        EXPECT_EQ(notes["DL1ABC"], QString::fromLatin1(longMemo.left(10)).trimmed());
        // Three bytes fit into the table's own part, so this memo does not depend on the .MB and
        // stays whole in each pass.
        EXPECT_EQ(notes["DL3C"], "tnx");
        // One line in total, not one for each memo that could not be read.
        EXPECT_EQ(Util().SummaryLines().filter("MEMOS.MB").size(), 1)
            << Util().SummaryLines().join('\n').toStdString();
    }
    EXPECT_EQ(FileBytes(file), tableBytes);
}

long PeakKilobytes()
{
    // ru_maxrss is the highest use so far, in kilobytes on Linux, and never falls. The difference
    // of two calls shows only growth beyond the earlier peak.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Files whose headers lie about what they hold: each is answered soon, within bounded memory, with
// a message that names the file.
TEST_F(TableImport, HostileTableFilesAreAnsweredSoonWithAMessage)
{
    // A record takes 50 bytes: one for the deletion mark and 49 for the fields. The sound file
    // therefore holds 20000 records in about one million bytes.
    std::vector<std::vector<const char *>> rows(20000, {"DL1ABC", "20240305", "1407", "20m", "CW", "1", "x"});
    const QByteArray dbase = FileBytes(WriteDBase("SOUND.DBF", rows));
    // Takes the bytes by value, so the sound table stays as it is for the next case.
    const auto patched = [](QByteArray bytes, int at, const QByteArray &with) {
        return bytes.replace(at, with.size(), with);
    };
    const QByteArray paradox = FileBytes(
        WriteParadox("SOUND.DB", {{"DL1A", QDate(2024, 3, 5), 3600000L, 14.0, "CW", 599, "", false}}));
    QByteArray access = FileBytes(tnk::test::sourceDir() + "/convert/data/fruit.mdb");
    const qsizetype properties = access.indexOf(QByteArray("MR2\0", 4));
    ASSERT_GT(properties, 0);
    access.replace(properties + 4, 4, QByteArray(4, '\0'));

    // Selects the message expected: a record count the file cannot hold, a file that does not open
    // as a table, or an Access file found damaged.
    enum Answer { CountRefused, NotOpened, Damaged };
    struct Case {
        const char *name;
        QByteArray bytes;
        Answer answer;
    };
    // In a .DBF, offset 4 holds the record count, 8 the header's length and 10 the record's
    // length, low byte first. 40 42 0F 00 is 1000000 records where 20000 exist; FF FF FF FF is -1
    // if read as signed; a record length of 5 is less than the 50 the fields need. In a .DB the
    // count is at offset 6.
    const Case cases[] = {
        {"MILLION.DBF", patched(dbase, 4, QByteArray("\x40\x42\x0f\x00", 4)), CountRefused},
        {"MAXINT.DBF", patched(dbase, 4, QByteArray("\xff\xff\xff\x7f", 4)), CountRefused},
        {"ALLONES.DBF", patched(dbase, 4, QByteArray("\xff\xff\xff\xff", 4)), CountRefused},
        {"HEADLONG.DBF", patched(dbase, 8, QByteArray("\xff\xff", 2)), CountRefused},
        {"NOWIDTH.DBF", patched(dbase, 10, QByteArray("\x00\x00", 2)), NotOpened},
        {"NARROW.DBF", patched(dbase, 10, QByteArray("\x05\x00", 2)), NotOpened},
        {"MILLION.DB", patched(paradox, 6, QByteArray("\xff\xff\xff\x7f", 4)), CountRefused},
        {"DAMAGED.MDB", access, Damaged},
    };
    const auto limit = AccessReadLimit();
    // Half the time allowed below, so the Access file on which reading never ends is given up in
    // time.
    AccessReadLimit() = std::chrono::milliseconds(1000);
    SelectTableHook() = [](const QString &, const QStringList &) { return QStringLiteral("Fruit"); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = home->file(c.name);
        home->writeFile(c.name, c.bytes);
        boxes.clear();
        const long before = PeakKilobytes();
        QElapsedTimer timer;
        timer.start();
        TConvDBase converter;
        Prepare(converter, file);
        const bool prepared = converter.Prepare();
        // Should Prepare accept a file, the import still runs, so the bounds on time and memory
        // cover reading the rows as well.
        if (prepared)
            converter.Convert();
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_LT(PeakKilobytes() - before, 200 * 1024);
        EXPECT_FALSE(prepared);
        ASSERT_EQ(boxTexts().size(), 1);
        // The count message is compared only up to its first colon, because the counts passed here
        // are placeholders. The damage message is built without a cause and serves as the
        // beginning of the real one.
        const QString expected =
            c.answer == CountRefused ? DamagedTableMessage(file, 0, 0).section(u':', 0, 0)
            : c.answer == Damaged
                ? DamagedFileMessage(file, QString())
                : TranslateText("Input Datenbank %s konnte nicht geöffnet werden").replace("%s", file);
        EXPECT_TRUE(boxTexts()[0].startsWith(expected)) << boxTexts()[0].toStdString();
        EXPECT_TRUE(boxTexts()[0].contains(file));
        EXPECT_EQ(FileBytes(file), c.bytes);
    }
    SelectTableHook() = nullptr;
    AccessReadLimit() = limit;
}

// The table is read once, in the child: the rows come as they were when it was read, whatever happens
// to the file afterwards.
TEST_F(TableImport, AnAccessTableIsReadOnce)
{
    const QString file = home->file("FRUIT.MDB");
    ASSERT_TRUE(QFile::copy(tnk::test::sourceDir() + "/convert/data/fruit.mdb", file));
    // QFile::copy takes over the source's permissions. A read-only sample would make the
    // overwriting below fail.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    std::unique_ptr<TImportTable> table = OpenAccessTable(file, "Fruit");
    ASSERT_NE(table, nullptr);
    {
        QFile overwrite(file);
        ASSERT_TRUE(overwrite.open(QIODevice::ReadWrite));
        // Overwrites the whole file at its old size. Any later look into it would find no table.
        overwrite.write(QByteArray(int(overwrite.size()), '\x55'));
    }
    int rows = 0;
    QString last;
    while (table->Next()) {
        ++rows;
        last = table->Value(0).toString();
    }
    // The same count and last row as in an undamaged file.
    EXPECT_EQ(rows, 37);
    EXPECT_EQ(last, "Tomato");
}

// A read on which the library never ends is ended by the operator's Cancel, long before the time limit,
// and the import ends without a message.
TEST_F(TableImport, CancelEndsAHangingAccessReadAtOnce)
{
    QByteArray bytes = FileBytes(tnk::test::sourceDir() + "/convert/data/fruit.mdb");
    const qsizetype properties = bytes.indexOf(QByteArray("MR2\0", 4));
    ASSERT_GT(properties, 0);
    bytes.replace(properties + 4, 4, QByteArray(4, '\0'));
    home->writeFile("HANGS.MDB", bytes);
    // The default limit has to be well above the two seconds allowed below; otherwise the limit,
    // not the cancel, could end the read.
    ASSERT_EQ(AccessReadLimit(), std::chrono::milliseconds(5000));
    QElapsedTimer timer;
    int begun = 0, ended = 0, ticks = 0;
    TableReadProgress().Begin = [&](const QString &) { ++begun; };
    // Called again and again while the child reads. Returning false cancels, here once 300 ms have
    // passed.
    TableReadProgress().Tick = [&](int) {
        ++ticks;
        return timer.elapsed() < 300;
    };
    TableReadProgress().End = [&] { ++ended; };
    timer.start();
    EXPECT_THROW(AccessTableNames(home->file("HANGS.MDB")), TImportCancelled);
    EXPECT_LT(timer.elapsed(), 2000);
    // More than one tick shows that the read was really waiting and was not refused at the start.
    EXPECT_GT(ticks, 1);

    boxes.clear();
    // The tick callback reads this timer. Without a restart it would cancel the second read at its
    // first tick.
    timer.restart();
    TConvDBase converter;
    Prepare(converter, home->file("HANGS.MDB"));
    EXPECT_FALSE(converter.Prepare());
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(boxTexts().isEmpty());
    // Two reads, one direct and one through Prepare. End must follow each Begin even when the read
    // is cancelled, or a progress display would stay open.
    EXPECT_EQ(begun, 2);
    EXPECT_EQ(ended, 2);
    // The callbacks refer to local variables of this test and must not outlive it.
    TableReadProgress() = {};
    EXPECT_EQ(FileBytes(home->file("HANGS.MDB")), bytes);
}

// Access files cut short as a copy broken off leaves them: the library would loop on them for ever,
// one writing the same warning without end, one taking memory without end. Each is refused soon as
// damaged, with the cause, and neither this process nor the reading child grows beyond a few hundred MB.
TEST_F(TableImport, TruncatedAccessFilesAreRefusedSoonAndWithinMemory)
{
    const QByteArray fruit = FileBytes(tnk::test::sourceDir() + "/convert/data/fruit.mdb");
    QByteArray properties = fruit;
    const qsizetype record = properties.indexOf(QByteArray("MR2\0", 4));
    ASSERT_GT(record, 0);
    properties.replace(record + 4, 4, QByteArray(4, '\0'));
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *cause;               // a part of the message's cause
        // The limit set for the reading time. At 60 seconds it cannot be what ends the read, since
        // the test allows about 10, so the bounds on output or memory must act first.
        std::chrono::milliseconds stall; // long where the file's own bound must end the reading
    };
    using std::chrono::milliseconds;
    // Each file meets another bound: the first repeats a warning, the second takes memory until a
    // signal ends the child, the third stands still until the short time limit. The expected cause
    // is the part of the message that tells them apart.
    const Case cases[] = {
        {"WARNS.MDB", fruit.left(210944), "mdb_col_to_string called on unsupported data type 0",
         milliseconds(60000)},
        {"GROWS.MDB", fruit.left(227328), "Signal", milliseconds(60000)},
        {"STALLS.MDB", properties, "Sekunden", milliseconds(1500)},
    };
    const auto limit = AccessReadLimit();
    SelectTableHook() = [](const QString &, const QStringList &) { return QStringLiteral("Fruit"); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.cause) == "Signal" && tnk::test::underAddressSanitizer()) {
            // the sanitizer's heap grows inside address space it reserved at the start: a limit on the
            // address space never stops it there
            std::cout << c.name
                      << " skipped: an address-space limit cannot work under the address sanitizer\n";
            continue;
        }
        AccessReadLimit() = std::chrono::milliseconds(tnk::test::boundMs(c.stall.count()));
        home->writeFile(c.name, c.bytes);
        const QString file = home->file(c.name);
        boxes.clear();
        const long before = PeakKilobytes();
        QElapsedTimer timer;
        timer.start();
        TConvDBase converter;
        Prepare(converter, file);
        EXPECT_FALSE(converter.Prepare());
        EXPECT_LT(timer.elapsed(), tnk::test::boundMs(10000));
        rusage children{};
        // Gives the largest peak among all children that have ended so far, not only the last one.
        // The bound of 300 MB is turned into kilobytes to match.
        getrusage(RUSAGE_CHILDREN, &children);
        EXPECT_LT(children.ru_maxrss, tnk::test::boundBytes(qint64(300) << 20) / 1024);
        EXPECT_LT(PeakKilobytes() - before, 100 * 1024);
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].startsWith(DamagedFileMessage(file, QString())))
            << boxTexts()[0].toStdString();
        EXPECT_TRUE(boxTexts()[0].contains(QString::fromUtf8(c.cause))) << boxTexts()[0].toStdString();
        // The warning that repeats without end may be quoted as the cause, but must not fill the
        // message.
        EXPECT_LT(boxTexts()[0].size(), 600);
        EXPECT_EQ(FileBytes(file), c.bytes);
    }
    AccessReadLimit() = limit;
    SelectTableHook() = nullptr;
}

// A Paradox header that gives a field more bytes than its record holds (or a number field a length of
// another type) would have the library read values past the record, into memory that is not the
// record's: such a table is refused before a value is read.
TEST_F(TableImport, AParadoxTableWhoseFieldsOverrunItsRecordsIsRefused)
{
    const QByteArray sound = FileBytes(
        WriteParadox("SOUND.DB", {{"DL1A", QDate(2024, 3, 5), 3600000L, 14.0, "CW", 599, "Jo", true},
                                  {"DL2B", QDate(2024, 3, 6), 7200000L, 7.0, "SSB", 59, "", false}}));
    // The field list: type and length of each field, in the order of the layout.
    const QByteArray layout("\x01\x0f\x02\x04\x14\x04\x06\x08\x01\x06\x03\x02", 12);
    // Finds the field list by its first six pairs: 01 0F is a text of 15 bytes, 02 04 a date, 14
    // 04 a time, 06 08 a number, 01 06 a text of 6, 03 02 a short.
    const qsizetype fields = sound.indexOf(layout);
    ASSERT_GT(fields, 0);
    // Each field takes two bytes, the second being its length: for field 3, FREQ, that is the byte
    // at fields + 7.
    const auto withLength = [&](int field, char length) {
        QByteArray bytes = sound;
        bytes[fields + 2 * field + 1] = length;
        return bytes;
    };
    // A CALL of 200 bytes is longer than the whole record of 65. A number of 4 bytes and a short
    // of 8 contradict the fixed sizes of their types, 8 and 2.
    const std::pair<const char *, QByteArray> cases[] = {
        {"CALL.DB", withLength(0, char(200))},
        {"FREQ.DB", withLength(3, 4)},
        {"RST.DB", withLength(5, 8)},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        home->writeFile(name, bytes);
        const QString file = home->file(name);
        boxes.clear();
        TConvDBase converter;
        Prepare(converter, file);
        EXPECT_FALSE(converter.Prepare());
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].startsWith(DamagedFileMessage(file, QString())))
            << boxTexts()[0].toStdString();
        EXPECT_EQ(FileBytes(file), bytes);
    }
    // The sound table still reads whole.
    std::unique_ptr<TImportTable> table = OpenParadoxTable(home->file("SOUND.DB"));
    ASSERT_NE(table, nullptr);
    QStringList calls;
    // Reads columns 0, 5 and 7: the call, RST and QSL. The last two lie behind the fields altered
    // above, so they come out right only if every length before them is taken correctly.
    while (table->Next())
        calls << table->Value(0).toString() + u' ' + table->Value(5).toString() + u' ' +
                     table->Value(7).toString();
    EXPECT_EQ(calls, (QStringList{"DL1A 599 True", "DL2B 59 False"}));
}

} // namespace
