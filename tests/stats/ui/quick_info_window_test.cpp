/*
 * Drives the quick-information window from outside: through its accessors, its named child
 * controls and the settings section it loads and stores. The window tests put settings in place
 * first, open the window with the fixture's helper, feed it a call and compare grids, memos, title
 * and stored values. A call reaches the window in three ways: set on the shared statistic check
 * and followed by UpdateInfo, typed into the call box and confirmed with Return, or passed through
 * CheckSpot. The check and the settings outlive a window, so their state before opening matters,
 * and stored values are read back after Close. Two tests need no window and check the plain
 * functions for status characters and grid height.
 */
#include "stats/ui/quick_info_window.h"

#include "stat_windows_fixture.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/seams/stats_seam.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "country/country_info.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/widgets/db_grid.h"
#include "stats/stat_check.h"
#include "stats/ui/quick_views.h"
#include "stats/ui/status_cells.h"
#include "support/widget_probe.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using tnk::test::control;

// Tests write to this section before opening the window and read from it after closing it.
const QString kSection = "TQuickIForm_Default";

// Turns the window's combo box and grid contents into string lists, so a whole state can be
// compared in one expectation.
class QuickInfo : public tnk::test::StatWindowsTest {
protected:
    TQuickIForm *Open(const QString &stats = QString())
    {
        // Written before the window is created, because the choice is taken over on opening. An
        // empty argument writes nothing, which leaves the window to its own default.
        if (!stats.isEmpty())
            SettingsIni().WriteString(kSection, "Disp_Statistcs", stats);
        EXPECT_TRUE(OpenQuickInfoWindow(QString()));
        // True from OpenQuickInfoWindow does not prove that a window exists:
        // OneWindowAndNotReadyCheck gets true and a null window. A null here only records a
        // failure, so callers still assert before they use the pointer.
        TQuickIForm *w = QuickInfoWindow();
        EXPECT_NE(w, nullptr);
        return w;
    }
    static QStringList Items(QComboBox *box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // Row names and the cells of each row as the grid shows them.
    static QStringList Rows(QTableView *grid)
    {
        QStringList rows;
        QAbstractItemModel *m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            // The row is the statistic's name, a colon, then the cell texts without separators.
            // With one character per cell, the position after the colon is the band column.
            QString line = m->headerData(r, Qt::Vertical, Qt::DisplayRole).toString() + ":";
            for (int c = 0; c < m->columnCount(); ++c)
                line += m->index(r, c).data().toString();
            rows << line;
        }
        return rows;
    }
    // Same column order as the cells in Rows, so the index of a band name found here also
    // addresses its cell there.
    static QStringList Bands(QTableView *grid)
    {
        QStringList bands;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            bands << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return bands;
    }
};

// Runs several combinations of call, held entity and held region through one window and one check,
// to show which entity wins and which statistics remain.
TEST_F(QuickInfo, RefreshCases)
{
    TQuickIForm *w = Open("1,3");
    ASSERT_NE(w, nullptr);
    TSTCheck &check = GetSTCheck(MainConnection());
    // The held values are what the check carries before the refresh; dxccs to memos are the
    // expected state after it. In memos, true means that the country memo has text.
    struct Case {
        const char *what;
        QString call, heldDXCC, heldRegion;
        QStringList dxccs;
        QString current, region, shown;
        bool memos;
    };
    // A held entity outside the candidates is appended and becomes current: "k" with DL1ABC gives
    // the box DL, K with K selected. The region "nrw2=Somewhere" loses its description and ends as
    // "NRW2", while "XYZ" is dropped because K has no regions. Statistic 3 counts DL only, so it
    // is missing from the shown ones wherever K is current.
    const Case cases[] = {
        {"no candidate, a held DXCC", "ZZ9ZZ", "DL", "", {"DL"}, "DL", "", "1,3", false},
        {"held DXCC not among the candidates", "DL1ABC", "k", "", {"DL", "K"}, "K", "", "1", true},
        {"held region with a description",
         "DL1ABC",
         "DL",
         "nrw2=Somewhere",
         {"DL"},
         "DL",
         "NRW2",
         "1,3",
         true},
        {"entity without regions", "K1ABC", "K", "XYZ", {"K"}, "K", "", "1", true},
    };
    for (const Case &c : cases) {
        // All cases share this one check, so values held for the case before have to go first.
        check.Clear();
        check.SetCall(c.call);
        check.SetDXCC(c.heldDXCC);
        check.SetRegion(c.heldRegion);
        w->UpdateInfo();
        EXPECT_EQ(Items(w->DXCCBox()), c.dxccs) << c.what;
        EXPECT_EQ(w->DXCCBox()->currentText(), c.current) << c.what;
        // Read from the check and not from a control: the normalised region must be what the rest
        // of the program sees.
        EXPECT_EQ(check.FieldValue("P_REGION"), c.region) << c.what;
        EXPECT_EQ(w->ShownStatistics(), c.shown) << c.what;
        EXPECT_EQ(w->CountryMemo()->toPlainText().isEmpty(), !c.memos) << c.what;
        EXPECT_EQ(w->windowTitle(), TranslateText("SiWTit") + " " + c.call) << c.what;
    }
    // the held DXCC outside the candidates is the engine's current entity
    check.Clear();
    check.SetCall("DL1ABC");
    check.SetDXCC("K");
    w->UpdateInfo();
    // DL1ABC alone would lead to DL. K shows that the refresh passes the held entity on to the
    // shared country information as well.
    EXPECT_EQ(GetCtryInfo().GetDXCCAbbr(), "K");
}

