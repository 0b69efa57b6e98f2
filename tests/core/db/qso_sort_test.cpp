/*
 * Runs the date/time sort of the logbook, its recovery after an interruption and the renumbering
 * of QSOs against a real log file. The sort copies the QSOs to LogbookTemp and back, and records
 * the row count under Sortcount in the Version table; that count, compared with the rows present,
 * decides whether a log passes as sorted. The tests put their replies into answers before the call
 * and afterwards read the messages shown from boxes. Several of them break an operation on
 * purpose, with a trigger, an authorizer or a table left behind, and then check that rows, count
 * and transaction state are as before.
 */
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/db/qso_sort.h"
#include "core/widgets/progress_display.h"

#include "core/db/maintenance_texts.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/widgets/splash_screen.h"

#include <QDate>
#include <QProgressBar>
#include <QTime>

#include <sqlite3.h>

namespace tnk::test {
namespace {

// The sort hint is remembered outside the fixture, so it is reset before and after each test;
// otherwise a hint given in one test would silence the check in the next.
class QsoSortTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ResetSortHint();
        OpenFixtureLog();
    }
    void TearDown() override
    {
        ResetSortHint();
        DataModuleTest::TearDown();
    }

    // QSO n (1-based) of `count`: numbers rise while the dates fall, and QSOs 2k and 2k+1 share a
    // day so that the time decides.
    void AddQSOs(int count)
    {
        for (int n = 1; n <= count; ++n) {
            // With 25 QSOs, number 1 falls on 26 March at 11:59, numbers 2 and 3 on 25 March at
            // 11:58 and 11:57, and number 25 on 14 March at 11:35. No two share date and time, so
            // the date order is exactly the reverse of the numbers.
            const QDate date = QDate(2005, 3, 1).addDays(count - n / 2);
            const QTime time = QTime(12, 0).addSecs(-60 * n);
            MainConnection().Execute(
                QStringLiteral(
                    "INSERT INTO Logbook (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, L_MODEID, "
                    "L_DATE, L_TIME, L_QSOSeqNR) VALUES (1, :call, :nr, 0, 5, 3, :d, :t, 0)"),
                {{QStringLiteral("call"), QStringLiteral("DL%1ABC").arg(n)},
                 {QStringLiteral("nr"), n},
                 {QStringLiteral("d"), date},
                 {QStringLiteral("t"), time}});
        }
    }

    // Every column of every QSO, in QSO-number order.
    QStringList Dump()
    {
        // Ordering by QSO number makes the result independent of how the rows are stored, so two
        // dumps are equal whenever the same rows are there, sorted or not.
        QStringList rows;
        tnk::jet::Query query =
            MainConnection().OpenQuery(QStringLiteral("SELECT * FROM Logbook ORDER BY L_QSONR"));
        while (query.next()) {
            QStringList cells;
            for (int c = 0; c < query.columnCount(); ++c)
                cells.append(query.value(c).toString());
            rows.append(cells.join(u'|'));
        }
        return rows;
    }

    QString SortCount()
    {
        return Scalar(QStringLiteral("select Info from Version where ID = 'Sortcount'")).toString();
    }
    bool HasCopyTable() { return MainConnection().TableOrViewExists(QStringLiteral("LogbookTemp")); }
};

TEST_F(QsoSortTest, AnEmptyLogIsLeftAloneWithoutAWord)
{
    for (const bool automatic : {true, false}) {
        EXPECT_EQ(SortLogbookByDateTime(DBForm(), automatic), TSortResult::NotSorted);
        EXPECT_TRUE(boxes.empty());
    }
    // Asks for NULL instead of using SortCount(), whose text would be empty for a missing row as
    // well as for an empty value.
    EXPECT_TRUE(Scalar(QStringLiteral("select Info from Version where ID = 'Sortcount'")).isNull());
}

