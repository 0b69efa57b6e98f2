// The information-table windows driven offscreen through their named controls: creation, editor,
// field assignment, viewer and the update of call-based statistics.

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/ado_connection.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "country/ui/info_fields_dialog.h"
#include "country/ui/info_table_create.h"
#include "country/ui/info_table_editor.h"
#include "country/ui/info_update_dialog.h"
#include "country/ui/info_viewer.h"
#include "support/widget_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using tnk::test::DataModuleTest;

using namespace tnk::test;

namespace {

// Mimics a finished user entry without needing the focus. QLineEdit::setText() clears the modified
// flag and does not emit editingFinished, so both are supplied by hand. The flag has to be set
// after the text, or setText() would reset it, and before the signal, so that a handler asking
// isModified() sees an edited field.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    edit->setModified(true);
    emit edit->editingFinished();
}

class InfoWindowTest : public DataModuleTest {
protected:
    // The base class goes first, because the log is opened and the Data path is built on what it
    // has prepared, home among it.
    void SetUp() override
    {
        DataModuleTest::SetUp();
        OpenFixtureLog(true);
        data = home->file(QStringLiteral("Data"));
        QDir().mkpath(data);
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT leaves its window open, so every remaining form is
        // closed here rather than in the tests. Other top-level widgets are left alone.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TTNKFormBase *>(w))
                w->close();
        // Deferred deletions are not carried out by plain processEvents() calls outside a running
        // event loop, so they are flushed explicitly. This has to happen before the base class
        // tears down, or windows deleted on closing would outlive the data they use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataModuleTest::TearDown();
    }
    // Replaces a file of that name if there is one, which lets a test change a layout halfway
    // through. The bytes go out unchanged, so line ends must be given as \r\n by the caller. The
    // file is closed when the function returns and can be read at once. A failed ASSERT ends only
    // this helper, not the calling test.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(data + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString data;
};

// Runs the event loop until the condition holds or the time is up.
template <class F> bool waitFor(F condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    // The condition is tested before any event is processed, so one that already holds returns at
    // once.
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, since the last round of events may have fulfilled the condition just as the
    // time ran out. The condition is therefore called several times and must not change anything
    // itself.
    return condition();
}

// A cell never filled has no item at all. It reads as an empty string here, so the tests cannot
// tell it from a cell holding empty text, and need not.
QString cell(QTableWidget *grid, int row, int column)
{
    return grid->item(row, column) ? grid->item(row, column)->text() : QString();
}

} // namespace

TEST_F(InfoWindowTest, CreationWindowAsANewUserTriesIt)
{
    TInfoTableCreate *w = ShowInfoTableCreate();
    ASSERT_NE(w, nullptr);
    // The second call must hand back the window already open instead of building another.
    EXPECT_EQ(ShowInfoTableCreate(), w) << "one creation window at a time";
    auto *table = control<QComboBox>(w, "TabnameBox");
    auto *grid = control<QTableWidget>(w, "FldGrid");
    // Leaving the field completes the name: IOTA gets the prefix INF_, and the window's utility
    // object takes over the completed name.
    TypeAndLeave(table, QStringLiteral("IOTA"));
    EXPECT_EQ(table->currentText(), QStringLiteral("INF_IOTA"));
    EXPECT_EQ(w->Utility().TableName, QStringLiteral("INF_IOTA"));

    // Names as typed, and the defaults of a row that is left half filled (row r - 1 holds field r).
    const char *typed[] = {"IOTA", "my note", "note", "Rem_1"};
    for (int r = 0; r < 4; ++r) {
        // Making the next row current is also what leaves the previous one, so the rows are walked
        // in order as a user would.
        grid->setCurrentCell(r, 0);
        grid->item(r, 0)->setText(QString::fromUtf8(typed[r]));
    }
    grid->item(0, 1)->setText(QStringLiteral("Varchar"));
    grid->item(0, 2)->setText(QStringLiteral("10"));
    // Leaves row 3, the last one typed, so that its name is treated like the others before the
    // cells are compared.
    grid->setCurrentCell(4, 0);
    // Three names come out changed: the space in "my note" is dropped, "note" is put in brackets,
    // and "Rem_1" loses its underscore.
    EXPECT_EQ(cell(grid, 1, 0), QStringLiteral("mynote"));
    EXPECT_EQ(cell(grid, 2, 0), QStringLiteral("[note]"));
    EXPECT_EQ(cell(grid, 3, 0), QStringLiteral("Rem1"));
    // Type, length and decimals are joined for one comparison: "Char", "0" and "0" give "Char00".
    EXPECT_EQ(cell(grid, 1, 1) + cell(grid, 1, 2) + cell(grid, 1, 3), QStringLiteral("Char00"));

    // Four values for the four fields. The apostrophe in the second one must pass as plain text,
    // or the row looked up at the end would not be there.
    write(QStringLiteral("iota.txt"), "EU-005;Great Britain's;x;y\r\n");
    // No iota.LOT exists at this point, so naming the source file leaves the rows typed above as
    // they are.
    typeInto(control<QLineEdit>(w, "SourceEdt"), data + QStringLiteral("/iota.txt"));
    control<QLineEdit>(w, "KeyFldEdt")->setText(QStringLiteral("1"));
    control<QComboBox>(w, "DelCharBox")->setEditText(QStringLiteral(";"));
    // Replaces the Char/0 defaults of rows 1 to 3. Row 0 already has Varchar and 10.
    for (int r = 1; r < 4; ++r) {
        grid->item(r, 1)->setText(QStringLiteral("Varchar"));
        grid->item(r, 2)->setText(QStringLiteral("40"));
    }
    // The button does two things checked below: it shows the statement in the memo, and it writes
    // the layout next to the source file.
    control<QPushButton>(w, "SQLBtn")->click();
    auto *memo = control<QPlainTextEdit>(w, "MemoView");
    EXPECT_FALSE(memo->isHidden());
    // Only the beginning is compared. Field 1 carries NOT NULL because KeyFldEdt names it as the
    // key, while the other fields have no such clause.
    EXPECT_TRUE(memo->toPlainText().startsWith(
        QStringLiteral("Create Table INF_IOTA (\n    IOTA  Varchar(10) NOT NULL\n"
                       "    ,mynote  Varchar(40)\n    ,[note]  Varchar(40)")))
        << memo->toPlainText().toStdString();
    // The layout takes the name of the source file with .LOT in place of .txt.
    QFile layout(data + QStringLiteral("/iota.LOT"));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly));
    // The name is stored in the corrected form with its brackets, followed by type, length and
    // decimals. Field3 is grid row 2.
    EXPECT_TRUE(layout.readAll().contains("Field3=[note],Varchar,40,0\r\n"));

    // Creates the table and loads the source file in one go. The result is recognised by the text
    // key INFOLOADOK at the start of the message; this test loads no dictionary.
    control<QPushButton>(w, "CreateBtn")->click();
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().text.startsWith(QStringLiteral("INFOLOADOK")))
        << boxes.back().text.toStdString();
    // The third value of the line must have landed in the third field, found by the key value in
    // the first.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT [note] FROM INF_IOTA WHERE IOTA = \"EU-005\"")).toString(),
              QStringLiteral("x"));

    // Removing a table that is not there only says so.
    TypeAndLeave(table, QStringLiteral("INF_NONE"));
    // A name that already has the prefix does not get a second one.
    ASSERT_EQ(table->currentText(), QStringLiteral("INF_NONE"));
    // The button is disabled for a table that does not exist, so a click would do nothing. The
    // method is called directly to reach its message.
    EXPECT_FALSE(control<QPushButton>(w, "DeleteTabBtn")->isEnabled());
    w->DeleteTable();
    EXPECT_EQ(boxes.back().text, QStringLiteral("Die Tabelle INF_NONE existiert nicht !"));
    // A single OK button shows that this was a notice and not a question whether to delete.
    EXPECT_EQ(boxes.back().buttons, TMsgBox::Ok);
}

