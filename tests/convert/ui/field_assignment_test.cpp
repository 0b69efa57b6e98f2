// The field assignment dialog, driven through its named controls.
#include "convert/convert_fixture.h"
#include "convert/text_converter.h"
#include "convert/ui/field_assignment_dialog.h"
#include "core/base/dialog_hooks.h"
#include "qsl/qsl_action.h"
#include "support/widget_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture that fills the lists behind Util(), opens TAssgnFields on a page, works its controls by
// object name and compares the lists after OK. The dialog is given no more than a page number, so
// a converter created in a test is reached through the shared conversion service, not through the
// constructor. An entry reads "source=target"; "@" marks a value the conversion asks about, and
// "$" is an answer it does not ask about again.
class FieldAssignment : public ConvertTest {
protected:
    void SetUp() override
    {
        ConvertTest::SetUp();
        // The name asked for by "neues Feld" and its companions.
        onModal = [this](QDialog &dialog) {
            // Modal dialogs are answered here instead of waiting for a user. The handler reads
            // newName when the dialog opens, so a test can change the name between two clicks; a
            // modal dialog of another kind counts as cancelled.
            if (auto *input = qobject_cast<QInputDialog *>(&dialog)) {
                input->setTextValue(newName);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
    }

    // QTableWidget returns null for a cell without an item. Such a cell reads as an empty string
    // here, so a comparison with "" does not tell a missing item from an empty one.
    static QString Cell(QTableWidget *grid, int row, int column)
    {
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : QString();
    }

    // Drags the list's entry over the grid's cell and drops it there, as the mouse does; whether the grid
    // took it as a copy.
    static bool DragName(QListWidget *box, const QString &name, QTableWidget *grid, int row, int column)
    {
        // Exactly one entry must carry the name. A missing or doubled name returns false, the same
        // as a refused drop.
        const auto items = box->findItems(name, Qt::MatchExactly);
        if (items.size() != 1)
            return false;
        // The model creates the mime data and the caller owns it. The events keep just the bare
        // pointer, so it has to live until both have been delivered.
        const std::unique_ptr<QMimeData> mime(
            box->model()->mimeData({box->model()->index(box->row(items[0]), 0)}));
        // visualRect gives viewport coordinates, which is why the events go to the viewport and
        // not to the grid. The cell needs a real place on screen, so the dialog must be shown and
        // the right page open before this is called.
        const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        // The enter event comes first, as in a real drag, and offers both copy and move, so the
        // grid itself has to settle on copy.
        QDragEnterEvent enter(at, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &enter);
        QDropEvent drop(QPointF(at), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &drop);
        // A grid that welcomes the drag but refuses the drop, or the reverse, would mislead the
        // user. EXPECT is used because the ASSERT macros cannot stand in a function that returns a
        // value.
        EXPECT_EQ(enter.isAccepted(), drop.isAccepted());
        // Copy is required as well as acceptance: after a move, a Qt item view as the source would
        // remove its own entry.
        return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    }

    QString newName = "NEW";
};

// Traces the two marks through one dialog: both "@" entries appear as "$", the second is typed
// back to "@", and OK stores "1=$" and "2=@". FieldCodeOf then reports both as not assigned but
// asks again just for "2".
TEST_F(FieldAssignment, DollarIsStoredAndNotAskedAgainAtIsAskedAgain)
{
    TConvASCI converter;
    Util().Fields = {"1=@", "2=@", "3=CALL"};
    TAssgnFields dialog(TAssgnFields::FieldPage);
    dialog.FormActivate();
    EXPECT_EQ(dialog.OvcNotebook1->currentIndex(), 0);
    auto *grid = dialog.findChild<QTableWidget *>("FldsGrid");
    // Three entries and the empty row at the end make four. The check is an ASSERT because the
    // code below dereferences an item of this grid.
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(Cell(grid, 0, 1), "$");
    EXPECT_EQ(Cell(grid, 1, 1), "$");
    EXPECT_EQ(grid->currentRow(), 1); // the last field asked about
    grid->item(1, 1)->setText("@");
    dialog.findChild<QPushButton *>("OKBut")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Util().Fields, QStringList({"1=$", "2=@", "3=CALL"}));

    // Clears what was recorded so far, so that the checks below count just the questions raised by
    // the FieldCodeOf calls.
    asked.clear();
    EXPECT_EQ(Util().FieldCodeOf("1"), ConvCode::NotAssigned);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Util().FieldCodeOf("2"), ConvCode::NotAssigned);
    EXPECT_EQ(asked, std::vector<int>({0}));
    EXPECT_EQ(Util().FieldCodeOf("3"), 10);
}

