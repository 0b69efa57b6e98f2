/*
 * Turns globe points into screen positions and back for several map projections. Points are first
 * rotated into the view's frame by Rotate, then mapped onto a plane in globe units by the current
 * model, shifted vertically by centreShiftY, and last scaled and moved to the screen;
 * ScreenToGlobe undoes these steps in reverse order. The models hold no state and know nothing of
 * the view, so a model can be rebuilt from its class name alone. Tilting models take the centre
 * latitude through the rotation, the others through the shift, so it takes effect exactly once.
 */
#include "map/projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double R = GU_EARTH_RADIUS;
constexpr double HALF_PI = M_PI / 2;

// Brings a longitude into -π..π by whole turns; both ends are kept, so π and -π stay distinct.
// Example: -340° becomes 20°.
double wrap(double lon)
{
    while (lon > M_PI)
        lon -= 2 * M_PI;
    while (lon < -M_PI)
        lon += 2 * M_PI;
    return lon;
}

// The globe seen from infinitely far away: the plane position is the point's unit vector times R
// with the depth dropped.
class TSphericalPrj : public TProjectionModel {
public:
    QString ClassName() const override { return QStringLiteral("TSphericalPrj"); }
    bool Forward(double lon, double lat, double &x, double &y) const override
    {
        x = R * std::cos(lat) * std::sin(lon);
        y = R * std::sin(lat);
        // This cosine product is the depth towards the viewer, and a negative one means the far
        // half. x and y are set even then, because ToPlane needs their direction to put the point
        // on the horizon.
        return std::cos(lat) * std::cos(lon) >= 0;
    }
    bool Inverse(double x, double y, double &lon, double &lat) const override
    {
        const double r2 = x * x + y * y;
        if (r2 > R * R)
            return false;
        lat = std::asin(y / R);
        // The root is the depth of the near half, so a plane position gives the visible one of the
        // two points it covers. The radius check above keeps the root real.
        lon = std::atan2(x, std::sqrt(R * R - r2));
        return true;
    }
    bool Cylindrical() const override { return false; }
    bool Tilts() const override { return true; }
    bool HasHorizon() const override { return true; }
};

// Everything farther than kReach from the centre is put on the circle of that distance: near the
// opposite point the projection tears areas apart.
class TAzimuthal2EquidistantPrj : public TProjectionModel {
public:
    static constexpr double kReach = 175.0 * M_PI / 180.0;
    QString ClassName() const override { return QStringLiteral("TAzimuthal2EquidistantPrj"); }
    bool Forward(double lon, double lat, double &x, double &y) const override
    {
        // c is the angle from the centre. Rounding can push the cosine slightly past ±1, where
        // acos would give NaN, hence the clamp.
        const double c = std::acos(std::clamp(std::cos(lat) * std::cos(lon), -1.0, 1.0));
        const double s = std::sin(c);
        // c / s stretches the distance from R·sin(c) to R·c; 90° east on the equator gives k =
        // 1.5708 and x = R·π/2. Both ends would divide by almost zero: at the centre the limit is
        // 1, and at the opposite point a huge factor stands in, which does no harm since that
        // point is reported as not shown.
        const double k = c < 1e-12 ? 1.0 : s < 1e-12 ? 1e12 : c / s;
        x = R * k * std::cos(lat) * std::sin(lon);
        y = R * k * std::sin(lat);
        return c <= kReach;
    }
    bool Inverse(double x, double y, double &lon, double &lat) const override
    {
        const double rho = std::sqrt(x * x + y * y);
        const double c = rho / R;
        // The whole disc up to 180° can be inverted, while Forward reports points as shown only up
        // to kReach.
        if (c > M_PI)
            return false;
        // The centre has no direction, and the divisions by rho below would fail there.
        if (rho < 1e-9) {
            lon = lat = 0;
            return true;
        }
        const double s = std::sin(c);
        lat = std::asin(std::clamp(s * y / rho, -1.0, 1.0));
        lon = std::atan2(s * x / rho, std::cos(c));
        return true;
    }
    bool Cylindrical() const override { return false; }
    bool Tilts() const override { return true; }
    bool HasHorizon() const override { return true; }
    double HorizonRadius() const override { return kReach * R; }
};

