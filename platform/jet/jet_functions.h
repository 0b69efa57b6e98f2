#pragma once

// Jet's built-in functions (IIf, Nz, Mid, Format, DateAdd, First, ...) as SQLite functions of one
// connection, under the names the translator gives them (jet_iif, jet_nz, ...).

#include <QString>
#include <QVariant>

struct sqlite3;

namespace tnk::jet {

void registerJetFunctions(sqlite3 *db);

// Jet's Format(value, format) on a C++ value; dates are Jet date numbers. Exposed for tests and callers
// that format outside SQL the way the queries do.
QString jetFormat(const QVariant &value, const QString &format);

// A text as Jet converts it to a date (CDate/DateValue): "mm/dd/yyyy [hh:nn[:ss]]", "yyyy-mm-dd[ hh:nn:ss]",
// "dd.mm.yyyy"; false when the text is no date.
bool parseJetDateText(const QString &text, double &jetDate);

} // namespace tnk::jet
