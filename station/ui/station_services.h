#pragma once

// Registers what the core's start-up, main window and menu call in station control (the
// transceiver and rotor controllers, their settings dialogs and windows, the relay window and the
// links to CW, RTTY and PSK programs), and carries the controllers' notices to the windows. Called
// once by the program before it starts.
void RegisterStationServices();
