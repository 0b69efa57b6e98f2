#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "map/geo_object_file.h"
#include "map/layer_file.h"
#include "map/ui/geo_object_windows.h"
#include "support/test_support.h"
#include "support/widget_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

using tnk::test::control;
using tnk::test::KeyClick;
using tnk::test::KeyClicks;
using tnk::test::MouseClick;

namespace {

// A layer of point objects with these titles, in this order.
std::unique_ptr<TGlobeLayer> pointLayer(const QString &name, std::initializer_list<const char *> titles)
{
    auto layer = std::make_unique<TGlobeLayer>();
    layer->Name = name;
    auto src = std::make_unique<TGlobeMemoryObjectSource>();
    for (const char *title : titles) {
        auto o = std::make_unique<TGeoDataObject>();
        o->Title = title;
        o->Location = PointFromDegrees(10, 20);
        src->Add(std::move(o));
    }
    layer->SetSource(std::move(src));
    return layer;
}

class GeoObjectWindows : public ::testing::Test {
protected:
    void SetUp() override { map.AddLayer(pointLayer("Mine", {"Bravo", "Alpha"})); }
    TGlobeObjectSource &Objects() { return *map.LayerStore().Layer(0)->Objects; }

    tnk::test::TempHome home;
    TGlobe4 map{ProgramValues()};
};

// Types into a cell of a grid as the operator does: the cell's editor, the text, Enter.
void typeCell(QTableWidget *grid, int row, int column, const QString &text)
{
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    // the newest editor: a closed one waits for the event loop to delete it
    const QList<QLineEdit *> editors = grid->viewport()->findChildren<QLineEdit *>();
    ASSERT_FALSE(editors.isEmpty());
    QLineEdit *editor = editors.last();
    editor->selectAll();
    tnk::test::KeyClicks(editor, text);
    tnk::test::KeyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the delegate takes the text over in a queued call
}

} // namespace

TEST_F(GeoObjectWindows, EditGridOfTwoRowsSavesOnePoint)
{
    TGeoDataObject *o = Objects().Object(0);
    o->Chains = {{PointFromDegrees(1, 1), PointFromDegrees(2, 2), PointFromDegrees(3, 3)}};
    TEditGeoObjDlg dialog(map, o, QRect());
    auto *grid = control<QTableWidget>(&dialog, "PointGrid");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(2, 1)->text(), "3.00.00E");
    grid->setCurrentCell(2, 1);
    control<QPushButton>(&dialog, "bDeletePoint")->click();
    ASSERT_EQ(grid->rowCount(), 2);
    grid->item(0, 1)->setText("8.30.00W");
    control<QLineEdit>(&dialog, "edTitle")->setText("Renamed");
    control<QPushButton>(&dialog, "bSave")->click();
    EXPECT_FALSE(o->HasChains());
    EXPECT_EQ(o->Location, PointFromDegrees(-8.5, 1));
    EXPECT_EQ(o->Title, "Renamed");
    // Reset brings the object back as it was when the grid was filled
    control<QPushButton>(&dialog, "bReset")->click();
    EXPECT_EQ(o->Title, "Bravo");
    EXPECT_EQ(o->Chains.front().size(), 3u);
    // Insert puts an empty numbered row before the focused one
    grid->setCurrentCell(1, 1);
    control<QPushButton>(&dialog, "bInsertPoint")->click();
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->item(3, 0)->text(), "4");
}

TEST_F(GeoObjectWindows, SaveAndLoadTheObjectFile)
{
    TGeoDataObject *o = Objects().Object(0);
    TEditGeoObjDlg dialog(map, o, QRect());
    control<QPushButton>(&dialog, "bSaveFile")->click();
    EXPECT_TRUE(QFile::exists(home.file("mygeoobject.txt")));
    home.writeFile("mygeoobject.txt",
                   "Title=Loaded\nHidden=Y\nPoints:\n  5.00.00W;  40.00.00S\nEnd of Points\n");
    dialog.LoadFromFile();
    EXPECT_EQ(o->Title, "Loaded");
    EXPECT_TRUE(o->Hidden);
    EXPECT_EQ(o->Location, PointFromDegrees(-5, -40));
    EXPECT_EQ(control<QLineEdit>(&dialog, "edTitle")->text(), "Loaded");
}

