/*
 * Drives two pages of the QSO entry window, the list of new QSOs and the callbook, through their
 * real widgets and checks what they show against the logbook table. The tests open the window over
 * the fixture's database, find controls by object name and set or type into them. Dialogs that
 * come up on the way are answered by the onModal hook, while message boxes take a prepared answer
 * and are counted through boxTexts(). Rows must be in the table, and layout files in their folder,
 * before the step that reads them. The last test covers the layout files the lists leave on disk.
 */
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/memo_dialog.h"
#include "platform/grid/widgets/db_grid.h"
#include "qso/callbook.h"
#include "qso/qso_entry_fixture.h"
#include "qso/ui/callbook_options_dialog.h"
#include "qso/ui/qso_edit.h"
#include "qso/ui/qso_services.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using tnk::test::KeyClick;
using tnk::test::KeyClicks;

namespace {

class QsoListsWindow : public QsoEntryTest {
protected:
    // The window goes before the base class takes down the state it was opened on. A test that has
    // already deleted the window ends up deleting null here, which does nothing.
    void TearDown() override
    {
        delete QSOEditWindow();
        QsoEntryTest::TearDown();
    }
    // Searches the whole widget tree below the window, and both the name and the type must match.
    // A miss is recorded as a failure but does not end the test, so the caller then holds null.
    template <class W> W *Control(QWidget *window, const char *name)
    {
        W *control = window->findChild<W *>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Writes a logbook row directly, without the entry window. The call is built from nr, so 3
    // gives DL3AA. The time is minutes after midnight, 1380 being 23:00, and must stay below 1440
    // because QTime wraps round at midnight.
    void Store(int nr, const QDate &date, int minutes, const char *note)
    {
        MainConnection().Execute(
            "INSERT INTO LOGBOOK (L_QSONR, L_CALLID, L_CALL, L_QTHID, L_CONDID, L_BANDID, L_MODEID, L_DATE, "
            "L_TIME, L_NOTE) VALUES (:nr, 0, :call, 0, 0, 5, 3, :d, :t, :note)",
            {{"nr", nr},
             {"call", QStringLiteral("DL%1AA").arg(nr)},
             {"d", QDateTime(date, QTime(0, 0))},
             {"t", QDateTime(QDate(1899, 12, 30), QTime(0, 0).addSecs(minutes * 60))},
             {"note", note}});
    }
    // Reads column 0 in row order, so comparing the result with a list checks the sorting as well
    // as the content.
    QStringList Calls(QTableView *grid)
    {
        QStringList calls;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            calls << grid->model()->index(row, 0).data().toString();
        return calls;
    }
};

TEST_F(QsoListsWindow, NewQSOListShowsTheRangeAndDeletesFromIt)
{
    // The first row lies one day before the range chosen below. Rows 2 and 3 lie on its two ends,
    // which shows that both end days count. Number 4 is stored last but dated between them.
    Store(1, {2005, 2, 28}, 600, "");
    Store(2, {2005, 3, 1}, 60, "first of March");
    Store(3, {2005, 3, 31}, 1380, "");
    Store(4, {2005, 3, 15}, 720, "");
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    auto *from = Control<QDateEdit>(window, "NewQSOFrom");
    auto *to = Control<QDateEdit>(window, "NewQSOto");
    auto *grid = Control<QTableView>(window, "NewQSOGrid");
    Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(7);
    from->setDate(QDate(2005, 3, 1));
    to->setDate(QDate(2005, 3, 31));
    // setDate() does not emit editingFinished, so the signal is sent by hand once both ends are
    // set.
    emit to->editingFinished();
    // Newest first: 31, 15 and 1 March. DL1AA of 28 February is left out.
    EXPECT_EQ(Calls(grid), (QStringList{"DL3AA", "DL4AA", "DL2AA"}));
    EXPECT_EQ(Control<QLabel>(window, "NewQSONrRecsLab")->text(),
              FormatPattern(TranslateText("NROFSELREC"), {"3"}));
    // Times are kept on the empty day of the old database; the list shows them as times.
    const auto cell = [&](int row, const char *field) {
        // The column comes from the field's place in the query, so the check does not depend on a
        // fixed column number.
        const int column = window->Entry().NewQSOQuery().FindField(field)->Index();
        return grid->model()->index(row, column).data().toString();
    };
    const QString timeFormat = TimeOfDayFormat();
    // Row 2 is DL2AA, stored with 60 minutes, hence 01:00. Row 0 is DL3AA with 1380 minutes, hence
    // 23:00.
    EXPECT_EQ(cell(2, "QSOTime"), QTime(1, 0).toString(timeFormat));
    EXPECT_EQ(cell(0, "QSOTime"), QTime(23, 0).toString(timeFormat));
    EXPECT_EQ(cell(2, "QSODate"), QDate(2005, 3, 1).toString(ShortDateFormat(ProgramValues())));

    // The note of the focused row, captioned with call and date.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    QString noteCaption, noteText;
    onModal = [&](QDialog &d) {
        // The cast to a reference throws if another kind of dialog opens, so a wrong dialog cannot
        // pass for the memo. The texts are copied out here because the dialog is only at hand
        // during the call.
        auto &memo = dynamic_cast<TMemoDlg &>(d);
        noteCaption = memo.windowTitle();
        noteText = memo.Memo()->toPlainText();
        return int(QDialog::Accepted);
    };
    Control<QPushButton>(window, "NewQSOShowNoteBtn")->click();
    EXPECT_TRUE(noteCaption.startsWith(TranslateText("MEMOVIEW") + " DL2AA / ")) << noteCaption.toStdString();
    EXPECT_EQ(noteText, "first of March");

    // Deleting the focused row refreshes the list and leaves the window in new mode.
    defaultAnswer = TMsgBox::Yes;
    // Row 1 is DL4AA, which is why number 4 is the one looked for in the table afterwards.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    Control<QPushButton>(window, "NewQSODeleteBtn")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Calls(grid), (QStringList{"DL3AA", "DL2AA"}));
    EXPECT_TRUE(window->Entry().IsNewMode());
    EXPECT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK WHERE L_QSONR = 4"), 0);

    // An empty list's buttons do nothing.
    from->setDate(QDate(2006, 1, 1));
    to->setDate(QDate(2006, 1, 1));
    // This time the signal comes from the start of the range, so that either end is seen to run
    // the query.
    emit from->editingFinished();
    ASSERT_EQ(grid->model()->rowCount(), 0);
    // Earlier steps may have left boxes in the list, so only the growth from here counts. With Yes
    // still the default answer, a delete question would show up as one more box.
    const int boxes = boxTexts().size();
    // Cleared so that a memo opened by the note button would give itself away by filling it again.
    noteCaption.clear();
    for (const char *name : {"NewQSOsEditBtn", "NewQSODeleteBtn", "NewQSOShowNoteBtn"})
        Control<QPushButton>(window, name)->click();
    EXPECT_EQ(boxTexts().size(), boxes);
    EXPECT_TRUE(noteCaption.isEmpty());
    EXPECT_TRUE(window->Entry().IsNewMode());
}

// A callbook source that knows one station.
class OneStationBook : public TCDCallBook {
public:
    // whatever CD type the settings name: the window's own rebuild of the call-book keeps this one
    bool IsOfType(const QString &) const override { return true; }
    // Answers W1AW with a full record and any other call with one that holds just the call asked
    // for. The fields are announced on a miss too, after they have been filled, and the return
    // value tells the two apart.
    bool LookUp(const QString &asked, TCDCallData &record) override
    {
        // Counts the queries, which lets the test tell a fresh lookup from a page that shows what
        // it already has.
        ++lookUps;
        const QString call = asked; // the record's own LastCall may be what was asked
        record.Clear();
        record.LastCall = call;
        record.QueriedCall = call;
        if (call == "W1AW") {
            record.Call = call;
            record.FirstName = QStringLiteral("Hiram");
            record.FamilyName = QStringLiteral("Maxim");
            record.Address = QStringLiteral("225 Main Street\nNewington");
            record.City = QStringLiteral("Newington");
            record.State = QStringLiteral("CT");
            record.TimeZone = -5;
            record.Found = true;
        }
        record.FireFieldsAvailable();
        return record.Found;
    }
    int lookUps = 0;
};

TEST_F(QsoListsWindow, CallbookPageShowsTheStationAndTakesItOver)
{
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    TQSOEntry &e = window->Entry();
    auto *page = Control<QWidget>(window, "Page6");
    auto *notebook = Control<QTabWidget>(window, "NoteBook");

    // Without a source the page offers Start only.
    CallBookState().Controller.reset();
    notebook->setCurrentIndex(6);
    EXPECT_FALSE(Control<QWidget>(page, "NoCDLab")->isHidden());
    EXPECT_FALSE(Control<QWidget>(page, "StartCDBtn")->isHidden());
    EXPECT_TRUE(Control<QWidget>(page, "FillCDBtn")->isHidden());

    auto controller = std::make_unique<TCallBookController>();
    auto book = std::make_unique<OneStationBook>();
    book->Ready = true;
    // The controller takes ownership of the book in the next step, so a plain pointer is kept to
    // read the counter. It is good only while that controller holds the book.
    OneStationBook *source = book.get();
    controller->CDBook = std::move(book);
    CallBookState().Controller = std::move(controller);
    // The mask is 138 and lacks the bit of value 1. The same value goes into the settings, so the
    // two agree.
    CallbookFillMask() = 2 | 8 | 128;
    SettingsIni().WriteInteger("QSL_Manager", "QSOFields", 2 | 8 | 128);
    window->activateWindow();
    QApplication::setActiveWindow(window);
    auto *call = Control<QLineEdit>(window, "LCallEdit");
    call->setFocus();
    for (QChar c : QString("W1AW")) {
        // The key code is derived from the character, and the character travels along as the
        // event's text, which is what the line edit inserts.
        QKeyEvent press(QEvent::KeyPress, QKeySequence(QString(c))[0].key(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(call, &press);
    }
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QApplication::sendEvent(call, &tab);
    QCoreApplication::processEvents();
    ASSERT_EQ(e.BaseCall, "W1AW");
    // The notebook already stands on page 6, and choosing the current page again signals no
    // change. Going by way of page 0 makes it a real entry into the page.
    notebook->setCurrentIndex(0);
    notebook->setCurrentIndex(6);
    EXPECT_EQ(source->lookUps, 1);
    EXPECT_TRUE(Control<QWidget>(page, "NoCDLab")->isHidden());
    EXPECT_FALSE(Control<QWidget>(page, "FillCDBtn")->isHidden());
    EXPECT_EQ(Control<QLabel>(page, "StateTxt")->text(), "CT");
    EXPECT_EQ(Control<QLabel>(page, "TimeZoneTxt")->text(), "-5");
    EXPECT_EQ(Control<QPlainTextEdit>(page, "QTHName")->toPlainText(), "225 Main Street\nNewington");
    // Bit 1 is off: nothing was taken over until a button says so.
    EXPECT_TRUE(e.CallBook().FieldByName("C_OP_NAME").AsString().isEmpty());
    Control<QPushButton>(page, "CopyCDBtn")->click();
    EXPECT_EQ(e.CallBook().FieldByName("C_OP_NAME").AsString(), "Hiram Maxim");
    // The sign turns round on the way: the callbook's time zone of -5 becomes a time difference of
    // 5.
    EXPECT_EQ(e.PQTH().FieldByName("P_TIMEDIFF").AsFloat(), 5);

    // Entering the page again for the same station asks nothing; Stop leaves the buttons while a source
    // exists.
    notebook->setCurrentIndex(0);
    notebook->setCurrentIndex(6);
    EXPECT_EQ(source->lookUps, 1);
    Control<QPushButton>(page, "StopCDBtn")->click();
    EXPECT_FALSE(e.Options.AccessCD);
    EXPECT_FALSE(Control<QWidget>(page, "StopCDBtn")->isHidden());

    window->resize(520, 720);
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/qso";
    QDir().mkpath(folder);
    const QString png = folder + "/qso_entry_callbook_page.png";
    EXPECT_TRUE(window->grab().save(png));
    // A size above 1000 bytes shows that a picture was written and not just an empty file.
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

// The new-QSO list in front follows the QSOs the operator saves, and F8 stretches its range to today.
// Without a callbook, "Start" asks for one; cancelled, the operator is told once and asked once more,
// and a second cancel ends it there.
TEST_F(QsoListsWindow, StartWithoutACallbookAsksTwiceAndStopsAtTheSecondCancel)
{
    RegisterQsoServices(); // the page asks through the registered options dialog
    SettingsIni().WriteString("Callbook-CD", "CDType", "");
    QStringList steps;
    onModal = [&steps](QDialog &d) {
        // Logs the options dialog each time it comes and cancels it through its own button, so the
        // result is the dialog's own. Other dialogs are rejected without being logged.
        if (auto *options = dynamic_cast<TRACBOptiondialog *>(&d)) {
            steps << "options";
            options->findChild<QPushButton *>("CancelBtn")->click();
            return options->result();
        }
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    // Lets events posted while the window opened run first, so that they are not mistaken for
    // effects of the click.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    TQSOEdit *window = QSOEditWindow();
    Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(6);
    auto *start = Control<QPushButton>(Control<QWidget>(window, "Page6"), "StartCDBtn");
    ASSERT_FALSE(start->isHidden());
    // From here on only what the click on Start causes is counted, both the dialogs and, by the
    // difference to told, the boxes.
    steps.clear();
    const int told = int(boxTexts().size());
    QTest::mouseClick(start, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(steps, (QStringList{"options", "options"}));
    EXPECT_EQ(int(boxTexts().size()) - told, 1) << boxTexts().join(" | ").toStdString();
    EXPECT_FALSE(start->isHidden());
}

TEST_F(QsoListsWindow, NewQSOListFollowsASaveAndTheClock)
{
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    TQSOEdit *window = QSOEditWindow();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    Control<QTabWidget>(window, "NoteBook")->setCurrentIndex(7);
    auto *grid = Control<QTableView>(window, "NewQSOGrid");
    EXPECT_TRUE(Calls(grid).isEmpty());
    auto *call = Control<QLineEdit>(window, "LCallEdit");
    // Typed in lower case and expected in capitals below. Return leaves the call field, and F10 is
    // then pressed in the report field to save.
    for (const char *typed : {"dl1abc", "dk2xy"}) {
        call->setFocus();
        KeyClicks(call, typed);
        KeyClick(call, Qt::Key_Return);
        QCoreApplication::processEvents();
        KeyClick(Control<QLineEdit>(window, "LRSTREdit"), Qt::Key_F10);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(Int("SELECT COUNT(*) FROM LOGBOOK"), 2);
    EXPECT_EQ(Calls(grid).size(), 2);
    EXPECT_TRUE(Calls(grid).contains("DL1ABC"));
    EXPECT_TRUE(Calls(grid).contains("DK2XY"));
    EXPECT_EQ(Control<QLabel>(window, "NewQSONrRecsLab")->text(),
              FormatPattern(TranslateText("NROFSELREC"), {"2"}));

    // A range that ends yesterday lists nothing of today; the clock taken moves its end and runs it.
    auto *to = Control<QDateEdit>(window, "NewQSOto");
    auto *from = Control<QDateEdit>(window, "NewQSOFrom");
    // Both new dates are worked out from the end date, so the start must be set before the end
    // moves. In the other order the start would land two days back instead of one.
    from->setDate(to->date().addDays(-1));
    to->setDate(to->date().addDays(-1));
    emit to->editingFinished();
    EXPECT_TRUE(Calls(grid).isEmpty());
    KeyClick(call, Qt::Key_F8);
    EXPECT_EQ(Calls(grid).size(), 2);
    // Compared with the date in the entry's own record, so the check needs no second look at the
    // system clock.
    EXPECT_EQ(to->date(), window->Entry().LogBook().FieldByName("L_DATE").AsDateTime().date());
}

// The two lists keep their layouts as "NEWQSOs" and "PrevQSOs" of the user's language; a file of the
// name alone, from before, becomes the language's.
TEST_F(QsoListsWindow, ListLayoutsAreKeptPerLanguageUnderTheirNames)
{
    const QString folder = home->path() + "/Reports/";
    QDir().mkpath(folder);
    // The grid environment is shared, so it is set before the window builds its lists and reset at
    // the end of the test, after the window is gone.
    tnk::grid::DBGridEnvironment().LayoutFolder = [folder] { return folder; };
    tnk::grid::DBGridEnvironment().LanguageName = [] { return QStringLiteral("English"); };
    // The old file has to be there before the window opens, since the change of name is checked
    // straight after opening.
    home->writeFile("Reports/NEWQSOs.RPG", "Rufzeichen=0;80;1\r\n");
    ASSERT_TRUE(OpenQSOEntryWindow(QString()));
    EXPECT_FALSE(QFileInfo::exists(folder + "NEWQSOs.RPG"));
    EXPECT_TRUE(QFileInfo::exists(folder + "NEWQSOs_English.RPG"));
    QSOEditWindow()->close();
    // The layout of the previous QSOs is looked for only after the window has been closed and
    // destroyed.
    delete QSOEditWindow();
    EXPECT_TRUE(QFileInfo::exists(folder + "PrevQSOs_English.RPG"));
    // No layout may be filed under the window's class name in place of the list's own name.
    EXPECT_TRUE(QDir(folder).entryList({"TQSOEdit*"}).isEmpty());
    tnk::grid::ResetDBGridEnvironment();
}

} // namespace
