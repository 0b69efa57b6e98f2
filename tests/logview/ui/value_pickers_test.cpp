/*
 * Checks the value pickers by playing the operator's part in their dialogs. A test first sets
 * onModal, directly or through Answer, then calls a Pick function; the hook acts on the dialog,
 * and its result decides what the picker returns. SetUp opens a fixture log, links the constants
 * table and points two service functions at the fixture, and TearDown resets them. The last test
 * needs no hook, because it works on the group field chooser without running it modally.
 */
#include "core/base/translate.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/not_available.h"
#include "core/seams/qsl_seam.h"
#include "logview/ui/value_pickers.h"
#include "platform/dataset/dataset.h"
#include "qso/qso_entry_services.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PickerTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        // The base class comes first, since the log and the link below need its data module.
        DataModuleTest::SetUp();
        OpenFixtureLog(true);
        // the constants live in the statistics database
        MainConnection().Jet().createLink(statFile, QStringLiteral("INF_TNKCONST"));
        // These two names are the whole list the QSL action picker offers, hence the count of 2
        // expected later.
        QsoEntryServices().QSLActionNames = [] { return QStringList({"Buro", "Direkt"}); };
        // The function holds a pointer to this fixture, so it must not stay installed after the
        // test; TearDown resets the seams before the base class cleans up.
        QslSeam().AddQSLAction = [this](const QString &a) { added << a; };
    }
    void TearDown() override
    {
        ResetQsoEntryServices();
        ResetSeams();
        DataModuleTest::TearDown();
    }
    // The operator's part in the next dialog.
    template <class D> void Answer(std::function<void(D &)> act)
    {
        // The action is copied into the hook, which stays set until it is replaced and so may
        // answer several dialogs. Locals an action captures by reference must live as long. A
        // dialog of another type fails the test and is left untouched.
        onModal = [act](QDialog &d) {
            auto *dialog = dynamic_cast<D *>(&d);
            EXPECT_NE(dialog, nullptr);
            if (dialog)
                act(*dialog);
            // The result was set by the button the action clicked.
            return d.result();
        };
    }
    QStringList added;
};

TEST_F(PickerTest, ListChoiceTellsCancelFromAnEmptyValueAndKeepsNewActions)
{
    struct Case {
        const char *typed;
        bool ok;
        const char *result;
        QStringList added;
    };
    // Cancel returns a marker of its own because an empty value is a valid answer. "  Direkt " is
    // trimmed, matches a known action and adds nothing. "Via Manager XYZ" is returned whole but
    // kept as a new action with its first 10 characters, "Via Manage".
    const Case cases[] = {
        {"Direkt", false, "$$cancel$$", {}},
        {"", true, "", {}},
        {"  Direkt ", true, "Direkt", {}},
        {"Via Manager XYZ", true, "Via Manager XYZ", {"Via Manage"}},
    };
    for (const Case &c : cases) {
        // The list collects across calls, so it is emptied for each case.
        added.clear();
        Answer<TListSelDlgForm>([&](TListSelDlgForm &d) {
            EXPECT_EQ(d.ValueBox->count(), 2);
            d.ValueBox->setEditText(c.typed);
            (c.ok ? d.OKBtn : d.CancelBtn)->click();
        });
        EXPECT_EQ(PickQSLAction(), c.result) << c.typed;
        EXPECT_EQ(added, c.added) << c.typed;
    }
}

TEST_F(PickerTest, ListKindsOfferTheirValuesUnderTheirSubject)
{
    QStringList items;
    QString caption;
    Answer<TListSelDlgForm>([&](TListSelDlgForm &d) {
        caption = d.windowTitle();
        for (int i = 0; i < d.ValueBox->count(); ++i)
            items << d.ValueBox->itemText(i);
        d.OKBtn->click();
    });
    EXPECT_EQ(PickZeroOne("QSL_RCVD", "1"), "1"); // opened on the QSO's value
    EXPECT_EQ(items, QStringList({"0", "1"}));
    EXPECT_EQ(caption, "QSL_RCVD auswählen");

    // The hook set above also answers the next dialog and appends to the same list.
    items.clear();
    PickLoTWStatus();
    QStringList constants;
    DBForm().ReadConstants("LOTWSTATUS", constants);
    // Two empty lists would be equal and prove nothing.
    ASSERT_FALSE(constants.isEmpty());
    EXPECT_EQ(items, constants);
}

