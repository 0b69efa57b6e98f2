#pragma once

// Presenters decide how a layer's objects look: an object names its presenter by ID.

#include "map/env_document.h"
#include "map/geo_objects.h"
#include "map/globe_stream.h"

#include <QImage>
#include <QPointF>

#include <memory>

class TGlobe4;

// Title alignments of the kit by ordinal: centre, left, right, top-left, top, top-right, bottom-left,
// bottom, bottom-right; and one that shows no title.
enum TGlobeTitleAlignment : quint8 {
    taCenter,
    taLeft,
    taRight,
    taTopLeft,
    taTop,
    taTopRight,
    taBottomLeft,
    taBottom,
    taBottomRight,
    taNone
};

// Render flag of a selected object.
constexpr int RENDER_SELECTED = 0x40;

// Point types by ordinal, as layer files and the presenter window number them.
enum class TGlobePointType : quint8 {
    None,
    FontSymbol,
    Image,
    Dot,
    Circle,
    Square,
    Diamond,
    TriangleUp,
    TriangleDown,
    TriangleLeft,
    TriangleRight
};

class TGlobePresenter {
public:
    virtual ~TGlobePresenter() = default;
    virtual QString ClassName() const = 0;
    virtual std::unique_ptr<TGlobePresenter> Clone() const = 0;

    qint32 PresenterID = 0;
    qint32 TitleOffset = 0;
    QString Name;
    quint8 TitleAlignment = 0;
    TGlobeFont TitleFont;

    virtual void Render(TGlobe4 &map, const TGeoDataObject &object, int flags) = 0;
    // Asked before the layer writes the object's title.
    virtual bool SkipStandardTitle() const { return false; }

    // The layer-file record; the common part first.
    virtual void WriteRecord(TGlobeStreamWriter &w) const;
    virtual void ReadRecord(TGlobeStreamReader &r);
    virtual void SaveToElement(TEnvElement &e) const;
    virtual void LoadFromElement(const TEnvElement &e);
};

class TPointPresenter : public TGlobePresenter {
public:
    QString ClassName() const override { return QStringLiteral("TPointPresenter"); }
    std::unique_ptr<TGlobePresenter> Clone() const override
    {
        return std::make_unique<TPointPresenter>(*this);
    }

    TGlobePointType PointType = TGlobePointType::Circle;
    TGlobeUnitTypes PointUnit = TGlobeUnitTypes::Pixel;
    qint32 PointSize = 3;
    qint32 MaxPointSize = 0; // pixels; 0 unlimited
    qint16 SymbolIndex = 0;
    QString ImageName;
    TGlobePen PointPen;
    TGlobeBrush PointBrush;
    TGlobeFont PointFont;

    void Render(TGlobe4 &map, const TGeoDataObject &object, int flags) override;
    void WriteRecord(TGlobeStreamWriter &w) const override;
    void ReadRecord(TGlobeStreamReader &r) override;
    void SaveToElement(TEnvElement &e) const override;
    void LoadFromElement(const TEnvElement &e) override;

protected:
    // The marker at a screen point with the canvas's pen and brush.
    void drawPoint(TGlobe4 &map, const QPointF &at) const;

private:
    // the picture of an image point, read once per file name
    mutable QString fLoadedImage;
    mutable QImage fImage;
};

class TPolylinePresenter : public TGlobePresenter {
public:
    QString ClassName() const override { return QStringLiteral("TPolylinePresenter"); }
    std::unique_ptr<TGlobePresenter> Clone() const override
    {
        return std::make_unique<TPolylinePresenter>(*this);
    }
    TGlobePen PolyPen;
    void Render(TGlobe4 &map, const TGeoDataObject &object, int flags) override;
    void WriteRecord(TGlobeStreamWriter &w) const override;
    void ReadRecord(TGlobeStreamReader &r) override;
    void SaveToElement(TEnvElement &e) const override;
    void LoadFromElement(const TEnvElement &e) override;
};

class TPolygonPresenter : public TGlobePresenter {
public:
    QString ClassName() const override { return QStringLiteral("TPolygonPresenter"); }
    std::unique_ptr<TGlobePresenter> Clone() const override
    {
        return std::make_unique<TPolygonPresenter>(*this);
    }
    TGlobePen PolyPen;
    TGlobeBrush PolyBrush;
    void Render(TGlobe4 &map, const TGeoDataObject &object, int flags) override;
    void WriteRecord(TGlobeStreamWriter &w) const override;
    void ReadRecord(TGlobeStreamReader &r) override;
    void SaveToElement(TEnvElement &e) const override;
    void LoadFromElement(const TEnvElement &e) override;
};

// Status-coloured squares and entity names: a point object shows only the key of its title.
class TTNKPointPresenter : public TPointPresenter {
public:
    QString ClassName() const override { return QStringLiteral("TTNKPointPresenter"); }
    std::unique_ptr<TGlobePresenter> Clone() const override
    {
        return std::make_unique<TTNKPointPresenter>(*this);
    }
    void Render(TGlobe4 &map, const TGeoDataObject &object, int flags) override;
    bool SkipStandardTitle() const override { return !fDrewOutline; }

protected:
    bool fDrewOutline = true;
};

// Entity names at every point of an object.
class TTNKDXCCPresenter : public TTNKPointPresenter {
public:
    QString ClassName() const override { return QStringLiteral("TTNKDXCCPresenter"); }
    std::unique_ptr<TGlobePresenter> Clone() const override
    {
        return std::make_unique<TTNKDXCCPresenter>(*this);
    }
    void Render(TGlobe4 &map, const TGeoDataObject &object, int flags) override;
};

// Spotters, DX stations coloured by predicted signal, and their paths.
class TTNKDXAnnouncePresenter : public TPointPresenter {
public:
    TTNKDXAnnouncePresenter() { Name = QStringLiteral("TNKDXAnnouncePresenter"); }
    QString ClassName() const override { return QStringLiteral("TTNKDXAnnouncePresenter"); }
    std::unique_ptr<TGlobePresenter> Clone() const override
    {
        return std::make_unique<TTNKDXAnnouncePresenter>(*this);
    }
    TGlobePen LinePen;
    TGlobeBrush LineBrush;
    void Render(TGlobe4 &map, const TGeoDataObject &object, int flags) override;
    void SaveToElement(TEnvElement &e) const override;
    void LoadFromElement(const TEnvElement &e) override;
};

// The presenter classes files may name, looked up without regard to case; nullptr for another name.
std::unique_ptr<TGlobePresenter> CreatePresenter(const QString &className);

// The colour of S-level 0..9, from white to red (blue-green-red value).
TColorValue SLevelColor(int level);
// The key of a title: up to the first " / ", trimmed; the whole title without one.
QString TitleKey(const QString &title);
