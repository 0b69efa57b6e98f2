#pragma once

// The presenters of one layer, edited on a copy of the layer shown on a small map of the window's own;
// only OK copies the edited presenter back into the real layer.

#include "core/widgets/base_forms.h"
#include "map/globe_map.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TGlobeWidget;

// The unit boxes list the map units without Fathom.
TGlobeUnitTypes UnitOfBoxPosition(int position);
int BoxPositionOfUnit(TGlobeUnitTypes unit);

// The controls of one font group: the title's, or the symbol's on the point.
struct TFontControls {
    QFontComboBox *Name = nullptr;
    QPushButton *Colour = nullptr;
    QSpinBox *Size = nullptr;
    QSpinBox *Angle = nullptr;
    QComboBox *Unit = nullptr;
    QCheckBox *Style[4] = {}; // bold, italic, underline, strike-out
};

// Alignment grid position (numbered column by column from the top left) of a kit title alignment,
// -1 for none; and back.
int GridPositionOfAlignment(quint8 alignment);
quint8 AlignmentOfGridPosition(int position);

class TfPolygonSetup : public TTNKDialogForm {
    Q_OBJECT
public:
    TfPolygonSetup(TGlobe4 &map, TGlobeLayer &layer, QWidget *parent = nullptr);
    ~TfPolygonSetup() override;

    TGlobePresenter *Working() const { return fWorking; }
    TGlobeLayer &PreviewLayer() const { return *fPreview; }
    // Copies the working presenter and the preview's zoom and text heights into the real ones.
    void Apply();
    // Chooses another presenter, asking whether to keep the changes of the current one.
    void ChoosePresenter(int row);
    void FillControls();
    // "Altitude:" of the preview in the zoom unit.
    QString AltitudeText() const;
    void ZoomPreview(double factor);

    // The picture and colour choices; tests put their answers here.
    std::function<QString(const QString &title, const QString &filter)> ChoosePicture;
    std::function<QColor(const QColor &current)> ChooseColour;

private:
    bool isPoint() const;
    TGlobePen &pen() const;
    void refreshPreview();
    void setPenWidth(int width);
    void setPointType(int position);
    void showTypeControls(TGlobePointType type);
    void buildFontControls(QWidget *page, QLayout *layout, const char *prefix, TFontControls &c,
                           std::function<TGlobeFont *()> font);
    void fillFont(const TFontControls &c, const TGlobeFont &font);
    TPointPresenter *point() const;

    TGlobe4 &fMap;
    TGlobeLayer &fLayer;
    TGlobeWidget *fGlobe = nullptr;
    TGlobeLayer *fPreview = nullptr;
    int fRow = 0;
    TGlobePresenter *fWorking = nullptr;
    bool fReady = false;
    bool fFilling = false;

    QListWidget *fPresenters = nullptr;
    // The layer's name; the layer and title of an object clicked in the preview.
    QLabel *fName = nullptr;
    QTabWidget *fPages = nullptr;
    QComboBox *fPenStyle = nullptr;
    QSpinBox *fPenWidth = nullptr;
    QComboBox *fBrushStyle = nullptr;
    QCheckBox *fTitleHidden = nullptr;
    QSpinBox *fOffset = nullptr;
    QComboBox *fPointType = nullptr;
    QSpinBox *fPointSize = nullptr;
    QSpinBox *fMaxSize = nullptr;
    QComboBox *fPointUnit = nullptr;
    QSpinBox *fZoomMin = nullptr;
    QSpinBox *fZoomMax = nullptr;
    QComboBox *fZoomUnit = nullptr;
    QSpinBox *fMinText = nullptr;
    QSpinBox *fMaxText = nullptr;
    QPushButton *fPenColour = nullptr;
    QPushButton *fBrushColour = nullptr;
    TFontControls fTitleFont;
    TFontControls fSymbolFont;
    QButtonGroup *fAlign = nullptr;
    QWidget *fAlignGrid = nullptr;
    QGroupBox *fImage = nullptr;
    QLineEdit *fImageName = nullptr;
    QSpinBox *fSymbolIndex = nullptr;
    QLabel *fAltitude = nullptr;
};
