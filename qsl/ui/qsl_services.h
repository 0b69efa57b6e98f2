#pragma once

// Registers what core/ and the subsystems below call in the QSL management (the QSL information and
// actions, the QSO entry's proposal of the QSL action, the QSL windows). Called once by the program
// before it starts.
void RegisterQslServices();
