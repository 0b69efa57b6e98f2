#pragma once

// The map control's work: the earth in a projection, its layers, the grids, the grey line and the
// scale bar, painted into an image; zooming, panning and rotating by the mouse; map data files and the
// environment file. The widget in map/ui shows the picture and hands it the mouse.

#include "map/env_document.h"
#include "map/layers.h"
#include "map/projection.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <functional>

enum TGlobeOption : quint32 {
    goCache3DPoints = 1,
    goDoubleBuffered = 2,
    goInterruptable = 4,
    goMultiSelect = 8,
    goTransparentGlobe = 16,
    goTransparentBackground = 32,
};

enum class TGraticuleDraw { gdNone, gdBehind, gdInFront };
enum class TSaveMetaDataLocation { smdDiscard, smdInDataDirectory, smdWithDataFile, smdWithExeFile };

// Snapshot of a view: scale, origin and the rotations (×5,400,000).
struct TGlobeView {
    double ScaleFactor = 0;
    double XOrigin = 0, YOrigin = 0;
    qint64 XRotation = 0, YRotation = 0, ZRotation = 0;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
// A scroll bar's state in pixels: the visible part starts at Position and is Page long, Min..Max is
// where it may start.
struct TScrollBarState {
    bool Visible = false;
    int Min = 0, Max = 0, Page = 0, Position = 0;
    int LineStep() const { return std::max(1, Page / 20); }
    int PageStep() const { return std::max(1, Page / 2); }
};
enum class TScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbTrack, Other };

// The overlays a paint draws on top of the layers.
enum class TOverlays { All, None };

struct TProgramValues;

class TGlobe4 {
public:
    // The grey line's default clock takes the program values' UTC offset.
    explicit TGlobe4(const TProgramValues &values);
    ~TGlobe4();
    TGlobe4(const TGlobe4 &) = delete;
    TGlobe4 &operator=(const TGlobe4 &) = delete;

    // --- state ---
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    // A size change resizes the picture and asks for a new one.
    void SetSize(int width, int height);
    // The device drawn on now (a printer while rendering to one) and the screen's.
    double PixelsPerInch = 96;
    double ScreenPixelsPerInch = 96;

    TColorValue Color = 0;
    TColorValue SurfaceColor = 0xFFFF00;
    QString SurfaceTextureName;
    QImage BackgroundImage;
    quint32 GlobeOptions = goCache3DPoints | goDoubleBuffered;
    TGraticuleDraw GraticuleDrawMode = TGraticuleDraw::gdBehind;
    TGlobePen GraticulePen{0xC0C0C0, 0, 1, TGlobeUnitTypes::Pixel};
    TGlobePen SelectedPen{0x0000FF, 0, 1, TGlobeUnitTypes::Pixel};
    TGlobeBrush SelectedBrush{0x00FFFF, 0x00FFFF, 0};
    TGlobePen TransparentPen{0x808080, 0, 1, TGlobeUnitTypes::Pixel};
    TGlobeBrush TransparentBrush{0xC0C0C0, 0xC0C0C0, 0};
    Qt::MouseButton MouseZoomButton = Qt::RightButton;
    Qt::MouseButton MouseSelectButton = Qt::LeftButton;
    Qt::MouseButton MouseRotateButton = Qt::LeftButton;
    int CacheCapacity = 10240;
    TSaveMetaDataLocation SaveMetaDataLocation = TSaveMetaDataLocation::smdDiscard;
    TGlobeProjection Projection;
    TGlobeFont Font{0, TGlobeUnitTypes::Pixel, 9, 0, 0, QStringLiteral("Arial")};
    QString EnvironmentFile;

    int GraticuleLatitudeStep() const { return fLatStep; }
    int GraticuleLongitudeStep() const { return fLonStep; }
    // Accepted only in 0..89 and 0..179 degrees.
    void SetGraticuleLatitudeStep(int degrees);
    void SetGraticuleLongitudeStep(int degrees);
    // Title heights are set in screen pixels and read in pixels of the device drawn on.
    int MinTextHeight() const { return toDevice(fMinTextHeight); }
    int MaxTextHeight() const { return toDevice(fMaxTextHeight); }
    void SetMinTextHeight(int pixels);
    void SetMaxTextHeight(int pixels);
    QString DataDirectory() const { return fDataDirectory; }
    // Trimmed, with "\\" appended; a folder that does not exist raises OnDirectoryNotFound.
    void SetDataDirectory(const QString &directory);
    // The folder the program's files are in ("Maps" is looked for in it); empty: the program folder.
    QString ProgramFolder;

