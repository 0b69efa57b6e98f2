#include "map/layer_file.h"

#include "map/map_logging.h"
#include "platform/files/whole_file.h"

#include <QFile>
#include <QFileInfo>

namespace {

enum : quint16 {
    flTitle = 0x0001,
    flID = 0x0002,
    flHeights = 0x0004,
    flCompressed = 0x0008,
    flDelta = 0x0010,
    flLocation = 0x0020,
    flLongCount = 0x0040,
    flZoom = 0x0080,
    flClosed = 0x0100,
    flChainCount = 0x0400,
    flGUID = 0x0800,
};

bool onMinuteGrid(qint32 v)
{
    return v % qint32(GU_MINUTE) == 0;
}

void writePointAs(TGlobeStreamWriter &w, const TGlobePoint &p, const TChainCoding &c)
{
    if (c.Compressed)
        w.WriteCompressedPoint(p, c.Heights);
    else
        w.WritePoint(p, c.Heights);
}

TGlobePoint readPointAs(TGlobeStreamReader &r, const TChainCoding &c)
{
    return c.Compressed ? r.ReadCompressedPoint(c.Heights) : r.ReadPoint(c.Heights);
}

TChainCoding codingFromBits(quint16 bits)
{
    return {bool(bits & flHeights), bool(bits & flCompressed), bool(bits & flDelta),
            bool(bits & flLongCount)};
}

void writeChain(TGlobeStreamWriter &w, const TGlobeChain &chain, const TChainCoding &c)
{
    if (c.LongCount)
        w.WriteInteger(qint32(chain.size()));
    else
        w.WriteSmallInt(qint16(quint16(chain.size())));
    if (chain.empty())
        return;
    writePointAs(w, chain[0], c);
    const qint64 unit = c.Compressed ? GU_MINUTE : 1;
    const qint64 limit = c.Compressed ? 127 : 32767;
    for (size_t i = 1; i < chain.size(); ++i) {
        const TGlobePoint &p = chain[i], &q = chain[i - 1];
        if (!c.Delta) {
            writePointAs(w, p, c);
            continue;
        }
        const qint64 d[3] = {(qint64(p.Lon) - q.Lon) / unit, (qint64(p.Lat) - q.Lat) / unit,
                             (qint64(p.Height) - q.Height) / unit};
        const int count = c.Heights ? 3 : 2;
        bool small = true;
        for (int k = 0; k < count; ++k)
            small = small && std::abs(d[k]) < limit;
        if (!small) {
            if (c.Compressed)
                w.WriteByte(quint8(127));
            else
                w.WriteSmallInt(32767);
            writePointAs(w, p, c);
            continue;
        }
        for (int k = 0; k < count; ++k) {
            if (c.Compressed)
                w.WriteByte(quint8(qint8(d[k])));
            else
                w.WriteSmallInt(qint16(d[k]));
        }
    }
}

TGlobeChain readChain(TGlobeStreamReader &r, const TChainCoding &c)
{
    const qint64 count = c.LongCount ? qint64(r.ReadInteger()) : qint64(quint16(r.ReadSmallInt()));
    TGlobeChain chain;
    if (count <= 0)
        return chain;
    // each point takes at least two bytes: a count beyond the data is a broken file
    if (count > (r.Size() - r.Position()) / 2 + 1)
        throw TGlobeStreamEnd();
    chain.reserve(size_t(count));
    chain.push_back(readPointAs(r, c));
    const qint64 unit = c.Compressed ? GU_MINUTE : 1;
    for (qint64 i = 1; i < count; ++i) {
        if (!c.Delta) {
            chain.push_back(readPointAs(r, c));
            continue;
        }
        const TGlobePoint prev = chain.back();
        qint64 d[3] = {0, 0, 0};
        d[0] = c.Compressed ? r.ReadShortInt() : r.ReadSmallInt();
        if ((c.Compressed && d[0] == 127) || (!c.Compressed && d[0] == 32767)) {
            chain.push_back(readPointAs(r, c));
            continue;
        }
        d[1] = c.Compressed ? r.ReadShortInt() : r.ReadSmallInt();
        if (c.Heights)
            d[2] = c.Compressed ? r.ReadShortInt() : r.ReadSmallInt();
        chain.push_back({qint32(prev.Lon + d[0] * unit), qint32(prev.Lat + d[1] * unit),
                         qint32(prev.Height + d[2] * unit)});
    }
    return chain;
}

} // namespace

quint16 TChainCoding::Bits() const
{
    return quint16((Heights ? flHeights : 0) | (Compressed ? flCompressed : 0) | (Delta ? flDelta : 0) |
                   (LongCount ? flLongCount : 0));
}

