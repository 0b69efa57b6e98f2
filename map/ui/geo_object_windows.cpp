/*
 * Lets the operator browse, edit, export and import single map objects in three windows. The list
 * window fills its entries from one layer's object source and stores each object's index there
 * instead of a pointer, so the object is fetched anew whenever an entry is used. Highlighting an
 * entry selects its object on the map. The edit dialog writes straight into the live object and
 * holds a clone for going back. Dialog and import both have the source keep the object before they
 * change it. Layers and objects may change while the list is open, so it is compared with the map
 * on activation and after an edit.
 */
#include "map/ui/geo_object_windows.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "map/geo_object_file.h"
#include "map/ui/map_controls.h"
#include "platform/jet/jet_text.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>

// Takes string literals only, since QStringLiteral builds its data at compile time.
#define S(x) QStringLiteral(x)

namespace {

// The source that holds the object now, and the object's index there.
TGlobeObjectSource *sourceOf(TGlobe4 &map, const TGeoDataObject *object, int &index)
{
    // The test itself assigns index, so on a hit it already belongs to the source returned. A
    // layer without an object source is passed over.
    for (const auto &layer : map.LayerStore().Layers)
        if (layer->Objects && (index = layer->Objects->IndexOfObject(object)) >= 0)
            return layer->Objects.get();
    // Sets one value for a miss, also when there was no layer to ask and index was never written.
    index = -1;
    return nullptr;
}

// An object open for editing stays in memory: the map's cache must neither free it under the dialog
// nor drop what the operator changed.
void keepForEditing(TGlobe4 &map, const TGeoDataObject *object)
{
    int index = -1;
    // An object that no layer holds has no source to keep it, and nothing is done.
    if (TGlobeObjectSource *src = sourceOf(map, object, index))
        src->KeepObject(index);
}

// An entry of the object list. Sorted, the titles follow the program's order of texts, which the search
// compares by too: without regard to case, a letter with a diacritic next to its base letter.
class TObjectEntry : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // QListWidget sorts with this operator, so an entry added while sorting is enabled lands in
    // the same order that sortItems() gives.
    bool operator<(const QListWidgetItem &other) const override
    {
        return tnk::jet::compareJetText(text(), other.text()) < 0;
    }
};

} // namespace

// The result belongs to the layer store; use it only while the layer stays there.
TGlobeLayer *LayerOfObject(TGlobe4 &map, const TGeoDataObject *object)
{
    for (const auto &layer : map.LayerStore().Layers)
        if (layer->Objects && layer->Objects->IndexOfObject(object) >= 0)
            return layer.get();
    return nullptr;
}

// ---------------------------------------------------------------------------

