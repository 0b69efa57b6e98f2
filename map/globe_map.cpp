/*
 * Paints a globe or flat map into a cached image and turns mouse, scroll and zoom input into
 * changes of the projection. RequestRedraw marks the image stale and tells the host, and Picture
 * repaints it through paintPicture: background, layers, overlays, then the OnRender hook. fPainter
 * is set only while paintPicture runs, so drawing calls such as DrawChains do nothing outside it.
 * Callbacks installed by announceLayers connect object sources to the map and to one shared count
 * of cached bytes, which is brought down by dropping the least recently used objects.
 */
#include "map/globe_map.h"

#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "map/grey_line.h"
#include "map/layer_file.h"
#include "map/map_logging.h"
#include "map/shape_readers.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainterPathStroker>
#include <QScopedValueRollback>

#include <cmath>
#include <limits>

namespace {

constexpr TColorValue kGray = 0x808080;

// A default look for objects whose presenter is missing.
TPolygonPresenter &fallbackPresenter()
{
    // Built on first use and then shared by every map in the process, so a change made to it would
    // show in all of them.
    static TPolygonPresenter p = [] {
        TPolygonPresenter d;
        d.PolyPen = {0x000000, 0, 1, TGlobeUnitTypes::Pixel};
        d.PolyBrush = {0xC0C0C0, 0xC0C0C0, 0};
        return d;
    }();
    return p;
}

TPointPresenter &fallbackPointPresenter()
{
    static TPointPresenter p;
    return p;
}

// A path on the disk for a name that may use "\\" and differ in case from the file.
QString existingFile(const QString &name)
{
    if (name.trimmed().isEmpty())
        return {};
    QString path = name.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The path as written is tried first, which spares listing every directory on the way.
    const QFileInfo direct(path);
    if (direct.isFile())
        return direct.absoluteFilePath();
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QDir dir(absolute ? QStringLiteral("/") : QDir::currentPath());
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        if (parts[i] == u".")
            continue;
        if (parts[i] == u"..") {
            if (!dir.cdUp())
                return {};
            continue;
        }
        // The last part has to be a file and the earlier ones directories. The sorted listing
        // decides which entry wins when two differ only in case.
        const QStringList entries =
            dir.entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QString found;
        for (const QString &e : entries)
            if (e.compare(parts[i], Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        if (found.isEmpty())
            return {};
        if (last)
            return dir.absoluteFilePath(found);
        if (!dir.cd(found))
            return {};
    }
    // Reached when the name has no parts at all or ends in "." or "..", as in "maps/..", which
    // names no file.
    return {};
}

QString fileNamePart(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so the whole name is returned.
    return n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
}

QString withSlash(QString dir)
{
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty directory stays empty; a lone "/" would turn a relative name put after it into one
    // from the root.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace

TGlobe4::TGlobe4(const TProgramValues &values)
{
    // The offset is read at each call, so a change of ProgramUtcOffset takes effect at once; for
    // that the lambda keeps a reference, and `values` must outlive the map. An offset of 5.5 takes
    // off 19800 seconds, and 12:00 local becomes 06:30 UTC.
    UtcClock = [&values] {
        const QDateTime local = CurrentDateTime();
        const qint64 offset = qRound64(values.ProgramUtcOffset * 3600.0);
        QDateTime utc = local.addSecs(-offset);
        // The digits already read as UTC here, so only the label changes; converting a local time
        // instead would shift them a second time.
        utc.setTimeSpec(Qt::UTC);
        return QDateTime(utc.date(), utc.time(), Qt::UTC);
    };
    Projection.XOrigin = fWidth / 2.0;
    Projection.YOrigin = fHeight / 2.0;
    // Has to come before the first layer is added, since a source gets its callbacks only through
    // OnAdded.
    announceLayers();
}

TGlobe4::~TGlobe4()
{
    // the control going away announces nothing
    fLayers.OnAdded = nullptr;
    fLayers.OnRemoving = nullptr;
    for (const auto &layer : fLayers.Layers)
        if (layer->Objects)
            layer->Objects->OnActiveChange = nullptr;
}

void TGlobe4::SetSize(int width, int height)
{
    // At least one pixel each way: a QImage of zero width or height is null and cannot be painted
    // on.
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == fWidth && height == fHeight)
        return;
    // The projection's origin is left alone, so the map keeps its distance from the top left
    // corner and new room opens at the right and bottom, unless UpdateScrollBars has to zoom in to
    // respect the limits.
    fWidth = width;
    fHeight = height;
    UpdateScrollBars();
    RequestRedraw();
}

void TGlobe4::SetGraticuleLatitudeStep(int degrees)
{
    // A value out of range is ignored and the old step stays. 0 is allowed and leaves out the
    // parallels while the meridians are still drawn.
    if (degrees < 0 || degrees > 89)
        return;
    fLatStep = degrees;
    RequestRedraw();
}

void TGlobe4::SetGraticuleLongitudeStep(int degrees)
{
    // 0 switches off the whole graticule, because PaintGraticule needs a positive longitude step;
    // this holds while locator lines are off, as they bring their own steps.
    if (degrees < 0 || degrees > 179)
        return;
    fLonStep = degrees;
    RequestRedraw();
}

// Text lower than this is left out. DrawTitle raises the limit to 2 when it is set lower,
// DrawTextAt takes it as it is.
void TGlobe4::SetMinTextHeight(int pixels)
{
    if (pixels != fMinTextHeight) {
        fMinTextHeight = pixels;
        RequestRedraw();
    }
}

// 0 or less means no upper limit, see FontPixelHeight.
void TGlobe4::SetMaxTextHeight(int pixels)
{
    if (pixels != fMaxTextHeight) {
        fMaxTextHeight = pixels;
        RequestRedraw();
    }
}

void TGlobe4::SetDataDirectory(const QString &directory)
{
    // Stored with a closing slash because file names are appended to it directly.
    fDataDirectory = directory.trimmed();
    if (!fDataDirectory.isEmpty() && !fDataDirectory.endsWith(QLatin1Char('/')) &&
        !fDataDirectory.endsWith(QLatin1Char('\\')))
        fDataDirectory += QLatin1Char('/');
    if (!fDataDirectory.isEmpty() && !QFileInfo(fDataDirectory).isDir() && OnDirectoryNotFound) {
        // The handler is given a copy, so the stored directory stays as set whatever happens to
        // the argument.
        QString d = fDataDirectory;
        OnDirectoryNotFound(d);
    }
}

// --- painting ---

void TGlobe4::RequestRedraw()
{
    // Marked before the host is told, since its handler may ask for Picture at once and would
    // otherwise get the old image.
    fStale = true;
    if (OnRedrawRequested)
        OnRedrawRequested();
}

const QImage &TGlobe4::Picture()
{
    // A handler called during painting may ask for the picture; it gets the unfinished one, as
    // painting again would open a second painter on the same image.
    if (fPainting)
        return fPicture;
    // a see-through background needs the picture's alpha
    const QImage::Format format = (GlobeOptions & goTransparentBackground) ? QImage::Format_ARGB32_Premultiplied
                                                                           : QImage::Format_RGB32;
    if (fPicture.size() != QSize(fWidth, fHeight) || fPicture.format() != format) {
        // A new QImage has undefined contents, so it must be painted before it is shown.
        fPicture = QImage(fWidth, fHeight, format);
        fStale = true;
    }
    // Without goDoubleBuffered each call paints anew, even when nothing has changed.
    if (!fStale && (GlobeOptions & goDoubleBuffered))
        return fPicture;
    fPainting = true;
    fInterrupted = false;
    {
        // The inner block ends the painter before OnPaint runs, so the handler finds an image
        // nobody is drawing on.
        QPainter painter(&fPicture);
        paintPicture(painter, &fPicture, TOverlays::All);
    }
    if (OnPaint && !fInterrupted)
        OnPaint();
    // A picture cut short stays stale, so the next call paints it again from the start.
    fStale = fInterrupted;
    fPainting = false;
    RecountCacheMemory();
    return fPicture;
}

void TGlobe4::paintPicture(QPainter &painter, QImage *image, TOverlays overlays)
{
    fPainter = &painter;
    // Clears fPainter on every way out, including an exception that the catch below does not take,
    // so no drawing method can use a painter that is gone.
    struct TReset {
        QPainter *&p;
        ~TReset() { p = nullptr; }
    } reset{fPainter};
    try {
        PaintBackground();
        PaintLayers();
        if (overlays == TOverlays::All && !fInterrupted) {
            if (ShowScale)
                PaintScaleBar();
            // The shading works on the pixels of the image, so the painter is closed for that
            // time. begin resets pen, brush, font and clipping, and OnRender therefore starts with
            // default settings. RenderToCanvas passes no image and gets no grey line.
            if (ShowGrayLine && image) {
                painter.end();
                PaintGreyLine(*image);
                painter.begin(image);
            }
        }
        if (OnRender && !fInterrupted)
            OnRender(painter);
    } catch (const std::exception &e) {
        // the picture so far stays; the next paint tries again
        qCWarning(lcMap) << "painting the map failed:" << e.what();
    }
}

void TGlobe4::PaintBackground()
{
    QPainter *p = fPainter;
    if (!p)
        return;
    const QRect all(0, 0, fWidth, fHeight);
    if (BackgroundImage.isNull() || BackgroundImage.width() == 0) {
        if (GlobeOptions & goTransparentBackground) {
            const QPainter::CompositionMode mode = p->compositionMode();
            // Source mode replaces the old pixels with transparent ones; in the default mode a
            // transparent fill would change nothing and the previous picture would show through.
            p->setCompositionMode(QPainter::CompositionMode_Source);
            p->fillRect(all, Qt::transparent);
            p->setCompositionMode(mode);
        } else {
            p->fillRect(all, ToQColor(Color));
        }
    }
    else {
        p->drawTiledPixmap(all, QPixmap::fromImage(BackgroundImage));
    }
    if (!(GlobeOptions & goTransparentGlobe)) {
        p->setPen(Qt::NoPen);
        p->setBrush(ToQColor(SurfaceColor));
        p->drawPath(Projection.SurfaceOutline());
        PaintTexture();
    }
}

void TGlobe4::PaintTexture()
{
    // The file is read only when the name differs from the one loaded last. A failed load clears
    // both names, so the disk is not searched again at each paint.
    if (fTextureName != SurfaceTextureName) {
        fTextureName = SurfaceTextureName;
        fTexture = QImage();
        QString path;
        if (!SurfaceTextureName.isEmpty() && FindDataFile(SurfaceTextureName, path))
            fTexture = QImage(path).convertToFormat(QImage::Format_RGB32);
        if (fTexture.isNull()) {
            // a texture that does not load is not kept
            SurfaceTextureName.clear();
            fTextureName.clear();
        }
    }
    if (fTexture.isNull() || !fPainter)
        return;
    // Pixels off the globe stay transparent in this cover, so the background already painted shows
    // through there.
    QImage cover(fWidth, fHeight, QImage::Format_ARGB32_Premultiplied);
    cover.fill(Qt::transparent);
    const int tw = fTexture.width(), th = fTexture.height();
    for (int y = 0; y < fHeight; ++y) {
        auto *row = reinterpret_cast<QRgb *>(cover.scanLine(y));
        for (int x = 0; x < fWidth; ++x) {
            TGlobePoint g;
            if (!Projection.ScreenToGlobe(QPointF(x, y), g))
                continue;
            // The texture spans 180° W to 180° E from left to right and 90° N to 90° S from top to
            // bottom. In a 3600 by 1800 image 0° E falls on column 1800 and 45° N on row 450; 180°
            // E would give column 3600 and is clamped to 3599.
            const int tx = std::clamp(int((GUToDeg(g.Lon) + 180) / 360 * tw), 0, tw - 1);
            const int ty = std::clamp(int((90 - GUToDeg(g.Lat)) / 180 * th), 0, th - 1);
            row[x] = reinterpret_cast<const QRgb *>(fTexture.constScanLine(ty))[tx] | 0xFF000000u;
        }
    }
    fPainter->drawImage(0, 0, cover);
}

void TGlobe4::PaintLayers()
{
    if (!fPainter)
        return;
    fPainter->save();
    // areas repeated across the seam of a cylindrical map stay on the map
    if (Projection.Model().Cylindrical())
        fPainter->setClipPath(Projection.SurfaceOutline());
    // A see-through globe takes two passes, the far side first so that the near side covers it.
    // While Projection.Transparent is set, ToPen and ToBrush return the transparent pen and brush
    // and DrawTitle draws nothing. The flag must be cleared before the second pass.
    if (GlobeOptions & goTransparentGlobe) {
        Projection.Transparent = true;
        paintLayerPass();
        if (GraticuleDrawMode != TGraticuleDraw::gdNone)
            PaintGraticule();
        Projection.Transparent = false;
    }
    if (GraticuleDrawMode == TGraticuleDraw::gdBehind)
        PaintGraticule();
    paintLayerPass();
    if (GraticuleDrawMode == TGraticuleDraw::gdInFront)
        PaintGraticule();
    fPainter->restore();
}

void TGlobe4::paintLayerPass()
{
    const qint64 altitude = Projection.Altitude();
    TGeoDataObject *selected = fLayers.Selected();
    for (const auto &layer : fLayers.Layers) {
        if (!layer->ShownAt(altitude) || !layer->Objects || !layer->Objects->Active())
            continue;
        const int n = layer->Objects->Count();
        for (int i = 0; i < n; ++i) {
            // Checked before each object, so a mouse move stops the pass between two objects. A
            // layer with NoInterrupt is still drawn to its end.
            if (fInterrupted && !layer->NoInterrupt)
                return;
            TGeoDataObject *object = layer->Objects->Object(i);
            if (!object || object->Hidden)
                continue;
            // An ID without a presenter still gets a look: the polygon fallback for objects with
            // chains, the point fallback for the others.
            TGlobePresenter *presenter = fLayers.PresenterFor(*layer, object->PresenterID);
            if (!presenter)
                presenter = object->HasChains() ? static_cast<TGlobePresenter *>(&fallbackPresenter())
                                                : &fallbackPointPresenter();
            // The presenter may change pen, brush, font or transform; save and restore keep that
            // from reaching the next object or the title.
            fPainter->save();
            presenter->Render(*this, *object, object == selected ? RENDER_SELECTED : 0);
            fPainter->restore();
            if (!layer->ShowTitles || object->Title.isEmpty() || presenter->SkipStandardTitle())
                continue;
            DrawTitle(*presenter, *object);
        }
    }
}

void TGlobe4::DrawTitle(const TGlobePresenter &presenter, const TGeoDataObject &object)
{
    const quint8 align = presenter.TitleAlignment;
    // the far side of a transparent globe shows no titles
    if (align >= taNone || Projection.Transparent)
        return;
    double height = 0;
    const QFont font = ToFont(presenter.TitleFont, &height);
    // The exact height is compared, not the rounded font size, which is never below one pixel.
    if (height < std::max(2, MinTextHeight()))
        return;
    QPointF at;
    // An object whose centre is out of sight shows no title, even when part of its area is
    // visible.
    if (!Projection.GlobeToScreen(object.Centre(), at))
        return;
    const QFontMetricsF metrics(font, fPainter->device());
    const double w = metrics.horizontalAdvance(object.Title), h = metrics.height();
    const double offset = presenter.TitleOffset;
    // column: 0 left of the point, 1 centred on it, 2 right of it; the row likewise from the top
    static constexpr int column[] = {1, 0, 2, 0, 1, 2, 0, 1, 2};
    // Both tables are indexed by the alignment, so values below taNone must stay below 9. For
    // example 2 means right of the point and centred in height, and 3 means above and to the left;
    // with a width of 40 and an offset of 5, left is then -45.
    static constexpr int row[] = {1, 1, 1, 0, 0, 0, 2, 2, 2};
    const double left = column[align] == 0 ? -offset - w : column[align] == 1 ? -w / 2 : offset;
    const double top = row[align] == 0 ? -offset - h : row[align] == 1 ? -h / 2 : offset;
    fPainter->save();
    fPainter->setFont(font);
    fPainter->setPen(ToQColor(presenter.TitleFont.Color));
    fPainter->translate(at);
    // The angle is in tenths of a degree counterclockwise, while Qt turns clockwise, hence the
    // sign: 900 makes the text read upward. The turn is about the object's point, so the offset
    // turns along with the text.
    fPainter->rotate(-presenter.TitleFont.Angle / 10.0);
    // drawText expects the baseline, which lies one ascent below the top of the line.
    fPainter->drawText(QPointF(left, top + metrics.ascent()), object.Title);
    fPainter->restore();
}

void TGlobe4::UpdateGridSteps()
{
    // Without locator lines the steps chosen by the setters apply at every scale.
    if (!DrawQTHLocatorLines) {
        GridLatitudeStep = qint64(fLatStep) * GU_DEGREE;
        GridLongitudeStep = qint64(fLonStep) * GU_DEGREE;
        return;
    }
    // With locator lines the step follows the scale: finest below 50 km per inch, one by two
    // degrees from 50 to 999, ten by twenty from 1000. The longitude step is twice the latitude
    // step in all three.
    const qint64 k = KilometersPerInch();
    if (k < 50) {
        GridLatitudeStep = 225000;
        GridLongitudeStep = 450000;
    } else if (k >= 1000) {
        GridLatitudeStep = 10 * GU_DEGREE;
        GridLongitudeStep = 20 * GU_DEGREE;
    } else {
        GridLatitudeStep = GU_DEGREE;
        GridLongitudeStep = 2 * GU_DEGREE;
    }
}

// Grid lines run straight in longitude and latitude: where a piece shows long on the screen, it is
// split until it follows the curve.
void TGlobe4::refineGridPiece(const TGlobePoint &a, const TGlobePoint &b, const QRectF &view, int depth,
                              TGlobeChain &out) const
{
    QPointF sa, sb;
    // A piece with an end out of sight is not split further. The depth ends the recursion: from
    // the 12 that drawGridLine passes, one piece gains at most 4095 points.
    if (depth <= 0 || !Projection.GlobeToScreen(a, sa) || !Projection.GlobeToScreen(b, sb))
        return;
    const double length = QLineF(sa, sb).length();
    // the curve bulges from its chord by less than a quarter of the chord's length
    const double bulge = length / 4 + 1;
    // Pieces away from the view are not split, which keeps the count low at high zoom. A chord of
    // 100 pixels is given a margin of 26. The margin also gives a level or upright piece a
    // rectangle with an area, without which intersects would return false.
    if (length > 6 && view.intersects(QRectF(sa, sb).normalized().adjusted(-bulge, -bulge, bulge, bulge))) {
        // Added in 64 bits, because the sum of two 32-bit coordinates may not fit in 32.
        const TGlobePoint m{qint32((qint64(a.Lon) + b.Lon) / 2), qint32((qint64(a.Lat) + b.Lat) / 2), 0};
        // First half, middle, second half: this order keeps the points in sequence along the line.
        // The ends a and b are not added here, as drawGridLine does that.
        refineGridPiece(a, m, view, depth - 1, out);
        out.push_back(m);
        refineGridPiece(m, b, view, depth - 1, out);
    }
}

void TGlobe4::drawGridLine(const TGlobeChain &coarse, bool gray)
{
    // Ten pixels more than the client area on each side, so lines are still smooth where they
    // leave the picture.
    const QRectF view(-10, -10, fWidth + 20, fHeight + 20);
    TGlobeChain points;
    points.reserve(coarse.size());
    for (size_t i = 0; i < coarse.size(); ++i) {
        if (i > 0)
            refineGridPiece(coarse[i - 1], coarse[i], view, 12, points);
        points.push_back(coarse[i]);
    }
    TGlobePen pen = Projection.Transparent ? TransparentPen : GraticulePen;
    if (gray)
        pen.Color = kGray;
    fPainter->setPen(ToPen(pen));
    fPainter->setBrush(Qt::NoBrush);
    fPainter->drawPath(ChainPath({points}, false));
}

void TGlobe4::PaintGraticule()
{
    if (!fPainter)
        return;
    fPainter->save();
    fPainter->setBackgroundMode(Qt::TransparentMode);
    // A handler takes the place of the built-in graticule; nothing below is drawn then.
    if (OnPaintGraticule) {
        OnPaintGraticule();
        fPainter->restore();
        return;
    }
    UpdateGridSteps();
    // Locator lines alone are drawn only while the latitude step is at most a degree. From 1000 km
    // per inch the step is ten degrees, and nothing appears unless DrawGeoCoordinates is on.
    const bool draw = GridLongitudeStep > 0 &&
                      (DrawGeoCoordinates || (DrawQTHLocatorLines && GridLatitudeStep <= GU_DEGREE));
    if (draw) {
        const int pieces = std::max(2, Projection.Segments);
        const qint64 half = 180 * GU_DEGREE;
        // Ends before +180°, which is the same meridian as -180°. A step of 20 degrees gives 18
        // lines, each running from the north pole to the south pole.
        for (qint64 lon = -half; lon < half; lon += GridLongitudeStep) {
            TGlobeChain line;
            for (int i = 0; i <= pieces; ++i)
                line.push_back(
                    {qint32(lon), qint32(90 * GU_DEGREE - qint64(180) * GU_DEGREE * i / pieces), 0});
            // With locator lines alone, only meridians a multiple of two degrees from -180° are
            // grey; the finer ones between them keep the colour of the pen.
            drawGridLine(line, DrawGeoCoordinates || (lon + half) % (2 * GU_DEGREE) == 0);
        }
        if (GridLatitudeStep > 0) {
            // Each parallel is drawn as two halves from 0° outwards, to the east and to the west.
            // Stopping just short of 180° keeps the end of each half on its own side of the seam.
            const qint64 edge = 179 * GU_DEGREE + qint64(0.99999 * GU_DEGREE);
            for (qint64 lat = 0; lat <= 90 * GU_DEGREE; lat += GridLatitudeStep) {
                const bool gray = DrawGeoCoordinates || lat % GU_DEGREE == 0;
                for (const qint64 signedLat : {lat, -lat}) {
                    for (const int side : {1, -1}) {
                        TGlobeChain line;
                        for (int i = 0; i <= pieces; ++i)
                            line.push_back({qint32(side * edge * i / pieces), qint32(signedLat), 0});
                        drawGridLine(line, gray);
                    }
                    // The equator has no mirror image; without this it would be drawn twice.
                    if (lat == 0)
                        break;
                }
            }
        }
    }
    fPainter->restore();
}

void TGlobe4::PaintScaleBar()
{
    QPainter *p = fPainter;
    if (!p)
        return;
    p->save();
    const QColor red(255, 0, 0);
    p->setPen(red);
    p->setBrush(red);
    p->setBackgroundMode(Qt::TransparentMode);
    // The bar is one inch long and starts 150 pixels from the right edge: at 96 pixels per inch
    // and a width of 800 it runs from 650 to 746.
    const int x = fWidth - 150, y = fHeight - 50;
    const int l = qRound(PixelsPerInch);
    const QFontMetrics metrics(p->font());
    const auto centred = [&](int at, const QString &text) {
        p->drawText(QPoint(at - metrics.horizontalAdvance(text) / 2, y + metrics.ascent()), text);
    };
    // The number is the distance one inch stands for at the projection's scale, rounded to whole
    // kilometres.
    const qint64 km = qRound64(double(Projection.GlobeUnitsPerInch(PixelsPerInch)) /
                               UnitFactor(TGlobeUnitTypes::Kilometer));
    centred(x, QStringLiteral("0"));
    centred(x + l, QStringLiteral("%1 %2").arg(km).arg(UnitsToStr(TGlobeUnitTypes::Kilometer)));
    p->drawPolyline(
        QPolygon({QPoint(x, y + 16), QPoint(x, y + 20), QPoint(x + l, y + 20), QPoint(x + l, y + 15)}));
    p->restore();
}

void TGlobe4::PaintGreyLine(QImage &image, int step)
{
    // UtcClock goes first, so the shading follows the program's own time; the system clock serves
    // only when no clock is set.
    const TGreyLineSun sun = GreyLineSun(UtcClock ? UtcClock() : QDateTime::currentDateTimeUtc());
    ShadeGreyLine(image, Projection, sun, NightColor, GreyLineColor, step);
}

void TGlobe4::RenderToCanvas(QPainter &target, const QRect &rect, bool buffered)
{
    // A handler called from the drawing below may come back here. A nested call would take the
    // temporary view for the real one, so it is refused.
    if (fRendering || rect.width() <= 0 || rect.height() <= 0)
        return;
    fRendering = true;
    const TGlobeProjection saved = Projection;
    const quint32 options = GlobeOptions;
    const int width = fWidth, height = fHeight;
    const double ppi = PixelsPerInch;
    // Puts the view back on every way out, also after an exception. It runs after OnPaint at the
    // end, so that handler still sees the target's size and scale.
    struct TRestore {
        TGlobe4 &m;
        TGlobeProjection projection;
        quint32 options;
        int width, height;
        double ppi;
        ~TRestore()
        {
            m.Projection = projection;
            m.GlobeOptions = options;
            m.fWidth = width;
            m.fHeight = height;
            m.PixelsPerInch = ppi;
            m.fRendering = false;
        }
    } restore{*this, saved, options, width, height, ppi};
    // MouseMove sets fInterrupted only with this option, and an interruption would leave objects
    // out of the result.
    GlobeOptions &= ~quint32(goInterruptable);
    // the same view, fitted into the target rectangle
    const double ratio = std::min(double(rect.width()) / width, double(rect.height()) / height);
    Projection.ScaleFactor *= ratio;
    // The spare room is split evenly between both sides. For 800 by 600 into 1600 by 1000 the
    // ratio is 1.667 and the map takes 1333 by 1000, so 133 pixels stay free left and right; an
    // origin at 400 moves to 667 + 133 = 800.
    Projection.XOrigin = Projection.XOrigin * ratio + (rect.width() - width * ratio) / 2;
    Projection.YOrigin = Projection.YOrigin * ratio + (rect.height() - height * ratio) / 2;
    fWidth = rect.width();
    fHeight = rect.height();
    // The target's resolution decides the kilometres per inch, and with them the locator grid
    // step.
    if (target.device())
        PixelsPerInch = target.device()->logicalDpiX();
    // Both ways leave out the scale bar and the grey line. The buffer is an opaque image copied in
    // one go; drawing directly needs the translation and the clip to stay inside `rect`.
    if (buffered) {
        QImage buffer(rect.size(), QImage::Format_RGB32);
        {
            QPainter painter(&buffer);
            paintPicture(painter, nullptr, TOverlays::None);
        }
        target.drawImage(rect.topLeft(), buffer);
    } else {
        target.save();
        target.translate(rect.topLeft());
        target.setClipRect(QRect(QPoint(0, 0), rect.size()));
        paintPicture(target, nullptr, TOverlays::None);
        target.restore();
    }
    if (OnPaint)
        OnPaint();
}

// --- drawing ---

QPen TGlobe4::ToPen(const TGlobePen &given) const
{
    // the far side of a transparent globe is drawn in its own pen
    const TGlobePen &pen = Projection.Transparent ? TransparentPen : given;
    if (pen.Style == quint8(TGlobePenStyle::Clear))
        return QPen(Qt::NoPen);
    QPen q(ToQColor(pen.Color));
    // Rounded to whole pixels and at least one, so a pen given in kilometres stays visible when
    // zoomed far out: 0.3 pixels become 1 and 2.6 become 3.
    q.setWidthF(std::max(1.0, std::round(UnitToPixels(pen.Width, pen.Unit))));
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine};
    q.setStyle(pen.Style < 5 ? styles[pen.Style] : Qt::SolidLine);
    if (q.widthF() <= 1.0)
        q.setWidth(0); // cosmetic: the fast one-pixel line
    return q;
}

QBrush TGlobe4::ToBrush(const TGlobeBrush &given) const
{
    const TGlobeBrush &brush = Projection.Transparent ? TransparentBrush : given;
    static constexpr Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                                Qt::VerPattern,   Qt::FDiagPattern,    Qt::BDiagPattern,
                                                Qt::CrossPattern, Qt::DiagCrossPattern};
    // The style is an index into the table; 8 and above fall back to a solid fill.
    return QBrush(ToQColor(brush.Color), brush.Style < 8 ? styles[brush.Style] : Qt::SolidPattern);
}

