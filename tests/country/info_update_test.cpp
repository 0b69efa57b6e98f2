// Updating call-book rows, QSOs and key tables of call-based statistics from an information table.

#include "core/fixtures/log_db_fixture.h"
#include "country/info_update.h"

#include <gtest/gtest.h>

using tnk::test::DataModuleTest;

namespace {

// Each test starts from four call-book rows, four QSOs and the table INF_CLUB, which maps calls to
// keys. The tests hand TInfoStatisticUpdate a description built by statistic(), run it, and read
// the tables back as one comma-separated string through column(). Message boxes are answered from
// `answers` and recorded in `boxes`.
class InfoUpdateTest : public DataModuleTest {
protected:
    // The base set-up and the opened log come first, because all later statements run on that
    // connection.
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog(true);
        MainConnection().CreateLinkedTable(statFile, QStringLiteral("STD_STAT"));
        // CALL is the column searched and NR the key delivered. ON4XX is listed with an empty key,
        // and G3XYZ is left out on purpose, so "listed without a key" and "not listed" can be told
        // apart.
        Exec(QStringLiteral("Create Table INF_CLUB (CALL Varchar(15), NR Varchar(10))"));
        // F5AAA is listed twice: the first key counts for a field; the key table gets both.
        for (const char *row :
             {"\"DL1ABC\", \"101\"", "\"F5AAA\", \"202\"", "\"F5AAA\", \"999\"", "\"ON4XX\", \"\""})
            Exec(QStringLiteral("Insert into INF_CLUB values (%1)").arg(QLatin1String(row)));
        // One row for each case: DL1ABC is listed and has an old key, G3XYZ has an old key but is
        // not listed, F5AAA is listed twice and has no key yet, ON4XX is listed with an empty key.
        const struct {
            int id;
            const char *call;
            const char *sp1;
        } calls[] = {
            {1, "DL1ABC", "old1"}, {2, "G3XYZ", "old2"}, {3, "F5AAA", nullptr}, {4, "ON4XX", "old4"}};
        // A null sp1 is bound as an invalid QVariant and so stored as NULL, which column() shows
        // differently from an empty text.
        for (const auto &c : calls)
            MainConnection().Execute(
                QStringLiteral("Insert into CALLBOOK (C_CALLID, C_CALL, C_SP1) values (?, ?, ?)"),
                tnk::jet::Params::positional({c.id, QString::fromLatin1(c.call),
                                              c.sp1 ? QVariant(QString::fromLatin1(c.sp1)) : QVariant()}));
        // QSOs 1 and 2 belong to the same call, once in small letters, so both must get its key.
        // QSO 3 is of the unlisted call, and ON4XX has no QSO.
        const struct {
            int nr;
            int callId;
            const char *call;
        } qsos[] = {{1, 1, "DL1ABC"}, {2, 1, "dl1abc"}, {3, 2, "G3XYZ"}, {4, 3, "F5AAA"}};
        // L_SPEZ starts as "was" in each row, so a row that an update leaves alone can be
        // recognised.
        for (const auto &q : qsos)
            MainConnection().Execute(
                QStringLiteral(
                    "Insert into LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, L_MODEID, "
                    "L_SPEZ) values (?, ?, ?, 0, 1, 1, \"was\")"),
                tnk::jet::Params::positional({q.callId, QString::fromLatin1(q.call), q.nr}));
    }

    // The description always looks up INF_CLUB by CALL and takes NR; the arguments choose only
    // what is written. Type "D" goes with a field of dbTable, type "V" with a key table named by
    // statTable.
    TInfoStatistic statistic(const char *dbTable, const char *field, const char *type = "D",
                             const char *statTable = "")
    {
        TInfoStatistic s;
        s.Name = QStringLiteral("Club");
        s.DBTable = QString::fromLatin1(dbTable);
        s.Field = QString::fromLatin1(field);
        s.StatType = QString::fromLatin1(type);
        s.StatTable = QString::fromLatin1(statTable);
        s.DescTable = QStringLiteral("INF_CLUB");
        s.DescKey = QStringLiteral("NR");
        s.DescCall = QStringLiteral("CALL");
        return s;
    }
    // Joins the first column of all rows with commas. NULL becomes "-" while an empty text leaves
    // nothing, so "101,-,202," means a NULL second and an empty fourth row. The query needs an
    // ORDER BY, since the order is part of the compared text.
    QString column(const QString &sql)
    {
        QStringList out;
        tnk::jet::Query q = MainConnection().OpenQuery(sql);
        while (q.next())
            out.append(q.isNull(0) ? QStringLiteral("-") : q.value(0).toString());
        return out.join(u',');
    }
    QString callbookKeys() { return column(QStringLiteral("SELECT C_SP1 FROM CALLBOOK ORDER BY C_CALLID")); }
};

} // namespace

