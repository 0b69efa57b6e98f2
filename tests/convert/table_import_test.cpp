// Table import: dBase files read without writing them, our own databases read-only, other files refused.
#include "convert_fixture.h"

#include "convert/table_converter.h"
#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"

#include <QFile>

#include <gtest/gtest.h>
#include <shapefil.h>

namespace {

class TableImport : public ConvertTest {
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        Util().Fields = {"CALL=CALL", "QSODATE=QSO_DATE", "TIME=START_TIME",
                         "BAND=BAND", "MODE=MODE",        "TDIFF=P_TIMEDIFF"};
        // A picture no date column matches: dates of a date column are taken as they are.
        Util().SetDateFormat("yyyy/mm/dd");
    }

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
                if (column == 1)
                    DBFWriteAttributeDirectly(dbf, row, column, const_cast<char *>(value));
                else
                    DBFWriteStringAttribute(dbf, row, column, value);
            }
        }
        DBFClose(dbf);
        // The production-index flag that the operator's dBase program sets.
        QFile patch(file);
        EXPECT_TRUE(patch.open(QIODevice::ReadWrite));
        patch.seek(28);
        patch.write("\x01", 1);
        patch.close();
        return file;
    }
};

TEST_F(TableImport, DBaseRowsBecomeQSOsAndTheFileStaysAsItWas)
{
    const QString file = WriteDBase("QSOS.DBF", {{"DL1ABC", "20240305", "1407", "20m", "CW", "1", "x"},
                                                 {"DL2XY", "20240306", "0800", "20m", "CW", "abc", "y"},
                                                 {"DL3C", "20240307", "0900", "40m", "SSB", "", ""}});
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    ASSERT_EQ(bytes.at(28), 1);
    {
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
    EXPECT_EQ(converter.TableName, "QSOS");
    // The column the assignment does not name is listed for the operator.
    EXPECT_EQ(TTNKConvUtil::EntryOf(Util().Fields, "EXTRA"), "@");
    ASSERT_TRUE(converter.Convert());

    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 3)
        << Util().Fields.join(" ").toStdString() << Util().ErrorLines.join('\n').toStdString();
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
    TFailingTable()
    {
        Columns = {{"CALL", Kind::Text},
                   {"QSODATE", Kind::Date},
                   {"TIME", Kind::Text},
                   {"BAND", Kind::Text},
                   {"MODE", Kind::Text}};
    }
    bool Next() override { return ++m_row < 3; }
    QVariant Value(int column) const override
    {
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

TEST_F(TableImport, ARowThatRaisesIsOneErrorLineAndTheNextImports)
{
    TConvDBase converter;
    converter.OwnQTHID = 1;
    converter.OwnCondID = 2;
    converter.OwnEventID = 3;
    converter.SetTable(std::make_unique<TFailingTable>());
    ASSERT_TRUE(converter.Convert());
    EXPECT_EQ(Int("SELECT Count(*) FROM LOGBOOK"), 2);
    ASSERT_EQ(Util().ErrorLines.size(), 1);
    EXPECT_TRUE(Util().ErrorLines[0].startsWith(TranslateText("FIELDNAME") + " TIME"))
        << Util().ErrorLines[0].toStdString();
    EXPECT_EQ(Text("SELECT L_CALL FROM LOGBOOK WHERE L_CALL = 'DL3C'"), "DL3C");
}

TEST_F(TableImport, OurOwnDatabaseIsReadAndOtherFilesAreRefused)
{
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

    // A Jet file and a Paradox table have no reader: the operator reads which file was not opened.
    const QString expected = TranslateText("Input Datenbank %s konnte nicht geöffnet werden");
    for (const QString name : {"JET.MDB", "PARADOX.DB"}) {
        QFile file(home->file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
        file.close();
        boxes.clear();
        TConvDBase refused;
        refused.InputFile = home->file(name);
        EXPECT_FALSE(refused.Prepare());
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_EQ(boxTexts()[0], QString(expected).replace("%s", home->file(name)));
    }
}

} // namespace
