// The country table window and its dialogs, driven offscreen through their named controls.

#include "country/country_fixture.h"
#include "country/ui/country_table_window.h"
#include "country/ui/dxcc_select_dialog.h"
#include "country/ui/language_editor.h"
#include "country/ui/translation_dialog.h"
#include "support/widget_probe.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/seams/country_seam.h"
#include "core/seams/not_available.h"
#include "country/band_list.h"
#include "country/country_db.h"
#include "country/ui/country_services.h"
#include "support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace tnk::test;

namespace {

// Delivers a Return key press straight to the widget, without needing focus. sendEvent returns
// after the widget has handled the key, so the caller can check the outcome on its next line.
void pressEnter(QWidget *edit)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &key);
}

// The headings of a grid's first columns as shown.
QStringList heads(QTableView *grid, int count)
{
    QStringList texts;
    // The model's column count caps the loop, so a grid with too few columns gives a shorter list,
    // which then fails the caller's comparison.
    for (int c = 0; c < count && c < grid->model()->columnCount(); ++c)
        texts << grid->model()->headerData(c, Qt::Horizontal).toString();
    return texts;
}

// Gives each test its own fixture database in a temporary home, opened through the global country
// database form. The window, the entity dialog, the seams and the settings are global too, so
// TearDown takes them down one after another. As a member, home outlives TearDown, so the database
// form is gone before the directory object is destroyed.
class CountryWindowTest : public ::testing::Test {
protected:
    // Opens a database file under fresh settings, with 2 as the language of the country texts; the
    // tests read and change the matching rows of Ctry_Str_Tab under LanguageID 2. A failing
    // ASSERT_TRUE leaves only this helper, not the test body that called it.
    void open(const QString &file)
    {
        ResetSettingsIni();
        CtryLanguageID() = 2;
        ASSERT_TRUE(GetCtryDBForm().OpenCTRYDB(SettingsIni(), file, false));
    }
    void SetUp() override
    {
        WriteCountryFixture(home.file("ctry.mdb"), true);
        open(home.file("ctry.mdb"));
    }
    void TearDown() override
    {
        // Closing the window only schedules its deletion. No event loop runs here, so the pending
        // DeferredDelete events are delivered explicitly; otherwise the window would still exist
        // when its database form is destroyed below.
        if (TCtryTabForm *window = CountryTableWindow())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The entity dialog does not go away with the window, so it is deleted separately, also
        // ahead of the database form.
        delete DXCCSelectionDialog();
        ResetSeams();
        DestroyCtryDBForm();
        ResetSettingsIni();
    }
    // Traces a call on the test page the way a user does: setting the text alone is not enough,
    // the Return key starts the trace. The window must exist, and its trace controls are filled
    // when this returns.
    void trace(TCtryTabForm *window, const QString &call)
    {
        auto *edit = control<QLineEdit>(window, "TRCalledit");
        edit->setText(call);
        pressEnter(edit);
    }
    TempHome home;
};

} // namespace

TEST_F(CountryWindowTest, TheMenuShowsOneWindowOnTheTestPageNamingItsDatabase)
{
    // Registration connects the seam to the real window; TearDown takes it back with ResetSeams().
    RegisterCountryServices();
    CountrySeam().OpenCountryTableWindow();
    TCtryTabForm *window = CountryTableWindow();
    ASSERT_NE(window, nullptr);
    // A second request must hand back the window already open, hence the comparison of pointers.
    CountrySeam().OpenCountryTableWindow();
    EXPECT_EQ(CountryTableWindow(), window);
    EXPECT_EQ(window->CurrentPage(), TCountryTable::TestPage);
    // The tab index is what the other tests use to change pages: 0 holds the entities, 1 the
    // search arguments, 2 and 3 the regions, and 4 this test page.
    EXPECT_EQ(control<QTabBar>(window, "TabSet")->currentIndex(), 4);
    EXPECT_EQ(control<QTabBar>(window, "TabSet")->tabText(0), "DXCC-Definitionen");
    EXPECT_TRUE(window->windowTitle().endsWith("(" + home.file("ctry.mdb") + ")"))
        << window->windowTitle().toStdString();

    window->close();
    // Until the deferred deletion is delivered the closed window would still count as the open
    // one. After it the accessor gives null, and the next request has to build a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CountryTableWindow(), nullptr);
    CountrySeam().OpenCountryTableWindow();
    EXPECT_NE(CountryTableWindow(), nullptr);
}

