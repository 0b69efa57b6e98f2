#pragma once

#include <QString>

// A call's position for the map (degrees): the primary callbook's entry for exactly that call, else
// the position of its entity today; 0/0 when neither knows it.
void LookupCallCoordinates(const QString &call, double &longitude, double &latitude);
