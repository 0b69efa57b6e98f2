#include "core/fixtures/log_db_fixture.h"
#include "logview/query_rewrite.h"
#include "logview/report_query.h"

#include <gtest/gtest.h>

using namespace tnk::logview;

namespace {

TspqQuery CallsOfQso()
{
    TspqQuery q;
    q.Tables = {{"Qso", "QSO"}};
    TspqQueryValue nr;
    nr.ValueAlias = "L_QSONR";
    nr.TableAlias = "Qso";
    nr.Expression = "L_QSONR";
    nr.Sort = "spqSortAscending";
    TspqQueryValue call;
    call.ValueAlias = "Call";
    call.TableAlias = "Qso";
    call.Expression = "L_CALL";
    q.Values = {nr, call};
    return q;
}

class QueryRunTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        CreateQSOListTables();
        for (int nr = 1; nr <= 5; ++nr)
            Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID) "
                         "VALUES (%1, 'DL%1AA', 1, 0, 1, 1)")
                     .arg(nr));
        Exec("INSERT INTO GRPNAME (GRPID, NAME) VALUES (7, 'Seven')");
        for (int nr : {2, 4})
            Exec(QString("INSERT INTO QSOGRP (GQSONR, QGRPID) VALUES (%1, 7)").arg(nr));
        Exec("INSERT INTO QSOGRP (GQSONR, QGRPID) VALUES (5, 8)");
        Exec("INSERT INTO GRPTemp (GQSONR) VALUES (3)");
    }

    QList<int> Numbers(const TspqQuery &q)
    {
        tnk::dataset::TDataSet ds;
        RunQuery(q, MainConnection().Jet(), ds);
        QList<int> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName("L_QSONR").AsInteger();
        return out;
    }
};

TEST_F(QueryRunTest, GroupRewriteJoinsTheGroupAndKeepsItsQSOsOnly)
{
    TspqQuery q = CallsOfQso();
    q.Values[1].Filters = {{1, "spqFilterLike", "DL%"}, {3, "spqFilterEqual", "DL5AA"}};
    RewriteQueryForGroup(q, 7);
    ASSERT_EQ(q.Tables.size(), 2u);
    EXPECT_EQ(q.Tables[1].TableName, "QSOGRP");
    ASSERT_EQ(q.Joins.size(), 1u);
    EXPECT_EQ(q.Joins[0].LeftTableAlias, "Qso");
    EXPECT_EQ(q.Joins[0].Fields[0].LeftFieldAlias, "L_QSONR");
    EXPECT_EQ(q.Joins[0].Fields[0].RightFieldAlias, "GQSONR");
    const TspqQueryValue &grp = q.Values.back();
    EXPECT_EQ(grp.Expression, "QGRPID");
    EXPECT_TRUE(grp.Hidden());
    ASSERT_EQ(grp.Filters.size(), 2u); // rows 1 and 3, the rows in use
    EXPECT_EQ(grp.Filters[0].Position, 1);
    EXPECT_EQ(grp.Filters[1].Position, 3);
    EXPECT_EQ(grp.Filters[1].Filter, "7");
    EXPECT_EQ(Numbers(q), QList<int>({2, 4}));

    TspqQuery plain = CallsOfQso();
    RewriteQueryForGroup(plain, 7);
    EXPECT_EQ(plain.Values.back().Filters.size(), 1u);
    EXPECT_EQ(Numbers(plain), QList<int>({2, 4}));

    TspqQuery temp = CallsOfQso();
    RewriteQueryForGroup(temp, -2);
    EXPECT_EQ(temp.Tables.back().TableName, "GRPTemp");
    EXPECT_EQ(temp.Values.size(), 2u);
    EXPECT_EQ(Numbers(temp), QList<int>({3}));
}

TEST_F(QueryRunTest, RewritesLeaveQueriesWithoutMainTableOrWithAwardControlAlone)
{
    TspqQuery bands;
    bands.Tables = {{"Bands", "BANDS"}};
    TspqQueryValue band;
    band.TableAlias = "Bands";
    band.Expression = "BAND";
    bands.Values = {band};
    const TspqQuery before = bands;
    RewriteQueryForGroup(bands, 7);
    QString out;
    RewriteQueryForAward(bands, 3, "AWD_DXCC", out);
    EXPECT_EQ(bands, before);

    TspqQuery award = CallsOfQso();
    award.Tables.push_back({"Award_Ctrl", "Award_Ctrl"});
    const TspqQuery withAward = award;
    RewriteQueryForAward(award, 3, "AWD_DXCC", out);
    EXPECT_EQ(award, withAward);
    EXPECT_EQ(out, "Award_Ctrl");

    TspqQuery restricted = CallsOfQso();
    RewriteQueryForAward(restricted, 3, "AWD_DXCC", out);
    EXPECT_EQ(restricted.Tables.back().TableName, "Award_Ctrl");
    EXPECT_EQ(restricted.Values.back().Expression, "A_RepID");
    EXPECT_EQ(restricted.Values.back().Filters[0].Filter, "3");
}

