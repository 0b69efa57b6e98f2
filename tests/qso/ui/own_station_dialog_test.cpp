/*
 * These tests drive the own-station dialog, its selector form and the group listeners through
 * their widgets, then check the database rows and the LogDBState values left behind. A dialog test
 * stores its script in onModal before it calls EditOwnStationConditions; the script acts on the
 * open dialog and returns its result. Checks on stored data follow that call, when the dialog has
 * finished. The last two tests need no dialog: one works on the selector form directly, the other
 * records the messages a listening widget receives.
 */
#include "qso/qso_fixture.h"

#include "core/seams/qso_seam.h"
#include "core/widgets/messages.h"
#include "platform/messages/window_messages.h"
#include "qso/qso_groups.h"
#include "qso/ui/own_station_dialog.h"
#include "qso/ui/own_station_selector.h"
#include "qso/ui/qso_services.h"
#include "support/widget_probe.h"

#include "core/base/program_values.h"
#include "platform/jet/jet_types.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Sends one key press per character, so the field's own limits and case conversion act as they do
// for an operator; setText would pass over maxLength's handling of each key. The old text is
// selected and erased first, so an empty text just clears the field. A missing field ends only
// this helper, not the calling test.
void TypeIntoEdit(QWidget *root, const QString &name, const QString &text)
{
    auto *edit = root->findChild<QLineEdit *>(name);
    ASSERT_NE(edit, nullptr) << name.toStdString();
    edit->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(edit, &erase);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

void ClickButton(QWidget *root, const QString &name)
{
    auto *button = root->findChild<QPushButton *>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
}

class OwnStationWindow : public QsoTest {
protected:
    void SetUp() override
    {
        QsoTest::SetUp();
        RegisterQsoServices();
        // The tests rely on these fixed ids: 5 and 6 for the conditions, 7 for the event.
        Exec("INSERT INTO WCONDS (MY_WCONDID, MY_Conditions) VALUES (5, \"Contest rig\")");
        Exec("INSERT INTO WCONDS (MY_WCONDID, MY_Conditions) VALUES (6, \"QRP\")");
        Exec("INSERT INTO Events (MY_EVENTID, MY_EVENT) VALUES (7, \"Fieldday\")");
        DBForm().ResetCounters();
    }
    void TearDown() override
    {
        ResetQsoSeam();
        QsoTest::TearDown();
    }
};

TEST_F(OwnStationWindow, CancelDropsTheEditButTheChosenConditionsBecomeCurrent)
{
    onModal = [](QDialog &dialog) {
        auto *form = qobject_cast<TMyCondForm *>(&dialog);
        // EXPECT is used because the script returns a value, and gtest's ASSERT macros need a void
        // function.
        EXPECT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "Angaben zur eigenen Station und dem Standort");
        EXPECT_EQ(form->PageControl->count(), 4);
        ClickButton(form, "ChangeBtn");
        TypeIntoEdit(form, "MY_Station", "Elsewhere");
        form->PageControl->setCurrentIndex(1);
        EXPECT_EQ(form->PageTag(), PageConditions);
        auto *list = form->findChild<QListView *>("List2");
        // Two rows come from SetUp, the third was there before.
        EXPECT_EQ(list->model()->rowCount(), 3);
        list->setCurrentIndex(list->model()->index(2, 0)); // "QRP" by name
        ClickButton(form, "CancelBtn");
        return dialog.result();
    };
    QsoSeam().EditOwnStationConditions();
    EXPECT_EQ(Text("SELECT MY_Station FROM MYQTH WHERE MY_QTHID = 1"), "Home_QTH");
    // The ids stand for QTH 1, conditions 6 ("QRP") and event 7 from SetUp. Cancel drops the typed
    // station name but keeps the chosen row.
    EXPECT_EQ(DBIDS(), "1,6,7");
}