// The hook below plays the user in the entity dialog. It picks a row and then closes the dialog as
// rejected, and the window must take over that row all the same: the current row decides, not the
// result code.
TEST_F(CountryWindowTest, TheRegionPagesAskForAnEntityAndTakeTheRowCurrentWhenTheDialogCloses)
{
    TCtryTabForm *window = OpenCountryTableWindow();
    QStringList listed;
    int asked = 0;
    TDialogHookScope hooks({}, [&](QDialog &dialog) {
        ++asked;
        auto *tabs = control<QTabBar>(&dialog, "TabSet1");
        EXPECT_EQ(tabs->count(), 37);
        // One tab stands before the 36 that are counted from the end, and the letters start at the
        // first of those. For K this gives 37 - 36 + 10 = 11.
        tabs->setCurrentIndex(tabs->count() - 36 + ('K' - 'A'));
        auto *grid = control<QTableView>(&dialog, "DBGrid1");
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            listed << grid->model()->index(row, 0).data().toString();
        // Row 1 is KH6, the entity with DXCCID 3 that the window is expected to hold afterwards.
        grid->setCurrentIndex(grid->model()->index(1, 0));
        return int(QDialog::Rejected); // the close box
    });
    // The dialog opens and closes inside this call, so the counter, the listed rows and the
    // selection can be checked right after it.
    control<QTabBar>(window, "TabSet")->setCurrentIndex(2);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(listed, QStringList({"K", "KH6"}));
    EXPECT_EQ(control<QLineEdit>(window, "SelDxcc")->text(), "KH6");
    EXPECT_EQ(window->Table().SelectedDXCCID, 3);
    // the selection stays: the next region page asks nothing
    control<QTabBar>(window, "TabSet")->setCurrentIndex(3);
    EXPECT_EQ(asked, 1);
}

TEST_F(CountryWindowTest, TheTestPageTracesEachNewCallOnceAndShowsTheChosenEntity)
{
    TCtryTabForm *window = OpenCountryTableWindow();
    // XX1ABC belongs to two entities in the fixture. Both are listed with OLDLAND first, and
    // TRNrDXCC shows their number.
    trace(window, "XX1ABC");
    auto *entities = control<QListWidget>(window, "TRDXCCBox");
    ASSERT_EQ(entities->count(), 2);
    EXPECT_TRUE(entities->item(0)->text().startsWith("OLDLAND,Altland,N,"));
    EXPECT_EQ(control<QLabel>(window, "TRNrDXCC")->text(), "2");
    EXPECT_EQ(control<QLineEdit>(window, "TRTimeDiff")->text(), "5.5");
    // The details follow the row chosen in the list: the time difference changes from 5.5 for the
    // first entity to 4.5 for the second.
    entities->setCurrentRow(1);
    EXPECT_EQ(control<QLineEdit>(window, "TRTimeDiff")->text(), "4.5");
    auto *grid = control<QTableWidget>(window, "DXCCTraceGrid");
    // Column 0 is the search argument. The first row carries XX*, while the second leaves the cell
    // empty, so an empty argument is an expected value here and not a missing row.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 0)->text(), "XX*");
    EXPECT_EQ(grid->item(1, 0)->text(), "");

    // A new call replaces the rows of the one before: the grid goes from three rows to one instead
    // of growing.
    trace(window, "W1ABC/KH6");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 2)->text(), "1");
    // the same call again does not trace, whatever the date
    grid->setRowCount(0);
    // The grid was just emptied by hand, so any new trace would show up as rows. A count that
    // stays at 0 proves that Return on an unchanged call did nothing, even with another date.
    control<QDateEdit>(window, "TRDateEdit")->setDate(QDate(1990, 1, 1));
    trace(window, "W1ABC/KH6");
    EXPECT_EQ(grid->rowCount(), 0);
    // nor after the page was opened again
    control<QTabBar>(window, "TabSet")->setCurrentIndex(0);
    // Leaving the test page and coming back must not forget which call was traced last. A saved
    // edit does make the same call trace again, which ATraceAfterAnEditShowsWhatWasSaved checks.
    control<QTabBar>(window, "TabSet")->setCurrentIndex(4);
    trace(window, "W1ABC/KH6");
    EXPECT_EQ(grid->rowCount(), 0);
}

