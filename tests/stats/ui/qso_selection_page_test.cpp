/*
 * Checks the page on which contacts are selected by band, mode, station, card action, card status
 * and date. Each test hands RunQSOSelectionWizard a list of "key=value" lines, works the controls
 * from the onModal hook, and then compares the lines that come back. Forward and Back write the
 * page into the list, while Cancel leaves it as it was and is reported as 2. A condition that
 * isn't set has no line in the list, so the tests look for missing lines as well as for values.
 */
#include "core/base/program_values.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "platform/dataset/widgets/date_typing.h"
#include "qso/qso_entry_services.h"
#include "stats/ui/qso_selection_page.h"
#include "support/widget_probe.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using tnk::test::control;

// Opens a log with known bands and modes and sets the program-wide values the page uses. TearDown
// puts these back, because they would otherwise carry over into later tests.
class QsoSelectionPage : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        // The band and mode lists are kept between uses; freeing them after the log is open makes
        // the page build them from this log.
        FreeBandList();
        FreeModeList();
        // Dates in the stored lines follow this format, so "01.02.2023" is the first of February.
        ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
        // Gives the station list an entry with a known id: "QTHList=7" stands for "Portable".
        Exec("INSERT INTO MYQTH (MY_QTHID, MY_Station, MY_CALL) VALUES (7, 'Portable', 'DL0AA/P')");
        // The name with an apostrophe is there to test the quoting in ActionList.
        QsoEntryServices().QSLActionNames = [] { return QStringList({"Buro", "Direkt", "it's"}); };
    }
    void TearDown() override
    {
        ResetQsoEntryServices();
        ProgramValues().ShortDateFormatCopy.clear();
        FreeBandList();
        FreeModeList();
        DataModuleTest::TearDown();
    }
    // Returns the ticked entries in the order of the list on the page, which need not be the order
    // in the store.
    static QStringList Marked(QWidget *page, const char *list)
    {
        QStringList texts;
        QListWidget *l = control<QListWidget>(page, list);
        for (int i = 0; l && i < l->count(); ++i)
            if (l->item(i)->checkState() == Qt::Checked)
                texts << l->item(i)->text();
        return texts;
    }
    // Ticks or unticks the single entry with exactly this text. It works on the check state, which
    // is independent of the list's selection.
    static void Mark(QWidget *page, const char *list, const QString &text, bool on = true)
    {
        QListWidget *l = control<QListWidget>(page, list);
        const auto items = l->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        items.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    static QString Value(const QStringList &lines, const QString &key)
    {
        for (const QString &line : lines)
            if (line.section(u'=', 0, 0) == key)
                return line.section(u'=', 1);
        return "<none>";
    }
};

TEST_F(QsoSelectionPage, ShowsTheStoreAndWritesTheChangesForward)
{
    // 20m is band 5, CW mode 3; band 99 was deleted since.
    QStringList values = {
        "BandList=5,99", "ModeList=3", "QTHList=7",           "ActionList=\"it's\",\"Buro\"",
        "QSLRecvd=1",    "QSLSend=0",  "FromDate=01.02.2023", "ToDate=31.12.2023"};
    onModal = [&](QDialog &dialog) {
        // The store names bands 5 and 99, but 99 has no entry to tick and so leaves no trace on
        // the page.
        EXPECT_EQ(Marked(&dialog, "BandList"), QStringList{"20m"});
        EXPECT_EQ(Marked(&dialog, "ModeList"), QStringList{"CW"});
        EXPECT_EQ(Marked(&dialog, "QTHList"), QStringList{"Portable"});
        // Stored as "it's" before "Buro", shown in the order of the list.
        EXPECT_EQ(Marked(&dialog, "ActionList"), QStringList({"Buro", "it's"}));
        EXPECT_TRUE(control<QCheckBox>(&dialog, "QSLRecvdYes")->isChecked());
        EXPECT_FALSE(control<QCheckBox>(&dialog, "QSLRecvdNo")->isChecked());
        EXPECT_TRUE(control<QCheckBox>(&dialog, "QSLSendNo")->isChecked());
        EXPECT_EQ(control<QDateEdit>(&dialog, "FromDate")->date(), QDate(2023, 2, 1));
        EXPECT_EQ(dialog.windowTitle(), "Auswahlkriterien für Logbuchansicht");
        EXPECT_EQ(control<QLabel>(&dialog, "InfoLabel")->text(), "Info");

        Mark(&dialog, "BandList", "40m");
        Mark(&dialog, "ActionList", "Buro", false);
        // Both "Ja" and "Nein", and neither: no condition.
        control<QCheckBox>(&dialog, "QSLRecvdNo")->click();
        // With QSLRecvd both boxes are now ticked, with QSLSend neither is. The two cases mean the
        // same, and both lines have to go.
        control<QCheckBox>(&dialog, "QSLSendNo")->click();
        auto *from = control<QDateEdit>(&dialog, "FromDate");
        // A date field always holds some date, so its minimum stands for "no date".
        from->setDate(from->minimumDate()); // emptied
        control<QDateEdit>(&dialog, "ToDate")->setDate(QDate(2024, 3, 4));
        control<QPushButton>(&dialog, "FwdBtn")->click();
        return dialog.result();
    };
    // 2 is the result of Cancel; anything else means the page was applied.
    EXPECT_NE(RunQSOSelectionWizard(values, "Auswahlkriterien für Logbuchansicht", "Info"), 2);
    // The line is written anew from the ticked entries, which is why the deleted band 99 is gone.
    EXPECT_EQ(Value(values, "BandList"), "5,3"); // in the sorted list's order: "20m" before "40m"
    EXPECT_EQ(Value(values, "ModeList"), "3");
    EXPECT_EQ(Value(values, "QTHList"), "7");
    EXPECT_EQ(Value(values, "ActionList"), "\"it's\"");
    EXPECT_EQ(Value(values, "QSLRecvd"), "<none>");
    EXPECT_EQ(Value(values, "QSLSend"), "<none>");
    EXPECT_EQ(Value(values, "FromDate"), "<none>");
    EXPECT_EQ(Value(values, "ToDate"), "04.03.2024");
    EXPECT_EQ(Value(values, "FromPRT1"), "Y");
}

