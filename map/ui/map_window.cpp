/*
 * Runs the world map window, joining the globe control, the TWorldMap behind it, the tool panel,
 * the status panels and the services offered through MapSeam. The constructor reads the settings,
 * builds the controls and loads the map environment; closing the window writes both back. A switch
 * changes the map or the world first, and SyncDisplayButtons then copies the real state to the
 * buttons. Mouse events on the globe pass through eventFilter, which fills the status panels.
 * RegisterWorldMapServices has to run before the seam can reach this window.
 */
#include "map/ui/map_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "country/band_list.h"
#include "country/country_db.h"
#include "map/call_coordinates.h"
#include "map/geo_object_file.h"
#include "map/map_logging.h"
#include "map/propagation.h"
#include "map/ui/geo_object_windows.h"
#include "map/ui/globe_widget.h"
#include "map/ui/map_config_window.h"
#include "map/ui/print_size_dialog.h"
#include "platform/jet/jet_types.h"
#include "qso/callbook.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRect>
#include <QStatusBar>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace {

#define S(x) QStringLiteral(x)

// Returns a reference so that the constructor can enter the window and the destructor can take it
// out again. Null means that no map is open.
TMapForm *&theWindow()
{
    static TMapForm *w = nullptr;
    return w;
}

QString &nextConfigName()
{
    static QString name;
    return name;
}

// Gives null when the database object is missing or not connected. Callers ask again each time
// instead of keeping the pointer, since the connection can come and go while the map is open.
tnk::jet::Connection *logConnection()
{
    TZDQ_ADOConnection *db = DBForm().MTNKDB;
    return db && db->Connected() ? &db->Jet() : nullptr;
}

tnk::jet::Connection *countryConnection()
{
    TZDQ_ADOConnection *db = GetCtryDBForm().MCtryDB;
    return db && db->Connected() ? &db->Jet() : nullptr;
}

// The call of the current own station; empty when there is none.
QString ownCall()
{
    tnk::jet::Connection *log = logConnection();
    if (!log || LogDBState().CurrentMyQTHID == 0)
        return {};
    try {
        auto q = log->query(S("SELECT MY_CALL FROM MYQTH WHERE MY_QTHID = :ID"),
                            {{S("ID"), LogDBState().CurrentMyQTHID}});
        return q.next() ? q.value(0).toString() : QString();
    } catch (const std::exception &e) {
        // the marker then stands without a title
        qCDebug(lcMap) << "own call:" << e.what();
        return {};
    }
}

// The two arrays run in parallel: the projection box shows a name, and its index picks the class,
// so index 2 shows "Mercator" and sets "TMercatorPrj". A new projection needs an entry at the same
// place in both.
const char *const ProjectionNames[] = {
    "Spherical", "Cartesian", "Mercator", "Equi - Distant", "Cylindrica Equal Area", "Peters", "Sinusoidal"};
const char *const ProjectionClasses[] = {
    "TSphericalPrj",    "TCartesianPrj", "TMercatorPrj",  "TAzimuthal2EquidistantPrj",
    "TCylEqualAreaPrj", "TPetersPrj",    "TSinusoidalPrj"};

} // namespace

// The hooks are empty until RegisterWorldMapServices fills them, so users of this struct test a
// hook before calling it.
TMapPropagationHooks &MapPropagationHooks()
{
    static TMapPropagationHooks hooks;
    return hooks;
}

TMapForm *MapWindow()
{
    return theWindow();
}