    // The program's additions.
    bool DrawQTHLocatorLines = false;
    bool DrawGeoCoordinates = false;
    bool ShowGrayLine = false;
    bool ShowScale = false;
    TColorValue NightColor = 0, GreyLineColor = 0;
    TColorValue WorkedLineColor = 0, NeededLineColor = 0, ConfirmedLineColor = 0;
    double CenterLongitude = 0, CenterLatitude = 0;
    qint64 GridLatitudeStep = 0, GridLongitudeStep = 0;
    // UTC for the grey line; by default the program clock less the program's UTC offset.
    std::function<QDateTime()> UtcClock;

    TGlobeLayerStore &LayerStore() { return fLayers; }
    // Adds a layer and announces it (OnLayerCreate, and OnObjectSourceCreate for its source).
    int AddLayer(std::unique_ptr<TGlobeLayer> layer);
    // Announces and removes a layer (OnLayerFree, OnObjectSourceFree).
    void RemoveLayer(int index);

    // --- object cache ---
    // Memory the cached objects use, in bytes, as last counted.
    qint64 CacheMemory() const { return fCacheMemory; }
    void AddCacheMemory(qint64 bytes);
    // Drops the least recently used cached objects until their total is under the target; the new total.
    qint64 ReduceCacheMemory(qint64 target);
    void RecountCacheMemory();

    // --- options ---
    void SetGlobeOptions(quint32 options);
    TScrollStyle ScrollBars() const { return fScrollStyle; }
    void SetScrollBars(TScrollStyle style);
    const TScrollBarState &HorzScrollBar() const { return fHorz; }
    const TScrollBarState &VertScrollBar() const { return fVert; }
    // Sets both bars from the projection's extent and the visible part; with UseMinMaxLimits a view
    // larger than the limits is zoomed in to fit them.
    void UpdateScrollBars();
    // A scroll bar's action: the view pans by the step it stands for.
    void Scroll(Qt::Orientation bar, TScrollCode code, int trackPosition = 0);

    // --- events ---
    std::function<void()> OnZoomed, OnPanned, OnPaint, OnObjectSelectChange;
    std::function<void(QPainter &)> OnRender;
    std::function<void(TGeoDataObject *)> OnObjectClick;
    std::function<void(int kind, const QString &text, bool &abort)> OnProgress;
    std::function<void(QString &directory)> OnDirectoryNotFound;
    std::function<void(QString &path, bool &retry)> OnFileNotFound;
    std::function<void(TEnvElement &root)> OnSaveEnvironment;
    std::function<void(const TEnvElement &root)> OnLoadEnvironment;
    std::function<void()> OnPaintGraticule;
    std::function<void()> OnRedrawRequested;
    std::function<void(TGlobeLayer *)> OnLayerCreate, OnLayerFree;
    std::function<void(TGlobeObjectSource *)> OnObjectSourceCreate, OnObjectSourceActiveChange,
        OnObjectSourceFree;
    std::function<void()> OnReduceCacheMemory;
    std::function<void(TGeoDataObject *)> OnObjectFree;
    // The bars' style or state changed (the widget shows them).
    std::function<void()> OnScrollBarsChanged;
    // The window has to be made again (a style that only takes effect then changed).
    std::function<void()> OnRecreateWindow;

    // --- painting ---
    void RequestRedraw();
    bool Stale() const { return fStale; }
    // The whole picture (when stale) at the control's size; the widget shows it.
    const QImage &Picture();
    void PaintBackground();
    void PaintLayers();
    // The surface texture, a picture of the whole earth from 180° W and 90° N, laid over the surface.
    void PaintTexture();
    // An object's title beside its centre, placed by the presenter's alignment and offset.
    void DrawTitle(const TGlobePresenter &presenter, const TGeoDataObject &object);
    void PaintGraticule();
    void UpdateGridSteps();
    void PaintScaleBar();
    void PaintGreyLine(QImage &image, int step = 1);
    // Draws the map onto another painter (printing): neither scale bar nor grey line.
    void RenderToCanvas(QPainter &target, const QRect &rect, bool buffered);
    int NextCounterValue() { return ++fCounter; }
    bool Interrupted() const { return fInterrupted; }

    // --- drawing (on the painter of the running paint) ---
    QPainter *Canvas() const { return fPainter; }
    void DrawPolygon(const TGlobeChain &points);
    void DrawPolyline(const TGlobeChain &points);
    void DrawTextAt(qint32 lon, qint32 lat, TGlobeUnitTypes unit, const QString &text);
    void DrawCircle(const TGlobePoint &centre, double radius, int segments);
    void DrawLine(const TGlobePoint &p1, const TGlobePoint &p2, int steps);
    void DrawGreatCircle(const TGlobePoint &p1, const TGlobePoint &p2, int mode);
    // Chains of an object through the projection, as outlines (closed) or lines.
    void DrawChains(const std::vector<TGlobeChain> &chains, bool closed);
    // Screen paths of chains: areas are closed at the horizon, lines break where they leave the view.
    QPainterPath ChainPath(const std::vector<TGlobeChain> &chains, bool closed) const;

