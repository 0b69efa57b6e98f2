#pragma once

// Layer files (".lyr"): version, extent, the presenters the objects use, the objects grouped by class,
// and a closing 0. Chains of points are stored in whole arc-minutes where they allow it and as
// differences to the previous point where that is shorter.

#include "map/globe_stream.h"
#include "map/layers.h"

#include <functional>

struct TChainCoding {
    bool Heights = false;
    bool Compressed = false;
    bool Delta = false;
    bool LongCount = false;
    quint16 Bits() const;
};

// Chooses the coding of a chain; drops repeated points (never the first two).
TChainCoding ChooseChainCoding(TGlobeChain &chain);

void WriteObjectRecord(TGlobeStreamWriter &w, const TGeoDataObject &object);
void ReadObjectRecord(TGlobeStreamReader &r, TGeoDataObject &object);

// The whole file of a layer.
QByteArray LayerFileBytes(TGlobeLayer &layer);
// Writes the layer to the file (replaced whole); a layer whose objects did not come from a layer file
// then reads them from the written one. False with *error set when the file cannot be written.
bool SaveLayerAsLYR(TGlobeLayer &layer, const QString &fileName, QString *error = nullptr);

// Limits of what is read: beyond them a file is refused with ErrorString saying so.
inline constexpr qint64 kMaxLayerFileSize = 128 << 20;
inline constexpr qsizetype kMaxLayerObjects = 1000000;
inline constexpr qsizetype kMaxLayerPresenters = 10000;

// Reads a layer file: indexes it once, then reads each object when it is first asked for.
class TGlobeLYRReader : public TGlobeObjectSource {
public:
    QString ClassName() const override { return QStringLiteral("TGlobeLYRReader"); }
    int Count() const override { return int(fIndex.size()); }
    TGeoDataObject *Object(int index) override;
    const TGeoDataObject *Held(int index) const override;
    TPresenterList TakePresenters() override { return std::move(fPresenters); }
    // Objects added or kept stay in memory until the layer is written; the file itself is not changed.
    TGeoDataObject *AddObject(std::unique_ptr<TGeoDataObject> object) override;
    bool RemoveObject(int index) override;
    void KeepObject(int index) override;

    // False when the file does not exist or is not a layer file (ErrorString says why; an unreadable
    // version leaves the source without objects).
    bool Open(const QString &fileName);
    // The same over bytes the caller supplies.
    bool OpenBytes(const QByteArray &bytes, const QString &name);
    // Progress: kind 1 "Mapping", 3 the percentage read, 2 "Finished"; true aborts.
    std::function<bool(int kind, const QString &text)> Progress;
    qint16 Version() const { return fVersion; }

    qint64 CacheSize() const override { return fCacheBytes; }
    void CollectCached(std::vector<TCachedObject> &out) const override;
    qint64 DropCached(int index) override;

private:
    struct TEntry {
        int ClassIndex;
        qsizetype Position; // -1: added by the operator, held in memory only
        bool Kept = false;
    };
    QByteArray fData;
    qint16 fVersion = LYR_VERSION;
    QStringList fClasses;
    std::vector<TEntry> fIndex;
    std::vector<std::unique_ptr<TGeoDataObject>> fObjects;
    std::vector<quint64> fLastUse;
    std::vector<qint64> fBytes;
    qint64 fCacheBytes = 0;
    quint64 fOwnStamp = 0;
    TPresenterList fPresenters;
};