TEST_F(FieldAssignment, NewFieldsAndDeletedRows)
{
    TAssgnFields *dialog = nullptr;
    // Replaces the dialog and returns the new grid. On the first call it deletes null, which does
    // nothing; on later calls grid and control pointers from the previous dialog become invalid.
    const auto open = [&] {
        delete dialog;
        dialog = new TAssgnFields(TAssgnFields::FieldPage);
        dialog->FormActivate();
        return dialog->findChild<QTableWidget *>("FldsGrid");
    };
    {
        // In a text a field's place is its number: the new one goes in at the current row.
        TConvASCI text;
        Util().Fields = {"1=CALL", "2=QSO_DATE", "3=BAND"};
        QTableWidget *grid = open();
        // isHidden tells the panel's own state. isVisible would be false for both kinds of source,
        // as this dialog is not shown in the test.
        EXPECT_FALSE(
            dialog->findChild<QWidget *>("TextPanel")->isHidden()); // on its own page, not the one shown
        grid->setCurrentCell(1, 0);
        dialog->findChild<QPushButton *>("AddFldBtn")->click();
        // With row 1 current, the new name lands at index 1 and moves "2=QSO_DATE" to index 2. It
        // is stored bare at first, while the grid already shows "$".
        EXPECT_EQ(Util().Fields, QStringList({"1=CALL", "NEW", "2=QSO_DATE", "3=BAND"}));
        EXPECT_EQ(Cell(grid, 1, 0), "NEW");
        EXPECT_EQ(Cell(grid, 1, 1), "$");

        // The empty row has no entry: deleting it changes nothing.
        grid->setCurrentCell(grid->rowCount() - 1, 0);
        dialog->findChild<QPushButton *>("FldDelBtn")->click();
        // The three other entries are untouched, and the bare "NEW" now carries the "$" that the
        // grid showed for it.
        EXPECT_EQ(Util().Fields, QStringList({"1=CALL", "NEW=$", "2=QSO_DATE", "3=BAND"}));
        // Row 2 is "2=QSO_DATE" since the insertion. Its removal does not renumber the rest:
        // "3=BAND" keeps its 3.
        grid->setCurrentCell(2, 0);
        dialog->findChild<QPushButton *>("FldDelBtn")->click();
        EXPECT_EQ(Util().Fields, QStringList({"1=CALL", "NEW=$", "3=BAND"}));
    }
    {
        // Other sources list their fields sorted; a new one goes to the end.
        TConvData other;
        Util().Fields = {"QTH=QTH", "CALL=CALL"};
        QTableWidget *grid = open();
        EXPECT_TRUE(dialog->findChild<QWidget *>("TextPanel")->isHidden());
        // The list was given as QTH, CALL; row 0 showing CALL proves the sorting.
        EXPECT_EQ(Cell(grid, 0, 0), "CALL");
        // Row 0 is made current on purpose: "ZZZ" still ends up at index 2, so the current row
        // does not decide the place for this kind of source.
        grid->setCurrentCell(0, 0);
        newName = "ZZZ";
        dialog->findChild<QPushButton *>("AddFldBtn")->click();
        EXPECT_EQ(Util().Fields, QStringList({"CALL=CALL", "QTH=QTH", "ZZZ"}));
        // A base field chosen from the list goes into the current row.
        grid->setCurrentCell(2, 1);
        auto *box = dialog->findChild<QListWidget *>("FldsBox");
        const auto names = box->findItems("NAME", Qt::MatchExactly);
        ASSERT_EQ(names.size(), 1);
        box->setCurrentItem(names.first());
        // The button puts the chosen name into the second column of the current row, here the row
        // of "ZZZ". OK then stores "ZZZ=NAME".
        dialog->findChild<QPushButton *>("EinfBtn")->click();
        dialog->findChild<QPushButton *>("OKBut")->click();
        EXPECT_EQ(Util().Fields, QStringList({"CALL=CALL", "QTH=QTH", "ZZZ=NAME"}));
    }
    // Deletes the last dialog that open() made; the lambda frees just the earlier ones.
    delete dialog;
}

