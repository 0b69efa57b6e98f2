#pragma once

// The world map window: one map control with a tool panel and a status bar, shown once in the
// program. Its work is TWorldMap's; this class is the controls and the settings.

#include "core/widgets/base_forms.h"
#include "map/world_map.h"

#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QToolButton;
class TFormINI;
class TGlobeWidget;
class TWrldMapObjects;

// What the window needs of the propagation engine; empty until that engine is registered.
struct TMapPropagationHooks {
    std::function<bool()> EngineExists;
    std::function<void(const QString &call, int timeDiff, double date, double latitude, double longitude)>
        SetPartnerStation;
    // The engine's predicted signal level now (created on first use).
    std::function<double(bool longPath, double latitude, double longitude, double mhz)> PredictSignalNow;
};
TMapPropagationHooks &MapPropagationHooks();

class TMapForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TMapForm(const QString &configName, QWidget *parent = nullptr);
    ~TMapForm() override;

    TWorldMap &World() { return *fWorld; }
    TGlobe4 &Map();
    TGlobeWidget *Globe() const { return fGlobe; }
    TFormINI *Ini() const { return fIni; }

    // Empty, or why an existing file was not loaded (the map then has its default layers).
    QString LoadMapEnvironment(const QString &fileName);
    void SetupLayers();
    void SyncDisplayButtons();
    void ColourGridSquares();
    void ColourCountries();
    void ApplyDXVisibility() { fWorld->ApplyDXVisibility(); }
    void ShowQSO(qint32 qsoNr);
    void SetStatusText(const QString &text);
    QString StatusText(int panel) const;
    void RedrawGrayLine1Click();
    // The status bar for a point under the mouse (widget pixels).
    void ShowPosition(const QPoint &pos);
    // A press on the map: the point becomes the propagation partner while the engine exists.
    void PressAt(const QPoint &pos);
    void SetWindowStyle(bool standalone);
    bool WindowStyle() const { return fStandalone; }

    // Printing: asks for the size (mm) and renders the map; the rectangle printed, empty when nothing was.
    QRect PrintMap(QPrinter &printer);
    // The size dialog's answer, replaceable by tests; false for Cancel.
    std::function<bool(int &widthMm, int &heightMm)> AskPrintSize;

    // Runs the configuration window on this map (modal), then sets up layers and DX visibility.
    void OpenConfiguration();
    void ShowObjectsWindow();
    void ExportObjectAt(const QPoint &pos);

    QString LastExportFile;
    QString PositionText;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void HandleMessage(tnk::messages::MessageEvent &message) override;

private:
    void buildControls();
    QAction *addToggle(const char *name, const char *caption, std::function<void()> onToggle);
    void fillBandBoxes();
    void saveState();
    void zoomBy(double factor);
    void globeResized(const QSize &oldMapSize);

    std::unique_ptr<TWorldMap> fWorld;
    TFormINI *fIni = nullptr;
    TGlobeWidget *fGlobe = nullptr;
    QComboBox *fGridBand = nullptr;
    QComboBox *fDXCCBand = nullptr;
    QComboBox *fProjection = nullptr;
    QLabel *fPanels[7] = {};
    QMenu *fMenu = nullptr;
    QAction *fStyleAction = nullptr;
    QToolButton *fButtons[6] = {};
    QPointer<TWrldMapObjects> fObjects;
    QPoint fLastMouse;
    bool fStandalone = false;
    bool fGlobeShown = false;
    int fGridEntry = 0, fDXCCEntry = 0;
};

// The single window; nullptr when it is closed.
TMapForm *MapWindow();
TMapForm *OpenMapWindow(const QString &configName);
// Fills the world map's members of the map seam.
void RegisterWorldMapServices();
