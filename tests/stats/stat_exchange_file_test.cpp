#include "stats/stat_exchange_file.h"

#include "stats/stat_definitions.h"
#include "stats/stats_fixture.h"

namespace {

using tnk::test::StatDef;

class StatExchange : public tnk::test::StatsTest {
protected:
    QStringList Tables() { return MainConnection().Jet().localTableNames(); }
    // Writes the file and imports it under its own name.
    bool Import(const QByteArray &bytes, bool standard = false, const QString &name = {})
    {
        home->writeFile("TEST.INS", bytes);
        TStatImporter importer(MainConnection());
        EXPECT_TRUE(importer.Open(home->file("TEST.INS")));
        return importer.Import(name.isEmpty() ? importer.Row().NAME : name, importer.Row().INFOTABLE,
                               home->file(""), standard);
    }
    int Rows(const char *table)
    {
        return Scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
    }
};

TEST_F(StatExchange, TextsWithEmptyLinesAndEqualSignsComeBackWhole)
{
    TStatDefinitionRow row;
    row.NAME = "Castles";
    row.Description = "First\r\n\r\nThird";
    row.CHECKSQL = "SELECT * FROM STATFLDS\r\nWHERE P_DXCC = 'DL'";
    row.PROMPT = QString::fromUtf8("Burg ü €");
    row.STATSTATUS = 1;
    row.KEYSTART = QVariant(); // null: no key
    const QByteArray bytes = WriteStatExchange(row);
    EXPECT_TRUE(bytes.startsWith("DescCOUNT=3\r\nDesc1=First\r\nDesc3=Third\r\nNAME=Castles\r\n"))
        << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("Desc2=") || bytes.contains("KEYSTART") || bytes.contains("DESCDB"));
    EXPECT_TRUE(bytes.contains("PROMPT=Burg \xfc \x80\r\n")); // the ANSI code page
    EXPECT_TRUE(bytes.contains("SQLCOUNT=2\r\n") && bytes.contains("RPTCOUNT=0\r\n"));

    const TStatDefinitionRow back = ReadStatExchange(bytes);
    EXPECT_EQ(back.Description, "First\r\n\r\nThird\r\n");
    EXPECT_EQ(back.CHECKSQL, "SELECT * FROM STATFLDS\r\nWHERE P_DXCC = 'DL'\r\n");
    EXPECT_EQ(back.PROMPT, row.PROMPT);
    EXPECT_EQ(back.STATSTATUS, QVariant(1));
    EXPECT_TRUE(back.KEYSTART.isNull());
    EXPECT_TRUE(back.REPORTSRC.isEmpty());

    // Keys in any case, lenient counts, UTF-8 where it is valid.
    const TStatDefinitionRow other = ReadStatExchange("name=Gr\xc3\xbc\xc3\x9f"
                                                      "e\r\nsqlcount= 1x\r\nSql1=a=b\r\n");
    EXPECT_EQ(other.NAME, QString::fromUtf8("Grüße"));
    EXPECT_EQ(other.CHECKSQL, "a=b\r\n");
}

TEST_F(StatExchange, AnExportedDefinitionImportsAsANewPrivateOneBesideTheStandard)
{
    AddStat({1000001, "DXCC", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE P_DXCC = 'DL'"});
    TStatDefinitionRow row;
    ASSERT_TRUE(ReadDefinitionRow(MainConnection(), "STD_Stat", 1000001, row));
    ASSERT_TRUE(ExportStatDefinition(row, home->file("DXCC.INS")));
    answers = {TMsgBox::Yes}; // STATEXISTS
    TStatImporter importer(MainConnection());
    ASSERT_TRUE(importer.Open(home->file("DXCC.INS")));
    ASSERT_TRUE(importer.Import("dxcc", "", home->file(""), false));
    EXPECT_EQ(
        Scalar("SELECT NAME || '|' || FIELD || '|' || CHECKSQL FROM PRIV_STAT WHERE STATID = 1").toString(),
        "DXCC|P_DXCC|SELECT * FROM STATFLDS WHERE P_DXCC = 'DL'\r\n");
    EXPECT_EQ(Rows("STD_STAT"), 1);
    EXPECT_EQ(importer.Reloads(), 1);
    EXPECT_TRUE(boxTexts().contains("CREASTATOK"));
}

TEST_F(StatExchange, APrivateNameImportedAsStandardFails)
{
    AddStat({3, "MINE", "P_DXCC", "PQTH", ""});
    answers = {TMsgBox::Yes};
    EXPECT_FALSE(Import("NAME=MINE\r\nFIELD=P_DXCC\r\nDBTABLE=PQTH\r\n", true));
    EXPECT_TRUE(boxTexts().contains("ERRORIMPORTStat"));
    EXPECT_EQ(Rows("STD_STAT"), 0);
}

TEST_F(StatExchange, HostileFilesAreRefusedBeforeAnythingIsMade)
{
    struct Case {
        const char *what;
        QByteArray file;
    };
    const Case cases[] = {
        {"a log table as key table", "NAME=A\r\nSTATTYPE=V\r\nFIELD=S_Key\r\nSTATTABLE=LOGBOOK\r\n"},
        {"a log table as key table of a plain statistic",
         "NAME=A\r\nSTATTYPE=M\r\nFIELD=P_DXCC\r\nDBTABLE=PQTH\r\nSTATTABLE=LOGBOOK\r\n"},
        {"a statement in a field name", "NAME=A\r\nFIELD=P_DIPL_1;DROP TABLE X\r\nDBTABLE=PQTH\r\n"},
        {"a field that is not there", "NAME=A\r\nFIELD=P_NOTHING\r\nDBTABLE=PQTH\r\n"},
        {"a second statement", "NAME=A\r\nFIELD=P_DXCC\r\nDBTABLE=PQTH\r\nSQLCOUNT=1\r\n"
                               "SQL1=SELECT * FROM STATFLDS; DROP TABLE PQTH\r\n"},
        {"an update",
         "NAME=A\r\nFIELD=P_DXCC\r\nDBTABLE=PQTH\r\nSQLCOUNT=1\r\nSQL1=UPDATE LOGBOOK SET L_CALL = 'X'\r\n"},
        {"an information file with a folder",
         "NAME=A\r\nFIELD=P_DXCC\r\nDBTABLE=PQTH\r\nDESCTABLE=INF_X\r\nDESCKEY=K\r\nINFOTABLE=../../x\r\n"},
    };
    const QStringList before = Tables();
    for (const Case &c : cases) {
        boxes.clear();
        EXPECT_FALSE(Import(c.file)) << c.what;
        EXPECT_EQ(boxTexts(), QStringList({"ERRORIMPORTStat"})) << c.what;
        EXPECT_EQ(Rows("PRIV_STAT"), 0) << c.what;
        EXPECT_EQ(Tables(), before) << c.what;
    }
}

TEST_F(StatExchange, AVariableStatisticGetsItsKeyTable)
{
    EXPECT_TRUE(Import("NAME=Mills\r\nSTATTYPE=V\r\nFIELD=S_Key\r\nSTATTABLE=MILLKEYS\r\n"));
    EXPECT_TRUE(MainConnection().TableOrViewExists("MILLKEYS"));
    EXPECT_EQ(Scalar("SELECT NAME FROM PRIV_STAT WHERE STATTABLE = 'MILLKEYS'").toString(), "MILLS");
}

} // namespace