double TGlobe4::UnitToPixels(double value, TGlobeUnitTypes unit) const
{
    if (unit == TGlobeUnitTypes::Pixel)
        return value;
    // ScaleFactor is in pixels per globe unit, so the value is turned into globe units first and
    // then scaled. Sizes other than pixels therefore may grow and shrink with the zoom.
    return UnitToGlobeUnits(value, unit, Projection.ScaleFactor) * Projection.ScaleFactor;
}

double TGlobe4::GlobeUnitsToUnit(double value, TGlobeUnitTypes unit) const
{
    return ::GlobeUnitsToUnit(value, unit, Projection.ScaleFactor);
}

double TGlobe4::FontPixelHeight(const TGlobeFont &font) const
{
    // Only the amount of the size counts, as a font size may be negative.
    double h = std::abs(UnitToPixels(font.Size, font.Unit));
    if (fMaxTextHeight > 0)
        h = std::min(h, double(MaxTextHeight()));
    return h;
}

QFont TGlobe4::ToFont(const TGlobeFont &font, double *pixelHeight) const
{
    // The caller receives the height before rounding so that it can drop text that is too small.
    // The font itself is at least one pixel high, since setPixelSize does not accept 0: a height
    // of 0.4 is reported as 0.4 but gives a font of 1.
    const double h = FontPixelHeight(font);
    if (pixelHeight)
        *pixelHeight = h;
    QFont q(font.Name);
    q.setPixelSize(std::max(1, int(std::lround(h))));
    // Style is a set of bits, so 5 means bold and underlined.
    q.setBold(font.Style & 1);
    q.setItalic(font.Style & 2);
    q.setUnderline(font.Style & 4);
    q.setStrikeOut(font.Style & 8);
    return q;
}

