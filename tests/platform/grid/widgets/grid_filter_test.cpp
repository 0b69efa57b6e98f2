/*
 * Drives a grid control with simulated mouse, drag and menu input and checks grouping, filter
 * drop-downs, the filter bar and the custom filter dialog against a six-QSO model. The fixture
 * attaches the control to the model and shows it, so that headers and buttons have a geometry to
 * click on. Menus and dialogs wait for an answer while the triggering click is still being
 * handled, so each answer is prepared beforehand: a timer for menus, the RunDialog hook for
 * dialogs. Results are read from the model as call signs or row counts, and from the control as
 * the text of its panel and bar.
 */
#include "../six_qso_grid.h"
#include "platform/grid/widgets/db_grid.h"
#include "platform/grid/widgets/grid_filter_dialog.h"
#include "platform/grid/widgets/grid_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace tnk::grid;

namespace {

// Sends both events straight to the widget, so the real pointer and the window system play no
// part. The position is in the widget's own coordinates; the release reports no button as still
// held, as a real one does.
void ClickAt(QWidget *widget, const QPoint &at)
{
    const QPointF local(at), global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(widget, &release);
}

// Chooses the entry of the next menu that opens (by its text) as soon as it is shown.
void ChooseInNextMenu(QWidget *owner, const char *menuName, const QString &entry, bool *chosen)
{
    // Must be called before the click that opens the menu. The timer fires in whichever event loop
    // runs next, be it the menu's own or the caller's processEvents. The caller has to let events
    // run before chosen goes out of scope, since the pointer is written later; if the owner is
    // destroyed first, the timer is dropped.
    QTimer::singleShot(0, owner, [owner, menuName, entry, chosen] {
        // The menu is looked for by object name in the owner's whole window. If it did not open,
        // chosen keeps its value and the caller's check fails.
        QMenu *menu = owner->window()->findChild<QMenu *>(QLatin1String(menuName));
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            if (a->text() == entry) {
                *chosen = true;
                a->trigger();
            }
        // Closes the menu even when the entry is not in it; a menu left open could keep the test
        // waiting for good.
        menu->close();
    });
}

// Adds the visible control to the model fixture and looks up column indexes by field name, so the
// tests do not depend on the order of the fields. The control belongs to the derived class and is
// destroyed before the model it shows.
class GridFilterTest : public tnk::test::SixQSOGridTest {
protected:
    void SetUp() override
    {
        // Has to come first: the base class opens the data and creates the columns that Rebuild
        // and the searches below work on.
        SixQSOGridTest::SetUp();
        model.Rebuild();
        nr = model.FindColumnByField("NR");
        call = model.FindColumnByField("CALL");
        band = model.FindColumnByField("BAND");
        mode = model.FindColumnByField("MODE");
        control.resize(600, 300);
        control.SetGridModel(&model);
        control.SetFilterDropDowns(true);
        control.GroupPanel()->show();
        control.show();
        QApplication::processEvents();
    }
    // A test's RunDialog hook captures its local variables by reference, so it must not stay
    // behind for the next test.
    void TearDown() override { ResetDBGridEnvironment(); }

    // Joins the call signs of the top-level nodes in row order. This works on an ungrouped model
    // only, as the top nodes of a grouped one are groups and not QSOs.
    QString Calls() const
    {
        QStringList calls;
        for (const auto &n : model.TopNodes())
            calls << model.NodeValue(n.get(), call).toString();
        return calls.join(u' ');
    }
    // A click on a column's drop-down button, then the entry chosen.
    bool DropDown(int column, const QString &entry)
    {
        TGridHeader *header = control.View()->GridHeader();
        bool chosen = false;
        // Set up before the click, because the click may not return until the menu has closed.
        ChooseInNextMenu(&control, "FilterMenu", entry, &chosen);
        // A header is a scroll area and gets its mouse events through its viewport, so the click
        // goes there.
        ClickAt(header->viewport(), header->FilterButtonRect(column).center());
        QApplication::processEvents();
        return chosen;
    }
    // Plays a column header dragged onto the panel at the given x, which decides the level among
    // the boxes already there.
    void Drop(int column, int x)
    {
        TGridGroupPanel *panel = control.GroupPanel();
        // The events merely point to the data, so it is owned here and outlives both of them.
        std::unique_ptr<QMimeData> mime(GridColumnMimeData(column));
        const QPoint at(x, panel->height() / 2);
        // The application hands a drop to the widget that took the drag's entry.
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &drop);
        QApplication::processEvents();
    }

    TGridControl control;
    int nr = -1, call = -1, band = -1, mode = -1;
};

