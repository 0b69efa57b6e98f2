/*
 * Fills the layers of a globe map with station markers, signal paths, DX spots and coloured
 * squares and countries, and keeps the switches that decide what is shown. Objects reach a layer
 * through its memory source, looked up by name at each use; where that source is missing, the
 * placing and colouring methods return without placing anything, so SetupLayers has to run first.
 * An object names its presenter by number, and the presenters made here carry the drawing style.
 * The colouring methods turn log queries into a status per square or country. Settings travel
 * through one environment element, whose keys SaveSettings and LoadSettings must spell alike.
 */
#include "map/world_map.h"

#include "country/locator.h"
#include "map/geo_object_file.h"
#include "map/map_logging.h"
#include "platform/jet/connection.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The worked squares of a log: per 4-character key (in capitals) the sum of the card flags and the
// number of QSOs. Keys of two letters and two digits are looked up in a table, so that the grid's
// 32,400 squares need no string comparisons; any other key in a hash.
class TSquareTally {
public:
    // The key is capitalised here, but Status looks its key up as given, so a caller of Status
    // must pass capitals. Rows whose first four characters differ only in case add up in one
    // entry.
    void Add(const QString &locator, double cards, qint64 qsos)
    {
        Entry &e = entry(locator.left(4).toUpper());
        e.Seen = true;
        e.Cards += cards;
        e.QSOs += qsos;
        fEmpty = false;
    }
    bool Empty() const { return fEmpty; }
    // 4 confirmed, 3 worked, 0 not in the log.
    int Status(const QString &locator) const
    {
        // For a locator in the log the result can also be 2, when both sums are zero; a row with
        // Count(*) of at least 1 gives 3 or 4.
        const QString key = locator.left(4);
        const int i = index(key);
        const Entry *e = nullptr;
        if (i >= 0) {
            // The table stays unallocated until a key of the regular form is added, so an empty
            // one means that no such square was worked.
            e = fTable.empty() ? nullptr : &fTable[size_t(i)];
        } else {
            const auto it = fOther.find(key);
            e = it == fOther.end() ? nullptr : &it.value();
        }
        if (!e || !e->Seen)
            return 0;
        return e->Cards != 0 ? 4 : (e->QSOs != 0 ? 3 : 2);
    }

private:
    // Seen tells an added entry from the blank ones that resizing the table creates; without it
    // every square would count as present in the log.
    struct Entry {
        double Cards = 0;
        qint64 QSOs = 0;
        bool Seen = false;
    };
    static int index(const QString &key)
    {
        if (key.size() != 4)
            return -1;
        const char16_t a = key[0].unicode(), b = key[1].unicode(), c = key[2].unicode(), d = key[3].unicode();
        if (a < u'A' || a > u'Z' || b < u'A' || b > u'Z' || c < u'0' || c > u'9' || d < u'0' || d > u'9')
            return -1;
        // Mixed-radix position in the table: "JO62" gives (9 * 26 + 14) * 100 + 62 = 24862. The
        // highest key, "ZZ99", gives 67599, the last of the 67,600 entries.
        return ((a - u'A') * 26 + (b - u'A')) * 100 + (c - u'0') * 10 + (d - u'0');
    }
    // Finds or creates the entry. The reference is meant for use at once, because a later
    // insertion into the hash may move its entries.
    Entry &entry(const QString &key)
    {
        const int i = index(key);
        if (i < 0)
            return fOther[key];
        if (fTable.empty())
            fTable.resize(26 * 26 * 100);
        return fTable[size_t(i)];
    }

    std::vector<Entry> fTable;
    QHash<QString, Entry> fOther;
    bool fEmpty = true;
};

// Colour values are ordered blue, green, red, so 0x00FFFF is full green plus full red.
constexpr TColorValue Yellow = 0x00FFFF, Red = 0x0000FF, Black = 0;

TGlobePen pen(TColorValue colour, TGlobeUnitTypes unit, qint32 width)
{
    return TGlobePen{colour, quint8(TGlobePenStyle::Solid), width, unit};
}

TGlobeFont font(TGlobeUnitTypes unit, qint16 size, TColorValue colour = 0)
{
    TGlobeFont f;
    f.Unit = unit;
    f.Size = size;
    f.Color = colour;
    return f;
}