TEST_F(GeoObjectWindows, ExportNamesAndImportOfANewTitle)
{
    TWrldMapObjects window(map);
    QListWidget *list = window.List();
    ASSERT_EQ(list->count(), 2);
    MouseClick(list->viewport(), list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(map.LayerStore().Selected(), Objects().Object(1));
    window.ExportEntry();
    EXPECT_TRUE(QFile::exists(home.file("MyGeoObject"))) << "the list's export adds no extension";
    EXPECT_TRUE(ParseGeoObjectLines(ReadGeoObjectFile(home.file("MyGeoObject"))).Decimal);

    TExportGeoObjDlg dialog(*Objects().Object(0), "last.txt");
    EXPECT_EQ(control<QLineEdit>(&dialog, "edFile")->text(), "last");
    ASSERT_TRUE(dialog.Export());
    EXPECT_EQ(dialog.FileName(), "last.txt");
    EXPECT_TRUE(QFile::exists(home.file("last.txt")));
    // the browse button fills the field; a cancelled choice keeps it
    QString offered;
    dialog.ChooseFile = [&offered](const QString &current) {
        offered = current;
        return QStringLiteral("chosen/area.txt");
    };
    control<QPushButton>(&dialog, "bBrowse")->click();
    EXPECT_EQ(offered, "last");
    EXPECT_EQ(control<QLineEdit>(&dialog, "edFile")->text(), "chosen/area.txt");
    dialog.ChooseFile = [](const QString &) { return QString(); };
    control<QPushButton>(&dialog, "bBrowse")->click();
    EXPECT_EQ(control<QLineEdit>(&dialog, "edFile")->text(), "chosen/area.txt");

    home.writeFile("MyGeoObject",
                   "Title=Charlie\nDecimal=Y\nPoints:\n  1.500;  2.250\n  ;  3\n  4;  5\nEnd of Points\n");
    window.ImportFile();
    ASSERT_EQ(Objects().Count(), 3);
    EXPECT_EQ(Objects().Object(2)->Title, "Charlie");
    ASSERT_TRUE(Objects().Object(2)->HasChains());
    EXPECT_EQ(Objects().Object(2)->Chains.front(),
              (TGlobeChain{PointFromDegrees(1.5, 2.25), PointFromDegrees(4, 5)}));
    EXPECT_EQ(list->count(), 3);
    // a known title changes that object instead
    home.writeFile("MyGeoObject",
                   "Title=Alpha\nPresenter=9\nPoints:\n  1.00.00E;  1.00.00N\nEnd of Points\n");
    window.ImportFile();
    EXPECT_EQ(Objects().Count(), 3);
    EXPECT_EQ(Objects().Object(1)->PresenterID, 9);
}

// Return in the export dialog's file field exports under the name typed; the file chooser opens by its
// own button only, and Escape leaves the dialog without a file.
TEST_F(GeoObjectWindows, ReturnInTheExportDialogExportsTheNameTyped)
{
    const struct {
        int key;
        const char *typed, *written;
    } cases[] = {{Qt::Key_Return, "typed", "typed.txt"}, {Qt::Key_Escape, "left", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        TExportGeoObjDlg dialog(*Objects().Object(0), QString());
        int chooser = 0;
        dialog.ChooseFile = [&chooser](const QString &) {
            ++chooser;
            return QString();
        };
        dialog.show();
        tnk::test::TypeInto(control<QLineEdit>(&dialog, "edFile"), QString::fromLatin1(c.typed));
        KeyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(chooser, 0) << "the key opened the file chooser";
        EXPECT_FALSE(dialog.isVisible());
        const bool exported = *c.written != 0;
        EXPECT_EQ(dialog.result(), exported ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(QFile::exists(home.file(QString::fromLatin1(c.typed) + ".txt")), exported);
        EXPECT_EQ(dialog.FileName(), QString::fromLatin1(c.written));
    }
}

TEST_F(GeoObjectWindows, OwnLayersCannotBeEditedAndSortingSearches)
{
    auto own = std::make_unique<TGlobeLayer>();
    own->Name = "worked QSOs";
    own->SetSource(std::make_unique<TGlobeMemoryObjectSource>());
    map.AddLayer(std::move(own));
    TWrldMapObjects window(map);
    window.ChooseLayer("WORKED QSOS");
    EXPECT_FALSE(control<QPushButton>(&window, "bEdit")->isEnabled());
    window.ChooseLayer("Mine");
    EXPECT_TRUE(control<QPushButton>(&window, "bEdit")->isEnabled());
    window.SortList();
    EXPECT_EQ(window.List()->item(0)->text(), "Alpha");
    EXPECT_FALSE(control<QLineEdit>(&window, "edSearch")->isHidden());
}

// Sorted, the list is in the order its search compares by: a title with an accent or in small letters
// stands among its letters, typing its beginning brings it to the top, and the entry highlighted stays in
// sight below the search field.
TEST_F(GeoObjectWindows, TheSortedListIsInTheOrderItsSearchFinds)
{
    // more titles than the list shows at a time
    map.AddLayer(pointLayer("World", {"Zambia",       "Sudan",     "S\u00e3o Tom\u00e9",
                                      "Saudi Arabia", "samoa",     "Spain",
                                      "Chad",         "Algeria",   "Bhutan",
                                      "Cuba",         "Denmark",   "Egypt",
                                      "Fiji",         "Gabon",     "Haiti",
                                      "India",        "Japan",     "Kenya",
                                      "Laos",         "Mali",      "Nepal",
                                      "Oman",         "Peru",      "Qatar",
                                      "Russia",       "Togo",      "Tonga",
                                      "Tunisia",      "Turkey",    "Uganda",
                                      "Ukraine",      "Uruguay",   "Vanuatu",
                                      "Vatican",      "Venezuela", "Vietnam",
                                      "Yemen",        "Zimbabwe"}));
    TWrldMapObjects window(map);
    window.ChooseLayer("World");
    window.resize(320, 260);
    window.show();
    QListWidget *list = window.List();
    const auto shown = [list](QListWidgetItem *item) {
        return item && list->viewport()->rect().contains(list->visualItemRect(item));
    };
    // the last entry once sorted, clicked while it is the first
    MouseClick(list->viewport(), list->visualItemRect(list->item(0)).center());
    ASSERT_EQ(list->currentItem()->text(), "Zambia");
    MouseClick(control<QPushButton>(&window, "bSort"), QPoint(5, 5));
    QStringList sorted;
    for (int row = 0; row < list->count(); ++row)
        sorted << list->item(row)->text();
    EXPECT_EQ(sorted.mid(19, 6).join(u','),
              QString::fromUtf8("samoa,S\u00e3o Tom\u00e9,Saudi Arabia,Spain,Sudan,Togo"));
    ASSERT_EQ(list->currentItem()->text(), "Zambia");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(shown(list->currentItem())) << "the entry highlighted went out of sight";

    auto *search = control<QLineEdit>(&window, "edSearch");
    const auto top = [list] { return list->itemAt(QPoint(2, 2)); };
    const struct {
        const char *typed, *first;
    } cases[] = {{"sao", "S\u00e3o Tom\u00e9"}, {"SAM", "samoa"}, {"sau", "Saudi Arabia"}, {"t", "Togo"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        search->clear();
        tnk::test::TypeInto(search, QString::fromUtf8(c.typed));
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(top()->text(), QString::fromUtf8(c.first));
    }
    EXPECT_EQ(list->currentItem()->text(), "Zambia") << "searching moved the highlight";
}

// "Ex/Import" opens the file panel in the window as it is: the file name can be read whole, and the entry
// highlighted, the one "Export" writes, stays in sight above the panel.
TEST_F(GeoObjectWindows, TheFilePanelShowsTheWholeFileNameAndTheEntryExported)
{
    map.AddLayer(pointLayer("World", {"Chad", "Cuba", "Fiji", "Haiti", "India", "Japan", "Kenya", "Laos",
                                      "Mali", "Nepal", "Oman", "Peru", "Qatar", "Spain", "Togo", "Yemen"}));
    TWrldMapObjects window(map);
    window.ChooseLayer("World");
    // the size the main window gives it when first opened
    window.resize(360, 280);
    window.show();
    QListWidget *list = window.List();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QListWidgetItem *last = nullptr;
    for (int row = list->count() - 1; row >= 0 && !last; --row)
        if (list->viewport()->rect().contains(list->visualItemRect(list->item(row))))
            last = list->item(row);
    ASSERT_NE(last, nullptr);
    MouseClick(list->viewport(), list->visualItemRect(last).center());
    ASSERT_EQ(list->currentItem(), last);

    MouseClick(control<QPushButton>(&window, "bExImport"), QPoint(5, 5));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *file = control<QLineEdit>(&window, "edFile");
    ASSERT_TRUE(file->isVisible());
    EXPECT_GE(file->width(), file->fontMetrics().horizontalAdvance(file->text()) + 12)
        << "the file name is cut to " << file->width() << " pixels";
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(last)))
        << "the entry exported went out of sight";
}

// The entry highlighted in the object list, moved there by the keys or the mouse, before and after
// sorting, is the map's selected object and the one the edit dialog changes or deletes.
TEST_F(GeoObjectWindows, TheHighlightedEntryIsTheObjectSelectedAndEdited)
{
    map.AddLayer(pointLayer("World", {"Yemen", "Algeria", "Chad", "Vatican", "Spain"}));
    TGlobeObjectSource &objects = *map.LayerStore().LayerByName("World")->Objects;
    const auto titled = [&objects](const QString &title) -> TGeoDataObject * {
        for (int i = 0; i < objects.Count(); ++i)
            if (objects.Object(i)->Title == title)
                return objects.Object(i);
        return nullptr;
    };

    TWrldMapObjects window(map);
    window.ChooseLayer("World");
    window.show();
    QListWidget *list = window.List();
    const auto clickEntry = [list](const QString &title) {
        const QList<QListWidgetItem *> found = list->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << title.toStdString();
        MouseClick(list->viewport(), list->visualItemRect(found.front()).center());
    };
    // The edit dialog as the operator uses it: the title it shows, then the steps given.
    QString edited;
    std::function<void(QDialog &)> steps;
    TDialogHookScope hooks({}, [&](QDialog &dialog) {
        edited = control<QLineEdit>(&dialog, "edTitle")->text();
        steps(dialog);
        return dialog.result();
    });

    clickEntry("Yemen");
    EXPECT_EQ(map.LayerStore().Selected(), titled("Yemen"));
    for (int i = 0; i < 3; ++i)
        KeyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentItem()->text(), "Vatican");
    EXPECT_EQ(map.LayerStore().Selected(), titled("Vatican"));
    steps = [](QDialog &dialog) {
        KeyClicks(control<QLineEdit>(&dialog, "edTitle"), " City");
        control<QPushButton>(&dialog, "bSave")->click();
        control<QPushButton>(&dialog, "OKBtn")->click();
    };
    control<QPushButton>(&window, "bEdit")->click();
    EXPECT_EQ(edited, "Vatican");
    ASSERT_NE(titled("Vatican City"), nullptr);
    EXPECT_EQ(list->currentItem()->text(), "Vatican City");
    EXPECT_EQ(map.LayerStore().Selected(), titled("Vatican City"));

    // sorted: the entry clicked stays highlighted and is the one edited, then deleted
    clickEntry("Yemen");
    control<QPushButton>(&window, "bSort")->click();
    ASSERT_EQ(list->item(list->count() - 1)->text(), "Yemen");
    ASSERT_EQ(list->currentItem()->text(), "Yemen");
    steps = [](QDialog &dialog) { control<QPushButton>(&dialog, "bDelete")->click(); };
    control<QPushButton>(&window, "bEdit")->click();
    EXPECT_EQ(edited, "Yemen");
    EXPECT_EQ(titled("Yemen"), nullptr);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), "Vatican City");
    EXPECT_EQ(map.LayerStore().Selected(), titled("Vatican City"));

    // the layer written and read back holds what was done, to these objects alone
    const QString file = home.file("world.lyr");
    ASSERT_TRUE(SaveLayerAsLYR(*map.LayerStore().LayerByName("World"), file));
    TGlobeLYRReader back;
    ASSERT_TRUE(back.Open(file));
    QStringList titles;
    for (int i = 0; i < back.Count(); ++i)
        titles << back.Object(i)->Title;
    EXPECT_EQ(titles.join(u','), "Algeria,Chad,Vatican City,Spain");
}

