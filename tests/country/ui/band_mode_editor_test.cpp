// The band, mode and band-plan editors and the band/frequency conflict dialog, driven through their
// named controls on a new log database.

#include "country/ui/band_mode_editor_form.h"
#include "country/ui/band_plan_form.h"
#include "support/widget_probe.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"
#include "core/db/log_schema.h"
#include "core/db/stat_schema.h"
#include "core/seams/country_seam.h"
#include "core/seams/not_available.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "country/ui/country_services.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

using namespace tnk::test;

namespace {

// The button's directly connected slots have run when this returns, so a test can check the result
// on the next line.
void click(QWidget *window, const char *name)
{
    control<QPushButton>(window, name)->click();
}

// Makes the grid's row whose first column reads `text` current; false when there is none.
bool pickRow(QTableView *grid, const QString &text)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->model()->index(row, 0).data().toString() == text) {
            grid->setCurrentIndex(grid->model()->index(row, 0));
            return true;
        }
    return false;
}

// Looks for the whole text, so a shorter name cannot find a longer one. Gives null when the band
// is not listed; tests that use the item directly rely on its being there.
QListWidgetItem *checkItem(QWidget *window, const QString &text)
{
    const auto found = control<QListWidget>(window, "CheckList")->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Gives each test new log and statistics databases with two band groups of its own. Message boxes
// do not open: their texts are collected in `asked` and they return `answer`, which a test changes
// between steps. Band list, mode list, settings and database module are global, so they are reset
// before and after each test.
class BandEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<tnk::test::TempHome>();
        ResetSettingsIni();
        ResetDBForm();
        // The loaded lists outlive a test; without this they could still describe the database of
        // the one before.
        FreeBandList();
        FreeModeList();
        ResetQRGBandChoice();
        const QString log = home->file("TKLOG.MDB");
        const QString stat = home->file("DEZOZIV.MDB");
        CreateNewLogDatabase(log);
        CreateNewStatDatabase(stat);
        DBForm().MTNKDB->SetDatabase(log);
        // The upgrade hook is switched off for this one Connect and set again right after, since
        // it is global too.
        LogDBUpgradeHook() = nullptr;
        DBForm().Connect(SettingsIni());
        LogDBUpgradeHook() = RunLogDBUpgrade;
        MainConnection().CreateLinkedTable(stat, "INF_TNKCONST");
        // Mine (90) holds the bands 4 and 6, which are 30m and 17m, with the rule '&'. Other (91)
        // holds only band 2, 80m, with '|'. The member strings expected in the tests start from
        // these rows.
        Exec("INSERT INTO REPBNAME VALUES (90, 'Mine')");
        Exec("INSERT INTO REPBAND VALUES (90, 4, '&')");
        Exec("INSERT INTO REPBAND VALUES (90, 6, '&')");
        Exec("INSERT INTO REPBNAME VALUES (91, 'Other')");
        Exec("INSERT INTO REPBAND VALUES (91, 2, '|')");
        // The groups above were written straight to the tables, so the band list has to be told to
        // rebuild.
        GetBandList().RebuildGroups(true);
        // Scalar takes the first row, here the band with the highest id, so topName and topId
        // describe the same band.
        topName = Scalar("select BAND from BANDS order by BANDID desc").toString();
        topId = Scalar("select max(BANDID) from BANDS").toInt();
    }
    // The database is released before home.reset() removes the folder with its files.
    void TearDown() override
    {
        FreeBandList();
        FreeModeList();
        ResetSeams();
        ResetDBForm();
        ResetSettingsIni();
        home.reset();
    }
    void Exec(const QString &sql) { MainConnection().Execute(sql); }
    QVariant Scalar(const QString &sql) { return MainConnection().Scalar(sql); }
    // Gives a group's members in id order, each as id and rule, for example "4&,6&". A group that
    // does not exist gives an empty text, as one without members does.
    QString Members(const QString &group)
    {
        tnk::jet::Query q = MainConnection().OpenQuery("SELECT m.ID, m.OP FROM RepBName n, RepBand m WHERE "
                                                       "n.RepID = m.RepID AND n.Name = :N ORDER BY m.ID",
                                                       {{"N", group}});
        QStringList ids;
        while (q.next())
            ids << q.value(0).toString() + q.value(1).toString();
        return ids.join(',');
    }

    // A pointer, so that the folder can be created in SetUp and removed at a fixed point of
    // TearDown, not just when the fixture is destroyed.
    std::unique_ptr<tnk::test::TempHome> home;
    QStringList asked;
    QString topName; // the band with the highest id
    int topId = 0;
    TMsgBox::StandardButton answer = TMsgBox::Yes;
    // The answer is read when a box is asked for, not when the hook is installed, so setting
    // `answer` takes effect at once.
    TDialogHookScope hooks{[this](const TMessageBoxRequest &r) {
        asked << r.text;
        return answer;
    }};
};

} // namespace