TEditGeoObjDlg::TEditGeoObjDlg(TGlobe4 &map, TGeoDataObject *object, const QRect &opener, QWidget *parent)
    : QDialog(parent), fMap(map), fObject(object), fOpener(opener)
{
    setObjectName(S("TEditGeoObjDlg"));
    setWindowTitle(TranslateText(S("Edit Geo-Object")));
    // Comes before the fields are filled, so the source already keeps the object when FillGrid()
    // clones it and the operator starts to change it.
    keepForEditing(fMap, fObject);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    fTitle = new QLineEdit(this);
    fTitle->setObjectName(S("edTitle"));
    // The limit holds for text set by FillGrid() as well, so the field never contains more than
    // 255 characters.
    fTitle->setMaxLength(255);
    fPresenter = new QSpinBox(this);
    fPresenter->setObjectName(S("edPresenter"));
    // The spin box clamps what it is given, so the PresenterID that SaveObject() stores lies
    // within this range.
    fPresenter->setRange(0, 999);
    form->addRow(TranslateText(S("Title:")), fTitle);
    form->addRow(TranslateText(S("Presenter:")), fPresenter);
    fHidden = new QCheckBox(TranslateText(S("Hidden")), this);
    fHidden->setObjectName(S("cbHidden"));
    fClosed = new QCheckBox(TranslateText(S("Closed")), this);
    fClosed->setObjectName(S("cbClosed"));
    form->addRow(fHidden);
    form->addRow(fClosed);
    layout->addLayout(form);
    // Column 0 only shows the row's number. SaveObject() reads the coordinates from columns 1 and
    // 2.
    fGrid = new QTableWidget(0, 3, this);
    fGrid->setObjectName(S("PointGrid"));
    fGrid->setHorizontalHeaderLabels(
        {TranslateText(S("Nr.")), TranslateText(S("Longitude")), TranslateText(S("Latitude"))});
    fGrid->verticalHeader()->hide();
    layout->addWidget(fGrid, 1);

    auto *objectBox = new QGroupBox(TranslateText(S("Object")), this);
    auto *objectRow = new QHBoxLayout(objectBox);
    connect(AddMapButton(objectBox, objectRow, "bReset", "Reset"), &QPushButton::clicked, this,
            &TEditGeoObjDlg::ResetObject);
    connect(AddMapButton(objectBox, objectRow, "bSave", "Save"), &QPushButton::clicked, this,
            &TEditGeoObjDlg::SaveObject);
    connect(AddMapButton(objectBox, objectRow, "bNew", "New"), &QPushButton::clicked, this,
            &TEditGeoObjDlg::NewObject);
    connect(AddMapButton(objectBox, objectRow, "bDelete", "Delete"), &QPushButton::clicked, this,
            &TEditGeoObjDlg::DeleteObject);
    layout->addWidget(objectBox);
    auto *pointBox = new QGroupBox(TranslateText(S("Points")), this);
    auto *pointRow = new QHBoxLayout(pointBox);
    connect(AddMapButton(pointBox, pointRow, "bAddPoint", "Add"), &QPushButton::clicked, this,
            &TEditGeoObjDlg::AddPoint);
    connect(AddMapButton(pointBox, pointRow, "bDeletePoint", "Delete"), &QPushButton::clicked, this,
            &TEditGeoObjDlg::DeletePoint);
    connect(AddMapButton(pointBox, pointRow, "bInsertPoint", "Insert"), &QPushButton::clicked, this,
            &TEditGeoObjDlg::InsertPoint);
    layout->addWidget(pointBox);

    auto *bottom = new QHBoxLayout;
    QPushButton *save = AddMapButton(this, bottom, "bSaveFile", "S");
    save->setToolTip(TranslateText(S("Save to File")));
    connect(save, &QPushButton::clicked, this, &TEditGeoObjDlg::SaveToFile);
    QPushButton *load = AddMapButton(this, bottom, "bLoadFile", "L");
    load->setToolTip(TranslateText(S("Load from file...")));
    // Reading an angle from the file can throw, and an exception must not pass through Qt's event
    // loop, so it ends here as a message.
    connect(load, &QPushButton::clicked, this, [this] {
        try {
            LoadFromFile();
        } catch (const std::exception &e) {
            ShowErrorMessage(QString::fromStdString(e.what()), this);
        }
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(S("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(S("CancelBtn"));
    // Both buttons only set the dialog's result. The fields reach the object through "Save", and
    // it is "Reset" that takes a saved change back.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    // Has to come last: it writes into the widgets created above.
    FillGrid();
}

void TEditGeoObjDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!fOpener.isNull()) {
        // The frame is measured after the base class has handled the event. With an opener at left
        // 100 and 800 wide, and a dialog 300 wide, the left edge is 100 + 800 - 300 = 600.
        // QRect::right() would give one pixel less than left() + width().
        const QSize size = frameGeometry().size();
        move(fOpener.left() + fOpener.width() - size.width(),
             fOpener.top() + fOpener.height() - size.height());
    }
}

void TEditGeoObjDlg::FillGrid()
{
    if (!fObject)
        return;
    // Each fill makes the object's present contents the state that ResetObject() returns to. A
    // caller that wants to keep the older state must set it aside first, as LoadFromFile() does.
    fBackup = fObject->Clone();
    fPresenter->setValue(fObject->PresenterID);
    fHidden->setChecked(fObject->Hidden);
    fClosed->setChecked(fObject->Closed);
    fTitle->setText(fObject->Title);
    // The grid shows the first chain; an object without chains gets a single row with its centre.
    const TGlobeChain points =
        fObject->HasChains() ? fObject->Chains.front() : TGlobeChain{fObject->Centre()};
    fGrid->setRowCount(int(points.size()));
    for (int r = 0; r < int(points.size()); ++r) {
        fGrid->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        fGrid->setItem(r, 1, new QTableWidgetItem(FormatAngle(LongitudePattern, points[r].Lon)));
        fGrid->setItem(r, 2, new QTableWidgetItem(FormatAngle(LatitudePattern, points[r].Lat)));
    }
}

void TEditGeoObjDlg::SaveObject()
{
    if (!fObject)
        return;
    fObject->Hidden = fHidden->isChecked();
    fObject->Closed = fClosed->isChecked();
    fObject->PresenterID = fPresenter->value();
    fObject->Title = fTitle->text();
    // Joins a row's two coordinates as "longitude;latitude" for ParsePointLine(). A cell that
    // never got an item counts as empty text, so a row fresh from AddPoint() gives just ";".
    const auto rowLine = [this](int r) {
        const auto text = [&](int c) { return fGrid->item(r, c) ? fGrid->item(r, c)->text() : QString(); };
        return text(1) + S(";") + text(2);
    };
    // Fewer than three rows make a point object: row 0 becomes its location and the chains are
    // dropped. If that row cannot be read, or the grid is empty, location and chains stay as they
    // were.
    if (fGrid->rowCount() < 3) {
        TGlobePoint p;
        if (fGrid->rowCount() > 0 && ParsePointLine(rowLine(0), false, p)) {
            fObject->Chains.clear();
            fObject->Location = p;
        }
    } else {
        // From three rows on, one new chain replaces the old ones. Rows that cannot be read are
        // left out: five rows with one unreadable give a chain of four points.
        fObject->Chains.assign(1, TGlobeChain{});
        for (int r = 0; r < fGrid->rowCount(); ++r) {
            TGlobePoint p;
            if (ParsePointLine(rowLine(r), false, p))
                fObject->Chains.front().push_back(p);
        }
    }
    fMap.RequestRedraw();
}

void TEditGeoObjDlg::ResetObject()
{
    if (!fObject || !fBackup)
        return;
    // the object keeps its place in the layer: only its contents go back
    TGeoDataObject &o = *fObject;
    o.Title = fBackup->Title;
    o.PresenterID = fBackup->PresenterID;
    o.Hidden = fBackup->Hidden;
    o.Closed = fBackup->Closed;
    o.Location = fBackup->Location;
    o.Chains = fBackup->Chains;
    // Shows the restored contents and clones them again, so a second reset leads to the same
    // state.
    FillGrid();
    fMap.RequestRedraw();
}

void TEditGeoObjDlg::NewObject()
{
    int index = -1;
    // The new object goes into the layer that holds the one being edited. After a deletion, or for
    // an object in no layer, there is no source and nothing is made.
    TGlobeObjectSource *src = sourceOf(fMap, fObject, index);
    if (!src)
        return;
    auto made = std::make_unique<TGeoDataObject>();
    made->PresenterID = 1;
    // The source takes ownership and returns the object it now holds. On null the dialog stays
    // with the old object.
    if (TGeoDataObject *added = src->AddObject(std::move(made))) {
        // From here on the dialog edits the new object. EditEntry() finds it through Object() and
        // highlights it in the list.
        fObject = added;
        FillGrid();
        fMap.RequestRedraw();
    }
}

void TEditGeoObjDlg::DeleteObject()
{
    int index = -1;
    TGlobeObjectSource *src = sourceOf(fMap, fObject, index);
    if (!src)
        return;
    // The selection is only a pointer, so it is cleared before the object it points to is removed.
    if (fMap.LayerStore().Selected() == fObject)
        fMap.LayerStore().SetSelected(nullptr);
    if (!src->RemoveObject(index))
        return;
    // Null tells EditEntry() that the object is gone, and makes the save, reset and file actions
    // return without touching it.
    fObject = nullptr;
    fMap.RequestRedraw();
    // Closes the dialog with the same result as Cancel; the caller recognises a deletion by the
    // null Object().
    reject();
}

void TEditGeoObjDlg::renumber(int focus)
{
    // Numbers start at 1. setItem() deletes the item it replaces, so the old number cells need no
    // clean-up.
    for (int r = 0; r < fGrid->rowCount(); ++r)
        fGrid->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
    // A focus outside the grid, such as -1 after the last remaining row was deleted, leaves the
    // current cell alone.
    if (focus >= 0 && focus < fGrid->rowCount())
        fGrid->setCurrentCell(focus, 1);
}

void TEditGeoObjDlg::AddPoint()
{
    fGrid->insertRow(fGrid->rowCount());
    renumber(fGrid->rowCount() - 1);
}

void TEditGeoObjDlg::InsertPoint()
{
    // With no current row, currentRow() is -1 and the new row goes to the top. Otherwise it takes
    // the current row's place and pushes that one down.
    const int at = std::max(0, fGrid->currentRow());
    fGrid->insertRow(at);
    renumber(at);
}

void TEditGeoObjDlg::DeletePoint()
{
    const int at = fGrid->currentRow();
    if (at < 0)
        return;
    fGrid->removeRow(at);
    // The row that moved up becomes current. After deleting row 4 of rows 0 to 4 that is min(4, 3)
    // = 3; after deleting the only row it is -1, which renumber() ignores.
    renumber(std::min(at, fGrid->rowCount() - 1));
}

QString TEditGeoObjDlg::FileName() const
{
    // The name is appended without a separator, so ProgramDir() has to end in one.
    return ProgramDir() + S("mygeoobject.txt");
}

void TEditGeoObjDlg::SaveToFile()
{
    QString error;
    // Writes the object's stored contents: what was typed into the fields but not yet put into the
    // object by "Save" is not part of the file. FileName() already contains the program folder.
    if (fObject && !ExportGeoObject(*fObject, false, FileName(), QString(), false, &error))
        ShowErrorMessage(error, this);
}

void TEditGeoObjDlg::LoadFromFile()
{
    if (!fObject)
        return;
    QString error;
    const QStringList lines = ReadGeoObjectFile(FileName(), &error);
    // The error text, not the number of lines, decides whether reading failed.
    if (!error.isEmpty()) {
        ShowErrorMessage(error, this);
        return;
    }
    // May throw. The grid and the backup are still untouched at this point.
    ApplyGeoObjectText(*fObject, ParseGeoObjectLines(lines), false, false);
    // Set aside because FillGrid() replaces the backup with a clone of the loaded contents, while
    // "Reset" is to lead back to the state before the file was read. It is not null here, as
    // FillGrid() has run for the object being edited.
    const std::unique_ptr<TGeoDataObject> backup = std::move(fBackup);
    FillGrid();
    // The local pointer is const and cannot be moved back, so a clone takes its place.
    fBackup = backup->Clone();
    fMap.RequestRedraw();
}

// ---------------------------------------------------------------------------

TExportGeoObjDlg::TExportGeoObjDlg(const TGeoDataObject &object, const QString &lastFile, QWidget *parent)
    : QDialog(parent), fObject(object), fFileName(lastFile)
{
    setObjectName(S("TExportGeoObjDlg"));
    setWindowTitle(TranslateText(S("Export Geo Object")));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(TranslateText(S("Export selected  Geographical Object")), this));
    auto *name = new QLabel(TranslateText(S("Object Name: ")) + object.Title, this);
    name->setObjectName(S("lObjectName"));
    layout->addWidget(name);
    auto *form = new QFormLayout;
    // The extension is cut off for display. "maps/city.txt" has 13 characters and a suffix of 3,
    // so left(13 - 3 - 1) leaves "maps/city"; Export() adds ".txt" to a name without a suffix.
    const QFileInfo last(lastFile);
    fFile = new QLineEdit(
        last.suffix().isEmpty() ? lastFile : lastFile.left(lastFile.size() - last.suffix().size() - 1), this);
    fFile->setObjectName(S("edFile"));
    ChooseFile = [this](const QString &current) {
        return QFileDialog::getSaveFileName(this, TranslateText(S("Export Geo Object")), current,
                                            S("Text files (*.txt);;All files (*)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(fFile, 1);
    auto *browse = new QPushButton(S("..."), this);
    browse->setObjectName(S("bBrowse"));
    // Return exports: the chooser opens by its own button only
    browse->setAutoDefault(false);
    fileRow->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = ChooseFile(fFile->text());
        // getSaveFileName() returns an empty string when the operator cancels.
        if (!file.isEmpty())
            fFile->setText(file);
    });
    form->addRow(TranslateText(S("File:")), fileRow);
    layout->addLayout(form);
    fDecimal = new QCheckBox(TranslateText(S("Decimal")), this);
    fDecimal->setObjectName(S("cbDecimal"));
    fDecimal->setChecked(true);
    layout->addWidget(fDecimal);
    auto *row = new QHBoxLayout;
    QPushButton *exportButton = AddMapButton(this, row, "bExport", "Export");
    exportButton->setDefault(true);
    // After a failed export the dialog stays open, so the name can be corrected and tried again.
    connect(exportButton, &QPushButton::clicked, this, [this] {
        if (Export())
            accept();
    });
    connect(AddMapButton(this, row, "CancelBtn", "Cancel"), &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(row);
}

bool TExportGeoObjDlg::Export()
{
    // Quotation marks are removed wherever they stand, so a path pasted with quotes around it
    // works too.
    QString name = fFile->text().remove(QLatin1Char('"'));
    if (name.isEmpty())
        name = S("mygeoobject");
    // "city" becomes "city.txt", while "city.dat" keeps its own extension.
    if (QFileInfo(name).suffix().isEmpty())
        name += S(".txt");
    QString error;
    // The dialog holds the object by reference, so the caller must keep it alive until the dialog
    // has ended.
    if (!ExportGeoObject(fObject, fDecimal->isChecked(), name, ProgramDir(), true, &error)) {
        ShowErrorMessage(error, this);
        return false;
    }
    // Taken over only after a successful export, so after a failure FileName() still gives the
    // previous name.
    fFileName = name;
    return true;
}

// ---------------------------------------------------------------------------

TWrldMapObjects::TWrldMapObjects(TGlobe4 &map, QWidget *parent) : TTNKBaseForm(parent), fMap(map)
{
    setObjectName(S("TWrldMapObjects"));
    setWindowTitle(TranslateText(S("Layer - Objects")));
    // The window deletes itself on closing, so it must be created with new and not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(TranslateText(S("Layer:")), this));
    fLayer = new QComboBox(this);
    fLayer->setObjectName(S("cbLayer"));
    top->addWidget(fLayer, 1);
    layout->addLayout(top);
    fSearch = new QLineEdit(this);
    fSearch->setObjectName(S("edSearch"));
    fSearch->setPlaceholderText(TranslateText(S("Search:")));
    // Stays hidden until SortList() shows it, because Search() relies on sorted entries.
    fSearch->hide();
    layout->addWidget(fSearch);
    fList = new QListWidget(this);
    fList->setObjectName(S("lbObjects"));
    fList->setToolTip(TranslateText(S("Click an item to locate on the Globe")));
    layout->addWidget(fList, 1);
    auto *row = new QHBoxLayout;
    auto *edit = AddMapButton(this, row, "bEdit", "Edit");
    fEdit = edit;
    auto *sort = AddMapButton(this, row, "bSort", "Sort");
    auto *exim = AddMapButton(this, row, "bExImport", "Ex/Import");
    auto *close = AddMapButton(this, row, "bClose", "Close");
    layout->addLayout(row);
    fFilePanel = new QWidget(this);
    fFilePanel->setObjectName(S("FilePanel"));
    // The file name has a row of its own, so that it can be read in a narrow window.
    auto *panelRows = new QVBoxLayout(fFilePanel);
    panelRows->setContentsMargins(0, 0, 0, 0);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(TranslateText(S("File:")), fFilePanel));
    fFile = new QLineEdit(S("MyGeoObject"), fFilePanel);
    fFile->setObjectName(S("edFile"));
    fileRow->addWidget(fFile, 1);
    panelRows->addLayout(fileRow);
    auto *actionRow = new QHBoxLayout;
    auto *exportButton = AddMapButton(fFilePanel, actionRow, "bExport", "Export");
    auto *importButton = AddMapButton(fFilePanel, actionRow, "bImport", "Import");
    fDecimal = new QCheckBox(TranslateText(S("Decimal")), fFilePanel);
    fDecimal->setObjectName(S("cbDecimal"));
    fDecimal->setChecked(true);
    actionRow->addWidget(fDecimal);
    panelRows->addLayout(actionRow);
    fFilePanel->hide();
    layout->addWidget(fFilePanel);

    // activated() comes only from the operator's choice. The setCurrentIndex() calls in
    // ChooseLayer() and RefreshLayers() therefore do not lead back here.
    connect(fLayer, &QComboBox::activated, this, [this] { ChooseLayer(fLayer->currentText()); });
    // The entry highlighted, by the keys or the mouse, is the map's selected object and the one every
    // button acts on; a click on the entry already highlighted locates it again.
    connect(fList, &QListWidget::currentRowChanged, this, [this](int row) { showEntry(row, true); });
    connect(fList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { showEntry(fList->row(item), true); });
    connect(edit, &QPushButton::clicked, this, &TWrldMapObjects::EditEntry);
    connect(sort, &QPushButton::clicked, this, &TWrldMapObjects::SortList);
    connect(exim, &QPushButton::clicked, this, [this] {
        fFilePanel->setVisible(!fFilePanel->isVisible());
        // the panel takes the list's room: the entry "Export" writes stays in sight
        this->layout()->activate();
        if (QListWidgetItem *current = fList->currentItem())
            fList->scrollToItem(current);
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(fSearch, &QLineEdit::textChanged, this, &TWrldMapObjects::Search);
    connect(exportButton, &QPushButton::clicked, this, &TWrldMapObjects::ExportEntry);
    connect(importButton, &QPushButton::clicked, this, &TWrldMapObjects::ImportFile);

    // Read before the window position is restored from it, and handed to the base form, where
    // closeEvent() fetches it again to store the position.
    auto *ini = new TFormINI(this);
    ini->SetSection(S("WrldMapObjects"));
    ini->ReadIni();
    SetFormINI(ini);
    ini->RestoreWindowPos(this);
    for (const auto &layer : fMap.LayerStore().Layers)
        fLayer->addItem(layer->Name);
    QString last;
    if (EnsureSettingsIni())
        last = SettingsIni().ReadString(S("COMMON"), S("MapObjects"));
    // The remembered layer may no longer be on the map, and then the first one is shown. With no
    // layers the box has no current entry and "Edit" is disabled.
    if (fLayer->findText(last) >= 0)
        ChooseLayer(last);
    else
        ChooseLayer(fLayer->itemText(0));
}

TWrldMapObjects::~TWrldMapObjects() = default;

void TWrldMapObjects::RefreshLayers()
{
    // Must be read before clear() empties the box.
    const QString chosen = fLayer->currentText();
    fLayer->clear();
    for (const auto &layer : fMap.LayerStore().Layers)
        fLayer->addItem(layer->Name);
    const int kept = fLayer->findText(chosen);
    if (kept < 0) {
        // The chosen layer is gone: the first one takes its place, with its own objects.
        ChooseLayer(fLayer->itemText(0));
        return;
    }
    fLayer->setCurrentIndex(kept);
    // A layer of that name loaded anew, or objects added or removed meanwhile: listed again.
    TGlobeLayer *layer = fMap.LayerStore().LayerByName(chosen);
    // A refill drops the highlight, so it is done only when there is reason to, for example when
    // 40 objects were counted and the layer now has 41.
    if (layer != fListLayer || !layer->Objects || layer->Objects->Count() != fListCount)
        refillList(-1);
}

void TWrldMapObjects::ChooseLayer(const QString &name)
{
    // A name that is not in the box gives -1, which leaves the box without a current entry.
    fLayer->setCurrentIndex(fLayer->findText(name));
    fEdit->setEnabled(fLayer->currentIndex() >= 0 && !IsProgramLayer(fLayer->currentText()));
    // The remembered entry belongs to the previous layer. In the new one the same index and text
    // could name a different object, and ActivationStep() would highlight it.
    fLastIndex = -1;
    fLastText.clear();
    refillList(-1);
}

void TWrldMapObjects::refillList(int keep)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Clearing the list and setting the row would otherwise emit currentRowChanged, and
    // showEntry() would select an object and move the map. Callers that want this call showEntry()
    // themselves.
    const QSignalBlocker quiet(fList);
    fList->clear();
    fListLayer = fMap.LayerStore().LayerByName(fLayer->currentText());
    fListCount = fListLayer && fListLayer->Objects ? fListLayer->Objects->Count() : 0;
    for (int i = 0; i < fListCount; ++i)
        if (const TGeoDataObject *o = fListLayer->Objects->Object(i)) {
            // by index: the map's cache may free an object read on demand and read it again
            auto *item = new TObjectEntry(o->Title, fList);
            // A row is not a layer index: sorting moves entries, and an index for which the source
            // gives null gets no entry. So the index travels with the item.
            item->setData(Qt::UserRole, i);
        }
    // Once SortList() has run, later fills are sorted as well, also for another layer.
    fList->setSortingEnabled(fSorted);
    // Runs after sorting, when the rows are final. No entry carries -1, so that value highlights
    // none.
    for (int row = 0; row < fList->count(); ++row)
        if (fList->item(row)->data(Qt::UserRole).toInt() == keep)
            fList->setCurrentRow(row);
    QApplication::restoreOverrideCursor();
}

TGlobeLayer *TWrldMapObjects::listedLayer() const
{
    if (!fListLayer || fListLayer->Name.compare(fLayer->currentText(), Qt::CaseInsensitive) != 0)
        return nullptr;
    for (const auto &layer : fMap.LayerStore().Layers)
        if (layer.get() == fListLayer)
            return fListLayer;
    return nullptr;
}

int TWrldMapObjects::entryIndex(int row) const
{
    // item() returns null for a row outside the list, such as -1 when nothing is highlighted.
    const QListWidgetItem *item = fList->item(row);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

TGeoDataObject *TWrldMapObjects::EntryObject(int row) const
{
    QListWidgetItem *item = fList->item(row);
    TGlobeLayer *layer = listedLayer();
    // Null when the row does not exist, the list no longer matches the layer shown, or that layer
    // has no source. Callers have to expect it.
    return item && layer && layer->Objects ? layer->Objects->Object(item->data(Qt::UserRole).toInt())
                                           : nullptr;
}

void TWrldMapObjects::showEntry(int row, bool locate)
{
    TGeoDataObject *o = EntryObject(row);
    if (!o)
        return;
    // Index and text are remembered together because an index alone can pass to another object:
    // once object 4 is removed, the former object 5 may stand at 4.
    fLastIndex = entryIndex(row);
    fLastText = fList->item(row)->text();
    fMap.LayerStore().SetSelected(o);
    if (locate)
        fMap.LocateToObject(*o);
}

void TWrldMapObjects::EditEntry()
{
    try {
        const int row = fList->currentRow();
        TGeoDataObject *o = EntryObject(row);
        if (!o)
            return;
        TEditGeoObjDlg dialog(fMap, o, ScreenRectOf(this), this);
        // The result only decides whether the map moves to the object afterwards. Whether the
        // object still exists is read from Object().
        const bool cancelled = ExecModalDialog(dialog) == QDialog::Rejected;
        // The dialog may have added or removed objects, so the list is brought up to date before
        // the object is looked for.
        RefreshLayers();
        TGlobeLayer *layer = fMap.LayerStore().LayerByName(fLayer->currentText());
        if (dialog.Object() && layer && layer->Objects) {
            // the object edited (or made by "New") stays highlighted
            refillList(layer->Objects->IndexOfObject(dialog.Object()));
            // refillList() highlights silently, so the selection on the map is made here. A
            // cancelled dialog leaves the map where it is.
            showEntry(fList->currentRow(), !cancelled);
        } else {
            // deleted: the entry that took its place
            refillList(-1);
            {
                // Blocked so that the new row does not move the map; showEntry() below only
                // selects. Deleting row 7 of 8 entries gives min(7, 6) = 6, and an emptied list
                // gives -1, for which showEntry() does nothing.
                const QSignalBlocker quiet(fList);
                fList->setCurrentRow(std::min(row, fList->count() - 1));
            }
            showEntry(fList->currentRow(), false);
        }
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromStdString(e.what()), this);
    }
}

void TWrldMapObjects::SortList()
{
    // Nothing sets this back, so the list stays sorted for the rest of the window's life.
    fSorted = true;
    fList->setSortingEnabled(true);
    fList->sortItems();
    // the entry highlighted stays in sight at its new place, below the search field that takes its room
    fSearch->show();
    // Gives the list its smaller height at once; scrollToItem() would otherwise work with the
    // height from before the search field appeared.
    layout()->activate();
    if (QListWidgetItem *current = fList->currentItem())
        fList->scrollToItem(current);
}

void TWrldMapObjects::Search(const QString &text)
{
    // the first entry that does not sort before the typed text, in the order the list is sorted by
    for (int i = 0; i < fList->count(); ++i)
        if (tnk::jet::compareJetText(fList->item(i)->text().left(text.size()), text) >= 0) {
            // Only scrolls; highlight and selection stay. Among "Berlin", "Bonn" and "Dresden",
            // typing "bo" compares "Be", which sorts before it, then "Bo", which does not, and
            // stops at "Bonn". Typing "c" stops at "Dresden".
            fList->scrollToItem(fList->item(i), QAbstractItemView::PositionAtTop);
            return;
        }
}

QString TWrldMapObjects::fileName() const
{
    QString name = fFile->text().remove(QLatin1Char('"'));
    return name.isEmpty() ? S("mygeoobject.txt") : name;
}

void TWrldMapObjects::ExportEntry()
{
    // With nothing highlighted the row is -1, the object is null and no file is written.
    TGeoDataObject *o = EntryObject(fList->currentRow());
    if (!o)
        return;
    QString error;
    if (!ExportGeoObject(*o, fDecimal->isChecked(), fileName(), ProgramDir(), true, &error))
        ShowErrorMessage(error, this);
}

void TWrldMapObjects::ImportFile()
{
    // At least one entry is needed, because the source for a new object is found through the first
    // entry's object.
    if (fList->count() == 0)
        return;
    QString name = fileName();
    // A relative name is looked for in the program folder, not in the process's current directory.
    if (QDir::isRelativePath(name))
        name = ProgramDir() + name;
    QString error;
    const QStringList lines = ReadGeoObjectFile(name, &error);
    if (!error.isEmpty()) {
        ShowErrorMessage(error, this);
        return;
    }
    const TGeoObjectText text = ParseGeoObjectLines(lines);
    TGeoDataObject *target = nullptr;
    // The first entry whose text equals the file's title exactly, case included, is the object to
    // be overwritten.
    for (int i = 0; i < fList->count() && !target; ++i)
        if (fList->item(i)->text() == text.Title)
            target = EntryObject(i);
    // No entry has that title: an empty object is added to the listed layer and filled from the
    // file below.
    if (!target) {
        int index = -1;
        TGlobeObjectSource *src = sourceOf(fMap, EntryObject(0), index);
        if (!src || !(target = src->AddObject(std::make_unique<TGeoDataObject>())))
            return;
    }
    keepForEditing(fMap, target);
    try {
        // How the numbers are read follows the file's own Decimal value; the check box in the
        // panel applies to exports.
        ApplyGeoObjectText(*target, text, text.Decimal, true);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromStdString(e.what()), this);
    }
    // Done after an error too, as an object may already have been added. The argument is evaluated
    // before the list is cleared, and names the highlighted object by its layer index, because its
    // row can change.
    refillList(entryIndex(fList->currentRow()));
    fMap.RequestRedraw();
}

void TWrldMapObjects::ActivationStep()
{
    RefreshLayers();
    // A sorted list returns to the place of the searched text and not to the entry last
    // highlighted.
    if (fSorted) {
        Search(fSearch->text());
        return;
    }
    // The entry left highlighted, while it still names the same object.
    for (int row = 0; row < fList->count(); ++row)
        if (entryIndex(row) == fLastIndex && fList->item(row)->text() == fLastText) {
            // Signals are blocked so that merely activating the window does not move the map.
            if (fList->currentRow() != row) {
                const QSignalBlocker quiet(fList);
                fList->setCurrentRow(row);
            }
            fList->scrollToItem(fList->item(row));
            return;
        }
}

void TWrldMapObjects::closeEvent(QCloseEvent *event)
{
    if (TFormINI *ini = FormINI()) {
        ini->StoreWindowPos(this);
        try {
            ini->WriteIni();
        } catch (const std::exception &) {
            // the window's position only: nothing of the map is lost
        }
    }
    // The constructor reads the same key to open the list with this layer next time.
    if (EnsureSettingsIni())
        SettingsIni().WriteString(S("COMMON"), S("MapObjects"), fLayer->currentText());
    TTNKBaseForm::closeEvent(event);
}
