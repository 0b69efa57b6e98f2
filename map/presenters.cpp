/*
 * Stores the drawing settings of map objects and draws the objects with them. Settings travel
 * either as a binary record, where the order of the fields is the format, or as a named element,
 * where a missing entry falls back to the current value; derived classes handle the common part
 * first and then add their own. Render takes its pens and brushes from the presenter, or from the
 * map for a selected object, and then draws the object's chains or a mark or text at its projected
 * position. CreatePresenter turns a stored class name into an empty presenter ready for loading.
 */
#include "map/presenters.h"

#include "map/globe_map.h"

#include <QFontMetricsF>

#include <cmath>

namespace {

// Restores the painter's pen, brush and font when the drawing of one object ends, also after an error.
class TPainterState {
public:
    // A null painter is accepted and then nothing is saved or restored.
    explicit TPainterState(QPainter *p) : fPainter(p)
    {
        if (fPainter)
            fPainter->save();
    }
    ~TPainterState()
    {
        if (fPainter)
            fPainter->restore();
    }
    // A copy would call restore a second time for a single save and undo a state that belongs to
    // the caller.
    TPainterState(const TPainterState &) = delete;
    TPainterState &operator=(const TPainterState &) = delete;

private:
    QPainter *fPainter;
};

// Saving and loading share these names, so a changed name also stops older elements from being
// found.
const QString kPointPen = QStringLiteral("PointPen");
const QString kPointBrush = QStringLiteral("PointBrush");
const QString kPointFont = QStringLiteral("PointFont");
const QString kTitleFont = QStringLiteral("TitleFont");

} // namespace

// --- common part ---

void TGlobePresenter::WriteRecord(TGlobeStreamWriter &w) const
{
    // The record holds no version of its own. TitleOffset is written in the wide form that
    // ReadRecord expects from version 1024 on.
    w.WriteInteger(PresenterID);
    w.WriteInteger(TitleOffset);
    w.WriteShortString(Name);
    w.WriteByte(TitleAlignment);
    w.WriteFont(TitleFont);
}

void TGlobePresenter::ReadRecord(TGlobeStreamReader &r)
{
    PresenterID = r.ReadInteger();
    // Versions 769 to 1023 hold the offset in the short form, and older ones have none, so there
    // TitleOffset keeps its value. Reading it regardless would shift each field that follows.
    if (r.Version >= 1024)
        TitleOffset = r.ReadInteger();
    else if (r.Version >= 769)
        TitleOffset = r.ReadShortInt();
    Name = r.ReadShortString();
    TitleAlignment = r.ReadByte();
    TitleFont = r.ReadFont();
}

void TGlobePresenter::SaveToElement(TEnvElement &e) const
{
    e.SetInt(QStringLiteral("PresenterID"), PresenterID);
    e.SetInt(QStringLiteral("TitleOffset"), TitleOffset);
    e.Set(QStringLiteral("Name"), Name);
    e.SetInt(QStringLiteral("TitleAlignment"), TitleAlignment);
    // Appended without looking for an earlier one, so the element should be a fresh one: saving
    // twice into it leaves two fonts.
    e.Children.push_back(FontElement(kTitleFont, TitleFont));
}

void TGlobePresenter::LoadFromElement(const TEnvElement &e)
{
    PresenterID = qint32(e.GetInt(QStringLiteral("PresenterID"), PresenterID));
    TitleOffset = qint32(e.GetInt(QStringLiteral("TitleOffset"), TitleOffset));
    Name = e.Get(QStringLiteral("Name"), Name);
    TitleAlignment = quint8(e.GetInt(QStringLiteral("TitleAlignment"), TitleAlignment));
    ReadFontElement(e.Child(kTitleFont), TitleFont);
}

// --- point presenter ---

