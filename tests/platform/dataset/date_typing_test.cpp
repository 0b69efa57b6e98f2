#include "platform/dataset/widgets/binder.h"
#include "platform/dataset/widgets/date_typing.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

using namespace tnk::dataset;
using tnk::test::KeyClick;
using tnk::test::TypeAndLeave;
using tnk::test::TypeInto;

namespace {

// DateNamed: a date whose user format names the month.
enum class Box { Date, DateNamed, Time, DateTime };

class DateTyping : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.open(dir.filePath("d.mdb"), tnk::jet::OpenMode::CreateNew);
        db.execute("CREATE TABLE EV (ID INTEGER NOT NULL, START DATETIME, CONSTRAINT E_PK PRIMARY KEY (ID))");
        db.execute("INSERT INTO EV VALUES (1, NULL)");
        db.execute("INSERT INTO EV VALUES (2, #05/01/2024 10:15:00#)");
        events.SetConnection(&db);
        events.SetTableName("EV");
        events.Open();
        DateTypingEnvironment().ShowInvalidDate = [this](QWidget *, const QString &typed) { told << typed; };
    }

    // A shown, active window with the box bound to START and a field after it.
    QDateTimeEdit *Bound(Box kind, TDataBinder &binder)
    {
        auto *layout = new QVBoxLayout(&window);
        QDateTimeEdit *edit = kind == Box::Date || kind == Box::DateNamed ? new QDateEdit
                              : kind == Box::Time ? static_cast<QDateTimeEdit *>(new QTimeEdit)
                                                  : new QDateTimeEdit;
        edit->setDisplayFormat(kind == Box::Date        ? "d.M.yy"
                               : kind == Box::DateNamed ? "d MMM yyyy"
                               : kind == Box::Time      ? "HH:mm"
                                                        : "dd.MM.yyyy HH:mm");
        layout->addWidget(edit);
        layout->addWidget(new QLineEdit);
        binder.BindDateTime(edit, "START");
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        return edit;
    }

    void TearDown() override { DateTypingEnvironment() = {}; }

    void ClearWindow()
    {
        delete window.layout();
        qDeleteAll(window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        window.hide();
    }

    QTemporaryDir dir;
    tnk::jet::Connection db;
    TDataSet events;
    QWidget window;
    // What the boxes told the operator: the typed text of each date refused.
    QStringList told;
};

