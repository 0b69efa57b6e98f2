#pragma once

// Single map objects as text files, and the angle patterns shared with the map's status bar.

#include "map/geo_objects.h"

#include <QString>
#include <QStringList>

// Writes an angle (globe units) with a pattern: %D degrees, %M minutes, %S seconds, %I thousandths of
// a minute, %T sixths of a second, %U the globe units left over, %E "E"/"W", %N "N"/"S" (letters in
// either case); other characters are copied.
QString FormatAngle(const QString &pattern, qint64 globeUnits);
// Reads an angle with the same pattern (also %H, hundredths of a second); a character that does not
// match stops reading. An unknown field letter throws std::runtime_error "StrToLL: format error".
qint64 ParseAngle(const QString &pattern, const QString &text);

inline const QString LongitudePattern = QStringLiteral("%d.%m.%S%E");
inline const QString LatitudePattern = QStringLiteral("%d.%m.%S%N");

// The file lines of an object (its centre without chains, else its first chain); the "Decimal=" line
// only when asked for.
QStringList GeoObjectLines(const TGeoDataObject &object, bool decimal, bool withDecimalLine);
// Writes an object to a file, replacing it; an empty name means "mygeoobject.txt" in `folder`. The
// text is Windows-1252 when every character fits, else UTF-8.
bool ExportGeoObject(const TGeoDataObject &object, bool decimal, const QString &fileName,
                     const QString &folder, bool withDecimalLine = true, QString *error = nullptr);

// What a geo-object file holds.
struct TGeoObjectText {
    QString Title;
    qint32 Presenter = 1;
    bool Hidden = false;
    bool Closed = false;
    bool Decimal = false;
    QStringList PointLines;
};
TGeoObjectText ParseGeoObjectLines(const QStringList &lines);
// A geo-object file is one object of a few thousand points at most.
inline constexpr qint64 kMaxGeoObjectFileSize = 4 << 20;
// The lines of a file (UTF-8, else Windows-1252); none, with the cause in `error`, when it cannot be
// read, is larger than kMaxGeoObjectFileSize or holds zero bytes.
QStringList ReadGeoObjectFile(const QString &fileName, QString *error = nullptr);

// One "longitude;  latitude" line to a point; false when it cannot be read. With `strict` an
// unreadable degree value throws (the single-point case of the edit dialog).
bool ParsePointLine(const QString &line, bool decimal, TGlobePoint &point, bool strict = false);
QString PointLine(const TGlobePoint &point, bool decimal);

// Applies a file's contents to an object: title, presenter, the flags and the points. Fewer than
// two point lines make a point object; otherwise the object becomes one chain of the readable lines.
// `decimal` is the notation the points are read in. Throws when a single point cannot be read.
void ApplyGeoObjectText(TGeoDataObject &object, const TGeoObjectText &text, bool decimal,
                        bool skipEmptyWords);

// The program's own layers: not deleted, not edited as objects.
bool IsProgramLayer(const QString &layerName);
