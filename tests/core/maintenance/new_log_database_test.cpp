/*
 * Drives the wizard that makes a new log database, from the file name on its first page to the
 * tables ticked on its second, and also the creation class beneath it without the wizard. Wizard
 * pages are answered by onModal, which hands each one to the page0 or page1 function a test has
 * set; message boxes collect in boxes. A test prepares rows in the fixture log, sets its page
 * functions, runs the wizard and then reads the new file back through separate connections. The
 * page functions must be set before Run, as the pages open inside it.
 */
#include "core/base/program_environment.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/maintenance/ui/new_log_database_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Where a mouse click lands on an entry of a check list: its tick box or its name.
enum class On { Box, Name };
// Works out where the list's style draws the tick box or the text of the entry and clicks the
// centre of that part. A real mouse event goes the way the operator's click goes, which
// setCheckState would bypass. The name must match exactly one entry; otherwise the assertion
// leaves the function before it clicks.
void ClickEntry(QListWidget *list, const QString &name, On where)
{
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    // The rectangle below is in viewport coordinates, so an entry further down has to be scrolled
    // into view or the click would land outside the visible area.
    list->scrollToItem(found[0]);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(found[0]);
    // Tells the style that the entry has both a tick box and a text, so that it makes room for the
    // box beside the text when it computes either rectangle.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = name;
    option.checkState = found[0]->checkState();
    const QRect part = list->style()->subElementRect(where == On::Box ? QStyle::SE_ItemViewItemCheckIndicator
                                                                      : QStyle::SE_ItemViewItemText,
                                                     &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, part.center());
}

// A mouse click on a check box's tick box, which sits at its left end.
void ClickBox(QCheckBox *box)
{
    // Aims just past the middle of the indicator instead of the middle of the whole widget: an
    // indicator 16 pixels wide gives x = 9.
    const int width = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(width / 2 + 1, box->height() / 2));
}

QStringList Ticked(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            names << list->item(i)->text();
    }
    return names;
}

// Fixture that holds the answers to the wizard's two pages. pagesShown records the index of each
// page in the order they opened, so a test can tell whether the second page was reached.
class NewLogDatabase : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        // Pages are answered by the functions of their index.
        onModal = [this](QDialog &dialog) {
            // A cast to a reference throws when the dialog is not a wizard page, so an unexpected
            // dialog ends in an exception instead of being answered.
            auto &page = dynamic_cast<TWizardForm &>(dialog);
            const int index = page.Controller->PageIndex;
            pagesShown.push_back(index);
            if (index == 0)
                return page0 ? page0(dynamic_cast<TWizardCreateDB1 &>(page)) : 2;
            return page1 ? page1(dynamic_cast<TWizardCreateDB2 &>(page)) : 2;
        };
    }
    // Types the name on page 1 and goes on.
    void NameOnFirstPage(const QString &name)
    {
        // The name is captured by value because the function runs later, inside the wizard's Run,
        // when the caller's string may be gone.
        page0 = [name](TWizardCreateDB1 &page) {
            page.FilenameEdit->setText(name);
            page.FwdBtn()->click();
            return page.result();
        };
    }
    // Opens a separate connection for each query, so the value comes from the finished file and
    // not through the connection that made it.
    QVariant NewScalar(const QString &file, const QString &sql)
    {
        TZDQ_ADOConnection db;
        db.SetDatabase(file);
        db.Open();
        return db.Scalar(sql);
    }

    // The value a page function returns becomes the modal result of that page.
    std::function<int(TWizardCreateDB1 &)> page0;
    std::function<int(TWizardCreateDB2 &)> page1;
    std::vector<int> pagesShown;
};