// The order of the steps matters: the settings give the environment's name, the globe holds the
// map that the world works on, the controls must exist before the callbacks use them, and the
// environment is loaded last, when all of these can take its values.
TMapForm::TMapForm(const QString &configName, QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(S("TMapForm"));
    setWindowTitle(S("Weltkarte"));
    // The delivered help's page about the map.
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::WorldMap));
    // Closing the window deletes it, and the destructor then clears the window pointer. The next
    // OpenMapWindow therefore builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    // "Optionen für aktives Fenster" opens the map's pop-up menu.
    SetCapabilities(fcOptions);
    theWindow() = this;

    fIni = new TFormINI(this);
    fIni->SetGroup(S("WorldMapWindow"));
    // The environment's name is read from the section called after configName, cut to 80
    // characters. The section is then set back to "WorldMap", from which WindowStyle is read
    // further down.
    fIni->SetSection(configName.isEmpty() ? S("WorldMap") : configName.left(80));
    fIni->ReadIni();
    SetFormINI(fIni);
    const QString envFile = fIni->ReadString(S("MapEnvFile"), QString());
    fIni->SetSection(S("WorldMap"));

    fGlobe = new TGlobeWidget(this);
    fGlobe->setObjectName(S("Globe"));
    // Without tracking, move events would arrive only while a button is held, and the status
    // panels would not follow the mouse.
    fGlobe->setMouseTracking(true);
    fGlobe->installEventFilter(this);
    fWorld = std::make_unique<TWorldMap>(fGlobe->Map());
    fWorld->OwnPosition = [](double &lon, double &lat) {
        lon = LogDBState().MyLongitude;
        lat = LogDBState().MyLatitude;
    };
    fWorld->CallCoordinates = [](const QString &call, double &lon, double &lat) {
        LookupCallCoordinates(call, lon, lat);
    };
    fWorld->PredictSignal = [](bool longPath, double lat, double lon, double mhz) -> std::optional<double> {
        // With no hook there is no value, which differs from a prediction of 0.
        if (!MapPropagationHooks().PredictSignalNow)
            return std::nullopt;
        return MapPropagationHooks().PredictSignalNow(longPath, lat, lon, mhz);
    };
    buildControls();
    // The bands have to be in the boxes before the environment is loaded, because
    // OnLoadEnvironment finds the stored band by its text.
    fillBandBoxes();

    TGlobe4 &map = Map();
    map.ProgramFolder = ProgramDir();
    map.SetDataDirectory(ProgramDir() + S("Maps"));
    map.OnSaveEnvironment = [this](TEnvElement &root) {
        fWorld->SaveSettings(root, fGridBand->currentIndex() >= 0 ? fGridBand->currentText() : QString(),
                             fDXCCBand->currentIndex() >= 0 ? fDXCCBand->currentText() : QString());
    };
    map.OnLoadEnvironment = [this](const TEnvElement &root) {
        QString grid, dxcc;
        fWorld->LoadSettings(root, grid, dxcc);
        // A stored band that is not in the list gives index -1, so the box shows no entry.
        // ColourGridSquares then works with band -1, and the next save writes an empty band name.
        fGridBand->setCurrentIndex(fGridBand->findText(grid));
        fDXCCBand->setCurrentIndex(fDXCCBand->findText(dxcc));
    };
    connect(fGlobe, &TGlobeWidget::ObjectClicked, this, [this](TGeoDataObject *o) {
        fPanels[3]->setText(o ? o->Title : QString());
        const TGlobeLayer *layer = Map().ClickedLayer();
        fPanels[6]->setText(layer ? layer->Name : QString());
    });

    connect(fGlobe, &TGlobeWidget::Resized, this, &TMapForm::globeResized);

    // Comes after both callbacks are set, so that the stored world settings have somewhere to go.
    LoadMapEnvironment(envFile);
    map.Projection.SetCenter(map.CenterLongitude, map.CenterLatitude);
    // The style is only remembered here. OpenMapWindow applies it after construction through
    // SetWindowStyle.
    fStandalone = fIni->ReadBool(S("WindowStyle"), false);
    SyncDisplayButtons();
    // Until a size is stored, the first opening shows the map and not only its tool bar.
    resize(900, 600);
    fIni->RestoreWindowPos(this);
}

TMapForm::~TMapForm()
{
    // The objects window was made with this window's map, so it is closed while that map still
    // exists.
    if (fObjects)
        fObjects->close();
    if (theWindow() == this)
        theWindow() = nullptr;
}

TGlobe4 &TMapForm::Map()
{
    return fGlobe->Map();
}

// Makes a checkable action whose handler changes the real state. It uses triggered, which
// setChecked does not emit, so SyncDisplayButtons can correct the check mark without running the
// handler again. Qt flips the mark by itself on a click; the sync matters where nothing changed,
// such as the DX switch with no DX layer, which goes back to unchecked.
QAction *TMapForm::addToggle(const char *name, const char *caption, std::function<void()> onToggle)
{
    auto *a = new QAction(TranslateText(QString::fromUtf8(caption)), this);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, onToggle] {
        onToggle();
        SyncDisplayButtons();
    });
    return a;
}