TEST_F(PickerTest, BandPickerGivesTheSelectedNameOrNothing)
{
    QStringList shown;
    Answer<TNameListDlg>([&](TNameListDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Band Auswahl");
        for (int i = 0; i < d.NameList->count(); ++i)
            shown << d.NameList->item(i)->text();
        d.OKBtn->click();
    });
    // OK without a selection gives an empty string, not the first band.
    EXPECT_EQ(PickBand(), "");
    ASSERT_GT(shown.size(), 2);
    QStringList sorted = shown;
    sorted.sort();
    EXPECT_EQ(shown, sorted);

    Answer<TNameListDlg>([&](TNameListDlg &d) {
        // The second entry is taken, so a picker that merely returned the first one would fail.
        d.NameList->item(1)->setSelected(true);
        d.OKBtn->click();
    });
    EXPECT_EQ(PickBand(), shown[1]);
}

TEST_F(PickerTest, OwnStationPickersGiveTheIdOfTheChosenRow)
{
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_STATION) VALUES (12, 'Portable')");
    Exec("INSERT INTO Events (MY_EVENTID, MY_EVENT) VALUES (30, 'Zeta Contest')");
    Exec("INSERT INTO Events (MY_EVENTID, MY_EVENT) VALUES (31, 'Alpha Fieldday')");
    Answer<TTableSelDlg>([](TTableSelDlg &d) {
        // Only one column is shown, so the ID has to come from the chosen dataset row and not from
        // the visible text.
        EXPECT_EQ(d.Grid->model()->columnCount(), 1);
        ASSERT_TRUE(d.Rows().Locate("MY_QTHID", {12}));
        d.OKBtn->click();
    });
    EXPECT_EQ(PickOwnQTH(), "12");
    QString first;
    Answer<TTableSelDlg>([&](TTableSelDlg &d) {
        // Alpha was inserted after Zeta but stands first, so the rows are ordered by name and row
        // 0 gives 31.
        first = d.Grid->model()->data(d.Grid->model()->index(0, 0)).toString();
        d.Grid->selectRow(0);
        d.OKBtn->click();
    });
    EXPECT_EQ(PickEvent(), "31");
    EXPECT_EQ(first, "Alpha Fieldday");
    Answer<TTableSelDlg>([](TTableSelDlg &d) { d.CancelBtn->click(); });
    EXPECT_EQ(PickWorkingConditions(), "");
}

TEST_F(PickerTest, CalendarDateReadsBackInTheSystemsShortFormat)
{
    QDate shown;
    Answer<TCalendarDlg>([&](TCalendarDlg &d) {
        shown = d.Calendar->selectedDate();
        d.Calendar->setSelectedDate(QDate(2021, 3, 4));
        d.OKBtn->click();
    });
    const QString text = PickDate();
    EXPECT_EQ(shown, QDate::currentDate());
    // The year needs four digits because Qt reads a two-digit year as 19xx: "21" would come back
    // as 1921.
    EXPECT_TRUE(text.contains("2021")) << text.toStdString();
    EXPECT_EQ(QLocale::system().toDate(text, ShortDatePattern()), QDate(2021, 3, 4)) << text.toStdString();
    Answer<TCalendarDlg>([](TCalendarDlg &d) { d.CancelBtn->click(); });
    EXPECT_EQ(PickDate(), "");
}

// The own-station and date pickers open with the keyboard in their grid or calendar: an arrow moves the
// choice and Return takes it.
TEST_F(PickerTest, TableAndCalendarTakeArrowsAndReturnFromTheirOpening)
{
    Exec("INSERT INTO Events (MY_EVENTID, MY_EVENT) VALUES (30, 'Zeta Contest')");
    Exec("INSERT INTO Events (MY_EVENTID, MY_EVENT) VALUES (31, 'Alpha Fieldday')");
    const auto pressAtOpening = [this](QList<Qt::Key> keys) {
        onModal = [keys](QDialog &d) {
            d.show();
            // Key presses go to the focus widget, which exists only while a window of the
            // application is active, hence the wait.
            QApplication::setActiveWindow(&d);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            EXPECT_FALSE(qobject_cast<QPushButton *>(QApplication::focusWidget()))
                << "the focus is on a button";
            // The focus widget is asked for again at each key, since a key may move the focus.
            // Return is added last to take the choice.
            for (Qt::Key key : keys + QList<Qt::Key>{Qt::Key_Return})
                QTest::keyClick(QApplication::focusWidget(), key);
            return d.result();
        };
    };
    pressAtOpening({Qt::Key_Down, Qt::Key_Down});
    EXPECT_EQ(PickEvent(), "30"); // from Alpha past "No Event" to Zeta
    pressAtOpening({Qt::Key_Right});
    const QString text = PickDate();
    EXPECT_EQ(QLocale::system().toDate(text, ShortDatePattern()), QDate::currentDate().addDays(1))
        << text.toStdString();
}