// The cylindrical family: x from the longitude, y from the latitude alone.
class TCylinder : public TProjectionModel {
public:
    bool Forward(double lon, double lat, double &x, double &y) const override
    {
        // The longitude is not limited here, so values beyond ±π land in the neighbouring copy of
        // the world, as RotatedToPlane needs.
        x = R * lon * xFactor();
        y = R * toY(lat);
        return true;
    }
    bool Inverse(double x, double y, double &lon, double &lat) const override
    {
        lon = x / R / xFactor();
        // Only the middle copy of the world is inverted; a position on a repeated copy fails.
        if (std::abs(lon) > M_PI)
            return false;
        return fromY(y / R, lat) && std::abs(lat) <= HALF_PI;
    }

protected:
    virtual double xFactor() const { return 1.0; }
    virtual double toY(double lat) const = 0;
    virtual bool fromY(double y, double &lat) const = 0;
};

class TCartesianPrj : public TCylinder {
public:
    QString ClassName() const override { return QStringLiteral("TCartesianPrj"); }

protected:
    double toY(double lat) const override { return lat; }
    bool fromY(double y, double &lat) const override
    {
        lat = y;
        return true;
    }
};

// Conformal cylinder. The poles lie at infinity, so latitudes are held to ±85°, where y is about
// 3.13; 60° gives ln(tan 75°) = 1.317.
class TMercatorPrj : public TCylinder {
public:
    QString ClassName() const override { return QStringLiteral("TMercatorPrj"); }

protected:
    static constexpr double kLimit = 85.0 * M_PI / 180.0;
    double toY(double lat) const override
    {
        return std::log(std::tan(M_PI / 4 + std::clamp(lat, -kLimit, kLimit) / 2));
    }
    bool fromY(double y, double &lat) const override
    {
        lat = 2 * std::atan(std::exp(y)) - HALF_PI;
        // The small tolerance lets the limit latitude itself survive the round trip through log
        // and exp.
        return std::abs(lat) <= kLimit + 1e-9;
    }
};

class TCylEqualAreaPrj : public TCylinder {
public:
    QString ClassName() const override { return QStringLiteral("TCylEqualAreaPrj"); }

protected:
    double toY(double lat) const override { return std::sin(lat); }
    bool fromY(double y, double &lat) const override
    {
        if (std::abs(y) > 1)
            return false;
        lat = std::asin(y);
        return true;
    }
};

// Equal area with true scale at 45°.
class TPetersPrj : public TCylinder {
public:
    QString ClassName() const override { return QStringLiteral("TPetersPrj"); }

protected:
    // Narrowing x by the same factor that stretches y keeps areas equal. At 45° the factor cancels
    // the cosine of the latitude, so both scales are 1 there.
    double xFactor() const override { return M_SQRT1_2; }
    double toY(double lat) const override { return std::sin(lat) / M_SQRT1_2; }
    bool fromY(double y, double &lat) const override
    {
        const double s = y * M_SQRT1_2;
        if (std::abs(s) > 1)
            return false;
        lat = std::asin(s);
        return true;
    }
};

// Each parallel is drawn at its true length, so the world's edges curve in towards the poles: at
// 60° the edge lies at half its equator distance. It keeps the default Cylindrical() and is
// therefore treated as cut open at the seam.
class TSinusoidalPrj : public TProjectionModel {
public:
    QString ClassName() const override { return QStringLiteral("TSinusoidalPrj"); }
    bool Forward(double lon, double lat, double &x, double &y) const override
    {
        x = R * lon * std::cos(lat);
        y = R * lat;
        return true;
    }
    bool Inverse(double x, double y, double &lon, double &lat) const override
    {
        lat = y / R;
        if (std::abs(lat) > HALF_PI)
            return false;
        const double c = std::cos(lat);
        // At a pole the parallel shrinks to a point and any longitude would do; 0 avoids dividing
        // by almost zero.
        lon = c < 1e-12 ? 0 : x / R / c;
        return std::abs(lon) <= M_PI;
    }
};

} // namespace

QStringList ProjectionClassNames()
{
    return {"TSphericalPrj",    "TCartesianPrj", "TMercatorPrj",  "TAzimuthal2EquidistantPrj",
            "TCylEqualAreaPrj", "TPetersPrj",    "TSinusoidalPrj"};
}

