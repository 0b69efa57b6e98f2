/*
 * Drives the QSO entry window and its options dialog the way an operator would, through typed
 * keys, mouse events and button clicks, and checks the outcome in widgets, data-set fields and the
 * database. The fixture opens a temporary log with a small country database, supplies a fake
 * statistic check and answers modal dialogs from a replaceable function. Most tests prepare tables
 * or service hooks first, then open the window, type a call and leave the field with Tab, since
 * that sets off the look-ups. Work the window posts to itself arrives only when events are
 * processed, so that step stands between an action and its check. The service hooks, the current
 * own QTH and the window pointer are shared process-wide, so set-up, tear-down and deletion order
 * matter.
 */
#include "qso/qso_entry_fixture.h"
#include "support/widget_probe.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "country/locator.h"
#include "country/ui/coord_error_dialog.h"
#include "country_fixture.h"
#include "qso/ui/qso_edit.h"
#include "qso/ui/qso_options_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using tnk::test::KeyClick;
using tnk::test::KeyClicks;

namespace {

// Finds a child widget by object name and class, at any depth below the window. A missing name or
// a child of another class records a non-fatal failure naming the control and still returns null,
// so a caller that goes on to use the pointer has to be sure the control exists.
template <class W> W *Control(QWidget *window, const char *name)
{
    W *control = window ? window->findChild<W *>(name) : nullptr;
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// A statistic check that knows one statistic: P_REGION with the prompt "Provinz".
class ProvinceCheck : public TEntryStatCheck {
public:
    // The walk over the statistics starts at index 0 and ends at once with -1, which makes this a
    // list of one entry.
    int FirstStat() override { return 0; }
    int NextStat() override { return -1; }
    QString StatName() const override { return "Provinces"; }
    QString StatPrompt() const override { return "Provinz"; }
    QString StatType() const override { return "A"; }
    QString StatField() const override { return "P_REGION"; }
    int StatFieldCode() const override { return 7; }
    bool StatActive() const override { return true; }
    bool StatApplies() override { return true; }
};

// A check whose one statistic is a variable statistic, counting the QSO while `applies` says so.
class DOKCheck : public TEntryStatCheck {
public:
    // Keeps the address and not the value, so a test can change the answer while a window that
    // already owns this check is open. The bool has to live as long as StatApplies may be called.
    explicit DOKCheck(const bool *applies) : m_applies(applies) {}
    int FirstStat() override { return 0; }
    int NextStat() override { return -1; }
    QString StatName() const override { return "DOK"; }
    QString StatType() const override { return "V"; }
    bool StatActive() const override { return true; }
    bool StatApplies() override { return *m_applies; }

private:
    const bool *m_applies;
};

// The window on the fixture log with the small country database (DL1ABC: DL, region NRW).
class QsoFieldsWindow : public QsoEntryTest {
protected:
    // The base set-up comes first because it provides the home folder the country database is
    // opened from. The statistic factory is set here, before a window exists; a test that wants
    // another check replaces it before calling Open.
    void SetUp() override
    {
        QsoEntryTest::SetUp();
        ASSERT_TRUE(tnk::test::OpenCountryFixture(home->file("CTRY.MDB")));
        // Set afresh for each test, so that a choice left by an earlier one does not settle a
        // coordinate question that a later test expects to be asked.
        CoordLocatorChoice() = 0;
        QsoEntryServices().MakeStatCheck = [] { return std::make_unique<ProvinceCheck>(); };
        // Stands in for the operator at modal dialogs. The title is noted before the answer is
        // worked out, so modals also lists dialogs that a test did not prepare for; without an
        // answer function the dialog counts as rejected.
        onModal = [this](QDialog &dialog) {
            modals << dialog.windowTitle();
            return answerModal ? answerModal(dialog) : int(QDialog::Rejected);
        };
    }
    void TearDown() override
    {
        // The window goes before the country objects and the base fixture, so that it is not left
        // holding data that has already been torn down. Deleting null does nothing, which covers
        // tests that opened no window or deleted theirs.
        delete QSOEditWindow();
        DestroyCtryInfo();
        DestroyCtryDBForm();
        QsoEntryTest::TearDown();
    }
    // Opens the entry window for a new QSO and makes it the active one. Qt reports a focus widget
    // only inside an active window, and many checks here depend on where the focus is.
    TQSOEdit *Open()
    {
        EXPECT_TRUE(OpenQSOEntryWindow(QString()));
        TQSOEdit *window = QSOEditWindow();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return window;
    }
    // Enters a call as if typed and leaves the field with Tab. On return the look-ups for the call
    // have run and the focus has moved on, which for a new QSO drops down the band list.
    void TypeCall(TQSOEdit *window, const QString &call)
    {
        auto *edit = Control<QLineEdit>(window, "LCallEdit");
        edit->setFocus();
        edit->setText(call);
        // Has to follow setText, which clears the modified flag. Setting text from code does not
        // emit textEdited either, so the signal is sent by hand on the next line.
        edit->setModified(true);
        emit edit->textEdited(call);
        KeyClick(edit, Qt::Key_Tab);
        // Delivers what leaving the field has posted, such as the command that opens the band
        // list. Without it the checks after this call would see a half-finished state.
        QCoreApplication::processEvents();
    }

    QStringList modals;
    // Left empty, it makes each modal dialog end as rejected. A test may replace it between steps,
    // because it is looked up anew when a dialog appears.
    std::function<int(QDialog &)> answerModal;
};

// The call alone has to fill the country, region, continent and zone fields from the country
// database, with nothing else typed.
TEST_F(QsoFieldsWindow, QTHPageOfADLCall)
{
    TQSOEdit *window = Open();
    TypeCall(window, "DL1ABC");
    auto *notebook = Control<QTabWidget>(window, "NoteBook");
    notebook->setCurrentIndex(0);
    EXPECT_EQ(Control<QComboBox>(window, "PDXCCBox")->currentText(), "DL");
    EXPECT_EQ(Control<QLabel>(window, "CountryNameLabel")->text(), "Deutschland");
    auto *region = Control<QComboBox>(window, "PregBox");
    EXPECT_EQ(region->currentText(), "NRW");
    // The list entries carry abbreviation and name, while the box itself shows the abbreviation
    // alone. That is why the current text is compared with "NRW" and the item with the longer
    // form.
    EXPECT_EQ(region->itemText(0), "NRW=Nordrhein-Westfalen");
    EXPECT_EQ(Control<QLineEdit>(window, "PContinentEdit")->text(), "EU");
    EXPECT_EQ(Control<QLineEdit>(window, "PWAZEdit")->text(), "15");
    // The statistic on P_REGION names the region's label.
    EXPECT_EQ(Control<QLabel>(window, "Region")->text(), "Provinz:");
    EXPECT_EQ(Control<QLabel>(window, "IOTA")->text(), "IOTA:");
    auto *tree = Control<QTreeWidget>(window, "QTHStatTree");
    // Looking at both sides of the step from one digit to two shows that the nodes stand in
    // numeric order. Sorted as text, "Diplom 10" would come right after "Diplom 1".
    ASSERT_EQ(tree->topLevelItemCount(), 15);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Diplom 1");
    EXPECT_EQ(tree->topLevelItem(8)->text(0), "Diplom 9");
    EXPECT_EQ(tree->topLevelItem(9)->text(0), "Diplom 10");

    // A fixed size keeps the picture comparable between runs. It is written below the build folder
    // and stays there after the test for looking at.
    window->resize(520, 760);
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/qso";
    QDir().mkpath(folder);
    const QString png = folder + "/qso_entry_qth_page.png";
    EXPECT_TRUE(window->grab().save(png));
    // A rough lower limit in bytes, enough to notice an empty or truncated image; the content of
    // the picture is not compared.
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

// Locator and coordinates contradict each other here: JN58TD covers about 11.6° east and 48.1°
// north, while 13.4 and 52.5 lie in JO62QM. Cancelling the question has to make the check fail and
// leave both entries as they were.
TEST_F(QsoFieldsWindow, CoordinateMismatchAsksAndAbbruchKeepsBoth)
{
    TQSOEdit *window = Open();
    TQSOEntry &e = window->Entry();
    TypeCall(window, "DL1ABC");
    answerModal = [](QDialog &dialog) {
        // The cast doubles as a check that the coordinate dialog is the one that opened. With
        // another dialog the answer falls back to rejected instead of using a null form.
        auto *form = dynamic_cast<TCOORDErrForm *>(&dialog);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        EXPECT_EQ(form->QTHLAct->text(), "JN58TD");
        EXPECT_EQ(form->LongAct->text(), "13.40");
        // Pressing the dialog's own button runs its handler, and returning its result passes on
        // what the dialog decided rather than a value made up by the test.
        form->CancelBtn->click();
        return form->result();
    };
    // Coordinates and locator arrive together, as a callbook fills them.
    e.EditPQTH();
    e.Updating = true;
    e.PQTH().FieldByName("P_LONGITUDE").SetValue(13.4);
    e.PQTH().FieldByName("P_LATITUDE").SetValue(52.5);
    e.PQTH().FieldByName("P_QTHLOCATOR").SetValue("JN58TD");
    e.Updating = false;
    // Emptied after the fields are written, so the titles found below come from the policy check
    // and not from typing the call or setting the values.
    modals.clear();
    EXPECT_FALSE(e.CheckCoordinatesByPolicy());
    EXPECT_TRUE(modals.contains("Warnung !"));
    EXPECT_EQ(e.PQTH().FieldByName("P_QTHLOCATOR").AsString(), "JN58TD");
    EXPECT_EQ(e.PQTH().FieldByName("P_LONGITUDE").AsFloat(), 13.4);
}

// With no information table to show, a double click on a statistic node still has to carry the
// node's value into the call-book record, and without opening a dialog.
TEST_F(QsoFieldsWindow, DoubleClickWithoutInformationTableStillWritesTheValue)
{
    TQSOEdit *window = Open();
    TypeCall(window, "DL1ABC");
    Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(1);
    auto *tree = Control<QTreeWidget>(window, "StationStatTree");
    QTreeWidgetItem *third = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == "Spezial 3")
            third = tree->topLevelItem(i);
    ASSERT_NE(third, nullptr);
    // The nodes are counted from zero, so index 2 belongs to "Spezial 3". Panel value and
    // displayed text are set to the same "G21", as they would be after an ordinary edit.
    window->Entry().StatPanel().Nodes[TQSOEntry::StationTree][2].Value = "G21";
    // With the tree's signals blocked, the new text raises no itemChanged. The value found in
    // C_SP3 at the end therefore comes from the double click and not from this preparation.
    third->treeWidget()->blockSignals(true);
    third->setText(1, "G21");
    third->treeWidget()->blockSignals(false);
    modals.clear();
    // visualItemRect answers in viewport coordinates, which is why the mouse events below go to
    // the viewport and not to the tree itself.
    const QPoint at = tree->visualItemRect(third).center();
    for (QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
        QMouseEvent mouse(type, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &mouse);
    }
    EXPECT_TRUE(modals.isEmpty());
    EXPECT_EQ(window->Entry().CallBook().FieldByName("C_SP3").AsString(), "G21");
}

// Two rounds through the dialog: the first is cancelled and must leave no trace, the second is
// accepted and must change exactly what was clicked in it.
TEST_F(QsoFieldsWindow, OptionsTakenOnlyAfterOKWithCompletedReports)
{
    TQSOEdit *window = Open();
    TQSOEntry &e = window->Entry();
    // A copy and not a reference, so it still holds the starting values after the dialog has
    // written to the entry's options.
    const TQSOEntryOptions before = e.Options;
    const QString rstr = e.DefaultRSTR;
    // Changes both check boxes and the sent report before cancelling, so a dialog that wrote its
    // changes at once would be noticed in the comparisons that follow.
    answerModal = [](QDialog &dialog) {
        Control<QCheckBox>(&dialog, "AutoModeCheck")->click();
        Control<QCheckBox>(&dialog, "UTCTimeCheck")->click();
        Control<QLineEdit>(&dialog, "RSTSEdit")->setText("57");
        Control<QPushButton>(&dialog, "CancelBtn")->click();
        return dialog.result();
    };
    window->ShowOptions();
    EXPECT_EQ(e.Options.AutoMode, before.AutoMode);
    EXPECT_EQ(e.Options.UTCTime, before.UTCTime);
    EXPECT_EQ(e.DefaultRSTS, "599");

    // UTCTimeCheck is left alone this time. If its click from the cancelled round had survived
    // somewhere, UTCTime would now differ from its starting value.
    answerModal = [](QDialog &dialog) {
        Control<QCheckBox>(&dialog, "AutoModeCheck")->click();
        Control<QLineEdit>(&dialog, "RSTSEdit")->setText("57");
        Control<QPushButton>(&dialog, "OKBtn")->click();
        return dialog.result();
    };
    window->ShowOptions();
    EXPECT_EQ(modals.last(), "Optionen für die QSO-Erfassung");
    EXPECT_EQ(e.Options.AutoMode, !before.AutoMode);
    EXPECT_EQ(e.Options.UTCTime, before.UTCTime);
    // The two digits "57" are completed to the three-digit report "579". The received report was
    // not touched in the dialog and has to keep its old default.
    EXPECT_EQ(e.DefaultRSTS, "579");
    EXPECT_EQ(e.DefaultRSTR, rstr);
}

// Switching the duplicate check off greys out the dependent controls without resetting them, so
// the operator's earlier choice is still there when the check is switched on again.
TEST_F(QsoFieldsWindow, DuplicateControlsFollowTheirSwitchAndKeepTheirState)
{
    TEditQSOOptionDlg dialog;
    dialog.SetDupCheck(true);
    dialog.SetModeMakesQSODup(true);
    dialog.SetDupCheckMsg(false);
    auto *mode = Control<QCheckBox>(&dialog, "ModeMakesQSODupCheck");
    auto *msg = Control<QRadioButton>(&dialog, "DupMsgRadio");
    auto *color = Control<QRadioButton>(&dialog, "DupColorRadio");
    EXPECT_TRUE(mode->isEnabled() && msg->isEnabled() && color->isEnabled());
    Control<QCheckBox>(&dialog, "DupCheckBox")->click();
    EXPECT_FALSE(dialog.DupCheck());
    // Negating the "or" demands that all three are disabled; the check before the click used "and"
    // to demand that all three are enabled.
    EXPECT_FALSE(mode->isEnabled() || msg->isEnabled() || color->isEnabled());
    EXPECT_TRUE(mode->isChecked());
    // SetDupCheckMsg(false) selected the colour marking. A disabled radio button still reports its
    // state, so both the button and the accessor have to agree on it.
    EXPECT_TRUE(color->isChecked());
    EXPECT_FALSE(dialog.DupCheckMsg());
}

// QSL actions as the QSL management keeps them: the log's QSOs carry "BURO" and bring it back.
class LogActions : public TEntryQSLActions {
public:
    // Puts "BURO" back when it is missing and leaves the list alone otherwise, so repeated loading
    // makes no duplicates. This gives the tests an action that is in use and therefore cannot be
    // deleted for good.
    void LoadActions() override
    {
        for (const QString &used : {QStringLiteral("BURO")})
            if (!TEntryQSLActions::Actions().contains(used))
                TEntryQSLActions::AddAction(used);
    }
    // Stores nothing; the counter lets a test see whether and how often the dialog asked for the
    // rules to be saved.
    void SaveRules() override { ++saved; }
    int saved = 0;
};

// Rejecting this dialog does not undo work on the QSL actions: additions, deletions and rules
// stay, and the rules are saved once.
TEST_F(QsoFieldsWindow, ActionsAndRulesAreKeptEvenOnCancel)
{
    LogActions actions;
    actions.AddAction("DIREKT");
    actions.SetRule("First", false, "DIREKT");
    // The return type is written out because a lambda would otherwise return a copy, and the
    // dialog's changes would then miss the object that the test examines.
    QsoEntryServices().QSLActions = [&actions]() -> TEntryQSLActions & { return actions; };
    TEditQSOOptionDlg dialog;
    auto *list = Control<QListWidget>(&dialog, "ActionList");
    // The digit at the end of a rule box's name matches the bool of the rule: 0 for false as set
    // above, 1 for true as read back at the end of the test.
    EXPECT_EQ(Control<QComboBox>(&dialog, "RuleFirst0")->currentText(), "DIREKT");
    // The assertion leaves just this lambda, not the test. When the text is missing or doubled,
    // the failure is recorded and the previously selected row stays current.
    const auto select = [list](const QString &text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->setCurrentItem(found.first());
    };
    select("BURO");
    // "BURO" is in use, so the deletion ends in a message and the entry is still in the list.
    // "DIREKT", deleted next, goes without a further message, which is why the number of boxes
    // stays at one.
    Control<QPushButton>(&dialog, "DeleteBtn")->click();
    EXPECT_EQ(boxTexts(), QStringList{"QSODelete"});
    EXPECT_EQ(list->findItems("BURO", Qt::MatchExactly).size(), 1);
    select("DIREKT");
    Control<QPushButton>(&dialog, "DeleteBtn")->click();
    EXPECT_TRUE(list->findItems("DIREKT", Qt::MatchExactly).isEmpty());
    EXPECT_EQ(boxes.size(), 1u);

    // An action holds ten characters: "VIA MGR 123" has eleven and arrives as "VIA MGR 12".
    Control<QLineEdit>(&dialog, "ActionEdit")->setText("VIA MGR 123");
    Control<QPushButton>(&dialog, "NewBtn")->click();
    EXPECT_TRUE(actions.Actions().contains("VIA MGR 12"));
    Control<QComboBox>(&dialog, "RuleBand1")->setCurrentText("BURO");
    dialog.reject();
    EXPECT_EQ(actions.saved, 1);
    EXPECT_EQ(actions.Rule("Band", true), "BURO");
}

// Adding, changing or deleting an action keeps what the operator chose in the rule boxes, unsaved as
// it is: a changed action's new name takes its place, a deleted one leaves its boxes empty.
TEST_F(QsoFieldsWindow, TheRuleBoxesKeepTheirChoicesWhileTheActionsChange)
{
    // LogActions contributes "BURO" when its actions are loaded, so the boxes offer it besides the
    // three actions added here.
    LogActions actions;
    for (const char *action : {"DIREKT", "EQSL", "KEINE"})
        actions.AddAction(action);
    // The saved rule is deliberately another action than the one typed into the box later. A box
    // refilled from the saved rules would fall back to "KEINE" and fail the comparison.
    actions.SetRule("First", false, "KEINE");
    QsoEntryServices().QSLActions = [&actions]() -> TEntryQSLActions & { return actions; };
    TEditQSOOptionDlg dialog;
    // The dialog has to be visible, because the choices below are made by keyboard in focused
    // boxes and later by clicks at item positions.
    dialog.show();
    const auto box = [&dialog](const char *name) { return Control<QComboBox>(&dialog, name); };
    // Chooses by the combo box's keyboard search, so a few letters are enough to reach the entry.
    // The assertions after the four choices make sure that the search landed where the later steps
    // assume.
    const auto choose = [&](const char *name, const QString &typed) {
        box(name)->setFocus();
        KeyClicks(box(name), typed);
    };
    choose("RuleFirst0", "B");  // BURO
    choose("RuleBand1", "DI");  // DIREKT
    choose("RuleMode0", "E");   // EQSL
    choose("RuleFirst1", "DI"); // DIREKT
    ASSERT_EQ(box("RuleFirst0")->currentText(), "BURO");
    ASSERT_EQ(box("RuleBand1")->currentText(), "DIREKT");
    ASSERT_EQ(box("RuleMode0")->currentText(), "EQSL");
    // The expected lists in the steps below follow this order.
    const QStringList names = {"RuleFirst0", "RuleFirst1", "RuleBand0", "RuleBand1", "RuleMode0"};
    const auto shown = [&] {
        QStringList texts;
        for (const QString &name : names)
            texts << box(name.toLatin1().constData())->currentText();
        return texts;
    };
    // This box is not touched by the test. Whatever it shows at the start has to be there after
    // every step.
    const QString band0 = box("RuleBand0")->currentText();

    auto *list = Control<QListWidget>(&dialog, "ActionList");
    auto *edit = Control<QLineEdit>(&dialog, "ActionEdit");
    Control<QTabWidget>(&dialog, "PageControl")->setCurrentWidget(dialog.findChild<QWidget *>("ActionsPage"));
    // Brings the item into view before clicking, since a position outside the viewport would hit
    // nothing. Clicking, unlike setting the current row, goes through the same path as the
    // operator's mouse.
    const auto click = [&](const QString &text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->scrollToItem(found.first());
        tnk::test::MouseClick(list->viewport(), list->visualItemRect(found.first()).center());
    };
    // The steps build on each other and the expected texts carry over. Renaming "DIREKT" to
    // "DIRECT" changes the two boxes that show it, and deleting "EQSL" then empties the one box
    // that showed it while the others stay.
    const struct {
        const char *step;
        std::function<void()> act;
        QStringList expected;
    } steps[] = {
        {"added",
         [&] {
             edit->clear();
             KeyClicks(edit, "VIA MGR");
             Control<QPushButton>(&dialog, "NewBtn")->click();
         },
         {"BURO", "DIREKT", band0, "DIREKT", "EQSL"}},
        {"changed",
         [&] {
             click("DIREKT");
             edit->selectAll();
             KeyClicks(edit, "DIRECT");
             Control<QPushButton>(&dialog, "EditBtn")->click();
         },
         {"BURO", "DIRECT", band0, "DIRECT", "EQSL"}},
        {"deleted",
         [&] {
             click("EQSL");
             Control<QPushButton>(&dialog, "DeleteBtn")->click();
         },
         {"BURO", "DIRECT", band0, "DIRECT", ""}},
    };
    for (const auto &step : steps) {
        step.act();
        EXPECT_EQ(shown(), step.expected) << step.step;
    }
    // The action added in the first step has to be there still, once, after the renaming and the
    // deletion.
    EXPECT_TRUE(list->findItems("VIA MGR", Qt::MatchExactly).size() == 1);
}

// Each entry pairs a label with a field code, and EntryOrder returns the codes in list order. The
// list starts as 1, 3, 4, 5, and the expected results below are that sequence after each move.
TEST_F(QsoFieldsWindow, EntryOrderMovesByButtonsAndByDragging)
{
    TEditQSOOptionDlg dialog;
    dialog.SetEntryOrder({{"Rufzeichen:", 1}, {"QTH:", 3}, {"Mode:", 4}, {"Band:", 5}});
    dialog.resize(500, 400);
    // The page with the list has to be in front and shown, because the drop positions further down
    // are taken from the laid-out items.
    Control<QTabWidget>(&dialog, "PageControl")->setCurrentIndex(3);
    dialog.show();
    auto *list = Control<QListWidget>(&dialog, "TabOrderBox");
    auto *up = Control<QPushButton>(&dialog, "TabUpBtn");
    auto *down = Control<QPushButton>(&dialog, "TabDnBtn");
    // Row 2 holds code 4; moving it up swaps it with code 3 and gives 1, 4, 3, 5. The selection
    // travels with the item to row 1, so pressing the button again would move the same entry on.
    list->setCurrentRow(2);
    up->click();
    EXPECT_EQ(dialog.EntryOrder(), (QList<int>{1, 4, 3, 5}));
    EXPECT_EQ(list->currentRow(), 1);
    list->setCurrentRow(3);
    down->click(); // the last stays last
    list->setCurrentRow(0);
    up->click(); // the first stays first
    EXPECT_EQ(dialog.EntryOrder(), (QList<int>{1, 4, 3, 5}));
    // The selection is still on row 0 after the upward move that did nothing, so code 1 changes
    // places with code 4.
    down->click();
    EXPECT_EQ(dialog.EntryOrder(), (QList<int>{4, 1, 3, 5}));

    // The selected item dropped onto the last one takes its place.
    list->setCurrentRow(0);
    // The drop is tested by calling the list's own drop handling with a position, which avoids
    // running a real drag with its nested event loop.
    auto *order = dynamic_cast<TTabOrderList *>(list);
    ASSERT_NE(order, nullptr);
    const auto drop = [order](const QPoint &at) { return order->DropAt(at); };
    // Code 4 leaves row 0 and the rest closes up to 1, 3, 5; it then takes row 3, the place of the
    // item it was dropped on.
    EXPECT_TRUE(drop(list->visualItemRect(list->item(3)).center()));
    EXPECT_EQ(dialog.EntryOrder(), (QList<int>{1, 3, 5, 4}));
    // Dropped below the items: nothing moves.
    const int below = list->visualItemRect(list->item(3)).bottom() + 4;
    // Makes sure that the point lies inside the viewport and merely below the last item. Otherwise
    // the refusal checked next could have come from a position outside the list.
    ASSERT_LT(below, list->viewport()->height());
    EXPECT_FALSE(drop(QPoint(5, below)));
    EXPECT_EQ(dialog.EntryOrder(), (QList<int>{1, 3, 5, 4}));
    dialog.reject();
}

// Follows a variable statistic's key through its whole course: proposed from the call, changed in
// the grid, written at the save, and gone for the next QSO.
TEST_F(QsoFieldsWindow, VariableStatisticsPageProposesTakesEditsAndSavesTheKey)
{
    bool applies = true;
    QStringList list, written;
    TQsoEntryServices &s = QsoEntryServices();
    // The services are replaced before the window is opened, and they work on the local lists, so
    // the test can read afterwards what the window asked to be stored.
    s.MakeStatCheck = [&applies] { return std::make_unique<DOKCheck>(&applies); };
    s.VarStatListClear = [&list] { list.clear(); };
    s.VarStatListAdd = [&list](const QString &name) { list << name; };
    s.VarStatNames = [&list] { return list; };
    // Proposes a key for this one call. The empty answer for other calls stands for a station
    // without a known key.
    s.VarStatKeyByCall = [](const QString &call, const QString &) {
        return call == "DL1ABC" ? QString("G21") : QString();
    };
    // Records each write as "number/name=key", so one string comparison covers the QSO number, the
    // statistic and the edited value: "1/DOK=G22".
    s.VarStatSetKey = [&written](qint32 nr, const QString &name, const QString &key) {
        written << QString("%1/%2=%3").arg(nr).arg(name, key);
    };
    TQSOEdit *window = Open();
    auto *notebook = Control<QTabWidget>(window, "NoteBook");
    auto *grid = Control<QTableWidget>(window, "StatGrid");
    TypeCall(window, "DL1ABC");
    ASSERT_TRUE(notebook->isTabVisible(8));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), "DOK");
    // The name column is for reading only; just the key beside it can be edited.
    EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(grid->item(0, 1)->text(), "G21");