// ValidateFileName rewrites the edit field in place. A bare MyLog gets the program's DB folder and
// the extension; "My"Log.txt loses its quotes and has .txt replaced, which gives the same path; a
// name that brings its own folder keeps it.
TEST_F(NewLogDatabase, TheFileNameGetsItsExtensionAndFolder)
{
    TWizardCreateDB1 page;
    const struct {
        QString typed;
        QString expected;
    } cases[] = {
        {"MyLog", ProgramDir() + "DB/MyLog.MDB"},
        {"\"My\"Log.txt", ProgramDir() + "DB/MyLog.MDB"},
        {"/logs/new.txt", "/logs/new.MDB"},
    };
    for (const auto &c : cases) {
        page.FilenameEdit->setText(c.typed);
        EXPECT_TRUE(page.ValidateFileName()) << c.typed.toStdString();
        EXPECT_EQ(page.FilenameEdit->text(), c.expected);
    }
    // logFile is the open log and so exists already: the name is refused with one box that
    // mentions the file.
    page.FilenameEdit->setText(logFile);
    EXPECT_FALSE(page.ValidateFileName());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(logFile));
}

// Four inputs that leave no name: nothing, blanks, a pair of quotes and an extension alone. Each
// must bring the same request for a name.
TEST_F(NewLogDatabase, AnEmptyNameIsRefusedOnTheFirstPage)
{
    TWizardCreateDB1 page;
    for (const QString typed : {"", "  ", "\"\"", ".MDB"}) {
        // Emptied for each input, so that the size check below counts the box of this input alone.
        boxes.clear();
        page.FilenameEdit->setText(typed);
        EXPECT_FALSE(page.ValidateFileName()) << typed.toStdString();
        ASSERT_EQ(boxes.size(), 1u) << typed.toStdString();
        EXPECT_EQ(boxes[0].text,
                  "Bitte geben Sie den Namen für die Datenbank an, welche Sie erstellen wollen");
    }
    // The refused names must not have left a DB folder behind.
    EXPECT_FALSE(QFileInfo::exists(ProgramDir() + "DB"));
}

// The controls are looked up by their object names, so a control that exists under another name
// fails here.
TEST_F(NewLogDatabase, PagesOpenWithTheirNamedControls)
{
    TWizardCreateDB1 first;
    first.show();
    EXPECT_NE(first.findChild<QLineEdit *>("FilenameEdit"), nullptr);
    EXPECT_FALSE(first.BackBtn()->isVisible());
    EXPECT_EQ(first.windowTitle(), "Neue TARNWICK Datenbank erstellen");
    TWizardCreateDB2 second;
    second.show();
    for (const char *name : {"BandCheck", "ModeCheck", "MyQTHCheck", "StatCheck", "InfCheck"})
        EXPECT_NE(second.findChild<QCheckBox *>(name), nullptr) << name;
    EXPECT_NE(second.findChild<QListWidget *>("tableBox"), nullptr);
    EXPECT_NE(second.findChild<QLabel *>("Label1"), nullptr);
    EXPECT_EQ(second.FwdBtn()->text(), "&Fertigstellen");
    // The label names the button as it reads, without its shortcut mark.
    second.FormActivate();
    EXPECT_TRUE(second.Label1->text().startsWith("Drücken Sie Fertigstellen um die Datenbank"))
        << second.Label1->text().toStdString();
    // In English the label names the button in English too.
    LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    // The label still holds the German text from the first activation; activating again with the
    // dictionary loaded puts the English one in. The label keeps that text, so it can be compared
    // after the dictionary is unloaded.
    second.FormActivate();
    UnloadDictionary();
    EXPECT_TRUE(second.Label1->text().startsWith("Press Finish to create the database"))
        << second.Label1->text().toStdString();
}

// The name of an existing file holds the wizard on page 0: the forward click leaves the page's
// result at 0, and the Cancel click after it ends the page. pagesShown then contains 0 alone,
// because page 1 did not open.
TEST_F(NewLogDatabase, AStaysOnTheFirstPageWhileTheFileExists)
{
    int tries = 0;
    page0 = [&](TWizardCreateDB1 &page) {
        page.FilenameEdit->setText(logFile);
        page.FwdBtn()->click();
        EXPECT_EQ(page.result(), 0); // refused: the page stays
        ++tries;
        page.CancelBtn()->click();
        return page.result();
    };
    TDBCreateWizardController wizard;
    wizard.Run(0);
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(pagesShown, std::vector<int>{0});
    EXPECT_EQ(wizard.GetValue("newdb"), logFile); // Cancel stores what was typed
}

