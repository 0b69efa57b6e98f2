/*
 * Operates the window for received QSL cards as an operator would: typing a call moves the grid to
 * a QSO, and a key, a double click or a check box marks its card. Each mark is followed into the
 * log row, the reply group, the statistic in memory and the edit fields of the window. Window work
 * that is posted for later needs the event loop, so the helpers process events after each input.
 * The fixture must have its QSOs, action list and statistic ready before Open() creates the
 * window, and the window has to go before they do.
 */
#include "qsl/ui/qsl_received_window.h"

#include "core/base/translate.h"
#include "qsl/ui/qsl_statistic_fixture.h"

#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/seams/not_available.h"
#include "core/widgets/window_settings.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "logview/query_model.h"
#include "platform/grid/widgets/db_grid.h"
#include "platform/grid/widgets/grid_layout_dialog.h"
#include "platform/grid/widgets/grid_view.h"
#include "platform/jet/jet_types.h"
#include "qsl/qsl_action.h"
#include "qso/qso_groups.h"
#include "stats/in_memory_statistics.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
#include "support/widget_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using tnk::test::control;
using tnk::test::QslQso;

// Four QSOs in call order DL1AA (4), DL1ZZ (3), DL2XY (1), F5AB (2); QSO 3 has no partner QTH row.
// The DXCC statistic is held in memory; group 1 is named.
class ReceivedWindow : public tnk::test::QslStatisticTest {
protected:
    void SetUp() override
    {
        QslStatisticTest::SetUp();
        QSOGroupsModule() = []() -> TdbformP & { return DBForm(); };
        AddQso(QslQso(4).Dxcc("OE"));
        // Entry nr - 1 belongs to QSO nr. Call order and number order differ on purpose, so a
        // search that went by number would be noticed.
        const char *calls[] = {"DL2XY", "F5AB", "DL1ZZ", "DL1AA"};
        for (int nr = 1; nr <= 4; ++nr)
            Exec(QString("UPDATE LOGBOOK SET L_CALL = '%1' WHERE L_QSONR = %2").arg(calls[nr - 1]).arg(nr));
        Exec("INSERT INTO GRPNAME (GRPID, NAME, DESCRIPTION, CREATED) VALUES (1, 'Reply cards', '', "
             "#01/02/2020#)");
        // The action has to be known before the window opens, or SetRules would not find it in the
        // combo box.
        GetQSLAction().AddAction("Reply");
        // Built after the log rows are in place, because the report keeps its figures in memory.
        PrepareStatistic();
        // The QSO page's grid keeps its layout in a file.
        tnk::grid::DBGridEnvironment().LayoutFolder = [this] { return home->path() + '/'; };
    }
    void TearDown() override
    {
        // The window goes first, while the dictionary, the grid environment and the database are
        // still there for it.
        if (TQSLEINGANG_New *w = QSLReceivedWindow())
            delete w;
        UnloadDictionary();
        tnk::grid::ResetDBGridEnvironment();
        ResetSeams();
        tnk::logview::ResetTNKDataModel();
        ResetQSOGroups();
        QslStatisticTest::TearDown();
    }