// Objects of a layer read from a layer file are made and deleted like any others, and what the
// operator did is what the layer writes, even when the map's cache is trimmed in between.
TEST_F(GeoObjectWindows, NewAndDeleteOnALayerFileAreWrittenAndReadBack)
{
    const QString first = home.file("mine.lyr"), written = home.file("mine2.lyr");
    ASSERT_TRUE(SaveLayerAsLYR(*map.LayerStore().Layer(0), first));
    map.RemoveLayer(0);
    auto layer = std::make_unique<TGlobeLayer>();
    layer->Name = "FromFile";
    auto reader = std::make_unique<TGlobeLYRReader>();
    ASSERT_TRUE(reader->Open(first));
    layer->SetSource(std::move(reader));
    map.AddLayer(std::move(layer));
    map.CacheCapacity = 1; // every read trims the cache
    ASSERT_EQ(Objects().Count(), 2);

    {
        TEditGeoObjDlg dialog(map, Objects().Object(0), QRect());
        control<QPushButton>(&dialog, "bNew")->click();
        EXPECT_EQ(Objects().Count(), 3);
        auto *title = control<QLineEdit>(&dialog, "edTitle");
        EXPECT_EQ(title->text(), "");
        tnk::test::KeyClicks(title, "Charlie");
        auto *grid = control<QTableWidget>(&dialog, "PointGrid");
        ASSERT_EQ(grid->rowCount(), 1);
        typeCell(grid, 0, 1, "8.30.00E");
        typeCell(grid, 0, 2, "50.00.00N");
        control<QPushButton>(&dialog, "bSave")->click();
        for (int i = 0; i < Objects().Count(); ++i) // reads that trim the cache
            Objects().Object(i);
        map.RecountCacheMemory();
        control<QPushButton>(&dialog, "OKBtn")->click();
    }
    {
        TGeoDataObject *alpha = Objects().Object(1);
        ASSERT_NE(alpha, nullptr);
        ASSERT_EQ(alpha->Title, "Alpha");
        TEditGeoObjDlg dialog(map, alpha, QRect());
        control<QPushButton>(&dialog, "bDelete")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.Object(), nullptr);
    }
    ASSERT_EQ(Objects().Count(), 2);

    ASSERT_TRUE(SaveLayerAsLYR(*map.LayerStore().Layer(0), written));
    TGlobeLYRReader back;
    ASSERT_TRUE(back.Open(written));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Object(0)->Title, "Bravo");
    EXPECT_EQ(back.Object(1)->Title, "Charlie");
    EXPECT_EQ(back.Object(1)->PresenterID, 1);
    EXPECT_EQ(back.Object(1)->Location, PointFromDegrees(8.5, 50));
}