// Builds the presenter for one of the program's fixed numbers and leaves PresenterID for
// SetupLayers to set. An unknown number gives null, which SetupLayers does not test for, so each
// number in its table needs a case here.
std::unique_ptr<TGlobePresenter> makePresenter(qint32 id)
{
    using U = TGlobeUnitTypes;
    switch (id) {
    case 51: {
        auto p = std::make_unique<TPointPresenter>();
        p->Name = QStringLiteral("Partner Presenter");
        p->PointType = TGlobePointType::Diamond;
        p->PointSize = 12;
        p->PointUnit = U::tnk3;
        p->MaxPointSize = 20;
        p->PointBrush = TGlobeBrush{0x0080FF, 0x0080FF, quint8(TGlobeBrushStyle::Solid)};
        p->PointPen = pen(0x0080FF, U::tnk3, 2);
        p->TitleAlignment = taTop;
        p->TitleOffset = 1;
        p->TitleFont = font(U::tnk3, 20, Yellow);
        return p;
    }
    case 53: {
        auto p = std::make_unique<TPointPresenter>();
        p->Name = QStringLiteral("worked QSOs_Presenter");
        p->PointType = TGlobePointType::TriangleUp;
        p->PointSize = 8;
        p->PointUnit = U::NauticalMile;
        p->PointBrush = TGlobeBrush{Yellow, Yellow, quint8(TGlobeBrushStyle::Solid)};
        p->PointPen = pen(0x00FFFF, U::tnk3, 10);
        p->TitleAlignment = taBottomRight;
        p->TitleFont = font(U::tnk3, 10);
        return p;
    }
    case 52: {
        auto p = std::make_unique<TPolylinePresenter>();
        p->Name = QStringLiteral("SignalPath_Presenter");
        p->PolyPen = pen(Red, U::tnk3, 1);
        p->TitleFont = font(U::tnk1, 9);
        return p;
    }
    case 56: {
        auto p = std::make_unique<TTNKPointPresenter>();
        p->Name = QStringLiteral("Statistic Presenter");
        p->PointType = TGlobePointType::FontSymbol;
        p->PointSize = 30;
        p->PointUnit = U::tnk1;
        p->PointBrush = TGlobeBrush{0x80FFFF, 0x80FFFF, quint8(TGlobeBrushStyle::DiagCross)};
        p->PointPen = pen(Black, U::tnk1, 0);
        p->TitleAlignment = taCenter;
        p->TitleOffset = 1;
        p->TitleFont = font(U::tnk5, 12);
        return p;
    }
    case 55: {
        auto p = std::make_unique<TTNKPointPresenter>();
        p->Name = QStringLiteral("DXCC Presenter");
        p->PointType = TGlobePointType::FontSymbol;
        p->PointSize = 15;
        p->PointUnit = U::tnk1;
        p->MaxPointSize = 20;
        p->PointBrush = TGlobeBrush{Red, Red, quint8(TGlobeBrushStyle::Clear)};
        p->PointPen = pen(Red, U::tnk1, 0);
        p->TitleAlignment = taCenter;
        p->TitleOffset = 1;
        p->TitleFont = font(U::tnk3, 9, Red);
        return p;
    }
    case 57: {
        auto p = std::make_unique<TTNKDXAnnouncePresenter>();
        p->Name = QStringLiteral("DXCCAnnounce_Presenter");
        p->LinePen = pen(Red, U::tnk5, 1);
        p->LineBrush = TGlobeBrush{0xEFF7FF, 0xEFF7FF, quint8(TGlobeBrushStyle::Solid)};
        p->PointBrush = TGlobeBrush{Black, Black, quint8(TGlobeBrushStyle::Solid)};
        p->PointPen = pen(0xEFF7FF, U::tnk5, 1);
        p->PointType = TGlobePointType::Diamond;
        p->PointSize = 21;
        p->PointUnit = U::tnk3;
        p->MaxPointSize = 21;
        p->TitleAlignment = taTop;
        p->TitleFont = font(U::tnk4, 10);
        return p;
    }
    default:
        return nullptr;
    }
}

struct ProgramLayer {
    const QString *Name;
    qint32 Presenter;
};

// Converts degrees to a globe point, folding longitudes counted eastward beyond 180: 200 becomes
// -160. Exactly 180 stays as it is, and negative values pass through.
TGlobePoint point(double lon, double lat)
{
    if (lon > 180)
        lon -= 360;
    return PointFromDegrees(lon, lat);
}

} // namespace

// Tries the requested or delivered file first, then the program's file name inside programDir. The
// fallback is returned whether or not it exists, so the caller must be ready for a missing file.
// programDir is joined by plain concatenation and therefore has to end with a separator.
QString ResolveEnvFileName(const QString &name, const QString &programDir, const QString &programFile)
{
    // the extension is ".ENV" whatever its case on the disk
    const auto withEnv = [](const QString &f) {
        const QFileInfo info(f);
        // Only the last extension is replaced: "north.sea.env" keeps "north.sea", and a name
        // without an extension is taken whole.
        const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
        const QDir dir = info.absoluteDir();
        // QDir matches name filters without regard to case by default, so a file stored as "x.Env"
        // is found and returned in the spelling it has on disk. The ".ENV" form is used only when
        // there is no match.
        const QStringList found = dir.entryList({base + QStringLiteral(".env")}, QDir::Files);
        return dir.filePath(found.isEmpty() ? base + QStringLiteral(".ENV") : found.front());
    };
    const QString file = withEnv(name.isEmpty() ? programDir + QStringLiteral("Maps/TARNWICK.env") : name);
    // Named after the program, but kept in the program folder: the program's own folder may be
    // shared by other program folders or not writable at all.
    return QFileInfo::exists(file) ? file : withEnv(programDir + QFileInfo(programFile).fileName());
}

