#pragma once

// The program's constant vocabulary (the data module's string holder LookupDomain) and the limits of
// the record identifiers. The counters themselves are operations of TdbformP (data_module.h,
// record_counters.cpp).

#include <QStringList>

// One line per pair: the name, a comma, the value ("LOTWSTATUS,Exported"). Several REPMODE values
// keep their trailing blanks.
const QStringList &LookupDomainLines();

inline constexpr int kMaxBandID = 255;
inline constexpr int kMaxModeID = 126;
inline constexpr int kMaxRepID = 255;