TChainCoding ChooseChainCoding(TGlobeChain &chain)
{
    TChainCoding c;
    c.Compressed = true;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it->Height != 0)
            c.Heights = true;
        // heights too must sit on the minute grid, or they would lose their rest
        if (!onMinuteGrid(it->Lon) || !onMinuteGrid(it->Lat) || !onMinuteGrid(it->Height))
            c.Compressed = false;
    }
    for (size_t i = chain.size() >= 2 ? chain.size() - 2 : 0; i >= 2 && i < chain.size(); --i)
        if (chain[i] == chain[i + 1])
            chain.erase(chain.begin() + qsizetype(i));
    const qint64 limit = c.Compressed ? 127 : 32767, unit = c.Compressed ? GU_MINUTE : 1;
    const qint64 full = c.Heights ? 12 : 8;
    qint64 estimate = full;
    for (size_t i = 1; i < chain.size(); ++i) {
        const auto &p = chain[i], &q = chain[i - 1];
        const bool small = std::abs((qint64(p.Lon) - q.Lon) / unit) < limit &&
                           std::abs((qint64(p.Lat) - q.Lat) / unit) < limit &&
                           (!c.Heights || std::abs((qint64(p.Height) - q.Height) / unit) < limit);
        estimate += small ? (c.Heights ? 6 : 4) : (c.Heights ? 14 : 10);
    }
    c.Delta = estimate < full * qint64(chain.size());
    c.LongCount = chain.size() > 65535;
    return c;
}

void WriteObjectRecord(TGlobeStreamWriter &w, const TGeoDataObject &object)
{
    std::vector<TGlobeChain> chains;
    for (const auto &chain : object.Chains)
        if (!chain.empty())
            chains.push_back(chain);
    std::vector<TChainCoding> codings;
    for (auto &chain : chains)
        codings.push_back(ChooseChainCoding(chain));
    quint16 flags = 0;
    if (!object.Title.isEmpty())
        flags |= flTitle;
    if (object.ID != 0)
        flags |= flID;
    if (!object.GUID.isEmpty())
        flags |= flGUID;
    if (object.ZoomMin != object.ZoomMax)
        flags |= flZoom;
    if (object.Closed)
        flags |= flClosed;
    if (chains.empty())
        flags |= flLocation | (object.Location.Height != 0 ? flHeights : 0);
    else
        flags |= codings[0].Bits();
    if (chains.size() > 1)
        flags |= flChainCount;
    w.WriteSmallInt(qint16(flags));
    if (flags & flTitle)
        w.WriteShortString(object.Title);
    if (flags & flID)
        w.WriteInteger(object.ID);
    if (flags & flGUID)
        w.WriteShortString(object.GUID);
    if (flags & flZoom) {
        w.WriteInteger(object.ZoomMin);
        w.WriteInteger(object.ZoomMax);
    }
    w.WriteSmallInt(qint16(object.PresenterID));
    if (flags & flLocation) {
        w.WritePoint(object.Location, flags & flHeights);
        return;
    }
    if (flags & flChainCount)
        w.WriteSmallInt(qint16(chains.size()));
    for (size_t i = 0; i < chains.size(); ++i) {
        if (i > 0)
            w.WriteSmallInt(qint16(codings[i].Bits()));
        writeChain(w, chains[i], codings[i]);
    }
}

void ReadObjectRecord(TGlobeStreamReader &r, TGeoDataObject &object)
{
    const quint16 flags = quint16(r.ReadSmallInt());
    object.Title = flags & flTitle ? r.ReadShortString() : QString();
    object.ID = flags & flID ? r.ReadInteger() : 0;
    object.GUID = flags & flGUID ? r.ReadShortString() : QString();
    if (flags & flZoom) {
        object.ZoomMin = r.ReadInteger();
        object.ZoomMax = r.ReadInteger();
    }
    object.PresenterID = r.ReadSmallInt();
    object.Closed = flags & flClosed;
    object.Chains.clear();
    if (flags & flLocation) {
        object.Location = r.ReadPoint(flags & flHeights);
        return;
    }
    const int count = flags & flChainCount ? r.ReadSmallInt() : 1;
    for (int i = 0; i < count; ++i) {
        const quint16 bits = i == 0 ? flags : quint16(r.ReadSmallInt());
        object.Chains.push_back(readChain(r, codingFromBits(bits)));
    }
}