// The keys go to whatever widget has the focus, not straight to FilenameEdit, so the typed name
// arrives there only if the page puts the focus on that field as it opens.
TEST_F(NewLogDatabase, TheFirstPageTakesTheTypedNameAsItOpens)
{
    QString typed;
    page0 = [&](TWizardCreateDB1 &page) {
        page.show();
        // Qt reports a focus widget only while one of its windows is active, so the page is
        // activated and waited for before the focus is read.
        QApplication::setActiveWindow(&page);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&page));
        QWidget *focused = QApplication::focusWidget();
        EXPECT_NE(focused, nullptr);
        if (focused)
            QTest::keyClicks(focused, QStringLiteral("MyLog"));
        typed = page.FilenameEdit->text();
        page.CancelBtn()->click();
        return page.result();
    };
    TDBCreateWizardController wizard;
    wizard.Run(0);
    EXPECT_EQ(typed, QStringLiteral("MyLog"));
}

// Ticks two groups and then compares three kinds of table in the new file: ticked ones with the
// log's rows, unticked ones with the delivered rows, and INF_OLD, which does not come with a new
// file and has to be created along with its data.
TEST_F(NewLogDatabase, CreatesTheFileAndCopiesTheTickedBandTables)
{
    // The fixture log has 33 bands. This one makes 34, the count expected further down in the
    // copied table.
    Exec("INSERT INTO BANDS (BANDID, [BAND], LOW_FREQ, HIGH_FREQ) VALUES (40, 'own', 70600, 70700)");
    Exec("INSERT INTO REPBNAME VALUES (40, 'Low')");
    Exec("INSERT INTO REPBAND VALUES (40, 1, '|')");
    // LOGBOOK is listed but stays unticked, so this row must not reach the new file, where the
    // table has to be empty.
    Exec("INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_CONDID, L_BANDID, L_MODEID) VALUES (1, 1, 0, 5, 3)");
    Exec("CREATE TABLE INF_OLD (ID INTEGER, TXT VARCHAR(20))");
    Exec("INSERT INTO INF_OLD VALUES (7, 'seven')");

    QStringList listed;
    NameOnFirstPage("MyLog");
    page1 = [&](TWizardCreateDB2 &page) {
        for (int i = 0; i < page.tableBox->count(); ++i)
            listed << page.tableBox->item(i)->text();
        EXPECT_TRUE(page.Label2->text().contains(logFile));
        EXPECT_TRUE(page.Label1->text().contains("MyLog.MDB"));
        page.BandCheck->click();
        page.InfCheck->click();
        // BandCheck stands for BANDPLAN, BANDS, REPBAND and REPBNAME, InfCheck here for INF_OLD.
        // SelectedTables merges both groups into one alphabetical list.
        EXPECT_EQ(page.SelectedTables(),
                  (QStringList{"BANDPLAN", "BANDS", "INF_OLD", "REPBAND", "REPBNAME"}));
        page.InfCheck->click(); // unticking clears the group again
        // Ticks the group once more, so INF_OLD is still copied when the page is finished.
        page.InfCheck->click();
        page.FwdBtn()->click();
        return page.result();
    };
    TDBCreateWizardController wizard;
    wizard.Run(0);
    EXPECT_EQ(pagesShown, (std::vector<int>{0, 1}));
    EXPECT_TRUE(listed.contains("LOGBOOK"));
    // VERSION and STCHECK are kept off the list, so the operator cannot tick them; the new file
    // brings its own VERSION row, which is read below.
    EXPECT_FALSE(listed.contains("VERSION"));
    EXPECT_FALSE(listed.contains("STCHECK"));

    const QString file = ProgramDir() + "DB/MyLog.MDB";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(NewScalar(file, "SELECT INFO FROM VERSION WHERE ID = 'VERSION'").toString(), "0503");
    EXPECT_EQ(NewScalar(file, "SELECT Count(*) FROM LOGBOOK").toInt(), 0);
    EXPECT_EQ(NewScalar(file, "SELECT Count(*) FROM BANDS").toInt(), 34); // copied, not seeded
    EXPECT_EQ(NewScalar(file, "SELECT [BAND] FROM BANDS WHERE BANDID = 40").toString(), "own");
    EXPECT_EQ(NewScalar(file, "SELECT Count(*) FROM BANDPLAN").toInt(),
              Scalar("SELECT Count(*) FROM BANDPLAN").toInt());
    EXPECT_EQ(NewScalar(file, "SELECT Name FROM REPBNAME WHERE RepID = 40").toString(), "Low");
    EXPECT_EQ(NewScalar(file, "SELECT Count(*) FROM MODES").toInt(), 63); // seeded
    EXPECT_EQ(NewScalar(file, "SELECT Count(*) FROM MYQTH").toInt(), 1);
    EXPECT_EQ(NewScalar(file, "SELECT TXT FROM INF_OLD WHERE ID = 7").toString(), "seven");
    // The copy worked through an attachment that is gone again.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM BANDS").toInt(), 34);
    // The only box says where the new file is.
    ASSERT_EQ(boxes.size(), 1u) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(boxes[0].text, "Die neue Datenbank ist " + file);
}

