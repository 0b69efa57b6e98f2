/*
 * Pins down the cross-table builder by comparing its statement text, then by running some of those
 * statements on logs of a few QSOs. A test starts from one working definition, swaps single lines
 * of it and hands the result, with an optional selection, to the builder, which replaces the
 * statement list and also writes it to a diagnostic file. Many checks index into that list by
 * position, so an added or moved statement line fails several tests at once. The later tests cover
 * definition files in both encodings, counts larger than the lines held, a diagnostic file that
 * cannot be written and a definition that is too big.
 */
#include "stats/cross_table_sql.h"
#include "stats/stats_fixture.h"

#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "support/work_time.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

using tnk::test::StatDef;

// Entities by band, counting QSO numbers: the delivered definition's shape.
QStringList EntitiesByBand()
{
    // CalcFunction picks the aggregate by number. The tests below expect Count for 0, the earliest
    // value for 1, the latest for 2 and Sum for 3.
    return {"FieldCount=1", "Field1=P_DXCC", "PivotField=Band", "CalcField=L_QSONR", "CalcFunction=0"};
}

// Replaces lines by key, so a test states only what differs from the base definition. A changed
// line moves to the end of the list.
QStringList With(QStringList lines, const QStringList &changes)
{
    for (const QString &change : changes) {
        const QString key = change.section(u'=', 0, 0);
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const QString &l) { return l.section(u'=', 0, 0) == key; }),
                    lines.end());
        // A change with nothing after the "=" only removes the line: "CalcField=" gives a
        // definition without CalcField, not one with an empty value.
        if (!change.section(u'=', 1).isEmpty())
            lines << change;
    }
    return lines;
}

class CrossTableSql : public tnk::test::StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        // Selections in these tests give dates day first, so 01.03.2001 has to be read as 1 March.
        ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    }
    void TearDown() override
    {
        // The program values outlive the fixture, so the format is cleared before the next test
        // can see it.
        ProgramValues().ShortDateFormatCopy.clear();
        StatsTest::TearDown();
    }
    static QStringList Build(const QStringList &definition, const QStringList &selection = {})
    {
        // The builder must replace the list, not append to it; a surviving "old" would break the
        // comparisons of whole statements.
        QStringList statement{"old"};
        BuildCrossTableSQL(MainConnection(), ProgramValues(), &definition, selection, statement);
        return statement;
    }
    // Every row as "column=value ..." with null cells left out, in row order.
    static QStringList Rows(const QStringList &statement)
    {
        tnk::jet::Query q = MainConnection().OpenQuery(statement.join(u'\n'));
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.columnCount(); ++c)
                if (!q.value(c).isNull())
                    cells << q.columnName(c) + u'=' + q.value(c).toString();
            rows << cells.join(u' ');
        }
        return rows;
    }
    // The builder writes its latest statement here, overwriting the one before, so a test reads it
    // straight after the build it checks.
    static QString DiagnosticFile() { return ProgramDir() + "Pivot_SQL_new.Txt"; }
    static QString ReadDiagnostic()
    {
        QFile f(DiagnosticFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<none>");
    }
};

TEST_F(CrossTableSql, AWholeStatementLineByLine)
{
    // Other tests rely on these positions: 0 is TRANSFORM, 1 the select list, 3 the tables and 4
    // the first condition. Sum fields add a line at 2 and push the rest down by one.
    EXPECT_EQ(
        Build(EntitiesByBand()),
        QStringList({"TRANSFORM Count(LOGBOOK.L_QSONR) ", "Select P_DXCC", " From ",
                     " LOGBOOK LOGBOOK,PQTH PQTH,BANDS BANDS", " where  (PQTH.P_QTHID = LogBook.L_QTHID) ",
                     " and  ( BANDID = LogBook.L_BandID) ", "Group by P_DXCC", "Pivot [BAND]"}));
    // The file holds the same lines, each ended by CRLF, the last one too. Building again here
    // writes identical text, so it does not matter which argument is evaluated first.
    EXPECT_EQ(ReadDiagnostic(), Build(EntitiesByBand()).join("\r\n") + "\r\n");
}