TEST_F(InfoWindowTest, LayoutFileFillsTheGridAndTheScreenshotShowsIt)
{
    write(QStringLiteral("dok.txt"), "A01;Aachen\r\n");
    // Field25 follows Field2 directly. The number in the key decides the row, so the gap must stay
    // empty and the grid must grow to 25 rows.
    write(QStringLiteral("dok.LOT"), "Table=INF_DOK\r\nKeyField=1\r\nDelChar=;\r\nField1=DOK,Varchar,3,0\r\n"
                                     "Field2=Name,Varchar,40,0\r\nField25=Extra,Integer,0,0\r\n");
    TInfoTableCreate *w = ShowInfoTableCreate();
    typeInto(control<QLineEdit>(w, "SourceEdt"), data + QStringLiteral("/dok.txt"));
    auto *grid = control<QTableWidget>(w, "FldGrid");
    EXPECT_EQ(grid->rowCount(), 25);
    // Row headings count from 1: model row 24 is headed "25".
    EXPECT_EQ(grid->model()->headerData(24, Qt::Vertical).toString(), QStringLiteral("25"));
    // Had the fields been filled one after the other, Extra would stand in row 2 instead of row
    // 24.
    EXPECT_EQ(cell(grid, 24, 0) + u',' + cell(grid, 24, 1), QStringLiteral("Extra,Integer"));
    EXPECT_EQ(cell(grid, 1, 0), QStringLiteral("Name"));
    EXPECT_EQ(control<QComboBox>(w, "TabnameBox")->currentText(), QStringLiteral("INF_DOK"));
    EXPECT_EQ(control<QLineEdit>(w, "KeyFldEdt")->text(), QStringLiteral("1"));
    EXPECT_EQ(control<QComboBox>(w, "DelCharBox")->currentText(), QStringLiteral(";"));

    // A second file asks before the layout is replaced.
    answers = {TMsgBox::No};
    // The same path entered again is enough to raise the question, because the grid now holds a
    // layout.
    typeInto(control<QLineEdit>(w, "SourceEdt"), data + QStringLiteral("/dok.txt"));
    EXPECT_EQ(boxes.back().text, QStringLiteral("INFORELOAD"));
    // With No as the answer the 25 rows must remain.
    EXPECT_EQ(grid->rowCount(), 25);

    // A fixed size makes the width of the picture predictable: 594 pixels asked for, more than 500
    // expected.
    w->resize(594, 389);
    const QImage shot = w->grab().toImage();
    const QString file = QStringLiteral(TNK_TEST_BINARY_DIR "/info_table_create.png");
    ASSERT_TRUE(shot.save(file));
    // A size above 2000 bytes and a width above 500 rule out an empty or collapsed picture. What
    // is drawn is not compared.
    EXPECT_GT(QFile(file).size(), 2000);
    EXPECT_GT(shot.width(), 500);
}

// The grid's headings, the corner over the numbers among them, read in the user's language, also after
// a switch of language while the window is open.
TEST_F(InfoWindowTest, TheGridIsHeadedInTheUsersLanguage)
{
    // The dictionary and its language are shared by the whole program, so both are put back at the
    // end of the test.
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    const struct {
        int language;
        const char *corner, *length;
    } cases[] = {{0, "No.", "Field length:"}, {-1, "Nr.", "Feldl\u00e4nge:"}};
    // The window is built in the first language of the table. The second round of the loop then
    // switches while the window is open, which is the case that needs the headings to be renewed.
    Dictionary()->SetLanguage(cases[0].language);
    TInfoTableCreate *w = ShowInfoTableCreate();
    auto *grid = control<QTableWidget>(w, "FldGrid");
    auto *corner = control<QAbstractButton>(grid, "FldGridCorner");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        Dictionary()->SetLanguage(c.language);
        EXPECT_EQ(corner->text(), QString::fromUtf8(c.corner));
        // Column 2 holds the length, and its heading stands for the others. The corner is checked
        // separately, since it is a button and not a header item.
        EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QString::fromUtf8(c.length));
    }
    // Set by name rather than left to the last case, so that adding or reordering cases does not
    // leave another language behind.
    Dictionary()->SetLanguage(-1);
    UnloadDictionary();
}