QByteArray LayerFileBytes(TGlobeLayer &layer)
{
    TGlobeStreamWriter w;
    w.WriteSmallInt(LYR_VERSION);
    TGlobeObjectSource *source = layer.Objects.get();
    w.WriteRect(source ? source->Extent() : TGlobeRect{});
    const int n = source ? source->Count() : 0;
    // the presenters the objects use, each ID once, grouped by class in order of first occurrence
    std::vector<const TGlobePresenter *> used;
    QStringList objectClasses;
    for (int i = 0; i < n; ++i) {
        const TGeoDataObject *o = source->Object(i);
        if (!o)
            continue;
        if (!objectClasses.contains(o->ClassName()))
            objectClasses << o->ClassName();
        const TGlobePresenter *p = FindPresenter(layer.Presenters, o->PresenterID);
        if (p && std::find(used.begin(), used.end(), p) == used.end())
            used.push_back(p);
    }
    QStringList presenterClasses;
    for (const auto *p : used)
        if (!presenterClasses.contains(p->ClassName()))
            presenterClasses << p->ClassName();
    for (const QString &cls : presenterClasses) {
        std::vector<const TGlobePresenter *> group;
        for (const auto *p : used)
            if (p->ClassName() == cls)
                group.push_back(p);
        w.WriteInteger(qint32(group.size()));
        w.WriteShortString(cls);
        for (const auto *p : group)
            p->WriteRecord(w);
    }
    for (const QString &cls : objectClasses) {
        std::vector<int> group;
        for (int i = 0; i < n; ++i)
            if (const TGeoDataObject *o = source->Object(i); o && o->ClassName() == cls)
                group.push_back(i);
        w.WriteInteger(qint32(group.size()));
        w.WriteShortString(cls);
        // By index: reading one object may drop another from the map's cache, so each is read as it
        // is written.
        for (const int i : group)
            if (const TGeoDataObject *o = source->Object(i))
                WriteObjectRecord(w, *o);
    }
    w.WriteInteger(0);
    return w.Data();
}

bool SaveLayerAsLYR(TGlobeLayer &layer, const QString &fileName, QString *error)
{
    if (!tnk::files::WriteFileWhole(fileName, LayerFileBytes(layer), error))
        return false;
    if (layer.Objects && dynamic_cast<TGlobeLYRReader *>(layer.Objects.get()))
        return true;
    auto reader = std::make_unique<TGlobeLYRReader>();
    if (!reader->Open(fileName)) {
        if (error)
            *error = reader->ErrorString;
        return false;
    }
    // the layer keeps its own presenters; the file's copies are the same
    reader->TakePresenters();
    layer.Objects = std::move(reader);
    return true;
}

bool TGlobeLYRReader::Open(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ErrorString = file.errorString();
        return false;
    }
    Filename = fileName;
    if (file.size() > kMaxLayerFileSize) {
        ErrorString = QStringLiteral("%1: larger than %2 MB").arg(fileName).arg(kMaxLayerFileSize >> 20);
        return false;
    }
    return OpenBytes(file.readAll(), fileName);
}

bool TGlobeLYRReader::OpenBytes(const QByteArray &bytes, const QString &name)
{
    fData = bytes;
    fIndex.clear();
    fObjects.clear();
    fClasses.clear();
    fPresenters.clear();
    ErrorString.clear();
    Name = QFileInfo(name).completeBaseName();
    TGlobeStreamReader r(fData);
    try {
        fVersion = r.ReadSmallInt();
        if (fVersion < 768) {
            ErrorString = QStringLiteral("Invalid File Version %1 in %2")
                              .arg(QString::number(quint16(fVersion), 16).toUpper(), name);
            return false;
        }
        r.Version = fVersion;
        r.ReadRect();
        // presenters up to the first group of objects
        while (!r.AtEnd()) {
            const qsizetype start = r.Position();
            const qint32 count = r.ReadInteger();
            if (count <= 0)
                break;
            const QString cls = r.ReadShortString();
            if (IsObjectClass(cls)) {
                r.Seek(start);
                break;
            }
            if (qsizetype(fPresenters.size()) + count > kMaxLayerPresenters) {
                ErrorString =
                    QStringLiteral("%1: more than %2 presenters").arg(name).arg(kMaxLayerPresenters);
                fPresenters.clear();
                return false;
            }
            for (qint32 i = 0; i < count; ++i) {
                auto p = CreatePresenter(cls);
                if (!p) {
                    ErrorString = QStringLiteral("Class %1 not found").arg(cls);
                    return false;
                }
                p->ReadRecord(r);
                fPresenters.push_back(std::move(p));
            }
        }
    } catch (const TGlobeStreamEnd &) {
        // a truncated file ends its presenters here and has no objects
        return true;
    }
    if (Progress && Progress(1, QStringLiteral("Mapping")))
        return true;
    try {
        while (!r.AtEnd()) {
            const qint32 count = r.ReadInteger();
            if (count <= 0)
                break;
            const QString cls = r.ReadShortString();
            if (!IsObjectClass(cls)) {
                ErrorString = QStringLiteral("Class %1 not found").arg(cls);
                break;
            }
            qsizetype classIndex = fClasses.indexOf(cls);
            if (classIndex < 0) {
                fClasses << cls;
                classIndex = fClasses.size() - 1;
            }
            auto scratch = CreateGeoObject(cls);
            for (qint32 i = 0; i < count; ++i) {
                if (qsizetype(fIndex.size()) >= kMaxLayerObjects) {
                    ErrorString = QStringLiteral("%1: more than %2 objects").arg(name).arg(kMaxLayerObjects);
                    fIndex.clear();
                    return false;
                }
                const qsizetype position = r.Position();
                ReadObjectRecord(r, *scratch);
                fIndex.push_back({int(classIndex), position});
                if (fIndex.size() % 256 == 0 && Progress &&
                    Progress(3, QString::number(r.Position() * 100 / std::max<qsizetype>(1, r.Size()))))
                    return true;
            }
        }
    } catch (const TGlobeStreamEnd &) {
        // objects beyond the data are not indexed; those before stay
        qCWarning(lcMap) << "layer file" << name << "ends inside an object";
    }
    fObjects.resize(fIndex.size());
    fLastUse.assign(fIndex.size(), 0);
    fBytes.assign(fIndex.size(), 0);
    fCacheBytes = 0;
    if (Progress)
        Progress(2, QStringLiteral("Finished"));
    return ErrorString.isEmpty();
}