// The test page checks what was just edited: names and country information saved on another page
// show in the next trace, also of the call traced last.
TEST_F(CountryWindowTest, ATraceAfterAnEditShowsWhatWasSaved)
{
    TDialogHookScope hooks([](const TMessageBoxRequest &) { return TMsgBox::Yes; }); // rename in place
    TCtryTabForm *window = OpenCountryTableWindow();
    trace(window, "XX1ABC");
    auto *entities = control<QListWidget>(window, "TRDXCCBox");
    ASSERT_EQ(entities->count(), 2);
    // The value before the edit is pinned down first, so that the 77 found later can only come
    // from the edit.
    ASSERT_EQ(control<QLineEdit>(window, "TRITU")->text(), "1");

    auto *tabs = control<QTabBar>(window, "TabSet");
    tabs->setCurrentIndex(0);
    KeyClicks(control<QLineEdit>(window, "DXCCSearch"), "OL");
    ASSERT_EQ(control<QLineEdit>(window, "DXCCABBREDIT")->text(), "OLDLAND");
    auto *name = control<QLineEdit>(window, "DXCCNAMEEdit");
    // Selecting the whole text makes the typed characters replace the old name instead of being
    // added to it.
    name->selectAll();
    KeyClicks(name, "Neuland");
    auto *itu = control<QLineEdit>(window, "CtriITU");
    itu->selectAll();
    KeyClicks(itu, "77");
    control<QPushButton>(window, "DBPostBtn")->click();
    // The database is checked before the trace, which keeps two failures apart: a value that was
    // not saved stops the test here, a trace working from old data fails further down.
    ASSERT_EQ(GetCtryDBConnection()
                  .Scalar("select I.ITU from DXCC_Tab D, Ctry_Info_Tab I where D.CtryInfoID = I.CtryInfoID "
                          "and D.DXCC_Abbr = 'OLDLAND'")
                  .toInt(),
              77);

    tabs->setCurrentIndex(4);
    // XX1ABC is the call traced last, which would normally be skipped as a repeat, and XX2ABC is a
    // new one. Both must show the saved name and ITU value.
    for (const QString &call : {QStringLiteral("XX1ABC"), QStringLiteral("XX2ABC")}) {
        trace(window, call);
        ASSERT_EQ(entities->count(), 2) << call.toStdString();
        EXPECT_TRUE(entities->item(0)->text().startsWith("OLDLAND,Neuland,N,")) << call.toStdString();
        EXPECT_EQ(control<QLineEdit>(window, "TRITU")->text(), "77") << call.toStdString();
        auto *grid = control<QTableWidget>(window, "DXCCTraceGrid");
        ASSERT_GE(grid->rowCount(), 1);
    }
}

// The entity grids are headed by their titles in the user's language, never by the names of the
// database's columns.
TEST_F(CountryWindowTest, TheEntityGridsAreHeadedByTheirTitlesInBothLanguages)
{
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    TCtryTabForm *window = OpenCountryTableWindow();
    QStringList dialogHeads;
    TDialogHookScope hooks({}, [&](QDialog &dialog) {
        dialogHeads = heads(control<QTableView>(&dialog, "DBGrid1"), 4);
        return int(QDialog::Rejected);
    });
    auto *tabs = control<QTabBar>(window, "TabSet");
    // Each case holds a dictionary language, -1 for German and 0 for English, and the headings
    // expected in the entity grid, the search argument grid and the entity dialog.
    const struct {
        int language;
        QStringList entities, arguments, selection;
    } cases[] = {
        {-1,
         {"DXCC Abkürzung", "DXCC-Bezeichnung", "Landes-Bezeichnung"},
         {"DXCC Abkürzung", "DXCC-Bezeichnung"},
         {"DXCC_Abk.", "del.", "DXCC-Bezeichnung", "Landes-Bezeichnung"}},
        {0,
         {"DXCC abbreviation", "DXCC name", "Country name"},
         {"DXCC abbreviation", "DXCC name"},
         {"DXCC abbr.", "del.", "DXCC name", "Country name"}},
    };
    for (const auto &c : cases) {
        // The window stays open across the switch, so the headings must be renewed when the pages
        // are opened again and not just when the window is built.
        Dictionary()->SetLanguage(c.language);
        tabs->setCurrentIndex(0);
        EXPECT_EQ(heads(control<QTableView>(window, "dxccgrid"), 3), c.entities) << c.language;
        // The first seven headings are compared with the raw column names regardless of case,
        // which also covers columns for which no title is listed above.
        for (const QString &head : heads(control<QTableView>(window, "dxccgrid"), 7))
            for (const char *column : {"DXCC_Abbr", "DXCC_Str", "Country_Str", "deleted", "ctryinfoid",
                                       "DXCCID", "DXCC_Code", "DXCC_Name"})
                EXPECT_NE(head.toLower(), QString::fromLatin1(column).toLower());
        tabs->setCurrentIndex(1);
        EXPECT_EQ(heads(control<QTableView>(window, "DXprxDXGrid"), 2), c.arguments) << c.language;
        // Page 2 asks for an entity only while none is selected. Without this reset the second
        // pass would find the selection left by the first, the dialog would not open and the hook
        // would collect nothing.
        window->Table().SelectedDXCCID = 0;
        // Clearing the list keeps headings from the previous language from standing in for a
        // dialog that did not open.
        dialogHeads.clear();
        tabs->setCurrentIndex(2);
        EXPECT_EQ(dialogHeads, c.selection) << c.language;
        tabs->setCurrentIndex(4);
        QTableWidget *trace = control<QTableWidget>(window, "DXCCTraceGrid");
        EXPECT_EQ(trace->horizontalHeaderItem(4)->text(), "DXCC-Name") << c.language;
        // Column 0 changes with the language, while the heading of column 4 above is the same in
        // both.
        EXPECT_EQ(trace->horizontalHeaderItem(0)->text(), c.language < 0 ? "Suchbegriff" : "Search argument");
    }
    // The dictionary is global and the fixture does not touch it, so the test goes back to
    // language -1 and unloads it itself.
    Dictionary()->SetLanguage(-1);
    UnloadDictionary();
}

