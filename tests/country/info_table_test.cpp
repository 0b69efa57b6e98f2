// Information tables: the statement built from a layout, loading a data file (whole or line by line),
// layouts read back from Schema.ini, export and import, and names that must never reach SQL.

#include "core/fixtures/log_db_fixture.h"
#include "country/info_table.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using tnk::test::DataModuleTest;

namespace {

// Runs on a fixture log with a statistics database beside it and a Data folder for the files a
// test writes. Message boxes do not wait for a user: they are collected in boxes and answered from
// answers or defaultAnswer, so a test can check both what was asked and what follows from the
// reply.
class InfoTableTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog(true);
        DBForm().MyStatDB->SetDatabase(statFile);
        data = home->file(QStringLiteral("Data"));
        QDir().mkpath(data);
    }
    // The bytes go out unchanged, so line ends and quotes are exactly those in the test.
    // ASSERT_TRUE leaves only this function, not the test that calls it.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(data + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Puts a whole result into one text, columns parted by "|" and rows by " / ", as in "a / b".
    // NULL appears as empty text. The order is that of the query, so callers that expect several
    // rows need an ORDER BY.
    QString rows(const QString &sql)
    {
        QStringList out;
        tnk::jet::Query q = MainConnection().OpenQuery(sql);
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < q.columnCount(); ++c)
                values.append(q.value(c).toString());
            out.append(values.join(u'|'));
        }
        return out.join(QStringLiteral(" / "));
    }
    // A utility on the data file with the IOTA layout beside it.
    void useIotaFile(TStatisticInfoTabUtility &u, const QByteArray &lines)
    {
        write(QStringLiteral("iota.txt"), lines);
        // The layout is found by its name, the data file's with the ending LOT. The width of ten
        // for IOTA matters to the test that loads a longer key.
        write(QStringLiteral("iota.LOT"), "Table=INF_IOTA\r\nKeyField=1\r\nDelChar=;\r\n"
                                          "Field1=IOTA,Varchar,10,0\r\nField2=Name,Varchar,60,0\r\n");
        u.SourceFile = data + QStringLiteral("/iota.txt");
        u.TableName = QStringLiteral("INF_IOTA");
    }

    QString data;
};

} // namespace

