/*
 * Tests how a database grid keeps its column layout in a .RPG text file and how the layout dialog
 * edits that layout. The fixture supplies a one-row QSO table in a temporary folder and points the
 * grid environment's shared hooks at that folder. A typical layout test attaches a grid, opens the
 * data set so that columns exist, changes them through ColumnAt and destroys the grid, which
 * writes the file; a second grid of the same file name shows what was read back. The dialog tests
 * name their layout "-" so that no file is left, and answer font and colour choosers through the
 * RunDialog hook.
 */
#include "platform/grid/widgets/db_grid.h"
#include "platform/grid/widgets/grid_layout_dialog.h"

#include <QColorDialog>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace tnk;
using tnk::grid::TDBGridColumn;
using tnk::grid::TTKDBGrid;

namespace {

// Leaves the data set closed after SetUp, so that a test can attach its grid first and see the
// columns and the layout arrive with Open. The grid environment is shared by all grids, so it is
// filled before and reset after each test.
class DBGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp, and gtest then skips the test body instead of
        // running it without a database.
        ASSERT_TRUE(dir.isValid());
        db.open(dir.filePath("grid.db"), jet::OpenMode::CreateNew);
        db.execute("CREATE TABLE QSO (NR INTEGER NOT NULL PRIMARY KEY, [CALL] TEXT(15), POWER DOUBLE, "
                   "QDATE DATETIME, [NOTE] TEXT(20))");
        db.execute("INSERT INTO QSO VALUES (1, 'DL1ABC', 12.5, #03/04/2021 10:20:00#, 'x')");
        ds.SetConnection(&db);
        ds.SetSQL("SELECT * FROM QSO ORDER BY NR");
        // The folder is put straight in front of the file name, so it has to end with a slash.
        grid::DBGridEnvironment().LayoutFolder = [this] { return dir.path() + "/"; };
        // A font text with commas in it, as the program's is, so that the quoting is exercised.
        grid::DBGridEnvironment().FontText = [](const QFont &f, const QColor &c) {
            // A bold font in QColor(200, 0, 0) becomes "1,#c80000," and the family name. A layout
            // line separates its own fields with commas too, so this text must come back from the
            // file as one field.
            return QString("%1,%2,%3").arg(f.bold() ? 1 : 0).arg(c.name(), f.family());
        };
        grid::DBGridEnvironment().ReadFontText = [](const QString &text, QFont &f, QColor &c) {
            const QStringList p = text.split(',');
            // A family name with a comma in it would give more than three parts and be refused,
            // leaving font and colour as they were.
            if (p.size() != 3)
                return false;
            f.setBold(p[0] == "1");
            c = QColor(p[1]);
            f.setFamily(p[2]);
            return true;
        };
    }
    // The layout hook captures this fixture and must not outlive it. The grids a test holds as
    // locals are destroyed before this runs, so they still write their layouts with the hooks in
    // place.
    void TearDown() override { grid::ResetDBGridEnvironment(); }

    // Names the grid and its layout before attaching the data set, because the layout is applied
    // when columns are built: at once if ds is already open, otherwise at the next Open. A null
    // layout leaves the file name to the grid itself, while "-" is a name with a meaning of its
    // own. The grid keeps using ds, which as a fixture member outlives it.
    std::unique_ptr<TTKDBGrid> MakeGrid(const QString &layout)
    {
        auto g = std::make_unique<TTKDBGrid>();
        g->setObjectName("Grid");
        if (!layout.isNull())
            g->SetLayOutFileName(layout);
        g->SetDataSet(&ds);
        return g;
    }
    // Lists the fields by position from the left, hidden columns included, so it shows the effect
    // of MoveColumn but not of Visible.
    QStringList Fields(const TTKDBGrid &g)
    {
        QStringList names;
        for (int p = 0; p < g.ColumnCount(); ++p)
            names << g.ColumnAt(p).FieldName;
        return names;
    }
    // A missing file and an empty one both give an empty array, so a test that needs to tell them
    // apart has to ask QFile::exists.
    QByteArray FileText(const QString &name)
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared first and therefore destroyed last: the folder is removed after the data set and
    // the connection to the database inside it are gone.
    QTemporaryDir dir;
    jet::Connection db;
    dataset::TDataSet ds;
};

