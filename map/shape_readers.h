#pragma once

// Layers from other programs' files: ESRI shapefiles and MapInfo interchange files, read whole.

#include "map/layers.h"

// Limits of what is read: beyond them a file is refused with ErrorString saying so. A map layer of
// that many objects would not be drawn in useful time anyway.
inline constexpr qint64 kMaxShapeFileSize = 128 << 20;
inline constexpr qint64 kMaxMIFFileSize = 32 << 20;
inline constexpr int kMaxShapeObjects = 250000;
inline constexpr qint64 kMaxShapePoints = 8000000;

class TGlobeSHPReader : public TGlobeMemoryObjectSource {
public:
    QString ClassName() const override { return QStringLiteral("TGlobeSHPReader"); }
    // The objects of a ".shp" (with its ".dbf": the first text field titles them).
    bool Open(const QString &fileName);
};

class TGlobeMIFReader : public TGlobeMemoryObjectSource {
public:
    QString ClassName() const override { return QStringLiteral("TGlobeMIFReader"); }
    // The objects of a ".mif" (with its ".mid": the first column titles them).
    bool Open(const QString &fileName);
    // The same from the two texts.
    bool Parse(const QByteArray &mif, const QByteArray &mid);
};