TEST_F(BandEditorTest, BandRowsAreCheckedANewBandJoinsItsGroupsAndABandInUseStays)
{
    // Band 5 is 20m; this one QSO makes it a band in use.
    Exec("INSERT INTO LOGBOOK (L_QSONR, L_CALLID, L_CALL, L_CONDID, L_BANDID, L_MODEID) "
         "VALUES (1, 1, 'DL1ABC', 0, 5, 3)");
    // Makes the editor reachable through CountrySeam(), the way the test opens it below.
    RegisterCountryServices();
    // Set only inside the dialog handler. If the editor were never opened, the checks in there
    // would not run at all, and this flag would still be false.
    bool checked = false;
    // The second function runs in place of the modal dialog: it works the controls and returns the
    // result, and then ShowBandEditor comes back. The first repeats the fixture's handler, because
    // this scope takes over the message boxes as well.
    TDialogHookScope modal(
        [this](const TMessageBoxRequest &r) {
            asked << r.text;
            return answer;
        },
        [&](QDialog &form) {
            auto *grid = control<QTableView>(&form, "DBGrid1");
            // a band that a QSO uses
            EXPECT_TRUE(pickRow(grid, "20m"));
            click(&form, "DeleteBtn");
            // value() gives an empty text when nothing was asked, so a missing message fails the
            // check without reading past the list.
            EXPECT_EQ(asked.value(0), "Band QSODelete");
            EXPECT_EQ(Scalar("select count(*) from BANDS where BANDID = 5").toInt(), 1);
            // one that none uses
            EXPECT_TRUE(pickRow(grid, topName));
            click(&form, "DeleteBtn");
            EXPECT_EQ(Scalar(QStringLiteral("select count(*) from BANDS where BANDID = %1").arg(topId)).toInt(), 0);

            click(&form, "NewBtn");
            type(control<QLineEdit>(&form, "BandEdit"), "99m");
            // Equal limits are an empty range and are refused, as an empty name is further down.
            // After each refusal the row stays in the insert state, so the test corrects single
            // fields and saves again.
            type(control<QLineEdit>(&form, "LowFreqEdit"), "60000");
            type(control<QLineEdit>(&form, "HighFreqEdit"), "60000");
            click(&form, "SaveBtn");
            EXPECT_EQ(asked.value(1), "BTQRGRange");
            auto &table = static_cast<TBandModeForm &>(form).Editor().Table;
            EXPECT_EQ(table.State(), tnk::dataset::DataSetState::Insert);
            type(control<QLineEdit>(&form, "BandEdit"), "");
            click(&form, "SaveBtn");
            EXPECT_EQ(asked.value(2), "FldRequired");
            type(control<QLineEdit>(&form, "BandEdit"), "99m");
            type(control<QLineEdit>(&form, "HighFreqEdit"), "60100");
            click(&form, "SaveBtn");
            EXPECT_EQ(table.State(), tnk::dataset::DataSetState::Browse);
            // The three are the band in use, the range and the missing name. Deleting the unused
            // band and the successful save asked nothing.
            EXPECT_EQ(asked.size(), 3);
            // the id of the deleted band is free again
            EXPECT_EQ(control<QLineEdit>(&form, "IDEdit")->text(), QString::number(topId));
            // The group page's list must already know the new band before that page is shown, and
            // still know it afterwards.
            checked = checkItem(&form, "99m") != nullptr;
            control<QTabWidget>(&form, "PageControl1")->setCurrentIndex(1);
            EXPECT_NE(checkItem(&form, "99m"), nullptr);
            click(&form, "GroupOKBtn");
            return form.result();
        });
    CountrySeam().ShowBandEditor();
    EXPECT_TRUE(checked);
    EXPECT_EQ(Scalar(QStringLiteral("select LOW_FREQ from BANDS where BANDID = %1").arg(topId)).toInt(), 60000);
    // The new band has a group of its own name with itself as the only member, and it has joined
    // ALLBands.
    EXPECT_EQ(Members("99m"), QString::number(topId) + "|");
    EXPECT_TRUE(Members("ALLBands").split(',').contains(QString::number(topId) + "|"));
    // The band list in memory knows the band as well, not only the table.
    EXPECT_EQ(GetBandList().BandIDOfName("99m"), topId);
}

