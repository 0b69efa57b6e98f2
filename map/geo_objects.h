#pragma once

// Map objects: a title, a presenter ID and either one location or chains of points.

#include "map/globe_units.h"

#include <QString>

#include <memory>
#include <vector>

using TGlobeChain = std::vector<TGlobePoint>;

// x, y, width, height in globe units (x the western longitude, y the southern latitude).
struct TGlobeRect {
    qint64 X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TGlobeRect &) const = default;
};

// Whether areas bounded by the chains hold the point (even-odd, in longitude and latitude).
bool ChainsContain(const std::vector<TGlobeChain> &chains, const TGlobePoint &p);

class TGeoDataObject {
public:
    virtual ~TGeoDataObject() = default;
    virtual QString ClassName() const { return QStringLiteral("TGeoDataObject"); }
    virtual std::unique_ptr<TGeoDataObject> Clone() const { return std::make_unique<TGeoDataObject>(*this); }

    QString Title;
    qint32 ID = 0;
    QString GUID;
    qint32 ZoomMin = 0, ZoomMax = 0;
    qint32 PresenterID = 0;
    bool Closed = false;
    // Neither drawn nor found under the mouse.
    bool Hidden = false;
    // The position of an object without chains.
    TGlobePoint Location;
    std::vector<TGlobeChain> Chains;

    bool HasChains() const;
    TGlobeRect Bounds() const;
    // The middle of the bounding rectangle (the location of an object without chains).
    TGlobePoint Centre() const;
    // Whether a closed object's area holds the point (chains even-odd, in longitude and latitude).
    bool Contains(const TGlobePoint &p) const;
};

class TTNKGeoDataObject : public TGeoDataObject {
public:
    QString ClassName() const override { return QStringLiteral("TTNKGeoDataObject"); }
    std::unique_ptr<TGeoDataObject> Clone() const override
    {
        return std::make_unique<TTNKGeoDataObject>(*this);
    }
    // 2 needed, 3 worked, 4 confirmed; anything else has no status colour.
    qint32 Status = 0;
};

class TTNKDXDataObject : public TGeoDataObject {
public:
    QString ClassName() const override { return QStringLiteral("TTNKDXDataObject"); }
    std::unique_ptr<TGeoDataObject> Clone() const override
    {
        return std::make_unique<TTNKDXDataObject>(*this);
    }
    qint32 SLevel = 0;   // 0..9
    qint32 Distance = 0; // km to the own station
};

// Bytes an object holds in memory (an estimate for the map's object cache).
qint64 ObjectMemory(const TGeoDataObject &object);

// The object classes files may name, looked up without regard to case; nullptr for another name.
std::unique_ptr<TGeoDataObject> CreateGeoObject(const QString &className);
bool IsObjectClass(const QString &className);

// A path of about one point per degree from p1 to p2: mode 0 the short path, 1 the long path (from p2),
// any other the full circle. Open, presenter ID 52; without points when the angle is under a degree.
std::unique_ptr<TGeoDataObject> BuildGreatCirclePath(const TGlobePoint &p1, const TGlobePoint &p2, int mode);
// The points of that path (empty under a degree).
TGlobeChain GreatCirclePoints(const TGlobePoint &p1, const TGlobePoint &p2, int mode);