// A row dragged by its number onto another place becomes the field of that place: the layout is written
// in the order shown, and the numbers follow it. A column is widened by its heading's edge.
TEST_F(InfoWindowTest, RowsDraggedByTheirNumbersAreSavedInTheOrderShown)
{
    write(QStringLiteral("dok.txt"), "A01;Aachen;1\r\n");
    write(QStringLiteral("dok.LOT"), "Table=INF_DOK\r\nKeyField=1\r\nDelChar=;\r\nField1=DOK,Varchar,3,0\r\n"
                                     "Field2=Name,Varchar,40,0\r\nField3=Nr,Integer,0,0\r\n");
    TInfoTableCreate *w = ShowInfoTableCreate();
    w->resize(594, 389);
    w->activateWindow();
    // The drags below need an active, laid out window. Without the wait the section positions
    // could still change between measuring and dragging.
    ASSERT_TRUE(waitFor([&] { return w->isActiveWindow(); }));
    typeInto(control<QLineEdit>(w, "SourceEdt"), data + QStringLiteral("/dok.txt"));
    auto *grid = control<QTableWidget>(w, "FldGrid");
    ASSERT_EQ(cell(grid, 2, 0), QStringLiteral("Nr"));
    QHeaderView *rows = grid->verticalHeader();
    QHeaderView *columns = grid->horizontalHeader();
    ASSERT_TRUE(rows->isVisible() && columns->isVisible());

    // field 3 dragged by its number above field 1
    const auto rowMiddle = [rows](int logical) {
        // Computed anew at each call, as the position of a section changes once a row has been
        // moved.
        return QPoint(rows->width() / 2,
                      rows->sectionViewportPosition(logical) + rows->sectionSize(logical) / 2);
    };
    // The drop point lies 2 pixels below the top edge of row 0, in its upper part, so the dragged
    // row goes before field 1 and not after it.
    MouseDrag(rows->viewport(), rowMiddle(2),
              QPoint(rows->width() / 2, rows->sectionViewportPosition(0) + 2));
    // Moving a section changes only its visual position. The dragged row keeps the logical index
    // 2, and its items are still found under row 2.
    EXPECT_EQ(rows->visualIndex(2), 0) << "the row did not move";
    QStringList shown, numbers;
    for (int v = 0; v < 3; ++v) {
        // Walks the rows from top to bottom as seen and translates each position to its logical
        // row. After the drag, position 0 is logical row 2, position 1 is row 0 and position 2 is
        // row 1, which gives Nr, DOK, Name.
        shown << cell(grid, rows->logicalIndex(v), 0);
        // The numbers belong to the place and not to the row: logical row 2 is now headed "1".
        numbers << grid->model()->headerData(rows->logicalIndex(v), Qt::Vertical).toString();
    }
    EXPECT_EQ(shown.join(u','), QStringLiteral("Nr,DOK,Name"));
    EXPECT_EQ(numbers.join(u','), QStringLiteral("1,2,3"));

    // "Feldlänge:" widened by the edge of its heading
    const int before = columns->sectionSize(2);
    // The last pixel inside the section, where the header takes hold of its edge. A section
    // starting at 200 and 80 wide would be taken at 279.
    const int edge = columns->sectionViewportPosition(2) + before - 1;
    MouseDrag(columns->viewport(), QPoint(edge, columns->height() / 2),
              QPoint(edge + 60, columns->height() / 2));
    // Dragged by 60 pixels but only 50 are demanded, which leaves some slack for the distance used
    // up in starting the drag.
    EXPECT_GE(columns->sectionSize(2), before + 50);

    control<QPushButton>(w, "SQLBtn")->click();
    QFile layout(data + QStringLiteral("/dok.LOT"));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly));
    // The whole file is compared, so the old order must be replaced and not added to. KeyField
    // stays 1 and therefore now means Nr, which is why the statement below gives NOT NULL to Nr.
    EXPECT_EQ(QString::fromLatin1(layout.readAll()),
              QStringLiteral("Table=INF_DOK\r\nKeyField=1\r\nDelChar=;\r\nField1=Nr,Integer,0,0\r\n"
                             "Field2=DOK,Varchar,3,0\r\nField3=Name,Varchar,40,0\r\n"));
    EXPECT_TRUE(control<QPlainTextEdit>(w, "MemoView")
                    ->toPlainText()
                    .startsWith(QStringLiteral(
                        "Create Table INF_DOK (\n    Nr  Integer NOT NULL\n    ,DOK  Varchar(3)")));

    // the layout read back shows the fields in their new order, numbered from the top
    answers = {TMsgBox::Yes};
    // The grid is filled, so the question comes again, and this time Yes lets the file be read.
    typeInto(control<QLineEdit>(w, "SourceEdt"), data + QStringLiteral("/dok.txt"));
    // Reading the layout must also undo the moved sections. If logical row 2 stayed at the top,
    // the fields, already stored in their new order, would be shown shuffled a second time.
    EXPECT_EQ(rows->visualIndex(2), 2);
    EXPECT_EQ(cell(grid, 0, 0) + u',' + cell(grid, 1, 0) + u',' + cell(grid, 2, 0),
              QStringLiteral("Nr,DOK,Name"));
    EXPECT_EQ(grid->model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("3"));
}