// Keeps a reference only, so the map control must outlive this object.
TWorldMap::TWorldMap(TGlobe4 &map) : fMap(map) {}

TGlobeLayer *TWorldMap::Layer(const QString &name) const
{
    return fMap.LayerStore().LayerByName(name);
}

// Null both when the layer is absent and when its objects come from another kind of source;
// callers treat the two alike.
TGlobeMemoryObjectSource *TWorldMap::source(const QString &layerName) const
{
    TGlobeLayer *layer = Layer(layerName);
    return layer ? dynamic_cast<TGlobeMemoryObjectSource *>(layer->Objects.get()) : nullptr;
}

// Can run on a map that already has some of these layers: an existing layer keeps its memory
// source, and one that already has the wanted presenter also keeps its visibility and zoom limits.
void TWorldMap::SetupLayers()
{
    static const ProgramLayer programLayers[] = {{&PartnerLayerName, 51},    {&WorkedLayerName, 53},
                                                 {&SignalPathLayerName, 52}, {&GridSquareLayerName, 56},
                                                 {&DXCCLayerName, 55},       {&DXLayerName, 57}};
    for (const ProgramLayer &wanted : programLayers) {
        TGlobeLayer *layer = Layer(*wanted.Name);
        if (!layer) {
            auto made = std::make_unique<TGlobeLayer>();
            made->Name = *wanted.Name;
            auto src = std::make_unique<TGlobeMemoryObjectSource>();
            src->Name = *wanted.Name;
            made->SetSource(std::move(src));
            // The map takes ownership of the new layer; the index returned by AddLayer leads back
            // to the stored object.
            layer = fMap.LayerStore().Layer(fMap.AddLayer(std::move(made)));
        }
        if (!dynamic_cast<TGlobeMemoryObjectSource *>(layer->Objects.get())) {
            // a layer file of that name brought objects the program cannot add to: start it empty
            auto src = std::make_unique<TGlobeMemoryObjectSource>();
            src->Name = *wanted.Name;
            layer->SetSource(std::move(src));
        }
        // The defaults below belong to a newly added presenter. Applying them to a layer that
        // already had one would override the visibility it came with.
        if (FindPresenter(layer->Presenters, wanted.Presenter))
            continue;
        std::unique_ptr<TGlobePresenter> presenter = makePresenter(wanted.Presenter);
        presenter->PresenterID = wanted.Presenter;
        layer->Presenters.push_back(std::move(presenter));
        // The signal path follows its switch, which LoadSettings may have set before the layer
        // existed. The worked QSO layer, 53, keeps the visibility and title settings it has.
        if (wanted.Presenter == 52) {
            layer->Visible = SignalPathSwitch;
        } else if (wanted.Presenter == 55) {
            layer->ShowTitles = layer->Visible = true;
            layer->ZoomUnits = TGlobeUnitTypes::Kilometer;
            layer->ZoomMin = 0;
            // The delivered view of 7 km per pixel lies within these limits, so entity names
            // appear in it.
            layer->ZoomMax = 11;
        } else if (wanted.Presenter != 53) {
            layer->ShowTitles = layer->Visible = true;
        }
    }
}

void TWorldMap::ApplyDeliveredDefaults(double ownLon, double ownLat)
{
    fMap.NeededLineColor = DefaultNeededColor;
    fMap.WorkedLineColor = DefaultWorkedColor;
    fMap.ConfirmedLineColor = DefaultConfirmedColor;
    // Only 0/0 together means "no position"; a station on the equator or on the zero meridian
    // still counts.
    const bool own = ownLon != 0 || ownLat != 0;
    fMap.CenterLongitude = own ? (ownLon > 180 ? ownLon - 360 : ownLon) : DefaultCenterLongitude;
    fMap.CenterLatitude = own ? ownLat : DefaultCenterLatitude;
    fMap.Projection.SetCenter(fMap.CenterLongitude, fMap.CenterLatitude);
    // The scale is in pixels per globe unit: the reciprocal of the globe units that 7 km, the
    // width of one pixel, cover.
    fMap.Projection.ScaleFactor =
        1.0 / UnitToGlobeUnits(DefaultKilometersPerPixel, TGlobeUnitTypes::Kilometer, 1.0);
    fMap.RequestRedraw();
}