TEST_F(QsoSortTest, ASortKeepsEveryQSOAndRecordsTheCount)
{
    AddQSOs(25);
    const QStringList before = Dump();
    answers = {TMsgBox::Yes};

    EXPECT_EQ(SortLogbookByDateTime(DBForm(), false), TSortResult::Sorted);

    // The sort may change the stored order of the rows but none of their values, the QSO numbers
    // included.
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(SortCount(), QStringLiteral("25"));
    EXPECT_FALSE(HasCopyTable());
    EXPECT_EQ(DBForm().CompactCounter, 26);
    EXPECT_EQ(boxTexts(), (QStringList{MaintenanceText(QStringLiteral("LogbookSort01")),
                                       MaintenanceText(QStringLiteral("LogbookSort05"))}));
}

TEST_F(QsoSortTest, TheAutomaticCheckTellsOnceAndNeverSorts)
{
    AddQSOs(3);
    // Three QSOs and no recorded count make the log pass as unsorted. The first call tells so and
    // sets the hint, which keeps the second one silent.
    EnsureQSOsSorted(DBForm());
    EnsureQSOsSorted(DBForm());
    EXPECT_EQ(boxTexts(), QStringList{MaintenanceText(QStringLiteral("LogbookSort08"))});
    EXPECT_TRUE(SortHintGiven());
    // The missing count row was created with "0" on the way.
    EXPECT_EQ(SortCount(), QStringLiteral("0"));
    EXPECT_FALSE(HasCopyTable());
}

TEST_F(QsoSortTest, ASortedLogIsSilentWhenAutomaticAndAsksWhenManual)
{
    AddQSOs(4);
    // The recorded count equals the 4 rows, and that alone makes the log pass as sorted: AddQSOs
    // stored the rows with falling dates.
    Exec(QStringLiteral("INSERT INTO Version (ID, Info) VALUES ('Sortcount', '4')"));

    EXPECT_EQ(SortLogbookByDateTime(DBForm(), true), TSortResult::NotSorted);
    EXPECT_TRUE(boxes.empty());

    answers = {TMsgBox::No};
    EXPECT_EQ(SortLogbookByDateTime(DBForm(), false), TSortResult::NotSorted);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("The QSO's are alreready sorted correctly!")});

    boxes.clear();
    // The first answer agrees to sort although it is not needed, the second declines the question
    // that comes before each manual sort.
    answers = {TMsgBox::Yes, TMsgBox::No};
    EXPECT_EQ(SortLogbookByDateTime(DBForm(), false), TSortResult::NotSorted);
    EXPECT_EQ(boxTexts().last(), MaintenanceText(QStringLiteral("LogbookSort01")));
}

TEST_F(QsoSortTest, AFailureWhileCopyingBackLeavesTheLogAsItWas)
{
    AddQSOs(25);
    // 7 differs from the 25 rows, so the log passes as unsorted, and the value lets the test see
    // that a failed sort does not touch the count.
    Exec(QStringLiteral("INSERT INTO Version (ID, Info) VALUES ('Sortcount', '7')"));
    const QStringList before = Dump();
    // The copy back breaks off in the middle of the rows.
    MainConnection().Jet().executeNative(
        QStringLiteral("CREATE TRIGGER break_copy BEFORE INSERT ON LOGBOOK WHEN NEW.L_QSONR = 13 BEGIN "
                       "SELECT RAISE(ABORT, 'disk full'); END"));
    answers = {TMsgBox::Yes};

    EXPECT_EQ(SortLogbookByDateTime(DBForm(), false), TSortResult::Failed);

    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(HasCopyTable());
    EXPECT_EQ(SortCount(), QStringLiteral("7"));
    EXPECT_FALSE(LogDBState().InTransaction);
    EXPECT_EQ(boxTexts().last(), MaintenanceText(QStringLiteral("LogbookSort04")));
}

TEST_F(QsoSortTest, ALeftOverCopyTableStopsTheSortBeforeAnyChange)
{
    AddQSOs(5);
    // Stands for the copy of a sort that was cut off. It may hold the only complete set of QSOs,
    // so the sort must not overwrite it.
    Exec(QStringLiteral("SELECT * INTO LogbookTemp FROM Logbook"));
    const QStringList before = Dump();
    answers = {TMsgBox::Yes};

    EXPECT_EQ(SortLogbookByDateTime(DBForm(), false), TSortResult::Failed);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(boxes.back().text, MaintenanceText(QStringLiteral("LogbookSort02")));
    EXPECT_EQ(boxes.back().buttons, TMsgBox::No);
}

