// The date boxes of the program's windows, opened from the menu as the operator opens them, refuse a
// day the month does not have alike: the message names what was typed, the box keeps the focus and
// what was typed, and holds the value it held before. Whatever would act on the box (each button of its
// window, the main window's tool bar and menu) does not act while what was typed is no date, and acts at
// once on a legal one. Every date box of every window takes a two-digit year as the year of the hundred
// years around today.

#include "program_fixture.h"
#include "window_catalogue_fixture.h"

#include "core/base/settings_file.h"
#include "platform/dataset/widgets/date_typing.h"
#include "qsl/lotw_helper.h"

#include "support/widget_probe.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

namespace {

using tnk::test::KeyClick;

// The named box of a visible window of the program.
QDateTimeEdit *shownBox(const char *name)
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *box = qobject_cast<QDateTimeEdit *>(w);
            box && box->objectName() == QLatin1String(name) && box->window()->isVisible())
            return box;
    return nullptr;
}

// 31 February 2024 in the order of the box's day, month and year, with a time of day where it has one.
QString thirtyFirstOfFebruary(const QDateTimeEdit *box)
{
    const QString format = box->displayFormat();
    std::vector<std::pair<qsizetype, QString>> parts{{format.indexOf(u'd'), QStringLiteral("31")},
                                                     {format.indexOf(u'M'), QStringLiteral("02")},
                                                     {format.indexOf(u'y'), QStringLiteral("2024")}};
    std::sort(parts.begin(), parts.end());
    QString keys;
    for (const auto &part : parts)
        keys += part.second;
    if (format.contains(u'H') || format.contains(u'h'))
        keys += QStringLiteral("1200");
    return keys;
}

class DateBoxes : public tnk::test::ProgramOnLogTest {};