// "Suchen..." asks the program's file chooser, as every window does, with the file in "Quelle:"; the
// file already there chosen again reads its layout again once the operator agrees; a cancelled choice
// changes nothing.
TEST_F(InfoWindowTest, TheSameFileChosenAgainReloadsItsChangedLayout)
{
    const QString file = data + QStringLiteral("/dok.txt");
    write(QStringLiteral("dok.txt"), "A01;Aachen\r\n");
    write(QStringLiteral("dok.LOT"), "Table=INF_DOK\r\nDelChar=;\r\nField1=DOK,Varchar,3,0\r\n");
    TInfoTableCreate *w = ShowInfoTableCreate();
    auto *grid = control<QTableWidget>(w, "FldGrid");
    auto *search = control<QPushButton>(w, "SearchBt");
    // The file chooser hook is shared by the whole program, and the one set below refers to local
    // variables of this test. The destructor puts the old hook back even when an ASSERT leaves the
    // test early, so no later call can reach variables that are gone.
    struct Restore {
        decltype(DialogPresenter().ChooseFileName) saved = DialogPresenter().ChooseFileName;
        ~Restore() { DialogPresenter().ChooseFileName = saved; }
    } restore;
    QStringList asked;
    std::optional<QString> answer;
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &current, const QString &filter,
                                           bool forSaving, const QString &, const QString &,
                                           const QString &) {
        // Records the file offered, the filter and whether saving was meant in one string. An open
        // request ends with the filter, so an exact comparison also shows that nothing was asked
        // for saving.
        asked << current + u'|' + filter + (forSaving ? QStringLiteral("|save") : QString());
        // An empty optional stands for a cancelled choice, while a path stands for a file picked.
        return answer;
    };
    // Any dialog the window opens by itself instead of going through the hook counts as a failure.
    // It is rejected so that the test can go on.
    onModal = [](QDialog &dialog) {
        ADD_FAILURE() << "a dialog of its own: " << dialog.metaObject()->className();
        return int(QDialog::Rejected);
    };

    answer = file;
    MouseClick(search, search->rect().center());
    ASSERT_EQ(asked.size(), 1);
    // Nothing stands before the first bar, because the source field is still empty.
    EXPECT_EQ(asked[0], QStringLiteral("|ASCII (*.TXT *.txt);;ALL (*)"));
    EXPECT_EQ(control<QLineEdit>(w, "SourceEdt")->text(), file);
    EXPECT_EQ(cell(grid, 0, 0), QStringLiteral("DOK"));
    // The layout has a single field so far. This empty second row is what shows later whether the
    // file was read again.
    EXPECT_EQ(cell(grid, 1, 0), QString());
    // Dropped here so that the checks below see only boxes raised by the next two choices.
    boxes.clear();

    // Only the layout changes on disk; the path in the source field stays the same. A window that
    // reacted only to a changed path would miss the new field.
    write(QStringLiteral("dok.LOT"), "Table=INF_DOK\r\nDelChar=;\r\nField1=DOK,Varchar,3,0\r\n"
                                     "Field2=Name,Varchar,40,0\r\n");
    answer.reset();
    MouseClick(search, search->rect().center());
    ASSERT_EQ(asked.size(), 2);
    // The chooser is now offered the file already in the field.
    EXPECT_TRUE(asked[1].startsWith(file + u'|'));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.empty()) << "a cancelled choice asked " << boxes.front().text.toStdString();
    EXPECT_EQ(cell(grid, 1, 0), QString());

    answer = file;
    answers = {TMsgBox::Yes};
    MouseClick(search, search->rect().center());
    EXPECT_EQ(asked.size(), 3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text, QStringLiteral("INFORELOAD"));
    // Name and 40 come from the line added to the layout, so the file must have been read again.
    EXPECT_EQ(cell(grid, 1, 0) + u',' + cell(grid, 1, 2), QStringLiteral("Name,40"));
}

TEST_F(InfoWindowTest, EditorImportsExportsAndEditsAKeylessTable)
{
    // The two tables differ in one point that matters here: INF_IOTA has a primary key, INF_DOK
    // has none.
    Exec(QStringLiteral("Create Table INF_IOTA (IOTA Varchar(10) NOT NULL, Name Varchar(60), "
                        "CONSTRAINT PK_INF_IOTA PRIMARY KEY (IOTA))"));
    Exec(QStringLiteral("Create Table INF_DOK (DOK Varchar(3), Name Varchar(40))"));
    Exec(QStringLiteral("Insert into INF_DOK values (\"A01\", \"Aachen\")"));
    write(QStringLiteral("INF_IOTA.txt"), "EU-005;Великобритания\r\nAF-001;Agalega\r\n");
    write(QStringLiteral("INF_IOTA.LOT"), "Table=INF_IOTA\r\nKeyField=1\r\nDelChar=;\r\nField1=IOTA,Varchar,"
                                          "10,0\r\nField2=Name,Varchar,60,0\r\n");

    TInfoEditDlg *w = ShowInfoTableEdit(QStringLiteral("Default"));
    // Delivers what has been posted to the window before its table list is read.
    QCoreApplication::sendPostedEvents(w);
    auto *tables = control<QComboBox>(w, "TabnameBox");
    EXPECT_GE(tables->findText(QStringLiteral("INF_DOK")), 0);
    w->OpenInfoTable(QStringLiteral("INF_DOK"));
    EXPECT_EQ(w->INFTable().RecordCount(), 1);

    // A table without a key is edited through the grid all the same.
    QAbstractItemModel *model = control<QTableView>(w, "InfGrid")->model();
    EXPECT_EQ(model->columnCount(), 2);
    // Writes through the model as a cell editor would do. The value is then posted with the
    // navigator button and read back from the database, not from the grid.
    EXPECT_TRUE(model->setData(model->index(0, 1), QStringLiteral("Aix"), Qt::EditRole));
    control<QPushButton>(w, "NavPost")->click();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM INF_DOK")).toString(), QStringLiteral("Aix"));

    // The file belongs to INF_IOTA while INF_DOK is open, so the import concerns a table other
    // than the one shown.
    control<QLineEdit>(w, "ImpFileEdit")->setText(data + QStringLiteral("/INF_IOTA.txt"));
    answers = {TMsgBox::Yes};
    control<QPushButton>(w, "ImportBtn")->click();
    ASSERT_GE(boxes.size(), 2u);
    // The import ends with a message of its own, so the question is the last box but one. Because
    // the open table is not the one being filled, it has to name the file and both tables.
    const QString question = boxes[boxes.size() - 2].text;
    EXPECT_TRUE(question.contains(data + QStringLiteral("/INF_IOTA.txt")) &&
                question.contains(QStringLiteral("INF_IOTA")) && question.contains(QStringLiteral("INF_DOK")))
        << question.toStdString();
    // After the import the editor has moved to the table filled, and the list above the grid
    // follows.
    EXPECT_EQ(w->CurrentTable(), QStringLiteral("INF_IOTA"));
    EXPECT_EQ(tables->currentText(), QStringLiteral("INF_IOTA"));
    // Text outside the Latin alphabet must come through the import unchanged.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name FROM INF_IOTA WHERE IOTA = \"EU-005\"")).toString(),
              QStringLiteral("Великобритания"));
    EXPECT_EQ(w->INFTable().RecordCount(), 2);

    // The test does not create the directory Out, so the files can be there only if the export
    // makes it.
    control<QLineEdit>(w, "DirectoryEdit")->setText(home->file(QStringLiteral("Out")));
    control<QPushButton>(w, "ExportBtn")->click();
    EXPECT_TRUE(QFile::exists(home->file(QStringLiteral("Out/INF_IOTA.txt"))));
    // The layout is exported along with the data, giving the same pair of files that the import
    // started from.
    EXPECT_TRUE(QFile::exists(home->file(QStringLiteral("Out/INF_IOTA.LOT"))));
    EXPECT_TRUE(boxes.back().text.contains(QStringLiteral("successfully exported")));
}