// The call box checks the typed call; the rows follow the statuses of its key per band, statistics that
// do not count it give no row, and with none at all one empty row stays.
TEST_F(QuickInfo, TypedCallShowsStatusPerBand)
{
    TQuickIForm *w = Open("1,3");
    ASSERT_NE(w, nullptr);
    auto *call = control<QLineEdit>(w, "CallEdit");
    call->setText("DL1ABC");
    tnk::test::KeyClick(call, Qt::Key_Return);
    // The call stays selected after Return, so the next call typed replaces it.
    EXPECT_EQ(call->selectedText(), "DL1ABC");
    EXPECT_EQ(GetSTCheck(MainConnection()).Call(), "DL1ABC");
    const QStringList bands = Bands(w->Grid());
    const int c20 = int(bands.indexOf("20m"));
    const int c40 = int(bands.indexOf("40m"));
    // indexOf gives -1 for a missing band, and that would index outside the cell string below.
    ASSERT_GE(c20, 0);
    ASSERT_GE(c40, 0);
    const QStringList rows = Rows(w->Grid());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith("DXCC:"));
    EXPECT_TRUE(rows[1].startsWith("DL only:"));
    // "DXCC:" has five characters; what remains is one status character per band.
    const QString cells = rows[0].mid(5);
    EXPECT_EQ(cells[c20], u'C');
    EXPECT_EQ(cells[c40], u'W');
    // 20m and 40m are the two bands with a status of their own, so all the others must show "-".
    EXPECT_EQ(cells.count(u'-'), bands.size() - 2);
    // One more than the rows in both places checked here: 3 for the two rows now, 2 for the single
    // empty row at the end.
    EXPECT_EQ(w->RowLimit(), 3);
    SaveShot(w, "quick_info_window");

    call->setText("K1ABC");
    tnk::test::KeyClick(call, Qt::Key_Return);
    const QStringList newKey = Rows(w->Grid());
    ASSERT_EQ(newKey.size(), 1);
    // The DL-only statistic gives no row for K, and status 1, "!", stands in each band of the DXCC
    // row.
    EXPECT_EQ(newKey[0], "DXCC:" + QString(bands.size(), u'!'));

    // An open window would simply be kept by the next Open, and closing stores the current choice.
    // The new choice therefore has to be written after this Close.
    Close(w);
    w = Open("3");
    control<QLineEdit>(w, "CallEdit")->setText("K1ABC");
    tnk::test::KeyClick(control<QLineEdit>(w, "CallEdit"), Qt::Key_Return);
    EXPECT_EQ(w->ShownStatistics(), "");
    EXPECT_EQ(w->RowLimit(), 2);
    // The grid never drops to zero rows here: the row that stays has empty text.
    EXPECT_EQ(w->Grid()->model()->rowCount(), 1);
    EXPECT_EQ(w->Grid()->model()->index(0, 0).data().toString(), "");
}

