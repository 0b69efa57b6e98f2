#pragma once

// Two plain ADIF readers as other programs have them, for reading the writer's files: one takes a
// field's length as bytes of the UTF-8 file, the other as characters (Unicode code points), as the
// format defines an ADI length. Neither knows anything of this program's writer: a field is
// "<NAME:LENGTH[:TYPE]>" and exactly LENGTH units of value; text between fields is skipped.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

enum class TAdifCount { Bytes, Characters };

// A record's fields in file order: upper-case tag and value. The character reader gives a value
// without the blanks at its end (which a writer may put after a value for readers that count so).
using TAdifRecord = std::vector<std::pair<QString, QString>>;

// The records after <EOH>; a field that swallows the "<" of the next tag makes a record lose fields,
// as it does in such a reader.
std::vector<TAdifRecord> ReadCountingAdif(const QByteArray &file, TAdifCount count);

// The value of the tag in the record; empty when absent. `count` gets how often it is there.
QString AdifValueOf(const TAdifRecord &record, const QString &tag, int *count = nullptr);