TEST_F(InfoWindowTest, ClearedAssignmentLosesItsKeyAtClosing)
{
    Exec(QStringLiteral("Create Table INF_CLUB (CALL Varchar(15), NR Varchar(10))"));
    // The section InfoTables maps a log field to its information table. Three assignments are
    // prepared: one to be cleared, one to be left alone, and one whose table no longer exists.
    SettingsIni().WriteString(QStringLiteral("InfoTables"), QStringLiteral("C_SP1"),
                              QStringLiteral("INF_CLUB"));
    SettingsIni().WriteString(QStringLiteral("InfoTables"), QStringLiteral("P_IOTA"),
                              QStringLiteral("INF_CLUB"));
    // a table assigned and dropped since
    SettingsIni().WriteString(QStringLiteral("InfoTables"), QStringLiteral("C_SP3"),
                              QStringLiteral("INF_GONE"));
    TInfoFldsDlg *w = ShowInfoFieldsDialog();
    auto *grid = control<QTableWidget>(w, "FldGrid");
    ASSERT_EQ(grid->rowCount(), 35);
    EXPECT_EQ(cell(grid, 0, 0) + u'=' + cell(grid, 0, 1), QStringLiteral("C_SP1=INF_CLUB"));
    auto *box = control<QComboBox>(w, "TableBox");
    // The first entry is empty. Choosing it is how an assignment is cleared.
    EXPECT_EQ(box->itemText(0), QString());
    const int club = box->findText(QStringLiteral("INF_CLUB"));
    EXPECT_GT(club, 0);

    // Making the table cell current places the list over it.
    grid->setCurrentCell(0, 1);
    EXPECT_TRUE(box->isVisible());
    box->setCurrentIndex(0);
    // Setting the index from code does not emit activated, which a user's choice does, so the
    // signal is sent by hand.
    emit box->activated(0);
    grid->setCurrentCell(15, 1); // L_SPEZ
    box->setCurrentIndex(club);
    emit box->activated(club);
    // Passing through the dropped table's cell with the mouse does not clear it.
    for (const int row : {2, 4})
        MouseClick(grid->viewport(), grid->visualRect(grid->model()->index(row, 1)).center());
    // Row 2 holds C_SP3, and the click on row 4 leaves it again. INF_GONE is not a table any more,
    // so a list that wrote back its own selection would wipe the cell.
    EXPECT_EQ(cell(grid, 2, 1), QStringLiteral("INF_GONE"));
    control<QPushButton>(w, "OKBtn")->click();
    // The key itself must be gone, not just its value emptied.
    EXPECT_FALSE(SettingsIni().ValueExists(QStringLiteral("InfoTables"), QStringLiteral("C_SP1")));
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("InfoTables"), QStringLiteral("L_SPEZ")),
              QStringLiteral("INF_CLUB"));
    // An assignment that was never touched is kept, and the one to the missing table below is kept
    // as well.
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("InfoTables"), QStringLiteral("P_IOTA")),
              QStringLiteral("INF_CLUB"));
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("InfoTables"), QStringLiteral("C_SP3")),
              QStringLiteral("INF_GONE"));
}

