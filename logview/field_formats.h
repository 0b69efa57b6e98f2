#pragma once

// How a log view shows the values of its result: each field takes the display format of its value
// in the definition, else one by its kind (the query model's date, time, float and currency formats,
// which default to the system's), so that a date reads as a date and a time as a time.

#include "core/base/program_values.h"
#include "logview/report_query.h"
#include "platform/jet/jet_types.h"

#include <QString>
#include <QVariant>

namespace tnk::logview {

// Display formats in the class library's notation ("dd.mm.yyyy", "hh:nn", "#,##0.00"); an empty one
// is taken from the system when a view resolves it.
struct TDisplayFormats {
    QString Date;
    QString Time;
    QString DateTime;
    QString Float;
    QString Currency;
};

// The formats with every empty one filled: date and time from the system's short formats (the date
// as the program found it at start), float "0.##########", currency "#,##0.00".
TDisplayFormats ResolvedDisplayFormats(const TDisplayFormats &formats, const TProgramValues &values);

// A Qt date or time pattern ("dd.MM.yyyy", "HH:mm") in the class library's notation.
QString QtPatternToDelphi(const QString &pattern);

// What a format does to a field: nothing, an edit mask (text fields, for editing only), a display
// format, or the display values "true text;false text" of a Boolean.
enum class TFormatUse { None, EditMask, Display, DisplayValues };

struct TFieldFormat {
    jet::JetType Type = jet::JetType::Unknown;
    QString Caption;        // the definition's caption; empty: the field's own
    int Width = 0;          // characters; 0: the field's own
    QString Alignment;      // "taLeftJustify", "taRightJustify", "taCenter"; empty: the field's own
    QString Format;         // empty: the value as it is
    bool OwnFormat = false; // the format is the definition's (a date format then holds for every value)
    TFormatUse Use = TFormatUse::None;
};

// The format of the result field named fieldName of the given type: the definition's value of that
// name (its caption, width, alignment and format), else by type from the resolved formats.
TFieldFormat ResolveFieldFormat(const TspqQuery &query, const QString &fieldName, jet::JetType type,
                                const TDisplayFormats &formats);

// The text a grid shows for a value of the field. Without a format of its own a date-time value
// shows as a date when its time is 0:00, as a time when it is on the base day (30 Dec 1899), else as
// both.
QString FormatFieldText(const QVariant &value, const TFieldFormat &format, const TDisplayFormats &formats);

// The value a text typed for the field stands for, read as the field shows its values: a date, a time
// (on the base day) or both in the view's formats, a number in the system's or the plain notation, a
// text as it is. An invalid value when it does not read.
QVariant ParseFieldText(const QString &text, const TFieldFormat &format, const TDisplayFormats &formats);

} // namespace tnk::logview