    // Overwriting the proposal shows that the save takes the edited cell and not the key found by
    // the call.
    grid->item(0, 1)->setText("G22");
    KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
    QCoreApplication::processEvents();
    // The titles of dialogs that appeared are added to the failure text, because an unexpected
    // question is a likely reason for a save that wrote nothing.
    ASSERT_EQ(written, QStringList{"1/DOK=G22"}) << modals.join(" | ").toStdString();
    // The next, empty QSO proposes nothing.
    for (int row = 0; row < grid->rowCount(); ++row)
        EXPECT_EQ(grid->item(row, 1)->text(), "") << row;

    // A QSO that no variable statistic counts has no such page.
    applies = false;
    TypeCall(window, "DK2XY");
    EXPECT_FALSE(notebook->isTabVisible(8));
}

TEST_F(QsoFieldsWindow, DistanceAndBearingFollowATypedCallFromTheOwnPosition)
{
    // The own position has to be in the log, and this QTH made the current one, before the window
    // opens; distance and bearing start from there.
    Exec("UPDATE MYQTH SET MY_CALL = 'DL0AA', MY_LONGITUDE = 13.4, MY_LATITUDE = 52.5 WHERE MY_QTHID = 1");
    LogDBState().CurrentMyQTHID = 1;
    TQSOEdit *window = Open();
    TypeCall(window, "DL1ABC");
    TQSOEntry &e = window->Entry();
    EXPECT_GT(e.LogBook().FieldByName("L_DISTANZ").AsInteger(), 0);
    // Checked for null and not for zero, because 0 is a valid bearing, due north.
    EXPECT_FALSE(e.LogBook().FieldByName("L_AZIMUTH").Value().isNull());
    EXPECT_FALSE(Control<QLineEdit>(window, "PAzimuthEdit")->text().isEmpty());
    // The long path beside them, its bearing to two decimals.
    auto *longPath = Control<QLabel>(window, "LongPathLabel");
    // The long way round runs in the opposite direction. An azimuth of 90 gives 270, while 245
    // gives 425, which is brought back to 65; exactly 360 is left as it is. Its length is what
    // remains of 40000 km, so 455 km becomes 39545 km.
    const double heading = e.LogBook().FieldByName("L_AZIMUTH").AsFloat() + 180;
    EXPECT_EQ(longPath->text(), QStringLiteral("%1 km / %2°")
                                    .arg(40000 - e.LogBook().FieldByName("L_DISTANZ").AsInteger())
                                    .arg(heading > 360 ? heading - 360 : heading, 0, 'f', 2));

    // The saved QSO takes its long path along; the next, empty one shows none.
    KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
    QCoreApplication::processEvents();
    // The database is asked first, so that an emptied window is taken as the result of a
    // successful save and not of a discarded entry.
    ASSERT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK WHERE L_CALL = 'DL1ABC'"), 1);
    EXPECT_TRUE(Control<QLineEdit>(window, "LCallEdit")->text().isEmpty());
    EXPECT_EQ(longPath->text(), "");
}