// The lists laid over grid cells step through their items with the arrow keys, in the closed list as in
// the opened one; only Enter, Tab or a pick from the opened list puts the item into the cell.
TEST_F(InfoWindowTest, CellListsStepWithTheArrowKeysAndFillTheCellOnlyWhenChosen)
{
    // With the empty entry first, two tables make at least three items, so the item two steps
    // further on exists whether the list starts on none or on the first.
    Exec(QStringLiteral("Create Table INF_CLUB (CALL Varchar(15), NR Varchar(10))"));
    Exec(QStringLiteral("Create Table INF_DOK (DOK Varchar(3), Name Varchar(40))"));
    enum Take { Enter, Tab, OpenList };
    struct Opened {
        QWidget *window;
        const char *box;
        int row, column;
    };
    // The window is opened only when its case is run, not when the table of cases is built.
    const auto fields = [] { return Opened{ShowInfoFieldsDialog(), "TableBox", 0, 1}; }; // C_SP1
    const auto types = [] { return Opened{ShowInfoTableCreate(), "FldTypBox1", 0, 1}; }; // field 1
    const struct {
        std::function<Opened()> open;
        Take take;
    } cases[] = {
        {fields, Enter}, {fields, Tab}, {fields, OpenList}, {types, Enter}, {types, Tab}, {types, OpenList},
    };
    int row = 0; // each case on a row of its own: the assignments outlive their window
    for (const auto &c : cases) {
        Opened o = c.open();
        // The six cases use rows 0, 1, 2 and again 0, 1, 2: the first three in the field dialog,
        // the others in the creation window.
        o.row += row++ % 3;
        const std::string where = o.box + std::string(" take ") + std::to_string(int(c.take));
        o.window->activateWindow();
        ASSERT_TRUE(waitFor([&] { return o.window->isActiveWindow(); })) << where;
        auto *grid = control<QTableWidget>(o.window, "FldGrid");
        auto *box = control<QComboBox>(o.window, o.box);
        MouseClick(grid->viewport(), grid->visualRect(grid->model()->index(o.row, o.column)).center());
        ASSERT_TRUE(box->isVisible()) << where;
        ASSERT_TRUE(box->hasFocus()) << where;
        ASSERT_EQ(cell(grid, o.row, o.column), QString()) << where;
        // With no item selected the index is -1, so two steps down lead to item 1.
        int from = box->currentIndex(); // none in an empty cell
        QWidget *keys = box;
        if (c.take == OpenList) {
            // F4 opens the list. From then on the keys belong to its view, which has a current row
            // of its own to count from.
            KeyClick(box, Qt::Key_F4);
            ASSERT_TRUE(box->view()->isVisible()) << where;
            keys = box->view();
            from = box->view()->currentIndex().row();
        }
        const QString chosen = box->itemText(from + 2);
        ASSERT_FALSE(chosen.isEmpty()) << where;
        for (int step = 0; step < 2; ++step) {
            KeyClick(keys, Qt::Key_Down);
            EXPECT_TRUE(box->isVisible()) << where << " step " << step;
            // Stepping moves the selection in the list only; the cell must stay empty until the
            // item is taken.
            EXPECT_EQ(cell(grid, o.row, o.column), QString()) << where << " step " << step;
        }
        KeyClick(keys, c.take == Tab ? Qt::Key_Tab : Qt::Key_Return);
        // Tab goes on to the next cell: the field list stands over the next field's table cell
        const bool onNext = c.take == Tab && std::string(o.box) == "TableBox";
        EXPECT_EQ(box->isVisible(), onNext) << where;
        if (onNext) {
            EXPECT_EQ(grid->currentRow(), o.row + 1) << where;
        }
        EXPECT_EQ(cell(grid, o.row, o.column), chosen) << where;
        EXPECT_TRUE(o.window->isVisible()) << where << ": Enter does not close the window";
        o.window->close();
        // The window has to be really gone before the next case, or asking for the creation window
        // again could hand back the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A key as the user presses it: to the control that has the focus.
void press(int key, const QString &text = QString())
{
    // Looked up at the moment of the key press, so a test notices when the focus is not where it
    // should be. A failed ASSERT ends only this helper, and the calling test goes on.
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no control has the focus";
    KeyClick(focus, key, text);
}

// Each character typed to whichever control has the focus at that moment.
void typeKeys(const QString &text)
{
    for (const QChar c : text) {
        // Looked up for each character, because the first one typed over a grid cell may open an
        // editor that takes the focus and has to receive the rest.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no control has the focus";
        KeyClicks(focus, QString(c));
    }
}

// A cell whose list was taken offers it again: a click on the same cell, F2, Return or Space opens the
// list, and what is picked there goes into the cell.
TEST_F(InfoWindowTest, CellListsOpenAgainOnTheSameCell)
{
    Exec(QStringLiteral("Create Table INF_CLUB (CALL Varchar(15), NR Varchar(10))"));
    Exec(QStringLiteral("Create Table INF_DOK (DOK Varchar(3), Name Varchar(40))"));
    struct Opened {
        QWidget *window;
        const char *box;
        int row, column;
    };
    const auto fields = [] { return Opened{ShowInfoFieldsDialog(), "TableBox", 3, 1}; }; // C_SP4 on
    const auto types = [] { return Opened{ShowInfoTableCreate(), "FldTypBox1", 1, 1}; }; // field 2
    enum Again { Click, F2, Return, Space };
    const struct {
        std::function<Opened()> open;
        Again again;
    } cases[] = {{fields, Click}, {fields, F2}, {fields, Return}, {fields, Space},
                 {types, Click},  {types, F2},  {types, Return},  {types, Space}};
    int fieldRow = 0; // a field of its own for each case: the assignments outlive their window
    for (const auto &c : cases) {
        Opened o = c.open();
        const bool fields = std::string(o.box) == "TableBox";
        if (fields)
            o.row += fieldRow++;
        SCOPED_TRACE(std::string(o.box) + " opened again by " + std::to_string(int(c.again)));
        o.window->activateWindow();
        ASSERT_TRUE(waitFor([&] { return o.window->isActiveWindow(); }));
        auto *grid = control<QTableWidget>(o.window, "FldGrid");
        auto *box = control<QComboBox>(o.window, o.box);
        if (fields) {
            // the field list opens over the first field's cell, as wide as the cell once the window is laid
            // out
            const QRect first = grid->visualRect(grid->model()->index(0, 1));
            EXPECT_TRUE(waitFor([&] { return box->isVisible() && box->geometry() == first; }))
                << box->geometry().width() << " wide over a cell " << first.width() << " wide";
        }
        const QPoint at = grid->visualRect(grid->model()->index(o.row, o.column)).center();
        MouseClick(grid->viewport(), at);
        ASSERT_TRUE(box->isVisible());
        // Two steps from an empty cell select item 1, and Return puts it into the cell.
        KeyClick(box, Qt::Key_Down);
        KeyClick(box, Qt::Key_Down);
        KeyClick(box, Qt::Key_Return);
        const QString first = cell(grid, o.row, o.column);
        ASSERT_FALSE(first.isEmpty());
        ASSERT_FALSE(box->isVisible());
        // The list is closed and the grid has the focus, so the key pressed next goes to the grid
        // and not to the list.
        ASSERT_EQ(QApplication::focusWidget(), grid);

        switch (c.again) {
        case Click:
            MouseClick(grid->viewport(), at);
            break;
        case F2:
            press(Qt::Key_F2);
            break;
        case Return:
            press(Qt::Key_Return);
            break;
        case Space:
            press(Qt::Key_Space, QStringLiteral(" "));
            break;
        }
        ASSERT_TRUE(box->isVisible()) << "no list over the cell";
        // The list has to lie exactly over the cell it was opened for, not over the one it covered
        // when the window opened.
        EXPECT_EQ(box->geometry(), grid->visualRect(grid->model()->index(o.row, o.column)));
        ASSERT_TRUE(box->view()->isVisible()) << "the list is not open";
        // The opened list starts from the item already in the cell, which is why a single step
        // below leads to the next one.
        EXPECT_EQ(box->currentText(), first);
        KeyClick(box->view(), Qt::Key_Down);
        KeyClick(box->view(), Qt::Key_Return);
        EXPECT_FALSE(box->isVisible());
        // If the cell held item 1, it now holds item 2.
        EXPECT_EQ(cell(grid, o.row, o.column), box->itemText(box->findText(first) + 1));
        EXPECT_TRUE(o.window->isVisible()) << "the key closed the window";
        o.window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A table defined by keys alone: Enter moves on from the fields above the grid, Tab goes from a typed
// name to the type list and on through the cells; the table comes out with the types chosen and the
// rows of the file.
TEST_F(InfoWindowTest, ATableDefinedByKeysAloneIsCreatedWithItsRows)
{
    write(QStringLiteral("iota.txt"), "EU-005;Great Britain;1\r\nAF-001;Agalega;2\r\n");
    TInfoTableCreate *w = ShowInfoTableCreate();
    w->activateWindow();
    ASSERT_TRUE(waitFor([&] { return w->isActiveWindow(); }));
    auto *grid = control<QTableWidget>(w, "FldGrid");
    auto *types = control<QComboBox>(w, "FldTypBox1");

    control<QLineEdit>(w, "SourceEdt")->setFocus(Qt::TabFocusReason);
    typeKeys(data + QStringLiteral("/iota.txt"));
    // There is no layout beside this file, so the grid stays empty and the fields have to be
    // typed.
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), control<QPushButton>(w, "SearchBt"));
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), control<QComboBox>(w, "TabnameBox"));
    typeKeys(QStringLiteral("IOTA"));
    press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), control<QLineEdit>(w, "KeyFldEdt")) << "Enter did not move on";
    EXPECT_EQ(control<QComboBox>(w, "TabnameBox")->currentText(), QStringLiteral("INF_IOTA"));
    typeKeys(QStringLiteral("1"));
    press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), control<QComboBox>(w, "DelCharBox"));
    // Comes first so that the semicolon replaces a character already in the box instead of
    // following it.
    press(Qt::Key_Backspace);
    typeKeys(QStringLiteral(";"));
    press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), grid) << "Enter did not move on";
    // Row and column are packed into one number, row * 10 + column: row 1, column 2 gives 12. The
    // columns have single digits, so the number is unambiguous and shows both on failure.
    EXPECT_EQ(grid->currentRow() * 10 + grid->currentColumn(), 0) << "the grid starts on field 1's name";

    // name, Tab, a type stepped to with the arrow key, Tab, length, Tab, decimals, Tab: on to the next
    // row's name
    const struct {
        const char *name;
        int typeSteps;
        const char *length, *type;
    } rows[] = {{"IOTA", 3, "10", "Varchar"}, {"Name", 3, "40", "Varchar"}, {"Num", 2, "", "Integer"}};
    // Each round starts and ends on a name cell. In the type list three steps from an empty cell
    // reach Varchar and two reach Integer.
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        typeKeys(QString::fromLatin1(rows[r].name));
        press(Qt::Key_Tab);
        ASSERT_TRUE(types->isVisible()) << "Tab from the name left no type list";
        ASSERT_EQ(QApplication::focusWidget(), types);
        // The type cell must be served by the list alone, without an ordinary cell editor opening
        // under it.
        EXPECT_EQ(grid->indexWidget(grid->model()->index(r, 1)), nullptr) << "a text editor over the type";
        for (int step = 0; step < rows[r].typeSteps; ++step)
            press(Qt::Key_Down);
        press(Qt::Key_Tab);
        EXPECT_FALSE(types->isVisible());
        EXPECT_EQ(cell(grid, r, 1), QString::fromLatin1(rows[r].type));
        EXPECT_EQ(grid->currentRow() * 10 + grid->currentColumn(), r * 10 + 2);
        // Integer has no length here; an empty string types nothing and the cell is merely passed.
        typeKeys(QString::fromLatin1(rows[r].length));
        // The first Tab goes from the length to the decimals, the second from there to the name in
        // the next row. After the last round the position is 30, row 3.
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        EXPECT_EQ(grid->currentRow() * 10 + grid->currentColumn(), (r + 1) * 10);
    }

    // The type cell takes no typed text: Escape leaves the list, and typing over the cell opens no editor.
    press(Qt::Key_Tab);
    ASSERT_TRUE(types->isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(types->isVisible());
    EXPECT_TRUE(w->isVisible()) << "Escape in the list closed the window";
    // With the list closed by Escape, the focus is outside it and these characters must have no
    // effect. Row 3 stays empty and adds no field to the table.
    typeKeys(QStringLiteral("Blob"));
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);
    EXPECT_EQ(cell(grid, 3, 1), QString());

    MouseClick(control<QPushButton>(w, "CreateBtn"), QPoint(5, 5));
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().text.startsWith(QStringLiteral("INFOLOADOK")))
        << boxTexts().join(u'/').toStdString();
    QStringList columns;
    // The columns are read from the database itself. The type is put in capitals so that its
    // spelling does not matter, and the key column is marked.
    for (const tnk::jet::ColumnInfo &c : MainConnection().Jet().columns(QStringLiteral("INF_IOTA")))
        columns << c.name + u' ' + c.declaredType.toUpper() +
                       (c.primaryKey ? QStringLiteral(" key") : QString());
    EXPECT_EQ(columns.join(u','), QStringLiteral("IOTA VARCHAR(10) key,Name VARCHAR(40),Num INTEGER"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM INF_IOTA")).toInt(), 2);
    // The & joins both columns into one text, so a single comparison covers name and number of the
    // second row in the file.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT Name & '|' & Num FROM INF_IOTA WHERE IOTA = 'AF-001'")).toString(),
        QStringLiteral("Agalega|2"));
}

