#pragma once

#include <QString>

// The program's name towards outside programs: its DDE service and the name it gives the packet
// engine.
QString ProductName();
