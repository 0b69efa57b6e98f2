#pragma once

// Connection strings as text (core/db/ado_connection_string.h parses them into their parts).

#include <QString>

// ---------------------------------------------------------------------------
// Connection strings: key=value pairs separated by ";". A key matches at the start of a pair,
// without regard to case, and a value in double or single quotes may hold ";".

// The value's length, with start and end (1-based) around it; -1 when the key is missing.
int FindConnStrValue(const QString &key, const QString &connStr, int &start, int &end);
// The value as written (quotes included); empty when the key is missing.
QString GetConnStrValue(const QString &key, const QString &connStr);
// The string with the key's value replaced; unchanged when the key is missing.
QString SetConnStrValue(const QString &key, const QString &value, const QString &connStr);