bool TGlobe4::StatusColor(int status, TColorValue &colour) const
{
    // For any other status `colour` is left as it was, and the caller keeps its own.
    switch (status) {
    case 2:
        colour = NeededLineColor;
        return true;
    case 3:
        colour = WorkedLineColor;
        return true;
    case 4:
        colour = ConfirmedLineColor;
        return true;
    default:
        return false;
    }
}

// Turns chains into one screen path, used for drawing and by ObjectAt, so what the mouse finds
// matches what is shown. Models with a horizon cut lines where they go out of sight; cylindrical
// ones handle the seam opposite the centre. With the odd-even rule a chain inside another becomes
// a hole.
QPainterPath TGlobe4::ChainPath(const std::vector<TGlobeChain> &chains, bool closed) const
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const TGlobeProjection &prj = Projection;
    if (prj.ScaleFactor <= 0)
        return path;
    const bool cylindrical = prj.Model().Cylindrical();
    QPolygonF piece;
    const auto flushLine = [&] {
        // One point alone makes no line and is dropped.
        if (piece.size() >= 2)
            path.addPolygon(piece);
        piece.clear();
    };
    for (const auto &chain : chains) {
        if (chain.empty())
            continue;
        piece.clear();
        piece.reserve(qsizetype(chain.size()) + 1);
        if (!cylindrical) {
            // an area wholly out of sight would otherwise be drawn along the horizon
            bool seen = !closed;
            for (const auto &point : chain) {
                QPointF s;
                // For an area, hidden points are asked for as well and come out along the horizon,
                // which keeps the outline whole. For a line a hidden point ends the piece: with
                // points 1, 2, 4 and 5 in view and 3 hidden, two pieces remain, 1 to 2 and 4 to 5.
                if (prj.GlobeToScreen(point, s, closed)) {
                    piece << s;
                    // Asked again without hidden points, because the first answer does not tell
                    // whether the point is really in view. One visible point is enough.
                    if (!seen)
                        seen = prj.GlobeToScreen(point, s, false);
                } else if (!closed) {
                    flushLine();
                }
            }
            if (!closed)
                flushLine();
            else if (!piece.isEmpty() && seen) {
                path.addPolygon(piece);
                path.closeSubpath();
            }
            continue;
        }
        // the cylindrical models: longitudes relative to the centre, followed without a jump across the
        // seam; an area that reaches over it is drawn again one turn to the other side
        std::vector<QPointF> turned;
        turned.reserve(chain.size());
        double minLon = 0, maxLon = 0;
        for (const auto &point : chain) {
            double rlon = 0, rlat = 0;
            prj.Rotate(GUToDeg(point.Lon) * M_PI / 180.0, GUToDeg(point.Lat) * M_PI / 180.0, rlon, rlat);
            if (!turned.empty()) {
                const double prev = turned.back().x();
                // A line that jumps by more than half a turn has crossed the seam. What was
                // collected is put out and a new piece begins at the current point, so no stroke
                // runs across the whole map.
                if (!closed && std::abs(rlon - prev) > M_PI) {
                    for (const QPointF &t : turned) {
                        double x = 0, y = 0;
                        prj.RotatedToPlane(t.x(), t.y(), x, y);
                        piece << prj.PlaneToScreen(x, y);
                    }
                    flushLine();
                    turned.clear();
                } else {
                    // For an area, full turns are added instead until the step is at most half a
                    // turn: after 170° a point at -170° becomes 190°. The outline stays in one
                    // piece but may reach beyond ±180°.
                    while (rlon - prev > M_PI)
                        rlon -= 2 * M_PI;
                    while (rlon - prev < -M_PI)
                        rlon += 2 * M_PI;
                }
            }
            minLon = turned.empty() ? rlon : std::min(minLon, rlon);
            maxLon = turned.empty() ? rlon : std::max(maxLon, rlon);
            turned.emplace_back(rlon, rlat);
        }
        // An outline from 170° to 190° is drawn a second time from -190° to -170°, so each edge of
        // the map shows its share; the clip in PaintLayers cuts off the rest. Open lines were
        // split above and need only the shift of 0.
        std::vector<double> shifts{0.0};
        if (closed && minLon < -M_PI)
            shifts.push_back(2 * M_PI);
        if (closed && maxLon > M_PI)
            shifts.push_back(-2 * M_PI);
        for (const double shift : shifts) {
            for (const QPointF &t : turned) {
                double x = 0, y = 0;
                prj.RotatedToPlane(t.x() + shift, t.y(), x, y);
                piece << prj.PlaneToScreen(x, y);
            }
            if (closed) {
                if (!piece.isEmpty()) {
                    path.addPolygon(piece);
                    path.closeSubpath();
                }
                piece.clear();
            } else {
                flushLine();
            }
        }
    }
    // an area round the hidden centre lies outside its outline on the map: the ring up to the horizon
    if (closed && prj.Model().HasHorizon() && !path.isEmpty() && ChainsContain(chains, prj.HiddenCentre())) {
        // Under the odd-even rule the added circle turns the area inside out: the space between
        // its outline and the horizon is filled, and the inside of the outline stays free.
        const double r = prj.Model().HorizonRadius() * prj.ScaleFactor;
        path.addEllipse(QPointF(prj.XOrigin, prj.YOrigin), r, r);
    }
    return path;
}