// Pins the character to the status number by position, 0 to 4. The quick view differs for status
// 0, which it shows as "-" like status 2.
TEST_F(QuickInfo, StatusCharacters)
{
    QStringList chars;
    for (int s = 0; s <= 4; ++s)
        chars << QuickStatusChar(s);
    EXPECT_EQ(chars, QStringList({".", "!", "-", "W", "C"}));
}

TEST_F(QuickInfo, SettingsDefaultsAndStoring)
{
    SettingsIni().WriteString(kSection, "MyQths", "3");
    // This key does not decide what is shown: the window comes up with "1,2" and not "1". After
    // closing, the key reads back empty and the choice stands under "Disp_Statistcs".
    SettingsIni().WriteString(kSection, "Displayed_Statistcs", "1");
    TQuickIForm *w = Open();
    ASSERT_NE(w, nullptr);
    // without a saved choice the statistics of type "D" show
    EXPECT_EQ(w->DisplayedStatistics(), "1,2");
    EXPECT_EQ(w->OwnQTHs(), "3");
    Close(w);
    EXPECT_EQ(QuickInfoWindow(), nullptr);
    EXPECT_EQ(SettingsIni().ReadString(kSection, "MyQths", ""), ""); // the "3" read at the start is gone
    EXPECT_EQ(SettingsIni().ReadString(kSection, "Displayed_Statistcs", ""), "");
    EXPECT_EQ(SettingsIni().ReadString(kSection, "Disp_Statistcs", ""), "1,2");
}

// Without a saved height the grid gets half the pane: 400 gives 200. A saved 150 fits and is kept,
// while 380 is cut to 370, which leaves 30 for the list. In a pane of 50 leaving 30 would give
// only 20, but the result is 25, half the pane.
TEST_F(QuickInfo, GridHeightWithQSOList)
{
    struct Case {
        int pane, saved, expected;
    };
    for (const Case &c : {Case{400, 0, 200}, Case{400, 150, 150}, Case{400, 380, 370}, Case{50, 40, 25}})
        EXPECT_EQ(QuickInfoGridHeight(c.pane, c.saved), c.expected) << c.pane << "/" << c.saved;
}

TEST_F(QuickInfo, OneWindowAndNotReadyCheck)
{
    TQuickIForm *w = Open();
    // A second request under another name succeeds but keeps the existing window.
    EXPECT_TRUE(OpenQuickInfoWindow("Other"));
    EXPECT_EQ(QuickInfoWindow(), w);
    Close(w);

    // a check without its row cannot follow the QSO: no window
    FreeSTCheck();
    // Takes the rows until none is left. The check was freed before, so the next opening has to
    // build a new one and finds no row for it.
    while (STCheckRows().Take() > 0) {
    }
    // Forgets earlier message boxes, so that the comparison below sees only the one from this
    // attempt.
    boxes.clear();
    EXPECT_TRUE(OpenQuickInfoWindow(QString()));
    EXPECT_EQ(QuickInfoWindow(), nullptr);
    EXPECT_EQ(boxTexts(), QStringList({TranslateText("SiCreatWnd")}));
}

// The earlier QSOs of the base call follow the check; the button hides and shows them.
TEST_F(QuickInfo, EarlierQSOs)
{
    // Puts QSO 2 under the same callbook entry as QSO 1, which gives the base call the two earlier
    // QSOs counted below.
    Exec("UPDATE LOGBOOK SET L_CALLID = 1 WHERE L_QSONR = 2");
    TQuickIForm *w = Open();
    ASSERT_NE(w, nullptr);
    // The "/P" is not part of the base call, so the QSOs of DL1ABC are expected.
    CheckSpot("DL1ABC/P", 0, 0);
    EXPECT_EQ(w->QSOGrid()->model()->rowCount(), 2);
    auto *button = control<QPushButton>(w, "ShowQSOBtn");
    EXPECT_EQ(button->text(), TranslateText("Hide QSOs"));
    button->click();
    // isVisibleTo asks only about hiding between the grid and the window, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(w->QSOGrid()->isVisibleTo(w));
    EXPECT_EQ(button->text(), TranslateText("Show QSOs"));
    Close(w);
    EXPECT_EQ(SettingsIni().ReadString(kSection, "ShowQSOs", ""), "0");
}