    TQSLEINGANG_New *Open()
    {
        window = ShowQSLReceivedWindow(QString());
        QCoreApplication::processEvents();
        return window;
    }
    QLineEdit *SearchEdit() { return control<QLineEdit>(window, "SearchEdit"); }
    // Types into the search field as the operator does, then lets the posted refocus run.
    void TypeSearch(const QString &text)
    {
        SearchEdit()->clear();
        tnk::test::KeyClicks(SearchEdit(), text);
        QCoreApplication::processEvents();
    }
    // Keys go to the search field even when they are meant for the grid or the marks; the window
    // has to pass them on.
    void Key(int key)
    {
        tnk::test::KeyClick(SearchEdit(), key);
        QCoreApplication::processEvents();
    }
    // A missing key gives -1 and an unconfirmed one 0, so a test can tell whether a key was added.
    int Confirmation(const QString &key)
    {
        const TStatReportList *r = GetInMemoryStatisticController().Report(0);
        const int i = r->FindKey(key);
        return i < 0 ? -1 : r->KeyAt(i).entries.at(0).confirmed;
    }
    // The database gives the day as a number; a null field becomes an invalid QDate, which equals
    // no real day.
    QDate Day(int nr, const char *field)
    {
        const QVariant v = Field(nr, field);
        return v.isNull() ? QDate() : tnk::jet::jetDateToDate(v.toDouble());
    }
    QVariant Field(int nr, const char *field)
    {
        return Scalar(QString("SELECT %1 FROM LOGBOOK WHERE L_QSONR = %2").arg(field).arg(nr));
    }
    int InGroup(int nr)
    {
        return Scalar(QString("SELECT COUNT(*) FROM QSOGrp WHERE GQSONR = %1").arg(nr)).toInt();
    }
    // findText gives -1 for a text that is not in the list, which leaves the combo box without a
    // choice.
    void SetRules(bool setAction, const QString &action, bool addToGroup)
    {
        control<QCheckBox>(window, "ConfirmBox")->setChecked(setAction);
        auto *actions = control<QComboBox>(window, "ConfirmActionCombo");
        actions->setCurrentIndex(actions->findText(action));
        control<QCheckBox>(window, "AddToGroupBox")->setChecked(addToGroup);
    }

    // Points to nothing valid once the window is closed or deleted, until Open() sets it again.
    TQSLEINGANG_New *window = nullptr;
};

TEST_F(ReceivedWindow, OpensOnceOrderedByCallWithTheCardColumns)
{
    Open();
    // While the window is open a second call returns the same one, even with a different argument.
    EXPECT_EQ(ShowQSLReceivedWindow("other"), window);
    EXPECT_EQ(window->Settings()->GetSection(), "RegisterQSL_New");
    QStringList captions;
    for (int i = 0; i < window->Grid().ColumnCount(); ++i)
        captions << window->Grid().Column(i).Caption;
    // Column 22 is read below, and value() would hide a missing column behind an empty string.
    ASSERT_GE(captions.size(), 23);
    EXPECT_EQ(captions.mid(0, 7),
              QStringList({"Rufzeichen", "Operator", "Datum", "Band", "Mode", "Qslr", "Qsls"}));
    EXPECT_TRUE(captions.contains("QTH-Lokator"));
    EXPECT_EQ(captions.value(22), "Continent");
    QStringList calls;
    // The grid reads its rows in batches, so all of them are fetched before the nodes are counted
    // on.
    window->TabQuery().FetchAll();
    for (const auto &node : window->Grid().TopNodes())
        calls << window->Grid().NodeValue(node.get(), 0).toString();
    EXPECT_EQ(calls, QStringList({"DL1AA", "DL1ZZ", "DL2XY", "F5AB"}));
    // The date is one column, in the short date format every grid shows.
    const QString shown = window->Grid().index(0, 2).data(Qt::DisplayRole).toString();
    // The top row is QSO 4, since DL1AA comes first in call order.
    EXPECT_EQ(shown, Day(4, "L_DATE").toString(ShortDateFormat(ProgramValues())));
    EXPECT_EQ(window->SearchFieldName, window->Grid().Column(0).FieldName);
}