    QPen ToPen(const TGlobePen &pen) const;
    QBrush ToBrush(const TGlobeBrush &brush) const;
    QFont ToFont(const TGlobeFont &font, double *pixelHeight = nullptr) const;
    double FontPixelHeight(const TGlobeFont &font) const;
    double UnitToPixels(double value, TGlobeUnitTypes unit) const;
    double GlobeUnitsToUnit(double value, TGlobeUnitTypes unit) const;
    // The colour of an award status (2 needed, 3 worked, 4 confirmed); false for any other.
    bool StatusColor(int status, TColorValue &colour) const;

    // --- view ---
    void ZoomToArea(double x, double y, double width, double height);
    void PanBy(double dx, double dy);
    void SetCenterPoint(qint64 lon, qint64 lat);
    void LocateToObject(const TGeoDataObject &object);
    void ZoomToObject(const TGeoDataObject &object);
    TGlobeView GetView() const;
    void SetView(const TGlobeView &view);
    // Kilometres per screen inch, truncated.
    qint64 KilometersPerInch() const;

    // --- mouse ---
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos,
                   bool doubleClick = false);
    void MouseMove(const QPoint &pos);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos,
                 bool doubleClick = false);
    bool ZoomRectangleOpen() const { return fMouse == MouseState::Zooming; }
    QRect ZoomRectangle() const { return QRect(fZoomStart, fZoomEnd).normalized(); }
    bool Rotating() const { return fMouse == MouseState::Rotating; }
    // The topmost object of a visible layer under a screen point; its layer into `layer` when given.
    TGeoDataObject *ObjectAt(const QPointF &pos, TGlobeLayer **layer = nullptr);
    // While OnObjectClick runs, the layer of the object clicked; nullptr otherwise.
    TGlobeLayer *ClickedLayer() const { return fClickedLayer; }

    // --- files ---
    bool FindDataFile(const QString &name, QString &path);
    // The new layer's index, or -1 when no file is found.
    int AddLayerFromFile(const QString &name);
    void ClearEnvironment();
    bool SaveEnvironment(const QString &fileName, QString *error = nullptr);
    // False when the file cannot be read or is no environment file (`error` says why).
    bool SetEnvironmentFile(const QString &fileName, QString *error = nullptr);
    TEnvElement EnvironmentDocument();
    void ApplyEnvironment(const TEnvElement &root);

    // Progress of a layer reader: kind 1 start, 3 percentage, 2 finished; true to abort.
    bool DoProgress(int kind, const QString &text);

private:
    enum class MouseState { Idle, Zooming, Rotating };
    void paintPicture(QPainter &painter, QImage *image, TOverlays overlays);
    void paintLayerPass();
    void drawGridLine(const TGlobeChain &coarse, bool gray);
    void refineGridPiece(const TGlobePoint &a, const TGlobePoint &b, const QRectF &view, int depth,
                         TGlobeChain &out) const;
    bool searchDataFile(const QString &name, QString &path) const;
    void announceLayers();
    void attachSource(TGlobeObjectSource &source);
    int toDevice(int screenPixels) const
    {
        return ScreenPixelsPerInch > 0 ? int(std::lround(screenPixels * PixelsPerInch / ScreenPixelsPerInch))
                                       : screenPixels;
    }
    void fitToLimits(double xmin, double xmax, double ymin, double ymax);

    int fWidth = 150, fHeight = 150;
    int fLatStep = 15, fLonStep = 15;
    int fMinTextHeight = 5, fMaxTextHeight = 0;
    QString fDataDirectory;
    TGlobeLayerStore fLayers;
    QImage fPicture;
    // the surface texture as read, and the name it was read for
    QImage fTexture;
    QString fTextureName;
    QPainter *fPainter = nullptr;
    bool fStale = true;
    bool fPainting = false;
    bool fInterrupted = false;
    bool fRendering = false;
    bool fLoading = false;
    int fCounter = 0;
    MouseState fMouse = MouseState::Idle;
    TGlobeLayer *fClickedLayer = nullptr;
    QPoint fZoomStart, fZoomEnd;
    TGlobePoint fRotateAnchor;
    double fExtentWidth = 0, fExtentHeight = 0;
    qint64 fCacheMemory = 0;
    quint64 fUseStamp = 0;
    bool fReducing = false;
    TScrollStyle fScrollStyle = TScrollStyle::ssBoth;
    TScrollBarState fHorz, fVert;
};
