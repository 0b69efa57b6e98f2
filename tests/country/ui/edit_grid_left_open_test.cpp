// Edit grids left in ways the other grid tests do not take: the window closed with a cell still
// open, "Neu" over a refused row, "Neu" then "Löschen", and a navigator button pressed with a cell open.

#include "core/fixtures/log_db_fixture.h"
#include "country/country_fixture.h"
#include "country/ui/band_mode_editor_form.h"
#include "country/ui/band_plan_form.h"
#include "country/ui/info_table_editor.h"
#include "country/ui/language_editor.h"
#include "support/widget_probe.h"

#include "core/base/settings_file.h"
#include "core/db/ado_connection.h"
#include "country/band_list.h"
#include "country/country_db.h"
#include "country/mode_list.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace tnk::test;

namespace grid_left_open {

// Sends the press and release to the viewport, because an item view takes its mouse events there
// and not on its own frame. Row and column are counted from 0 in the model. A failed ASSERT
// returns from this helper only: the failure is recorded, but the calling test runs on.
void clickCell(QTableView *grid, int row, int column)
{
    const QModelIndex index = grid->model()->index(row, column);
    ASSERT_TRUE(index.isValid()) << row;
    // Scrolling comes first because visualRect gives viewport coordinates, and for a row scrolled
    // out of view its centre would lie outside the viewport.
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    const QPointF global = grid->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    // The last but one argument is the buttons still held after the event: the left one on the
    // press, none on the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
}

// types into the current cell; Return only when asked
void typeCell(QTableView *grid, const QString &text, bool enter = true)
{
    // The first key goes to the grid, which opens the cell's editor with it; the rest must go to
    // that editor. "QQ9M" is sent as "Q" to the grid and "Q9M" to the editor.
    KeyClicks(grid, text.left(1));
    QWidget *editor = grid->indexWidget(grid->currentIndex());
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    KeyClicks(editor, text.mid(1));
    if (enter)
        KeyClick(editor, Qt::Key_Return);
    // Return hands the editor's text over through a queued call, so the model has it only after
    // the events are processed. With enter false the text stays in the open editor.
    QCoreApplication::processEvents();
}

QString cell(QTableView *grid, int row, int column = 0)
{
    return grid->model()->index(row, column).data().toString();
}

// Takes the first field of each record in the order the query gives them; no records give an empty
// list.
QStringList col(tnk::jet::Connection &db, const QString &sql)
{
    QStringList values;
    tnk::jet::Query q = db.query(sql);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

// Uses key presses rather than setText, since QLineEdit emits textEdited only for a user's edit.
// The number of Backspaces is fixed from the length at the start, so a field that refuses to
// shrink cannot make the loop endless.
void typeField(QLineEdit *field, const QString &text)
{
    field->setFocus();
    KeyClick(field, Qt::Key_End);
    for (qsizetype i = field->text().size(); i > 0; --i)
        KeyClick(field, Qt::Key_Backspace);
    KeyClicks(field, text);
}

class Probe : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog(true);
        FreeBandList();
        FreeModeList();
        WriteCountryFixture(home->file("ctry.mdb"), true);
        CtryLanguageID() = 2;
        ASSERT_TRUE(GetCtryDBForm().OpenCTRYDB(SettingsIni(), home->file("ctry.mdb"), false));
        // Languages 3 and 4 go in through the connection OpenCTRYDB has set up.
        // LanguageNewThenDelete clicks row 2 and so needs at least three languages.
        GetCtryDBConnection().Execute("INSERT INTO Language_Tab (ID, [Language]) VALUES (3, 'Francais')");
        GetCtryDBConnection().Execute("INSERT INTO Language_Tab (ID, [Language]) VALUES (4, 'Italiano')");
        defaultAnswer = TMsgBox::Yes;
    }
    void TearDown() override
    {
        // Windows go before the lists and the country database they work on. The editor from
        // ShowInfoTableEdit is not held in window, so the loop closes it.
        window.reset();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TTNKFormBase *>(w))
                w->close();
        // No event loop runs here, so deletions put off by closing a window are carried out by
        // hand before the database is taken down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeBandList();
        FreeModeList();
        DestroyCtryDBForm();
        DataModuleTest::TearDown();
    }
    QStringList bands() { return col(MainConnection().Jet(), QStringLiteral("SELECT BAND FROM BANDS")); }
    // Owns the form under test; the tests' raw pointer f stays usable until this is reset.
    std::unique_ptr<QWidget> window;
};

