/*
 * Drives the pivot table wizard page by page without a user and checks what it leaves in its
 * store, a list of "key=value" lines. A test fills the store and queues one step for each page it
 * expects, and Run then hands the store to the controller and takes it back. The modal hook gives
 * each page that opens to the next queued step and notes the page's class name, so the order of
 * the steps must match the order of the pages. File choices are answered from a second queue, and
 * a page that finds no step is cancelled, which ends the run.
 */
#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "stats/cross_table_sql.h"
#include "stats/stats_fixture.h"
#include "stats/ui/pivot_wizard.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

using tnk::test::control;
using tnk::test::StatDef;

// A complete definition: one grouping field, the field spread across the columns, the field to
// calculate and its function. With these lines present the wizard can go from the first page
// straight to the result.
const QStringList kEntitiesByBand{"FieldCount=1", "Field1=P_DXCC", "PivotField=Band", "CalcField=L_QSONR",
                                  "CalcFunction=0"};

// Looks up the first line with this key. The value is everything after the first "=", so
// "SumField1=L_QRG,-1" gives "L_QRG,-1" and a further "=" would stay in the value.
QString Value(const QStringList &store, const QString &key)
{
    for (const QString &line : store)
        if (line.section(u'=', 0, 0) == key)
            return line.section(u'=', 1);
    // A missing line must be told apart from one with an empty value.
    return "<none>";
}

void Click(QDialog &page, const char *button)
{
    control<QPushButton>(&page, button)->click();
}

// Chooses the one entry with exactly this text. A failed ASSERT leaves just this helper, and the
// calling step goes on with its next line.
void Select(QDialog &page, const char *list, const QString &text)
{
    QListWidget *l = control<QListWidget>(&page, list);
    const auto items = l->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    // An earlier selection would otherwise stay in a list that allows several, and AddBtn could
    // then act on more than the wanted entry.
    l->clearSelection();
    l->setCurrentItem(items.first());
    // Set explicitly, so that the result doesn't rest on what setCurrentItem does in the list's
    // selection mode.
    items.first()->setSelected(true);
}

// The page shown and active, so that keys and clicks reach it as the operator's do.
void Show(QDialog &page)
{
    page.show();
    page.activateWindow();
    // A widget has the keyboard focus only while its window is the active one, and TabInto checks
    // for that focus.
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
}

// Focus arrives in the list by Tab from the control before it, as the operator tabs there.
void TabInto(QDialog &page, const char *from, const char *list)
{
    control<QWidget>(&page, from)->setFocus(Qt::MouseFocusReason);
    QWidget *target = control<QWidget>(&page, list);
    // Each Tab goes to whichever widget has the focus at that moment. The limit of ten ends the
    // loop if the list can't be reached by Tab, and the check below then fails.
    for (int i = 0; i < 10 && !target->hasFocus(); ++i)
        tnk::test::KeyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(target->hasFocus()) << list;
}

// Sends a real mouse click, so the list emits its click signals, which setCurrentRow would not.
// Item views take mouse events in their viewport, and visualItemRect is in the viewport's
// coordinates.
void ClickRow(QDialog &page, const char *list, int row)
{
    QListWidget *l = control<QListWidget>(&page, list);
    tnk::test::MouseClick(l->viewport(), l->visualItemRect(l->item(row)).center());
}

// The row shown selected in a single-choice list, -1 when none.
int Chosen(QDialog &page, const char *list)
{
    // Goes by the selection and not by currentRow, because a row can be current without being
    // shown as chosen. Several selected rows also give -1.
    const QList<QListWidgetItem *> items = control<QListWidget>(&page, list)->selectedItems();
    return items.size() == 1 ? control<QListWidget>(&page, list)->row(items.first()) : -1;
}

QStringList Entries(QDialog &page, const char *list)
{
    QStringList texts;
    QListWidget *l = control<QListWidget>(&page, list);
    for (int i = 0; i < l->count(); ++i)
        texts << l->item(i)->text();
    return texts;
}