TEST_F(GridFilterTest, HeadersDroppedOnThePanelGroupInTheirOrderAndBoxesRemoveThemselves)
{
    TGridGroupPanel *panel = control.GroupPanel();
    panel->SetPrompt("Drag a column header here to group by that column");
    EXPECT_FALSE(panel->findChild<QLabel *>("GroupPanelPrompt")->isHidden());
    // 20M and one other band, so two groups.
    Drop(band, 5);
    ASSERT_EQ(model.Grouping(), QList<int>({band}));
    EXPECT_EQ(model.TopNodes().size(), 2u);
    EXPECT_TRUE(panel->findChild<QLabel *>("GroupPanelPrompt")->isHidden());
    // A second header right of the first box: a level below it.
    Drop(mode, panel->width() - 5);
    EXPECT_EQ(model.Grouping(), QList<int>({band, mode}));
    EXPECT_EQ(panel->Text(), "BAND > MODE");
    // The 20M group holds CW, the mode of F5CC and the empty mode of ON4FF.
    EXPECT_EQ(model.TopNodes()[0]->Children.size(), 3u);
    // The inner box dropped before the outer one: the order turns round.
    Drop(mode, 0);
    EXPECT_EQ(model.Grouping(), QList<int>({mode, band}));
    EXPECT_EQ(model.TopNodes()[0]->GroupValue, QVariant()); // null modes first

    // A box's menu ends its grouping.
    QLabel *box = panel->Box(0);
    ASSERT_NE(box, nullptr);
    bool chosen = false;
    ChooseInNextMenu(panel, "GroupBoxMenu", "Gruppierung aufheben", &chosen);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, box->rect().center(),
                           box->mapToGlobal(box->rect().center()));
    QApplication::sendEvent(box, &menu);
    QApplication::processEvents();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(model.Grouping(), QList<int>({band}));
    EXPECT_EQ(panel->Text(), "BAND");
}

TEST_F(GridFilterTest, DropDownsFilterTwoColumnsTogetherAndAllClearsOnlyItsOwn)
{
    EXPECT_FALSE(control.View()->GridHeader()->FilterButtonRect(band).isEmpty());
    ASSERT_TRUE(DropDown(band, "20M"));
    EXPECT_EQ(Calls(), "DL1AA F5CC OK1DD ON4FF");
    // The second filter joins the first by AND: of the four 20M calls, DL1AA and OK1DD are in CW.
    ASSERT_TRUE(DropDown(mode, "CW"));
    EXPECT_EQ(Calls(), "DL1AA OK1DD");
    EXPECT_EQ(control.FilterBar()->Text(), "BAND ist gleich '20M' und MODE ist gleich 'CW'");
    // Drops the condition on BAND and keeps the one on MODE, so I2EE, in CW on another band, comes
    // back.
    ASSERT_TRUE(DropDown(band, "(All)"));
    EXPECT_EQ(Calls(), "DL1AA OK1DD I2EE");
    // Replaces the CW condition on the same column instead of adding to it.
    ASSERT_TRUE(DropDown(mode, "(Blanks)"));
    EXPECT_EQ(Calls(), "ON4FF");
    ASSERT_TRUE(DropDown(mode, "(NonBlanks)"));
    EXPECT_EQ(model.DataRowCount(), 5);

    // The bar switches the filter off and on, brings back an earlier one and clears it.
    QCheckBox *active = control.FilterBar()->ActiveBox();
    // Switching off is not clearing: all six rows return, but the bar stays visible and the filter
    // can be switched on again.
    ClickAt(active, active->rect().center());
    EXPECT_EQ(model.DataRowCount(), 6);
    EXPECT_FALSE(control.FilterBar()->isHidden());
    ClickAt(active, active->rect().center());
    EXPECT_EQ(model.DataRowCount(), 5);
    const QStringList history = control.FilterBar()->History();
    ASSERT_GE(history.size(), 3);
    EXPECT_EQ(history.first(), "MODE ist nicht leer");
    // Searched by its text, since the history lists the latest filter first and an entry's index
    // changes with each new one.
    const int both = int(history.indexOf("BAND ist gleich '20M' und MODE ist gleich 'CW'"));
    ASSERT_GE(both, 0);
    bool chosen = false;
    ChooseInNextMenu(&control, "FilterHistoryMenu", history[both], &chosen);
    control.FilterBar()->HistoryButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(Calls(), "DL1AA OK1DD");
    auto *clear = control.findChild<QToolButton *>("ClearFilter");
    // Clearing removes the filter itself, so the bar has nothing to show and hides.
    ClickAt(clear, clear->rect().center());
    EXPECT_EQ(model.DataRowCount(), 6);
    EXPECT_TRUE(control.FilterBar()->isHidden());
}