std::unique_ptr<TProjectionModel> MakeProjectionModel(const QString &className)
{
    // Names are compared in lower case, so the literals below must be lower case too. A new class
    // needs an entry here as well as in ProjectionClassNames.
    const QString n = className.trimmed().toLower();
    if (n == u"tsphericalprj")
        return std::make_unique<TSphericalPrj>();
    if (n == u"tcartesianprj")
        return std::make_unique<TCartesianPrj>();
    if (n == u"tmercatorprj")
        return std::make_unique<TMercatorPrj>();
    if (n == u"tazimuthal2equidistantprj")
        return std::make_unique<TAzimuthal2EquidistantPrj>();
    if (n == u"tcylequalareaprj")
        return std::make_unique<TCylEqualAreaPrj>();
    if (n == u"tpetersprj")
        return std::make_unique<TPetersPrj>();
    if (n == u"tsinusoidalprj")
        return std::make_unique<TSinusoidalPrj>();
    return nullptr;
}

TGlobeProjection::TGlobeProjection() : fModel(MakeProjectionModel(QStringLiteral("TSphericalPrj"))) {}

TGlobeProjection::TGlobeProjection(const TGlobeProjection &other)
{
    *this = other;
}

// Written by hand because the model is held by a unique_ptr. A new field must be added here, or
// copies will silently keep its default or old value.
TGlobeProjection &TGlobeProjection::operator=(const TGlobeProjection &other)
{
    if (this == &other)
        return *this;
    ScaleFactor = other.ScaleFactor;
    XOrigin = other.XOrigin;
    YOrigin = other.YOrigin;
    XRotation = other.XRotation;
    YRotation = other.YRotation;
    ZRotation = other.ZRotation;
    CentralMeridian = other.CentralMeridian;
    CentralParallel = other.CentralParallel;
    FirstParallel = other.FirstParallel;
    SecondParallel = other.SecondParallel;
    MinLatitude = other.MinLatitude;
    MaxLatitude = other.MaxLatitude;
    MinLongitude = other.MinLongitude;
    MaxLongitude = other.MaxLongitude;
    MinZoom = other.MinZoom;
    MaxZoom = other.MaxZoom;
    Spheroid = other.Spheroid;
    XAxisChanges = other.XAxisChanges;
    YAxisChanges = other.YAxisChanges;
    UseMinMaxLimits = other.UseMinMaxLimits;
    Segments = other.Segments;
    Transparent = other.Transparent;
    // The name comes from a live model, so the lookup succeeds and fModel stays non-null, which
    // the other methods rely on.
    fModel = MakeProjectionModel(other.ProjectionModel());
    return *this;
}

bool TGlobeProjection::SetProjectionModel(const QString &className)
{
    // Built before the old model is released, so an unknown name leaves the projection as it was.
    auto model = MakeProjectionModel(className);
    if (!model)
        return false;
    fModel = std::move(model);
    return true;
}

void TGlobeProjection::SetCenter(double longitude, double latitude)
{
    // The longitude is rounded to a whole globe unit before folding. The mapping in this class
    // reads only the rotations; the central values just mirror them.
    YRotation = GUToDeg(FoldLongitude(qRound64(longitude * GU_DEGREE)));
    XRotation = std::clamp(latitude, -90.0, 90.0);
    CentralMeridian = YRotation;
    CentralParallel = XRotation;
}

qint64 TGlobeProjection::Altitude() const
{
    // Without a positive scale there is no finite height, so a large value is returned. The cap
    // below keeps the quotient within qint64 before rounding.
    if (ScaleFactor <= 0)
        return std::numeric_limits<qint32>::max();
    return qRound64(std::min(1.0 / ScaleFactor, 9.0e18));
}

void TGlobeProjection::SetAltitude(qint64 altitude)
{
    // Zero and negative heights are ignored, which keeps the scale positive and finite.
    if (altitude > 0)
        ScaleFactor = 1.0 / double(altitude);
}

