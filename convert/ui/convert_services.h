#pragma once

// Registers what core/ and the subsystems below call in import, export and conversion. Called once by
// the program before it starts.
void RegisterConvertServices();