TEST_F(InfoUpdateTest, OnlyStatisticsFoundThroughTheCallAreListed)
{
    // This row names a description table, key and call column. The one after it has none of them
    // and must be missing from the list.
    Exec(QStringLiteral(
        "Insert into PRIV_STAT (STATID, NAME, FIELD, DBTABLE, STATTYPE, STATSTATUS, DESCTABLE, "
        "DESCKEY, DESCCALL) values (1, \"Club\", \"C_SP1\", \"Callbook\", \"D\", 3, \"INF_CLUB\", "
        "\"NR\", \"CALL\")"));
    Exec(QStringLiteral("Insert into PRIV_STAT (STATID, NAME, FIELD, DBTABLE, STATTYPE, STATSTATUS) values "
                        "(2, \"Other\", \"P_DIPL_1\", \"PQTH\", \"D\", 2)"));
    const std::vector<TInfoStatistic> list = LoadCallStatistics(MainConnection());
    // An assertion, since the next lines index the first element.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, QStringLiteral("Club"));
    EXPECT_EQ(list[0].DescCall, QStringLiteral("CALL"));
}

TEST_F(InfoUpdateTest, CallbookFieldByTheAnswer)
{
    // Cancel leaves all four rows. No overwrites only listed calls, so G3XYZ stays "old2". Yes
    // clears the field first, so G3XYZ ends as NULL. With both No and Yes ON4XX receives its empty
    // key, and F5AAA gets 202, not 999.
    const struct {
        TMsgBox::StandardButton answer;
        const char *keys;
    } cases[] = {
        {TMsgBox::Cancel, "old1,old2,-,old4"},
        {TMsgBox::No, "101,old2,202,"}, // unlisted G3XYZ keeps its key
        {TMsgBox::Yes, "101,-,202,"},
    };
    for (const auto &c : cases) {
        // The cases share one database, so the starting keys are put back before each run.
        Exec(QStringLiteral("Update CALLBOOK set C_SP1 = \"old1\" where C_CALLID = 1"));
        Exec(QStringLiteral("Update CALLBOOK set C_SP1 = \"old2\" where C_CALLID = 2"));
        Exec(QStringLiteral("Update CALLBOOK set C_SP1 = NULL where C_CALLID = 3"));
        Exec(QStringLiteral("Update CALLBOOK set C_SP1 = \"old4\" where C_CALLID = 4"));
        boxes.clear();
        answers = {c.answer};
        // Starting at -1 shows a callback that was never called. The expected 3 fits the three
        // different calls of INF_CLUB, not its four rows.
        int maximum = -1, last = -1;
        TInfoStatisticUpdate update(MainConnection(), LogDBState());
        update.OnMaximum = [&](int m) { maximum = m; };
        update.OnProgress = [&](int v) { last = v; };
        update.Run(statistic("Callbook", "C_SP1"));
        EXPECT_EQ(callbookKeys(), QString::fromLatin1(c.keys)) << c.keys;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Clear current contents of C_SP1 ?")));
        if (c.answer != TMsgBox::Cancel) {
            EXPECT_EQ(maximum, 3);
            EXPECT_EQ(last, 3);
        }
    }
    // Neither a finished run nor a cancelled one may leave a transaction open.
    EXPECT_FALSE(LogDBState().InTransaction);
}

TEST_F(InfoUpdateTest, LogbookFieldKeysEveryQSOOfAListedCallUnasked)
{
    TInfoStatisticUpdate update(MainConnection(), LogDBState());
    update.BatchSize = 1; // several transactions
    // The result counts the QSOs written: 1, 2 and 4. QSO 3 is of an unlisted call and keeps
    // "was"; QSO 4 gets the first of its two keys.
    EXPECT_EQ(update.Run(statistic("Logbook", "L_SPEZ")), 3);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(column(QStringLiteral("SELECT L_SPEZ FROM LOGBOOK ORDER BY L_QSONR")),
              QStringLiteral("101,101,was,202"));
}

