#include "map/ui/presenter_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "map/ui/globe_widget.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>
#include <limits>

#define S(x) QStringLiteral(x)

namespace {

const char *const PointTypes[] = {"None",          "FontSymbol",    "Image",         "Dot",
                                  "Circle",        "Square",        "Diamond",       "Triangle Up",
                                  "Triangle Down", "Triangle Left", "Triangle Right"};
const char *const UnitNames[] = {"Degree",    "Minute",     "Nautical Mile",
                                 "Kilometer", "Mile",       "Second",
                                 "Third",     "Hundreth",   "Thousanth",
                                 "Meter",     "Centimeter", "Yard",
                                 "Foot",      "Inch",       "GlobeUnit",
                                 "Pixel",     "S1",         "S2",
                                 "S3",        "S4",         "S5",
                                 "S6",        "S7",         "S8"};
const TGlobeUnitTypes ZoomUnits[] = {TGlobeUnitTypes::NauticalMile, TGlobeUnitTypes::Kilometer,
                                     TGlobeUnitTypes::Mile, TGlobeUnitTypes::Meter, TGlobeUnitTypes::Foot};

// The grid position of each kit alignment (centre, left, right, top-left, top, top-right, bottom-left,
// bottom, bottom-right).
constexpr int GridOfAlignment[] = {4, 1, 7, 0, 3, 6, 2, 5, 8};

const char *const FontStyles[] = {"Bold", "Italic", "Underline", "StrikeOut"};

void showColour(QPushButton *button, TColorValue colour)
{
    button->setStyleSheet(S("background-color: %1").arg(ToQColor(colour).name()));
}

QComboBox *combo(QWidget *parent, const char *name, std::initializer_list<const char *> items = {})
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    for (const char *item : items)
        c->addItem(QString::fromLatin1(item));
    return c;
}

QSpinBox *spin(QWidget *parent, const char *name, int low, int high)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(low, high);
    return s;
}

} // namespace

int GridPositionOfAlignment(quint8 alignment)
{
    return alignment < std::size(GridOfAlignment) ? GridOfAlignment[alignment] : -1;
}

quint8 AlignmentOfGridPosition(int position)
{
    for (quint8 a = 0; a < std::size(GridOfAlignment); ++a)
        if (GridOfAlignment[a] == position)
            return a;
    return taCenter;
}

TGlobeUnitTypes UnitOfBoxPosition(int position)
{
    const int fathom = int(TGlobeUnitTypes::Fathom);
    return UnitFromOrdinal(position < fathom ? position : position + 1);
}

int BoxPositionOfUnit(TGlobeUnitTypes unit)
{
    const int ordinal = int(unit), fathom = int(TGlobeUnitTypes::Fathom);
    return ordinal < fathom ? ordinal : ordinal == fathom ? fathom : ordinal - 1;
}

