/*
 * Checks the cross-table window against a log of seven QSOs: the query it opens with, the text of
 * its cells, the WHERE line its filter turns into, the column drop-downs, a refused filter and the
 * stored window position. SetUp fills the log, and a test then opens a window, directly or through
 * the logview seam. Filter tests change the grid's criteria, have FilterChanged run the query
 * again, and compare SQLLines with the QSO numbers from Shown(). The window is kept in a QPointer,
 * so TearDown can delete it whether or not it still exists.
 */
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/logview_seam.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "logview/ui/cross_table_view.h"
#include "logview/ui/logview_services.h"
#include "platform/grid/widgets/grid_view.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

using tnk::grid::TCriteriaOperator;

namespace {

// The expected sets in the tests rest on how SetUp spreads the QSOs: 1, 6 and 7 on 40m, 2 on 80m,
// and 3, 4 and 5 on 160m. Some calls carry a single or a double quote to try the quoting in the
// WHERE line. A QSO added here changes several of those sets.
class CrossTableViewTest : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog();
        // band ids: 1 160m, 2 80m, 3 40m
        AddQSO(1, "DL1AA", 3);
        AddQSO(2, "K1ABC", 2);
        AddQSO(3, "9A1X", 1);
        AddQSO(4, "O'BRIEN", 1);
        AddQSO(5, "O'BRIENX", 1);
        AddQSO(6, "Bandit", 3);
        AddQSO(7, "X\"Y", 3);
    }
    void TearDown() override
    {
        // The window goes before the base class takes the fixture down, because its query reads
        // from that database.
        delete window.data();
        ResetLogviewSeam();
        DataModuleTest::TearDown();
    }

    void AddQSO(int nr, const QString &call, int band)
    {
        // A single quote in the call is doubled for the SQL literal, so O'BRIEN is sent as
        // 'O''BRIEN'. The time is written as a time on 30 Dec 1899, day zero, which leaves only
        // the fraction of a day.
        Exec(QString("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, L_QRG, "
                     "L_DATE, L_TIME) VALUES (%1, '%2', 1, 0, %3, 1, 7000, #01/10/2020#, #12/30/1899 10:00#)")
                 .arg(nr)
                 .arg(QString(call).replace("'", "''"))
                 .arg(band));
    }

    // The QSO numbers the grid shows, every row read.
    std::set<int> Shown()
    {
        // The view reads its rows in portions, so without FetchAll the nodes could cover only part
        // of the result.
        window->Query().FetchAll();
        std::set<int> numbers;
        tnk::grid::TGridModel &g = window->Grid();
        const int nr = g.FindColumnByField("L_QSONR");
        for (const auto &node : g.TopNodes())
            numbers.insert(g.NodeValue(node.get(), nr).toInt());
        return numbers;
    }

    // Replaces the filter by one condition and lets the window re-run its query.
    void FilterOn(const QString &field, const QVariant &value)
    {
        tnk::grid::TGridModel &g = window->Grid();
        // Conditions would add up without this Clear, and a loop over several cases would then
        // filter by all of them at once.
        g.Filter().Clear();
        g.Filter().AddCriterion(g.FindColumnByField(field), field, TCriteriaOperator::Equal, value);
        window->FilterChanged();
    }

    QPointer<TTestWindowForm> window;
};

TEST_F(CrossTableViewTest, OpensOnEightyAndFortyMetresWithEveryQsoField)
{
    RegisterLogviewServices();
    LogviewSeam().OpenCrossTableView(""); // no stored sets: the default settings
    // The seam call hands no window back here, so the test looks for it among the application's
    // widgets. TearDown deletes it through the same pointer.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *form = qobject_cast<TTestWindowForm *>(w))
            window = form;
    ASSERT_TRUE(window);
    // The opening filter stands on the same line as the select. After a filter change the WHERE is
    // a line of its own, as the later tests expect.
    EXPECT_EQ(window->SQLLines(), QStringList{"select * from QSO WHERE ([Band] IN ('80m', '40m'))"});
    EXPECT_EQ(Shown(), (std::set<int>{1, 2, 6, 7}));

    tnk::grid::TGridModel &g = window->Grid();
    EXPECT_EQ(g.ColumnCount(), window->Query().FieldCount());
    EXPECT_GT(g.ColumnCount(), 100);
    const QStringList leading{"L_CALL",         "L_DATE",     "L_TIME",  "BAND",       "MODE",
                              "L_QSL_RECEIVED", "L_QSL_SEND", "L_QSONR", "L_DURATION", "C_CALL"};
    for (int i = 0; i < leading.size(); ++i)
        EXPECT_EQ(g.Column(i).FieldName.toUpper(), leading[i]) << i;
    EXPECT_FALSE(window->GridControl()->FilterBar()->Text().isEmpty());
}