TEST_F(BandEditorTest, ANewBandGivenTheIdOfADeletedOneInheritsNoneOfItsGroups)
{
    // the top band has the highest id, which the next new band gets again
    Exec("INSERT INTO REPBNAME VALUES (92, 'Top')");
    // Band 2 is in the group too, so Top would still have a member once the highest band is gone.
    Exec("INSERT INTO REPBAND VALUES (92, 2, '|')");
    Exec(QStringLiteral("INSERT INTO REPBAND VALUES (92, %1, '|')").arg(topId));
    RegisterCountryServices();
    TDialogHookScope modal(
        [this](const TMessageBoxRequest &r) {
            asked << r.text;
            return answer;
        },
        [&](QDialog &form) {
            EXPECT_TRUE(pickRow(control<QTableView>(&form, "DBGrid1"), topName));
            click(&form, "DeleteBtn");
            EXPECT_EQ(Scalar(QStringLiteral("select count(*) from BANDS where BANDID = %1").arg(topId)).toInt(), 0);
            // the groups that had it go with it, before the id can be given out again
            EXPECT_EQ(Scalar(QStringLiteral("select count(*) from RepBand where ID = %1").arg(topId)).toInt(), 0);
            // Top disappears as a whole although band 2 was left in it, and so does the group
            // named after the band. Mine never held the band and keeps its members.
            EXPECT_TRUE(Scalar("select RepID from RepBName where Name = 'Top'").isNull());
            EXPECT_TRUE(Scalar(QStringLiteral("select RepID from RepBName where Name = '%1'").arg(topName)).isNull());
            EXPECT_EQ(Members("Mine"), "4&,6&");

            click(&form, "NewBtn");
            type(control<QLineEdit>(&form, "BandEdit"), "99m");
            type(control<QLineEdit>(&form, "LowFreqEdit"), "60000");
            type(control<QLineEdit>(&form, "HighFreqEdit"), "60100");
            click(&form, "SaveBtn");
            // The test depends on this: only if the new band really gets the old id could it turn
            // up in groups left over from the deleted one.
            EXPECT_EQ(control<QLineEdit>(&form, "IDEdit")->text(), QString::number(topId));
            click(&form, "OKBtn");
            return form.result();
        });
    CountrySeam().ShowBandEditor();
    // Deleting a band that no QSO uses and saving a complete row raise no message.
    EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
    EXPECT_EQ(Members("99m"), QString::number(topId) + "|");
    EXPECT_TRUE(Members("ALLBands").split(',').contains(QString::number(topId) + "|"));
    // the new band is in its own group and in ALLBands, nowhere else
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from RepBand where ID = %1").arg(topId)).toInt(), 2);
    EXPECT_TRUE(Scalar(QStringLiteral("select RepID from RepBName where Name = '%1'").arg(topName)).isNull());
    EXPECT_TRUE(Scalar("select RepID from RepBName where Name = 'Top'").isNull());
    EXPECT_EQ(Members("Mine"), "4&,6&");
    // a band in use is still refused, and its groups stay
    Exec("INSERT INTO LOGBOOK (L_QSONR, L_CALLID, L_CALL, L_CONDID, L_BANDID, L_MODEID) "
         "VALUES (1, 1, 'DL1ABC', 0, " + QString::number(topId) + ", 3)");
    // The new band now has a QSO. The deletion is refused even though `answer` is still Yes, and
    // both of its group links stay.
    TBandModeForm form(TBandModeEditor::BandKind);
    ASSERT_TRUE(pickRow(control<QTableView>(&form, "DBGrid1"), "99m"));
    click(&form, "DeleteBtn");
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from BANDS where BANDID = %1").arg(topId)).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from RepBand where ID = %1").arg(topId)).toInt(), 2);
}