// Holds the store, the queued steps and file answers, and the record of what was shown. The record
// isn't cleared between two calls of Run in the same test.
class PivotWizardTest : public tnk::test::StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        // Two contacts that differ in "DL" and "F", which gives the result grid its two top nodes
        // when grouped by P_DXCC.
        AddQso(1, "DL", 5, 1);
        AddQso(2, "F", 3, 1);
        file = QDir(ProgramDir()).filePath("ByBand.PVT");
        // Stands in for the file dialog: it notes the folder offered and returns the next queued
        // answer, or the current name when none is queued.
        DialogPresenter().ChooseFileName = [this](QWidget *, const QString &current, const QString &, bool,
                                                  const QString &, const QString &folder, const QString &) {
            // Just the last part of the path is kept, so the checks don't depend on where the
            // program folder lies.
            folders << QDir(folder).dirName();
            return answers.isEmpty() ? current : answers.takeFirst();
        };
        // Each page shown is answered by the next step; its class name is noted.
        onModal = [this](QDialog &page) {
            shown << page.metaObject()->className();
            // Lets a test stop after the page it is about: the page that follows is noted in shown
            // and then cancelled.
            if (steps.empty()) {
                Click(page, "CancelBtn");
                return page.result();
            }
            auto step = steps.front();
            // Taken off the queue before it runs, so a page opened from inside this step would
            // meet the next one and not the same step again.
            steps.pop_front();
            step(page);
            return page.result();
        };
    }
    void TearDown() override
    {
        // The hook captures this fixture and must not outlast it.
        DialogPresenter().ChooseFileName = nullptr;
        StatsTest::TearDown();
    }
    // Starts at the page with this zero-based index: 0 opens TWIZPIVOT1Form, 2 opens
    // TWIZPIVOT3Form and 4 the result, TWIZPIVOT5Form.
    void Run(int from)
    {
        TQSLPivotWizardController wizard;
        wizard.Store = store;
        wizard.Run(from);
        // Copied back however the run ended, so lines written by Forward can be checked even
        // though the next page was cancelled.
        store = wizard.Store;
    }

    QString file;
    QStringList store;
    QStringList answers;
    QStringList folders;
    QStringList shown;
    std::deque<std::function<void(QDialog &)>> steps;
};

TEST_F(PivotWizardTest, ADefinitionLoadedOnTheFirstPageGoesStraightToTheResult)
{
    ASSERT_TRUE(WriteCrossTableFile(file, kEntitiesByBand));
    answers << file;
    steps.push_back([](QDialog &page) {
        Click(page, "LoadBtn");
        EXPECT_EQ(Entries(page, "DstList"), QStringList{"P_DXCC"});
        Click(page, "FwdBtn");
    });
    steps.push_back([](QDialog &page) {
        auto *result = qobject_cast<TWIZPIVOT5Form *>(&page);
        ASSERT_TRUE(result);
        control<QTabWidget>(&page, "PageControl")->setCurrentIndex(1);
        EXPECT_TRUE(result->Query().Active());
        EXPECT_EQ(result->Grid().TopNodes().size(), 2u);
        Click(page, "FwdBtn");
    });
    Run(0);
    EXPECT_EQ(shown, QStringList({"TWIZPIVOT1Form", "TWIZPIVOT5Form"}));
    EXPECT_EQ(folders, QStringList{"Pivot Tables"});
    // Forward rewrote the grouping lines; nothing else changed.
    QStringList sorted = store, expected = kEntitiesByBand;
    // Compared without regard to order, since rewritten lines may stand elsewhere in the list. A
    // lost or doubled line would still show.
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected);
}

TEST_F(PivotWizardTest, TheSelectionPageReturnsToTheResultBothWays)
{
    // The definition is complete, so the run can begin on the result page. From there the
    // selection page is entered twice and left once by Forward and once by Back, and both lead to
    // the result again.
    store = kEntitiesByBand;
    steps.push_back([](QDialog &page) { Click(page, "SelectionBtn"); });
    steps.push_back([](QDialog &page) { Click(page, "FwdBtn"); });
    steps.push_back([](QDialog &page) { Click(page, "SelectionBtn"); });
    steps.push_back([](QDialog &page) { Click(page, "BackBtn"); });
    steps.push_back([](QDialog &page) { Click(page, "FwdBtn"); });
    Run(4);
    EXPECT_EQ(shown, QStringList({"TWIZPIVOT5Form", "TWIZQSLPrt1Form", "TWIZPIVOT5Form", "TWIZQSLPrt1Form",
                                  "TWIZPIVOT5Form"}));
    EXPECT_EQ(Value(store, "FromPRT1"), "Y");
}

