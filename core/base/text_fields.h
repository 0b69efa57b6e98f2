#pragma once

// Lenient numbers, and fields of CSV lines and quoted texts. Texts called short are cut to 255 characters.

#include <QString>
#include <QtGlobal>

// ---------------------------------------------------------------------------
// Numbers

// The leading run of signs and digits of the trimmed text as a decimal number; 0 when that run does
// not convert ("12 kHz" 12, "-7" -7, "x12" 0, "5-3" 0). Never fails.
qint32 StrToIntLoose(const QString &text);
// Trimmed, the decimal separator normalised, converted in the current locale; 0 when it fails.
double StrToFloatLoose(const QString &text);
// When the text lacks the locale's decimal separator, its first "," or "." (the other one) becomes it.
void NormalizeDecimalSeparator(QString &text);

// ---------------------------------------------------------------------------
// CSV lines: fields separated by ","; a double quote switches a state in which "," belongs to the
// field; fields count from 1.

// The position of field n's first character (length + 1 for an empty last field); when the line
// has fewer fields, 0 or minus the number of its separators.
int CsvFieldPos(int n, const QString &line);
// Field n without its double quotes; empty when there is none.
QString CsvGetField(int n, const QString &line);
// The line with field n replaced by the value (inserted as it is), extended with empty fields first.
QString CsvPutField(int n, const QString &value, const QString &line);

// The same with a delimiter set and a quote character of the caller's.
int FieldStartQuoted(int n, const QString &text, const QString &delims, QChar quote);
// Field n with every quote character removed.
QString NthFieldQuoted(int n, const QString &text, const QString &delims, QChar quote);
// From start (1-based) to the next delimiter outside quotes, quotes removed; endPos is that
// delimiter's position or length + 1. Any length.
QString NextFieldQuoted(const QString &text, int start, const QString &delims, QChar quote, int &endPos);
