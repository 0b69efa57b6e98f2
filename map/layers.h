#pragma once

// Layers: an object source and the presenters that draw its objects, in the order they are painted.

#include "map/geo_objects.h"
#include "map/presenters.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

using TPresenterList = std::vector<std::unique_ptr<TGlobePresenter>>;

// The presenter with that ID, or nullptr.
TGlobePresenter *FindPresenter(const TPresenterList &list, qint32 id);
// Adds a presenter in place of the one with its ID.
void ReplacePresenter(TPresenterList &list, std::unique_ptr<TGlobePresenter> presenter);

class TGlobeObjectSource {
public:
    virtual ~TGlobeObjectSource() = default;
    virtual QString ClassName() const = 0;
    virtual int Count() const = 0;
    // The object at an index when it is in memory now, without reading it; nullptr otherwise.
    virtual const TGeoDataObject *Held(int index) const = 0;
    // The object at an index, read when it is first asked for; nullptr out of range.
    virtual TGeoDataObject *Object(int index) = 0;
    // Presenters the source brings with it; the layer takes them when it opens the source.
    virtual TPresenterList TakePresenters() { return {}; }

    // Objects a source reads on demand stay cached until the map trims its cache.
    struct TCachedObject {
        TGlobeObjectSource *Source;
        const TGeoDataObject *Item;
        int Index;
        quint64 LastUse;
        qint64 Bytes;
    };
    // Bytes the cached objects use now.
    virtual qint64 CacheSize() const { return 0; }
    virtual void CollectCached(std::vector<TCachedObject> &) const {}
    // Drops a cached object (it is read again when next asked for); the bytes freed.
    virtual qint64 DropCached(int) { return 0; }
    // Editing by the operator: a new object appended, an object removed for good (false where the
    // source cannot), and an object kept in memory from now on so that the cache never drops what the
    // operator changed or holds open.
    virtual TGeoDataObject *AddObject(std::unique_ptr<TGeoDataObject>) { return nullptr; }
    virtual bool RemoveObject(int) { return false; }
    virtual void KeepObject(int) {}
    // The index of an object now held, or -1.
    int IndexOfObject(const TGeoDataObject *object) const;
    // Told the bytes of each object read into the cache.
    std::function<void(qint64 bytes)> OnCacheMemory;
    // Told of each object the source frees for good (not of cached ones it can read again).
    std::function<void(TGeoDataObject *)> OnObjectFree;
    // Stamps each use of a cached object; ascending across all sources of a map.
    std::function<quint64()> UseStamp;

    // An inactive source keeps its objects but the map neither draws them nor finds them under the mouse.
    bool Active() const { return fActive; }
    // Told only when the state really changes.
    void SetActive(bool active);
    std::function<void()> OnActiveChange;

    QString Name;
    QString Filename;
    // Why the last open failed (empty when it did not).
    QString ErrorString;

    TGlobeRect Extent();

private:
    bool fActive = true;
};

// Objects held in memory: layers built by the program, and the file formats read whole.
class TGlobeMemoryObjectSource : public TGlobeObjectSource {
public:
    QString ClassName() const override { return QStringLiteral("TGlobeMemoryObjectSource"); }
    int Count() const override { return int(fObjects.size()); }
    TGeoDataObject *Object(int index) override;
    TPresenterList TakePresenters() override { return std::move(fPresenters); }

    TGeoDataObject *Add(std::unique_ptr<TGeoDataObject> object);
    void Remove(int index);
    void Clear();
    TGeoDataObject *AddObject(std::unique_ptr<TGeoDataObject> object) override
    {
        return Add(std::move(object));
    }
    bool RemoveObject(int index) override;
    const TGeoDataObject *Held(int index) const override;

protected:
    std::vector<std::unique_ptr<TGeoDataObject>> fObjects;
    TPresenterList fPresenters;
};

class TGlobeLayer {
public:
    QString Name;
    bool Visible = true;
    bool Enabled = true;
    bool ShowTitles = false;
    bool Animated = false;
    bool NoInterrupt = false;
    TGlobeUnitTypes ZoomUnits = TGlobeUnitTypes::Kilometer;
    qint32 ZoomMin = 0, ZoomMax = 0;
    int LayerColorAdjustPercent = 0;
    TColorValue LayerColorAdjustTarget = 0xFFFFFF;

    TPresenterList Presenters;
    std::unique_ptr<TGlobeObjectSource> Objects;

    // Whether the layer is drawn at this altitude (globe units).
    bool ShownAt(qint64 altitude) const;
    void SetSource(std::unique_ptr<TGlobeObjectSource> source);
};

class TGlobeLayerStore {
public:
    std::vector<std::unique_ptr<TGlobeLayer>> Layers;
    TPresenterList GlobalPresenters;

    int Count() const { return int(Layers.size()); }
    TGlobeLayer *Layer(int index) const;
    // Without regard to case; nullptr when none has the name.
    TGlobeLayer *LayerByName(const QString &name) const;
    int Add(std::unique_ptr<TGlobeLayer> layer);
    void Remove(int index);
    void Clear();

    // The presenter of an object of a layer: the layer's own, then the global ones.
    TGlobePresenter *PresenterFor(const TGlobeLayer &layer, qint32 id) const;

    TGeoDataObject *Selected() const { return fSelected; }
    void SetSelected(TGeoDataObject *object) { fSelected = object; }

    // Told of a layer just added, and of one about to be removed (Clear tells of each).
    std::function<void(TGlobeLayer &)> OnAdded, OnRemoving;

private:
    TGeoDataObject *fSelected = nullptr;
};
