#pragma once

// The map's projections. A point is turned by the view's rotation (its centre longitude and latitude
// and the Z rotation), mapped by the projection class onto a plane in globe units (Y north up), then
// scaled and moved to the screen: x = XOrigin + X·ScaleFactor, y = YOrigin - Y·ScaleFactor.

#include "map/globe_units.h"

#include <QPainterPath>
#include <QPointF>
#include <QStringList>

#include <memory>

class TProjectionModel {
public:
    virtual ~TProjectionModel() = default;
    virtual QString ClassName() const = 0;
    // Longitude and latitude in radians, already rotated; false when the point is not shown.
    virtual bool Forward(double lon, double lat, double &x, double &y) const = 0;
    virtual bool Inverse(double x, double y, double &lon, double &lat) const = 0;
    // Whether the model shows the earth cut open along the meridian opposite the centre.
    virtual bool Cylindrical() const { return true; }
    // Whether the centre latitude tilts the globe (azimuthal models) or only shifts the plane.
    virtual bool Tilts() const { return false; }
    // Whether a point outside the shown part is put on its edge (the horizon) instead of dropped, and
    // that edge's radius on the plane.
    virtual bool HasHorizon() const { return false; }
    virtual double HorizonRadius() const { return GU_EARTH_RADIUS; }
};

// The class names the environment stores and the map window offers, in the window's order.
QStringList ProjectionClassNames();
std::unique_ptr<TProjectionModel> MakeProjectionModel(const QString &className);

class TGlobeProjection {
public:
    TGlobeProjection();
    TGlobeProjection(const TGlobeProjection &other);
    TGlobeProjection &operator=(const TGlobeProjection &other);

    QString ProjectionModel() const { return fModel->ClassName(); }
    // False (and no change) for an unknown class name; compared without regard to case.
    bool SetProjectionModel(const QString &className);
    const TProjectionModel &Model() const { return *fModel; }

    double ScaleFactor = 1.0 / 1750000.0;
    double XOrigin = 75, YOrigin = 75;
    // The view centre: X rotation is its latitude, Y rotation its longitude (degrees).
    double XRotation = 0, YRotation = 0, ZRotation = 0;
    double CentralMeridian = 0, CentralParallel = 0, FirstParallel = 0, SecondParallel = 0;
    double MinLatitude = -90, MaxLatitude = 90, MinLongitude = -180, MaxLongitude = 180;
    double MinZoom = 0, MaxZoom = 0;
    int Spheroid = 0;
    int XAxisChanges = 0, YAxisChanges = 0;
    bool UseMinMaxLimits = false;
    // Straight pieces a grid line is drawn with.
    int Segments = 36;
    // The far side pass of a transparent globe: the hidden half is shown instead of the near one.
    bool Transparent = false;

    double CenterLongitude() const { return YRotation; }
    double CenterLatitude() const { return XRotation; }
    void SetCenter(double longitude, double latitude);

    // Globe units seen per pixel: the eye's height in this flat model.
    qint64 Altitude() const;
    void SetAltitude(qint64 altitude);
    // Device pixels per inch ÷ scale factor, rounded.
    qint64 GlobeUnitsPerInch(double pixelsPerInch) const;

    // Rotation of a point into the view's frame (radians), and back.
    void Rotate(double lon, double lat, double &rlon, double &rlat) const;
    void Unrotate(double rlon, double rlat, double &lon, double &lat) const;

    // Plane coordinates (globe units) of a point; false when not shown. With `clamp` a point behind a
    // horizon is put on it (for outlines of areas).
    bool ToPlane(const TGlobePoint &p, double &x, double &y, bool clamp = false) const;
    bool GlobeToScreen(const TGlobePoint &p, QPointF &screen, bool clamp = false) const;
    // Plane coordinates of a point already rotated (radians; the cylindrical models take longitudes
    // beyond ±π, for areas repeated across the seam).
    bool RotatedToPlane(double rlon, double rlat, double &x, double &y) const;
    // Fails outside the globe.
    bool ScreenToGlobe(const QPointF &screen, TGlobePoint &p) const;
    QPointF PlaneToScreen(double x, double y) const
    {
        return {XOrigin + x * ScaleFactor, YOrigin - y * ScaleFactor};
    }

    // The point of the globe farthest from the view's centre (behind the horizon of the azimuthal models).
    TGlobePoint HiddenCentre() const;
    // The earth's surface on the screen.
    QPainterPath SurfaceOutline() const;
    // Plane width of the whole world for the cylindrical models (seam repeats), else 0.
    double WorldWidth() const;

private:
    double centreShiftY() const;
    std::unique_ptr<TProjectionModel> fModel;
};