// The operator's clicks in the table list, in German and in English: what shows ticked is what is
// copied, and a copied table's rows replace the new file's delivered ones without a collision.
TEST_F(NewLogDatabase, WhatShowsTickedIsWhatIsCopiedInEveryLanguage)
{
    // This row is the counter-test: BANDS is ticked by its group and unticked again by a click on
    // its name, so band 40 must not arrive. The rows added after it go into tables that stay
    // ticked.
    Exec("INSERT INTO BANDS (BANDID, [BAND], LOW_FREQ, HIGH_FREQ) VALUES (40, 'own', 70600, 70700)");
    Exec("INSERT INTO BANDPLAN (BANDPLANID, Mode, LOW_FREQ, HIGH_FREQ) VALUES (90, 'FT8', 70600, 70700)");
    Exec("INSERT INTO MODES (MODEID, MODE) VALUES (90, 'OWN')");
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station) VALUES (2, 'Portable')");
    Exec("INSERT INTO EVENTS (MY_EVENTID, MY_EVENT) VALUES (5, 'Field day')");
    Exec("INSERT INTO WCONDS (MY_WCONDID, MY_Conditions) VALUES (5, 'QRP')");
    // Changes a row that is already there instead of adding one, so the new text shows up in the
    // new file only if the log's version of that row has taken its place.
    Exec("UPDATE QSLTEXT SET QT_Text = 'thanks' WHERE QT_QSLR = 1");

    // Each run needs a file name of its own: the second would otherwise meet the file of the first
    // and be refused on page 0.
    const struct {
        const char *file;
        bool english;
    } runs[] = {{"Ticks", false}, {"TicksEn", true}};
    for (const auto &run : runs) {
        SCOPED_TRACE(run.file);
        // boxes and pagesShown belong to the fixture and outlive a run, so both are emptied here
        // or the second run would count the first one's entries.
        boxes.clear();
        pagesShown.clear();
        if (run.english)
            LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
        NameOnFirstPage(run.file);
        page1 = [](TWizardCreateDB2 &page) {
            page.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
            QListWidget *list = page.tableBox;
            ClickBox(page.MyQTHCheck);
            EXPECT_EQ(Ticked(list), (QStringList{"EVENTS", "MYQTH", "WCONDS"}));
            // A click on a group box sets every group from its box, so the name is clicked after it.
            ClickBox(page.BandCheck);
            ClickEntry(list, "BANDS", On::Name); // unticks it
            ClickEntry(list, "MODES", On::Name); // ticks it
            ClickEntry(list, "QSLTEXT", On::Box);
            // MyQTHCheck gives EVENTS, MYQTH and WCONDS, and BandCheck adds BANDPLAN, BANDS,
            // REPBAND and REPBNAME. The three clicks in the list then take BANDS out and put MODES
            // and QSLTEXT in: 3 + 4 - 1 + 2 = 8 names.
            const QStringList expected{"BANDPLAN", "EVENTS",  "MODES",    "MYQTH",
                                       "QSLTEXT",  "REPBAND", "REPBNAME", "WCONDS"};
            // Ticked reads what the list shows, SelectedTables what the page hands on for copying.
            // Holding both against the same names keeps the two from drifting apart.
            EXPECT_EQ(Ticked(list), expected);
            EXPECT_EQ(page.SelectedTables(), expected);
            QTest::mouseClick(page.FwdBtn(), Qt::LeftButton);
            return page.result();
        };
        TDBCreateWizardController wizard;
        wizard.Run(0);
        if (run.english)
            UnloadDictionary();
        EXPECT_EQ(pagesShown, (std::vector<int>{0, 1}));

        const QString file = ProgramDir() + "DB/" + run.file + ".MDB";
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_EQ(boxes.size(), 1u) << boxTexts().join('\n').toStdString(); // where the new file is
        for (const TMessageBoxRequest &box : boxes)
            EXPECT_NE(box.icon, TMsgBox::Critical) << box.text.toStdString();
        const struct {
            const char *sql;
            QVariant expected;
        } reads[] = {
            {"SELECT Count(*) FROM BANDS WHERE BANDID = 40", 0}, // delivered, not copied
            {"SELECT Mode FROM BANDPLAN WHERE BANDPLANID = 90", "FT8"},
            {"SELECT MODE FROM MODES WHERE MODEID = 90", "OWN"},
            {"SELECT MY_Station FROM MYQTH WHERE MY_QTHID = 2", "Portable"},
            {"SELECT MY_EVENT FROM EVENTS WHERE MY_EVENTID = 5", "Field day"},
            {"SELECT MY_Conditions FROM WCONDS WHERE MY_WCONDID = 5", "QRP"},
            {"SELECT QT_Text FROM QSLTEXT WHERE QT_QSLR = 1", "thanks"},
        };
        // Both sides are compared as strings, so counts and texts can share one table: the
        // expected 0 is compared as "0".
        for (const auto &read : reads)
            EXPECT_EQ(NewScalar(file, read.sql).toString(), read.expected.toString()) << read.sql;
        // Equal counts show that no delivered rows were left standing beside the copied ones.
        for (const char *table : {"BANDPLAN", "MYQTH", "EVENTS", "WCONDS", "QSLTEXT"}) {
            const QString count = QStringLiteral("SELECT Count(*) FROM ") + table;
            EXPECT_EQ(NewScalar(file, count).toInt(), Scalar(count).toInt()) << table;
        }
    }
}