// The designation list, the region grid and the dialogs of the designations are headed in the
// user's language, also after a switch of language while the window and the entity dialog live on.
TEST_F(CountryWindowTest, DesignationsRegionsAndTheirDialogsAreCaptionedInBothLanguages)
{
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    TCtryTabForm *window = OpenCountryTableWindow();
    auto *tabs = control<QTabBar>(window, "TabSet");
    QStringList shown; // what the dialog showed, in the order it was opened
    TDialogHookScope hooks({}, [&](QDialog &dialog) {
        // The hook runs in place of the dialog's own modal run, so it shows the dialog before
        // reading the captions and hides it again afterwards.
        dialog.show();
        // One hook serves three dialogs and tells them apart by their controls: DBGrid2 marks the
        // translation dialog, TabSet1 the entity dialog, and what remains is the language editor.
        // The order of the tests matters, because DBGrid1 occurs in more than one of them.
        if (auto *grid = dialog.findChild<QTableView *>("DBGrid2")) {
            shown << heads(grid, 1) << heads(control<QTableView>(&dialog, "DBGrid1"), 2);
            for (const char *button : {"NavFirst", "NavCancel", "NavRefresh"})
                shown << control<QPushButton>(&dialog, button)->toolTip();
        } else if (auto *entities = dialog.findChild<QTabBar *>("TabSet1")) {
            shown << dialog.windowTitle() << entities->tabText(0);
        } else {
            shown << heads(control<QTableView>(&dialog, "DBGrid1"), 1);
        }
        dialog.hide();
        return int(QDialog::Rejected);
    });
    // The nine expected strings follow the order of opening: two from the entity dialog (title and
    // first tab), six from the translation dialog (one heading, two headings, three tool tips),
    // and one from the language editor.
    const struct {
        int language;
        QString designations, infoNumber;
        QStringList dialogs;
    } cases[] = {
        {-1,
         "Bezeichnung",
         "Info-Nr.",
         {"DXCC-Land auswählen", "Alle", "Bezeichnung", "Sprache", "Bezeichnung", "Erste Bezeichnung",
          "Aenderung rückgängig", "Neu lesen", "Sprache"}},
        {0,
         "Name",
         "Info no.",
         {"Choose a DXCC entity", "All", "Name", "Language", "Name", "First name", "Undo the change",
          "Read again", "Language"}},
    };
    for (const auto &c : cases) {
        Dictionary()->SetLanguage(c.language);
        shown.clear();
        tabs->setCurrentIndex(0);
        EXPECT_EQ(heads(control<QTableView>(window, "strgrid"), 1), QStringList{c.designations})
            << c.language;
        // With no entity selected, opening page 2 brings up the entity dialog in each pass;
        // otherwise its two strings would be absent from the second list.
        window->Table().SelectedDXCCID = 0;
        tabs->setCurrentIndex(2); // asks for the entity
        // value(3) gives an empty string if the grid has fewer than four columns, so a missing
        // column fails the comparison instead of reading past the end of the list.
        EXPECT_EQ(heads(control<QTableView>(window, "RegionGrid"), 4).value(3), c.infoNumber) << c.language;
        tabs->setCurrentIndex(0);
        control<QLineEdit>(window, "StrSearch")->setText("Hawaii");
        control<QTableView>(window, "strgrid")
            ->setCurrentIndex(control<QTableView>(window, "strgrid")->model()->index(0, 0));
        // The window's SaveStrBtn opens the translation dialog for the designation current in the
        // list, which is why a row is made current first.
        control<QPushButton>(window, "SaveStrBtn")->click();
        window->findChild<QAction *>("Spracheaddierenndern1")->trigger();
        // Comparing the whole list checks the captions and also that each dialog opened once and
        // in this order.
        EXPECT_EQ(shown, c.dialogs) << c.language;
    }
    Dictionary()->SetLanguage(-1);
    UnloadDictionary();
}