void TMapForm::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(S("MainMenu"));
    layout->setMenuBar(menuBar);
    fMenu = menuBar->addMenu(S("Karte..."));
    fMenu->setObjectName(S("KarteMenu"));

    TGlobe4 &map = Map();
    // The two grids exclude each other: switching one on switches the other off. Both can be off
    // together.
    QAction *geo = addToggle("acGeoGrid", "&Geo-Koordinatennetz", [this, &map] {
        map.DrawGeoCoordinates = !map.DrawGeoCoordinates;
        if (map.DrawGeoCoordinates)
            map.DrawQTHLocatorLines = false;
        map.RequestRedraw();
    });
    QAction *qthl = addToggle("acQTHLGrid", "QTH-Lokator &Netz", [this, &map] {
        map.DrawQTHLocatorLines = !map.DrawQTHLocatorLines;
        if (map.DrawQTHLocatorLines)
            map.DrawGeoCoordinates = false;
        map.RequestRedraw();
    });
    QAction *grey = addToggle("acGrayLine", "&Gray Line anzeigen", [&map] {
        map.ShowGrayLine = !map.ShowGrayLine;
        map.RequestRedraw();
    });
    QAction *path = addToggle("acSignalPath", "Show Signalpath:", [this] {
        fWorld->SetSignalPathVisible(!fWorld->SignalPathVisible());
    });
    QAction *longPath = addToggle("acLongPath", "Longpath anzeigen",
                                  [this] { fWorld->ShowLongPath = !fWorld->ShowLongPath; });
    QAction *partner = addToggle("acPartnerStation", "&QTH des Partners anzeigen",
                                 [this] { fWorld->ShowPartnerStation = !fWorld->ShowPartnerStation; });
    QAction *update = addToggle("acUpdatePP", "Update Propagation Prediction",
                                [this] { fWorld->UpdatePP = !fWorld->UpdatePP; });
    QAction *dx = addToggle("acDXSignalPath", "Announced DX Stations", [this] {
        if (TGlobeLayer *layer = fWorld->Layer(DXLayerName))
            layer->Visible = !layer->Visible;
        Map().RequestRedraw();
    });
    const auto plain = [this](const char *name, const char *caption, std::function<void()> run) {
        auto *a = new QAction(TranslateText(QString::fromUtf8(caption)), this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    QAction *redraw =
        plain("GrayLineNeuZeichnen", "Gray Line neu zeichnen", [this] { RedrawGrayLine1Click(); });
    QAction *print = plain("KarteDrucken", "Karte Drucken", [this] {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            PrintMap(printer);
    });
    // Empties the country layer before colouring it again. Only a memory source can be cleared, so
    // a layer with another kind of source keeps its objects.
    QAction *reload = plain("ReloadDXCCs", "Reload DXCC's", [this] {
        if (TGlobeLayer *layer = fWorld->Layer(DXCCLayerName))
            if (auto *src = dynamic_cast<TGlobeMemoryObjectSource *>(layer->Objects.get()))
                src->Clear();
        ColourCountries();
    });
    fStyleAction = plain("StandaloneWindow", "Standalone Window", [this] { SetWindowStyle(!fStandalone); });
    QAction *zoomIn = plain("ZoomIn", "Zoom In", [this] { zoomBy(0.8); });
    QAction *zoomOut = plain("ZoomOut", "Zoom Out", [this] { zoomBy(1.2); });
    QAction *full = plain("VollesFenster", "Volles Fenster", [this] {
        Map().Projection.SetAltitude(0);
        Map().Projection.SetCenter(Map().CenterLongitude, Map().CenterLatitude);
        Map().RequestRedraw();
    });
    QAction *config = plain("Configuration", "Configuration...", [this] { OpenConfiguration(); });
    QAction *objects = plain("Objects", "Objects...", [this] { ShowObjectsWindow(); });
    QAction *copy = plain("EditCopy1", "Copy", [this] { QApplication::clipboard()->setText(PositionText); });
    copy->setShortcut(QKeySequence(S("Ctrl+C")));
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QAction *exportAct = plain("ExportAct", "Export", [this] { ExportObjectAt(fLastMouse); });
    exportAct->setShortcut(QKeySequence(S("Ctrl+X")));
    exportAct->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcuts work while the focus is in a widget that holds the action, or in one of its
    // children. Adding both actions to the window itself makes them work from the globe and the
    // tool panel.
    addAction(copy);
    addAction(exportAct);
    for (QAction *a : {geo, qthl, grey, redraw, path, longPath, partner, update, dx})
        fMenu->addAction(a);
    fMenu->addSeparator();
    for (QAction *a : {print, reload, fStyleAction, zoomIn, zoomOut, full, config, objects, copy, exportAct})
        fMenu->addAction(a);

    // the tool panel: six switches, the band boxes and the projection
    auto *panel = new QWidget(this);
    panel->setObjectName(S("ToolPanel"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    // The order must match the states array in SyncDisplayButtons, which sets the check marks by
    // index: partner, gray line, DX, geo grid, locator grid, signal path.
    const struct {
        const char *name, *text;
        QAction *action;
    } buttons[] = {{"sbPartner", "Partner", partner}, {"sbGrayLine", "Gray Line", grey},
                   {"sbDXStations", "DX", dx},        {"sbGeoGrid", "Geo", geo},
                   {"sbQTHLGrid", "QTH-L", qthl},     {"sbSignalPath", "Path", path}};
    int i = 0;
    for (const auto &b : buttons) {
        auto *button = new QToolButton(panel);
        button->setObjectName(QString::fromLatin1(b.name));
        // The button's own text would give way to the action's at its next change of state.
        b.action->setIconText(TranslateText(QString::fromUtf8(b.text)));
        button->setDefaultAction(b.action);
        row->addWidget(button);
        fButtons[i++] = button;
    }
    row->addWidget(new QLabel(S("Grid:"), panel));
    fGridBand = new QComboBox(panel);
    fGridBand->setObjectName(S("cbGridBand"));
    row->addWidget(fGridBand);
    row->addWidget(new QLabel(S("DXCC:"), panel));
    fDXCCBand = new QComboBox(panel);
    fDXCCBand->setObjectName(S("cbDXCCBand"));
    row->addWidget(fDXCCBand);
    fProjection = new QComboBox(panel);
    fProjection->setObjectName(S("cbProjection"));
    for (const char *name : ProjectionNames)
        fProjection->addItem(QString::fromLatin1(name));
    row->addWidget(fProjection);
    auto *objectsButton = new QToolButton(panel);
    objectsButton->setObjectName(S("bObjects"));
    objectsButton->setDefaultAction(objects);
    row->addWidget(objectsButton);
    auto *configButton = new QToolButton(panel);
    configButton->setObjectName(S("bConfiguration"));
    configButton->setDefaultAction(config);
    row->addWidget(configButton);
    row->addStretch(1);
    layout->addWidget(panel);
    layout->addWidget(fGlobe, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(S("StatusBar"));
    status->setSizeGripEnabled(false);
    // ShowPosition fills the panels by number: 0 longitude, 1 latitude, 2 locator, 3 object title,
    // 4 azimuth, 5 distance and 6 layer name. Panel 6 also takes the text from SetStatusText, and
    // it alone stretches with the window.
    const int widths[7] = {75, 70, 60, 150, 140, 100, 150};
    for (int p = 0; p < 7; ++p) {
        fPanels[p] = new QLabel(status);
        fPanels[p]->setObjectName(S("StatusPanel%1").arg(p));
        fPanels[p]->setMinimumWidth(widths[p]);
        status->addWidget(fPanels[p], p == 6 ? 1 : 0);
    }
    layout->addWidget(status);

    // activated is emitted for the user's choice and not for setCurrentIndex. Loading an
    // environment can therefore set the boxes without colouring; SetupLayers does that afterwards,
    // when the layers are there.
    connect(fGridBand, &QComboBox::activated, this, [this] { ColourGridSquares(); });
    connect(fDXCCBand, &QComboBox::activated, this, [this] { ColourCountries(); });
    connect(fProjection, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(std::size(ProjectionClasses))) {
            Map().Projection.SetProjectionModel(QString::fromLatin1(ProjectionClasses[index]));
            Map().RequestRedraw();
        }
    });
    connect(fGlobe, &TGlobeWidget::MenuRequested, this,
            [this](const QPoint &pos) { fMenu->popup(fGlobe->mapToGlobal(pos)); });
}

void TMapForm::fillBandBoxes()
{
    QStringList names;
    try {
        if (!logConnection())
            throw std::runtime_error("no log database");
        const TTKStringlist &bands = GetBandList().Bands;
        const QString invalid = TranslateText(S("Invalid"));
        for (int i = 0; i < bands.Count(); ++i)
            if (bands.Strings(i) != invalid)
                names << bands.Strings(i);
    } catch (const std::exception &e) {
        // without a log there are no bands to choose; the boxes keep "None" and "All"
        qCDebug(lcMap) << "band list:" << e.what();
    }
    // Entry 0 is the choice without a band, which is why the colouring methods look up a band for
    // entries above 0.
    fGridBand->addItem(TranslateText(S("None")));
    fGridBand->addItems(names);
    fDXCCBand->addItem(TranslateText(S("All")));
    fDXCCBand->addItems(names);
    fGridBand->setCurrentIndex(0);
    fDXCCBand->setCurrentIndex(0);
}

// Replaces the whole environment of the map and returns an error text, empty on success. It serves
// the constructor as well as the configuration dialog, so it must work both on a new map and on
// one in use.
QString TMapForm::LoadMapEnvironment(const QString &fileName)
{
    TGlobe4 &map = Map();
    map.ClearEnvironment();
    const QString file = ResolveEnvFileName(fileName, ProgramDir(), QCoreApplication::applicationFilePath());
    QString error;
    // A missing file is no error, as on a first start. Only a file that exists and cannot be
    // loaded gives a text for the caller.
    if (map.SetEnvironmentFile(file, &error) || !QFileInfo::exists(file))
        error.clear();
    else
        // the map starts with its default layers, as without a file
        qCWarning(lcMap) << error;
    // No environment is in use, so the five delivered layers are added and the default settings
    // are applied around the own position.
    if (map.EnvironmentFile.isEmpty()) {
        for (const char *layer :
             {"TGWorld.lyr", "TGCities.lyr", "TGLakes.lyr", "TGRivers.lyr", "TGStates.lyr"})
            map.AddLayerFromFile(ProgramDir() + S("Maps/") + QString::fromLatin1(layer));
        fWorld->ApplyDeliveredDefaults(LogDBState().MyLongitude, LogDBState().MyLatitude);
    }
    // Must follow the loading of the layers, since it colours them and reads the projection that
    // the environment has set.
    SetupLayers();
    fWorld->ShowOwnStation(ownCall(), LogDBState().MyLongitude, LogDBState().MyLatitude);
    if (TGlobeLayer *layer = fWorld->Layer(SignalPathLayerName))
        layer->Visible = fWorld->SignalPathSwitch;
    SyncDisplayButtons();
    return error;
}

// Brings the controls and coloured layers into line with the map. It runs after an environment is
// loaded and after the configuration dialog, as both can change the layers. A projection model
// that matches no class name leaves the box as it was.
void TMapForm::SetupLayers()
{
    fWorld->SetupLayers();
    const QString model = Map().Projection.ProjectionModel();
    for (int i = 0; i < int(std::size(ProjectionClasses)); ++i)
        if (model.compare(QString::fromLatin1(ProjectionClasses[i]), Qt::CaseInsensitive) == 0)
            fProjection->setCurrentIndex(i);
    SyncDisplayButtons();
    ColourGridSquares();
    ColourCountries();
}

// Copies the state of the map and the world to the check marks. A missing DX layer counts as
// switched off. Long path and prediction have no tool button, so their actions are found by object
// name.
void TMapForm::SyncDisplayButtons()
{
    const TGlobe4 &map = Map();
    const TGlobeLayer *dx = fWorld->Layer(DXLayerName);
    const bool states[6] = {fWorld->ShowPartnerStation, map.ShowGrayLine,        dx && dx->Visible,
                            map.DrawGeoCoordinates,     map.DrawQTHLocatorLines, fWorld->SignalPathVisible()};
    for (int i = 0; i < 6; ++i)
        if (fButtons[i] && fButtons[i]->defaultAction())
            fButtons[i]->defaultAction()->setChecked(states[i]);
    if (QAction *a = findChild<QAction *>(S("acLongPath")))
        a->setChecked(fWorld->ShowLongPath);
    if (QAction *a = findChild<QAction *>(S("acUpdatePP")))
        a->setChecked(fWorld->UpdatePP);
}

// Entry 0 or -1 keeps band -1, and so does a band name whose lookup fails; for entry 3 the ID of
// the third band is looked up. The world is called in each case, even without a log, so that it
// also hears about a change to "None".
void TMapForm::ColourGridSquares()
{
    fGridEntry = fGridBand->currentIndex();
    qint32 bandId = -1;
    if (fGridEntry > 0 && logConnection()) {
        try {
            bandId = GetBandList().BandIDOfName(fGridBand->currentText());
        } catch (const std::exception &e) {
            qCDebug(lcMap) << "band of" << fGridBand->currentText() << e.what();
        }
    }
    fWorld->ColourGridSquares(logConnection(), fGridEntry, bandId);
}

void TMapForm::ColourCountries()
{
    fDXCCEntry = fDXCCBand->currentIndex();
    qint32 bandId = -1;
    if (fDXCCEntry > 0 && logConnection()) {
        try {
            bandId = GetBandList().BandIDOfName(fDXCCBand->currentText());
        } catch (const std::exception &e) {
            qCDebug(lcMap) << "band of" << fDXCCBand->currentText() << e.what();
        }
    }
    // The world takes the log by reference here, so without a log nothing is coloured. The country
    // database may be missing and is passed as a pointer.
    if (tnk::jet::Connection *log = logConnection())
        fWorld->ColourCountries(*log, countryConnection(), CtryLanguageID(), bandId);
}

void TMapForm::ShowQSO(qint32 qsoNr)
{
    tnk::jet::Connection *log = logConnection();
    if (!log)
        return;
    try {
        fWorld->ShowQSO(*log, qsoNr);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromStdString(e.what()), this);
    }
}

void TMapForm::SetStatusText(const QString &text)
{
    fPanels[6]->setText(text);
    // Paints at once instead of waiting for the event loop, so the text is visible even while the
    // caller goes on working. The next mouse move over the globe replaces it with a layer name.
    fPanels[6]->repaint();
}

QString TMapForm::StatusText(int panel) const
{
    return panel >= 0 && panel < 7 ? fPanels[panel]->text() : QString();
}

// Unlike the menu switch, this ends with the line shown whatever its state was, and the sync
// brings the button along.
void TMapForm::RedrawGrayLine1Click()
{
    if (!Map().ShowGrayLine)
        Map().ShowGrayLine = true;
    Map().RequestRedraw();
    SyncDisplayButtons();
}

void TMapForm::ShowPosition(const QPoint &pos)
{
    // Stored even when the mouse is off the globe, because the export action uses it as its place.
    fLastMouse = pos;
    TGlobePoint p;
    // Off the globe the position, locator, object and layer panels are emptied. Azimuth, distance
    // and the text for the clipboard keep their last values.
    if (!Map().Projection.ScreenToGlobe(QPointF(pos), p)) {
        for (int i : {0, 1, 2, 3, 6})
            fPanels[i]->clear();
        return;
    }
    const TMapPointTexts t = MapPointTexts(p, LogDBState().MyLongitude, LogDBState().MyLatitude);
    fPanels[2]->setText(t.Locator);
    if (!t.Distance.isEmpty()) {
        fPanels[5]->setText(TranslateText(S("Distanz")) + S(": ") + t.Distance);
        fPanels[4]->setText(TranslateText(S("Azimuth")) + S(": ") + t.Azimuth);
    }
    fPanels[0]->setText(t.Longitude);
    fPanels[1]->setText(t.Latitude);
    PositionText = t.Clipboard;
    // The map returns the object without its layer, so the layers are searched for the same
    // pointer. Once a name is found, the isEmpty test ends the search.
    TGeoDataObject *o = Map().ObjectAt(QPointF(pos));
    QString layerName;
    if (o)
        for (const auto &layer : Map().LayerStore().Layers)
            for (int i = 0; layer->Objects && i < layer->Objects->Count() && layerName.isEmpty(); ++i)
                if (layer->Objects->Object(i) == o)
                    layerName = layer->Name;
    fPanels[3]->setText(o ? o->Title : QString());
    fPanels[6]->setText(layerName);
}

// Hands the clicked point to the propagation engine as the partner station. Asking EngineExists
// first means that a click does not create the engine, which SetPartnerStation would otherwise do
// through GetPropEngine.
void TMapForm::PressAt(const QPoint &pos)
{
    const TMapPropagationHooks &prop = MapPropagationHooks();
    if (!fWorld->UpdatePP || !prop.EngineExists || !prop.EngineExists() || !prop.SetPartnerStation)
        return;
    TGlobePoint p;
    if (!Map().Projection.ScreenToGlobe(QPointF(pos), p))
        return;
    // The point has no call sign, so its latitude and longitude, joined by a slash, take the place
    // of the call.
    const QString call = FormatAngle(S("%d.%m.%s%N"), p.Lat) + S("/") + FormatAngle(S("%d.%m.%s%E "), p.Lon);
    prop.SetPartnerStation(call, 99, tnk::jet::toJetDate(CurrentDateTime().date()), GUToDeg(p.Lat),
                           GUToDeg(p.Lon));
}

// Looks at the globe's mouse events before the globe does and leaves the decision to the base
// class, so that clicking and dragging on the map go on working. Any mouse button counts as a
// press. The second press of a double click comes as another event type, so PressAt runs once for
// it.
bool TMapForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == fGlobe) {
        if (event->type() == QEvent::MouseMove)
            ShowPosition(static_cast<QMouseEvent *>(event)->position().toPoint());
        else if (event->type() == QEvent::MouseButtonPress)
            PressAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    }
    return TTNKBaseForm::eventFilter(watched, event);
}

