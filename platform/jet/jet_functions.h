#pragma once

// Jet's built-in functions (IIf, Nz, Mid, Format, DateAdd, First, ...) as SQLite functions of one
// connection, under the names the translator gives them (jet_iif, jet_nz, ...).

#include "platform/jet/jet_types.h"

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

// A value written into a column of a Jet type, as Jet converts it or refuses it (DbError naming the
// column): a text longer than TEXT(n) is refused, not cut (the caller decides whether to cut); a date
// column takes a QDateTime, QDate or QTime, a number or a date text and stores the Jet day number;
// BYTE, SMALLINT, INTEGER/LONG and COUNTER round half to even and refuse what does not fit; a YESNO
// column stores -1 or 0 (Null is 0); CURRENCY keeps four decimals; texts for number columns must read
// as numbers. Other types pass unchanged.
QVariant jetStoreValue(const QVariant &value, JetType type, int length, const QString &column);

} // namespace tnk::jet