TEST_F(DateTyping, TypedFromEmptyOrOverEverythingReachesTheField)
{
    const QDate today = QDate::currentDate();
    const struct {
        const char *what;
        Box kind;
        bool startsEmpty;
        QString keys;

        QDateTime stored; // invalid: no date
    } cases[] = {
        {"a date typed in the user's order", Box::Date, true, "12032024", {QDate(2024, 3, 12), QTime(0, 0)}},
        {"the leap day, typed before its year",
         Box::Date,
         true,
         "29022024",
         {QDate(2024, 2, 29), QTime(0, 0)}},
        {"the month of a named-month date typed as its number",
         Box::DateNamed,
         true,
         "29022024",
         {QDate(2024, 2, 29), QTime(0, 0)}},
        {"a one-digit month that no second digit can follow",
         Box::DateNamed,
         true,
         "0552024",
         {QDate(2024, 5, 5), QTime(0, 0)}},
        {"day and month only: this year", Box::Date, true, "1203", {QDate(today.year(), 3, 12), QTime(0, 0)}},
        {"typed over the whole date",
         Box::Date,
         false,
         "\x01"
         "24122023",
         {QDate(2023, 12, 24), QTime(10, 15)}},
        {"the separator typed between the parts",
         Box::Date,
         true,
         "1.3.2024",
         {QDate(2024, 3, 1), QTime(0, 0)}},
        {"\".\" in an empty date", Box::Date, true, ".", {today, QTime(0, 0)}},
        {"\".\" over a stored date", Box::Date, false, ".", {today, QTime(10, 15)}},
        {"Delete over everything", Box::Date, false, "\x01\x7f", {}},
        {"Ctrl+Delete anywhere in the date", Box::Date, false, "\x19", {}},
        {"Ctrl+Delete in date and time", Box::DateTime, false, "\x19", {}},
        {"a time", Box::Time, true, "1430", {QDate(1899, 12, 30), QTime(14, 30)}},
        {"a time typed with its separator", Box::Time, true, "14:30", {QDate(1899, 12, 30), QTime(14, 30)}},
        {"two-digit parts typed with their separators",
         Box::Date,
         true,
         "01.03.2024",
         {QDate(2024, 3, 1), QTime(0, 0)}},
        {"midnight is a time", Box::Time, true, "0000", {QDate(1899, 12, 30), QTime(0, 0)}},
        {"a time over a stored one",
         Box::Time,
         false,
         "\x01"
         "2205",
         {QDate(2024, 5, 1), QTime(22, 5)}},
        {"date and time", Box::DateTime, true, "120320241430", {QDate(2024, 3, 12), QTime(14, 30)}},
        {"date and time emptied", Box::DateTime, false, "\x01\b", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        events.Cancel();
        events.MoveTo(c.startsEmpty ? 0 : 1);
        TDataBinder binder(&events);
        QDateTimeEdit *edit = Bound(c.kind, binder);
        EXPECT_EQ(edit->text().trimmed().isEmpty(), c.startsEmpty);
        TypeAndLeave(edit, c.keys);
        const TField &start = events.FieldByName("START");
        if (c.stored.isValid())
            EXPECT_EQ(start.AsDateTime(), c.stored);
        else
            EXPECT_TRUE(start.IsNull()) << start.AsString().toStdString();
        EXPECT_EQ(edit->text().trimmed().isEmpty(), !c.stored.isValid());
        ClearWindow();
    }
    events.Post();
}

TEST_F(DateTyping, ADateTheMonthDoesNotHaveIsRefusedAndTheBoxKeepsTheFocus)
{
    const QDateTime stored(QDate(2024, 5, 1), QTime(10, 15));
    const struct {
        const char *what;
        Box kind;
        bool startsEmpty;
        QString keys;
        Qt::Key leaving;
        QString told;
    } cases[] = {
        {"31 February in a leap year", Box::Date, true, "31022024", Qt::Key_Tab, "31.2.2024"},
        {"29 February in a common year", Box::Date, true, "29022023", Qt::Key_Return, "29.2.2023"},
        {"31 April, the month by its name", Box::DateNamed, true, "31042024", Qt::Key_Tab, "31 Apr 2024"},
        {"a thirteenth month", Box::Date, true, "15132024", Qt::Key_Tab, "15.13.2024"},
        {"day 0", Box::Date, true, "00032024", Qt::Key_Backtab, "0.3.2024"},
        // The month and year not typed are the stored date's: 31 May would be a date, 31 April is not.
        {"day and month typed over a stored date", Box::Date, false, "3104", Qt::Key_Tab, "31.4.2024"},
        {"the date of a date and time", Box::DateTime, true, "310420241430", Qt::Key_Tab, "31.04.2024 14:30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        told.clear();
        events.Cancel();
        events.MoveTo(c.startsEmpty ? 0 : 1);
        TDataBinder binder(&events);
        QDateTimeEdit *edit = Bound(c.kind, binder);
        TypeInto(edit, c.keys);
        KeyClick(edit, c.leaving);
        EXPECT_EQ(told, QStringList{c.told});
        EXPECT_TRUE(edit->hasFocus());
        // Nothing stored: the box holds its value from before and shows what was typed, to be typed
        // again.
        const TField &start = events.FieldByName("START");
        if (c.startsEmpty)
            EXPECT_TRUE(start.IsNull()) << start.AsString().toStdString();
        else
            EXPECT_EQ(start.AsDateTime(), stored);
        EXPECT_EQ(TDateTimeTyping::Of(edit)->DateTime().isValid(), !c.startsEmpty);
        EXPECT_EQ(edit->text(), c.told);
        // The date typed again right over what was refused, which stands selected, is taken.
        told.clear();
        TypeAndLeave(edit, c.kind == Box::DateTime ? "150320241430" : "15032024");
        EXPECT_TRUE(told.isEmpty()) << told.join(" | ").toStdString();
        EXPECT_EQ(start.AsDateTime().date(), QDate(2024, 3, 15));
        ClearWindow();
    }
    events.Cancel();
}

TEST_F(DateTyping, AnImpossibleDateLeftByAClickOrASaveIsRefusedToo)
{
    events.MoveTo(1);
    TDataBinder binder(&events);
    QDateTimeEdit *edit = Bound(Box::Date, binder);
    auto *next = window.findChild<QLineEdit *>();
    // A click into the next field: the box takes the focus back and tells.
    TypeInto(edit, "\x01"
                   "31022024");
    next->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(events.FieldByName("START").AsDateTime(), QDateTime(QDate(2024, 5, 1), QTime(10, 15)));
    QCoreApplication::processEvents(); // the box's answer comes once the click is done
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(told, QStringList{"31.2.2024"});
    EXPECT_EQ(edit->text(), "31.2.2024");
    // Saved from the keyboard while still typing: the field keeps its date.
    told.clear();
    TypeInto(edit, "31062024");
    binder.UpdateRecord();
    EXPECT_EQ(told, QStringList{"31.6.2024"});
    EXPECT_EQ(events.FieldByName("START").AsDateTime(), QDateTime(QDate(2024, 5, 1), QTime(10, 15)));
    EXPECT_TRUE(edit->hasFocus());
    events.Cancel();
}

// Whatever would act on a box with a date typed into it acts on that date, with one click or key; when
// what was typed is no date it does not act at all: the operator is told, the box keeps the focus and
// what was typed, and the field keeps its value.
TEST_F(DateTyping, AnImpossibleDateStopsWhatWouldActOnItAndALegalOneActsAtOnce)
{
    const QDateTime stored(QDate(2024, 5, 1), QTime(10, 15));
    events.MoveTo(1);
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new QDateEdit;
    edit->setDisplayFormat("dd.MM.yyyy");
    auto *save = new QPushButton("Save");
    save->setDefault(true);
    auto *tool = new QToolButton;
    tool->setFocusPolicy(Qt::NoFocus);
    auto *check = new QCheckBox("Check");
    for (QWidget *w : std::initializer_list<QWidget *>{edit, save, tool, check})
        layout->addWidget(w);
    // The date in the box each time something acted.
    QList<QDate> acted;
    const auto act = [&] { acted << ShownDate(edit); };
    QObject::connect(save, &QPushButton::clicked, act);
    QObject::connect(tool, &QToolButton::clicked, act);
    QObject::connect(check, &QCheckBox::toggled, act);
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_S)}) {
        auto *action = new QAction(&dialog);
        action->setShortcut(keys);
        dialog.addAction(action);
        QObject::connect(action, &QAction::triggered, act);
    }
    TDataBinder binder(&events);
    binder.BindDateTime(edit, "START");
    dialog.show();
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    const struct {
        const char *what;
        std::function<void()> act;
    } ways[] = {
        {"a click on a button", [&] { QTest::mouseClick(save, Qt::LeftButton); }},
        {"a click on a button that takes no focus", [&] { QTest::mouseClick(tool, Qt::LeftButton); }},
        {"a click on a check box",
         [&] { QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2)); }},
        // As the mouse gives it: to the window first, which hands it to the widget under it.
        {"a press the window takes",
         [&] {
             QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {},
                               save->mapTo(&dialog, save->rect().center()));
         }},
        {"Return, for the default button", [&] { QTest::keyClick(edit, Qt::Key_Return); }},
        {"a function key of the window", [&] { QTest::keyClick(edit, Qt::Key_F5); }},
        {"a menu's key", [&] { QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        events.Cancel();
        binder.Refresh();
        told.clear();
        acted.clear();
        TypeInto(edit, "\x01"
                       "31022024");
        way.act();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }));
        EXPECT_EQ(told, QStringList{"31.02.2024"});
        EXPECT_TRUE(acted.isEmpty()) << acted.constFirst().toString().toStdString();
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->text(), "31.02.2024");
        EXPECT_EQ(events.FieldByName("START").AsDateTime(), stored);
        // Typed again right, with a year of two digits: one click or key acts on it.
        told.clear();
        TypeInto(edit, "150324");
        way.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(acted, QList<QDate>{QDate(2024, 3, 15)});
        EXPECT_TRUE(told.isEmpty()) << told.join(" | ").toStdString();
    }
    // "." for today and an emptied box act at once as well.
    for (const auto &[keys, date] :
         {std::pair{QString("\x01."), QDate::currentDate()}, std::pair{QString("\x01\x7f"), QDate()}}) {
        SCOPED_TRACE(keys.toStdString());
        acted.clear();
        TypeInto(edit, keys);
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_EQ(acted, QList<QDate>{date});
    }
    // What was refused given up with Escape: the box holds and shows its date from before, and the
    // window does with Escape what it does.
    TypeInto(edit, "\x01"
                   "150324");
    QTest::keyClick(edit, Qt::Key_Tab);
    TypeInto(edit, "31022024");
    QTest::keyClick(edit, Qt::Key_Tab);
    told.clear();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "15.03.2024");
    EXPECT_EQ(ShownDate(edit), QDate(2024, 3, 15));
    EXPECT_TRUE(told.isEmpty()) << told.join(" | ").toStdString();
    EXPECT_FALSE(dialog.isVisible());
    events.Cancel();
}

