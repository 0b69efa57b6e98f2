#pragma once

// The presenters of one layer, edited on a copy of the layer shown on a small map of the window's own;
// only OK copies the edited presenter back into the real layer.

#include "core/widgets/base_forms.h"
#include "map/globe_map.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TGlobeWidget;

// The unit boxes list the map units without Fathom.
TGlobeUnitTypes UnitOfBoxPosition(int position);
int BoxPositionOfUnit(TGlobeUnitTypes unit);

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

private:
    bool isPoint() const;
    TGlobePen &pen() const;
    void refreshPreview();
    void setPenWidth(int width);
    void setPointType(int position);

    TGlobe4 &fMap;
    TGlobeLayer &fLayer;
    TGlobeWidget *fGlobe = nullptr;
    TGlobeLayer *fPreview = nullptr;
    int fRow = 0;
    TGlobePresenter *fWorking = nullptr;
    bool fReady = false;
    bool fFilling = false;

    QListWidget *fPresenters = nullptr;
    QTabWidget *fPages = nullptr;
    QComboBox *fPenStyle = nullptr;
    QSpinBox *fPenWidth = nullptr;
    QComboBox *fBrushStyle = nullptr;
    QComboBox *fTitleUnit = nullptr;
    QSpinBox *fTitleSize = nullptr;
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
};