TEST_F(PivotWizardTest, GroupingFieldsStatisticTemplateAndKeine)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    // FieldCount decides how many lines are read: Field3 is left over and doesn't appear in the
    // list.
    store = {"FieldCount=2", "Field1=L_CALL", "Field2=Band", "Field3=Mode"};
    steps.push_back([](QDialog &page) {
        EXPECT_EQ(Entries(page, "DstList"), QStringList({"L_CALL", "Band"}));
        QComboBox *stats = control<QComboBox>(&page, "StatCombo");
        ASSERT_EQ(stats->count(), 2);
        // The signal is emitted by hand because changing the index in code doesn't emit activated.
        // Choosing the statistic adds its field as the third, and going back to "keine" takes away
        // neither that field nor the stored statistic.
        emit stats->activated(1);
        emit stats->activated(0); // "keine"
        EXPECT_EQ(Entries(page, "DstList"), QStringList({"L_CALL", "Band", "P_DXCC"}));
        Click(page, "FwdBtn");
    });
    Run(0);
    EXPECT_EQ(Value(store, "Statistic"), "DXCC");
    EXPECT_EQ(Value(store, "StatisticField"), "P_DXCC");
    EXPECT_EQ(Value(store, "FieldCount"), "3");
    // The leftover "Mode" has been overwritten by the field that came with the statistic.
    EXPECT_EQ(Value(store, "Field3"), "P_DXCC");

    // No grouping fields: the count says so and the old lines stay.
    steps.push_back([](QDialog &page) {
        Click(page, "RemoveAllBtn");
        EXPECT_FALSE(control<QPushButton>(&page, "RemoveBtn")->isEnabled());
        Click(page, "FwdBtn");
    });
    Run(0);
    EXPECT_EQ(Value(store, "FieldCount"), "0");
    EXPECT_EQ(Value(store, "Field1"), "L_CALL");
    EXPECT_EQ(Value(store, "Field3"), "P_DXCC");
}

TEST_F(PivotWizardTest, EvaluationAndCalculationPagesInsistOnAField)
{
    // The store is empty here. Forward without a field brings up a message and the page stays
    // open, so the same step can go on to fill it in.
    steps.push_back([this](QDialog &page) {
        Click(page, "FwdBtn");
        EXPECT_EQ(boxTexts().last(), "Sie haben kein Auswertungsfeld selektiert!");
        Select(page, "SrcList", "Band");
        Click(page, "AddBtn");
        // One evaluation field is the limit, so adding is blocked once it is taken.
        EXPECT_FALSE(control<QPushButton>(&page, "AddBtn")->isEnabled());
        Click(page, "FwdBtn");
    });
    steps.push_back([this](QDialog &page) {
        Select(page, "SrcList", "L_QSONR");
        Click(page, "AddBtn");
        Click(page, "FwdBtn");
        EXPECT_EQ(boxTexts().last(), "Sie haben keine Funktion selektiert!");
        // The row number itself is what gets stored: row 3 becomes "CalcFunction=3".
        control<QListWidget>(&page, "FuncList")->setCurrentRow(3);
        Click(page, "FwdBtn");
    });
    Run(1);
    EXPECT_EQ(shown, QStringList({"TWIZPIVOT2Form", "TWIZPIVOT3Form", "TWIZPIVOT4Form"}));
    EXPECT_EQ(Value(store, "PivotField"), "Band");
    EXPECT_EQ(Value(store, "CalcField"), "L_QSONR");
    EXPECT_EQ(Value(store, "CalcFunction"), "3");
}

TEST_F(PivotWizardTest, ASumFieldWithoutFunctionIsStoredAsMinusOneAndCountedAsCount)
{
    store = kEntitiesByBand;
    steps.push_back([](QDialog &page) {
        Select(page, "SrcList", "L_QRG");
        Click(page, "AddBtn");
        Select(page, "SrcList", "L_DISTANZ");
        Click(page, "AddBtn");
        control<QListWidget>(&page, "FuncList")->setCurrentRow(5); // given to the field just added
        Click(page, "FwdBtn");
    });
    Run(3);
    EXPECT_EQ(Value(store, "SumCount"), "2");
    // Each sum field is stored as its name, a comma and its function row. L_QRG was added first
    // and got no function, hence -1.
    EXPECT_EQ(Value(store, "SumField1"), "L_QRG,-1");
    EXPECT_EQ(Value(store, "SumField2"), "L_DISTANZ,5");
    QStringList statement;
    BuildCrossTableSQL(MainConnection(), ProgramValues(), &store, store, statement);
    // The -1 of L_QRG turns into Count, and the 5 of L_DISTANZ into Max.
    EXPECT_EQ(statement[2], " ,Count(LOGBOOK.L_QRG) as L_QRG,Max(LOGBOOK.L_DISTANZ) as L_DISTANZ");

    // Shown again, each sum field carries its function.
    steps.push_back([](QDialog &page) {
        EXPECT_EQ(Entries(page, "DstList"), QStringList({"L_QRG", "L_DISTANZ"}));
        QListWidget *sums = control<QListWidget>(&page, "DstList");
        sums->setCurrentRow(1);
        // Setting the row in code is no click, so the signal is emitted to make the page show the
        // function read from "L_DISTANZ,5".
        emit sums->itemClicked(sums->item(1));
        EXPECT_EQ(control<QListWidget>(&page, "FuncList")->currentRow(), 5);
        Click(page, "CancelBtn");
    });
    Run(3);
}

