#pragma once

// Small helpers shared by the pages of the country table window's logic.

#include "country/country_table.h"

#include <QString>

namespace tnk::jet {
class Connection;
}

namespace ctry_table {

tnk::jet::Connection &ctryJet();
// The text of `key` with "%s" replaced by the text of `argumentKey`.
QString withText(const char *key, const char *argumentKey);
bool askYesNoText(const QString &text);
void sortByText(TChoiceList &list);
QList<int32_t> idsOf(const TChoiceList &list);
// After a save refused for want of a choice, the list of arguments goes back to the argument being
// edited, or, for a new one, to where it stood when that was begun.
void backToEditedArgument(tnk::dataset::TDataSet &list, const QString &keyField, int32_t edited,
                          const tnk::dataset::TBookmark &atNew);

} // namespace ctry_table