// StatCheck stands for PRIV_STAT and STATREP. STAT is ticked by hand on top of them although the
// new file already has it, and that must not disturb the copying of the other two.
TEST_F(NewLogDatabase, TheStatisticBoxCopiesTheOperatorsDefinitionsAndReports)
{
    Exec("INSERT INTO PRIV_STAT (STATID, NAME, FIELD, DBTABLE, STATTYPE) VALUES (3, 'Mine', 'P_DXCC', "
         "'PQTH', 'M')");
    Exec("INSERT INTO STATREP (REPID, NAME) VALUES (8, 'My report')");
    NameOnFirstPage("Stats");
    page1 = [](TWizardCreateDB2 &page) {
        page.StatCheck->click();
        EXPECT_EQ(page.SelectedTables(), (QStringList{"PRIV_STAT", "STATREP"}));
        // The stored query over the definitions, ticked by hand, is in the new file already.
        page.tableBox->findItems("STAT", Qt::MatchFixedString).constFirst()->setCheckState(Qt::Checked);
        page.FwdBtn()->click();
        return page.result();
    };
    TDBCreateWizardController wizard;
    wizard.Run(0);
    const QString file = ProgramDir() + "DB/Stats.MDB";
    // A single box means that ticking STAT raised no error; a failed copy would have put its own
    // box in front of this one.
    ASSERT_EQ(boxes.size(), 1u) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(boxes[0].text, "Die neue Datenbank ist " + file);
    EXPECT_EQ(NewScalar(file, "SELECT NAME FROM PRIV_STAT WHERE STATID = 3").toString(), "Mine");
    EXPECT_EQ(NewScalar(file, "SELECT NAME FROM STATREP WHERE REPID = 8").toString(), "My report");
}