TEST_F(InfoTableTest, StatementFromTheLayout)
{
    // Each case pairs a layout with the exact lines expected. Key fields become NOT NULL and are
    // named in the constraint. Sizes are written only where the type has them: Integer,0,0 stays
    // Integer, Varchar,40,0 gives Varchar(40) and Decimal,8,2 gives Decimal(8,2). Three layouts
    // have no Table line, so the name comes from TableName.
    const struct {
        const char *table;
        QStringList layout;
        QStringList sql;
    } cases[] = {
        {"INF_IOTA",
         {"Table=INF_IOTA", "KeyField=1", "DelChar=;", "Field1=IOTA,Varchar,10,0",
          "Field2=Name,Varchar,60,0"},
         {"Create Table INF_IOTA (", "    IOTA  Varchar(10) NOT NULL", "    ,Name  Varchar(60)",
          ",  CONSTRAINT PK_INF_IOTA PRIMARY KEY (IOTA))"}},
        {"INF_ID",
         {"KeyField=1", "Field1=ID,Integer,0,0", "Field2=Name,Varchar,40,0", "Field3=Amount,Decimal,8,2"},
         {"Create Table INF_ID (", "    ID  Integer NOT NULL", "    ,Name  Varchar(40)",
          "    ,Amount  Decimal(8,2)", ",  CONSTRAINT PK_INF_ID PRIMARY KEY (ID))"}},
        {"INF_X",
         {"KeyField=1,2", "Field1=A,Char,3,0", "Field2=B,Date,0,0"},
         {"Create Table INF_X (", "    A  Char(3) NOT NULL", "    ,B  Date NOT NULL",
          ",  CONSTRAINT PK_INF_X PRIMARY KEY (A,B))"}},
        // "12" is field 12, not fields 1 and 2; a field line before the KeyField line is no key.
        {"INF_K",
         {"Field1=A,Varchar,5,0", "KeyField=12", "Field2=B,Varchar,5,0", "Field12=[Note],Smallint,0,0"},
         {"Create Table INF_K (", "    A  Varchar(5)", "    ,B  Varchar(5)", "    ,[Note]  Smallint NOT NULL",
          ",  CONSTRAINT PK_INF_K PRIMARY KEY ([Note]))"}},
    };
    for (const auto &c : cases) {
        TStatisticInfoTabUtility u(DBForm());
        u.TableName = QString::fromUtf8(c.table);
        u.LayoutList = c.layout;
        ASSERT_TRUE(u.BuildCreateSQL()) << c.table << u.ErrorList.join(u'\n').toStdString();
        EXPECT_EQ(u.SQLList, c.sql) << c.table;
        // The text alone could match and still be no valid statement, so the database has to
        // accept it as well.
        EXPECT_TRUE(u.ExecuteCreate()) << c.table << u.ErrorList.join(u'\n').toStdString();
        EXPECT_TRUE(MainConnection().TableOrViewExists(u.TableName));
    }
    // Every layout has a key and no table existed before, so there was nothing to ask.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(InfoTableTest, LayoutWithoutKeyAsksWhetherToGoOn)
{
    TStatisticInfoTabUtility u(DBForm());
    u.TableName = QStringLiteral("INF_NOKEY");
    u.LayoutList = {QStringLiteral("Field1=A,Varchar,5,0")};
    // One answer for each of the two builds below: No ends the first with false, Yes lets the
    // second go on.
    answers = {TMsgBox::No, TMsgBox::Yes};
    EXPECT_FALSE(u.BuildCreateSQL());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("NOKEYFLD\nDo You want to continue?")));
    ASSERT_TRUE(u.BuildCreateSQL());
    // Without a key there is neither NOT NULL nor a constraint, and the bracket closes on a line
    // of its own.
    EXPECT_EQ(u.SQLList, (QStringList{"Create Table INF_NOKEY (", "    A  Varchar(5)", ")"}));
}

TEST_F(InfoTableTest, NamesThatWouldChangeTheStatementRunNothing)
{
    // Each part of a layout that ends up in the statement is tried: table name, field name, type,
    // width and decimals. LOGBOOK is a well-formed name and must be refused all the same, being
    // the log's own table. [a b] shows that brackets do not make every name acceptable, although
    // [Note] passes in the test above.
    const struct {
        const char *table;
        const char *field;
    } cases[] = {
        {"INF_X;DROP TABLE LOGBOOK", "Field1=A,Varchar,5,0"},
        {"LOGBOOK", "Field1=A,Varchar,5,0"},
        {"INF_X", "Field1=A) ; DROP TABLE LOGBOOK; --,Varchar,5,0"},
        {"INF_X", "Field1=A,Varchar(5)); DROP TABLE LOGBOOK; --,5,0"},
        {"INF_X", "Field1=A,Varchar,5); DROP TABLE LOGBOOK; --,0"},
        {"INF_X", "Field1=A,Decimal,5,2) x"},
        {"INF_X", "Field1=[a b],Varchar,5,0"},
    };
    for (const auto &c : cases) {
        TStatisticInfoTabUtility u(DBForm());
        u.TableName = QString::fromUtf8(c.table);
        u.LayoutList = {QStringLiteral("KeyField=1"), QString::fromUtf8(c.field)};
        // ExecuteCreate is called without BuildCreateSQL before it, so the names have to be
        // checked on this path too.
        EXPECT_FALSE(u.ExecuteCreate()) << c.table << " " << c.field;
        EXPECT_TRUE(u.SQLList.isEmpty() || !u.SQLList.join(u' ').contains(QStringLiteral("DROP")));
        EXPECT_FALSE(u.ErrorList.isEmpty());
        // The drop is refused for the bad names and for LOGBOOK; INF_X is a sound name, but no
        // such table exists.
        EXPECT_FALSE(u.DropTable());
    }
    EXPECT_TRUE(MainConnection().TableOrViewExists(QStringLiteral("LOGBOOK")));
    EXPECT_FALSE(MainConnection().TableOrViewExists(QStringLiteral("INF_X")));

    // A layout file naming such a table, taken over as the window takes it.
    write(QStringLiteral("evil.txt"), "a\r\n");
    write(QStringLiteral("evil.LOT"),
          "Table=INF_X;DROP TABLE LOGBOOK\r\nKeyField=1\r\nField1=A,Varchar,5,0\r\n");
    TStatisticInfoTabUtility u(DBForm());
    u.SourceFile = data + QStringLiteral("/evil.txt");
    // Loading succeeds, and LayoutValue hands the name on. The refusal comes only when the name is
    // to be used, in CreateAndLoad and ImportFromText.
    ASSERT_TRUE(u.LoadLayout(false));
    u.TableName = u.LayoutValue(QStringLiteral("Table"));
    EXPECT_FALSE(u.CreateAndLoad());
    EXPECT_FALSE(u.ImportFromText(u.SourceFile, false));
    EXPECT_TRUE(MainConnection().TableOrViewExists(QStringLiteral("LOGBOOK")));
}

