/*
 * Drives the report and award selection dialog from the outside and checks what it leaves behind.
 * Each test puts a handler into onModal, which plays the user on the open dialog and hands back
 * its result, then calls ShowStatRepSelection with 0 (reports and awards), 1 (awards only, no
 * editor) or 2 (awards with the editor). The choice is read back from CurrentReport of the
 * statistic data module, saved changes from the STATREP and STD_STATREP tables. Message boxes are
 * answered from answers and recorded in boxes, so both must be set before the dialog opens. The
 * fixture rebuilds rows and shared objects for every test.
 */
#include "stats/ui/stat_rep_selection.h"

#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/stats_seam.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "qso/qso_entry_services.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
#include "stats/ui/stat_rep_editor.h"
#include "stats/ui/stats_services.h"
#include "support/widget_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

using tnk::test::control;

// Two statistics, a private and a standard award and a plain report; band and mode groups built.
class StatRepSelection : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // The texts are checked by their keys, whatever dictionary an earlier test left loaded.
        UnloadDictionary();
        // These objects are shared beyond one test. They are dropped before the log is opened, so
        // that nothing loaded from an earlier test's rows is met here.
        FreeSTCheck();
        FreeSTCheckStatList();
        FreeStatisticDataModule(SettingsIni());
        OpenFixtureLog(true);
        // The standard tables lie in a file of their own. Linked into the log's connection, they
        // can be filled and queried by the same Exec and Scalar calls as the private ones.
        for (const char *table : {"STD_STAT", "STD_STATREP"})
            MainConnection().Jet().createLink(statFile, QString::fromLatin1(table));
        // The tests compare whole lists and counts, so rows that come with the fixture files have
        // to go first.
        for (const char *table : {"STD_STAT", "PRIV_STAT", "STD_STATREP", "STATREP"})
            Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        // Only DXCC gets a description; WAZ stays without one, which the preview test needs to
        // compare the heights of the two rows.
        Exec("INSERT INTO PRIV_STAT (STATID, NAME, FIELD, DBTABLE, STATTYPE, Description) "
             "VALUES (5, 'DXCC', 'P_DXCC', 'PQTH', 'M', 'Entities')");
        Exec("INSERT INTO PRIV_STAT (STATID, NAME, FIELD, DBTABLE, STATTYPE) VALUES (6, 'WAZ', 'P_CQZ', "
             "'PQTH', 'M')");
        Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL) VALUES (3, 'Portable', 'DL0AA/P')");
        // The groups are built before any dialog opens, because the band and mode boxes list them;
        // the report rows below name their bands and modes by the same texts.
        GetBandList().RebuildGroups(false);
        GetModeList().RebuildGroups(false);
        // A StatID other than 0 makes the row an award, 0 a plain report. Layout 13 is 8 + 4 + 1:
        // the editor shows it with detail and totals ticked and needed clear. MYQTHS '3' is the id
        // of the QTH 'Portable' above.
        Exec("INSERT INTO STATREP (REPID, NAME, DESCRIPTION, BANDS, MODES, MYQTHS, LAYOUT, StatID) VALUES "
             "(1, 'My DXCC', 'mixed', '\"40m\",\"20m\"', '\"CW\"', '3', 13, 5)");
        Exec("INSERT INTO STATREP (REPID, NAME, BANDS, MODES, LAYOUT, StatID) VALUES "
             "(2, 'Plain', '\"20m\"', '\"CW\"', 2, 0)");
        // The standard award has its own table and a REPID far above the private ones; selected,
        // it must come back with IsStandard set.
        Exec("INSERT INTO STD_STATREP (REPID, NAME, BANDS, MODES, LAYOUT, StatID) VALUES "
             "(1000001, 'Std WAZ', '\"20m\"', '\"SSB\"', 1, 6)");
    }
    // Undoes SetUp in front of the base class: the shared objects and the replaced service hooks
    // are released first, the base fixture comes last.
    void TearDown() override
    {
        FreeStatisticDataModule(SettingsIni());
        FreeSTCheck();
        FreeSTCheckStatList();
        FreeBandList();
        FreeModeList();
        ResetStatsSeam();
        ResetQsoEntryServices();
        DataModuleTest::TearDown();
    }
    // The rows of a grouped view: "group/name".
    static QStringList Rows(QTreeView *view)
    {
        QStringList rows;
        const QAbstractItemModel *m = view->model();
        // Two levels are walked, groups and their children. A group without children adds nothing
        // to the result, so an empty group would not be noticed by the callers' comparisons.
        for (int g = 0; g < m->rowCount(); ++g) {
            const QModelIndex group = m->index(g, 0);
            for (int r = 0; r < m->rowCount(group); ++r)
                rows << group.data().toString() + "/" + m->index(r, 0, group).data().toString();
        }
        return rows;
    }
    // Makes the row of that name current, as a click would. The search descends into the groups
    // and stops at the first hit, so names should be unique in a view. The ASSERT leaves only this
    // helper: after a miss the calling handler goes on with the row that was current before.
    static void Focus(QTreeView *view, const QString &name)
    {
        const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, name,
                                                           1, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        view->setCurrentIndex(found.first());
    }
    // The texts come in the order of the list, so a comparison with the result checks the order of
    // the items as well as their marks.
    static QStringList Checked(QListWidget *box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            if (box->item(i)->checkState() == Qt::Checked)
                texts << box->item(i)->text();
        return texts;
    }
    // Picks an entry as a user does. Qt emits activated only for a choice made by the user, not
    // for setCurrentIndex, so it is emitted by hand; otherwise a handler on that signal would not
    // run.
    static void Choose(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The argument is pasted behind FROM, so it may carry a condition too, as in Count("STATREP
    // WHERE REPID = 1").
    qint32 Count(const QString &table) { return Scalar("SELECT Count(*) FROM " + table).toInt(); }
};

TEST_F(StatRepSelection, AwardChoiceShowsOnlyAwardsAndLandsInCurrentReportEvenOnCancel)
{
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        // The second pass must not find the record that the first one left in CurrentReport, or
        // the check after a cancel would prove nothing.
        FreeStatisticDataModule(SettingsIni());
        onModal = [accept](QDialog &d) {
            auto *pages = control<QTabWidget>(&d, "SelectionPage");
            EXPECT_EQ(pages->count(), 1);
            EXPECT_EQ(pages->currentWidget()->objectName(), "AwardTabSheet");
            EXPECT_TRUE(control<QWidget>(&d, "Reportpanel")->isHidden());
            EXPECT_EQ(d.findChild<TStatRepDefChildForm *>(), nullptr);
            EXPECT_EQ(d.windowTitle(), "Select Award");
            auto *view = control<QTreeView>(&d, "AwardView");
            EXPECT_EQ(Rows(view), QStringList({"Private/My DXCC", "Standard/Std WAZ"}));
            EXPECT_EQ(control<QLabel>(&d, "AwardCount")->text(), "2");
            // The first award is focused and loaded at once.
            EXPECT_EQ(GetStatisticDataModule(SettingsIni()).CurrentReport.Name, "My DXCC");
            // Moving the focus is what loads the award into CurrentReport. The checks after the
            // dialog are therefore the same for both passes, and only the return value tells
            // accept from reject.
            Focus(view, "Std WAZ");
            if (accept)
                d.accept();
            else
                d.reject();
            return d.result();
        };
        EXPECT_EQ(ShowStatRepSelection(1), accept);
        const TStatisticReportRecord &current = GetStatisticDataModule(SettingsIni()).CurrentReport;
        EXPECT_EQ(current.RepID, 1000001);
        EXPECT_TRUE(current.IsStandard);
        EXPECT_EQ(current.StatID, 6);
        // An award brings its own statistic, so both ids are 6. For a plain report they differ,
        // see the test of the report tab.
        EXPECT_EQ(current.CurrentStatID, 6);
        EXPECT_EQ(current.Bands, "\"20m\"");
    }
}