void TGlobe4::DrawChains(const std::vector<TGlobeChain> &chains, bool closed)
{
    if (!fPainter)
        return;
    if (!closed) {
        // drawPath would fill an open path with the current brush as if it were closed, so the
        // brush is taken away and put back for the caller.
        const QBrush keep = fPainter->brush();
        fPainter->setBrush(Qt::NoBrush);
        fPainter->drawPath(ChainPath(chains, false));
        fPainter->setBrush(keep);
        return;
    }
    fPainter->drawPath(ChainPath(chains, true));
}

void TGlobe4::DrawPolygon(const TGlobeChain &points)
{
    DrawChains({points}, true);
}

void TGlobe4::DrawPolyline(const TGlobeChain &points)
{
    DrawChains({points}, false);
}

void TGlobe4::DrawTextAt(qint32 lon, qint32 lat, TGlobeUnitTypes unit, const QString &text)
{
    QPointF at;
    if (!fPainter || !Projection.GlobeToScreen({lon, lat, 0}, at))
        return;
    // Family and size come from the painter's current font, the style from Font. pointSize is -1
    // for a font set in pixels, and Font.Size is used then.
    TGlobeFont font = Font;
    font.Name = fPainter->font().family();
    font.Size = qint16(fPainter->font().pointSize() > 0 ? fPainter->font().pointSize() : Font.Size);
    font.Unit = unit;
    double height = 0;
    const QFont q = ToFont(font, &height);
    if (height < MinTextHeight())
        return;
    fPainter->save();
    fPainter->setFont(q);
    fPainter->setBackgroundMode(Qt::TransparentMode);
    // The point is the left end of the baseline, so the text stands above it.
    fPainter->drawText(at, text);
    fPainter->restore();
}