void TWorldMap::ShowOwnStation(const QString &call, double ownLon, double ownLat)
{
    if (ownLon != 0 || ownLat != 0)
        PlaceStationMarker(point(ownLon, ownLat), OwnStationMarkerID, call);
}

// Asks the layer itself, not the switch, so without the layer the path counts as hidden.
bool TWorldMap::SignalPathVisible() const
{
    const TGlobeLayer *layer = Layer(SignalPathLayerName);
    return layer && layer->Visible;
}

void TWorldMap::SetSignalPathVisible(bool visible)
{
    // The switch is stored even when the layer is missing, so that SetupLayers can apply it when
    // it makes the layer.
    SignalPathSwitch = visible;
    if (TGlobeLayer *layer = Layer(SignalPathLayerName))
        layer->Visible = visible;
    fMap.RequestRedraw();
}

// Keeps at most one marker of each kind by removing the old one first. The returned pointer
// belongs to the layer's source and is good only until that marker is replaced or removed.
TGeoDataObject *TWorldMap::PlaceStationMarker(const TGlobePoint &at, qint32 kind, const QString &call)
{
    if (kind != PartnerMarkerID && kind != OwnStationMarkerID)
        return nullptr;
    TGlobeMemoryObjectSource *src = source(PartnerLayerName);
    if (!src)
        return nullptr;
    // Runs backwards because a removal shifts the later objects down; a forward loop would skip
    // the one that follows.
    for (int i = src->Count() - 1; i >= 0; --i)
        if (src->Object(i)->ID == kind)
            src->Remove(i);
    auto marker = std::make_unique<TGeoDataObject>();
    marker->Location = at;
    marker->Title = call;
    // Both kinds use presenter 51. That this equals OwnStationMarkerID has no meaning: the
    // marker's kind is told by its ID alone.
    marker->PresenterID = 51;
    marker->ID = kind;
    TGeoDataObject *placed = src->Add(std::move(marker));
    (kind == PartnerMarkerID ? fPartnerMarker : fOwnMarker) = placed;
    fMap.RequestRedraw();
    return placed;
}

// With the path visible, draws it and fits the view to it; otherwise the view goes to the partner
// marker. The partner is marked when either the path or ShowPartnerStation is on.
void TWorldMap::ShowQSOPath(const QString &call, double partnerLon, double partnerLat, double ownLon,
                            double ownLat)
{
    const TGlobePoint partner = point(partnerLon, partnerLat);
    const TGlobePoint own = point(ownLon, ownLat);
    if (SignalPathVisible()) {
        if (TGlobeMemoryObjectSource *src = source(SignalPathLayerName)) {
            // One path is shown at a time. fSignalPath pointed into the cleared list, so it is
            // reassigned right away.
            src->Clear();
            fSignalPath = src->Add(BuildGreatCirclePath(own, partner, ShowLongPath ? 1 : 0));
            fMap.Projection.XOrigin = fMap.Width() / 2.0;
            fMap.Projection.YOrigin = fMap.Height() / 2.0;
            const TGlobeRect b = fSignalPath->Bounds();
            // A path without extent in one direction, such as one between two equal positions,
            // gives no area to zoom to, so only the centre moves.
            if (b.Width == 0 || b.Height == 0) {
                fMap.SetCenterPoint(partner.Lon, partner.Lat);
            } else {
                // Keeps the divisions below from dividing by zero while the projection has no
                // scale yet.
                const double s = fMap.Projection.ScaleFactor > 0 ? fMap.Projection.ScaleFactor : 1.0;
                // Leaves a margin around the path: bounds of 1000 by 500 units become an area of
                // 1200 by 800.
                const double w = std::trunc(b.Width * 1.2), h = std::trunc(b.Height * 1.6);
                // The area is laid around the middle of the window, so this step settles the scale
                // and the next call moves the centre to the path. With XOrigin 400, scale 0.5 and
                // w 1200, the middle is at 800 units and the left edge at 800 - 600 = 200.
                fMap.ZoomToArea(fMap.Projection.XOrigin / s - w / 2, fMap.Projection.YOrigin / s - h / 2, w,
                                h);
                fMap.SetCenterPoint(b.X + b.Width / 2, b.Y + b.Height / 2);
            }
        }
    }
    if (!ShowPartnerStation && !SignalPathVisible()) {
        fMap.RequestRedraw();
        return;
    }
    TGeoDataObject *marker = PlaceStationMarker(partner, PartnerMarkerID, call);
    // With the path shown, the view has already been fitted to both ends; zooming to the marker
    // would undo that.
    if (marker && !SignalPathVisible()) {
        fMap.LocateToObject(*marker);
        fMap.ZoomToObject(*marker);
    }
    fMap.RequestRedraw();
}