TfPolygonSetup::TfPolygonSetup(TGlobe4 &map, TGlobeLayer &layer, QWidget *parent)
    : TTNKDialogForm(parent), fMap(map), fLayer(layer)
{
    setObjectName(S("TfPolygonSetup"));
    ChoosePicture = [this](const QString &title, const QString &filter) {
        return QFileDialog::getOpenFileName(this, title, QString(), filter);
    };
    ChooseColour = [this](const QColor &current) { return QColorDialog::getColor(current, this); };
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *layerBox = new QGroupBox(TranslateText(S("Layer")), this);
    layerBox->setObjectName(S("gbLayer"));
    auto *layerRow = new QHBoxLayout(layerBox);
    fName = new QLabel(TranslateText(S("Name: ")) + layer.Name, layerBox);
    fName->setObjectName(S("lLayerName"));
    layerRow->addWidget(fName, 1);
    top->addWidget(layerBox, 1);
    auto *globeBox = new QGroupBox(TranslateText(S("Globe wide Parameters")), this);
    globeBox->setObjectName(S("gbGlobeParameters"));
    auto *heights = new QFormLayout(globeBox);
    fMinText = spin(globeBox, "seMinTextHeight", 0, 32000);
    fMaxText = spin(globeBox, "seMaxTextHeight", 0, 32000);
    heights->addRow(TranslateText(S("Minimum Text Height")), fMinText);
    heights->addRow(TranslateText(S("Maximum Text Height")), fMaxText);
    top->addWidget(globeBox);
    layout->addLayout(top);
    auto *middle = new QHBoxLayout;
    auto *presenterColumn = new QVBoxLayout;
    presenterColumn->addWidget(new QLabel(TranslateText(S("Presenters:")), this));
    fPresenters = new QListWidget(this);
    fPresenters->setObjectName(S("Presenterbox"));
    presenterColumn->addWidget(fPresenters, 1);
    middle->addLayout(presenterColumn);
    fPages = new QTabWidget(this);
    fPages->setObjectName(S("Pages"));
    middle->addWidget(fPages, 1);
    fGlobe = new TGlobeWidget(this);
    fGlobe->setObjectName(S("Globe"));
    fGlobe->setMinimumSize(200, 200);
    middle->addWidget(fGlobe, 1);
    layout->addLayout(middle, 1);

    auto *appearance = new QWidget(fPages);
    appearance->setObjectName(S("Appearance"));
    auto *af = new QFormLayout(appearance);
    fPenColour = new QPushButton(appearance);
    fPenColour->setObjectName(S("bPenColor"));
    fPenStyle = combo(appearance, "cbPenStyle",
                      {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot", "Clear", "Inside Frame"});
    fPenWidth = spin(appearance, "sePenWidth", 1, 100);
    fBrushColour = new QPushButton(appearance);
    fBrushColour->setObjectName(S("bBrushColor"));
    fBrushStyle = combo(appearance, "cbBrushStyle",
                        {"Solid", "brClear", "Horizontal", "Vertical", "Forward Diagonal",
                         "Backward Diagonal", "Cross", "Diagonal Cross"});
    af->addRow(TranslateText(S("Color")), fPenColour);
    af->addRow(TranslateText(S("Style")), fPenStyle);
    af->addRow(TranslateText(S("Width")), fPenWidth);
    af->addRow(TranslateText(S("Brush ")) + TranslateText(S("Color")), fBrushColour);
    af->addRow(TranslateText(S("Brush ")) + TranslateText(S("Style")), fBrushStyle);
    fPages->addTab(appearance, TranslateText(S("Appearance")));

    auto *title = new QWidget(fPages);
    title->setObjectName(S("Title"));
    auto *tl = new QVBoxLayout(title);
    auto *fontBox = new QGroupBox(TranslateText(S("Font ")), title);
    auto *tf = new QFormLayout(fontBox);
    buildFontControls(fontBox, tf, "Title", fTitleFont,
                      [this] { return fWorking ? &fWorking->TitleFont : nullptr; });
    tl->addWidget(fontBox);
    auto *alignBox = new QGroupBox(TranslateText(S("Alignment ")), title);
    auto *al = new QVBoxLayout(alignBox);
    fAlignGrid = new QWidget(alignBox);
    fAlignGrid->setObjectName(S("AlignmentGrid"));
    auto *grid = new QGridLayout(fAlignGrid);
    fAlign = new QButtonGroup(this);
    for (int position = 0; position < 9; ++position) {
        auto *b = new QRadioButton(fAlignGrid);
        b->setObjectName(S("rbAlign%1").arg(position));
        // numbered column by column
        grid->addWidget(b, position % 3, position / 3);
        fAlign->addButton(b, position);
    }
    al->addWidget(fAlignGrid);
    fTitleHidden = new QCheckBox(TranslateText(S("Hidden")), alignBox);
    fTitleHidden->setObjectName(S("cbTitleHidden"));
    al->addWidget(fTitleHidden);
    tl->addWidget(alignBox);
    auto *of = new QFormLayout;
    fOffset = spin(title, "seOffset", -1000, 1000);
    of->addRow(TranslateText(S("Offset ")), fOffset);
    tl->addLayout(of);
    fPages->addTab(title, TranslateText(S("Title")));

    auto *style = new QWidget(fPages);
    style->setObjectName(S("Style"));
    auto *sf = new QFormLayout(style);
    fPointType = combo(style, "cbPointType");
    for (const char *t : PointTypes)
        fPointType->addItem(TranslateText(QString::fromLatin1(t)));
    fImage = new QGroupBox(TranslateText(S(" Image ")), style);
    fImage->setObjectName(S("gbImage"));
    auto *il = new QHBoxLayout(fImage);
    fImageName = new QLineEdit(fImage);
    fImageName->setObjectName(S("eImageName"));
    fImageName->setReadOnly(true);
    auto *browse = new QPushButton(S("..."), fImage);
    browse->setObjectName(S("bImageBrowse"));
    il->addWidget(new QLabel(TranslateText(S("Filename")), fImage));
    il->addWidget(fImageName, 1);
    il->addWidget(browse);
    fImage->hide();
    fPointSize = spin(style, "sePointSize", 1, 32000);
    fMaxSize = spin(style, "seMaxSize", 0, 32000);
    fPointUnit = combo(style, "cbPointUnit");
    sf->addRow(TranslateText(S("Type ")), fPointType);
    sf->addRow(fImage);
    sf->addRow(TranslateText(S("Point Size")), fPointSize);
    sf->addRow(TranslateText(S("Maximum Size")), fMaxSize);
    sf->addRow(TranslateText(S("Point Unit")), fPointUnit);
    fPages->addTab(style, TranslateText(S("Style")));
    for (const char *u : UnitNames)
        fPointUnit->addItem(QString::fromLatin1(u));

    auto *symbol = new QWidget(fPages);
    symbol->setObjectName(S("Symbol"));
    auto *yf = new QFormLayout(symbol);
    buildFontControls(symbol, yf, "Symbol", fSymbolFont, [this] {
        TPointPresenter *p = point();
        return p ? &p->PointFont : nullptr;
    });
    fSymbolIndex = spin(symbol, "seSymbolIndex", 0, 255);
    yf->addRow(TranslateText(S("Symbol ")), fSymbolIndex);
    fPages->addTab(symbol, TranslateText(S("Symbol")));

    auto *zoom = new QWidget(fPages);
    zoom->setObjectName(S("LayerZoom"));
    auto *zf = new QFormLayout(zoom);
    fZoomMin = spin(zoom, "seZoomMin", 0, 32000);
    fZoomMax = spin(zoom, "seZoomMax", 0, 32000);
    fZoomUnit = combo(zoom, "cbZoomUnit", {"Nautical Mile", "Kilometer", "Mile", "Meter", "Foot"});
    zf->addRow(TranslateText(S("Minimum")), fZoomMin);
    zf->addRow(TranslateText(S("Maximum")), fZoomMax);
    zf->addRow(TranslateText(S("Unit")), fZoomUnit);
    fPages->addTab(zoom, TranslateText(S("Layer-Zoom")));

    auto *bottom = new QHBoxLayout;
    fAltitude = new QLabel(this);
    fAltitude->setObjectName(S("lAltitude"));
    auto *zoomOut = new QPushButton(S("-"), this);
    zoomOut->setObjectName(S("bZoomOut"));
    auto *zoomIn = new QPushButton(S("+"), this);
    zoomIn->setObjectName(S("bZoomIn"));
    bottom->addWidget(new QLabel(TranslateText(S("Altitude:")), this));
    bottom->addWidget(fAltitude, 1);
    bottom->addWidget(zoomOut);
    bottom->addWidget(zoomIn);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(S("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(S("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(zoomOut, &QPushButton::clicked, this, [this] { ZoomPreview(1.2); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { ZoomPreview(0.8); });
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    // the preview: the real map's projection and text heights, and a copy of the layer
    TGlobe4 &preview = fGlobe->Map();
    preview.Projection.SetProjectionModel(map.Projection.ProjectionModel());
    preview.Projection.ScaleFactor = map.Projection.ScaleFactor;
    preview.SetMaxTextHeight(map.MaxTextHeight());
    preview.SetMinTextHeight(map.MinTextHeight());
    auto copy = std::make_unique<TGlobeLayer>();
    copy->Name = layer.Name;
    copy->Visible = true;
    copy->ShowTitles = layer.ShowTitles;
    copy->ZoomUnits = layer.ZoomUnits;
    copy->ZoomMin = layer.ZoomMin;
    copy->ZoomMax = layer.ZoomMax;
    auto src = std::make_unique<TGlobeMemoryObjectSource>();
    for (int i = 0; layer.Objects && i < layer.Objects->Count(); ++i)
        if (const TGeoDataObject *o = layer.Objects->Object(i))
            src->Add(o->Clone());
    copy->SetSource(std::move(src));
    for (const auto &p : layer.Presenters)
        copy->Presenters.push_back(p->Clone());
    fPreview = preview.LayerStore().Layer(preview.AddLayer(std::move(copy)));
    for (const auto &p : fPreview->Presenters)
        fPresenters->addItem(QString::asprintf("%5d", p->PresenterID) + S(" : ") + p->Name);
    fWorking = fPreview->Presenters.empty() ? nullptr : fPreview->Presenters.front().get();
    fPresenters->setCurrentRow(0);
    FillControls();
    fReady = true;

    // An object clicked in the preview: its layer and title.
    connect(fGlobe, &TGlobeWidget::ObjectClicked, this, [this](TGeoDataObject *object) {
        const TGlobeLayer *owner = fGlobe->Map().ClickedLayer();
        fName->setText((owner ? owner->Name : QString()) + S(": ") + object->Title);
    });
    // The highlighted presenter is the edited one, whether the mouse or the keys moved there.
    connect(fPresenters, &QListWidget::currentRowChanged, this, &TfPolygonSetup::ChoosePresenter);
    connect(fPenWidth, &QSpinBox::valueChanged, this, &TfPolygonSetup::setPenWidth);
    connect(fPenStyle, &QComboBox::activated, this, [this](int i) {
        if (fWorking) {
            pen().Style = quint8(i);
            refreshPreview();
        }
    });
    connect(fBrushStyle, &QComboBox::activated, this, [this](int i) {
        if (auto *p = dynamic_cast<TPointPresenter *>(fWorking))
            p->PointBrush.Style = quint8(i);
        else if (auto *g = dynamic_cast<TPolygonPresenter *>(fWorking))
            g->PolyBrush.Style = quint8(i);
        refreshPreview();
    });
    connect(fPenColour, &QPushButton::clicked, this, [this] {
        if (!fReady || !fWorking)
            return;
        const QColor c = ChooseColour(ToQColor(pen().Color));
        if (!c.isValid())
            return;
        pen().Color = FromQColor(c);
        if (auto *dx = dynamic_cast<TTNKDXAnnouncePresenter *>(fWorking))
            dx->LinePen.Color = FromQColor(c);
        showColour(fPenColour, pen().Color);
        refreshPreview();
    });
    connect(fBrushColour, &QPushButton::clicked, this, [this] {
        if (!fReady || !fWorking)
            return;
        TGlobeBrush *brush = nullptr;
        if (TPointPresenter *p = point())
            brush = &p->PointBrush;
        else if (auto *g = dynamic_cast<TPolygonPresenter *>(fWorking))
            brush = &g->PolyBrush;
        if (!brush)
            return;
        const QColor c = ChooseColour(ToQColor(brush->Color));
        if (!c.isValid())
            return;
        brush->Color = FromQColor(c);
        showColour(fBrushColour, brush->Color);
        refreshPreview();
    });
    connect(fAlign, &QButtonGroup::idClicked, this, [this](int position) {
        if (fWorking) {
            fWorking->TitleAlignment = AlignmentOfGridPosition(position);
            refreshPreview();
        }
    });
    connect(fTitleHidden, &QCheckBox::clicked, this, [this](bool hidden) {
        if (!fWorking)
            return;
        fWorking->TitleAlignment = hidden ? taNone : taCenter;
        fAlignGrid->setVisible(!hidden);
        if (!hidden)
            fAlign->button(GridPositionOfAlignment(taCenter))->setChecked(true);
        refreshPreview();
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        TPointPresenter *p = point();
        if (!p)
            return;
        const QString file =
            ChoosePicture(TranslateText(S("Image")), S("Bitmaps (*.bmp);;Icons (*.ico);;All (*.bmp *.ico)"));
        if (file.isEmpty())
            return;
        p->ImageName = file;
        fImageName->setText(file);
        refreshPreview();
    });
    connect(fSymbolIndex, &QSpinBox::valueChanged, this, [this](int v) {
        if (TPointPresenter *p = point(); p && !fFilling) {
            p->SymbolIndex = qint16(v);
            refreshPreview();
        }
    });
    connect(fOffset, &QSpinBox::valueChanged, this, [this](int v) {
        if (fWorking && !fFilling) {
            fWorking->TitleOffset = v;
            refreshPreview();
        }
    });
    connect(fPointType, &QComboBox::activated, this, &TfPolygonSetup::setPointType);
    connect(fPointSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (auto *p = dynamic_cast<TPointPresenter *>(fWorking); p && !fFilling) {
            p->PointSize = v;
            refreshPreview();
        }
    });
    connect(fMaxSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (auto *p = dynamic_cast<TPointPresenter *>(fWorking); p && !fFilling) {
            p->MaxPointSize = v;
            refreshPreview();
        }
    });
    connect(fPointUnit, &QComboBox::activated, this, [this](int i) {
        if (auto *p = dynamic_cast<TPointPresenter *>(fWorking)) {
            p->PointUnit = UnitOfBoxPosition(i);
            refreshPreview();
        }
    });
    connect(fZoomUnit, &QComboBox::activated, this, [this](int i) {
        const TGlobeUnitTypes from = fPreview->ZoomUnits, to = ZoomUnits[i];
        const auto convert = [&](qint32 v) {
            return qint32(std::trunc(v * UnitFactor(from) / UnitFactor(to)));
        };
        fPreview->ZoomMin = convert(fPreview->ZoomMin);
        fPreview->ZoomMax = convert(fPreview->ZoomMax);
        fPreview->ZoomUnits = to;
        const QSignalBlocker a(fZoomMin), b(fZoomMax);
        fZoomMin->setValue(fPreview->ZoomMin);
        fZoomMax->setValue(fPreview->ZoomMax);
        refreshPreview();
    });
    connect(fZoomMin, &QSpinBox::valueChanged, this, [this](int v) {
        fPreview->ZoomMin = v;
        refreshPreview();
    });
    connect(fZoomMax, &QSpinBox::valueChanged, this, [this](int v) {
        fPreview->ZoomMax = v;
        refreshPreview();
    });
    connect(fMinText, &QSpinBox::valueChanged, this, [this](int v) {
        if (!fFilling) {
            fGlobe->Map().SetMinTextHeight(v);
            refreshPreview();
        }
    });
    connect(fMaxText, &QSpinBox::valueChanged, this, [this](int v) {
        if (!fFilling) {
            fGlobe->Map().SetMaxTextHeight(v);
            refreshPreview();
        }
    });
    connect(fGlobe, &TGlobeWidget::Resized, this, [this] { refreshPreview(); });
}

void TfPolygonSetup::buildFontControls(QWidget *page, QLayout *layout, const char *prefix, TFontControls &c,
                                       std::function<TGlobeFont *()> font)
{
    auto *form = static_cast<QFormLayout *>(layout);
    const QString p = QString::fromLatin1(prefix);
    c.Name = new QFontComboBox(page);
    c.Name->setObjectName(S("cb%1FontName").arg(p));
    c.Colour = new QPushButton(page);
    c.Colour->setObjectName(S("b%1FontColor").arg(p));
    c.Size = spin(page, "", 0, 32000);
    c.Size->setObjectName(S("se%1Size").arg(p));
    c.Angle = spin(page, "", -180, 180);
    c.Angle->setObjectName(S("se%1Angle").arg(p));
    c.Unit = combo(page, "");
    c.Unit->setObjectName(S("cb%1Unit").arg(p));
    for (const char *u : UnitNames)
        c.Unit->addItem(QString::fromLatin1(u));
    form->addRow(TranslateText(S("Name")), c.Name);
    form->addRow(TranslateText(S("Color")), c.Colour);
    form->addRow(TranslateText(S("Size")), c.Size);
    form->addRow(TranslateText(S("Angle")), c.Angle);
    form->addRow(TranslateText(S("Unit")), c.Unit);
    auto *styles = new QHBoxLayout;
    for (int bit = 0; bit < 4; ++bit) {
        c.Style[bit] = new QCheckBox(TranslateText(QString::fromLatin1(FontStyles[bit])), page);
        c.Style[bit]->setObjectName(S("cb%1%2").arg(p, QString::fromLatin1(FontStyles[bit])));
        styles->addWidget(c.Style[bit]);
    }
    form->addRow(TranslateText(S("Style")), styles);

    const bool symbol = p == u"Symbol";
    // every edit ends with the preview drawn again
    const auto edit = [this, font, symbol](const std::function<void(TGlobeFont &)> &change) {
        TGlobeFont *f = fFilling ? nullptr : font();
        if (!f)
            return;
        change(*f);
        if (symbol)
            fGlobe->Map().Projection.SetCenter(0, 0);
        refreshPreview();
    };
    connect(c.Name, &QFontComboBox::currentFontChanged, this,
            [edit](const QFont &q) { edit([&](TGlobeFont &f) { f.Name = q.family(); }); });
    QPushButton *colour = c.Colour;
    connect(colour, &QPushButton::clicked, this, [this, font, colour, edit] {
        TGlobeFont *f = font();
        if (!fReady || !f)
            return;
        const QColor chosen = ChooseColour(ToQColor(f->Color));
        if (!chosen.isValid())
            return;
        edit([&](TGlobeFont &g) { g.Color = FromQColor(chosen); });
        showColour(colour, f->Color);
    });
    connect(c.Size, &QSpinBox::valueChanged, this,
            [edit](int v) { edit([&](TGlobeFont &f) { f.Size = qint16(v); }); });
    connect(c.Angle, &QSpinBox::valueChanged, this,
            [edit](int v) { edit([&](TGlobeFont &f) { f.Angle = qint16(v * 10); }); });
    connect(c.Unit, &QComboBox::activated, this,
            [edit](int i) { edit([&](TGlobeFont &f) { f.Unit = UnitOfBoxPosition(i); }); });
    for (int bit = 0; bit < 4; ++bit)
        connect(c.Style[bit], &QCheckBox::toggled, this, [edit, bit](bool on) {
            edit([&](TGlobeFont &f) {
                f.Style = on ? quint8(f.Style | (1 << bit)) : quint8(f.Style & ~(1 << bit));
            });
        });
}

void TfPolygonSetup::fillFont(const TFontControls &c, const TGlobeFont &font)
{
    c.Name->setCurrentFont(QFont(font.Name));
    showColour(c.Colour, font.Color);
    c.Size->setValue(font.Size);
    c.Angle->setValue(font.Angle / 10);
    c.Unit->setCurrentIndex(BoxPositionOfUnit(font.Unit));
    for (int bit = 0; bit < 4; ++bit)
        c.Style[bit]->setChecked(font.Style & (1 << bit));
}

TPointPresenter *TfPolygonSetup::point() const
{
    return dynamic_cast<TPointPresenter *>(fWorking);
}

QString TfPolygonSetup::AltitudeText() const
{
    const TGlobeUnitTypes unit = fPreview->ZoomUnits;
    const double altitude = double(fGlobe->Map().Projection.Altitude()) / UnitFactor(unit);
    return QString::number(qint64(std::trunc(altitude))) + S(" ") + UnitsToStr(unit);
}

void TfPolygonSetup::ZoomPreview(double factor)
{
    TGlobeProjection &p = fGlobe->Map().Projection;
    const double altitude = std::round(double(p.Altitude()) * factor);
    if (altitude >= 1 && altitude < double(std::numeric_limits<qint32>::max()))
        p.SetAltitude(qint64(altitude));
    refreshPreview();
}

TfPolygonSetup::~TfPolygonSetup() = default;

bool TfPolygonSetup::isPoint() const
{
    return dynamic_cast<TPointPresenter *>(fWorking) != nullptr;
}

TGlobePen &TfPolygonSetup::pen() const
{
    if (auto *p = dynamic_cast<TPointPresenter *>(fWorking))
        return p->PointPen;
    if (auto *l = dynamic_cast<TPolylinePresenter *>(fWorking))
        return l->PolyPen;
    return dynamic_cast<TPolygonPresenter &>(*fWorking).PolyPen;
}

void TfPolygonSetup::refreshPreview()
{
    fGlobe->Map().RequestRedraw();
    if (fAltitude)
        fAltitude->setText(AltitudeText());
}

void TfPolygonSetup::setPenWidth(int width)
{
    if (!fWorking || fFilling)
        return;
    pen().Width = width;
    if (width > 1) {
        pen().Style = quint8(TGlobePenStyle::Solid);
        fPenStyle->setCurrentIndex(0);
    }
    refreshPreview();
}

void TfPolygonSetup::setPointType(int position)
{
    TPointPresenter *p = point();
    if (!p || position < 0 || position > int(TGlobePointType::TriangleRight))
        return;
    // the locator squares are drawn as outlines whatever the type says
    if (p->PresenterID == 56)
        position = int(TGlobePointType::None);
    p->PointType = TGlobePointType(position);
    fPointType->setCurrentIndex(position);
    showTypeControls(p->PointType);
    refreshPreview();
}

void TfPolygonSetup::showTypeControls(TGlobePointType type)
{
    fImage->setVisible(type == TGlobePointType::Image);
    const bool symbol = type == TGlobePointType::FontSymbol;
    fPages->setTabEnabled(0, !symbol);
    fPages->setTabEnabled(3, symbol);
}

void TfPolygonSetup::FillControls()
{
    if (!fWorking)
        return;
    fFilling = true;
    setWindowTitle(TranslateText(S("Properties for Layer:")) + S(" ") + fLayer.Name +
                   TranslateText(S(" Presenter: ")) + fWorking->Name);
    fMinText->setValue(fGlobe->Map().MinTextHeight());
    fMaxText->setValue(fGlobe->Map().MaxTextHeight());
    const TGlobePen &p = pen();
    fPenWidth->setValue(p.Width);
    fPenStyle->setCurrentIndex(p.Style);
    showColour(fPenColour, p.Color);
    fPages->setTabVisible(2, isPoint());
    fPages->setTabVisible(3, isPoint());
    if (TPointPresenter *point = this->point()) {
        fBrushStyle->setCurrentIndex(point->PointBrush.Style);
        showColour(fBrushColour, point->PointBrush.Color);
        if (point->PresenterID == 56)
            point->PointType = TGlobePointType::None;
        fPointType->setCurrentIndex(int(point->PointType));
        showTypeControls(point->PointType);
        fImageName->setText(point->ImageName);
        fPointSize->setValue(point->PointSize);
        fMaxSize->setValue(point->MaxPointSize);
        fPointUnit->setCurrentIndex(BoxPositionOfUnit(point->PointUnit));
        fillFont(fSymbolFont, point->PointFont);
        fSymbolIndex->setValue(point->SymbolIndex);
    } else {
        fPages->setTabEnabled(0, true);
        if (auto *poly = dynamic_cast<TPolygonPresenter *>(fWorking)) {
            fBrushStyle->setCurrentIndex(poly->PolyBrush.Style);
            showColour(fBrushColour, poly->PolyBrush.Color);
        }
    }
    fZoomMin->setValue(fPreview->ZoomMin);
    fZoomMax->setValue(fPreview->ZoomMax);
    int zoomBox = 1;
    for (int i = 0; i < int(std::size(ZoomUnits)); ++i)
        if (ZoomUnits[i] == fPreview->ZoomUnits)
            zoomBox = i;
    fZoomUnit->setCurrentIndex(zoomBox);
    fillFont(fTitleFont, fWorking->TitleFont);
    const int position = GridPositionOfAlignment(fWorking->TitleAlignment);
    fTitleHidden->setChecked(position < 0);
    fAlignGrid->setVisible(position >= 0);
    if (position >= 0)
        fAlign->button(position)->setChecked(true);
    fOffset->setValue(fWorking->TitleOffset);
    fFilling = false;
    if (fAltitude)
        fAltitude->setText(AltitudeText());
}

void TfPolygonSetup::Apply()
{
    if (fWorking && fRow >= 0 && fRow < int(fLayer.Presenters.size()))
        fLayer.Presenters[fRow] = fWorking->Clone();
    fLayer.ZoomUnits = fPreview->ZoomUnits;
    fLayer.ZoomMin = fPreview->ZoomMin;
    fLayer.ZoomMax = fPreview->ZoomMax;
    fMap.SetMaxTextHeight(fGlobe->Map().MaxTextHeight());
    fMap.SetMinTextHeight(fGlobe->Map().MinTextHeight());
    fMap.RequestRedraw();
}

void TfPolygonSetup::ChoosePresenter(int row)
{
    if (!fWorking || row == fRow || row < 0 || row >= int(fPreview->Presenters.size()))
        return;
    TMessageBoxRequest ask;
    ask.icon = TMsgBox::Warning;
    ask.text = TranslateText(S("Do you want to saves any changes made to the Presenter: ")) + fWorking->Name;
    ask.buttons = TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel;
    const TMsgBox::StandardButton answer = ShowMessageBox(this, ask);
    const QSignalBlocker quiet(fPresenters);
    if (answer == TMsgBox::Cancel) {
        fPresenters->setCurrentRow(fRow);
        return;
    }
    if (answer == TMsgBox::Yes)
        Apply();
    else
        // the changes go: the preview takes the real presenter back
        fPreview->Presenters[fRow] = fLayer.Presenters[fRow]->Clone();
    fRow = row;
    fWorking = fPreview->Presenters[row].get();
    fPresenters->setCurrentRow(row);
    FillControls();
    refreshPreview();
}