TEST_F(DBGridTest, EveryColumnPropertySurvivesWritingAndReading)
{
    const QString file = dir.filePath("Layout");
    {
        auto g = MakeGrid(file);
        // The grid has no columns to change before the data set is open.
        ds.Open();
        ASSERT_EQ(Fields(*g), QStringList({"NR", "CALL", "POWER", "QDATE", "NOTE"}));
        // NR, CALL, POWER, QDATE, NOTE becomes POWER, NR, CALL, QDATE, NOTE. Columns are found by
        // field name below, since their positions have shifted.
        g->MoveColumn(2, 0); // POWER first
        TDBGridColumn &power = g->ColumnAt(0);
        power.Width = 123;
        power.DisplayFormat = "#,##0.00";
        power.Alignment = Qt::AlignHCenter;
        power.Color = QColor(10, 20, 30);
        power.Font.setBold(true);
        power.FontColor = QColor(200, 0, 0);
        power.TitleColor = QColor(1, 2, 3);
        g->ColumnAt(g->PositionOfField("CALL")).Title = "Rufzeichen, Gegenstation";
        g->ColumnAt(g->PositionOfField("QDATE")).DisplayFormat = "dd.mm.yyyy hh:nn";
        g->ColumnAt(g->PositionOfField("NOTE")).Visible = false;
        // Set on purpose on a text column: after reading back, the format is expected to be empty.
        g->ColumnAt(g->PositionOfField("NOTE")).DisplayFormat = "0.0"; // text: no format
        // Writing to a column's members does not by itself change what the view shows; this
        // carries the values over to it.
        g->ApplyColumnProperties();
    } // destroying the grid writes the layout
    const QByteArray text = FileText("Layout.RPG");
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.startsWith("POWER=")) << text.constData();
    EXPECT_TRUE(text.endsWith("\r\n"));
    // One line for each of the five columns, the hidden NOTE among them, so that a hidden column
    // keeps its place and its properties.
    EXPECT_EQ(text.count("\r\n"), 5);

    // Closing first makes the second grid build its columns on the next Open, from the fields and
    // the file rather than from anything the first grid held.
    ds.Close();
    auto g = MakeGrid(file);
    ds.Open();
    EXPECT_EQ(Fields(*g), QStringList({"POWER", "NR", "CALL", "QDATE", "NOTE"}));
    const TDBGridColumn &power = g->ColumnAt(0);
    EXPECT_EQ(power.Width, 123);
    // ColumnAt counts positions as shown, while QTableView and the model count sections in their
    // original order. After a move the two differ, so the header translates position 0 into its
    // section.
    EXPECT_EQ(g->columnWidth(g->horizontalHeader()->logicalIndex(0)), 123);
    EXPECT_EQ(power.DisplayFormat, "#,##0.00");
    EXPECT_EQ(power.Alignment, Qt::AlignHCenter);
    EXPECT_EQ(power.Color, QColor(10, 20, 30));
    EXPECT_TRUE(power.Font.bold());
    EXPECT_EQ(power.FontColor, QColor(200, 0, 0));
    EXPECT_EQ(power.TitleColor, QColor(1, 2, 3));
    EXPECT_EQ(g->ColumnAt(2).Title, "Rufzeichen, Gegenstation"); // the comma does not split it
    EXPECT_EQ(g->ColumnAt(1).Alignment, Qt::AlignRight);         // a number as the field shows it
    const TDBGridColumn &note = g->ColumnAt(4);
    EXPECT_FALSE(note.Visible);
    EXPECT_TRUE(g->isColumnHidden(g->horizontalHeader()->logicalIndex(4)));
    EXPECT_TRUE(note.DisplayFormat.isEmpty());
    // what the grid shows
    QAbstractItemModel *m = g->model();
    const int powerColumn = g->horizontalHeader()->logicalIndex(0);
    const int dateColumn = g->horizontalHeader()->logicalIndex(3);
    // The literal #03/04/2021# puts the month first, so it is the 4th of March; in the format, mm
    // after dd is the month and nn the minutes.
    EXPECT_EQ(m->data(m->index(0, dateColumn)).toString(), "04.03.2021 10:20");
    EXPECT_EQ(m->headerData(g->horizontalHeader()->logicalIndex(2), Qt::Horizontal).toString(),
              "Rufzeichen, Gegenstation");
    // Just the start of 12.5 is compared, so the test does not depend on the decimal separator.
    EXPECT_TRUE(m->data(m->index(0, powerColumn)).toString().startsWith("12"));
}