// Places the own station where the log says it was for this QSO, not where OwnPosition has it now.
// Exceptions from the query are not caught here, unlike in the colouring methods.
bool TWorldMap::ShowQSO(tnk::jet::Connection &log, qint32 qsoNr)
{
    auto q = log.query(QStringLiteral("Select  My_Call,\r\n"
                                      "           P_LONGITUDE, P_Latitude, P_QTHLOcator,\r\n"
                                      "           My_LONGITUDE, My_Latitude,\r\n"
                                      "           L_Call\r\n"
                                      "FROM Logbook,MyQTH,PQTH \r\n"
                                      "where L_QSONr = :QSONR and\r\n"
                                      "         MY_QTHID = L_MyQTHID and\r\n"
                                      "         L_QTHID = P_QTHID "),
                       {{QStringLiteral("QSONR"), qsoNr}});
    if (!q.next())
        return false;
    double lon = q.value(1).toDouble(), lat = q.value(2).toDouble();
    const QString locator = q.value(3).toString().trimmed();
    // The partner's locator, when there is one, takes precedence over the stored coordinates,
    // which serve when it is blank.
    if (!locator.isEmpty())
        LocatorToPosition(locator, lon, lat);
    const double ownLon = q.value(4).toDouble(), ownLat = q.value(5).toDouble();
    PlaceStationMarker(point(ownLon, ownLat), OwnStationMarkerID, q.value(0).toString());
    ShowQSOPath(q.value(6).toString(), lon, lat, ownLon, ownLat);
    return true;
}

QString DXStationTitle(const QString &dxCall, double mhz, std::optional<double> prediction, qint32 &level)
{
    QString title = dxCall + QStringLiteral(" / ") + QString::number(mhz, 'g', 12);
    level = 0;
    if (!prediction)
        return title;
    const qint64 raw = qint64(std::trunc(*prediction));
    level = qint32(std::clamp<qint64>(raw, 0, 9));
    title += QStringLiteral(" / S") + QString::number(level);
    if (raw > 9)
        title += QLatin1Char('+');
    return title;
}

// Adds a spot as three objects: spotter, DX station and the path between them. force overrides
// ShowDXStation only; the minimum distance still applies.
bool TWorldMap::AddDXSpot(const QString &spotter, const QString &dxCall, bool force, const QString &,
                          const QString &frequencyKHz)
{
    if (!ShowDXStation && !force)
        return false;
    TGlobeMemoryObjectSource *src = source(DXLayerName);
    if (!src)
        return false;
    double spotLon = 0, spotLat = 0, dxLon = 0, dxLat = 0;
    if (CallCoordinates) {
        CallCoordinates(spotter, spotLon, spotLat);
        CallCoordinates(dxCall, dxLon, dxLat);
    }
    bool ok = false;
    // From kilohertz: "14025.0" becomes 14.025. Text that is not a number leaves ok false, and the
    // prediction and the title then get 0.
    const double mhz = frequencyKHz.trimmed().toDouble(&ok) / 1000.0;
    double ownLon = 0, ownLat = 0;
    if (OwnPosition)
        OwnPosition(ownLon, ownLat);
    int km = 0;
    double heading = 0;
    // The distance that decides is the one from the own station to the DX station; where the
    // spotter sits plays no part.
    DistanceAndBearing(km, heading, dxLon, dxLat, ownLon, ownLat);
    if (km < MinDXDistance)
        return false;

    auto spotterPoint = std::make_unique<TTNKGeoDataObject>();
    spotterPoint->ID = SpotterID;
    spotterPoint->Title = spotter;
    spotterPoint->PresenterID = 57;
    spotterPoint->Location = point(spotLon, spotLat);
    // A hidden spotter is added all the same, so that ApplyDXVisibility can reveal it later and
    // each spot keeps its three objects.
    spotterPoint->Hidden = !ShowDXAnnouncer;
    src->Add(std::move(spotterPoint));

    auto dx = std::make_unique<TTNKDXDataObject>();
    dx->ID = DXStationID;
    dx->PresenterID = 57;
    dx->Location = point(dxLon, dxLat);
    // This callback takes latitude before longitude, the reverse of CallCoordinates and
    // OwnPosition.
    const std::optional<double> prediction =
        PredictSignal ? PredictSignal(ShowLongPath, dxLat, dxLon, ok ? mhz : 0.0) : std::nullopt;
    dx->Title = DXStationTitle(dxCall, ok ? mhz : 0.0, prediction, dx->SLevel);
    dx->Distance = km;
    src->Add(std::move(dx));

    auto path = BuildGreatCirclePath(point(spotLon, spotLat), point(dxLon, dxLat), ShowLongPath ? 1 : 0);
    // Gives the path the DX presenter and its own role ID, by which the limit below and
    // ApplyDXVisibility recognise it.
    path->PresenterID = 57;
    path->ID = SpotPathID;
    path->Hidden = !ShowDXPath;
    src->Add(std::move(path));

    bool placed = true;
    // Three objects per spot: with a limit of 10, the eleventh spot makes 33 objects, more than
    // 30, and one of each role goes. The result is then false although, with a limit of at least
    // one, the new spot stays on the map.
    if (src->Count() > 3 * NrOfDXStations) {
        // the oldest spot goes: the first object of each role
        for (qint32 id : {SpotterID, DXStationID, SpotPathID})
            for (int i = 0; i < src->Count(); ++i)
                if (src->Object(i)->ID == id) {
                    src->Remove(i);
                    break;
                }
        placed = false;
    }
    fMap.RequestRedraw();
    return placed;
}

