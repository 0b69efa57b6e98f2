#pragma once

#include <QString>

namespace tnk::test {

// Writes a small country database to `fileName`:
// entities 1 DL, 2 K, 3 KH6, 4 OLDLAND, 41 OTHER (the highest id);
// arguments "DL*" and "DL#@@@" (the latter with its own information row, WAZ 15) to DL; "K*" to K;
// "KH6*" and "W1ABC/KH6" to KH6; "OLD*" to OLDLAND, valid until 31 Dec 2000; "O*" to OTHER;
// "XX*" to both OLDLAND and OTHER; region argument "DL1*" to region "NRW" of DL;
// information rows with time differences 5.5 (OLDLAND) and 4.5 (OTHER);
// languages 1 English and 2 Deutsch, without row 0 when withLanguageRow0 is false.
void WriteCountryFixture(const QString &fileName, bool withLanguageRow0 = false);

// Writes that database and opens it as the program's country database, its texts in German (language 2).
bool OpenCountryFixture(const QString &fileName, bool withLanguageRow0 = false);

} // namespace tnk::test