TEST_F(StatRepSelection, ChangingTheStatisticOfAnAwardAsksOnlyOnceQSOsAreSelected)
{
    // The question depends on the highest A_STATUS stored for the award. With 9 nothing is asked
    // and the change to WAZ (6) stands, although No is waiting as the answer; with 10 the same No
    // is used and the statistic stays DXCC (5). Cancel at 11 also keeps 5, Yes at 12 lets 6
    // through. The word in the question changes with the status.
    const struct {
        int highest; // -1: no control row of the award
        TMsgBox::StandardButton answer;
        bool asked;
        const char *word;
        qint32 statAfter;
    } cases[] = {
        {-1, TMsgBox::Yes, false, "", 6},        {9, TMsgBox::No, false, "", 6},
        {10, TMsgBox::No, true, "Selected", 5},  {11, TMsgBox::Cancel, true, "Submitted", 5},
        {12, TMsgBox::Yes, true, "Accepted", 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.highest);
        Exec("DELETE FROM AWARD_CTRL WHERE A_REPID = 1");
        if (c.highest >= 0) {
            // A second QSO with the low status 8 stands beside the one under test, so the award's
            // highest status has to be found, not just that of its first row.
            Exec("INSERT INTO AWARD_CTRL (A_REPID, A_QSONR, A_STATUS) VALUES (1, 1, 8)");
            Exec(QStringLiteral("INSERT INTO AWARD_CTRL (A_REPID, A_QSONR, A_STATUS) VALUES (1, 2, %1)")
                     .arg(c.highest));
        }
        // Another award's accepted QSOs do not count.
        Exec("DELETE FROM AWARD_CTRL WHERE A_REPID = 9");
        Exec("INSERT INTO AWARD_CTRL (A_REPID, A_QSONR, A_STATUS) VALUES (9, 1, 12)");
        boxes.clear();
        answers = {c.answer};
        onModal = [&c](QDialog &d) {
            auto *editor = d.findChild<TStatRepDefChildForm *>();
            EXPECT_NE(editor, nullptr);
            // EXPECT does not stop the handler and ASSERT cannot be used in a lambda that returns
            // a value, so a missing editor has to be left by hand before the controls are touched.
            if (!editor)
                return int(QDialog::Rejected);
            EXPECT_EQ(control<QTabWidget>(&d, "SelectionPage")->count(), 1);
            EXPECT_EQ(d.windowTitle(), "Create / Modify Award");
            EXPECT_EQ(control<QLabel>(&d, "MainTitelLabel")->text(), "Award-Definition");
            auto *stat = control<QComboBox>(&d, "statBox");
            EXPECT_FALSE(stat->isHidden());
            EXPECT_EQ(stat->currentText(), "DXCC");
            Choose(stat, "WAZ");
            // A refused change puts the box back.
            EXPECT_EQ(stat->currentText(), c.statAfter == 5 ? "DXCC" : "WAZ");
            // Save is enabled only by a change that went through; a refused one leaves the
            // definition unmodified.
            EXPECT_EQ(control<QPushButton>(&d, "SaveBtn")->isEnabled(), c.statAfter == 6);
            return int(QDialog::Accepted);
        };
        EXPECT_TRUE(ShowStatRepSelection(2));
        ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(boxes[0].buttons, TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel);
            EXPECT_EQ(boxes[0].icon, TMsgBox::Warning);
            EXPECT_TRUE(
                boxes[0].text.startsWith(QStringLiteral("You have already QSOs %1 for this award!\n\n")
                                             .arg(QString::fromLatin1(c.word))))
                << boxes[0].text.toStdString();
        }
        // The dialog was accepted without saving: the changed statistic is in CurrentReport, while
        // the stored row keeps 5. That also lets every case start from DXCC again.
        const TStatisticReportRecord &current = GetStatisticDataModule(SettingsIni()).CurrentReport;
        EXPECT_EQ(current.StatID, c.statAfter);
        EXPECT_EQ(current.CurrentStatID, c.statAfter);
        // Nothing is written until saved.
        EXPECT_EQ(Scalar("SELECT StatID FROM STATREP WHERE REPID = 1").toInt(), 5);
    }
}

