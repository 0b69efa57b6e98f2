/*
 * Looks a call up in two sources, the map's callbook record first and the country data after it,
 * with 0/0 as the mark for "not found" between the two steps.
 */
#include "map/call_coordinates.h"

#include "country/country_info.h"
#include "map/map_logging.h"
#include "qso/callbook.h"

#include <QDate>

void LookupCallCoordinates(const QString &call, double &longitude, double &latitude)
{
    longitude = latitude = 0;
    TCDCallData &record = MapCallData();
    // The record is used elsewhere too, so its setting is put back below, after a failed look-up
    // as well.
    const bool localOnly = record.LocalOnly;
    record.LocalOnly = true;
    try {
        record.LookUp(call);
        if (record.Found && QString(record.Call).compare(call, Qt::CaseInsensitive) == 0) {
            longitude = record.Longitude;
            latitude = record.Latitude;
        }
    } catch (const std::exception &e) {
        qCDebug(lcMap) << "callbook look-up of" << call << e.what();
    }
    record.LocalOnly = localOnly;
    if (longitude != 0 || latitude != 0)
        return;
    try {
        TTKCtryInfo &info = GetCtryInfo();
        info.SetCall(call, QDate::currentDate());
        longitude = info.GetLongitude();
        latitude = info.GetLatitude();
        // Brings 180 to 360 into the range below zero: 270 becomes -90.
        if (longitude > 180)
            longitude -= 360;
    } catch (const std::exception &e) {
        // no country database: the station stays at 0/0
        qCDebug(lcMap) << "entity of" << call << e.what();
    }
}
