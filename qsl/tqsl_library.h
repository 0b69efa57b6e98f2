#pragma once

// Binding TrustedQSL's library at run time. It is looked for at the path of the main settings file's
// [LOTW] TQSLLibrary (by default Debian's /usr/lib/trustedqsl/libtqsllib.so), then in the program
// folder. Every entry point of the library's interface must be there; a library that lacks one is
// refused, now and for the rest of the run.

#include "qsl/tqsl_api.h"

#include <QString>

#include <span>

class TTNKINI;

// The names looked up, in their order.
std::span<const char *const> TqslEntryPoints();

// Loads and binds, from the path the settings name; true when loaded. A library not found is looked
// for again at the next call; one that lacks an entry point is remembered: later calls answer false.
bool LoadTQSLLibrary(TTNKINI &settings);
// Whether the system's places are searched after the configured folder and the program folder (on;
// tests turn it off to stand for a machine without the library).
bool &TqslSearchesSystemPlaces();
// The bound calls; only valid after LoadTQSLLibrary answered true.
const TTqslApi &Tqsl();
// Why the library is not loaded ("" when it is).
QString TqslLoadError();
// Unloads it and forgets a failure (tests; the program keeps it to its end).
void UnloadTQSLLibrary();