void TWorldMap::ClearDXSpots()
{
    if (TGlobeMemoryObjectSource *src = source(DXLayerName))
        src->Clear();
    fMap.RequestRedraw();
}

// Brings spots already on the map into line with changed switches. A path needs both its own
// switch and the spotter's; DX stations themselves are left as they are.
void TWorldMap::ApplyDXVisibility()
{
    TGlobeMemoryObjectSource *src = source(DXLayerName);
    if (!src)
        return;
    for (int i = 0; i < src->Count(); ++i) {
        TGeoDataObject *o = src->Object(i);
        if (o->ID == SpotterID)
            o->Hidden = !ShowDXAnnouncer;
        else if (o->ID == SpotPathID)
            o->Hidden = !(ShowDXPath && ShowDXAnnouncer);
    }
    fMap.RequestRedraw();
}

// Rebuilds all squares from the log: the query sums per four-character locator, the tally holds
// the sums, and the grid is then walked to draw the squares found in it.
void TWorldMap::ColourGridSquares(tnk::jet::Connection *log, int gridBandEntry, qint32 bandId)
{
    TGlobeMemoryObjectSource *src = source(GridSquareLayerName);
    if (!src)
        return;
    // Clearing comes before every early return, so choosing no band or a failed query leaves the
    // layer empty, not showing squares of the former band.
    src->Clear();
    if (gridBandEntry <= 0 || !log) {
        fMap.RequestRedraw();
        return;
    }
    // Joined, the first two pieces read "from PQTH PQTH,LOGBOOK LOGBOOK": the line break falls
    // between a table and its alias, so these pieces must stay in sequence.
    QStringList sql{
        QStringLiteral("Select Mid(PQTH.P_QTHLOCATOR,1,4),sum(LOGBOOK.L_QSL_RECEIVED),Count(*) from PQTH"),
        QStringLiteral(" PQTH,LOGBOOK LOGBOOK Where (PQTH.P_QTHLOCATOR is not NULL) and"),
        QStringLiteral(
            " (PQTH.P_QTHLOCATOR <> '') and (PQTH.P_QTHID = LogBook.L_QTHID) and (L_Incomplete < 1 )")};
    tnk::jet::Params params;
    if (bandId >= 0) {
        sql << QStringLiteral("and LOGBOOK.L_BandID = :BANDID");
        params.bind(QStringLiteral("BANDID"), bandId);
    }
    sql << QStringLiteral(" group by Mid(PQTH.P_QTHLOCATOR,1,4)");
    TSquareTally tally;
    try {
        auto q = log->query(sql.join(QStringLiteral("\r\n")), params);
        while (q.next())
            tally.Add(q.value(0).toString(), q.value(1).toDouble(), q.value(2).toLongLong());
    } catch (const std::exception &e) {
        // the map simply shows no squares
        qCDebug(lcMap) << "locator colouring:" << e.what();
        fMap.RequestRedraw();
        return;
    }
    if (!tally.Empty()) {
        // A corner lies on the border of neighbouring squares, so the locator is taken slightly
        // inside: a fiftieth of an inch on the screen eastward, converted to degrees at the
        // current scale, and one arc second northward.
        const double eastOffset =
            double(fMap.Projection.GlobeUnitsPerInch(fMap.PixelsPerInch)) / 50.0 / GU_DEGREE;
        const double northOffset = 1.0 / 3600.0;
        QString locator;
        // Steps through south-west corners, 180 columns of 2 degrees by 180 rows of 1 degree. The
        // last column starts at 178 and the last row at 89, so no square reaches past 180 east or
        // the pole.
        for (int lon = -180; lon <= 178; lon += 2)
            for (int lat = -90; lat <= 89; ++lat) {
                LocatorOfPosition(locator, lon + eastOffset, lat + northOffset);
                const int status = tally.Status(locator);
                // Squares that are not in the log get no object at all.
                if (status == 0)
                    continue;
                auto square = std::make_unique<TTNKGeoDataObject>();
                square->Title = locator.left(4);
                square->PresenterID = 56;
                square->Status = status;
                square->Closed = true;
                // Corners run south-west, north-west, north-east, south-east, and Closed joins the
                // last to the first. Corner 12/52 gives JO62, from 12 to 14 east and 52 to 53
                // north.
                square->Chains.push_back({PointFromDegrees(lon, lat), PointFromDegrees(lon, lat + 1),
                                          PointFromDegrees(lon + 2, lat + 1),
                                          PointFromDegrees(lon + 2, lat)});
                src->Add(std::move(square));
            }
    }
    fMap.RequestRedraw();
}