TEST_F(QueryRunTest, TableNamesFromFilesAreCheckedAndStatementsMustOnlyRead)
{
    TspqQuery q = CallsOfQso();
    q.Tables[0].TableName = "LOGBOOK; DROP TABLE QSOGRP";
    tnk::dataset::TDataSet ds;
    EXPECT_THROW(RunQuery(q, MainConnection().Jet(), ds), QueryError);
    EXPECT_EQ(Scalar("SELECT count(*) FROM QSOGRP").toInt(), 3);

    TspqQuery expr = CallsOfQso();
    expr.Values[1].Expression = "$1); DELETE FROM QSOGRP; SELECT (1";
    EXPECT_THROW(RunQuery(expr, MainConnection().Jet(), ds), QueryError);
    // A criterion is a quoted value, never SQL text.
    TspqQuery crit = CallsOfQso();
    crit.Values[1].Filters = {{1, "spqFilterEqual", "x' OR 1=1 --"}};
    EXPECT_EQ(Numbers(crit), QList<int>());
    EXPECT_EQ(Scalar("SELECT count(*) FROM QSOGRP").toInt(), 3);

    EXPECT_TRUE(IsReadOnlyStatement(MainConnection().Jet(), "SELECT * FROM LOGBOOK"));
    EXPECT_FALSE(IsReadOnlyStatement(MainConnection().Jet(), "DELETE FROM QSOGRP"));
    EXPECT_FALSE(IsReadOnlyStatement(MainConnection().Jet(), "SELECT 1; DELETE FROM QSOGRP"));
    // A statement that does not compile names the engine's reason, not the plain-select rule.
    EXPECT_EQ(PlainSelectProblem(MainConnection().Jet(), "SELECT * FROM NOSUCHVIEW"),
              "no such table: NOSUCHVIEW");
    EXPECT_EQ(PlainSelectProblem(MainConnection().Jet(), "DELETE FROM QSOGRP"),
              "The query is not a plain select");
    // Statements the engine judges read-only but that reach beyond the log's tables.
    for (const char *sql : {"ATTACH DATABASE ':memory:' AS other", "PRAGMA journal_mode",
                            "PRAGMA writable_schema = 1", "SELECT L_CALL INTO COPY FROM LOGBOOK",
                            "SELECT * FROM LOGBOOK; ATTACH DATABASE 'x.db' AS x"})
        EXPECT_EQ(PlainSelectProblem(MainConnection().Jet(), sql), "The query is not a plain select") << sql;
    EXPECT_TRUE(IsReadOnlyStatement(MainConnection().Jet(),
                                    "SELECT L_CALL, Count(*) FROM LOGBOOK WHERE L_CALL IN "
                                    "(SELECT L_CALL FROM LOGBOOK) GROUP BY L_CALL"));
}

// A statement found a plain select is not judged again until the schema changes; then it is.
TEST_F(QueryRunTest, AStatementJudgedBeforeIsJudgedAgainOnceTheSchemaChanges)
{
    tnk::jet::Connection &db = MainConnection().Jet();
    Exec("CREATE TABLE SCRATCH (ID INTEGER)");
    const QString sql = "SELECT ID FROM SCRATCH";
    EXPECT_EQ(PlainSelectProblem(db, sql), "");
    EXPECT_EQ(PlainSelectProblem(db, sql), "");
    Exec("DROP TABLE SCRATCH");
    EXPECT_EQ(PlainSelectProblem(db, sql), "no such table: SCRATCH");
    Exec("CREATE TABLE SCRATCH (ID INTEGER)");
    EXPECT_EQ(PlainSelectProblem(db, sql), "");
    // A column gone from a table of the main file.
    Exec("ALTER TABLE SCRATCH ADD COLUMN EXTRA INTEGER");
    const QString extra = "SELECT EXTRA FROM SCRATCH";
    EXPECT_EQ(PlainSelectProblem(db, extra), "");
    Exec("DROP TABLE SCRATCH");
    Exec("CREATE TABLE SCRATCH (ID INTEGER)");
    EXPECT_EQ(PlainSelectProblem(db, extra), "no such column: EXTRA");
}

TEST_F(QueryRunTest, QueryWithJoinAndCriteriaRowsRuns)
{
    TspqQuery q = CallsOfQso();
    q.Tables.push_back({"Grp", "QSOGRP"});
    TspqJoin join;
    join.LeftTableAlias = "Qso";
    join.RightTableAlias = "Grp";
    join.JoinType = "spqJoinLeft";
    join.Fields.push_back({"L_QSONR", "GQSONR", "spqJoinEqual"});
    q.Joins.push_back(join);
    q.Values[0].Filters = {{1, "spqFilterBetween", "1 and 2"}, {2, "spqFilterGE", "5"}};
    EXPECT_EQ(Numbers(q), QList<int>({1, 2, 5}));
}

TEST(QuoteReservedFieldName, BracketsTheReservedNamesOnly)
{
    EXPECT_EQ(QuoteReservedFieldName("band"), "[band]");
    EXPECT_EQ(QuoteReservedFieldName(" Note "), "[Note]");
    EXPECT_EQ(QuoteReservedFieldName("ACTION"), "[ACTION]");
    EXPECT_EQ(QuoteReservedFieldName("Bands"), "Bands");
}

TEST(UsedCriteriaRows, MarksRowsOfOtherValues)
{
    TspqQuery q = CallsOfQso();
    EXPECT_EQ(UsedCriteriaRows(q, -1), "");
    q.Values[0].Filters = {{2, "spqFilterEqual", "1"}};
    q.Values[1].Filters = {{5, "spqFilterEqual", "x"}};
    EXPECT_EQ(UsedCriteriaRows(q, 1), QString(" 1") + QString(30, ' '));
    EXPECT_EQ(UsedCriteriaRows(q, -1).indexOf('1', 2), 4);
}

TEST(EnsureQSONumberColumn, GroupedQueriesShowTheFirstNumber)
{
    TspqQuery q = CallsOfQso();
    q.Values.erase(q.Values.begin());
    q.Values[0].Show = "spqShowGroup";
    EnsureQSONumberColumn(q);
    ASSERT_EQ(q.Values.size(), 2u);
    EXPECT_EQ(q.Values[1].Expression, "L_QSONR");
    EXPECT_EQ(q.Values[1].Show, "spqShowFirst");
}

} // namespace