TEST_F(QsoSortTest, AReadOnlyLogIsReportedAndNotSorted)
{
    // The rows have to go in first, as the log accepts none after it is reopened for reading.
    AddQSOs(2);
    TZDQ_ADOConnection &connection = MainConnection();
    connection.Close();
    connection.SetConnectMode(cmRead);
    connection.Open();

    EXPECT_EQ(SortLogbookByDateTime(DBForm(), false), TSortResult::NotSorted);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("This is a Replicate of the original Log Database")));
}

// The write test before a sort makes a scratch table in the log: it never stays there. One an earlier
// run left (the log opened with it) is removed and the sort goes on; a test whose drop the engine
// refuses takes its table back and reports the log as one that cannot be sorted, and the next sort
// works; a reader paused on the log connection (a view that reads as it scrolls) does not fail it, and
// reads on to its last row.
TEST_F(QsoSortTest, TheWriteTestLeavesNothingInTheLog)
{
    AddQSOs(25);
    TZDQ_ADOConnection &log = MainConnection();
    const auto writeTestLeft = [&] { return log.TableOrViewExists(QStringLiteral("TNK_WriteTest")); };
    const auto sortAnswered = [&] {
        // Three answers cover the longest way: the question for a log that passes as sorted, the
        // question before the sort and the closing message. Both lists are set afresh on each
        // call, so nothing is carried over from the block before.
        boxes.clear();
        answers = {TMsgBox::Yes, TMsgBox::Yes, TMsgBox::Ok};
        return SortLogbookByDateTime(DBForm(), false);
    };
    const auto replicaTold = [&] {
        for (const QString &text : boxTexts())
            if (text.startsWith(QStringLiteral("This is a Replicate")))
                return true;
        return false;
    };
    {
        SCOPED_TRACE("left by an earlier run");
        Exec(QStringLiteral("CREATE TABLE TNK_WriteTest (Test SmallInt)"));
        log.Close();
        // Connects again through the data module, so that the leftover table is already there when
        // the log is opened.
        DBForm().Connect(SettingsIni());
        EXPECT_EQ(sortAnswered(), TSortResult::Sorted);
        EXPECT_FALSE(replicaTold()) << boxTexts().join(u'\n').toStdString();
        EXPECT_FALSE(writeTestLeft());
    }
    {
        SCOPED_TRACE("its drop refused");
        sqlite3 *db = log.Jet().handle();
        // SQLite asks the authorizer while it prepares a statement, so the drop of this one table
        // fails before it runs and everything else passes. The table can then only disappear by a
        // rollback.
        sqlite3_set_authorizer(
            db,
            [](void *, int action, const char *table, const char *, const char *, const char *) {
                return action == SQLITE_DROP_TABLE && qstricmp(table, "TNK_WriteTest") == 0 ? SQLITE_DENY
                                                                                            : SQLITE_OK;
            },
            nullptr);
        EXPECT_EQ(sortAnswered(), TSortResult::NotSorted);
        // Taken off again before the next sort, which has to be able to drop its scratch table.
        sqlite3_set_authorizer(db, nullptr, nullptr);
        EXPECT_TRUE(replicaTold());
        EXPECT_FALSE(writeTestLeft());
        EXPECT_FALSE(LogDBState().InTransaction);
        EXPECT_EQ(sortAnswered(), TSortResult::Sorted);
        EXPECT_FALSE(writeTestLeft());
    }
    {
        SCOPED_TRACE("a reader paused on the log connection");
        // SQLite refuses to drop a table while another statement on the same connection is still
        // reading. The ten steps below leave this query in that state.
        tnk::jet::Query reader =
            log.OpenQuery(QStringLiteral("SELECT L_QSONR FROM Logbook ORDER BY L_QSONR"));
        for (int n = 1; n <= 10; ++n)
            ASSERT_TRUE(reader.next());
        ResetSortHint();
        boxes.clear();
        EnsureQSOsSorted(DBForm());
        EXPECT_FALSE(replicaTold()) << boxTexts().join(u'\n').toStdString();
        // The sorts above recorded 25, which would pass as sorted; 0 makes the log count as
        // unsorted again.
        Exec(QStringLiteral("UPDATE Version SET Info = '0' WHERE ID = 'Sortcount'"));
        EXPECT_EQ(sortAnswered(), TSortResult::Sorted);
        EXPECT_FALSE(replicaTold()) << boxTexts().join(u'\n').toStdString();
        EXPECT_FALSE(writeTestLeft());
        EXPECT_FALSE(HasCopyTable());
        // Rows 1 to 10 were read before the sort, so the reader has to go on with 11 and end at
        // 25, without a gap or a repeat.
        int expected = 10;
        while (reader.next())
            EXPECT_EQ(reader.value(0).toInt(), ++expected);
        EXPECT_EQ(expected, 25);
    }
}