qint64 TGlobeProjection::GlobeUnitsPerInch(double pixelsPerInch) const
{
    if (ScaleFactor <= 0)
        return std::numeric_limits<qint64>::max();
    // Example: 96 pixels per inch at a scale of 1/1750000 gives 168000000.
    return qRound64(pixelsPerInch / ScaleFactor);
}

void TGlobeProjection::Rotate(double lon, double lat, double &rlon, double &rlat) const
{
    const double lc = YRotation * M_PI / 180.0;
    // Models that don't tilt are only turned in longitude; X and Z rotation and Transparent have
    // no effect here. With the centre at 170° E, a point at 170° W gets -340°, wrapped to 20°.
    if (!fModel->Tilts()) {
        rlon = wrap(lon - lc);
        rlat = lat;
        return;
    }
    const double pc = XRotation * M_PI / 180.0, g = ZRotation * M_PI / 180.0;
    const double l = lon - lc;
    // Unit vector with x to the east, y to the north and z towards the viewer, before the tilt.
    double x = std::cos(lat) * std::sin(l), y = std::sin(lat), z = std::cos(lat) * std::cos(l);
    // tilt the centre latitude onto the equator
    const double y1 = y * std::cos(pc) - z * std::sin(pc);
    // The view centre itself ends up at y1 = 0 and z1 = 1, which is rotated longitude and latitude
    // 0.
    const double z1 = y * std::sin(pc) + z * std::cos(pc);
    // The Z rotation turns the picture about the line of sight, anticlockwise for positive angles.
    // It must follow the tilt, and Unrotate undoes the two in the opposite order.
    const double x2 = x * std::cos(g) - y1 * std::sin(g);
    const double y2 = x * std::sin(g) + y1 * std::cos(g);
    // the far side pass looks through the globe: what is behind comes to the front
    rlon = std::atan2(x2, Transparent ? -z1 : z1);
    rlat = std::asin(std::clamp(y2, -1.0, 1.0));
}

void TGlobeProjection::Unrotate(double rlon, double rlat, double &lon, double &lat) const
{
    const double lc = YRotation * M_PI / 180.0;
    if (!fModel->Tilts()) {
        lon = wrap(rlon + lc);
        lat = rlat;
        return;
    }
    const double pc = XRotation * M_PI / 180.0, g = ZRotation * M_PI / 180.0;
    const double x2 = std::cos(rlat) * std::sin(rlon), y2 = std::sin(rlat);
    // Same sign flip as in Rotate; the two must agree, or positions picked in the far side pass
    // would land on the near half.
    const double z1 = (Transparent ? -1 : 1) * std::cos(rlat) * std::cos(rlon);
    const double x = x2 * std::cos(g) + y2 * std::sin(g);
    const double y1 = -x2 * std::sin(g) + y2 * std::cos(g);
    const double y = y1 * std::cos(pc) + z1 * std::sin(pc);
    const double z = -y1 * std::sin(pc) + z1 * std::cos(pc);
    lat = std::asin(std::clamp(y, -1.0, 1.0));
    lon = wrap(std::atan2(x, z) + lc);
}

// Plane height of the centre latitude for models that don't tilt. It is subtracted on the way to
// the plane and added back in ScreenToGlobe, so the centre latitude falls on YOrigin.
double TGlobeProjection::centreShiftY() const
{
    if (fModel->Tilts() || XRotation == 0)
        return 0;
    double x = 0, y = 0;
    fModel->Forward(0, XRotation * M_PI / 180.0, x, y);
    return y;
}

bool TGlobeProjection::ToPlane(const TGlobePoint &p, double &x, double &y, bool clamp) const
{
    double rlon = 0, rlat = 0;
    Rotate(GUToDeg(p.Lon) * M_PI / 180.0, GUToDeg(p.Lat) * M_PI / 180.0, rlon, rlat);
    const bool shown = fModel->Forward(rlon, rlat, x, y);
    y -= centreShiftY();
    if (shown)
        return true;
    // The hidden point keeps its direction from the centre and is moved to the horizon's radius.
    // On the spherical model, 135° east on the equator has x = 0.707·R and is moved out to R.
    if (clamp && fModel->HasHorizon()) {
        const double r = std::sqrt(x * x + y * y), h = fModel->HorizonRadius();
        if (r > 0) {
            x = x / r * h;
            y = y / r * h;
        } else {
            // Exactly opposite the centre there is no direction to keep, so the bottom of the
            // horizon is chosen.
            y = -h;
        }
        return true;
    }
    return false;
}

