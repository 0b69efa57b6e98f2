#pragma once

// The world map's configuration: its layers (load, order, hide, delete, save as layer file), the
// environment file, the texture, colours, the home centre and the DX-station options. Changes reach
// the live map at once, except the centre and the two DX numbers, which wait for OK.

#include "core/widgets/base_forms.h"
#include "map/globe_map.h"

#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QListWidget;
class QPushButton;
class QSpinBox;

class TwrldMapConfigForm : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TwrldMapConfigForm(TGlobe4 &map, QWidget *parent = nullptr);

    // The colours the window sets, in the order of its buttons.
    enum ColourKind { Surface, Night, GreyLine, Background, Needed, Worked, Confirmed };

    void RefreshLayers();
    void ShowSettings();
    QListWidget *LayerList() const { return fLayers; }
    void SelectLayer(int row);
    void MoveLayer(int delta);
    void DeleteLayer();
    void LoadLayers();
    void SaveLayerAsLYR();
    void LoadEnvironment();
    void SaveEnvironmentFile();
    void ChooseTexture();
    void SetColour(ColourKind kind, TColorValue colour);
    void OpenProperties();
    void ApplyOK();

    // File choices, replaceable by tests: the chosen file(s), empty for Cancel. A name typed without an
    // extension gets defaultExt when one is given.
    std::function<QString(const QString &title, const QString &filter, const QString &name, bool save,
                          const QString &defaultExt)>
        ChooseFile;
    std::function<QStringList()> ChooseMapFiles;

private:
    TGlobeLayer *selectedLayer() const;

    TGlobe4 &fMap;
    QListWidget *fLayers = nullptr;
    QPushButton *fTrash = nullptr;
    QPushButton *fSaveLYR = nullptr;
    QCheckBox *fShowTitle = nullptr;
    QCheckBox *fShowLayer = nullptr;
    QCheckBox *fShowScale = nullptr;
    QCheckBox *fTransparent = nullptr;
    QCheckBox *fUpdatePP = nullptr;
    QPushButton *fColours[7] = {};
    QDoubleSpinBox *fCentreLon = nullptr;
    QDoubleSpinBox *fCentreLat = nullptr;
    QSpinBox *fMinDistance = nullptr;
    QSpinBox *fNrOfStations = nullptr;
    QCheckBox *fShowDXPath = nullptr;
    QCheckBox *fShowAnnouncer = nullptr;
    QCheckBox *fShowDXStation = nullptr;
};