// Leaving the table name looks at the table each time, also with the name unchanged: a table made or
// removed in the meantime can be removed, or no longer.
TEST_F(InfoWindowTest, LeavingTheTableNameLooksAtTheTableEachTime)
{
    write(QStringLiteral("dok.txt"), "A01;Aachen\r\n");
    write(QStringLiteral("dok.LOT"), "Table=INF_DOK\r\nKeyField=1\r\nDelChar=;\r\nField1=DOK,Varchar,3,0\r\n"
                                     "Field2=Name,Varchar,40,0\r\n");
    TInfoTableCreate *w = ShowInfoTableCreate();
    w->activateWindow();
    ASSERT_TRUE(waitFor([&] { return w->isActiveWindow(); }));
    auto *table = control<QComboBox>(w, "TabnameBox");
    auto *remove = control<QPushButton>(w, "DeleteTabBtn");
    control<QLineEdit>(w, "SourceEdt")->setFocus(Qt::TabFocusReason);
    typeKeys(data + QStringLiteral("/dok.txt"));
    press(Qt::Key_Return);
    ASSERT_EQ(table->currentText(), QStringLiteral("INF_DOK"));
    // The layout has filled in the name, but the table does not exist yet, so there is nothing to
    // remove.
    EXPECT_FALSE(remove->isEnabled());

    MouseClick(control<QPushButton>(w, "CreateBtn"), QPoint(5, 5));
    ASSERT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM INF_DOK")).toInt(), 1);
    // The name is not edited. Only the focus passes through the field, and that must be enough to
    // notice the table created meanwhile.
    table->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_TRUE(remove->isEnabled()) << "the table made is not seen";

    boxes.clear();
    MouseClick(remove, QPoint(5, 5));
    // Removing an existing table raises no box at all here, unlike the attempt on a missing one in
    // the first test.
    EXPECT_TRUE(boxes.empty()) << boxTexts().join(u'/').toStdString();
    EXPECT_FALSE(MainConnection().Jet().tableExists(QStringLiteral("INF_DOK")));
    table->setFocus(Qt::TabFocusReason);
    // The field is left with Enter this time, which must look at the table just as Tab does.
    press(Qt::Key_Return);
    EXPECT_FALSE(remove->isEnabled()) << "the table removed is still offered for removing";
}