TEST_F(OwnStationWindow, NewQTHIsSavedWithItsLocatorAndShown)
{
    onModal = [this](QDialog &dialog) {
        auto *form = qobject_cast<TMyCondForm *>(&dialog);
        ClickButton(form, "NewBtn");
        TypeIntoEdit(form, "MY_Station", "Alp");
        TypeIntoEdit(form, "MY_CALL", "hb9/dl1aa");
        // The coordinates take no more than their pictures "####.##" and "###.##".
        const QString tooWide[][3] = {{"MY_LONGITUDE", "-12345.678", "-123.67"},
                                      {"MY_LATITUDE", "1234.567", "123.56"}};
        for (const auto &[name, typed, shown] : tooWide) {
            // Keys that do not fit are dropped one by one, and the sign uses up a place: of
            // "-12345.678" the 4, 5 and 8 are refused, which leaves "-123.67", seven characters
            // like the picture.
            TypeIntoEdit(form, name, typed);
            EXPECT_EQ(form->findChild<QLineEdit *>(name)->text(), shown);
            EXPECT_EQ(form->findChild<QLineEdit *>(name)->maxLength(), shown.size());
        }
        TypeIntoEdit(form, "MY_LONGITUDE", "8.5");
        TypeIntoEdit(form, "MY_LATITUDE", "47.5");
        auto *address = form->findChild<QComboBox *>("MY_ADDRID");
        EXPECT_EQ(address->currentText(), "Home_Addr");
        ClickButton(form, "SaveBtn");
        // Longitude 8.5 + 180 = 188.5 gives J (9 × 20), 4 (4 × 2) and G (0.5 × 12 = 6). Latitude
        // 47.5 + 90 = 137.5 gives N (13 × 10), 7 and M (0.5 × 24 = 12).
        EXPECT_EQ(form->findChild<QLineEdit *>("MY_QTHLOCATOR")->text(), "JN47GM");
        EXPECT_EQ(form->findChild<QListView *>("List1")->model()->rowCount(), 2);
        form->resize(820, 480);
        const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/qso";
        // QPixmap::save does not create folders, so the path must exist first.
        QDir().mkpath(folder);
        const QString png = folder + "/own_station_qth_page.png";
        EXPECT_TRUE(form->grab().save(png));
        EXPECT_GT(QFileInfo(png).size(), 1000);
        ClickButton(form, "EndBtn");
        return dialog.result();
    };
    QsoSeam().EditOwnStationConditions();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(Text("SELECT MY_QTHLOCATOR FROM MYQTH WHERE MY_Station = \"Alp\""), "JN47GM");
    EXPECT_EQ(Text("SELECT MY_CALL FROM MYQTH WHERE MY_Station = \"Alp\""), "HB9/DL1AA");
    EXPECT_EQ(LogDBState().CurrentMyQTHID, 2);
    EXPECT_EQ(LogDBState().MyQTHLocator, "JN47GM");
}

TEST_F(OwnStationWindow, AnEventsStartAndEndAreTypedFromEmpty)
{
    ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    onModal = [](QDialog &dialog) {
        auto *form = qobject_cast<TMyCondForm *>(&dialog);
        form->PageControl->setCurrentIndex(2);
        EXPECT_EQ(form->PageTag(), PageEvents);
        ClickButton(form, "NewBtn");
        TypeIntoEdit(form, "MY_EVENT", "Contest");
        const std::pair<const char *, const char *> typed[] = {{"MY_START_Date", "01032024"},
                                                               {"MY_START_Time", "0800"},
                                                               {"MY_END_Date", "."},
                                                               {"MY_END_Time", "1830"}};
        // All four fields are checked before any is typed into, so a preset date or time shows up
        // here.
        for (const auto &[name, keys] : typed)
            EXPECT_TRUE(form->findChild<QDateTimeEdit *>(name)->text().trimmed().isEmpty()) << name;
        // With the format set above, "01032024" is 1 March 2024; a lone "." stands for today.
        for (const auto &[name, keys] : typed)
            tnk::test::TypeAndLeave(form->findChild<QDateTimeEdit *>(name), QString::fromLatin1(keys));
        ClickButton(form, "SaveBtn");
        ClickButton(form, "EndBtn");
        return dialog.result();
    };
    QsoSeam().EditOwnStationConditions();
    // Cleared again so that the format does not carry over into other tests.
    ProgramValues().ShortDateFormatCopy.clear();
    // CDbl returns the date as a day number with the time as its fraction: 1 March 2024 08:00 is
    // 45352.3333. The tolerance of 1e-6 day is below a tenth of a second.
    const auto stored = [this](const char *column) {
        return Text(QStringLiteral("SELECT CDbl(%1) FROM Events WHERE MY_EVENT = \"Contest\"").arg(column))
            .toDouble();
    };
    EXPECT_NEAR(stored("MY_START"), tnk::jet::toJetDate(QDateTime(QDate(2024, 3, 1), QTime(8, 0))), 1e-6);
    EXPECT_NEAR(stored("MY_END"), tnk::jet::toJetDate(QDateTime(QDate::currentDate(), QTime(18, 30))), 1e-6);
}

