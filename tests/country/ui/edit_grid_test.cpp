// The editing grids of the band, mode, band-plan and language editors and of the information-table
// editor, driven with the mouse and the keyboard: a row edited and left for another is posted before
// the other row becomes current, so that "Löschen" deletes the row the user clicked; a refused row
// stays current; "+" and typing add a row.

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
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tnk::test;

namespace {

// A left click on the grid's cell, as the mouse gives it.
void clickCell(QTableView *grid, int row, int column)
{
    const QModelIndex index = grid->model()->index(row, column);
    ASSERT_TRUE(index.isValid()) << row;
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    const QPointF global = grid->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
}

// Types into the grid's current cell: the first key opens the cell's editor, the rest go to it, and
// Return leaves the cell unless it is to stay open.
void typeIntoCell(QTableView *grid, const QString &text, bool leave = true)
{
    ASSERT_FALSE(text.isEmpty());
    KeyClicks(grid, text.left(1));
    QWidget *editor = grid->indexWidget(grid->currentIndex());
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    KeyClicks(editor, text.mid(1));
    if (leave)
        KeyClick(editor, Qt::Key_Return);
    // the cell's editor hands its text over on the next pass of the event loop
    QCoreApplication::processEvents();
}

QString cellText(QTableView *grid, int row, int column = 0)
{
    return grid->model()->index(row, column).data().toString();
}

// The row as the stored rows are listed: its first column, and the key column after a "|".
QString rowText(QTableView *grid, int row, int keyColumn)
{
    return keyColumn < 0 ? cellText(grid, row) : cellText(grid, row) + u'|' + cellText(grid, row, keyColumn);
}

QStringList columnValues(tnk::jet::Connection &db, const QString &sql)
{
    QStringList values;
    tnk::jet::Query q = db.query(sql);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

class EditGridTest : public DataModuleTest {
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
        // languages enough for two rounds of deleting one
        GetCtryDBConnection().Execute("INSERT INTO Language_Tab (ID, [Language]) VALUES (3, 'Francais')");
        GetCtryDBConnection().Execute("INSERT INTO Language_Tab (ID, [Language]) VALUES (4, 'Italiano')");
        defaultAnswer = TMsgBox::Yes;
    }
    void TearDown() override
    {
        window.reset();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TTNKFormBase *>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeBandList();
        FreeModeList();
        DestroyCtryDBForm();
        DataModuleTest::TearDown();
    }
    std::unique_ptr<QWidget> window;
};

// One editor window: how to open it, the text its first column takes and one it refuses, and the
// first column as stored.
struct EditorCase {
    const char *name;
    // a second column that tells rows of the same first column apart; -1 when none is needed
    int keyColumn;
    // the field under the grid bound to the first column
    const char *field;
    std::function<QWidget *()> open;
    // a text the first column takes in place of the one shown; each of the two differs from the other
    std::function<QString(const QString &shown)> goodText;
    QString refusedText;
    std::function<QStringList()> stored;
};

std::vector<EditorCase> editorCases()
{
    const auto logColumn = [](const char *sql) {
        return [sql] { return columnValues(MainConnection().Jet(), QString::fromLatin1(sql)); };
    };
    return {
        {"band editor", -1, "BandEdit", [] { return new TBandModeForm(TBandModeEditor::BandKind); },
         [](const QString &shown) {
             return shown == QLatin1String("QQ9M") ? QStringLiteral("QQ7M") : QStringLiteral("QQ9M");
         },
         QStringLiteral("  "), logColumn("SELECT BAND FROM BANDS")},
        // the band plan takes a mode of the mode list only, in any case (before the mode editor's turn
        // deletes modes)
        {"band-plan editor", 1, "ModeEdit", [] { return new TbandplanForm; },
         [](const QString &shown) {
             return (shown.compare(QLatin1String("RTTY"), Qt::CaseInsensitive) == 0 ? QStringLiteral("cw")
                                                                                    : QStringLiteral("rtty"));
         },
         QStringLiteral("NOSUCHMODE"), logColumn("SELECT MODE & '|' & LOW_FREQ FROM BANDPLAN")},
        {"mode editor", -1, "ModeEdit", [] { return new TBandModeForm(TBandModeEditor::ModeKind); },
         [](const QString &shown) {
             return shown == QLatin1String("QQMODE") ? QStringLiteral("QQMODF") : QStringLiteral("QQMODE");
         },
         QStringLiteral("  "), logColumn("SELECT MODE FROM MODES")},
        {"language editor", -1, "LanguageEdit", [] { return new TaddlangForm; },
         [](const QString &shown) {
             return shown == QLatin1String("Englisch") ? QStringLiteral("Inglese")
                                                       : QStringLiteral("Englisch");
         },
         QStringLiteral("  "),
         [] {
             return columnValues(GetCtryDBConnection().Jet(),
                                 QStringLiteral("SELECT LANGUAGE FROM LANGUAGE_TAB"));
         }},
    };
}

// Typing over the text of the field bound to the grid's first column.
void typeIntoField(QLineEdit *field, const QString &text)
{
    KeyClick(field, Qt::Key_End);
    for (qsizetype i = field->text().size(); i > 0; --i)
        KeyClick(field, Qt::Key_Backspace);
    KeyClicks(field, text);
}

TEST_F(EditGridTest, LoeschenDeletesTheClickedRowAndKeepsTheEditedOne)
{
    for (const EditorCase &c : editorCases())
        for (const bool inCell : {true, false}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(inCell ? "typed into the cell" : "typed into the field");
            window.reset(c.open());
            window->resize(640, 480);
            window->show();
            auto *grid = control<QTableView>(window.get(), "DBGrid1");
            ASSERT_GE(grid->model()->rowCount(), 3);
            const QString edited = rowText(grid, 1, c.keyColumn);
            const QString clicked = rowText(grid, 2, c.keyColumn);
            const QString typed = c.goodText(cellText(grid, 1));
            const int before = int(c.stored().size());

            clickCell(grid, 1, 0);
            if (inCell)
                typeIntoCell(grid, typed);
            else
                typeIntoField(control<QLineEdit>(window.get(), c.field), typed);
            clickCell(grid, 2, 0);
            EXPECT_EQ(grid->currentIndex().row(), 2) << boxTexts().join(u'/').toStdString();
            control<QPushButton>(window.get(), "DeleteBtn")->click();

            const QStringList now = c.stored();
            EXPECT_EQ(now.size(), before - 1);
            EXPECT_FALSE(now.contains(clicked)) << clicked.toStdString() << " is still there";
            const QString typedRow = c.keyColumn < 0 ? typed : typed + u'|' + cellText(grid, 1, c.keyColumn);
            EXPECT_TRUE(now.contains(typedRow, Qt::CaseInsensitive))
                << "the edit of " << edited.toStdString() << " is lost";
            EXPECT_FALSE(now.contains(edited, Qt::CaseInsensitive));
            EXPECT_EQ(cellText(grid, 1).toUpper(), typed.toUpper());
            window.reset();
        }
}

TEST_F(EditGridTest, ARefusedRowStaysCurrentWithItsEdit)
{
    for (const EditorCase &c : editorCases()) {
        SCOPED_TRACE(c.name);
        window.reset(c.open());
        window->resize(640, 480);
        window->show();
        auto *grid = control<QTableView>(window.get(), "DBGrid1");
        const QString edited = rowText(grid, 1, c.keyColumn);
        const QStringList before = c.stored();
        const size_t shown = boxes.size();

        clickCell(grid, 1, 0);
        typeIntoCell(grid, c.refusedText);
        clickCell(grid, 2, 0);
        EXPECT_GT(boxes.size(), shown) << "the refusal is not told";
        EXPECT_EQ(grid->currentIndex().row(), 1);
        EXPECT_EQ(cellText(grid, 1), c.refusedText);
        EXPECT_EQ(c.stored(), before);

        // The row the user sees chosen is the one the buttons act on: "Löschen" drops the edited row.
        const QString other = rowText(grid, 2, c.keyColumn);
        control<QPushButton>(window.get(), "DeleteBtn")->click();
        EXPECT_TRUE(c.stored().contains(other)) << other.toStdString() << " was deleted";
        EXPECT_FALSE(c.stored().contains(edited));
        window.reset();
    }
}

TEST_F(EditGridTest, InfoTableEditorAddsARowWithPlusTypingAndPost)
{
    Exec(QStringLiteral("Create Table INF_IOTA (IOTA Varchar(10) NOT NULL, Name Varchar(60), "
                        "CONSTRAINT PK_INF_IOTA PRIMARY KEY (IOTA))"));
    Exec(QStringLiteral("Insert into INF_IOTA values (\"AF-001\", \"Agalega\")"));
    Exec(QStringLiteral("Insert into INF_IOTA values (\"EU-005\", \"Great Britain\")"));
    TInfoEditDlg *w = ShowInfoTableEdit(QStringLiteral("Default"));
    QCoreApplication::sendPostedEvents(w);
    w->resize(727, 346);
    w->show();
    // the table is picked from the box with the arrow key
    auto *tables = control<QComboBox>(w, "TabnameBox");
    for (int i = 0; i < tables->count() && w->CurrentTable() != QLatin1String("INF_IOTA"); ++i)
        KeyClick(tables, Qt::Key_Down);
    ASSERT_EQ(w->CurrentTable(), QStringLiteral("INF_IOTA"));
    auto *grid = control<QTableView>(w, "InfGrid");
    ASSERT_EQ(grid->model()->rowCount(), 2);

    control<QPushButton>(w, "NavInsert")->click();
    EXPECT_EQ(grid->model()->rowCount(), 3);
    const int added = grid->currentIndex().row();
    typeIntoCell(grid, QStringLiteral("OC-001"));
    clickCell(grid, added, 1);
    typeIntoCell(grid, QStringLiteral("Australia"));
    control<QPushButton>(w, "NavPost")->click();
    EXPECT_EQ(boxTexts(), QStringList());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM INF_IOTA WHERE IOTA = \"OC-001\"")).toString(),
              QStringLiteral("Australia"));

    // A second row typed after "+" is posted by a click on another row, which then is the one
    // "Löschen" asks about and deletes.
    control<QPushButton>(w, "NavInsert")->click();
    const int second = grid->currentIndex().row();
    clickCell(grid, second, 0);
    typeIntoCell(grid, QStringLiteral("NA-001"));
    clickCell(grid, second, 1);
    typeIntoCell(grid, QStringLiteral("Bermuda"));
    int clicked = -1;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (cellText(grid, row) == QLatin1String("AF-001"))
            clicked = row;
    ASSERT_GE(clicked, 0);
    clickCell(grid, clicked, 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM INF_IOTA WHERE IOTA = \"NA-001\"")).toString(),
              QStringLiteral("Bermuda"))
        << boxTexts().join(u'/').toStdString();
    answers = {TMsgBox::Yes};
    control<QPushButton>(w, "NavDelete")->click();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM INF_IOTA WHERE IOTA = \"AF-001\"")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM INF_IOTA")).toInt(), 3);
}