// Entering the box by Tab opens the list once. The rest of the test tries the ways in which the
// focus can return to the box and expects the list to stay shut.
TEST_F(QsoFieldsWindow, TheBandListDropsDownOnceOnEnteringTheBox)
{
    TQSOEdit *window = Open();
    auto *band = Control<QComboBox>(window, "LBandEdit");
    // However the list closes, the focus coming back to the box does not open it again; nor does the
    // window getting the focus back from another.
    for (int closer : {int(Qt::Key_Escape), int(Qt::Key_Return), 0}) {
        // Typing the call again in each round leaves the box and enters it anew, which is what
        // makes the list open for the next way of closing it.
        TypeCall(window, "DL1ABC");
        ASSERT_TRUE(band->view()->isVisible()) << closer;
        if (closer)
            KeyClick(band->view(), closer);
        else
            band->hidePopup(); // a click outside
        QCoreApplication::processEvents();
        EXPECT_FALSE(band->view()->isVisible()) << closer;
        // Deactivating and reactivating the window imitates a change to another program and back.
        // Events are processed after each half, so that the two changes are not merged into none.
        QApplication::setActiveWindow(nullptr);
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
        // Without the focus back in the box, a closed list would prove nothing about reopening.
        EXPECT_EQ(QApplication::focusWidget(), band) << closer;
        EXPECT_FALSE(band->view()->isVisible()) << closer;
    }
    // Nor does turning to another page, after which the focus comes back to the box.
    auto *notebook = Control<QTabWidget>(window, "NoteBook");
    for (int page : {3, 0}) {
        // tabRect answers in the tab bar's coordinates, so press and release go to the bar itself.
        // A click, unlike setCurrentIndex, also involves the focus handling of the tabs.
        const QPointF at = notebook->tabBar()->tabRect(page).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, notebook->tabBar()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(notebook->tabBar(), &click);
        }
        QCoreApplication::processEvents();
        // Confirms that the click reached the tab and turned the page; only then does the closed
        // list say something about page changes.
        ASSERT_EQ(notebook->currentIndex(), page);
        EXPECT_FALSE(band->view()->isVisible()) << page;
    }
}