TEST_F(InfoTableTest, DataFileLoadsWholeOrLineByLine)
{
    {
        TStatisticInfoTabUtility u(DBForm());
        // The third column of the first line has no field in the layout and is dropped. In the
        // second line the quotes keep the semicolon inside the name.
        useIotaFile(u, "EU-005;Great Britain's;x\r\n\"AF-001\";\"Agalega; Mauritius\"\r\n");
        ASSERT_TRUE(u.CreateAndLoad()) << u.ErrorList.join(u'\n').toStdString();
        EXPECT_TRUE(u.ErrorList.isEmpty());
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM INF_IOTA ORDER BY IOTA")),
                  QStringLiteral("AF-001|Agalega; Mauritius / EU-005|Great Britain's"));
    }
    // A repeated key: the whole file fails, then each line is tried; the table holds the file's other
    // lines only, not what it held before.
    TStatisticInfoTabUtility u(DBForm());
    // NA-001 stands in lines one and three. The first stays with the name One, the second is
    // reported with its full text. The table from the block above still exists, hence the question
    // about replacing it.
    useIotaFile(u, "NA-001;One\r\nEU-005;Great Britain's;x\r\nNA-001;Again\r\nOC-001;Three\r\n");
    answers = {TMsgBox::Yes}; // replace the existing table
    ASSERT_TRUE(u.CreateAndLoad());
    EXPECT_TRUE(boxes.back().text.startsWith(QStringLiteral("INFOEXIST")));
    EXPECT_EQ(u.ErrorList.value(0), QStringLiteral("KEYERROR: NA-001;Again"));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM INF_IOTA ORDER BY IOTA")),
              QStringLiteral("EU-005|Great Britain's / NA-001|One / OC-001|Three"));
    // The failed attempt on the whole file must not leave its transaction open for whatever runs
    // next.
    EXPECT_FALSE(LogDBState().InTransaction);

    // A line that fails for another reason stops the load and keeps nothing of it.
    TStatisticInfoTabUtility v(DBForm());
    // The first line is good, but the key in the second has 14 characters for a field of ten. A
    // repeated key is only skipped; this error ends the load.
    useIotaFile(v, "XX-001;fine\r\nEU-00512345678;too long for ten characters\r\n");
    answers = {TMsgBox::Yes};
    EXPECT_FALSE(v.CreateAndLoad());
    EXPECT_TRUE(v.ErrorList.contains(QStringLiteral("----> : EU-00512345678;too long for ten characters")));
    // Zero means that XX-001 was taken back and that the three rows of the former table are gone
    // too, since the replacement had been agreed to.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM INF_IOTA")), QStringLiteral("0"));
}