void TMapForm::HandleMessage(tnk::messages::MessageEvent &message)
{
    if (message.message() == MsgActiveFormCommand && message.wParam() == 9)
        fMenu->popup(mapToGlobal(QPoint(10, 105)));
}

void TMapForm::zoomBy(double factor)
{
    // Rounded after scaling, so zooming in and out again does not return to the start: 1000 times
    // 0.8 is 800, and 800 times 1.2 is 960.
    const double altitude = std::round(double(Map().Projection.Altitude()) * factor);
    // A step that would reach the 32-bit limit of 2147483647 is ignored: from 2000000000, zooming
    // out would give 2400000000, and the altitude stays as it is.
    if (altitude < double(std::numeric_limits<qint32>::max())) {
        Map().Projection.SetAltitude(qint64(altitude));
        Map().RequestRedraw();
    }
}

// The menu caption names the style that the next click leads to, not the present one.
void TMapForm::SetWindowStyle(bool standalone)
{
    fStandalone = standalone;
    SetNativeText(fStyleAction, standalone ? S("Child Window") : S("Standalone Window"));
    SetFreeWindow(this, standalone);
    fIni->WriteBool(S("WindowStyle"), standalone);
}

// Returns the printed area in printer pixels, or an empty rectangle when the size dialog is
// cancelled or the printer cannot be started. AskPrintSize, when set, answers in place of the
// dialog.
QRect TMapForm::PrintMap(QPrinter &printer)
{
    int widthMm = 100, heightMm = 100;
    const bool ok =
        AskPrintSize ? AskPrintSize(widthMm, heightMm) : TMapSizeDlg::Ask(this, widthMm, heightMm);
    if (!ok)
        return {};
    const int ppi = printer.resolution();
    // Millimetres become pixels through 25.4 mm per inch, written as 10 / 254 to stay in whole
    // numbers. Multiplying first keeps the precision: 600 ppi and 100 mm give 600000 / 254 = 2362.
    const QRect rect(0, 0, ppi * widthMm * 10 / 254, ppi * heightMm * 10 / 254);
    QPainter painter;
    if (!painter.begin(&printer))
        return {};
    Map().RenderToCanvas(painter, rect, true);
    painter.end();
    return rect;
}