// QSL_MANAGER gets a column that the new file's table lacks, so its copy fails. Two boxes follow:
// first the error, then the one that says where the new file is.
TEST_F(NewLogDatabase, ACopyErrorNamesTheTableAsTheOperatorKnowsIt)
{
    Exec("ALTER TABLE QSL_MANAGER ADD COLUMN EXTRA INTEGER");
    NameOnFirstPage("Wider");
    page1 = [](TWizardCreateDB2 &page) {
        page.tableBox->findItems("QSL_MANAGER", Qt::MatchFixedString)
            .constFirst()
            ->setCheckState(Qt::Checked);
        page.FwdBtn()->click();
        return page.result();
    };
    TDBCreateWizardController wizard;
    wizard.Run(0);
    ASSERT_EQ(boxes.size(), 2u) << boxTexts().join('\n').toStdString();
    EXPECT_TRUE(boxes[0].text.contains("QSL_MANAGER has")) << boxes[0].text.toStdString();
    // The word newdb must not appear in the message in upper or lower case, as the operator knows
    // the table simply as QSL_MANAGER.
    EXPECT_FALSE(boxes[0].text.contains("newdb", Qt::CaseInsensitive)) << boxes[0].text.toStdString();
}

// The path carries an apostrophe, double quotes and square brackets, all of which have a meaning
// in SQL text. A table is copied as well, so the path has to survive both the making of the file
// and the copying into it.
TEST_F(NewLogDatabase, APathWithQuotesReachesTheEngineUnharmed)
{
    const QString folder = home->file("it's \"odd\" [x]");
    Exec("INSERT INTO MODES (MODEID, MODE) VALUES (90, 'OWN')");
    NameOnFirstPage(folder + "/Log'1");
    page1 = [](TWizardCreateDB2 &page) {
        page.ModeCheck->click();
        page.FwdBtn()->click();
        return page.result();
    };
    TDBCreateWizardController wizard;
    wizard.Run(0);
    // Double quotes are dropped from the typed name, the other characters stay: the folder it's
    // "odd" [x] becomes it's odd [x], and the file in it is Log'1.MDB.
    const QString file = QString(folder).remove('"') + "/Log'1.MDB";
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(NewScalar(file, "SELECT MODE FROM MODES WHERE MODEID = 90").toString(), "OWN");
    ASSERT_EQ(boxes.size(), 1u) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(boxes[0].text, "Die neue Datenbank ist " + file);
}

// Two tables are ticked and the first one fails. The new file remains and is still announced, but
// the table after the failure must not be copied.
TEST_F(NewLogDatabase, TheFirstFailingCopyEndsTheCopying)
{
    Exec("CREATE TABLE INF_OLD (ID INTEGER)");
    Exec("INSERT INTO INF_OLD VALUES (7)");
    // A column the new file's EVENTS lacks: its copy fails, and it comes before INF_OLD in the list.
    Exec("ALTER TABLE EVENTS ADD COLUMN EXTRA INTEGER");
    NameOnFirstPage("Broken");
    page1 = [](TWizardCreateDB2 &page) {
        for (const char *name : {"EVENTS", "INF_OLD"})
            page.tableBox->findItems(name, Qt::MatchFixedString).constFirst()->setCheckState(Qt::Checked);
        page.FwdBtn()->click();
        return page.result();
    };
    TDBCreateWizardController wizard;
    wizard.Run(0);
    const QString file = ProgramDir() + "DB/Broken.MDB";
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_EQ(boxes.size(), 2u); // the failed copy, then where the new file is
    EXPECT_TRUE(boxes[0].text.contains("EVENTS")) << boxes[0].text.toStdString();

    EXPECT_EQ(boxes[1].text, "Die neue Datenbank ist " + file);
    TZDQ_ADOConnection db;
    db.SetDatabase(file);
    db.Open();
    // INF_OLD does not come with a new file, so its absence shows that the copying stopped at
    // EVENTS.
    EXPECT_FALSE(db.TableOrViewExists("INF_OLD"));
}

