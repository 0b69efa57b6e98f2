#pragma once

// Countries from a TopoJSON file (quantized arcs shared between neighbours) as map objects.

#include "map/geo_objects.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// One closed object per geometry of the named object collection, titled with its "name" property and
// drawn by the given presenter. False with *error set when the text is not such a file.
bool ReadTopoJsonCountries(const QByteArray &json, const QString &collection, qint32 presenterID,
                           std::vector<std::unique_ptr<TGeoDataObject>> &objects, QString *error = nullptr);