// Headed in English, and after a change of language the columns, the search column's caption and the
// search item follow it.
TEST_F(ReceivedWindow, AChangeOfLanguageRetitlesTheColumnsAndTheSearchColumn)
{
    // Language -1 is German and 0 is English, as the captions below tell.
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    Open();
    ASSERT_NE(window, nullptr);
    const auto captions = [this] {
        QStringList shown;
        for (int i = 0; i < 9; ++i)
            shown << window->Grid().Column(i).Caption;
        return shown;
    };
    // Headed by the fields' captions, not by the names the definition gives the columns.
    EXPECT_EQ(captions(), QStringList({"Rufzeichen", "Operator", "Datum", "Band", "Betriebsart",
                                       "QSL erhalten", "QSL gesendet", "RST gesendet", "Nr. gesendet"}));
    EXPECT_EQ(control<QLabel>(window, "SearchColumnLabel")->text(), "Rufzeichen");
    // The open window has to follow the change at once, without being opened again.
    Dictionary()->SetLanguage(0);
    EXPECT_EQ(captions(), QStringList({"Call", "Operator", "Date", "Band", "Mode", "QSL rcvd", "QSL sent",
                                       "RST sent", "No. sent"}));
    EXPECT_EQ(control<QLabel>(window, "SearchColumnLabel")->text(), "Call");
    // The menu item names the focused column, so the call column gets the focus first.
    window->Grid().SetFocusedColumn(0);
    auto *item = window->PopupMenu()->findChild<QAction *>("SetSearchFieldMnu");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->text().endsWith(" Call")) << item->text().toStdString();
    Dictionary()->SetLanguage(-1);
    EXPECT_EQ(captions().mid(0, 5), QStringList({"Rufzeichen", "Operator", "Datum", "Band", "Betriebsart"}));
    EXPECT_EQ(control<QLabel>(window, "SearchColumnLabel")->text(), "Rufzeichen");
    // With the old window gone, Open() builds a new one under the language set next. Pointers into
    // the old one, such as item, are fetched again.
    delete window;

    // Opened with English chosen: the search item on the toolbar names the column in English at once.
    Dictionary()->SetLanguage(0);
    Open();
    ASSERT_NE(window, nullptr);
    item = window->PopupMenu()->findChild<QAction *>("SetSearchFieldMnu");
    EXPECT_EQ(item->text(), "Set search field to: Call");
    EXPECT_EQ(control<QLabel>(window, "SearchColumnLabel")->text(), "Call");
    // A column retitled after the focus came to it renames the item and the label too.
    window->Grid().Column(0).Caption = "Callsign";
    // The caption is set directly, so the header's change signal is sent by hand; the item and the
    // label have to answer to it.
    emit window->Grid().headerDataChanged(Qt::Horizontal, 0, 0);
    EXPECT_EQ(item->text(), "Set search field to: Callsign");
    EXPECT_EQ(control<QLabel>(window, "SearchColumnLabel")->text(), "Callsign");
}

TEST_F(ReceivedWindow, TypingACallGoesToItsFirstQSOInCallOrder)
{
    Open();
    // The cases build on each other: "q" finds nothing and therefore stays on QSO 2, where "f" had
    // gone. "dl1" fits DL1AA and DL1ZZ and takes the first, QSO 4. Small letters match too.
    const struct {
        const char *typed;
        int qso;
    } cases[] = {{"dl1", 4}, {"DL1Z", 3}, {"f", 2}, {"q", 2} /* no match: stays */, {"dl2", 1}};
    for (const auto &c : cases) {
        TypeSearch(c.typed);
        EXPECT_EQ(window->CurrentQSONr(true), c.qso) << c.typed;
        // The edit fields follow the focused QSO.
        EXPECT_EQ(window->CurrentQSO().FieldByName("L_QSONR").AsInteger(), c.qso) << c.typed;
        // The row moved to is marked in the grid.
        const auto selected = window->Grid().SelectedNodes();
        // Exactly one row is marked, so the mark of the row left behind has to be gone.
        ASSERT_EQ(selected.size(), 1u) << c.typed;
        EXPECT_EQ(window->Grid().KeyValue(selected.front()).toInt(), c.qso) << c.typed;
    }
    EXPECT_EQ(control<QLineEdit>(window, "LCallEdit")->text(), "DL2XY");
}

TEST_F(ReceivedWindow, ArrowKeysInTheSearchFieldMoveTheGridAndRefillIt)
{
    Open();
    TypeSearch("dl1");
    ASSERT_EQ(window->CurrentQSONr(true), 4);
    // A chain of moves in call order, starting at DL1AA: down to DL1ZZ, down to DL2XY, no move,
    // then up to DL1ZZ again.
    const struct {
        int key;
        int qso;
        const char *shown;
    } cases[] = {{Qt::Key_Down, 3, "DL1ZZ"},
                 {Qt::Key_Down, 1, "DL2XY"},
                 {Qt::Key_PageDown, 1, "DL2XY"}, // the page keys move nothing
                 {Qt::Key_Up, 3, "DL1ZZ"}};
    for (const auto &c : cases) {
        Key(c.key);
        EXPECT_EQ(window->CurrentQSONr(true), c.qso) << c.shown;
        EXPECT_EQ(SearchEdit()->text(), c.shown);
        EXPECT_EQ(SearchEdit()->selectedText(), c.shown); // ready to be typed over
    }
}