// A cell typed into and not left counts as an unsaved row when the window's close button is pressed.
TEST_F(Probe, BandCellTypedThenClosedAsks)
{
    auto *f = new TBandModeForm(TBandModeEditor::BandKind);
    window.reset(f);
    f->resize(640, 480);
    f->show();
    auto *grid = control<QTableView>(f, "DBGrid1");
    clickCell(grid, 1, 0);
    typeCell(grid, QStringLiteral("QQ9M"), false);
    // Counted after the typing, so that only boxes raised by closing make the number grow.
    const size_t before = boxes.size();
    answers = {TMsgBox::No};
    f->close();
    EXPECT_GT(boxes.size(), before) << "closing drops the typed row without asking";
    EXPECT_TRUE(f->isVisible());

    // "Yes" to the save question keeps what was typed.
    answers = {TMsgBox::Yes};
    // The first close was answered "No" and left the window open with its edit, so this one starts
    // from the same unsaved row.
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(bands().contains(QStringLiteral("QQ9M"))) << bands().join(u',').toStdString();
}

// "Neu" over a row whose mode is refused: the refusal is told once and the row stays for correction.
TEST_F(Probe, BandPlanNewWithRefusedEdit)
{
    auto *f = new TbandplanForm;
    window.reset(f);
    f->resize(640, 480);
    f->show();
    auto *grid = control<QTableView>(f, "DBGrid1");
    clickCell(grid, 1, 0);
    typeField(control<QLineEdit>(f, "ModeEdit"), QStringLiteral("NOSUCH"));
    const size_t before = boxes.size();
    bool threw = false;
    try {
        control<QPushButton>(f, "NewBtn")->click();
    } catch (const std::exception &) {
        threw = true;
    }
    EXPECT_FALSE(threw) << "the refusal leaves the button as an exception";
    // Exactly one box: an unchanged count would mean a silent refusal, two more that it was told
    // twice.
    EXPECT_EQ(boxes.size(), before + 1) << boxTexts().join(u'/').toStdString();
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

// "Neu" then "Löschen" drops the new row only.
TEST_F(Probe, LanguageNewThenDelete)
{
    auto *f = new TaddlangForm;
    window.reset(f);
    f->show();
    auto *grid = control<QTableView>(f, "DBGrid1");
    const auto langs = [] {
        return col(GetCtryDBConnection().Jet(), QStringLiteral("SELECT LANGUAGE FROM LANGUAGE_TAB"));
    };
    // The whole list is compared, so both a stored language lost and a new row left behind make
    // the test fail.
    const QStringList before = langs();
    clickCell(grid, 2, 0);
    control<QPushButton>(f, "NewBtn")->click();
    control<QPushButton>(f, "DeleteBtn")->click();
    EXPECT_EQ(langs(), before) << "Neu then Löschen deleted a stored language";
}

class InfoProbe : public Probe {
protected:
    TInfoEditDlg *open(const QString &table)
    {
        TInfoEditDlg *w = ShowInfoTableEdit(QStringLiteral("Default"));
        QCoreApplication::sendPostedEvents(w);
        w->resize(727, 346);
        w->show();
        auto *tables = control<QComboBox>(w, "TabnameBox");
        // Each Down key moves one entry on. The count limits the presses, so a table missing from
        // the box ends the loop and fails the check below.
        for (int i = 0; i < tables->count() && w->CurrentTable() != table; ++i)
            KeyClick(tables, Qt::Key_Down);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_EQ(w->CurrentTable(), table);
        return w;
    }
    int count(const QString &where)
    {
        return Scalar(QStringLiteral("SELECT count(*) FROM INF_IOTA WHERE ") + where).toInt();
    }
};

// A navigator button pressed while a cell is still open, in a window that keeps the focus in the cell:
// the row the grid then highlights is the one "-" deletes.
TEST_F(InfoProbe, NextThenDeleteWithCellOpen)
{
    Exec(QStringLiteral("Create Table INF_IOTA (IOTA Varchar(10) NOT NULL, Name Varchar(60), "
                        "CONSTRAINT PK_INF_IOTA PRIMARY KEY (IOTA))"));
    for (const char *v : {"AF-001", "AS-002", "EU-005", "NA-010", "OC-020"})
        Exec(QStringLiteral("Insert into INF_IOTA values (\"%1\", \"n\")").arg(QLatin1String(v)));
    TInfoEditDlg *w = open(QStringLiteral("INF_IOTA"));
    auto *grid = control<QTableView>(w, "InfGrid");
    clickCell(grid, 1, 1);
    grid->setFocus();
    typeCell(grid, QStringLiteral("A1"), false);
    control<QPushButton>(w, "NavNext")->click();
    // Read before the deletion, after which the current index may stand for another row.
    const QString highlighted = cell(grid, grid->currentIndex().row(), 0);
    answers = {TMsgBox::Yes};
    control<QPushButton>(w, "NavDelete")->click();
    EXPECT_EQ(count(QStringLiteral("IOTA=\"%1\"").arg(highlighted)), 0) << "the highlighted row stays";
    // Also proves that "next" moved: had the grid stayed on AS-002, that row would be the
    // highlighted one, and the two counts could not both hold.
    EXPECT_EQ(count(QStringLiteral("IOTA=\"AS-002\"")), 1) << "the row typed into was deleted";
}

// The navigator's edit button puts the chosen row into editing and hands the focus to the grid, so
// that what is typed next goes into the row's cell.
TEST_F(InfoProbe, EditButtonThenTypeIntoGrid)
{
    Exec(QStringLiteral("Create Table INF_IOTA (IOTA Varchar(10) NOT NULL, Name Varchar(60), "
                        "CONSTRAINT PK_INF_IOTA PRIMARY KEY (IOTA))"));
    for (const char *v : {"AF-001", "AS-002", "EU-005"})
        Exec(QStringLiteral("Insert into INF_IOTA values (\"%1\", \"n\")").arg(QLatin1String(v)));
    TInfoEditDlg *w = open(QStringLiteral("INF_IOTA"));
    QWidget *top = w->window();
    top->activateWindow();
    // focusWidget reports a widget only while a window of the program is active, so the focus
    // checks below need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    auto *grid = control<QTableView>(w, "InfGrid");
    clickCell(grid, 1, 1);
    // Takes the focus off the grid, so that finding it there after the click shows the button
    // moved it.
    control<QLineEdit>(w, "DirectoryEdit")->setFocus();
    control<QPushButton>(w, "NavEdit")->click();
    EXPECT_EQ(w->INFTable().State(), tnk::dataset::DataSetState::Edit);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    KeyClicks(grid, QStringLiteral("X"));
    QWidget *editor = grid->indexWidget(grid->currentIndex());
    ASSERT_NE(editor, nullptr) << "typing into the grid opened no cell";
    KeyClicks(editor, QStringLiteral("yz"));
    // Pressed with the editor still open: "X" opened the cell and "yz" followed, so the post has
    // to fetch "Xyz" from the editor to replace the stored "n".
    control<QPushButton>(w, "NavPost")->click();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM INF_IOTA WHERE IOTA=\"AS-002\"")).toString(),
              QStringLiteral("Xyz"));
    EXPECT_EQ(QApplication::focusWidget(), grid) << "the focus left the grid after a navigator button";
}

} // namespace grid_left_open