TEST_F(CrossTableSql, DefinitionsThatGiveTheErrorStatement)
{
    const QString error = CrossTableErrorStatement();
    EXPECT_EQ(error, "select Count(*) , \"ungültige Angaben für die Kreuztabelle\" from QSO");
    // A value from a *.PVT file never reaches the statement unless it names a column.
    const std::vector<std::pair<const char *, QStringList>> cases = {
        {"no CalcField", With(EntitiesByBand(), {"CalcField="})},
        {"FieldCount 0", With(EntitiesByBand(), {"FieldCount=0"})},
        {"only empty grouping lines", With(EntitiesByBand(), {"FieldCount=2", "Field1="})},
        {"no PivotField", With(EntitiesByBand(), {"PivotField="})},
        {"unknown statistic", With(EntitiesByBand(), {"Statistic=Nope", "StatisticField=P_DXCC"})},
        {"SQL in a field", With(EntitiesByBand(), {"Field1=L_CALL) FROM X; --"})},
        {"unknown column", With(EntitiesByBand(), {"Field1=L_NOPE"})},
        {"bracket in the pivot field", With(EntitiesByBand(), {"PivotField=Band]"})},
        {"SQL in the calculation field", With(EntitiesByBand(), {"CalcField=L_QSONR);DROP TABLE LOGBOOK"})},
        {"SQL in a sum field", With(EntitiesByBand(), {"SumCount=1", "SumField1=L_QRG) as x from X --,3"})},
        {"column of another table", With(EntitiesByBand(), {"Field1=MY_CALL"})},
    };
    for (const auto &[what, definition] : cases) {
        // Without this, the error text left by the previous case would satisfy the file check even
        // if this build wrote nothing.
        QFile::remove(DiagnosticFile());
        EXPECT_EQ(Build(definition), QStringList{error}) << what;
        EXPECT_EQ(ReadDiagnostic(), error + "\r\n") << what;
    }
    // The error statement runs: one row with the count and the message.
    AddQso(1, "DL", 5, 1);
    EXPECT_EQ(MainConnection().OpenQuery(error).fetchAll(), 1);

    // A null definition still yields the error statement but leaves no diagnostic file, unlike a
    // definition that is present and invalid.
    QFile::remove(DiagnosticFile());
    QStringList statement{"old"};
    BuildCrossTableSQL(MainConnection(), ProgramValues(), nullptr, {}, statement);
    EXPECT_EQ(statement, QStringList{error});
    EXPECT_FALSE(QFileInfo::exists(DiagnosticFile()));
}

