#pragma once

// Jet's text comparison: the collation every text column and every text-valued expression uses, and
// Jet's LIKE.
//
// Jet compares texts without regard to case for every letter, not only for ASCII, and sorts letters
// with diacritics next to their base letter. The collation here is our own fold, so that it does not
// depend on the machine's locale (an index sorted under one locale must still be in order under
// another):
// - first level: the texts with case folded and diacritics removed ("Ä" sorts with "a", "ß" as "ss");
// - second level, when the first is equal: case folded, diacritics kept ("Muller" before "Müller").
// Texts equal at both levels are equal: "Müller" = "MÜLLER", "Straße" = "STRASSE", but
// "Müller" <> "Muller". For ASCII texts this is exactly SQLite's NOCASE.

#include <QString>

struct sqlite3;

namespace tnk::jet {

// The name under which the collation is registered on every connection and written into the column
// definitions of text columns.
inline constexpr const char *kTextCollation = "JETTEXT";

// Compares two UTF-8 texts (not zero-terminated): <0, 0, >0.
int compareJetText(const char *a, int aBytes, const char *b, int bBytes);
int compareJetText(const QString &a, const QString &b);

// Registers the collation on a connection.
void registerJetCollation(sqlite3 *db);

// Jet's LIKE with the ADO (ANSI-92) wildcards: "%" any run of characters, "_" one character,
// "[abc]", "[a-d]" one character of the list or range, "[!abc]" (or "[^abc]") one character not in it.
// Letters match without regard to case. false with `valid` false for a pattern with an unclosed "[".
bool jetLike(const QString &text, const QString &pattern, bool &valid);

// True when SQLite's own LIKE gives Jet's answer for this pattern: ASCII only, no character list
// (SQLite's LIKE ignores case for ASCII letters only and knows no "[...]").
bool sqliteLikeSuffices(const QString &pattern);

} // namespace tnk::jet
