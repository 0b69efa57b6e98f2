#pragma once

// Shared types of the database engine: its one error type, the Jet column types, the Jet date number and
// the one quoting function for statements built as text.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <stdexcept>

namespace tnk::jet {

// Every failure of the engine. what() holds the engine's message (UTF-8); sql() the statement that
// failed, when there was one.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &sql = {}, int code = 0);
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }
    // sqlite3 result code (extended), 0 when the error is our own.
    int code() const { return m_code; }
    // The database file of the connection the engine failed on; empty when not known.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

private:
    QString m_message;
    QString m_sql;
    int m_code = 0;
    QString m_fileName;
};

// Whether the error is the engine's "database or disk is full": no statement is at fault, the disk is.
bool isDiskFull(const std::exception &error);

// Jet column types (what the DDL type word means).
enum class JetType {
    Unknown,
    Text,     // TEXT(n), VARCHAR(n), CHAR(n), STRING
    Memo,     // MEMO, LONGTEXT, LONGCHAR, NOTE
    Byte,     // BYTE, TINYINT
    SmallInt, // SMALLINT, SHORT, INTEGER2
    Integer,  // INTEGER, LONG, INT, INTEGER4
    Counter,  // COUNTER, AUTOINCREMENT
    Single,   // SINGLE, REAL, FLOAT4
    Double,   // DOUBLE, FLOAT, FLOAT8, NUMBER
    Numeric,  // NUMERIC, DECIMAL
    Currency, // CURRENCY, MONEY
    DateTime, // DATETIME, DATE, TIME, TIMESTAMP
    YesNo,    // YESNO, BIT, LOGICAL, BOOLEAN
    Binary,   // BINARY, VARBINARY, LONGBINARY, OLEOBJECT, IMAGE
    Guid,     // GUID
};

// A number column: the integer types, the floating types, Numeric and Currency.
bool isNumberType(JetType type);

// Type of a declared Jet type word ("VARCHAR(15)" gives Text); Unknown for words Jet has not.
JetType jetTypeOf(const QString &declaredType);
// Length in parentheses of a declared type ("VARCHAR(15)" gives 15), 0 when none. TEXT without a
// length is 255 characters as in Jet.
int declaredLength(const QString &declaredType);

// Jet date/time number: days since 30 December 1899, the time of day as the fraction. Before that day
// the integer part counts backwards and the fraction still adds the time (Jet's convention).
// The wall-clock fields of the QDateTime are used as they stand (no time-zone conversion).
double toJetDate(const QDateTime &dateTime);
double toJetDate(const QDate &date); // midnight
double toJetTime(const QTime &time); // the fraction alone (day 0)
// The wall-clock date and time of a Jet date number, as local time or UTC by zone. Rounds to the millisecond.
QDateTime fromJetDate(double jetDate, Qt::TimeSpec zone = Qt::LocalTime);
QDate jetDateToDate(double jetDate);
QTime jetDateToTime(double jetDate);

// Jet literals for statements built as text: "#mm/dd/yyyy#" and "#mm/dd/yyyy hh:nn:ss#".
QString jetDateLiteral(const QDate &date);
QString jetDateTimeLiteral(const QDateTime &dateTime);

// The one quoting function for values put into statement text: the text enclosed in the quote
// character, every quote character inside doubled. Jet SQL of the system writes texts in double quotes;
// the translator turns both forms into SQLite literals.
QString quoted(const QString &text, QChar quote = QLatin1Char('"'));
// A name for statement text: "[name]" (a "]" in the name is doubled as Jet ignores it otherwise).
QString quotedName(const QString &name);
// The same in SQLite's own statement text: a name in double quotes, a text in single quotes.
inline QString sqlName(const QString &name)
{
    return quoted(name, QLatin1Char('"'));
}
inline QString sqlString(const QString &text)
{
    return quoted(text, QLatin1Char('\''));
}

} // namespace tnk::jet