TEST_F(CrossTableSql, FunctionsSumLinesQuotedNamesAndTheirTables)
{
    // A number without a function, text and a negative number all fall back to Count. The empty
    // string makes With drop the line, so a missing CalcFunction is covered as well.
    for (const char *function : {"7", "", "x", "-1"})
        EXPECT_EQ(Build(With(EntitiesByBand(), {QString("CalcFunction=") + function})).first(),
                  "TRANSFORM Count(LOGBOOK.L_QSONR) ")
            << function;
    // Column names match in any case, and the statement takes the spelling of the table, not that
    // of the definition.
    EXPECT_EQ(Build(With(EntitiesByBand(), {"CalcFunction=3", "CalcField=l_qrg"})).first(),
              "TRANSFORM Sum(LOGBOOK.L_QRG) ");

    // A field of the field map's short names maps to its column.
    const QStringList sums = Build(
        With(EntitiesByBand(), {"SumCount=3", "SumField1=L_QRG,3", "SumField2=", "SumField3=L_QSONR,5"}));
    // The number after the comma picks the function, 3 for Sum and 5 for Max, and the result is
    // named after its column. SumField2 is absent, and the gap neither ends the list nor leaves an
    // empty entry.
    EXPECT_EQ(sums[2], " ,Sum(LOGBOOK.L_QRG) as L_QRG,Max(LOGBOOK.L_QSONR) as L_QSONR");

    // Band is quoted and brings BANDS with its join; Mode is not quoted.
    const QStringList byBand = Build(With(EntitiesByBand(), {"FieldCount=2", "Field1=Band", "Field2=Mode",
                                                             "PivotField=L_CALL", "CalcField=C_CALL"}));
    EXPECT_EQ(byBand[0], "TRANSFORM Count(CALLBOOK.C_CALL) ");
    EXPECT_EQ(byBand[1], "Select [BAND],MODE");
    // The order matches that of the fields: CALLBOOK for the calculation field, BANDS and MODES
    // for the two grouping fields, LOGBOOK for the pivot field.
    EXPECT_EQ(byBand[3], " CALLBOOK CALLBOOK,BANDS BANDS,MODES MODES,LOGBOOK LOGBOOK");
    EXPECT_TRUE(byBand.contains(" and  ( BANDID = LogBook.L_BandID) "));
    EXPECT_TRUE(byBand.contains("Group by [BAND],MODE"));
    EXPECT_EQ(byBand.last(), "Pivot L_CALL");
}

TEST_F(CrossTableSql, AStatisticAsTemplateAndTheSelectionSeparator)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    const QStringList definition =
        With(EntitiesByBand(), {"FieldCount=2", "Field2=L_CALL", "Statistic=DXCC", "StatisticField=P_DXCC"});
    const QStringList plain = Build(definition);
    // The statistic's own expression takes the place of the column named in StatisticField, while
    // L_CALL stays as it is. The alias keeps the plain column name in the result; the Group by
    // line has to repeat the expression without it.
    EXPECT_EQ(plain[1], "Select Trim(UCase(PQTH.P_DXCC)) as P_DXCC,L_CALL");
    EXPECT_EQ(plain[plain.size() - 2], "Group by Trim(UCase(PQTH.P_DXCC)),L_CALL");
    // Without a selection the statistic's conditions open the WHERE clause.
    EXPECT_TRUE(plain[4].startsWith(" where  (L_Incomplete < 1 )")) << plain[4].toStdString();

    const QStringList selected =
        Build(definition, {"BandList=5", "FromDate=01.03.2001", "ToDate=31.12.2001"});
    // The selection takes positions 4 to 7 and opens the WHERE clause itself. Dates turn from day
    // first into the month-first literals of Jet, so 01.03.2001 becomes #03/01/2001#.
    EXPECT_EQ(selected.mid(4, 4), QStringList({" Where ", "L_BandID in (5) ", " and ",
                                               "L_DATE between #03/01/2001# and #12/31/2001# "}));
    // With the clause already open, the statistic's conditions must join with "and"; a second
    // "where" would make the statement invalid.
    EXPECT_TRUE(selected[8].startsWith(" and  (L_Incomplete < 1 )")) << selected[8].toStdString();

    // From after to: no date condition, so the join lines open the WHERE clause.
    const QStringList reversed = Build(EntitiesByBand(), {"FromDate=31.12.2001", "ToDate=01.03.2001"});
    EXPECT_EQ(reversed, Build(EntitiesByBand()));
}

