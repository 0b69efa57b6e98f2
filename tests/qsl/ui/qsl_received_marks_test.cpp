/*
 * Calls TQSLReceivedMarks directly, without a window, and checks what marking a card received or
 * taking it back does to the log row, the reply group and the statistic held in memory. The rules
 * passed to MarkReceived decide about action and group, while a card already sent or a missing
 * partner QTH row overrides them. PrepareStatistic has to run before the first mark, because the
 * confirmations are read from that held report.
 */
#include "qsl/ui/qsl_received_marks.h"
#include "qsl/ui/qsl_statistic_fixture.h"

#include "country/band_list.h"
#include "country/mode_list.h"
#include "qso/qso_groups.h"
#include "stats/in_memory_statistics.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"

#include <gtest/gtest.h>

namespace {

using tnk::test::QslQso;

class ReceivedMarks : public tnk::test::QslStatisticTest {
protected:
    void SetUp() override
    {
        QslStatisticTest::SetUp();
        QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
        PrepareStatistic();
    }
    // Gives -1 for a key the report lacks, which keeps it apart from a key that is there with 0
    // confirmations.
    int Confirmation(const QString &key)
    {
        const TStatReportList *r = GetInMemoryStatisticController().Report(0);
        const int i = r->FindKey(key);
        return i < 0 ? -1 : r->KeyAt(i).entries.at(0).confirmed;
    }
    QVariant Field(int nr, const char *field)
    {
        return Scalar(QString("SELECT %1 FROM LOGBOOK WHERE L_QSONR = %2").arg(field).arg(nr));
    }
    // Counts the QSO's rows over all groups, so 0 means that it is in none.
    int InGroup(int nr)
    {
        return Scalar(QString("SELECT COUNT(*) FROM QSOGrp WHERE GQSONR = %1").arg(nr)).toInt();
    }
    TQSLReceivedMarks marks;
};

TEST_F(ReceivedMarks, ReceivedCardStampsTheDaySetsTheActionJoinsTheGroupAndConfirms)
{
    // In order: set the action, its text, add to a group, the group's number.
    const TQSLReceivedRules rules{true, "Reply", true, 1};
    ASSERT_TRUE(marks.MarkReceived(1, true, rules, QDate(2026, 12, 1)));
    EXPECT_EQ(Field(1, "L_QSL_RECEIVED").toInt(), 1);
    EXPECT_TRUE(Field(1, "L_QSL_Received_date").isValid());
    EXPECT_EQ(Field(1, "L_QSL_ACTION").toString(), "Reply");
    EXPECT_EQ(InGroup(1), 1);
    EXPECT_EQ(Confirmation("DL"), 1);
    // Again: nothing changes.
    EXPECT_FALSE(marks.MarkReceived(1, true, rules, QDate(2026, 12, 2)));
    EXPECT_EQ(Confirmation("DL"), 1);

    // Taking the card back is a change of its own, so it returns true, and it needs no day.
    ASSERT_TRUE(marks.MarkReceived(1, false, rules));
    EXPECT_EQ(Field(1, "L_QSL_RECEIVED").toInt(), 0);
    EXPECT_TRUE(Field(1, "L_QSL_Received_date").isNull());
    EXPECT_EQ(InGroup(1), 0);
    EXPECT_EQ(Confirmation("DL"), 0);
}

TEST_F(ReceivedMarks, SentCardsAndEmptyActionsAreLeftAlone)
{
    // Card already sent: no action, out of the group.
    Exec("INSERT INTO QSOGrp (GQSONR, QGRPID) VALUES (2, 1)");
    // QSO 2 is put into the group by hand first, so that its removal can be seen. The call still
    // returns true because the received mark itself changed.
    ASSERT_TRUE(marks.MarkReceived(2, true, {true, "Reply", true, 1}));
    EXPECT_TRUE(Field(2, "L_QSL_ACTION").toString().isEmpty());
    EXPECT_EQ(InGroup(2), 0);
    // An empty action and group 0 change nothing.
    Exec("UPDATE LOGBOOK SET L_QSL_ACTION = 'Keep' WHERE L_QSONR = 1");
    ASSERT_TRUE(marks.MarkReceived(1, true, {true, "", true, 0}));
    EXPECT_EQ(Field(1, "L_QSL_ACTION").toString(), "Keep");
    EXPECT_EQ(InGroup(1), 0);
    // Without the partner's QTH row no statistic changes.
    ASSERT_TRUE(marks.MarkReceived(3, true, {}));
    EXPECT_EQ(Confirmation("VK"), -1); // a change would have added the key
    // This 1 comes from the card of QSO 1 marked above; QSO 3 has added nothing to it.
    EXPECT_EQ(Confirmation("DL"), 1);
}

} // namespace