// CreateWithTables gets the file and the table names directly and does the creating and copying
// that the wizard otherwise asks for.
TEST_F(NewLogDatabase, CreatesWithTablesWithoutTheWizard)
{
    Exec("INSERT INTO BANDS (BANDID, [BAND], LOW_FREQ, HIGH_FREQ) VALUES (40, 'own', 70600, 70700)");
    const QString file = home->file("Direct.MDB");
    TDBCreateSQL creation(MainConnection(), LogDBState(), ProgramValues());
    // The names come in the list's upper case; a copied table's rows replace the delivered ones.
    EXPECT_TRUE(creation.CreateWithTables(file, {"BANDS", "MYQTH"}));
    // The box that says where the new file is comes from the wizard's run; a direct call that
    // succeeds shows none.
    EXPECT_TRUE(boxes.empty()) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(NewScalar(file, "SELECT Count(*) FROM BANDS").toInt(), 34);
    // MODES is not among the names passed, so it keeps its 63 delivered rows.
    EXPECT_EQ(NewScalar(file, "SELECT Count(*) FROM MODES").toInt(), 63);
    EXPECT_EQ(NewScalar(file, "SELECT Count(*) FROM MYQTH").toInt(),
              Scalar("SELECT Count(*) FROM MYQTH").toInt());
}

// A new log made while a reader is paused on the log connection (a view that reads as it scrolls), once,
// again, and after a copy that failed: each is made and filled, the new file leaves the log connection
// every time, and the reader reads on to its last row.
TEST_F(NewLogDatabase, IsMadeAgainAndAgainWhileAReaderIsPausedOnTheLog)
{
    // The entries are numbered 1 to 50, so the reader's progress can be checked simply by counting
    // along.
    for (int n = 1; n <= 50; ++n)
        Exec(QStringLiteral("INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_CONDID, L_BANDID, L_MODEID) "
                            "VALUES (1, %1, 0, 5, 3)")
                 .arg(n));
    tnk::jet::Query reader =
        MainConnection().OpenQuery(QStringLiteral("SELECT L_QSONR FROM LOGBOOK ORDER BY L_QSONR"));
    // After 10 of 50 rows the query is still in progress, and it stays open through all four runs
    // below.
    for (int n = 1; n <= 10; ++n)
        ASSERT_TRUE(reader.next());
    // Asks SQLite itself which databases are attached to the log connection at this moment. The
    // list taken before the first run is the measure for each later one: an extra name means that
    // a new file was not detached.
    const auto attached = [&] {
        QStringList names;
        tnk::jet::Query list =
            MainConnection().Jet().query(QStringLiteral("SELECT name FROM pragma_database_list"));
        while (list.next())
            names << list.value(0).toString();
        return names;
    };
    const QStringList before = attached();
    // The order matters: the third run contains a table that does not exist, and the fourth shows
    // that this failure left nothing behind that blocks the next file.
    const std::pair<const char *, QStringList> makes[] = {
        {"first", {"BANDS", "MYQTH"}},
        {"again", {"BANDS", "MODES"}},
        {"with a table that cannot be copied", {"BANDS", "NOSUCHTABLE"}},
        {"after it", {"MYQTH"}},
    };
    int made = 0;
    for (const auto &[what, tables] : makes) {
        SCOPED_TRACE(what);
        boxes.clear();
        const QString file = home->file(QStringLiteral("New%1.MDB").arg(++made));
        TDBCreateSQL creation(MainConnection(), LogDBState(), ProgramValues());
        // The result is true even for the run with NOSUCHTABLE: a table that cannot be copied
        // costs a box, but the file itself has been made.
        EXPECT_TRUE(creation.CreateWithTables(file, tables));
        const bool failing = tables.contains(QStringLiteral("NOSUCHTABLE"));
        EXPECT_EQ(boxes.size(), failing ? 1u : 0u) << boxTexts().join('\n').toStdString();
        EXPECT_EQ(attached(), before);
        // This holds for the last run too, where BANDS is not copied, because the delivered table
        // has as many rows as the one in the fixture log.
        EXPECT_EQ(NewScalar(file, "SELECT Count(*) FROM BANDS").toInt(),
                  Scalar("SELECT Count(*) FROM BANDS").toInt());
        EXPECT_EQ(NewScalar(file, "SELECT INFO FROM VERSION WHERE ID = 'VERSION'").toString(), "0503");
    }
    // Carries on from the ten rows read before the runs: the next number must be 11 and the last
    // 50, with none skipped or repeated.
    int expected = 10;
    while (reader.next())
        EXPECT_EQ(reader.value(0).toInt(), ++expected);
    EXPECT_EQ(expected, 50);
}

