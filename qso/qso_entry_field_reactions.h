#pragma once

// The QSO entry's reactions to single field changes: the guards that keep a change from answering
// itself, the DXCC as it was before a key, the long path, and the coordinates/locator conflict
// question.

#include <QString>

#include <functional>

// What the coordinates/locator conflict dialog shows: the locator's centre, the coordinates, the
// locator and the locator of the coordinates.
struct TCoordMismatch {
    double LocatorLongitude = 0;
    double LocatorLatitude = 0;
    double Longitude = 0;
    double Latitude = 0;
    QString Locator;
    QString ComputedLocator;
};

class TQSOEntryFieldReactions {
public:
    // The long path from the short path's distance (km) and heading (degrees).
    void SetLongPath(double distance, double azimuth);
    void ClearLongPath();

    bool CountryApplying = false;
    bool CoordChecking = false;
    QString DXCCBeforeKey;
    double LongPathDistance = 0;
    double LongPathHeading = 0;
    // 1 the coordinates follow the locator, 4 the locator follows the coordinates, anything else
    // cancels (unset: cancel).
    std::function<int(const TCoordMismatch &)> AskCoordMismatch;

    bool DXCCBoxChanging = false;
    bool DXCCFieldChanging = false;
    bool RegionBoxChanging = false;
    bool RegionFieldChanging = false;
    bool UpperCasing = false;
};