TEST_F(BandEditorTest, GroupChangesAreAskedWhenMovingOnAndWrittenByTheirSaveButton)
{
    TBandModeForm form(TBandModeEditor::BandKind);
    control<QTabWidget>(&form, "PageControl1")->setCurrentIndex(1);
    auto *names = control<QTableView>(&form, "NameGrid");
    // Kept because the group is renamed below and can then be found only by its id.
    const QVariant mine = Scalar("select RepID from RepBName where Name = 'Mine'");
    ASSERT_TRUE(pickRow(names, "Mine"));
    // 30m is band 4 and belongs to Mine; 80m is band 2 and does not. Index 1 of the rule box
    // stands for '&', index 0 for '|'.
    EXPECT_EQ(checkItem(&form, "30m")->checkState(), Qt::Checked);
    EXPECT_EQ(checkItem(&form, "80m")->checkState(), Qt::Unchecked);
    EXPECT_EQ(control<QComboBox>(&form, "RuleBox")->currentIndex(), 1);
    // single-band groups are not listed
    EXPECT_FALSE(pickRow(names, "20m"));

    // moving on asks; No drops the change
    checkItem(&form, "80m")->setCheckState(Qt::Checked);
    asked.clear();
    answer = TMsgBox::No;
    ASSERT_TRUE(pickRow(names, "Other"));
    ASSERT_EQ(asked.size(), 1);
    // The question names the group being left, not the one being chosen.
    EXPECT_TRUE(asked[0].contains("Mine"));
    EXPECT_EQ(Members("Mine"), "4&,6&");
    // The check mark comes from Other, which holds 80m itself, and not from the dropped change to
    // Mine.
    EXPECT_EQ(checkItem(&form, "80m")->checkState(), Qt::Checked); // Other's member

    // Yes writes it
    checkItem(&form, "40m")->setCheckState(Qt::Checked);
    answer = TMsgBox::Yes;
    ASSERT_TRUE(pickRow(names, "Mine"));
    // 40m is band 3. It is stored with '|', the rule of the group being left.
    EXPECT_EQ(Members("Other"), "2|,3|");

    // the save button writes unasked, with the rule chosen
    asked.clear();
    checkItem(&form, "80m")->setCheckState(Qt::Checked);
    // The rule is stored with each member, so changing it rewrites the old members as well:
    // "4&,6&" becomes "2|,4|,6|".
    control<QComboBox>(&form, "RuleBox")->setCurrentIndex(0);
    click(&form, "GroupSaveBtn");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(Members("Mine"), "2|,4|,6|");

    // a name taken already: the warning, and the old name stays
    type(control<QLineEdit>(&form, "NameEdit"), "Other");
    click(&form, "GroupSaveBtn");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Other already exists ! Please select an unique name.");
    // Read by id, which shows that the row kept its name; the edit field goes back to that name
    // too.
    EXPECT_EQ(MainConnection().Scalar("select Name from RepBName where RepID = :R", {{"R", mine}}).toString(),
              "Mine");
    EXPECT_EQ(control<QLineEdit>(&form, "NameEdit")->text(), "Mine");
    type(control<QLineEdit>(&form, "NameEdit"), "Mine2");
    click(&form, "GroupSaveBtn");
    EXPECT_EQ(MainConnection().Scalar("select Name from RepBName where RepID = :R", {{"R", mine}}).toString(),
              "Mine2");

    // a new group takes the checked bands; the shown one keeps its name
    click(&form, "GroupNewBtn");
    type(control<QLineEdit>(&form, "NameEdit"), "Fresh");
    checkItem(&form, "160m")->setCheckState(Qt::Checked);
    click(&form, "GroupSaveBtn");
    // The check marks of Mine2 stay when New is pressed, so Fresh starts with 80m, 30m and 17m and
    // gets 160m in addition. Mine2 itself must not gain 160m.
    EXPECT_EQ(Members("Fresh"), "1|,2|,4|,6|");
    EXPECT_EQ(Members("Mine2"), "2|,4|,6|");

    // deleting asks and takes the members along
    asked.clear();
    ASSERT_TRUE(pickRow(names, "Fresh"));
    click(&form, "GroupDeleteBtn");
    // Only the deletion asks. Choosing Fresh again does not, because no change was pending.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("Fresh"));
    EXPECT_TRUE(Scalar("select RepID from RepBName where Name = 'Fresh'").isNull());
    EXPECT_EQ(Members("Fresh"), "");
}