// The names contain a closing bracket, double quotes, or brackets and a quote together, so quoting
// them in either style without escaping would break the copy statement.
TEST_F(NewLogDatabase, TableNamesWithQuoteCharactersAreCopied)
{
    for (const char *name : {"odd]name", "say \"hi\"", "[both]\""}) {
        // Inside a quoted SQL name a double quote is written twice: say "hi" becomes "say ""hi""".
        const QString quoted = u'"' + QString::fromUtf8(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
        MainConnection().Jet().executeNative("CREATE TABLE " + quoted + " (X INTEGER)");
        MainConnection().Jet().executeNative("INSERT INTO " + quoted + " VALUES (7)");
    }
    const QString file = home->file("Odd.MDB");
    TDBCreateSQL creation(MainConnection(), LogDBState(), ProgramValues());
    EXPECT_TRUE(creation.CreateWithTables(file, {"odd]name", "say \"hi\"", "[both]\""}));
    EXPECT_TRUE(boxes.empty()) << boxTexts().join('\n').toStdString();
    for (const char *name : {"odd]name", "say \"hi\"", "[both]\""}) {
        const QString quoted = u'"' + QString::fromUtf8(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
        tnk::jet::Connection copy;
        copy.open(file);
        EXPECT_EQ(copy.scalar("SELECT X FROM " + quoted).toInt(), 7) << name;
    }
}

// Creating over an existing file asks first. No makes the call return false and leaves the file as
// it was, Yes replaces it with a new database.
TEST_F(NewLogDatabase, AnExistingTargetIsOverwrittenOnlyAfterYes)
{
    const QString file = home->file("Target.MDB");
    QFile existing(file);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // Plain text instead of a database, so a kept file is recognised by these words and a replaced
    // one by its VERSION row.
    existing.write("keep me");
    existing.close();

    TDBCreateSQL creation(MainConnection(), LogDBState(), ProgramValues());
    // The answer has to be queued before the call, because the question comes up inside it.
    answers.push_back(TMsgBox::No);
    EXPECT_FALSE(creation.CreateLogDatabase(file));
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    kept.close();

    answers.push_back(TMsgBox::Yes);
    EXPECT_TRUE(creation.CreateLogDatabase(file));
    EXPECT_EQ(NewScalar(file, "SELECT INFO FROM VERSION WHERE ID = 'VERSION'").toString(), "0503");

    // The open log database itself is never deleted.
    answers.push_back(TMsgBox::Yes);
    // Yes does not help here: the call throws, and the 33 fixture bands can still be read
    // afterwards.
    EXPECT_ANY_THROW(creation.CreateLogDatabase(logFile));
    EXPECT_EQ(Scalar("SELECT Count(*) FROM BANDS").toInt(), 33);
}

} // namespace
