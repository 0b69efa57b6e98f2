#pragma once

// The features whose windows or work are not built yet, by the hook member through which the program
// would reach them. Every other member of the seams and of the hooks of the same kind is filled by its
// subsystem's registration; the wiring test (tests/app) holds the program to this list both ways, so
// a member comes off the list in the change that fills it.

#include <span>

struct TNotYetBuilt {
    const char *Member;  // as the wiring test names it: "LogviewSeam.ShowDataModelDialog"
    const char *Feature; // what the operator misses, in his words
};

std::span<const TNotYetBuilt> NotYetBuilt();