TEST_F(InfoUpdateTest, OtherTablesAndUnknownNamesChangeNothing)
{
    TInfoStatisticUpdate update(MainConnection(), LogDBState());
    // A field of any table but the two handled ones is refused with a message and a count of 0. An
    // empty table name with type "D" is refused the same way, which adds the second box.
    EXPECT_EQ(update.Run(statistic("PQTH", "P_DIPL_1")), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("This Statistic is not based on a field which can be updated"));
    EXPECT_EQ(update.Run(statistic("", "P_DIPL_1")), 0);
    EXPECT_EQ(boxes.size(), 2u);

    // Table and column names cannot be bound as statement parameters, so they end up in the SQL
    // text. A key name with further SQL behind it, or a field name holding a second assignment,
    // must therefore stop the run before anything is written.
    TInfoStatistic evil = statistic("Logbook", "L_SPEZ");
    evil.DescKey = QStringLiteral("NR FROM INF_CLUB; DROP TABLE LOGBOOK --");
    EXPECT_EQ(update.Run(evil), 0);
    evil = statistic("Logbook", "L_SPEZ = \"x\", L_CALL");
    EXPECT_EQ(update.Run(evil), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT L_SPEZ FROM LOGBOOK ORDER BY L_QSONR")),
              QStringLiteral("was,was,was,was"));
}

TEST_F(InfoUpdateTest, VariableStatisticKeyTable)
{
    TInfoStatisticUpdate update(MainConnection(), LogDBState());
    answers = {TMsgBox::Yes};
    update.Run(statistic("", "V_CLUB", "V", "V_CLUB"));
    EXPECT_EQ(boxes.back().text, QStringLiteral("Club was successfully synchronized!"));
    // Each row reads as key:QSO. F5AAA's two listings give QSO 4 two rows, and sorting by S_Key
    // within a QSO fixes their order.
    const QString keys = QStringLiteral("SELECT S_Key & \":\" & S_QSONR FROM V_CLUB ORDER BY S_QSONR, S_Key");
    EXPECT_EQ(column(keys), QStringLiteral("101:1,101:2,202:4,999:4"));

    // No: only QSOs without a key row get one; existing rows stay.
    Exec(QStringLiteral("Delete from V_CLUB where S_QSONR = 2"));
    // INF_CLUB has no such key, so finding "kept" afterwards proves that the row was not
    // rewritten. QSO 2, whose row was just deleted, gets 101 again.
    Exec(QStringLiteral("Update V_CLUB set S_Key = \"kept\" where S_QSONR = 1"));
    answers = {TMsgBox::No};
    update.Run(statistic("", "V_CLUB", "V", "V_CLUB"));
    EXPECT_EQ(column(keys), QStringLiteral("kept:1,101:2,202:4,999:4"));

    // A statement that fails keeps the old keys.
    Exec(QStringLiteral("Alter Table INF_CLUB Add Column BAD Integer"));
    TInfoStatistic broken = statistic("", "V_CLUB", "V", "V_CLUB");
    broken.DescKey = QStringLiteral("BAD");
    Exec(QStringLiteral("Update INF_CLUB set BAD = 1"));
    // The new table allows one row per QSO. Both F5AAA rows now carry the key 1, so QSO 4 would be
    // inserted twice and the statement fails. QSO 2 has no row either, and its absence afterwards
    // shows that nothing of the failed run remained.
    Exec(QStringLiteral("Drop Table V_CLUB"));
    Exec(QStringLiteral(
        "Create Table V_CLUB (S_Key Varchar(32), S_QSONR Integer, CONSTRAINT PK_V PRIMARY KEY (S_QSONR))"));
    Exec(QStringLiteral("Insert into V_CLUB values (\"kept\", 1)"));
    answers = {TMsgBox::No};
    update.Run(broken); // QSO 4 is listed twice: the key is repeated
    EXPECT_TRUE(boxes.back().text.startsWith(QStringLiteral("Updated failed!")));
    EXPECT_EQ(column(keys), QStringLiteral("kept:1"));

    // Cancel changes nothing; a standard table is never made a key table.
    answers = {TMsgBox::Cancel};
    update.Run(statistic("", "V_CLUB", "V", "V_CLUB"));
    EXPECT_EQ(column(keys), QStringLiteral("kept:1"));
    answers = {TMsgBox::Yes};
    // Even with Yes, which would clear a key table, LOGBOOK must be refused as the target; the
    // count of 4 shows its rows are still there.
    update.Run(statistic("", "X", "V", "LOGBOOK"));
    EXPECT_TRUE(boxes.back().text.startsWith(QStringLiteral("Updated failed!")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LOGBOOK")).toInt(), 4);
    EXPECT_FALSE(LogDBState().InTransaction);
}