TEST_F(QsoSortTest, ResequencingNumbersTheQSOsInDateTimeOrder)
{
    AddQSOs(25);
    // Prepares both cases of the column: NULL in QSOs 1 to 4, which has to become 0, and the value
    // 2 in QSO 5, which has to stay.
    Exec(QStringLiteral("UPDATE Logbook SET L_Incomplete = NULL WHERE L_QSONR < 5"));
    Exec(QStringLiteral("UPDATE Logbook SET L_Incomplete = 2 WHERE L_QSONR = 5"));
    // The gauge belongs to the splash screen, so both have to be there before the renumbering
    // reports its progress. The values are read before the screen is released.
    InstallProgressDisplay();
    Tsplashscreen *splash = ShowSplashScreen();

    ResequenceQSOs(DBForm());

    tnk::jet::Query rows =
        MainConnection().OpenQuery(QStringLiteral("SELECT L_QSOSeqNR FROM Logbook ORDER BY L_DATE, L_TIME"));
    // The dates fall as the numbers rise, so QSO 25 gets sequence number 1 and QSO 1 gets 25. The
    // count ends one above the last row, which also proves that all 25 were seen.
    int expected = 1;
    while (rows.next())
        EXPECT_EQ(rows.value(0).toInt(), expected++);
    EXPECT_EQ(expected, 26);
    // The gauge moved every ten rows: last at 21.
    EXPECT_EQ(splash->Gauge()->value(), 21);
    EXPECT_EQ(splash->Gauge()->maximum(), 25);
    ReleaseSplashScreen();
    // All but QSO 5 are 0: 25 less 1 makes 24.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM Logbook WHERE L_Incomplete = 0")).toInt(), 24);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT L_Incomplete FROM Logbook WHERE L_QSONR = 5")).toInt(), 2);
    // The counters were reloaded: the next QSO gets 26.
    EXPECT_EQ(DBForm().PeekQSOSeqNr(), 26);
    EXPECT_FALSE(LogDBState().InTransaction);
}

TEST_F(QsoSortTest, ResequencingInsideACallersTransactionLeavesItToTheCaller)
{
    AddQSOs(3);
    // The renumbering finds a transaction already open. It must neither commit nor end it, or the
    // rollback below could not bring back the zeros that AddQSOs wrote.
    DBBeginTrans(MainConnection(), LogDBState());
    ResequenceQSOs(DBForm());
    EXPECT_TRUE(LogDBState().InTransaction);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT max(L_QSOSeqNR) FROM Logbook")).toInt(), 3);
    DBRollbackTrans(MainConnection(), LogDBState());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT max(L_QSOSeqNR) FROM Logbook")).toInt(), 0);
}

// The state an interrupted sort leaves: LogbookTemp beside a Logbook that lost some or none of its rows.
struct RecoveryCase {
    // Becomes part of the test name, so it may hold only letters and digits.
    const char *name;
    // QSOs left in the log out of 10; the copy holds all 10 in each case.
    int logRows;
    TMsgBox::StandardButton answer;
    // Whether the question about restoring appears. When it does not, the answer above stays
    // unused.
    bool asked;
    // Also the expected return value: true when the copy table was dropped, after a restore or
    // because it was not needed.
    bool dropped;
    int logRowsAfter;
    int keptAside; // rows of the copy moved aside; 0: none moved
};