TEST_F(QsoFieldsWindow, EnteredFieldsComeBackAfterAPageChangeAndBoxesOpenWide)
{
    TQSOEdit *window = Open();
    TypeCall(window, "DL1ABC");
    // The Tab out of the call entered the band box, whose list dropped down.
    auto *band = Control<QComboBox>(window, "LBandEdit");
    EXPECT_TRUE(band->view()->isVisible());
    // An open list holds keyboard and mouse as a popup, so it is closed before the focus is moved
    // to other fields.
    band->hidePopup();

    auto *rsts = Control<QLineEdit>(window, "LRSTSEdit");
    rsts->setFocus();
    auto *notebook = Control<QTabWidget>(window, "NoteBook");
    notebook->setCurrentIndex(1);
    // Turning the page leaves the focus in the report field. Next the focus goes into the tree on
    // the page, and turning back has to return it to the report field, the last one entered
    // before.
    EXPECT_EQ(QApplication::focusWidget(), rsts);
    auto *tree = Control<QTreeWidget>(window, "StationStatTree");
    tree->setFocus();
    notebook->setCurrentIndex(0);
    EXPECT_EQ(QApplication::focusWidget(), rsts)
        << QApplication::focusWidget()->objectName().toStdString() << " "
        << QApplication::focusWidget()->metaObject()->className();

    // A band box left before its posted command came keeps its list shut.
    band->setFocus();
    // No events are processed between the two focus changes, so the command to open the list is
    // still waiting when the box is left. It is delivered on the next line and has to find that
    // the box no longer has the focus.
    rsts->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(band->view()->isVisible());

    // The narrow region box drops a list wide enough for "abbreviation=name".
    auto *region = Control<QComboBox>(window, "PregBox");
    // Both limits are widths in pixels: the box stays narrow while its list is nearly twice as
    // wide or wider. The list is measured while it is open.
    EXPECT_LE(region->width(), 114);
    region->showPopup();
    EXPECT_GE(region->view()->width(), 213);
    region->hidePopup();
}

