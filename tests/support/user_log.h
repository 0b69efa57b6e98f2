#pragma once

// A log like a user's, written into an open log database: distinct calls with their call-book and QTH
// rows, every call worked once and the busy ones again, a spread of bands and modes over twenty years.

#include <QString>

namespace tnk::jet {
class Connection;
}

namespace tnk::test {

// Fills the log with qsos QSOs over calls distinct calls; the call whose only QSO is one of the newest.
QString FillUserLog(tnk::jet::Connection &db, int qsos, int calls = 30000);

} // namespace tnk::test