// One Return takes the value the list choice opened on, whether it is in the list or not.
TEST_F(PickerTest, OneReturnTakesTheValueTheListChoiceOpenedOn)
{
    // One value from the list, one that is not in it, and an empty one.
    for (const char *current : {"Buro", "NEU", ""}) {
        onModal = [](QDialog &d) {
            d.show();
            QApplication::setActiveWindow(&d);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Checked before the hook returns, because a Return swallowed by the input field would
            // leave the dialog open.
            EXPECT_FALSE(d.isVisible()) << "the first Return was kept";
            return d.result();
        };
        EXPECT_EQ(PickQSLAction(current), current);
    }
}

TEST_F(PickerTest, TheCalendarSpeaksTheUsersLanguage)
{
    const struct {
        int language;
        const char *title, *today;
    } cases[] = {{0, "Calendar", "Today"}, {-1, "Kalender", "Heute"}};
    // The dictionary is loaded before the dialog is made, and title and button are read once it is
    // shown.
    for (const auto &c : cases) {
        LoadDictionary(c.language, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
        QString title, today;
        Answer<TCalendarDlg>([&](TCalendarDlg &d) {
            d.show(); // as the dialog shows itself
            title = d.windowTitle();
            if (auto *button = d.findChild<QPushButton *>("TodayBtn"))
                today = button->text();
            d.CancelBtn->click();
        });
        EXPECT_EQ(PickDate(), "");
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(today, c.today);
    }
    // The dictionary outlasts the test, and other tests here expect German texts such as "Band
    // Auswahl".
    UnloadDictionary();
}

TEST_F(PickerTest, GroupFieldChooserMovesEntriesAndEnablesItsButtons)
{
    TSelGroupFieldsDialog d;
    d.AddField("Mode", 3);
    d.AddField("Band", 2);
    d.AddField("Call", 1);
    // Fields are selected by tag, so 2 means Band and not a position in the list.
    d.SelectField(2);
    EXPECT_EQ(d.GroupTags(), QList<int>({2}));
    EXPECT_TRUE(d.RemoveBtn->isEnabled());

    d.GroupList->item(0)->setSelected(true);
    d.RemoveBtn->click(); // moving the only entry back
    EXPECT_FALSE(d.RemoveBtn->isEnabled());
    EXPECT_FALSE(d.RemoveAllBtn->isEnabled());
    EXPECT_EQ(d.FieldList->item(0)->text(), "Band"); // sorted
    EXPECT_EQ(d.FieldList->count(), 3);

    // Sorted, the list reads Band, Call, Mode, so rows 0 and 2 are Band and Mode. Any selection
    // left by the move back is cleared first.
    d.FieldList->clearSelection();
    d.FieldList->item(0)->setSelected(true); // Band
    d.FieldList->item(2)->setSelected(true); // Mode
    d.AddBtn->click();
    EXPECT_EQ(d.GroupTags(), QList<int>({3, 2})); // from the last selected to the first
    // One entry is selected again after the move, so the next click on Add has something to work
    // on.
    EXPECT_EQ(d.FieldList->selectedItems().size(), 1);

    // Only Call is left, so its tag 1 goes to the end, after 3 and 2, and with no fields remaining
    // both add buttons are disabled.
    d.AddAllBtn->click();
    EXPECT_FALSE(d.AddBtn->isEnabled());
    EXPECT_FALSE(d.AddAllBtn->isEnabled());
    EXPECT_EQ(d.GroupTags(), QList<int>({3, 2, 1}));
    EXPECT_TRUE(d.FirstChosen());
}

} // namespace
