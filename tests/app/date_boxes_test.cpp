// The date boxes of the program's windows, opened from the menu as the operator opens them, refuse a
// day the month does not have alike: the message names what was typed, the box keeps the focus and the
// value it held before.

#include "program_fixture.h"

#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
        const QString before = box->text();
        boxes.clear();
        tnk::test::TypeInto(box, thirtyFirstOfFebruary(box));
        KeyClick(box, Qt::Key_Tab);
        ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join(" | ").toStdString();
        const QString message = boxTexts().constFirst();
        EXPECT_TRUE(message.startsWith(u'\'') && message.endsWith("' ist kein gültiges Datum") &&
                    message.contains("31") && message.contains("2024"))
            << message.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(box->text(), before);
        main->MdiArea()->closeAllSubWindows();
        QApplication::processEvents();
    }
}

} // namespace