TEST_F(PivotWizardTest, TheFunctionListsFollowKeysAsMouseAndShowTheChoice)
{
    store = kEntitiesByBand;
    store.removeAll("CalcFunction=0"); // no function chosen yet
    // Calculation page: tabbing in makes the first function current, and it is shown chosen.
    steps.push_back([](QDialog &page) {
        Show(page);
        EXPECT_EQ(Entries(page, "DstList"), QStringList({"L_QSONR"}));
        EXPECT_EQ(Chosen(page, "FuncList"), -1);
        TabInto(page, "DstList", "FuncList");
        EXPECT_EQ(control<QListWidget>(&page, "FuncList")->currentRow(), 0);
        EXPECT_EQ(Chosen(page, "FuncList"), 0);
        // Two steps down from row 0 reach row 2, which is later stored as "CalcFunction=2".
        tnk::test::KeyClick(control<QListWidget>(&page, "FuncList"), Qt::Key_Down);
        tnk::test::KeyClick(control<QListWidget>(&page, "FuncList"), Qt::Key_Down);
        EXPECT_EQ(Chosen(page, "FuncList"), 2);
        Click(page, "FwdBtn");
    });
    // Sum fields: a click and the arrow keys alike give the function to the chosen sum field.
    steps.push_back([](QDialog &page) {
        Show(page);
        Select(page, "SrcList", "L_QRG");
        Click(page, "AddBtn");
        Select(page, "SrcList", "L_DISTANZ");
        Click(page, "AddBtn");
        // The field added last is the chosen one, so the next function picked goes to it.
        EXPECT_EQ(Chosen(page, "DstList"), 1);
        ClickRow(page, "FuncList", 3); // Summe, to L_DISTANZ
        ClickRow(page, "DstList", 0);  // L_QRG, no function yet
        EXPECT_EQ(Chosen(page, "FuncList"), -1);
        TabInto(page, "DstList", "FuncList");
        // Five steps down from the first row reach row 5, and the function goes to L_QRG, chosen
        // just before.
        for (int i = 0; i < 5; ++i)
            tnk::test::KeyClick(control<QListWidget>(&page, "FuncList"), Qt::Key_Down);
        EXPECT_EQ(Chosen(page, "FuncList"), 5);
        // Arrowing through the sum fields shows each one's function.
        QListWidget *sums = control<QListWidget>(&page, "DstList");
        sums->setFocus(Qt::MouseFocusReason);
        tnk::test::KeyClick(sums, Qt::Key_Down);
        EXPECT_EQ(sums->currentRow(), 1);
        EXPECT_EQ(Chosen(page, "FuncList"), 3);
        tnk::test::KeyClick(sums, Qt::Key_Up);
        EXPECT_EQ(Chosen(page, "FuncList"), 5);
        Click(page, "FwdBtn");
    });
    Run(2);
    EXPECT_EQ(shown, QStringList({"TWIZPIVOT3Form", "TWIZPIVOT4Form", "TWIZPIVOT5Form"}));
    EXPECT_EQ(Value(store, "CalcFunction"), "2");
    EXPECT_EQ(Value(store, "SumField1"), "L_QRG,5");
    EXPECT_EQ(Value(store, "SumField2"), "L_DISTANZ,3");
}

TEST_F(PivotWizardTest, ASavedDefinitionLoadsBackToTheSameStore)
{
    store = kEntitiesByBand;
    // The added lines bring in a sum field with a function and a value with an umlaut, which must
    // survive the way through the file's encoding.
    store << "SumCount=1"
          << "SumField1=L_QRG,3"
          << "Statistic=Präfixe";
    const QStringList saved = store;
    // Given without an extension; the file is then expected as "Saved.PVT".
    answers << QDir(ProgramDir()).filePath("Saved");
    steps.push_back([](QDialog &page) { Click(page, "SaveBtn"); });
    Run(4);
    EXPECT_EQ(folders, QStringList{"Reports"});
    QStringList read;
    ASSERT_TRUE(ReadCrossTableFile(QDir(ProgramDir()).filePath("Saved.PVT"), read));
    EXPECT_EQ(read, saved);

    // A different store, so that equality afterwards shows that loading replaced the old lines and
    // did not add to them.
    store = {"FieldCount=9"};
    answers << QDir(ProgramDir()).filePath("Saved.PVT");
    steps.push_back([](QDialog &page) { Click(page, "LoadBtn"); });
    Run(4);
    EXPECT_EQ(store, saved);
}

} // namespace
