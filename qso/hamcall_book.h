#pragma once

// The HamCall CD callbook, read through the outside library "hamCal32.dll" and the CD's data file
// "HAMCALL.DAT"; and the HamCall record format (fields introduced by tag bytes of 180 and above), which
// the HamCall internet look-up returns as well.

#include "qso/callbook.h"

#include <QByteArray>

#include <memory>

namespace tnk::library {
class TLibrary;
}
class TTNKINI;

class THamCallBook : public TCDCallBook {
public:
    // Reads [Callbook-CD] CDDrive_HAMCALL, loads the library (program folder first) and checks the data.
    explicit THamCallBook(const TTNKINI &settings);
    ~THamCallBook() override;

    bool LookUp(const QString &call, TCDCallData &record) override;
    bool CheckReady() override;
    // "\" paths as stored by older versions: upper case, cut in front of "HAMCALL.DAT", "\" appended
    // unless the path ends in ":" or "\". A "/" path is cut the same way but keeps its case.
    void SetDataPath(const QString &path) override;

    // The library's last answer.
    qint32 LookUpResult = 0;

private:
    QString dataFile() const;

    std::unique_ptr<tnk::library::TLibrary> m_library;
    using LookupFn = qint32 (*)(const char *path, const char *call, qint32 size, char *buffer);
    LookupFn m_lookUp = nullptr;
};

// Reads a HamCall record (at most 1001 bytes, up to a 0 byte) into the record and builds its address.
void ParseHamCallRecord(const QByteArray &text, TCDCallData &record);
// a, then the delimiter when a and b are both non-empty, then b.
QString JoinWithDelimiter(const QString &a, const QString &b, const QString &delimiter);
