#include "map/ui/presenter_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "map/ui/globe_widget.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>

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

// The box position of a kit point type, and back (-1: a type the kit does not draw).
int positionOfType(TGlobePointType type)
{
    switch (type) {
    case TGlobePointType::Pixel:
        return 3;
    case TGlobePointType::Circle:
        return 4;
    case TGlobePointType::Square:
        return 5;
    case TGlobePointType::Diamond:
        return 6;
    case TGlobePointType::Triangle:
        return 7;
    case TGlobePointType::Cross:
        return 1;
    }
    return 0;
}

bool typeOfPosition(int position, TGlobePointType &type)
{
    static const std::pair<int, TGlobePointType> table[] = {
        {3, TGlobePointType::Pixel},   {4, TGlobePointType::Circle},   {5, TGlobePointType::Square},
        {6, TGlobePointType::Diamond}, {7, TGlobePointType::Triangle}, {1, TGlobePointType::Cross}};
    for (const auto &[p, t] : table)
        if (p == position) {
            type = t;
            return true;
        }
    return false;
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
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *name = new QLabel(TranslateText(S("Name: ")) + layer.Name, this);
    name->setObjectName(S("lLayerName"));
    top->addWidget(name, 1);
    auto *heights = new QFormLayout;
    fMinText = spin(this, "seMinTextHeight", 0, 32000);
    fMaxText = spin(this, "seMaxTextHeight", 0, 32000);
    heights->addRow(TranslateText(S("Minimum Text Height")), fMinText);
    heights->addRow(TranslateText(S("Maximum Text Height")), fMaxText);
    top->addLayout(heights);
    layout->addLayout(top);
    auto *middle = new QHBoxLayout;
    fPresenters = new QListWidget(this);
    fPresenters->setObjectName(S("Presenterbox"));
    middle->addWidget(fPresenters);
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
    auto *tf = new QFormLayout(title);
    fTitleSize = spin(title, "seTitleSize", 0, 32000);
    fTitleUnit = combo(title, "cbTitleUnit");
    fTitleHidden = new QCheckBox(TranslateText(S("Hidden")), title);
    fTitleHidden->setObjectName(S("cbTitleHidden"));
    fOffset = spin(title, "seOffset", -1000, 1000);
    tf->addRow(TranslateText(S("Size")), fTitleSize);
    tf->addRow(TranslateText(S("Unit")), fTitleUnit);
    tf->addRow(fTitleHidden);
    tf->addRow(TranslateText(S("Offset ")), fOffset);
    fPages->addTab(title, TranslateText(S("Title")));

    auto *style = new QWidget(fPages);
    style->setObjectName(S("Style"));
    auto *sf = new QFormLayout(style);
    fPointType = combo(style, "cbPointType");
    for (const char *t : PointTypes)
        fPointType->addItem(TranslateText(QString::fromLatin1(t)));
    fPointSize = spin(style, "sePointSize", 1, 32000);
    fMaxSize = spin(style, "seMaxSize", 0, 32000);
    fPointUnit = combo(style, "cbPointUnit");
    sf->addRow(TranslateText(S("Type ")), fPointType);
    sf->addRow(TranslateText(S("Point Size")), fPointSize);
    sf->addRow(TranslateText(S("Maximum Size")), fMaxSize);
    sf->addRow(TranslateText(S("Point Unit")), fPointUnit);
    fPages->addTab(style, TranslateText(S("Style")));
    for (const char *u : UnitNames) {
        fTitleUnit->addItem(QString::fromLatin1(u));
        fPointUnit->addItem(QString::fromLatin1(u));
    }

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

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(S("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(S("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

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

    connect(fPresenters, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ChoosePresenter(fPresenters->row(item)); });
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
        const QColor c = QColorDialog::getColor(ToQColor(pen().Color), this);
        if (!c.isValid())
            return;
        pen().Color = FromQColor(c);
        if (auto *dx = dynamic_cast<TTNKDXAnnouncePresenter *>(fWorking))
            dx->LinePen.Color = FromQColor(c);
        refreshPreview();
    });
    connect(fTitleSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (fWorking && !fFilling) {
            fWorking->TitleFont.Size = qint16(v);
            refreshPreview();
        }
    });
    connect(fTitleUnit, &QComboBox::activated, this, [this](int i) {
        if (fWorking) {
            fWorking->TitleFont.Unit = UnitOfBoxPosition(i);
            refreshPreview();
        }
    });
    connect(fTitleHidden, &QCheckBox::clicked, this, [this](bool hidden) {
        // the kit has no "no title" alignment: a hidden title is one of size 0
        if (fWorking) {
            fWorking->TitleFont.Size = hidden ? 0 : 9;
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
    connect(fZoomMin, &QSpinBox::valueChanged, this, [this](int v) { fPreview->ZoomMin = v; });
    connect(fZoomMax, &QSpinBox::valueChanged, this, [this](int v) { fPreview->ZoomMax = v; });
    connect(fMinText, &QSpinBox::valueChanged, this, [this](int v) {
        if (!fFilling)
            fGlobe->Map().SetMinTextHeight(v);
    });
    connect(fMaxText, &QSpinBox::valueChanged, this, [this](int v) {
        if (!fFilling)
            fGlobe->Map().SetMaxTextHeight(v);
    });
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
    auto *p = dynamic_cast<TPointPresenter *>(fWorking);
    if (!p)
        return;
    // the locator squares are drawn as outlines whatever the type says
    if (p->PresenterID == 56) {
        fPointType->setCurrentIndex(0);
        return;
    }
    TGlobePointType type;
    if (typeOfPosition(position, type))
        p->PointType = type;
    refreshPreview();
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
    fPenColour->setStyleSheet(S("background-color: %1").arg(ToQColor(p.Color).name()));
    fPages->setTabVisible(2, isPoint());
    if (auto *point = dynamic_cast<TPointPresenter *>(fWorking)) {
        fBrushStyle->setCurrentIndex(point->PointBrush.Style);
        fBrushColour->setStyleSheet(S("background-color: %1").arg(ToQColor(point->PointBrush.Color).name()));
        fPointType->setCurrentIndex(point->PresenterID == 56 ? 0 : positionOfType(point->PointType));
        fPointSize->setValue(point->PointSize);
        fMaxSize->setValue(point->MaxPointSize);
        fPointUnit->setCurrentIndex(BoxPositionOfUnit(point->PointUnit));
    } else if (auto *poly = dynamic_cast<TPolygonPresenter *>(fWorking)) {
        fBrushStyle->setCurrentIndex(poly->PolyBrush.Style);
    }
    fZoomMin->setValue(fPreview->ZoomMin);
    fZoomMax->setValue(fPreview->ZoomMax);
    int zoomBox = 1;
    for (int i = 0; i < int(std::size(ZoomUnits)); ++i)
        if (ZoomUnits[i] == fPreview->ZoomUnits)
            zoomBox = i;
    fZoomUnit->setCurrentIndex(zoomBox);
    fTitleSize->setValue(fWorking->TitleFont.Size);
    fTitleUnit->setCurrentIndex(BoxPositionOfUnit(fWorking->TitleFont.Unit));
    fTitleHidden->setChecked(fWorking->TitleFont.Size == 0);
    fOffset->setValue(fWorking->TitleOffset);
    fFilling = false;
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
    if (!fWorking)
        return;
    TMessageBoxRequest ask;
    ask.icon = TMsgBox::Warning;
    ask.text = TranslateText(S("Do you want to saves any changes made to the Presenter: ")) + fWorking->Name;
    ask.buttons = TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel;
    const TMsgBox::StandardButton answer = ShowMessageBox(this, ask);
    if (answer == TMsgBox::Cancel) {
        fPresenters->setCurrentRow(fRow);
        return;
    }
    if (answer == TMsgBox::Yes)
        Apply();
    else
        // the changes go: the preview takes the real presenter back
        fPreview->Presenters[fRow] = fLayer.Presenters[fRow]->Clone();
    if (row < 0 || row >= int(fPreview->Presenters.size()))
        return;
    fRow = row;
    fWorking = fPreview->Presenters[row].get();
    fPresenters->setCurrentRow(row);
    FillControls();
    refreshPreview();
}
