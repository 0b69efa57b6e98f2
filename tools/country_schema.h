#pragma once

// The tables of the country database, created on an open (empty) database.

namespace tnk::jet {
class Connection;
}

namespace tnk::ctygen {

// Creates every table and index of the country database and the language rows (row 0 holds the
// language of the country names).
void CreateCountryTables(tnk::jet::Connection &db);

// Language ids of the delivered database.
inline constexpr int EnglishLanguageID = 1;
inline constexpr int GermanLanguageID = 2;

} // namespace tnk::ctygen