TEST_F(ReceivedWindow, TheFocusedColumnCanBecomeTheSearchColumn)
{
    Open();
    // Looked up by caption, so the test does not depend on the column's position.
    int dxcc = -1;
    for (int i = 0; i < window->Grid().ColumnCount(); ++i)
        if (window->Grid().Column(i).Caption == "Dxcc")
            dxcc = i;
    ASSERT_GE(dxcc, 0);
    window->Grid().SetFocusedColumn(dxcc);
    QAction *item = window->PopupMenu()->findChild<QAction *>("SetSearchFieldMnu");
    ASSERT_NE(item, nullptr);
    // The menu is never opened here, so the signal that refreshes its texts is sent by hand.
    emit window->PopupMenu()->aboutToShow();
    EXPECT_EQ(item->text(), "Set Search-Field to: Dxcc");
    item->trigger();
    EXPECT_EQ(control<QLabel>(window, "SearchColumnLabel")->text(), "Dxcc");
    // "o" begins no call but does begin OE, the DXCC of QSO 4, so a hit proves that the new column
    // is searched.
    TypeSearch("o");
    EXPECT_EQ(window->CurrentQSONr(true), 4); // DL1AA in OE

    // The toolbar carries the same item; its text follows the focused column.
    auto *bar = control<QToolBar>(window, "ToolBar");
    ASSERT_NE(bar, nullptr);
    // The button the tool bar made for the shared action, so a click on it runs the same code as
    // the menu item.
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(item));
    ASSERT_NE(button, nullptr);
    window->Grid().SetFocusedColumn(0);
    EXPECT_EQ(button->text(), "Set Search-Field to: Rufzeichen");
    button->click();
    EXPECT_EQ(control<QLabel>(window, "SearchColumnLabel")->text(), "Rufzeichen");
    TypeSearch("f");
    EXPECT_EQ(window->CurrentQSONr(true), 2);
}