TEST_F(CrossTableSql, EntitiesByBandRunOnTheLog)
{
    AddQso(1, "DL", 5, 1);
    AddQso(2, "DL", 5, 1);
    // The fifth argument is the own QTH. Only this QSO has 2, which the QTHList check at the end
    // depends on.
    AddQso(3, "DL", 3, 1, 2);
    AddQso(4, "F", 5, 1);
    AddQso(5, "OK", 3, 1, 1, 1); // incomplete
    // 40m is band 3, 20m band 5.
    EXPECT_EQ(Rows(Build(EntitiesByBand())),
              QStringList({"P_DXCC=DL 20m=2 40m=1", "P_DXCC=F 20m=1", "P_DXCC=OK 40m=1"}));

    // The statistic counts complete QSOs only, and so does the cross table built on it.
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    const QStringList definition = With(EntitiesByBand(), {"Statistic=DXCC", "StatisticField=P_DXCC"});
    // OK disappears altogether, because its single QSO is incomplete, while the counts for DL and
    // F stay the same.
    EXPECT_EQ(Rows(Build(definition)), QStringList({"P_DXCC=DL 20m=2 40m=1", "P_DXCC=F 20m=1"}));

    // A selection by own QTH filters on the log's own column.
    EXPECT_EQ(Rows(Build(definition, {"QTHList=2"})), QStringList({"P_DXCC=DL 40m=1"}));
}

TEST_F(CrossTableSql, FirstAndLastFollowDateAndTimeNotInsertion)
{
    AddQso(1, "DL", 5, 1);
    AddQso(2, "DL", 5, 1);
    AddQso(3, "DL", 5, 1);
    AddQso(4, "F", 5, 1);
    // QSOs 2 and 3 share a date, so only the time puts 3 first, and QSO 1 is the latest for DL.
    // Going by insertion order would give 1 as first and 3 as last, the reverse of what is
    // expected.
    Exec("UPDATE LOGBOOK SET L_DATE = #06/01/2005#, L_TIME = #10:00:00# WHERE L_QSONR = 1");
    Exec("UPDATE LOGBOOK SET L_DATE = #03/15/2001#, L_TIME = #12:00:00# WHERE L_QSONR = 2");
    Exec("UPDATE LOGBOOK SET L_DATE = #03/15/2001#, L_TIME = #08:00:00# WHERE L_QSONR = 3");
    Exec("UPDATE LOGBOOK SET L_DATE = #07/04/2010#, L_TIME = #09:00:00# WHERE L_QSONR = 4");
    const QStringList first = Build(With(EntitiesByBand(), {"CalcField=L_QSONR", "CalcFunction=1"}));
    EXPECT_EQ(Rows(first), QStringList({"P_DXCC=DL 20m=3", "P_DXCC=F 20m=4"}));
    const QStringList last = Build(With(EntitiesByBand(), {"CalcField=L_QSONR", "CalcFunction=2"}));
    EXPECT_EQ(Rows(last), QStringList({"P_DXCC=DL 20m=1", "P_DXCC=F 20m=4"}));
    const QStringList firstDate = Build(With(EntitiesByBand(), {"CalcField=L_DATE", "CalcFunction=1"}));
    tnk::jet::Query q = MainConnection().OpenQuery(firstDate.join(u'\n'));
    ASSERT_TRUE(q.next());
    // Column 0 holds the entity, so column 1 of the first row is DL on 20m.
    EXPECT_EQ(q.value(1).toDouble(), Scalar("SELECT L_DATE FROM LOGBOOK WHERE L_QSONR = 3").toDouble());
}

