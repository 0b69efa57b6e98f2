#include "core/base/exceptions.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "qsl/qsl_action.h"
#include "qsl/qsl_info.h"
#include "qsl/qsl_proposal.h"
#include "qsl_fixture.h"

#include <gtest/gtest.h>

namespace {

using tnk::test::QslQso;

class QslRules : public tnk::test::QslTest {
protected:
    void Rules(const QString &first, const QString &band, const QString &mode, const QString &normal,
               bool byQth = false)
    {
        FreeQSLAction(); // it saves its own rules on the way
        const QString s = "QSLRules";
        SettingsIni().WriteString(s, "First", first);
        SettingsIni().WriteString(s, "Band", band);
        SettingsIni().WriteString(s, "Mode", mode);
        SettingsIni().WriteString(s, "normal", normal);
        SettingsIni().WriteBool(s, "QSLbyQTH", byQth);
    }
    QStringList Section(const QString &name)
    {
        QStringList lines;
        SettingsIni().ReadSectionValues(name, &lines);
        return lines;
    }
};

struct ProposalCase {
    const char *name;
    TQSLProposalInput input;
    const char *first; // the First rule as stored
    const char *expected;
    bool setsCallbookManager;
};

// Call 1 was worked on 20m CW (band 5, mode 3) from own QTH 1.
TEST_F(QslRules, ProposalFollowsTheRuleOfTheQSO)
{
    AddQso(QslQso(1).Call(1).Band(5).Mode(3));
    const auto qso = [](bool first, int band, int mode, const char *manager, const char *cbManager = "",
                        bool incomplete = false) {
        TQSLProposalInput in;
        in.FirstQSO = first;
        in.CallID = first ? 0 : 1;
        in.BandID = band;
        in.ModeID = mode;
        in.MyQTHID = 1;
        in.PartnerQTHID = 1;
        in.Manager = manager;
        in.CallbookManager = cbManager;
        in.Incomplete = incomplete;
        return in;
    };
    const ProposalCase cases[] = {
        {"new call, direct", qso(true, 5, 3, ""), "A,B", "A", false},
        {"new call, manager", qso(true, 5, 3, "DL9MGR"), "A,B", "B", true},
        {"manager already in the call book", qso(true, 5, 3, "DL9MGR", "DL8OLD"), "A,B", "B", false},
        {"incomplete with manager", qso(true, 5, 3, "DL9MGR", "", true), "A,B", "N", false},
        {"new band", qso(false, 7, 3, ""), "A,B", "BD", false},
        {"new mode on the band", qso(false, 5, 8, "DL9MGR"), "A,B", "MM", true},
        {"worked on band and mode", qso(false, 5, 3, ""), "A,B", "N", false},
        {"rule without comma, managed", qso(true, 5, 3, "DL9MGR"), "QSLACTSEND", "", true},
    };
    for (const ProposalCase &c : cases) {
        Rules(c.first, "BD,BM", "MD,MM", "N,NM");
        ResetQSLInfo();
        TQSLActionProposal proposal(MainConnection());
        const TQSLProposal p = proposal.Propose(c.input);
        EXPECT_TRUE(p.WriteAction) << c.name;
        EXPECT_EQ(p.Action, QString(c.expected)) << c.name;
        EXPECT_EQ(p.SetCallbookManager, c.setsCallbookManager) << c.name;
    }
}

TEST_F(QslRules, OperatorsActionIsNeverReplaced)
{
    Rules("First,FirstM", "Band,BandM", "Mode,ModeM", "Std,StdM");
    TQSLProposalInput in;
    in.FirstQSO = true;
    TQSLActionProposal proposal(MainConnection());
    EXPECT_EQ(proposal.Propose(in).Action, "First");
    // The field still holds the proposal (in another case): the next one replaces it.
    in.Action = "FIRST";
    in.Manager = "DL9MGR";
    TQSLProposal p = proposal.Propose(in);
    EXPECT_TRUE(p.WriteAction);
    EXPECT_EQ(p.Action, "FirstM");
    // A text of the operator's stays, whatever changes.
    in.Action = "Buro";
    in.Manager.clear();
    EXPECT_FALSE(proposal.Propose(in).WriteAction);
    // Changed back to the last proposal, it follows the rules again.
    in.Action = "firstm";
    EXPECT_TRUE(proposal.Propose(in).WriteAction);

    // Picked in the box: no proposal is written until the next QSO.
    proposal.OperatorChose();
    in.Action = "First";
    p = proposal.Propose(in);
    EXPECT_FALSE(p.WriteAction);
    in.Manager = "DL9MGR";
    EXPECT_FALSE(proposal.Propose(in).WriteAction);
    proposal.NewQSO();
    in.Action = "Direkt";
    EXPECT_TRUE(proposal.Propose(in).WriteAction);
}

TEST_F(QslRules, CheckWorkedCountsPerOwnQthOnlyWhenAsked)
{
    AddQso(QslQso(1).Call(1).Band(5).Mode(3).MyQth(2));
    TQSLINFO &info = QSLInfo();

    // Not per QTH: a call never worked is no first QSO, only new on band and band-mode.
    Rules("A", "B", "M", "N", false);
    info.CheckWorked(MainConnection(), 9, 5, 3, 1, 0);
    EXPECT_FALSE(info.FirstQSO());
    EXPECT_TRUE(info.IsNewBand());
    EXPECT_TRUE(info.IsNewBandMode());
    // Worked from QTH 2 counts for QTH 1 too.
    info.CheckWorked(MainConnection(), 1, 5, 3, 1, 0);
    EXPECT_FALSE(info.IsNewBand());
    EXPECT_FALSE(info.IsNewBandMode());
    // The same five arguments ask the log no second time.
    const int queries = info.QueryCount();
    info.CheckWorked(MainConnection(), 1, 5, 3, 1, 0);
    EXPECT_EQ(info.QueryCount(), queries);
    info.CheckWorked(MainConnection(), 1, 5, 8, 1, 0);
    EXPECT_EQ(info.QueryCount(), queries + 1);
    EXPECT_FALSE(info.IsNewBand());
    EXPECT_TRUE(info.IsNewBandMode());

    // Per QTH: worked only from another own QTH is a first QSO.
    Rules("A", "B", "M", "N", true);
    info.ClearCache();
    info.CheckWorked(MainConnection(), 1, 5, 3, 1, 0);
    EXPECT_TRUE(info.FirstQSO());
    EXPECT_TRUE(info.IsNewBand());
    // From the QTH it was worked at, with the partner's QTH: known.
    info.CheckWorked(MainConnection(), 1, 5, 3, 2, 1);
    EXPECT_FALSE(info.FirstQSO());
    EXPECT_FALSE(info.IsNewBandMode());
    // Another partner QTH of the station at that own QTH: first again.
    info.CheckWorked(MainConnection(), 1, 5, 3, 2, 77);
    EXPECT_TRUE(info.FirstQSO());
    // Own QTH 0 puts no condition on the own QTH (nor on the partner's).
    info.CheckWorked(MainConnection(), 1, 5, 3, 0, 77);
    EXPECT_FALSE(info.FirstQSO());
    EXPECT_FALSE(info.IsNewBandMode());
}

TEST_F(QslRules, GridShowsSentAndConfirmedPerBandAndMode)
{
    // 20m CW card sent, 20m RTTY confirmed by LoTW; the other country's QSO of the call is left out.
    AddQso(QslQso(1).Call(1).Band(5).Mode(3).Sent().Dxcc("O\"X"));
    AddQso(QslQso(2).Call(1).Band(5).Mode(8).Lotw().Dxcc("O\"X"));
    AddQso(QslQso(3).Call(1).Band(3).Mode(3).Card(1).Dxcc("DL"));
    TQSLGrid grid = QSLInfo().FillQSLGrid(MainConnection(), 1, "O\"X");
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells[0], QStringList({"", "CW", "RTTY"}));
    EXPECT_EQ(grid.Cells[1], QStringList({"20m", "S", "R"}));