TEST_F(QsoFieldsWindow, QTHBoxListsTheStationsQTHsAndAPickSwitchesToIt)
{
    // QSO 7 belongs to station 3 and its QTH 10. Both rows added below carry the same station
    // number, which is why the box offers two entries.
    StoreQSO(7, "DL1ABC", 3, 10);
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH) VALUES (10, 3, 'HomeQTH', 'Bonn')");
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH) VALUES (11, 3, '/P', 'Eifel')");
    ASSERT_TRUE(EditQSO(7));
    TQSOEdit *window = QSOEditWindow();
    auto *box = Control<QComboBox>(window, "QTHBox");
    ASSERT_EQ(box->count(), 2);
    // The box shows P_QTH and not the QTH's name, and it starts with the QTH of the loaded QSO.
    EXPECT_EQ(box->currentText(), "Bonn");
    const int eifel = box->findText("Eifel");
    ASSERT_GE(eifel, 0);
    box->setCurrentIndex(eifel);
    // Changing the index from code does not emit activated, the signal for a choice by the user,
    // so it is sent by hand to complete the pick.
    emit box->activated(eifel);
    EXPECT_EQ(window->Entry().PQTH().FieldByName("P_QTHID").AsInteger(), 11);
    EXPECT_EQ(Control<QLineEdit>(window, "PQTHNameEdit")->text(), "/P");
    EXPECT_EQ(box->currentText(), "Eifel");
}