// A year of one or two digits is the one of the hundred years from 50 before today to 49 after; the
// year the box held never stands in for it.
TEST_F(DateTyping, AShortYearIsReadInTheHundredYearsAroundToday)
{
    const QDate held(2026, 12, 17);
    const struct {
        const char *format;
        QString keys;
        QDate today;
        QDateTime taken; // invalid: refused
    } cases[] = {
        {"dd.MM.yy", "15.03.24", held, {QDate(2024, 3, 15), QTime(0, 0)}},
        {"dd.MM.yy", "150324", held, {QDate(2024, 3, 15), QTime(0, 0)}},
        {"dd.MM.yy", "01.01.99", held, {QDate(1999, 1, 1), QTime(0, 0)}},
        {"dd.MM.yyyy", "15.03.24", held, {QDate(2024, 3, 15), QTime(0, 0)}},
        {"dd.MM.yyyy", "150324", held, {QDate(2024, 3, 15), QTime(0, 0)}},
        {"dd.MM.yyyy", "01.01.99", held, {QDate(1999, 1, 1), QTime(0, 0)}},
        {"d MMM yyyy", "15.03.24", held, {QDate(2024, 3, 15), QTime(0, 0)}},
        {"d MMM yyyy", "150324", held, {QDate(2024, 3, 15), QTime(0, 0)}},
        {"d MMM yyyy", "01.01.99", held, {QDate(1999, 1, 1), QTime(0, 0)}},
        // The edges of the hundred years, and the year the box already held.
        {"dd.MM.yyyy", "010176", held, {QDate(1976, 1, 1), QTime(0, 0)}},
        {"dd.MM.yyyy", "010175", held, {QDate(2075, 1, 1), QTime(0, 0)}},
        {"dd.MM.yyyy", "010126", held, {QDate(2026, 1, 1), QTime(0, 0)}},
        {"dd.MM.yyyy", "01.01.00", QDate(2051, 6, 1), {QDate(2100, 1, 1), QTime(0, 0)}},
        {"dd.MM.yyyy", "01.01.01", QDate(2051, 6, 1), {QDate(2001, 1, 1), QTime(0, 0)}},
        {"dd.MM.yyyy", "01.01.5", held, {QDate(2005, 1, 1), QTime(0, 0)}},
        {"dd.MM.yyyy", "15.03.25\b4", held, {QDate(2024, 3, 15), QTime(0, 0)}},
        // Four digits stand as typed, in the hundred years or not.
        {"dd.MM.yy", "15031924", held, {QDate(1924, 3, 15), QTime(0, 0)}},
        {"d MMM yyyy", "01.01.2099", held, {QDate(2099, 1, 1), QTime(0, 0)}},
        // The short year ends at its separator when the time follows.
        {"dd.MM.yyyy HH:mm", "15.03.24 14:30", held, {QDate(2024, 3, 15), QTime(14, 30)}},
        // The leap day of the year meant, not of the one the box held.
        {"dd.MM.yy", "29.02.24", held, {QDate(2024, 2, 29), QTime(0, 0)}},
        {"dd.MM.yy", "29.02.25", QDate(2024, 5, 1), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 typed into %2").arg(c.keys, c.format).toStdString());
        told.clear();
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QDateTimeEdit;
        edit->setDisplayFormat(c.format);
        layout->addWidget(edit);
        layout->addWidget(new QLineEdit);
        TDateTimeTyping *typing = TDateTimeTyping::Attach(edit, false);
        typing->Now = [&c] { return QDateTime(c.today, QTime(12, 0)); };
        typing->SetDateTime(QDateTime(held, QTime(0, 0)));
        TypeInto(edit, c.keys);
        KeyClick(edit, Qt::Key_Tab);
        if (c.taken.isValid()) {
            EXPECT_TRUE(told.isEmpty()) << told.join(" | ").toStdString();
            EXPECT_FALSE(edit->hasFocus());
            EXPECT_EQ(typing->DateTime(), c.taken);
            EXPECT_EQ(edit->text(), edit->locale().toString(c.taken, edit->displayFormat()));
        } else {
            EXPECT_EQ(told, QStringList{"29.02.2025"});
            EXPECT_TRUE(edit->hasFocus());
            EXPECT_EQ(typing->Date(), held);
        }
        ClearWindow();
    }
}

TEST_F(DateTyping, ADateBoxKeepsTheUsersOrderWithAFourDigitYear)
{
    TDataBinder binder(&events);
    QDateTimeEdit *edit = Bound(Box::Date, binder);
    EXPECT_EQ(edit->displayFormat(), "d.M.yyyy");
    EXPECT_TRUE(edit->calendarPopup());
}

TEST_F(DateTyping, DigitsTypedAfterAClickIntoAFilledBoxStartAtItsFirstPart)
{
    events.MoveTo(1);
    TDataBinder binder(&events);
    QDateTimeEdit *edit = Bound(Box::Time, binder);
    edit->setFocus(Qt::MouseFocusReason);
    KeyClick(edit, Qt::Key_End);
    tnk::test::KeyClicks(edit, "0800");
    KeyClick(edit, Qt::Key_Tab);
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(events.FieldByName("START").AsDateTime(), QDateTime(QDate(2024, 5, 1), QTime(8, 0)));
}

TEST_F(DateTyping, AReadOnlyBoxStaysReadOnlyAndTakesNoKeys)
{
    events.MoveTo(1);
    TDataBinder binder(&events);
    QDateTimeEdit *edit = Bound(Box::Time, binder);
    edit->setReadOnly(true);
    // The window's own lock holds while the record is shown again, as a clock tick does.
    events.Edit();
    events.FieldByName("START").SetValue(QDateTime(QDate(2024, 5, 1), QTime(10, 16)));
    binder.Refresh();
    EXPECT_TRUE(edit->isReadOnly());
    TypeAndLeave(edit, "2359.");
    KeyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(events.FieldByName("START").AsDateTime(), QDateTime(QDate(2024, 5, 1), QTime(10, 16)));
    EXPECT_EQ(edit->time(), QTime(10, 16));
}

} // namespace