// With "-" as its name the layout still has to survive closing and reopening the data set, though
// nothing may reach the disk.
TEST_F(DBGridTest, DashNameKeepsTheLayoutInMemoryOnly)
{
    auto g = MakeGrid("-");
    ds.Open();
    g->MoveColumn(4, 0);
    g->ColumnAt(0).Width = 77;
    ds.Close();
    // Reopening builds the columns anew; NOTE in front and the width of 77 can come from nowhere
    // but the layout the grid remembers.
    ds.Open();
    EXPECT_EQ(g->ColumnAt(0).FieldName, "NOTE");
    EXPECT_EQ(g->ColumnAt(0).Width, 77);
    g.reset();
    // The list's filter matches part of a name, so a layout file under whatever name would be
    // found.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).filter(".RPG", Qt::CaseInsensitive).isEmpty());
}

// A window that takes the data set away before it goes (or gives the grid another) still leaves the
// layout the operator made; a bare file name lives in the layout folder.
TEST_F(DBGridTest, TheLayoutOutlivesItsDataSet)
{
    auto g = MakeGrid("QuickViewQSOs");
    ds.Open();
    g->ColumnAt(1).Width = 88;
    g->MoveColumn(4, 0);
    // Has the same fields in a different row order. It lives shorter than the fixture, so the grid
    // is detached from it and destroyed while it still exists.
    dataset::TDataSet other;
    other.SetConnection(&db);
    other.SetSQL("SELECT * FROM QSO ORDER BY NR DESC");
    other.Open();
    // The new data set is already open, so its columns are built here, and the layout made on the
    // first data set has to be carried over to them. CALL was at position 1 and is at 2 now that
    // NOTE is in front, hence the search by field name.
    g->SetDataSet(&other);
    EXPECT_EQ(g->ColumnAt(0).FieldName, "NOTE");
    EXPECT_EQ(g->ColumnAt(g->PositionOfField("CALL")).Width, 88);
    // From here the grid has no fields to describe, yet its destructor must write the earlier
    // layout and not an empty one.
    g->SetDataSet(nullptr);
    g.reset();
    EXPECT_TRUE(FileText("QuickViewQSOs.RPG").startsWith("NOTE="));

    // ds was never closed, so attaching it is enough to build the columns and read the file.
    auto again = MakeGrid("QuickViewQSOs");
    EXPECT_EQ(again->ColumnAt(0).FieldName, "NOTE");
    EXPECT_EQ(again->ColumnAt(again->PositionOfField("CALL")).Width, 88);
}

// Neither an explicit SaveLayout nor the destructor may create a file for a grid with a single
// column.
TEST_F(DBGridTest, OneColumnGridIsNeverWritten)
{
    ds.Close();
    ds.SetSQL("SELECT [CALL] FROM QSO");
    auto g = MakeGrid(dir.filePath("Single"));
    ds.Open();
    g->ColumnAt(0).Width = 99;
    g->SaveLayout();
    g.reset();
    EXPECT_FALSE(QFile::exists(dir.filePath("Single.RPG")));
}