TEST_F(InfoTableTest, LayoutReadBackFromSchemaIni)
{
    // The key is the second column on purpose. Schema.ini says nothing about keys, so KeyField=2
    // can only come from the table itself.
    Exec(QStringLiteral("Create Table INF_S (Code Varchar(8), Nr Integer NOT NULL, Seen Date, "
                        "CONSTRAINT PK_INF_S PRIMARY KEY (Nr))"));
    const struct {
        const char *format;
        const char *delChar;
    } cases[] = {{"Delimited(|)", "|"}, {"Delimited", ";"}, {"TabDelimited", "Tab"}};
    // A plain "Delimited" is read as a semicolon. The driver's types are turned into those of a
    // layout: Text Width 8 becomes VarChar,8, Long becomes Integer and DateTime becomes Date, the
    // width staying empty where none is given. The section is found although its name is in
    // capitals and the file's ending is not.
    for (const auto &c : cases) {
        write(QStringLiteral("Schema.ini"),
              QByteArray("[INF_S.TXT]\r\nColNameHeader=False\r\nFormat=") + c.format +
                  "\r\nCol1=Code Text Width 8\r\nCol2=Nr Long\r\nCol3=Seen DateTime\r\n");
        TStatisticInfoTabUtility u(DBForm());
        u.TableName = QStringLiteral("INF_S");
        ASSERT_TRUE(u.LayoutFromSchema(data + QStringLiteral("/INF_S.txt"), false));
        EXPECT_EQ(u.LayoutList,
                  (QStringList{"Table=INF_S", QStringLiteral("DelChar=") + c.delChar, "KeyField=2",
                               "Field1=Code,VarChar,8,0", "Field2=Nr,Integer,,0", "Field3=Seen,Date,,0"}))
            << c.format;
    }
    // Without a section it is built from the table when asked.
    QFile::remove(data + QStringLiteral("/Schema.ini"));
    TStatisticInfoTabUtility u(DBForm());
    u.TableName = QStringLiteral("INF_S");
    u.SourceFile = data + QStringLiteral("/INF_S.txt");
    // The second argument decides: with false a missing section is a failure, with true the same
    // Field2 line as above is obtained from the table.
    EXPECT_FALSE(u.LayoutFromSchema(u.SourceFile, false));
    ASSERT_TRUE(u.LayoutFromSchema(u.SourceFile, true));
    EXPECT_EQ(u.LayoutValue(QStringLiteral("Field2")), QStringLiteral("Nr,Integer,,0"));
}

