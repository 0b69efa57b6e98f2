#pragma once

// Registers what core/ and the subsystems below call in QSO entry and call look-up (the own-station
// editor), the delivery of QSO-group messages to their windows, and the data-source edit hook of the
// data-aware controls. Called once by the program before it starts.
void RegisterQsoServices();