TEST_F(DateBoxes, EveryDateBoxRefusesADayTheMonthDoesNotHave)
{
    OpenMainWindow();
    main->resize(1400, 950);
    QApplication::processEvents();
    const struct {
        const char *item;
        const char *box;
        // What the operator does first to reach the box.
        std::function<void(QWidget *window)> reach;
    } cases[] = {
        {"Datetimesimulation", "dateEdit", {}},
        {"MnuImpTNKDB", "QSOFROM", {}},
        {"MnuImpTNKDB", "QSOto", {}},
        {"TermineSchedules1", "SEndDateEdit",
         [](QWidget *window) {
             auto *button = window->findChild<QPushButton *>(QStringLiteral("NewBtn"));
             tnk::test::MouseClick(button, button->rect().center());
         }},
        {"Lnderdatenbank1", "TRDateEdit",
         [](QWidget *window) {
             auto *tabs = window->findChild<QTabBar *>(QStringLiteral("TabSet"));
             tnk::test::MouseClick(tabs, tabs->tabRect(tabs->count() - 1).center());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        QAction *item = MenuItem(c.item);
        ASSERT_NE(item, nullptr) << c.item;
        item->trigger();
        QApplication::processEvents();
        if (c.reach) {
            QDateTimeEdit *hidden = nullptr;
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName() == QLatin1String(c.box))
                    hidden = qobject_cast<QDateTimeEdit *>(w);
            ASSERT_NE(hidden, nullptr);
            c.reach(hidden->window());
            QApplication::processEvents();
        }
        QDateTimeEdit *box = shownBox(c.box);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        const QDate before = box->date();
        boxes.clear();
        tnk::test::TypeInto(box, thirtyFirstOfFebruary(box));
        KeyClick(box, Qt::Key_Tab);
        ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join(" | ").toStdString();
        const QString message = boxTexts().constFirst();
        EXPECT_TRUE(message.startsWith(u'\'') && message.endsWith("' ist kein gültiges Datum") &&
                    message.contains("31") && message.contains("2024"))
            << message.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(box->text(), message.section(u'\'', 1, 1));
        EXPECT_EQ(box->date(), before);
        main->MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
}

// The parts of the date in the box's order, each ended by "." but the last; a time of day follows where
// the box has one.
QString shortYearKeys(const QDateTimeEdit *box, int day, int month, int shortYear)
{
    const QString format = box->displayFormat();
    std::vector<std::pair<qsizetype, QString>> parts{
        {format.indexOf(u'd'), QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'))},
        {format.indexOf(u'M'), QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'))},
        {format.indexOf(u'y'), QStringLiteral("%1").arg(shortYear, 2, 10, QLatin1Char('0'))}};
    std::sort(parts.begin(), parts.end());
    QStringList keys;
    for (const auto &part : parts)
        keys << part.second;
    QString typed = keys.join(u'.');
    if (format.contains(u'H') || format.contains(u'h'))
        typed += QStringLiteral(" 12:00");
    return typed;
}

// A box on a page the window shows by a tab of its own or by a step chosen in a list: the tabs and the
// list's entries clicked one after another, as the operator looks for the field, until it shows.
bool reveal(QWidget *window, QWidget *box)
{
    tnk::test::ShowPageOf(box);
    const auto throughLists = [&] {
        for (QTreeWidget *list : window->findChildren<QTreeWidget *>())
            for (int i = 0; list->isVisible() && i < list->topLevelItemCount() && !box->isVisible(); ++i) {
                tnk::test::MouseClick(list->viewport(), list->visualItemRect(list->topLevelItem(i)).center());
                QApplication::processEvents();
            }
        return box->isVisible();
    };
    if (box->isVisible() || throughLists())
        return true;
    for (QTabBar *bar : window->findChildren<QTabBar *>())
        for (int i = 0; bar->isVisible() && i < bar->count(); ++i) {
            tnk::test::MouseClick(bar, bar->tabRect(i).center());
            QApplication::processEvents();
            if (box->isVisible() || throughLists())
                return true;
        }
    return false;
}

class DateBoxesOfTheCatalogue : public tnk::test::WindowCatalogueTest {};

// Every date box of every window of the catalogue, reached as the operator reaches it: "15.03.24" and
// "01.01.99" (the parts in the box's order) are 15 March 2024 and 1 January 1999 once the box is left.
TEST_F(DateBoxesOfTheCatalogue, EveryDateBoxTakesATwoDigitYearInTheHundredYearsAroundToday)
{
    using tnk::test::TCatalogueEntry;
    using tnk::test::TOpenWindow;
    PrepareLog();
    // The QSO's date is typed with the clock stopped, as for a QSO of the past.
    SettingsIni().WriteString("QSO_Edit", "RealTime", "0");
    // LoTW set up (the own station signs nothing, the web login given), so that its window shows its
    // steps rather than its configuration.
    MainConnection().Execute("UPDATE MYQTH SET MY_LOTWSTATION = 'NONE'");
    GetLOTWHelper(MainConnection(), SettingsIni(), ProgramValues()).SaveWebLogin("DL0TNK", "pw");
    StartProgram(-1);
    const int thisYear = QDate::currentDate().year();
    ASSERT_LT(thisYear, 2049) << "1999 is no longer in the hundred years around today";
    QStringList report;
    QStringList checked;
    QStringList readOnly;
    for (const TCatalogueEntry &e : Catalogue()) {
        QString failure;
        const bool opened = OpenFromCatalogue(
            e,
            [&](TOpenWindow &w) {
                if (!w.form)
                    return;
                QList<QPointer<QDateTimeEdit>> dateBoxes;
                for (QDateTimeEdit *box : w.form->findChildren<QDateTimeEdit *>())
                    if (box->displayedSections() & QDateTimeEdit::DateSections_Mask)
                        dateBoxes << box;
                if (auto *own = qobject_cast<QDateTimeEdit *>(w.form.data()))
                    dateBoxes << own;
                for (const QPointer<QDateTimeEdit> &box : dateBoxes) {
                    if (!box)
                        continue;
                    const QString where = e.className + u' ' + box->objectName();
                    const bool shown = reveal(w.form->window(), box);
                    // A box that only shows a date (an own station's event) takes no typing.
                    if (box->isReadOnly()) {
                        readOnly << where;
                        continue;
                    }
                    if (!shown || !box->isEnabled()) {
                        report << where + QStringLiteral(": not reached (hidden or disabled)");
                        continue;
                    }
                    checked << where;
                    for (const auto &[keys, wanted] :
                         {std::pair{shortYearKeys(box, 15, 3, 24), QDate(2024, 3, 15)},
                          std::pair{shortYearKeys(box, 1, 1, 99), QDate(1999, 1, 1)}}) {
                        const qsizetype told = BoxTexts().size();
                        tnk::test::TypeInto(box, keys);
                        if (box)
                            KeyClick(box, Qt::Key_Tab);
                        QApplication::processEvents();
                        if (!box) {
                            report << where + QStringLiteral(": gone while typed into");
                            break;
                        }
                        if (tnk::dataset::ShownDate(box) != wanted || BoxTexts().size() != told)
                            report << QStringLiteral("%1: \"%2\" gave %3 (%4)")
                                          .arg(where, keys, box->text(), BoxTexts().mid(told).join(" | "));
                    }
                }
            },
            &failure);
        if (!opened)
            report << QStringLiteral("not opened: ") + failure;
        CloseWindows();
    }
    EXPECT_TRUE(report.isEmpty()) << report.join(u'\n').toStdString();
    // The boxes the program has: a window that loses its date box, or a box the walk no longer reaches,
    // shows here.
    checked.sort();
    EXPECT_EQ(checked,
              (QStringList{
                  "TCtryTabForm TRDateEdit",     "TCtryTabForm dxprxfromEdit", "TCtryTabForm dxprxtoedit",
                  "TDTSimulationForm dateEdit",  "TLOTWConvForm FromDateEdit", "TLOTWConvForm QslsSinceEdit",
                  "TLOTWConvForm QsosSinceEdit", "TLOTWConvForm ToDateEdit",   "TMergeDBForm QSOFROM",
                  "TMergeDBForm QSOto",          "TMyCondForm MY_END_Date",    "TMyCondForm MY_START_Date",
                  "TPPChartForm DateEdit",       "TQSLEINGANG_New LDateEdit",  "TQSOEdit LDateEdit",
                  "TQSOEdit LEQSLRDateEdit",     "TQSOEdit LEQSLSDateEdit",    "TQSOEdit LLOTWRDateEdit",
                  "TQSOEdit LLOTWSDateEdit",     "TQSOEdit LQSLRDateEdit",     "TQSOEdit LQSLSDateEdit",
                  "TQSOEdit NewQSOFrom",         "TQSOEdit NewQSOto",          "TSchedWindow SDateEdit",
                  "TSchedWindow SEndDateEdit",   "TWIZQSLPrt1Form FromDate",   "TWIZQSLPrt1Form ToDate"}))
        << checked.join(u'\n').toStdString();
    // The own station's event shown beside its choice, never typed into.
    readOnly.sort();
    EXPECT_EQ(readOnly, (QStringList{"TMyCondSelectionDLGForm MY_END", "TMyCondSelectionDLGForm MY_START",
                                     "TMyCondselectForm MY_END", "TMyCondselectForm MY_START",
                                     "TTNKConvForm MY_END", "TTNKConvForm MY_START"}))
        << readOnly.join(u'\n').toStdString();
}

// The window around a box that the operator clicks in: its frame's window inside the main window, else
// the window of its own.
QWidget *windowAround(QWidget *box)
{
    for (QWidget *w = box; w; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub->widget();
    return box->window();
}

bool inside(const QWidget *widget, const QWidget *box)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == box)
            return true;
    return false;
}

// Where the mouse clicks a button: a check box or radio button on its box, any other in its middle.
QPoint clickPoint(const QAbstractButton *b)
{
    const bool boxed = b->isCheckable() && !qobject_cast<const QPushButton *>(b);
    return boxed ? QPoint(std::min(8, b->width() / 2), b->height() / 2) : b->rect().center();
}

// Every window of the catalogue with a date box the operator types into: an impossible date typed into
// each box by its keys, then each button of the window clicked with the mouse (and, in the main window,
// each button of its tool bar and its menu bar): no button acts, the operator is told what was typed,
// and the box keeps the focus and what was typed. Then a legal date with a year of two digits, and the
// window's own button for its dates clicked once: it acts, on that date.
TEST_F(DateBoxesOfTheCatalogue, AClickActsOnTheDateTypedOrNotAtAll)
{
    using tnk::test::TCatalogueEntry;
    using tnk::test::TOpenWindow;
    PrepareLog();
    SettingsIni().WriteString("QSO_Edit", "RealTime", "0");
    MainConnection().Execute("UPDATE MYQTH SET MY_LOTWSTATION = 'NONE'");
    GetLOTWHelper(MainConnection(), SettingsIni(), ProgramValues()).SaveWebLogin("DL0TNK", "pw");
    StartProgram(-1);
    // The button each window acts with on its dates (the first one shown and enabled), and the buttons
    // clicked before the date is typed where the window needs them.
    struct TActing {
        QStringList buttons;
        QStringList before = {};
    };
    const std::map<QString, TActing> acting{
        {"TCtryTabForm", {{"DBPostBtn", "DBInsertBtn"}}},
        {"TDTSimulationForm", {{"ModeRadio1"}}},
        {"TLOTWConvForm", {{"ExecuteButton"}}},
        {"TMergeDBForm", {{"SelectBtn"}}},
        {"TMyCondForm", {{"SaveBtn"}}},
        {"TPPChartForm", {{"MufBtn"}}},
        {"TQSOEdit", {{"SaveBtn"}}},
        {"TSchedWindow", {{"SaveBtn"}, {"NewBtn"}}},
        {"TWIZQSLPrt1Form", {{"FwdBtn"}}},
        // Its date is saved through its menu and keys; its one button lays its list out.
        {"TQSLEINGANG_New", {}},
    };
    QStringList report;
    QStringList windows;
    QStringList actedOn;
    for (const TCatalogueEntry &e : Catalogue()) {
        QString failure;
        const bool opened = OpenFromCatalogue(
            e,
            [&](TOpenWindow &w) {
                if (!w.form)
                    return;
                QList<QPointer<QDateTimeEdit>> boxes;
                for (QDateTimeEdit *box : w.form->findChildren<QDateTimeEdit *>())
                    if (box->displayedSections() & QDateTimeEdit::DateSections_Mask && !box->isReadOnly())
                        boxes << box;
                if (boxes.isEmpty())
                    return;
                windows << e.className;
                const TActing act = acting.count(e.className) ? acting.at(e.className)
                                                              : TActing{{QStringLiteral("<none named>")}};
                const QStringList &names = act.buttons;
                if (!acting.count(e.className))
                    report << e.className + QStringLiteral(": no button named to act on its dates");
                bool legalDone = names.isEmpty();
                for (const QPointer<QDateTimeEdit> &box : boxes) {
                    if (!box || !reveal(w.form->window(), box) || !box->isEnabled())
                        continue;
                    const QString where = e.className + u' ' + box->objectName();
                    QWidget *scope = windowAround(box);
                    QList<QPointer<QAbstractButton>> buttons;
                    for (QAbstractButton *b : scope->findChildren<QAbstractButton *>())
                        if (b->isVisible() && b->isEnabled() && !inside(b, box))
                            buttons << b;
                    const bool inMain = scope != box->window() && box->window() == &Main();
                    if (inMain)
                        for (QAbstractButton *b :
                             Main().findChild<QToolBar *>("ToolPanel")->findChildren<QAbstractButton *>())
                            if (b->isVisible() && b->isEnabled())
                                buttons << b;
                    // Each button clicked over an impossible date typed anew.
                    const auto refused = [&](const QString &what, const std::function<void()> &click,
                                             const std::function<bool()> &acted) {
                        if (!box)
                            return;
                        tnk::test::TypeInto(box, thirtyFirstOfFebruary(box));
                        const qsizetype told = BoxTexts().size();
                        click();
                        // Told, and what was typed shown again once the window has drawn the box.
                        (void)QTest::qWaitFor([&] {
                            return !box || (BoxTexts().size() > told &&
                                            box->text() == BoxTexts().value(told).section(u'\'', 1, 1));
                        });
                        if (!box) {
                            report << where + QStringLiteral(": gone after a click on ") + what;
                            return;
                        }
                        const QStringList said = BoxTexts().mid(told);
                        const QString typed = said.value(0).section(u'\'', 1, 1);
                        if (said.size() != 1 || !said.constFirst().endsWith("' ist kein gültiges Datum") ||
                            acted() || QApplication::focusWidget() != box || box->text() != typed)
                            report << QStringLiteral("%1, %2 clicked: acted %3, told \"%4\", focus on %5, "
                                                     "the box shows \"%6\"")
                                          .arg(where, what, acted() ? "yes" : "no", said.join(" | "),
                                               QApplication::focusWidget()
                                                   ? QApplication::focusWidget()->objectName()
                                                   : QStringLiteral("nothing"),
                                               box->text());
                    };
                    for (const QPointer<QAbstractButton> &b : buttons) {
                        if (!b || !b->isVisible() || !b->isEnabled())
                            continue;
                        int reactions = 0;
                        const QList<QMetaObject::Connection> spies{
                            QObject::connect(b, &QAbstractButton::pressed, [&] { ++reactions; }),
                            QObject::connect(b, &QAbstractButton::clicked, [&] { ++reactions; }),
                            QObject::connect(b, &QAbstractButton::toggled, [&] { ++reactions; })};
                        const QString what = b->objectName().isEmpty() ? b->text() : b->objectName();
                        refused(
                            what, [&] { QTest::mouseClick(b, Qt::LeftButton, {}, clickPoint(b)); },
                            [&] { return reactions > 0; });
                        for (const QMetaObject::Connection &spy : spies)
                            QObject::disconnect(spy);
                    }
                    if (inMain) {
                        QMenuBar *bar = Main().menuBar();
                        refused(
                            QStringLiteral("the menu bar"),
                            [&] {
                                QTest::mouseClick(bar, Qt::LeftButton, {},
                                                  bar->actionGeometry(bar->actions().constFirst()).center());
                            },
                            [] { return QApplication::activePopupWidget() != nullptr; });
                        if (QWidget *popup = QApplication::activePopupWidget())
                            popup->close();
                    }
                    // A legal date: one click on the window's button acts on it. Where the window's button
                    // was clicked already, the legal date is only typed over what was refused, for the next
                    // box.
                    if (legalDone && box)
                        tnk::test::TypeInto(box, shortYearKeys(box, 15, 3, 24));
                    if (legalDone || !box)
                        continue;
                    for (const QString &name : act.before)
                        if (auto *b = scope->findChild<QAbstractButton *>(name); b && box) {
                            // Away from what was refused first, as the operator does with Escape.
                            QTest::keyClick(box, Qt::Key_Escape);
                            QTest::mouseClick(b, Qt::LeftButton, {}, clickPoint(b));
                        }
                    if (!box)
                        continue;
                    // Typed over what was refused, which stands selected.
                    tnk::test::TypeInto(box, shortYearKeys(box, 15, 3, 24));
                    QAbstractButton *button = nullptr;
                    for (const QString &name : names)
                        if (auto *b = scope->findChild<QAbstractButton *>(name);
                            !button && b && b->isVisible() && b->isEnabled())
                            button = b;
                    if (!button)
                        continue;
                    legalDone = true;
                    QDate atPress;
                    int clicks = 0;
                    const QPointer<QAbstractButton> pressedButton = button;
                    const QList<QMetaObject::Connection> spies{
                        QObject::connect(
                            button, &QAbstractButton::pressed,
                            [&, box] { atPress = box ? tnk::dataset::ShownDate(box) : QDate(); }),
                        QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; })};
                    const qsizetype told = BoxTexts().size();
                    QTest::mouseClick(button, Qt::LeftButton, {}, clickPoint(button));
                    QApplication::processEvents();
                    for (const QMetaObject::Connection &spy : spies)
                        QObject::disconnect(spy);
                    const QString said = BoxTexts().mid(told).join(" | ");
                    if (clicks != 1 || atPress != QDate(2024, 3, 15) || said.contains("gültiges Datum"))
                        report << QStringLiteral(
                                      "%1, a legal date, %2 clicked: %3 clicks, the box held %4 (%5)")
                                      .arg(where, pressedButton ? pressedButton->objectName() : QString())
                                      .arg(clicks)
                                      .arg(atPress.toString(Qt::ISODate), said);
                    else
                        actedOn << e.className;
                }
                if (!legalDone)
                    report << e.className + QStringLiteral(": no button of its dates was shown and enabled");
            },
            &failure);
        if (!opened)
            report << QStringLiteral("not opened: ") + failure;
        CloseWindows();
    }
    EXPECT_TRUE(report.isEmpty()) << report.join(u'\n').toStdString();
    // The windows with date boxes the operator types into, each clicked with a legal date but the one
    // without a button for its dates: a window that gains a date box shows here.
    windows.removeDuplicates();
    windows.sort();
    EXPECT_EQ(windows, (QStringList{"TCtryTabForm", "TDTSimulationForm", "TLOTWConvForm", "TMergeDBForm",
                                    "TMyCondForm", "TPPChartForm", "TQSLEINGANG_New", "TQSOEdit",
                                    "TSchedWindow", "TWIZQSLPrt1Form"}))
        << windows.join(u'\n').toStdString();
    actedOn.sort();
    EXPECT_EQ(actedOn.size(), windows.size() - 1) << actedOn.join(u'\n').toStdString();
}

} // namespace
