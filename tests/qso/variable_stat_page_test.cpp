#include "qso/qso_entry_services.h"
#include "qso/variable_stat_page.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// The variable statistics of the test: DOK finds its keys through the call (DL1ABC: G21), WAB does
// not; QSO 5 has keys stored for both.
class VariableStatPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        TQsoEntryServices &s = QsoEntryServices();
        s.VarStatNames = [this] { return names; };
        s.VarStatKeyByCall = [](const QString &call, const QString &name) {
            return call == "DL1ABC" && name == "DOK" ? QString("G21") : QString();
        };
        s.VarStatKeyOfQSO = [this](qint32 nr, const QString &name) -> std::optional<QString> {
            const QString at = QString::number(nr) + '/' + name;
            return stored.contains(at) ? std::optional<QString>(stored.value(at)) : std::nullopt;
        };
        s.VarStatSetKey = [this](qint32 nr, const QString &name, const QString &key) {
            written << QString("%1/%2=%3").arg(nr).arg(name, key);
        };
    }
    void TearDown() override { ResetQsoEntryServices(); }

    QStringList Values() const
    {
        QStringList values;
        for (const TVarStatPage::TRow &row : page.Rows())
            values << row.Name + '=' + row.Value;
        return values;
    }
    // What the window does for each refresh of its panes.
    void Show(const QString &call, qint32 nr)
    {
        page.ShowStatistics(call);
        page.LoadQSO(nr);
    }

    QStringList names{"DOK", "WAB"};
    QMap<QString, QString> stored{{"5/DOK", "G21"}, {"5/WAB", "SU55"}};
    QStringList written;
    TVarStatPage page;
};

} // namespace

TEST_F(VariableStatPage, ANewQSOSavesTheCallsProposalsUnderItsNewNumber)
{
    Show("DL1ABC", -1);
    EXPECT_EQ(Values(), (QStringList{"DOK=G21", "WAB="}));
    page.SaveQSO(0); // no number yet: nothing can be written
    EXPECT_TRUE(written.isEmpty());
    page.SaveQSO(42);
    EXPECT_EQ(written, QStringList{"42/DOK=G21"});

    // Without a call there is nothing to propose.
    Show("", 0);
    EXPECT_EQ(Values(), (QStringList{"DOK=", "WAB="}));
}

TEST_F(VariableStatPage, AStoredQSOShowsItsKeysAndWritesOnlyWhatTheOperatorChanged)
{
    Show("DL1ABC", 5);
    EXPECT_EQ(Values(), (QStringList{"DOK=G21", "WAB=SU55"}));
    page.SetValue(1, "SU56");
    page.SetValue(0, "");
    // A refresh of the panes while the operator edits keeps the edits.
    Show("DL1ABC", 5);
    EXPECT_EQ(Values(), (QStringList{"DOK=", "WAB=SU56"}));
    page.SaveQSO(5);
    EXPECT_EQ(written, (QStringList{"5/DOK=", "5/WAB=SU56"}));
    written.clear();
    page.SaveQSO(5);
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(VariableStatPage, AStoredQSOMetAgainAfterANewOneShowsItsOwnKeys)
{
    stored["5/DOK"] = "P01";
    Show("DL1ABC", 5);
    Show("DL1ABC", 0);
    EXPECT_EQ(Values(), (QStringList{"DOK=G21", "WAB="}));
    // Back to QSO 5: its stored keys, not the new QSO's proposals, and nothing to write.
    Show("DL1ABC", 5);
    EXPECT_EQ(Values(), (QStringList{"DOK=P01", "WAB=SU55"}));
    page.SaveQSO(5);
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(VariableStatPage, AStatisticNewToTheListIsReadWhileTheOthersKeepTheirEdits)
{
    names = {"DOK"};
    Show("DL1ABC", 5);
    page.SetValue(0, "B01");
    names = {"DOK", "WAB"};
    Show("DL1ABC", 5);
    EXPECT_EQ(Values(), (QStringList{"DOK=B01", "WAB=SU55"}));
    // Another call starts every row afresh.
    Show("DK2XY", 0);
    EXPECT_EQ(Values(), (QStringList{"DOK=", "WAB="}));
}