// The height the operator drags the statistic grid to beside the earlier QSOs comes back with them: the
// list hidden, the window closed and opened again, the list shown.
TEST_F(QuickInfo, GridHeightBesideTheQSOsOutlivesHidingThem)
{
    // The splitter has usable heights only after the window was shown and its events were
    // processed. The fixed size makes heights from the first and the second window comparable.
    const auto openShown = [this] {
        TQuickIForm *w = Open();
        if (w) {
            w->resize(700, 600);
            w->show();
            QApplication::processEvents();
        }
        return w;
    };
    TQuickIForm *w = openShown();
    ASSERT_NE(w, nullptr);
    auto *panes = control<QSplitter>(w, "GridPanel");
    ASSERT_FALSE(panes->widget(1)->isHidden());
    const int before = panes->widget(0)->height();
    // In a QSplitter, handle 1 lies between panes 0 and 1; handle 0 is always hidden.
    QSplitterHandle *handle = panes->handle(1);
    // Drags towards the side with room: a grid higher than 160 pixels shrinks by 60, a lower one
    // grows by 60.
    tnk::test::MouseDrag(handle, handle->rect().center(),
                         handle->rect().center() + QPoint(0, before > 160 ? -60 : 60));
    QApplication::processEvents();
    const int dragged = panes->widget(0)->height();
    // If the drag moved nothing, the comparison at the end would prove nothing.
    ASSERT_NE(dragged, before);
    auto *button = control<QPushButton>(w, "ShowQSOBtn");
    tnk::test::MouseClick(button, button->rect().center()); // Hide QSOs
    QApplication::processEvents();
    ASSERT_TRUE(panes->widget(1)->isHidden());
    ASSERT_GT(panes->widget(0)->height(), dragged); // the grid fills the pane
    // Closed while the grid fills the whole pane. The height that comes back later must be the
    // dragged one, not the one the grid has at this moment.
    Close(w);

    w = openShown();
    ASSERT_NE(w, nullptr);
    // The splitter and the button found before belonged to the closed window, so both are looked
    // up again.
    panes = control<QSplitter>(w, "GridPanel");
    ASSERT_TRUE(panes->widget(1)->isHidden());
    button = control<QPushButton>(w, "ShowQSOBtn");
    tnk::test::MouseClick(button, button->rect().center()); // Show QSOs
    QApplication::processEvents();
    EXPECT_FALSE(panes->widget(1)->isHidden());
    EXPECT_EQ(panes->widget(0)->height(), dragged);
    Close(w);
}

