#pragma once

// A TrustedQSL folder for Debian's real library, made once per test program: a root and an issuing
// authority of our own, a callsign certificate for DL1ABC and an expired one for DL9XYZ (both
// German, entity 230), made with the openssl command, imported through the library as PKCS#12 files,
// and one station location for each call. TQSLDIR names the folder before the library is first
// loaded, as the library reads it once.

#include <QString>
#include <QStringList>

inline const QString kTqslLibraryPath = QStringLiteral("/usr/lib/trustedqsl/libtqsllib.so");
inline const QString kTqslHomeStation = QStringLiteral("TNK Home");
inline const QString kTqslExpiredStation = QStringLiteral("TNK Expired");

struct TTqslHome {
    QString Folder;
    // Empty when the folder is ready; otherwise what failed, with the library's or openssl's words.
    QString Error;
    // What the library's import reported, one line a certificate or key.
    QStringList ImportLog;
    // The PEM file of DL1ABC's certificate, to check the signatures with.
    QString UserCertificate;
};

// Made on first call; later calls answer the same.
const TTqslHome &TqslHome();