void TMapForm::OpenConfiguration()
{
    try {
        TwrldMapConfigForm dialog(Map(), this);
        dialog.RefreshLayers();
        dialog.exec();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromStdString(e.what()), this);
    }
    // Runs after Cancel and after an exception as well, because the dialog changes the map while
    // it is open.
    SetupLayers();
    ApplyDXVisibility();
}

void TMapForm::ShowObjectsWindow()
{
    if (!fObjects)
        fObjects = new TWrldMapObjects(Map());
    // Chosen again while open: it comes to the front.
    ShowAsMdiChild(fObjects);
}

void TMapForm::ExportObjectAt(const QPoint &pos)
{
    TGeoDataObject *o = Map().ObjectAt(QPointF(pos));
    if (!o)
        return;
    TExportGeoObjDlg dialog(*o, LastExportFile, this);
    // The file name is kept only after an accepted export and is offered to the next dialog; a
    // cancelled one leaves the earlier name.
    if (dialog.exec() == QDialog::Accepted)
        LastExportFile = dialog.FileName();
}

void TMapForm::resizeEvent(QResizeEvent *event)
{
    // The centre is read before the base class handles the event and set again afterwards, so the
    // map still looks at the same coordinates.
    const double lon = Map().Projection.CenterLongitude(), lat = Map().Projection.CenterLatitude();
    TTNKBaseForm::resizeEvent(event);
    Map().Projection.SetCenter(lon, lat);
}

