#pragma once

#include "core/base/progress.h"

// Shows the progress of long work on the splash screen while it is up, else in a progress window.
void InstallProgressDisplay();
