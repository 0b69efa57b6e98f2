#pragma once

#include <QString>

namespace tnk::station {

// The sections of the settings file that the transceiver and rotor code read.
inline const QString kTransceiver = QStringLiteral("Transceiver");
inline const QString kRotor = QStringLiteral("Rotor");

} // namespace tnk::station
