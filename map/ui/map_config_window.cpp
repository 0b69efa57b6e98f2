/*
 * Builds the configuration dialog and writes the user's changes into the map, which it holds by
 * reference. RefreshLayers fills the layer list and then calls ShowSettings, which reads the other
 * values; the constructor does neither, so the caller must call RefreshLayers before showing the
 * dialog. A list row and an index in the layer store are the same number, so the list has to be
 * refilled after a change to the layers. The DX and propagation options belong to the map window
 * and are reached through MapWindow(), which can be null.
 */
#include "map/ui/map_config_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/translate.h"
#include "core/widgets/dialog_presenter.h"
#include "map/geo_object_file.h"
#include "map/layer_file.h"
#include "map/ui/map_controls.h"
#include "map/ui/map_window.h"
#include "map/ui/presenter_window.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#define S(x) QStringLiteral(x)

namespace {

// The colour goes into the "colour" property as well as the style sheet, because the click handler
// reads the property back to open the colour dialog at the present value.
void paintButton(QPushButton *b, TColorValue colour)
{
    b->setStyleSheet(S("background-color: %1").arg(ToQColor(colour).name()));
    b->setProperty("colour", QVariant::fromValue(quint32(colour)));
}

} // namespace

TwrldMapConfigForm::TwrldMapConfigForm(TGlobe4 &map, QWidget *parent) : TTNKDialogForm(parent), fMap(map)
{
    setObjectName(S("TwrldMapConfigForm"));
    setWindowTitle(TranslateText(S("World Map Configuration")));
    SetWindowHelpKeyword(this, tnk::help::At(tnk::help::WorldMap, "Configuration"));
    setSizeGripEnabled(true);
    // Cancel gives an empty string, and so does value(0) when the dialog accepts with no file
    // selected; callers that must not act on Cancel test for that.
    ChooseFile = [this](const QString &title, const QString &filter, const QString &name, bool save,
                        const QString &defaultExt) {
        QFileDialog dialog(this, title, QString(), filter);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(defaultExt);
        if (!name.isEmpty())
            dialog.selectFile(name);
        if (ExecModalDialog(dialog) != QDialog::Accepted)
            return QString();
        return dialog.selectedFiles().value(0);
    };
    // Cancel gives an empty list, so the loop in LoadLayers then runs zero times. The filter names
    // both letter cases because matching can depend on case.
    ChooseMapFiles = [this] {
        return QFileDialog::getOpenFileNames(
            this, QString(), ProgramDir() + S("Maps"),
            S("Map Files (*.MIF *.SHP *.LYR *.mif *.shp *.lyr);;All Files (*)"));
    };

    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *layersBox = new QGroupBox(TranslateText(S("Loaded Layers")), this);
    auto *layersCol = new QVBoxLayout(layersBox);
    fLayers = new QListWidget(layersBox);
    fLayers->setObjectName(S("lbLayers"));
    layersCol->addWidget(fLayers, 1);
    auto *order = new QHBoxLayout;
    connect(AddMapButton(layersBox, order, "bUp", "Up"), &QPushButton::clicked, this,
            [this] { MoveLayer(-1); });
    connect(AddMapButton(layersBox, order, "bDown", "Down"), &QPushButton::clicked, this,
            [this] { MoveLayer(1); });
    // Stays disabled until SelectLayer finds a row whose layer has objects and is not one of the
    // program's own.
    fTrash = AddMapButton(layersBox, order, "bTrash", "Delete");
    fTrash->setEnabled(false);
    connect(fTrash, &QPushButton::clicked, this, &TwrldMapConfigForm::DeleteLayer);
    layersCol->addLayout(order);
    fShowTitle = AddMapCheck(layersBox, layersCol, "cbShowTitle", "Show Title");
    fShowLayer = AddMapCheck(layersBox, layersCol, "cbShowLayer", "Show Layer");
    connect(AddMapButton(layersBox, layersCol, "Button1", "Properties...."), &QPushButton::clicked, this,
            &TwrldMapConfigForm::OpenProperties);
    left->addWidget(layersBox, 1);
    auto *files = new QHBoxLayout;
    connect(AddMapButton(this, files, "bOpen", "Load Layers"), &QPushButton::clicked, this,
            &TwrldMapConfigForm::LoadLayers);
    fSaveLYR = AddMapButton(this, files, "bSaveLYR", "Save To .LYR");
    fSaveLYR->setEnabled(false);
    connect(fSaveLYR, &QPushButton::clicked, this, &TwrldMapConfigForm::SaveLayerAsLYR);
    connect(AddMapButton(this, files, "bLoadEnv", "Load Env"), &QPushButton::clicked, this,
            &TwrldMapConfigForm::LoadEnvironment);
    connect(AddMapButton(this, files, "bSaveEnv", "Save Env"), &QPushButton::clicked, this,
            &TwrldMapConfigForm::SaveEnvironmentFile);
    connect(AddMapButton(this, files, "bTextureMap", "TextureMap"), &QPushButton::clicked, this,
            &TwrldMapConfigForm::ChooseTexture);
    left->addLayout(files);
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *options = new QGroupBox(TranslateText(S("Options")), this);
    auto *optionsCol = new QVBoxLayout(options);
    fShowScale = AddMapCheck(options, optionsCol, "cbShowScale", "Show Scale");
    fTransparent = AddMapCheck(options, optionsCol, "cbTransparent", "Transparent");
    fUpdatePP = AddMapCheck(options, optionsCol, "cbUpdatePP", "Update Prop.\nPrediction");
    right->addWidget(options);
    auto *colours = new QGroupBox(TranslateText(S("Colors")), this);
    auto *coloursForm = new QFormLayout(colours);
    // The index links four lists that must keep one order: names, objects, ColourKind and the
    // colours array in ShowSettings. Index 3, for example, is "Background:", cbBackground,
    // Background and fMap.Color.
    const char *const names[7] = {
        "Surface:", "Night:", "Grey Line:", "Background:", "Needed:", "Worked:", "Confirmed:"};
    const char *const objects[7] = {"cbSurface", "cbNight",  "cbGreyLine", "cbBackground",
                                    "cbNeeded",  "cbWorked", "cbConfirmed"};
    for (int i = 0; i < 7; ++i) {
        fColours[i] = new QPushButton(colours);
        fColours[i]->setObjectName(QString::fromLatin1(objects[i]));
        coloursForm->addRow(TranslateText(QString::fromLatin1(names[i])), fColours[i]);
        connect(fColours[i], &QPushButton::clicked, this, [this, i] {
            // A cancelled colour dialog returns an invalid colour, and the old one then stays in
            // the map and on the button.
            const QColor c = QColorDialog::getColor(ToQColor(fColours[i]->property("colour").toUInt()), this);
            if (c.isValid())
                SetColour(ColourKind(i), FromQColor(c));
        });
    }
    right->addWidget(colours);
    auto *centre = new QGroupBox(TranslateText(S("Map Center")), this);
    auto *centreForm = new QFormLayout(centre);
    fCentreLon = new QDoubleSpinBox(centre);
    fCentreLon->setObjectName(S("edLong"));
    fCentreLon->setRange(-180, 180);
    fCentreLat = new QDoubleSpinBox(centre);
    fCentreLat->setObjectName(S("edLat"));
    fCentreLat->setRange(-90, 90);
    centreForm->addRow(TranslateText(S("Long:")), fCentreLon);
    centreForm->addRow(TranslateText(S("Lat:")), fCentreLat);
    right->addWidget(centre);
    auto *dx = new QGroupBox(TranslateText(S("DX-Stations")), this);
    auto *dxForm = new QFormLayout(dx);
    fMinDistance = new QSpinBox(dx);
    fMinDistance->setObjectName(S("edMinDistance"));
    fMinDistance->setRange(0, 999999);
    fMinDistance->setSuffix(S(" Km."));
    fNrOfStations = new QSpinBox(dx);
    fNrOfStations->setObjectName(S("edNrOfStations"));
    fNrOfStations->setRange(0, 9999);
    dxForm->addRow(TranslateText(S("Min. Distance:")), fMinDistance);
    dxForm->addRow(TranslateText(S("Nr. of Stations:")), fNrOfStations);
    auto *dxChecks = new QVBoxLayout;
    fShowDXPath = AddMapCheck(dx, dxChecks, "cbShowDXPath", "Show Signalpath:");
    fShowAnnouncer = AddMapCheck(dx, dxChecks, "cbShowAnnouncer", "Show announcing Station:");
    fShowDXStation = AddMapCheck(dx, dxChecks, "cbShowDXStation", "Show DX Stations on Map:");
    dxForm->addRow(dxChecks);
    right->addWidget(dx);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(S("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(S("CancelBtn"));
    // ApplyOK runs before the dialog closes. Cancel merely leaves that step out: what the other
    // controls have already written to the map is not taken back.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        ApplyOK();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    right->addWidget(buttons);
    layout->addLayout(right);

    // Runs for the user's choice and for setCurrentRow alike, but not while RefreshLayers refills
    // the list, since the list's signals are blocked there.
    connect(fLayers, &QListWidget::currentRowChanged, this, &TwrldMapConfigForm::SelectLayer);
    // These boxes use clicked, which setChecked does not emit. SelectLayer and ShowSettings can
    // therefore fill them without writing back to the map or asking for a redraw.
    connect(fShowTitle, &QCheckBox::clicked, this, [this](bool on) {
        if (TGlobeLayer *l = selectedLayer(); l && l->Objects) {
            l->ShowTitles = on;
            fMap.RequestRedraw();
        }
    });
    connect(fShowLayer, &QCheckBox::clicked, this, [this](bool on) {
        if (TGlobeLayer *l = selectedLayer(); l && l->Objects) {
            l->Visible = on;
            fMap.RequestRedraw();
        }
    });
    connect(fShowScale, &QCheckBox::clicked, this, [this](bool on) {
        fMap.ShowScale = on;
        fMap.RequestRedraw();
    });
    connect(fTransparent, &QCheckBox::clicked, this, [this](bool on) {
        // Sets or clears the one flag and passes the other option bits on unchanged.
        fMap.SetGlobeOptions(on ? fMap.GlobeOptions | goTransparentGlobe
                                : fMap.GlobeOptions & ~quint32(goTransparentGlobe));
        fMap.RequestRedraw();
    });
    connect(fUpdatePP, &QCheckBox::clicked, this, [](bool on) {
        if (TMapForm *w = MapWindow()) {
            w->World().UpdatePP = on;
            // The map window has its own menu entry for this option, which would otherwise go on
            // showing the old state. The three DX switches below have no such entry, so they need
            // no sync.
            w->SyncDisplayButtons();
        }
    });
    connect(fShowDXPath, &QCheckBox::clicked, this, [](bool on) {
        if (TMapForm *w = MapWindow())
            w->World().ShowDXPath = on;
    });
    connect(fShowAnnouncer, &QCheckBox::clicked, this, [](bool on) {
        if (TMapForm *w = MapWindow())
            w->World().ShowDXAnnouncer = on;
    });
    connect(fShowDXStation, &QCheckBox::clicked, this, [](bool on) {
        if (TMapForm *w = MapWindow())
            w->World().ShowDXStation = on;
    });
}

TGlobeLayer *TwrldMapConfigForm::selectedLayer() const
{
    // With no row selected currentRow() is -1, so callers test the result for null before they use
    // it.
    return fMap.LayerStore().Layer(fLayers->currentRow());
}

// Refills the list from the layer store and keeps the selection by row number, not by layer. After
// row 2 of 5 is deleted, row 2 is the layer that followed it; after row 4 is deleted only 4 rows
// are left and the selection is not restored. As signals are blocked, SelectLayer does not run,
// and the layer buttons and check boxes keep their state.
void TwrldMapConfigForm::RefreshLayers()
{
    const int row = fLayers->currentRow();
    const QSignalBlocker block(fLayers);
    fLayers->clear();
    for (const auto &layer : fMap.LayerStore().Layers)
        fLayers->addItem(layer->Name);
    if (row >= 0 && row < fLayers->count())
        fLayers->setCurrentRow(row);
    ShowSettings();
    setWindowTitle(TranslateText(S("World Map Configuration")) + S(" : ") + fMap.EnvironmentFile);
}

// Copies the map's present values into the controls. Without a map window the DX and propagation
// controls are left as they are.
void TwrldMapConfigForm::ShowSettings()
{
    fShowScale->setChecked(fMap.ShowScale);
    fTransparent->setChecked(fMap.GlobeOptions & goTransparentGlobe);
    const TColorValue colours[7] = {
        fMap.SurfaceColor,    fMap.NightColor,      fMap.GreyLineColor,     fMap.Color,
        fMap.NeededLineColor, fMap.WorkedLineColor, fMap.ConfirmedLineColor};
    for (int i = 0; i < 7; ++i)
        paintButton(fColours[i], colours[i]);
    fCentreLon->setValue(fMap.CenterLongitude);
    fCentreLat->setValue(fMap.CenterLatitude);
    if (TMapForm *w = MapWindow()) {
        const TWorldMap &world = w->World();
        fMinDistance->setValue(world.MinDXDistance);
        fNrOfStations->setValue(world.NrOfDXStations);
        fShowDXPath->setChecked(world.ShowDXPath);
        fShowAnnouncer->setChecked(world.ShowDXAnnouncer);
        fShowDXStation->setChecked(world.ShowDXStation);
        fUpdatePP->setChecked(world.UpdatePP);
    }
}

// Can be called directly or by the list's signal. If the row differs from the current one,
// setCurrentRow emits the signal and this method runs once more inside itself; that inner call
// finds the rows equal, so it goes no deeper, and the outer call then sets the same states again.
void TwrldMapConfigForm::SelectLayer(int row)
{
    if (fLayers->currentRow() != row)
        fLayers->setCurrentRow(row);
    TGlobeLayer *layer = fMap.LayerStore().Layer(row);
    const bool hasSource = layer && layer->Objects;
    fSaveLYR->setEnabled(hasSource);
    // A program layer can be saved as a file but not deleted. DeleteLayer makes the same test
    // itself, as it can be called without the button.
    fTrash->setEnabled(hasSource && !IsProgramLayer(layer->Name));
    if (hasSource) {
        fShowTitle->setChecked(layer->ShowTitles);
        fShowLayer->setChecked(layer->Visible);
    }
}

void TwrldMapConfigForm::MoveLayer(int delta)
{
    auto &layers = fMap.LayerStore().Layers;
    const int row = fLayers->currentRow();
    const int to = row + delta;
    // Covers no selection (row -1), moving the first row up and moving the last row down. With 4
    // layers, row 3 and delta 1 give 4, which is refused.
    if (row < 0 || to < 0 || to >= int(layers.size()))
        return;
    std::swap(layers[row], layers[to]);
    // The new row is selected before the refill because RefreshLayers restores whichever row is
    // current. In the other order the selection would stay on the layer that changed places with
    // the moved one.
    fLayers->setCurrentRow(to);
    RefreshLayers();
    fMap.RequestRedraw();
}

void TwrldMapConfigForm::DeleteLayer()
{
    TGlobeLayer *layer = selectedLayer();
    if (!layer || IsProgramLayer(layer->Name))
        return;
    fMap.RemoveLayer(fLayers->currentRow());
    RefreshLayers();
    // RefreshLayers may have selected the layer that moved up into this row without running
    // SelectLayer. Disabling the button keeps a second click from deleting that layer too.
    fTrash->setEnabled(false);
    fMap.RequestRedraw();
}

// Adds the chosen files one by one and collects their error texts, so one bad file does not stop
// the rest and the user gets a single message, shown after the list is up to date.
void TwrldMapConfigForm::LoadLayers()
{
    QStringList refused;
    for (const QString &file : ChooseMapFiles()) {
        const int index = fMap.AddLayerFromFile(file);
        const TGlobeLayer *layer = index >= 0 ? fMap.LayerStore().Layer(index) : nullptr;
        if (layer && layer->Objects && !layer->Objects->ErrorString.isEmpty())
            refused << layer->Objects->ErrorString;
    }
    RefreshLayers();
    fMap.RequestRedraw();
    if (!refused.isEmpty())
        ShowErrorMessage(refused.join(QLatin1Char('\n')), this);
}

void TwrldMapConfigForm::SaveLayerAsLYR()
{
    TGlobeLayer *layer = selectedLayer();
    if (!layer || !layer->Objects)
        return;
    const QFileInfo info(layer->Name);
    // Proposes the layer's base name in the program folder: a layer named "maps/rivers.mif" is
    // offered as "rivers.LYR". Only the last extension is dropped, so "a.b.shp" becomes "a.b.LYR".
    const QString name = ProgramDir() + info.completeBaseName() + S(".LYR");
    const QString file =
        ChooseFile(TranslateText(S("Save to .LYR file")),
                   TranslateText(S("Layer Files")) + S(" (*.LYR);;All Files (*)"), name, true, QString());
    if (file.isEmpty())
        return;
    QString error;
    // The leading :: picks the free function; without it the name would mean this method, which
    // takes no arguments.
    if (!::SaveLayerAsLYR(*layer, file, &error))
        ShowErrorMessage(error, this);
}

void TwrldMapConfigForm::LoadEnvironment()
{
    QString name = fMap.EnvironmentFile;
    // With no environment file in use, the program's own base name is proposed, so a program file
    // "abc.exe" gives "abc.ENV".
    if (name.isEmpty())
        name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + S(".ENV");
    const QString file = ChooseFile(TranslateText(S("Open Worldmap Environment Files ")),
                                    TranslateText(S("Worldmap Environment Files")) + S(" (*.env *.ENV)"),
                                    name, false, S("env"));
    if (file.isEmpty())
        return;
    // Tested before ClearEnvironment, so that a missing file leaves the present map untouched.
    if (!QFileInfo::exists(file)) {
        // The file name is put in after translation, so a translated text must keep the %s.
        ShowErrorMessage(TranslateText(S("Die Datei %s existiert nicht")).replace(S("%s"), file), this);
        return;
    }
    fMap.ClearEnvironment();
    QString error;
    // The map window's own loader also adds default layers, sets up its layers and places the own
    // station. Without that window the file is simply set on the map.
    if (TMapForm *w = MapWindow())
        error = w->LoadMapEnvironment(file);
    else
        fMap.SetEnvironmentFile(file, &error);
    // Needed after a failed load too, because the old environment has already been cleared.
    RefreshLayers();
    if (!error.isEmpty())
        ShowErrorMessage(error, this);
}

void TwrldMapConfigForm::SaveEnvironmentFile()
{
    const QString file = ChooseFile(TranslateText(S("Save Worldmap Environment Files ")),
                                    TranslateText(S("Worldmap Environment Files")) + S(" (*.env)"),
                                    fMap.EnvironmentFile, true, S("env"));
    if (file.isEmpty())
        return;
    QString error;
    // Adds the extension if the name has none, whatever ChooseFile returned: "home" becomes
    // "home.env", while "home.v2" already has a suffix and stays.
    if (!fMap.SaveEnvironment(QFileInfo(file).suffix().isEmpty() ? file + S(".env") : file, &error))
        ShowErrorMessage(error, this);
}

void TwrldMapConfigForm::ChooseTexture()
{
    // Cancel takes the texture away
    fMap.SurfaceTextureName = ChooseFile(TranslateText(S("Open Texture file")), S("Bitmap files (*.bmp)"),
                                         fMap.SurfaceTextureName, false, S("bmp"));
    fMap.RequestRedraw();
}

// Stores the colour in the map and repaints the button with the same index. A new kind needs a
// case here, a place in the three seven-entry arrays and a larger fColours.
void TwrldMapConfigForm::SetColour(ColourKind kind, TColorValue colour)
{
    switch (kind) {
    case Surface:
        fMap.SurfaceColor = colour;
        break;
    case Night:
        fMap.NightColor = colour;
        break;
    case GreyLine:
        fMap.GreyLineColor = colour;
        break;
    case Background:
        fMap.Color = colour;
        break;
    case Needed:
        fMap.NeededLineColor = colour;
        break;
    case Worked:
        fMap.WorkedLineColor = colour;
        break;
    case Confirmed:
        fMap.ConfirmedLineColor = colour;
        break;
    }
    paintButton(fColours[kind], colour);
    fMap.RequestRedraw();
}

void TwrldMapConfigForm::OpenProperties()
{
    TGlobeLayer *layer = selectedLayer();
    if (!layer || !layer->Objects)
        return;
    // An exception must not leave this slot, since Qt does not support throwing through a signal;
    // it becomes a message instead.
    try {
        TfPolygonSetup dialog(fMap, *layer, this);
        ExecModalDialog(dialog);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromStdString(e.what()), this);
    }
}

// Stores the centre as a setting and does not move the view; the map window's "Volles Fenster"
// action moves the projection there. The two DX numbers are dropped when there is no map window.
void TwrldMapConfigForm::ApplyOK()
{
    fMap.CenterLongitude = fCentreLon->value();
    fMap.CenterLatitude = fCentreLat->value();
    if (TMapForm *w = MapWindow()) {
        w->World().MinDXDistance = fMinDistance->value();
        w->World().NrOfDXStations = fNrOfStations->value();
    }
}