void TGlobe4::DrawCircle(const TGlobePoint &centre, double radius, int segments)
{
    // Fewer than 3 points make no area; a count out of range becomes 36, one point every ten
    // degrees.
    if (segments < 3 || segments > 360)
        segments = 36;
    // points at the given distance in every direction round the centre
    const double d = radius / GU_EARTH_RADIUS;
    const double lat1 = GUToDeg(centre.Lat) * M_PI / 180.0, lon1 = GUToDeg(centre.Lon) * M_PI / 180.0;
    TGlobeChain ring;
    for (int i = 0; i < segments; ++i) {
        // b is the bearing from north, clockwise, and d the radius as an angle at the globe's
        // centre. From the equator with d = 10° and b = 0, lat2 is asin(sin 10°) = 10° N. The
        // first point is not repeated, as DrawPolygon closes the ring.
        const double b = 2 * M_PI * i / segments;
        const double lat2 =
            std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(b));
        const double lon2 = lon1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(lat1),
                                              std::cos(d) - std::sin(lat1) * std::sin(lat2));
        ring.push_back(PointFromDegrees(lon2 * 180.0 / M_PI, lat2 * 180.0 / M_PI));
    }
    DrawPolygon(ring);
}

// Draws evenly spaced points in longitude and latitude, which is not the shortest path on the
// globe; DrawGreatCircle gives that.
void TGlobe4::DrawLine(const TGlobePoint &p1, const TGlobePoint &p2, int steps)
{
    if (steps <= 0)
        steps = 1;
    // Held in 64 bits, since the difference of two 32-bit longitudes can overflow. From 170° to
    // -170° it is -340°, which the correction below turns into 20°; FoldLongitude then brings the
    // points past 180° back into range.
    qint64 dLon = qint64(p2.Lon) - p1.Lon;
    const qint64 ninety = 90 * GU_DEGREE;
    // both beyond ±90° on opposite sides: the short way across the 180° meridian
    if ((p1.Lon > ninety && p2.Lon < -ninety) || (p1.Lon < -ninety && p2.Lon > ninety))
        dLon += dLon > 0 ? -2 * qint64(GU_MAX_LONGITUDE) : 2 * qint64(GU_MAX_LONGITUDE);
    TGlobeChain line;
    for (int i = 0; i <= steps; ++i)
        line.push_back({qint32(FoldLongitude(p1.Lon + dLon * i / steps)),
                        qint32(p1.Lat + (qint64(p2.Lat) - p1.Lat) * i / steps), 0});
    DrawPolyline(line);
}

void TGlobe4::DrawGreatCircle(const TGlobePoint &p1, const TGlobePoint &p2, int mode)
{
    // GreatCirclePoints gives no points for an angle under a degree; one straight piece stands in
    // for the path then.
    const TGlobeChain points = GreatCirclePoints(p1, p2, mode);
    if (points.empty())
        DrawLine(p1, p2, 1);
    else
        DrawPolyline(points);
}

// --- view ---

qint64 TGlobe4::KilometersPerInch() const
{
    // The fraction is dropped, so 49.9 counts as 49 and still selects the finest locator step.
    return qint64(double(Projection.GlobeUnitsPerInch(PixelsPerInch)) /
                  UnitFactor(TGlobeUnitTypes::Kilometer));
}