// A grid without a layout name of its own builds one from the names of its form and itself, and
// adds the language when the environment supplies one. A report-based grid gets an empty name.
TEST_F(DBGridTest, FileNameFollowsFormGridAndLanguage)
{
    QWidget form;
    form.setObjectName("TQSLRecForm");
    auto *panel = new QWidget(&form);
    auto *g = new TTKDBGrid(panel);
    g->setObjectName("QSOGrid");
    EXPECT_EQ(g->LayOutFileName(), dir.path() + "/TQSLRecForm_QSOGrid");
    g->IsReportBased = true;
    EXPECT_EQ(g->LayOutFileName(), "");
    g->IsReportBased = false;

    // Stands in for a layout saved without a language. Its title "Nummer" would show up in the
    // grid if the file were read by mistake.
    QFile german(dir.filePath("TQSLRecForm_QSOGrid.RPG"));
    ASSERT_TRUE(german.open(QIODevice::WriteOnly));
    german.write("NR=,,,,1,0,40,Nummer,,R\r\n");
    german.close();

    // The name is worked out on each call, so the same grid switches to another file as soon as
    // the hook is set.
    grid::DBGridEnvironment().LanguageName = [] { return QString("English"); };
    EXPECT_EQ(g->LayOutFileName(), dir.path() + "/TQSLRecForm_QSOGrid_English");
    g->SetDataSet(&ds);
    ds.Open();
    EXPECT_EQ(g->ColumnAt(0).Title, "NR"); // the German layout is not read
    // Deleted ahead of its form so that the layout is on disk for the checks below; the parent no
    // longer deletes it then.
    delete g;
    EXPECT_EQ(FileText("TQSLRecForm_QSOGrid.RPG"), "NR=,,,,1,0,40,Nummer,,R\r\n");
    EXPECT_TRUE(FileText("TQSLRecForm_QSOGrid_English.RPG").startsWith("NR="));
}

// A form inside a window of windows keeps the name it has standing free, not the outer window's.
TEST_F(DBGridTest, AFormInsideAnotherWindowNamesItsGridsFile)
{
    // Owns the area, which takes over the dialog in addSubWindow, so one destructor clears up the
    // whole tree.
    QMainWindow outer;
    outer.setObjectName("TMainForm");
    auto *area = new QMdiArea(&outer);
    outer.setCentralWidget(area);
    auto *form = new QDialog;
    form->setObjectName("TStatCellForm");
    auto *g = new TTKDBGrid(new QWidget(form));
    g->setObjectName("DBGrid");
    EXPECT_EQ(g->LayOutFileName(), dir.path() + "/TStatCellForm_DBGrid");
    // Embeds the dialog, after which TMainForm is the top-level window. A name taken from the
    // top-level window would now differ from the one checked before.
    area->addSubWindow(form);
    EXPECT_EQ(g->LayOutFileName(), dir.path() + "/TStatCellForm_DBGrid");
}

