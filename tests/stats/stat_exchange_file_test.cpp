/*
 * Tests the text form in which a definition of a statistic is exchanged, and its import into a
 * log. The first tests only send a row through WriteStatExchange and ReadStatExchange and compare
 * the texts. The others open a file with TStatImporter, import it and look at the definition
 * tables, the tables made on the way and the boxes shown. Questions of the import are answered
 * from answers, and the messages collect in boxes, so a test has to set the one and, where it
 * compares all messages, clear the other before it imports.
 */
#include "stats/stat_exchange_file.h"

#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "stats/stat_definitions.h"
#include "stats/stats_fixture.h"
#include "support/test_support.h"

#include <QDir>

namespace {

using tnk::test::StatDef;

// Adds a short way to import a file given as bytes and to look at the boxes by their first lines.
class StatExchange : public tnk::test::StatsTest {
protected:
    QStringList Tables() { return MainConnection().Jet().localTableNames(); }
    // Writes the file and imports it under its own name.
    bool Import(const QByteArray &bytes, bool standard = false, const QString &name = {})
    {
        home->writeFile("TEST.INS", bytes);
        TStatImporter importer(MainConnection());
        EXPECT_TRUE(importer.Open(home->file("TEST.INS")));
        // The information table is the one the file itself names, looked for in the folder the
        // file lies in. An empty name stands for the NAME of the file.
        return importer.Import(name.isEmpty() ? importer.Row().NAME : name, importer.Row().INFOTABLE,
                               home->file(""), standard);
    }
    int Rows(const char *table)
    {
        // A table name cannot be bound as a parameter, so it is put into the text; the callers
        // pass fixed names.
        return Scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
    }
    // The first line of each box: the message without the reason that follows it.
    QStringList BoxKeys() const
    {
        QStringList keys;
        for (const QString &text : boxTexts())
            keys << text.section(u'\n', 0, 0);
        return keys;
    }
};

TEST_F(StatExchange, TextsWithEmptyLinesAndEqualSignsComeBackWhole)
{
    TStatDefinitionRow row;
    row.NAME = "Castles";
    // Three lines, the middle one empty, so that a gap has to survive the round trip.
    row.Description = "First\r\n\r\nThird";
    row.CHECKSQL = "SELECT * FROM STATFLDS\r\nWHERE P_DXCC = 'DL'";
    row.PROMPT = QString::fromUtf8("Burg ü €");
    row.STATSTATUS = 1;
    row.KEYSTART = QVariant(); // null: no key
    const QByteArray bytes = WriteStatExchange(row);
    // The count covers all three lines, but the empty second one is not written. The reader
    // restores it from the count and the missing number.
    EXPECT_TRUE(bytes.startsWith("DescCOUNT=3\r\nDesc1=First\r\nDesc3=Third\r\nNAME=Castles\r\n"))
        << bytes.toStdString();
    // A null value gives no line at all, so that it comes back as null and not as an empty text.
    EXPECT_FALSE(bytes.contains("Desc2=") || bytes.contains("KEYSTART") || bytes.contains("DESCDB"));
    EXPECT_TRUE(bytes.contains("PROMPT=Burg \xfc \x80\r\n")); // the ANSI code page
    EXPECT_TRUE(bytes.contains("SQLCOUNT=2\r\n") && bytes.contains("RPTCOUNT=0\r\n"));

    const TStatDefinitionRow back = ReadStatExchange(bytes);
    // The reader ends every line with a line break, so a text without one at its end gains it.
    EXPECT_EQ(back.Description, "First\r\n\r\nThird\r\n");
    EXPECT_EQ(back.CHECKSQL, "SELECT * FROM STATFLDS\r\nWHERE P_DXCC = 'DL'\r\n");
    EXPECT_EQ(back.PROMPT, row.PROMPT);
    EXPECT_EQ(back.STATSTATUS, QVariant(1));
    EXPECT_TRUE(back.KEYSTART.isNull());
    EXPECT_TRUE(back.REPORTSRC.isEmpty());

    // Keys in any case, lenient counts, UTF-8 where it is valid.
    const TStatDefinitionRow other = ReadStatExchange("name=Gr\xc3\xbc\xc3\x9f"
                                                      "e\r\nsqlcount= 1x\r\nSql1=a=b\r\n");
    // The bytes are UTF-8 here, while the writer above used the ANSI code page; both have to give
    // the right letters.
    EXPECT_EQ(other.NAME, QString::fromUtf8("Grüße"));
    // The count is read as 1 in spite of the blank and the x, and only the first equal sign parts
    // key and value, which leaves a=b.
    EXPECT_EQ(other.CHECKSQL, "a=b\r\n");
}

TEST_F(StatExchange, TextsWithManyEmptyLinesComeBackToTheirLastLine)
{
    // Empty lines are not written, so far fewer keys remain than the count says.
    const QString manyEmpty = QString("\r\n").repeated(20) + "Last";
    const QString emptyAtBothEnds = "\r\n\r\n\r\nMiddle\r\n\r\n\r\n";
    // The third text is nothing but twelve line breaks, so no numbered line is written and the
    // count alone has to bring it back.
    for (const QString &text : {manyEmpty, emptyAtBothEnds, QString("\r\n").repeated(12)}) {
        SCOPED_TRACE(text.toStdString());
        TStatDefinitionRow row;
        row.NAME = "X";
        row.Description = text;
        row.CHECKSQL = text;
        row.REPORTSRC = text;
        const TStatDefinitionRow back = ReadStatExchange(WriteStatExchange(row));
        // Only a text that lacks a final line break gets one; the others must come back exactly as
        // they were.
        const QString expected = text.endsWith("\r\n") ? text : text + "\r\n";
        EXPECT_EQ(back.Description, expected);
        EXPECT_EQ(back.CHECKSQL, expected);
        EXPECT_EQ(back.REPORTSRC, expected);
    }
    TStatDefinitionRow probe;
    probe.Description = manyEmpty;
    EXPECT_EQ(WriteStatExchange(probe), "DescCOUNT=21\r\nDesc21=Last\r\nSQLCOUNT=0\r\nRPTCOUNT=0\r\n");

    // A huge count stands for a bounded number of empty lines, and the lines written still come back.
    const TStatDefinitionRow huge =
        ReadStatExchange("DescCOUNT=999999999\r\nDesc1=First\r\nDesc70000=Far\r\n");
    EXPECT_TRUE(huge.Description.startsWith("First\r\n\r\n"));
    // A line break takes two characters, so fewer than 200000 characters means fewer than 100000
    // lines, far below the count of 999999999 in the file.
    EXPECT_LT(huge.Description.size(), 200000);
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
    // The name dxcc meets the standard DXCC in spite of its case, which brings up the question
    // answered with Yes. The last argument asks for a private definition.
    ASSERT_TRUE(importer.Import("dxcc", "", home->file(""), false));
    // The private table was empty, so the number is 1. The name is stored in capitals, and the
    // check has gained the line break that the reader adds.
    EXPECT_EQ(
        Scalar("SELECT NAME || '|' || FIELD || '|' || CHECKSQL FROM PRIV_STAT WHERE STATID = 1").toString(),
        "DXCC|P_DXCC|SELECT * FROM STATFLDS WHERE P_DXCC = 'DL'\r\n");
    // The standard definition stays the only one of its table; the import neither replaced nor
    // doubled it.
    EXPECT_EQ(Rows("STD_STAT"), 1);
    EXPECT_EQ(importer.Reloads(), 1);
    EXPECT_TRUE(boxTexts().contains("CREASTATOK"));
}

TEST_F(StatExchange, APrivateNameImportedAsStandardFails)
{
    AddStat({3, "MINE", "P_DXCC", "PQTH", ""});
    // Yes is given to the question about the existing name, so the failure does not come from a
    // declined question.
    answers = {TMsgBox::Yes};
    EXPECT_FALSE(Import("NAME=MINE\r\nFIELD=P_DXCC\r\nDBTABLE=PQTH\r\n", true));
    EXPECT_TRUE(BoxKeys().contains("ERRORIMPORTStat"));
    EXPECT_EQ(Rows("STD_STAT"), 0);
}

TEST_F(StatExchange, HostileFilesAreRefusedBeforeAnythingIsMade)
{
    // The operator reads why, not only that the file was not imported, in the program's language.
    struct Case {
        // The name of the case for the failure message, the file, and the reason expected in each
        // language.
        const char *what;
        QByteArray file;
        const char *german;
        const char *english;
    };
    const Case cases[] = {
        {"a log table as key table", "NAME=A\r\nSTATTYPE=V\r\nFIELD=S_Key\r\nSTATTABLE=LOGBOOK\r\n",
         "eine Tabelle des Logs als Schlüsseltabelle: LOGBOOK", "a table of the log as key table: LOGBOOK"},
        {"a log table as key table of a plain statistic",
         "NAME=A\r\nSTATTYPE=M\r\nFIELD=P_DXCC\r\nDBTABLE=PQTH\r\nSTATTABLE=LOGBOOK\r\n",
         "eine Tabelle des Logs als Schlüsseltabelle: LOGBOOK", "a table of the log as key table: LOGBOOK"},
        {"a statement in a field name", "NAME=A\r\nFIELD=P_DIPL_1;DROP TABLE X\r\nDBTABLE=PQTH\r\n",
         "kein einfacher Name: P_DIPL_1;DROP TABLE X", "not a plain name: P_DIPL_1;DROP TABLE X"},
        {"a type of two letters", "NAME=A\r\nSTATTYPE=VV\r\n", "STATTYPE ist ein einziger Buchstabe",
         "STATTYPE is a single letter"},
        {"a table that is not there", "NAME=A\r\nFIELD=P_DXCC\r\nDBTABLE=NOWHERE\r\n",
         "keine Tabelle NOWHERE", "no table NOWHERE"},
        {"a field that is not there", "NAME=A\r\nFIELD=P_NOTHING\r\nDBTABLE=PQTH\r\n",
         "keine Spalte P_NOTHING", "no column P_NOTHING"},
        {"a description column that is not there",
         "NAME=A\r\nFIELD=P_DXCC\r\nDBTABLE=PQTH\r\nDESCTABLE=PQTH\r\nDESCKEY=NOKEY\r\n",
         "keine Spalte NOKEY in PQTH", "no column NOKEY in PQTH"},
        {"a second statement",
         "NAME=A\r\nFIELD=P_DXCC\r\nDBTABLE=PQTH\r\nSQLCOUNT=1\r\n"
         "SQL1=SELECT * FROM STATFLDS; DROP TABLE PQTH\r\n",
         "Die Abfrage ist keine reine Auswahlabfrage", "The query is not a plain select"},
        {"an update",
         "NAME=A\r\nFIELD=P_DXCC\r\nDBTABLE=PQTH\r\nSQLCOUNT=1\r\nSQL1=UPDATE LOGBOOK SET L_CALL = 'X'\r\n",
         "Die Abfrage ist keine reine Auswahlabfrage", "The query is not a plain select"},
        {"an information file with a folder",
         "NAME=A\r\nFIELD=P_DXCC\r\nDBTABLE=PQTH\r\nDESCTABLE=INF_X\r\nDESCKEY=K\r\nINFOTABLE=../../x\r\n",
         "die Informationstabelle ist kein bloßer Dateiname: ../../x",
         "the information table is not a bare file name: ../../x"},
    };
    // The tables are compared after each import, so one that was made or dropped before the
    // refusal is noticed.
    const QStringList before = Tables();
    // Here -1 stands for German and 0 for English.
    for (int language : {-1, 0}) {
        LoadDictionary(language, tnk::test::sourceDir() + "/../data/TARNWIK5.MLD");
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (language < 0 ? " (German)" : " (English)"));
            boxes.clear();
            EXPECT_FALSE(Import(c.file));
            const QString reason = QString::fromUtf8(language < 0 ? c.german : c.english);
            // The whole list is compared: a single box with the translated message for statistic
            // A, an empty line and the reason. A question asked before the refusal would show up
            // as a second box.
            EXPECT_EQ(boxTexts(), QStringList({FormatWithTexts(TranslateText("ERRORIMPORTStat"), {"A"}) +
                                               "\n\n" + reason}));
            EXPECT_EQ(Rows("PRIV_STAT"), 0);
            EXPECT_EQ(Tables(), before);
        }
        // The other tests compare untranslated keys such as CREASTATOK, so no dictionary may stay
        // loaded.
        UnloadDictionary();
    }
}