TEST_F(ReceivedWindow, WhileTheSearchMovesTheGridItsFooterIsHiddenAndNothingIsPainted)
{
    Open();
    tnk::grid::TGridView *view = window->GridControl()->View();
    QLabel *footer = window->GridControl()->Footer();
    ASSERT_FALSE(footer->isHidden());
    EXPECT_FALSE(footer->text().isEmpty());
    // The grid starts away from QSO 2, so "F5" moves it; "Q" matches nothing and must not move it;
    // "DL1Z" moves it to QSO 3.
    const struct {
        const char *typed;
        int qso;
        bool moves;
    } cases[] = {{"F5", 2, true}, {"Q", 2, false}, {"DL1Z", 3, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        int moves = 0;
        bool painted = false, footerShown = false;
        // Looks at the view during each change of state, not afterwards: one moment with painting
        // allowed or the footer showing is enough to fail.
        const auto link = QObject::connect(&window->Grid(), &tnk::grid::TGridModel::ViewStateChanged, [&] {
            ++moves;
            painted = painted || view->updatesEnabled();
            footerShown = footerShown || !footer->isHidden();
        });
        // Called directly with the whole text; typing would run one search for each letter.
        window->Search(c.typed);
        // The handler refers to locals of this round, so it must be gone before they are.
        QObject::disconnect(link);
        EXPECT_EQ(window->CurrentQSONr(true), c.qso);
        // Without this check the two below would also pass if no signal had come at all.
        EXPECT_EQ(moves > 0, c.moves);
        EXPECT_FALSE(painted);
        EXPECT_FALSE(footerShown);
        // Afterwards both are back.
        EXPECT_TRUE(view->updatesEnabled());
        EXPECT_FALSE(footer->isHidden());
    }
}

TEST_F(ReceivedWindow, TheGroupPanelShowsOnlyWhileTheGridIsGrouped)
{
    Open();
    tnk::grid::TGridGroupPanel *panel = window->GridControl()->GroupPanel();
    EXPECT_TRUE(panel->isHidden());
    tnk::grid::TGridModel &grid = window->Grid();
    const int band = grid.FindColumnByField(grid.Column(3).FieldName);
    ASSERT_EQ(grid.Column(band).Caption, "Band");
    // Groups by Band and the column after it, Mode, which gives the panel text "Band > Mode".
    grid.SetGrouping({band, band + 1});
    // A grid that reads its rows in batches builds no groups.
    grid.Rebuild();
    EXPECT_TRUE(panel->isHidden());
    // Groups need all rows at hand, so the grid is switched to loading everything.
    window->LoadAllRecords();
    ASSERT_EQ(grid.Mode(), tnk::grid::TGridMode::LoadAll);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->Text(), "Band > Mode");
    grid.ClearGrouping();
    // The panel follows the groups that are built, so clearing the grouping is followed by a
    // rebuild.
    grid.Rebuild();
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(ReceivedWindow, AfterAFilterDropDownTheGridNotTheSearchFieldHasTheFocus)
{
    Open();
    // The focus checks need an active window.
    window->activateWindow();
    QCoreApplication::processEvents();
    TypeSearch("dl2");
    ASSERT_EQ(window->focusWidget(), SearchEdit());
    tnk::grid::TGridView *view = window->GridControl()->View();
    // The second time the grid has the focus already.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        bool dropped = false;
        // Queued before the menu is asked for, so that it gets closed even if the signal below has
        // not returned yet.
        QTimer::singleShot(0, window, [this, &dropped] {
            if (auto *menu = window->findChild<QMenu *>("FilterMenu")) {
                dropped = true;
                menu->close();
            }
        });
        // Two pixels inside the first column's header, so the request belongs to that column.
        emit view->header()->customContextMenuRequested(QPoint(view->header()->sectionPosition(0) + 2, 2));
        QCoreApplication::processEvents();
        // Without a menu the focus checks would prove nothing about the drop-down.
        EXPECT_TRUE(dropped);
        EXPECT_EQ(window->focusWidget(), view);
        EXPECT_FALSE(window->FilterDropDownUsed);
    }
    // The mark holds for that one refocus: the next one hands the focus back to the search field.
    Key(Qt::Key_F5);
    EXPECT_EQ(Field(1, "L_QSL_RECEIVED").toInt(), 1);
    EXPECT_EQ(window->focusWidget(), SearchEdit());
}

TEST_F(ReceivedWindow, ADoubleClickConfirmsAndAutomaticRefreshShowsTheMark)
{
    Open();
    control<QCheckBox>(window, "AutoRefreshBox")->setChecked(true);
    TypeSearch("DL2");
    // The index is empty on purpose: the double click marks the current QSO, not the row it is
    // given.
    emit window->GridControl()->View()->doubleClicked(QModelIndex());
    QCoreApplication::processEvents();
    EXPECT_EQ(Field(1, "L_QSL_RECEIVED").toInt(), 1);
    EXPECT_EQ(Confirmation("DL"), 1);
    // The view is re-read only as the operator moves on.
    EXPECT_TRUE(window->RefreshNeeded);
    // The count of queries so far; it has to grow when the search moves on.
    const int runs = window->QueryRuns();
    // "F5" is typed here as the start of the call F5AB, not pressed as a key.
    TypeSearch("F5");
    EXPECT_FALSE(window->RefreshNeeded);
    EXPECT_GT(window->QueryRuns(), runs);
    EXPECT_EQ(window->CurrentQSONr(true), 2);
    tnk::grid::TGridModel &grid = window->Grid();
    // Looked up by key after the query has run again, because the current row is now QSO 2.
    const tnk::grid::TGridNode *dl2 = grid.FindNodeByKey(QVariant(qlonglong(1)));
    ASSERT_NE(dl2, nullptr);
    EXPECT_EQ(grid.NodeValue(dl2, 5).toInt(), 1); // "Qslr"
}