void TPointPresenter::WriteRecord(TGlobeStreamWriter &w) const
{
    TGlobePresenter::WriteRecord(w);
    w.WriteByte(quint8(PointType));
    w.WriteByte(quint8(PointUnit));
    if (MaxPointSize > 0) {
        w.WriteInteger(-PointSize);
        w.WriteInteger(MaxPointSize);
    } else {
        w.WriteInteger(PointSize);
    }
    w.WriteSmallInt(SymbolIndex);
    w.WriteShortString(ImageName);
    w.WritePen(PointPen);
    w.WriteBrush(PointBrush);
    w.WriteFont(PointFont);
}

void TPointPresenter::ReadRecord(TGlobeStreamReader &r)
{
    TGlobePresenter::ReadRecord(r);
    // A byte beyond the last type becomes TriangleRight, which has to stay the highest value of
    // the enumeration for this limit to hold.
    PointType = TGlobePointType(std::min<int>(r.ReadByte(), int(TGlobePointType::TriangleRight)));
    PointUnit = UnitFromOrdinal(r.ReadByte());
    const qint32 size = r.ReadInteger();
    // The sign tells whether a maximum follows: -12 and then 40 gives PointSize 12 and
    // MaxPointSize 40, while 12 alone gives PointSize 12 without a maximum.
    if (size < 0) {
        // The smallest qint32 has no positive counterpart, so negating it would overflow; it is
        // read as 0.
        PointSize = size == std::numeric_limits<qint32>::min() ? 0 : -size;
        MaxPointSize = r.ReadInteger();
    } else {
        PointSize = size;
        MaxPointSize = 0;
    }
    SymbolIndex = r.ReadSmallInt();
    const QString image = r.ReadShortString();
    // The name is read in either case to keep the position in the stream, but an empty one leaves
    // the presenter's own in place.
    if (!image.isEmpty())
        ImageName = image;
    PointPen = r.ReadPen();
    PointBrush = r.ReadBrush();
    PointFont = r.ReadFont();
}

void TPointPresenter::SaveToElement(TEnvElement &e) const
{
    TGlobePresenter::SaveToElement(e);
    e.SetInt(QStringLiteral("PointType"), int(PointType));
    e.Set(QStringLiteral("PointUnit"), UnitsToStr(PointUnit));
    e.SetInt(QStringLiteral("PointSize"), PointSize);
    e.SetInt(QStringLiteral("MaxPointSize"), MaxPointSize);
    e.SetInt(QStringLiteral("SymbolIndex"), SymbolIndex);
    e.Set(QStringLiteral("ImageName"), ImageName);
    e.Children.push_back(PenElement(kPointPen, PointPen));
    e.Children.push_back(BrushElement(kPointBrush, PointBrush));
    e.Children.push_back(FontElement(kPointFont, PointFont));
}

void TPointPresenter::LoadFromElement(const TEnvElement &e)
{
    TGlobePresenter::LoadFromElement(e);
    // Limited while still a 64-bit number, before the cast, so neither a negative nor a huge value
    // can become an undefined type.
    PointType = TGlobePointType(std::clamp<qint64>(e.GetInt(QStringLiteral("PointType"), int(PointType)), 0,
                                                   int(TGlobePointType::TriangleRight)));
    try {
        if (e.Has(QStringLiteral("PointUnit")))
            PointUnit = StrToUnits(e.Get(QStringLiteral("PointUnit")));
    } catch (const std::runtime_error &) {
        // an unknown unit keeps the presenter's own
    }
    PointSize = qint32(e.GetInt(QStringLiteral("PointSize"), PointSize));
    MaxPointSize = qint32(e.GetInt(QStringLiteral("MaxPointSize"), MaxPointSize));
    SymbolIndex = qint16(e.GetInt(QStringLiteral("SymbolIndex"), SymbolIndex));
    ImageName = e.Get(QStringLiteral("ImageName"), ImageName);
    ReadPenElement(e.Child(kPointPen), PointPen);
    ReadBrushElement(e.Child(kPointBrush), PointBrush);
    ReadFontElement(e.Child(kPointFont), PointFont);
}

