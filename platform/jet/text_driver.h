#pragma once

// The text driver: delimited text files read into and written from tables, described, as Jet's text
// driver describes them, by a section of the file "Schema.ini" in the data file's folder.
//
// A section is named after the data file ("INF_IOTA.txt") and holds:
//   ColNameHeader=False            True: the first line names the columns and is no data
//   CharacterSet=1252              1252 (Windows Latin), OEM (code page 850) or 65001 (UTF-8)
//   Format=Delimited(;)            the delimiter in brackets; TabDelimited, CSVDelimited (",")
//   Col1=IOTA Text Width 10        name, type word, and the width of a text column
// Values may stand in double quotes, which protect the delimiter; "" inside quotes is one quote.
//
// Bytes are decoded line by line: UTF-8 where the line is valid UTF-8, else the section's character
// set, so that a file that was once saved by another editor still reads the same whichever path
// reads it.
//
// Nothing here builds SQL from the file's text: names come from the caller (who checked them) and
// every value is a bound parameter.

#include "platform/jet/connection.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tnk::jet {

struct TextColumn {
    QString name;
    QString type; // the section's type word as written ("Text", "Integer", "DateTime" ...)
    int width = 0;
};

struct TextFormat {
    bool colNameHeader = false;
    QChar delimiter = u',';
    QString characterSet = QStringLiteral("1252");
    std::vector<TextColumn> columns;
};

// "Schema.ini" in the folder of the data file.
QString textSchemaFile(const QString &dataFile);
// The name of the section that describes the data file (its name without folder).
QString textSectionName(const QString &dataFile);

// The data file's section; a file whose own section is missing and whose extension is not "txt" is
// also looked up under its name with the extension "TXT". Nothing when neither exists.
std::optional<TextFormat> readTextFormat(const QString &dataFile);
TextFormat parseTextFormat(const QList<QPair<QString, QString>> &entries);
// The entries of a section in the order Jet writes them.
QList<QPair<QString, QString>> textFormatEntries(const TextFormat &format);
// Replaces the data file's section (one write: the file holds the old or the new section).
void writeTextFormat(const QString &dataFile, const TextFormat &format);
// The value of a "Format" entry for a delimiter ("TabDelimited" for a tab).
QString formatValueOf(QChar delimiter);
// The delimiter of a "Format" value; ',' for CSVDelimited or a value it cannot read.
QChar delimiterOfFormat(const QString &formatValue);

// Code pages.
QString decodeCodePage850(const QByteArray &bytes);
bool fitsWindows1252(const QString &text);
// Characters outside the code page become "?".
QByteArray encodeWindows1252(const QString &text);
// Each line as UTF-8 where it is valid, else in the character set ("OEM" or "850": code page 850,
// anything else Windows-1252).
QString decodeTextBytes(const QByteArray &bytes, const QString &characterSet);
// The lines of a file, decoded as above, without their line ends. Throws DbError when it cannot be
// read.
QStringList readTextLines(const QString &fileName, const QString &characterSet);

// The fields of one line: a delimiter outside double quotes ends a field; the quotes are removed ("" in
// quotes is one quote); each field is trimmed.
QStringList splitTextLine(const QString &line, QChar delimiter);

// Inserts every data line of the file into the table: one prepared INSERT, a field per column of the
// table in order, an empty or missing field NULL, fields past the last column dropped. Runs in the
// caller's transaction; the first failing line throws DbError (its line number in the message) and
// the caller rolls back. Returns the rows inserted.
int importTextFile(Connection &connection, const QString &table, const QString &dataFile);

// Writes every row of the table into the data file (replaced) and the file's section into Schema.ini:
// no header, ";" between fields, texts in double quotes, dates as yyyy-mm-dd hh:nn:ss. The file is
// Windows-1252 when every text fits it, else UTF-8 (CharacterSet 65001). Returns the rows written.
// Throws DbError.
int exportTextFile(Connection &connection, const QString &table, const QString &dataFile);

} // namespace tnk::jet
