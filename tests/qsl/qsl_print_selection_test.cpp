/*
 * Checks how a list of Key=value conditions becomes a set of QSO numbers in the table QSLTemp. The
 * fixture stores three QSOs that differ in band, mode, own QTH, action, card marks and date; the
 * tests select among them and read the table back through Selected(). The parser of action names
 * and the built SQL statement are also checked on their own.
 */
#include "core/base/exceptions.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/db/data_module.h"
#include "qsl/qsl_print_selection.h"
#include "qsl_fixture.h"
#include "qso/qso_groups.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using tnk::test::QslQso;

class QslPrintSelection : public tnk::test::QslTest {
protected:
    void SetUp() override
    {
        QslTest::SetUp();
        ResetQSOGroups();
        QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
        ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
        AddQso(QslQso(1).Band(5).Mode(3).Action("Buro"));
        AddQso(QslQso(2).Band(3).Mode(3).Action("it's").Sent());
        AddQso(QslQso(3).Band(5).Mode(8).MyQth(2).Card());
        // The # literals put the month first: 15 June 2023 for QSOs 1 and 2, 10 March 2024 for QSO
        // 3. The conditions in the tests write the day first, as ShortDateFormatCopy says.
        Exec("UPDATE LOGBOOK SET L_DATE = #06/15/2023# WHERE L_QSONR < 3");
        Exec("UPDATE LOGBOOK SET L_DATE = #03/10/2024# WHERE L_QSONR = 3");
    }
    void TearDown() override
    {
        ProgramValues().ShortDateFormatCopy.clear();
        ResetQSOGroups();
        QslTest::TearDown();
    }
    QList<int> Selected()
    {
        QList<int> numbers;
        tnk::jet::Query q = MainConnection().OpenQuery("SELECT GQSONR FROM QSLTemp ORDER BY GQSONR");
        while (q.next())
            numbers << q.value(0).toInt();
        return numbers;
    }
};

TEST_F(QslPrintSelection, ActionListsAreReadAsNames)
{
    EXPECT_EQ(ParseActionList("\"Buro\",\"it's\""), QStringList({"Buro", "it's"}));
    // Blanks around an entry are dropped, a comma inside quotes belongs to the name, and a doubled
    // quote stands for one.
    EXPECT_EQ(ParseActionList(" Buro , \"a,b\" ,\"say \"\"hi\"\"\""),
              QStringList({"Buro", "a,b", "say \"hi\""}));
    EXPECT_TRUE(ParseActionList("").isEmpty());
}

TEST_F(QslPrintSelection, SelectionConditionsPickTheQSOs)
{
    struct Case {
        QStringList selection;
        QList<int> expected;
    };
    // Conditions narrow each other: in the third case band 5 leaves QSOs 1 and 3, both of their
    // modes are listed, and own QTH 2 leaves only 3.
    const Case cases[] = {
        {{}, {1, 2, 3}}, // no condition: every QSO
        {{"BandList=5"}, {1, 3}},
        {{"BandList=5", "ModeList=3,8", "QTHList=2"}, {3}},
        {{"ActionList=\"it's\""}, {2}},
        {{"ActionList=\"Buro\",\"it's\""}, {1, 2}},
        {{"QSLSend=0"}, {1, 3}},
        {{"QSLRecvd=1"}, {3}},
        {{"FromDate=01.03.2024"}, {3}},
        {{"ToDate=01.03.2024"}, {1, 2}},
        {{"FromDate=01.03.2024", "ToDate=31.03.2024"}, {3}},
        {{"FromDate=31.03.2024", "ToDate=01.03.2024"}, {1, 2, 3}}, // reversed: no date condition
    };
    for (const Case &c : cases) {
        QSOGroups().AddQSO(2, GroupIdQSLPrint); // an earlier selection is replaced
        EXPECT_EQ(SelectQSLPrintQSOs(MainConnection(), ProgramValues(), c.selection), c.expected.size())
            << c.selection.join(';').toStdString();
        EXPECT_EQ(Selected(), c.expected) << c.selection.join(';').toStdString();
    }
}

TEST_F(QslPrintSelection, StoredValuesAreBoundAndTheStatementIsKeptInTheProgramFolder)
{
    const QStringList selection = {"BandList=5", "ActionList=\"it's\",\"x) OR (1=1\""};
    // The band takes p1, so the two names become p2 and p3. QSO 2 has the action it's but is on
    // band 3, so nothing is selected.
    const TSelectionStatement st = BuildQSLPrintSelection(ProgramValues(), selection);
    EXPECT_FALSE(st.Text().contains("it's"));
    EXPECT_TRUE(st.Text().contains("L_QSL_ACTION in (:p2, :p3)")) << st.Text().toStdString();
    EXPECT_EQ(SelectQSLPrintQSOs(MainConnection(), ProgramValues(), selection), 0);

    QFile file(ProgramDir() + "QSLGRP.TXT");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(
        "INSERT INTO QSLTEMP (GQSONR) SELECT L_QSONR  FROM LogBook \n Where L_BandID in (:p1) \n"))
        << text.toStdString();
}

TEST_F(QslPrintSelection, AValueOfTheWrongFormLeavesTheSelectionEmpty)
{
    for (const char *bad : {"BandList=5) OR (1=1", "QSLSend=1 OR 1=1", "FromDate=32.13.2024"}) {
        // With QSO 1 already selected, the empty table shows that the old selection is gone
        // although the call throws.
        QSOGroups().AddQSO(1, GroupIdQSLPrint);
        EXPECT_THROW(SelectQSLPrintQSOs(MainConnection(), ProgramValues(), {bad}), TNKInputError) << bad;
        EXPECT_TRUE(Selected().isEmpty()) << bad;
    }
}

} // namespace