// A cell typed into and not left, then the window closed or another button pressed.
class CellLeftOpenTest : public EditGridTest {
protected:
    QStringList bands()
    {
        return columnValues(MainConnection().Jet(), QStringLiteral("SELECT BAND FROM BANDS"));
    }
};

TEST_F(CellLeftOpenTest, ABandTypedIntoACellAndClosedIsAskedForAndSavedOnYes)
{
    auto *f = new TBandModeForm(TBandModeEditor::BandKind);
    window.reset(f);
    f->resize(640, 480);
    f->show();
    auto *grid = control<QTableView>(f, "DBGrid1");
    clickCell(grid, 1, 0);
    typeIntoCell(grid, QStringLiteral("QQ9M"), false);
    const size_t before = boxes.size();
    answers = {TMsgBox::No};
    f->close();
    EXPECT_GT(boxes.size(), before) << "closing drops the typed row without asking";
    EXPECT_TRUE(f->isVisible());

    // "Yes" to the save question keeps what was typed.
    answers = {TMsgBox::Yes};
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(bands().contains(QStringLiteral("QQ9M"))) << bands().join(u',').toStdString();
}

// "Neu" over a row whose mode is refused: the refusal is told once and the row stays for correction.
TEST_F(CellLeftOpenTest, NeuOverARefusedBandPlanRowTellsOnceAndKeepsTheRow)
{
    auto *f = new TbandplanForm;
    window.reset(f);
    f->resize(640, 480);
    f->show();
    auto *grid = control<QTableView>(f, "DBGrid1");
    clickCell(grid, 1, 0);
    typeIntoField(control<QLineEdit>(f, "ModeEdit"), QStringLiteral("NOSUCH"));
    const size_t before = boxes.size();
    bool threw = false;
    try {
        control<QPushButton>(f, "NewBtn")->click();
    } catch (const std::exception &) {
        threw = true;
    }
    EXPECT_FALSE(threw) << "the refusal leaves the button as an exception";
    EXPECT_EQ(boxes.size(), before + 1) << boxTexts().join(u'/').toStdString();
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

// "Neu" then "Löschen" drops the new row only.
TEST_F(CellLeftOpenTest, NeuThenLoeschenDropsOnlyTheNewLanguage)
{
    auto *f = new TaddlangForm;
    window.reset(f);
    f->show();
    auto *grid = control<QTableView>(f, "DBGrid1");
    const auto langs = [] {
        return columnValues(GetCtryDBConnection().Jet(), QStringLiteral("SELECT LANGUAGE FROM LANGUAGE_TAB"));
    };
    const QStringList before = langs();
    clickCell(grid, 2, 0);
    control<QPushButton>(f, "NewBtn")->click();
    control<QPushButton>(f, "DeleteBtn")->click();
    EXPECT_EQ(langs(), before) << "Neu then Löschen deleted a stored language";
}

// "Auffrischen" with a name typed and not saved: the name is saved first and the table read again; a
// blank name is refused, told, and stays in the row for correction.
TEST_F(CellLeftOpenTest, AuffrischenSavesTheTypedLanguageFirst)
{
    const auto langs = [] {
        return columnValues(GetCtryDBConnection().Jet(), QStringLiteral("SELECT LANGUAGE FROM LANGUAGE_TAB"));
    };
    const struct {
        const char *how;
        bool inCell;
        QString typed;
        bool saved;
    } cases[] = {{"typed into the field", false, QStringLiteral("Inglese"), true},
                 {"typed into the cell", true, QStringLiteral("Anglais"), true},
                 {"blank typed into the field", false, QStringLiteral("  "), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        auto *f = new TaddlangForm;
        window.reset(f);
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        auto *grid = control<QTableView>(f, "DBGrid1");
        const QStringList before = langs();
        ASSERT_FALSE(before.contains(c.typed));
        const QString old = cellText(grid, 1);
        clickCell(grid, 1, 0);
        if (c.inCell) {
            grid->setFocus();
            typeIntoCell(grid, c.typed, false);
        } else {
            auto *field = control<QLineEdit>(f, "LanguageEdit");
            field->setFocus();
            typeIntoField(field, c.typed);
        }
        const size_t shown = boxes.size();
        auto *refresh = control<QPushButton>(f, "RefreshBtn");
        MouseClick(refresh, refresh->rect().center());
        if (c.saved) {
            EXPECT_EQ(boxTexts().mid(int(shown)), QStringList());
            EXPECT_TRUE(langs().contains(c.typed)) << langs().join(u',').toStdString();
            EXPECT_FALSE(langs().contains(old)) << "the row was added, not renamed";
            EXPECT_FALSE(f->LangTab.IsEditing());
        } else {
            EXPECT_EQ(boxes.size(), shown + 1) << "the refusal is not told";
            EXPECT_EQ(langs(), before);
            EXPECT_TRUE(f->LangTab.IsEditing()) << "the typed row was dropped";
        }
        EXPECT_EQ(cellText(grid, 1), c.typed);
        window.reset();
    }
}

class InfoEditorCellLeftOpenTest : public CellLeftOpenTest {
protected:
    TInfoEditDlg *open(const QString &table)
    {
        TInfoEditDlg *w = ShowInfoTableEdit(QStringLiteral("Default"));
        QCoreApplication::sendPostedEvents(w);
        w->resize(727, 346);
        w->show();
        auto *tables = control<QComboBox>(w, "TabnameBox");
        for (int i = 0; i < tables->count() && w->CurrentTable() != table; ++i)
            KeyClick(tables, Qt::Key_Down);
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
TEST_F(InfoEditorCellLeftOpenTest, ANavigatorButtonTakesTheOpenCellBeforeLoeschen)
{
    Exec(QStringLiteral("Create Table INF_IOTA (IOTA Varchar(10) NOT NULL, Name Varchar(60), "
                        "CONSTRAINT PK_INF_IOTA PRIMARY KEY (IOTA))"));
    for (const char *v : {"AF-001", "AS-002", "EU-005", "NA-010", "OC-020"})
        Exec(QStringLiteral("Insert into INF_IOTA values (\"%1\", \"n\")").arg(QLatin1String(v)));
    TInfoEditDlg *w = open(QStringLiteral("INF_IOTA"));
    auto *grid = control<QTableView>(w, "InfGrid");
    clickCell(grid, 1, 1);
    grid->setFocus();
    typeIntoCell(grid, QStringLiteral("A1"), false);
    control<QPushButton>(w, "NavNext")->click();
    const QString highlighted = cellText(grid, grid->currentIndex().row(), 0);
    answers = {TMsgBox::Yes};
    control<QPushButton>(w, "NavDelete")->click();
    EXPECT_EQ(count(QStringLiteral("IOTA=\"%1\"").arg(highlighted)), 0) << "the highlighted row stays";
    EXPECT_EQ(count(QStringLiteral("IOTA=\"AS-002\"")), 1) << "the row typed into was deleted";
}

// The navigator's edit button puts the chosen row into editing and hands the focus to the grid, so
// that what is typed next goes into the row's cell.
TEST_F(InfoEditorCellLeftOpenTest, TheEditButtonHandsTheRowToTheGridForTyping)
{
    Exec(QStringLiteral("Create Table INF_IOTA (IOTA Varchar(10) NOT NULL, Name Varchar(60), "
                        "CONSTRAINT PK_INF_IOTA PRIMARY KEY (IOTA))"));
    for (const char *v : {"AF-001", "AS-002", "EU-005"})
        Exec(QStringLiteral("Insert into INF_IOTA values (\"%1\", \"n\")").arg(QLatin1String(v)));
    TInfoEditDlg *w = open(QStringLiteral("INF_IOTA"));
    QWidget *top = w->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    auto *grid = control<QTableView>(w, "InfGrid");
    clickCell(grid, 1, 1);
    control<QLineEdit>(w, "DirectoryEdit")->setFocus();
    control<QPushButton>(w, "NavEdit")->click();
    EXPECT_EQ(w->INFTable().State(), tnk::dataset::DataSetState::Edit);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    KeyClicks(grid, QStringLiteral("X"));
    QWidget *editor = grid->indexWidget(grid->currentIndex());
    ASSERT_NE(editor, nullptr) << "typing into the grid opened no cell";
    KeyClicks(editor, QStringLiteral("yz"));
    control<QPushButton>(w, "NavPost")->click();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM INF_IOTA WHERE IOTA=\"AS-002\"")).toString(),
              QStringLiteral("Xyz"));
    EXPECT_EQ(QApplication::focusWidget(), grid) << "the focus left the grid after a navigator button";
}

} // namespace