TEST_F(ReceivedWindow, F5MarksOnceAndUntickingTakesTheCardBack)
{
    Open();
    SetRules(true, "Reply", true);
    TypeSearch("dl2");
    ASSERT_EQ(window->CurrentQSONr(true), 1);
    Key(Qt::Key_F5);
    EXPECT_EQ(Field(1, "L_QSL_RECEIVED").toInt(), 1);
    EXPECT_EQ(Day(1, "L_QSL_Received_date"), QDate::currentDate());
    EXPECT_TRUE(control<QCheckBox>(window, "ReceivedBox")->isChecked());
    EXPECT_EQ(Confirmation("DL"), 1); // the held report's cell is confirmed at once
    EXPECT_EQ(Field(1, "L_QSL_ACTION").toString(), "Reply");
    EXPECT_EQ(InGroup(1), 1);
    // The edit field shows the action that the mark wrote, without the QSO being left and entered
    // again.
    EXPECT_EQ(control<QComboBox>(window, "LQslActionCombo")->currentText(), "Reply");

    // Again: nothing is written (the older date stays).
    Exec("UPDATE LOGBOOK SET L_QSL_Received_date = #01/01/2020# WHERE L_QSONR = 1");
    Key(Qt::Key_F5);
    // A second write would have put today's date over this one.
    EXPECT_EQ(Day(1, "L_QSL_Received_date"), QDate(2020, 1, 1));
    EXPECT_EQ(Confirmation("DL"), 1);

    // Clearing is done with the mouse.
    control<QCheckBox>(window, "ReceivedBox")->click();
    EXPECT_EQ(Field(1, "L_QSL_RECEIVED").toInt(), 0);
    EXPECT_TRUE(Field(1, "L_QSL_Received_date").isNull());
    // The count returns to 0 and the key stays; -1 would mean that the key was removed.
    EXPECT_EQ(Confirmation("DL"), 0);
    EXPECT_EQ(InGroup(1), 0);
    // F6 marks the card sent.
    Key(Qt::Key_F6);
    EXPECT_EQ(Field(1, "L_QSL_SEND").toInt(), 1);
    EXPECT_EQ(Day(1, "L_QSL_Send_date"), QDate::currentDate());
}

// F5 and F6 work from every field of the window that takes the focus, not only the grid and search.
TEST_F(ReceivedWindow, F5AndF6WorkFromEveryFieldOfTheWindow)
{
    Open();
    TypeSearch("dl2");
    ASSERT_EQ(window->CurrentQSONr(true), 1);
    auto *received = control<QCheckBox>(window, "ReceivedBox");
    auto *sent = control<QCheckBox>(window, "SentBox");
    int fields = 0;
    for (QWidget *field : window->findChildren<QWidget *>()) {
        // Fields that cannot take the focus now are passed over. One with a focus proxy hands the
        // focus on to another widget, so it cannot hold it itself.
        if (field->focusPolicy() == Qt::NoFocus || !field->isEnabled() || !field->isVisible() ||
            field->focusProxy())
            continue;
        ++fields;
        for (const auto &[key, box] : {std::pair{Qt::Key_F5, received}, std::pair{Qt::Key_F6, sent}}) {
            // Each key has to start from an unticked box, or the mark left by the previous field
            // would pass for its own.
            if (box->isChecked())
                box->click(); // unticked with the mouse
            ASSERT_FALSE(box->isChecked());
            field->setFocus();
            tnk::test::KeyClick(field, key);
            QCoreApplication::processEvents();
            EXPECT_TRUE(box->isChecked()) << field->objectName().toStdString() << " "
                                          << field->metaObject()->className() << " key " << key;
        }
    }
    // Keeps the test from passing when the loop finds hardly any field.
    EXPECT_GT(fields, 3);
    EXPECT_EQ(Field(1, "L_QSL_RECEIVED").toInt(), 1);
    EXPECT_EQ(Field(1, "L_QSL_SEND").toInt(), 1);
}