TEST_F(StatRepSelection, NewKeepsTheShownFieldsAndSavingNeedsAName)
{
    onModal = [this](QDialog &d) {
        auto *name = control<QLineEdit>(&d, "RepNameEdt");
        EXPECT_EQ(name->text(), "My DXCC");
        auto *save = control<QPushButton>(&d, "SaveBtn");
        EXPECT_FALSE(save->isEnabled());
        // New empties the name alone. Description, bands, QTHs, statistic and layout stay as the
        // template for the new award, which the following checks go through.
        control<QPushButton>(&d, "NewBtn")->click();
        EXPECT_EQ(name->text(), "");
        EXPECT_EQ(control<QLineEdit>(&d, "DescriptionEdt")->text(), "mixed");
        // The groups keep the order of the text, the QTH its mark.
        const QStringList bands = Checked(control<QListWidget>(&d, "Bandbox"));
        EXPECT_EQ(bands, QStringList({"40m", "20m"}));
        EXPECT_EQ(control<QListWidget>(&d, "Bandbox")->item(0)->text(), "40m");
        EXPECT_EQ(Checked(control<QListWidget>(&d, "QTHBox")), QStringList({"Portable"}));
        EXPECT_EQ(control<QComboBox>(&d, "statBox")->currentText(), "DXCC");
        EXPECT_TRUE(control<QCheckBox>(&d, "DetailCheck")->isChecked());
        EXPECT_TRUE(control<QCheckBox>(&d, "TotalCheck")->isChecked());
        EXPECT_FALSE(control<QCheckBox>(&d, "NeededCheck")->isChecked());

        // Three spaces and an empty text are both refused, with one box each. That makes the two
        // equal texts expected below, and the table still holds its two rows.
        for (const QString &blank : {QString("   "), QString()}) {
            tnk::test::type(name, blank);
            save->click();
        }
        EXPECT_EQ(boxTexts(), QStringList(2, "Please enter a name for this Report!"));
        EXPECT_EQ(Count("STATREP"), 2);

        tnk::test::type(name, "My DXCC 2");
        control<QCheckBox>(&d, "NeededCheck")->click();
        EXPECT_TRUE(save->isEnabled());
        save->click();
        // Still the two boxes from the blank names: the save with a proper name went through
        // without a message.
        EXPECT_EQ(boxTexts().size(), 2);
        // The new award is the grid's focused row.
        auto *view = control<QTreeView>(&d, "AwardView");
        EXPECT_EQ(view->currentIndex().data().toString(), "My DXCC 2");
        EXPECT_EQ(control<QLabel>(&d, "AwardCount")->text(), "3");
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(ShowStatRepSelection(2));
    EXPECT_EQ(Count("STATREP"), 3);
    auto row = MainConnection().OpenQuery("SELECT REPID, DESCRIPTION, BANDS, MODES, MYQTHS, LAYOUT, StatID "
                                          "FROM STATREP WHERE NAME = 'My DXCC 2'");
    ASSERT_TRUE(row.next());
    // The new id follows 1 and 2 of STATREP; the standard award's 1000001 lies in the other table
    // and does not push it up.
    EXPECT_EQ(row.value(0).toInt(), 3);
    EXPECT_EQ(row.value(1).toString(), "mixed");
    EXPECT_EQ(row.value(2).toString(), "\"40m\",\"20m\"");
    EXPECT_EQ(row.value(3).toString(), "\"CW\"");
    EXPECT_EQ(row.value(4).toString(), "3");
    // Layout 13 was taken over from the template and only the needed flag added, by the one click
    // on NeededCheck.
    EXPECT_EQ(row.value(5).toInt(), 13 | TStatLayout::Needed);
    EXPECT_EQ(row.value(6).toInt(), 5);
    // The original is untouched.
    EXPECT_EQ(Scalar("SELECT LAYOUT FROM STATREP WHERE REPID = 1").toInt(), 13);
    EXPECT_EQ(GetStatisticDataModule(SettingsIni()).CurrentReport.RepID, 3);
}

TEST_F(StatRepSelection, ReportTabTakesTheStatisticFromItsGridAndTheEditedLists)
{
    onModal = [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Select Statistic / Award");
        auto *pages = control<QTabWidget>(&d, "SelectionPage");
        EXPECT_EQ(pages->count(), 2);
        // The dialog opens with both pages here. The report page has to be in front before the
        // title, the hidden statistic box and the editor's fields are read, since they follow the
        // page.
        pages->setCurrentWidget(control<QWidget>(&d, "StatisticTabSheet"));
        EXPECT_EQ(control<QLabel>(&d, "MainTitelLabel")->text(), "Statistic Report-Definition");
        EXPECT_TRUE(control<QComboBox>(&d, "statBox")->isHidden());
        EXPECT_EQ(Rows(control<QTreeView>(&d, "ReportView")), QStringList({"Report Type: Private/Plain"}));
        EXPECT_EQ(Rows(control<QTreeView>(&d, "StatView")), QStringList({"Private/DXCC", "Private/WAZ"}));
        EXPECT_EQ(control<QLineEdit>(&d, "RepNameEdt")->text(), "Plain");
        EXPECT_TRUE(control<QWidget>(&d, "ModeBandRadio")->property("checked").toBool());
        Focus(control<QTreeView>(&d, "StatView"), "WAZ");
        // 40m moved to the front and checked, the mode/band order switched to band/mode.
        auto *bands = control<QListWidget>(&d, "Bandbox");
        auto *forty = bands->findItems("40m", Qt::MatchExactly).value(0);
        EXPECT_NE(forty, nullptr);
        if (forty) {
            // The row is moved in the list's own model, as dragging it would do. The item itself
            // is kept, so the pointer is still good for setting the check mark afterwards.
            bands->model()->moveRow(QModelIndex(), bands->row(forty), QModelIndex(), 0);
            forty->setCheckState(Qt::Checked);
        }
        EXPECT_TRUE(control<QPushButton>(&d, "SaveBtn")->isEnabled());
        control<QRadioButton>(&d, "BandModeRadio")->click();
        // Rejected on purpose: the edits made here must reach CurrentReport all the same, without
        // being saved.
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(ShowStatRepSelection(0));
    const TStatisticReportRecord &current = GetStatisticDataModule(SettingsIni()).CurrentReport;
    EXPECT_EQ(current.RepID, 2);
    // A plain report has no statistic of its own, so StatID stays 0, and the one to evaluate, 6,
    // comes from the row focused in StatView.
    EXPECT_EQ(current.StatID, 0);
    EXPECT_EQ(current.CurrentStatID, 6);
    EXPECT_EQ(current.CurrentStatName, "WAZ");
    // The bands are written in list order, not in the order they were ticked: 40m was checked last
    // but stands first after the move.
    EXPECT_EQ(current.Bands, "\"40m\",\"20m\"");
    // The whole value is compared, so the old mode/band setting must be gone and no other flag may
    // have been added.
    EXPECT_EQ(current.Layout, TStatLayout::BandMode);
    // Without events or QTHs none is checked, not the event with id 0.
    EXPECT_EQ(current.Events, "");
    EXPECT_EQ(current.MyQTHs, "");
}

TEST_F(StatRepSelection, BandAndModeGroupsAreListedInTwoColumnsRowByRow)
{
    onModal = [](QDialog &d) {
        // Item rectangles mean something only once the dialog has a size, is shown and has handled
        // its layout events, so this comes before any measuring.
        d.resize(618, 556);
        d.show();
        QCoreApplication::processEvents();
        for (const char *name : {"Bandbox", "ModeBox"}) {
            SCOPED_TRACE(name);
            auto *box = control<QListWidget>(&d, name);
            if (!box)
                continue;
            EXPECT_GE(box->count(), 3);
            if (box->count() < 3)
                continue;
            const QRect first = box->visualItemRect(box->item(0));
            const QRect second = box->visualItemRect(box->item(1));
            const QRect third = box->visualItemRect(box->item(2));
            EXPECT_EQ(second.top(), first.top());
            // QRect's right() and bottom() name the last pixel inside the rectangle. A directly
            // adjoining cell starts one pixel further, so "greater or equal" accepts touching
            // cells and refuses overlapping by more than that pixel.
            EXPECT_GE(second.left(), first.right());
            EXPECT_EQ(third.left(), first.left());
            EXPECT_GE(third.top(), first.bottom());
            // The second column starts half-way: the cells share the list's width.
            EXPECT_GE(second.left(), box->viewport()->width() / 2 - 1);
        }
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(ShowStatRepSelection(2));
}

TEST_F(StatRepSelection, AnEditorInALogWithoutDefinitionsListsEverythingToChooseFrom)
{
    // Both tables are emptied, since an award from either one would be focused and loaded; here
    // the editor has to fill its lists with no definition at all.
    Exec("DELETE FROM STATREP");
    Exec("DELETE FROM STD_STATREP");
    Exec("INSERT INTO Events (My_EventID, My_Event) VALUES (4, 'Field Day')");
    QStringList statistics, qths, events;
    int bands = 0, modes = 0;
    onModal = [&](QDialog &d) {
        auto *stat = control<QComboBox>(&d, "statBox");
        for (int i = 0; i < stat->count(); ++i)
            statistics << stat->itemText(i);
        // Each box is paired with a pointer to its list, so the loop fills the variables outside
        // the handler, which are checked after the dialog has closed.
        for (auto [name, texts] : {std::pair{"QTHBox", &qths}, std::pair{"EventBox", &events}}) {
            auto *box = control<QListWidget>(&d, name);
            for (int i = 0; i < box->count(); ++i)
                *texts << box->item(i)->text();
        }
        bands = control<QListWidget>(&d, "Bandbox")->count();
        modes = control<QListWidget>(&d, "ModeBox")->count();
        return int(QDialog::Rejected);
    };
    ShowStatRepSelection(2);
    // The first entry is empty, standing for no statistic chosen; the two statistics follow it.
    EXPECT_EQ(statistics, QStringList({"", "DXCC", "WAZ"}));
    EXPECT_TRUE(qths.contains("Portable")) << qths.join(',').toStdString();
    EXPECT_TRUE(events.contains("Field Day")) << events.join(',').toStdString();
    EXPECT_GT(bands, 0);
    EXPECT_GT(modes, 0);
}

TEST_F(StatRepSelection, AStatisticsDescriptionIsAPreviewLineUnderItsName)
{
    onModal = [](QDialog &d) {
        d.resize(618, 556);
        d.show();
        auto *pages = control<QTabWidget>(&d, "SelectionPage");
        pages->setCurrentWidget(control<QWidget>(&d, "StatisticTabSheet"));
        QCoreApplication::processEvents();
        auto *view = control<QTreeView>(&d, "StatView");
        // One column only: the description has to be part of the row itself and not a column
        // beside the name.
        EXPECT_EQ(view->model()->columnCount(), 1);
        const QModelIndex group = view->model()->index(0, 0);
        const QModelIndex dxcc = view->model()->index(0, 0, group);
        const QModelIndex waz = view->model()->index(1, 0, group);
        EXPECT_EQ(dxcc.data().toString(), "DXCC");
        EXPECT_EQ(waz.data().toString(), "WAZ");
        const QRect withPreview = view->visualRect(dxcc);
        const QRect without = view->visualRect(waz);
        EXPECT_GT(withPreview.height(), without.height());
        // The preview line is drawn: the lower part of the taller row is not blank.
        const QImage shot = view->viewport()->grab().toImage();
        // The strip covers what the taller row has more than the plain one, from 8 pixels in and
        // at most 52 wide: min(200, 60) - 8 for a row of 200. The preview text is expected to
        // begin there.
        const QRect lower(withPreview.left() + 8, withPreview.top() + without.height(),
                          std::min(withPreview.width(), 60) - 8, withPreview.height() - without.height());
        // The strip's bottom right corner serves as the background colour; one pixel of another
        // colour is enough to count as drawn.
        const QRgb blank = shot.pixel(lower.right(), lower.bottom());
        bool drawn = false;
        for (int y = lower.top(); y <= lower.bottom() && !drawn; ++y)
            for (int x = lower.left(); x <= lower.right() && !drawn; ++x)
                drawn = shot.pixel(x, y) != blank;
        EXPECT_TRUE(drawn);
        EXPECT_EQ(dxcc.data(Qt::ToolTipRole).toString(), "Entities");
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(ShowStatRepSelection(0));
}

TEST_F(StatRepSelection, OnlyOneSelectionIsOpenAtATime)
{
    int shown = 0;
    onModal = [&shown](QDialog &d) {
        // The counter also serves the last call of the test: that dialog is the second one shown,
        // takes this branch and is simply accepted.
        if (++shown > 1)
            return int(QDialog::Accepted); // a second dialog: the test fails below, without recursing
        EXPECT_EQ(StatRepSelectionDialog(), &d);
        // A second request while this one is open shows nothing new and counts as cancelled.
        EXPECT_FALSE(ShowStatRepSelection(1));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(StatRepSelectionDialog(), &d);
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(ShowStatRepSelection(2));
    EXPECT_EQ(shown, 1);
    // The pointer is cleared on closing; a leftover one would block every later request.
    EXPECT_EQ(StatRepSelectionDialog(), nullptr);
    // Once closed, the next one opens.
    EXPECT_TRUE(ShowStatRepSelection(1));
    EXPECT_EQ(shown, 2);
}

TEST_F(StatRepSelection, DeleteAsksFirstAndStandardDefinitionsNeedTheAllowance)
{
    // The cases share one set of rows and build on each other: the refusals come first and leave
    // both awards in place, so that the last two cases still have something to delete.
    const struct {
        const char *name;
        bool allow;
        TMsgBox::StandardButton answer;
        const char *table;
        bool remains;
        const char *refused; // the error instead of the question
    } cases[] = {
        {"My DXCC", false, TMsgBox::No, "STATREP", true, nullptr},
        {"Std WAZ", false, TMsgBox::Yes, "STD_STATREP", true,
         "You are not allowed to delete standard Reports!"},
        {"My DXCC", false, TMsgBox::Yes, "STATREP", false, nullptr},
        {"Std WAZ", true, TMsgBox::Yes, "STD_STATREP", false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name + std::string(c.allow ? " allowed" : ""));
        // Set before the dialog opens, which shows STDCheckBox only with the allowance. Private
        // awards can be deleted without it.
        GetStatisticDataModule(SettingsIni()).AllowStandardTableUpdate = c.allow;
        boxes.clear();
        answers = {c.answer};
        onModal = [&c](QDialog &d) {
            EXPECT_EQ(control<QCheckBox>(&d, "STDCheckBox")->isHidden(), !c.allow);
            auto *view = control<QTreeView>(&d, "AwardView");
            Focus(view, c.name);
            EXPECT_EQ(control<QLineEdit>(&d, "RepNameEdt")->text(), c.name);
            control<QPushButton>(&d, "DeleteBtn")->click();
            // The grid is read again.
            EXPECT_EQ(Rows(view).join(',').contains(c.name), c.remains);
            return int(QDialog::Rejected);
        };
        ShowStatRepSelection(2);
        // Exactly one box in each case, either the question or the refusal. For the refused case
        // the waiting Yes must have no effect, and the row is still counted below.
        ASSERT_EQ(boxes.size(), 1u);
        if (c.refused) {
            EXPECT_EQ(boxes[0].text, c.refused);
        } else {
            EXPECT_EQ(boxes[0].buttons, TMsgBox::Yes | TMsgBox::No);
            EXPECT_TRUE(boxes[0].text.contains(c.name)) << boxes[0].text.toStdString();
        }
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Count(*) FROM %1 WHERE NAME = '%2'")
                             .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.name)))
                      .toInt(),
                  c.remains ? 1 : 0);
    }
}

// An award's stored query is named after the award: renamed, the award leaves no query of its old
// name; deleted, none of its name. ActiveAward goes with the query it reads, and only then.
TEST_F(StatRepSelection, ARenamedOrDeletedAwardTakesItsStoredQueriesAlong)
{
    tnk::jet::Connection &jet = MainConnection().Jet();
    // As opening the awards in the administration leaves them: "Other" opened last.
    Exec("INSERT INTO STATREP (REPID, NAME, BANDS, MODES, LAYOUT, StatID) VALUES "
         "(3, 'Other', '\"20m\"', '\"CW\"', 1, 6)");
    // The query's name is AWD_ and the award's name without its blanks: "My DXCC" gives
    // AWD_MyDXCC. ActiveAward selects from the query of the award opened last, here AWD_Other.
    jet.replaceView("AWD_MyDXCC", "SELECT * FROM AWARD_CTRL WHERE A_REPID = 1");
    jet.replaceView("AWD_Other", "SELECT * FROM AWARD_CTRL WHERE A_REPID = 3");
    jet.replaceView("ActiveAward", "Select \"Other\" as Award_Name, AWD_Other.* from AWD_Other");
    // Opens the editor, focuses the award and runs one step on it. The handler refers to the
    // arguments of this call, which is sound because the dialog has closed before act returns;
    // each later call replaces the handler.
    const auto act = [this](const QString &award, const std::function<void(QDialog &)> &step) {
        onModal = [&](QDialog &d) {
            Focus(control<QTreeView>(&d, "AwardView"), award);
            step(d);
            return int(QDialog::Rejected);
        };
        ShowStatRepSelection(2);
    };

    act("My DXCC", [](QDialog &d) {
        // The 0x01 in front does not belong to the name: the row is expected to hold just "Our
        // DXCC". The escape ends before the O, which is no hexadecimal digit.
        tnk::test::TypeAndLeave(control<QLineEdit>(&d, "RepNameEdt"), "\x01Our DXCC");
        control<QPushButton>(&d, "SaveBtn")->click();
    });
    EXPECT_EQ(Scalar("SELECT NAME FROM STATREP WHERE REPID = 1").toString(), "Our DXCC");
    EXPECT_FALSE(jet.viewExists("AWD_MyDXCC"));
    EXPECT_TRUE(jet.viewExists("ActiveAward")) << "it reads another award";

    // "Our DXCC" opened last, then deleted.
    jet.replaceView("AWD_OurDXCC", "SELECT * FROM AWARD_CTRL WHERE A_REPID = 1");
    jet.replaceView("ActiveAward", "Select \"Our DXCC\" as Award_Name, AWD_OurDXCC.* from AWD_OurDXCC");
    answers = {TMsgBox::Yes};
    act("Our DXCC", [](QDialog &d) { control<QPushButton>(&d, "DeleteBtn")->click(); });
    EXPECT_EQ(Count("STATREP WHERE REPID = 1"), 0);
    EXPECT_FALSE(jet.viewExists("AWD_OurDXCC"));
    EXPECT_FALSE(jet.viewExists("ActiveAward"));
    // The other award's query must survive both the rename and the deletion.
    EXPECT_TRUE(jet.viewExists("AWD_Other"));
}

TEST_F(StatRepSelection, AnUnreadableDefinitionTableIsToldAndShowsNoDialog)
{
    // Dropped only after SetUp has filled it, so the failure arises when the dialog tries to read
    // its definitions.
    Exec("DROP TABLE STATREP");
    bool shown = false;
    onModal = [&shown](QDialog &) {
        shown = true;
        return int(QDialog::Accepted);
    };
    EXPECT_FALSE(ShowStatRepSelection(1));
    EXPECT_FALSE(shown);
    // With no dictionary loaded the box shows the key of its text, and there must be this one box
    // and no second.
    EXPECT_EQ(boxTexts(), QStringList({"SRCreatWnd"}));
}

TEST_F(StatRepSelection, IsTheRegisteredSelection)
{
    RegisterStatsServices();
    // The object name proves that the call through the seam reached this dialog. Any other one
    // would get 0, which is QDialog::Rejected, and the expectation below would fail.
    onModal = [](QDialog &d) { return d.objectName() == "StatRepEingabe" ? int(QDialog::Accepted) : 0; };
    EXPECT_TRUE(StatsSeam().ShowStatRepSelection(1));
}

} // namespace