    // Without a country every band row appears, in band-id order.
    grid = QSLInfo().FillQSLGrid(MainConnection(), 1, "");
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cells[1], QStringList({"40m", "R", ""}));
    EXPECT_EQ(grid.Cells[2], QStringList({"20m", "S", "R"}));

    for (const qint32 call : {-1, 0, 42}) {
        grid = QSLInfo().FillQSLGrid(MainConnection(), call, "");
        EXPECT_EQ(grid.RowCount(), 1) << call;
        EXPECT_EQ(grid.ColumnCount(), 1) << call;
        EXPECT_TRUE(grid.Cells[0][0].isEmpty()) << call;
    }
}

TEST_F(QslRules, ActionListKeepsOnlyUnusedNamesInTheSettings)
{
    ProgramValues().LanguageName = "English";
    AddQso(QslQso(1).Action("Buro"));
    TQSLAction &actions = GetQSLAction();
    // Nothing stored yet: the four defaults, and what the log uses.
    EXPECT_EQ(actions.Actions,
              QStringList({"Buro", "QSLACTDIRECT", "QSLACTNONE", "QSLACTSEND", "QSLACTVIA"}));

    actions.AddAction("ABCDEFGHIJK");
    EXPECT_TRUE(actions.Actions.contains("ABCDEFGHIJ"));
    QStringList stored = Section("QSLAction.English");
    EXPECT_TRUE(stored.contains("0=ABCDEFGHIJ")) << stored.join('|').toStdString();
    EXPECT_FALSE(stored.join('|').contains("Buro"));

    // A name that a QSO uses comes back; another one goes.
    actions.DeleteAction("buro");
    EXPECT_TRUE(actions.Actions.contains("Buro"));
    actions.DeleteAction("QSLACTVIA");
    EXPECT_FALSE(actions.Actions.contains("QSLACTVIA"));
    EXPECT_FALSE(Section("QSLAction.English").join('|').contains("QSLACTVIA"));

    // A language switch: the object saves under the section it read, the next one reads the new one.
    actions.AddAction("Eigen");
    ProgramValues().LanguageName = "Deutsch";
    FreeQSLAction();
    EXPECT_TRUE(Section("QSLAction.English").join('|').contains("Eigen"));
    EXPECT_TRUE(Section("QSLAction.Deutsch").isEmpty());
    EXPECT_FALSE(GetQSLAction().Actions.contains("Eigen"));
    ProgramValues().LanguageName.clear();
}