TEST_F(InfoTableTest, ExportAndImportGiveTheSameRows)
{
    Exec(QStringLiteral("Create Table INF_IOTA (IOTA Varchar(10) NOT NULL, Name Varchar(60), "
                        "CONSTRAINT PK_INF_IOTA PRIMARY KEY (IOTA))"));
    // Three values that are easily damaged on the way through a text file: an apostrophe, a
    // separator among letters outside Latin-1, and a NULL.
    Exec(QStringLiteral("Insert into INF_IOTA values (\"EU-005\", \"Great Britain's\")"));
    Exec(QStringLiteral("Insert into INF_IOTA values (\"AS-001\", \"Остров; 島\")"));
    Exec(QStringLiteral("Insert into INF_IOTA values (\"SA-001\", NULL)"));
    const QString before = rows(QStringLiteral("SELECT * FROM INF_IOTA ORDER BY IOTA"));

    TStatisticInfoTabUtility u(DBForm());
    u.TableName = QStringLiteral("INF_IOTA");
    ASSERT_TRUE(u.ExportToText(data + u'/'));
    // The export also sets SourceFile to the file it wrote.
    EXPECT_EQ(u.SourceFile, data + QStringLiteral("/INF_IOTA.txt"));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/INF_IOTA.txt")));
    ASSERT_TRUE(QFile::exists(data + QStringLiteral("/INF_IOTA.LOT")));
    // A second utility has no layout in memory, so what it returns was really read from the
    // exported LOT file.
    TStatisticInfoTabUtility reader(DBForm());
    reader.SourceFile = data + QStringLiteral("/INF_IOTA.txt");
    ASSERT_TRUE(reader.LoadLayout(false));
    EXPECT_EQ(reader.LayoutValue(QStringLiteral("Field1")), QStringLiteral("IOTA,VarChar,10,0"));

    // Emptied first, so that equal rows afterwards can only come from the import.
    Exec(QStringLiteral("Delete from INF_IOTA"));
    ASSERT_TRUE(u.ImportFromText(data + QStringLiteral("/INF_IOTA.txt"), false));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM INF_IOTA ORDER BY IOTA")), before);

    // A missing file is told and changes nothing; a file that fails keeps the former rows.
    EXPECT_FALSE(u.ImportFromText(data + QStringLiteral("/nothere.txt"), false));
    EXPECT_EQ(boxes.back().text, QStringLiteral("Inputfile %1/nothere.txt does not exist!").arg(data));
    // The same key twice makes the import fail as a whole. Unlike CreateAndLoad, it does not keep
    // the lines that would have fitted, and the former rows come back.
    write(QStringLiteral("INF_IOTA.txt"), "\"XX-001\";\"new\"\r\n\"XX-001\";\"twice\"\r\n");
    // Remembered because boxes already holds the message about the missing file; the count proves
    // that a new one was shown.
    const size_t shown = boxes.size();
    EXPECT_FALSE(u.ImportFromText(data + QStringLiteral("/INF_IOTA.txt"), false));
    EXPECT_GT(boxes.size(), shown);
    EXPECT_TRUE(boxes.back().text.contains(QStringLiteral("could not be imported due to errors!")));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM INF_IOTA ORDER BY IOTA")), before);
    EXPECT_FALSE(LogDBState().InTransaction);

    // An empty folder means the program's Info folder.
    TStatisticInfoTabUtility plain(DBForm());
    plain.TableName = QStringLiteral("INF_IOTA");
    ASSERT_TRUE(plain.ExportToText(QString()));
    EXPECT_TRUE(QFile::exists(home->file(QStringLiteral("Info/INF_IOTA.txt"))));
}

TEST_F(InfoTableTest, StandardTableIsFilledInTheStatisticsDatabase)
{
    TZDQ_ADOConnection &stat = *DBForm().MyStatDB;
    stat.Execute(QStringLiteral(
        "Create Table INF_STD (K Varchar(5) NOT NULL, CONSTRAINT PK_INF_STD PRIMARY KEY (K))"));
    stat.Execute(QStringLiteral("Insert into INF_STD values (\"old\")"));
    // The table lives in the statistics database, and the log reaches it under the same name
    // through a link.
    MainConnection().CreateLinkedTable(statFile, QStringLiteral("INF_STD"));
    // No LOT file is written beside the data, so the import has to work without one.
    write(QStringLiteral("INF_STD.txt"), "a\r\nb\r\n");

    TStatisticInfoTabUtility u(DBForm());
    u.TableName = QStringLiteral("INF_STD");
    EXPECT_TRUE(u.ExistsInStatDB());
    EXPECT_TRUE(u.ConfirmStandardTableChange()) << "the log database asks nothing";
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(u.ImportFromText(data + QStringLiteral("/INF_STD.txt"), false));
    EXPECT_TRUE(u.UseStatDB());
    // Counted in the statistics database itself: two rows mean that "old" was replaced and not
    // added to. The next check sees the same rows through the link.
    EXPECT_EQ(stat.Scalar(QStringLiteral("SELECT COUNT(*) FROM INF_STD")).toInt(), 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT K FROM INF_STD ORDER BY K")), QStringLiteral("a / b"));

    // The same question as before the import, but with UseStatDB now true the user is asked, and
    // Cancel must stop the change.
    defaultAnswer = TMsgBox::Cancel;
    EXPECT_FALSE(u.ConfirmStandardTableChange());
    EXPECT_TRUE(boxes.back().text.startsWith(QStringLiteral("INF_STD is a Standard Information Table !")));
}