// Starting from NR, CALL, POWER, QDATE, NOTE, moving NR to position 2 gives CALL, POWER, NR,
// QDATE, NOTE. CALL asks for the same position and is left where it is; moving it as well would
// give POWER, NR, CALL. In these lines field 5 is the visible flag, field 6 the position and field
// 8 the title.
TEST_F(DBGridTest, PositionUsedTwiceMovesOnlyTheFirstColumn)
{
    QFile f(dir.filePath("Twice.RPG"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // NR and CALL both want position 2; a short line counts its missing fields as empty
    f.write("NR=,,,,1,2,50,Nr.,,\r\nCALL=,,,,1,2\r\nQDATE=,,,,0\r\n");
    f.close();
    auto g = MakeGrid(dir.filePath("Twice"));
    ds.Open();
    EXPECT_EQ(Fields(*g), QStringList({"CALL", "POWER", "NR", "QDATE", "NOTE"}));
    // The full stop of "Nr." is dropped from the title.
    EXPECT_EQ(g->ColumnAt(2).Title, "Nr");
    EXPECT_FALSE(g->ColumnAt(3).Visible);
    EXPECT_TRUE(g->ColumnAt(0).Visible);
}

TEST_F(DBGridTest, LayoutDialogMovesEntriesBetweenTheLists)
{
    // Takes entries through the dialog's four move buttons and checks that the grid's columns
    // follow at once, before the dialog is closed.
    auto g = MakeGrid("-");
    ds.Open();
    for (const char *name : {"NR", "POWER", "QDATE"})
        g->ColumnAt(g->PositionOfField(name)).Visible = false;
    g->ApplyColumnProperties();

    grid::TGridlayoutDlg dlg(g.get());
    ASSERT_EQ(dlg.HiddenList->count(), 3);
    ASSERT_EQ(dlg.ShownList->count(), 2);
    // the hidden list is sorted: NR, POWER, QDATE
    dlg.HiddenList->clearSelection();
    // Picks NR and QDATE and leaves POWER out, so the selection has a gap.
    dlg.HiddenList->item(0)->setSelected(true);
    dlg.HiddenList->item(2)->setSelected(true);
    dlg.ShowBtn->click();
    QStringList shown;
    for (int i = 0; i < dlg.ShownList->count(); ++i)
        shown << dlg.ShownList->item(i)->text();
    EXPECT_EQ(shown, QStringList({"CALL", "NOTE", "QDATE", "NR"})); // arriving in reverse order
    EXPECT_TRUE(g->ColumnAt(g->PositionOfField("NR")).Visible);
    EXPECT_TRUE(g->ColumnAt(g->PositionOfField("QDATE")).Visible);
    ASSERT_EQ(dlg.HiddenList->count(), 1);
    // POWER is still hidden, so there is something left to show.
    EXPECT_TRUE(dlg.ShowBtn->isEnabled());

    // With nothing left in the shown list there is no column to edit either, so the property page
    // is disabled along with the two hide buttons.
    dlg.HideAllBtn->click();
    EXPECT_EQ(dlg.ShownList->count(), 0);
    EXPECT_FALSE(dlg.HideBtn->isEnabled());
    EXPECT_FALSE(dlg.HideAllBtn->isEnabled());
    EXPECT_FALSE(dlg.PropertyPage->isEnabled());
    for (int p = 0; p < g->ColumnCount(); ++p)
        EXPECT_FALSE(g->ColumnAt(p).Visible);

    dlg.ShowAllBtn->click();
    EXPECT_FALSE(dlg.ShowBtn->isEnabled());
    EXPECT_FALSE(dlg.ShowAllBtn->isEnabled());
    dlg.ShownList->clearSelection();
    dlg.ShownList->item(1)->setSelected(true);
    dlg.HideBtn->click();
    EXPECT_EQ(dlg.HiddenList->count(), 1);
    EXPECT_TRUE(dlg.ShowBtn->isEnabled());

    // the page writes a single selected column's properties back when the dialog closes
    dlg.ShownList->clearSelection();
    dlg.ShownList->item(0)->setSelected(true);
    // The entry carries its field name as data; its text is a title, which is about to change, and
    // the column has to be found again afterwards.
    const QString field = dlg.ShownList->item(0)->data(Qt::UserRole).toString();
    // As with a title read from a file, the full stop is to be removed: "Neu.er Titel" is stored
    // as "Neuer Titel".
    dlg.TitleEdit->setText("Neu.er Titel");
    dlg.WidthEdit->setValue(222);
    dlg.findChild<QPushButton *>("OKBtn")->click();
    const TDBGridColumn &c = g->ColumnAt(g->PositionOfField(field));
    EXPECT_EQ(c.Title, "Neuer Titel");
    EXPECT_EQ(c.Width, 222);
}

TEST_F(DBGridTest, SeveralSelectedEntriesShowTheFontAndColourPageOnly)
{
    auto g = MakeGrid("-");
    ds.Open();
    grid::TGridlayoutDlg dlg(g.get());
    // Title and field name make no sense for two columns at once, so both edits show a fixed text
    // instead. That text must not end up as a title when the dialog is accepted, while the font
    // button stays usable.
    dlg.ShownList->item(0)->setSelected(true);
    dlg.ShownList->item(1)->setSelected(true);
    EXPECT_EQ(dlg.FieldEdit->text(), "Schrift und Farbe");
    EXPECT_EQ(dlg.TitleEdit->text(), "Schrift und Farbe");
    EXPECT_FALSE(dlg.TitleEdit->isEnabled());
    EXPECT_TRUE(dlg.findChild<QPushButton *>("FieldFontBtn")->isEnabled());
    dlg.accept(); // nothing written back for several entries
    EXPECT_EQ(g->ColumnAt(0).Title, "NR");
}

// Answers the layout dialog's font and colour choosers as the operator does: picks and presses OK, or
// cancels.
struct FakeChooser {
    QFont font;
    QColor color;
    QColor textColor; // valid: picked with the font chooser's colour button
    bool accept = true;
    int runs = 0;

    // The hook keeps a pointer to this object, so the chooser has to stay alive as long as a
    // dialog may be run.
    void Install()
    {
        grid::DBGridEnvironment().RunDialog = [this](QDialog &d) {
            // Counts nested runs too: a font chooser whose colour button is pressed adds two.
            ++runs;
            if (!accept) {
                d.reject();
                return int(QDialog::Rejected);
            }
            if (auto *f = qobject_cast<QFontDialog *>(&d)) {
                if (textColor.isValid()) {
                    // Pressing the colour button runs this same hook again for a QColorDialog,
                    // which takes its answer from color. The member is therefore swapped for
                    // textColor during the click and put back afterwards.
                    const QColor area = color;
                    color = textColor;
                    f->findChild<QPushButton *>("FontColorBtn")->click();
                    color = area;
                }
                f->setCurrentFont(font);
            } else if (auto *c = qobject_cast<QColorDialog *>(&d))
                c->setCurrentColor(color);
            else
                ADD_FAILURE() << "unexpected dialog";
            d.accept();
            return int(QDialog::Accepted);
        };
    }
};

// Uses EXPECT_NE because gtest's fatal assertions cannot stand in a function that returns a value.
// A missing button is reported by name, but the caller still gets a null pointer.
QPushButton *Btn(QWidget &dlg, const char *name)
{
    auto *b = dlg.findChild<QPushButton *>(name);
    EXPECT_NE(b, nullptr) << name;
    return b;
}

TEST_F(DBGridTest, FontAndColourButtonsDressTheColumnTheGridAndTheEdits)
{
    auto g = MakeGrid("-");
    ds.Open();
    FakeChooser chooser;
    chooser.Install();
    grid::TGridlayoutDlg dlg(g.get());
    // The dialog opens with the first column selected, and the buttons act on the selection.
    ASSERT_EQ(dlg.ShownList->selectedItems().size(), 1);
    ASSERT_EQ(dlg.ShownList->item(0)->text(), "NR");

    // faces that scripts/setup installs, so that the chooser keeps what is picked (DejaVu's italic is not
    // among them)
    chooser.font = QFont("DejaVu Serif", 15, QFont::Bold);
    Btn(dlg, "FieldFontBtn")->click();
    EXPECT_TRUE(g->ColumnAt(0).Font.bold());
    EXPECT_EQ(g->ColumnAt(0).Font.pointSize(), 15);
    EXPECT_EQ(g->ColumnAt(0).Font.family(), "DejaVu Serif");
    EXPECT_TRUE(g->font().bold()); // the grid as a whole
    EXPECT_TRUE(dlg.FieldEdit->font().bold());
    EXPECT_FALSE(g->ColumnAt(0).TitleFont.bold());
    EXPECT_FALSE(g->ColumnAt(1).Font.bold());

    chooser.font = QFont("Liberation Sans", 11, QFont::Normal, true);
    Btn(dlg, "TitleFontBtn")->click();
    EXPECT_TRUE(g->ColumnAt(0).TitleFont.italic());
    EXPECT_TRUE(g->horizontalHeader()->font().italic());
    EXPECT_TRUE(g->ColumnAt(0).Font.bold()); // the field's font stays

    chooser.color = QColor(255, 0, 0);
    Btn(dlg, "FieldColorBtn")->click();
    chooser.color = QColor(255, 255, 0);
    Btn(dlg, "TitleColorBtn")->click();
    EXPECT_EQ(g->ColumnAt(0).Color, QColor(255, 0, 0));
    EXPECT_EQ(g->ColumnAt(0).TitleColor, QColor(255, 255, 0));
    EXPECT_EQ(dlg.FieldEdit->palette().color(QPalette::Base), QColor(255, 0, 0));
    // No column has been moved, so section 0 of the model is still NR.
    EXPECT_EQ(g->model()->data(g->model()->index(0, 0), Qt::BackgroundRole).value<QColor>(),
              QColor(255, 0, 0));
    EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
              QColor(255, 255, 0));
    // Two fonts and two colours so far, one dialog each.
    EXPECT_EQ(chooser.runs, 4);

    // The font chooser also sets the colour the text is drawn in.
    chooser.textColor = QColor(0, 0, 255);
    chooser.font = QFont("DejaVu Serif", 15, QFont::Bold);
    Btn(dlg, "FieldFontBtn")->click();
    EXPECT_EQ(chooser.runs, 6); // the font chooser and its colour dialog
    EXPECT_EQ(g->ColumnAt(0).FontColor, QColor(0, 0, 255));
    EXPECT_EQ(dlg.FieldEdit->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(g->model()->data(g->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
              QColor(0, 0, 255));
    // Made invalid again so that a later font chooser would not press its colour button.
    chooser.textColor = QColor();

    // the next column shows its own font and colour, not those of the one before
    dlg.ShownList->clearSelection();
    dlg.ShownList->item(1)->setSelected(true);
    EXPECT_FALSE(dlg.FieldEdit->font().bold());
    EXPECT_NE(dlg.FieldEdit->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_NE(dlg.TitleEdit->palette().color(QPalette::Base), QColor(255, 255, 0));

    // a cancelled chooser changes nothing
    chooser.accept = false;
    chooser.color = QColor(0, 0, 255);
    Btn(dlg, "FieldColorBtn")->click();
    // The chooser did open, so the unchanged colour is due to the cancel and not to a dead button.
    EXPECT_EQ(chooser.runs, 7);
    EXPECT_FALSE(g->ColumnAt(1).Color.isValid());

    // CALL is the selected entry now, so closing writes the page back to CALL; NR must keep what
    // it was given earlier.
    Btn(dlg, "OKBtn")->click();
    EXPECT_TRUE(g->ColumnAt(0).Font.bold()); // not undone by writing the page back
    EXPECT_EQ(g->ColumnAt(0).Color, QColor(255, 0, 0));
    // Takes the columns' present state into the layout, which Description then returns as the text
    // of one line.
    g->CollectLayout();
    // field 1 is the column colour (0x00BBGGRR), field 4 the title colour
    const QString line = g->Layout().Description("NR");
    // Red (255, 0, 0) is 0x000000FF, or 255; yellow (255, 255, 0) is 0x0000FFFF, or 65535.
    EXPECT_TRUE(line.startsWith("255,")) << line.toStdString();
    EXPECT_TRUE(line.contains(",65535,")) << line.toStdString();
}

TEST_F(DBGridTest, SeveralSelectedColumnsAllTakeTheChosenFontAndColour)
{
    auto g = MakeGrid("-");
    ds.Open();
    FakeChooser chooser;
    chooser.Install();
    grid::TGridlayoutDlg dlg(g.get());
    // The first entry is selected already, so two more make three: columns 0, 1 and 3.
    dlg.ShownList->item(1)->setSelected(true);
    dlg.ShownList->item(3)->setSelected(true);
    ASSERT_EQ(dlg.ShownList->selectedItems().size(), 3);
    chooser.font = QFont("DejaVu Sans", 10, QFont::Bold);
    chooser.color = QColor(0, 128, 0);
    Btn(dlg, "FieldFontBtn")->click();
    Btn(dlg, "TitleColorBtn")->click();
    for (int p : {0, 1, 3}) {
        EXPECT_TRUE(g->ColumnAt(p).Font.bold()) << p;
        EXPECT_EQ(g->ColumnAt(p).TitleColor, QColor(0, 128, 0)) << p;
    }
    // The columns between and after the selected ones must stay as they were.
    for (int p : {2, 4}) {
        EXPECT_FALSE(g->ColumnAt(p).Font.bold()) << p;
        EXPECT_FALSE(g->ColumnAt(p).TitleColor.isValid()) << p;
    }
    dlg.accept();
    EXPECT_TRUE(g->ColumnAt(3).Font.bold());
}

} // namespace
