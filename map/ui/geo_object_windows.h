#pragma once

// The windows around single map objects: the edit dialog, the export dialog and the list of a layer's
// objects with the exchange of objects as text files.

#include "core/widgets/base_forms.h"
#include "map/globe_map.h"

#include <QDialog>
#include <QRect>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTableWidget;
class QWidget;

// The layer holding an object, or nullptr.
TGlobeLayer *LayerOfObject(TGlobe4 &map, const TGeoDataObject *object);

class TEditGeoObjDlg : public QDialog {
    Q_OBJECT
public:
    // opener: the screen rectangle of the window that opened it (the dialog's bottom right meets its).
    TEditGeoObjDlg(TGlobe4 &map, TGeoDataObject *object, const QRect &opener, QWidget *parent = nullptr);

    TGeoDataObject *Object() const { return fObject; }
    // The button actions, callable by tests.
    void FillGrid();
    void SaveObject();
    void ResetObject();
    void NewObject();
    void DeleteObject();
    void AddPoint();
    void InsertPoint();
    void DeletePoint();
    void SaveToFile();
    // Throws the angle reader's error when the single point cannot be read.
    void LoadFromFile();
    QString FileName() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void renumber(int focus);

    TGlobe4 &fMap;
    TGeoDataObject *fObject;
    std::unique_ptr<TGeoDataObject> fBackup;
    QRect fOpener;
    QLineEdit *fTitle = nullptr;
    QSpinBox *fPresenter = nullptr;
    QCheckBox *fHidden = nullptr;
    QCheckBox *fClosed = nullptr;
    QTableWidget *fGrid = nullptr;
};

class TExportGeoObjDlg : public QDialog {
    Q_OBJECT
public:
    TExportGeoObjDlg(const TGeoDataObject &object, const QString &lastFile, QWidget *parent = nullptr);
    QString FileName() const { return fFileName; }
    // "Export": writes the object and ends with OK; false when the file could not be written.
    bool Export();
    // The browse button's file choice (empty: kept); tests put their answer here.
    std::function<QString(const QString &current)> ChooseFile;

private:
    const TGeoDataObject &fObject;
    QLineEdit *fFile = nullptr;
    QCheckBox *fDecimal = nullptr;
    QString fFileName;
};

class TWrldMapObjects : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TWrldMapObjects(TGlobe4 &map, QWidget *parent = nullptr);
    ~TWrldMapObjects() override;

    void RefreshLayers();
    void ChooseLayer(const QString &name);
    void EditEntry();
    void SortList();
    void Search(const QString &text);
    void ExportEntry();
    void ImportFile();
    QListWidget *List() const { return fList; }
    TGeoDataObject *EntryObject(int row) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    // The layers as the map has them now, and the entry the operator left highlighted.
    void ActivationStep() override;

private:
    QString fileName() const;
    // The layer's objects listed again; the one at layer index `keep` highlighted (none with -1).
    void refillList(int keep);
    // The layer the list was filled from, while the map still has it and the box shows it; else null,
    // so that no entry stands for an object of another layer.
    TGlobeLayer *listedLayer() const;
    int entryIndex(int row) const;
    // The entry's object becomes the map's selected one, and the map centres on it when asked.
    void showEntry(int row, bool locate);

    TGlobe4 &fMap;
    QComboBox *fLayer = nullptr;
    QListWidget *fList = nullptr;
    QLineEdit *fSearch = nullptr;
    QWidget *fFilePanel = nullptr;
    QLineEdit *fFile = nullptr;
    QCheckBox *fDecimal = nullptr;
    QWidget *fEdit = nullptr;
    bool fSorted = false;
    TGlobeLayer *fListLayer = nullptr;
    int fListCount = 0;
    // The entry last clicked: its layer index and text.
    int fLastIndex = -1;
    QString fLastText;
};
