#pragma once

// Fills the propagation members of the map seam: the chart, the partner station of the QSO entry and
// statistics windows, the simulated date and the sunspot number of a solar bulletin.
void RegisterPropagationServices();
