/*
 * Runs the grid style dialog against a small in-memory QTreeView and checks what reaches the view,
 * the dialog's lists and the style files. The StylesHandlerTest cases click the dialog's own
 * controls, found by object name, and compare the grid's look before and after; the ViewStyles
 * cases work more directly on sheets, files, the seam and cell editors. Where a click opens a
 * further modal dialog, a TDialogHookScope installed beforehand plays the operator and returns the
 * result. Expected colours mostly come from the predefined sheets, looked up by caption. Tests
 * that write style files set up a TempHome first, and tests that change the seam, the file chooser
 * or the default editor style put them back.
 */
#include "logview/ui/styles_handler_form.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/seams/logview_seam.h"
#include "logview/ui/logview_services.h"
#include "logview/ui/styledef_dm.h"
#include "logview/ui/view_styles.h"
#include "support/test_support.h"
#include "support/widget_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace tnk::grid;
using tnk::test::control;

namespace {

// What the operator sees of a grid: the colours and fonts of body, rows, selection and header.
struct TLook {
    QColor base, alternate, text, highlight, headerButton, headerText;
    bool alternating;
    QFont font, headerFont;
    // The defaulted comparison covers each field, so a field added to the struct takes part in the
    // before and after checks without further code.
    bool operator==(const TLook &) const = default;
};

// Reads the look from the widgets themselves, not from the sheet, so a sheet that was stored but
// never applied shows up as a difference. The braces fill TLook by position: the order here must
// match the field order, because two swapped colours would still compile.
TLook lookOf(QTreeView &view)
{
    const QPalette p = view.palette();
    // The header is a widget of its own with its own palette and font, so a style that reached
    // only the body is noticed here.
    const QPalette h = view.header()->palette();
    return {p.color(QPalette::Base),     p.color(QPalette::AlternateBase),
            p.color(QPalette::Text),     p.color(QPalette::Highlight),
            h.color(QPalette::Button),   h.color(QPalette::ButtonText),
            view.alternatingRowColors(), view.font(),
            view.header()->font()};
}

// Returns a copy because the repository is a local and the pointer from Find would dangle after
// the return. An unknown caption records a failure and yields an empty sheet, so the caller keeps
// running; a fatal ASSERT can't be used in a function that returns a value.
TStyleSheet predefined(const QString &caption)
{
    TStyleRepository all = PredefinedStyleSheets();
    TStyleSheet *sheet = all.Find(caption, TSheetKind::Table);
    EXPECT_TRUE(sheet) << caption.toStdString();
    return sheet ? *sheet : TStyleSheet{};
}

// A small QSO grid whose window keeps its sheet under "CallbookGrid".
class StyledGrid {
public:
    StyledGrid()
    {
        model.setHorizontalHeaderLabels({"Call", "Band", "Mode"});
        const char *rows[][3] = {
            {"DL1ABC", "40m", "CW"}, {"G4XYZ", "20m", "SSB"}, {"OH2BH", "80m", "CW"}, {"K1AR", "15m", "FT8"}};
        // The model takes ownership of the items, so nothing here deletes them.
        for (auto &row : rows)
            model.appendRow(
                {new QStandardItem(row[0]), new QStandardItem(row[1]), new QStandardItem(row[2])});
        view.setModel(&model);
        // The object name matters beyond lookup: a view without a sheet has its new sheet named
        // after it.
        view.setObjectName("CallbookGrid");
        TStyleSheet sheet = predefined("Standard");
        // Only the caption changes; the styles stay those of Standard, which makes Standard the
        // starting look of each StyledGrid.
        sheet.Caption = "CallbookGrid";
        SetViewStyleSheet(&view, sheet);
        view.resize(360, 160);
    }
    // Declared before the view, so it is destroyed after it. The view doesn't own its model and
    // must not outlive it.
    QStandardItemModel model;
    QTreeView view;
};

// Answers the name box with the given text.
TModalDialogHook answerName(const QString &name)
{
    // The name is captured by value because the hook runs later, when the argument may be gone. A
    // dialog that isn't the name box is rejected, so an unexpected question is never confirmed by
    // accident.
    return [name](QDialog &dialog) {
        auto *input = qobject_cast<QInputDialog *>(&dialog);
        if (!input)
            return int(QDialog::Rejected);
        input->setTextValue(name);
        return int(QDialog::Accepted);
    };
}

// Makes the row current, which is what the dialog reacts to. The match is on the whole text, so
// "Rose" would not find "Rose (large)". A missing row fails the test but leaves only this helper:
// the calling test goes on with the old selection.
void selectRow(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->setCurrentItem(found.first());
}

class StylesHandlerTest : public ::testing::Test {
protected:
    // Declared before the grid, so the temporary home is in place when the grid is built and is
    // removed after it.
    tnk::test::TempHome home;
    StyledGrid grid;
};

TEST_F(StylesHandlerTest, AddAsksForANameAndKeepsDoubles)
{
    TStylesHandlerForm form;
    form.Prepare(&grid.view);
    auto *add = control<QPushButton>(&form, "AddButton");
    auto *users = control<QListWidget>(&form, "UserList");
    control<QRadioButton>(&form, "ModePredefined")->click();
    selectRow(control<QListWidget>(&form, "PredefinedList"), "Slate");

    {
        // A name made only of spaces counts as no name. The scope's braces take this hook away
        // before the next one is installed.
        const TDialogHookScope answer(nullptr, answerName("   "));
        add->click();
    }
    EXPECT_EQ(users->count(), 0);
    {
        // One hook answers both clicks with the same name, so the second sheet must be added
        // beside the first and not replace it.
        const TDialogHookScope answer(nullptr, answerName(" Evening "));
        add->click();
        add->click();
    }
    // Fatal on purpose of the loop below, which would pass without checking anything if the list
    // were empty.
    ASSERT_EQ(form.UserSheets().Sheets.size(), 2);
    EXPECT_EQ(users->count(), 2);
    for (const TStyleSheet &sheet : form.UserSheets().Sheets) {
        EXPECT_EQ(sheet.Caption, " Evening "); // named as typed
        // A new sheet copies the styles of the sheet selected at the time, here Slate; only its
        // caption comes from the name box.
        EXPECT_EQ(sheet.Styles, predefined("Slate").Styles);
    }
}

TEST_F(StylesHandlerTest, DeleteTakesOnlyTheSelectedSheet)
{
    TStylesHandlerForm form;
    form.Prepare(&grid.view);
    auto *remove = control<QPushButton>(&form, "DeleteButton");
    auto *users = control<QListWidget>(&form, "UserList");
    control<QRadioButton>(&form, "ModeUser")->click();
    // The button follows the mode and not the content of the list, so it is enabled although there
    // is nothing to delete.
    EXPECT_TRUE(remove->isEnabled());
    remove->click(); // nothing there: nothing happens
    EXPECT_EQ(users->count(), 0);

    // Adding is still possible in this mode, even though the user group is disabled; the two
    // sheets below are made from here.
    control<QRadioButton>(&form, "ModeCurrent")->click();
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(control<QGroupBox>(&form, "UserGroup")->isEnabled());
    {
        const TDialogHookScope answer(nullptr, answerName("A"));
        control<QPushButton>(&form, "AddButton")->click();
    }
    {
        const TDialogHookScope answer(nullptr, answerName("B"));
        control<QPushButton>(&form, "AddButton")->click();
    }
    control<QRadioButton>(&form, "ModeUser")->click();
    // Row 0 is "A", the first one added. After the click "B" has to move up from row 1 to row 0.
    users->setCurrentRow(0);
    remove->click();
    ASSERT_EQ(users->count(), 1);
    EXPECT_EQ(users->item(0)->text(), "B");
}

TEST_F(StylesHandlerTest, CurrentGivesBackTheLookTheGridOpenedWith)
{
    // A grid with a sheet of its own, and one whose window only set a font and a body colour.
    StyledGrid plain;
    // The sheet hangs on the view as a child object with this name. deleteLater only queues the
    // deletion and no event loop runs here, so the deferred delete is sent by hand on the next
    // line.
    plain.view.findChild<QObject *>("tnkViewStyle")->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The constructor has already applied Standard, so both palettes are cleared first; otherwise
    // its colours would remain beside the font and body colour set below.
    plain.view.setPalette(QPalette());
    plain.view.header()->setPalette(QPalette());
    plain.view.setFont(QFont("DejaVu Serif", 13));
    QPalette body = plain.view.palette();
    body.setColor(QPalette::Base, QColor(250, 240, 200));
    plain.view.setPalette(body);
    // Without this the second pass of the loop could run on a view that still has a sheet and
    // merely repeat the first pass.
    ASSERT_EQ(ViewStyleSheet(&plain.view), nullptr);

    for (QTreeView *view : {&grid.view, &plain.view}) {
        // The view's state is put into words because both passes share the same checks and a
        // failure would not tell which grid it came from.
        SCOPED_TRACE(ViewStyleSheet(view) ? "with a sheet" : "without a sheet");
        const TLook before = lookOf(*view);
        TStylesHandlerForm form;
        form.Prepare(view);
        EXPECT_EQ(lookOf(*view), before); // opening changes nothing

        control<QRadioButton>(&form, "ModePredefined")->click();
        auto *list = control<QListWidget>(&form, "PredefinedList");
        selectRow(list, "Brick");
        const TLook brick = lookOf(*view);
        EXPECT_NE(brick, before);
        // Ties the preview to the sheet itself: a look that merely differs from the old one would
        // satisfy the previous check.
        EXPECT_EQ(brick.headerButton, predefined("Brick").Styles.value("Header").Color);
        selectRow(list, "High Contrast Black (large)");
        EXPECT_NE(lookOf(*view), brick);

        // Two sheets were shown in between, so the way back must lead to the look at opening and
        // not to the one shown last: before, Brick, High Contrast Black (large), before.
        control<QRadioButton>(&form, "ModeCurrent")->click();
        EXPECT_EQ(lookOf(*view), before);
    }
    EXPECT_EQ(ViewStyleSheet(&grid.view)->Caption, "CallbookGrid");  // the window's own name stays
    EXPECT_EQ(ViewStyleSheet(&plain.view)->Caption, "CallbookGrid"); // named after the view
}

TEST_F(StylesHandlerTest, EditorChangesTheCurrentSheet)
{
    TStylesHandlerForm form;
    form.Prepare(&grid.view);
    // The Edit button opens the sheet editor as a second modal dialog, and this hook makes the
    // changes in it before accepting.
    const TDialogHookScope answer(nullptr, [](QDialog &dialog) {
        auto *editor = qobject_cast<TStyleSheetEditor *>(&dialog);
        if (!editor)
            return int(QDialog::Rejected);
        // The last argument picks which colour of the style is set: false changes the background,
        // seen below as the body's Base, and true changes the text, seen as the header's
        // ButtonText.
        editor->SetColor("Content", QColor(200, 10, 10), false);
        editor->SetColor("Header", QColor(Qt::yellow), true);
        return int(QDialog::Accepted);
    });
    control<QPushButton>(&form, "EditButton")->click();
    EXPECT_EQ(grid.view.palette().color(QPalette::Base), QColor(200, 10, 10));
    EXPECT_EQ(grid.view.header()->palette().color(QPalette::ButtonText), QColor(Qt::yellow));
}

TEST_F(StylesHandlerTest, LookAndFeelControlsFollowAndSetTheGrid)
{
    // Set before Prepare, which fills the controls from the view. Kind 3 is used because index 0
    // could also be a box nobody had filled.
    SetViewLookAndFeel(&grid.view, {3, false});
    TStylesHandlerForm form;
    form.Prepare(&grid.view);
    auto *kind = control<QComboBox>(&form, "KindBox");
    auto *native = control<QCheckBox>(&form, "NativeStyle");
    EXPECT_EQ(kind->currentIndex(), 3);
    EXPECT_FALSE(native->isChecked());

    // Changes reach the grid at once, without closing the dialog. Kind 0 gives a plain panel
    // frame.
    kind->setCurrentIndex(0);
    EXPECT_EQ(ViewLookAndFeel(&grid.view), (TLookAndFeel{0, false}));
    EXPECT_EQ(grid.view.frameShape(), QFrame::Panel);
    EXPECT_EQ(grid.view.frameShadow(), QFrame::Plain);
    // The native flag wins over the kind: the kind stays 0 while the frame changes from Panel to
    // StyledPanel.
    native->click();
    EXPECT_EQ(ViewLookAndFeel(&grid.view), (TLookAndFeel{0, true}));
    EXPECT_EQ(grid.view.frameShape(), QFrame::StyledPanel);
}

TEST_F(StylesHandlerTest, ClosingKeepsTheUserSheetsForTheNextDialog)
{
    // Shows that the file found later was written by the dialog and was not there from the start.
    EXPECT_FALSE(QFile::exists(UserStylesFile()));
    {
        TStylesHandlerForm form;
        form.Prepare(&grid.view);
        control<QRadioButton>(&form, "ModePredefined")->click();
        selectRow(control<QListWidget>(&form, "PredefinedList"), "Rose (large)");
        const TDialogHookScope answer(nullptr, answerName("Mine"));
        control<QPushButton>(&form, "AddButton")->click();
        control<QPushButton>(&form, "AddButton")->click();
        control<QPushButton>(&form, "CloseButton")->click();
    }
    ASSERT_TRUE(QFile::exists(home.file("INI/TNKUserStyles.STY")));

    const TLook before = lookOf(grid.view);
    // The first form is gone by now, so this one can know the sheets only from the file.
    TStylesHandlerForm again;
    again.Prepare(&grid.view);
    auto *users = control<QListWidget>(&again, "UserList");
    // Both sheets are called "Mine", so the file has to keep two sheets with the same caption
    // apart.
    ASSERT_EQ(users->count(), 2);
    EXPECT_EQ(users->item(1)->text(), "Mine");
    EXPECT_EQ(again.UserSheets().Sheets[1].Styles, predefined("Rose (large)").Styles);
    EXPECT_EQ(lookOf(grid.view), before); // listed, not yet shown

    // No row is chosen here; switching the mode is enough to show a user sheet. Both sheets have
    // the same styles, so the check holds whichever is shown.
    control<QRadioButton>(&again, "ModeUser")->click();
    EXPECT_EQ(grid.view.font().pointSize(),
              predefined("Rose (large)").Styles.value("Content").Font->pointSize());
}

TEST_F(StylesHandlerTest, ClosingKeepsTheSheetsOfOtherKindsOfView)
{
    // The file starts with one sheet for plain tables and one for banded tables. The dialog for
    // this grid lists only the first, yet must not lose the second when it writes the file.
    home.writeFile("INI/TNKUserStyles.STY",
                   "[Mine]\nCaption=Mine\nKind=Table\nContent.Color=#112233\n"
                   "[Bands]\nCaption=Bands\nKind=BandedTable\nContent.Color=#445566\n");
    const QString outside = home.file("other.ini");
    home.writeFile("other.ini", "[Loaded]\nCaption=Loaded\nKind=Table\nContent.Color=#778899\n");
    {
        TStylesHandlerForm form;
        form.Prepare(&grid.view);
        auto *users = control<QListWidget>(&form, "UserList");
        ASSERT_EQ(users->count(), 1);
        EXPECT_EQ(users->item(0)->text(), "Mine");
        // The presenter is shared, so its function is saved and put back right after the one click
        // that needs it. The replacement returns the path without opening a file box.
        const auto presenter = DialogPresenter().ChooseFileName;
        DialogPresenter().ChooseFileName = [&](QWidget *, const QString &, const QString &, bool,
                                               const QString &, const QString &,
                                               const QString &) { return outside; };
        control<QRadioButton>(&form, "ModeUser")->click();
        control<QPushButton>(&form, "LoadButton")->click();
        DialogPresenter().ChooseFileName = presenter;
        // Loading replaces the listed sheets: the count stays at 1 and "Mine" gives way to
        // "Loaded".
        ASSERT_EQ(users->count(), 1);
        EXPECT_EQ(users->item(0)->text(), "Loaded");
        control<QPushButton>(&form, "CloseButton")->click();
    }
    // The file is read once for each kind. For the banded sheet, caption and colour are joined
    // into one string, "Bands#445566", so a sheet that kept its name but lost its colour also
    // fails.
    QStringList table, banded;
    for (const TStyleSheet &sheet : ReadStyleFile(UserStylesFile(), TSheetKind::Table))
        table << sheet.Caption;
    for (const TStyleSheet &sheet : ReadStyleFile(UserStylesFile(), TSheetKind::BandedTable))
        banded << sheet.Caption + sheet.Styles.value("Content").Color.name();
    EXPECT_EQ(table, QStringList{"Loaded"});
    EXPECT_EQ(banded, QStringList{"Bands#445566"});
}

TEST(ViewStyles, SaveKeepsOtherSheetsAndLoadBringsTheStyleBack)
{
    tnk::test::TempHome home;
    // The AwardGrid section stands for what another window saved earlier; saving a repository
    // without it must leave it in the file.
    home.writeFile("TNKViewStyles.STY",
                   "[AwardGrid]\nCaption=AwardGrid\nKind=BandedTable\nContent.Color=#123456\n");

    TStyleSheet callbook = predefined("Maple");
    callbook.Caption = "CallbookGrid";
    TStyleRepository window;
    window.Sheets << callbook;
    SaveViewStyles(window);

    {
        // The braces close the INI object before the file is loaded again below.
        TSpecialINI ini(ViewStylesFile());
        EXPECT_EQ(ini.ReadString("AwardGrid", "Content.Color"), "#123456");
        EXPECT_TRUE(ini.SectionExists("CallbookGrid"));
    }

    // The next window starts from its default sheet and the file's styles come over it; a sheet
    // the file lacks and a sheet of another kind stay as they were.
    TStyleSheet fresh = predefined("Standard");
    // The caption differs from the saved "CallbookGrid" in case only. It must still match, and
    // loading takes over the styles while leaving the caption in lower case.
    fresh.Caption = "callbookgrid";
    TStyleSheet untouched = predefined("Standard");
    untouched.Caption = "NoteGrid";
    TStyleSheet award = predefined("Standard");
    award.Caption = "AwardGrid";
    TStyleRepository next;
    next.Sheets << fresh << untouched << award;
    // Only table sheets are asked for, so the BandedTable section AwardGrid, with its #123456,
    // must not reach the third sheet although the caption matches.
    LoadViewStyles(next, TSheetKind::Table);
    EXPECT_EQ(next.Sheets[0].Styles, callbook.Styles);
    EXPECT_EQ(next.Sheets[0].Caption, "callbookgrid");
    EXPECT_EQ(next.Sheets[1].Styles, predefined("Standard").Styles);
    EXPECT_EQ(next.Sheets[2].Styles, predefined("Standard").Styles);
}

TEST(ViewStyles, TheSeamRunsTheDialogAndKeepsTheGridsStyle)
{
    tnk::test::TempHome home;
    RegisterLogviewServices();
    StyledGrid grid;
    const TDialogHookScope answer(nullptr, [](QDialog &dialog) {
        // The dialog arrives as a plain QDialog, so it is recognised by its object name; other
        // dialogs are rejected.
        if (dialog.objectName() != "StylesHandlerForm")
            return int(QDialog::Rejected);
        control<QRadioButton>(&dialog, "ModePredefined")->click();
        selectRow(control<QListWidget>(&dialog, "PredefinedList"), "Spruce");
        dialog.accept();
        return int(QDialog::Accepted);
    });
    LogviewSeam().EditGridStyles(&grid.view);

    ASSERT_TRUE(QFile::exists(home.file("TNKViewStyles.STY")));
    ASSERT_TRUE(QFile::exists(home.file("INI/TNKUserStyles.STY")));
    // The window made next takes its grid's kept styles through the seam, as a window does when made.
    StyledGrid next;
    // A new grid starts with Standard. Checking the difference first shows that the match further
    // down comes from the load.
    EXPECT_NE(lookOf(next.view), lookOf(grid.view));
    // Both grids are named CallbookGrid, so the second asks for the styles the first one left.
    LogviewSeam().LoadGridStyles(&next.view);
    ResetLogviewSeam();
    EXPECT_EQ(lookOf(next.view), lookOf(grid.view));
    EXPECT_EQ(next.view.palette().color(QPalette::Base), predefined("Spruce").Styles.value("Content").Color);
}

TEST(ViewStyles, StandardSheetHasItsColours)
{
    const TStyleSheet standard = predefined("Standard");
    const struct {
        const char *style;
        QColor color;
    } cases[] = {{"Background", QColor(0xa4, 0xc4, 0xeb)},
                 {"Content", QColor(0xd9, 0xea, 0xf7)},
                 {"ContentEven", QColor(0xff, 0xff, 0xe1)},
                 {"Header", QColor(0x31, 0x6a, 0xc5)},
                 {"GroupByBox", ColorFromBgr(4707838)}};
    // The style name is added to the message because the cases share one check.
    for (const auto &c : cases)
        EXPECT_EQ(standard.Styles.value(c.style).Color, c.color) << c.style;
    EXPECT_TRUE(standard.Styles.value("Footer").Font->bold());
    EXPECT_EQ(standard.Styles.value("Footer").TextColor, QColor(0, 0, 128));

    const TStyleRepository all = PredefinedStyleSheets();
    EXPECT_EQ(all.Captions(TSheetKind::Table).size(), 34);
    EXPECT_EQ(all.Captions(TSheetKind::Card).size(), 34);
    // One repository holds sheets of several kinds, and Captions filters by kind: StatisticView is
    // listed for banded tables but not for plain ones.
    EXPECT_TRUE(all.Captions(TSheetKind::BandedTable).contains("StatisticView"));
    EXPECT_FALSE(all.Captions(TSheetKind::Table).contains("StatisticView"));
}

TEST(ViewStyles, EditorsWithoutAStyleOfTheirOwnTakeTheDefault)
{
    StyledGrid grid;
    grid.view.show();
    const QModelIndex cell = grid.model.index(1, 0);
    // Opens the cell's editor and returns the first line edit below the viewport, or null if there
    // is none. An earlier editor must be gone before the next call, or that one could be returned.
    auto openEditor = [&] {
        grid.view.edit(cell);
        QCoreApplication::processEvents();
        return grid.view.viewport()->findChild<QLineEdit *>();
    };

    SetViewStyleSheet(&grid.view, predefined("Brick"));
    QLineEdit *plain = openEditor(); // no default yet: the editor shows the view's look
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->palette().color(QPalette::Base), predefined("Brick").Styles.value("Content").Color);
    // closeEditor is a protected slot, so it is called by name through the meta object. The view
    // then deletes the editor with deleteLater, which is why the deferred delete is sent by hand
    // next.
    QMetaObject::invokeMethod(&grid.view, "closeEditor", Q_ARG(QWidget *, plain),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(grid.view.viewport()->findChild<QLineEdit *>(), nullptr);

    // From here on a default editor style exists, and the next editor opened takes it in place of
    // the Brick colours.
    CreateStyledefDM();
    QLineEdit *editor = openEditor();
    ASSERT_TRUE(editor);
    // 16247513 is 0xF7EAD9. With blue in the high byte that gives red 0xD9, green 0xEA and blue
    // 0xF7, the colour Standard has for Content.
    EXPECT_EQ(editor->palette().color(QPalette::Base), ColorFromBgr(16247513));
    EXPECT_EQ(editor->font().family(), "Arial");
    EXPECT_EQ(editor->font().pointSize(), 8);

    // An editor that brings its own palette and font keeps them.
    QLineEdit own;
    QPalette red = own.palette();
    red.setColor(QPalette::Base, Qt::red);
    own.setPalette(red);
    own.setFont(QFont("DejaVu Sans", 12));
    ApplyEditorStyle(&own, *DefaultEditorStyle());
    EXPECT_EQ(own.palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(own.font().pointSize(), 12);
    // Takes the default away again, so later editors are not styled by it; DefaultEditorStyle then
    // returns null, which callers have to expect.
    FreeStyledefDM();
    EXPECT_EQ(DefaultEditorStyle(), nullptr);
}

TEST(ViewStyles, ScreenshotOfTheDialogBesideAStyledGrid)
{
    tnk::test::TempHome home;
    StyledGrid grid;
    TStylesHandlerForm form;
    form.Prepare(&grid.view);
    control<QRadioButton>(&form, "ModePredefined")->click();
    selectRow(control<QListWidget>(&form, "PredefinedList"), "Marine (high color)");
    form.adjustSize();
    // Gives the grid the dialog's height so the two pictures stand level; the events are then
    // processed so that pending layout work is done before the grab.
    grid.view.resize(360, form.height());
    QCoreApplication::processEvents();

    const QImage dialog = form.grab().toImage();
    const QImage table = grid.view.grab().toImage();
    ASSERT_FALSE(dialog.isNull());
    // The extra 10 pixels are the white gap between the pictures. The same 10 is part of each x
    // position in the grid's half below.
    QImage shot(dialog.width() + table.width() + 10, qMax(dialog.height(), table.height()),
                QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.drawImage(0, 0, dialog);
    painter.drawImage(dialog.width() + 10, 0, table);
    // Painting has to end before the image is read and saved.
    painter.end();
    // The styled body shows in the grid's half: the sheet's content colour is there.
    const QColor content = predefined("Marine (high color)").Styles.value("Content").Color;
    // Walks down the middle column of the grid's half, from half its height to the bottom, and
    // stops at the first pixel in the content colour. One match is enough, so text and grid lines
    // on the way do no harm.
    bool found = false;
    for (int y = table.height() / 2; y < table.height() && !found; ++y)
        found = shot.pixelColor(dialog.width() + 10 + table.width() / 2, y) == content;
    EXPECT_TRUE(found);

    // The picture goes to the build directory and not to the temporary home, so it is still there
    // after the test.
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/logview";
    QDir().mkpath(folder);
    const QString png = folder + "/grid_style_handler.png";
    ASSERT_TRUE(shot.save(png));
    EXPECT_EQ(QImage(png).size(), shot.size());
}

} // namespace