class SortRecoveryTest : public QsoSortTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(SortRecoveryTest, RestoresOrKeepsTheCopy)
{
    const RecoveryCase &c = GetParam();
    AddQSOs(10);
    Exec(QStringLiteral("SELECT * INTO LogbookTemp FROM Logbook ORDER BY L_Date, L_Time"));
    // With 6 rows left, QSOs 7 to 10 exist only in the copy. A restore has to end at 10 rows and
    // not at 16, so it may not simply add the copy to what is left.
    Exec(QStringLiteral("DELETE FROM Logbook WHERE L_QSONR > %1").arg(c.logRows));
    answers = {c.answer};

    EXPECT_EQ(RecoverInterruptedSort(MainConnection(), ProgramValues().MainWindowHandle), c.dropped);

    EXPECT_EQ(boxTexts(),
              c.asked ? QStringList{MaintenanceText(QStringLiteral("LogbookSort06"))} : QStringList{});
    // The copy keeps its name only if it was neither dropped nor moved aside, which none of these
    // cases expects.
    EXPECT_EQ(HasCopyTable(), !c.dropped && c.keptAside == 0);
    EXPECT_EQ(CountTableRows(MainConnection(), QStringLiteral("Logbook")), c.logRowsAfter);
    EXPECT_EQ(MainConnection().TableOrViewExists(SortCopyKeptName), c.keptAside > 0);
    // Works for the cases without a kept copy as well, because a missing table counts as 0 rows.
    EXPECT_EQ(CountTableRows(MainConnection(), SortCopyKeptName), c.keptAside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortRecoveryTest,
    ::testing::Values(RecoveryCase{"EmptiedLogRestored", 0, TMsgBox::Yes, true, true, 10, 0},
                      RecoveryCase{"HalfLogRestored", 6, TMsgBox::Yes, true, true, 10, 0},
                      RecoveryCase{"NoKeepsTheLogAndMovesTheCopyAside", 6, TMsgBox::No, true, false, 6, 10},
                      RecoveryCase{"FullLogDropsTheCopy", 10, TMsgBox::Yes, false, true, 10, 0}),
    [](const ::testing::TestParamInfo<RecoveryCase> &info) { return std::string(info.param.name); });

TEST_F(QsoSortTest, RecoveryWithoutCopyTableDoesNothing)
{
    AddQSOs(3);
    // False here means that there was nothing to recover; it is the same value as after a refused
    // or failed restore.
    EXPECT_FALSE(RecoverInterruptedSort(MainConnection(), ProgramValues().MainWindowHandle));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(CountTableRows(MainConnection(), QStringLiteral("Logbook")), 3);
    EXPECT_EQ(CountTableRows(MainConnection(), QStringLiteral("NoSuchTable")), 0);
}

TEST_F(QsoSortTest, AFailedRestoreKeepsTheCopyAndTheLog)
{
    AddQSOs(8);
    Exec(QStringLiteral("SELECT * INTO LogbookTemp FROM Logbook"));
    Exec(QStringLiteral("DELETE FROM Logbook WHERE L_QSONR > 3"));
    // QSO 6 is in the copy but no longer in the log, so the restore has to insert it and breaks
    // off there.
    MainConnection().Jet().executeNative(
        QStringLiteral("CREATE TRIGGER break_copy BEFORE INSERT ON LOGBOOK WHEN NEW.L_QSONR = 6 BEGIN SELECT "
                       "RAISE(ABORT, 'x'); END"));
    answers = {TMsgBox::Yes};

    EXPECT_FALSE(RecoverInterruptedSort(MainConnection(), ProgramValues().MainWindowHandle));
    EXPECT_EQ(boxTexts(), (QStringList{MaintenanceText(QStringLiteral("LogbookSort06")),
                                       MaintenanceText(QStringLiteral("LogbookSort07"))}));
    // The copy is the only place that still has QSOs 4 to 8, so it has to survive under its own
    // name for another attempt. The log has to be back at its 3 rows, with nothing of the
    // half-done restore.
    EXPECT_TRUE(HasCopyTable());
    EXPECT_EQ(CountTableRows(MainConnection(), QStringLiteral("Logbook")), 3);
    EXPECT_EQ(CountTableRows(MainConnection(), QStringLiteral("LogbookTemp")), 8);
}

} // namespace
} // namespace tnk::test
