/*
 * Finds and replaces presenters by ID, holds objects in memory, and keeps the list of layers. A
 * layer that gets a source through SetSource also takes over the presenters it brings, and
 * PresenterFor looks among the layer's own before it tries the global ones. The memory source and
 * the store own what they hold, so a pointer they hand out is dead once its item is removed.
 * Listeners are told of a removal before anything is freed.
 */
#include "map/layers.h"

#include <limits>

TGlobePresenter *FindPresenter(const TPresenterList &list, qint32 id)
{
    for (const auto &p : list)
        if (p->PresenterID == id)
            return p.get();
    return nullptr;
}

// The new presenter goes to the end of the list: replacing 1 in 1, 2, 3 gives 2, 3, 1. Pointers to
// the old one are dead afterwards.
void ReplacePresenter(TPresenterList &list, std::unique_ptr<TGlobePresenter> presenter)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->PresenterID == presenter->PresenterID) {
            list.erase(it);
            break;
        }
    list.push_back(std::move(presenter));
}

void TGlobeObjectSource::SetActive(bool active)
{
    if (active == fActive)
        return;
    // Stored before the call, so that a listener asking Active() sees the new state.
    fActive = active;
    if (OnActiveChange)
        OnActiveChange();
}

// Goes through Object(), so a source that reads on demand reads its objects here.
TGlobeRect TGlobeObjectSource::Extent()
{
    qint64 minX = std::numeric_limits<qint64>::max(), minY = minX;
    qint64 maxX = std::numeric_limits<qint64>::min(), maxY = maxX;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        const TGeoDataObject *o = Object(i);
        if (!o)
            continue;
        const TGlobeRect r = o->Bounds();
        minX = std::min(minX, r.X);
        minY = std::min(minY, r.Y);
        maxX = std::max(maxX, r.X + r.Width);
        maxY = std::max(maxY, r.Y + r.Height);
    }
    // Still inverted from the starting values when no object was found.
    if (minX > maxX)
        return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

int TGlobeObjectSource::IndexOfObject(const TGeoDataObject *object) const
{
    // Without the check a null object would match the first index that holds nothing.
    for (int i = 0; object && i < Count(); ++i)
        if (Held(i) == object)
            return i;
    return -1;
}

TGeoDataObject *TGlobeMemoryObjectSource::Object(int index)
{
    return index >= 0 && index < Count() ? fObjects[size_t(index)].get() : nullptr;
}

const TGeoDataObject *TGlobeMemoryObjectSource::Held(int index) const
{
    return index >= 0 && index < Count() ? fObjects[size_t(index)].get() : nullptr;
}

bool TGlobeMemoryObjectSource::RemoveObject(int index)
{
    if (index < 0 || index >= Count())
        return false;
    Remove(index);
    return true;
}

TGeoDataObject *TGlobeMemoryObjectSource::Add(std::unique_ptr<TGeoDataObject> object)
{
    fObjects.push_back(std::move(object));
    return fObjects.back().get();
}

void TGlobeMemoryObjectSource::Remove(int index)
{
    if (index < 0 || index >= Count())
        return;
    if (OnObjectFree)
        OnObjectFree(fObjects[size_t(index)].get());
    fObjects.erase(fObjects.begin() + index);
}

void TGlobeMemoryObjectSource::Clear()
{
    if (OnObjectFree)
        for (const auto &o : fObjects)
            OnObjectFree(o.get());
    fObjects.clear();
}

// The lower limit is exclusive and the upper one inclusive: with 10 and 100 the layer is hidden at
// exactly 10 and drawn at exactly 100. A ZoomMin of 0 or a ZoomMax below 1 sets no limit.
bool TGlobeLayer::ShownAt(qint64 altitude) const
{
    if (!Visible)
        return false;
    if (ZoomMin > 0 && UnitToGlobeUnits(ZoomMin, ZoomUnits, 1.0) >= double(altitude))
        return false;
    if (ZoomMax >= 1 && UnitToGlobeUnits(ZoomMax, ZoomUnits, 1.0) < double(altitude))
        return false;
    return true;
}

void TGlobeLayer::SetSource(std::unique_ptr<TGlobeObjectSource> source)
{
    Objects = std::move(source);
    if (!Objects)
        return;
    // a presenter of the file replaces the layer's own of the same ID
    for (auto &p : Objects->TakePresenters())
        ReplacePresenter(Presenters, std::move(p));
}

TGlobeLayer *TGlobeLayerStore::Layer(int index) const
{
    return index >= 0 && index < Count() ? Layers[size_t(index)].get() : nullptr;
}

TGlobeLayer *TGlobeLayerStore::LayerByName(const QString &name) const
{
    for (const auto &l : Layers)
        if (l->Name.compare(name, Qt::CaseInsensitive) == 0)
            return l.get();
    return nullptr;
}

int TGlobeLayerStore::Add(std::unique_ptr<TGlobeLayer> layer)
{
    Layers.push_back(std::move(layer));
    if (OnAdded)
        OnAdded(*Layers.back());
    return Count() - 1;
}

void TGlobeLayerStore::Remove(int index)
{
    if (index < 0 || index >= Count())
        return;
    if (OnRemoving)
        OnRemoving(*Layers[size_t(index)]);
    // Dropped whichever layer goes, as the selected object may belong to it and would be freed
    // below.
    fSelected = nullptr;
    Layers.erase(Layers.begin() + index);
}

void TGlobeLayerStore::Clear()
{
    while (!Layers.empty())
        Remove(Count() - 1);
}

TGlobePresenter *TGlobeLayerStore::PresenterFor(const TGlobeLayer &layer, qint32 id) const
{
    if (TGlobePresenter *p = FindPresenter(layer.Presenters, id))
        return p;
    return FindPresenter(GlobalPresenters, id);
}