// Another of the station's QTHs, picked in the QTH box or named in the QTH-name field, brings its award
// references, its path (distance, heading, long path), its place on the map and in the propagation
// prediction, in a new QSO and in a stored one; the save keeps them with that QTH.
TEST_F(QsoFieldsWindow, AnotherWorkedQTHBringsItsReferencesPathAndPlace)
{
    Exec("UPDATE MYQTH SET MY_CALL = 'DL0AA', MY_LONGITUDE = 13.4, MY_LATITUDE = 52.5 WHERE MY_QTHID = 1");
    LogDBState().CurrentMyQTHID = 1;
    // Switched on so that the window sends the path to the map by itself; the latitude captured
    // below depends on that.
    SettingsIni().WriteString("QSO_Edit", "AutoUpdateMap", "1");
    double partnerLatitude = 0, pathLatitude = 0;
    // Restores the map hooks however the test ends, including a failed assertion. The hooks refer
    // to the two latitudes above, and because this object is declared after them it is destroyed
    // before them.
    struct TMapReset {
        ~TMapReset() { ResetMapSeam(); }
    } mapReset;
    MapSeam().SetPropagationPartner = [&](const QString &, int, double, double latitude, double) {
        partnerLatitude = latitude;
    };
    MapSeam().ShowQSOPathOnMap = [&](const QString &, double, double latitude, double, double) {
        pathLatitude = latitude;
    };
    // Coordinates and locator agree, as the window stores them.
    const auto addQTH = [this](int id, const char *name, const char *qth, const char *locator,
                               const char *reference) {
        double longitude = 0, latitude = 0;
        // Deriving the coordinates from the locator keeps the two consistent, so the save is not
        // interrupted by a question about a mismatch.
        LocatorToPosition(locator, longitude, latitude);
        MainConnection().Execute(
            "INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH, P_DXCC, P_REGION, P_QTHLOCATOR, "
            "P_LONGITUDE, P_LATITUDE, P_DIPL_1) VALUES (:id, 3, :name, :qth, 'DL', 'NRW', :loc, :lon, :lat, "
            ":ref)",
            {{"id", id},
             {"name", name},
             {"qth", qth},
             {"loc", locator},
             {"lon", longitude},
             {"lat", latitude},
             {"ref", reference}});
    };
    // Returns a marker for a missing node, so that a failure tells a missing award from an award
    // without a reference.
    const auto reference = [](TQSOEdit *window) {
        auto *tree = Control<QTreeWidget>(window, "QTHStatTree");
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == "Diplom 1")
                return tree->topLevelItem(i)->text(1);
        return QStringLiteral("<no node>");
    };
    enum TWay { PickedWithTheMouse, NameTyped };
    // Covers both ways of choosing the QTH for a new and for a stored QSO; the same expectations
    // hold for all four combinations.
    const struct {
        bool stored;
        TWay way;
    } cases[] = {
        {false, PickedWithTheMouse}, {false, NameTyped}, {true, PickedWithTheMouse}, {true, NameTyped}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stored ? "stored QSO, " : "new QSO, ") +
                     (c.way == NameTyped ? "name typed" : "picked"));
        // The cases use the same record numbers, so the tables are emptied before each one.
        Exec("DELETE FROM LOGBOOK");
        Exec("DELETE FROM PQTH");
        Exec("DELETE FROM CALLBOOK");
        StoreQSO(7, "DL1ABC", 3, 10);
        addQTH(10, "HomeQTH", "Bonn", "JO30RR", "D-123");
        addQTH(11, "/P", "Teneriffa", "IL18QI", "D-999");
        // Makes the home QTH the station's current one, so a newly typed call also starts from QTH
        // 10, as the stored QSO does.
        Exec("UPDATE CALLBOOK SET C_QTHID = 10 WHERE C_CALLID = 3");
        Exec("UPDATE LOGBOOK SET L_DATE = 45000, L_TIME = 0.5, L_DISTANZ = 455, L_AZIMUTH = 245 "
             "WHERE L_QSONR = 7");
        TQSOEdit *window = Open();
        window->show();
        auto *call = Control<QLineEdit>(window, "LCallEdit");
        if (c.stored) {
            ASSERT_TRUE(EditQSO(7));
        } else {
            // Typed in small letters on purpose; the call has to be found all the same.
            call->setFocus();
            KeyClicks(call, "dl1abc");
            KeyClick(call, Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        TQSOEntry &e = window->Entry();
        Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(0);
        ASSERT_EQ(e.PQTH().FieldByName("P_QTHID").AsInteger(), 10);
        EXPECT_EQ(reference(window), "D-123");
        // The range holds for the distance stored with the QSO, 455 km, as well as for the one
        // calculated when the call is typed.
        const int home = int(e.LogBook().FieldByName("L_DISTANZ").AsInteger());
        EXPECT_GT(home, 400);
        EXPECT_LT(home, 500);

        if (c.way == PickedWithTheMouse) {
            auto *box = Control<QComboBox>(window, "QTHBox");
            box->setFocus();
            box->showPopup();
            QAbstractItemView *list = box->view();
            // Showing and closing the list may take a few turns of the event loop, so the test
            // waits for each and does not click at positions that are not laid out yet.
            QTRY_VERIFY(list->isVisible());
            const int row = box->findText("Teneriffa");
            ASSERT_GE(row, 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(row, 0)).center());
            QTRY_VERIFY(!list->isVisible());
        } else {
            auto *name = Control<QLineEdit>(window, "PQTHNameEdit");
            name->setFocus();
            name->selectAll();
            // The small letter has to find the QTH stored as "/P", and leaving the field with Tab
            // is what makes the change.
            KeyClicks(name, "/p");
            KeyClick(name, Qt::Key_Tab);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(e.PQTH().FieldByName("P_QTHID").AsInteger(), 11);
        EXPECT_EQ(reference(window), "D-999");
        // Read back from the record after the change. The long path shown and the distance saved
        // are both compared with this value, so the three cannot drift apart unnoticed.
        const int away = int(e.LogBook().FieldByName("L_DISTANZ").AsInteger());
        EXPECT_GT(away, 3000);
        EXPECT_LT(away, 4500);
        EXPECT_TRUE(
            Control<QLabel>(window, "LongPathLabel")->text().startsWith(QString("%1 km").arg(40000 - away)))
            << Control<QLabel>(window, "LongPathLabel")->text().toStdString();
        // The limit of 30 separates the two places: IL18QI begins at about 28.3° north, JO30RR at
        // about 50.7°. A hook that was not called again would still hold the home latitude.
        EXPECT_LT(partnerLatitude, 30); // Tenerife, not the Rhineland
        EXPECT_LT(pathLatitude, 30);

        // Cleared just before the save, so that a question about a changed QTH would show up here.
        // Picking another existing QTH must not raise one.
        boxes.clear();
        KeyClick(call, Qt::Key_F10);
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
        // The new QSO is stored beside QSO 7, which is still in the log, so it is found as the one
        // with another number.
        const QString saved = c.stored ? "L_QSONR = 7" : "L_QSONR <> 7";
        EXPECT_EQ(Int("SELECT L_QTHID FROM LOGBOOK WHERE " + saved), 11);
        EXPECT_EQ(Int("SELECT L_DISTANZ FROM LOGBOOK WHERE " + saved), away);
        // Each case starts with a window of its own, so no choice or focus from the previous one
        // is carried over.
        delete window;
    }
}