// The caller sets pen and brush beforehand. PointSize shapes just the geometric figures: a font
// symbol takes its size from PointFont, an image keeps its own, and a dot depends on the pen.
void TPointPresenter::drawPoint(TGlobe4 &map, const QPointF &at) const
{
    QPainter *p = map.Canvas();
    double size = map.UnitToPixels(PointSize, PointUnit);
    // MaxPointSize is in pixels, whatever PointUnit is, and stops a mark from growing without end
    // as the map is enlarged.
    if (MaxPointSize > 0)
        size = std::min(size, double(MaxPointSize));
    // Half the size, with a full size of at least one pixel. A size of 30 with a maximum of 20
    // gives 10, so a square of 20 by 20; a size of 0.4 gives 0.5.
    const double h = std::max(1.0, size) / 2;
    const double x = at.x(), y = at.y();
    switch (PointType) {
    case TGlobePointType::None:
        break;
    case TGlobePointType::FontSymbol: {
        double height = 0;
        const QFont font = map.ToFont(PointFont, &height);
        // A symbol less than a pixel high is left out.
        if (height < 1)
            break;
        // Only the low byte of the index counts, so the character is one of 0 to 255: 65 gives
        // "A", and so does 321.
        const QString symbol = QString(QChar(char16_t(quint8(SymbolIndex))));
        p->save();
        p->setFont(font);
        p->setPen(ToQColor(PointFont.Color));
        p->translate(at);
        // Angle is in tenths of a degree. QPainter turns clockwise for positive values, so the
        // minus sign makes an Angle of 900 a quarter turn counterclockwise.
        p->rotate(-PointFont.Angle / 10.0);
        const QRectF box = QFontMetricsF(font, p->device()).boundingRect(symbol);
        // The box is relative to the start of the baseline, so its left and top are taken off to
        // centre the visible glyph. A box with left 1, top -9, width 6 and height 10 is drawn from
        // (-4, 4) and covers -3 to 3 across and -5 to 5 down.
        p->drawText(QPointF(-box.width() / 2 - box.left(), -box.height() / 2 - box.top()), symbol);
        p->restore();
        break;
    }
    case TGlobePointType::Image: {
        // The image is loaded once per name. The name is noted before the attempt, so a missing
        // file is not searched for again at each drawing; a file changed under the same name is
        // not noticed either.
        if (fLoadedImage != ImageName) {
            fLoadedImage = ImageName;
            QString path;
            fImage = !ImageName.isEmpty() && map.FindDataFile(ImageName, path) ? QImage(path) : QImage();
        }
        if (!fImage.isNull())
            p->drawImage(QPointF(x - fImage.width() / 2.0, y - fImage.height() / 2.0), fImage);
        break;
    }
    case TGlobePointType::Dot:
        p->drawPoint(at);
        break;
    case TGlobePointType::Circle:
        p->drawEllipse(at, h, h);
        break;
    case TGlobePointType::Square:
        p->drawRect(QRectF(x - h, y - h, 2 * h, 2 * h));
        break;
    case TGlobePointType::Diamond:
        p->drawPolygon(
            QPolygonF({QPointF(x, y - h), QPointF(x + h, y), QPointF(x, y + h), QPointF(x - h, y)}));
        break;
    case TGlobePointType::TriangleUp:
        // Screen y grows downwards, so y - h is the top.
        p->drawPolygon(QPolygonF({QPointF(x, y - h), QPointF(x + h, y + h), QPointF(x - h, y + h)}));
        break;
    case TGlobePointType::TriangleDown:
        p->drawPolygon(QPolygonF({QPointF(x, y + h), QPointF(x - h, y - h), QPointF(x + h, y - h)}));
        break;
    case TGlobePointType::TriangleLeft:
        p->drawPolygon(QPolygonF({QPointF(x - h, y), QPointF(x + h, y - h), QPointF(x + h, y + h)}));
        break;
    case TGlobePointType::TriangleRight:
        p->drawPolygon(QPolygonF({QPointF(x + h, y), QPointF(x - h, y + h), QPointF(x - h, y - h)}));
        break;
    }
}