TEST_F(ReceivedWindow, ReplyRulesApplyOnlyToUnansweredCards)
{
    Open();
    Exec("UPDATE LOGBOOK SET L_QSL_ACTION = 'Keep' WHERE L_QSONR IN (2, 4)");
    Exec("INSERT INTO QSOGrp (GQSONR, QGRPID) VALUES (2, 1)");
    // QSO 2 starts inside the group and has to end with 0 rows there; QSOs 4 and 1 start outside
    // and have to end with 1. Group and action are separate rules: in the last two cases the group
    // is joined although no action is set.
    const struct {
        const char *call;
        int qso;
        const char *action;
        bool setAction;
        const char *wantAction;
        int wantInGroup;
    } cases[] = {
        {"F5", 2, "Reply", true, "Keep", 0}, // card already sent: untouched, out of the group
        {"DL1A", 4, "", true, "Keep", 1},    // an empty action leaves it
        {"DL2", 1, "Reply", false, "", 1},   // the action rule off
    };
    for (const auto &c : cases) {
        SetRules(c.setAction, c.action, true);
        TypeSearch(c.call);
        ASSERT_EQ(window->CurrentQSONr(true), c.qso) << c.call;
        Key(Qt::Key_F5);
        EXPECT_EQ(Field(c.qso, "L_QSL_RECEIVED").toInt(), 1) << c.call;
        EXPECT_EQ(Field(c.qso, "L_QSL_ACTION").toString(), c.wantAction) << c.call;
        EXPECT_EQ(InGroup(c.qso), c.wantInGroup) << c.call;
    }
}

TEST_F(ReceivedWindow, WithoutAPartnerQTHNoStatisticChanges)
{
    Open();
    TypeSearch("DL1Z");
    ASSERT_EQ(window->CurrentQSONr(true), 3);
    Key(Qt::Key_F5);
    EXPECT_EQ(Field(3, "L_QSL_RECEIVED").toInt(), 1);
    EXPECT_EQ(Confirmation("VK"), -1); // a change would have added the key
    // DL is in the report without a confirmation, and this card must not give it one, although the
    // call begins with DL.
    EXPECT_EQ(Confirmation("DL"), 0);
}

TEST_F(ReceivedWindow, AnEditedBandIsSavedWhenTheQSOIsLeftAndCountsNoCard)
{
    Open();
    TypeSearch("DL2");
    auto *band = control<QComboBox>(window, "BandCombo");
    // The starting band has to differ from 40m, or the edit would change nothing.
    EXPECT_EQ(band->currentText(), "20m");
    const int at = band->findText("40m");
    ASSERT_GE(at, 0);
    band->setCurrentIndex(at);
    // Qt sends textActivated when a user picks an entry, not when the index is set by code, so it
    // is sent by hand.
    emit band->textActivated("40m");
    EXPECT_TRUE(window->CurrentQSO().IsEditing());
    // Moving to another QSO is what saves the edit; no button is pressed for it.
    TypeSearch("F5");
    EXPECT_EQ(Field(1, "L_BANDID").toInt(), GetBandList().BandIDOfName("40m"));
    // Saving through the window must not be taken for a received card.
    EXPECT_EQ(Confirmation("DL"), 0);
    EXPECT_TRUE(window->RefreshNeeded);
}

TEST_F(ReceivedWindow, AFailingSaveLeavesTheCardUnmarkedAndTheEditPending)
{
    Open();
    SetRules(true, "Reply", true);
    TypeSearch("DL2");
    auto *band = control<QComboBox>(window, "BandCombo");
    // The signal alone puts the record into editing, so F5 meets an edit that is not saved yet.
    emit band->textActivated("40m");
    ASSERT_TRUE(window->CurrentQSO().IsEditing());
    // From here on any update of a log row is aborted by the database, both the pending edit and
    // the mark.
    MainConnection().Jet().executeNative(
        "CREATE TRIGGER NoWrites BEFORE UPDATE ON LOGBOOK BEGIN SELECT RAISE(ABORT, 'read only'); END");
    const size_t shown = boxes.size();
    Key(Qt::Key_F5);
    EXPECT_GT(boxes.size(), shown); // the database error
    EXPECT_FALSE(control<QCheckBox>(window, "ReceivedBox")->isChecked());
    // The edit is not thrown away, so the operator can try to save it again.
    EXPECT_TRUE(window->CurrentQSO().IsEditing());
    EXPECT_EQ(Field(1, "L_QSL_RECEIVED").toInt(), 0);
    // Group and statistic come after the log row: with that write failed, neither may change.
    EXPECT_EQ(InGroup(1), 0);
    EXPECT_EQ(Confirmation("DL"), 0);
}