TEST_F(OwnStationWindow, UsedQTHIsNotDeletedAndOKWithAMissingNameStaysOpen)
{
    // This QSO is what makes the delete below end in a message instead of removing the QTH.
    AddQSO(1, 1);
    int closeAttempts = 0;
    onModal = [&](QDialog &dialog) {
        auto *form = qobject_cast<TMyCondForm *>(&dialog);
        ClickButton(form, "DeleteBtn");
        EXPECT_EQ(boxTexts(), QStringList{"MCDelete"});
        ClickButton(form, "ChangeBtn");
        TypeIntoEdit(form, "MY_Station", "");
        answers = {TMsgBox::Yes}; // save the changes? yes: the missing name stops it
        ClickButton(form, "EndBtn");
        ++closeAttempts;
        EXPECT_EQ(form->result(), 0); // not closed
        // The list also holds the earlier boxes, hence contains and not an exact comparison.
        EXPECT_TRUE(boxTexts().contains("MCQTHreq"));
        ClickButton(form, "CancelBtn");
        return dialog.result();
    };
    QsoSeam().EditOwnStationConditions();
    // Shows that the script ran through exactly once; without it, checks inside a script that was
    // never called would go unnoticed.
    EXPECT_EQ(closeAttempts, 1);
    EXPECT_EQ(Int("SELECT count(*) FROM MYQTH"), 1);
    EXPECT_EQ(Text("SELECT MY_Station FROM MYQTH"), "Home_QTH");
}

TEST_F(OwnStationWindow, SelectorListsAndChoosesThroughItsBoxes)
{
    Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, My_DefaultCondID) VALUES (2, \"Portable\", 5)");
    // The current ids are set before Initboxes, which selects the boxes' entries from them.
    LogDBState().CurrentMyQTHID = 1;
    LogDBState().CurrentMyWCondID = 6;
    TMyCondselectForm form(MainConnection().Jet());
    form.Initboxes();
    EXPECT_EQ(form.MyQTHBox->currentText(), "Home_QTH");
    EXPECT_EQ(form.MyCondBox->currentText(), "QRP");
    EXPECT_EQ(form.QTHPanel->title(), "Aktueller Standort=Home_QTH");
    form.MyQTHBox->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself.
    emit form.MyQTHBox->activated(1);
    EXPECT_EQ(LogDBState().CurrentMyQTHID, 2);
    // The new QTH brings its My_DefaultCondID, 5, which replaces the "QRP" selected before.
    EXPECT_EQ(form.MyCondBox->currentText(), "Contest rig");
    EXPECT_EQ(form.findChild<QLineEdit *>("MY_Station")->text(), "Portable");
}

// Records the message number and lParam of each MessageEvent it receives; other custom events are
// ignored.
class Listener : public QWidget {
public:
    std::vector<std::pair<uint, qintptr>> received;

protected:
    void customEvent(QEvent *event) override
    {
        if (auto *m = tnk::messages::MessageEvent::from(event))
            received.emplace_back(m->message(), m->lParam());
    }
};

TEST_F(OwnStationWindow, GroupChangesReachTheListeningWindows)
{
    Exec("INSERT INTO GRPNAME (GRPID, NAME) VALUES (4, \"Dxpedition\")");
    Listener window;
    QSOGroups().AddListener(&window);
    QSOGroups().AddQSO(10, 4);
    // Compared right after AddQSO without running the event loop, so the message has to arrive
    // before AddQSO returns. Exactly one is expected, with group id 4 as its lParam.
    EXPECT_EQ(window.received, (std::vector<std::pair<uint, qintptr>>{{MsgQSOGroupChanged, 4}}));
}

} // namespace
