/*
 * Runs the bulk change of one log column against a small database and checks the result, the
 * stored rows and the message boxes. Each test passes a scripted answer in place of the value
 * question, and the fixture notes which kind of question was asked. The confirmation is answered
 * from the list in answers, while boxes collects what was shown, so both have to be set up before
 * the call. Together the tests cover the ways a change can end: written, nothing to change,
 * cancelled, refused, declined or no records.
 */
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "country/band_list.h"
#include "logview/chosen_qsos.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"
#include "qso/qso_groups.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace tnk::logview;

namespace {

// Four QSOs: 1 and 2 from own station 1, 3 from own station 2, 4 from own station 2 as well.
class ChosenQSOsTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        // The explicit return type matters: without it the lambda would return a copy instead of a
        // reference to the form.
        QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
        if (!MainConnection().Jet().tableExists("GRPTemp"))
            Exec("CREATE TABLE GRPTemp (GQSONR INTEGER NOT NULL PRIMARY KEY)");
        // Both stations carry the same call, so a change of one row shows that the row is found
        // through the QSO's station and not through the old call.
        Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL) VALUES (2, 'Portable', 'DL1OLD')");
        Exec("UPDATE MYQTH SET MY_CALL = 'DL1OLD' WHERE MY_QTHID = 1");
        // Both uses of %1 take the number and %2 takes the station: number 3 gives QSO 3 with call
        // DL3AA at station 2.
        for (int nr = 1; nr <= 4; ++nr)
            Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, "
                         "L_MyQTHID, "
                         "L_DISTANZ, L_QSL_ACTION) VALUES (%1, 'DL%1AA', 1, 0, 1, 1, %2, 100, 'B')")
                     .arg(nr)
                     .arg(nr <= 2 ? 1 : 2));
    }
    void TearDown() override
    {
        // The default locale holds for the whole process, so the German one set by the date test
        // must not reach later tests.
        QLocale::setDefault(QLocale::c());
        DataModuleTest::TearDown();
    }

    // Answers the value question with `value` (nullopt: cancel) and records what was asked.
    TBulkValueAsker Answer(std::optional<QString> value)
    {
        // The value is captured by copy, since the asker outlives this call; the fixture is
        // reached through this and must outlive the asker.
        return [this, value](const TBulkTarget &target, const QString &) {
            asked.push_back(target.source);
            return value;
        };
    }

    // Collects the first column of each row in query order, so statements that return several rows
    // need an order by to compare reliably.
    QVariantList Column(const QString &sql)
    {
        QVariantList values;
        auto rows = MainConnection().Jet().query(sql);
        while (rows.next())
            values << rows.value(0);
        return values;
    }

    std::vector<TValueSource> asked;
};

