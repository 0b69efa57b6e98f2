#pragma once

// Layers from other programs' files: ESRI shapefiles and MapInfo interchange files, read whole.

#include "map/layers.h"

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