// A QSO opened for editing shows what the same QSO shows while it is typed: its award references,
// the statistic's prompt, its incomplete state, and the data of the page in front.
TEST_F(QsoFieldsWindow, ALoadedQSOShowsItsReferencesPromptsStateAndPage)
{
    StoreQSO(7, "DL1ABC", 3, 10);
    Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH, P_DXCC, P_REGION, P_DIPL_1) "
         "VALUES (10, 3, 'HomeQTH', 'Bonn', 'DL', 'NRW', 'D-123')");
    Exec("UPDATE CALLBOOK SET C_SP2 = 'S-55' WHERE C_CALLID = 3");
    Exec("UPDATE LOGBOOK SET L_Incomplete = 1 WHERE L_QSONR = 7");
    TQSOEdit *window = Open();
    auto *notebook = Control<QTabWidget>(window, "NoteBook");
    // The page is chosen before the QSO is loaded. Loading must keep it in front and also fill it,
    // which the header checked below shows.
    notebook->setCurrentIndex(3);
    ASSERT_TRUE(EditQSO(7));
    const auto valueOf = [&](const char *treeName, const QString &prompt) {
        auto *tree = Control<QTreeWidget>(window, treeName);
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == prompt)
                return tree->topLevelItem(i)->text(1);
        return QStringLiteral("<no node>");
    };
    // The two trees draw on different tables: the QTH's award from PQTH, the station's special
    // field from CALLBOOK.
    EXPECT_EQ(valueOf("QTHStatTree", "Diplom 1"), "D-123");
    EXPECT_EQ(valueOf("StationStatTree", "Spezial 2"), "S-55");
    EXPECT_EQ(Control<QLabel>(window, "Region")->text(), "Provinz:");
    EXPECT_TRUE(Control<QCheckBox>(window, "IncompleteCheck")->isChecked());
    EXPECT_EQ(notebook->currentIndex(), 3);
    EXPECT_TRUE(Control<QLabel>(window, "QSLInfoHeader")->text().endsWith("DL1ABC"))
        << Control<QLabel>(window, "QSLInfoHeader")->text().toStdString();

    // Back to a new QSO: nothing of the loaded one stays.
    KeyClick(Control<QLineEdit>(window, "LCallEdit"), Qt::Key_Escape);
    // An empty text and not the marker for a missing node: the award stays in the tree and just
    // loses its value.
    EXPECT_EQ(valueOf("QTHStatTree", "Diplom 1"), "");
    EXPECT_FALSE(Control<QCheckBox>(window, "IncompleteCheck")->isChecked());
    EXPECT_TRUE(Control<QLabel>(window, "QSLInfoHeader")->text().isEmpty());
}

// The page in front follows a typed call, and the window opens on the page it was closed on.
TEST_F(QsoFieldsWindow, ThePageInFrontFollowsTheCallAndIsKeptForTheNextOpening)
{
    TQSOEdit *window = Open();
    auto *notebook = Control<QTabWidget>(window, "NoteBook");
    // Turned to this page while no call is entered, so its header can only get the call by
    // following the later typing.
    notebook->setCurrentIndex(3);
    TypeCall(window, "DL1ABC");
    EXPECT_TRUE(Control<QLabel>(window, "QSLInfoHeader")->text().endsWith("DL1ABC"))
        << Control<QLabel>(window, "QSLInfoHeader")->text().toStdString();
    window->close();
    QCoreApplication::processEvents();
    // Closing alone could leave the object alive with its page still set. Deleting it as well
    // means that the page seen after the next opening was stored outside the window.
    delete QSOEditWindow();
    window = Open();
    EXPECT_EQ(Control<QTabWidget>(window, "NoteBook")->currentIndex(), 3);
}

// Another own QTH picked on the own-conditions page moves the start of the path: distance and heading
// follow once the page is left.
TEST_F(QsoFieldsWindow, DistanceAndHeadingFollowTheOwnQTHPickedOnItsPage)
{
    Exec("UPDATE MYQTH SET MY_CALL = 'DL0AA', MY_Station = 'Berlin', MY_LONGITUDE = 13.4, MY_LATITUDE = 52.5 "
         "WHERE MY_QTHID = 1");
    // East counts as positive, so -74.0 places the second own QTH west of the Atlantic and far
    // enough from the first to make the two distances unmistakable.
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL, MY_LONGITUDE, MY_LATITUDE) "
         "VALUES (2, 'NewYork', 'W2/DL0AA', -74.0, 40.7)");
    LogDBState().CurrentMyQTHID = 1;
    TQSOEdit *window = Open();
    TypeCall(window, "DL1ABC");
    TQSOEntry &e = window->Entry();
    const int fromBerlin = int(e.LogBook().FieldByName("L_DISTANZ").AsInteger());
    ASSERT_GT(fromBerlin, 0);
    ASSERT_LT(fromBerlin, 1000);
    auto *notebook = Control<QTabWidget>(window, "NoteBook");
    // The list of own QTHs is on this page, and it is filled by the time the events have been
    // processed.
    notebook->setCurrentIndex(5);
    QCoreApplication::processEvents();
    auto *own = Control<QComboBox>(window, "MyQTHBox");
    const int newYork = own->findText("NewYork");
    ASSERT_GE(newYork, 0);
    own->setCurrentIndex(newYork);
    emit own->activated(newYork);
    // Turning away from the page is what takes over the new starting point; the checks below come
    // after that and not directly after the pick.
    notebook->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(e.LogBook().FieldByName("L_MyQTHID").AsInteger(), 2);
    const int fromNewYork = int(e.LogBook().FieldByName("L_DISTANZ").AsInteger());
    // From New York a station in Germany is more than 5000 km away and lies to the north-east,
    // hence a heading below 90.
    EXPECT_GT(fromNewYork, 5000);
    EXPECT_LT(e.LogBook().FieldByName("L_AZIMUTH").AsFloat(), 90.0);
}

