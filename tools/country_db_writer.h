#pragma once

#include "tools/cty_file.h"

namespace tnk::jet {
class Connection;
}

namespace tnk::ctygen {

// Fills the (freshly created) country tables from the entities of the country file:
// one entity row per DXCC entity, one search argument per prefix or exact call, and information rows
// for the entity and for every prefix that overrides its zones, continent, position or time offset.
// The WAE-only areas give their prefixes to the DXCC entity of the same ADIF number, with the area's
// information and WAE code.
struct WriteStats {
    int entities = 0;
    int arguments = 0;
    int infoRows = 0;
};
WriteStats WriteCountryData(const QList<CtyEntity> &entities, tnk::jet::Connection &db);

// The mask of a prefix: "DL" matches every call beginning with DL; an exact call matches itself alone.
QString MaskOfPrefix(const CtyPrefix &prefix);

} // namespace tnk::ctygen
