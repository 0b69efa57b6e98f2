#pragma once

// Registers what the core's start-up, main window and menu call in station control (the
// transceiver controller and the relay window), and carries the controller's notices to the
// windows. Called once by the program before it starts.
void RegisterStationServices();