// A worked QTH's award reference changed on a stored QSO is a changed QTH: the save asks whether it is
// a new QTH of the station (Yes), the same QTH for all its QSOs (No), or not to save (Cancel).
TEST_F(QsoFieldsWindow, AChangedQTHReferenceAsksAtTheSave)
{
    // With the dictionary loaded, labels and questions appear translated. The award node is
    // therefore looked up by its translated name further down, unlike in the tests that run
    // without a dictionary.
    LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    // What QTH 10 must hold after the save: with No the new reference, because the QTH itself was
    // changed; with Yes the old one, because the change went to a new QTH; with Cancel the old
    // one, because nothing was written.
    const struct {
        TMsgBox::StandardButton answer;
        const char *storedAtOld;
        bool newQTH;
    } cases[] = {
        {TMsgBox::No, "D-456", false}, {TMsgBox::Yes, "D-123", true}, {TMsgBox::Cancel, "D-123", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        Exec("DELETE FROM LOGBOOK");
        Exec("DELETE FROM PQTH");
        Exec("DELETE FROM CALLBOOK");
        StoreQSO(7, "DL1ABC", 3, 10);
        Exec("INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_QTH, P_DXCC, P_DIPL_1) "
             "VALUES (10, 3, 'HomeQTH', 'Bonn', 'DL', 'D-123')");
        Exec("UPDATE CALLBOOK SET C_QTHID = 10 WHERE C_CALLID = 3");
        Exec("UPDATE LOGBOOK SET L_DATE = 45000, L_TIME = 0.5 WHERE L_QSONR = 7");
        TQSOEdit *window = Open();
        ASSERT_TRUE(EditQSO(7));
        Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(0);
        auto *tree = Control<QTreeWidget>(window, "QTHStatTree");
        QTreeWidgetItem *first = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == TranslateText("Diplom") + " 1")
                first = tree->topLevelItem(i);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(first->text(1), "D-123");
        tree->setFocus();
        tree->setCurrentItem(first, 1);
        // F2 opens the cell's editor, which then has the focus and is found that way. Typing into
        // it and pressing Return takes the route of a real edit, where setting the item's text
        // would skip the editor.
        KeyClick(tree, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        KeyClicks(editor, "D-456");
        KeyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view takes the edit once the key is handled
        ASSERT_EQ(first->text(1), "D-456");
        EXPECT_EQ(window->Entry().PQTH().FieldByName("P_DIPL_1").AsString(), "D-456");
        EXPECT_TRUE(window->Entry().HasUnsavedChanges());

        boxes.clear();
        // Queued before the key is pressed, since the question is answered while the save is still
        // running.
        answers = {c.answer};
        KeyClick(Control<QLineEdit>(window, "LCallEdit"), Qt::Key_F10);
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.size(), 1u) << boxTexts().join(" | ").toStdString();
        EXPECT_TRUE(boxTexts()[0].contains("D-456")) << boxTexts()[0].toStdString();
        EXPECT_EQ(Text("SELECT P_DIPL_1 FROM PQTH WHERE P_QTHID = 10"), c.storedAtOld);
        const int qth = Int("SELECT L_QTHID FROM LOGBOOK WHERE L_QSONR = 7");
        if (c.newQTH) {
            // With Yes the QSO points to a newly made QTH, whose name is taken from the changed
            // reference, "D-456".
            EXPECT_NE(qth, 10);
            EXPECT_EQ(Text(QString("SELECT P_DIPL_1 FROM PQTH WHERE P_QTHID = %1").arg(qth)), "D-456");
            EXPECT_EQ(Text(QString("SELECT P_QTHNAME FROM PQTH WHERE P_QTHID = %1").arg(qth)), "D-456");
        } else {
            EXPECT_EQ(qth, 10);
        }
        // After Cancel the QSO is still open with its change. Escape then asks about leaving it,
        // and No gives the change up, so that this case ends in a new, empty QSO like the others.
        if (c.answer == TMsgBox::Cancel) {
            EXPECT_TRUE(window->Entry().IsEditMode());
            answers = {TMsgBox::No};
            KeyClick(Control<QLineEdit>(window, "LCallEdit"), Qt::Key_Escape);
        }
        EXPECT_TRUE(window->Entry().IsNewMode());
        delete window;
    }
    // Taken out again so that the untranslated labels expected by other tests are back.
    UnloadDictionary();
}

// A double click on an award field of the QTH page asks for its information table (here none is
// assigned, which the message says).
TEST_F(QsoFieldsWindow, ADoubleClickOnAnAwardFieldAsksForItsInformationTable)
{
    TQSOEdit *window = Open();
    TypeCall(window, "DL1ABC");
    Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(0);
    for (const char *name :
         {"PWAZEdit", "PWAEEdit", "PWPXEdit", "PIOTAEdit", "PSubRegionEdit", "LSpezEdit"}) {
        SCOPED_TRACE(name);
        auto *field = Control<QLineEdit>(window, name);
        field->setFocus();
        // Emptied for each field, so that exactly one message per double click can be demanded.
        boxes.clear();
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &dbl);
        ASSERT_EQ(boxes.size(), 1u);
        // The message text is a pattern, so the comparison stops before its first placeholder; the
        // part filled in for the field is not compared.
        EXPECT_TRUE(boxTexts()[0].startsWith(TranslateText("NOINFOTABLE").section(u'%', 0, 0)))
            << boxTexts()[0].toStdString();
    }
}

// A call refused at the save ("save anyway?" answered No) is corrected where the page in front has it:
// in the station page's call-book row, else at the first field of the operator's order.
TEST_F(QsoFieldsWindow, ARefusedCallIsCorrectedWhereThePageInFrontHasIt)
{
    TQSOEdit *window = Open();
    // Puts code 14, the date field, at the front. The second case can then tell the first field of
    // the operator's order from the call field, which would otherwise be the obvious place.
    window->ApplyEntryOrder({14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    auto *call = Control<QLineEdit>(window, "LCallEdit");
    auto *notebook = Control<QTabWidget>(window, "NoteBook");
    const auto clickPage = [notebook](int page) {
        QTabBar *tabs = notebook->tabBar();
        tnk::test::MouseClick(tabs, tabs->tabRect(page).center());
        QCoreApplication::processEvents();
    };
    const auto typeCall = [&](const char *typed) {
        // Clicks near the left edge and half-way down the field to put the cursor into it before
        // typing.
        QTest::mouseClick(call, Qt::LeftButton, {}, QPoint(4, call->height() / 2));
        KeyClicks(call, typed);
        KeyClick(call, Qt::Key_Tab);
        QCoreApplication::processEvents();
        // Leaving the call with Tab drops down the band list. It is closed here, because an open
        // popup would catch the next click meant for a tab or field. The key goes to the widget
        // with the focus inside the popup, or to the popup itself if there is none.
        if (QWidget *popup = QApplication::activePopupWidget())
            KeyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
    };
    // Each case names the page in front, the field that has the focus when the save is started,
    // and the field that must have it after the refusal. Start and end differ, so a focus that did
    // not move is noticed.
    const struct {
        int page;
        const char *call, *fieldLeft, *focused;
    } cases[] = {{1, "q1234567", "CallBookNameEdit", "CallBookCallEdit"},
                 {0, "q7654321", "LQRGEdit", "LDateEdit"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        typeCall(c.call);
        clickPage(c.page);
        auto *field = Control<QWidget>(window, c.fieldLeft);
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
        ASSERT_TRUE(field->hasFocus());
        boxes.clear();
        // Holds for every question in the save, so the refusal does not depend on how many are
        // asked.
        defaultAnswer = TMsgBox::No;
        KeyClick(field, Qt::Key_F10);
        // Waits up to five seconds for the question, which need not have appeared by the time the
        // key press returns.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(Int("SELECT count(*) FROM LOGBOOK"), 0);
        // The flag and the empty log together show that the QSO was turned down and not merely
        // delayed.
        EXPECT_TRUE(window->Entry().InputRejected);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focused));
        // Discards the refused entry, so the second case begins with an empty call field in the
        // same window.
        KeyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(call->text().isEmpty());
    }
}

} // namespace