TEST_F(InfoWindowTest, ViewerFindsTheCallAndHandsThePickBack)
{
    Exec(QStringLiteral("Create Table INF_CLUB (CALL Varchar(15), NR Varchar(10))"));
    // DL1ABC/P is placed before DL1ABC on purpose, so the tests can tell a search for the
    // beginning of a call from one for the exact call.
    for (const char *row :
         {"\"DK0AA\", \"1\"", "\"DL1ABC/P\", \"2\"", "\"DL1ABC\", \"3\"", "\"G3XYZ\", \"4\""})
        Exec(QStringLiteral("Insert into INF_CLUB values (%1)").arg(QLatin1String(row)));

    QLineEdit edit;
    edit.setText(QStringLiteral(" dl1abc"));
    {
        TInfoShowWin viewer(QStringLiteral("INF_CLUB"), &edit);
        viewer.Prepare();
        // The text " dl1abc" is trimmed and put in capitals. Row 1 is DL1ABC/P, the first that
        // starts with it, although row 2 would match exactly.
        EXPECT_EQ(viewer.Grid()->currentIndex().row(), 1);
        EXPECT_EQ(control<QLineEdit>(&viewer, "SearchEdt")->text(), QStringLiteral("DL1ABC"));
        // Typing searches on; a text no row starts with leaves the last row current.
        control<QLineEdit>(&viewer, "SearchEdt")->setText(QStringLiteral("G"));
        EXPECT_EQ(viewer.Grid()->currentIndex().row(), 3);
        control<QLineEdit>(&viewer, "SearchEdt")->setText(QStringLiteral("DL1ABCDEFGHIJ"));
        EXPECT_EQ(viewer.Grid()->currentIndex().row(), 3);
        // Searches column 0 and brings the viewer back to row 1 before the copy.
        viewer.Search(0, QStringLiteral("DL1ABC"));
        control<QPushButton>(&viewer, "CopyBtn")->click();
        // The copy button fills both the field the viewer was opened for and the clipboard, and
        // reports it through Pasted().
        EXPECT_TRUE(viewer.Pasted());
    }
    EXPECT_EQ(edit.text(), QStringLiteral("DL1ABC/P"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("DL1ABC/P"));

    QComboBox combo;
    combo.setEditable(true);
    {
        TInfoShowWin viewer(QStringLiteral("INF_CLUB"), &combo);
        viewer.Prepare();
        EXPECT_EQ(viewer.Grid()->currentIndex().row(), 0) << "an empty field searches nothing";
        // Column 1 is made current, so the pick has to deliver "4", the number from that cell, and
        // not the call beside it.
        viewer.Grid()->setCurrentIndex(viewer.Grid()->model()->index(3, 1));
        viewer.Pick();
        // A pick fills the field too but leaves Pasted() false, unlike the copy button above.
        EXPECT_FALSE(viewer.Pasted());
    }
    EXPECT_EQ(combo.currentText(), QStringLiteral("4"));

    // A tree cell without a value searches the second column with the fallback.
    QTreeWidget tree;
    // The item belongs to the tree and is deleted with it.
    auto *node = new QTreeWidgetItem(&tree, {QStringLiteral("x"), QString()});
    {
        TInfoShowWin viewer(QStringLiteral("INF_CLUB"), node, 1, QStringLiteral("g3xyz"),
                            QStringLiteral("NR;CALL"));
        viewer.Prepare();
        EXPECT_EQ(viewer.Grid()->currentIndex().row(), 3);
        // CALL is the second name in "NR;CALL" but the first column of the table, so the current
        // column is 0.
        EXPECT_EQ(viewer.Grid()->currentIndex().column(), 0);
        viewer.Pick();
    }
    // The pick goes back into the column of the tree the viewer was opened for, here column 1.
    EXPECT_EQ(node->text(1), QStringLiteral("G3XYZ"));

    // A field without an assignment is told; a name from the settings that is no table opens nothing.
    QLineEdit unassigned;
    unassigned.setObjectName(QStringLiteral("CallEdit"));
    // The property names the log field whose assignment is looked up. C_SP2 has none at this
    // point.
    unassigned.setProperty("DataField", QStringLiteral("C_SP2"));
    ShowInfoTableForControl(QString(), &unassigned);
    EXPECT_TRUE(boxes.back().text.startsWith(QStringLiteral("NOINFOTABLE")))
        << boxes.back().text.toStdString();
    SettingsIni().WriteString(QStringLiteral("InfoTables"), QStringLiteral("C_SP2"),
                              QStringLiteral("INF_CLUB; DROP TABLE LOGBOOK"));
    ShowInfoTableForControl(QString(), &unassigned);
    EXPECT_TRUE(boxes.back().text.startsWith(QStringLiteral("NOINFOTABLE")));
}

TEST_F(InfoWindowTest, UpdateDialogRunsTheChosenStatistic)
{
    // The table STD_STAT is linked in from the statistics file before the dialog is built.
    MainConnection().CreateLinkedTable(statFile, QStringLiteral("STD_STAT"));
    Exec(QStringLiteral("Create Table INF_CLUB (CALL Varchar(15), NR Varchar(10))"));
    Exec(QStringLiteral("Insert into INF_CLUB values (\"DL1ABC\", \"101\")"));
    Exec(
        QStringLiteral("Insert into LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, L_MODEID) values "
                       "(1, \"DL1ABC\", 1, 0, 1, 1)"));
    // Describes the update: DESCCALL names the column of INF_CLUB that holds the call, DESCKEY the
    // one that supplies the value, and FIELD the log field to fill. DL1ABC is thus found in CALL,
    // its NR is 101, and 101 goes into L_SPEZ.
    Exec(QStringLiteral(
        "Insert into PRIV_STAT (STATID, NAME, FIELD, DBTABLE, STATTYPE, STATSTATUS, DESCTABLE, "
        "DESCKEY, DESCCALL) values (1, \"Club\", \"L_SPEZ\", \"Logbook\", \"D\", 1, \"INF_CLUB\", "
        "\"NR\", \"CALL\")"));
    // Built only after the statistic has been stored, since its grid is read right afterwards.
    TUpdtfromInfodlg dialog;
    auto *grid = control<QTableWidget>(&dialog, "StatGrid");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(cell(grid, 0, 0) + u'/' + cell(grid, 0, 1), QStringLiteral("INF_CLUB/Club"));
    control<QPushButton>(&dialog, "UpdateBtn")->click();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT L_SPEZ FROM LOGBOOK")).toString(), QStringLiteral("101"));
    // There is one contact and one statistic here, so the value 1 does not tell which of the two
    // the bar counts.
    EXPECT_EQ(control<QProgressBar>(&dialog, "ProgressBar1")->value(), 1);
}
