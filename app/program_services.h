#pragma once

// Wires every subsystem to the ones below it, lowest first: each subsystem's registration fills the
// seams and hooks through which lower layers reach it. The program calls it once before it starts;
// the wiring test calls the same function, so that it sees exactly the program's wiring.
void RegisterProgramServices();