void TPointPresenter::Render(TGlobe4 &map, const TGeoDataObject &object, int flags)
{
    QPainter *p = map.Canvas();
    if (!p)
        return;
    const bool selected = flags & RENDER_SELECTED;
    p->setPen(map.ToPen(selected ? map.SelectedPen : PointPen));
    p->setBrush(map.ToBrush(selected ? map.SelectedBrush : PointBrush));
    // An object with chains is drawn as its outline in the point's pen and brush, and PointType
    // plays no part.
    if (object.HasChains()) {
        map.DrawChains(object.Chains, object.Closed);
        return;
    }
    QPointF at;
    // False when the location has no place on the screen; then nothing is drawn.
    if (map.Projection.GlobeToScreen(object.Location, at))
        drawPoint(map, at);
}

// --- polyline and polygon ---

void TPolylinePresenter::WriteRecord(TGlobeStreamWriter &w) const
{
    TGlobePresenter::WriteRecord(w);
    w.WritePen(PolyPen);
}

void TPolylinePresenter::ReadRecord(TGlobeStreamReader &r)
{
    TGlobePresenter::ReadRecord(r);
    PolyPen = r.ReadPen();
}

void TPolylinePresenter::SaveToElement(TEnvElement &e) const
{
    TGlobePresenter::SaveToElement(e);
    e.Children.push_back(PenElement(QStringLiteral("PolyPen"), PolyPen));
}

void TPolylinePresenter::LoadFromElement(const TEnvElement &e)
{
    TGlobePresenter::LoadFromElement(e);
    ReadPenElement(e.Child(QStringLiteral("PolyPen")), PolyPen);
}

void TPolylinePresenter::Render(TGlobe4 &map, const TGeoDataObject &object, int flags)
{
    QPainter *p = map.Canvas();
    if (!p)
        return;
    p->setPen(map.ToPen(flags & RENDER_SELECTED ? map.SelectedPen : PolyPen));
    // No fill and an open line even for an object marked Closed, which is what sets this apart
    // from the polygon presenter.
    p->setBrush(Qt::NoBrush);
    map.DrawChains(object.Chains, false);
}

void TPolygonPresenter::WriteRecord(TGlobeStreamWriter &w) const
{
    TGlobePresenter::WriteRecord(w);
    w.WritePen(PolyPen);
    w.WriteBrush(PolyBrush);
}

void TPolygonPresenter::ReadRecord(TGlobeStreamReader &r)
{
    TGlobePresenter::ReadRecord(r);
    // Pen before brush, as WriteRecord puts them; the record has no names to tell them apart.
    PolyPen = r.ReadPen();
    PolyBrush = r.ReadBrush();
}

void TPolygonPresenter::SaveToElement(TEnvElement &e) const
{
    TGlobePresenter::SaveToElement(e);
    e.Children.push_back(PenElement(QStringLiteral("PolyPen"), PolyPen));
    e.Children.push_back(BrushElement(QStringLiteral("PolyBrush"), PolyBrush));
}

void TPolygonPresenter::LoadFromElement(const TEnvElement &e)
{
    TGlobePresenter::LoadFromElement(e);
    ReadPenElement(e.Child(QStringLiteral("PolyPen")), PolyPen);
    ReadBrushElement(e.Child(QStringLiteral("PolyBrush")), PolyBrush);
}

void TPolygonPresenter::Render(TGlobe4 &map, const TGeoDataObject &object, int flags)
{
    QPainter *p = map.Canvas();
    if (!p)
        return;
    const bool selected = flags & RENDER_SELECTED;
    p->setPen(map.ToPen(selected ? map.SelectedPen : PolyPen));
    // An open chain gets no fill, selected or not, since Qt would otherwise fill it as though its
    // ends were joined.
    p->setBrush(object.Closed ? map.ToBrush(selected ? map.SelectedBrush : PolyBrush) : QBrush(Qt::NoBrush));
    map.DrawChains(object.Chains, object.Closed);
}

// --- the program's presenters ---

QString TitleKey(const QString &title)
{
    // the separator has blanks around it: an abbreviation such as "SV/A" holds a slash of its own
    const qsizetype cut = title.indexOf(QLatin1String(" / "));
    // "SV/A / Name" gives "SV/A". A title without the separator comes back unchanged, with any
    // outer blanks.
    return cut < 0 ? title : title.left(cut).trimmed();
}

