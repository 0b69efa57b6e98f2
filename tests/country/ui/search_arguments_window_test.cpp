// The search-argument and region pages of the country table window, driven through their named
// controls on the small fixture and on a copy of the delivered database.

#include "country/country_fixture.h"
#include "country/ui/country_table_window.h"
#include "country/ui/dxcc_select_dialog.h"
#include "support/widget_probe.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using namespace tnk::test;

namespace {

// Returns the texts in row order, so a comparison with a literal list checks the order and the
// number of entries as well as their wording.
QStringList items(QListWidget *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->item(i)->text();
    return texts;
}

// Drags the grid's row onto the list the way the grid's own drag does: the payload its model builds
// for the row, offered to the list and, when taken, dropped; whether the list took it.
bool dragRow(QTableView *grid, int row, QListWidget *list)
{
    // mimeData() hands its object to the caller, and neither event below takes it over, so the
    // unique_ptr has to outlive both sendEvent calls. A model that offers nothing for the row
    // gives null, which counts as not taken.
    const std::unique_ptr<QMimeData> payload(grid->model()->mimeData({grid->model()->index(row, 0)}));
    if (!payload)
        return false;
    // Item views receive drag events through their viewport, so the point is in viewport
    // coordinates and the events go there rather than to the list itself.
    const QPoint at = list->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    // sendEvent() delivers synchronously, so the answer can be read at once. As in a real drag, a
    // list that refuses the enter event gets no drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    return drop.isAccepted();
}

QStringList headers(QTableView *grid)
{
    QStringList texts;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        texts << grid->model()->headerData(c, Qt::Horizontal).toString();
    return texts;
}

// Whether the grid shows the row as its current and only selected one, once pending events ran (bounded).
bool showsRow(QTableView *grid, int row)
{
    // All three conditions are needed: the current index and the selection are separate in Qt, so
    // a view can have the right current row while another row, or several, stay selected.
    const auto shown = [&] {
        return grid->currentIndex().row() == row && grid->selectionModel()->selectedRows().size() == 1 &&
               grid->selectionModel()->isRowSelected(row, {});
    };
    QDeadlineTimer deadline(5000);
    while (!shown() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Evaluated once more after the loop, so that a state reached by the last batch of events
    // still counts even if the five seconds ran out meanwhile.
    return shown();
}

QVariant scalar(const QString &sql, const tnk::jet::Params &params = {})
{
    return GetCtryDBConnection().Scalar(sql, params);
}

// Both arguments are pasted into the SQL text, so callers pass literals they wrote themselves. The
// condition may not be empty; "1 = 1" counts the whole table.
int count(const QString &table, const QString &where)
{
    return scalar("select count(*) from " + table + " where " + where).toInt();
}

// The entity ids an argument is linked to, ordered.
QList<int> linksOf(int ref)
{
    // The order by clause makes the result comparable with a literal list: argument 3 of the
    // fixture gives {2} at first, and {2, 3} once a second entity is linked to it.
    QList<int> ids;
    tnk::jet::Query q = GetCtryDBConnection().OpenQuery(
        "select DXCCID from DXCCREF where DXCCRefID = :R order by DXCCID", {{"R", ref}});
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

// Gives each test a fresh database in a temporary home, opens the window on a chosen page and
// answers its message boxes without a user. The hook is a member, so it is in place before SetUp
// runs. It is declared after the members it uses and is therefore destroyed before them.
class SearchArgumentPageTest : public ::testing::Test {
protected:
    void open(const QString &file)
    {
        // Settings and language are set before the database is opened, so an earlier test cannot
        // influence this one. The expected entity names, such as "Altland", are the German ones.
        ResetSettingsIni();
        CtryLanguageID() = 2;
        // A failed ASSERT leaves this helper but not its caller, so a test goes on after a failed
        // open and reports further failures that merely follow from it.
        ASSERT_TRUE(GetCtryDBForm().OpenCTRYDB(SettingsIni(), file, false));
    }
    void SetUp() override
    {
        WriteCountryFixture(home.file("ctry.mdb"), true);
        open(home.file("ctry.mdb"));
    }
    void TearDown() override
    {
        // The window goes first, while the country objects it works with still exist; the database
        // form goes last of them. Deleting the selection dialog is harmless when none was made,
        // since delete accepts null.
        closeWindow();
        delete DXCCSelectionDialog();
        DestroyCtryInfo();
        DestroyCtryDBForm();
        ResetSettingsIni();
    }
    void closeWindow()
    {
        if (TCtryTabForm *window = CountryTableWindow())
            window->close();
        // Deferred deletions wait for an event loop that a test does not run, so they are
        // delivered here for all objects. Otherwise a closed window could still be alive while
        // TearDown destroys the database form.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TCtryTabForm *openPage(int page)
    {
        // Pages are chosen by tab index, the way a user would switch: 1 holds the search
        // arguments, 2 the regions and 3 the region arguments.
        TCtryTabForm *window = OpenCountryTableWindow();
        control<QTabBar>(window, "TabSet")->setCurrentIndex(page);
        return window;
    }
    // Filters the entity list of page 1 and adds its first row to the chosen entities.
    void choose(TCtryTabForm *window, const QString &abbr)
    {
        // Setting the text filters the grid and leaves its first match current, and the button
        // then adds the current row. So "OTH" adds "OTHER, Anderland" without the test touching
        // the grid.
        control<QLineEdit>(window, "DXCCSearch1")->setText(abbr);
        control<QPushButton>(window, "IncludeoneBtndx")->click();
    }
    // QAbstractButton::click() works on a hidden window, moves no focus and does nothing on a
    // disabled button. Tests that depend on real mouse input use MouseClick instead.
    void click(TCtryTabForm *window, const char *name) { control<QPushButton>(window, name)->click(); }
    // Answers every box with `answer` and keeps the texts.
    QStringList asked;
    TMsgBox::StandardButton answer = TMsgBox::Yes;
    // The lambda reads `answer` when a box appears, not when the hook is installed, so a test can
    // switch from No to Yes between two clicks.
    TDialogHookScope hooks{[this](const TMessageBoxRequest &r) {
        asked << r.text;
        return answer;
    }};
    TempHome home;
};

} // namespace

TEST_F(SearchArgumentPageTest, TheChosenEntitiesListExactlyTheArgumentsLinkedToThemAll)
{
    TCtryTabForm *window = openPage(1);
    // The two list names differ by little: dxprxselDXbox holds the chosen entities, DXprxSelStrBox
    // the arguments that match them.
    auto *chosen = control<QListWidget>(window, "dxprxselDXbox");
    auto *listed = control<QListWidget>(window, "DXprxSelStrBox");
    EXPECT_FALSE(control<QPushButton>(window, "RemAllBtndx")->isEnabled());
    choose(window, "OLD");
    choose(window, "OTH");
    EXPECT_EQ(items(chosen), QStringList({"OLDLAND, Altland", "OTHER, Anderland"}));
    // The match is on the whole set of entities. XX* is linked to both, while O* belongs to OTHER
    // alone and is left out here. With OTHER as the sole choice further down it is the other way
    // round: O* is listed and XX* is not.
    EXPECT_EQ(items(listed), QStringList({"XX*"}));
    EXPECT_TRUE(control<QPushButton>(window, "RemAllBtndx")->isEnabled());

    // the same entity twice stays once; removing the first leaves OTHER alone
    choose(window, "OTH");
    EXPECT_EQ(chosen->count(), 2);
    // Removal works on the selected items, not on the current one, so the selection is set
    // explicitly. Item 0 is OLDLAND, the entity chosen first.
    chosen->item(0)->setSelected(true);
    click(window, "remselBtndx");
    EXPECT_EQ(items(chosen), QStringList({"OTHER, Anderland"}));
    EXPECT_EQ(items(listed), QStringList({"O*"}));

    // picking a listed argument makes it the one edited, with its entity's information
    listed->setCurrentRow(0);
    // Moving the current row from code does not emit itemClicked, so the signal of a user's click
    // is sent by hand.
    emit listed->itemClicked(listed->item(0));
    EXPECT_EQ(control<QLineEdit>(window, "DXPRXSTREDIT")->text(), "O*");
    // The prefix names the owner of the information shown: "DXCC:" for the entity, "PRX:" for an
    // argument that has its own. O* has none, so the values are those of OTHER.
    EXPECT_EQ(control<QLabel>(window, "CtryLinkPanel")->text(), "DXCC:OTHER");
    EXPECT_EQ(control<QLineEdit>(window, "CTRITimeDIFF")->text(), "4.50");

    click(window, "RemAllBtndx");
    EXPECT_EQ(chosen->count(), 0);
    // With nothing chosen the argument list is empty; an empty set does not match every argument.
    EXPECT_EQ(listed->count(), 0);
}

TEST_F(SearchArgumentPageTest, EntityRowsDroppedOnTheChosenListAreAddedOnceAndOtherRowsAreRefused)
{
    TCtryTabForm *window = openPage(1);
    // The filter "O" leaves OLDLAND in row 0 and OTHER in row 1. Row 0 is current, so dragging row
    // 1 shows whether the drop goes by the payload or by the current row.
    control<QLineEdit>(window, "DXCCSearch1")->setText("O");
    auto *entities = control<QTableView>(window, "DXprxDXGrid");
    auto *chosen = control<QListWidget>(window, "dxprxselDXbox");
    ASSERT_EQ(entities->model()->rowCount(), 2);
    ASSERT_EQ(entities->currentIndex().row(), 0);

    // the dragged row, not the current one, is added
    EXPECT_TRUE(dragRow(entities, 1, chosen));
    EXPECT_EQ(items(chosen), QStringList({"OTHER, Anderland"}));
    EXPECT_EQ(items(control<QListWidget>(window, "DXprxSelStrBox")), QStringList({"O*"}));
    EXPECT_TRUE(control<QPushButton>(window, "RemAllBtndx")->isEnabled());
    EXPECT_TRUE(dragRow(entities, 0, chosen));
    // The repeated drop is accepted but adds nothing. The list keeps the order of the drops, with
    // OTHER ahead of OLDLAND.
    EXPECT_TRUE(dragRow(entities, 0, chosen));
    EXPECT_EQ(items(chosen), QStringList({"OTHER, Anderland", "OLDLAND, Altland"}));
    EXPECT_EQ(items(control<QListWidget>(window, "DXprxSelStrBox")), QStringList({"XX*"}));

    // the argument grid is no drag source, and only the chosen list takes entity rows
    EXPECT_FALSE(dragRow(control<QTableView>(window, "dxPrxAllGrid"), 0, chosen));
    EXPECT_FALSE(dragRow(entities, 0, control<QListWidget>(window, "DXprxSelStrBox")));
    EXPECT_EQ(chosen->count(), 2);
}

TEST_F(SearchArgumentPageTest, TheGridsOfTheArgumentsPageShowCaptionsAndDatesInTheShortDateFormat)
{
    TCtryTabForm *window = openPage(1);
    auto *all = control<QTableView>(window, "dxPrxAllGrid");
    EXPECT_EQ(headers(all), QStringList({"Suchargument:", "Gültig von", "Gültig bis"}));
    // The comparison covers the first two captions; further columns of the entity grid are left
    // open.
    EXPECT_EQ(headers(control<QTableView>(window, "DXprxDXGrid")).mid(0, 2),
              QStringList({"DXCC Abkürzung", "DXCC-Bezeichnung"}));
    int old = -1;
    for (int row = 0; row < all->model()->rowCount(); ++row)
        if (all->model()->index(row, 0).data().toString() == "OLD*")
            old = row;
    // Stops the test when OLD* was not found, because the cells read below would otherwise belong
    // to row -1.
    ASSERT_GE(old, 0);
    // Dates read as in every other window.
    const QString format = ShortDateFormat(ProgramValues());
    EXPECT_EQ(all->model()->index(old, 1).data().toString(), QDate(1900, 1, 1).toString(format));
    EXPECT_EQ(all->model()->index(old, 2).data().toString(), QDate(2000, 12, 31).toString(format));
}

TEST_F(SearchArgumentPageTest, SavingAnUnchangedArgumentAsksAndRewritesItsLinksFromTheChosenList)
{
    TCtryTabForm *window = openPage(1);
    // "K" leaves K in row 0 and KH6 in row 1. In the fixture K is entity 2 with argument 3 (K*),
    // and KH6 is entity 3 with argument 4 (KH6*).
    control<QLineEdit>(window, "DXCCSearch1")->setText("K");
    // the entity's first argument is the one edited
    EXPECT_EQ(control<QLineEdit>(window, "DXPRXSTREDIT")->text(), "K*");
    // Fills the chosen list with the entities linked to the edited argument, which is the starting
    // point for extending its links.
    click(window, "DXCCforArgBtn");
    EXPECT_EQ(items(control<QListWidget>(window, "dxprxselDXbox")), QStringList({"K, Vereinigte Staaten"}));
    // moving to KH6 moves the edited argument along; the chosen list stays
    auto *entities = control<QTableView>(window, "DXprxDXGrid");
    entities->setCurrentIndex(entities->model()->index(1, 0));
    EXPECT_EQ(control<QLineEdit>(window, "DXPRXSTREDIT")->text(), "KH6*");
    click(window, "IncludeoneBtndx");
    auto *all = control<QTableView>(window, "dxPrxAllGrid");
    // Goes back to K* through the grid of all arguments. The chosen list now holds K and KH6,
    // although K* is still stored with a link to K alone.
    for (int row = 0; row < all->model()->rowCount(); ++row)
        if (all->model()->index(row, 0).data().toString() == "K*")
            all->setCurrentIndex(all->model()->index(row, 0));
    EXPECT_EQ(control<QLineEdit>(window, "DXPRXSTREDIT")->text(), "K*");
    // Moving between arguments asked nothing, because no field was changed; a different chosen
    // list alone does not count as an edit.
    EXPECT_TRUE(asked.isEmpty());

    // Saving asks even though the text is unchanged, since it replaces the stored links. After No,
    // argument 3 keeps its one link to entity 2.
    answer = TMsgBox::No;
    click(window, "DBPostBtn");
    ASSERT_EQ(asked.size(), 1);
    // With no dictionary loaded the text of a box starts with its message key, so the tests can
    // recognise the message without depending on its wording.
    EXPECT_TRUE(asked[0].startsWith("MSG05"));
    EXPECT_EQ(linksOf(3), QList<int>({2}));

    answer = TMsgBox::Yes;
    click(window, "DBPostBtn");
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(linksOf(3), QList<int>({2, 3}));
    // KH6 gained a link from K*, but the links of its own argument KH6* are untouched.
    EXPECT_EQ(linksOf(4), QList<int>({3}));
    EXPECT_EQ(scalar("select DXCC_Pref_Str from DXCC_Prefix_Tab where DXCCRefID = 3").toString(), "K*");
    // K* now serves K and KH6, which is exactly the chosen set, so the list shows it after the
    // save. KH6* serves one of the two and stays out.
    EXPECT_EQ(items(control<QListWidget>(window, "DXprxSelStrBox")), QStringList({"K*"}));
}

// "Yes" to the question whether to save the changed argument, asked when it is left with no entity
// chosen, refuses as "Speichern" does: its warning, no argument that would match no call, the typed
// argument kept in the edit for its entities, and the list back where it stood.
TEST_F(SearchArgumentPageTest, YesToSavingAnArgumentWithoutEntitiesIsRefusedAsSaving)
{
    const auto clickOtherArgument = [](TCtryTabForm *window) {
        auto *all = control<QTableView>(window, "dxPrxAllGrid");
        // visualRect() gives usable coordinates once the window is laid out, which is why the loop
        // shows the window first. The click goes to the first row.
        MouseClick(all->viewport(), all->visualRect(all->model()->index(0, 0)).center());
    };
    const auto searchOtherEntity = [](TCtryTabForm *window) {
        // Typed key by key, unlike the setText() of the other tests, because the question has to
        // appear while a user is typing.
        KeyClicks(control<QLineEdit>(window, "DXCCSearch1"), "O");
    };
    const std::pair<const char *, std::function<void(TCtryTabForm *)>> leavings[] = {
        {"a click on another argument", clickOtherArgument},
        {"a typed search", searchOtherEntity},
    };
    for (const auto &[how, leave] : leavings) {
        SCOPED_TRACE(how);
        TCtryTabForm *window = openPage(1);
        window->show();
        auto *all = control<QTableView>(window, "dxPrxAllGrid");
        const int stood = all->currentIndex().row();
        // The argument being left must not be in row 0, the row that gets clicked; otherwise the
        // click would not leave it.
        ASSERT_GT(stood, 0);
        click(window, "DBInsertBtn");
        KeyClicks(control<QLineEdit>(window, "DXPRXSTREDIT"), "kq*");
        ASSERT_EQ(control<QListWidget>(window, "dxprxselDXbox")->count(), 0);
        // Drops the texts collected so far, so that the count below covers just the boxes raised
        // by leaving the argument.
        asked.clear();
        answer = TMsgBox::Yes;
        leave(window);
        // Two boxes are expected: first the question whether to save, answered Yes, then the
        // warning that no entity is chosen.
        ASSERT_EQ(asked.size(), 2) << asked.join(" | ").toStdString();
        EXPECT_TRUE(asked[1].startsWith("MSG04")) << asked[1].toStdString();
        // The edit turns "kq*" into capitals, so both the database and the edit are checked for
        // "KQ*".
        EXPECT_EQ(count("DXCC_Prefix_Tab", "DXCC_Pref_Str = 'KQ*'"), 0);
        EXPECT_EQ(control<QLineEdit>(window, "DXPRXSTREDIT")->text(), "KQ*") << "the typed argument is lost";
        EXPECT_TRUE(showsRow(all, stood)) << all->currentIndex().row();
        // Each way of leaving starts from a newly opened window, with no typed argument carried
        // over from the round before.
        closeWindow();
    }
}

TEST_F(SearchArgumentPageTest, DeletingAnArgumentTakesItsLinksAndOwnInformationButNoEntity)
{
    TCtryTabForm *window = openPage(1);
    auto *all = control<QTableView>(window, "dxPrxAllGrid");
    // DL#@@@ is argument 2. It is linked to entity 1 and has information row 4 to itself, while
    // the entity uses row 1, so the deletion must tell the two rows apart.
    ASSERT_EQ(all->model()->index(0, 0).data().toString(), "DL#@@@");
    all->setCurrentIndex(all->model()->index(0, 0));
    EXPECT_EQ(control<QLineEdit>(window, "DXPRXSTREDIT")->text(), "DL#@@@");
    EXPECT_EQ(control<QLabel>(window, "CtryLinkPanel")->text(), "PRX:DL#@@@");
    click(window, "DBDeleteBtn");
    EXPECT_TRUE(asked.last().contains("DL#@@@"));
    EXPECT_EQ(count("DXCC_Prefix_Tab", "DXCCRefID = 2"), 0);
    EXPECT_EQ(count("DXCCREF", "DXCCRefID = 2"), 0);
    EXPECT_EQ(count("Ctry_Info_Tab", "CtryInfoID = 4"), 0);
    EXPECT_EQ(count("DXCC_Tab", "DXCCID = 1"), 1);
    EXPECT_EQ(count("Ctry_Info_Tab", "CtryInfoID = 1"), 1);
    // Argument 1 serves the same entity and has to keep its link: links go by argument, not by
    // entity.
    EXPECT_EQ(count("DXCCREF", "DXCCRefID = 1"), 1);
}

TEST_F(SearchArgumentPageTest, AnInformationRowSharedWithAnEntityStaysWhenItsArgumentGoes)
{
    // Makes argument 6 (OLD*) point to information row 5, which belongs to its entity OLDLAND.
    // This is done before the window opens, so the page loads the changed row.
    GetCtryDBConnection().Execute("update DXCC_Prefix_Tab set CtryInfoID = 5 where DXCCRefID = 6");
    TCtryTabForm *window = openPage(1);
    control<QLineEdit>(window, "DXCCSearch1")->setText("OLD");
    EXPECT_EQ(control<QLineEdit>(window, "DXPRXSTREDIT")->text(), "OLD*");
    click(window, "DBDeleteBtn");
    EXPECT_EQ(count("DXCC_Prefix_Tab", "DXCCRefID = 6"), 0);
    // The row is still used by the entity, so deleting the argument must leave it. Otherwise
    // OLDLAND would lose its information along with the argument.
    EXPECT_EQ(count("Ctry_Info_Tab", "CtryInfoID = 5"), 1);
}

TEST_F(SearchArgumentPageTest, AnArgumentWhoseInformationRowIsGoneShowsItsEntitysAndLosesTheLink)
{
    // No information row 99 exists, so the argument carries a reference to nothing.
    GetCtryDBConnection().Execute("update DXCC_Prefix_Tab set CtryInfoID = 99 where DXCCRefID = 6");
    TCtryTabForm *window = openPage(1);
    control<QLineEdit>(window, "DXCCSearch1")->setText("OLD");
    EXPECT_EQ(control<QLineEdit>(window, "DXPRXSTREDIT")->text(), "OLD*");
    EXPECT_EQ(control<QLabel>(window, "CtryLinkPanel")->text(), "DXCC:OLDLAND");
    EXPECT_EQ(control<QLineEdit>(window, "CTRITimeDIFF")->text(), "5.50");
    // Showing the argument was enough to clear the reference; nothing was saved by hand and no box
    // appeared. toInt() also gives 0 for null, so the check accepts either form of "no row".
    EXPECT_EQ(scalar("select CtryInfoID from DXCC_Prefix_Tab where DXCCRefID = 6").toInt(), 0);
    // the links stay as they were
    EXPECT_EQ(linksOf(6), QList<int>({4}));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(SearchArgumentPageTest, ANewArgumentOnTheDeliveredDatabaseResolvesAfterClosingAndAfterARestart)
{
    // The window and the database form both go before another file is opened, so nothing keeps
    // working on the fixture.
    closeWindow();
    DestroyCtryDBForm();
    const QString copy = home.file("VORAVI.VOZ");
    ASSERT_TRUE(QFile::copy(TNK_COUNTRY_DB, copy));
    // QFile::copy() takes the permissions along, so a copy of a write-protected file could not be
    // saved to.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    open(copy);
    // The delivered database has its own number of rows, so the later checks compare with these
    // starting values instead of fixed totals.
    const int arguments = count("DXCC_Prefix_Tab", "1 = 1");
    const int links = count("DXCCREF", "1 = 1");
    // SetCall returns 1 for a call it could resolve. That this call is unknown now proves that the
    // new argument is what resolves it later.
    EXPECT_NE(GetCtryInfo().SetCall("QZ1ABC", QDate::currentDate()), 1);

    TCtryTabForm *window = openPage(1);
    control<QLineEdit>(window, "DXCCSearch1")->setText("DL");
    auto *entities = control<QTableView>(window, "DXprxDXGrid");
    // Several abbreviations may match the filter, so the test makes sure the current row is DL
    // itself before adding it.
    ASSERT_EQ(entities->model()->index(entities->currentIndex().row(), 0).data().toString(), "DL");
    click(window, "IncludeoneBtndx");
    click(window, "DBInsertBtn");
    // A new argument starts with the widest period, 1900 to 2999. It is therefore valid for
    // today's date as well as for the 1950 date used at the end.
    EXPECT_EQ(control<QDateEdit>(window, "dxprxfromEdit")->date(), QDate(1900, 1, 1));
    EXPECT_EQ(control<QDateEdit>(window, "dxprxtoedit")->date(), QDate(2999, 12, 31));
    EXPECT_EQ(control<QDateEdit>(window, "dxprxtoedit")->text(),
              QDate(2999, 12, 31).toString(ShortDateFormat(ProgramValues())));
    type(control<QLineEdit>(window, "DXPRXSTREDIT"), "qz1*");
    EXPECT_EQ(control<QLineEdit>(window, "DXPRXSTREDIT")->text(), "QZ1*");
    click(window, "DBPostBtn");
    EXPECT_TRUE(asked.isEmpty()); // a new argument is saved unasked
    EXPECT_EQ(count("DXCC_Prefix_Tab", "1 = 1"), arguments + 1);
    EXPECT_EQ(count("DXCCREF", "1 = 1"), links + 1);
    const QVariant ref = scalar("select DXCCRefID from DXCC_Prefix_Tab where DXCC_Pref_Str = 'QZ1*'");
    ASSERT_FALSE(ref.isNull());
    EXPECT_EQ(scalar("select D.DXCC_Abbr from DXCCREF R, DXCC_Tab D where R.DXCCID = D.DXCCID and "
                     "R.DXCCRefID = :R",
                     {{"R", ref}})
                  .toString(),
              "DL");
    // The first character is stored in a column of its own, derived from the mask: "QZ1*" gives
    // "Q".
    EXPECT_EQ(scalar("select First_Char from DXCC_Prefix_Tab where DXCCRefID = :R", {{"R", ref}}).toString(),
              "Q");
    EXPECT_EQ(scalar("select Year(To_Date) from DXCC_Prefix_Tab where DXCCRefID = :R", {{"R", ref}}).toInt(),
              2999);

    // nothing chosen: the warning, and nothing written
    click(window, "RemAllBtndx");
    click(window, "DBInsertBtn");
    type(control<QLineEdit>(window, "DXPRXSTREDIT"), "QZ2*");
    click(window, "DBPostBtn");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("MSG04"));
    EXPECT_EQ(count("DXCC_Prefix_Tab", "1 = 1"), arguments + 1);
    // in the delivered German
    ASSERT_NE(LoadDictionary(-1, tnk::test::sourceDir() + "/../data/TARNWIK5.MLD"), nullptr);
    auto *post = control<QPushButton>(window, "DBPostBtn");
    // The refused argument is still being edited, so pressing the button again repeats the
    // warning.
    MouseClick(post, post->rect().center());
    EXPECT_EQ(asked.last(), "DXCC: nichts gewählt. Vor dem Speichern mindestens einen Eintrag wählen.");
    UnloadDictionary();
    EXPECT_EQ(count("DXCC_Prefix_Tab", "1 = 1"), arguments + 1);

    // an empty mask is refused and its row cancelled
    click(window, "IncludeoneBtndx");
    click(window, "DBInsertBtn");
    click(window, "DBPostBtn");
    // The Browse state shows that the started row was cancelled; after the refusal for missing
    // entities the edit stays open instead.
    EXPECT_EQ(window->Table().dxprxTable.State(), tnk::dataset::DataSetState::Browse);
    EXPECT_EQ(count("DXCC_Prefix_Tab", "1 = 1"), arguments + 1);
    EXPECT_EQ(count("DXCCREF", "1 = 1"), links + 1);

    closeWindow();
    // The call resolves in the running program, without reopening the database, so the saved
    // argument has already reached the lookup.
    ASSERT_EQ(GetCtryInfo().SetCall("QZ1ABC", QDate::currentDate()), 1);
    EXPECT_EQ(GetCtryInfo().GetDXCCAbbr(), "DL");
    DestroyCtryInfo();
    DestroyCtryDBForm();
    // Stands for a restart: the country objects are rebuilt and read the file again, so what
    // resolves now was really stored.
    open(copy);
    ASSERT_EQ(GetCtryInfo().SetCall("QZ1ABC", QDate(1950, 6, 1)), 1);
    EXPECT_EQ(GetCtryInfo().GetDXCCAbbr(), "DL");
}

// ---- regions -----------------------------------------------------------------------------------

class RegionPageTest : public SearchArgumentPageTest {
protected:
    // Page 2 with DL selected through the selection dialog.
    TCtryTabForm *openRegions()
    {
        int dialogs = 0;
        // This scope takes over from the fixture's hook while the page opens, so it has to record
        // and answer message boxes too. When the function returns, the fixture's hook is in charge
        // again.
        TDialogHookScope pick(
            [this](const TMessageBoxRequest &r) {
                asked << r.text;
                return answer;
            },
            [&](QDialog &dialog) {
                ++dialogs;
                auto *tabs = control<QTabBar>(&dialog, "TabSet1");
                // The tab is counted from the end of the bar, so tabs standing before the last 36
                // do not matter. 'D' - 'A' is 3, which gives index count() - 33.
                tabs->setCurrentIndex(tabs->count() - 36 + ('D' - 'A'));
                auto *grid = control<QTableView>(&dialog, "DBGrid1");
                grid->setCurrentIndex(grid->model()->index(0, 0));
                return int(QDialog::Accepted);
            });
        // Entering page 2 brings up the selection dialog by itself, so the hook must already be
        // installed. The counter checks that the dialog appears exactly once.
        TCtryTabForm *window = openPage(2);
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(control<QLineEdit>(window, "SelDxcc")->text(), "DL");
        return window;
    }
    void newRegion(TCtryTabForm *window, const QString &abbr, const QString &name, const QString &nr = {})
    {
        click(window, "DBInsertBtn");
        type(control<QLineEdit>(window, "RegAbbrEdit"), abbr);
        type(control<QLineEdit>(window, "RegNameEdit"), name);
        type(control<QLineEdit>(window, "RegTypEdit"), "Bundesland");
        // An omitted number leaves the field untouched rather than typing an empty text, which is
        // the case where 0 gets stored.
        if (!nr.isEmpty())
            type(control<QLineEdit>(window, "RegNrEdit"), nr);
        click(window, "DBPostBtn");
    }
    int regionID(const QString &abbr)
    {
        // Returns 0 when no region has the abbreviation, because a null value converts to 0. The
        // deletion tests use this as the sign that a region is gone.
        return scalar("select RegionID from Region_Info_Tab where Region_Abbr = :A", {{"A", abbr}}).toInt();
    }
    void regionArgument(int ref, const QString &mask, QList<int> regions)
    {
        // Writes straight to the tables, past the window, for entity 1 (DL). Callers therefore
        // switch the page afterwards, and must pick a free number: 1 belongs to the fixture's own
        // region argument.
        GetCtryDBConnection().Execute("insert into Ctry_Prefix_Tab values (:R, 1, :M, :F)",
                                      {{"R", ref}, {"M", mask}, {"F", mask.left(1)}});
        for (int region : regions)
            GetCtryDBConnection().Execute("insert into RegionREF values (:R, :G)",
                                          {{"R", ref}, {"G", region}});
    }
    // Chooses the regions by abbreviation on page 3.
    void chooseRegions(TCtryTabForm *window, const QStringList &abbrs)
    {
        auto *grid = control<QTableView>(window, "RegprxGrid");
        // Regions are added in the order of the given abbreviations. One that is not in the grid
        // is skipped silently, so callers check the resulting list.
        for (const QString &abbr : abbrs)
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                if (grid->model()->index(row, 0).data().toString() == abbr) {
                    grid->setCurrentIndex(grid->model()->index(row, 0));
                    click(window, "InsertOneBtnReg");
                }
    }
};

TEST_F(RegionPageTest, RegionsAreSavedWithNumberZeroAndListedOnlyForExactlyTheChosenSet)
{
    TCtryTabForm *window = openRegions();
    auto *grid = control<QTableView>(window, "RegionGrid");
    EXPECT_EQ(grid->model()->rowCount(), 1); // NRW
    newRegion(window, "a", "Alpha");
    newRegion(window, "B", "Beta", "12");
    newRegion(window, "C", "Gamma");
    EXPECT_EQ(grid->model()->rowCount(), 4);
    // "a" was typed in lower case and is found as "A"; its number was left out and is stored as 0,
    // not as null.
    EXPECT_EQ(scalar("select RegionNr from Region_Info_Tab where Region_Abbr = 'A'").toInt(), 0);
    EXPECT_EQ(scalar("select RegionNr from Region_Info_Tab where Region_Abbr = 'B'").toInt(), 12);
    EXPECT_EQ(scalar("select DXCCID from Region_Info_Tab where Region_Abbr = 'C'").toInt(), 1);
    EXPECT_EQ(control<QLineEdit>(window, "RegAbbrEdit")->text(), "C");
    const int a = regionID("A"), b = regionID("B"), c = regionID("C");
    // The three arguments overlap on purpose: all serve A, two of them with a second region. A
    // search by subset or by any common region would list too many.
    regionArgument(10, "RAB*", {a, b});
    regionArgument(11, "RAC*", {a, c});
    regionArgument(12, "RA*", {a});

    control<QTabBar>(window, "TabSet")->setCurrentIndex(3);
    auto *listed = control<QListWidget>(window, "RegPrxSelStrBox");
    chooseRegions(window, {"A", "B"});
    EXPECT_EQ(items(control<QListWidget>(window, "RegPrxSelBox")),
              QStringList({"A, Alpha, 0", "B, Beta, 12"}));
    // RAC* shares A and RA* serves A alone, but neither matches the set {A, B}. With A alone
    // chosen, RA* is the one that remains.
    EXPECT_EQ(items(listed), QStringList({"RAB*"}));
    click(window, "RemAllBtnReg");
    chooseRegions(window, {"A"});
    EXPECT_EQ(items(listed), QStringList({"RA*"}));

    // a region argument made on the page, linked to B and C
    click(window, "RemAllBtnReg");
    chooseRegions(window, {"B", "C"});
    click(window, "DBInsertBtn");
    type(control<QLineEdit>(window, "RegPrxStrEdit"), "rbc*");
    click(window, "DBPostBtn");
    const QVariant made = scalar("select CountryRefID from Ctry_Prefix_Tab where Ctry_Pref_Str = 'RBC*'");
    ASSERT_FALSE(made.isNull());
    // Besides its two region links the argument records the entity the regions belong to, here DL
    // with number 1.
    EXPECT_EQ(scalar("select DXCCID from Ctry_Prefix_Tab where CountryRefID = :R", {{"R", made}}).toInt(), 1);
    EXPECT_EQ(count("RegionREF", "CountryRefID = " + made.toString()), 2);
    EXPECT_EQ(items(listed), QStringList({"RBC*"}));

    // nothing chosen: the warning, and nothing written
    click(window, "RemAllBtnReg");
    // Counted before the insert starts, so a row left behind by the refused save would show up.
    const int rows = count("Ctry_Prefix_Tab", "1 = 1");
    click(window, "DBInsertBtn");
    type(control<QLineEdit>(window, "RegPrxStrEdit"), "RX*");
    click(window, "DBPostBtn");
    EXPECT_TRUE(asked.last().startsWith("MSG04"));
    EXPECT_EQ(count("Ctry_Prefix_Tab", "1 = 1"), rows);
    // in the delivered German, with the dictionary's word for a region
    ASSERT_NE(LoadDictionary(-1, tnk::test::sourceDir() + "/../data/TARNWIK5.MLD"), nullptr);
    auto *post = control<QPushButton>(window, "DBPostBtn");
    MouseClick(post, post->rect().center());
    EXPECT_EQ(asked.last(), "Region: nichts gewählt. Vor dem Speichern mindestens einen Eintrag wählen.");
    UnloadDictionary();
    EXPECT_EQ(count("Ctry_Prefix_Tab", "1 = 1"), rows);
}

TEST_F(RegionPageTest, DeletingARegionTakesTheArgumentsServingItAloneAndLeavesSharedRows)
{
    TCtryTabForm *window = openRegions();
    newRegion(window, "B", "Beta");
    newRegion(window, "C", "Gamma");
    const int b = regionID("B"), c = regionID("C"), nrw = regionID("NRW");
    // Argument 10 serves B and C, argument 11 serves C alone. Deleting C must therefore remove 11
    // completely, but take just one link from 10.
    regionArgument(10, "RBC*", {b, c});
    regionArgument(11, "RC*", {c});
    // C shares its entity's information row
    GetCtryDBConnection().Execute("update Region_Info_Tab set CtryInfoID = 1 where Region_Abbr = 'C'");
    // The rows above were written past the window, so the page is left and entered again before
    // the region is deleted.
    control<QTabBar>(window, "TabSet")->setCurrentIndex(3);
    control<QTabBar>(window, "TabSet")->setCurrentIndex(2);

    auto *grid = control<QTableView>(window, "RegionGrid");
    // The grid is ordered by abbreviation: B, C, NRW. Row 1 must be C, since the deletion acts on
    // the current row.
    ASSERT_EQ(grid->model()->index(1, 0).data().toString(), "C");
    grid->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_EQ(control<QLabel>(window, "CtryLinkPanel")->text(), "Reg:C");
    click(window, "DBDeleteBtn");
    EXPECT_TRUE(asked.last().contains("C"));
    EXPECT_EQ(regionID("C"), 0);
    EXPECT_EQ(count("Ctry_Prefix_Tab", "CountryRefID = 11"), 0);
    EXPECT_EQ(count("RegionREF", "CountryRefID = 11"), 0);
    EXPECT_EQ(count("Ctry_Prefix_Tab", "CountryRefID = 10"), 1);
    EXPECT_EQ(count("RegionREF", "CountryRefID = 10 and RegionID = " + QString::number(b)), 1);
    EXPECT_EQ(count("RegionREF", "RegionID = " + QString::number(c)), 0);
    // C pointed to information row 1, which its entity DL uses as well, so the row outlives the
    // region.
    EXPECT_EQ(count("Ctry_Info_Tab", "CtryInfoID = 1"), 1);

    // NRW's information row is its own: it goes with the region, as do its argument and link
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->model()->index(row, 0).data().toString() == "NRW")
            grid->setCurrentIndex(grid->model()->index(row, 0));
    EXPECT_EQ(control<QLineEdit>(window, "RegAbbrEdit")->text(), "NRW");
    click(window, "DBDeleteBtn");
    EXPECT_EQ(regionID("NRW"), 0);
    EXPECT_EQ(count("Ctry_Info_Tab", "CtryInfoID = 7"), 0);
    // The fixture's argument 1 served NRW alone and goes with it, by the same rule as argument 11
    // above.
    EXPECT_EQ(count("Ctry_Prefix_Tab", "CountryRefID = 1"), 0);
    EXPECT_EQ(count("RegionREF", "RegionID = " + QString::number(nrw)), 0);
    EXPECT_EQ(count("DXCC_Tab", "DXCCID = 1"), 1);
}

// "Yes" to saving the changed region search argument, asked when another argument is clicked while no
// region is chosen, refuses as "Speichern" does: its warning and nothing stored, the typed argument kept
// in the edit and the list back on the argument, so that once a region is chosen "Speichern" stores it.
TEST_F(RegionPageTest, YesToSavingARegionArgumentWithoutRegionsKeepsTheTypedArgument)
{
    TCtryTabForm *window = openRegions();
    newRegion(window, "B", "Beta");
    const int b = regionID("B");
    regionArgument(10, "RB*", {b});
    regionArgument(11, "RY*", {b});
    control<QTabBar>(window, "TabSet")->setCurrentIndex(3);
    window->show();
    auto *all = control<QTableView>(window, "RegPrxStrGrid");
    auto *edit = control<QLineEdit>(window, "RegPrxStrEdit");
    // Looked up afresh at each use, because a stored argument such as RQ* can shift the rows below
    // it.
    const auto rowOf = [all](const QString &mask) {
        for (int row = 0; row < all->model()->rowCount(); ++row)
            if (all->model()->index(row, 0).data().toString() == mask)
                return row;
        return -1;
    };
    const auto clickArgument = [all, &rowOf](const QString &mask) {
        // ASSERT inside a lambda ends the lambda, not the test; the check of the edit's text after
        // the call catches a click that did not happen.
        ASSERT_GE(rowOf(mask), 0) << mask.toStdString();
        MouseClick(all->viewport(), all->visualRect(all->model()->index(rowOf(mask), 0)).center());
    };
    // Each case gives the button that starts the edit, the keys typed and the text expected
    // afterwards. In the second, "q" is added to the stored "RB*" and becomes "RB*Q".
    const struct {
        const char *how, *button, *keys, *kept;
    } cases[] = {
        {"a new argument", "DBInsertBtn", "rq*", "RQ*"},
        {"a stored argument changed", "DBEditBtn", "q", "RB*Q"},
    };
    // The order of the cases matters: both start from RB*, and the second ends by renaming it, so
    // it has to come last.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        clickArgument("RB*");
        ASSERT_EQ(edit->text(), "RB*");
        click(window, c.button);
        KeyClicks(edit, c.keys);
        ASSERT_EQ(control<QListWidget>(window, "RegPrxSelBox")->count(), 0);
        const int stored = count("Ctry_Prefix_Tab", "1 = 1");
        asked.clear();
        answer = TMsgBox::Yes;
        clickArgument("RY*");
        ASSERT_EQ(asked.size(), 2) << asked.join(" | ").toStdString();
        EXPECT_TRUE(asked[1].startsWith("MSG04")) << asked[1].toStdString();
        EXPECT_EQ(edit->text(), c.kept) << "the typed argument is lost";
        // Row 10 is still RB* in the table, so the list can return to it although the edit shows
        // the typed text.
        EXPECT_TRUE(showsRow(all, rowOf("RB*"))) << all->currentIndex().row();
        EXPECT_EQ(count("Ctry_Prefix_Tab", "1 = 1"), stored);
        EXPECT_EQ(count("Ctry_Prefix_Tab", QStringLiteral("Ctry_Pref_Str = '%1'").arg(c.kept)), 0);
        // The stored argument must keep its old text after the refusal, also in the case where
        // that very argument was being changed.
        EXPECT_EQ(count("Ctry_Prefix_Tab", "CountryRefID = 10 and Ctry_Pref_Str = 'RB*'"), 1);

        // the region chosen, the argument kept is stored with its link
        chooseRegions(window, {"B"});
        click(window, "DBPostBtn");
        const QVariant ref = scalar("select CountryRefID from Ctry_Prefix_Tab where Ctry_Pref_Str = :M",
                                    {{"M", QString::fromLatin1(c.kept)}});
        ASSERT_FALSE(ref.isNull());
        EXPECT_EQ(
            count("RegionREF", QStringLiteral("CountryRefID = %1 and RegionID = %2").arg(ref.toInt()).arg(b)),
            1);
        EXPECT_EQ(count("Ctry_Prefix_Tab", "Ctry_Pref_Str = 'RY*'"), 1);
        // Empties the chosen list, since the next case again needs to start with no region chosen.
        control<QPushButton>(window, "RemAllBtnReg")->click();
    }
}

TEST_F(RegionPageTest, RegionRowsDroppedOnTheChosenListAreAddedAndEntityRowsAreRefused)
{
    TCtryTabForm *window = openRegions();
    newRegion(window, "B", "Beta", "7");
    // through page 1, so that the entity grid holds DL
    control<QTabBar>(window, "TabSet")->setCurrentIndex(1);
    control<QTabBar>(window, "TabSet")->setCurrentIndex(3);
    auto *regions = control<QTableView>(window, "RegprxGrid");
    auto *chosen = control<QListWidget>(window, "RegPrxSelBox");
    EXPECT_EQ(headers(regions), QStringList({"Regions-Abkürzung:", "Regions-Bezeichnung:", "Regions-Art"}));
    EXPECT_EQ(headers(control<QTableView>(window, "RegPrxStrGrid")), QStringList({"Suchargument:"}));
    ASSERT_EQ(regions->model()->rowCount(), 2);
    ASSERT_EQ(regions->model()->index(1, 0).data().toString(), "NRW");

    EXPECT_TRUE(dragRow(regions, 1, chosen));
    EXPECT_EQ(items(chosen), QStringList({"NRW, Nordrhein-Westfalen, 5"}));
    EXPECT_EQ(items(control<QListWidget>(window, "RegPrxSelStrBox")), QStringList({"DL1*"}));
    EXPECT_TRUE(control<QPushButton>(window, "RemAllBtnReg")->isEnabled());
    EXPECT_TRUE(dragRow(regions, 0, chosen));
    // B was dropped after NRW but stands before it, so this list does not keep the order of the
    // drops as the entity list does.
    EXPECT_EQ(items(chosen), QStringList({"B, Beta, 7", "NRW, Nordrhein-Westfalen, 5"}));

    // each chosen list takes the rows of its own grid only
    auto *entities = control<QTableView>(window, "DXprxDXGrid");
    // The entity grid must have a row to offer; without one the refusal below would prove nothing
    // about the list.
    ASSERT_GT(entities->model()->rowCount(), 0);
    EXPECT_FALSE(dragRow(entities, 0, chosen));
    EXPECT_FALSE(dragRow(regions, 0, control<QListWidget>(window, "dxprxselDXbox")));
    EXPECT_EQ(chosen->count(), 2);
    EXPECT_EQ(control<QListWidget>(window, "dxprxselDXbox")->count(), 0);
}

TEST_F(RegionPageTest, ANameChangedInTheTranslationDialogShowsInTheRegionListAtTheSameRegion)
{
    TCtryTabForm *window = openRegions();
    newRegion(window, "A", "Alpha");
    auto *grid = control<QTableView>(window, "RegionGrid");
    // Alpha's region A takes row 0, so NRW is in row 1. Starting away from the first row makes a
    // list that jumps back to the top noticeable.
    ASSERT_EQ(grid->model()->index(1, 0).data().toString(), "NRW");
    grid->setCurrentIndex(grid->model()->index(1, 0));
    control<QLineEdit>(window, "StrSearch")->setText("Nordrhein");
    auto *names = control<QTableView>(window, "strgrid");
    ASSERT_EQ(names->model()->rowCount(), 1);
    names->setCurrentIndex(names->model()->index(0, 0));
    int dialogs = 0;
    // Plays the user in the dialog: types the new name, saves it, then closes with OK. The result
    // is passed on as the dialog left it. No box handler is given, as no message box is expected.
    TDialogHookScope translate({}, [&](QDialog &dialog) {
        ++dialogs;
        type(control<QLineEdit>(&dialog, "DBEdit1"), "NRW-Land");
        control<QPushButton>(&dialog, "SaveStrBtn")->click();
        control<QPushButton>(&dialog, "OKBtn")->click();
        return dialog.result();
    });
    click(window, "SaveStrBtn");
    EXPECT_EQ(dialogs, 1);
    // The grid has to show the new name in column 1 without the page being reopened, and stay on
    // the same region while doing so.
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), "NRW-Land");
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(control<QLineEdit>(window, "RegAbbrEdit")->text(), "NRW");
    EXPECT_EQ(control<QLineEdit>(window, "RegNameEdit")->text(), "NRW-Land");
}

TEST_F(SearchArgumentPageTest, ScreenshotOfTheArgumentsPageWithTwoChosenEntities)
{
    TCtryTabForm *window = openPage(1);
    window->resize(1000, 640);
    choose(window, "OLD");
    choose(window, "OTH");
    ASSERT_EQ(control<QListWidget>(window, "DXprxSelStrBox")->count(), 1);
    // Written beside the test program and not into the temporary home, so the picture is still
    // there after the run. A later run overwrites it.
    const QString file = QCoreApplication::applicationDirPath() + "/country_table_arguments_page.png";
    ASSERT_TRUE(window->grab().save(file));
    // A rough check that something was painted; the picture is not compared with a stored one.
    EXPECT_GT(QFile(file).size(), 10000);
}