// Takes a rectangle in plane units measured from the top left corner of the client area, that is
// pixels divided by the present scale. It does not ask for a redraw; MouseUp and ZoomToObject do
// so afterwards.
void TGlobe4::ZoomToArea(double x, double y, double width, double height)
{
    if (width == 0 || height == 0) {
        Projection.ScaleFactor = 0;
        return;
    }
    // The smaller ratio keeps the whole rectangle in view. The result is held to 3 pixels per
    // globe unit, then to the zoom limits when they form a range.
    double scale = std::min(fHeight / height, fWidth / width);
    scale = std::min(scale, 3.0);
    if (Projection.MaxZoom > Projection.MinZoom)
        scale = std::clamp(scale, Projection.MinZoom, Projection.MaxZoom);
    const double side = std::max(fWidth, fHeight);
    // Applied last, so it wins over the zoom limits: the longer side of the view must not span
    // more globe units than a signed 32-bit number holds.
    if (side / scale > 2147483647.0)
        scale = side / 2147483647.0;
    const double s = Projection.ScaleFactor;
    if (scale == s || s <= 0 || !std::isfinite(scale) || scale <= 0) {
        UpdateScrollBars();
        return;
    }
    // the rectangle's centre on the plane, then put at the middle of the client area
    const double cx = x + width / 2 - Projection.XOrigin / s;
    const double cy = Projection.YOrigin / s - (y + height / 2);
    Projection.ScaleFactor = scale;
    Projection.XOrigin = fWidth / 2.0 - cx * scale;
    Projection.YOrigin = fHeight / 2.0 + cy * scale;
    fExtentWidth = fWidth / scale;
    fExtentHeight = fHeight / scale;
    if (OnZoomed && !fLoading)
        OnZoomed();
    UpdateScrollBars();
}

void TGlobe4::PanBy(double dx, double dy)
{
    if (dx != 0 || dy != 0) {
        // The offsets are in plane units and move the view, so the origin goes the other way: a
        // positive dx shows what lies further right, a positive dy what lies further down.
        Projection.XOrigin -= dx * Projection.ScaleFactor;
        Projection.YOrigin -= dy * Projection.ScaleFactor;
        if (OnPanned && !fLoading)
            OnPanned();
    }
    UpdateScrollBars();
    RequestRedraw();
}

void TGlobe4::SetCenterPoint(qint64 lon, qint64 lat)
{
    // Longitudes beyond the 180° meridian are folded back. The caller asks for the redraw, as
    // LocateToObject does.
    Projection.SetCenter(GUToDeg(FoldLongitude(lon)), GUToDeg(lat));
}

void TGlobe4::LocateToObject(const TGeoDataObject &object)
{
    const TGlobePoint c = object.Centre();
    SetCenterPoint(c.Lon, c.Lat);
    RequestRedraw();
}

void TGlobe4::ZoomToObject(const TGeoDataObject &object)
{
    // The origin goes to the middle first, so that the point SetCenterPoint turns to ends up in
    // the centre of the window.
    Projection.XOrigin = fWidth / 2.0;
    Projection.YOrigin = fHeight / 2.0;
    const TGlobeRect r = object.Bounds();
    // A single point, or a line straight along a meridian or parallel, has no area to fit; it is
    // centred and the scale stays.
    if (r.Width > 0 && r.Height > 0) {
        // the rectangle's size on the plane near the centre: degrees of arc at the globe's radius
        const double w = double(r.Width) / GU_DEGREE * M_PI / 180.0 * GU_EARTH_RADIUS *
                         std::cos(GUToDeg(r.Y + r.Height / 2) * M_PI / 180.0);
        const double h = double(r.Height) / GU_DEGREE * M_PI / 180.0 * GU_EARTH_RADIUS;
        const double s = Projection.ScaleFactor > 0 ? Projection.ScaleFactor : 1.0;
        Projection.ScaleFactor = s;
        // The rectangle lies centred on the origin, so ZoomToArea finds cx = cy = 0 and leaves the
        // origin in the middle. Near a pole the cosine can bring the width close to 0; the least
        // width of 1 avoids the case of an empty rectangle, which would set the scale to 0.
        ZoomToArea(Projection.XOrigin / s - std::max(w, 1.0) / 2, Projection.YOrigin / s - h / 2,
                   std::max(w, 1.0), h);
    }
    LocateToObject(object);
}

TGlobeView TGlobe4::GetView() const
{
    // Rotations are kept in whole globe units, so SetView brings them back to within half a unit;
    // scale and origin come back exactly.
    return {Projection.ScaleFactor,
            Projection.XOrigin,
            Projection.YOrigin,
            qRound64(Projection.XRotation * GU_DEGREE),
            qRound64(Projection.YRotation * GU_DEGREE),
            qRound64(Projection.ZRotation * GU_DEGREE)};
}

void TGlobe4::SetView(const TGlobeView &view)
{
    Projection.ScaleFactor = view.ScaleFactor;
    Projection.XOrigin = view.XOrigin;
    Projection.YOrigin = view.YOrigin;
    Projection.XRotation = GUToDeg(view.XRotation);
    Projection.YRotation = GUToDeg(view.YRotation);
    Projection.ZRotation = GUToDeg(view.ZRotation);
    RequestRedraw();
}

// --- mouse ---

void TGlobe4::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos,
                        bool doubleClick)
{
    // Pressing any button during a zoom drag cancels it, and the view does not change.
    if (fMouse == MouseState::Zooming) {
        fMouse = MouseState::Idle;
        RequestRedraw();
        return;
    }
    if (doubleClick || (modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)))
        return;
    // Tested before rotation, so zooming wins when both are set to the same button.
    if (button == MouseZoomButton) {
        fMouse = MouseState::Zooming;
        fZoomStart = fZoomEnd = pos;
        return;
    }
    // Rotation starts only on the globe itself. The anchor is the globe point that MouseMove keeps
    // under the cursor.
    if (button == MouseRotateButton && Projection.ScreenToGlobe(pos, fRotateAnchor))
        fMouse = MouseState::Rotating;
}

void TGlobe4::MouseMove(const QPoint &pos)
{
    // Matters when events are handled while a picture is being painted; paintLayerPass reads the
    // flag before its next object.
    if (GlobeOptions & goInterruptable && fPainting)
        fInterrupted = true;
    if (fMouse == MouseState::Zooming) {
        fZoomEnd = pos;
        return;
    }
    if (fMouse != MouseState::Rotating)
        return;
    TGlobePoint current;
    if (!Projection.ScreenToGlobe(pos, current))
        return;
    // The difference between the anchor and the point now under the cursor is what the globe must
    // turn. It is folded so that crossing the 180° meridian stays a small step: 179° less -179° is
    // 358° and becomes -2°.
    const double dLat = GUToDeg(qint64(fRotateAnchor.Lat) - current.Lat);
    const double dLon = GUToDeg(FoldLongitude(qint64(fRotateAnchor.Lon) - current.Lon));
    if (dLat == 0 && dLon == 0)
        return;
    // The tilt stops at the poles, while the turn about the axis wraps: 179° and 2° more give
    // -179°. It goes through globe units because FoldLongitude works in them.
    Projection.XRotation = std::clamp(Projection.XRotation + dLat, -90.0, 90.0);
    Projection.YRotation = GUToDeg(FoldLongitude(qRound64((Projection.YRotation + dLon) * GU_DEGREE)));
    RequestRedraw();
}

void TGlobe4::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos,
                      bool doubleClick)
{
    if (fMouse == MouseState::Zooming) {
        fMouse = MouseState::Idle;
        fZoomEnd = pos;
        const int w = fZoomEnd.x() - fZoomStart.x(), h = fZoomEnd.y() - fZoomStart.y();
        const double s = Projection.ScaleFactor;
        // Only a drag of at least 10 pixels to the right and down zooms; any other just ends the
        // zoom. Dividing by the scale gives the plane units ZoomToArea expects.
        if (w >= 10 && h >= 10 && s > 0)
            ZoomToArea(fZoomStart.x() / s, fZoomStart.y() / s, w / s, h / s);
        RequestRedraw();
        return;
    }
    fMouse = MouseState::Idle;
    const bool plain =
        !doubleClick && !(modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier));
    if (button != MouseSelectButton && button != Qt::LeftButton)
        return;
    TGlobeLayer *layer = nullptr;
    TGeoDataObject *object = ObjectAt(pos, &layer);
    TGeoDataObject *before = fLayers.Selected();
    // A plain click off every object passes nullptr and so clears the selection. With
    // goMultiSelect, Ctrl and a click on the selected object clears it, on another object moves
    // it; at most one stays selected.
    if (button == MouseSelectButton && plain)
        fLayers.SetSelected(object);
    else if (button == MouseSelectButton && (GlobeOptions & goMultiSelect) &&
             (modifiers & Qt::ControlModifier) && object)
        fLayers.SetSelected(before == object ? nullptr : object);
    if (fLayers.Selected() != before) {
        if (OnObjectSelectChange)
            OnObjectSelectChange();
        RequestRedraw();
    }
    // Reported for the left button whatever the modifiers and whichever button selects.
    // fClickedLayer is set only while the handler runs and then gets its former value back.
    if (object && button == Qt::LeftButton && OnObjectClick) {
        const QScopedValueRollback<TGlobeLayer *> clicked(fClickedLayer, layer);
        OnObjectClick(object);
    }
}