// A name dragged from a choice list onto the second column fills that row, as the insert buttons do; the
// list keeps its entry, and the first column takes no drop.
TEST_F(FieldAssignment, NamesDraggedFromTheListsFillTheSecondColumn)
{
    TConvData other;
    Util().Fields = {"CALL=CALL", "OPNAME=@"};
    Util().Bands = {"20=@"};
    Util().Modes = {"A1A"};
    TAssgnFields dialog(TAssgnFields::FieldPage);
    // A size and a shown window give the cells the positions that DragName aims at.
    dialog.resize(900, 600);
    dialog.show();
    dialog.FormActivate();
    auto *fields = dialog.findChild<QTableWidget *>("FldsGrid");
    auto *fieldBox = dialog.findChild<QListWidget *>("FldsBox");
    const int listed = fieldBox->count();
    // The same name is refused by the first column and taken by the second right after, so the
    // refusal cannot come from a name missing in the list.
    EXPECT_FALSE(DragName(fieldBox, "NAME", fields, 1, 0));
    EXPECT_EQ(Cell(fields, 1, 0), "OPNAME");
    EXPECT_TRUE(DragName(fieldBox, "NAME", fields, 1, 1));
    EXPECT_EQ(Cell(fields, 1, 1), "NAME");
    EXPECT_EQ(fieldBox->count(), listed);

    // The page is turned before the drag so that its grid is visible and laid out when the target
    // cell's position is computed.
    dialog.OvcNotebook1->setCurrentIndex(TAssgnFields::BandPage);
    auto *bands = dialog.findChild<QTableWidget *>("BandGrid");
    EXPECT_TRUE(DragName(dialog.findChild<QListWidget *>("BandBox"), "20m", bands, 0, 1));
    dialog.OvcNotebook1->setCurrentIndex(TAssgnFields::ModePage);
    auto *modes = dialog.findChild<QTableWidget *>("ModeGrid");
    EXPECT_TRUE(DragName(dialog.findChild<QListWidget *>("ModeBox"), "CW", modes, 0, 1));

    // One OK stores the fields, bands and modes together, although the mode page is the one
    // showing.
    dialog.findChild<QPushButton *>("OKBut")->click();
    EXPECT_EQ(Util().Fields, QStringList({"CALL=CALL", "OPNAME=NAME"}));
    EXPECT_EQ(Util().Bands, QStringList({"20=20m"}));
    EXPECT_EQ(Util().Modes, QStringList({"A1A=CW"}));
}

TEST_F(FieldAssignment, FormatsGoBackToTheConverterAndTheService)
{
    TConvASCI text;
    TAssgnFields dialog(TAssgnFields::FormatPage);
    dialog.FormActivate();
    EXPECT_EQ(dialog.OvcNotebook1->currentIndex(), 1);
    dialog.findChild<QLineEdit *>("DateEdt")->setText("yyyy-mm-dd");
    dialog.findChild<QLineEdit *>("DelEdit")->setText(";");
    dialog.findChild<QRadioButton *>("RadioFix")->setChecked(true);
    dialog.findChild<QPushButton *>("OKBut")->click();
    // The results go to two places: the date format to the conversion service, the delimiter and
    // the fixed-width switch to the converter object.
    EXPECT_EQ(Util().DateFormat, "yyyy-mm-dd");
    EXPECT_EQ(text.DelChar, ";");
    EXPECT_TRUE(text.FixFormat);

    // A second dialog starts from the stored formats. Its edit to "dd" must be dropped by the
    // cancel button, which also sets the Cancel flag that a caller can read.
    TAssgnFields cancelled(TAssgnFields::FormatPage);
    cancelled.FormActivate();
    cancelled.findChild<QLineEdit *>("DateEdt")->setText("dd");
    cancelled.findChild<QPushButton *>("cancelbtn")->click();
    EXPECT_EQ(Util().DateFormat, "yyyy-mm-dd");
    EXPECT_TRUE(Util().Cancel);
}