// Dates show in the user's date form, not as ISO text; time and duration are day fractions: the grid
// shows the time of day, not a date on 30 Dec 1899.
TEST_F(CrossTableViewTest, DatesShowAsDatesAndTimeAndDurationAsTimes)
{
    // As day fractions, 10:05:07 is 36307 / 86400, about 0.4202, and 00:12:30 is 750 / 86400,
    // about 0.0087. The seconds are set so that a display cut to minutes would fail.
    Exec("UPDATE LOGBOOK SET L_TIME = #12/30/1899 10:05:07#, L_DURATION = #12/30/1899 00:12:30# "
         "WHERE L_QSONR = 1");
    // A missing duration has to show as empty text, not as 00:00:00.
    Exec("UPDATE LOGBOOK SET L_DURATION = NULL WHERE L_QSONR = 2");
    window = OpenCrossTableView("Mine");
    ASSERT_TRUE(window);
    window->Query().FetchAll();
    tnk::grid::TGridModel &g = window->Grid();
    const int nr = g.FindColumnByField("L_QSONR");
    // Set before the cells are read, since their text depends on it. The stored date is 10
    // January, so 10.01.2020 also tells day and month apart.
    ProgramValues().ShortDateFormatCopy = "dd.MM.yyyy";
    const struct {
        int qso;
        const char *field;
        const char *shown;
    } cases[] = {
        {1, "L_DATE", "10.01.2020"}, {1, "L_TIME", "10:05:07"}, {1, "L_DURATION", "00:12:30"},
        {2, "L_TIME", "10:00:00"},   {2, "L_DURATION", ""},
    };
    for (const auto &c : cases) {
        const int column = g.FindColumnByField(c.field);
        ASSERT_GE(column, 0) << c.field;
        // This start value makes a QSO that is not found fail even in the case that expects empty
        // text.
        QString shown = "(no row)";
        for (int row = 0; row < g.rowCount(); ++row)
            if (g.index(row, nr).data().toInt() == c.qso)
                shown = g.index(row, column).data().toString();
        EXPECT_EQ(shown, QString(c.shown)) << c.qso << " " << c.field;
    }
    // Other columns keep their text.
    EXPECT_EQ(g.DisplayText(g.FindColumnByField("L_CALL"), QVariant("DL1AA")), "DL1AA");
}

