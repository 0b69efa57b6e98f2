#pragma once

#include <QString>

// The program's name towards outside programs and other stations: its DDE service, the name it gives
// the packet engine, and what its telnet and IRC clients tell about themselves.
QString ProductName();