// Appends without clearing, so calling it on a filled layer would double the entities;
// ColourCountries calls it only while the layer is empty. Query exceptions pass to the caller.
void TWorldMap::LoadCountryPositions(tnk::jet::Connection &country, qint32 languageId)
{
    TGlobeMemoryObjectSource *src = source(DXCCLayerName);
    if (!src)
        return;
    auto q = country.query(
        QStringLiteral("SELECT DXCC_TAB.DXCC_ABBR, CTRY_INFO_TAB.LONGITUDE, CTRY_INFO_TAB.LATITUDE,S.Str \r\n"
                       "FROM  ctry_str_tab s, DXCC_TAB INNER JOIN CTRY_INFO_TAB ON DXCC_TAB.CTRYINFOID = "
                       "CTRY_INFO_TAB.CTRYINFOID \r\n"
                       "WHERE (((DXCC_TAB.DELETED)<>\"D\")) and Dxcc_name =S.strid and s.LanguageID = :L1 "
                       "order by DXCC_TAB.DXCC_ABBR"),
        {{QStringLiteral("L1"), languageId}});
    while (q.next()) {
        auto entity = std::make_unique<TTNKGeoDataObject>();
        entity->Location = point(q.value(1).toDouble(), q.value(2).toDouble());
        // The abbreviation must stay in front: ColourCountries takes its lookup key from this
        // title.
        entity->Title = q.value(0).toString() + QStringLiteral(" / ") + q.value(3).toString();
        entity->PresenterID = 55;
        entity->Status = 2;
        src->Add(std::move(entity));
    }
}

void TWorldMap::ColourCountries(tnk::jet::Connection &log, tnk::jet::Connection *country, qint32 languageId,
                                qint32 bandId)
{
    TGlobeMemoryObjectSource *src = source(DXCCLayerName);
    if (!src)
        return;
    try {
        // Positions are loaded once and reused, so the names stay in the language of that first
        // load. If loading fails, colouring goes on with whatever entities are present.
        if (src->Count() == 0 && country)
            LoadCountryPositions(*country, languageId);
    } catch (const std::exception &e) {
        qCDebug(lcMap) << "entity positions:" << e.what();
    }
    // Here an LoTW confirmation counts as much as a card, while the squares are judged by
    // L_QSL_RECEIVED alone.
    QStringList sql{
        QStringLiteral("Select PQTH.P_DXCC,sum(LOGBOOK.L_QSL_RECEIVED + LOGBOOK.L_LOTW_RECEIVED ),"
                       "Count(*) from PQTH PQTH,LOGBOOK"),
        QStringLiteral("LOGBOOK Where (PQTH.P_DXCC is not NULL)"),
        QStringLiteral(" and (PQTH.P_DXCC <> '') and (PQTH.P_QTHID = LogBook.L_QTHID) ")};
    tnk::jet::Params params;
    if (bandId >= 0) {
        sql << QStringLiteral("and LOGBOOK.L_BandID = :BANDID");
        params.bind(QStringLiteral("BANDID"), bandId);
    }
    sql << QStringLiteral(" group by PQTH.P_DXCC order by PQTH.P_DXCC");
    // by the exact abbreviation, without regard to case: "SV/A" is not "SV"
    QHash<QString, qint32> statusOf;
    try {
        auto q = log.query(sql.join(QStringLiteral("\r\n")), params);
        while (q.next()) {
            // Trimming and capitalising can bring several rows to one key. A new key starts at 0,
            // and the maximum keeps the best status whatever the row order.
            qint32 &status = statusOf[q.value(0).toString().trimmed().toUpper()];
            status =
                std::max(status, q.value(1).toDouble() != 0 ? 4 : (q.value(2).toLongLong() != 0 ? 3 : 2));
        }
    } catch (const std::exception &e) {
        qCDebug(lcMap) << "entity colouring:" << e.what();
        // Drops what was read before the failure, so that all entities show as needed instead of a
        // partly coloured map.
        statusOf.clear();
    }
    for (int i = 0; i < src->Count(); ++i)
        if (auto *entity = dynamic_cast<TTNKGeoDataObject *>(src->Object(i)))
            entity->Status = statusOf.value(TitleKey(entity->Title).toUpper(), 2);
    fMap.RequestRedraw();
}