TEST_F(BandEditorTest, TheModeIdIsShownButNeverEditedAndAnUnsavedRowIsAskedAboutAtClosing)
{
    TBandModeForm form(TBandModeEditor::ModeKind);
    auto &table = form.Editor().Table;
    auto *id = control<QLineEdit>(&form, "IDEdit");
    EXPECT_TRUE(id->isReadOnly());
    EXPECT_EQ(id->text(), "1");
    // Typing into the id field must neither change its text nor put the table into the edit state,
    // which would leave an unsaved row behind.
    type(id, "99");
    EXPECT_FALSE(table.IsEditing());
    EXPECT_EQ(id->text(), "1");

    click(&form, "NewBtn");
    type(control<QLineEdit>(&form, "ModeEdit"), "zz9");
    click(&form, "SaveBtn");
    // The saved row has the id that LastModeID reports, and the loaded mode list knows the new
    // name without being reopened.
    EXPECT_EQ(Scalar("select MODEID from MODES where MODE = 'ZZ9'").toInt(), DBForm().LastModeID());
    EXPECT_GT(GetModeList().IDOfName("ZZ9"), 0);

    click(&form, "NewBtn");
    // The window has to be visible first; otherwise the later isVisible() checks would say nothing
    // about closing.
    form.show();
    // No keeps the window open with the new row still pending. Yes closes it and ends the editing,
    // so no half-entered row remains.
    answer = TMsgBox::No;
    click(&form, "OKBtn");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(asked.last().contains("Mode"));
    answer = TMsgBox::Yes;
    click(&form, "OKBtn");
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(table.IsEditing());
}

TEST_F(BandEditorTest, TheBandPlanRefusesBadRowsAndIsLoadedWhentheEditorCloses)
{
    RegisterCountryServices();
    // The list must be loaded before the row is deleted. It then still answers CW for 14050 from
    // memory, and the change to USB after the editor closes proves that it was loaded again.
    GetModeList();
    Exec("DELETE FROM BANDPlan WHERE BANDPLANID = 9");
    EXPECT_EQ(GetModeList().ModeOfQRG(14050), "CW"); // as loaded before
    TDialogHookScope modal(
        [this](const TMessageBoxRequest &r) {
            asked << r.text;
            return answer;
        },
        [&](QDialog &form) {
            click(&form, "OKBtn");
            return form.result();
        });
    CountrySeam().ShowBandPlanEditor();
    EXPECT_EQ(GetModeList().ModeOfQRG(14050), "USB"); // closed without a change: loaded all the same

    TbandplanForm form;
    auto &table = form.Editor().Table;
    // Each row has one fault: no mode, equal limits, or a mode that is not known. The message
    // tells which check refused it.
    const struct {
        const char *mode, *low, *high, *message;
    } refused[] = {{"", "60000", "60100", "FldRequired"},
                   {"CW", "60000", "60000", "BTQRGRange"},
                   {"NOSUCHMODE", "60000", "60100", "Invalid Mode"}};
    for (const auto &r : refused) {
        click(&form, "NewBtn");
        type(control<QLineEdit>(&form, "ModeEdit"), r.mode);
        type(control<QLineEdit>(&form, "LowFreqEdit"), r.low);
        type(control<QLineEdit>(&form, "HighFreqEdit"), r.high);
        click(&form, "SaveBtn");
        EXPECT_EQ(asked.last(), r.message) << r.mode;
        // A refused row stays open for correction; Cancel then drops it, so the next case starts
        // with a new one.
        EXPECT_EQ(table.State(), tnk::dataset::DataSetState::Insert) << r.mode;
        click(&form, "CancelBtn");
    }
    // a mode in small letters passes; new rows count on from the highest id
    for (const char *low : {"60000", "61000"}) {
        click(&form, "NewBtn");
        control<QLineEdit>(&form, "ModeEdit")->setText("cw");
        // setText does not emit textEdited, so the signal is sent by hand to make the form treat
        // the text as typed.
        emit control<QLineEdit>(&form, "ModeEdit")->textEdited("cw");
        type(control<QLineEdit>(&form, "LowFreqEdit"), low);
        type(control<QLineEdit>(&form, "HighFreqEdit"), "61500");
        click(&form, "SaveBtn");
        EXPECT_EQ(table.State(), tnk::dataset::DataSetState::Browse);
    }
    // Numbering goes on from the highest id. Id 9, freed by the deletion above, is not filled
    // again.
    EXPECT_EQ(Scalar("select BANDPLANID from BANDPlan where LOW_FREQ = 60000").toInt(), 21);
    EXPECT_EQ(Scalar("select BANDPLANID from BANDPlan where LOW_FREQ = 61000").toInt(), 22);
}