// The cases share one log and run in order, so each sees what earlier ones wrote. The cancelled
// picker expects B in every row and therefore has to come before the case that sets them all to D.
TEST_F(ChosenQSOsTest, ChangesOnlyWhatTheColumnAndChoiceAllow)
{
    const qint64 band20 = GetBandList().BandIDOfName("20m");
    // The rows start with band 1, so the id of 20m must differ from it for the change to be
    // visible.
    ASSERT_GT(band20, 1);
    struct Case {
        const char *name;
        const char *expression;
        QStringList chosen;
        std::optional<QString> value;
        TBulkResult result;
        const char *check;                  // statement whose column lists the state afterwards
        QVariantList expected;              // its rows
        std::optional<TValueSource> source; // the way the value was asked, nullopt when not asked
    };
    const std::vector<Case> cases = {
        {"band name writes the band id",
         "BANDS.BAND",
         {"1", "3"},
         "20m",
         TBulkResult::Written,
         "select L_BANDID from LOGBOOK order by L_QSONR",
         {band20, 1, band20, 1},
         TValueSource::Band},
        {"call is fixed",
         "QSO.L_CALL",
         {"1"},
         "X",
         TBulkResult::Nothing,
         "select L_CALL from LOGBOOK where L_QSONR = 1",
         {"DL1AA"},
         std::nullopt},
        {"number is fixed",
         "L_QSONR",
         {"1"},
         "9",
         TBulkResult::Nothing,
         "select count(*) from LOGBOOK where L_QSONR = 9",
         {0},
         std::nullopt},
        {"callbook column is fixed",
         "C.C_NAME",
         {"1"},
         "X",
         TBulkResult::Nothing,
         "select count(*) from CALLBOOK",
         {0},
         std::nullopt},
        {"picker cancel writes nothing",
         "L_QSL_ACTION",
         {"1", "2"},
         std::nullopt,
         TBulkResult::Cancelled,
         "select L_QSL_ACTION from LOGBOOK order by L_QSONR",
         {"B", "B", "B", "B"},
         TValueSource::QSLAction},
        {"QSL action on all rows",
         "L_QSL_ACTION",
         {"1", "2", "3", "4"},
         "D",
         TBulkResult::Written,
         "select L_QSL_ACTION from LOGBOOK order by L_QSONR",
         {"D", "D", "D", "D"},
         TValueSource::QSLAction},
        {"own call changes the station rows used",
         "MY.MY_CALL",
         {"3"},
         "DL1NEW",
         TBulkResult::Written,
         "select MY_CALL from MYQTH order by MY_QTHID",
         {"DL1OLD", "DL1NEW"},
         TValueSource::Text},
        {"number that does not parse",
         "L_DISTANZ",
         {"1"},
         "abc",
         TBulkResult::Refused,
         "select L_DISTANZ from LOGBOOK where L_QSONR = 1",
         {100},
         TValueSource::Text},
        {"QSOs gone count nothing",
         "L_DISTANZ",
         {"77", "78"},
         "5",
         TBulkResult::NoRecords,
         "select count(*) from LOGBOOK where L_DISTANZ = 5",
         {0},
         TValueSource::Text},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Questions and boxes are cleared for each case, or the counts below would include those
        // of earlier cases.
        asked.clear();
        boxes.clear();
        answers = {TMsgBox::Yes};
        EXPECT_EQ(BulkChangeQSOs(MainConnection().Jet(), "Caption", c.expression, c.chosen, Answer(c.value)),
                  c.result);
        EXPECT_EQ(Column(c.check), c.expected);
        // A fixed column is turned down before any value is asked for. A number that doesn't parse
        // and QSOs that are gone show up only after the question.
        if (c.source) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked.front(), *c.source);
        } else {
            EXPECT_TRUE(asked.empty());
        }
        if (c.result == TBulkResult::Nothing || c.result == TBulkResult::Refused) {
            ASSERT_EQ(boxes.size(), 1u);
        }
        // Numbers 77 and 78 match none of the four QSOs. The only box is the notice, so no
        // confirmation is asked.
        if (c.result == TBulkResult::NoRecords) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes.front().text, TranslateText("UPNOREC"));
        }
        // The one box of a successful change is the Yes/No question, answered with the Yes set
        // above.
        if (c.result == TBulkResult::Written) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes.front().buttons, TMsgBox::Yes | TMsgBox::No);
        }
    }
}

TEST_F(ChosenQSOsTest, RefusalNamesTheFieldAndNoAnswerWritesNothing)
{
    EXPECT_EQ(BulkChangeQSOs(MainConnection().Jet(), "Call", "L_CALL", {"1"}, Answer("X")),
              TBulkResult::Nothing);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text, FormatWithText(TranslateText("FLDNOTUPDT"), "L_CALL"));

    boxes.clear();
    // The value 7 parses and both QSOs exist, so only this No keeps it from being written.
    answers = {TMsgBox::No};
    EXPECT_EQ(BulkChangeQSOs(MainConnection().Jet(), "Dist", "L_DISTANZ", {"1", "2"}, Answer("7")),
              TBulkResult::Declined);
    ASSERT_EQ(boxes.size(), 1u);
    // Only the start of the warning is compared; it names the two chosen QSOs and the table.
    EXPECT_TRUE(boxes.front().text.startsWith(FormatWithTexts(TranslateText("UPWARN1"), {"2", "LOGBOOK"})));
    EXPECT_EQ(Scalar("select count(*) from LOGBOOK where L_DISTANZ = 7").toInt(), 0);
}

TEST_F(ChosenQSOsTest, DateInTheSystemsShortFormatIsStoredAsDate)
{
    // In the German order 01.03.2005 is 1 March; read with the month first it would be 3 January.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    answers = {TMsgBox::Yes};
    ASSERT_EQ(
        BulkChangeQSOs(MainConnection().Jet(), "Gesendet", "L_QSL_Send_date", {"2"}, Answer("01.03.2005")),
        TBulkResult::Written);
    EXPECT_EQ(asked, std::vector<TValueSource>{TValueSource::Date});
    const QVariant stored = Scalar("select L_QSL_Send_date from LOGBOOK where L_QSONR = 2");
    EXPECT_EQ(tnk::jet::jetDateToDate(stored.toDouble()), QDate(2005, 3, 1));
    // Exactly one row has a date, so the change stayed with QSO 2.
    EXPECT_EQ(Scalar("select count(*) from LOGBOOK where L_QSL_Send_date is not null").toInt(), 1);
}

} // namespace