// Moves each of the three colour bytes in nine equal steps from 0xFFFFFF at level 0 to 0x0000FF at
// level 9; levels outside that range are drawn as the nearest end. At level 3 the upper two bytes
// are 255 - 85 = 170 and the lowest stays 255, which gives 0xAAAAFF.
TColorValue SLevelColor(int level)
{
    level = std::clamp(level, 0, 9);
    const TColorValue s0 = 0xFFFFFF, s9 = 0x0000FF;
    TColorValue out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int c0 = int((s0 >> shift) & 0xFF), c9 = int((s9 >> shift) & 0xFF);
        // std::round rounds halves away from zero
        const int c = c0 + int(std::round(level * (c9 - c0) / 9.0));
        out |= TColorValue(c) << shift;
    }
    return out;
}

void TTNKPointPresenter::Render(TGlobe4 &map, const TGeoDataObject &object, int flags)
{
    QPainter *p = map.Canvas();
    // The height of the title font decides for the whole object: once the text would be too small,
    // the outline is left out too.
    if (!p || map.FontPixelHeight(TitleFont) < std::max(2, map.MinTextHeight()))
        return;
    QPointF at;
    // The centre has to be on the screen even for an object with chains, or its outline is not
    // drawn.
    if (!map.Projection.GlobeToScreen(object.Centre(), at))
        return;
    const bool selected = flags & RENDER_SELECTED;
    // Copies, so that the status colour of one object does not stay in the presenter and colour
    // the next.
    TGlobePen pen = PointPen;
    TGlobeFont font = TitleFont;
    if (const auto *tnk = dynamic_cast<const TTNKGeoDataObject *>(&object)) {
        TColorValue c = 0;
        if (map.StatusColor(tnk->Status, c)) {
            pen.Color = c;
            font.Color = c;
        }
        p->setFont(map.ToFont(font));
        p->setPen(map.ToPen(selected ? map.SelectedPen : pen));
        p->setBrush(map.ToBrush(selected ? map.SelectedBrush : PointBrush));
    }
    if (object.HasChains()) {
        map.DrawChains(object.Chains, object.Closed);
        // Records whether the last drawing was an outline or text. The early returns above leave
        // the earlier answer standing.
        fDrewOutline = true;
        return;
    }
    fDrewOutline = false;
    const QString key = TitleKey(object.Title);
    const QFontMetricsF metrics(p->font());
    const double w = metrics.horizontalAdvance(key), h = metrics.height();
    // baseline alignment: the text stands on the lower edge of a box centred on the point
    TPainterState keep(p);
    // The text takes the font's colour even when the object is selected; keep brings the previous
    // pen back at the end.
    if (dynamic_cast<const TTNKGeoDataObject *>(&object))
        p->setPen(ToQColor(font.Color));
    // With a text 36 wide and 12 high at (100, 50), x is 100 - 20 + 2 = 82 and the baseline is at
    // 50 + 6 - 2 = 54, so the text runs from 82 to 118, centred on the point.
    p->drawText(QPointF(at.x() - (w + 4) / 2 + 2, at.y() + h / 2 - 2), key);
}

// Draws nothing but the title, in full and without regard to selection. The centre must project to
// the screen before the chains are looked at, so a hidden centre hides the titles at the chain
// points as well.
void TTNKDXCCPresenter::Render(TGlobe4 &map, const TGeoDataObject &object, int)
{
    QPainter *p = map.Canvas();
    if (!p || map.FontPixelHeight(TitleFont) < std::max(2, map.MinTextHeight()))
        return;
    QPointF centre;
    if (!map.Projection.GlobeToScreen(object.Centre(), centre))
        return;
    TGlobeFont font = TitleFont;
    if (const auto *tnk = dynamic_cast<const TTNKGeoDataObject *>(&object)) {
        TColorValue c = 0;
        if (map.StatusColor(tnk->Status, c))
            font.Color = c;
    }
    p->setFont(map.ToFont(font));
    p->setPen(ToQColor(font.Color));
    p->setBrush(map.ToBrush(PointBrush));
    // False for objects with chains too, as no outline is drawn for them here.
    fDrewOutline = false;
    if (!object.HasChains()) {
        p->drawText(QPointF(centre.x(), centre.y() + 1), object.Title);
        return;
    }
    // The chain points serve as places for the title, which is repeated at each one that projects
    // to the screen.
    for (const auto &chain : object.Chains)
        for (const auto &point : chain) {
            QPointF at;
            if (map.Projection.GlobeToScreen(point, at))
                p->drawText(QPointF(at.x(), at.y() + 1), object.Title);
        }
}

