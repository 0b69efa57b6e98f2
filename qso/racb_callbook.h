#pragma once

// The Radio Amateur Callbook CD ("RACB"), read through its outside library "raccd32a.dll" with three
// entry points. The library answers a call with a buffer of fields, each a tag byte below 32 followed
// by its characters; the book then derives names, town, postal code and the five address lines from
// the address block. Without the library the book is never ready and a look-up completes an empty
// record.

#include "qso/callbook.h"

#include <QByteArray>

#include <array>
#include <memory>

namespace tnk::library {
class TLibrary;
}
class TTNKINI;

constexpr int RACBBufferSize = 601;

class TRACBCallBook : public TCDCallBook {
public:
    // Reads [Callbook-CD] CDDrive_RACB and the fill mask, and loads the library (program folder
    // first); the CD itself is checked only by CheckCD.
    explicit TRACBCallBook(const TTNKINI &settings);
    ~TRACBCallBook() override;

    bool LookUp(const QString &call, TCDCallData &record) override;
    bool CheckReady() override;
    bool IsOfType(const QString &typeName) const override;
    void SetDataPath(const QString &path) override;
    // Asks the library whether the CD in DataPath is usable; with showErrors a failure is shown.
    virtual bool CheckCD(bool showErrors);

    // "not loaded: <reason>" or the library's file.
    QString LibraryState() const;

    qint16 ErrorCode = 0;
    qint16 FormatCode = 0;

private:
    using VersionFn = void (*)(qint16 *version);
    using CheckFormatFn = void (*)(qint16 *errorCode, qint16 *formatCode, const char *path);
    using CallInfoFn = void (*)(qint16 *errorCode, char *buffer, const char *call, const char *path);

    std::unique_ptr<tnk::library::TLibrary> m_library;
    VersionFn m_getVersion = nullptr;
    CheckFormatFn m_checkFormat = nullptr;
    CallInfoFn m_getCallInfo = nullptr;
    QByteArray m_pathText;
    QByteArray m_callText;
    std::array<char, RACBBufferSize> m_buffer{};
};

// The library's result buffer (at most RACBBufferSize bytes, up to a 0 byte) into the record's fields.
// A buffer that does not start with a tag byte gives no fields.
void ReadRACBBuffer(const QByteArray &buffer, TCDCallData &record);
// Names, town and postal code, address lines and country from what the CD gave.
void CompleteRACBRecord(TCDCallData &record);