TEST_F(CountryWindowTest, TheTranslationDialogsNavigatorMovesUndoesAndReadsAnew)
{
    TCtryTabForm *window = OpenCountryTableWindow();
    control<QTabBar>(window, "TabSet")->setCurrentIndex(0);
    control<QLineEdit>(window, "StrSearch")->setText("Hawaii");
    auto *list = control<QTableView>(window, "strgrid");
    list->setCurrentIndex(list->model()->index(0, 0));
    TDialogHookScope hooks({}, [&](QDialog &dialog) {
        dialog.show();
        auto *grid = control<QTableView>(&dialog, "DBGrid2");
        auto *text = control<QLineEdit>(&dialog, "DBEdit1");
        const int rows = grid->model()->rowCount();
        // With more than two rows, NavPrior from the last row lands on row 1 or later, so NavFirst
        // afterwards is a real move.
        EXPECT_GT(rows, 2);
        EXPECT_EQ(grid->currentIndex().data().toString(), "Hawaii");
        // Clicks a navigator button and returns the row current afterwards, so that each step
        // below can be checked in one expression.
        const auto click = [&](const char *name) {
            auto *button = control<QPushButton>(&dialog, name);
            MouseClick(button, button->rect().center());
            return grid->currentIndex().row();
        };
        EXPECT_EQ(click("NavLast"), rows - 1);
        EXPECT_EQ(text->text(), grid->currentIndex().data().toString()) << "the texts follow the list";
        EXPECT_EQ(click("NavPrior"), rows - 2);
        EXPECT_EQ(click("NavFirst"), 0);
        EXPECT_EQ(click("NavNext"), 1);
        const QString stored = text->text();
        // The typed text is not saved, so NavCancel must bring back what the field held before.
        type(text, "Getippt");
        click("NavCancel");
        EXPECT_EQ(text->text(), stored) << "undone";
        // Renamed elsewhere: reading anew shows the new text and stays on the designation.
        const qint64 current = static_cast<TStrChDLG &>(dialog).StrTab.FieldByName("STRID").AsInteger();
        GetCtryDBConnection().Execute(
            "update Ctry_Str_Tab set Str = 'Aaa anders' where StrID = :s and LanguageID = 2",
            {{"s", current}});
        // The new text sorts to the front, so the same designation moves from row 1 to row 0.
        // Staying on row 1 would mean that the dialog kept the position and lost the designation.
        EXPECT_EQ(click("NavRefresh"), 0);
        EXPECT_EQ(grid->currentIndex().data().toString(), "Aaa anders");
        EXPECT_EQ(text->text(), "Aaa anders");
        return int(QDialog::Rejected);
    });
    // The dialog opens inside this click, so all the checks in the hook above run during this
    // call.
    control<QPushButton>(window, "SaveStrBtn")->click();
}

TEST_F(CountryWindowTest, TheEntitiesPageSearchesSavesAndDeletes)
{
    TCtryTabForm *window = OpenCountryTableWindow();
    QStringList asked;
    // Each question is answered with Yes and its text is kept, so that the test can check what was
    // asked.
    TDialogHookScope hooks([&](const TMessageBoxRequest &r) {
        asked << r.text;
        return TMsgBox::Yes;
    });
    control<QTabBar>(window, "TabSet")->setCurrentIndex(0);
    control<QLineEdit>(window, "DXCCSearch")->setText("O");
    auto *grid = control<QTableView>(window, "dxccgrid");
    // O leaves two entities in the grid. The first becomes current without a click, and the edit
    // fields fill from it.
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(control<QLineEdit>(window, "DXCCABBREDIT")->text(), "OLDLAND");
    EXPECT_EQ(control<QLabel>(window, "CtryLinkPanel")->text(), "DXCC:OLDLAND");
    // This page shows the time difference with two decimals, 5.50, where the test page shows 5.5
    // for the same entity.
    EXPECT_EQ(control<QLineEdit>(window, "CTRITimeDIFF")->text(), "5.50");

    // a changed name of the entity in place of its designation
    auto *name = control<QLineEdit>(window, "DXCCNAMEEdit");
    type(name, "Altes Land");
    control<QPushButton>(window, "DBPostBtn")->click();
    // Answering Yes renames the designation itself. The new text must therefore stand under the
    // old StrID 14, not under a newly added one.
    EXPECT_EQ(GetCtryDBConnection()
                  .Scalar("select Str from Ctry_Str_Tab where StrID = 14 and LanguageID = 2")
                  .toString(),
              "Altes Land");

    control<QLineEdit>(window, "DXCCSearch")->setText("O");
    // Deleting works on the current row, so OLDLAND is made current again after the search.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    control<QPushButton>(window, "DBDeleteBtn")->click();
    EXPECT_TRUE(asked.last().contains("OLDLAND"));
    // The query finds no row once the entity is gone, and Scalar then gives a null value.
    EXPECT_TRUE(
        GetCtryDBConnection().Scalar("select DXCCID from DXCC_Tab where DXCC_Abbr = 'OLDLAND'").isNull());
    // The grid still shows the search for O, so its two rows must have become one without a new
    // search.
    EXPECT_EQ(grid->model()->rowCount(), 1);
}