TGeoDataObject *TGlobe4::ObjectAt(const QPointF &pos, TGlobeLayer **layerOfObject)
{
    if (layerOfObject)
        *layerOfObject = nullptr;
    const qint64 altitude = Projection.Altitude();
    // Layers and objects are searched from last to first, the reverse of the drawing order, so the
    // topmost object wins. A layer must be enabled as well as shown.
    for (auto it = fLayers.Layers.rbegin(); it != fLayers.Layers.rend(); ++it) {
        TGlobeLayer &layer = **it;
        if (!layer.ShownAt(altitude) || !layer.Enabled || !layer.Objects || !layer.Objects->Active())
            continue;
        for (int i = layer.Objects->Count() - 1; i >= 0; --i) {
            TGeoDataObject *o = layer.Objects->Object(i);
            if (!o || o->Hidden)
                continue;
            bool hit = false;
            if (!o->HasChains()) {
                QPointF at;
                // A point object is hit within 4 pixels of its location.
                hit = Projection.GlobeToScreen(o->Location, at) && QLineF(at, pos).length() <= 4;
            } else {
                const QPainterPath path = ChainPath(o->Chains, o->Closed);
                // A line has no area, so it is widened to a band of 6 pixels, 3 on each side. An
                // area is hit anywhere inside except in its holes.
                hit = o->Closed ? path.contains(pos)
                                : QPainterPathStroker(QPen(Qt::black, 6)).createStroke(path).contains(pos);
            }
            if (hit) {
                if (layerOfObject)
                    *layerOfObject = &layer;
                return o;
            }
        }
    }
    return nullptr;
}

// --- files ---

bool TGlobe4::searchDataFile(const QString &name, QString &path) const
{
    const QString dataDir = withSlash(fDataDirectory.trimmed());
    // The first candidate that exists wins: the name as given, then the data directory, or the
    // program folder when none is set, and last the program's Maps folder.
    QStringList candidates{name};
    const qsizetype maps = name.toUpper().indexOf(QLatin1String("MAPS"));
    // Skips "MAPS" and the separator after it, so a path from another machine is looked up below
    // the data directory: "C:\Maps\world.lyr" gives "world.lyr", and folders below Maps are kept.
    if (maps >= 0)
        candidates << (dataDir + name.mid(maps + 5)).left(255);
    const QString program = withSlash(ProgramFolder.isEmpty() ? ProgramDir() : ProgramFolder);
    const QString dir = dataDir.isEmpty() ? program : dataDir;
    candidates << dir + name << dir + fileNamePart(name) << program + "Maps/" + fileNamePart(name);
    for (const QString &c : candidates) {
        const QString found = existingFile(c);
        if (!found.isEmpty()) {
            path = found;
            return true;
        }
    }
    path.clear();
    return false;
}

bool TGlobe4::FindDataFile(const QString &name, QString &path)
{
    if (searchDataFile(name, path))
        return true;
    if (!OnFileNotFound)
        return false;
    QString other = name;
    bool retry = false;
    // The handler may put another name in `other` and ask for a retry. There is just one, so a
    // handler that keeps asking cannot cause an endless loop.
    OnFileNotFound(other, retry);
    return retry && searchDataFile(other, path);
}

// Returns the new layer's index, or -1 when no file is found. A file that is found but cannot be
// read still gives a layer, with a warning in the log.
int TGlobe4::AddLayerFromFile(const QString &name)
{
    QString path;
    if (!FindDataFile(name, path))
        return -1;
    auto layer = std::make_unique<TGlobeLayer>();
    layer->Name = QFileInfo(path).completeBaseName();
    const QString ext = QFileInfo(path).suffix().toLower();
    std::unique_ptr<TGlobeObjectSource> source;
    bool opened = true;
    if (ext == u"lyr") {
        auto reader = std::make_unique<TGlobeLYRReader>();
        // DoProgress returns true when the handler wants to abort, and that answer is passed on to
        // the reader.
        reader->Progress = [this](int kind, const QString &text) { return DoProgress(kind, text); };
        opened = reader->Open(path);
        source = std::move(reader);
    } else if (ext == u"shp") {
        auto reader = std::make_unique<TGlobeSHPReader>();
        opened = reader->Open(path);
        source = std::move(reader);
    } else if (ext == u"mif") {
        auto reader = std::make_unique<TGlobeMIFReader>();
        opened = reader->Open(path);
        source = std::move(reader);
    } else {
        // Any other extension gives an in-memory source that keeps only the path; nothing is read
        // from the file here.
        source = std::make_unique<TGlobeMemoryObjectSource>();
        source->Filename = path;
    }
    if (!opened)
        qCWarning(lcMap) << "layer" << path << "has no objects:" << source->ErrorString;
    // the reader is announced first and then activated, so listeners see both steps
    source->SetActive(false);
    // Ownership moves to the layer on the next line, so a plain pointer is kept for the activation
    // after AddLayer. Only AddLayer connects the callbacks; activating earlier would reach no
    // listener.
    TGlobeObjectSource *reader = source.get();
    layer->SetSource(std::move(source));
    const int index = AddLayer(std::move(layer));
    reader->SetActive(true);
    return index;
}

bool TGlobe4::DoProgress(int kind, const QString &text)
{
    bool abort = false;
    if (OnProgress)
        OnProgress(kind, text, abort);
    return abort;
}

void TGlobe4::ClearEnvironment()
{
    EnvironmentFile.clear();
    // Removed one at a time through RemoveLayer, so each is announced; going from the end keeps
    // the remaining indexes valid.
    while (fLayers.Count() > 0)
        RemoveLayer(fLayers.Count() - 1);
    fLayers.GlobalPresenters.clear();
    RequestRedraw();
}

// --- layers and their announcements ---

void TGlobe4::attachSource(TGlobeObjectSource &source)
{
    source.OnCacheMemory = [this](qint64 bytes) { AddCacheMemory(bytes); };
    // Each use gets a higher number than the one before. ReduceCacheMemory sorts by it and takes
    // the object with the current number as the one in use.
    source.UseStamp = [this] { return ++fUseStamp; };
    source.OnObjectFree = [this](TGeoDataObject *object) {
        // a freed selection must not be drawn or reported again
        if (fLayers.Selected() == object)
            fLayers.SetSelected(nullptr);
        if (OnObjectFree)
            OnObjectFree(object);
        RequestRedraw();
    };
    source.OnActiveChange = [this, &source] {
        if (OnObjectSourceActiveChange)
            OnObjectSourceActiveChange(&source);
        RequestRedraw();
    };
}

int TGlobe4::AddLayer(std::unique_ptr<TGlobeLayer> layer)
{
    return fLayers.Add(std::move(layer));
}

void TGlobe4::RemoveLayer(int index)
{
    fLayers.Remove(index);
}

void TGlobe4::announceLayers()
{
    // layers put straight into the store are announced as well
    fLayers.OnAdded = [this](TGlobeLayer &layer) {
        if (OnLayerCreate)
            OnLayerCreate(&layer);
        // Looked at only after OnLayerCreate, so a source that the handler puts into the layer is
        // connected too.
        if (layer.Objects) {
            attachSource(*layer.Objects);
            if (OnObjectSourceCreate)
                OnObjectSourceCreate(layer.Objects.get());
        }
        RequestRedraw();
    };
    fLayers.OnRemoving = [this](TGlobeLayer &layer) {
        if (OnLayerFree)
            OnLayerFree(&layer);
        if (layer.Objects && OnObjectSourceFree)
            OnObjectSourceFree(layer.Objects.get());
        // The source is about to go with its objects, so their bytes leave the shared count, which
        // is kept from falling below 0.
        if (layer.Objects)
            fCacheMemory = std::max<qint64>(0, fCacheMemory - layer.Objects->CacheSize());
        RequestRedraw();
    };
}

// --- object cache ---