TGeoDataObject *TGlobeLYRReader::Object(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    auto &slot = fObjects[size_t(index)];
    if (!slot) {
        const TEntry &e = fIndex[size_t(index)];
        auto object = CreateGeoObject(fClasses[e.ClassIndex]);
        TGlobeStreamReader r(fData, fVersion);
        r.Seek(e.Position);
        try {
            ReadObjectRecord(r, *object);
        } catch (const TGlobeStreamEnd &) {
            // indexed records were read once already; the data has not changed since
            return nullptr;
        }
        slot = std::move(object);
        const qint64 bytes = ObjectMemory(*slot);
        fBytes[size_t(index)] = bytes;
        fCacheBytes += bytes;
        fLastUse[size_t(index)] = UseStamp ? UseStamp() : ++fOwnStamp;
        // the map may trim the cache now; the object just read is the newest and stays
        if (OnCacheMemory)
            OnCacheMemory(bytes);
    } else {
        fLastUse[size_t(index)] = UseStamp ? UseStamp() : ++fOwnStamp;
    }
    return slot.get();
}

const TGeoDataObject *TGlobeLYRReader::Held(int index) const
{
    return index >= 0 && index < Count() ? fObjects[size_t(index)].get() : nullptr;
}

TGeoDataObject *TGlobeLYRReader::AddObject(std::unique_ptr<TGeoDataObject> object)
{
    if (!object)
        return nullptr;
    fIndex.push_back({-1, -1, true});
    fObjects.push_back(std::move(object));
    fLastUse.push_back(UseStamp ? UseStamp() : ++fOwnStamp);
    fBytes.push_back(0);
    return fObjects.back().get();
}

bool TGlobeLYRReader::RemoveObject(int index)
{
    if (index < 0 || index >= Count())
        return false;
    std::unique_ptr<TGeoDataObject> gone = std::move(fObjects[size_t(index)]);
    fCacheBytes -= fBytes[size_t(index)];
    fIndex.erase(fIndex.begin() + index);
    fObjects.erase(fObjects.begin() + index);
    fLastUse.erase(fLastUse.begin() + index);
    fBytes.erase(fBytes.begin() + index);
    if (gone && OnObjectFree)
        OnObjectFree(gone.get());
    return true;
}

void TGlobeLYRReader::KeepObject(int index)
{
    if (index < 0 || index >= Count() || !Object(index))
        return;
    TEntry &e = fIndex[size_t(index)];
    if (e.Kept)
        return;
    e.Kept = true;
    // a kept object is no longer part of the cache the map trims
    fCacheBytes -= fBytes[size_t(index)];
    fBytes[size_t(index)] = 0;
}

void TGlobeLYRReader::CollectCached(std::vector<TCachedObject> &out) const
{
    for (size_t i = 0; i < fObjects.size(); ++i)
        if (fObjects[i] && !fIndex[i].Kept)
            out.push_back(
                {const_cast<TGlobeLYRReader *>(this), fObjects[i].get(), int(i), fLastUse[i], fBytes[i]});
}

qint64 TGlobeLYRReader::DropCached(int index)
{
    if (index < 0 || index >= Count() || !fObjects[size_t(index)] || fIndex[size_t(index)].Kept)
        return 0;
    fObjects[size_t(index)].reset();
    const qint64 bytes = fBytes[size_t(index)];
    fCacheBytes -= bytes;
    fBytes[size_t(index)] = 0;
    return bytes;
}
