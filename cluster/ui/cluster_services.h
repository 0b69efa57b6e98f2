#pragma once

// Registers what the main window calls in the DX cluster and spots, and carries the cluster logic's
// notices to the windows as their messages. Called once by the program before it starts; calling it
// again replaces the earlier registration.
void RegisterClusterServices();
