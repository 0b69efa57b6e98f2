#pragma once

// The selection tabs of the table view: which columns get a tab, which value rows a column offers,
// and the condition a choice of value stands for.

#include "core/base/program_values.h"
#include "platform/jet/jet_types.h"

#include <QString>
#include <QStringList>

namespace tnk::logview {

enum class TTabRows {
    Text,   // "*", "0-9", then a tab per initial character
    Number, // a magnitude row and a leading-digit row
    None,   // the column has a tab but offers no values
};

// Whether a grid column gets a field tab: not the date and time columns, and only text and plain
// number kinds (and columns of unknown kind).
bool IsSelectableColumn(const QString &expression, jet::JetType type);
TTabRows TabRowsOf(jet::JetType type);

// The tabs of the value rows.
QStringList TextTabs();      // "*", "0-9", "0" .. "9", "A" .. "Z"
QStringList MagnitudeTabs(); // "*", "1", "10" .. "10000000"
QStringList DigitTabs();     // "*", "0...", .. "9..."

// column LIKE "K%" (any character, quoted), column BETWEEN "0" and "A" for "0-9", nothing for "*".
QString TextTabCondition(const QString &column, const QString &value);
// column BETWEEN low and high: the magnitude times the digit up to the next digit, or the magnitude
// alone up to ten times it; nothing for "*" or an empty magnitude.
QString NumberTabCondition(const QString &column, const QString &magnitude, const QString &digit);
// The manual selection's values (BandList, ModeList, QTHList, ActionList, QSLRecvd, QSLSend, FromDate,
// ToDate) as one condition joined by " and "; empty when they select nothing.
QString ManualSelectionCondition(const TProgramValues &program, const QStringList &values);

} // namespace tnk::logview
