#pragma once

// The window of a statement from a file or the operator that runs long: it opens after a second, shows
// how long the statement runs and offers Cancel, which interrupts it (tnk::jet::BoundedStatements).
void InstallLongStatementWindow();