TEST_F(BandEditorTest, TheConflictDialogAnswersAndRemembersOnlyWhenAskedToAlways)
{
    // A stored 0 means ask, 1 takes the frequency and 2 the band. The plain buttons answer once
    // and leave the stored value as it was, the two Always radios answer and store. Cancelling
    // keeps an earlier choice: 1 stays 1.
    const struct {
        quint8 before;
        const char *press;
        int result;
        quint8 after;
    } cases[] = {
        {0, "BandBtn", QDialog::Accepted, 0},         {0, "QRGBtn", QRGBandRetry, 0},
        {0, "AlwaysBandRadio", QDialog::Accepted, 2}, {0, "AlwaysQRGRadio", QRGBandRetry, 1},
        {0, "AbbruchBtn", QDialog::Rejected, 0},      {1, "AbbruchBtn", QDialog::Rejected, 1},
        {2, "BandBtn", QDialog::Accepted, 2},
    };
    for (const auto &c : cases) {
        QRGBandChoice() = c.before;
        TQRGBandForm dialog;
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        // The radio buttons must show the stored choice when the dialog opens.
        EXPECT_EQ(control<QRadioButton>(&dialog, "AlwaysBandRadio")->isChecked(), c.before == 2);
        EXPECT_EQ(control<QRadioButton>(&dialog, "AlwaysAskRadio")->isChecked(), c.before == 0);
        // Shown without exec(), so the test goes on while the dialog is open and can then see it
        // close.
        dialog.show();
        // Found by the common base class, because some of the names belong to push buttons and
        // others to radio buttons.
        control<QAbstractButton>(&dialog, c.press)->click();
        EXPECT_FALSE(dialog.isVisible()) << c.press;
        EXPECT_EQ(dialog.result(), c.result) << c.press;
        EXPECT_EQ(QRGBandChoice(), c.after) << c.press;
    }
    // The choice is global and would otherwise still hold the last case's value, 2.
    ResetQRGBandChoice();
}

TEST_F(BandEditorTest, ScreenshotOfTheGroupPage)
{
    TBandModeForm form(TBandModeEditor::BandKind);
    form.resize(640, 480);
    control<QTabWidget>(&form, "PageControl1")->setCurrentIndex(1);
    ASSERT_TRUE(pickRow(control<QTableView>(&form, "NameGrid"), "Mine"));
    // 17m is the second band of Mine, so its check mark shows that the group was loaded before the
    // picture is taken.
    ASSERT_EQ(checkItem(&form, "17m")->checkState(), Qt::Checked);
    const QString file = QCoreApplication::applicationDirPath() + "/band_editor_group_page.png";
    ASSERT_TRUE(form.grab().save(file));
    // The picture is left beside the test program. Only its size is checked here, not what it
    // shows.
    EXPECT_GT(QFile(file).size(), 5000);
}