// The QSO page's grid has its own layout: its button opens the grid's layout dialog on it.
TEST_F(ReceivedWindow, LayoutButtonOfTheQSOPageOpensTheDetailGridsLayoutDialog)
{
    QStringList opened, fields;
    // Runs in place of the dialog's own loop, so the dialog is operated by code and its result
    // returned at once.
    tnk::grid::DBGridEnvironment().RunDialog = [&](QDialog &d) {
        auto *dialog = qobject_cast<tnk::grid::TGridlayoutDlg *>(&d);
        // Any other dialog is turned down, and opened then stays empty, which the test notices.
        if (!dialog)
            return int(QDialog::Rejected);
        opened << (d.parentWidget() ? d.parentWidget()->objectName() : QString());
        for (int i = 0; i < dialog->ShownList->count(); ++i)
            fields << dialog->ShownList->item(i)->data(Qt::UserRole).toString();
        dialog->ShownList->clearSelection();
        // Selects L_CALL and nothing else, so HideBtn takes away that one column. compare() gives
        // 0 for equal texts, whatever their case.
        for (int i = 0; i < dialog->ShownList->count(); ++i)
            dialog->ShownList->item(i)->setSelected(
                dialog->ShownList->item(i)->data(Qt::UserRole).toString().compare("L_CALL", Qt::CaseInsensitive) ==
                0);
        dialog->HideBtn->click();
        return int(QDialog::Accepted);
    };
    Open();
    TypeSearch("F5");
    auto *grid = control<tnk::grid::TTKDBGrid>(window, "QSODetailGrid");
    // The detail grid shows the current QSO alone.
    ASSERT_EQ(grid->model()->rowCount(), 1);
    control<QPushButton>(window, "CustomizeLayoutBtn")->click();
    EXPECT_EQ(opened, QStringList{"QSODetailGrid"});
    EXPECT_TRUE(fields.contains("L_CALL", Qt::CaseInsensitive)) << fields.join(',').toStdString();
    // Before anything is hidden the dialog lists every field of the detail query.
    EXPECT_EQ(fields.size(), window->DetailQuery().FieldCount());
    EXPECT_FALSE(grid->ColumnAt(grid->PositionOfField("L_CALL")).Visible);
    EXPECT_TRUE(boxes.empty()); // no "nicht verfügbar"
    // The layout is kept in a file of its own.
    EXPECT_EQ(QDir(home->path()).entryList({"*QSODetailGrid*.RPG"}).size(), 1);
}

TEST_F(ReceivedWindow, RulesAreKeptInTheWindowSection)
{
    Open();
    // The values differ from one another, so two settings mixed up in the section would show.
    SetRules(false, "Reply", true);
    control<QCheckBox>(window, "AutoRefreshBox")->setChecked(true);
    window->close();
    QCoreApplication::processEvents();
    // The first window has to be gone, or Open() would return it and nothing would be read back
    // from the settings.
    EXPECT_EQ(QSLReceivedWindow(), nullptr);
    Open();
    EXPECT_FALSE(control<QCheckBox>(window, "ConfirmBox")->isChecked());
    EXPECT_EQ(control<QComboBox>(window, "ConfirmActionCombo")->currentText(), "Reply");
    EXPECT_TRUE(control<QCheckBox>(window, "AddToGroupBox")->isChecked());
    // Group 1 is the one group with a name, so its name is expected here without having been
    // picked.
    EXPECT_EQ(control<QComboBox>(window, "QSLGroupCombo")->currentText(), "Reply cards");
    EXPECT_TRUE(control<QCheckBox>(window, "AutoRefreshBox")->isChecked());
}

TEST_F(ReceivedWindow, Screenshot)
{
    Open();
    TypeSearch("dl1");
    // A fixed size keeps the picture the same from run to run.
    window->resize(860, 560);
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(control<QLineEdit>(window, "LCallEdit")->text(), "DL1AA");
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/qsl";
    QDir().mkpath(folder);
    const QString png = folder + "/qsl_received_window.png";
    const QImage shot = window->grab().toImage();
    ASSERT_TRUE(shot.save(png));
    // The picture is written for people to look at; the test asks for more than a token file and
    // compares no pixels.
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

} // namespace