// The order of the tests matters: chains are drawn as lines whatever the ID, and only without
// chains does an ID of 3 draw nothing and an ID of 2 become a diamond. Other objects are drawn as
// ordinary points.
void TTNKDXAnnouncePresenter::Render(TGlobe4 &map, const TGeoDataObject &object, int flags)
{
    QPainter *p = map.Canvas();
    if (!p)
        return;
    const bool selected = flags & RENDER_SELECTED;
    if (object.HasChains()) {
        p->setPen(map.ToPen(selected ? map.SelectedPen : LinePen));
        // Selection changes only the pen; a closed area keeps LineBrush.
        p->setBrush(object.Closed ? map.ToBrush(LineBrush) : QBrush(Qt::NoBrush));
        map.DrawChains(object.Chains, object.Closed);
        return;
    }
    if (object.ID == 3)
        return;
    // An object with ID 2 but of another class has no SLevel to read and falls back to the
    // ordinary point.
    const auto *dx = object.ID == 2 ? dynamic_cast<const TTNKDXDataObject *>(&object) : nullptr;
    if (!dx) {
        TPointPresenter::Render(map, object, flags);
        return;
    }
    // this one drawing as an S-level diamond; the presenter's own type and colour stay
    TTNKDXAnnouncePresenter diamond(*this);
    diamond.PointType = TGlobePointType::Diamond;
    diamond.PointBrush.Color = SLevelColor(dx->SLevel);
    // Named with its class on purpose: a plain Render would come back to this method with the same
    // ID and never end. For a selected object the base uses the map's brush, so the level colour
    // does not show.
    diamond.TPointPresenter::Render(map, object, flags);
}

void TTNKDXAnnouncePresenter::SaveToElement(TEnvElement &e) const
{
    TPointPresenter::SaveToElement(e);
    // Stored under the short names lPen and lBrush, which LoadFromElement has to use as well.
    e.Children.push_back(PenElement(QStringLiteral("lPen"), LinePen));
    e.Children.push_back(BrushElement(QStringLiteral("lBrush"), LineBrush));
}

void TTNKDXAnnouncePresenter::LoadFromElement(const TEnvElement &e)
{
    TPointPresenter::LoadFromElement(e);
    ReadPenElement(e.Child(QStringLiteral("lPen")), LinePen);
    ReadBrushElement(e.Child(QStringLiteral("lBrush")), LineBrush);
}

// Ignores case and outer blanks, so the names compared below must be in lower case or they never
// match. An unknown name gives nullptr, which the caller has to check; a new presenter class needs
// a line here before it can be created by name.
std::unique_ptr<TGlobePresenter> CreatePresenter(const QString &className)
{
    const QString n = className.trimmed().toLower();
    if (n == u"tpointpresenter")
        return std::make_unique<TPointPresenter>();
    if (n == u"tpolylinepresenter")
        return std::make_unique<TPolylinePresenter>();
    if (n == u"tpolygonpresenter")
        return std::make_unique<TPolygonPresenter>();
    if (n == u"ttnkpointpresenter")
        return std::make_unique<TTNKPointPresenter>();
    if (n == u"ttnkdxccpresenter")
        return std::make_unique<TTNKDXCCPresenter>();
    if (n == u"ttnkdxannouncepresenter")
        return std::make_unique<TTNKDXAnnouncePresenter>();
    return nullptr;
}