TEST_F(QslRules, RulesAreReadAndWrittenAsPairs)
{
    Rules("A,B", "QSLACTSEND", "", "N,M");
    TQSLAction &a = GetQSLAction();
    EXPECT_EQ(a.RuleAction(TQSLRule::First, false), "A");
    EXPECT_EQ(a.RuleAction(TQSLRule::First, true), "B");
    EXPECT_EQ(a.RuleAction(TQSLRule::Band, false), "QSLACTSEND");
    EXPECT_EQ(a.RuleAction(TQSLRule::Band, true), "");
    // An empty value gives the default for both.
    EXPECT_EQ(a.RuleAction(TQSLRule::Mode, true), "QSLACTSEND");
    a.RuleAction(TQSLRule::Normal, true) = "Via";
    a.QSLbyQTH = true;
    FreeQSLAction();
    EXPECT_EQ(SettingsIni().ReadString("QSLRules", "normal"), "N,Via");
    EXPECT_EQ(SettingsIni().ReadString("QSLRules", "QSLbyQTH"), "1");
    EXPECT_TRUE(GetQSLAction().QSLbyQTH);
}

// The object works on the settings its source gives: another settings object means another object, and
// the first one is not saved into settings that may be gone.
TEST_F(QslRules, RulesFollowTheSettingsTheSourceGives)
{
    Rules("A,B", "", "", "N,M");
    GetQSLAction().RuleAction(TQSLRule::Normal, false) = "Unsaved";
    TSpecialINI other(home->file("other.ini"));
    other.WriteString("QSLRules", "First", "O1,O2");
    SetQSLActionSource([&] { return TQSLActionState{other, MainConnection(), ProgramValues()}; });
    EXPECT_EQ(GetQSLAction().RuleAction(TQSLRule::First, true), "O2");
    EXPECT_EQ(SettingsIni().ReadString("QSLRules", "normal"), "N,M");

    GetQSLAction().RuleAction(TQSLRule::Normal, true) = "Via";
    FreeQSLAction();
    EXPECT_EQ(other.ReadString("QSLRules", "normal"), "QSLACTNONE,Via");
    EXPECT_EQ(SettingsIni().ReadString("QSLRules", "normal"), "N,M");

    // The reset saves on its way; then there is nothing to read or save.
    GetQSLAction().RuleAction(TQSLRule::Normal, true) = "Last";
    ResetQSLAction();
    EXPECT_EQ(other.ReadString("QSLRules", "normal"), "QSLACTNONE,Last");
    EXPECT_THROW(GetQSLAction(), TNKException);
}

} // namespace