TEST_F(FieldAssignment, BandsAndModes)
{
    TConvASCI text;
    Util().Bands = {"20=@", "80=80m"};
    Util().Modes = {"A1A"};
    TAssgnFields dialog(TAssgnFields::BandPage);
    dialog.FormActivate();
    auto *bands = dialog.findChild<QTableWidget *>("BandGrid");
    // A band that is asked about keeps its "@" in the grid, unlike on the field page, where "@"
    // appears as "$".
    EXPECT_EQ(Cell(bands, 0, 1), "@");
    bands->setCurrentCell(0, 1);
    auto *box = dialog.findChild<QListWidget *>("BandBox");
    const auto twenty = box->findItems("20m", Qt::MatchExactly);
    ASSERT_EQ(twenty.size(), 1);
    box->setCurrentItem(twenty.first());
    dialog.findChild<QPushButton *>("BandInsertBtn")->click();
    auto *modes = dialog.findChild<QTableWidget *>("ModeGrid");
    // "A1A" was given without "=" and shows as "$".
    EXPECT_EQ(Cell(modes, 0, 1), "$");
    modes->setCurrentCell(0, 1);
    // The mode is written straight into the cell while the band page is open, so OK must also
    // collect edits from a page that was not turned to.
    modes->item(0, 1)->setText("CW");
    dialog.findChild<QPushButton *>("OKBut")->click();
    EXPECT_EQ(Util().Bands, QStringList({"20=20m", "80=80m"}));
    EXPECT_EQ(Util().Modes, QStringList({"A1A=CW"}));
    // The conversion's own lookup has to find the assignment the dialog just stored, not merely
    // the text in the list.
    EXPECT_EQ(Util().AssignBand("20"), 5);
}

