#pragma once

// QTH locators (Maidenhead and the older QRA form), positions typed as text, and great-circle distance
// and heading. Longitudes and latitudes are degrees, east and north positive.

#include <QString>
#include <cstdint>

// The operator's standing answer to the coordinates/locator conflict dialog: 0 always ask, 1 always adjust
// the locator to the coordinates, 2 always adjust the coordinates to the locator. Not saved.
uint8_t &CoordLocatorChoice();

void PositionToLocator(QString &locator, double longitude, double latitude);
void LocatorOfPosition(QString &locator, double longitude, double latitude);
// Centre of the subsquare; longitude in 0 to 360.
void MaidenheadToPosition(const QString &locator, double &longitude, double &latitude);
// Centre of the small square; longitude in 0 to 360.
void QRAToPosition(const QString &locator, double &longitude, double &latitude);
bool IsValidMaidenhead(const QString &text);
bool IsValidQRA(const QString &text);
// Pads a partial locator ("?" marks where the known part ends) to the centre of the area it names.
void CompleteLocator(const QString &text, QString &locator);
// Completes the text; 5 or 7 for a valid QRA locator, 6 for a valid Maidenhead locator, else 0.
int16_t NormaliseLocator(const QString &text, QString &locator);
// Centre of the locator, longitude in -180 to 180; both 0 when the text is no valid locator. An 8- or
// 10-character Maidenhead locator gives the centre of its first six.
void LocatorToPosition(const QString &locator, double &longitude, double &latitude);
// Whole kilometres and the initial heading (degrees) from the "from" position to the "to" position.
void DistanceAndBearing(int &distance, double &heading, double longitudeTo, double latitudeTo,
                        double longitudeFrom, double latitudeFrom);
double ArcCosClamped(double x);
// "d", "d:m" or "d:m:s".
double ParseDMS(const QString &text);
// "longitude/latitude", each in d, d:m or d:m:s form.
void ParseDMSPosition(const QString &text, double &longitude, double &latitude, bool &ok);
// Decimal degrees "lon/lat", d:m:s form, or a locator.
void ParsePosition(const QString &text, double &longitude, double &latitude, bool &ok);