void TWorldMap::SaveSettings(TEnvElement &root, const QString &gridBand, const QString &dxccBand) const
{
    TEnvElement &e = root.Add(QStringLiteral("TNKWorldMap"));
    e.Set(QStringLiteral("SelectedGridBand"), gridBand);
    e.Set(QStringLiteral("SelectedDXCCBand"), dxccBand);
    e.SetBool(QStringLiteral("ShowPartnerStation"), ShowPartnerStation);
    // Saves what the layer actually shows, which may differ from SignalPathSwitch if the layer was
    // changed directly.
    e.SetBool(QStringLiteral("ShowSignalPath"), SignalPathVisible());
    e.SetBool(QStringLiteral("ShowLongPath"), ShowLongPath);
    e.SetBool(QStringLiteral("UpdatePP"), UpdatePP);
    e.SetBool(QStringLiteral("ShowDXPath"), ShowDXPath);
    e.SetBool(QStringLiteral("ShowDXSAnnouncer"), ShowDXAnnouncer);
    e.SetInt(QStringLiteral("MinDXDistance"), MinDXDistance);
    e.SetInt(QStringLiteral("NrOfDXStations"), NrOfDXStations);
    e.SetBool(QStringLiteral("ShowDXStation"), ShowDXStation);
}

// Accepts either the window's own element or its parent. DX spots already placed keep their state
// until ApplyDXVisibility runs.
void TWorldMap::LoadSettings(const TEnvElement &root, QString &gridBand, QString &dxccBand)
{
    static const TEnvElement none;
    const TEnvElement *found =
        root.Name == QStringLiteral("TNKWorldMap") ? &root : root.Child(QStringLiteral("TNKWorldMap"));
    // Without a saved element, an empty one supplies the default of each setting, so no separate
    // branch is needed.
    const TEnvElement &e = found ? *found : none;
    gridBand = e.Get(QStringLiteral("SelectedGridBand"));
    dxccBand = e.Get(QStringLiteral("SelectedDXCCBand"));
    ShowPartnerStation = e.GetBool(QStringLiteral("ShowPartnerStation"), true);
    // Set on the switch and on an existing layer alike, so loading works before or after
    // SetupLayers.
    SignalPathSwitch = e.GetBool(QStringLiteral("ShowSignalPath"), true);
    if (TGlobeLayer *layer = Layer(SignalPathLayerName))
        layer->Visible = SignalPathSwitch;
    ShowLongPath = e.GetBool(QStringLiteral("ShowLongPath"), false);
    UpdatePP = e.GetBool(QStringLiteral("UpdatePP"), true);
    ShowDXPath = e.GetBool(QStringLiteral("ShowDXPath"), true);
    ShowDXAnnouncer = e.GetBool(QStringLiteral("ShowDXSAnnouncer"), true);
    // A missing key gives 500 here, not the 1000 that the member starts with.
    MinDXDistance = qint32(e.GetInt(QStringLiteral("MinDXDistance"), 500));
    NrOfDXStations = qint32(e.GetInt(QStringLiteral("NrOfDXStations"), 10));
    ShowDXStation = e.GetBool(QStringLiteral("ShowDXStation"), true);
}

// The point comes in globe units, as FormatAngle takes them, while the locator and distance
// functions work in degrees; hence the conversions in both directions.
TMapPointTexts MapPointTexts(const TGlobePoint &p, double ownLon, double ownLat)
{
    TMapPointTexts t;
    const double lon = GUToDeg(p.Lon), lat = GUToDeg(p.Lat);
    LocatorOfPosition(t.Locator, lon, lat);
    t.Locator = t.Locator.left(6);
    if (ownLon != 0 || ownLat != 0) {
        int km = 0;
        double heading = 0;
        DistanceAndBearing(km, heading, lon, lat, ownLon, ownLat);
        t.Distance = QStringLiteral("%1 km").arg(km);
        t.Azimuth = FormatAngle(QStringLiteral("%d.%m.%s%N"), DegToGU(heading));
    }
    t.Longitude = FormatAngle(QStringLiteral("%d.%m.%s%E "), p.Lon);
    t.Latitude = FormatAngle(QStringLiteral("%d.%m.%s%N"), p.Lat);
    // Longitude first, three decimals each: 13.405 east and 52.52 north give "13.405;  52.520".
    t.Clipboard = QString::asprintf("%4.3f", lon) + QStringLiteral(";  ") + QString::asprintf("%4.3f", lat);
    return t;
}