bool TGlobeProjection::RotatedToPlane(double rlon, double rlat, double &x, double &y) const
{
    // Rotate is skipped on purpose, since its wrapping would pull longitudes beyond ±π back into
    // the middle copy.
    const bool shown = fModel->Forward(rlon, rlat, x, y);
    y -= centreShiftY();
    return shown;
}

bool TGlobeProjection::GlobeToScreen(const TGlobePoint &p, QPointF &screen, bool clamp) const
{
    double x = 0, y = 0;
    // The scale is tested first, and on failure the caller's screen point is left unchanged.
    if (ScaleFactor <= 0 || !ToPlane(p, x, y, clamp))
        return false;
    screen = PlaneToScreen(x, y);
    return true;
}

bool TGlobeProjection::ScreenToGlobe(const QPointF &screen, TGlobePoint &p) const
{
    if (ScaleFactor <= 0)
        return false;
    const double x = (screen.x() - XOrigin) / ScaleFactor;
    // Screen y grows downwards, hence the swapped difference. The shift is added before Inverse
    // because the model knows only unshifted plane heights.
    const double y = (YOrigin - screen.y()) / ScaleFactor + centreShiftY();
    double rlon = 0, rlat = 0;
    if (!fModel->Inverse(x, y, rlon, rlat))
        return false;
    double lon = 0, lat = 0;
    Unrotate(rlon, rlat, lon, lat);
    p = PointFromDegrees(lon * 180.0 / M_PI, lat * 180.0 / M_PI);
    return true;
}

TGlobePoint TGlobeProjection::HiddenCentre() const
{
    double lon = 0, lat = 0;
    // Rotated longitude π on the equator is straight behind the centre. For a tilting model
    // centred on 10° E, 50° N this gives 170° W, 50° S; with Transparent set it gives the view
    // centre, which that pass hides.
    Unrotate(M_PI, 0, lon, lat);
    return PointFromDegrees(lon * 180.0 / M_PI, lat * 180.0 / M_PI);
}

double TGlobeProjection::WorldWidth() const
{
    if (!fModel->Cylindrical())
        return 0;
    double x = 0, y = 0;
    // Measured on the equator, where the sinusoidal world is widest. The result is 2π·R, or 0.707
    // of that for Peters.
    fModel->Forward(M_PI, 0, x, y);
    return 2 * x;
}

QPainterPath TGlobeProjection::SurfaceOutline() const
{
    QPainterPath path;
    if (ScaleFactor <= 0)
        return path;
    if (fModel->ClassName() == u"TSphericalPrj" || fModel->ClassName() == u"TAzimuthal2EquidistantPrj") {
        // The equidistant disc is drawn out to the full 180°, beyond the 175° horizon that areas
        // are clamped to.
        const double r = (fModel->ClassName() == u"TSphericalPrj" ? R : M_PI * R) * ScaleFactor;
        path.addEllipse(QPointF(XOrigin, YOrigin), r, r);
        return path;
    }
    // the outline of the unrotated world: east edge north to south, then the west edge back
    QPolygonF outline;
    // The outline calls the model directly, so it has to apply the shift that ToPlane would
    // otherwise subtract.
    const double shift = centreShiftY();
    for (int i = 0; i <= 90; ++i) {
        double x = 0, y = 0;
        // Steps of 2° from pole to pole. The sinusoidal edges need them to look curved; on
        // Mercator the points beyond 85° fall together.
        const double lat = HALF_PI - M_PI * i / 90.0;
        fModel->Forward(M_PI, lat, x, y);
        outline << PlaneToScreen(x, y - shift);
    }
    // Running back from south to north keeps the ring in order, so the polygon doesn't cross
    // itself.
    for (int i = 0; i <= 90; ++i) {
        double x = 0, y = 0;
        const double lat = -HALF_PI + M_PI * i / 90.0;
        fModel->Forward(-M_PI, lat, x, y);
        outline << PlaneToScreen(x, y - shift);
    }
    path.addPolygon(outline);
    path.closeSubpath();
    return path;
}