TEST_F(CrossTableViewTest, FilterBecomesTheWhereLine)
{
    window = OpenCrossTableView("Mine");
    ASSERT_TRUE(window);

    struct Case {
        const char *field;
        QVariant value;
        QString where;
        std::set<int> shown;
    };
    // Text values are quoted and numbers are not, and a double quote inside a value is doubled.
    // Bandit begins like the bracketed field name yet must stay as typed, and O'BRIEN must not
    // bring up O'BRIENX. The last value would match every row if its quote ended the literal; as
    // plain text it matches none.
    const Case cases[] = {
        {"BAND", "40m", "WHERE ([Band] = \"40m\")", {1, 6, 7}},
        {"L_BANDID", 1, "WHERE (L_BANDID = 1)", {3, 4, 5}},
        {"L_CALL", "Bandit", "WHERE (L_CALL = \"Bandit\")", {6}},
        {"L_CALL", "O'BRIEN", "WHERE (L_CALL = \"O'BRIEN\")", {4}},
        {"L_CALL", "X\"Y", "WHERE (L_CALL = \"X\"\"Y\")", {7}},
        {"L_CALL", "x\" OR \"1\"=\"1", "WHERE (L_CALL = \"x\"\" OR \"\"1\"\"=\"\"1\")", {}},
    };
    for (const Case &c : cases) {
        FilterOn(c.field, c.value);
        EXPECT_EQ(window->SQLLines(), (QStringList{"select * from QSO ", c.where})) << c.field;
        EXPECT_EQ(Shown(), c.shown) << c.where.toStdString();
    }

    // Clearing every condition runs the query without a WHERE line.
    window->Grid().Filter().Clear();
    window->FilterChanged();
    EXPECT_EQ(window->SQLLines(), QStringList{"select * from QSO "});
    EXPECT_EQ(Shown(), (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
}

TEST_F(CrossTableViewTest, ColumnDropDownsOfferEveryValueInItsOrderAndFilterByIt)
{
    window = OpenCrossTableView("Mine");
    ASSERT_TRUE(window);
    window->resize(900, 400);
    window->show();
    QCoreApplication::processEvents();
    tnk::grid::TGridHeader *header = window->GridControl()->View()->GridHeader();
    // The operator clicks a column's drop-down button and picks an entry.
    const auto dropDown = [&](const char *field, const QString &entry) {
        QStringList offered;
        // Queued before the click, so that it runs from the event loop once the menu is up, even
        // if showing the menu holds up the sendEvent below.
        QTimer::singleShot(0, window, [&] {
            auto *menu = window->findChild<QMenu *>("FilterMenu");
            if (!menu)
                return;
            // The texts are collected in a pass of their own, before an entry is triggered and the
            // filter changes.
            for (QAction *a : menu->actions())
                offered << a->text();
            for (QAction *a : menu->actions())
                if (a->text() == entry)
                    a->trigger();
            menu->close();
        });
        const int column = window->Grid().FindColumnByField(field);
        const QPoint at = header->FilterButtonRect(column).center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(header->viewport()->mapToGlobal(at)),
                          Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(header->viewport(), &press);
        // On release the button is named as the cause but no longer counts as held, hence NoButton
        // for the pressed buttons.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at),
                            QPointF(header->viewport()->mapToGlobal(at)), Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(header->viewport(), &release);
        QCoreApplication::processEvents();
        return offered;
    };

    // Every band of the log, also those the first screen filters away, from the longest wave down.
    const QStringList bands = dropDown("BAND", "160m");
    // The first four entries are not values of the column, so mid(4) leaves just the bands.
    EXPECT_EQ(bands.mid(4), QStringList({"160m", "80m", "40m"})) << bands.join(' ').toStdString();
    EXPECT_EQ(window->SQLLines(), (QStringList{"select * from QSO ", "WHERE ([Band] = \"160m\")"}));
    EXPECT_EQ(Shown(), (std::set<int>{3, 4, 5}));

    // A date column offers dates as the grid shows them.
    const QStringList dates = dropDown("L_DATE", "(All)");
    // Four leading entries and one date, since all seven QSOs share the same day.
    ASSERT_EQ(dates.size(), 5) << dates.join(' ').toStdString();
    const int date = window->Grid().FindColumnByField("L_DATE");
    tnk::grid::TGridModel &g = window->Grid();
    ASSERT_FALSE(g.TopNodes().empty());
    // Compared through DisplayText, so the test holds whatever date form is set. The check for
    // 2020 below rules out two equal but empty texts.
    EXPECT_EQ(dates[4], g.DisplayText(date, g.NodeValue(g.TopNodes().front().get(), date)));
    EXPECT_TRUE(dates[4].contains("2020")) << dates[4].toStdString();
}

TEST_F(CrossTableViewTest, RejectedFilterLeavesTheQueryClosedUntilTheNextChange)
{
    window = OpenCrossTableView("Mine");
    ASSERT_TRUE(window);
    window->Grid().Filter().Clear();
    // No column has this field, hence the index -1; the condition gets into the statement by its
    // name alone, and the query cannot open with it.
    window->Grid().Filter().AddCriterion(-1, "NO_SUCH_FIELD", TCriteriaOperator::Equal, 1);
    window->FilterChanged();
    EXPECT_FALSE(window->Query().Active());
    EXPECT_TRUE(window->Grid().TopNodes().empty());
    ASSERT_EQ(boxes.size(), 1u);
    // The grid has to stay usable after the message, because changing the filter is the way back
    // to an open query.
    EXPECT_TRUE(window->GridControl()->isEnabled());

    FilterOn("BAND", "80m");
    EXPECT_TRUE(window->Query().Active());
    EXPECT_EQ(Shown(), std::set<int>{2});
}

TEST_F(CrossTableViewTest, PositionComesFromTheChosenSectionAndGoesToTheDefault)
{
    QWidget probe;
    probe.setGeometry(40, 50, 640, 320);
    // WindowPosString turns the geometry of a plain widget into the stored form, so the test need
    // not spell out that format.
    const QString stored = WindowPosString(&probe);
    SettingsIni().WriteString("Mine", "WindowPos", stored);

    window = OpenCrossTableView("Mine");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Settings()->GetValue("WindowPos"), stored);
    EXPECT_EQ(window->size(), QSize(640, 320));
    EXPECT_EQ(window->Settings()->Group(), "TestVIEW");

    // A size other than the stored 640 by 320 makes the position written on closing differ from
    // the one read.
    window->resize(500, 260);
    tnk::test::control<QPushButton>(window, "CloseBtn")->click();
    QCoreApplication::processEvents();
    // The chosen section is only read: its entry stays as it was, and the new position lands in
    // the default section.
    EXPECT_EQ(SettingsIni().ReadString("Mine", "WindowPos"), stored);
    const QString written = SettingsIni().ReadString("TTestWindowForm_Default", "WindowPos");
    EXPECT_FALSE(written.isEmpty());
    EXPECT_NE(written, stored);
}

TEST_F(CrossTableViewTest, CancelledChoiceOpensNothing)
{
    EXPECT_EQ(OpenCrossTableView("$$WCancel$$"), nullptr);
    // allWidgets also lists hidden widgets, so a window created but never shown would be found
    // too.
    for (QWidget *w : QApplication::allWidgets())
        EXPECT_EQ(qobject_cast<TTestWindowForm *>(w), nullptr);
}

} // namespace