// Moves the projection's origin when the globe gets a new size. The first call puts it in the
// middle, and later calls shift it by half the growth, which keeps a panned view: from 800 to 1000
// pixels an origin at 350 moves to 450. Dividing by 2.0 keeps the half pixel of an odd difference.
void TMapForm::globeResized(const QSize &oldMapSize)
{
    TGlobe4 &map = Map();
    TGlobeProjection &p = map.Projection;
    if (fGlobeShown) {
        // the middle of the map stays in the middle of the window
        p.XOrigin += (map.Width() - oldMapSize.width()) / 2.0;
        p.YOrigin += (map.Height() - oldMapSize.height()) / 2.0;
    } else {
        // The origin so far was made for a control of another size (the default one, or the one the
        // environment was saved from): the view's centre goes into the middle of the map.
        p.XOrigin = map.Width() / 2.0;
        p.YOrigin = map.Height() / 2.0;
    }
    fGlobeShown = true;
    map.UpdateScrollBars();
    map.RequestRedraw();
}

// Writes the window settings and the map environment separately, so a failure of the first does
// not stop the second. Failures go to the log and do not hold up closing.
void TMapForm::saveState()
{
    TGlobe4 &map = Map();
    fIni->WriteString(S("MapEnvFile"), map.EnvironmentFile);
    fIni->StoreWindowPos(this);
    try {
        fIni->WriteIni();
    } catch (const std::exception &e) {
        qCWarning(lcMap) << "world map settings not written:" << e.what();
    }
    QString error;
    // The name is resolved just as in LoadMapEnvironment, so the same stored name leads to the
    // same file for saving and loading.
    const QString file =
        ResolveEnvFileName(map.EnvironmentFile, ProgramDir(), QCoreApplication::applicationFilePath());
    if (!map.SaveEnvironment(file, &error))
        qCWarning(lcMap) << "map environment not saved:" << file << error;
}

