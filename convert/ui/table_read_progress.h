#pragma once

// Shows the reading of an Access file in a progress window with Cancel, and keeps the program
// answering meanwhile.
void InstallTableReadProgress();