// What the abbreviation and the deleted flag make of the keys (upper case) is saved with "Speichern",
// also when nothing else of the entity was touched.
TEST_F(CountryWindowTest, AnAbbreviationOrDeletedFlagTypedAloneIsSaved)
{
    TCtryTabForm *window = OpenCountryTableWindow();
    window->show();
    control<QTabBar>(window, "TabSet")->setCurrentIndex(0);
    // Each case names the edit field, the keys typed in lower case, the column of DXCC_Tab and the
    // upper-case value expected there.
    const struct {
        const char *field, *typed, *column, *stored;
    } cases[] = {
        {"DXCCABBREDIT", "dlx", "DXCC_Abbr", "DLX"},
        {"DXCCDeleteEdit", "y", "Deleted", "Y"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        auto *search = control<QLineEdit>(window, "DXCCSearch");
        search->clear();
        // The search has to find the same entity in both passes. The first pass renames DL to DLX,
        // which still begins with DL, so the second pass reaches DXCCID 1 again.
        KeyClicks(search, "DL");
        ASSERT_EQ(window->Table().EditDXCCID, 1);
        TypeAndLeave(control<QLineEdit>(window, c.field), QStringLiteral("\x01") + c.typed);
        control<QPushButton>(window, "DBPostBtn")->click();
        // A column name cannot be passed as a query parameter, so it is put into the SQL text; it
        // comes from the fixed table above.
        EXPECT_EQ(GetCtryDBConnection()
                      .Scalar(QStringLiteral("select %1 from DXCC_Tab where DXCCID = 1").arg(c.column))
                      .toString(),
                  c.stored);
    }
}

// A designation dragged from the list onto a name field sets it and is saved under its StrID, though
// nothing was typed; other drags are refused. A double click fills the name field that had the focus
// before the click on the list took it.
TEST_F(CountryWindowTest, DesignationsDraggedOrDoubleClickedIntoTheNameFieldsAreSaved)
{
    TCtryTabForm *window = OpenCountryTableWindow();
    window->show();
    // Qt gives keyboard focus to a widget only in the active window, and the double-click part
    // below depends on which field had the focus.
    QApplication::setActiveWindow(window);
    control<QTabBar>(window, "TabSet")->setCurrentIndex(0);
    control<QLineEdit>(window, "DXCCSearch")->setText("OLD");
    ASSERT_EQ(control<QLineEdit>(window, "DXCCABBREDIT")->text(), "OLDLAND");
    auto *dxccName = control<QLineEdit>(window, "DXCCNAMEEdit");
    auto *countryName = control<QLineEdit>(window, "DXCCCtryNameEdit");
    auto *list = control<QTableView>(window, "strgrid");
    // Reads the StrIDs stored for entity 4 as DXCC_Name/Country_Name. Texts alone would not do:
    // the two fields both show Altland at first, and only the numbers tell which designation is
    // linked.
    const auto names = [] {
        tnk::jet::Query q =
            GetCtryDBConnection().OpenQuery("select DXCC_Name, Country_Name from DXCC_Tab where DXCCID = 4");
        return q.next() ? QString("%1/%2").arg(q.value(0).toInt()).arg(q.value(1).toInt()) : QString();
    };
    // Plays the two steps of a drag in Qt's order: the field first accepts or refuses the entering
    // drag, and a drop follows only after acceptance. Returns true if the field took both.
    const auto drop = [](QLineEdit *field, const QMimeData *payload) {
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, payload, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(2, 2), Qt::CopyAction, payload, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &dropped);
        return dropped.isAccepted();
    };

    QMimeData text;
    text.setText("Fremdtext");
    // Plain text is not a designation from the list. The drag must be refused and the field left
    // as it was.
    EXPECT_FALSE(drop(countryName, &text));
    EXPECT_EQ(countryName->text(), "Altland");

    control<QLineEdit>(window, "StrSearch")->setText("Hawaii");
    ASSERT_EQ(list->model()->rowCount(), 1);
    // The payload comes from the list's own model, as in a real drag. mimeData() hands ownership
    // to the caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> row(list->model()->mimeData({list->model()->index(0, 0)}));
    ASSERT_TRUE(row);
    EXPECT_TRUE(drop(countryName, row.get()));
    EXPECT_EQ(countryName->text(), "Hawaii");
    EXPECT_EQ(dxccName->text(), "Altland");
    control<QPushButton>(window, "DBPostBtn")->click();
    // The drop changed only the country name, now 13 for Hawaii; the DXCC name keeps 14.
    EXPECT_EQ(names(), "14/13");

    control<QLineEdit>(window, "StrSearch")->setText("Bundesland");
    ASSERT_EQ(list->model()->rowCount(), 1);
    // Moving the focus from the field to the list repeats what a real click does. By the time of
    // the double click the list has the focus, so the window must remember which name field had it
    // before.
    for (QLineEdit *field : {countryName, dxccName}) {
        field->setFocus();
        list->setFocus();
        // visualRect() gives viewport coordinates, which fit because the mouse events are sent to
        // the viewport and not to the list itself.
        const QPointF at = list->visualRect(list->model()->index(0, 0)).center();
        for (const QEvent::Type type :
             {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
            // On a release the left button is the one that caused the event but is no longer held,
            // so the set of pressed buttons is empty for that event alone.
            QMouseEvent click(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &click);
        }
        EXPECT_EQ(field->text(), "Bundesland") << field->objectName().toStdString();
    }
    control<QPushButton>(window, "DBPostBtn")->click();
    // Both fields now point to Bundesland, StrID 21. A fill that always went to one field would
    // leave the other number unchanged.
    EXPECT_EQ(names(), "21/21");
}

TEST_F(CountryWindowTest, TheTranslationDialogCopiesIntoEmptyOrAllLanguages)
{
    TCtryTabForm *window = OpenCountryTableWindow();
    control<QTabBar>(window, "TabSet")->setCurrentIndex(0);
    control<QLineEdit>(window, "StrSearch")->setText("Hawaii");
    auto *list = control<QTableView>(window, "strgrid");
    ASSERT_EQ(list->model()->rowCount(), 1);
    list->setCurrentIndex(list->model()->index(0, 0));
    // The text in language 1 is emptied so that CopyBtn has a gap to fill.
    GetCtryDBConnection().Execute("update Ctry_Str_Tab set Str = '' where StrID = 13 and LanguageID = 1");
    // The hook captures this flag by reference, so one hook serves both openings: CopyBtn in the
    // first, CopyAllBtn once the flag is set.
    bool all = false;
    TDialogHookScope hooks({}, [&](QDialog &dialog) {
        auto *text = control<QLineEdit>(&dialog, "DBEdit1");
        // The second opening must start from the text that the first one saved.
        EXPECT_EQ(text->text(), all ? "Hawai'i" : "Hawaii");
        EXPECT_EQ(control<QLabel>(&dialog, "DBText1")->text(), "Deutsch");
        type(text, "Hawai'i");
        // The typed text is saved before it is copied. This is the dialog's own SaveStrBtn; the
        // window's button of the same name is the one that opens the dialog.
        control<QPushButton>(&dialog, "SaveStrBtn")->click();
        control<QPushButton>(&dialog, all ? "CopyAllBtn" : "CopyBtn")->click();
        control<QPushButton>(&dialog, "OKBtn")->click();
        return dialog.result();
    });
    control<QPushButton>(window, "SaveStrBtn")->click();
    const auto text = [](int language) {
        return GetCtryDBConnection()
            .Scalar("select Str from Ctry_Str_Tab where StrID = 13 and LanguageID = :l", {{"l", language}})
            .toString();
    };
    EXPECT_EQ(text(1), "Hawai'i");
    EXPECT_EQ(text(2), "Hawai'i");
    EXPECT_EQ(text(3), "Hawai'i");
    // Language 1 now holds a different text that is not empty, so the second run succeeds only if
    // the copy to all languages overwrites it.
    GetCtryDBConnection().Execute(
        "update Ctry_Str_Tab set Str = 'Hawaii (en)' where StrID = 13 and LanguageID = 1");
    // The designation is now called Hawai'i, which a search for Hawaii would miss; the shorter
    // Hawai still matches.
    control<QLineEdit>(window, "StrSearch")->setText("Hawai");
    list->setCurrentIndex(list->model()->index(0, 0));
    all = true;
    control<QPushButton>(window, "SaveStrBtn")->click();
    EXPECT_EQ(text(1), "Hawai'i");
}

TEST_F(CountryWindowTest, TheLanguageEditorAddsWithTheNextIdAndDeletingKeepsTheTexts)
{
    TCtryTabForm *window = OpenCountryTableWindow();
    // Plays a user adding a language: NewBtn starts the entry, SaveBtn stores the typed name, and
    // OKBtn closes the editor.
    TDialogHookScope hooks({}, [&](QDialog &dialog) {
        control<QPushButton>(&dialog, "NewBtn")->click();
        auto *edit = control<QLineEdit>(&dialog, "LanguageEdit");
        type(edit, "Francais");
        control<QPushButton>(&dialog, "SaveBtn")->click();
        control<QPushButton>(&dialog, "OKBtn")->click();
        return dialog.result();
    });
    QAction *action = window->findChild<QAction *>("Spracheaddierenndern1");
    ASSERT_NE(action, nullptr);
    action->trigger();
    // The editor is given no number; the new language has to receive ID 3 by itself.
    EXPECT_EQ(
        GetCtryDBConnection().Scalar("select ID from Language_Tab where [Language] = 'Francais'").toInt(), 3);

    // This second scope begins while the first is still alive and takes over the dialogs from here
    // on, so the next opening deletes instead of adding.
    TDialogHookScope remove({}, [&](QDialog &dialog) {
        auto *grid = control<QTableView>(&dialog, "DBGrid1");
        grid->setCurrentIndex(grid->model()->index(1, 0)); // English
        control<QPushButton>(&dialog, "DeleteBtn")->click();
        return int(QDialog::Accepted);
    });
    action->trigger();
    EXPECT_TRUE(GetCtryDBConnection().Scalar("select ID from Language_Tab where ID = 1").isNull());
    // Only the row in Language_Tab goes. The designations stored under LanguageID 1 must survive
    // the deletion.
    EXPECT_GT(GetCtryDBConnection().Scalar("select count(*) from Ctry_Str_Tab where LanguageID = 1").toInt(),
              0);
}

TEST_F(CountryWindowTest, ClosingTheLanguageEditorReloadsOnlyABandListInUse)
{
    TDialogHookScope close({}, [](QDialog &dialog) {
        control<QPushButton>(&dialog, "CancelBtn")->click();
        return dialog.result();
    });
    // Starting without a band list shows that closing the editor does not create one just to
    // reload it.
    FreeBandList();
    ShowLanguageEditor();
    EXPECT_FALSE(BandListExists());

    // GetBandList() creates the list when there is none. The count is taken after that, so the
    // difference of 1 below is the reload alone, and it happens even though the editor is closed
    // with CancelBtn.
    const qint32 loads = GetBandList().LoadCount;
    ASSERT_TRUE(BandListExists());
    ShowLanguageEditor();
    EXPECT_EQ(GetBandList().LoadCount, loads + 1);
    // The list is global and TearDown does not free it.
    FreeBandList();
}

TEST_F(CountryWindowTest, ScreenshotOfTheTestPageOnTheDeliveredDatabase)
{
    // SetUp has already opened the fixture database, so its form is destroyed before another file
    // is opened.
    DestroyCtryDBForm();
    const QString copy = home.file("VORAVI.VOZ");
    ASSERT_TRUE(QFile::copy(TNK_COUNTRY_DB, copy));
    // QFile::copy carries over the permissions of the source, so a write-protected delivered file
    // would give a write-protected copy; owner read and write are set explicitly.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    open(copy);
    TCtryTabForm *window = OpenCountryTableWindow();
    window->resize(1000, 640);
    trace(window, "DL1ABC");
    // The delivered database is real data, so the test asks only for a minimum of rows and for DL
    // as the first entity, not for exact counts.
    EXPECT_GT(control<QTableWidget>(window, "DXCCTraceGrid")->rowCount(), 2);
    EXPECT_TRUE(control<QListWidget>(window, "TRDXCCBox")->item(0)->text().startsWith("DL,"));
    // The picture goes next to the test program and not into the temporary home, so it can still
    // be looked at after the run.
    const QString file = QCoreApplication::applicationDirPath() + "/country_table_test_page.png";
    ASSERT_TRUE(window->grab().save(file));
    // A rough lower bound in bytes: an empty window compresses to a much smaller PNG than one with
    // filled grids.
    EXPECT_GT(QFile(file).size(), 10000);
}
