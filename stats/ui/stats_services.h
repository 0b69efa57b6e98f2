#pragma once

// Registers what core/ and the subsystems below call in award statistics (the definition list's
// reload and release). Called once by the program before it starts.
void RegisterStatsServices();