// The custom filter of a column: each comparison, the two conditions joined by AND or OR, and a value
// that does not read keeps the dialog open.
TEST_F(GridFilterTest, CustomFilterOffersEveryComparisonJoinedByAndOrOr)
{
    struct Entry {
        int condition; // TFilterCondition, -1 none
        QString value;
    };
    struct Case {
        int column;
        Entry first, second;
        bool orJoin;
        QString calls; // "-" the dialog refuses
    };
    using C = TFilterCondition;
    // With NR from 1 to 6 the expected calls follow from the numbers: greater than 1 and less than
    // 4 leaves 2 and 3, G3BB and F5CC. The lower-case "dl1aa" finds DL1AA, so text is compared
    // without regard to case. "two" is no number and cannot be read for NR.
    const std::vector<Case> cases = {
        {nr, {int(C::Equal), "3"}, {-1, {}}, false, "F5CC"},
        {nr, {int(C::NotEqual), "3"}, {-1, {}}, false, "DL1AA G3BB OK1DD I2EE ON4FF"},
        {nr, {int(C::Less), "3"}, {-1, {}}, false, "DL1AA G3BB"},
        {nr, {int(C::LessEqual), "3"}, {-1, {}}, false, "DL1AA G3BB F5CC"},
        {nr, {int(C::Greater), "4"}, {-1, {}}, false, "I2EE ON4FF"},
        {nr, {int(C::GreaterEqual), "4"}, {-1, {}}, false, "OK1DD I2EE ON4FF"},
        {mode, {int(C::Blank), {}}, {-1, {}}, false, "ON4FF"},
        {mode, {int(C::NonBlank), {}}, {-1, {}}, false, "DL1AA G3BB F5CC OK1DD I2EE"},
        {nr, {int(C::Greater), "1"}, {int(C::Less), "4"}, false, "G3BB F5CC"},
        {call, {int(C::Equal), "dl1aa"}, {int(C::Equal), "I2EE"}, true, "DL1AA I2EE"},
        {nr, {int(C::Greater), "two"}, {-1, {}}, false, "-"},
    };
    TGridCustomFilterDlg *shown = nullptr;
    const Case *current = nullptr;
    // Runs in place of showing the dialog: it fills in the current case and presses OK. It reads
    // the case through current, which therefore has to be set before the drop-down is used.
    DBGridEnvironment().RunDialog = [&](QDialog &dialog) {
        auto *d = qobject_cast<TGridCustomFilterDlg *>(&dialog);
        shown = d;
        const Case &c = *current;
        d->Condition1->setCurrentIndex(c.first.condition);
        d->Value1->setEditText(c.first.value);
        // The second list has an extra first entry for no condition, so its indexes are one higher
        // than the enum values; -1 selects entry 0.
        d->Condition2->setCurrentIndex(c.second.condition + 1);
        d->Value2->setEditText(c.second.value);
        (c.orJoin ? d->OrBtn : d->AndBtn)->setChecked(true);
        d->findChild<QPushButton *>("OKBtn")->click();
        // A refused value leaves the dialog unaccepted with its error label showing. The hook then
        // returns that result, and the grid treats it like a cancel.
        if (d->result() != QDialog::Accepted) {
            EXPECT_FALSE(d->ErrorLabel->isHidden());
        }
        return d->result();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.calls.toStdString());
        // Without this, the filter of the case before would still be in place when the next dialog
        // opens.
        model.ClearFilter();
        model.Rebuild();
        current = &c;
        ASSERT_TRUE(DropDown(c.column, "(Custom...)"));
        ASSERT_NE(shown, nullptr);
        if (c.calls == "-") {
            // A refused dialog must leave the model with no filter at all, not with a half-made
            // one.
            EXPECT_TRUE(model.Filter().IsEmpty());
            continue;
        }
        EXPECT_EQ(Calls(), c.calls);
    }
}

// The dialog opens with the column's filter as it stands, and the OR of the two conditions shows in
// the bar in words.
TEST_F(GridFilterTest, CustomFilterShowsTheColumnsFilterAsItStands)
{
    // Builds by hand what the dialog would produce for two conditions on one column: a list item
    // with OR holding two criteria, here NR <= 2 or NR <> 5.
    TCriteriaItem item;
    item.IsList = true;
    item.List.BoolOperator = TBoolOperator::Or;
    item.List.Items.resize(2);
    item.List.Items[0].Criterion = CriterionOf(TFilterCondition::LessEqual, nr, "NR", 2);
    item.List.Items[1].Criterion = CriterionOf(TFilterCondition::NotEqual, nr, "NR", 5);
    control.FilterColumn(nr, &item);
    EXPECT_EQ(control.FilterBar()->Text(), "(NR ist kleiner oder gleich 2 oder NR ist ungleich 5)");
    // Is constructed but not run; the constructor alone has to read the filter back from the
    // model.
    TGridCustomFilterDlg dialog(model, nr, model.ColumnValues(nr));
    EXPECT_EQ(dialog.Condition1->currentIndex(), int(TFilterCondition::LessEqual));
    EXPECT_EQ(dialog.Value1->currentText(), "2");
    // One higher than the enum value, because of the leading entry for no condition.
    EXPECT_EQ(dialog.Condition2->currentIndex(), int(TFilterCondition::NotEqual) + 1);
    EXPECT_EQ(dialog.Value2->currentText(), "5");
    EXPECT_TRUE(dialog.OrBtn->isChecked());
    EXPECT_EQ(dialog.findChild<QLabel *>("ColumnLabel")->text(), "NR");
}

} // namespace
