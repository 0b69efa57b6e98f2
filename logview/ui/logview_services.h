#pragma once

// Fills the log-view members of LogviewSeam() that this subsystem provides.
void RegisterLogviewServices();
