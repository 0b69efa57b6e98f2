#pragma once

// The world map window's work, headless: the program's layers and their presenters, the own station,
// the QSO partner and the path between them, announced DX spots, and the colouring of worked locator
// squares and entities by their status. The window in map/ui holds one over its map control.

#include "map/globe_map.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tnk::jet {
class Connection;
}

inline const QString PartnerLayerName = QStringLiteral("QSO Partner QTH");
inline const QString WorkedLayerName = QStringLiteral("worked QSOs");
inline const QString SignalPathLayerName = QStringLiteral("Signal Path");
inline const QString GridSquareLayerName = QStringLiteral("GridSquare");
inline const QString DXCCLayerName = QStringLiteral("DXCC");
inline const QString DXLayerName = QStringLiteral("Announced DX Stations");

// Object IDs of the markers and the spots.
constexpr qint32 PartnerMarkerID = 50;
constexpr qint32 OwnStationMarkerID = 51;
constexpr qint32 SpotterID = 1;
constexpr qint32 DXStationID = 2;
constexpr qint32 SpotPathID = 3;

// An empty name is the delivered environment file of the map folder; a file that is not there gives
// the program's own name; the extension always becomes ".ENV".
QString ResolveEnvFileName(const QString &name, const QString &programDir, const QString &programFile);

// The status colours a new program folder starts with (blue-green-red values): they stand out on the
// sea, on land and from the station markers.
constexpr TColorValue DefaultNeededColor = 0x0000FF;    // red
constexpr TColorValue DefaultWorkedColor = 0xFF0000;    // blue
constexpr TColorValue DefaultConfirmedColor = 0x008000; // green
// Where a new program folder's map looks when the own station has no position (degrees).
constexpr double DefaultCenterLongitude = 10, DefaultCenterLatitude = 50;
// Kilometres per pixel of a new folder's view: near enough that entity names and worked squares
// are drawn, far enough to show a continent.
constexpr double DefaultKilometersPerPixel = 7;

class TWorldMap {
public:
    explicit TWorldMap(TGlobe4 &map);

    TGlobe4 &Map() { return fMap; }
    TGlobeLayer *Layer(const QString &name) const;

    // DX options.
    bool ShowDXStation = true;
    bool ShowDXAnnouncer = true;
    bool ShowDXPath = true;
    qint32 MinDXDistance = 1000;
    qint32 NrOfDXStations = 10;
    // Switches.
    bool ShowPartnerStation = true;
    bool ShowLongPath = false;
    bool UpdatePP = true;
    bool SignalPathSwitch = true;

    // The own station's position (degrees); read when a spot is placed.
    std::function<void(double &longitude, double &latitude)> OwnPosition;
    // A call's position (degrees); 0/0 when unknown.
    std::function<void(const QString &call, double &longitude, double &latitude)> CallCoordinates;
    // The predicted signal level of a station now; no answer when there is no prediction.
    std::function<std::optional<double>(bool longPath, double latitude, double longitude, double mhz)>
        PredictSignal;

    // Finds or makes the six layers and gives each its presenter when it has none with that ID.
    void SetupLayers();
    bool SignalPathVisible() const;
    void SetSignalPathVisible(bool visible);

    // The settings of a map without environment file: the status colours above and a view centred on
    // the own station (degrees; 0/0 is none).
    void ApplyDeliveredDefaults(double ownLon, double ownLat);
    // The own-station marker where the own station is; nothing without a position (0/0).
    void ShowOwnStation(const QString &call, double ownLon, double ownLat);

    // Own station (51) or partner (50) marker; other kinds place nothing.
    TGeoDataObject *PlaceStationMarker(const TGlobePoint &point, qint32 kind, const QString &call);
    void ShowQSOPath(const QString &call, double partnerLon, double partnerLat, double ownLon, double ownLat);
    // A logged QSO; false when the log has no such QSO.
    bool ShowQSO(tnk::jet::Connection &log, qint32 qsoNr);
    TGeoDataObject *SignalPath() const { return fSignalPath; }

    bool AddDXSpot(const QString &spotter, const QString &dxCall, bool force, const QString &time,
                   const QString &frequencyKHz);
    void ClearDXSpots();
    void ApplyDXVisibility();

    // bandId < 0: no band filter. gridBandEntry 0 (None) or no log shows no squares.
    void ColourGridSquares(tnk::jet::Connection *log, int gridBandEntry, qint32 bandId);
    void ColourCountries(tnk::jet::Connection &log, tnk::jet::Connection *country, qint32 languageId,
                         qint32 bandId);
    void LoadCountryPositions(tnk::jet::Connection &country, qint32 languageId);

    // The window's own element of the environment file; the band entries as their texts.
    void SaveSettings(TEnvElement &root, const QString &gridBand, const QString &dxccBand) const;
    void LoadSettings(const TEnvElement &root, QString &gridBand, QString &dxccBand);

private:
    TGlobeMemoryObjectSource *source(const QString &layerName) const;

    TGlobe4 &fMap;
    TGeoDataObject *fSignalPath = nullptr;
    TGeoDataObject *fOwnMarker = nullptr;
    TGeoDataObject *fPartnerMarker = nullptr;
};

// The texts the status bar shows for a point under the mouse.
struct TMapPointTexts {
    QString Longitude, Latitude, Locator, Azimuth, Distance, Clipboard;
};
// ownLon/ownLat in degrees; azimuth and distance stay empty when the own position is 0/0.
TMapPointTexts MapPointTexts(const TGlobePoint &point, double ownLon, double ownLat);

// The title of an announced DX station: call, MHz and, with a prediction, the S-level ("+" above 9);
// level gets the stored 0..9.
QString DXStationTitle(const QString &dxCall, double mhz, std::optional<double> prediction, qint32 &level);