TEST_F(QsoSelectionPage, DatesTypedFromEmptyReachTheSelection)
{
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    const struct {
        const char *what;
        const char *fromKeys, *toKeys;
        QString from, to;
    } cases[] = {
        {"both dates typed", "01022023", "31122023", "01.02.2023", "31.12.2023"},
        {"\".\" for today, the start only", ".", "", today, "<none>"},
        {"a date typed, then emptied", "01022023\x01\x7f", "", "<none>", "<none>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList values;
        onModal = [&](QDialog &dialog) {
            const std::pair<const char *, const char *> fields[] = {{"FromDate", c.fromKeys},
                                                                    {"ToDate", c.toKeys}};
            for (const auto &[name, keys] : fields) {
                auto *edit = control<QDateEdit>(&dialog, name);
                // Without a stored date the field has to look empty, although the widget holds a
                // date inside.
                EXPECT_TRUE(edit->text().trimmed().isEmpty());
                EXPECT_TRUE(edit->calendarPopup());
                // A field without keys isn't touched at all, which shows that an unused one stays
                // empty.
                if (*keys)
                    tnk::test::TypeAndLeave(edit, QString::fromLatin1(keys));
            }
            control<QPushButton>(&dialog, "FwdBtn")->click();
            return dialog.result();
        };
        RunQSOSelectionWizard(values, QString(), QString());
        EXPECT_EQ(Value(values, "FromDate"), c.from);
        EXPECT_EQ(Value(values, "ToDate"), c.to);
    }
}

// An impossible date typed into "Datum von:" and the page turned at once (a click on "Weiter", Return,
// the button's key): the page stays, says why, and keeps what was typed; typed again right, one click
// turns the page with the date in the selection.
TEST_F(QsoSelectionPage, AnImpossibleDateKeepsThePageAndALegalOneTurnsItAtOnce)
{
    // Collects the text of each date that is reported as impossible. The hook replaces the message
    // the user would see.
    QStringList told;
    tnk::dataset::DateTypingEnvironment().ShowInvalidDate = [&](QWidget *, const QString &typed) {
        told << typed;
    };
    // The ways to turn the page differ in where the input goes: to the button, or to the date
    // field that still has the focus.
    const struct {
        const char *what;
        std::function<void(QDialog &, QDateEdit *)> turn;
    } ways[] = {
        {"a click on Weiter",
         [](QDialog &dialog, QDateEdit *) {
             // A real press and release on the button, so that a change of focus that comes with
             // it happens too; click() would leave that out.
             QTest::mouseClick(control<QPushButton>(&dialog, "FwdBtn"), Qt::LeftButton);
         }},
        {"Return", [](QDialog &, QDateEdit *from) { QTest::keyClick(from, Qt::Key_Return); }},
        {"Alt+W", [](QDialog &, QDateEdit *from) { QTest::keyClick(from, Qt::Key_W, Qt::AltModifier); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        told.clear();
        QStringList values;
        onModal = [&](QDialog &dialog) {
            auto *from = control<QDateEdit>(&dialog, "FromDate");
            // June has 30 days, so the 31st is complete as typed but no real date.
            tnk::test::TypeInto(from, "31062024");
            way.turn(dialog, from);
            // Waits because the report need not come within the key or mouse event itself.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }));
            EXPECT_EQ(told, QStringList{"31.06.2024"});
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(from->hasFocus());
            EXPECT_EQ(from->text(), "31.06.2024");
            // Emptied so that the check after the second try sees new complaints alone.
            told.clear();
            // Six digits, with a year of two: "150324" becomes 15.03.2024.
            tnk::test::TypeInto(from, "150324");
            way.turn(dialog, from);
            // The button's key presses it as a click of the mouse does, for a moment.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
            EXPECT_TRUE(told.isEmpty()) << told.join(" | ").toStdString();
            return dialog.result();
        };
        RunQSOSelectionWizard(values, QString(), QString());
        EXPECT_EQ(Value(values, "FromDate"), "15.03.2024");
    }
    // The hook refers to the local list told and must be gone before that list is.
    tnk::dataset::DateTypingEnvironment() = {};
}

TEST_F(QsoSelectionPage, CancelKeepsTheStoreAndBackAppliesIt)
{
    const QStringList stored = {"ModeList=3", "QSLSend=1"};
    for (const char *button : {"CancelBtn", "BackBtn"}) {
        // A fresh copy for each button, since Back changes the list.
        QStringList values = stored;
        onModal = [&](QDialog &dialog) {
            Mark(&dialog, "ModeList", "RTTY");
            control<QPushButton>(&dialog, button)->click();
            return dialog.result();
        };
        const int result = RunQSOSelectionWizard(values, QString(), QString());
        if (QString(button) == "CancelBtn") {
            EXPECT_EQ(result, 2);
            // The tick for RTTY was set on the page but must not reach the list.
            EXPECT_EQ(values, stored);
        } else {
            EXPECT_NE(result, 2);
            // CW, mode 3, was ticked from the store and RTTY, mode 8, was added, so Back applies
            // the page just as Forward does.
            EXPECT_EQ(Value(values, "ModeList"), "3,8");
            EXPECT_EQ(Value(values, "QSLSend"), "1");
        }
    }
}

TEST_F(QsoSelectionPage, LongBandListIsCutAt255Characters)
{
    // Sixty ids of four digits with 59 commas between them make 299 characters, more than the 255
    // that are kept.
    for (int id = 1000; id < 1060; ++id)
        MainConnection().Execute(
            "INSERT INTO BANDS (BANDID, [BAND], LOW_FREQ, HIGH_FREQ) VALUES (:i, :n, :l, :h)",
            {{"i", id}, {"n", QString("b%1").arg(id)}, {"l", id * 1000}, {"h", id * 1000 + 1}});
    // The list must be built again after the inserts, or the new bands would have no entries to
    // tick.
    FreeBandList();
    QStringList values;
    onModal = [&](QDialog &dialog) {
        for (int id = 1000; id < 1060; ++id)
            Mark(&dialog, "BandList", QString("b%1").arg(id));
        control<QPushButton>(&dialog, "FwdBtn")->click();
        return dialog.result();
    };
    RunQSOSelectionWizard(values, QString(), QString());
    const QString bands = Value(values, "BandList");
    EXPECT_EQ(bands.size(), 255);
    EXPECT_TRUE(bands.startsWith("1000,1001,"));
}

TEST_F(QsoSelectionPage, Screenshot)
{
    QStringList values = {"BandList=5,3",        "ModeList=3,8", "QTHList=7",
                          "ActionList=\"Buro\"", "QSLRecvd=0",   "FromDate=01.01.2024"};
    onModal = [&](QDialog &dialog) {
        // Run with an empty title, so the page shows its own default.
        EXPECT_EQ(dialog.windowTitle(), "Assistent für das Drucken von QSL-Karten: Auswahl der QSO's");
        // A fixed size keeps the picture the same from run to run, whatever size the page would
        // open with.
        dialog.resize(700, 440);
        const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/stats";
        QDir().mkpath(folder);
        const QString png = folder + "/qso_selection_page.png";
        EXPECT_TRUE(dialog.grab().save(png));
        // An image file this small would mean that hardly anything was drawn or saved.
        EXPECT_GT(QFileInfo(png).size(), 1000);
        // Ends the run as Cancel would, without pressing a button; this test is about the picture
        // and not the list.
        return 2;
    };
    RunQSOSelectionWizard(values, QString(), QString());
}

} // namespace