void TMapForm::showEvent(QShowEvent *event)
{
    QFont f = font();
    // The window's present font is the fallback when none is stored.
    setFont(fIni->ReadFont(S("FormFont"), f));
    TTNKBaseForm::showEvent(event);
}

void TMapForm::closeEvent(QCloseEvent *event)
{
    // Saved before the base class handles the close, while the globe and the controls still hold
    // their state.
    saveState();
    TTNKBaseForm::closeEvent(event);
}

// Opens the map or brings the open one to the front. The configuration name takes effect only for
// a new window; one already open keeps the settings it was built with.
TMapForm *OpenMapWindow(const QString &configName)
{
    nextConfigName() = configName.left(80);
    // Chosen again while open: each caller is the operator asking to see the map.
    if (TMapForm *w = theWindow()) {
        BringWindowToFront(w);
        return w;
    }
    auto *window = new TMapForm(nextConfigName());
    // The stored style with its menu caption: a map opened free offers to go back into the main window.
    window->SetWindowStyle(window->WindowStyle());
    return window;
}

// Connects the map to the propagation engine and to the rest of the program. The seam functions
// look up the window on each call and keep no pointer, so they stay usable after the map is closed
// and opened again; without a window they do nothing or return a fixed answer.
void RegisterWorldMapServices()
{
    TMapPropagationHooks &prop = MapPropagationHooks();
    prop.EngineExists = [] { return PropEngineExists(); };
    prop.SetPartnerStation = [](const QString &call, int diff, double date, double lat, double lon) {
        GetPropEngine(SettingsIni(), LogDBState(), ProgramValues())
            .SetPartnerStation(call, diff, date, lat, lon);
    };
    // the engine is made for the first spot when it does not exist yet
    prop.PredictSignalNow = [](bool longPath, double lat, double lon, double mhz) {
        return GetPropEngine(SettingsIni(), LogDBState(), ProgramValues())
            .PredictSignalNow(longPath, lat, lon, mhz);
    };
    TMapSeam &seam = MapSeam();
    seam.OpenMapWindow = [](const QString &name) { OpenMapWindow(name); };
    seam.MapWindowExists = [] { return MapWindow() != nullptr; };
    seam.RedrawGrayLine = [] {
        if (TMapForm *w = MapWindow())
            w->RedrawGrayLine1Click();
    };
    seam.ShowQSOOnMap = [](qint32 nr) {
        if (TMapForm *w = MapWindow())
            w->ShowQSO(nr);
    };
    seam.ShowStationOnMap = [](const QString &call, int kind, double lon, double lat) {
        // Longitudes above 180 are turned into western ones: 200 becomes -160.
        if (TMapForm *w = MapWindow())
            w->World().PlaceStationMarker(PointFromDegrees(lon > 180 ? lon - 360 : lon, lat), kind, call);
    };
    seam.ShowQSOPathOnMap = [](const QString &call, double lon, double lat, double ownLon, double ownLat) {
        if (TMapForm *w = MapWindow())
            w->World().ShowQSOPath(call, lon, lat, ownLon, ownLat);
    };
    seam.AddDXSpot = [](const QString &spotter, const QString &dx, bool force, const QString &time,
                        const QString &kHz) {
        TMapForm *w = MapWindow();
        if (!w)
            return false;
        // The call book is prepared before the spot is added, and only when a map is open. Without
        // a map the answer is false.
        PrepareCallBook(SettingsIni(), ProgramValues());
        return w->World().AddDXSpot(spotter, dx, force, time, kHz);
    };
    seam.SetStatusText = [](const QString &text) {
        if (TMapForm *w = MapWindow())
            w->SetStatusText(text);
    };
    seam.ClearDXSpots = [] {
        if (TMapForm *w = MapWindow())
            w->World().ClearDXSpots();
    };
    // Callers get 10 while no map is open to ask.
    seam.NrOfDXStations = [] { return MapWindow() ? MapWindow()->World().NrOfDXStations : 10; };
}