TEST_F(CrossTableSql, DefinitionFilesReadBothEncodingsAndWriteCRLF)
{
    const QString file = QDir(ProgramDir()).filePath("t.PVT");
    const QStringList lines{"FieldCount=1", "Statistic=Präfix", "Field1=P_DXCC"};
    ASSERT_TRUE(WriteCrossTableFile(file, lines));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Written text has one byte for each character, E4 for the umlaut. The literal is split
    // because the "f" of "fix" is a hex digit and would be read as part of the escape.
    EXPECT_EQ(f.readAll(), QByteArray("FieldCount=1\r\nStatistic=Pr\xe4"
                                      "fix\r\nField1=P_DXCC\r\n"));
    f.close();
    QStringList read{"x"};
    ASSERT_TRUE(ReadCrossTableFile(file, read));
    EXPECT_EQ(read, lines);

    QFile u(file);
    ASSERT_TRUE(u.open(QIODevice::WriteOnly));
    // The same word in UTF-8, with bare line feeds and no line end after the last line; reading
    // must accept all three.
    u.write("Statistic=Pr\xc3\xa4"
            "fix\nPivotField=Band");
    u.close();
    ASSERT_TRUE(ReadCrossTableFile(file, read));
    EXPECT_EQ(read, QStringList({"Statistic=Präfix", "PivotField=Band"}));
    EXPECT_EQ(CrossTableValue(read, " pivotfield "), "Band");

    // Stored names are upper-cased; the file is found all the same.
    read.clear();
    // The whole path is upper-cased, so the directories have to be found without regard to case
    // too, not just the file name.
    ASSERT_TRUE(ReadCrossTableFile(file.toUpper(), read));
    EXPECT_EQ(read.size(), 2);
    // A failed read returns false and leaves the caller's list as it was.
    EXPECT_FALSE(ReadCrossTableFile(file + "x", read));
    EXPECT_EQ(read.size(), 2);
}

// Counts in a definition file are the file's word only: the lines it holds decide the work.
TEST_F(CrossTableSql, CountsBeyondTheLinesHeldAreBoundedByThem)
{
    const QStringList expected = Build(EntitiesByBand());
    const std::vector<std::pair<const char *, QStringList>> cases = {
        {"twenty million fields", With(EntitiesByBand(), {"FieldCount=20000000"})},
        {"the largest count", With(EntitiesByBand(), {"FieldCount=2147483647", "SumCount=2147483647"})},
        {"a field numbered past the count", With(EntitiesByBand(), {"Field2000000000=L_CALL"})},
    };
    for (const auto &[what, definition] : cases) {
        const qint64 start = tnk::test::threadCpuMs();
        EXPECT_EQ(Build(definition), expected) << what;
        // CPU time of this thread is measured, so waiting on a busy machine does not count. A loop
        // up to the stated count would exceed the bound.
        EXPECT_LT(tnk::test::threadCpuMs() - start, tnk::test::boundMs(2000)) << what;
    }
    // Lines are taken in the order of their numbers, whatever order the file has them in.
    const QStringList shuffled = {"FieldCount=3",      "Field3=Mode",   "Field1=Band", "PivotField=Band",
                                  "CalcField=L_QSONR", "CalcFunction=0"};
    // Field2 is missing although the count is 3; the gap is skipped and Field3 follows Field1.
    EXPECT_EQ(Build(shuffled).at(1), "Select [BAND],MODE");
}

TEST_F(CrossTableSql, AnUnwritableDiagnosticFileDoesNotStopTheTable)
{
    QFile::remove(DiagnosticFile());
    // A directory under the file's name makes opening it for writing fail, whatever rights the
    // user running the test has.
    ASSERT_TRUE(QDir().mkpath(DiagnosticFile()));
    EXPECT_EQ(Build(EntitiesByBand()).first(), "TRANSFORM Count(LOGBOOK.L_QSONR) ");
    QDir(DiagnosticFile()).removeRecursively();
}

TEST_F(CrossTableSql, AnOversizedDefinitionFileIsRefusedWithItsCause)
{
    const QString file = QDir(ProgramDir()).filePath("big.PVT");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray line = "Field1=P_DXCC\r\n";
    // The loop stops only once the limit is passed, so the file ends up at most one line, 15
    // bytes, above it.
    for (qint64 written = 0; written <= kMaxCrossTableFileSize; written += line.size())
        f.write(line);
    f.close();
    QStringList read{"kept"};
    QString cause;
    EXPECT_FALSE(ReadCrossTableFile(file, read, &cause));
    // A refusal must not touch the caller's lines, and the cause must say something the user can
    // be shown.
    EXPECT_EQ(read, QStringList{"kept"});
    EXPECT_FALSE(cause.isEmpty());
}

} // namespace