TEST_F(StatExchange, TheInformationTableComesFromTheFilesBesideTheExchangeFile)
{
    // Two columns parted by semicolons, which fits data lines such as AT-001;Burg Eins.
    const char *const castles = "Table=INF_CASTLES\r\nKeyField=1\r\nDelChar=;\r\nField1=REF,Varchar,10,0\r\n"
                                "Field2=NAME,Varchar,40,0\r\n";
    const auto C = TMsgBox::Cancel, I = TMsgBox::Ignore, none = TMsgBox::NoButton;
    // One arrangement of files with the answer given and the outcome. In stored, a null pointer
    // means that nothing was imported, while an empty text means a definition stored without its
    // DESCTABLE.
    struct Case {
        const char *what;
        const char *files;  // what lies beside the exchange file
        const char *layout; // the layout file's text
        TMsgBox::StandardButton answer;
        const char *boxes;
        const char *stored; // the stored DESCTABLE; none when nothing is stored
        int rows;           // of the information table; -1: none made
        const char *info = "CASTLES.TXT";
        const char *descTable = "INF_CASTLES";
    };
    // Cancel stores nothing. Ignore stores the definition: without its DESCTABLE when a file is
    // absent, but with it when the layout has an unusable column, although no table is made. A log
    // table as DESCTABLE is refused without any question, so the Ignore given there has no effect.
    const Case cases[] = {
        {"both files", "CASTLES.TXT CASTLES.LOT", castles, none, "CREASTATOK", "INF_CASTLES", 2},
        {"names in another case", "castles.txt Castles.lot", castles, none, "CREASTATOK", "INF_CASTLES", 2},
        {"no data file, Cancel", "CASTLES.LOT", castles, C, "NOINFOTAB", nullptr, -1},
        {"no data file named", "CASTLES.TXT CASTLES.LOT", castles, C, "NOINFOTAB", nullptr, -1, ""},
        {"no data file, Ignore", "", castles, I, "NOINFOTAB INFOTABMAN CREASTATOK", "", -1},
        {"no layout, Cancel", "CASTLES.TXT", castles, C, "NOLOTFILE", nullptr, -1},
        {"no layout, Ignore", "CASTLES.TXT", castles, I, "NOLOTFILE INFOTABMAN CREASTATOK", "", -1},
        {"a layout of another name", "CASTLES.TXT CASTLES.TXT.LOT", castles, C, "NOLOTFILE", nullptr, -1},
        {"a statement in a column", "CASTLES.TXT CASTLES.LOT",
         "KeyField=1\r\nDelChar=;\r\nField1=REF;DROP TABLE LOGBOOK,Varchar,10,0\r\n", C, "INFOTABERR",
         nullptr, -1},
        {"a column of no known type, Ignore", "CASTLES.TXT CASTLES.LOT",
         "KeyField=1\r\nField1=REF,Blob,10,0\r\n", I, "INFOTABERR CREASTATOK", "INF_CASTLES", -1},
        {"a log table to be made", "CASTLES.TXT CASTLES.LOT", castles, I, "ERRORIMPORTStat", nullptr, -1,
         "CASTLES.TXT", "LOGBOOK"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use the same log, so the definition and the information table of the case
        // before have to go first.
        Exec("DELETE FROM PRIV_STAT");
        if (MainConnection().TableOrViewExists("INF_CASTLES"))
            Exec("DROP TABLE INF_CASTLES");
        // A folder for each case keeps the files of earlier cases from lying beside the exchange
        // file.
        const QString folder = QStringLiteral("case%1/").arg(++n);
        ASSERT_TRUE(QDir().mkpath(home->file(folder)));
        // The file names CASTLES.TXT in every case; what counts for the import is the name handed
        // to Import below, which one case leaves empty.
        home->writeFile(
            folder + "CASTLES.INS",
            "NAME=Castles\r\nFIELD=P_DIPL_1\r\nDBTABLE=PQTH\r\nDESCTABLE=" + QByteArray(c.descTable) +
                "\r\nDESCKEY=REF\r\nDESCFIELD=NAME\r\nINFOTABLE=CASTLES.TXT\r\n");
        // Names ending in .txt in any case get two data lines, all others the layout, so
        // CASTLES.TXT.LOT holds a layout too.
        for (const QString &file : QString(c.files).split(' ', Qt::SkipEmptyParts))
            home->writeFile(folder + file, file.endsWith(".txt", Qt::CaseInsensitive)
                                               ? QByteArray("AT-001;Burg Eins\r\nAT-002;Burg Zwei\r\n")
                                               : QByteArray(c.layout));
        boxes.clear();
        answers = {c.answer};
        TStatImporter importer(MainConnection());
        ASSERT_TRUE(importer.Open(home->file(folder + "CASTLES.INS")));
        EXPECT_EQ(importer.Import(importer.Row().NAME, c.info, home->file(folder), false),
                  c.stored != nullptr);
        // The boxes must come in exactly this order, with none besides.
        EXPECT_EQ(BoxKeys(), QString(c.boxes).split(' '));
        EXPECT_EQ(Rows("PRIV_STAT"), c.stored ? 1 : 0);
        // The pointer is tested and not the text, because an empty DESCTABLE is a valid result.
        if (c.stored) {
            EXPECT_EQ(Scalar("SELECT DESCTABLE FROM PRIV_STAT").toString(), c.stored);
        }
        // With -1 the table must not exist at all; a table left without rows would be an error as
        // well.
        EXPECT_EQ(MainConnection().TableOrViewExists("INF_CASTLES"), c.rows >= 0);
        if (c.rows >= 0) {
            EXPECT_EQ(Rows("INF_CASTLES"), c.rows);
        }
        // One case names LOGBOOK in a column definition and another as the table to be made; it
        // must survive both.
        EXPECT_TRUE(MainConnection().TableOrViewExists("LOGBOOK"));
        // The importer reloads once in every case, also after Cancel or a refusal.
        EXPECT_EQ(importer.Reloads(), 1);
    }
}

TEST_F(StatExchange, AVariableStatisticGetsItsKeyTable)
{
    // For type V the import itself makes the table named in STATTABLE, which does not exist yet;
    // no information table is involved.
    EXPECT_TRUE(Import("NAME=Mills\r\nSTATTYPE=V\r\nFIELD=S_Key\r\nSTATTABLE=MILLKEYS\r\n"));
    EXPECT_TRUE(MainConnection().TableOrViewExists("MILLKEYS"));
    // The name is stored in capitals, so Mills is found as MILLS.
    EXPECT_EQ(Scalar("SELECT NAME FROM PRIV_STAT WHERE STATTABLE = 'MILLKEYS'").toString(), "MILLS");
}

} // namespace