// The earlier QSOs are headed by the captions of the columns their names stand for, in the user's
// language, and again after a change of it.
TEST_F(QuickInfo, EarlierQSOsAreHeadedByTheirCaptions)
{
    Exec("UPDATE LOGBOOK SET L_CALLID = 1 WHERE L_QSONR = 2");
    // The dictionary is loaded before the window opens; language -1 gives the German captions and
    // 0 the English ones.
    LoadDictionary(-1, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    TQuickIForm *w = Open();
    ASSERT_NE(w, nullptr);
    CheckSpot("DL1ABC/P", 0, 0);
    tnk::grid::TTKDBGrid *grid = w->QSOGrid();
    ASSERT_NE(grid->DataSet(), nullptr);
    // Goes from the field name to its column by the field's index. A missing field yields "no "
    // and its name, so the failed comparison says which one is absent.
    const auto head = [grid](const char *field) {
        const tnk::dataset::TField *f = grid->DataSet()->FindField(field);
        return f ? grid->model()->headerData(f->Index(), Qt::Horizontal).toString() : QString("no ") + field;
    };
    const struct {
        const char *field, *german, *english;
    } cases[] = {
        {"QSODate", "Datum", "Date"},
        {"Rsts_nr", "Nr. gesendet", "No. sent"},
        {"Qrg", "QRG", "QRG"},
        {"Myqth", "Eigener QTH", "My QTH"},
        {"Continent", "Kontinent", "Continent"},
        {"Region", "Region", "Region"},
        {"L_qsonr", "QSO-Nr.", "QSO no."},
    };
    // The window stays open between the two languages, so the headings have to follow the change
    // without being built anew by an opening.
    for (const int language : {-1, 0}) {
        Dictionary()->SetLanguage(language);
        for (const auto &c : cases)
            EXPECT_EQ(head(c.field), language < 0 ? c.german : c.english) << c.field << " in " << language;
        // Covers the columns not in the table too: a "_" in a heading means a raw field name such
        // as L_qsonr got through.
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            EXPECT_FALSE(grid->model()->headerData(i, Qt::Horizontal).toString().contains(u'_')) << i;
    }
    Close(w);
    // The dictionary is shared and would otherwise stay loaded for the tests that follow.
    UnloadDictionary();
}

// The saved window font reaches both grids (headings bold) when the window opens; command 11 applies
// a changed window font and measures the band columns again.
TEST_F(QuickInfo, WindowFont)
{
    // FontToString takes a widget, so a throwaway one carries the font to be saved.
    QWidget probe;
    QFont saved = probe.font();
    saved.setPixelSize(21);
    probe.setFont(saved);
    SettingsIni().WriteString(kSection, "FormFont", FontToString(&probe));
    TQuickIForm *w = Open();
    ASSERT_NE(w, nullptr);
    auto *grid = control<QTableView>(w, "QuickinfoGrid");
    EXPECT_EQ(grid->font().pixelSize(), 21);
    EXPECT_FALSE(grid->font().bold());
    EXPECT_EQ(grid->horizontalHeader()->font().pixelSize(), 21);
    EXPECT_TRUE(grid->horizontalHeader()->font().bold());
    EXPECT_TRUE(grid->verticalHeader()->font().bold());
    EXPECT_EQ(w->QSOGrid()->font().pixelSize(), 21);

    // The column width measured at 21 pixels, kept to show below that 8 pixels gives narrower band
    // columns.
    const int wideColumn = grid->horizontalHeader()->defaultSectionSize();
    QFont small = w->font();
    small.setPixelSize(8);
    w->setFont(small);
    tnk::messages::send(w, MsgActiveFormCommand, 11, 0);
    EXPECT_EQ(grid->font().pixelSize(), 8);
    EXPECT_EQ(grid->horizontalHeader()->font().pixelSize(), 8);
    EXPECT_TRUE(grid->horizontalHeader()->font().bold());
    EXPECT_EQ(w->QSOGrid()->font().pixelSize(), 8);
    EXPECT_LT(grid->horizontalHeader()->defaultSectionSize(), wideColumn);
    Close(w);
    QFont stored;
    // The stored text is parsed back into a font, which checks the value saved on closing without
    // depending on its text form.
    FontFromString(SettingsIni().ReadString(kSection, "FormFont", ""), stored);
    EXPECT_EQ(stored.pixelSize(), 8);
}

// A drag that ends over the information pane or the grid pane shows both panes again and takes
// nothing from the drag.
TEST_F(QuickInfo, DragEndingOverAPaneShowsThePanes)
{
    TQuickIForm *w = Open();
    ASSERT_NE(w, nullptr);
    auto *info = control<QWidget>(w, "InfoPanel");
    auto *panes = control<QWidget>(w, "GridPanel");
    auto *grid = control<QTableView>(w, "QuickinfoGrid");
    // Both panes have to handle the drag, so each gets its own enter and drop while the
    // information pane and the grid are hidden.
    for (QWidget *target : {info, panes}) {
        info->hide();
        grid->hide();
        QMimeData data;
        data.setText("DL1ABC");
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, so the effect can be checked on the next line without
        // running the event loop.
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted()) << target->objectName().toStdString();
        EXPECT_FALSE(grid->isVisibleTo(w)) << "still dragging";
        QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        // An unaccepted drop tells the drag source that nothing was taken, although the drop did
        // bring the panes back.
        EXPECT_FALSE(drop.isAccepted()) << target->objectName().toStdString();
        EXPECT_TRUE(info->isVisibleTo(w)) << target->objectName().toStdString();
        EXPECT_TRUE(grid->isVisibleTo(w)) << target->objectName().toStdString();
    }
    Close(w);
}

} // namespace