// On the band and mode pages the value the conversion asks about ("@") is the chosen row: a name
// clicked in the list and inserted goes there, and never over another row's assignment. With no row
// asked about and none clicked, insert changes nothing; a clicked row takes the name.
TEST_F(FieldAssignment, InsertFillsTheRowAskedAboutOrTheRowClicked)
{
    TConvData other;
    // One row of the table describes a whole run. The member pointer selects Bands or Modes, so
    // the same steps serve both pages. The cases cover "@" in the last row, no "@" and no click, a
    // click on a "$" row, and a click on row 0 while row 1 holds "@", where the click wins.
    struct Case {
        TAssgnFields::Page page;
        const char *grid, *box, *insert;
        QStringList TTNKConvUtil::*list;
        QStringList given;
        QString picked;
        int clickedRow; // -1: no row clicked
        QStringList stored;
    } const cases[] = {
        {TAssgnFields::BandPage,
         "BandGrid",
         "BandBox",
         "BandInsertBtn",
         &TTNKConvUtil::Bands,
         {"80=80m", "40=40m", "20=@"},
         "20m",
         -1,
         {"80=80m", "40=40m", "20=20m"}},
        {TAssgnFields::ModePage,
         "ModeGrid",
         "ModeBox",
         "ModeInsertBtn",
         &TTNKConvUtil::Modes,
         {"J3E=SSB", "F1B=RTTY", "A1A=@"},
         "CW",
         -1,
         {"J3E=SSB", "F1B=RTTY", "A1A=CW"}},
        {TAssgnFields::BandPage,
         "BandGrid",
         "BandBox",
         "BandInsertBtn",
         &TTNKConvUtil::Bands,
         {"80=80m", "40=40m"},
         "20m",
         -1,
         {"80=80m", "40=40m"}},
        {TAssgnFields::BandPage,
         "BandGrid",
         "BandBox",
         "BandInsertBtn",
         &TTNKConvUtil::Bands,
         {"80=80m", "40=$"},
         "20m",
         1,
         {"80=80m", "40=20m"}},
        {TAssgnFields::ModePage,
         "ModeGrid",
         "ModeBox",
         "ModeInsertBtn",
         &TTNKConvUtil::Modes,
         {"A1A=$", "J3E=@"},
         "CW",
         0,
         {"A1A=CW", "J3E=@"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given.join(' ').toStdString());
        // Util() is shared by the cases, so both lists are emptied to keep one case's entries out
        // of the next.
        Util().Bands.clear();
        Util().Modes.clear();
        Util().*c.list = c.given;
        TAssgnFields dialog(c.page);
        dialog.resize(900, 600);
        // This test does not call FormActivate itself; the rows and the page have to come from
        // building and showing the dialog.
        dialog.show();
        auto *grid = tnk::test::control<QTableWidget>(&dialog, c.grid);
        auto *box = tnk::test::control<QListWidget>(&dialog, c.box);
        ASSERT_EQ(dialog.OvcNotebook1->currentIndex(), int(c.page));
        // The row is clicked before the name, as a user would do it. With -1 the choice of row is
        // left to the dialog.
        if (c.clickedRow >= 0)
            tnk::test::MouseClick(grid->viewport(),
                                  grid->visualRect(grid->model()->index(c.clickedRow, 0)).center());
        const auto items = box->findItems(c.picked, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        // An entry further down has a rectangle outside the viewport and the click would miss it,
        // so it is scrolled into view first.
        box->scrollToItem(items.first());
        tnk::test::MouseClick(box->viewport(), box->visualItemRect(items.first()).center());
        ASSERT_EQ(box->currentItem(), items.first());
        auto *insert = tnk::test::control<QPushButton>(&dialog, c.insert);
        // A mouse click can also move the focus to the button, which QPushButton::click() does not
        // do. The grid's target row has to survive that.
        tnk::test::MouseClick(insert, insert->rect().center());
        auto *ok = tnk::test::control<QPushButton>(&dialog, "OKBut");
        tnk::test::MouseClick(ok, ok->rect().center());
        EXPECT_EQ(Util().*c.list, c.stored);
    }
}

TEST_F(FieldAssignment, QSLValuesAndTheRuleSwitch)
{
    TConvASCI text;
    // The first entry is the rule switch. The other holds a received value and, after "=", three
    // parts separated by commas: status, action and text. Here the status is still "@" and the
    // action is a blank.
    Util().QSL = {"$QSLRule=0", "Y=@, ,QSL erh."};
    TAssgnFields dialog(TAssgnFields::QSLPage);
    dialog.FormActivate();
    EXPECT_EQ(dialog.OvcNotebook1->currentIndex(), 4);
    EXPECT_FALSE(dialog.findChild<QCheckBox *>("QSLRuleCheck")->isChecked());
    EXPECT_EQ(dialog.findChild<QLineEdit *>("QSLImpEdit")->text(), "Y");
    dialog.findChild<QRadioButton *>("QSLIndYes")->click();
    dialog.findChild<QComboBox *>("QSLActionBox")->setEditText("DIRECT");
    dialog.findChild<QCheckBox *>("QSLRuleCheck")->setChecked(true);
    dialog.resize(640, 480);
    dialog.show();
    // The picture goes to the directory named by TNK_SCREENSHOT_DIR, or to the temporary directory
    // if that is not set. QImage::save does not create directories, so a missing one fails the
    // test.
    const QImage shot = dialog.grab().toImage();
    const QString out = QDir(qEnvironmentVariable("TNK_SCREENSHOT_DIR", QDir::tempPath()))
                            .filePath("field_assignment_qsl.png");
    ASSERT_TRUE(shot.save(out));
    dialog.findChild<QPushButton *>("OKBut")->click();
    // Status "@" became 1 and the blank action became DIRECT, while the third part, which was not
    // edited, came through unchanged.
    EXPECT_EQ(Util().QSL, QStringList({"$QSLRule=1", "Y=1,DIRECT,QSL erh."}));
    EXPECT_TRUE(Util().ApplyQSLRules);
    QString action;
    // AssignQSL returns the status as a character and hands the action back through its second
    // argument.
    EXPECT_EQ(Util().AssignQSL("Y", action, "QSL erh."), '1');
    EXPECT_EQ(action, "DIRECT");

    // A second value, added and removed again.
    TAssgnFields again(TAssgnFields::QSLPage);
    again.FormActivate();
    EXPECT_TRUE(again.findChild<QCheckBox *>("QSLRuleCheck")->isChecked());
    // Insert begins a new value, the next steps make it "X" with status no, and delete removes it.
    // "Y" must be left exactly as the first dialog stored it.
    again.findChild<QPushButton *>("QSLInsertBtn")->click();
    again.findChild<QLineEdit *>("QSLImpEdit")->setText("X");
    again.findChild<QRadioButton *>("QSLIndno")->click();
    again.findChild<QPushButton *>("QSLDeletBtn")->click();
    again.findChild<QPushButton *>("OKBut")->click();
    EXPECT_EQ(Util().QSL, QStringList({"$QSLRule=1", "Y=1,DIRECT,QSL erh."}));
}

// A new value, and a shown value without a status, start with no status chosen: never the one of the
// value shown before.
TEST_F(FieldAssignment, ANewQSLValueStartsWithoutTheStatusShownBefore)
{
    TConvASCI text;
    Util().QSL = {"$QSLRule=0"};
    TAssgnFields dialog(TAssgnFields::QSLPage);
    dialog.FormActivate();
    dialog.resize(640, 480);
    auto *input = tnk::test::control<QLineEdit>(&dialog, "QSLImpEdit");
    auto *grid = tnk::test::control<QTableWidget>(&dialog, "QSLGrid");
    auto *insert = tnk::test::control<QPushButton>(&dialog, "QSLInsertBtn");
    auto *yes = tnk::test::control<QRadioButton>(&dialog, "QSLIndYes");
    const QList<QRadioButton *> statuses = {yes, tnk::test::control<QRadioButton>(&dialog, "QSLINdYesNo"),
                                            tnk::test::control<QRadioButton>(&dialog, "QSLIndno")};
    // Clicking a checked button of an exclusive radio group does not clear it, so the state with
    // none chosen has to be produced by the dialog itself.
    const auto noneChosen = [&] {
        for (QRadioButton *status : statuses)
            if (status->isChecked())
                return false;
        return true;
    };
    tnk::test::TypeAndLeave(input, "Y");
    // On its round mark, at its left end.
    tnk::test::MouseClick(yes, QPoint(6, yes->height() / 2));
    // Without a status really chosen here, the check after the insert would pass without proving
    // anything.
    ASSERT_TRUE(yes->isChecked());
    tnk::test::MouseClick(insert, insert->rect().center());
    EXPECT_TRUE(noneChosen());
    tnk::test::TypeAndLeave(input, "N");
    // Finds the row by its text, so the test does not depend on the order in which the grid lists
    // the values; -1 means absent.
    const auto rowOf = [&](const QString &value) {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (Cell(grid, row, 0) == value)
                return row;
        return -1;
    };
    const int y = rowOf("Y"), n = rowOf("N");
    ASSERT_GE(y, 0);
    ASSERT_GE(n, 0);
    // No button is chosen for N, yet its row holds the status "0".
    EXPECT_EQ(Cell(grid, n, 1), "0");

    // Back to Y, then N again by a click on its row.
    const auto clickRow = [&](int row) {
        tnk::test::MouseClick(grid->viewport(), grid->visualRect(grid->model()->index(row, 0)).center());
    };
    // Y is shown first so that its button is checked again. The click on N then has something to
    // clear.
    clickRow(y);
    EXPECT_TRUE(yes->isChecked());
    clickRow(n);
    EXPECT_EQ(input->text(), "N");
    EXPECT_TRUE(noneChosen());

    dialog.findChild<QPushButton *>("OKBut")->click();
    // An empty action and an empty text still keep their commas, hence "Y=1,,".
    EXPECT_EQ(Util().QSL, QStringList({"$QSLRule=0", "Y=1,,", "N=0,,"}));
}

TEST_F(FieldAssignment, ATypedQSLActionJoinsTheActionsOnceAtOK)
{
    Util().QSL = {"$QSLRule=1", "Y=1,,QSL erh."};
    const QStringList before = GetQSLAction().Actions;
    // If BURO were already known, the comparison at the end could not show that it was added.
    ASSERT_FALSE(before.contains("BURO", Qt::CaseInsensitive));
    TAssgnFields dialog(TAssgnFields::QSLPage);
    dialog.FormActivate();
    // The literal is split because B is a hexadecimal digit: written in one piece, "\x01BURO"
    // would be read as the single character 0x1B followed by "URO".
    tnk::test::TypeAndLeave(dialog.findChild<QComboBox *>("QSLActionBox"), "\x01"
                                                                           "BURO");
    // Nothing of the partial texts, and not yet the whole one.
    EXPECT_EQ(GetQSLAction().Actions, before);
    dialog.findChild<QPushButton *>("OKBut")->click();
    QStringList after = before;
    after << "BURO";
    // Both lists are sorted the same way because the position of the new action does not matter.
    // Equality then means exactly one more entry, with no "B" or "BU" left from the typing.
    after.sort(Qt::CaseInsensitive);
    QStringList now = GetQSLAction().Actions;
    now.sort(Qt::CaseInsensitive);
    EXPECT_EQ(now, after);
    EXPECT_EQ(Util().QSL, QStringList({"$QSLRule=1", "Y=1,BURO,QSL erh."}));
}

TEST_F(FieldAssignment, SavedAndLoadedThroughAFile)
{
    TConvASCI text;
    Util().Fields = {"1=CALL", "2=QSO_DATE", "3=BAND", "4=MODE"};
    const QString file = home->file("mine.Fld");
    // The presenter is shared by the program, and the same path answers both saving and loading.
    // It is reset further down because the lambda refers to the local variable `file`.
    DialogPresenter().ChooseFileName = [&](QWidget *, const QString &, const QString &, bool, const QString &,
                                           const QString &, const QString &) { return file; };
    TAssgnFields dialog(TAssgnFields::FieldPage);
    dialog.FormActivate();
    dialog.findChild<QPushButton *>("SaveBtn")->click();
    // Emptied between saving and loading, so the entries checked below can come from nowhere but
    // the file.
    Util().Fields.clear();
    dialog.findChild<QPushButton *>("LoadBtn")->click();
    DialogPresenter().ChooseFileName = nullptr;
    EXPECT_EQ(Util().Fields, QStringList({"1=CALL", "2=QSO_DATE", "3=BAND", "4=MODE"}));
    EXPECT_EQ(dialog.findChild<QTableWidget *>("FldsGrid")->rowCount(), 5);
}

// A text met the first time: the dialog shows its first lines; a header line of field names proposes
// the assignments, a file without one lists its fields by number.
TEST_F(FieldAssignment, ATextFileIsPreviewedAndItsHeaderProposesTheFields)
{
    home->writeFile("log.csv", "Call;Date;Time_On;Band;Mode;Remarks\r\nDL1ABC;05.03.2024;1407;20m;CW;hi\r\n"
                               "DL2XY;05.03.2024;1410;40m;SSB;\r\n");
    TConvASCI text;
    text.InputFile = home->file("log.csv");
    text.DelChar = ";";
    Util().Fields.clear();
    {
        // The block ends this dialog before the file is rewritten and the second dialog is built.
        TAssgnFields dialog(TAssgnFields::FieldPage);
        dialog.FormActivate();
        const QString preview = dialog.findChild<QPlainTextEdit *>("PreviewMemo")->toPlainText();
        // The header and two records make three lines; the line break at the end of the file adds
        // no fourth.
        EXPECT_EQ(preview.split('\n').size(), 3);
        EXPECT_TRUE(preview.startsWith("Call;Date;Time_On")) << preview.toStdString();
        EXPECT_TRUE(preview.contains("DL2XY;05.03.2024"));
        EXPECT_TRUE(dialog.findChild<QCheckBox *>("HeaderCheck")->isChecked());
        auto *grid = dialog.findChild<QTableWidget *>("FldsGrid");
        ASSERT_EQ(grid->rowCount(), 7);
        EXPECT_EQ(Cell(grid, 2, 0), "3");
        // The first column keeps the field's number, while the name from the header is offered as
        // a tooltip.
        EXPECT_EQ(grid->item(2, 0)->toolTip(), "Time_On");
        dialog.findChild<QPushButton *>("OKBut")->click();
    }
    // Time_On is recognised as START_TIME and Date as QSO_DATE. Remarks gets no proposal and is
    // stored as "$".
    EXPECT_EQ(Util().Fields,
              QStringList({"1=CALL", "2=QSO_DATE", "3=START_TIME", "4=BAND", "5=MODE", "6=$"}));
    EXPECT_TRUE(text.HeaderLine);

    // Without names in the first line: its six fields wait for the operator, no header is assumed.
    home->writeFile("log.csv", "DL1ABC;05.03.2024;1407;20m;CW;hi\r\n");
    // The assignments and the header flag from the first part are reset, so the second dialog
    // meets the file as a new one.
    Util().Fields.clear();
    text.HeaderLine = false;
    TAssgnFields dialog(TAssgnFields::FieldPage);
    dialog.FormActivate();
    auto *check = dialog.findChild<QCheckBox *>("HeaderCheck");
    EXPECT_FALSE(check->isChecked());
    auto *grid = dialog.findChild<QTableWidget *>("FldsGrid");
    ASSERT_EQ(grid->rowCount(), 7);
    EXPECT_EQ(Cell(grid, 5, 0), "6");
    // A field without a proposal stays blank here, not "$" as in the file with a header.
    EXPECT_EQ(Cell(grid, 5, 1), "");
    grid->item(0, 1)->setText("CALL");
    dialog.findChild<QPushButton *>("OKBut")->click();
    // Of the six rows just the first was filled; the five blank ones are left out of the stored
    // list.
    EXPECT_EQ(Util().Fields, QStringList({"1=CALL"}));
    EXPECT_FALSE(text.HeaderLine);
}

} // namespace