void TGlobe4::AddCacheMemory(qint64 bytes)
{
    fCacheMemory += bytes;
    // CacheCapacity is in units of 1024 bytes, and 0 or less means no limit. fReducing stops the
    // reports of objects being dropped from starting another reduction.
    if (CacheCapacity <= 0 || fReducing || fCacheMemory <= qint64(CacheCapacity) * 1024)
        return;
    if (OnReduceCacheMemory)
        OnReduceCacheMemory();
    const qint64 capacity = qint64(CacheCapacity) * 1024;
    // Goes a quarter below the limit, so the next object read does not cause another reduction at
    // once: a capacity of 1000 is 1024000 bytes and is reduced to 768000.
    ReduceCacheMemory(capacity - capacity * 25 / 100);
}

qint64 TGlobe4::ReduceCacheMemory(qint64 target)
{
    fReducing = true;
    // The total is counted afresh from the sources instead of trusting the running count, and
    // replaces it at the end.
    qint64 total = 0;
    std::vector<TGlobeObjectSource::TCachedObject> cached;
    for (const auto &layer : fLayers.Layers)
        if (layer->Objects) {
            total += layer->Objects->CacheSize();
            layer->Objects->CollectCached(cached);
        }
    std::stable_sort(cached.begin(), cached.end(),
                     [](const auto &a, const auto &b) { return a.LastUse < b.LastUse; });
    const TGeoDataObject *selected = fLayers.Selected();
    // Goes from the longest unused object to the latest and stops once the total is below the
    // target. Since some objects are passed over, the returned total can still be above it.
    for (const auto &c : cached) {
        if (total < target)
            break;
        // the object just read is in use by whoever asked for it; the selection is held by pointer
        if (c.LastUse == fUseStamp || c.Item == selected)
            continue;
        total -= c.Source->DropCached(c.Index);
    }
    fCacheMemory = total;
    fReducing = false;
    return total;
}

void TGlobe4::RecountCacheMemory()
{
    fCacheMemory = 0;
    for (const auto &layer : fLayers.Layers)
        if (layer->Objects)
            fCacheMemory += layer->Objects->CacheSize();
    // Adds nothing, but runs the check against the capacity. Picture ends with this, so objects
    // read during painting are dropped after it and not in the middle.
    AddCacheMemory(0);
}

// --- options and scroll bars ---

void TGlobe4::SetGlobeOptions(quint32 options)
{
    const quint32 old = GlobeOptions;
    GlobeOptions = options;
    // The exclusive or leaves the bits that changed; only the transparent background needs a new
    // window.
    if ((old ^ options) & goTransparentBackground) {
        // Switching transparency off also drops the background image, so the plain colour is
        // painted from then on.
        if (old & goTransparentBackground)
            BackgroundImage = QImage();
        if (OnRecreateWindow)
            OnRecreateWindow();
    }
    UpdateScrollBars();
    RequestRedraw();
}

void TGlobe4::SetScrollBars(TScrollStyle style)
{
    if (style == fScrollStyle)
        return;
    fScrollStyle = style;
    if (OnRecreateWindow)
        OnRecreateWindow();
    UpdateScrollBars();
}

void TGlobe4::fitToLimits(double xmin, double xmax, double ymin, double ymax)
{
    double &s = Projection.ScaleFactor;
    // The larger ratio makes the limits fill the window both ways: 800 pixels for an extent of
    // 1000 units need a scale of 0.8. UpdateScrollBars has made sure that the scale is above 0.
    const double need = std::max(fWidth / (xmax - xmin), fHeight / (ymax - ymin));
    if (s >= need)
        return;
    // zoom in about the middle of the view
    const double cx = (fWidth / 2.0 - Projection.XOrigin) / s;
    // Both centre values use the old scale, so they must be taken before `s`, a reference to
    // ScaleFactor, is changed.
    const double cy = (Projection.YOrigin - fHeight / 2.0) / s;
    s = need;
    Projection.XOrigin = fWidth / 2.0 - cx * s;
    Projection.YOrigin = fHeight / 2.0 + cy * s;
    fExtentWidth = fWidth / s;
    fExtentHeight = fHeight / s;
}

void TGlobe4::UpdateScrollBars()
{
    // RenderToCanvas has put in a temporary size and scale, which the scroll bars must not show.
    if (fRendering)
        return;
    const TGlobeProjection &p = Projection;
    double lonMin = -180, lonMax = 180, latMin = -90, latMax = 90;
    if (p.UseMinMaxLimits && p.MaxLongitude > p.MinLongitude && p.MaxLatitude > p.MinLatitude) {
        lonMin = std::max(lonMin, p.MinLongitude);
        lonMax = std::min(lonMax, p.MaxLongitude);
        latMin = std::max(latMin, p.MinLatitude);
        latMax = std::min(latMax, p.MaxLatitude);
    }
    // the extent on the plane: the limits' share of the world's width and height around the centre
    const double half = M_PI * GU_EARTH_RADIUS;
    // 180° of longitude equals half the globe's circumference and 90° of latitude a quarter, so
    // the plane is twice as wide as it is high.
    const double xmin = lonMin / 180 * half, xmax = lonMax / 180 * half;
    const double ymin = latMin / 180 * half, ymax = latMax / 180 * half;
    if (p.UseMinMaxLimits && p.ScaleFactor > 0)
        fitToLimits(xmin, xmax, ymin, ymax);
    // Read only now, because fitToLimits may just have raised it.
    const double s = p.ScaleFactor;
    const auto setBar = [](TScrollBarState &bar, bool visible, double docStart, double docEnd, double pos,
                           int page) {
        bar.Visible = visible;
        bar.Page = page;
        bar.Position = int(std::clamp(std::round(pos), -2e9, 2e9));
        // The range is stretched to hold the position, so a view panned off the map still has a
        // valid thumb. For a map from -500 to 500 in an 800 pixel window with XOrigin 400, the
        // position is -400, the minimum -500 and the maximum 500 - 800 = -300. The clamp keeps the
        // values within an int.
        bar.Min = int(std::clamp(std::round(std::min(docStart, pos)), -2e9, 2e9));
        bar.Max = int(std::clamp(std::round(std::max(docEnd - page, pos)), -2e9, 2e9));
    };
    const bool h = fScrollStyle == TScrollStyle::ssHorizontal || fScrollStyle == TScrollStyle::ssBoth;
    const bool v = fScrollStyle == TScrollStyle::ssVertical || fScrollStyle == TScrollStyle::ssBoth;
    if (s > 0 && std::isfinite(s)) {
        // in pixels: across from the plane's x, down from the plane's north
        setBar(fHorz, h, xmin * s, xmax * s, -p.XOrigin, fWidth);
        // Screen y grows downward, so the northern edge, ymax, becomes the start of the bar.
        setBar(fVert, v, -ymax * s, -ymin * s, -p.YOrigin, fHeight);
    } else {
        // Without a usable scale there is nothing to scroll; the bars keep their visibility and
        // page size with an empty range.
        fHorz = {h, 0, 0, fWidth, 0};
        fVert = {v, 0, 0, fHeight, 0};
    }
    if (OnScrollBarsChanged)
        OnScrollBarsChanged();
}

void TGlobe4::Scroll(Qt::Orientation bar, TScrollCode code, int trackPosition)
{
    const TScrollBarState &b = bar == Qt::Horizontal ? fHorz : fVert;
    int delta = 0;
    switch (code) {
    case TScrollCode::LineUp:
        delta = -b.LineStep();
        break;
    case TScrollCode::LineDown:
        delta = b.LineStep();
        break;
    case TScrollCode::PageUp:
        delta = -b.PageStep();
        break;
    case TScrollCode::PageDown:
        delta = b.PageStep();
        break;
    case TScrollCode::ThumbTrack:
        // The thumb gives an absolute position, so the step is its distance from the last one:
        // from -400 to -350 is 50 pixels. PanBy lowers XOrigin by 50, and UpdateScrollBars then
        // sets the position to -350.
        delta = trackPosition - b.Position;
        break;
    case TScrollCode::Other:
        return;
    }
    const double s = Projection.ScaleFactor;
    // The steps are in pixels and PanBy takes plane units, so they are divided by the scale, which
    // must not be 0.
    if (s <= 0)
        return;
    if (bar == Qt::Horizontal)
        PanBy(delta / s, 0);
    else
        PanBy(0, delta / s);
}
