#pragma once

// The keyboard focus comes back to the field that had it when a dialog or a window that took it closes
// (a window of its own or one inside the main window): whatever would have it instead (the next control
// along the focus chain, the first one of the main window, nothing) gives way to the field the operator
// left, in its window, while that field is still there to take it. A focus given on purpose meanwhile
// (by the program or the operator, or a window opened in the place of the one that closed) stays.
// Installs it once for the application (the application exists); later calls do nothing.
void InstallFocusReturn();
